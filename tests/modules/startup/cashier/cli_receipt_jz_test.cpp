// The cashier's settlement and settlement query windows against the in-process stand-in
// server on the demo database, with the server's clock injected into the settlement window.
// Each test takes its own cashiers (payer ids), so the suite's shared database stays apart.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "framework/qel_print.h"
#include "framework/rp_preview.h"
#include "modules/startup/cashier/cli_receipt_jz.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/report/report.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QToolButton>

using namespace qel::startup;

// The test program is no module library; the module entry answers from the window table.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Forms asked for through the module entry come from the same window table that FindForm
    // reads.
    return FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

// Through serverNow this is the settlement window's clock, so cut-offs are judged against
// 2026-12-15 10:00:00 whatever the machine's time.
const QString kNow = QStringLiteral("2026-12-15 10:00:00");

// Each test adds takings and settlements under payers no other test uses. It then drives the
// settlement window (openSettle, calc, btnSettleClick) or the query window (openQuery) and reads
// the stamps back with SQL through the test's client.
class Cashier : public qelinpatienttest::ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // The stand-in server tells its time in whole seconds, so each test's login sets the
        // workstation clock back by up to a second and a settlement id (a time-based key)
        // could repeat one of an earlier test. The server runs on this machine's clock.
        if (para)
            para->FDeviationDateTime = 0;
    }
    // One row of the kind's takings: receipts (kind 1) or payments (sflag 1 or 3).
    static QString takingSql(int kind, qint64 id, qint64 payer, const QString &date,
                             const QString &amount, qint64 checkoutid = 0, int state = 0)
    {
        // Kind 1 writes a receipt with its state; these tests use state 1 for a voided one. Kinds
        // 2 and 3 write a payment with sflag 1 or 3. A checkoutid of 0 leaves the row unsettled.
        // Example: takingSql(3, 7, 9, d, "5") gives payment 7 with code 'P7', sflag 3 and opterid
        // '9'.
        if (kind == 1)
            return QStringLiteral("insert into t_cli_receipt(id, rtcode, realAmount, state, "
                                  "checkoutid, opterId, optdate) values(%1, 'R%1', %2, %3, %4, "
                                  "'%5', '%6')")
                .arg(id)
                .arg(amount)
                .arg(state)
                .arg(checkoutid)
                .arg(payer)
                .arg(date);
        return QStringLiteral("insert into t_cli_patient_payment(id, patientid, sflag, code, "
                              "amount, checkoutid, opterid, optdate) values(%1, '', %2, 'P%1', "
                              "%3, %4, '%5', '%6')")
            .arg(id)
            .arg(kind == 2 ? 1 : 3)
            .arg(amount)
            .arg(checkoutid)
            .arg(payer)
            .arg(date);
    }
    void taking(int kind, qint64 id, qint64 payer, const QString &date, const QString &amount,
                qint64 checkoutid = 0, int state = 0)
    {
        // The ASSERT returns only from this helper; the test itself goes on after a failed insert.
        ASSERT_TRUE(exec(takingSql(kind, id, payer, date, amount, checkoutid, state)));
    }
    // The settlement ids of a kind's takings of a payer, in id order, comma-joined.
    QString stamps(int kind, qint64 payer)
    {
        if (kind == 1)
            return cells(QStringLiteral("select checkoutid from t_cli_receipt where opterId = "
                                        "'%1' order by id")
                             .arg(payer));
        // The sflag filter keeps kinds 2 and 3 apart, because both live in t_cli_patient_payment.
        return cells(QStringLiteral("select checkoutid from t_cli_patient_payment where opterid "
                                    "= '%1' and sflag = %2 order by id")
                         .arg(payer)
                         .arg(kind == 2 ? 1 : 3));
    }
    // Every cell of the rows, row by row, comma-joined.
    QString cells(const QString &sql)
    {
        TADOQuery q;
        // A failed open is reported, and the loop below, guarded by Active, then gives an empty
        // string.
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList values;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Fields(i)->AsString();
        // Rows and columns run together: two rows of one column read "0,777", and one row of five
        // columns reads "1,payer,kind,qt,reqt".
        return values.join(QLatin1Char(','));
    }
    static qint64 settleId(int kind)
    {
        // These privilege ids pick the window's kind, as the table test at the end lists; queryId
        // gives the matching query window's id.
        return kind == 1 ? 80311000 : kind == 2 ? 80412000 : 80150016;
    }
    static qint64 queryId(int kind)
    {
        return kind == 1 ? 80311010 : kind == 2 ? 80412100 : 80150017;
    }
    std::unique_ptr<TfCliReceiptjz> openSettle(int kind)
    {
        auto w = std::make_unique<TfCliReceiptjz>();
        // The lambda reads the member at each call, so a change to serverNow reaches windows that
        // are already open.
        w->ServerNow = [this] { return serverNow; };
        EXPECT_TRUE(w->initFm(0, QString(), int(settleId(kind))));
        show(w.get());
        return w;
    }
    // Payer and cut-off, then "计算".
    void calc(TfCliReceiptjz *w, qint64 payer, const QString &cutOff)
    {
        w->edtUser->InitValue(QString::number(payer), QStringLiteral("收费员"));
        TDateTime t = 0;
        // The cut-off text must parse; on failure the ASSERT returns from calc before the button
        // is clicked.
        ASSERT_TRUE(TryStrToDateTime(cutOff, t));
        w->dtSDate->setDateTime(t);
        QTest::mouseClick(w->btnCalc, Qt::LeftButton);
        settle();
    }
    std::unique_ptr<TfCliReceiptjzView> openQuery(int kind, qint64 payer)
    {
        auto w = std::make_unique<TfCliReceiptjzView>();
        EXPECT_TRUE(w->initFm(0, QString(), int(queryId(kind))));
        show(w.get());
        w->edtUser->InitValue(QString::number(payer), QStringLiteral("收费员"));
        // November 1 to December 31 covers every date these tests write, so the list depends only
        // on kind and payer.
        TDateTime s = 0, e = 0;
        TryStrToDateTime(QStringLiteral("2026-11-01 00:00:00"), s);
        TryStrToDateTime(QStringLiteral("2026-12-31 23:59:59"), e);
        w->dtSDate->setDateTime(s);
        w->dtEDate->setDateTime(e);
        w->Refresh();
        return w;
    }
    // The grid row of a settlement id, -1 when it is not listed.
    static int rowOf(TfCliReceiptjzView *w, qint64 id)
    {
        for (int r = w->SG->FixedRows(); r < w->SG->RowCount(); ++r)
            if (w->SG->GetValue(QStringLiteral("ID"), QString(), r) == QString::number(id))
                return r;
        return -1;
    }
    // A settlement made directly: its row and the stamp on its takings.
    void settlement(int kind, qint64 id, qint64 payer, const QString &jzDate,
                    const QList<qint64> &takings)
    {
        // All three times take jzDate. The reversal tests rely on the later jzDate making a
        // settlement the latest.
        ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_recipe_jz(id, code, type, opterId, "
                                        "payerid, startDateTime, endDateTime, jzDateTime) "
                                        "values(%1, 'JZ%1', %2, 1, %3, '%4', '%4', '%4')")
                             .arg(id)
                             .arg(kind)
                             .arg(payer)
                             .arg(jzDate)));
        // Each listed taking gets the settlement id as its stamp; an empty list makes a settlement
        // without takings.
        for (qint64 t : takings)
            ASSERT_TRUE(exec((kind == 1 ? QStringLiteral("update t_cli_receipt")
                                        : QStringLiteral("update t_cli_patient_payment")) +
                             QStringLiteral(" set checkoutid = %1 where id = %2").arg(id).arg(t)));
    }
    // Memo texts of the summary report as prepared.
    static QStringList reportTexts(TfCliReceiptjz *w, const QString &name)
    {
        QStringList out;
        // Null when no report has been prepared, which gives an empty list.
        const auto pages = w->frRpPreview1->frxRep()->PreparedPages();
        if (!pages)
            return out;
        // Every memo view with the name counts, one text per occurrence on each page.
        for (const TfrxPreparedPage &page : pages->Pages)
            for (const TfrxPreparedItem &it : page.Items)
                if (it.View && it.View->Name == name)
                    out << it.Text;
        return out;
    }

    QString serverNow = kNow;
};

