// The nurse's route charges and re-pricing against the stand-in server: the charge pre-check,
// the dialog's proposal and rows, one transaction of void and new charges (a failed insert
// keeps the old ones), removing every item, a charge line executed after the dialog loaded,
// "删除计价项目", and re-pricing through a double of "TfRetryPrice" (two stays, type 2, the
// stay guard, the execution tab's amounts). The stay's balance identity holds after each.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_ini.h"
#include "core/system/event_ex.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/nurse/nur_inject.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/form_table.h"
#include "platform/vcl/timer.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"
#include "tests/modules/inpatient/orders/nurse_steps.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

// Stays 97201 and 97202 of ward 1 with a deposit of 1000; sheet 972101 (stay 97201) holds
// group 97211 (lines 97210101, 97210102: drip, route '2') and group 97212 (line 97210103,
// injection, route '3'); sheet 972102 (stay 97202) group 97221.
class NurseCharges : public NurseWindowTest
{
protected:
    // Writes chkPatAdvice as "(1,2,3)" before any window opens; PatientFilterFor reads that text
    // as a list that is not limited to the nurse's own patients, with count type "0".
    void SetUp() override
    {
        NurseWindowTest::SetUp();
        // Clears first so that rows left by an aborted earlier run cannot clash with the fixed ids
        // inserted below.
        clear();
        session->qelIni()->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("chkPatAdvice"),
                                    QStringLiteral("(1,2,3)"));
        // The ids are built by appending i. For i = 1 that gives stay 97201, patient 7001, incode
        // ZY9721, payment 97201 and sheet 972101; for i = 2 it gives 97202, 7002, ZY9722 and
        // 972102.
        for (int i = 1; i <= 2; ++i) {
            exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, incode, wardid, "
                                "deptid, state, alertamt, useamt, indate, patienttype) values "
                                "(9720%1, 700%1, 'ZY972%1', 1, 3, 1, 0, 1000, getdate(), '23')")
                     .arg(i));
            // The paid deposit of 1000 matches the stay's useamt of 1000, and the balance identity
            // checked by balanced() starts from these two values.
            exec(QStringLiteral("insert into t_cli_patient_payment(id, inid, sflag, amount) "
                                "values (9720%1, 9720%1, 1, 1000)")
                     .arg(i));
            exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, inid, docid, "
                                "deptid, state, optdate) values (97210%1, 'YZT97210%1', 700%1, "
                                "9720%1, 1, 3, 0, getdate())")
                     .arg(i));
        }
        line(97210101, 972101, 97211, QStringLiteral("2"), 1);
        line(97210102, 972101, 97211, QStringLiteral("2"), 2);
        line(97210103, 972101, 97212, QStringLiteral("3"), 1);
        line(97210201, 972102, 97221, QStringLiteral("2"), 1);
    }
    void TearDown() override
    {
        // Deletes the rows again and then unregisters each lent dialog, so that a double
        // registered by one test cannot reach a later one.
        clear();
        for (const char *name : {"TfRetryPrice"})
            qel::module::SetLentDialog(QLatin1String(name), nullptr);
        NurseWindowTest::TearDown();
    }
    // Deletes child rows before parent rows: execution rows, then order lines, sheets, stays and
    // payments. T_ihp_temp_listID is emptied completely.
    void clear()
    {
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where inid between 97201 and 97202"));
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid between 972101 and 972102"));
        exec(QStringLiteral("delete from T_Ihp_Advice where id between 972101 and 972102"));
        exec(QStringLiteral("delete from T_Ihp_Inhospital where id between 97201 and 97202"));
        exec(QStringLiteral("delete from t_cli_patient_payment where inid between 97201 and 97202"));
        exec(QStringLiteral("delete from T_ihp_temp_listID"));
    }
    // usage is the route code and seq becomes seqno within the sheet; the item name is built from
    // the id.
    void line(qint64 id, qint64 sheet, qint64 group, const QString &usage, int seq)
    {
        exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, adviceSflag, "
                            "type, ztMemo, feeclassid, AdviceType, qt, unit, packingRatio, usage, "
                            "frequencyid, dwhid, deptid, uprice, startdate, groupno, state, "
                            "opterid, optdatetime, itemid) values (%1, %2, %3, 0, 0, '药品%1', 1, "
                            "1, 1, '袋', 1, '%4', 2, 1, 3, 4.5, getdate(), %5, 1, 1, getdate(), "
                            "1005)")
                 .arg(id)
                 .arg(sheet)
                 .arg(seq)
                 .arg(usage)
                 .arg(group));
    }
    // The group's nurse charges: "item:order state:charge state" by state and item.
    QString charges(qint64 group)
    {
        // Only rows with ischarged = 1 and seqno 999 are read, which are the nurse charge lines.
        // The left join keeps a charge line that has no execution row.
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select d.itemid, d.state, e.state from T_Ihp_Advice_Detail d left join "
                           "T_Ihp_Advice_Exe e on e.advicedetailid = d.id where d.groupno = %1 and "
                           "d.ischarged = 1 and d.seqno = 999 order by d.state, d.itemid")
                .arg(group),
            &q, QString(), false));
        QStringList out;
        // Each entry reads as item:line state:execution state, for example "102:1:0". A missing
        // execution row gives "-". Sorting by line state puts the active lines (1) before the
        // voided ones (5).
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0)->AsString() + QLatin1Char(':') + q.Fields(1)->AsString() +
                       QLatin1Char(':') +
                       (q.Fields(2)->IsNull() ? QStringLiteral("-") : q.Fields(2)->AsString());
        // Returns an empty string when the group has no charge lines.
        return out.join(QLatin1Char(','));
    }
    ::testing::AssertionResult balanced(qint64 inid)
    {
        // Passes the fixture's scalar query to the shared balance check for the given stay.
        return qelbillingtest::StayBalanceHolds([this](const QString &s) { return scalar(s); },
                                                inid);
    }
    // A dialog on the group's first line, loaded.
    std::unique_ptr<TfmNurInject> dialog(const QString &ids = QStringLiteral("97210101"))
    {
        auto d = std::make_unique<TfmNurInject>();
        // A failed load is reported as a test failure, but the dialog is still returned to the
        // caller.
        EXPECT_TRUE(d->initFm(1, ids, 0));
        return d;
    }
    static QStringList column(TkivInputGrid *g, const char *field)
    {
        QStringList out;
        // Reads from FixedRows up to GetUseRowCount, exclusive, so only data rows are collected
        // and the header is skipped.
        for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r)
            out << g->GetValue(QLatin1String(field), QString(), r);
        return out;
    }
    static void mark(TkivInputGrid *g, const QString &field, const QStringList &values)
    {
        for (const QString &value : values) {
            const int r = g->FindRow(field, value, 1);
            // If the value is missing, ASSERT_GE returns from mark only, and the missing value is
            // printed. Rows found before it stay checked.
            ASSERT_GE(r, 1) << value.toStdString();
            g->SetChecked(true, r, false);
        }
    }
};

} // namespace

