// The nurse's steps on the orders against the stand-in server: validation of marked lines,
// the staging purge, check, return, revoke check and stop; the copy's stock checks and the
// copy dialog (sheets and numbers, entrust and temporary lines, stays in any row order, a
// line changed meanwhile, a second save); execution with its deposit check, renumbering and
// a second execution; deleting with the dispensing warning; and the road from the doctor's
// submitted lines to executed charge lines on the stay's account.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/system/event_ex.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/nurse/nurse_copy_dialog.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/form_table.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

// Stays 97901..97903 of ward 1, sheets 9791xx, lines 979xxxxx, charge lines 9798xxxx.
class NurseActions : public ModuleWindowTest
{
protected:
    // Each test starts from a fixed clock and freshly reset rows: three stays, the flow codes and
    // two ini settings, plus a hook that records pushes. The stays' ids match the ranges that
    // clear() deletes.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Timed events read the fixture's `now` instead of the real clock, so the time only moves
        // when fire() advances it.
        SetTickSource([this] { return now; });
        // Runs before the inserts, so rows left by an aborted earlier run cannot collide with the
        // fixed ids below.
        clear();
        // Both settings are written before any test body builds a view.
        session->qelIni()->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("chkPatAdvice"),
                                    QStringLiteral("(1,2,3)"));
        session->qelIni()->writeIni(QStringLiteral("COPYHINT"), QStringLiteral("ISHINT"),
                                    QStringLiteral("0"));
        // The handler that was installed before is kept, so message types other than 2 still reach
        // it. Without one, they are answered with 0.
        const auto previous = session->OnSendFormMess;
        // A type-2 message is recorded in `pushes` and answered with 1 without going further. The
        // tests compare `pushes` against the exact list they expect.
        session->OnSendFormMess = [this, previous](QObject *s, TQelfmMess &m) {
            if (m.iMessType == 2) {
                pushes << m.sValue;
                return 1;
            }
            return previous ? previous(s, m) : 0;
        };
        // For i = 1..3 this inserts stay 9790i with code 'ZY979i', ward 1, state 1, alert 0 and
        // usable 1000. Stay 97902 belongs to patient 7002; the other two belong to 7001, the same
        // mapping sheet() uses.
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, incode, wardid, "
                                "deptid, state, alertamt, useamt, indate) values (9790%1, 700%2, "
                                "'ZY979%1', 1, 3, 1, 0, 1000, getdate())")
                     .arg(i)
                     .arg(i == 2 ? 2 : 1));
    }
    // The rows are cleared while the session still exists, and the clock is unhooked before the
    // base fixture tears down.
    void TearDown() override
    {
        clear();
        SetTickSource(nullptr);
        ModuleWindowTest::TearDown();
    }
    // Deletes only the id ranges the tests use: details of sheets 979100..979199, those sheets,
    // and the execution rows, stays and payments of 97901..97903. Then it puts the four flow codes
    // of class 36 back to their starting values.
    void clear()
    {
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid between 979100 and 979199"));
        exec(QStringLiteral("delete from T_Ihp_Advice where id between 979100 and 979199"));
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where inid between 97901 and 97903"));
        exec(QStringLiteral("delete from T_Ihp_Inhospital where id between 97901 and 97903"));
        exec(QStringLiteral("delete from t_cli_patient_payment where inid between 97901 and 97903"));
        // Empties the whole staging table, not just one batch. The staging counts and the purge
        // test can then rely on it starting empty.
        exec(QStringLiteral("delete from T_ihp_temp_listID"));
        // Deleting and re-inserting makes codes 2, 3 and 6 start at '1' and code 52 at '0' in
        // every test, whatever an earlier flowValue() left behind.
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 36 and code in ('2', '3', '6', '52')"));
        exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value) values "
                            "(36, '2', 'p', '1'), (36, '3', 'p', '1'), (36, '6', 'p', '1'), "
                            "(36, '52', 'p', '0')"));
    }
    // The sheet code is 'YZT' followed by the id, with doctor 1, department 3 and state 0. The
    // patient follows the stay with the same mapping as SetUp.
    void sheet(qint64 id, qint64 inid)
    {
        exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, inid, docid, deptid, "
                            "state, optdate) values (%1, 'YZT%1', %2, %3, 1, 3, 0, getdate())")
                 .arg(id)
                 .arg(inid == 97902 ? 7002 : 7001)
                 .arg(inid));
    }
    // A line of its own group; type 0 drug, 2 entrust; sflag 0 long-term, 1 temporary.
    void line(qint64 id, qint64 sheetId, int state, const QString &qt = QStringLiteral("1"),
              const QString &uprice = QStringLiteral("10"), int type = 0, int sflag = 0,
              qint64 item = 1003, const QString &ratio = QStringLiteral("1"))
    {
        // groupno equals the line's own id, so every line forms its own group unless a test
        // updates groupno. The multi-argument `.arg(qt, ratio, uprice)` fills the lowest remaining
        // placeholders in order: %5 = qt, %6 = packingRatio, %7 = uprice. After that, %8 is the
        // state and %9 the item.
        exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, adviceSflag, "
                            "type, ztMemo, feeclassid, AdviceType, qt, unit, packingRatio, dwhid, "
                            "deptid, uprice, startdate, groupno, state, opterid, optdatetime, "
                            "itemid) values (%1, %2, 1, %3, %4, '项目%1', 1, 1, %5, '盒', %6, 1, 3, "
                            "%7, getdate(), %1, %8, 1, getdate(), %9)")
                 .arg(id)
                 .arg(sheetId)
                 .arg(sflag)
                 .arg(type)
                 .arg(qt, ratio, uprice)
                 .arg(state)
                 .arg(item));
    }
    // Writes the value both to the stored code row and through flow(), so the two always agree for
    // the test that changes them.
    void flowValue(int code, int value)
    {
        exec(QStringLiteral("update T_Bas_code_detail set value = '%2' where classid = 36 and "
                            "code = '%1'")
                 .arg(code)
                 .arg(value));
        flow(QString::number(code), value);
    }
    // Returns false, without touching the clock, when the named event is missing or not pending.
    // Otherwise the clock moves 60000 ticks forward before Tick(), so any delay the event compares
    // against has passed.
    bool fire(TfNurseView &v, const char *name)
    {
        TQelEventEx *e = v.QelFormEx1->QelEventList().GetEventEx(QLatin1String(name));
        if (!e || !e->isPending())
            return false;
        now += 60000;
        e->Tick();
        settle();
        return true;
    }
    // Shown, with the stays checked in the patient list and the tab's list loaded.
    void open(TfNurseView &v, const QStringList &stays, int tab)
    {
        // The view must be shown before its list events are fired.
        show(&v);
        // Loads the patient list first; the checks below need its rows.
        fire(v, "LoadSGPatientsDataEx");
        fire(v, "LoadSGData");
        // Row 1 is the first data row. GetUseRowCount() counts one more than the data rows, as the
        // test with four lines asserting 5 shows, so `<` stops after the last data row.
        for (int r = 1; r < v.SGPatients->GetUseRowCount(); ++r)
            if (stays.contains(v.SGPatients->GetValue(QStringLiteral("inid"), QString(), r)))
                v.SGPatients->SetChecked(true, r, true);
        settle();
        // Switching tabs may leave a load event pending. It is fired and then LoadSGData() is
        // called directly, so the tab's list is loaded either way.
        clickTab(v.PC, tab);
        fire(v, "LoadSGData");
        v.LoadSGData();
        settle();
    }
    // Returns the grid row whose field holds the value, searching from row 1. mark() treats a
    // result below 1 as not found.
    static int rowOf(TkivInputGrid *g, const QString &field, const QString &value)
    {
        return g->FindRow(field, value, 1);
    }
    // Each value must be found. A failed ASSERT_GE only returns from this helper, so the remaining
    // values are not ticked, and the failure is still recorded on the test.
    static void mark(TkivInputGrid *g, const QString &field, const QStringList &values)
    {
        for (const QString &value : values) {
            const int r = rowOf(g, field, value);
            ASSERT_GE(r, 1) << value.toStdString();
            g->SetChecked(true, r, false);
        }
    }
    // A null or non-numeric result counts as 0.
    int count(const QString &sql) { return scalar(sql).toInt(); }
    // Counts the recorded statements containing `part`, ignoring case.
    int sentWith(const QString &part) const
    {
        int n = 0;
        for (const QString &s : sent)
            n += s.contains(part, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }
    // The text goes straight into the SQL, so it must not contain a quote. The fixed texts used
    // here contain none.
    int logRows(const QString &text)
    {
        return count(QStringLiteral("select count(*) from T_Sys_Opt_Log where message = '%1'")
                         .arg(text));
    }
    QString lineState(qint64 id)
    {
        return scalar(QStringLiteral("select state from T_Ihp_Advice_Detail where id = %1").arg(id));
    }
    // Stages the lines and opens a copy dialog on them.
    std::unique_ptr<TfmNurAdviceCopy> copyDialog(const QString &ids)
    {
        // Stages the ids as a batch and opens the dialog on that batch. If staging fails, the test
        // is marked failed and initCopy gets batch "0", so later assertions still run.
        auto dlg = std::make_unique<TfmNurAdviceCopy>();
        const std::optional<qint64> batch = StageAdviceBatch(dlg.get(), ids);
        EXPECT_TRUE(batch.has_value());
        EXPECT_TRUE(dlg->initCopy(QString::number(batch.value_or(0)), ids));
        return dlg;
    }

    // The starting tick. fire() adds 60000 per event.
    qint64 now = 100000;
    // The values of type-2 messages caught in SetUp, in the order they arrived.
    QStringList pushes;
};

} // namespace

