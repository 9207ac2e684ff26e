// The deposit list and the pay-type change on the stand-in server, driven as a cashier: the
// red warning at the fen, the one-shot card search, the three print kinds with the dunning
// stamp, and a receipt's pay types re-split, refused when it is settled, old, inexact or
// settled while the dialog was open. The stay's balance identity is checked after every
// write.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/shared/baseforms/adv_query.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/timer.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace qelbillingtest;
using qel::inpatient::DepositPrintRequest;

namespace
{

// Fixture whose test receipts all carry codes beginning with T93, so clean() removes exactly what
// the tests inserted. It also clears every stay's dpPrintTime, which the print test counts across
// the whole table.
class DepositViewTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // A base that failed to set up leaves nothing to clean, so the step is skipped.
        if (HasFatalFailure())
            return;
        clean();
    }
    void TearDown() override
    {
        clean();
        ModuleWindowTest::TearDown();
    }
    void clean()
    {
        exec(QStringLiteral("delete from t_cli_patient_payment where code like 'T93%'"));
        exec(QStringLiteral("update T_Ihp_Inhospital set dpPrintTime = null"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    std::unique_ptr<TfDepositVeiw> openList()
    {
        auto w = std::make_unique<TfDepositVeiw>();
        // Print requests are collected in prints instead of being printed. Returning true reports
        // each print as done.
        w->OnPrint = [this](const DepositPrintRequest &r) {
            prints << r;
            return true;
        };
        show(w.get());
        return w;
    }
    // A receipt of stay 9001: rows "id:payflag:amount", dated daysAgo days back.
    void receipt(const QString &code, const QList<QPair<int, QPair<const char *, const char *>>> &rows,
                 int daysAgo = 0, int type = 0)
    {
        // All rows of one receipt share the code and a single timestamp set daysAgo days back.
        // They are unsettled (checkoutid 0) and are deposits unless type is 1. The args fill %1 to
        // %6 in order, so {93411, {"1", "100"}} becomes id 93411, payflag 1 and amount 100.
        const QString when =
            QDateTime::currentDateTime().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (const auto &[id, pay] : rows)
            ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_patient_payment(id, patientid, sflag, "
                                            "code, type, payflag, amount, checkoutid, opterid, "
                                            "optdate, inid) values (%1, '7001', 1, '%2', %3, '%4', "
                                            "%5, 0, '1', '%6', 9001)")
                                 .arg(id)
                                 .arg(code)
                                 .arg(type)
                                 .arg(QString::fromLatin1(pay.first), QString::fromLatin1(pay.second),
                                      when)));
        // The account procedure runs once, after the whole receipt is in.
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    // The receipt's rows as "id:payflag:amount" by pay flag.
    QString rows(const QString &code)
    {
        TADOQuery q;
        // Ids are listed so a test can tell a kept row from a new one. The order is by payflag as
        // text: "1" before "101" before "7".
        const QString sql = QStringLiteral("select id, payflag, cast(amount as varchar(20)) amount from "
                                           "t_cli_patient_payment where code = '") +
                            code + QStringLiteral("' order by payflag");
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false));
        QStringList out;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("id"))->AsString() + QLatin1Char(':') +
                       q.FieldByName(QStringLiteral("payflag"))->AsString() + QLatin1Char(':') +
                       q.FieldByName(QStringLiteral("amount"))->AsString();
        return out.join(QLatin1Char(','));
    }
    ::testing::AssertionResult balanced()
    {
        return StayBalanceHolds([this](const QString &sql) { return scalar(sql); }, 9001);
    }
    // The row of pay flag code in the change dialog.
    static int payRow(TfDepositPayModify *d, const char *code)
    {
        // Callers treat any row above 0 as a found pay type.
        return d->SG->FindRow(QStringLiteral("payFlag"), QString::fromLatin1(code));
    }
    // Types the new amount of a pay type as the cashier does: a click on the cell, the text,
    // Enter.
    void typeNew(TfDepositPayModify *d, const char *code, const QString &text)
    {
        activate(d);
        const int r = payRow(d, code);
        ASSERT_GT(r, 0) << code;
        // The new-amount column is the only one typed into. Enter in the previous row may already
        // have put focus on an editor of this cell, and the check below then skips the clicks.
        const int c = d->m_iNewAmtCol;
        QWidget *open = QApplication::focusWidget();
        // Enter in the row above may already have opened this cell's editor.
        if (!(open && open != d->SG && d->SG->isAncestorOf(open) && d->SG->Row() == r &&
              d->SG->Col() == c)) {
            QTest::mouseClick(d->SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                              d->SG->CellRect(c, r).center());
            if (QApplication::focusWidget() == d->SG) // selected: a second click edits
                QTest::mouseClick(d->SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  d->SG->CellRect(c, r).center());
        }
        QWidget *editor = QApplication::focusWidget();
        // Focus must have left the grid for an editor; if it is still on the grid, the cell did
        // not open for editing.
        ASSERT_NE(editor, d->SG) << code;
        ASSERT_NE(editor, nullptr);
        // Select all followed by Delete clears the old amount, so the typed text replaces it
        // rather than being added to it.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        typeText(editor, text);
        // Return commits the amount and may open the next row's editor, which the next call allows
        // for.
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Filled by OnPrint in the order the view asks for prints.
    QList<DepositPrintRequest> prints;
};

