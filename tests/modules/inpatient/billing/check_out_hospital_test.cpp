// The settlement of a stay: the amounts and builders as tables, then the discharge and
// period settlement dialog on the stand-in server with the test connector library, typed
// into as a cashier does. After every discharge the stay's deposits plus the settlement's
// payments plus its rounding-off equal its charges less discounts, and the stay's account
// identity still holds.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/status_bar.h"
#include "framework/connector.h"
#include "framework/dict_show_set.h"
#include "framework/tcp_client_ex.h"
#include "modules/inpatient/billing/check_out_hospital.h"
#include "modules/inpatient/billing/settlement_connector.h"
#include "modules/inpatient/billing/settlement_records.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"
#include "tests/support/when_shown.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace qel::inpatient;
using namespace qelbillingtest;

namespace
{

// Parses a decimal literal into Currency for the tables below. A literal that tryParse rejects is
// reported as a test failure naming the text, and the returned value is then whatever tryParse
// left in c, so a typo in a table shows up as a failure rather than a silent zero.
Currency money(const char *text)
{
    Currency c;
    EXPECT_TRUE(Currency::tryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

} // namespace

TEST(SettlementAmounts, RoundingDepositsAndEarlierSettlementsKeepTheIdentity)
{
    // Every column is a string fed through money() or passed raw, so that one row reads as one
    // settlement. mode and direction go to ComputeSettlementDue as text: 0/1/2 select no rounding,
    // tenths or whole units, and an unlisted mode such as 7 behaves like 0. Worked row "to 0.1
    // down": 100.29 becomes 100.20 paid with 0.09 rounding-off. Worked row "insured": 1000 − 200
    // deposit − 720.5 insurer leaves 79.5; whole-unit rounding makes the due 80 with −0.5
    // rounding-off.
    const struct {
        const char *name, *fees, *discount, *deposits, *settled, *insured, *mode, *direction;
        const char *paid, *roundOff, *due;
    } cases[] = {
        {"to 0.1 down", "100.29", "0", "0", "0", "0", "1", "2", "100.20", "0.09", "100.20"},
        {"to 0.1 up", "100.29", "0", "0", "0", "0", "1", "1", "100.30", "-0.01", "100.30"},
        {"to 1 plain", "100.29", "0", "0", "0", "0", "2", "0", "100.00", "0.29", "100.00"},
        {"to 1 up", "100.29", "0", "0", "0", "0", "2", "1", "101.00", "-0.71", "101.00"},
        {"none", "100.29", "0", "0", "0", "0", "0", "1", "100.29", "0", "100.29"},
        // Below a cent: the rows are whole cents, the rest is rounding-off.
        {"1.005", "1.005", "0", "0", "0", "0", "0", "1", "1.01", "-0.005", "1.01"},
        {"2.675", "2.675", "0", "0", "0", "0", "0", "1", "2.68", "-0.005", "2.68"},
        {"0.125", "0.125", "0", "0", "0", "0", "0", "1", "0.13", "-0.005", "0.13"},
        {"unknown mode", "1.005", "0", "0", "0", "0", "7", "1", "1.01", "-0.005", "1.01"},
        {"0.125 to 0.1", "0.125", "0", "0", "0", "0", "1", "0", "0.10", "0.025", "0.10"},
        {"discount", "100.29", "10", "0", "0", "0", "1", "2", "90.20", "0.09", "90.20"},
        {"deposits above fees", "500", "0", "600", "0", "0", "0", "1", "500", "0", "-100"},
        {"earlier settlements", "500", "0", "300", "50", "0", "2", "0", "500", "0", "150"},
        {"insured", "1000", "0", "200", "0", "720.5", "2", "0", "280", "-0.5", "80"},
    };
    // SCOPED_TRACE tags each failure with the row name, because the EXPECTs inside the loop cannot
    // tell the rows apart otherwise.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SettlementFigures f{money(c.fees), money(c.discount), money(c.deposits),
                                  money(c.settled), money(c.insured)};
        // paid is the rounded charge before deposits and settlements are taken off, and due is
        // what remains. In "deposits above fees", paid stays 500 while due is −100, which is money
        // going back.
        const SettlementDue d =
            ComputeSettlementDue(f, QString::fromLatin1(c.mode), QString::fromLatin1(c.direction));
        EXPECT_EQ(d.paid, money(c.paid)) << d.paid.toString().toStdString();
        EXPECT_EQ(d.roundOff, money(c.roundOff)) << d.roundOff.toString().toStdString();
        EXPECT_EQ(d.due, money(c.due)) << d.due.toString().toStdString();
        // The due must always be whole cents, even when the fees carry a fraction of a cent as in
        // the 1.005 rows. The sub-cent rest lands in roundOff instead.
        EXPECT_EQ(d.due, d.due.rounded(2));
        // Deposits + settlements + the rows paying the due + rounding-off + the insurer's
        // part = fees less discount, to the ten-thousandth.
        EXPECT_EQ(f.deposits + f.settled + d.due + d.roundOff + f.insured, f.fees - f.discount);
    }
}

TEST(SettlementAmounts, ChangeRowsAndCashFill)
{
    // Change: a leading "-" when money goes back to the patient.
    EXPECT_EQ(ChangeText(money("-100"), money("-100")), QStringLiteral("0.00"));
    // For the pay-back due of −100, tendering 0 reads −100.00 (all of it goes back) and tendering
    // −100 reads 0.00. For a positive due the text is tendered minus due: 200 − 150.29 = 49.71.
    EXPECT_EQ(ChangeText(money("0"), money("-100")), QStringLiteral("-100.00"));
    EXPECT_EQ(ChangeText(money("200"), money("150.29")), QStringLiteral("49.71"));
    EXPECT_EQ(ChangeText(money("100"), money("150.29")), QStringLiteral("-50.29"));

    // The rows add up to the due exactly; 0.05 short is no longer let through.
    const QList<PayRow> three{
        {"1", "现金", money("30")}, {"7", "银行卡", money("30")}, {"3", "会员卡", money("40.05")}};
    // 30 + 30 + 40.05 = 100.05, so the rows match a due of 100.05 and fail against 100. The single
    // 100.11 row fails against 100 for the same exact-match reason.
    EXPECT_FALSE(PayRowsMatchDue(three, money("100")));
    EXPECT_TRUE(PayRowsMatchDue(three, money("100.05")));
    EXPECT_FALSE(PayRowsMatchDue({{"1", "现金", money("100.11")}}, money("100")));

    // Cash in row 2: it takes what the other rows leave.
    const QList<PayRow> rows{
        {"7", "银行卡", money("100")}, {"1", "现金", money("0")}, {"3", "会员卡", money("20")}};
    // The cash row is found by pay type "1", not by position, and its index is reported as 1. The
    // fill is 150.29 − 100 − 20 = 30.29, leaving the bank-card and member-card rows untouched.
    const auto fill = CashFill(rows, money("100"), money("150.29"));
    ASSERT_TRUE(fill.has_value());
    EXPECT_EQ(fill->first, 1);
    EXPECT_EQ(fill->second, money("30.29"));
    // An amount above the due in absolute value changes nothing; no cash row, nothing.
    EXPECT_FALSE(CashFill(rows, money("150.30"), money("150.29")).has_value());
    // −150.29 against a due of −150.29 is not above it in absolute value, so a pay-back still gets
    // a fill.
    EXPECT_TRUE(CashFill(rows, money("-150.29"), money("-150.29")).has_value());
    // A list with no pay type "1" row has nowhere to put the rest, so no fill is returned.
    EXPECT_FALSE(CashFill({{"7", "银行卡", money("1")}}, money("1"), money("5")).has_value());
}