TEST_F(NurseActions, ValidationRefusesStatesPerActionAndReportsEachGroupOnceByItsFirstRow)
{
    sheet(979101, 97901);
    for (int i = 1; i <= 4; ++i)
        line(97910100 + i, 979101, 1);
    // Lines 1 and 2 are one group.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set groupno = 1 where id in (97910101, 97910102)"));
    TfNurseView v;
    open(v, {QStringLiteral("97901")}, TfNurseView::TabAdvice);
    TkivInputGrid *g = v.sgAdviceExe1;
    // Four data rows plus the extra row that GetUseRowCount() counts.
    ASSERT_EQ(g->GetUseRowCount(), 5);
    // Each case writes only the grid's istate cells, so the database lines stay at state 1. The
    // validation is shown to judge from what the list shows.
    struct Case {
        const char *name;
        QStringList states; // istate of rows 1..4 as the list shows them
        bool docTermi;
        // States the action refuses, separated by '|'.
        QString refused;
        bool ok;
        QString message;
    };
    const QList<Case> cases = {
        {"copy accepts checked lines", {"1", "1", "1", "1"}, false, "2|5|6", true, ""},
        {"copy refuses completed, pending and stopped, a group once",
         {"2", "2", "6", "5"}, false, "2|5|6", false,
         QStringLiteral("第1行医嘱单已完成\r第3行医嘱单待停止\r第4行医嘱单已停用")},
        {"doctor-stop mode refuses a checked line with its prefix",
         {"1", "1", "6", "6"}, true, "1|2|5", false,
         QStringLiteral("非【待停止】状态医嘱不允许直接停用\r第1行医嘱单已校对")},
        {"stop without doctor-stop mode takes checked lines", {"1", "1", "6", "1"}, false,
         "2|5", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // docTermi switches to the doctor-stop rule: a refused checked line gets the prefix
        // message first, as the third case shows.
        v.m_modes.docTermi = c.docTermi;
        for (int r = 1; r <= 4; ++r) {
            // Rows are re-ticked in every case, so each case validates all four rows.
            g->SetValue(QStringLiteral("istate"), c.states.at(r - 1), r);
            g->SetChecked(true, r, false);
        }
        QString ids, message;
        // In the second case, rows 1 and 2 share a group and both show 2: one message for row 1,
        // then row 3 (state 6) and row 4 (state 5), joined by '\r'. In the third case, rows 3 and
        // 4 show 6, which is not in "1|2|5", so only the group of row 1 is refused.
        EXPECT_EQ(v.CheckSelectedAdvices(g, ids, false, c.refused, message), c.ok);
        EXPECT_EQ(message, c.message);
        // The staging sequence is set only when the validation passes, so an empty m_sOptseqID
        // marks a refusal.
        EXPECT_EQ(v.m_sOptseqID.isEmpty(), !c.ok);
        if (c.ok) {
            EXPECT_EQ(ids, QStringLiteral("97910101,97910102,97910103,97910104"));
            // A pass stages one row per ticked line, with idtype 0 under the new sequence: 4 rows
            // here.
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_ihp_temp_listID where "
                                            "idtype = 0 and optseqid = ") + v.m_sOptseqID),
                      QStringLiteral("4"));
        }
    }
    // Nothing ticked: with the fourth argument true, the refusal also shows the hint below.
    for (int r = 1; r <= 4; ++r)
        g->SetChecked(false, r, false);
    QString ids, message;
    EXPECT_FALSE(v.CheckSelectedAdvices(g, ids, true, QString(), message));
    EXPECT_EQ(hintText(), QStringLiteral("请先选择医嘱单，双击医嘱信息可以直接勾选"));
}

// The view's clock is the local `t`, so each step below moves time by an exact fraction of a day.
TEST_F(NurseActions, StagingIsPurgedOnceWithinPointEightDay)
{
    TfNurseView v;
    QDateTime t = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
    v.Now = [&t] { return t; };
    // A staged row older than a day is gone after a purge that ran.
    auto stale = [this] {
        exec(QStringLiteral("delete from T_ihp_temp_listID"));
        exec(QStringLiteral("insert into T_ihp_temp_listID(optseqid, id, idtype, optDate) values "
                            "(1, 1, 0, '2020-01-01 00:00:00')"));
    };
    auto purged = [this] { return count(QStringLiteral("select count(*) from T_ihp_temp_listID")) == 0; };
    stale();
    // The first call purges, because no purge has run yet for this view.
    ASSERT_TRUE(v.DelYesterdayTempList());
    EXPECT_TRUE(purged());
    stale();
    // 0.79 × 86400 = 68256 s after the last purge, under the 69120 s of 0.8 day. The call still
    // returns true but leaves the row.
    t = t.addSecs(qint64(0.79 * 86400));
    ASSERT_TRUE(v.DelYesterdayTempList());
    EXPECT_FALSE(purged());
    // Another 1728 s makes 69984 s, past 0.8 day, so this call purges again.
    t = t.addSecs(qint64(0.02 * 86400));
    ASSERT_TRUE(v.DelYesterdayTempList());
    EXPECT_TRUE(purged());
    // The numbers are sorted as numbers: 3, 7, 12, not the text order 12, 3, 7.
    EXPECT_EQ(TfNurseView::SortRowNumbers(QStringLiteral("12,3,7"), QStringLiteral(",")),
              QStringLiteral("3,7,12"));
}