TEST_F(DepositViewTest, UsableBelowTheAlertByOneFenIsRedEqualIsNot)
{
    const QString usable = scalar(QStringLiteral("select cast(useamt as varchar(20)) from "
                                                 "T_Ihp_Inhospital where id = 9001"));
    // With the alert equal to usable, the cell has no red in it.
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Inhospital set alertamt = ") + usable +
                     QStringLiteral(" where id = 9001")));
    auto w = openList();
    const int row = w->SGIhp->FindRow(QStringLiteral("id"), QStringLiteral("9001"));
    ASSERT_GT(row, 0);
    const int col = w->SGIhp->GetFieldCol(QStringLiteral("usableamt"));
    const QRect cellRect = w->SGIhp->CellRect(col, row);
    EXPECT_EQ(redPixels(w->SGIhp->viewport()->grab().toImage(), cellRect), 0);

    Currency alert;
    ASSERT_TRUE(Currency::tryParse(usable, alert));
    // Currency raw 100 is the one fen in the test's name, so the alert now sits one fen above
    // usable and the cell must turn red.
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Inhospital set alertamt = ") +
                     (alert + Currency::fromRaw(100)).toString() + QStringLiteral(" where id = 9001")));
    w->act_Refresh->trigger();
    // The refresh must keep the stay on the same row, so the cell rectangle taken earlier still
    // frames it.
    ASSERT_EQ(w->SGIhp->FindRow(QStringLiteral("id"), QStringLiteral("9001")), row);
    EXPECT_GT(redPixels(w->SGIhp->viewport()->grab().toImage(), cellRect), 0);
    // clean() does not touch alertamt, so the test puts it back itself.
    exec(QStringLiteral("update T_Ihp_Inhospital set alertamt = 500 where id = 9001"));
}

