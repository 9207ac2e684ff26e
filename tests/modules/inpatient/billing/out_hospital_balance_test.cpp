// The settlement list on the stand-in server: the tab and action table, its refreshes (a
// push, the one-shot card search), the fee-list and receipt prints with the tax-invoice rule
// of flow parameter 55, the format switch, and the actions: the settling-operator rule of a
// cancelled discharge settlement (in the list and in the cancel dialog's transaction), a
// tax invoice that cannot be voided, a discharge after another workstation settled, the
// bed-fee question and a double press. Dialogs of other features are doubles registered by
// class name.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/out_hospital_balance.h"
#include "modules/inpatient/registration/cancel_out.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/registration_windows.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMap>
#include <QTest>
#include <QToolButton>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// A dialog of another feature: records how it was opened; showing it runs its effect.
class OhbDialogDouble : public TQelIhpFrom, public IIhpDialogFields
{
public:
    using Effect = std::function<bool(OhbDialogDouble &)>;
    // Builds the double with the effect its registration gave; the effect may be empty, in which
    // case every show reports failure.
    explicit OhbDialogDouble(Effect effect) : m_effect(std::move(effect)) { FormCreate(); }
    // Calls the base first, then appends "objectName option:value" to the shared list, so an
    // opened dialog for stay 950001 with option 1 reads "TfApplyLeavHospital 1:950001". It returns
    // true whatever the base returned, so the window under test always goes on to show the double.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
        opened << objectName() + QLatin1Char(' ') + QString::number(iOpt) + QLatin1Char(':') +
                      sValue;
        return true;
    }
    // Counts the show, then runs the effect in place of a modal loop. m_isOK is true only when an
    // effect exists and returns true; the result is 1 then, else 2, so a double registered without
    // an effect always answers as a cancelled dialog.
    int qelShowModal(TWindowState) override
    {
        ++shown;
        m_isOK = m_effect && m_effect(*this);
        return m_isOK ? 1 : 2;
    }
    // QMap::value yields an empty string for a field never set, so the window reads blanks rather
    // than failing.
    QString DialogValue(const QString &field) const override { return values.value(field); }
    void SetDialogValue(const QString &field, const QString &value) override
    {
        values[field] = value;
    }
    QMap<QString, QString> values;
    // Both counters are static and shared by every double of every class; SetUp clears them, so
    // each test sees only its own openings.
    static QStringList opened;
    static int shown;

private:
    Effect m_effect;
};
QStringList OhbDialogDouble::opened;
int OhbDialogDouble::shown = 0;

// Lends a factory under the real class name; each request builds a fresh double carrying the same
// effect and named after that class, which is why the entries in opened start with the class name.
void ohbRegisterDouble(const char *name, OhbDialogDouble::Effect effect = {})
{
    const QString cls = QString::fromLatin1(name);
    qel::module::SetLentDialog(cls, [cls, effect](QWidget *) {
        auto *d = new OhbDialogDouble(effect);
        d->setObjectName(cls);
        return d;
    });
}

