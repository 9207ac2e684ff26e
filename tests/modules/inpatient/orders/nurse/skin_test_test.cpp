// Skin-test results on the stand-in server: the dialog's opening, a save replacing the
// line's record in one transaction, view mode, and the nurse's press on the execution list.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/qel_ini.h"
#include "core/system/event_ex.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/orders/nurse/skin_test_enter.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QPlainTextEdit>
#include <QTest>

using namespace qelinpatienttest;

namespace
{
constexpr const char *kLine = "90780102"; // the demo's line flagged for a skin test

// Runs against the demo server with a clock the fixture controls. The skin-test records of the
// demo lines are deleted before and after each test, so every count below starts from zero.
class SkinTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Timers read the fixture's `now` instead of wall time. Only fire moves it, so a debounced
        // event runs exactly when a test fires it.
        SetTickSource([this] { return now; });
        // Clearing here as well as in TearDown means a record left by an aborted earlier run
        // cannot raise the counts that records() reports.
        clear();
    }
    void TearDown() override
    {
        clear();
        // The tick source captures this fixture, so it is detached before the fixture goes away.
        SetTickSource(nullptr);
        ModuleWindowTest::TearDown();
    }
    // The range covers kLine and 90780101, the unflagged line used by the nurse test.
    void clear() { exec(QStringLiteral("delete from t_cli_skintest_record where rdid between 90780101 and 90780105")); }
    // The line's records: their count, then the column of the last one.
    QString records(const QString &column)
    {
        // Gives "count|max", e.g. one record whose result is 红肿2cm gives "1|红肿2cm"; with a single
        // record the max is simply its value.
        const QString from =
            QStringLiteral(" from t_cli_skintest_record where rdid = ") + QLatin1String(kLine);
        return scalar(QStringLiteral("select count(*)") + from) + QLatin1Char('|') +
               scalar(QStringLiteral("select max(") + column + QLatin1Char(')') + from);
    }
    // Opens the dialog for the line in entry mode, sets the result and saves.
    bool enter(int result, const QString &memo)
    {
        TfmSkinTestEnter d;
        // The dialog gets a fixed clock, so the stored executetime can be compared with a literal.
        d.Now = [] { return QDateTime(QDate(2026, 12, 1), QTime(9, 30)); };
        if (!d.initFm(TfmSkinTestEnter::kEnter, QLatin1String(kLine), 0))
            return false;
        d.rgResult->setItemIndex(result);
        d.mmoResult->setPlainText(memo);
        d.edtLotNo->setText(QStringLiteral("L01"));
        // FunSave's result is passed through; it is false when the save fails, as when the insert
        // is faulted.
        return d.FunSave();
    }
    bool fire(TfNurseView &v, const char *name)
    {
        TQelEventEx *e = v.QelFormEx1->QelEventList().GetEventEx(QLatin1String(name));
        if (!e || !e->isPending())
            return false;
        // The clock is moved a minute ahead before Tick, so the event runs as if its wait had
        // passed; false is returned when no such event is pending.
        now += 60000;
        e->Tick();
        settle();
        return true;
    }
    qint64 now = 100000;
};
} // namespace

TEST_F(SkinTest, LineWithoutRecordOpensNegativeAndTwoSavesLeaveOneRecord)
{
    TfmSkinTestEnter d;
    ASSERT_TRUE(d.initFm(TfmSkinTestEnter::kEnter, QLatin1String(kLine), 0));
    EXPECT_EQ(d.rgResult->ItemIndex(), 0);
    EXPECT_TRUE(d.mmoResult->toPlainText().isEmpty());
    EXPECT_EQ(d.edtDrug->text(), QStringLiteral("阿莫西林胶囊"));
    EXPECT_FALSE(d.DG->QelDataSet().getValue(QStringLiteral("姓    名")).isEmpty());
    EXPECT_FALSE(d.initFm(TfmSkinTestEnter::kEnter, QString(), 0));

    ASSERT_TRUE(enter(0, QStringLiteral("无红肿")));
    ASSERT_TRUE(enter(1, QStringLiteral("红肿2cm")));
    // One record after two saves: the second save replaced the first rather than adding to it.
    EXPECT_EQ(records(QStringLiteral("state")), QStringLiteral("1|1"));
    EXPECT_EQ(records(QStringLiteral("result")), QStringLiteral("1|红肿2cm"));
    EXPECT_EQ(records(QStringLiteral("executetime")), QStringLiteral("1|2026-12-01 09:30:00"));
    EXPECT_EQ(records(QStringLiteral("drugid")), QStringLiteral("1|1001"));

    TfmSkinTestEnter again;
    ASSERT_TRUE(again.initFm(TfmSkinTestEnter::kEnter, QLatin1String(kLine), 0));
    EXPECT_EQ(again.rgResult->ItemIndex(), 1);
    EXPECT_EQ(again.mmoResult->toPlainText(), QStringLiteral("红肿2cm"));
    EXPECT_EQ(again.edtLotNo->text(), QStringLiteral("L01"));
}