TEST(SettlementAmounts, StatementsQuoteTextsAndRefuseBadIds)
{
    // A single quote in the text is doubled inside the SQL literal, so the semicolon and the rest
    // stay part of the stored invoice number.
    EXPECT_EQ(InvoiceNoStatement(QStringLiteral("97601"), QStringLiteral("A'1; drop")),
              QStringLiteral("update T_Ihp_Inhospital set InvoiceNo='A''1; drop' where id=97601"));
    // An id or code that is not plain digits makes the builders return an empty string rather than
    // a statement; callers must treat an empty result as refused.
    EXPECT_EQ(PatientTypeStatement(QStringLiteral("97601"), QStringLiteral("23 or 1=1")),
              QString());
    EXPECT_EQ(PatientTypeStatement(QStringLiteral("97601"), QStringLiteral("23")),
              QStringLiteral("update T_Ihp_Inhospital set patienttype='23' where id=97601"));
    EXPECT_EQ(CheckBalanceCall(QStringLiteral("1;delete"), QStringLiteral("x"), 1), QString());
    EXPECT_EQ(CheckBalanceCall(QStringLiteral("97601"), QStringLiteral("2026-12-14 10:00:00"), 1),
              QStringLiteral("exec p_Ihp_CheckBalance 97601,'2026-12-14 10:00:00', 0"));
    EXPECT_EQ(OutCheckCall(QStringLiteral("2026-12-14 10:00:00"), QStringLiteral("97601")),
              QStringLiteral("exec p_Ihp_OutCheck '2026-12-14 10:00:00',97601"));
    // An arrears id that is not numeric makes the whole list come back empty, not just that entry.
    EXPECT_TRUE(
        MarkArrearsStatements(QStringLiteral("97604"), {{"1 or 1=1", money("5")}}).isEmpty());
    // This record has a non-numeric-free first three fields but an empty fourth one, and the
    // builder still returns an empty statement.
    EXPECT_EQ(BalanceRecordInsert({QStringLiteral("1"),
                                   QStringLiteral("7001"),
                                   QStringLiteral("97601"),
                                   QString(),
                                   1,
                                   {},
                                   {},
                                   {},
                                   {},
                                   {},
                                   {}}),
              QString());
    // The operator id "x" is not numeric, so nothing is built even though the memo itself could be
    // quoted.
    EXPECT_EQ(InsuranceLogInsert(QStringLiteral("5"), QStringLiteral("97602"),
                                 QStringLiteral("结算医保接口处方撤销成功'"), QStringLiteral("x")),
              QString());
    // Type 9, an empty digest and getdate() are fixed by the builder; only id, stay, memo and
    // operator come from the arguments.
    EXPECT_EQ(
        InsuranceLogInsert(QStringLiteral("5"), QStringLiteral("97602"),
                           QStringLiteral("撤销'成功"), QStringLiteral("3")),
        QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, digest, "
                       "opterid, optdate) values (5,97602, 9, '撤销''成功', '', 3, getdate())"));
    // The receipt template name depends only on the code passed in: "1" gives the plain name and
    // "2" the name with a "2" suffix.
    EXPECT_EQ(ReceiptTemplate(QStringLiteral("1")), QStringLiteral("IhpOutPrint"));
    EXPECT_EQ(ReceiptTemplate(QStringLiteral("2")), QStringLiteral("IhpOutPrint2"));
}

TEST(SettlementConnector, ResultsMatchAndStateRules)
{
    // 5001 and the tax operations need a result above 0; the others 0 or more.
    const struct {
        int op, result;
        bool ok;
    } results[] = {{kYbCaseRecord, 0, false}, {kYbCaseRecord, 1, true}, {kYbUpload, 0, true},
                   {kYbResult, -1, false},    {kTaxIssue, 0, false},    {kTaxVoid, 1, true}};
    for (const auto &r : results)
        EXPECT_EQ(OperationSucceeded(r.op, r.result), r.ok) << r.op << " " << r.result;

    const InsuranceAmounts a =
        ReadInsuranceAmounts(QStringLiteral("TCJJZFJE:700,xjzfje:280.03,other:5"));
    EXPECT_EQ(a.fund, money("700"));
    EXPECT_EQ(a.cash, money("280.03"));
    EXPECT_EQ(a.hospital, Currency());
    // 0.03 either way still matches; 0.031 does not.
    EXPECT_TRUE(InsuranceTotalMatches(money("980"), a));
    EXPECT_TRUE(InsuranceTotalMatches(money("980.06"), a));
    EXPECT_FALSE(InsuranceTotalMatches(money("980.061"), a));
    EXPECT_FALSE(InsuranceTotalMatches(money("979.999"), a));

    const struct {
        InsuranceAction action;
        int state, step;
        bool refused;
        const char *message;
    } rules[] = {
        {InsuranceAction::Upload, -1, 0, true, "该病人不是医保病人"},
        {InsuranceAction::Upload, 2, 0, true, "处方已经结算"},
        {InsuranceAction::Upload, 4, 0, true, ""},
        {InsuranceAction::Upload, 1, 0, false, ""},
        {InsuranceAction::InterfaceSettle, 2, 2, true, "处方已经结算"},
        {InsuranceAction::InterfaceSettle, 2, 3, false, ""},
        {InsuranceAction::InterfaceSettle, 3, 1, true, "病人医保处方已经结算"},
        {InsuranceAction::CancelUpload, 3, 0, true, "处方已经结算，请先撤销结算"},
        {InsuranceAction::CancelSettle, 1, 0, true, "处方还没有结算，不需要撤销"},
        {InsuranceAction::CancelSettle, 3, 0, false, ""},
        {InsuranceAction::MidSettle, 2, 0, true, "无法中途结算"},
        {InsuranceAction::MidCancel, 1, 0, false, ""},
    };
    for (const auto &r : rules) {
        const InsuranceRefusal got = InsuranceStateRefusal(r.action, r.state, r.step);
        // The action is cast to int so the failure output shows which row failed.
        EXPECT_EQ(got.refused, r.refused) << int(r.action) << " state " << r.state;
        EXPECT_EQ(got.message, QString::fromUtf8(r.message)) << int(r.action) << " " << r.state;
    }
}