class OutHospitalBalanceTest : public ModuleWindowTest
{
protected:
    // Puts the fixed stays back before the window is opened, then clears the counters and lends
    // effect-less doubles for the five dialogs the settlement window opens by class name.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        reset();
        OhbDialogDouble::opened.clear();
        OhbDialogDouble::shown = 0;
        for (const char *name : {"TfCheckOutHospital", "TfCancelOutHospital",
                                 "TfApplyLeavHospital", "TfRecallChanges", "TfRetryPrice"})
            ohbRegisterDouble(name);
    }
    // Resets the rows again so later suites find them as the demo left them, withdraws the five
    // doubles, and registers the module's real windows so later tests get the genuine dialogs.
    // That includes the factory one test lends with captures that refer to its own locals.
    void TearDown() override
    {
        reset();
        for (const char *name : {"TfCheckOutHospital", "TfCancelOutHospital",
                                 "TfApplyLeavHospital", "TfRecallChanges", "TfRetryPrice"})
            qel::module::SetLentDialog(QString::fromLatin1(name), nullptr);
        RegisterBillingWindows();
        RegisterRegistrationWindows();
        ModuleWindowTest::TearDown();
    }
    // Stay 950001 goes back to in-ward (state 1, no out date) and 950002 to settled (state 4,
    // format '1', a fixed out date). Only balance 950040001 is kept, as a valid settlement by
    // operator 3. Tax invoice rows of both stays, code 40 of class 2, and 950001's daily-fee heads
    // (sflag 3) are removed or zeroed, so the tests that add them can rely on a clean start.
    void reset()
    {
        for (const char *sql :
             {"update T_Ihp_Inhospital set state = 1, outdate = null where id = 950001",
              "update T_Ihp_Inhospital set state = 4, Invoicetype = '1', outdate = '2026-12-09 "
              "10:00:00' where id = 950002",
              "delete from T_Ihp_Balance where inid in (950001, 950002) and id <> 950040001",
              "update T_Ihp_Balance set state = 0, opterid = 3 where id = 950040001",
              "delete from t_yb_invoice where rtid in ('950001', '950002')",
              "update T_Bas_code_detail set value = '0' where classid = 2 and code = '40'",
              "delete from T_Ihp_Advice where inid = 950001 and sflag = '3'"})
            exec(QString::fromUtf8(sql));
    }
    // The print and tax-invoice hooks are replaced before the window loads: each print is logged
    // as "app/type" and kept whole in lastPrint, and each tax call is logged as "op:inid" and
    // answered with taxAnswer. The window is shown before initFm with privilege 80404000.
    std::unique_ptr<TfOutHospitalBalance> open()
    {
        auto w = std::make_unique<TfOutHospitalBalance>();
        w->OnPrint = [this](const BalancePrintRequest &r) {
            printed << r.app + QLatin1Char('/') + QString::number(r.type);
            lastPrint = r;
            return true;
        };
        w->OnTaxInvoice = [this](int op, const QString &inid) {
            taxCalls << QString::number(op) + QLatin1Char(':') + inid;
            return taxAnswer;
        };
        show(w.get());
        w->initFm(0, QString(), 80404000);
        return w;
    }
    // Shows the tab and makes the stay's row current.
    bool choose(TfOutHospitalBalance *w, int tab, const QString &inid)
    {
        // Scans only the data rows past the fixed ones and compares the trimmed stay id; it
        // returns false when the stay is not on that tab.
        clickTab(w->TC, tab);
        for (int r = w->SG->FixedRows(); r < w->SG->RowCount(); ++r)
            if (w->SG->GetValue(QStringLiteral("inid"), QString(), r).trimmed() == inid) {
                clickRow(w->SG, r);
                // With check boxes the click may land on the row's box, not on the row.
                if (w->m_sInid != inid) {
                    w->SG->setRow(r);
                    w->ShowCurrentStay();
                }
                // True only when the window's own current stay is the one asked for, so a silent
                // miss of the click still fails the caller.
                return w->m_sInid == inid;
            }
        return false;
    }
    // Counts rows with a non-empty stay id, so the blank rows a grid may keep are left out of the
    // totals the refresh tests compare.
    int rowsShown(TfOutHospitalBalance *w)
    {
        int n = 0;
        for (int r = w->SG->FixedRows(); r < w->SG->RowCount(); ++r)
            if (!w->SG->GetValue(QStringLiteral("inid"), QString(), r).trimmed().isEmpty())
                ++n;
        return n;
    }

    // Filled by the hooks open() installs; tests clear them between steps where they check exact
    // lists.
    QStringList printed, taxCalls;
    BalancePrintRequest lastPrint;
    // The answer of the tax-invoice hook; tests set it false to make a tax call fail.
    bool taxAnswer = true;
};

} // namespace

