// Loaded rows read their records until something is written into them.
#include "controls/grids/inputgrid/input_grid.h"
#include "core/data/recordset_row_field.h"
#include "core/text/field_text.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/memory_stream.h"

#include <gtest/gtest.h>

namespace
{

struct Rec {
    const char *name; // nullptr: NULL
    double qty;
    const char *extra;
};

TRecordsetPtr records(std::initializer_list<Rec> rows)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("NAME", adVarWChar, 20), MakeFieldDef("QTY", adDouble),
        MakeFieldDef("EXTRA", adVarWChar, 20)});
    for (const Rec &r : rows) {
        const int row = rs->AddRawRow();
        if (r.name)
            rs->SetRawText(row, 0, QString::fromUtf8(r.name));
        if (r.qty != 0)
            rs->SetRawFloat(row, 1, r.qty);
        if (r.extra)
            rs->SetRawText(row, 2, QString::fromUtf8(r.extra));
    }
    rs->RawRowsChanged();
    return rs;
}

struct Store : ::testing::Test {
    TkivInputGrid g;
    TRecordsetPtr next; // what the owner answers the next query with
    void SetUp() override
    {
        TStringList dict;
        dict.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType");
        dict.Add("NAME|名称|1|1|80|varchar");
        dict.Add("QTY|数量|1|2|60|float");
        g.InitDict(dict);
        g.resize(400, 300);
        g.OnQelOpenData = [this](QObject *, TADOQuery *q) {
            q->setRecordset(next);
            return true;
        };
    }
    void load(TRecordsetPtr rs, bool clear = true)
    {
        next = std::move(rs);
        ASSERT_TRUE(g.OpenData("select * from t_order", clear, false));
    }
    QStringList names()
    {
        QStringList out;
        for (int r = 1; r < g.GetUseRowCount(); ++r)
            out << g.GetValue("NAME", "-", r);
        return out;
    }
};

} // namespace

TEST_F(Store, ReadsComeFromTheRecordsAndAWriteCopiesOnlyItsRow)
{
    TRecordsetPtr rs = records({{"阿莫西林", 2.5, "x1"}, {"abc", 0, nullptr}, {"ABC", 4, "x3"}});
    load(rs);
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(g.IsLazyRow(r)) << r;
    EXPECT_EQ(g.RowObjectCount(), 0);
    EXPECT_EQ(g.GetValue("qty", "", 1), "2.5");
    EXPECT_EQ(g.GetValue("QTY", "none", 2), "none") << "NULL reads as the default";
    EXPECT_EQ(g.GetValue("extra", "", 3), "x3") << "a field outside the dictionary";
    EXPECT_EQ(g.GetCellData(1, 1), "阿莫西林");
    EXPECT_EQ(g.RowValues(3).Text(), "NAME=ABC\r\nQTY=4\r\nEXTRA=x3\r\n");
    EXPECT_FALSE(g.IsEmptyRow(2));
    g.grab();
    EXPECT_EQ(g.RowObjectCount(), 0) << "painting copies no row";

    // The owner closing its records takes nothing from the grid.
    g.CloseData();
    rs->Close();
    EXPECT_EQ(g.GetValue("NAME", "", 2), "abc");

    g.SetValue("QTY", "9", 2);
    EXPECT_FALSE(g.IsLazyRow(2));
    EXPECT_EQ(g.RowObjectCount(), 1);
    EXPECT_EQ(g.GetValue("NAME", "", 2), "abc") << "the rest of the row was copied";
    EXPECT_EQ(g.GetValue("QTY", "", 2), "9");
    ASSERT_NE(g.RowObject(2), nullptr);
    EXPECT_TRUE(g.RowObject(2)->ALoaded);
    EXPECT_TRUE(g.GetModified(2));
    EXPECT_FALSE(g.GetModified(1));
    g.SetModified(false, 1);
    EXPECT_TRUE(g.IsLazyRow(1)) << "clearing a clear flag copies nothing";
    EXPECT_EQ(g.FindRow("NAME", "ABC"), 3);
    EXPECT_EQ(g.GetRowByValue("NAME", "abc", 3), 3);
    EXPECT_EQ(g.GetSumValue("QTY").toString(), "15.5");
    EXPECT_TRUE(g.CopyRowValue(3, 1));
    EXPECT_EQ(g.GetValue("EXTRA", "", 1), "x3");
}