namespace
{

// The demo's settlement stays 97601 (plain: 450.29 of fees, 300 deposit), 97602 (insured
// through connector 18: 1000 of fees, 200 deposit), 97603 (600 deposit, 500 of fees) and
// 97604 (700 of fees, 100 deposit, 300 approved arrears), reset before each test; each
// holds a bed of its own here (beds 97601 to 97604).
class CheckOutTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    void SetUp() override
    {
        // On a fatal failure in the base set-up, reset() would run statements without a usable
        // connection, so the fixture stops here.
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        reset();
        loadConnectors();
    }
    void TearDown() override
    {
        // The rows are reset again on the way out, so a test that fails halfway does not leave a
        // discharged stay for the next fixture. The beds made here are then removed and the stays
        // unlinked from them.
        reset();
        exec(QStringLiteral("delete from T_Ihp_Bed where id between 97601 and 97604"));
        exec(QStringLiteral("update T_Ihp_Inhospital set bedid = null where id between 97601 "
                            "and 97604"));
        // The connector list is a shared instance; releasing it keeps one test's loaded connectors
        // from leaking into the next.
        TConnectorList::ReleaseInstance();
        ModuleWindowTest::TearDown();
    }
    void reset()
    {
        // The order matters. Settlement payments are dropped while the seeded deposit rows
        // (9760101…9760401) are kept, the stays go back to state 2 with no invoice or
        // rounding-off, and each bed is rebuilt occupied by its own stay. Arrears 976041 is
        // restored to approved and unsettled at 300, 97602 gets an unconfirmed insurance result
        // (state 0), the list code and arrears orderno renamed by other tests are put back, and
        // the card and patient balances are restored. p_Ihp_setAccount runs last, so each stay's
        // account is recomputed from the restored rows.
        for (const char *sql :
             {"delete from T_Ihp_Balance where inid between 97601 and 97604",
              "delete from t_cli_patient_payment where inid between 97601 and 97604 and id "
              "not in (9760101, 9760201, 9760301, 9760401)",
              "update T_Ihp_Inhospital set state = 2, outdate = null, checkamt = 0, outamt = 0, "
              "InvoiceNo = '', calculateamt = 0 where id between 97601 and 97604",
              "delete from T_Ihp_Bed where id between 97601 and 97604",
              "insert into T_Ihp_Bed(id, wardid, bedno, roomno, deptid, type, orderno, "
              "bedrankid, state, inid) values (97601, 3, 'J1', '', 3, '1', 91, 1, 1, 97601), "
              "(97602, 3, 'J2', '', 3, '1', 92, 1, 1, 97602), (97603, 3, 'J3', '', 3, '1', 93, "
              "1, 1, 97603), (97604, 3, 'J4', '', 3, '1', 94, 1, 1, 97604)",
              "update T_Ihp_Inhospital set bedid = id where id between 97601 and 97604",
              "delete from t_cli_arrearage where recipeid = 97604 and id <> 976041",
              "update t_cli_arrearage set state = 1, cyjz = 0, arramt = 300 where id = 976041",
              "delete from t_yb_result where rrid between 97601 and 97604",
              "insert into t_yb_result(rrid, flag, state) values (97602, 1, 0)",
              "update t_sys_ListCode set appCode = '80404000', id = '80404000' where appCode = "
              "'x80404000'",
              "update T_Bas_code_detail set orderno = 6 where classid = 14 and code = '6'",
              "update T_Bas_Card set amount = 220, cashmt = 200, state = 1 where cardno = 'JZ7601'",
              "update t_cli_patient set cliamt = 200, disamt = 20 where id = 7601",
              "exec p_Ihp_setAccount 97601", "exec p_Ihp_setAccount 97602",
              "exec p_Ihp_setAccount 97603", "exec p_Ihp_setAccount 97604"})
            exec(QString::fromUtf8(sql));
    }
    // The insurance connectors as a workstation loads them: rows 12, 18 and 9000.
    void loadConnectors()
    {
        TConnectorList::ReleaseInstance();
        // The workstation's Connector setting is written before loading, because LoadDBConnector
        // builds the list from it.
        session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                    QStringLiteral("3,18,9000"), true);
        TTCPClientEx ex;
        ex.setTCPClient(client.get());
        QString loaded;
        ASSERT_TRUE(ex.LoadDBConnector(loaded));
        conn = std::make_unique<qelinpatienttest::FakeConnectorLib>();
        ASSERT_TRUE(conn->loaded());
        // The library's log and script are cleared, and then only operation 1000 is scripted to
        // answer 1. seen goes back to 0 because the call log it indexes was just emptied.
        conn->reset();
        conn->script("Connectors=0\nConnectors.1000=1");
        seen = 0;
    }
    QStringList takeCalls()
    {
        QStringList out;
        // The library's whole call log comes back each time; only lines with the 11-character
        // "Connectors:" prefix are kept, with the prefix stripped.
        for (const QString &line : QString::fromLocal8Bit(conn->calls()).split(u'\n'))
            if (line.startsWith(QStringLiteral("Connectors:")))
                out << line.mid(11).trimmed();
        // seen marks how many call lines earlier calls already returned, so each call hands back
        // only the calls made since. Calling it once before an action drains whatever opening the
        // dialog sent.
        const QStringList fresh = out.mid(seen);
        seen = int(out.size());
        return fresh;
    }
    // mode 2 is the discharge settlement and mode 1 the period settlement, as the tests use them.
    // 80404000 is the module code that the reset restores in t_sys_ListCode. The dialog is
    // returned even when initFm refuses, so the caller can inspect it. It is only shown when it
    // opened, and a mismatch with expectOpen prints the current hint.
    std::unique_ptr<TfCheckOutHospital> open(int mode, qint64 inid, bool expectOpen = true)
    {
        auto d = std::make_unique<TfCheckOutHospital>();
        const bool opened = d->initFm(mode, QString::number(inid), 80404000);
        EXPECT_EQ(opened, expectOpen) << hintText().toStdString();
        if (opened)
            show(d.get());
        return d;
    }
    // Types into an amount field and leaves it, as the cashier does.
    void typeInto(TfCheckOutHospital *d, QLineEdit *edit, const QString &text)
    {
        // The window must be active for setFocus and the key clicks to reach the edit. Select-all
        // plus Delete empties the field before typing, and the Tab leaves the field so its exit
        // handling (formatting, cash fill, limit check) runs as it does for a cashier.
        activate(d);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    void choosePayType(TfCheckOutHospital *d, int row, const char *code)
    {
        // Rows are addressed by index into btepaytype; the pay type is chosen by its code in the
        // item data, not by its caption.
        QComboBox *box = d->btepaytype[row];
        const int i = box->findData(QString::fromLatin1(code));
        ASSERT_GE(i, 0) << code;
        box->setCurrentIndex(i);
    }
    void save(TfCheckOutHospital *d) { QTest::mouseClick(d->btnSave, Qt::LeftButton); }
    // The stay's settlement payments as "type:payflag:amount", by type and pay type.
    QString payments(qint64 inid)
    {
        TADOQuery q;
        // Only types 3 and 4 are the settlement's own payments, so the seeded deposit rows never
        // show. Ordering by type and payflag makes the joined string stable, e.g.
        // "3:1:50.29,3:7:100.00". An empty result gives an empty string.
        const QString sql =
            QStringLiteral("select type, payflag, cast(amount as varchar(20)) amount "
                           "from t_cli_patient_payment where type in (3, 4) and "
                           "inid = ") +
            QString::number(inid) + QStringLiteral(" order by type, payflag");
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false));
        QStringList out;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("type"))->AsString() + u':' +
                       q.FieldByName(QStringLiteral("payflag"))->AsString() + u':' +
                       q.FieldByName(QStringLiteral("amount"))->AsString();
        return out.join(u',');
    }
    QString balances(qint64 inid)
    {
        // Counts state-0 settlement records. The tests use it to tell that a refused save wrote no
        // record, and that two saves wrote only one.
        return scalar(
            QStringLiteral("select count(*) from T_Ihp_Balance where state = 0 and inid = ") +
            QString::number(inid));
    }
    // Deposits + settlement payments + rounding-off = charges less discounts, and the
    // stay's account identity.
    ::testing::AssertionResult settledExactly(qint64 inid)
    {
        const QString id = QString::number(inid);
        Currency paid, roundOff, charged;
        // paid is every payment with sflag 1, which includes the deposits; roundOff is the stay's
        // calculateamt; charged is the realamt of executed (state 1) advice lines, where discounts
        // are already taken off. The comparison is exact, so a lost cent fails.
        Currency::tryParse(
            scalar(QStringLiteral("select cast(isnull(sum(amount), 0) as varchar(40)) "
                                  "from t_cli_patient_payment where sflag = 1 and "
                                  "inid = ") +
                   id),
            paid);
        Currency::tryParse(scalar(QStringLiteral("select cast(isnull(calculateamt, 0) as "
                                                 "varchar(40)) from T_Ihp_Inhospital where id = ") +
                                  id),
                           roundOff);
        Currency::tryParse(scalar(QStringLiteral("select cast(isnull(sum(realamt), 0) as "
                                                 "varchar(40)) from T_Ihp_Advice_Exe where state = "
                                                 "1 and inid = ") +
                                  id),
                           charged);
        if (paid + roundOff != charged)
            return ::testing::AssertionFailure()
                   << "stay " << inid << ": payments " << paid.toString().toStdString()
                   << " + rounding-off " << roundOff.toString().toStdString() << " != charges "
                   << charged.toString().toStdString();
        // The shared account check receives scalar() as its query function, so it runs on the same
        // connection as the test.
        return StayBalanceHolds([this](const QString &sql) { return scalar(sql); }, inid);
    }

    // The scripted connector library that the dialog calls into, replaced on each
    // loadConnectors().
    std::unique_ptr<qelinpatienttest::FakeConnectorLib> conn;
    // The number of connector calls already handed out by takeCalls().
    int seen = 0;
};

} // namespace