// Table-driven check of the pure rules, with no window: what each of the four tabs enables when
// flow parameter 57 is on.
TEST(OutHospitalBalanceRules, TabActionsAndReceiptRules)
{
    // tab: settle caption, period settle, out settle, period cancel, out cancel, discharge,
    // recall, receipt menu, check boxes (57 on)
    const struct {
        int tab;
        const char *caption;
        bool period, out, periodCancel, outCancel, discharge, recall, receipts, ticks;
    } tabs[] = {{0, "结算", true, false, true, false, true, false, false, true},
                {1, "结账", false, true, false, false, false, true, false, false},
                {2, "结账", false, false, false, true, false, false, true, false},
                {3, "结算", false, false, false, false, false, false, false, false}};
    // waitCancel is false on every tab with these arguments, so it is checked outside the table.
    for (const auto &t : tabs) {
        const BalanceTabActions a = BalanceTabActionsFor(t.tab, true, false);
        EXPECT_EQ(a.settleCaption, QString::fromUtf8(t.caption)) << t.tab;
        EXPECT_EQ(a.periodSettle, t.period) << t.tab;
        EXPECT_EQ(a.outSettle, t.out) << t.tab;
        EXPECT_EQ(a.periodCancel, t.periodCancel) << t.tab;
        EXPECT_FALSE(a.waitCancel) << t.tab;
        EXPECT_EQ(a.outCancel, t.outCancel) << t.tab;
        EXPECT_EQ(a.discharge, t.discharge) << t.tab;
        EXPECT_EQ(a.recall, t.recall) << t.tab;
        EXPECT_EQ(a.receiptMenu, t.receipts) << t.tab;
        EXPECT_EQ(a.checkBoxes, t.ticks) << t.tab;
    }
    // With the second argument false, tab 0 shows no check boxes; the third argument sets
    // outDateKind on tab 2 but not on tab 1.
    EXPECT_FALSE(BalanceTabActionsFor(0, false, false).checkBoxes);
    EXPECT_TRUE(BalanceTabActionsFor(2, false, true).outDateKind);
    EXPECT_FALSE(BalanceTabActionsFor(1, false, true).outDateKind);

    // Flow parameter 55: 0 invoices, 1 receipts, 2 both, anything else never.
    const struct {
        // Invoice format "1" asks for a tax invoice under flows 0 and 2, receipt format "2" under
        // 1 and 2, and flow 5 asks for neither.
        int flow;
        bool invoice, receipt;
    } tax[] = {{0, true, false}, {1, false, true}, {2, true, true}, {5, false, false}};
    for (const auto &t : tax) {
        EXPECT_EQ(ReceiptAsksTaxInvoice(QStringLiteral("1"), t.flow), t.invoice) << t.flow;
        EXPECT_EQ(ReceiptAsksTaxInvoice(QStringLiteral("2"), t.flow), t.receipt) << t.flow;
    }
    // The invoice request names the report IhpOutPrint; the log memo is built from the kind word,
    // the stay code in 【】, the name and the amount, and the request carries four parameters.
    const BalancePrintRequest inv = ReceiptPrintRequest(
        QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("ZY7"), QStringLiteral("张三"),
        QStringLiteral("12.50"), 1);
    EXPECT_EQ(inv.app, QStringLiteral("IhpOutPrint"));
    EXPECT_EQ(inv.logMemo, QStringLiteral("发票 住院号：【ZY7】张三 金额：12.50"));
    EXPECT_EQ(inv.params.size(), 4);
    // The receipt format picks the report with suffix 2 and a memo that begins with the receipt
    // word.
    const BalancePrintRequest rec = ReceiptPrintRequest(
        QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("ZY7"), QStringLiteral("张三"),
        QStringLiteral("12.50"), 2);
    EXPECT_EQ(rec.app, QStringLiteral("IhpOutPrint2"));
    EXPECT_TRUE(rec.logMemo.startsWith(QStringLiteral("收据 ")));
    // "转换格式": an empty format becomes "1".
    EXPECT_EQ(NextInvoiceType(QString()), QStringLiteral("1"));
    // The format switch only alternates between "1" and "2".
    EXPECT_EQ(NextInvoiceType(QStringLiteral("1")), QStringLiteral("2"));
    EXPECT_EQ(NextInvoiceType(QStringLiteral("2")), QStringLiteral("1"));
}

