// Every print of the cashier's windows through its real path on the demo database, as the
// cashier reaches it: the settlement receipt in both formats (the list's "重打票据" with its
// receipt number), the deposit receipt and both dunning notes (the deposit list's print
// menu), the arrears and repayment notes (the arrears list), and the settlement list's
// detail prints. Each must read its data, prepare its report and show it in the preview.
// A print that cannot prepare says why, and a receipt that cannot print takes no number.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_ini.h"
#include "modules/inpatient/billing/arrearage.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/billing/out_hospital_balance.h"
#include "modules/inpatient/billing/receipt_invoice.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/ini_file.h"
#include "tests/modules/inpatient/billing/report_templates.h"
#include "tests/support/module_fixture.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QTest>

using namespace qelinpatienttest;

namespace
{

// Fixture for the cashier's print tests: SetUp restores the demo rows and links the report
// templates, each test drives a window, and preview() collects what the print showed while the
// message boxes raised meanwhile are kept in boxes.
class CashierPrintsTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // When the base SetUp has already failed fatally, nothing below is run.
        if (HasFatalFailure())
            return;
        // Each test starts with stay 950002 settled in format 1, no receipt numbers, both batches
        // at 20001 and the default layouts.
        reset();
        ASSERT_TRUE(qelbillingtest::LinkReportTemplates(para->AppPath));
    }
    void TearDown() override
    {
        // Previews are closed before the rows are reset, so no dialog of this test outlives it.
        closePreviews();
        reset();
        ModuleWindowTest::TearDown();
    }
    // Undoes everything the tests write: stay 950002's state, format and invoice link, its receipt
    // numbers, the two batch counters, the three layout names, and the rows with ids 93981 and
    // 93982; repayments go before the arrears they point to.
    void reset()
    {
        for (const char *sql :
             {"update T_Ihp_Inhospital set state = 4, Invoicetype = '1', invoiceID = null, "
              "outdate = '2026-12-09 10:00:00' where id = 950002",
              "delete from t_cli_receipt_invoice where rtid = 950002",
              "update t_cli_invoice_record set CurrNo = '20001' where id = 11703",
              "update t_cli_invoice_record set CurrNo = '20001' where id = 11704",
              "update t_sys_app_master set printName = '住院结账票据.fr3' where id in "
              "('IhpOutPrint_1', 'IhpOutPrint2_1')",
              "update t_sys_app_master set printName = '住院押金收据.fr3' where id = "
              "'IhpDepositPrint1_1'",
              "delete from t_cli_repayment where arrid in (93981, 93982)",
              "delete from t_Ihp_Inchange_Log where id in (93981, 93982)",
              "delete from t_cli_arrearage where id in (93981, 93982)"})
            exec(QString::fromUtf8(sql));
    }
    // Only visible top-level preview dialogs count; a hidden one is ignored.
    static QList<TfrxPreviewDialog *> previews()
    {
        QList<TfrxPreviewDialog *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrxPreviewDialog *>(w); p && p->isVisible())
                out << p;
        return out;
    }
    static void closePreviews()
    {
        // The list is taken in full before any dialog is deleted.
        for (TfrxPreviewDialog *p : previews())
            delete p;
    }
    // What the action showed in a new preview: its pages' texts, one string; empty (with a
    // failure) when no preview came.
    QString preview(const std::function<void()> &action)
    {
        // Old previews and boxes are cleared first, so only what the action itself produces is
        // judged.
        closePreviews();
        boxes.clear();
        action();
        const QList<TfrxPreviewDialog *> shown = previews();
        // Exactly one preview must appear; with none or several the failure reports the boxes and
        // the hint, which usually say why.
        if (shown.size() != 1) {
            ADD_FAILURE() << "previews shown: " << shown.size()
                          << "; boxes: " << boxes.join(QLatin1Char('|')).toStdString()
                          << "; hint: " << hintText().toStdString();
            return {};
        }
        const auto pages = shown.first()->Preview()->Pages();
        if (!pages || pages->Count() == 0) {
            ADD_FAILURE() << "an empty preview";
            return {};
        }
        QStringList texts;
        // Item texts are read page by page in item order and joined with '|'; the tests only look
        // for substrings in the result.
        for (const TfrxPreparedPage &page : pages->Pages)
            for (const TfrxPreparedItem &item : page.Items)
                texts << item.Text;
        // The preview is closed after reading, so the next call starts with none.
        closePreviews();
        return texts.join(QLatin1Char('|'));
    }
    // Counts every receipt row of stay 950002, whatever its state.
    int receiptNumbers()
    {
        return scalar(
                   QStringLiteral("select count(*) from t_cli_receipt_invoice where rtid = 950002"))
            .toInt();
    }
    // The window is shown before initFm is called with 80404000 as its third argument.
    std::unique_ptr<TfOutHospitalBalance> openBalance()
    {
        auto w = std::make_unique<TfOutHospitalBalance>();
        show(w.get());
        w->initFm(0, QString(), 80404000);
        return w;
    }
    static void chooseStay(TfOutHospitalBalance *w, int tab, const QString &inid)
    {
        clickTab(w->TC, tab);
        const int r = w->SG->FindRow(QStringLiteral("inid"), inid);
        // A fatal assertion here returns only from this helper; the calling test goes on with
        // whatever row is current.
        ASSERT_GT(r, 0) << inid.toStdString();
        clickRow(w->SG, r);
        // Confirms the click made the window take this stay as its current one.
        ASSERT_EQ(w->m_sInid, inid);
    }
};