// Both lines start at state 0 on the waiting tab, where a check moves them to 1.
TEST_F(NurseActions, CheckCommitsLinesWithTheirLogRowOrNothingWhenALineMovedMeanwhile)
{
    sheet(979102, 97901);
    line(97910201, 979102, 0);
    line(97910202, 979102, 0);
    TfNurseView v;
    open(v, {QStringLiteral("97901")}, TfNurseView::TabWait);
    mark(v.sgAdvice0, QStringLiteral("advDtlID"), {"97910201", "97910202"});
    // Another workstation checks one line first: the call refuses, no log row is written.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 2 where id = 97910202"));
    // The line changed after it was marked, so the whole check is refused: the untouched line
    // keeps 0 and no log row or push is written.
    v.act_Ihp_CheckAdvice->trigger();
    settle();
    EXPECT_EQ(lineState(97910201), QStringLiteral("0"));
    EXPECT_EQ(logRows(QStringLiteral("医嘱单校对成功")), 0);
    EXPECT_TRUE(pushes.isEmpty());
    // Clears the error the refusal reported, so it is not mixed with the second attempt.
    sessionErrors.clear();

    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 0 where id = 97910202"));
    v.act_Ihp_CheckAdvice->trigger();
    settle();
    EXPECT_EQ(lineState(97910201), QStringLiteral("1"));
    EXPECT_EQ(lineState(97910202), QStringLiteral("1"));
    // One log row for the whole batch, not one per line.
    EXPECT_EQ(logRows(QStringLiteral("医嘱单校对成功")), 1);
    EXPECT_EQ(hintText(), QStringLiteral("校对成功，请进入医嘱单进行抄送"));
    // The check sends exactly one push.
    EXPECT_EQ(pushes, QStringList{QStringLiteral("Ihp:80602000,")});
}

TEST_F(NurseActions, ReturnAsksAndRevokeCheckIsRefusedForACopiedLine)
{
    // Flow code 3 at 0 makes the view start in the mode asserted just below.
    flowValue(3, 0); // the doctor submits, the nurse may send back
    sheet(979103, 97901);
    line(97910301, 979103, 7);
    TfNurseView v;
    open(v, {QStringLiteral("97901")}, TfNurseView::TabWait);
    ASSERT_TRUE(v.m_modes.docChk);
    mark(v.sgAdvice0, QStringLiteral("advDtlID"), {"97910301"});
    // The first answer is No: the line keeps state 7 and only the question is checked.
    boxAnswer = 7; // No
    v.act_Nur_CheckCancel->trigger();
    settle();
    EXPECT_EQ(lineState(97910301), QStringLiteral("7"));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("回退医嘱单后")));
    boxAnswer = 6;
    v.act_Nur_CheckCancel->trigger();
    settle();
    // With Yes, the line goes back to state 0 and one log row is written.
    EXPECT_EQ(lineState(97910301), QStringLiteral("0"));
    EXPECT_EQ(logRows(QStringLiteral("医嘱单回退成功")), 1);

    // Revoking the check of a copied line is refused before any call.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 1 where id = 97910301"));
    // The execution row refers to the line, which makes the line count as copied for the revoke
    // check below.
    exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, inid, adviceid, "
                        "advicedetailid, state) values (97980001, 97980001, 97901, 979103, "
                        "97910301, 0)"));
    clickTab(v.PC, TfNurseView::TabAdvice);
    v.LoadSGData();
    settle();
    mark(v.sgAdviceExe1, QStringLiteral("advdtlid"), {"97910301"});
    // Clears the earlier statements, so the loop only sees what the revoke sent.
    sent.clear();
    v.act_Ihp_RtnCheckAdvice->trigger();
    settle();
    // The refusal names the grid row and comes before any statement is sent.
    EXPECT_EQ(hintText(), QStringLiteral("第1行医嘱单已抄送，不能撤销校对"));
    EXPECT_EQ(lineState(97910301), QStringLiteral("1"));
    for (const QString &s : sent)
        EXPECT_FALSE(s.contains(QLatin1String("P_Ihp_DocNur_Advice"))) << s.toStdString();
}

TEST_F(NurseActions, StopTakesCheckedLinesUnlessTheDoctorMustAskFirst)
{
    sheet(979104, 97901);
    line(97910401, 979104, 1);
    // The doctor-stop case runs first. logRows() counts across both iterations, so expecting 0 and
    // then 1 relies on this order.
    for (const bool docTermi : {true, false}) {
        SCOPED_TRACE(docTermi ? "doctor-stop mode" : "nurse stops");
        // Flow code 2 at 0 gives doctor-stop mode, at 1 the nurse stops. A new view is built after
        // each change, and its mode is asserted below.
        flowValue(2, docTermi ? 0 : 1);
        TfNurseView v;
        open(v, {QStringLiteral("97901")}, TfNurseView::TabAdvice);
        ASSERT_EQ(v.m_modes.docTermi, docTermi);
        mark(v.sgAdviceExe1, QStringLiteral("advdtlid"), {"97910401"});
        v.act_Ihp_Terminate->trigger();
        settle();
        // A line at state 1 is not waiting for a stop, so doctor-stop mode leaves it at 1.
        // Otherwise the stop sets 5.
        EXPECT_EQ(lineState(97910401), docTermi ? QStringLiteral("1") : QStringLiteral("5"));
        EXPECT_EQ(logRows(QStringLiteral("医嘱单停止成功")), docTermi ? 0 : 1);
        if (docTermi) {
            EXPECT_TRUE(hintText().startsWith(QStringLiteral("非【待停止】状态医嘱不允许直接停用")));
        }
    }
}

TEST_F(NurseActions, ReservableStockCountsPackingAndReportsTheRowThatRunsOut)
{
    // Flow code 52 goes to 1 for this test only; clear() resets it to 0.
    flowValue(52, 1);
    sheet(979105, 97901);
    // Item 1003 holds 60 in warehouse 1, less what executed lines hold: 2 x 10 fits, then
    // 5 x 10 runs out.
    line(97910501, 979105, 1, QStringLiteral("2"), QStringLiteral("1"), 0, 0, 1003,
         QStringLiteral("10"));
    line(97910502, 979105, 1, QStringLiteral("5"), QStringLiteral("1"), 0, 0, 1003,
         QStringLiteral("10"));
    TfNurseView v;
    open(v, {QStringLiteral("97901")}, TfNurseView::TabAdvice);
    mark(v.sgAdviceExe1, QStringLiteral("advdtlid"), {"97910501", "97910502"});
    QString ids, message;
    // Stages the two lines. CheckCopyStock below works on the staged ids.
    ASSERT_TRUE(v.CheckSelectedAdvices(v.sgAdviceExe1, ids, false, QStringLiteral("2|5|6"), message));
    EXPECT_FALSE(v.CheckCopyStock(ids));
    // The message names the grid row of the line that ran out.
    EXPECT_EQ(hintText(), QStringLiteral("第%1行该组医嘱单预库存不够，不能再次抄送")
                              .arg(rowOf(v.sgAdviceExe1, QStringLiteral("advdtlid"),
                                         QStringLiteral("97910502"))));
    // What the server offered, less both needs.
    const int offered = count(QStringLiteral("select sum(stocknum) from T_Stk_Stock where dwhId = "
                                             "1 and goodsid = 1003")) -
                        count(QStringLiteral("select isnull(sum(qt * packingratio), 0) from "
                                             "T_Ihp_Advice_Exe where type = 0 and state in (0, 1) "
                                             "and dispenseid = 0 and dwhid = 1 and itemid = 1003"));
    // The key is warehouse_item. The stored remainder is what was offered less both needs (70), so
    // it can go below zero.
    EXPECT_EQ(v.FDsCongstock.value(QStringLiteral("1_1003")), Currency::fromInt(offered - 70));

    // The copy-count prompt switched off asks the server nothing.
    v.NCopyHint->setChecked(false);
    sent.clear();
    EXPECT_TRUE(v.CheckCopyTimes());
    for (const QString &s : sent)
        EXPECT_FALSE(s.contains(QLatin1String("P_Ihp_NurCopy_CheckNum")));
}