TEST_F(Store, AppendSortDeleteAndSnapshotOverLazyRows)
{
    load(records({{"c", 3, nullptr}, {nullptr, 0, nullptr}, {nullptr, 0, nullptr}}));
    EXPECT_TRUE(g.IsEmptyRow(3)) << "a record of NULLs is an empty row";
    // Appending reuses the trailing empty rows, and both loads stay readable.
    load(records({{"a", 1, nullptr}, {"b", 2, nullptr}}), false);
    EXPECT_EQ(names(), (QStringList{"c", "a", "b"}));
    EXPECT_TRUE(g.IsLazyRow(1));
    EXPECT_TRUE(g.IsLazyRow(3));

    g.QelSort("NAME", "1", "0");
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(g.RowObjectCount(), 0) << "sorting moves rows without copying them";
    g.SetValue("QTY", "7", 2);
    g.DeleteRow(1);
    EXPECT_EQ(names(), (QStringList{"b", "c"}));
    EXPECT_EQ(g.GetValue("QTY", "", 1), "7");

    TMemoryStream m;
    g.SaveToStream(m);
    TkivInputGrid back;
    ASSERT_TRUE(back.LoadFromStream(m, true));
    EXPECT_EQ(back.GetValue("NAME", "", 2), "c");
    EXPECT_EQ(back.GetValue("QTY", "", 2), "3");
    EXPECT_EQ(back.GetValue("QTY", "", 1), "7");

    // Reloading forgets the old rows' records and objects.
    load(records({{"z", 1, nullptr}}));
    EXPECT_EQ(names(), (QStringList{"z"}));
    EXPECT_EQ(g.RowObjectCount(), 0);
}

TEST_F(Store, RowObjectsOfDroppedRowsAreFreed)
{
    static int freed = 0;
    struct Counted : TQelRowObject {
        ~Counted() override { ++freed; }
    };
    g.setRowCount(6);
    g.setObjects(0, 4, new Counted);
    g.setObjects(0, 5, new Counted);
    g.setRowCount(5);
    EXPECT_EQ(freed, 1);
    g.DeleteRow(4);
    EXPECT_EQ(freed, 2);
}

// A written row's copy holds each field as reading it lazily showed it: character fields as
// stored (padding and separators kept), stored-as-text numbers and dates through the field.
TEST_F(Store, AWrittenRowKeepsTheTextsItsRecordShowed)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("CODE", adChar, 6), MakeFieldDef("NOTE", adVarWChar, 20),
        MakeFieldDef("PRICE", adNumeric, 10), MakeFieldDef("AT", adDBTimeStamp),
        MakeFieldDef("QTY", adDouble)});
    rs->AddRawRow();
    rs->SetRawText(0, 0, QStringLiteral("ab  "));
    rs->SetRawText(0, 1, QStringLiteral("a=b 注"));
    ASSERT_TRUE(rs->SetRawValue(0, 2, QStringLiteral("3.50")));
    ASSERT_TRUE(rs->SetRawValue(0, 3, 46000.5));
    rs->RawRowsChanged();
    load(rs);
    const QStringList fields = {"CODE", "NOTE", "PRICE", "AT"};
    QStringList shown; // what reading the record as a field gives
    for (int i = 0; i < fields.size(); ++i)
        shown << ADOFieldValueToText(TRecordsetRowField(*rs, 0, i));
    EXPECT_EQ(shown[0], "ab  ");
    EXPECT_EQ(shown[1], "a=b 注");
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(g.GetValue(fields[i], "<none>", 1).toStdString(), shown[i].toStdString())
            << fields[i].toStdString();
    g.SetValue("QTY", "2", 1);
    ASSERT_FALSE(g.IsLazyRow(1));
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(g.GetValue(fields[i], "<none>", 1).toStdString(), shown[i].toStdString())
            << fields[i].toStdString();
}