// Runs once per kind: 1 outpatient receipts, 2 deposits and 3 member payments, as the
// instantiation names them.
class CashierKinds : public Cashier, public ::testing::WithParamInterface<int>
{
};

// Payers of a kind's test: apart per kind and per test.
qint64 payerOf(int kind, int test)
{
    // Example: kind 2 in test 3 gives 1326032. With kinds 1 to 3 and distinct test numbers, no two
    // payers are the same.
    return 1326000 + test * 10 + kind;
}

TEST_P(CashierKinds, SettlesOnlyTheKindsUnsettledRowsUpToTheCutOff)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 1);
    // For kind 2 the base is 1326300. The open rows are then 1326311 and 1326312, 1326321 and
    // 1326322, and 1326331 and 1326332, and the already-settled row is 1326303.
    const qint64 base = 1326100 + kind * 100;
    // Two open rows of every kind, one of this kind settled earlier in the period, and for
    // receipts a voided one: only the kind's two open rows are settled.
    for (int k = 1; k <= 3; ++k) {
        taking(k, base + k * 10 + 1, payer, QStringLiteral("2026-12-10 08:00:00"),
               QStringLiteral("40"));
        taking(k, base + k * 10 + 2, payer, QStringLiteral("2026-12-10 09:00:00"),
               QStringLiteral("-15"));
    }
    // This row already carries settlement 555 and must keep it.
    taking(kind, base + 3, payer, QStringLiteral("2026-12-10 08:30:00"), QStringLiteral("7"), 555);
    if (kind == 1)
        taking(1, base + 4, payer, QStringLiteral("2026-12-10 08:40:00"), QStringLiteral("9"), 0,
               1);
    const QString before1 = stamps(1, payer), before2 = stamps(2, payer),
                  before3 = stamps(3, payer);

    auto w = openSettle(kind);
    // The title follows the kind that the privilege id picks.
    EXPECT_EQ(w->windowTitle(), CliJzKindFor(settleId(kind)).caption);
    // A cut-off one minute ahead of the server's clock is refused.
    calc(w.get(), payer, QStringLiteral("2026-12-15 10:01:00"));
    // The future cut-off does not stop the calculation; it is refused only when settling.
    ASSERT_TRUE(w->btnSettle->isEnabled()) << hintText().toStdString();
    EXPECT_EQ(w->SummaryValue(QStringLiteral("合计张数")), QStringLiteral("2"));
    EXPECT_FALSE(w->btnSettleClick());
    EXPECT_EQ(hintText(), QStringLiteral("结账时间不能小于当前时间"));
    // The refusal leaves the kind's stamps as they were.
    EXPECT_EQ(stamps(kind, payer), kind == 1 ? before1 : kind == 2 ? before2 : before3);

    // One in the past is accepted.
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:59:00"));
    // Calculating again with 09:59 replaces the refused summary.
    ASSERT_TRUE(w->btnSettle->isEnabled());
    EXPECT_TRUE(w->btnSettleClick()) << hintText().toStdString();
    EXPECT_EQ(hintText(), QStringLiteral("结账成功"));
    // After settling, the button stays off until a new calculation, and the voucher can be
    // printed.
    EXPECT_FALSE(w->btnSettle->isEnabled());
    EXPECT_TRUE(w->btnPrint->isEnabled());
    const QString id = w->m_sCheckoutid;
    ASSERT_FALSE(id.isEmpty());
    // The settlement row: the user who settled, the cashier settled, the kind and a number.
    EXPECT_EQ(cells(QStringLiteral("select opterId, payerid, type, qt, reqt from t_cli_recipe_jz "
                                   "where id = ") +
                    id),
              QStringLiteral("1,%1,%2,%3,1").arg(payer).arg(kind).arg(kind == 3 ? 2 : 1));
    // The settlement row also got a code.
    EXPECT_FALSE(
        scalar(QStringLiteral("select code from t_cli_recipe_jz where id = ") + id).isEmpty());
    // Only the kind's open rows carry it; earlier settled and voided rows keep theirs.
    const QString mine =
        kind == 1 ? QStringLiteral("555,0,%1,%1").arg(id) : QStringLiteral("555,%1,%1").arg(id);
    // In id order: the row settled under 555; for receipts, the voided row left at 0; then the two
    // open rows with the new id. The -15 row is settled together with the 40 one.
    EXPECT_EQ(stamps(kind, payer), mine);
    for (int k = 1; k <= 3; ++k) {
        if (k == kind)
            continue;
        // The same payer's takings of the other kinds keep the stamps read before the window
        // opened.
        EXPECT_EQ(stamps(k, payer), k == 1 ? before1 : k == 2 ? before2 : before3) << k;
    }
}