TEST_F(NurseCharges, DialogProposesTheRouteSchemeAndAddedRowsCopyGroupAndRoute)
{
    // Loads all three lines, which belong to two groups, to see one proposal per group.
    auto d = dialog(QStringLiteral("97210101,97210102,97210103"));
    TkivInputGrid *g = d->SG;
    // One proposal per group: the drip's two scheme items, the injection's one.
    EXPECT_EQ(column(g, "groupno"), QStringList({"97211", "97211", "97212"}));
    EXPECT_EQ(column(g, "itemid"), QStringList({"102", "7201", "7202"}));
    // At quantity 1 the drip's scheme items cost 12.50 and 2.50 and the injection's item costs
    // 3.00.
    EXPECT_EQ(column(g, "rtamt"), QStringList({"12.50", "2.50", "3.00"}));
    g->SetValue(QStringLiteral("qt"), QStringLiteral("3"), 1);
    // Raising row 1 to a quantity of 3 gives 3 × 12.50 = 37.50 after RecalcRow.
    d->RecalcRow(1);
    EXPECT_EQ(g->GetValue(QStringLiteral("rtamt"), QString(), 1), QStringLiteral("37.50"));

    // AddRow copies the group, patient name, route and advicetype from the last row (row 3, group
    // 97212) and leaves the item empty. The new row is row 4.
    d->AddRow();
    const int added = g->GetUseRowCount() - 1;
    ASSERT_EQ(added, 4);
    EXPECT_EQ(g->GetValue(QStringLiteral("groupno"), QString(), added), QStringLiteral("97212"));
    EXPECT_EQ(g->GetValue(QStringLiteral("patname"), QString(), added),
              g->GetValue(QStringLiteral("patname"), QString(), 3));
    EXPECT_EQ(g->GetValue(QStringLiteral("usage"), QString(), added), QStringLiteral("3"));
    EXPECT_EQ(g->GetValue(QStringLiteral("advicetype"), QString(), added), QStringLiteral("1"));
    EXPECT_TRUE(g->GetValue(QStringLiteral("itemid"), QString(), added).isEmpty());

    TfmNurInject bad;
    // initFm refuses an empty id list and a list whose entries are not plain numbers.
    EXPECT_FALSE(bad.initFm(1, QString(), 0));
    EXPECT_FALSE(bad.initFm(1, QStringLiteral("97210101,1 or 1=1"), 0));
}