// The stay's records under the list: a refund is drawn red in its type cell, a deposit is not.
TEST_F(DepositViewTest, RefundRecordsAreRed)
{
    // One deposit receipt of 300 and one refund receipt of -100 with type 1.
    receipt(QStringLiteral("T93D1"), {{93481, {"1", "300"}}});
    receipt(QStringLiteral("T93D2"), {{93482, {"1", "-100"}}}, 0, 1);
    auto w = openList();
    const int stay = w->SGIhp->FindRow(QStringLiteral("id"), QStringLiteral("9001"));
    ASSERT_GT(stay, 0);
    // Clicking the stay loads its records into SGCharge.
    clickRow(w->SGIhp, stay);
    TkivInputGrid *g = w->SGCharge;
    const int refund = g->FindRow(QStringLiteral("code"), QStringLiteral("T93D2"));
    const int deposit = g->FindRow(QStringLiteral("code"), QStringLiteral("T93D1"));
    ASSERT_GT(refund, 0);
    ASSERT_GT(deposit, 0);
    // The refund shows its type name. Only its type cell has red in it.
    EXPECT_EQ(g->GetValue(QStringLiteral("type"), QString(), refund), QStringLiteral("住院退款"));
    const int col = g->GetFieldCol(QStringLiteral("type"));
    const QImage picture = g->viewport()->grab().toImage();
    EXPECT_GT(redPixels(picture, g->CellRect(col, refund)), 0);
    EXPECT_EQ(redPixels(picture, g->CellRect(col, deposit)), 0);
}

// The deposit list's patient panel (the register's stay summary) shows the account's usable
// deposit: the demo's charged stay took 1500 and was charged 147.
TEST_F(DepositViewTest, PatientPanelsShowDepositsLessCharges)
{
    const QString stay = QStringLiteral("1100201");
    // 1500 taken less 147 charged leaves 1353, the amount the panel must show.
    ASSERT_EQ(scalar(QStringLiteral("select cast(inamt - feeamt as varchar(20)) from "
                                    "T_Ihp_Inhospital where id = ") +
                     stay),
              QStringLiteral("1353.00"));

    auto list = openList();
    const int row = list->SGIhp->FindRow(QStringLiteral("id"), stay);
    ASSERT_GT(row, 0);
    clickRow(list->SGIhp, row);
    EXPECT_EQ(list->dG->QelDataSet().getValue(QStringLiteral("可用押金")).toDouble(), 1353.0);
}

TEST_F(DepositViewTest, ACardReadFiltersTheNextListOnce)
{
    auto w = openList();
    // The full count, taken before the card read for comparison.
    const int all = w->SGIhp->GetUseRowCount();
    ASSERT_GT(all, 2);
    // The read returns patient 7002 and card JZ0002 without touching a reader.
    w->OnReadCard = [](QString &patient, QString &card) {
        patient = QStringLiteral("7002");
        card = QStringLiteral("JZ0002");
        return true;
    };
    w->ac_ReadCard->trigger();
    ASSERT_GE(w->SGIhp->GetUseRowCount(), 2);
    // Every listed stay must belong to patient 7002.
    for (int r = w->SGIhp->FixedRows(); r < w->SGIhp->GetUseRowCount(); ++r)
        EXPECT_EQ(scalar(QStringLiteral("select patientid from T_Ihp_Inhospital where id = ") +
                         w->SGIhp->GetValue(QStringLiteral("id"), QString(), r)),
                  QStringLiteral("7002"));
    EXPECT_LT(w->SGIhp->GetUseRowCount(), all);
    // A plain refresh lists everything again, so the card filter held for one listing only.
    w->act_Refresh->trigger();
    EXPECT_EQ(w->SGIhp->GetUseRowCount(), all);
}

TEST_F(DepositViewTest, OnlyThePushOfStayChangesRefreshesTheList)
{
    auto w = openList();
    QString pending;
    // The previous handler is kept, takes every message other than the type 3 "Ihp" query, and is
    // restored at the end.
    auto previous = session->OnSendFormMess;
    session->OnSendFormMess = [&](QObject *s, TQelfmMess &m) {
        // The view asks with a type 3 message named "Ihp" and reads the pushed code from sOut.
        if (m.iMessType == 3 && m.sValue == QLatin1String("Ihp")) {
            m.sOut = pending;
            return 1;
        }
        return previous ? previous(s, m) : 0;
    };
    TQelfmMess mess;
    mess.iMessType = 3;
    // Only push 8040101 makes the view run its list query, which is recognised by the usableamt
    // column in the SQL it sends.
    for (const char *push : {"8040202", "8040101"}) {
        pending = QString::fromLatin1(push);
        sent.clear();
        w->GetFmMess(nullptr, mess);
        EXPECT_EQ(sent.filter(QStringLiteral("i.useamt usableamt")).size() > 0,
                  pending == QLatin1String("8040101"))
            << push;
    }
    session->OnSendFormMess = previous;
}