TEST_F(CheckOutTest, FeePagesColumnSettingsStatusBarAndReturnsInRed)
{
    // A returned line (negative amount) beside the stay's charges.
    exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, inid, patientid, itemid, type, "
                        "feeclassid, qt, uprice, rtamt, realamt, disamt, state, sflag, ownerid, "
                        "chargetime, opttime) values (976019002, 97601, 7001, 104, 1, 8, -1, 20, "
                        "-20, -20, 0, 1, 1, 0, '2026-12-05 10:00:00', '2026-12-05 10:00:00')"));
    // The returned line is inserted before opening so the dialog loads it, then deleted at once so
    // settledExactly and later tests never count it.
    auto d = open(2, 97601);
    exec(QStringLiteral("delete from T_Ihp_Advice_Exe where id = 976019002"));
    EXPECT_EQ(d->SB->Panel(0).Text, QStringLiteral("收费员：") + session->m_opterName);
    EXPECT_EQ(d->SB->Panel(1).Text,
              QStringLiteral("  要切换优惠方式，请先点击取消优惠，优惠完成请点击确认优惠以完成"));
    d->ShowHintMessage(QStringLiteral("提示"));
    EXPECT_EQ(d->SB->Panel(2).Text, QStringLiteral("  提示"));

    d->pcFee->setCurrentWidget(d->SGList);
    const int col = d->SGList->GetFieldCol(QStringLiteral("rtamt"));
    const int back = d->SGList->FindRow(QStringLiteral("id"), QStringLiteral("976019002"));
    // Row 0 is the header, so the returned line sits at row 1 or 2, and the charged line takes the
    // other of the two.
    ASSERT_GT(back, 0);
    const int charged = back == 1 ? 2 : 1;
    const QImage picture = d->SGList->viewport()->grab().toImage();
    // Both cells are read from one grab of the viewport, so the red check compares the two rows as
    // painted at the same moment.
    EXPECT_GT(redPixels(picture, d->SGList->CellRect(col, back)), 0);
    EXPECT_EQ(redPixels(picture, d->SGList->CellRect(col, charged)), 0);

    // The column settings are those of the page on top.
    QStringList dicts;
    for (QWidget *page : {static_cast<QWidget *>(d->SGList), static_cast<QWidget *>(d->SGSummary),
                          static_cast<QWidget *>(d->SGDeposit)}) {
        d->pcFee->setCurrentWidget(page);
        // WhenShown catches the settings dialog that ac_ShowCol opens, notes which table name it
        // was opened for and closes it, so trigger() returns before the next page is raised.
        qeltest::WhenShown<TfDictShowSet> settings([&](TfDictShowSet *s) {
            dicts << s->edtTName->text();
            s->close();
        });
        d->ac_ShowCol->trigger();
    }
    EXPECT_EQ(dicts,
              (QStringList{QStringLiteral("T_Ihp_FeeList"), QStringLiteral("T_Ihp_FeeSummary"),
                           QStringLiteral("accountlist")}));
}