TEST_F(NurseActions, CopyWritesOneSheetPerOrderSheetEntrustAtZeroAndCompletesTemporaryLines)
{
    // Two order sheets of one stay, so the copy must write two execution sheets.
    sheet(979106, 97901);
    sheet(979107, 97901);
    // qt 2 at 3.335 gives 6.67 for both amounts.
    line(97910601, 979106, 1, QStringLiteral("2"), QStringLiteral("3.335"));
    // Type 2 marks an entrust line: qt 4 at 5 must be written with quantity, price and amounts of
    // 0.
    line(97910602, 979106, 1, QStringLiteral("4"), QStringLiteral("5"), 2);
    // A temporary line (sflag 1) at state 6. After the copy it must be at 2, with stopid and
    // lastcopytime set.
    line(97910701, 979107, 6, QStringLiteral("1"), QStringLiteral("8"), 0, 1);
    auto dlg = copyDialog(QStringLiteral("97910601,97910602,97910701"));
    // The dialog collects each stay once; all three lines belong to 97901.
    ASSERT_EQ(dlg->FInidList, QStringList{QStringLiteral("97901")});
    EXPECT_TRUE(dlg->act_SaveExecute());
    EXPECT_TRUE(dlg->m_isOK);
    // All copied rows of one order sheet share one execution sheet id.
    EXPECT_EQ(count(QStringLiteral("select count(distinct advexeid) from T_Ihp_Advice_Exe where "
                                   "adviceid = 979106")),
              1);
    // Two codes for stay 97901, one per order sheet.
    EXPECT_EQ(count(QStringLiteral("select count(distinct code) from T_Ihp_Advice_Exe where "
                                   "inid = 97901 and state = 0")),
              2);
    EXPECT_EQ(scalar(QStringLiteral("select cast(realAmt as varchar(20)) + '/' + "
                                    "cast(rtamt as varchar(20)) from T_Ihp_Advice_Exe where "
                                    "advicedetailid = 97910601")),
              QStringLiteral("6.67/6.67"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advicedetailid = "
                                   "97910602 and qt = 0 and uprice = 0 and rtamt = 0 and "
                                   "realAmt = 0")),
              1);
    // The temporary line is completed by the copy; the long-term ones keep their state.
    EXPECT_EQ(lineState(97910701), QStringLiteral("2"));
    EXPECT_EQ(lineState(97910601), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where id = "
                                    "97910701 and stopid is not null and lastcopytime is not null")),
              QStringLiteral("1"));
}

TEST_F(NurseActions, CopyTakesEachStayOnceInAnyRowOrderAndStopsAtALineChangedMeanwhile)
{
    for (int i = 1; i <= 3; ++i) {
        sheet(979110 + i, 97900 + i);
        line(97911000 + i * 10 + 1, 979110 + i, 1);
        line(97911000 + i * 10 + 2, 979110 + i, 1);
    }
    // The first copy takes both lines of stay 1 but only the first line of stays 2 and 3.
    const QString firstLines = QStringLiteral("97911011,97911012,97911021,97911031");
    auto dlg = copyDialog(firstLines);
    TkivInputGrid *g = dlg->SG;
    ASSERT_EQ(g->GetUseRowCount(), 5);
    // Rows as another sort leaves them: 97901, 97902, 97901, 97903.
    TStringList a, b;
    // Swapping the value lists of rows 2 and 3 leaves stay 97901 in rows 1 and 3, as another sort
    // would. The save must still take each stay once.
    g->GetValueList(a, 2);
    g->GetValueList(b, 3);
    g->SetValueList(b, 2);
    g->SetValueList(a, 3);
    ASSERT_EQ(g->GetValue(QStringLiteral("inid"), QString(), 3), QStringLiteral("97901"));
    EXPECT_TRUE(dlg->act_SaveExecute());
    // The grouped query returns no row when every line has exactly one execution row, so an empty
    // string is expected.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advicedetailid in "
                                    "(%1) group by advicedetailid having count(*) <> 1")
                         .arg(firstLines)),
              QString());
    EXPECT_EQ(count(QStringLiteral("select count(distinct inid) from T_Ihp_Advice_Exe where "
                                   "advicedetailid in (%1)")
                        .arg(firstLines)),
              3);

    // The doctor stops the line of the second stay before the save.
    auto next = copyDialog(QStringLiteral("97911012,97911022,97911032"));
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 5 where id = 97911022"));
    EXPECT_FALSE(next->act_SaveExecute());
    EXPECT_EQ(hintText(), QStringLiteral("医嘱有变化,请重新查询后再执行"));
    // Stay 97901 was copied before the changed stay was reached, so the dialog reports a partial
    // success.
    EXPECT_TRUE(next->m_isOK);
    // Two rows: the first copy's and this one's.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advicedetailid = "
                                   "97911012")),
              2);
    // Neither the changed stay nor the stay after it was written.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advicedetailid in "
                                   "(97911022, 97911032)")),
              0);
    // The dialog keeps the stays not copied.
    QStringList left;
    // Only the data rows are read; GetUseRowCount() counts one more.
    for (int r = 1; r < next->SG->GetUseRowCount(); ++r)
        left << next->SG->GetValue(QStringLiteral("inid"), QString(), r);
    EXPECT_EQ(left, (QStringList{QStringLiteral("97902"), QStringLiteral("97903")}));
}

TEST_F(NurseActions, ASecondSaveOfTheSameLinesIsRefused)
{
    sheet(979121, 97901);
    line(97912101, 979121, 1);
    // Both dialogs are opened on the same line before either saves.
    auto first = copyDialog(QStringLiteral("97912101"));
    auto second = copyDialog(QStringLiteral("97912101"));
    EXPECT_TRUE(first->act_SaveExecute());
    EXPECT_FALSE(second->act_SaveExecute());
    // The refused save leaves the second dialog marked as not done.
    EXPECT_FALSE(second->m_isOK);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advicedetailid = "
                                   "97912101")),
              1);

    // A line revoked after the versions were compared: its own update refuses the stay.
    line(97912102, 979121, 1);
    auto third = copyDialog(QStringLiteral("97912102"));
    // The hook runs between the compare and the transaction. The line goes back to state 0 there,
    // so only the transaction's own update can catch it.
    third->OnBeforeCopyTransaction = [this] {
        exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 0 where id = 97912102"));
    };
    EXPECT_FALSE(third->act_SaveExecute());
    EXPECT_FALSE(third->m_isOK);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advicedetailid = "
                                   "97912102")),
              0);
    sessionErrors.clear();
}

// The stay's lines are marked together: one of them changed after the compare refuses them
// all, the temporary one included.
TEST_F(NurseActions, OneLineChangedAfterTheCompareRefusesItsWholeStay)
{
    // Two long-term lines and a temporary one of the same stay.
    sheet(979131, 97901);
    line(97913101, 979131, 1);
    line(97913102, 979131, 1);
    line(97913103, 979131, 1, QStringLiteral("1"), QStringLiteral("8"), 0, 1);
    auto dlg = copyDialog(QStringLiteral("97913101,97913102,97913103"));
    // Only the middle line changes after the compare.
    dlg->OnBeforeCopyTransaction = [this] {
        exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 0 where id = 97913102"));
    };
    EXPECT_FALSE(dlg->act_SaveExecute());
    EXPECT_FALSE(dlg->m_isOK);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advicedetailid in "
                                   "(97913101, 97913102, 97913103)")),
              0);
    // The temporary line would go to state 2 on a copy; it keeps 1 here.
    EXPECT_EQ(lineState(97913103), QStringLiteral("1"));
    // lastcopytime stays null on the unchanged lines as well.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where id in "
                                   "(97913101, 97913103) and lastcopytime is null")),
              2);
    sessionErrors.clear();
}