TEST_F(OutHospitalBalanceTest, TabsEnableTheirActionsAndListTheirStays)
{
    // Flow 57 at 0 turns the list's check boxes off for the whole test.
    flow(QStringLiteral("57"), 0);
    auto w = open();
    ASSERT_TRUE(choose(w.get(), 0, QStringLiteral("950001"))) << hintText().toStdString();
    // On tab 0 period settlement and discharge are on and recall is off, as the rule table gives
    // for tab 0.
    EXPECT_TRUE(w->act_Ihp_PeriodAcount->isEnabled());
    EXPECT_TRUE(w->ac_Ihp_OutHospital->isEnabled());
    EXPECT_FALSE(w->ac_Ihp_Recall->isEnabled());
    EXPECT_FALSE(w->SG->QelCheckBoxed()) << "ticks without flow parameter 57";
    EXPECT_GT(w->TCDetail->TabCount(), 2);
    EXPECT_GT(w->SGDetail->GetUseRowCount(), 1) << "the stay's fees in the detail";
    ASSERT_TRUE(choose(w.get(), 2, QStringLiteral("950002")));
    EXPECT_EQ(w->btnSettle->text(), QStringLiteral("结账"));
    EXPECT_FALSE(w->act_Ihp_OutAcount->isEnabled());
    EXPECT_TRUE(w->act_Ihp_OutCancel->isEnabled());
    // reset() left 950002 with format '1', so the format menu follows the stay, not a default.
    EXPECT_TRUE(w->mniFormat1->isChecked()) << "the stay's own format is ticked";
    // Tab 3 enables neither the period cancel nor the discharge.
    clickTab(w->TC, 3);
    EXPECT_FALSE(w->act_Ihp_PeriodCancel->isEnabled());
    EXPECT_FALSE(w->ac_Ihp_OutHospital->isEnabled());
}

// The deposit detail of the demo's charged stay: a refund is drawn red in its type cell, a
// deposit is not.
TEST_F(OutHospitalBalanceTest, RefundsAreRedInTheDepositDetail)
{
    // Adds a refund to the demo's charged stay 1100201: a payment of type 1 with amount -100. The
    // test deletes it at the end.
    exec(QStringLiteral("insert into t_cli_patient_payment(id, patientid, sflag, code, type, "
                        "payflag, amount, inid, checkoutid, opterid, optdate) values (95159901, "
                        "'1100004', 1, 'YJ95159901', 1, '1', -100, 1100201, 0, '3', getdate())"));
    auto w = open();
    ASSERT_TRUE(choose(w.get(), 0, QStringLiteral("1100201")));
    // The deposit detail tab is found through its app code, not by position.
    const int tab = w->m_TCAppCodeList.indexOf(QStringLiteral("IhpDeposit"));
    ASSERT_GE(tab, 0);
    clickTab(w->TCDetail, tab);
    TkivInputGrid *g = w->SGDetail;
    const int refund = g->FindRow(QStringLiteral("type"), QStringLiteral("住院退款"));
    const int deposit = g->FindRow(QStringLiteral("type"), QStringLiteral("住院押金"));
    ASSERT_GT(refund, 0);
    ASSERT_GT(deposit, 0);
    const int col = g->GetFieldCol(QStringLiteral("type"));
    // One grab of the viewport serves both cells; the red count must be positive in the refund's
    // type cell and zero in the deposit's.
    const QImage picture = g->viewport()->grab().toImage();
    EXPECT_GT(redPixels(picture, g->CellRect(col, refund)), 0);
    EXPECT_EQ(redPixels(picture, g->CellRect(col, deposit)), 0);
    exec(QStringLiteral("delete from t_cli_patient_payment where id = 95159901"));
}

TEST_F(OutHospitalBalanceTest, OnlyTheSettlementPushRefreshes)
{
    // Counts tab 0 first, then moves 950002 back into the ward, so a reload would show exactly one
    // more row.
    auto w = open();
    clickTab(w->TC, 0);
    const int before = rowsShown(w.get());
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 950002"));
    QString pending;
    auto previous = session->OnSendFormMess;
    // Answers only the message-type-3 query for "Ihp" with the code under test and passes every
    // other message to the hook found before; that hook is restored at the end.
    session->OnSendFormMess = [&](QObject *s, TQelfmMess &m) {
        if (m.iMessType == 3 && m.sValue == QLatin1String("Ihp")) {
            m.sOut = pending;
            return 1;
        }
        return previous ? previous(s, m) : 0;
    };
    // The non-settlement code runs first: an unchanged count proves no reload happened. The
    // settlement code 8040101 must then bring the count to before + 1.
    for (const char *value : {"8040201", "8040101"}) {
        pending = QString::fromLatin1(value);
        TQelfmMess m;
        m.iMessType = 3;
        w->GetFmMess(nullptr, m);
        const bool settled = pending == QLatin1String("8040101");
        EXPECT_EQ(rowsShown(w.get()), settled ? before + 1 : before) << value;
    }
    session->OnSendFormMess = previous;
}