TEST_F(DepositViewTest, ParameterThirtySixDecidesWhetherTheSearchBoxSearchesWhileTyping)
{
    // The digits of stay 9001's number find it in either box.
    QString incode = scalar(QStringLiteral("select incode from T_Ihp_Inhospital where id = 9001"));
    // Keeps only the digits, since the card-style box accepts nothing else.
    incode.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    ASSERT_GE(incode.size(), 4);
    // The parameter is changed in the session's map, then restored or removed at the end.
    auto &params = GetAppPara()->m_ParamMap;
    const QString key = QStringLiteral("Param_36");
    const QString before = params.getValue(key);
    for (const bool typeAhead : {true, false}) {
        SCOPED_TRACE(typeAhead);
        // "I:1" gives the type-ahead box and "I:0" the card box.
        params.setValue(key, typeAhead ? QStringLiteral("I:1") : QStringLiteral("I:0"));
        auto w = openList();
        const int all = w->SGIhp->GetUseRowCount();
        ASSERT_GT(all, 2);
        EXPECT_EQ(w->bteSearch->QelEditStyle(), typeAhead ? esDefault : esCard);
        w->bteSearch->setFocus();
        // A card box takes digits only.
        QTest::keyClicks(w->bteSearch, QStringLiteral("x") + incode);
        EXPECT_EQ(w->bteSearch->text(), typeAhead ? QStringLiteral("x") + incode : incode);
        if (typeAhead) {
            // Home and Delete drop the leading x, so both boxes then hold the same digits.
            QTest::keyClick(w->bteSearch, Qt::Key_Home);
            QTest::keyClick(w->bteSearch, Qt::Key_Delete);
        }
        // Fires the search timer as if the pause after typing had passed.
        w->bteSearch->SearchTimer().Fire();
        // While typing only the type-ahead box searches; Enter searches either.
        EXPECT_EQ(w->SGIhp->GetUseRowCount() < all, typeAhead);
        QTest::keyClick(w->bteSearch, Qt::Key_Return);
        ASSERT_LT(w->SGIhp->GetUseRowCount(), all);
        EXPECT_GT(w->SGIhp->FindRow(QStringLiteral("id"), QStringLiteral("9001")), 0);
        // Focus stays in the box after the search.
        EXPECT_TRUE(w->bteSearch->hasFocus());
    }
    // A key that was absent before is removed rather than left set to "I:0".
    if (before.isEmpty())
        params.qelDelete(key);
    else
        params.setValue(key, before);
}

TEST_F(DepositViewTest, TheAdvancedQueryKeepsTheListsFilters)
{
    auto w = openList();
    w->chkWarnning->setChecked(true); // a filter the advanced query must keep
    int conditions = -1;
    bool searched = false;
    qelformtest::WhenShown<TfQelCondView> adv([&](TfQelCondView *v) {
        // Counted as the dialog opens; the 3 conditions include the list's warning filter.
        conditions = v->m_fQelPupCond->Conditions().Seq().size();
        // Searches and closes from inside the hook, so no dialog is left waiting for a person.
        searched = v->Search();
        v->close();
    });
    sent.clear();
    w->ac_AdvQuery->trigger();
    EXPECT_EQ(conditions, 3);
    EXPECT_TRUE(searched);
    // The warning filter compares usable deposit with the stay's alert. Where the stay's alert is
    // 0, nullif turns it into null and isnull then takes w.alertamt.
    EXPECT_GT(sent.filter(QStringLiteral("i.useamt < isnull(nullif(i.alertamt, 0), w.alertamt)")).size(), 0);
}