TEST_F(CheckOutTest, DischargeWithCashClosesTheStayAndFreesTheBed)
{
    // A void insurance row does not make the stay insured.
    exec(QStringLiteral("insert into t_yb_result(rrid, flag, state) values (97601, 1, 9)"));
    const QString score = scalar(QStringLiteral("select count(*) from T_Bas_Jifen_Record where "
                                                "PatientID = '7601'"));
    QStringList pushed;
    // Type-2 form messages are captured and answered with 1; every other message still goes to the
    // previous handler, or gets −1 when there was none. The handler is put back at the end.
    const auto previousSend = session->OnSendFormMess;
    session->OnSendFormMess = [&](QObject *sender, TQelfmMess &m) {
        if (m.iMessType == 2) {
            pushed << m.sValue;
            return 1;
        }
        return previousSend ? previousSend(sender, m) : -1;
    };
    auto d = open(2, 97601);
    // m_isOK starts false and is set only by a successful save, which is how every test below
    // tells a save from a refusal.
    ASSERT_TRUE(d->m_isOK == false);
    EXPECT_EQ(d->lblRtAmt->text(), QStringLiteral("450.29"));
    EXPECT_EQ(d->lblInpreamt->text(), QStringLiteral("300.00"));
    // 450.29 of fees − 300 deposit = 150.29, offered by default as one cash row.
    EXPECT_EQ(d->lblRealPayAmt->text(), QStringLiteral("150.29"));
    EXPECT_EQ(d->edtCheckamt->text(), QStringLiteral("150.29"));
    EXPECT_EQ(d->edtpay[0]->text(), QStringLiteral("150.29"));
    EXPECT_EQ(d->btepaytype[0]->currentText(), QStringLiteral("现金"));
    EXPECT_EQ(d->btnSave->text(), QStringLiteral("结账"));
    EXPECT_EQ(d->edtLastTime->text(), QStringLiteral("2026-12-01 09:00:00")); // admission
    // A second row left at 0.00 writes nothing; the cash tendered gives change.
    QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
    EXPECT_FALSE(d->payRow[1]->isHidden());
    // Cash is already taken by row 0, so the added row does not offer it.
    EXPECT_EQ(d->btepaytype[1]->findData(QStringLiteral("1")), -1) << "cash offered twice";
    EXPECT_EQ(d->edtpay[1]->text(), QStringLiteral("0.00"));
    typeInto(d.get(), d->edtCheckamt, QStringLiteral("200"));
    // 200 tendered − 150.29 due = 49.71 change; the stay below stores both figures as checkamt and
    // outamt.
    EXPECT_EQ(d->lbloddchangeamt->text(), QStringLiteral("49.71"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_EQ(payments(97601), QStringLiteral("3:1:150.29"));
    EXPECT_EQ(scalar(QStringLiteral("select cast(state as varchar(2)) + '/' + cast(checkamt as "
                                    "varchar(20)) + '/' + cast(outamt as varchar(20)) from "
                                    "T_Ihp_Inhospital where id = 97601")),
              QStringLiteral("4/200.00/49.71"));
    EXPECT_EQ(scalar(QStringLiteral("select cast(state as varchar(2)) + '/' + "
                                    "isnull(cast(inid as varchar(20)), 'null') from T_Ihp_Bed "
                                    "where id = 97601")),
              QStringLiteral("0/null"));
    // Type 1 marks the record as a discharge (the period test expects 0), and it keeps the deposit
    // and the full fees, not the due.
    EXPECT_EQ(scalar(QStringLiteral("select cast(type as varchar(2)) + '/' + cast(balancedeposit "
                                    "as varchar(20)) + '/' + cast(balancefees as varchar(20)) from "
                                    "T_Ihp_Balance where inid = 97601")),
              QStringLiteral("1/300.00/450.29"));
    // Each payment row and the record have their own numbers.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct code) from (select code from "
                                    "t_cli_patient_payment where type = 3 and inid = 97601 union "
                                    "all select code from T_Ihp_Balance where inid = 97601) x")),
              QStringLiteral("2"));
    // The points record count is read before opening, so any change proves points were booked by
    // the save.
    EXPECT_NE(scalar(QStringLiteral("select count(*) from T_Bas_Jifen_Record where PatientID = "
                                    "'7601'")),
              score)
        << "no points booked";
    EXPECT_TRUE(settledExactly(97601));
    // The settlement list of every workstation refreshes.
    EXPECT_EQ(pushed, QStringList{QStringLiteral("Ihp:8040101,")});
    session->OnSendFormMess = previousSend;
}

TEST_F(CheckOutTest, BedStaysWhenTheApplicationFreedIt)
{
    // Flow parameter 5 is set to 0 for this test and set back to 1 at the end.
    flow(QStringLiteral("5"), 0);
    exec(QStringLiteral("update T_Ihp_Bed set inid = 97601, state = 1 where id = 97601"));
    auto d = open(2, 97601);
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    // Freed at the application: the settlement leaves the bed alone.
    EXPECT_EQ(
        scalar(QStringLiteral("select cast(state as varchar(2)) from T_Ihp_Bed where id = 97601")),
        QStringLiteral("1"));
    flow(QStringLiteral("5"), 1);
}