TEST_F(OutHospitalBalanceTest, CardSearchAppliesToOneRefreshOfTheWaitingTab)
{
    // State 2 puts 950001 on the waiting tab, so at least two stays are listed there.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 2 where id = 950001"));
    auto w = open();
    clickTab(w->TC, 1);
    const int all = rowsShown(w.get());
    ASSERT_GT(all, 1);
    // The card reader double returns patient 7605 with an empty card number and reports success.
    w->OnReadCard = [](QString &patient, QString &card) {
        patient = QStringLiteral("7605"); // 950001's patient
        card.clear();
        return true;
    };
    w->ac_ReadCardExecute();
    // The search narrows the list but keeps the patient's own stay.
    EXPECT_LT(rowsShown(w.get()), all);
    EXPECT_GE(rowsShown(w.get()), 1);
    w->RefreshList();
    EXPECT_EQ(rowsShown(w.get()), all) << "the card search is forgotten after one refresh";
}

TEST_F(OutHospitalBalanceTest, FeeListWithTicksAndReceiptsByFormat)
{
    // Flow 57 at 1 turns check boxes on, so the fee list prints only ticked rows.
    flow(QStringLiteral("57"), 1);
    auto w = open();
    ASSERT_TRUE(choose(w.get(), 0, QStringLiteral("950001")));
    ASSERT_TRUE(w->SG->QelCheckBoxed());
    w->TCDetail->SetTabIndex(0);
    // With nothing ticked the print fails with a hint and the hook is never called.
    EXPECT_FALSE(w->PrintFeeList(2));
    EXPECT_EQ(hintText(), QStringLiteral("请勾选数据！"));
    EXPECT_TRUE(printed.isEmpty());
    // Ticking the current row is enough; the hook logs report IhpFeeListPrint with type 1.
    w->SG->SetChecked(true, w->SG->Row());
    EXPECT_TRUE(w->PrintFeeList(1));
    EXPECT_EQ(printed.value(0), QStringLiteral("IhpFeeListPrint/1"));
    // A detail print past the second tab carries the detail dates as report variables.
    w->chk1->setChecked(true);
    // Detail tab 2 with chk1 on switches the report to IhpDepositPrint and passes both detail
    // dates in the "yyyy-MM-dd HH:mm:ss" format.
    w->TCDetail->SetTabIndex(2);
    EXPECT_TRUE(w->PrintFeeList(1));
    EXPECT_EQ(lastPrint.app, QStringLiteral("IhpDepositPrint"));
    const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(lastPrint.variables,
              (QList<QPair<QString, QString>>{
                  {QStringLiteral("开始时间"), w->dtSDate1->dateTime().toString(fmt)},
                  {QStringLiteral("结束时间"), w->dtEDate1->dateTime().toString(fmt)}}));
    w->chk1->setChecked(false);
    w->TCDetail->SetTabIndex(0);

    // Receipts: numbering on for the invoice with no batch refuses printing, not design.
    printed.clear();
    // InvoiceNO_11 is set to "0" and the batch records of sotype 11 are deleted; with flow 55 at
    // 0, type 2 is refused, type 0 prints IhpOutPrint/0, and the tax hook is asked once with op
    // 4010 for 950002.
    GetAppPara()->m_ParamMap.setValue(QStringLiteral("InvoiceNO_11"), QStringLiteral("0"));
    exec(QStringLiteral("delete from t_cli_invoice_record where sotype = '11'"));
    flow(QStringLiteral("55"), 0);
    ASSERT_TRUE(choose(w.get(), 2, QStringLiteral("950002")));
    EXPECT_FALSE(w->PrintOutReceipt(2));
    EXPECT_TRUE(w->PrintOutReceipt(0));
    EXPECT_EQ(printed, QStringList{QStringLiteral("IhpOutPrint/0")});
    EXPECT_EQ(taxCalls, QStringList{QStringLiteral("4010:950002")});
    // A failing tax invoice still prints; the receipt format asks none under 55 = 0.
    taxAnswer = false;
    GetAppPara()->m_ParamMap.setValue(QStringLiteral("InvoiceNO_11"), QStringLiteral("1"));
    EXPECT_TRUE(w->PrintOutReceipt(1));
    EXPECT_EQ(lastPrint.logMemo, QStringLiteral("发票 住院号：【ZY950002】") +
                                     w->SG->GetValue(QStringLiteral("patname")).trimmed() +
                                     QStringLiteral(" 金额：") +
                                     w->SG->GetValue(QStringLiteral("inamt")).trimmed());
    taxCalls.clear();
    // The switch writes format 2 to the stay and ticks the second format item.
    w->ChangeInvoiceType();
    EXPECT_EQ(scalar(QStringLiteral("select Invoicetype from T_Ihp_Inhospital where id = 950002")),
              QStringLiteral("2"));
    EXPECT_TRUE(w->mniFormat2->isChecked());
    // Format 2 prints IhpOutPrint2 and, with flow 55 at 0, makes no tax call.
    GetAppPara()->m_ParamMap.setValue(QStringLiteral("InvoiceNO_12"), QStringLiteral("1"));
    EXPECT_TRUE(w->PrintOutReceipt(2));
    EXPECT_EQ(lastPrint.app, QStringLiteral("IhpOutPrint2"));
    EXPECT_TRUE(taxCalls.isEmpty());
    // A blank stored format switches to "1", as the rule test showed for an empty value.
    exec(QStringLiteral("update T_Ihp_Inhospital set Invoicetype = '' where id = 950002"));
    w->ChangeInvoiceType();
    EXPECT_EQ(scalar(QStringLiteral("select Invoicetype from T_Ihp_Inhospital where id = 950002")),
              QStringLiteral("1"));
}