TEST_F(DepositViewTest, PrintKindsAndTheDunningStamp)
{
    // Two receipts: T93P1 with rows 93401 and 93402, and T93P2 with row 93403.
    receipt(QStringLiteral("T93P1"), {{93401, {"1", "60"}}, {93402, {"2", "40"}}});
    receipt(QStringLiteral("T93P2"), {{93403, {"1", "5"}}});
    auto w = openList();
    const int row = w->SGIhp->FindRow(QStringLiteral("id"), QStringLiteral("9001"));
    ASSERT_GT(row, 0);
    clickRow(w->SGIhp, row);
    ASSERT_EQ(w->m_sInid, QStringLiteral("9001"));
    const int rec = w->SGCharge->FindRow(QStringLiteral("id"), QStringLiteral("93402"));
    ASSERT_GT(rec, 0);
    // Selecting record 93402 picks its receipt, T93P1, for the receipt print.
    clickRow(w->SGCharge, rec);

    // The receipt: every row of its number, nothing stamped.
    ASSERT_TRUE(w->PrintKind(0, 2));
    // The first parameter holds the receipt's ids comma-separated; they are sorted before
    // comparing, since their order is not fixed.
    ASSERT_EQ(prints.size(), 1);
    EXPECT_EQ(prints[0].app, QStringLiteral("IhpDepositPrint1"));
    QStringList ids = prints[0].params.value(0).second.split(QLatin1Char(','));
    ids.sort();
    EXPECT_EQ(ids, QStringList({QStringLiteral("93401"), QStringLiteral("93402")}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital where dpPrintTime is not null")),
              QStringLiteral("0"));

    // A preview of the patient's note stamps nothing; printing it stamps that stay.
    ASSERT_TRUE(w->PrintKind(1, 1));
    // PrintKind(1, 1), just above, is the preview of the patient's note; it makes a request but
    // stamps no stay.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital where dpPrintTime is not null")),
              QStringLiteral("0"));
    // The kind chosen is remembered in the local IhpDepositViewPrintFlag, and act_Print prints
    // that kind.
    EXPECT_EQ(TqelParam::getLocalInhParam(QStringLiteral("IhpDepositViewPrintFlag")), QStringLiteral("1"));
    w->act_Print->trigger(); // the print button now prints that kind
    // Three requests: the receipt, the preview and this print.
    ASSERT_EQ(prints.size(), 3);
    EXPECT_EQ(prints[2].app, QStringLiteral("IhpChargeRecordPrint"));
    EXPECT_EQ(prints[2].params.value(0).second, QStringLiteral("9001"));
    // Exactly one stay is stamped, and it is 9001: a max(id) of 9001 times 10 plus a count of 1
    // gives 90011.
    EXPECT_EQ(scalar(QStringLiteral("select max(id) * 10 + count(*) from T_Ihp_Inhospital where dpPrintTime is not null")),
              QStringLiteral("90011"));
    // The list shows the stamp after its refresh.
    EXPECT_FALSE(w->SGIhp->GetValue(QStringLiteral("dpPrintTime"), QString(), row).isEmpty());

    // By query: every listed stay.
    ASSERT_TRUE(w->PrintKind(2, 2));
    EXPECT_EQ(prints.last().app, QStringLiteral("IhpDepositPatienPrint"));
    QStringList listed;
    for (int r = w->SGIhp->FixedRows(); r < w->SGIhp->GetUseRowCount(); ++r)
        listed << w->SGIhp->GetValue(QStringLiteral("id"), QString(), r);
    // Takes every listed stay id, comma-separated in list order.
    EXPECT_EQ(prints.last().params.value(0).second, listed.join(QLatin1Char(',')));
    ASSERT_GT(listed.size(), 1);
    // Every listed stay is stamped, and only those.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital where dpPrintTime is not "
                                    "null and id in (") +
                     listed.join(QLatin1Char(',')) + QLatin1Char(')')),
              QString::number(listed.size()));
    // The count over the whole table matches as well, so no unlisted stay was stamped.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital where dpPrintTime is not null")),
              QString::number(listed.size()));
    EXPECT_TRUE(balanced());
}