TEST_F(NurseCharges, SaveVoidsAndInsertsInOneTransactionAndAFailedInsertKeepsTheOldCharges)
{
    {
        auto d = dialog();
        ASSERT_TRUE(d->FunSave());
        EXPECT_EQ(hintText(), QStringLiteral("计价成功"));
    }
    // The first save writes items 102 and 7201 as active lines (state 1) with execution rows that
    // are not yet executed (state 0).
    EXPECT_EQ(charges(97211), QStringLiteral("102:1:0,7201:1:0"));
    // rtamt totals 12.50 + 2.50 = 15 and realamt totals the same, so the sum is 30.
    EXPECT_EQ(scalar(QStringLiteral("select sum(rtamt) + sum(realamt) from T_Ihp_Advice_Exe "
                                    "where inid = 97201 and seqno = 999")),
              QStringLiteral("30"));
    EXPECT_TRUE(balanced(97201));
    {
        // The proposal is now the group's current charges; the second save replaces them.
        auto d = dialog();
        EXPECT_EQ(column(d->SG, "itemid"), QStringList({"102", "7201"}));
        // Changes the quantity of row 2 (item 7201) so that the second save writes new lines
        // instead of leaving the old ones.
        d->SG->SetValue(QStringLiteral("qt"), QStringLiteral("2"), 2);
        ASSERT_TRUE(d->FunSave());
    }
    // The earlier lines are now state 5 with execution state 2, listed after the new active pair
    // because of the sort by state.
    EXPECT_EQ(charges(97211), QStringLiteral("102:1:0,7201:1:0,102:5:2,7201:5:2"));
    {
        auto d = dialog();
        // Makes every insert into T_Ihp_Advice_Exe fail while this dialog saves.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Ihp_Advice_Exe"));
        EXPECT_FALSE(d->FunSave());
        EXPECT_GE(fault.hits(), 1);
        EXPECT_FALSE(d->m_isOK);
        EXPECT_TRUE(hintText().startsWith(QStringLiteral("更新计价执行错误"))) << hintText().toStdString();
    }
    // The void of the old charges was undone together with the failed insert, so the charges match
    // what they were before this save.
    EXPECT_EQ(charges(97211), QStringLiteral("102:1:0,7201:1:0,102:5:2,7201:5:2"));
    EXPECT_TRUE(balanced(97201));
}