TEST_P(CashierKinds, SecondSettlementOfTheSameSummaryFindsNothing)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 2);
    taking(kind, 1326500 + kind * 10 + 1, payer, QStringLiteral("2026-12-11 08:00:00"),
           QStringLiteral("12"));
    // Both windows calculate the same open row before either one settles.
    auto first = openSettle(kind);
    auto second = openSettle(kind);
    calc(first.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    calc(second.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    ASSERT_TRUE(first->btnSettleClick()) << hintText().toStdString();
    // The first window settled the rows of the second's summary, so nothing is left to stamp.
    EXPECT_FALSE(second->btnSettleClick());
    EXPECT_EQ(hintText(), QStringLiteral("没有结账记录，请重新计算"));
    EXPECT_EQ(
        scalar(
            QStringLiteral("select count(*) from t_cli_recipe_jz where payerid = %1").arg(payer)),
        QStringLiteral("1"));
}

TEST_P(CashierKinds, RowSettledByAnotherClientMeanwhileRollsTheSettlementBack)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 3);
    const qint64 a = 1326600 + kind * 10 + 1, b = a + 1;
    taking(kind, a, payer, QStringLiteral("2026-12-11 08:00:00"), QStringLiteral("12"));
    taking(kind, b, payer, QStringLiteral("2026-12-11 09:00:00"), QStringLiteral("13"));
    auto w = openSettle(kind);
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    // Runs inside btnSettleClick before its transaction, while the window still holds b as open;
    // the direct update stamps b as another client would.
    w->OnBeforeTrans = [&] {
        ASSERT_TRUE(exec((kind == 1 ? QStringLiteral("update t_cli_receipt")
                                    : QStringLiteral("update t_cli_patient_payment")) +
                         QStringLiteral(" set checkoutid = 777 where id = %1").arg(b)));
    };
    // The whole settlement is undone: a stays unstamped, b keeps 777, no settlement row remains,
    // and the button stays on for a retry.
    EXPECT_FALSE(w->btnSettleClick());
    EXPECT_TRUE(hintText().contains(QStringLiteral("结账数据已变化，请重新计算")))
        << hintText().toStdString();
    EXPECT_TRUE(w->btnSettle->isEnabled());
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("0,777"));
    EXPECT_EQ(
        scalar(
            QStringLiteral("select count(*) from t_cli_recipe_jz where payerid = %1").arg(payer)),
        QStringLiteral("0"));
}

// "结账" settles exactly what "计算" showed. Another workstation takes a row of the cashier
// after the calculation (or, for receipts, voids one): the settlement is refused with the
// recalculate hint and writes nothing; recalculated, it settles every row it then shows, and
// the settlement row's figures are the stamped rows' own.
TEST_P(CashierKinds, RowsTakenOrVoidedAfterCalculatingAskForARecalculation)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 13);
    const qint64 a = 1331000 + kind * 10 + 1, b = a + 1, c = a + 2;
    taking(kind, a, payer, QStringLiteral("2026-12-15 08:00:00"), QStringLiteral("40"));
    // A second client on the same server makes the changes, as another workstation would.
    auto other = qeltest::connectClient(*server);
    ASSERT_NE(other, nullptr);
    auto w = openSettle(kind);
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:50:00"));
    ASSERT_TRUE(w->btnSettle->isEnabled()) << hintText().toStdString();
    EXPECT_EQ(w->SummaryValue(QStringLiteral("合计张数")), QStringLiteral("1"));
    // Another workstation's cashier session takes 100.00 at 09:30, before the cut-off.
    const QString insert =
        kind == 1 ? QStringLiteral("insert into t_cli_receipt(id, rtcode, realAmount, state, "
                                   "checkoutid, opterId, optdate) values(%1, 'R%1', 100, 0, 0, "
                                   "'%2', '2026-12-15 09:30:00')")
                  : QStringLiteral("insert into t_cli_patient_payment(id, patientid, sflag, code, "
                                   "amount, checkoutid, opterid, optdate) values(%1, '', %3, "
                                   "'P%1', 100, 0, '%2', '2026-12-15 09:30:00')");
    // The payment text takes a third argument, the kind's sflag; the receipt text takes only two.
    ASSERT_TRUE(other->TCPExecSQL(kind == 1 ? insert.arg(b).arg(payer)
                                            : insert.arg(b).arg(payer).arg(kind == 2 ? 1 : 3),
                                  QString()))
        << other->LastError().toStdString();
    // The new row was not in the calculation, so the settlement is refused and the button is
    // turned off until the next calculation.
    EXPECT_FALSE(w->btnSettleClick());
    EXPECT_EQ(hintText(), QStringLiteral("结账数据已变化，请重新计算"));
    EXPECT_FALSE(w->btnSettle->isEnabled());
    // Both rows still read 0, and no settlement row was written.
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("0,0"));
    EXPECT_EQ(
        scalar(
            QStringLiteral("select count(*) from t_cli_recipe_jz where payerid = %1").arg(payer)),
        QStringLiteral("0"));

    // Recalculated: both rows, 140.00, settled together.
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:50:00"));
    EXPECT_EQ(w->SummaryValue(QStringLiteral("合计张数")), QStringLiteral("2"));
    ASSERT_TRUE(w->btnSettleClick()) << hintText().toStdString();
    const QString id = w->m_sCheckoutid;
    // Rows a and b carry the same new id, and 40 plus 100 gives 140.
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("%1,%1").arg(id));
    EXPECT_EQ(cells(QStringLiteral("select qt, amount from t_cli_recipe_jz where id = ") + id),
              QStringLiteral("2,140"));

    // The void part below applies to receipts only.
    if (kind != 1)
        return;
    // A receipt voided on another workstation after the calculation.
    taking(1, c, payer, QStringLiteral("2026-12-15 09:40:00"), QStringLiteral("25"));
    taking(1, c + 1, payer, QStringLiteral("2026-12-15 09:41:00"), QStringLiteral("60"));
    // Rows a and b are settled already, so this calculation holds c and c+1 alone.
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:50:00"));
    EXPECT_EQ(w->SummaryValue(QStringLiteral("合计张数")), QStringLiteral("2"));
    ASSERT_TRUE(other->TCPExecSQL(
        QStringLiteral("update t_cli_receipt set state = 1 where id = %1").arg(c), QString()));
    // c was voided after the calculation, so nothing is stamped.
    EXPECT_FALSE(w->btnSettleClick());
    EXPECT_EQ(hintText(), QStringLiteral("结账数据已变化，请重新计算"));
    EXPECT_EQ(cells(QStringLiteral("select checkoutid from t_cli_receipt where id in (%1, %2)")
                        .arg(c)
                        .arg(c + 1)),
              QStringLiteral("0,0"));
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:50:00"));
    ASSERT_TRUE(w->btnSettleClick()) << hintText().toStdString();
    // After recalculating, only c+1 is stamped; the voided c stays at 0.
    EXPECT_EQ(cells(QStringLiteral("select checkoutid from t_cli_receipt where id in (%1, %2) "
                                   "order by id")
                        .arg(c)
                        .arg(c + 1)),
              QStringLiteral("0,%1").arg(w->m_sCheckoutid));
    // One receipt for 60, and the voided one counted once in nullifyQt.
    EXPECT_EQ(
        cells(QStringLiteral("select qt, amount, nullifyQt from t_cli_recipe_jz where id = ") +
              w->m_sCheckoutid),
        QStringLiteral("1,60,1"));
}