TEST_F(DepositViewTest, MovingCashToBankCardKeepsTheTotalAndTheOldIds)
{
    // A single cash row of 100 to split.
    receipt(QStringLiteral("T93M1"), {{93411, {"1", "100"}}});
    TfDepositPayModify d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("T93M1"), 0)) << hintText().toStdString();
    show(&d);
    // 50 on cash and 50 on pay type 2 keep the total at 100.00.
    typeNew(&d, "1", QStringLiteral("50"));
    typeNew(&d, "2", QStringLiteral("50"));
    EXPECT_EQ(d.edtTotal->text(), QStringLiteral("100.00"));
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    EXPECT_TRUE(d.m_isOK) << hintText().toStdString();
    const QString after = rows(QStringLiteral("T93M1"));

    // Ordered by payflag, cash comes first: it keeps id 93411 with 50, and the row for pay type 2
    // is new.
    EXPECT_TRUE(after.startsWith(QStringLiteral("93411:1:50.00,"))) << after.toStdString();
    EXPECT_TRUE(after.endsWith(QStringLiteral(":2:50.00"))) << after.toStdString();
    // The change leaves at least one type '9' entry in the stay's change log.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_Ihp_Inchange_Log where inid = 9001 and "
                                    "type = '9'")).toInt() > 0,
              true);
    EXPECT_TRUE(balanced());
}

TEST_F(DepositViewTest, ReceiptsThatCannotBeChangedAtOpening)
{
    // The first receipt is settled by giving its row a checkoutid. The second is dated 8 days
    // back, past the 7-day limit in the hint. T93XX was never inserted.
    receipt(QStringLiteral("T93S1"), {{93421, {"1", "100"}}});
    exec(QStringLiteral("update t_cli_patient_payment set checkoutid = 5 where id = 93421"));
    receipt(QStringLiteral("T93O1"), {{93422, {"1", "100"}}}, 8);
    const struct {
        const char *code, *hint;
    } cases[] = {
        {"T93S1", "该收据单己经结账,无法再更改"},
        {"T93O1", "不能修改超过【7天】的收据"},
        {"T93XX", "找不到可更改的收据单"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TfDepositPayModify d;
        // initFm itself refuses, before anything is shown.
        EXPECT_FALSE(d.initFm(1, QString::fromLatin1(c.code), 0));
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.hint))) << hintText().toStdString();
    }
    // These refusals were expected, so their errors are cleared.
    sessionErrors.clear();
}

TEST_F(DepositViewTest, AmountsThatDoNotSplitTheReceiptExactlyAreRefused)
{
    // 60 + 40.01 = 100.01 and 60 + 39.99 = 99.99, each one fen off the original 100. 110 and -10
    // do add up to 100, yet a negative part on a payment receipt is refused.
    const struct {
        const char *name, *cash, *card;
        const char *hint;
    } cases[] = {
        // Both round to a cent total of 100.01 or carry a third decimal: refused either way.
        {"third decimals", "33.335", "66.665", "付款金额最多两位小数"},
        {"a fen more", "60", "40.01", "原付款金额与新的付款金额不相等"},
        {"a fen less", "60", "39.99", "原付款金额与新的付款金额不相等"},
        {"negative on a payment", "110", "-10", "付款金额不能为负数"},
    };
    // One receipt serves every case, because each refused save must leave it exactly as it was
    // inserted.
    receipt(QStringLiteral("T93E1"), {{93431, {"1", "100"}}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfDepositPayModify d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("T93E1"), 0));
        show(&d);
        typeNew(&d, "1", QString::fromLatin1(c.cash));
        typeNew(&d, "2", QString::fromLatin1(c.card));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_FALSE(d.m_isOK);
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.hint))) << hintText().toStdString();
        // Each refusal leaves the single row of 100 untouched.
        EXPECT_EQ(rows(QStringLiteral("T93E1")), QStringLiteral("93431:1:100.00"));
    }
    sessionErrors.clear();

    // A refund receipt takes no positive amount.
    receipt(QStringLiteral("T93R1"), {{93432, {"1", "-100"}}}, 0, 1);
    // -150 + 50 = -100 matches the refund, but a positive part is refused on a refund receipt.
    TfDepositPayModify d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("T93R1"), 0));
    show(&d);
    typeNew(&d, "1", QStringLiteral("-150"));
    typeNew(&d, "2", QStringLiteral("50"));
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    EXPECT_FALSE(d.m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("付款金额不能为正数"))) << hintText().toStdString();
    EXPECT_EQ(rows(QStringLiteral("T93R1")), QStringLiteral("93432:1:-100.00"));
    EXPECT_TRUE(balanced());
    sessionErrors.clear();
}