namespace
{

// Copied, not executed lines of stays 97901 and 97902 on the execution tab.
class NurseExecution : public NurseActions
{
protected:
    // Writes one copied, not executed row (state 0) for item 1003 in warehouse 1: qt 1, packing
    // ratio 1 and `amt` as price and both amounts. adviceid is lineId / 100, so 97913101 gives
    // sheet 979131; this holds because line ids are the sheet id × 100 plus a number. The code is
    // 'ZXT' followed by the execution sheet id.
    void copied(qint64 id, qint64 sheetExe, qint64 inid, qint64 lineId, const QString &amt)
    {
        exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                            "adviceid, advicedetailid, type, itemid, qt, packingratio, uprice, "
                            "rtamt, realamt, dwhid, state, opttime, opterid) values (%1, %2, "
                            "'ZXT%2', %3, 7001, %4, %5, 0, 1003, 1, 1, %6, %6, %6, 1, 0, "
                            "getdate(), 1)")
                     .arg(id)
                     .arg(sheetExe)
                     .arg(inid)
                     .arg(lineId / 100)
                     .arg(lineId)
                     .arg(amt));
    }
    // %1 is the stay, and the multi-argument arg fills %2 = usable and %3 = alert.
    void deposit(qint64 inid, const QString &usable, const QString &alert)
    {
        exec(QStringLiteral("update T_Ihp_Inhospital set useamt = %2, alertamt = %3 where id = %1")
                 .arg(inid)
                 .arg(usable, alert));
    }
    // Counts the listed rows at state 1, i.e. executed.
    int executed(const QString &ids)
    {
        return count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where state = 1 and "
                                    "id in (%1)")
                         .arg(ids));
    }
};

} // namespace

// Usable 100 and alert 50 for the stay, checked against the amount typed into the grid in each
// case.
TEST_F(NurseExecution, DepositCheckPassesAtTheAlertAndAsksOnlyWithTheCashPrivilege)
{
    sheet(979131, 97901);
    line(97913101, 979131, 1);
    copied(97981301, 97981300, 97901, 97913101, QStringLiteral("50"));
    deposit(97901, QStringLiteral("100"), QStringLiteral("50"));
    TfNurseView v;
    open(v, {QStringLiteral("97901")}, TfNurseView::TabExe);
    TkivInputGrid *g = v.sgAdviceExeList2;
    mark(g, QStringLiteral("exeid"), {"97981301"});
    // The fields give the amount typed into the grid, the cash privilege, the box answer (6 Yes, 7
    // No), the expected result and whether a box is shown.
    struct Case {
        const char *name;
        QString amt;
        QString cashPri;
        int answer;
        bool approved;
        bool asked;
    };
    // 100 − 50 = 50 reaches the alert exactly and passes. 50.01 leaves 49.99, below it: without
    // the privilege a box says execution cannot go on, and the check fails even though the answer
    // is Yes.
    const QList<Case> cases = {
        {"100 - 50 - 50 passes", "50", "0", 6, true, false},
        {"50.01 does not", "50.01", "0", 6, false, true},
        {"the cash privilege asks, Yes passes", "50.01", "1", 6, true, true},
        {"the cash privilege asks, No refuses", "50.01", "1", 7, false, true},
        {"nothing to pay passes", "0", "0", 6, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the grid cell changes, so the check is shown to use the listed amount rather than
        // the stored row.
        g->SetValue(QStringLiteral("amt"), c.amt, rowOf(g, QStringLiteral("exeid"), "97981301"));
        session->m_cashPri = c.cashPri;
        boxAnswer = c.answer;
        boxes.clear();
        QStringList stays;
        EXPECT_EQ(v.CheckExeDeposit(stays), c.approved);
        // The list gives back the stays that passed, and is empty on a refusal.
        EXPECT_EQ(stays, c.approved ? QStringList{QStringLiteral("97901")} : QStringList());
        EXPECT_EQ(boxes.size(), c.asked ? 1 : 0);
        // The privilege decides which ending the box text has.
        if (c.asked) {
            EXPECT_TRUE(boxes.first().endsWith(c.cashPri == QLatin1String("1")
                                                   ? QStringLiteral(",是否继续执行")
                                                   : QStringLiteral(",无法继续执行")))
                << boxes.first().toStdString();
        }
    }
}

TEST_F(NurseExecution, ExecutesTheApprovedStayOnceAndMovesTheRestOfItsSheetToANewNumber)
{
    // Stay 97901 has three lines on one execution sheet; stay 97902 has one line of 600 against
    // usable 100 and alert 50.
    sheet(979141, 97901);
    sheet(979142, 97902);
    for (int i = 1; i <= 3; ++i)
        line(97914100 + i, 979141, 1);
    line(97914201, 979142, 1);
    for (int i = 1; i <= 3; ++i)
        copied(97981400 + i, 97981400, 97901, 97914100 + i, QStringLiteral("10"));
    copied(97981411, 97981410, 97902, 97914201, QStringLiteral("600"));
    deposit(97901, QStringLiteral("1000"), QStringLiteral("0"));
    deposit(97902, QStringLiteral("100"), QStringLiteral("50"));
    // Without the cash privilege, stay 97902 is refused by the deposit check and only 97901 goes
    // on.
    session->m_cashPri = QStringLiteral("0");
    TfNurseView v;
    open(v, {QStringLiteral("97901"), QStringLiteral("97902")}, TfNurseView::TabExe);
    TkivInputGrid *g = v.sgAdviceExeList2;
    // Two of the three rows of the 97901 sheet are ticked, together with the 97902 row.
    mark(g, QStringLiteral("exeid"), {"97981401", "97981402", "97981411"});
    v.act_Ihp_Advice_Exe->trigger();
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("执行成功"));
    EXPECT_EQ(executed(QStringLiteral("97981401,97981402")), 2);
    // The unticked row and the refused stay's row stay unexecuted.
    EXPECT_EQ(executed(QStringLiteral("97981403,97981411")), 0);
    // The third line of the sheet now has a sheet and a number of its own.
    EXPECT_NE(scalar(QStringLiteral("select advexeid from T_Ihp_Advice_Exe where id = 97981403")),
              QStringLiteral("97981400"));
    EXPECT_NE(scalar(QStringLiteral("select code from T_Ihp_Advice_Exe where id = 97981403")),
              QStringLiteral("ZXT97981400"));
    // The refused stay's row keeps its sheet.
    EXPECT_EQ(scalar(QStringLiteral("select advexeid from T_Ihp_Advice_Exe where id = 97981411")),
              QStringLiteral("97981410"));
    // One lab call was logged with the batch's staging sequence as its argument.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_lis_call_log where procname = "
                                    "'p_his_to_lis' and arg = '%1'")
                         .arg(v.m_sOptseqID)),
              QStringLiteral("1"));
    EXPECT_EQ(logRows(QStringLiteral("医嘱单执行成功")), 1);

    // The same rows again (the list not yet reloaded): the server refuses, nothing moves.
    deposit(97901, QStringLiteral("1000"), QStringLiteral("0"));
    mark(g, QStringLiteral("exeid"), {"97981401"});
    // The grid was not reloaded, so the row still shows 0 although it was executed.
    ASSERT_EQ(g->GetValue(QStringLiteral("estate"), QString(), rowOf(g, QStringLiteral("exeid"), "97981401")),
              QStringLiteral("0"));
    // Both rows are still ticked from the first run; only 97981401 stays ticked.
    g->SetChecked(false, rowOf(g, QStringLiteral("exeid"), "97981411"), false);
    g->SetChecked(false, rowOf(g, QStringLiteral("exeid"), "97981402"), false);
    v.act_Ihp_Advice_Exe->trigger();
    settle();
    EXPECT_EQ(logRows(QStringLiteral("医嘱单执行成功")), 1);
    // Still only the two rows executed the first time.
    EXPECT_EQ(executed(QStringLiteral("97981401,97981402,97981403")), 2);
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("费用明细已被执行或删除，请刷新后再试")))
        << hintText().toStdString();
    // Clears the server's reported refusal.
    sessionErrors.clear();
}