// The same changes made between the last check and the settlement's transaction are caught
// inside it by the guard: nothing is stamped, no settlement row stays.
TEST_P(CashierKinds, RowsTakenOrVoidedInsideTheLastMomentRollTheSettlementBack)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 14);
    const qint64 a = 1331100 + kind * 10 + 1;
    taking(kind, a, payer, QStringLiteral("2026-12-15 08:00:00"), QStringLiteral("40"));
    auto other = qeltest::connectClient(*server);
    ASSERT_NE(other, nullptr);
    // Two changes, each tried in its own window: a new row before the cut-off, and row a taken out
    // of the kind (a receipt voided, or a payment's sflag set to 9, which takingSql gives no
    // kind). The first change's row stays in place for the second round.
    const QString changes[] = {
        takingSql(kind, a + 1, payer, QStringLiteral("2026-12-15 08:30:00"), QStringLiteral("100")),
        kind == 1
            ? QStringLiteral("update t_cli_receipt set state = 1 where id = %1").arg(a)
            : QStringLiteral("update t_cli_patient_payment set sflag = 9 where id = %1").arg(a),
    };
    for (const QString &change : changes) {
        auto w = openSettle(kind);
        calc(w.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
        ASSERT_TRUE(w->btnSettle->isEnabled()) << hintText().toStdString();
        // The other client makes the change between the window's last check and its transaction.
        w->OnBeforeTrans = [&] {
            ASSERT_TRUE(other->TCPExecSQL(change, QString())) << other->LastError().toStdString();
        };
        EXPECT_FALSE(w->btnSettleClick()) << change.toStdString();
        EXPECT_TRUE(hintText().contains(QStringLiteral("结账数据已变化，请重新计算")))
            << hintText().toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_recipe_jz where payerid = %1")
                             .arg(payer)),
                  QStringLiteral("0"));
        // Counts the payer's takings that carry any stamp, so both a and a+1 are covered.
        EXPECT_EQ(cells(QStringLiteral("select count(*) from %1 where checkoutid <> 0 and "
                                       "opterId = '%2'")
                            .arg(kind == 1 ? "t_cli_receipt" : "t_cli_patient_payment")
                            .arg(payer)),
                  QStringLiteral("0"));
    }
}

// A row another workstation takes between the summary's query and the list of the rows it
// counted is neither counted nor stamped: the calculation says the data changed, and the
// next one takes the row.
TEST_P(CashierKinds, ARowTakenWhileCalculatingAsksForARecalculation)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 15);
    const qint64 a = 1331200 + kind * 10 + 1;
    taking(kind, a, payer, QStringLiteral("2026-12-15 08:00:00"), QStringLiteral("40"));
    auto other = qeltest::connectClient(*server);
    ASSERT_NE(other, nullptr);
    const QString late =
        takingSql(kind, a + 1, payer, QStringLiteral("2026-12-15 08:30:00"), QStringLiteral("100"));
    auto w = openSettle(kind);
    // The client's query function is wrapped; the lambda holds a copy of the original, which is
    // also put back after calc.
    const auto open = client->OpenSQL;
    bool taken = false;
    client->OpenSQL = [&, open](const QString &sql, TADOQuery *q, const QString &memo, bool cache) {
        const bool ok = open(sql, q, memo, cache);
        // The late row goes in once the first statement carrying the summary's count has run. The
        // count therefore stays 1 while the rows listed afterwards number two.
        if (!taken && sql.contains(QStringLiteral("合计张数"))) {
            taken = true;
            EXPECT_TRUE(other->TCPExecSQL(late, QString())) << other->LastError().toStdString();
        }
        return ok;
    };
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    // Restored before the ASSERT, so a failure cannot leave the wrapper on the client.
    client->OpenSQL = open;
    ASSERT_TRUE(taken);
    EXPECT_EQ(w->SummaryValue(QStringLiteral("合计张数")), QStringLiteral("1"));
    // The mismatch turns the button off and asks for a new calculation.
    EXPECT_FALSE(w->btnSettle->isEnabled());
    EXPECT_EQ(hintText(), QStringLiteral("结账数据已变化，请重新计算"));
    EXPECT_FALSE(w->btnSettleClick());
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("0,0"));

    // The next calculation sees both rows and settles them under one id.
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    EXPECT_EQ(w->SummaryValue(QStringLiteral("合计张数")), QStringLiteral("2"));
    ASSERT_TRUE(w->btnSettleClick()) << hintText().toStdString();
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("%1,%1").arg(w->m_sCheckoutid));
}

