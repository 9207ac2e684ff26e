// Prices per patient type on the stand-in server: Scale typed into the grid, F6 down the rows,
// saving (deletes and inserts in one transaction, log rows, marks cleared), the patient
// type's connector flag.

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/startup/admin/pat_type_price.h"
#include "tests/controls/grids/edits/edit_test_support.h"
#include "tests/modules/startup/admin/admin_fixture.h"
#include "tests/support/test_support.h"

#include <QTest>
#include <QToolButton>

using namespace qel::startup;
using namespace qelinpatienttest;

namespace
{
// Each test starts from the same rows: one stored price of 9.5 for item 1001 under patient type
// 21, drugs D006 to D010 beside the demo's, an empty operation log, and the window open on type
// 21. Tests read rows by number, so they rely on this order of items.
class PriceTest : public qelstartuptest::AdminWindowFixture<TfPatTypeMultiPrice>
{
protected:
    void SetUp() override
    {
        AdminWindowFixture::SetUp();
        // An ASSERT in the base SetUp returns only from that call, so without this check the
        // statements below would run on a fixture that failed to start.
        if (HasFatalFailure())
            return;
        // The stored row's sflag 'YB' is not what a save writes, which lets the save test see the
        // flag rewritten. Emptying the log lets logRows count this test's writes alone.
        execAll({
            "delete from t_bas_moreprice",
            "insert into t_bas_moreprice(itemid, patienttype, sflag, type, uprice) "
            "values ('1001', '21', 'YB', '1', 9.5)",
            "delete from t_bas_drug_dict where code > 'D005'",
            "insert into t_bas_drug_dict(code, name, spec, pinyin, id, feeclassid, uprice) "
            "values ('D006', '药六', '', 'y6', 1006, 1, 6), ('D007', '药七', '', 'y7', 1007, "
            "1, 7), ('D008', '药八', '', 'y8', 1008, 1, 8), ('D009', '药九', '', 'y9', 1009, "
            "1, 9), ('D010', '药十', '', 'y10', 1010, 1, 10)",
            "delete from T_Sys_Opt_Log",
        });
        openWindow();
        choosePatientType(QStringLiteral("21"));
    }