TEST_F(NurseExecution, DeleteWarnsOfDispensedLinesAndGivesTheirStockBack)
{
    sheet(979151, 97901);
    line(97915101, 979151, 1);
    line(97915102, 979151, 1);
    copied(97981501, 97981500, 97901, 97915101, QStringLiteral("10"));
    copied(97981502, 97981500, 97901, 97915102, QStringLiteral("10"));
    // The second row becomes dispensed with qt 3. The undispensed row gives no stock back.
    exec(QStringLiteral("update T_Ihp_Advice_Exe set dispenseid = 1, qt = 3 where id = 97981502"));
    const int stock = count(QStringLiteral("select sum(stocknum) from T_Stk_Stock where dwhId = 1 "
                                           "and goodsid = 1003"));
    TfNurseView v;
    open(v, {QStringLiteral("97901")}, TfNurseView::TabExe);
    TkivInputGrid *g = v.sgAdviceExeList2;
    mark(g, QStringLiteral("exeid"), {"97981501", "97981502"});
    // No first: one warning box, naming the dispensed row's grid row, and nothing is deleted.
    boxAnswer = 7;
    v.act_ihp_NoExe->trigger();
    settle();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(),
              QStringLiteral("第%1行该组执行单已经配药，删除执行单后请到药房退药\r删除执行单将无法恢复，是否继续")
                  .arg(rowOf(g, QStringLiteral("exeid"), "97981502")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advexeid = 97981500")), 2);
    boxAnswer = 6;
    // Yes deletes both rows of the sheet.
    v.act_ihp_NoExe->trigger();
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("执行单删除成功"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advexeid = 97981500")), 0);
    // Only the dispensed quantity, 3, goes back to warehouse 1.
    EXPECT_EQ(count(QStringLiteral("select sum(stocknum) from T_Stk_Stock where dwhId = 1 and "
                                   "goodsid = 1003")),
              stock + 3);
    // Takes the 3 back off the lowest-id stock row, so the shared stock total is as before for
    // other tests.
    exec(QStringLiteral("update T_Stk_Stock set stocknum = stocknum - 3 where id = (select min(id) "
                        "from T_Stk_Stock where dwhId = 1 and goodsid = 1003)"));
}

TEST_F(NurseExecution, OrdersGoFromTheDoctorsSubmissionToExecutedChargesOnTheStaysAccount)
{
    // Flow code 3 at 0, as in the return test, so the lines are submitted by the doctor before the
    // nurse checks them.
    flowValue(3, 0);
    // A payment of 500 is booked to the stay, the procedure recomputes the stay's account, and the
    // deposit is set to usable 500 with alert 100.
    exec(QStringLiteral("insert into t_cli_patient_payment(id, patientid, sflag, code, type, "
                        "payflag, amount, inid, opterid, optdate) values (97990001, 7001, 1, "
                        "'YJT1', 1, '1', 500, 97901, '1', getdate())"));
    exec(QStringLiteral("exec p_Ihp_setAccount 97901"));
    deposit(97901, QStringLiteral("500"), QStringLiteral("100"));
    // The doctor's sheet: a long-term drug line and a temporary one, saved and submitted.
    sheet(979161, 97901);
    // 2 × 12.5 = 25 on the long-term line and 1 × 30 on the temporary line: 55 to be charged.
    line(97916101, 979161, 0, QStringLiteral("2"), QStringLiteral("12.5"));
    line(97916102, 979161, 0, QStringLiteral("1"), QStringLiteral("30"), 0, 1);
    TfNurseView v;
    // The submit statement runs in one transaction before the view loads, so the lines reach the
    // waiting tab already submitted.
    ASSERT_TRUE(v.TransSQL([&] {
        TStringList sqls;
        sqls.Add(AdviceCallForIds(AdviceOp::Submit, QStringLiteral("97916101,97916102"),
                                  session->m_opterID, para->GetKeyID()));
        return sqls;
    }()));
    open(v, {QStringLiteral("97901")}, TfNurseView::TabWait);
    mark(v.sgAdvice0, QStringLiteral("advDtlID"), {"97916101", "97916102"});
    v.act_Ihp_CheckAdvice->trigger();
    settle();
    ASSERT_EQ(lineState(97916101), QStringLiteral("1"));

    clickTab(v.PC, TfNurseView::TabAdvice);
    v.LoadSGData();
    settle();
    mark(v.sgAdviceExe1, QStringLiteral("advdtlid"), {"97916101", "97916102"});
    // Saves the copy dialog as soon as it is shown; `shown` counts how often that happened.
    WhenShown<TfmNurAdviceCopy> save([](TfmNurAdviceCopy *d) { d->act_Save->trigger(); });
    v.act_Ihp_CopyExe->trigger();
    settle();
    ASSERT_EQ(save.shown, 1);
    // Both lines were copied as unexecuted rows.
    ASSERT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where inid = 97901 and "
                                   "state = 0")),
              2);

    clickTab(v.PC, TfNurseView::TabExe);
    v.LoadSGData();
    settle();
    TkivInputGrid *g = v.sgAdviceExeList2;
    // Two data rows plus the extra row that GetUseRowCount() counts.
    ASSERT_EQ(g->GetUseRowCount(), 3);
    for (int r = 1; r <= 2; ++r)
        g->SetChecked(true, r, false);
    // Drops the check's push, so only the execution's push is compared.
    pushes.clear();
    v.act_Ihp_Advice_Exe->trigger();
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("执行成功"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where inid = 97901 and "
                                   "state = 1")),
              2);
    // The account: 500 in, 25 + 30 charged, the rest usable.
    EXPECT_EQ(scalar(QStringLiteral("select cast(inamt as varchar(20)) + '/' + cast(feeamt as "
                                    "varchar(20)) + '/' + cast(useamt as varchar(20)) from "
                                    "T_Ihp_Inhospital where id = 97901")),
              QStringLiteral("500.00/55.00/445.00"));
    EXPECT_EQ(pushes, QStringList{QStringLiteral("Ihp:80602000,")});
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NurseExecution, ServerRefusesDeletingExecutedLinesAndAsksWhenDispensingStockIsShort)
{
    sheet(979171, 97901);
    // qt 5000 makes this line large for the copy's stock check below.
    line(97917101, 979171, 1, QStringLiteral("5000"));
    copied(97981701, 97981700, 97901, 97917101, QStringLiteral("10"));
    copied(97981702, 97981700, 97901, 97917101, QStringLiteral("10"));
    exec(QStringLiteral("update T_Ihp_Advice_Exe set state = 1 where id = 97981701"));
    TfNurseView v;
    // All or none: the executed line keeps the other one too.
    EXPECT_FALSE(v.exeCommProc(QStringLiteral("exec P_Ihp_NurDelReturnStock '97981701,97981702'"),
                               true));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where advexeid = 97981700")), 2);
    sessionErrors.clear();

    // With flow parameter 6 at 0 the copy asks when the warehouse is short.
    flowValue(6, 0);
    // Stages the line and sets the sequence on the view, because CheckCopyStock works on the
    // staged batch.
    const std::optional<qint64> batch = StageAdviceBatch(&v, QStringLiteral("97917101"));
    ASSERT_TRUE(batch.has_value());
    v.m_sOptseqID = QString::number(*batch);
    // No to the shortage question refuses the copy; Yes lets it pass.
    boxAnswer = 7;
    EXPECT_FALSE(v.CheckCopyStock(QStringLiteral("97917101")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("配药库房库存不足"))) << boxes.first().toStdString();
    boxAnswer = 6;
    EXPECT_TRUE(v.CheckCopyStock(QStringLiteral("97917101")));
}