// A group number the other stay's sheet holds too (as copies once kept it): each sheet's
// charges join and void only its own lines.
TEST_F(NurseCharges, ChargesStayOnTheSheetOfTheirGroup)
{
    // Gives stay 97202's sheet a line in group 97211 as well, so the same group number exists on
    // both sheets.
    line(97210202, 972102, 97211, QStringLiteral("2"), 2);
    ASSERT_TRUE(dialog(QStringLiteral("97210202"))->FunSave());
    ASSERT_TRUE(dialog()->FunSave());
    // scalar returns the first column, the sheet id. The join also requires a matching adviceid
    // and inid, so each stay's execution rows must point at its own sheet.
    const QString bySheet =
        QStringLiteral("select d.adviceid, count(*) from T_Ihp_Advice_Detail d join "
                       "T_Ihp_Advice_Exe e on e.advicedetailid = d.id and e.adviceid = d.adviceid "
                       "and e.inid = %1 where d.groupno = 97211 and d.ischarged = 1 and d.state = "
                       "1 group by d.adviceid");
    EXPECT_EQ(scalar(bySheet.arg(97201)), QStringLiteral("972101"));
    EXPECT_EQ(scalar(bySheet.arg(97202)), QStringLiteral("972102"));
    // A second save on one sheet voids that sheet's charges only.
    ASSERT_TRUE(dialog()->FunSave());
    // Sheet 972102 keeps its two active charge lines (102 and 7201) after the third save on sheet
    // 972101.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where adviceid = "
                                    "972102 and ischarged = 1 and state = 1")),
              QStringLiteral("2"));
    EXPECT_TRUE(balanced(97201));
    EXPECT_TRUE(balanced(97202));
}

TEST_F(NurseCharges, RemovingEveryItemVoidsTheGroupAndAnExecutedChargeRefusesTheSave)
{
    ASSERT_TRUE(dialog()->FunSave());
    {
        // Deleting every row leaves no group: nothing is written and the dialog stays.
        auto d = dialog();
        // Deleting row 1 twice removes both proposal rows, because the rows below move up after
        // each delete.
        for (int i = 0; i < 2; ++i) {
            d->SG->setRow(1);
            d->DeleteRow();
        }
        EXPECT_FALSE(d->FunSave());
        EXPECT_EQ(hintText(), QStringLiteral("没有数据，请重新计价"));
    }
    {
        // A row of the group without an item stays once the item rows are gone.
        auto d = dialog();
        // The added row carries group 97211 but no item, so the group survives after both item
        // rows are deleted.
        d->AddRow();
        for (int i = 0; i < 2; ++i) {
            d->SG->setRow(1);
            d->DeleteRow();
        }
        ASSERT_EQ(column(d->SG, "groupno"), QStringList({"97211"}));
        ASSERT_TRUE(d->FunSave());
        EXPECT_EQ(hintText(), QStringLiteral("删除计价，请重新计价"));
    }
    // Saving with only the empty row voids the group's charges and writes nothing new, so only the
    // voided pair remains.
    EXPECT_EQ(charges(97211), QStringLiteral("102:5:2,7201:5:2"));

    ASSERT_TRUE(dialog()->FunSave());
    // The dialog is loaded before the execution happens, so its rows still show the charges as not
    // executed.
    auto d = dialog();
    // The nurse executes one of the new charge lines while the dialog is open.
    exec(QStringLiteral("update T_Ihp_Advice_Exe set state = 1 where itemid = 102 and state = 0 "
                        "and inid = 97201 and seqno = 999"));
    const QString before = charges(97211);
    // The save is refused as a whole: neither the void nor new lines are written.
    EXPECT_FALSE(d->FunSave());
    EXPECT_EQ(charges(97211), before);
    EXPECT_TRUE(hintText().contains(QStringLiteral("计价项目已执行"))) << hintText().toStdString();
}