    void choosePatientType(const QString &code)
    {
        view->cbbesflag->setQelValue(code);
        settle();
        // If the combo does not take the code, this stops the tests from reading another type's
        // prices. The ASSERT returns only from this helper.
        ASSERT_EQ(view->cbbesflag->QelValue(), code);
    }
    QString value(const char *field, int row) const
    {
        // The second argument is the fallback, so a row without a value reads as an empty string.
        return view->SGTo->GetValue(QLatin1String(field), QString(), row);
    }
    // The row's change mark ("0" until an edit).
    bool marked(int row) const
    {
        // Only "1" counts as marked; the "0" fallback and any other text read as unmarked.
        return view->SGTo->GetValue(QStringLiteral("isModified"), QStringLiteral("0"), row) ==
               QLatin1String("1");
    }
    // Types into a cell as a user does: the cell picked, the text typed, Enter.
    void typeCell(const char *field, int row, const QString &text)
    {
        TkivInputGrid *g = view->SGTo;
        activate(view.get()); // a hint may have taken the activation
        g->setFocus();
        // The cell at the field's column and the row is shown so the keys below reach it, while
        // setFocus puts them on the grid.
        g->SetVisible(g->GetFieldCol(QLatin1String(field)), row, true, false);
        // Delete comes first so the typed text replaces what the cell held. With an empty text, as
        // the save test uses, the cell is simply emptied.
        edittest::typeKey(Qt::Key_Delete);
        edittest::typeText(text);
        edittest::typeEnter();
        settle();
    }
    // SetUp empties the log, so the count is what this test's saves wrote.
    int logRows() { return scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")).toInt(); }
};

TEST_F(PriceTest, ScaleTimesPriceToFourDecimalsMarksTheRowAndZeroEmptiesIt)
{
    ASSERT_EQ(value("code", 1), QStringLiteral("D001"));
    ASSERT_EQ(value("uprice", 1).toDouble(), 10.0);
    // Text that is no number is not taken: the scale and its price stay, the cell marked.
    const struct {
        const char *scale;
        const char *price;
        bool refused;
    } cases[] = {{"1.5", "15.0000", false},
                 {"abc", "15.0000", true},
                 {"0.33335", "3.3340", false},
                 {"0", "", false}};
    const int scaleCol = view->SGTo->GetFieldCol(QStringLiteral("Scale"));
    // The cases run in order on the same cell, each starting from what the one before left. 1.5
    // times the price 10 gives 15.0000; "abc" is refused and 15.0000 stays; 0.33335 times 10 is
    // 3.3335, which rounds half up to 3.3340; 0 empties the price.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        typeCell("Scale", 1, QString::fromLatin1(c.scale));
        EXPECT_EQ(value("moreuprice", 1), QString::fromLatin1(c.price));
        QString why;
        // isErrorCell fills why with the cell's error text, which is printed when the expectation
        // fails.
        EXPECT_EQ(view->SGTo->isErrorCell(scaleCol, 1, why), c.refused) << why.toStdString();
    }
    EXPECT_TRUE(marked(1)) << "the 1.5 marked it; 0 keeps it";
    // Row 2 is never typed into.
    EXPECT_FALSE(marked(2));
    // 1.5 times 0.0001 is 0.00015, exactly half a unit at four decimals, so it must come out as
    // 0.0002.
    EXPECT_EQ(TfPatTypeMultiPrice::ScaledPrice(QStringLiteral("1.5"), QStringLiteral("0.0001")),
              QStringLiteral("0.0002"))
        << "halves round up";
}

TEST_F(PriceTest, F6CopiesTheScaleFromTheCurrentRowToTheLastAndNotWithoutOne)
{
    // Eleven used rows; the checks below run over rows 1 to 10.
    ASSERT_EQ(view->SGTo->GetUseRowCount(), 11);
    typeCell("Scale", 3, QStringLiteral("2"));
    // F6 on row 3 fills rows 3 to the last with row 3's scale. F6 on row 1, whose scale is empty,
    // copies nothing, so rows 1 and 2 stay as they were.
    for (int row : {3, 1}) {
        SCOPED_TRACE(row);
        // The cursor stands on the name column, not the scale, when F6 is pressed.
        view->SGTo->SetVisible(view->SGTo->GetFieldCol(QStringLiteral("name")), row, true, false);
        QTest::keyClick(view->SGTo, Qt::Key_F6);
    }
    for (int row = 1; row <= 10; ++row) {
        SCOPED_TRACE(row);
        const bool changed = row >= 3;
        EXPECT_EQ(value("Scale", row), changed ? QStringLiteral("2") : QString());
        EXPECT_EQ(marked(row), changed);
        if (changed) {
            // Each filled row's price is its own list price times 2.
            EXPECT_EQ(value("moreuprice", row).toDouble(), 2 * value("uprice", row).toDouble());
        }
    }
    // Row 1 had no scale to copy, so its price from SetUp stays.
    EXPECT_EQ(value("moreuprice", 1).toDouble(), 9.5) << "row 1 keeps its stored price";
}

TEST_F(PriceTest, SavingRewritesMarkedRowsOnceAndDeletesEmptiedPrices)
{
    // Nothing is marked yet, so the first save finds nothing to write.
    QTest::mouseClick(view->btnSave, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("没有可保存数据"));

    // Emptying row 1's price marks the row, so the save deletes its stored row instead of
    // rewriting it.
    typeCell("moreuprice", 1, QString()); // the stored 9.5 emptied
    typeCell("Scale", 2, QStringLiteral("1.5"));
    ASSERT_TRUE(marked(1));
    sent.clear();
    QTest::mouseClick(view->btnSave, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("保存成功!"));
    // Only item 1002's row is left: 1001's was deleted, and 1002 got scale 1.5 giving 27.90, from
    // a list price of 18.60.
    EXPECT_EQ(column(QStringLiteral("select itemid + ':' + patienttype + ':' + type + ':' + "
                                    "convert(varchar(20), uprice) from t_bas_moreprice")),
              QStringLiteral("1002:21:1:27.90"));
    // SetUp stored 'YB'; the save writes the flag that ReadSflag gives for type 21.
    EXPECT_EQ(scalar(QStringLiteral("select sflag from t_bas_moreprice")), QStringLiteral("11"))
        << "the type of patient type 21's connector";
    EXPECT_EQ(logRows(), 1) << "one log row for the one new price";
    // Every statement recorded during the save is checked, so none of them puts the patient type
    // code in unquoted.
    for (const QString &sql : sent)
        EXPECT_FALSE(sql.contains(QStringLiteral("cdt.code =21"))) << "the code is quoted";

    // The marks went with the save: a second save writes and logs nothing.
    sent.clear();
    // The save cleared the marks, so this click again finds nothing.
    QTest::mouseClick(view->btnSave, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("没有可保存数据"));
    EXPECT_EQ(logRows(), 1);
    for (const QString &sql : sent)
        EXPECT_FALSE(sql.contains(QStringLiteral("t_bas_moreprice"))) << sql.toStdString();
}

TEST_F(PriceTest, SflagIsTheConnectorsTypeOrZero)
{
    // 21: an insurance connector whose parameter names type 11; 23: a connector without
    // parameter; 24: a parameter without a type; 99: no code row at all.
    const struct {
        const char *type, *sflag;
    } cases[] = {{"21", "11"}, {"23", "0"}, {"24", "0"}, {"99", "0"}};
    // Of these cases only 21 reaches a connector's type; each of the others falls back to "0" in
    // its own way.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(view->ReadSflag(QString::fromLatin1(c.type)), QLatin1String(c.sflag));
    }
    // The quote stays part of the looked-up code, so no code row matches and the flag is "0".
    EXPECT_EQ(view->ReadSflag(QStringLiteral("21' or '1'='1")), QStringLiteral("0"))
        << "a code is a quoted literal";
}

TEST_F(PriceTest, ExportProposesTypeTabAndStateAndCancellingSaysNothing)
{
    // Tab 1 is the second tab; its name goes into the proposed file name along with the type and
    // the state.
    clickTab(view->TC, 1);
    QString proposed;
    QString answer = qeltest::tempDir() + QStringLiteral("/价格.xls");
    QFile::remove(answer);
    TkivInputGrid::SetSaveFileDialog([&](const QString &, const QString &, const QString &name) {
        proposed = name;
        return answer;
    });
    QTest::mouseClick(view->btnExport, Qt::LeftButton);
    EXPECT_TRUE(proposed.contains(QStringLiteral("医保病人_项目_在用.xls")))
        << proposed.toStdString();
    EXPECT_TRUE(QFile::exists(answer));
    EXPECT_EQ(hintText(), answer + QStringLiteral("   导出成功！"));
    answer.clear();
    // The earlier success hint is cleared first, so the check below sees only what the cancelled
    // export shows.
    view->ShowHintMessage(QString());
    QTest::mouseClick(view->btnExport, Qt::LeftButton);
    EXPECT_EQ(hintText(), QString()) << "a cancelled export says nothing";
    // Puts the default dialog back for later tests. This line still runs when an expectation above
    // fails, because EXPECT does not return.
    TkivInputGrid::SetSaveFileDialog(nullptr);
}
} // namespace