TEST_F(OutHospitalBalanceTest, AnInsuranceActionForAPatientTypeWithoutConnectorSaysSo)
{
    // A site that grants the case-record right of the "接口" menu.
    exec(QStringLiteral("insert into t_sys_privilege(id, code, name, parentid, pcode, appcode, "
                        "orderno, type) select 81107003, 81107003, '病案首页', 80404000, "
                        "80404000, 'IHP', 90, 2 where not exists (select 1 from "
                        "t_sys_privilege where id = 81107003)"));
    exec(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) select 1, "
                        "81107003, 1 where not exists (select 1 from T_Sys_Role_Privilege where "
                        "roleid = 1 and privilegeid = 81107003)"));
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")));
    // An empty patient type makes the action stop with a hint; type '23' is put back afterwards.
    exec(QStringLiteral("update T_Ihp_Inhospital set patienttype = '' where id = 950001"));
    auto w = open();
    ASSERT_TRUE(choose(w.get(), 0, QStringLiteral("950001")));
    ASSERT_TRUE(w->act_ybCaseRecord->isEnabled());
    w->act_ybCaseRecord->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("请确认病人性质是否正确"));
    exec(QStringLiteral("update T_Ihp_Inhospital set patienttype = '23' where id = 950001"));
    exec(QStringLiteral("delete from T_Sys_Role_Privilege where privilegeid = 81107003"));
    exec(QStringLiteral("delete from t_sys_privilege where id = 81107003"));
}