TEST_F(NurseCharges, ChargeActionRefusesUncheckedGroupsAndOpensTheDialogForCheckedOnes)
{
    // Flow parameter 4 = 0 turns on the nurse-charge mode that enables the charge action.
    flow(QStringLiteral("4"), 0);
    // Gives group 97212 state 6; the hint checked below reports that state as stopped.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 6 where groupno = 97212"));
    TfNurseView v;
    open(v, {QStringLiteral("97201")}, TfNurseView::TabAdvice);
    ASSERT_TRUE(v.act_Ihp_charge->isEnabled());
    TkivInputGrid *g = v.sgAdviceExe1;
    mark(g, QStringLiteral("advdtlid"), {QStringLiteral("97210101"), QStringLiteral("97210103")});
    {
        // Any dialog that does open is cancelled at once; shown stays 0 because the check refuses
        // before any dialog opens.
        qeltest::WhenShown<TfmNurInject> none([](TfmNurInject *d) {
            d->setModalResult(2);
            d->close();
        });
        v.act_Ihp_charge->trigger();
        settle();
        EXPECT_EQ(none.shown, 0);
    }
    const int stopped = g->FindRow(QStringLiteral("advdtlid"), QStringLiteral("97210103"), 1);
    EXPECT_EQ(hintText().remove(QLatin1Char('\r')), QStringLiteral("非【校对】状态的医嘱单无法计价\n第%1行医嘱单已经停止")
                              .arg(stopped));

    g->SetChecked(false, stopped, false);
    // The dialog saves its proposal and cancels itself only if the save fails, so one shown dialog
    // and new charges on 97211 prove the unchecked group was left out.
    qeltest::WhenShown<TfmNurInject> save([](TfmNurInject *d) {
        if (!d->FunSave()) {
            d->setModalResult(2);
            d->close();
        }
    });
    v.act_Ihp_charge->trigger();
    settle();
    EXPECT_EQ(save.shown, 1);
    EXPECT_EQ(charges(97211), QStringLiteral("102:1:0,7201:1:0"));
    // An empty result means group 97212 has no charge lines at all.
    EXPECT_EQ(charges(97212), QString());
}

TEST_F(NurseCharges, DeletingChargeItemsVoidsTheCurrentGroupUnlessACHargeWasExecuted)
{
    flow(QStringLiteral("4"), 0);
    ASSERT_TRUE(dialog()->FunSave());
    TfNurseView v;
    open(v, {QStringLiteral("97201")}, TfNurseView::TabAdvice);
    TkivInputGrid *g = v.sgAdviceExe1;
    ASSERT_NE(v.N_DelCharge, nullptr);
    EXPECT_EQ(v.N_DelCharge->text(), QStringLiteral("删除计价项目"));
    g->setRow(g->FindRow(QStringLiteral("advdtlid"), QStringLiteral("97210101"), 1));
    exec(QStringLiteral("update T_Ihp_Advice_Exe set state = 1 where itemid = 7201 and inid = "
                        "97201 and seqno = 999"));
    // One executed charge line refuses the whole delete, and the other line keeps its state as
    // well.
    EXPECT_FALSE(v.DeleteChargeItems());
    EXPECT_EQ(charges(97211), QStringLiteral("102:1:0,7201:1:1"));
    EXPECT_TRUE(hintText().contains(QStringLiteral("计价项目已执行"))) << hintText().toStdString();

    exec(QStringLiteral("update T_Ihp_Advice_Exe set state = 0 where itemid = 7201 and inid = "
                        "97201 and seqno = 999"));
    // The menu action runs the same delete, now with no executed line.
    v.N_DelCharge->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("计价项目删除成功"));
    EXPECT_EQ(charges(97211), QStringLiteral("102:5:2,7201:5:2"));
    EXPECT_TRUE(balanced(97201));
}