namespace
{
// Exposes the attaching steps a grid fed by its caller uses.
struct AttachingGrid : TkivInputGrid {
    using TkivInputGrid::AttachRecords;
    using TkivInputGrid::AttachTexts;
};

struct StoreWrite {
    const char *name;
    const char *value;
};

// The same writes go into a row laid over its record (written through the setters) and
// into a row made plain first; after each, both rows read the same, pairs and order
// included, and so does the overlaid row once made plain.
void expectWritesMatchAPlainRow(TkivInputGrid &over, TkivInputGrid &plain, int row)
{
    TQelRowObject *obj = nullptr;
    ASSERT_TRUE(plain.CheckObject(row, obj));
    const StoreWrite writes[] = {
        {"qty", "5"},   // a NULL field: the pair goes after the record's
        {"Name", "b"},  // in place, named as written
        {"NAME", ""},   // removed: the field's second column answers now
        {"name", "c"},  // that second column, in place
        {"NAME", "z"},
        {"EXTRA", ""},  // removed, then back after the rest
        {"EXTRA", "e2"},
        {"NEW", "n"},   // outside the record: added, removed, added again
        {"NEW", ""},
        {"NEW", "m"},
        {"a=b", "x"},   // a name holding the separator
        {"QTY", "6"},
        {"LATE", "l"},  // after the one holding the separator
        {"NEW", ""},
        {"late", "L"},
    };
    const QStringList asked = {"NAME", "name", "QTY", "qty", "EXTRA", "NEW", "a", "a=b", "LATE",
                               "none"};
    for (const StoreWrite &w : writes) {
        over.SetValue(QString::fromUtf8(w.name), QString::fromUtf8(w.value), row);
        plain.SetValue(QString::fromUtf8(w.name), QString::fromUtf8(w.value), row);
        const std::string step = std::string(w.name) + "=" + w.value;
        EXPECT_EQ(over.RowValues(row).Text().toStdString(),
                  plain.RowValues(row).Text().toStdString())
            << step;
        for (const QString &n : asked) {
            EXPECT_EQ(over.GetValue(n, "-", row).toStdString(),
                      plain.GetValue(n, "-", row).toStdString())
                << step << " reading " << n.toStdString();
            for (TkivInputGrid *grid : {&over, &plain}) {
                QString copy;
                EXPECT_EQ(grid->ValueView(row, n, copy).toString().toStdString(),
                          grid->GetValue(n, QString(), row).toStdString())
                    << step << " viewing " << n.toStdString();
            }
        }
        EXPECT_EQ(over.IsEmptyRow(row), plain.IsEmptyRow(row)) << step;
    }
    EXPECT_EQ(over.GetModified(row), plain.GetModified(row));
    ASSERT_NE(over.RowObject(row), nullptr);
    EXPECT_EQ(over.RowObject(row)->ALoaded, plain.RowObject(row)->ALoaded);
    const QString before = over.RowValues(row).Text();
    ASSERT_TRUE(over.CheckObject(row, obj));
    EXPECT_EQ(obj->AValue.Text().toStdString(), before.toStdString());
    EXPECT_EQ(obj->AValue.Text().toStdString(), plain.RowObject(row)->AValue.Text().toStdString());
}

TRecordsetPtr storeTwinNames()
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("NAME", adVarWChar, 20), MakeFieldDef("QTY", adDouble),
        MakeFieldDef("EXTRA", adVarWChar, 20), MakeFieldDef("name", adVarWChar, 20)});
    for (int r = 0; r < 2; ++r) {
        rs->AddRawRow();
        rs->SetRawText(r, 0, QStringLiteral("a%1").arg(r));
        rs->SetRawText(r, 2, QStringLiteral("e"));
        rs->SetRawText(r, 3, QStringLiteral("dup"));
    }
    rs->RawRowsChanged();
    return rs;
}
} // namespace

TEST_F(Store, WritesOverALoadedRecordReadAsInAPlainRow)
{
    TkivInputGrid plain;
    TStringList dict;
    dict.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType");
    dict.Add("NAME|名称|1|1|80|varchar");
    dict.Add("QTY|数量|1|2|60|float");
    plain.InitDict(dict);
    const TRecordsetPtr rs = storeTwinNames();
    plain.OnQelOpenData = [&rs](QObject *, TADOQuery *q) {
        q->setRecordset(rs);
        return true;
    };
    ASSERT_TRUE(plain.OpenData("select * from t_order"));
    load(rs);
    expectWritesMatchAPlainRow(g, plain, 2);
    EXPECT_TRUE(g.IsLazyRow(1)) << "the other row is untouched";
    EXPECT_EQ(g.GetValue("NAME", "", 1), "a0");
}