TEST_F(OutHospitalBalanceTest, CancellingADischargeSettlementNamesTheSettlingOperator)
{
    // The demo user (3) settled 950002; the session is the administrator (1, role 1).
    const QString me = session->m_opterID;
    const QString role = session->m_roleid;
    auto w = open();
    ASSERT_TRUE(choose(w.get(), 2, QStringLiteral("950002")));
    // Flow 10 at 1 opens the dialog for anyone. At 0 it opens for role 1 or for operator 3, who
    // settled the stay, and refuses operator 7 in role 5 with a hint that names the settling user.
    const struct {
        int flow10;
        const char *opter, *role;
        bool opens;
    } cases[] = {{1, "7", "5", true}, {0, "7", "5", false}, {0, "7", "1", true},
                 {0, "3", "5", true}};
    for (const auto &c : cases) {
        flow(QStringLiteral("10"), c.flow10);
        session->m_opterID = QString::fromLatin1(c.opter);
        session->m_roleid = QString::fromLatin1(c.role);
        OhbDialogDouble::opened.clear();
        w->act_Ihp_OutCancelExecute();
        // opened gains an entry only when a double was built and initialised, so an empty list
        // means the action stopped first.
        EXPECT_EQ(!OhbDialogDouble::opened.isEmpty(), c.opens) << c.flow10 << c.opter << c.role;
        if (!c.opens) {
            EXPECT_TRUE(hintText().startsWith(QStringLiteral("该病人是由【演示用户】")))
                << hintText().toStdString();
        }
    }
    // The session's operator and role are restored before the tax-invoice case.
    session->m_opterID = me;
    session->m_roleid = role;
    // A tax invoice that cannot be voided stops the cancel before any dialog.
    flow(QStringLiteral("10"), 1);
    // A tax invoice row for 950002, with the tax hook failing: the cancel calls it once with op
    // 4011 and opens no dialog.
    exec(QStringLiteral("insert into t_yb_invoice(rtid, sflag, flag, state) values ('950002', 30, "
                        "1, 0)"));
    taxAnswer = false;
    OhbDialogDouble::opened.clear();
    w->act_Ihp_OutCancelExecute();
    EXPECT_TRUE(OhbDialogDouble::opened.isEmpty());
    EXPECT_EQ(taxCalls, QStringList{QStringLiteral("4011:950002")});
}

TEST_F(OutHospitalBalanceTest, TheCancelDialogRefusesAnotherCashierAlike)
{
    // The real dialog, called directly: its transaction carries the rule.
    qel::module::SetLentDialog(QStringLiteral("TfCancelOutHospital"), nullptr);
    RegisterRegistrationWindows();
    flow(QStringLiteral("10"), 0);
    // Code 10 of class 36 is zeroed along with flow 10, and every message box answers Yes, so only
    // the operator rule can stop the save.
    exec(QStringLiteral("update T_Bas_code_detail set value = '0' where classid = 36 and code = "
                        "'10'"));
    const QString me = session->m_opterID;
    session->m_opterID = QStringLiteral("7"); // not the settling operator, no role 1 row
    onBox = [](const QString &) { return IDYES; };
    {
        // Each dialog lives in its own block and is destroyed before the next one is built.
        TfCancelOutHospital d;
        ASSERT_TRUE(d.initFm(2, QStringLiteral("950002"), 80404000)) << hintText().toStdString();
        show(&d);
        d.act_SaveExecute();
        // For operator 7 the stay stays settled (4) and the balance stays valid (0).
        EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Inhospital where id = 950002")),
                  QStringLiteral("4"));
        EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Balance where id = 950040001")),
                  QStringLiteral("0"));
    }
    session->m_opterID = QStringLiteral("3"); // the settling operator may
    {
        TfCancelOutHospital d;
        ASSERT_TRUE(d.initFm(2, QStringLiteral("950002"), 80404000));
        show(&d);
        d.act_SaveExecute();
        // The settling operator's save puts the stay back to discharge-applied (2).
        EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Inhospital where id = 950002")),
                  QStringLiteral("2"));
    }
    session->m_opterID = me;
    // The account identities still hold for 950002 after the refused cancel and the accepted one.
    EXPECT_TRUE(qelbillingtest::StayBalanceHolds([this](const QString &s) { return scalar(s); },
                                                 950002));
}