namespace
{
// The re-pricing dialog as the billing feature lends it: its grid on the real columns; on
// show it offers 2.5 for every row and confirms them all.
class NurRetryPriceDouble : public TQelIhpFrom, public IIhpDialogFields
{
public:
    // Loads the grid's columns from the TfRetryPrice dictionary before FormCreate, so that the
    // caller fills the same fields as in the real dialog.
    NurRetryPriceDouble()
    {
        grid = new TkivInputGrid(this);
        OpenGridDictByAppEnv(grid, QStringLiteral("TfRetryPrice"));
        FormCreate();
    }
    int qelShowModal(TWindowState) override
    {
        // Copies the fields into static members so that the test can read them after the caller
        // has destroyed the dialog.
        lastValues = values;
        rowsIn.clear();
        // Records each row's rdid, offers a price of 2.5 and checks the row, then reports the
        // dialog as confirmed with result 1.
        for (int r = 1; r < grid->GetUseRowCount(); ++r) {
            rowsIn << grid->GetValue(QStringLiteral("rdid"), QString(), r);
            grid->SetValue(QStringLiteral("reprice"), QStringLiteral("2.5"), r);
            grid->SetChecked(true, r, false);
        }
        m_isOK = true;
        return 1;
    }
    // The caller passes the stay through these fields before it shows the dialog.
    QString DialogValue(const QString &f) const override { return values.value(f); }
    void SetDialogValue(const QString &f, const QString &v) override { values[f] = v; }
    TkivInputGrid *DialogGrid() const override { return grid; }
    TkivInputGrid *grid;
    QMap<QString, QString> values;
    static inline QStringList rowsIn;
    static inline QMap<QString, QString> lastValues;
};
} // namespace