// Rows handed over by a record cursor list every field, empty ones too.
TEST_F(Store, WritesOverCursorTextsReadAsInAPlainRow)
{
    AttachingGrid over, plain;
    const QStringList names = {"NAME", "QTY", "EXTRA", "name"};
    for (AttachingGrid *a : {&over, &plain}) {
        a->setRowCount(3);
        a->AttachTexts(1, names, {"a0", "", "e", "dup", "a1", "", "", "dup"});
    }
    expectWritesMatchAPlainRow(over, plain, 1);
    expectWritesMatchAPlainRow(over, plain, 2);
}

// Marks, parameters and merges go on a row without taking its record's values along; a
// merged block's values and check state reach every row of it.
TEST_F(Store, StateAndMergesOnLoadedRowsKeepReadingTheRecords)
{
    load(records({{"a", 1, "x1"}, {"a", 2, nullptr}, {"b", 3, "x3"}}));
    g.SetParas("P", "1", 1);
    g.SetChecked(true, 2, false);
    g.MergeCell(TGridRect{1, 1, 1, 2});
    EXPECT_EQ(g.RowObjectCount(), 3) << "the title box and two rows";
    for (int r = 1; r <= 2; ++r) {
        ASSERT_NE(g.RowObject(r), nullptr);
        EXPECT_EQ(g.RowObject(r)->CheckState, 0) << "the block takes its top row's state";
        EXPECT_EQ(g.GetValue("NAME", "", r), "a");
    }
    EXPECT_EQ(g.GetValue("QTY", "", 2), "2");
    EXPECT_EQ(g.GetValue("EXTRA", "-", 1), "x1");
    EXPECT_EQ(g.GetParas("P", 1), "1");
    EXPECT_FALSE(g.GetModified(1)) << "merging marks nothing modified";
    g.SetValue("NAME", "c", 1);
    EXPECT_EQ(g.GetValue("NAME", "", 2), "c") << "a write reaches the whole block";
    EXPECT_EQ(g.RowValues(2).Text(), "NAME=c\r\nQTY=2\r\n");
    EXPECT_EQ(g.GetCellData(1, 2), "c");

    // Reloading lets go of the objects, their marks and the records alike.
    load(records({{"z", 9, nullptr}}));
    EXPECT_TRUE(g.IsLazyRow(1));
    EXPECT_FALSE(g.GetChecked(0));
    EXPECT_EQ(g.GetParas("P", 1), "");
    EXPECT_EQ(g.GetValue("QTY", "", 1), "9");
}