TEST_P(CashierKinds, FailingStatementLeavesEveryRowUnchanged)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 4);
    taking(kind, 1326700 + kind * 10 + 1, payer, QStringLiteral("2026-12-11 08:00:00"),
           QStringLiteral("12"));
    auto w = openSettle(kind);
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    {
        // Each statement holding the kind's update text fails while fault lives; the braces end
        // its life before the retry.
        qeltest::StatementFault fault(*server,
                                      kind == 1 ? QStringLiteral("update t_cli_receipt")
                                                : QStringLiteral("update t_cli_patient_payment"));
        EXPECT_FALSE(w->btnSettleClick());
        // A single failed statement is enough to stop the settlement.
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("0"));
    EXPECT_EQ(
        scalar(
            QStringLiteral("select count(*) from t_cli_recipe_jz where payerid = %1").arg(payer)),
        QStringLiteral("0"));
    // The rolled-back settlement leaves the button on, so the same summary can be tried again.
    EXPECT_TRUE(w->btnSettle->isEnabled());
    // The user tries again: it goes through.
    EXPECT_TRUE(w->btnSettleClick()) << hintText().toStdString();
}

TEST_P(CashierKinds, DoubleClickSettlesOnceAndTheVoucherPrintsToPdf)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 5);
    taking(kind, 1326800 + kind * 10 + 1, payer, QStringLiteral("2026-12-12 08:00:00"),
           QStringLiteral("66.5"));
    auto w = openSettle(kind);
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    // A double click followed by a click presses the button several times, yet only one settlement
    // row may result.
    QTest::mouseDClick(w->btnSettle, Qt::LeftButton);
    QTest::mouseClick(w->btnSettle, Qt::LeftButton);
    settle();
    EXPECT_EQ(
        scalar(
            QStringLiteral("select count(*) from t_cli_recipe_jz where payerid = %1").arg(payer)),
        QStringLiteral("1"))
        << hintText().toStdString();
    ASSERT_FALSE(w->m_sCheckoutid.isEmpty());

    const QString pdf = qeltest::tempDir() + QStringLiteral("/voucher%1.pdf").arg(kind);
    QFile::remove(pdf);
    // The report is written to a PDF file instead of a printer, and pdftotext, found on PATH,
    // turns it back into text so the code can be found.
    TfQelPrint *print = GetPrintStyleForm();
    print->m_appPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    print->OnPrintReport = [&](TfrxReport &report, const QString &, bool, QString *error) {
        return report.ExportToPdf(pdf, error);
    };
    w->mniP->trigger();
    settle();
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString code =
        scalar(QStringLiteral("select code from t_cli_recipe_jz where id = ") + w->m_sCheckoutid);
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(code))
        << code.toStdString();
}

TEST_P(CashierKinds, NoPayerShowsTheSummaryWithTheNoteAndNeverSettles)
{
    const int kind = GetParam();
    auto w = openSettle(kind);
    // Payer 0 still gets a summary, but settling and checking are off and the report shows only
    // the note in m_OptMemo.
    calc(w.get(), 0, QStringLiteral("2026-12-15 09:00:00"));
    EXPECT_FALSE(w->btnSettle->isEnabled());
    EXPECT_FALSE(w->btnCheck->isEnabled());
    ASSERT_NE(w->m_jzDS, nullptr);
    ASSERT_FALSE(w->m_OptMemo.isEmpty());
    EXPECT_EQ(reportTexts(w.get(), QStringLiteral("Memo")), QStringList{w->m_OptMemo});
    EXPECT_FALSE(w->btnSettleClick());

    // A payer with takings: the note is left out.
    const qint64 payer = payerOf(kind, 6);
    taking(kind, 1326900 + kind * 10 + 1, payer, QStringLiteral("2026-12-12 08:00:00"),
           QStringLiteral("5"));
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    EXPECT_TRUE(w->btnSettle->isEnabled());
    // The F2 memo shows the count of the single taking.
    EXPECT_EQ(reportTexts(w.get(), QStringLiteral("F2")),
              QStringList{QStringLiteral("合计张数：1")});
    EXPECT_FALSE(reportTexts(w.get(), QStringLiteral("Memo")).contains(w->m_OptMemo));
}