TEST_F(NurseCharges, RePricingTakesOneStaysLinesThroughTheDialogInOneGuardedWrite)
{
    // Flow parameter 88 = 1 turns on the re-pricing mode.
    flow(QStringLiteral("88"), 1);
    // Makes sure no lender is registered when the view opens, so that the action starts disabled.
    qel::module::SetLentDialog(QStringLiteral("TfRetryPrice"), nullptr);
    // Copied, not executed charge lines: a drug of quantity 3 and an entrust line (type 2).
    exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                        "adviceid, advicedetailid, type, itemid, qt, packingratio, uprice, rtamt, "
                        "realamt, discount, disamt, dwhid, state, opttime, opterid) values "
                        "(97280001, 97280000, 'ZXT9728', 97201, 7001, 972101, 97210101, 0, 1005, "
                        "3, 1, 4.5, 13.5, 12, 0.9, 1.5, 1, 0, getdate(), 1), (97280002, 97280000, "
                        "'ZXT9728', 97201, 7001, 972101, 97210102, 2, 1005, 1, 1, 0, 0, 0, 1, 0, "
                        "1, 0, getdate(), 1), (97280003, 97280009, 'ZXT9729', 97202, 7002, 972102, "
                        "97210201, 0, 1005, 1, 1, 4.5, 4.5, 4.5, 1, 0, 1, 0, getdate(), 1)"));
    TfNurseView v;
    open(v, {QStringLiteral("97201"), QStringLiteral("97202")}, TfNurseView::TabExe);
    EXPECT_FALSE(v.act_RetryPrice->isEnabled()) << "off until the dialog is registered";
    qel::module::SetLentDialog(QStringLiteral("TfRetryPrice"),
                               [](QWidget *) { return new NurRetryPriceDouble; });
    // PCChange checks the action again after the lender is registered.
    v.PCChange();
    ASSERT_TRUE(v.act_RetryPrice->isEnabled());
    TkivInputGrid *g = v.sgAdviceExeList2;
    ASSERT_GE(g->FindRow(QStringLiteral("exeid"), QStringLiteral("97280003"), 1), 1);

    mark(g, QStringLiteral("exeid"), {QStringLiteral("97280001"), QStringLiteral("97280003")});
    // The marked rows belong to two stays, so the request is refused.
    EXPECT_FALSE(v.RetryPrice());
    EXPECT_EQ(hintText(), QStringLiteral("不同病人不能同时重算价格！"));
    g->SetChecked(false, g->FindRow(QStringLiteral("exeid"), QStringLiteral("97280003"), 1), false);
    mark(g, QStringLiteral("exeid"), {QStringLiteral("97280002")});

    // A stay discharged after the rows were read: the guard refuses, nothing changes.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 97201"));
    // The dialog still ran on row 97280001, as rowsIn shows, but the stay check before the write
    // refuses it and rtamt stays at 13.5.
    EXPECT_FALSE(v.RetryPrice());
    EXPECT_EQ(NurRetryPriceDouble::rowsIn, QStringList({QStringLiteral("97280001")}));
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("病人已经不是在院状态，无法继续")))
        << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select rtamt from T_Ihp_Advice_Exe where id = 97280001")),
              QStringLiteral("13.5"));
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 97201"));

    // rowsIn is static, so it is emptied before the next run.
    NurRetryPriceDouble::rowsIn.clear();
    ASSERT_TRUE(v.RetryPrice()) << hintText().toStdString();
    EXPECT_EQ(NurRetryPriceDouble::rowsIn, QStringList({QStringLiteral("97280001")}))
        << "the entrust line is not re-priced";
    // The caller passes type 1, the stay's incode ZY9721 and patient type 23 to the dialog.
    EXPECT_EQ(NurRetryPriceDouble::lastValues.value(QStringLiteral("m_iType")), QStringLiteral("1"));
    EXPECT_EQ(NurRetryPriceDouble::lastValues.value(QStringLiteral("m_sNo")), QStringLiteral("ZY9721"));
    EXPECT_EQ(NurRetryPriceDouble::lastValues.value(QStringLiteral("m_sPatientType")),
              QStringLiteral("23"));
    // The new price 2.5 × quantity 3 gives rtamt and realamt of 7.50. The discount is reset to 1
    // and disamt to 0.
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(20), rtamt) + '|' + convert(varchar(20), "
                                    "realamt) + '|' + convert(varchar(20), uprice) + '|' + "
                                    "convert(varchar(20), discount) + '|' + convert(varchar(20), "
                                    "disamt) from T_Ihp_Advice_Exe where id = 97280001")),
              QStringLiteral("7.50|7.50|2.5000|1.000000|0.00"));
    EXPECT_EQ(hintText(), QStringLiteral("重算价格成功，影响[1]行费用明细。"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log where message like "
                                    "'%自费病人(住院ID:97201)】重算了价格。'")),
              QStringLiteral("1"));
    EXPECT_TRUE(balanced(97201));
}

TEST_F(NurseCharges, RePricingOnTheWaitListWritesTheOrderLinesPrice)
{
    flow(QStringLiteral("88"), 1);
    qel::module::SetLentDialog(QStringLiteral("TfRetryPrice"),
                               [](QWidget *) { return new NurRetryPriceDouble; });
    // Sets the line back to state 0 so that it appears on the wait tab.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 0 where id = 97210201"));
    TfNurseView v;
    open(v, {QStringLiteral("97202")}, TfNurseView::TabWait);
    mark(v.sgAdvice0, QStringLiteral("advDtlID"), {QStringLiteral("97210201")});
    ASSERT_TRUE(v.RetryPrice()) << hintText().toStdString();
    EXPECT_EQ(NurRetryPriceDouble::rowsIn, QStringList({QStringLiteral("97210201")}));
    // On the wait list the new price is written to the order line itself, not to an execution row.
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(20), uprice) from T_Ihp_Advice_Detail "
                                    "where id = 97210201")),
              QStringLiteral("2.5000"));
}