TEST_F(SkinTest, FailedInsertKeepsTheOldRecord)
{
    ASSERT_TRUE(enter(0, QStringLiteral("无红肿")));
    {
        // The fault lives only in this block, so only the second save's insert fails; one hit
        // shows that insert was tried once.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into t_cli_skintest_record"));
        EXPECT_FALSE(enter(1, QStringLiteral("红肿")));
        EXPECT_EQ(fault.hits(), 1);
    }
    // The line still holds one record with the first result, so the failed save left the stored
    // record as it was.
    EXPECT_EQ(records(QStringLiteral("result")), QStringLiteral("1|无红肿"));
}

TEST_F(SkinTest, ViewModeDisablesEditingAndSaving)
{
    ASSERT_TRUE(enter(1, QStringLiteral("红肿")));
    TfmSkinTestEnter d;
    ASSERT_TRUE(d.initFm(TfmSkinTestEnter::kView, QLatin1String(kLine), 0));
    EXPECT_FALSE(d.act_Save->isEnabled());
    EXPECT_FALSE(d.rgResult->isEnabled());
    EXPECT_FALSE(d.mmoResult->isEnabled());
    EXPECT_EQ(d.rgResult->ItemIndex(), 1);
    d.rgResult->setItemIndex(0);
    // Changing the result from code does not get past view mode: FunSave refuses and the stored
    // state stays.
    EXPECT_FALSE(d.FunSave());
    EXPECT_EQ(records(QStringLiteral("state")), QStringLiteral("1|1"));
}

TEST_F(SkinTest, NurseOpensTheDialogOnlyFromAFlaggedSkinTestCell)
{
    session->qelIni()->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("chkPatAdvice"),
                                QStringLiteral("(1,2,3)"));
    TfNurseView v;
    show(&v);
    // The patients and then the order list are loaded; switching to the execution tab needs a
    // second list load.
    fire(v, "LoadSGPatientsDataEx");
    fire(v, "LoadSGData");
    clickTab(v.PC, TfNurseView::TabExe);
    fire(v, "LoadSGData");
    TkivInputGrid *g = v.sgAdviceExeList2;
    const int col = g->GetFieldCol(QStringLiteral("psflag"));
    ASSERT_GT(col, 0);
    int flagged = -1, plain = -1;
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        const QString line = g->GetValue(QStringLiteral("advdtlid"), QString(), r);
        if (line == QLatin1String(kLine))
            flagged = r;
        else if (line == QStringLiteral("90780101"))
            plain = r;
    }
    // Both the flagged line and the plain line must be present in the execution list, searched
    // from row 1.
    ASSERT_GT(flagged, 0);
    ASSERT_GT(plain, 0);
    // Scrolls the column into view first, so the cell rectangle is non-empty, then presses and
    // releases at its centre.
    const auto press = [&](int c, int row) {
        g->setLeftCol(c);
        settle();
        ASSERT_FALSE(g->CellRect(c, row).isEmpty());
        QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(c, row).center());
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(c, row).center());
        settle();
    };
    {
        // Any dialog that does open is closed at once. shown counts the openings, and neither
        // press may open one.
        qeltest::WhenShown<TfmSkinTestEnter> dialog([](TfmSkinTestEnter *d) { d->close(); });
        press(col, plain);                                       // flag "0"
        press(g->GetFieldCol(QStringLiteral("itemname")), flagged); // another column
        EXPECT_EQ(dialog.shown, 0);
    }
    // This time the dialog is filled with result index 1 and saved while it is shown.
    qeltest::WhenShown<TfmSkinTestEnter> dialog([](TfmSkinTestEnter *d) {
        activate(d);
        d->rgResult->setItemIndex(1);
        d->FunSave();
    });
    press(col, flagged);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(records(QStringLiteral("state")), QStringLiteral("1|1"));
    // The refresh shows the result in the list.
    fire(v, "LoadSGData");
    // After the reload the row shows the saved result text, and sktid holds a record id.
    EXPECT_EQ(g->GetValue(QStringLiteral("psflag"), QString(), flagged), QStringLiteral("阳性"));
    EXPECT_FALSE(g->GetValue(QStringLiteral("sktid"), QString(), flagged).isEmpty());
}