TEST_F(DepositViewTest, MemberCardInsuranceAndScanCodePayTypesStayLocked)
{
    receipt(QStringLiteral("T93L1"), {{93441, {"1", "100"}}});
    // Adds pay types 4, 5 and 8 to code class 14 only where they are missing, so the grid lists a
    // row for each.
    for (const char *code : {"4", "5", "8"})
        exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value, memo, "
                            "orderno) select 14, '%1', '支付%1', '', '', 9 where not exists (select 1 "
                            "from T_Bas_code_detail where classid = 14 and code = '%1')")
                 .arg(QLatin1String(code)));
    for (bool insured : {false, true}) {
        SCOPED_TRACE(insured ? "insured" : "self-paying");
        // A t_yb_result row for the stay marks it as insured for this pass.
        exec(insured ? QStringLiteral("insert into t_yb_result(rrid, flag, state) values (9001, 1, 3)")
                     : QStringLiteral("delete from t_yb_result where rrid = 9001"));
        TfDepositPayModify d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("T93L1"), 0));
        // Only the new-amount column is checked per pay type; the original amount column is
        // checked at the end.
        const int col = d.m_iNewAmtCol;
        // Scan-code rows stay too: their money is at the service, a relabel would not move it.
        for (const auto &[code, editable] : QList<QPair<const char *, bool>>{{"1", true},
                                                                             {"2", true},
                                                                             {"3", false},
                                                                             {"4", !insured},
                                                                             {"5", !insured},
                                                                             {"8", false},
                                                                             {"101", false},
                                                                             {"102", false}}) {
            const int r = payRow(&d, code);
            ASSERT_GT(r, 0) << code;
            EXPECT_EQ(d.SG->CanEditCell(col, r, false), editable) << code;
        }
        // The original amount is not editable, even on the cash row.
        EXPECT_FALSE(d.SG->CanEditCell(d.SG->GetFieldCol(QStringLiteral("amount")), payRow(&d, "1"), false));
    }
    // Removes the insurance row so later tests see a self-paying stay.
    exec(QStringLiteral("delete from t_yb_result where rrid = 9001"));
    // Only the codes made above: the demo's own "支付宝" begins with the same word.
    exec(QStringLiteral("delete from T_Bas_code_detail where classid = 14 and name in ('支付4', "
                        "'支付5', '支付8')"));
}