// Two days' copies of the same two order lines on two sheets: ticking line 1 on the first
// and line 2 on the second executes and charges exactly those two, not the four the sheets
// and lines would pair into; the account follows only the charged two.
TEST_F(NurseExecution, TickedPairsOfTwoSheetsAreExactlyWhatIsExecuted)
{
    sheet(979191, 97901);
    line(97919101, 979191, 1);
    line(97919102, 979191, 1);
    copied(97981911, 97981910, 97901, 97919101, QStringLiteral("10"));
    copied(97981912, 97981910, 97901, 97919102, QStringLiteral("10"));
    copied(97981921, 97981920, 97901, 97919101, QStringLiteral("10"));
    copied(97981922, 97981920, 97901, 97919102, QStringLiteral("10"));
    deposit(97901, QStringLiteral("1000"), QStringLiteral("0"));
    TfNurseView v;
    open(v, {QStringLiteral("97901")}, TfNurseView::TabExe);
    mark(v.sgAdviceExeList2, QStringLiteral("exeid"), {"97981911", "97981922"});
    v.act_Ihp_Advice_Exe->trigger();
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("执行成功"));
    EXPECT_EQ(executed(QStringLiteral("97981911,97981922")), 2);
    EXPECT_EQ(executed(QStringLiteral("97981912,97981921")), 0);
    // 2 × 10 charged: only the two ticked rows.
    EXPECT_EQ(scalar(QStringLiteral("select cast(feeamt as varchar(20)) from T_Ihp_Inhospital "
                                    "where id = 97901")),
              QStringLiteral("20.00"));
    // Only the batch's stay is recomputed: another stay's stored figures are left alone.
    EXPECT_EQ(scalar(QStringLiteral("select cast(useamt as varchar(20)) from T_Ihp_Inhospital "
                                    "where id = 97902")),
              QStringLiteral("1000.00"));
}

// Between loading the list and executing, an order line is stopped (for good, or asked by the
// doctor), voided, or the stay leaves the ward: the execution refuses the whole batch and
// charges nothing.
TEST_F(NurseExecution, StoppedOrdersAndStaysOutOfHospitalRefuseTheBatch)
{
    // Each case makes one change between loading the list and executing, and names the text the
    // refusal must show.
    struct Case {
        const char *name;
        const char *change;
        const char *text;
    } cases[] = {
        {"a line stopped (op 3)", "exec P_Ihp_DocNur_Advice '97919202', 3, 1, 1",
         "医嘱已停止或作废，不能执行，请刷新后再试"},
        {"a line voided", "update T_Ihp_Advice_Detail set state = 8 where id = 97919202",
         "医嘱已停止或作废，不能执行，请刷新后再试"},
        // The doctor asked for a stop the nurse has not answered yet: nothing runs meanwhile.
        {"a stop asked by the doctor (op 4)", "exec P_Ihp_DocNur_Advice '97919202', 4, 1, 1",
         "医嘱已停止或作废，不能执行，请刷新后再试"},
        {"the stay discharged", "update T_Ihp_Inhospital set state = 4 where id = 97901",
         "病人已经不是在院状态，无法继续"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from empty rows, and only stay 97901 is re-inserted.
        clear();
        exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, incode, wardid, deptid, "
                            "state, alertamt, useamt, indate) values (97901, 7001, 'ZY97901', 1, "
                            "3, 1, 0, 1000, getdate())"));
        sheet(979192, 97901);
        line(97919201, 979192, 1);
        line(97919202, 979192, 1);
        copied(97981931, 97981930, 97901, 97919201, QStringLiteral("10"));
        copied(97981932, 97981930, 97901, 97919202, QStringLiteral("10"));
        // The account is read before the view opens; a refused batch must leave it exactly as
        // read.
        const QString account = scalar(QStringLiteral("select cast(feeamt as varchar(20)) + '/' + "
                                                      "cast(useamt as varchar(20)) from "
                                                      "T_Ihp_Inhospital where id = 97901"));
        TfNurseView v;
        open(v, {QStringLiteral("97901")}, TfNurseView::TabExe);
        mark(v.sgAdviceExeList2, QStringLiteral("exeid"), {"97981931", "97981932"});
        // The change comes after the rows are ticked, so the client's list no longer matches the
        // server.
        exec(QString::fromUtf8(c.change));
        v.act_Ihp_Advice_Exe->trigger();
        settle();
        EXPECT_NE(hintText(), QStringLiteral("执行成功"));
        // The refusal text may reach either the session errors or the hint, so both are searched.
        EXPECT_TRUE(sessionErrors.join(QLatin1Char('\n')).contains(QString::fromUtf8(c.text)) ||
                    hintText().contains(QString::fromUtf8(c.text)))
            << hintText().toStdString() << sessionErrors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(executed(QStringLiteral("97981931,97981932")), 0);
        EXPECT_EQ(scalar(QStringLiteral("select cast(feeamt as varchar(20)) + '/' + "
                                        "cast(useamt as varchar(20)) from T_Ihp_Inhospital where "
                                        "id = 97901")),
                  account);
        // Clears this case's errors before the next case.
        sessionErrors.clear();
    }
}

// A dispensed, not executed line deleted at the nurse station: its stock goes back into the
// batches it left, the batch that has gone meanwhile is made again, and its dispensing records
// are reversed.
TEST_F(NurseExecution, DeletingADispensedLineReturnsEachBatchAndReversesItsRecords)
{
    sheet(979193, 97901);
    line(97919301, 979193, 1, QStringLiteral("5"));
    // One row of qt 5, dispensed under 97981949.
    copied(97981941, 97981940, 97901, 97919301, QStringLiteral("10"));
    exec(QStringLiteral("update T_Ihp_Advice_Exe set qt = 5, dispenseid = 97981949 where id = "
                        "97981941"));
    // Batch N1 holds 7 and batch N2 does not exist.
    exec(QStringLiteral("delete from T_Stk_Stock where dwhId = 1 and goodsid = 1003 and stockno in "
                        "('N1', 'N2')"));
    exec(QStringLiteral("insert into T_Stk_Stock(id, dwhId, goodsid, stockno, lotno, stocknum, "
                        "realcPrice) values (97981951, 1, 1003, 'N1', 'L1', 7, 2)"));
    // 3 from N1, 2 from N2; N2 has left the warehouse since.
    exec(QStringLiteral("insert into t_cli_clin_outstock_record(id, type, raId, rdid, dispenseId, "
                        "dwhId, drugid, qt, uprice, cprice, discount, realamt, lotno, stockno, "
                        "packingratio) values (97981961, 0, 97981941, 97981941, 97981949, 1, "
                        "1003, 3, 10, 2, 1, 30, 'L1', 'N1', 1), (97981962, 0, 97981941, 97981941, "
                        "97981949, 1, 1003, 2, 10, 2, 1, 20, 'L2', 'N2', 1)"));
    TfNurseView v;
    open(v, {QStringLiteral("97901")}, TfNurseView::TabExe);
    mark(v.sgAdviceExeList2, QStringLiteral("exeid"), {"97981941"});
    boxAnswer = 6;
    v.act_ihp_NoExe->trigger();
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("执行单删除成功"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where id = 97981941")),
              0);
    // 7 + 3 = 10 back in N1.
    EXPECT_EQ(scalar(QStringLiteral("select cast(stocknum as int) from T_Stk_Stock where dwhId = "
                                    "1 and goodsid = 1003 and stockno = 'N1'")),
              QStringLiteral("10"));
    // N2 is made again with the 2 it gave.
    EXPECT_EQ(scalar(QStringLiteral("select cast(stocknum as int) from T_Stk_Stock where dwhId = "
                                    "1 and goodsid = 1003 and stockno = 'N2'")),
              QStringLiteral("2"));
    // The reversals bring the total quantity to 0, through two type-1 rows.
    EXPECT_EQ(scalar(QStringLiteral("select cast(sum(qt) as int) from t_cli_clin_outstock_record "
                                    "where raId = 97981941")),
              QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_clin_outstock_record where raId = "
                                   "97981941 and type = 1")),
              2);
    // Removes this test's batches and dispensing rows, so the stock of item 1003 stays as it was
    // for other tests.
    exec(QStringLiteral("delete from T_Stk_Stock where dwhId = 1 and goodsid = 1003 and stockno in "
                        "('N1', 'N2')"));
    exec(QStringLiteral("delete from t_cli_clin_outstock where type = 1 and id in (select "
                        "dispenseId from t_cli_clin_outstock_record where raId = 97981941)"));
    exec(QStringLiteral("delete from t_cli_clin_outstock_record where raId = 97981941"));
}