TEST_F(CheckOutTest, OverDepositedStayPaysBack)
{
    auto d = open(2, 97603);
    // 500 of fees − 600 deposit = −100, a pay-back; with the default amount equal to the due there
    // is no change.
    EXPECT_EQ(d->lblRealPayAmt->text(), QStringLiteral("-100.00"));
    EXPECT_EQ(d->edtCheckamt->text(), QStringLiteral("-100.00"));
    EXPECT_EQ(d->lbloddchangeamt->text(), QStringLiteral("0.00"));
    typeInto(d.get(), d->edtCheckamt, QStringLiteral("0"));
    EXPECT_EQ(d->lbloddchangeamt->text(), QStringLiteral("-100.00"));
    // The amount is set back to −100 before saving, so the single cash row returns exactly what
    // the due says.
    typeInto(d.get(), d->edtCheckamt, QStringLiteral("-100"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_EQ(payments(97603), QStringLiteral("3:1:-100.00"));
    EXPECT_TRUE(settledExactly(97603));
}

TEST_F(CheckOutTest, PaymentRowsTheCashierTypes)
{
    auto d = open(2, 97601);
    // Cash in row 2: a bank-card amount in row 1 leaves the rest to the cash row.
    choosePayType(d.get(), 0, "7");
    QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
    choosePayType(d.get(), 1, "1");
    typeInto(d.get(), d->edtpay[0], QStringLiteral("100"));
    // 150.29 − 100 = 50.29, filled into the cash row as soon as row 0 is left.
    EXPECT_EQ(d->edtpay[1]->text(), QStringLiteral("50.29"));
    // Typed into the cash row, above the due: the other rows stay.
    typeInto(d.get(), d->edtpay[1], QStringLiteral("200"));
    EXPECT_EQ(d->edtpay[0]->text(), QStringLiteral("100.00"));
    // More than a million in one row is refused at once.
    typeInto(d.get(), d->edtpay[0], QStringLiteral("1000000.01"));
    // A single row above 1,000,000 is cleared to 0.00 as the field is left, before any save.
    EXPECT_EQ(d->edtpay[0]->text(), QStringLiteral("0.00"));
    EXPECT_EQ(hintText(), QStringLiteral("单笔金额不能超过一百万"));
    // Rows that do not add up to the due exactly write nothing.
    typeInto(d.get(), d->edtpay[0], QStringLiteral("100"));
    typeInto(d.get(), d->edtpay[1], QStringLiteral("50.30"));
    // 100 + 50.30 = 150.30 against a due of 150.29: off by one cent, and the save refuses without
    // writing a record.
    typeInto(d.get(), d->edtCheckamt, QStringLiteral("151"));
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("应缴金额与结账金额不相等，请再次确认"));
    EXPECT_EQ(balances(97601), QStringLiteral("0"));
    typeInto(d.get(), d->edtpay[1], QStringLiteral("50.29"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    // payflag 1 (cash) sorts before 7 (bank card).
    EXPECT_EQ(payments(97601), QStringLiteral("3:1:50.29,3:7:100.00"));
    EXPECT_TRUE(settledExactly(97601));
}

TEST_F(CheckOutTest, MemberCardPaysFromItsBalance)
{
    auto d = open(2, 97601);
    QTest::mouseClick(d->btnAddPay, Qt::LeftButton);
    choosePayType(d.get(), 1, "3");
    typeInto(d.get(), d->edtpay[1], QStringLiteral("50"));
    // 150.29 − 50 = 100.29 is left to the cash row, as in CashFill.
    EXPECT_EQ(d->edtpay[0]->text(), QStringLiteral("100.29"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_EQ(payments(97601), QStringLiteral("3:1:100.29,3:3:50.00"));
    // The patient's balance was reset to 200, so the 50 paid by member card leaves 150.
    EXPECT_EQ(scalar(QStringLiteral("select cliamt from t_cli_patient where id = 7601")),
              QStringLiteral("150"));
    EXPECT_TRUE(settledExactly(97601));
}

TEST_F(CheckOutTest, ArrearsPresetCountsEveryApprovedRowAndMarksExactlyThose)
{
    exec(QStringLiteral(
        "insert into t_cli_arrearage(id, patientid, recipeid, rrtype, arramt, state, "
        "cyjz) values (976042, 7004, 97604, '2', 50, 1, 0)"));
    // 976041 (300) and 976042 (50) are both approved and unsettled at opening, so the preset
    // arrears row is 350.
    auto d = open(2, 97604);
    EXPECT_EQ(d->btepaytype[0]->currentData().toString(), QStringLiteral("6"));
    EXPECT_EQ(d->edtpay[0]->text(), QStringLiteral("350.00"));
    EXPECT_FALSE(d->btepaytype[0]->isEnabled());
    EXPECT_FALSE(d->payRow[1]->isHidden());
    // 700 of fees − 100 deposit = 600 due; 600 − 350 arrears = 250 left for the second row.
    EXPECT_EQ(d->edtpay[1]->text(), QStringLiteral("250.00"));
    // Approved after the dialog opened: not counted, so not marked.
    exec(QStringLiteral(
        "insert into t_cli_arrearage(id, patientid, recipeid, rrtype, arramt, state, "
        "cyjz) values (976043, 7004, 97604, '2', 20, 1, 0)"));
    typeInto(d.get(), d->edtCheckamt, QStringLiteral("250"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    // cyjz 1 marks an arrears row as settled; only the rows counted at opening may get it.
    for (const auto &[id, settled] :
         {std::pair{"976041", "1"}, std::pair{"976042", "1"}, std::pair{"976043", "0"}})
        EXPECT_EQ(scalar(QStringLiteral("select cyjz from t_cli_arrearage where id = ") +
                         QString::fromLatin1(id)),
                  QString::fromLatin1(settled))
            << id;
    EXPECT_EQ(payments(97604), QStringLiteral("3:1:250.00,3:6:350.00"));
    EXPECT_TRUE(settledExactly(97604));
}

TEST_F(CheckOutTest, ArrearsChangedSinceOpeningRefuseTheSave)
{
    auto d = open(2, 97604);
    // Only the seeded 300 is approved here.
    EXPECT_EQ(d->edtpay[0]->text(), QStringLiteral("300.00"));
    // Voided meanwhile: the preset no longer stands.
    exec(QStringLiteral("update t_cli_arrearage set state = 4 where id = 976041"));
    typeInto(d.get(), d->edtCheckamt, QStringLiteral("300"));
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    // The refusal leaves no record, no payment and the stay still in state 2: nothing of the
    // transaction was kept.
    EXPECT_EQ(balances(97604), QStringLiteral("0"));
    EXPECT_EQ(payments(97604), QString());
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Inhospital where id = 97604")),
              QStringLiteral("2"));
    // An application not yet approved stops the save before anything is sent.
    exec(QStringLiteral("update t_cli_arrearage set state = 0 where id = 976041"));
    // A fresh dialog is opened so it reads the now-unapproved row at opening.
    auto e = open(2, 97604);
    save(e.get());
    EXPECT_FALSE(e->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("还有未审核的欠款，不能结账"));
}

TEST_F(CheckOutTest, TwoCashiersAndADoublePressSettleOnce)
{
    // Discharge: both open the dialog, one saves; the other is refused.
    auto a = open(2, 97601);
    auto b = open(2, 97601);
    save(a.get());
    ASSERT_TRUE(a->m_isOK) << hintText().toStdString();
    // The second press on a dialog that already saved must not write a second record or payment;
    // the counts below prove it.
    save(a.get()); // a double press
    save(b.get());
    EXPECT_FALSE(b->m_isOK);
    EXPECT_EQ(balances(97601), QStringLiteral("1"));
    EXPECT_EQ(payments(97601), QStringLiteral("3:1:150.29"));
    EXPECT_TRUE(settledExactly(97601));

    // Period settlement: the second cashier's later time passes every check the window
    // makes, and the transaction's settlement guard refuses it.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 97603"));
    auto c = open(1, 97603);
    auto e = open(1, 97603);
    save(c.get());
    ASSERT_TRUE(c->m_isOK) << hintText().toStdString();
    // The later end time keeps e from failing the window's own time checks, so the refusal can
    // only come from the transaction's guard.
    e->dtEDate->setDateTime(e->dtEDate->dateTime().addSecs(60));
    save(e.get());
    EXPECT_FALSE(e->m_isOK);
    EXPECT_EQ(balances(97603), QStringLiteral("1"));
}

TEST_F(CheckOutTest, PeriodSettlementStartsAtTheLastOne)
{
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 97601"));
    auto d = open(1, 97601);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("中间结算"));
    // The end is moved an hour back, so the next period's start can be compared with exactly this
    // value.
    d->dtEDate->setDateTime(d->dtEDate->dateTime().addSecs(-3600));
    EXPECT_TRUE(d->pnlPay->isHidden());
    EXPECT_EQ(d->btnSave->text(), QStringLiteral("结算"));
    EXPECT_EQ(d->edtLastTime->text(), QStringLiteral("2026-12-01 09:00:00"));
    // A lump sum booked in the period as a discount line (flow parameter 61) is no fee line
    // of the list, but it lowers what the period cost.
    exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, inid, patientid, itemid, type, "
                        "feeclassid, qt, uprice, rtamt, realamt, disamt, state, sflag, "
                        "chargetime, opttime) values (976019001, 97601, 0, 0, 1, 0, 0, 0, 0, "
                        "-20.29, 20.29, 1, 9, '2026-12-05 10:00:00', '2026-12-05 10:00:00')"));
    save(d.get());
    exec(QStringLiteral("delete from T_Ihp_Advice_Exe where id = 976019001"));
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select cast(type as varchar(2)) + '/' + cast(balancefees as "
                                    "varchar(20)) from T_Ihp_Balance where inid = 97601")),
              QStringLiteral("0/430.00"));
    EXPECT_EQ(payments(97601), QString());
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Inhospital where id = 97601")),
              QStringLiteral("1"));
    // The next period starts where this one ended and holds no fee line.
    auto next = open(1, 97601);
    EXPECT_EQ(next->edtLastTime->text(),
              d->dtEDate->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    auto lines = [](TkivInputGrid *g) {
        int n = 0;
        // Rows below FixedRows with a non-empty id are fee lines; blank padding rows of the grid
        // are not counted.
        for (int row = g->FixedRows(); row < g->GetUseRowCount(); ++row)
            n += !g->GetValue(QStringLiteral("id"), QString(), row).isEmpty();
        return n;
    };
    EXPECT_EQ(lines(d->SGList), 2);
    EXPECT_EQ(lines(next->SGList), 0);
}

TEST_F(CheckOutTest, RefusalsThatWriteNothing)
{
    // The pay-type list's default is arrears: mode 2 does not open.
    exec(QStringLiteral(
        "update T_Bas_code_detail set orderno = 0 where classid = 14 and code = '6'"));
    open(2, 97601, false);
    exec(QStringLiteral(
        "update T_Bas_code_detail set orderno = 6 where classid = 14 and code = '6'"));
    // No document number: nothing is saved.
    exec(QStringLiteral("update t_sys_ListCode set appCode = 'x80404000', id = 'x80404000' where "
                        "appCode = '80404000'"));
    auto d = open(2, 97601);
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("生成结算单号错误"));
    EXPECT_EQ(balances(97601), QStringLiteral("0"));
    // Nor a period settlement, which has nothing but its record to write.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 97603"));
    auto p = open(1, 97603);
    save(p.get());
    EXPECT_FALSE(p->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("生成结算单号错误"));
    EXPECT_EQ(balances(97603), QStringLiteral("0"));
    EXPECT_EQ(payments(97601), QString());
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Inhospital where id = 97601")),
              QStringLiteral("2"));
    exec(QStringLiteral("update t_sys_ListCode set appCode = '80404000', id = '80404000' where "
                        "appCode = 'x80404000'"));
    // A discharge time before the last charge.
    auto e = open(2, 97601);
    // Set before the stay's last charge, the discharge time must be refused, and no record is
    // written.
    e->dtOutDate->setDateTime(QDateTime(QDate(2026, 12, 4), QTime(8, 0)));
    save(e.get());
    EXPECT_FALSE(e->m_isOK);
    EXPECT_EQ(balances(97601), QStringLiteral("0"));
}