TEST_P(CashierKinds, OnlyTheLatestSettlementOfTheKindIsReversed)
{
    const int kind = GetParam();
    // The other kind is 2 for receipts and 1 for the payment kinds, so its settlement sits in
    // another window's list.
    const int other = kind == 1 ? 2 : 1;
    const qint64 payer = payerOf(kind, 7);
    const qint64 t = 1327000 + kind * 100;
    taking(kind, t + 1, payer, QStringLiteral("2026-12-01 08:00:00"), QStringLiteral("10"));
    taking(kind, t + 2, payer, QStringLiteral("2026-12-02 08:00:00"), QStringLiteral("20"));
    taking(other, t + 3, payer, QStringLiteral("2026-12-03 08:00:00"), QStringLiteral("30"));
    settlement(kind, t + 51, payer, QStringLiteral("2026-12-01 18:00:00"), {t + 1});
    settlement(kind, t + 52, payer, QStringLiteral("2026-12-02 18:00:00"), {t + 2});
    // A later settlement of another kind does not make the kind's latest older.
    settlement(other, t + 53, payer, QStringLiteral("2026-12-03 18:00:00"), {t + 3});

    auto w = openQuery(kind, payer);
    // The payer's two settlements of this kind are listed; t+53 belongs to the other kind.
    ASSERT_EQ(w->SG->RowCount() - w->SG->FixedRows(), 2);
    clickRow(w->SG, rowOf(w.get(), t + 51));
    // t+51 is older than t+52, so reversing it is refused and nothing changes.
    EXPECT_FALSE(w->btnAntiChenkClick());
    EXPECT_EQ(hintText(), QStringLiteral("请选择最后一次结账单进行反结账！"));
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("%1,%2").arg(t + 51).arg(t + 52));

    clickRow(w->SG, rowOf(w.get(), t + 52));
    // Emptied so that it holds only the question asked before reversing.
    boxes.clear();
    EXPECT_TRUE(w->btnAntiChenkClick()) << hintText().toStdString();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否反结账单号为：【JZ%1】").arg(t + 52)});
    EXPECT_EQ(hintText(), QStringLiteral("反结账成功！"));
    // The reversal's log row is found by the settlement id in dblog; its message starts with the
    // query window's caption.
    EXPECT_EQ(
        scalar(QStringLiteral("select message from T_Sys_Opt_Log where dblog = '%1'").arg(t + 52)),
        CliJzKindFor(queryId(kind)).caption + QStringLiteral(":反结账成功"));
    // t+52's taking is unstamped and its settlement row deleted, while t+51 and the other kind's
    // t+53 remain.
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("%1,0").arg(t + 51));
    EXPECT_EQ(cells(QStringLiteral("select id from t_cli_recipe_jz where payerid = %1 order by id")
                        .arg(payer)),
              QStringLiteral("%1,%2").arg(t + 51).arg(t + 53));
    // The list no longer shows the reversed settlement.
    EXPECT_EQ(w->SG->RowCount() - w->SG->FixedRows(), 1);
    // Now the older one is the latest.
    clickRow(w->SG, rowOf(w.get(), t + 51));
    EXPECT_TRUE(w->btnAntiChenkClick());
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("0,0"));
}

TEST_P(CashierKinds, SecondClientReversingTheSameSettlementIsRefused)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 8);
    const qint64 t = 1327500 + kind * 100;
    taking(kind, t + 1, payer, QStringLiteral("2026-12-01 08:00:00"), QStringLiteral("10"));
    taking(kind, t + 2, payer, QStringLiteral("2026-12-02 08:00:00"), QStringLiteral("20"));
    settlement(kind, t + 51, payer, QStringLiteral("2026-12-01 18:00:00"), {t + 1});
    settlement(kind, t + 52, payer, QStringLiteral("2026-12-02 18:00:00"), {t + 2});
    auto one = openQuery(kind, payer);
    auto two = openQuery(kind, payer);
    clickRow(one->SG, rowOf(one.get(), t + 52));
    clickRow(two->SG, rowOf(two.get(), t + 52));
    // The first client reverses it after the second has checked it is the latest.
    two->OnBeforeTrans = [&] { EXPECT_TRUE(one->btnAntiChenkClick()); };
    // Inside two's reversal, after two has checked that t+52 is the latest, one reverses t+52. two
    // then finds it gone and refuses with the latest-only hint instead of reversing t+51.
    EXPECT_FALSE(two->btnAntiChenkClick());
    EXPECT_TRUE(hintText().contains(QStringLiteral("请选择最后一次结账单进行反结账！")))
        << hintText().toStdString();
    // The older settlement was not undone in its place.
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("%1,0").arg(t + 51));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from t_cli_recipe_jz where id = %1").arg(t + 51)),
        QStringLiteral("1"));
}

TEST_P(CashierKinds, FailingReversalLeavesEveryRowUnchanged)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 9);
    const qint64 t = 1328000 + kind * 100;
    taking(kind, t + 1, payer, QStringLiteral("2026-12-01 08:00:00"), QStringLiteral("10"));
    settlement(kind, t + 51, payer, QStringLiteral("2026-12-01 18:00:00"), {t + 1});
    auto w = openQuery(kind, payer);
    clickRow(w->SG, rowOf(w.get(), t + 51));
    {
        // The last statement fails after the takings were already unstamped.
        qeltest::StatementFault fault(*server, QStringLiteral("t_Cli_recipe_jz where id"));
        // The fault matches the delete of the settlement row; the earlier unstamping of the taking
        // is rolled back with it.
        EXPECT_FALSE(w->btnAntiChenkClick());
        EXPECT_EQ(fault.hits(), 1);
    }
    // The taking keeps its stamp and the settlement row is still there.
    EXPECT_EQ(stamps(kind, payer), QString::number(t + 51));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from t_cli_recipe_jz where id = %1").arg(t + 51)),
        QStringLiteral("1"));
    // The user tries again: it goes through.
    ASSERT_GE(rowOf(w.get(), t + 51), 0);
    clickRow(w->SG, rowOf(w.get(), t + 51));
    EXPECT_TRUE(w->btnAntiChenkClick());
    EXPECT_EQ(stamps(kind, payer), QStringLiteral("0"));
}