// A quantity typed into the copy dialog that is no number above zero stops the save before
// anything is written, with the cell marked.
TEST_F(NurseActions, CopyRefusesAQuantityThatIsNoNumberAboveZero)
{
    sheet(979194, 97901);
    line(97919401, 979194, 1, QStringLiteral("2"), QStringLiteral("10"));
    // Each typed value gets a fresh dialog on the same line.
    for (const char *typed : {"-5", "0", ""}) {
        SCOPED_TRACE(typed);
        auto dlg = copyDialog(QStringLiteral("97919401"));
        show(dlg.get());
        activate(dlg.get());
        TkivInputGrid *g = dlg->SG;
        // The quantity column. The click on the next cell first selects the row from another cell,
        // as a user would.
        const int col = g->GetFieldCol(QStringLiteral("qt"));
        // The user comes to the quantity from another cell of the row.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g->CellRect(col + 1, 1).center());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g->CellRect(col, 1).center());
        // The cell editor that the click opened has focus.
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        // Select all and Delete empty the editor, so the typed text replaces the old quantity.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        typeText(editor, QString::fromLatin1(typed));
        // Return commits the text to the grid; the assertion checks that the typed value arrived.
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_EQ(g->GetValue(QStringLiteral("qt"), QString(), 1), QString::fromLatin1(typed));
        dlg->act_Save->trigger();
        EXPECT_EQ(hintText(), QStringLiteral("第1行数量必须是大于零的数字"));
        QString mark;
        // The quantity cell of row 1 is marked as an error.
        EXPECT_TRUE(g->isErrorCell(col, 1, mark));
        EXPECT_FALSE(dlg->m_isOK);
        EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where "
                                       "advicedetailid = 97919401")),
                  0);
        // Nothing was written, so the line's lastcopytime is still null.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where id = "
                                        "97919401 and lastcopytime is null")),
                  QStringLiteral("1"));
    }
}

// The copy's dispensing check takes herbal lines against the herbal warehouse.
TEST_F(NurseActions, DispensingCheckTakesHerbalLinesFromTheHerbalWarehouse)
{
    // Flow code 6 at 0, as in the shortage question above.
    flowValue(6, 0);
    sheet(979195, 97901);
    line(97919501, 979195, 1, QStringLiteral("3"));
    // AdviceType 0 on this line decides which warehouse the procedure takes.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set AdviceType = 0 where id = 97919501"));
    exec(QStringLiteral("delete from T_Stk_Stock where dwhId in (97, 98) and goodsid = 1003"));
    // Warehouse 97 holds 100 and warehouse 98 holds 2 of the same item; the line needs 3.
    exec(QStringLiteral("insert into T_Stk_Stock(id, dwhId, goodsid, stockno, lotno, stocknum, "
                        "realcPrice) values (97981971, 97, 1003, 'W1', 'L1', 100, 1), (97981972, "
                        "98, 1003, 'H1', 'L1', 2, 1)"));
    TfNurseView v;
    const std::optional<qint64> batch = StageAdviceBatch(&v, QStringLiteral("97919501"));
    ASSERT_TRUE(batch.has_value());
    // The staged batch and warehouses 97 and 98 are passed to the dispensing check.
    const QString call = QStringLiteral("exec P_Ihp_NurCopy_ChkDispen %1,97,98,1").arg(*batch);
    // The result follows warehouse 98 only: 2 while it holds 2, 0 once it holds 3. The 100 in 97
    // is not counted for this line.
    EXPECT_EQ(scalar(call), QStringLiteral("2")) << "3 needed, the herbal warehouse holds 2";
    exec(QStringLiteral("update T_Stk_Stock set stocknum = 3 where id = 97981972"));
    EXPECT_EQ(scalar(call), QStringLiteral("0"));
    exec(QStringLiteral("delete from T_Stk_Stock where dwhId in (97, 98) and goodsid = 1003"));
}

namespace
{

// The doctor's nurse entry points as the workstation lends them.
class DocEntryDouble : public TQelIhpFrom, public IIhpDialogFields
{
public:
    // Builds the form at construction, because the view receives it ready to use.
    DocEntryDouble() { FormCreate(); }
    // Records the options and the privilege it was opened with, and always succeeds.
    bool initFm(int iOpt, const QString &, int iPrivilegeID) override
    {
        calls << QStringLiteral("initFm %1 %2").arg(iOpt).arg(iPrivilegeID);
        return true;
    }
    // Every field reads as "1".
    QString DialogValue(const QString &) const override { return QStringLiteral("1"); }
    // Records each value the view sets, as field=value, in order.
    void SetDialogValue(const QString &field, const QString &value) override
    {
        calls << field + QLatin1Char('=') + value;
    }
    // Shared by all instances; the test clears it before the calls it checks.
    static inline QStringList calls;
};

} // namespace

TEST_F(NurseActions, EntryWaitsForTheDoctorsWorkstationAndModifyRespectsTheLock)
{
    sheet(979181, 97901);
    line(97918101, 979181, 1);
    sheet(979182, 97901);
    line(97918201, 979182, 0);
    // The registration lasts for the whole process, so it happens once. Before it, Add is disabled
    // because the dialog is not available.
    if (!qel::module::IsLentDialog(QStringLiteral("TfIhpDocView"))) {
        TfNurseView before;
        EXPECT_FALSE(before.act_Ihp_Add->isEnabled());
        qel::module::SetLentDialog(QStringLiteral("TfIhpDocView"),
                                   [](QWidget *) { return new DocEntryDouble; });
    }
    QList<QObject *> tabs;
    // Collects every form the view opens as a tab. The callback captures a local list, so it is
    // reset at the end of the test.
    session->onAddFormTab = [&tabs](qint64, QObject *f) {
        tabs << f;
        return 1;
    };
    TfNurseView v;
    open(v, {QStringLiteral("97901")}, TfNurseView::TabWait);
    DocEntryDouble::calls.clear();
    // Add opens the entry for the selected patient row.
    v.SGPatients->setRow(rowOf(v.SGPatients, QStringLiteral("inid"), QStringLiteral("97901")));
    v.act_Ihp_Add->trigger();
    ASSERT_EQ(tabs.size(), 1);
    // Add opens the form with option 1 and privilege 80602000, then passes the stay and the
    // patient's name, separated by a tab.
    EXPECT_EQ(DocEntryDouble::calls,
              (QStringList{QStringLiteral("initFm 1 80602000"),
                           QStringLiteral("nurNewAdvice=97901\t") +
                               v.SGPatients->GetValue(QStringLiteral("name"))}));
    // A sheet with a checked group stays locked; a draft sheet opens for modification.
    v.sgAdvice0->setRow(rowOf(v.sgAdvice0, QStringLiteral("adviceid"), QStringLiteral("979182")));
    // A sheet with one line at state 1 is locked: the hint is shown and no tab opens.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 1 where id = 97918201"));
    v.act_Modify->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("该医嘱单已经有1组校对或者抄送执行过,无法再修改"));
    EXPECT_EQ(tabs.size(), 1);
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 0 where id = 97918201"));
    // Back at 0, the sheet opens for modification and the form gets the sheet id.
    v.act_Modify->trigger();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(DocEntryDouble::calls.last(), QStringLiteral("nurUptAdvice=979182"));
    // Deletes the opened forms before the callback is reset.
    qDeleteAll(tabs);
    session->onAddFormTab = nullptr;
}
