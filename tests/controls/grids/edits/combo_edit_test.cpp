/*
 * Tests the combo edit's item filling, value lookup, copying, keys and painting, each test on a
 * fresh combo. Entries come from an owner query through OnQelOpenData, from a TQelDB cursor, from
 * an open TADOQuery, or from a name=value list. RowsCursor and codeRows supply in-memory Code/Name
 * rows, and items reads back every entry text in order. A root text and value set before filling
 * become entry 0, which is no record, so entry indexes run one ahead of record indexes whenever a
 * root is present.
 */
#include "controls/grids/edits/combo_edit.h"
#include "core/data/qel_db.h"
#include "platform/ado/recordset.h"
#include "tests/controls/grids/edits/edit_test_support.h"

#include <QLineEdit>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Always two columns, Code then Name; move only reports whether the record number is in range and
// leaves the current record unchanged.
class RowsCursor : public TQelDB
{
public:
    std::vector<QStringList> rows;
    quint32 GetRecordCount() const override { return quint32(rows.size()); }
    quint16 GetFieldCount() const override { return 2; }
    bool move(quint32 recNo) override { return recNo < rows.size(); }
    QString GetValue(quint16 col, qint64 recNo) const override
    {
        // A negative record number means the current record FRecNo; a record past the end gives an
        // empty string, and QStringList::value also gives one for a missing column.
        const qint64 r = recNo < 0 ? FRecNo : recNo;
        return r < qint64(rows.size()) ? rows[size_t(r)].value(col) : QString();
    }
    QString getFieldName(int col) const override { return col == 0 ? "Code" : "Name"; }
    int getFieldIndex(const QString &name) const override
    {
        // Any other name, including different letter case, gives -1.
        return name == "Code" ? 0 : name == "Name" ? 1 : -1;
    }
};

// Code and Name rows as the owner's query would return them.
std::shared_ptr<TRecordset> codeRows(const std::vector<std::pair<QString, QString>> &rows)
{
    // Both columns are text columns, so codes such as "01" keep their leading zero.
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("Code", adVarChar, 10), MakeFieldDef("Name", adVarWChar, 20)});
    for (const auto &[code, name] : rows)
        rs->AppendRecord({code, name});
    // Rewinds after the appends so the query starts at record 0.
    rs->First();
    return rs;
}

QStringList items(const QComboBox &c)
{
    QStringList out;
    for (int i = 0; i < c.count(); ++i)
        out << c.itemText(i);
    return out;
}

} // namespace

TEST(ComboEdit, OpenDataWithRootAndEqualTexts)
{
    TkivComboEdit combo;
    // There is no OnQelOpenData handler yet, so OpenData has no way to get rows and returns false.
    EXPECT_FALSE(combo.OpenData("select Code, Name from Sex", false)); // no owner
    combo.setQelRootText("全部");
    combo.setQelRootValue("%");
    QString sql;
    qint64 tag = -1;
    // The handler captures the SQL and Tag the combo set on the query before handing it over, then
    // fills it with three records, two of which share the text 女.
    combo.OnQelOpenData = [&](QObject *, TADOQuery *q) {
        sql = q->SQL();
        tag = q->Tag();
        q->setRecordset(codeRows({{"1", "男"}, {"2", "女"}, {"9", "女"}}));
        return true;
    };
    EXPECT_TRUE(combo.OpenData("select Code, Name from Sex", true));
    EXPECT_EQ(sql, "select Code, Name from Sex");
    EXPECT_EQ(tag, 65534);
    // The root comes first, then one entry per record in query order; duplicate texts stay
    // separate entries.
    EXPECT_EQ(items(combo), QStringList({"全部", "男", "女", "女"}));
    EXPECT_EQ(combo.currentIndex(), 0);
    // After filling, the root is selected, so both the value and the input parameter carry the
    // root value.
    EXPECT_EQ(combo.QelValue(), "%");
    EXPECT_EQ(combo.QelInputPara()->DataValue, "%");
    // Two entries with the same text: the chosen one's value.
    combo.setCurrentIndex(3);
    // Entry 3 is record 2, code "9". The value follows the chosen index, not a search by text,
    // which would have found code "2" first.
    EXPECT_EQ(combo.QelValue(), "9");
    // Index 1 is record 1 of the query (the root is no record).
    EXPECT_EQ(combo.GetValue("Name", 1, "?"), "女");
    EXPECT_EQ(combo.GetValue("Code", 0, "?"), "1");
    // There are only three records (0 to 2), so record 3 gives the default.
    EXPECT_EQ(combo.GetValue("Code", 3, "?"), "?");

    combo.setQelValue("nothing");
    // A value with no matching entry clears the selection instead of keeping the old one.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "");
    combo.setQelValue("2");
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_FALSE(combo.QelSetText("未知"));
    // A failed text lookup also clears the selection.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_TRUE(combo.QelSetText("男"));
    EXPECT_EQ(combo.QelValue(), "1");
}