TEST_P(CashierKinds, ReconciliationsAndTheQueryWindowsVoucherPrintToPdf)
{
    const int kind = GetParam();
    const qint64 payer = payerOf(kind, 10);
    const qint64 t = 1328500 + kind * 100;
    taking(kind, t + 1, payer, QStringLiteral("2026-12-05 08:00:00"), QStringLiteral("21.5"));
    // The print dialog goes away after printing directly: each print gets a new one.
    auto printed = [&](QAction *item, const QString &name) {
        // Each name and kind writes its own file, removed first so that an old file cannot pass
        // the exists check.
        const QString pdf = qeltest::tempDir() + QStringLiteral("/%1%2.pdf").arg(name).arg(kind);
        QFile::remove(pdf);
        TfQelPrint *print = GetPrintStyleForm();
        print->m_appPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        print->OnPrintReport = [pdf](TfrxReport &report, const QString &, bool, QString *error) {
            return report.ExportToPdf(pdf, error);
        };
        item->trigger();
        settle();
        EXPECT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(30000));
        return QString::fromUtf8(text.readAllStandardOutput());
    };
    // The taking's code is 'R' or 'P' followed by its id, as takingSql writes it.
    const QString taken = (kind == 1 ? QStringLiteral("R%1") : QStringLiteral("P%1")).arg(t + 1);

    // The settlement window reconciles the summary's period before settling.
    auto desk = openSettle(kind);
    calc(desk.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    // The reconciliation printed before settling lists the taking.
    EXPECT_TRUE(printed(desk->nCheckPrint, QStringLiteral("deskcheck")).contains(taken))
        << taken.toStdString();
    ASSERT_TRUE(desk->btnSettleClick()) << hintText().toStdString();
    const QString id = desk->m_sCheckoutid;

    // The query window prints the chosen settlement's voucher and reconciliation.
    auto w = openQuery(kind, payer);
    const int row = rowOf(w.get(), id.toLongLong());
    ASSERT_GE(row, 0);
    clickRow(w->SG, row);
    const QString code =
        scalar(QStringLiteral("select code from t_cli_recipe_jz where id = ") + id);
    // In the query window, nCheckPrint prints the voucher with the settlement's code and nPrint
    // the reconciliation with the taking's code.
    EXPECT_TRUE(printed(w->nCheckPrint, QStringLiteral("rowvoucher")).contains(code))
        << code.toStdString();
    EXPECT_TRUE(printed(w->nPrint, QStringLiteral("rowcheck")).contains(taken))
        << taken.toStdString();
}

TEST_P(CashierKinds, QueryListFollowsKindPayerAndDates)
{
    const int kind = GetParam();
    // The other kind is 2 for kind 3 and 3 otherwise.
    const int other = kind == 3 ? 2 : 3;
    const qint64 payer = payerOf(kind, 11);
    const qint64 t = 1329000 + kind * 100;
    // Each kind's settlements in its own ten days of November.
    auto day = [kind](int d) {
        // Kind 1 gets 2026-11-01 to 09, kind 2 2026-11-11 to 19 and kind 3 2026-11-21 to 29, so
        // the kinds' date ranges never overlap.
        return QStringLiteral("2026-11-%1 18:00:00")
            .arg(kind * 10 - 10 + d, 2, 10, QLatin1Char('0'));
    };
    // t+51 is this payer's, t+52 another test's payer's, t+53 this payer's in the other kind, and
    // t+54 belongs to payer 3.
    settlement(kind, t + 51, payer, day(1), {});
    settlement(kind, t + 52, payerOf(kind, 12), day(2), {});
    settlement(other, t + 53, payer, day(3), {});
    settlement(kind, t + 54, 3, day(4), {});
    auto listed = [](TfCliReceiptjzView *w) {
        QStringList ids;
        for (int r = w->SG->FixedRows(); r < w->SG->RowCount(); ++r)
            if (!w->SG->GetValue(QStringLiteral("ID"), QString(), r).isEmpty())
                ids << w->SG->GetValue(QStringLiteral("ID"), QString(), r);
        return ids;
    };
    auto w = openQuery(kind, payer);
    // The payer filter leaves only t+51.
    EXPECT_EQ(listed(w.get()), QStringList{QString::number(t + 51)});

    // Without a payer every payer's settlements of the kind in the range are listed.
    w->edtUser->InitValue(QString(), QString());
    TDateTime s = 0, e = 0;
    // left(10) drops the time, so the range runs from midnight of day(2) to 18:00 of day(9). That
    // takes in t+52 and t+54 and leaves out t+51 on day(1).
    ASSERT_TRUE(TryStrToDateTime(day(2).left(10), s));
    ASSERT_TRUE(TryStrToDateTime(day(9), e));
    w->dtSDate->setDateTime(s);
    w->dtEDate->setDateTime(e);
    w->Refresh();
    EXPECT_EQ(listed(w.get()), (QStringList{QString::number(t + 52), QString::number(t + 54)}));

    // The demo user chosen in the lookup lists the demo user's settlements at once.
    activate(w.get());
    w->edtUser->setFocus();
    typeText(w->edtUser, QStringLiteral("演示"));
    // The search timer is fired so the lookup runs without waiting.
    w->edtUser->SearchTimer().Fire();
    settle();
    ASSERT_TRUE(w->edtUser->QelDropVisible());
    QTest::keyClick(w->edtUser, Qt::Key_Return);
    settle();
    // Choosing the demo user, payer 3 as the payer lookup test shows, lists t+54 at once without
    // Refresh.
    EXPECT_EQ(listed(w.get()), QStringList{QString::number(t + 54)});
}

INSTANTIATE_TEST_SUITE_P(Kinds, CashierKinds, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Gives parameters 1, 2 and 3 their names in the test output.
                             return info.param == 1   ? std::string("Outpatient")
                                    : info.param == 2 ? std::string("Deposit")
                                                      : std::string("Member");
                         });

TEST_F(Cashier, PendingVoidsRefuseOutpatientSettlement)
{
    const qint64 payer = 1326991;
    taking(1, 1326981, payer, QStringLiteral("2026-11-05 08:00:00"), QStringLiteral("10"));
    // A detail row in state 3 pointing at the receipt through rtid holds up the outpatient
    // settlement.
    ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_recipe_detail(id, recipeid, rtid, state) "
                                    "values(1326982, 1, 1326981, 3)")));
    auto w = openSettle(1);
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    EXPECT_FALSE(w->btnSettleClick());
    EXPECT_EQ(hintText(), QStringLiteral("有待作废处方无法结账"));
    EXPECT_EQ(stamps(1, payer), QStringLiteral("0"));
    // Setting the state to 0 lifts the hold, and the same summary then settles without a new
    // calculation.
    ASSERT_TRUE(
        exec(QStringLiteral("update t_cli_recipe_detail set state = 0 where id = 1326982")));
    EXPECT_TRUE(w->btnSettleClick()) << hintText().toStdString();
}