TEST_F(CashierPrintsTest, SettlementReceiptsPrintInBothFormatsWithTheirNumbers)
{
    // The receipt format of each stay may be chosen (the code right).
    session->m_codePri = true;
    auto w = openBalance();
    // Reads the two batch counters as "11703/11704".
    auto batch = [this] {
        return scalar(QStringLiteral("select CurrNo from t_cli_invoice_record where id = 11703")) +
               QLatin1Char('/') +
               scalar(QStringLiteral("select CurrNo from t_cli_invoice_record where id = 11704"));
    };
    for (const char *format : {"1", "2"}) {
        SCOPED_TRACE(format);
        // The stay's format is changed in the table and the list is refreshed, so the reprint
        // reads the new format.
        exec(QStringLiteral("update T_Ihp_Inhospital set Invoicetype = '%1' where id = 950002")
                 .arg(QLatin1String(format)));
        w->RefreshList();
        chooseStay(w.get(), 2, QStringLiteral("950002"));
        // Clicks OK on the number dialog each time it opens; number.shown counts how often that
        // was.
        qeltest::WhenShown<TfSetReceiptInvoiceNO> number(
            [](TfSetReceiptInvoiceNO *d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
        const QString text = preview([&] { w->mniReprint->trigger(); });
        EXPECT_EQ(number.shown, 1);
        // The first print takes the operator's next number; a reprint keeps it.
        EXPECT_EQ(receiptNumbers(), 1);
        // Pass 1 takes 20001 from batch 11703 and moves it to 20002; in pass 2 the reprint keeps
        // ZY20001, so both counters stay unchanged.
        EXPECT_EQ(batch(), QStringLiteral("20002/20001"));
        // Takes the newest receipt row in state 0.
        const QString no = scalar(QStringLiteral("select top 1 invoiceno from "
                                                 "t_cli_receipt_invoice where rtid = 950002 and "
                                                 "state = 0 order by id desc"));
        EXPECT_EQ(no, QStringLiteral("ZY20001"));
        // Format 1 must print the 住院发票 layout and format 2 the 住院收据 one.
        EXPECT_TRUE(text.contains(QByteArray(format) == "1" ? QStringLiteral("住院发票")
                                                            : QStringLiteral("住院收据")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("票号：") + no)) << text.toStdString();
        EXPECT_TRUE(text.contains(w->SG->GetValue(QStringLiteral("patname"))))
            << text.toStdString();
    }

    // A format whose layout does not fit its data, and one whose file is missing: the
    // cashier is told why, and the number dialog is not even asked.
    for (const char *layout : {"收据.fr3", "没有这个格式.fr3"}) {
        // The stay is still in format 2 from the loop above, so the reprint uses IhpOutPrint2_1,
        // whose layout this pass replaces.
        SCOPED_TRACE(layout);
        exec(QStringLiteral("update t_sys_app_master set printName = '%1' where id = "
                            "'IhpOutPrint2_1'")
                 .arg(QString::fromUtf8(layout)));
        qeltest::WhenShown<TfSetReceiptInvoiceNO> number(
            [](TfSetReceiptInvoiceNO *d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
        // Cleared by hand rather than through preview(), because here no preview is the expected
        // result.
        closePreviews();
        boxes.clear();
        w->mniReprint->trigger();
        EXPECT_TRUE(previews().isEmpty());
        EXPECT_EQ(number.shown, 0);
        // The failed print adds no receipt row and moves neither counter.
        EXPECT_EQ(receiptNumbers(), 1);
        EXPECT_EQ(batch(), QStringLiteral("20002/20001"));
        // Exactly one message box is expected, and it must name the layout that failed.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.first().contains(QString::fromUtf8(layout)))
            << boxes.first().toStdString();
    }
}

TEST_F(CashierPrintsTest, DepositReceiptsAndDunningNotesPrint)
{
    TfDepositVeiw w;
    show(&w);
    // Stay 9001 of the demo must be in the list; its first charge row is then chosen.
    const int r = w.SGIhp->FindRow(QStringLiteral("id"), QStringLiteral("9001"));
    ASSERT_GT(r, 0);
    clickRow(w.SGIhp, r);
    ASSERT_EQ(w.m_sInid, QStringLiteral("9001"));
    // More than one row means at least one charge row below row 0, which becomes the bill to
    // print.
    ASSERT_GT(w.SGCharge->RowCount(), 1);
    clickRow(w.SGCharge, 1);
    const QString patient = w.SGIhp->GetValue(QStringLiteral("patientname"), QString(), r);
    // Looks up the print menu's actions by object name: kind 0 is the receipt, kinds 1 and 2 are
    // the two dunning notes.
    auto item = [&](int kind) {
        return w.pmPrint->findChild<QAction *>(QStringLiteral("mniKind1_%1").arg(kind));
    };
    // The receipt by bill in both formats, then the dunning note of the patient and of the
    // list.
    for (const char *form : {"1", "2"}) {
        SCOPED_TRACE(form);
        session->m_codePri = true;
        // The receipt format is read from LocalParam/ZYAccountForm in the session's ini file, so
        // it is written there before each print.
        TIniFile(session->qelIni()->IniFileName())
            .WriteString(QStringLiteral("LocalParam"), QStringLiteral("ZYAccountForm"),
                         QString::fromLatin1(form));
        const QString text = preview([&] { item(0)->trigger(); });
        EXPECT_TRUE(text.contains(QStringLiteral("住院押金")) && text.contains(patient))
            << text.toStdString();
        EXPECT_TRUE(text.contains(w.SGCharge->GetValue(QStringLiteral("code"))))
            << text.toStdString();
    }
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        const QString text = preview([&] { item(kind)->trigger(); });
        EXPECT_TRUE(text.contains(QStringLiteral("住院押金催款单")) && text.contains(patient))
            << text.toStdString();
    }
    // A layout that does not fit the data: the preview says why instead of nothing.
    exec(QStringLiteral("update t_sys_app_master set printName = '收据.fr3' where id = "
                        "'IhpDepositPrint1_1'"));
    // Form 1 is set so the receipt uses IhpDepositPrint1_1, whose layout was just replaced.
    TIniFile(session->qelIni()->IniFileName())
        .WriteString(QStringLiteral("LocalParam"), QStringLiteral("ZYAccountForm"),
                     QStringLiteral("1"));
    closePreviews();
    boxes.clear();
    item(0)->trigger();
    EXPECT_TRUE(previews().isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    // The one box must carry the 无法生成 message instead of leaving the cashier with nothing.
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("无法生成"))) << boxes.first().toStdString();
}

// Two arrears of 80 are inserted, 93981 in state 1 and 93982 in state 2 with 80 written off, plus
// repayment 93983 of 80 against 93982.
TEST_F(CashierPrintsTest, ArrearsAndRepaymentNotesPrint)
{
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The same timestamp serves as both the operator's date and the check date.
    for (const auto &[id, state] : {std::pair{93981, 1}, std::pair{93982, 2}})
        ASSERT_TRUE(
            exec(QStringLiteral("insert into t_cli_arrearage(id, patientid, recipeid, rrtype, "
                                "arramt, guarantorid, plandatetime, opterid, opterdatetime, "
                                "state, checkedid, checkeddatetime, haircutsamt, baddebtamt) "
                                "values (%1, 7002, 9002, '2', 80, 1, '2099-01-01 00:00:00', 1, "
                                "'%2', %3, 1, '%2', %4, 0)")
                     .arg(id)
                     .arg(now)
                     .arg(state)
                     .arg(state == 2 ? 80 : 0)));
    // Repayment 93983 goes away in reset through its arrid 93982.
    ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_repayment(id, arrid, invoiceno, repamt, "
                                    "badamt, flag, opterid, optdate, checkoutid, memo, sflag) "
                                    "values (93983, 93982, '0', 80, 0, '1', 1, '%1', 0, '', 1)")
                         .arg(now)));
    TfIhpArrearage w;
    show(&w);
    // Tab 2 lists arrears and tab 3 repayments; each note must show its title and the amount
    // 80.00.
    for (const auto &[tab, id, title] :
         {std::tuple{2, 93981, "住院欠款单"}, std::tuple{3, 93982, "住院还款单"}}) {
        SCOPED_TRACE(title);
        clickTab(w.TC, tab);
        const int r = w.sg->FindRow(QStringLiteral("arrid"), QString::number(id));
        ASSERT_GT(r, 0);
        clickRow(w.sg, r);
        const QString text = preview([&] { w.act_PrintPreview->trigger(); });
        EXPECT_TRUE(text.contains(QString::fromUtf8(title)) &&
                    text.contains(QStringLiteral("80.00")))
            << text.toStdString();
    }
}