// The scan-code rows are locked in the grid; should a new amount reach them all the same, the
// server refuses a save that changes their kind or amount and the receipt stays as it was.
TEST_F(DepositViewTest, TheServerKeepsScanCodeRowsAsTheyWere)
{
    // Each case gives its receipt's rows, the new amounts written straight into cells, whether the
    // save must succeed, and the rows expected after a refusal.
    const struct {
        const char *name, *code;
        QList<QPair<int, QPair<const char *, const char *>>> rows;
        QList<QPair<const char *, const char *>> newAmounts; // set past the locked cells
        bool saved;
        const char *after;
    } cases[] = {
        {"WeChat relabelled as cash",
         "T93S1",
         {{93471, {"101", "200"}}},
         {{"101", "0"}, {"1", "200"}},
         false,
         "93471:101:200.00"},
        {"cash relabelled as Alipay",
         "T93S2",
         {{93472, {"1", "100"}}},
         {{"1", "0"}, {"102", "100"}},
         false,
         "93472:1:100.00"},
        {"WeChat amount moved to cash",
         "T93S3",
         {{93473, {"101", "200"}}, {93474, {"1", "100"}}},
         {{"101", "150"}, {"1", "150"}},
         false,
         "93474:1:100.00,93473:101:200.00"},
        {"cash moved to bank card beside WeChat",
         "T93S4",
         {{93475, {"101", "200"}}, {93476, {"1", "100"}}},
         {{"1", "0"}, {"7", "100"}},
         true,
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own receipt code, so earlier cases' rows do not appear in its list.
        receipt(QString::fromLatin1(c.code), c.rows);
        TfDepositPayModify d;
        ASSERT_TRUE(d.initFm(1, QString::fromLatin1(c.code), 0));
        show(&d);
        for (const auto &[flag, amount] : c.newAmounts) {
            ASSERT_GT(payRow(&d, flag), 0) << flag;
            // SetValue writes the cell directly, past the lock a click would meet, so the save
            // sees the change.
            d.SG->SetValue(QStringLiteral("NewAmt"), QString::fromLatin1(amount), payRow(&d, flag));
        }
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_EQ(d.m_isOK, c.saved) << hintText().toStdString();
        const QString after = rows(QString::fromLatin1(c.code));
        // A saved list that begins with the WeChat row has no cash row, since "1" would sort
        // before "101"; the cash row that was set to 0 is gone.
        if (c.saved) {
            // The bank card row is new; the WeChat row keeps its id, kind and amount.
            EXPECT_TRUE(after.startsWith(QStringLiteral("93475:101:200.00,")) &&
                        after.endsWith(QStringLiteral(":7:100.00")))
                << after.toStdString();
        } else {
            // Refused cases list as inserted, sorted by payflag as text, so cash "1" comes before
            // WeChat "101" whatever the ids.
            EXPECT_EQ(after, QString::fromLatin1(c.after));
            // The refusal may arrive as the hint or as a session error, so both are searched.
            const QString told = hintText() + sessionErrors.join(QLatin1Char('\n'));
            EXPECT_TRUE(told.contains(QStringLiteral("扫码支付的付款方式和金额不能修改")))
                << told.toStdString();
        }
        EXPECT_TRUE(balanced());
        sessionErrors.clear();
    }
}

TEST_F(DepositViewTest, AReceiptSettledWhileTheDialogWasOpenIsNotRewritten)
{
    // 70 on cash and 30 on pay type 2.
    receipt(QStringLiteral("T93C1"), {{93451, {"1", "70"}}, {93452, {"2", "30"}}});
    TfDepositPayModify d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("T93C1"), 0));
    show(&d);
    typeNew(&d, "1", QStringLiteral("100"));
    typeNew(&d, "2", QStringLiteral("0"));
    // The settlement takes one of its rows meanwhile.
    exec(QStringLiteral("update t_cli_patient_payment set checkoutid = 77 where id = 93452"));
    // Row 93452 was settled after the new amounts were typed, as a settlement running during the
    // dialog would do.
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    EXPECT_FALSE(d.m_isOK);
    // Both rows keep their ids and amounts, so the save was refused as a whole.
    EXPECT_EQ(rows(QStringLiteral("T93C1")), QStringLiteral("93451:1:70.00,93452:2:30.00"));
    EXPECT_TRUE(balanced());
    sessionErrors.clear();
}

} // namespace