// Voids waiting on another cashier's receipts do not hold up this cashier's hand-over.
TEST_F(Cashier, PendingVoidsOfAnotherCashierDoNotRefuse)
{
    const qint64 payer = 1326993, otherPayer = 1326994;
    taking(1, 1326983, payer, QStringLiteral("2026-11-05 08:00:00"), QStringLiteral("10"));
    taking(1, 1326984, otherPayer, QStringLiteral("2026-11-05 08:10:00"), QStringLiteral("10"));
    // A detail row in state 4 on the other cashier's receipt.
    ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_recipe_detail(id, recipeid, rtid, state) "
                                    "values(1326985, 1, 1326984, 4)")));
    auto w = openSettle(1);
    calc(w.get(), payer, QStringLiteral("2026-12-15 09:00:00"));
    EXPECT_TRUE(w->btnSettleClick()) << hintText().toStdString();
    // Only this payer's receipt is stamped.
    EXPECT_EQ(stamps(1, payer), w->m_sCheckoutid);
}

TEST_F(Cashier, DefaultCutOffFollowsCodeClass120)
{
    // A non-zero name: the server's date at the time of day in value; an unreadable time
    // falls back to the server's time (name 0, the demo's, keeps the server's time).
    struct Restore {
        std::function<void()> run;
        // The destructor puts the demo's code row back even when an ASSERT leaves the test early.
        ~Restore() { run(); }
    } restore{[this] {
        exec(QStringLiteral("update T_Bas_code_detail set name = '0', value = '18:00:00' "
                            "where classid = 120 and code = '1'"));
    }};
    const struct {
        const char *name;
        const char *value;
        const char *cutOff;
    } cases[] = {
        {"1", "18:00:00", "2026-12-15 18:00:00"},
        {"1", "6:30", "2026-12-15 06:30:00"},
        {"1", "晚上", "2026-12-15 10:00:00"},
    };
    // Each case opens a new window, which takes its default cut-off when it opens. 18:00:00 and
    // 6:30 give those times on the server's date, while text that is no time gives the server's
    // 10:00:00.
    for (const auto &c : cases) {
        ASSERT_TRUE(exec(QStringLiteral("update T_Bas_code_detail set name = '%1', value = '%2' "
                                        "where classid = 120 and code = '1'")
                             .arg(QString::fromUtf8(c.name), QString::fromUtf8(c.value))));
        auto w = openSettle(1);
        // nn in this format is minutes.
        EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), w->dtSDate->DateTime()),
                  QString::fromUtf8(c.cutOff))
            << c.name << " " << c.value;
    }
}

TEST_F(Cashier, PayerLookupTakesTypedTextAsAValue)
{
    auto w = openSettle(2);
    sent.clear();
    w->edtUser->clear();
    activate(w.get());
    w->edtUser->setFocus();
    typeText(w->edtUser, QStringLiteral("演' or '1'='1"));
    w->edtUser->SearchTimer().Fire();
    settle();
    // Only the user searches are kept, matched without regard to case; the last of them is the
    // typed text's.
    const QStringList searches = sent.filter(QStringLiteral("v_sys_User"), Qt::CaseInsensitive);
    ASSERT_FALSE(searches.isEmpty());
    // Each quote is doubled inside the LIKE pattern, so the typed text stays one value.
    EXPECT_TRUE(searches.last().contains(QStringLiteral("'%演'' or ''1''=''1%'")))
        << searches.last().toStdString();
    // No user's name or code holds the text: nothing is offered.
    EXPECT_FALSE(w->edtUser->QelDropVisible() && w->edtUser->DataSet()->RecordCount() > 0);

    // The demo user found by name and taken with Enter is the payer of the next calculation.
    w->edtUser->clear();
    activate(w.get());
    w->edtUser->setFocus();
    typeText(w->edtUser, QStringLiteral("演示"));
    w->edtUser->SearchTimer().Fire();
    settle();
    ASSERT_TRUE(w->edtUser->QelDropVisible());
    QTest::keyClick(w->edtUser, Qt::Key_Return);
    settle();
    // The demo user's code 3 becomes the payer, and the summary's userid shows it.
    EXPECT_EQ(w->edtUser->QelValue(), QStringLiteral("3"));
    QTest::mouseClick(w->btnCalc, Qt::LeftButton);
    settle();
    EXPECT_EQ(w->SummaryValue(QStringLiteral("userid")), QStringLiteral("3"));
}

TEST_F(Cashier, WindowsOpenFromTheTableByPrivilege)
{
    // Fills the window table before the look-ups below, each privilege id giving a window class
    // and caption.
    RegisterCliReceiptjzWindows();
    const struct {
        qint64 id;
        const char *cls;
        const char *caption;
    } cases[] = {
        {80311000, "TfCliReceiptjz", "门诊结账"},
        {80412000, "TfCliReceiptjz", "住院押金结账"},
        {80150016, "TfCliReceiptjz", "会员结账"},
        {80311010, "TfCliReceiptjzView", "门诊结账查询"},
        {80412100, "TfCliReceiptjzView", "押金结账查询"},
        {80150017, "TfCliReceiptjzView", "会员结账查询"},
    };
    for (const auto &c : cases) {
        bool found = false;
        // The form is owned here and deleted at the end of each round.
        std::unique_ptr<TQelForm> form(FindForm(QString(), 0, found, c.id));
        ASSERT_TRUE(form) << c.id;
        EXPECT_EQ(form->metaObject()->className(),
                  QStringLiteral("qel::startup::") + QLatin1String(c.cls));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
    }
    // The query window's rights follow its kind.
    TfCliReceiptjzView view;
    ASSERT_TRUE(view.initFm(0, QString(), 80412100));
    // For query window 80412100, reversing needs privilege 80412102 and checking needs 80412101.
    EXPECT_EQ(view.act_AntiCheck->RequiredPrivilege(), 80412102);
    EXPECT_EQ(view.act_Check->RequiredPrivilege(), 80412101);
}

} // namespace