// Ids 93981 and 93982 are built by appending the type to 9398, matching the ids reset deletes.
TEST_F(CashierPrintsTest, TheSettlementListsDetailPrintsPrint)
{
    // A bed change and a nursing change of the stay.
    for (const char *type : {"1", "2"})
        exec(QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, digest, opterid, "
                            "optdate) values (9398%1, 950001, '%1', '变动', '', 1, getdate())")
                 .arg(QLatin1String(type)));
    auto w = openBalance();
    chooseStay(w.get(), 0, QStringLiteral("950001"));
    // Pairs each detail tab of the list with the title its print must show; tabs 3 and 4 are not
    // printed here.
    const struct {
        int tab;
        const char *title;
    } prints[] = {{0, "住院费用明细"},
                  {1, "住院费用汇总"},
                  {2, "住院押金明细"},
                  {5, "床位变动记录"},
                  {6, "护理变动记录"}};
    for (const auto &p : prints) {
        SCOPED_TRACE(p.title);
        // The print follows the detail tab that is current, so the tab is switched before each
        // preview.
        clickTab(w->TCDetail, p.tab);
        const QString text = preview([&] { w->act_PrintPreview->trigger(); });
        EXPECT_TRUE(text.contains(QString::fromUtf8(p.title))) << text.toStdString();
    }
}

} // namespace