// Merging loaded rows stores what merging plain rows stores: the block's top value in
// every row, whether the top reads its record, was written, or is empty.
TEST_F(Store, MergedLoadedRowsTakeWhatMergedPlainRowsTake)
{
    const auto rs = records({{"a", 1, "x1"}, {"b", 2, nullptr}, {nullptr, 3, "x3"},
                             {"d", 4, "x4"}, {"e", 0, "x5"}, {"e", 6, "x6"}});
    TkivInputGrid plain;
    TStringList dict;
    dict.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType");
    dict.Add("NAME|名称|1|1|80|varchar");
    dict.Add("QTY|数量|1|2|60|float");
    dict.Add("EXTRA|附加|1|3|60|varchar");
    plain.InitDict(dict);
    g.InitDict(dict);
    plain.OnQelOpenData = [&rs](QObject *, TADOQuery *q) {
        q->setRecordset(rs);
        return true;
    };
    ASSERT_TRUE(plain.OpenData("select * from t_order"));
    load(rs);
    TQelRowObject *obj = nullptr;
    for (int r = 1; r < plain.GetUseRowCount(); ++r)
        ASSERT_TRUE(plain.CheckObject(r, obj));
    const int name = g.GetFieldCol("NAME"), qty = g.GetFieldCol("QTY"),
              extra = g.GetFieldCol("EXTRA");
    for (TkivInputGrid *grid : {&g, &plain}) {
        grid->SetValue("EXTRA", "w", 4);                // a written top
        grid->MergeCell(TGridRect{name, 1, name, 2});   // a top reading its record
        grid->MergeCell(TGridRect{name, 3, name, 4});   // a NULL top
        grid->MergeCell(TGridRect{extra, 4, extra, 6}); // the written top
        grid->MergeCell(TGridRect{qty, 5, qty, 6});     // a NULL number
        grid->MergeCell(name, "EXTRA|QTY");             // copies over the other columns
    }
    for (int r = 1; r < g.GetUseRowCount(); ++r) {
        EXPECT_EQ(g.RowValues(r).Text().toStdString(), plain.RowValues(r).Text().toStdString())
            << "row " << r;
        for (const char *f : {"NAME", "QTY", "EXTRA", "NONE"}) {
            if (g.GetFieldCol(f) >= 0) {
                EXPECT_EQ(g.GetCellData(g.GetFieldCol(f), r).toStdString(),
                          plain.GetCellData(plain.GetFieldCol(f), r).toStdString())
                    << "row " << r << " " << f;
            }
            QString copy;
            EXPECT_EQ(g.ValueView(r, f, copy).toString().toStdString(),
                      g.GetValue(f, QString(), r).toStdString())
                << "viewing row " << r << " " << f;
            // A row of stored pairs is viewed in its line, the buffer left alone.
            QString plainCopy;
            EXPECT_EQ(plain.ValueView(r, f, plainCopy).toString().toStdString(),
                      plain.GetValue(f, QString(), r).toStdString())
                << "viewing plain row " << r << " " << f;
            EXPECT_TRUE(plainCopy.isNull()) << "plain row " << r << " " << f << " copied";
        }
    }
    QString copy;
    EXPECT_EQ(g.ValueView(6, "extra", copy), u"w") << "a stored value, named in any case";
    EXPECT_EQ(g.GetValue("NAME", "-", 2), "a");
    EXPECT_EQ(g.GetValue("NAME", "-", 4), "-") << "the NULL top empties the row below";
    EXPECT_EQ(g.GetValue("EXTRA", "-", 6), "w");
}

// Cell parameters are row parameters named after their column; setting them on a loaded
// row keeps its values reading the record.
TEST_F(Store, CellParametersAreRowParametersNamedByColumn)
{
    load(records({{"a", 1, nullptr}}));
    g.SetCellPara(12, 1, "Mark", "1");
    g.SetCellPara(3, 1, "Mark", "2");
    EXPECT_EQ(g.GetParas("C12_Mark", 1), "1");
    EXPECT_EQ(g.GetParas("C3_Mark", 1), "2");
    EXPECT_EQ(g.GetCellPara(12, 1, "Mark"), "1");
    EXPECT_EQ(g.GetCellPara(4, 1, "Mark", "none"), "none");
    EXPECT_EQ(g.GetValue("NAME", "", 1), "a");
    EXPECT_EQ(g.RowValues(1).Text(), "NAME=a\r\nQTY=1\r\n");
}

// Numbers read from a loaded row are the texts reading them as a field gives.
TEST_F(Store, NumbersReadAsTheFieldWritesThem)
{
    const int types[] = {adInteger, adBigInt, adSmallInt, adDouble, adSingle, adCurrency};
    const qint64 whole[] = {0, 7, -12, 255, 123456789012, -9223372036854775807LL};
    const double floats[] = {0, 2.5, -0.1, 1e20, 1.0 / 3, 1e-7};
    std::vector<TFieldDef> defs;
    for (int t : types)
        defs.push_back(MakeFieldDef(QStringLiteral("F%1").arg(t), t));
    auto rs = std::make_shared<TRecordset>(defs);
    for (size_t k = 0; k < std::size(whole); ++k) {
        const int row = rs->AddRawRow();
        for (int c = 0; c < int(std::size(types)); ++c) {
            if (types[c] == adDouble || types[c] == adSingle)
                rs->SetRawFloat(row, c, floats[k]);
            else
                rs->SetRawInt(row, c, whole[k]);
        }
    }
    rs->RawRowsChanged();
    load(rs);
    for (int r = 0; r < int(std::size(whole)); ++r)
        for (int c = 0; c < int(std::size(types)); ++c)
            EXPECT_EQ(g.GetValue(defs[size_t(c)].Name, "-", r + 1).toStdString(),
                      ADOFieldValueToText(TRecordsetRowField(*rs, r, c)).toStdString())
                << "type " << types[c] << " row " << r;
}