TEST_F(CheckOutTest, TypedInvoiceNumberIsStoredAsTyped)
{
    // Flow parameter 37 shows the invoice fields and is switched off again at the end.
    flow(QStringLiteral("37"), 1);
    auto d = open(2, 97601);
    ASSERT_FALSE(d->pnlInvoice->isHidden());
    activate(d.get());
    d->edInvoiceNo1->setFocus();
    QTest::keyClicks(d->edInvoiceNo1, QStringLiteral("FP'01"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select InvoiceNo from T_Ihp_Inhospital where id = 97601")),
              QStringLiteral("FP'01"));
    flow(QStringLiteral("37"), 0);
}

TEST_F(CheckOutTest, InsuredStaySettlesThroughItsConnector)
{
    // A period settlement waits for the insurer's confirmed settlement.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 97602"));
    {
        auto d = open(1, 97602);
        save(d.get());
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(hintText(), QStringLiteral("病人医保处方未结算"));
    }
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 2 where id = 97602"));
    // "接口结算" of a registered stay starts with the upload.
    conn->script("Connectors=0\nConnectors.1000=1\nreply.2506=tcjjzfje:700,xjzfje:280,yyzfje:20");
    auto d = open(2, 97602);
    EXPECT_FALSE(d->cbbPatype->isEnabled());
    takeCalls();
    // takeCalls() above dropped the calls made while opening, so only those of the interface
    // settlement are counted.
    d->act_yb_check->Execute();
    QStringList calls = takeCalls();
    ASSERT_EQ(calls.size(), 5) << calls.join(u'|').toStdString();
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("1000:")));
    // 2503 is the upload, sent with the stay's rrid.
    EXPECT_EQ(calls[1], QStringLiteral("2503:rrid:97602, flag:1,"));
    EXPECT_TRUE(calls[2].startsWith(QStringLiteral("2505:")));
    EXPECT_TRUE(calls[3].startsWith(QStringLiteral("2507:")));
    EXPECT_TRUE(calls[4].startsWith(QStringLiteral("2506:")));
    // 1000 − 200 deposit − 700 fund − 20 hospital = 80, the cash part less the deposit.
    EXPECT_EQ(d->lblRealPayAmt->text(), QStringLiteral("80.00"));
    // Not confirmed by the insurer yet: no discharge.
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("医保病人未结算不能结账出院"));

    // Confirmed: opening reads the result, the save reads it again and books its parts.
    exec(QStringLiteral("update t_yb_result set state = 3 where rrid = 97602"));
    auto e = open(2, 97602);
    EXPECT_EQ(e->lblRealPayAmt->text(), QStringLiteral("80.00"));
    EXPECT_FALSE(e->lblybzfje->isHidden());
    save(e.get());
    ASSERT_TRUE(e->m_isOK) << hintText().toStdString();
    // Type 4 rows book the insurer's parts: 700 under payflag 11 and 20 under payflag 12; the cash
    // due stays a type 3 row.
    EXPECT_EQ(payments(97602), QStringLiteral("3:1:80.00,4:11:700.00,4:12:20.00"));
    EXPECT_TRUE(settledExactly(97602));
}