TEST_F(OutHospitalBalanceTest, DischargeChecksAndADoublePressOpensOneDialog)
{
    auto w = open();
    ASSERT_TRUE(choose(w.get(), 0, QStringLiteral("950001")));
    // Another workstation settled the stay meanwhile.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 950001"));
    // The window still lists 950001 as in the ward, but the action rechecks the stay's state,
    // hints to refresh, and opens nothing.
    w->ac_Ihp_OutHospitalExecute();
    EXPECT_EQ(hintText(), QStringLiteral("病人已出院，请刷新下！"));
    EXPECT_TRUE(OhbDialogDouble::opened.isEmpty());
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 950001"));
    // Uncharged bed fees are asked about; No ends the action. The pending daily-fee heads are
    // the missed days when system parameter 93 is 0.
    exec(QStringLiteral("update T_Bas_code_detail set value = '0' where classid = 2 and code = "
                        "'93'"));
    // Parameter 93 at 0 is reloaded into the session so the count of missed daily-fee heads is
    // used; one uncharged head dated 2026-12-10 is added, and reset() deletes it.
    session->initParamMap();
    exec(QStringLiteral("insert into T_Ihp_Advice(id, inid, sflag, ischarged, optdate, amount) "
                        "values (950050001, 950001, '3', 0, '2026-12-10 00:00:00', 30)"));
    QStringList asked;
    // Records every question and answers No, which must end the action after exactly one question
    // naming one uncharged head.
    onBox = [&asked](const QString &text) {
        asked << text;
        return IDNO;
    };
    w->ac_Ihp_OutHospitalExecute();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), QStringLiteral("还有1单自动扣床位费未扣费, 是否继续办理出院"));
    EXPECT_TRUE(OhbDialogDouble::opened.isEmpty());
    onBox = [](const QString &) { return IDYES; };
    // Answered Yes, the discharge dialog opens with option 1 for 950001.
    w->ac_Ihp_OutHospitalExecute();
    EXPECT_EQ(OhbDialogDouble::opened,
              QStringList{QStringLiteral("TfApplyLeavHospital 1:950001")});
    exec(QStringLiteral("update T_Bas_code_detail set value = '1' where classid = 2 and code = "
                        "'93'"));

    // "结算" pressed twice while its dialog is open: the second press is ignored.
    OhbDialogDouble::opened.clear();
    int presses = 0;
    // Replaces the double: its first show presses period settlement again while it is still
    // "open". The counter keeps a second show from recursing. The effect returns false, so the
    // dialog reports a cancel.
    qel::module::SetLentDialog(QStringLiteral("TfCheckOutHospital"), [&](QWidget *) {
        auto *d = new OhbDialogDouble([&](OhbDialogDouble &) {
            if (++presses == 1)
                w->act_Ihp_PeriodAcountExecute();
            return false;
        });
        d->setObjectName(QStringLiteral("TfCheckOutHospital"));
        return d;
    });
    ASSERT_TRUE(choose(w.get(), 0, QStringLiteral("950001")));
    w->act_Ihp_PeriodAcountExecute();
    // One opening and one press show that the nested press did not open a second dialog.
    EXPECT_EQ(OhbDialogDouble::opened,
              QStringList{QStringLiteral("TfCheckOutHospital 1:950001")});
    EXPECT_EQ(presses, 1);
}

TEST_F(OutHospitalBalanceTest, ServerChecksOfDischargeRecallAndDivision)
{
    // Unconfirmed return lines stop a discharge application; a settled stay is not recalled.
    exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, inid, ownerid, state, qt, rtamt, "
                        "realamt) values (950019901, 950001, 950010001, 0, -1, -20, -20)"));
    TADOQuery q;
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("exec p_Ihp_CheckOutHospital 950001,0"), &q,
                                   QString(), false));
    EXPECT_EQ(q.FieldByName(QStringLiteral("type"))->AsString().trimmed(), QStringLiteral("1"));
    exec(QStringLiteral("delete from T_Ihp_Advice_Exe where id = 950019901"));
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("exec p_Ihp_CheckOutHospital 950001,0"), &q,
                                   QString(), false));
    EXPECT_EQ(q.FieldByName(QStringLiteral("type"))->AsString().trimmed(), QStringLiteral("0"));
    // 950002 with state 2, checked with the second argument 1, returns type 1.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 2 where id = 950002"));
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("exec p_Ihp_CheckOutHospital 950002,1"), &q,
                                   QString(), false));
    EXPECT_EQ(q.FieldByName(QStringLiteral("type"))->AsString().trimmed(), QStringLiteral("1"));
    // Division by zero gives 0 rather than an error; 3 over 4 gives 0.75.
    EXPECT_EQ(scalar(QStringLiteral("select dbo.f_Division(3, 0)")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select dbo.f_Division(3, 4)")), QStringLiteral("0.75"));
}