TEST(ComboEdit, UpdateDataFromCursorAndQuery)
{
    TkivComboEdit combo;
    RowsCursor cursor;
    cursor.rows = {{"01", "内科"}, {"02", "外科"}};
    // No root is set, so the entries are just the Name column.
    EXPECT_TRUE(combo.UpdateData(cursor));
    EXPECT_EQ(items(combo), QStringList({"内科", "外科"}));
    cursor.rows.clear();
    // An empty cursor still counts as success but does not clear the list.
    EXPECT_TRUE(combo.UpdateData(cursor)); // nothing in the cursor: items stay
    EXPECT_EQ(items(combo), QStringList({"内科", "外科"}));

    TADOQuery closed;
    // A query with no recordset fails and leaves the two entries alone.
    EXPECT_FALSE(combo.UpdateData(closed));
    EXPECT_EQ(combo.count(), 2);
    TADOQuery empty;
    empty.setRecordset(codeRows({}));
    combo.setQelRootText("全部");
    combo.setQelRootValue("*");
    EXPECT_TRUE(combo.UpdateData(empty));
    // An empty recordset replaces the old entries with the root alone.
    EXPECT_EQ(items(combo), QStringList({"全部"}));
    TADOQuery rows;
    rows.setRecordset(codeRows({{"03", "儿科"}}));
    rows.Next(); // read from the first record whatever the position
    EXPECT_TRUE(combo.UpdateData(rows));
    EXPECT_EQ(items(combo), QStringList({"全部", "儿科"}));
}

TEST(ComboEdit, CopyDataKeepsEachOwnRoot)
{
    TkivComboEdit source;
    source.setQelRootText("全部");
    source.setQelRootValue("*");
    TStringList list;
    list.setText("全部=*\r\n男=1\r\n女=2");
    // The list's first line repeats the root as an ordinary name=value pair.
    source.setQelValueList(list);

    TkivComboEdit plain;
    plain.CopyData(source);
    // The plain combo has no root of its own and receives only 男 and 女, so the source's root entry
    // is not copied across.
    EXPECT_EQ(items(plain), QStringList({"男", "女"}));
    TkivComboEdit rooted;
    rooted.setQelRootText("不限");
    rooted.setQelRootValue("-");
    rooted.CopyData(plain);
    // Copying adds the receiving combo's own root ahead of the copied entries and selects it.
    EXPECT_EQ(items(rooted), QStringList({"不限", "男", "女"}));
    EXPECT_EQ(rooted.QelValue(), "-");
}

TEST(ComboEdit, DeleteClearsAndEnterMovesOn)
{
    edittest::Form form;
    auto *combo = new TkivComboEdit(&form);
    auto *next = new QLineEdit(&form);
    next->move(0, 40);
    TStringList list;
    list.setText("男=1\r\n女=2");
    combo->setQelValueList(list);
    QStringList changes;
    combo->OnQelEditorChange = [&](QWidget *, const QString &v) { changes << v; };
    combo->show();
    next->show();
    combo->setFocus();
    combo->setCurrentIndex(1);
    // Delete clears the selection and the data value, and fires one change event carrying an empty
    // value.
    edittest::typeKey(Qt::Key_Delete);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->QelInputPara()->DataValue, "");
    EXPECT_EQ(changes, QStringList({""}));
    combo->SetDefaultValue();
    // SetDefaultValue takes the first entry's value, "1" for 男.
    EXPECT_EQ(combo->QelInputPara()->DataValue, "1");
    edittest::typeEnter();
    // Without QelWantTabs, Enter moves focus on to the next widget, like Tab.
    EXPECT_EQ(edittest::focused(), next);
    combo->setQelWantTabs(true);
    combo->setFocus();
    // With QelWantTabs set, Enter keeps focus on the combo.
    edittest::typeEnter();
    EXPECT_EQ(edittest::focused(), combo);
}

TEST(ComboEdit, DisabledTextAndHintAreDrawnGrey)
{
    TkivComboEdit combo;
    combo.resize(160, 24);
    combo.setTextHint("请选择");
    const QImage hint = combo.grab().toImage();
    bool hintInk = false;
    // Scans the left part of the box for any pixel in the exact hint colour.
    for (int x = 2; x < 60 && !hintInk; ++x)
        for (int y = 4; y < 20 && !hintInk; ++y)
            hintInk = hint.pixelColor(x, y) == QColor(0xD8, 0xD8, 0xD8);
    EXPECT_TRUE(hintInk);

    TStringList list;
    list.setText("男=1");
    combo.setQelValueList(list);
    combo.setColor(clYellow);
    combo.setEnabled(false);
    const QImage img = combo.grab().toImage();
    // A point right of the text but inside the box shows the background colour set through
    // setColor.
    EXPECT_EQ(img.pixelColor(100, 3), QColor(Qt::yellow)); // the text area takes the colour
    // The text's darkest pixel is the grey text colour (edges blend into yellow).
    QColor darkest(Qt::white);
    // Finds the darkest pixel in the text area, which is where the glyphs are solid.
    for (int x = 2; x < 30; ++x)
        for (int y = 4; y < 20; ++y)
            if (img.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = img.pixelColor(x, y);
    const QColor grayText = ToQColor(ColorToRGB(clGrayText));
    // A tolerance of 8 on red and blue allows for antialiasing and rounding of the grey.
    EXPECT_LE(std::abs(darkest.red() - grayText.red()), 8) << darkest.name().toStdString();
    EXPECT_LE(std::abs(darkest.blue() - grayText.blue()), 8) << darkest.name().toStdString();
}