TEST_F(CheckOutTest, InsuranceTotalMustMatchWithinThreeCents)
{
    exec(QStringLiteral("update t_yb_result set state = 3 where rrid = 97602"));
    // 700 + 280.03 + 20 = 1000.03, within 0.03 of the 1000 of fees; 1000.031 is not.
    for (const auto &[cash, ok] : {std::pair{"280.03", true}, std::pair{"280.031", false}}) {
        SCOPED_TRACE(cash);
        // Each pass starts from freshly reset rows, so the first pass's discharge does not block
        // the second; the confirmed result is set again after the reset.
        reset();
        exec(QStringLiteral("update t_yb_result set state = 3 where rrid = 97602"));
        conn->script((QStringLiteral("Connectors=0\nConnectors.1000=1\nreply.2506=tcjjzfje:700,"
                                     "xjzfje:") +
                      QString::fromLatin1(cash) + QStringLiteral(",yyzfje:20"))
                         .toLocal8Bit()
                         .constData());
        auto d = open(2, 97602);
        save(d.get());
        EXPECT_EQ(d->m_isOK, ok) << hintText().toStdString();
        if (!ok) {
            EXPECT_EQ(hintText(),
                      QStringLiteral("金额与医保返回总金额不相等，可能是医保处方没有完全"
                                     "上传，无法继续结账"));
        }
        EXPECT_EQ(balances(97602), ok ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // The result cannot be read: the discharge settlement does not open.
    reset();
    exec(QStringLiteral("update t_yb_result set state = 3 where rrid = 97602"));
    // 2506 answering −1 means the result cannot be read at opening, so initFm refuses.
    conn->script("Connectors=0\nConnectors.1000=1\nConnectors.2506=-1");
    open(2, 97602, false);
}

TEST_F(CheckOutTest, TaxInvoiceIsAskedForAndCalledWithTheStay)
{
    // The form is only the parent for the question box and is never shown.
    TfCheckOutHospital form;
    conn->script("Connectors=0\nConnectors.1000=1\nConnectors.4010=1");
    takeCalls();
    // No: nothing is sent.
    boxAnswer = IDNO;
    EXPECT_FALSE(TaxInvoiceOperation(&form, kTaxIssue, QStringLiteral("97601"), false));
    EXPECT_TRUE(takeCalls().isEmpty());
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("  检测到税务发票接口是否调用?  "));
    boxAnswer = IDYES;
    EXPECT_TRUE(TaxInvoiceOperation(&form, kTaxIssue, QStringLiteral("97601"), false));
    QStringList calls = takeCalls();
    ASSERT_EQ(calls.size(), 2) << calls.join(u'|').toStdString();
    // The first call is the 1000 sent when the connector is opened; the 4010 issue carries the
    // stay id as rtid.
    EXPECT_EQ(calls[1], QStringLiteral("4010:rtid:97601, flag:1,"));
    EXPECT_TRUE(QString::fromLocal8Bit(conn->calls()).contains(QStringLiteral("openDll:30")));
    // A void answering 0 fails.
    EXPECT_FALSE(TaxInvoiceOperation(&form, kTaxVoid, QStringLiteral("97601"), true));
    // Not loaded here: the list says so, the settlement window stays silent.
    session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                QStringLiteral("3,18"), true);
    // Reloaded without 9000, so the tax connector is no longer loaded.
    TConnectorList::ReleaseInstance();
    TTCPClientEx ex;
    ex.setTCPClient(client.get());
    QString loaded;
    ASSERT_TRUE(ex.LoadDBConnector(loaded));
    // The hint is cleared first, so an empty hint afterwards proves the silent variant showed
    // nothing.
    dm->ShowHint(QString(), 0, 0);
    EXPECT_FALSE(TaxInvoiceOperation(&form, kTaxVoid, QStringLiteral("97601"), false));
    EXPECT_EQ(hintText(), QString());
    // With the last argument true, the refusal is shown as a hint.
    EXPECT_FALSE(TaxInvoiceOperation(&form, kTaxVoid, QStringLiteral("97601"), true));
    EXPECT_EQ(hintText(), QStringLiteral("本机没有加载博思接口，无法操作"));
}

TEST_F(CheckOutTest, PatientTypeOfAnInsuredStayChangesOnlyWhenConfirmed)
{
    auto d = open(2, 97602);
    EXPECT_FALSE(d->cbbPatype->isEnabled());
    boxAnswer = IDNO;
    boxes.clear();
    // The combo is disabled for an insured stay, so the change is made in code; it still asks
    // first.
    d->cbbPatype->setCurrentIndex(d->cbbPatype->findData(QStringLiteral("23")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(),
              QStringLiteral("请先撤销医保信息，再修改病人性质\r是：修改；否：取消"));
    // Answering No puts the type back to 27.
    EXPECT_EQ(d->cbbPatype->currentData().toString(), QStringLiteral("27"));
    // Yes, with re-pricing by patient type on: the prescriptions must be redone.
    flow(QStringLiteral("88"), 1);
    boxAnswer = IDYES;
    d->cbbPatype->setCurrentIndex(d->cbbPatype->findData(QStringLiteral("23")));
    EXPECT_EQ(d->cbbPatype->currentData().toString(), QStringLiteral("23"));
    EXPECT_EQ(hintText(), QStringLiteral("病人性质已改变 请重新修改处方"));
    flow(QStringLiteral("88"), 0);
}
