// Invoice-number batches on the stand-in server: the batch dialog's numbers and checks, the
// version guard against the billing side, the used batch, the list's actions and the
// switchboard of invoice types.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/master/invoices/invoice_batches.h"
#include "platform/vcl/timer.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>

using namespace qelmastertest;
using namespace qel::master::invoices;

namespace
{
class InvoiceBatches : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        SetTickSource([this] { return m_tick; });
        // Receipts are removed only for batch ids 5703 and up, the ids this fixture inserts again
        // below, so the receipt for 5703 is never doubled across tests.
        exec(QStringLiteral("delete from t_cli_receipt_invoice where invoiceID >= 5703"));
        // The extra "or id is null" is needed because a null id never matches "not in", so such
        // rows would otherwise survive; only batches 5701 and 5702 are kept.
        exec(QStringLiteral("delete from t_cli_invoice_record where id not in (5701, 5702) or id "
                            "is null"));
        // Of class 112, only codes '11' and '12' get state 0 and every other code gets 1, so
        // exactly two invoice types start enabled.
        exec(QStringLiteral("update T_Bas_code_detail set state = case when code in ('11', '12') "
                            "then 0 else 1 end where classid = 112"));
        // Num is the inclusive count of each range: 500 - 1 + 1 = 500 for 5703, and 200 - 10 + 1 =
        // 191 for 5704.
        exec(QStringLiteral(
            "insert into t_cli_invoice_record(id, userid, sotype, CurrNo, Startno, Endno, "
            "iLength, prefix, Suffix, state, type, opterid, Num) values (5703, 2, '12', '003', "
            "1, 500, 3, 'MZ', 'A', 0, '0', 1, 500), (5704, 3, '11', '010', 10, 200, 3, '', '', "
            "0, '0', 1, 191)"));
        // This receipt points at batch 5703 (invoiceID), which is what makes 5703 count as used in
        // AUsedBatchChangesOnlyItsCurrentNumber.
        exec(QStringLiteral("insert into t_cli_receipt_invoice(id, sotype, sflag, rtid, "
                            "invoiceID, currNo, invoiceno, explain, opterid, optdate, state) "
                            "values (5711, '12', '1', 0, 5703, 1, 'MZ001A', '', 2, "
                            "'2026-01-05 09:00:00', 0)"));
    }
    void TearDown() override
    {
        // The tick lambda captures this, so it is dropped before the fixture goes away and nothing
        // later reads a dead m_tick.
        SetTickSource(nullptr);
        MasterWindowTest::TearDown();
    }
    // A new batch for the demo user with the typed numbers.
    void fillNew(TfInvoiceEdit &d, const char *start, const char *end, const char *current)
    {
        qel::baseforms::SetLookupValue(d.betUesr, QStringLiteral("3"), QStringLiteral("演示用户"));
        d.edtStartno->setText(QString::fromLatin1(start));
        d.edtEndno->setText(QString::fromLatin1(end));
        d.edtCurrNo->setText(QString::fromLatin1(current));
    }
    // The column text is pasted into the SQL as it stands, so callers pass plain column names; the
    // value comes back as text.
    QString batch(const char *columns, int id)
    {
        return scalar(QStringLiteral("select %1 from t_cli_invoice_record where id = %2")
                          .arg(QString::fromLatin1(columns))
                          .arg(id));
    }
    // Tests move this clock on by hand, 1000 at a time, before ticking timed form events.
    qint64 m_tick = 1000000;
};
} // namespace

TEST_F(InvoiceBatches, NumbersAreCountedPaddedAndLabelled)
{
    // FormsOf counts inclusively: 1 to 100 gives 100, while a reversed range or a start that is
    // not a number gives 0.
    EXPECT_EQ(FormsOf(QStringLiteral("1"), QStringLiteral("100")), 100);
    EXPECT_EQ(FormsOf(QStringLiteral("100"), QStringLiteral("1")), 0);
    EXPECT_EQ(FormsOf(QStringLiteral("x"), QStringLiteral("1")), 0);
    EXPECT_EQ(WidthOf(QStringLiteral("1"), QStringLiteral("100")), 3);
    // Padded left-pads with zeros up to the width but never cuts: "1000" keeps four digits at
    // width 3.
    EXPECT_EQ(Padded(QStringLiteral("1"), 3), QStringLiteral("001"));
    EXPECT_EQ(Padded(QStringLiteral("1000"), 3), QStringLiteral("1000"));
    EXPECT_EQ(RangeLabel(QStringLiteral("ZY"), QStringLiteral("1"), QStringLiteral("100"),
                         QStringLiteral("-A")),
              QStringLiteral("从 【ZY001-A】 到 【ZY100-A】"));
}

TEST_F(InvoiceBatches, ANewBatchIsPaddedToItsWidthAndChecked)
{
    // Each case runs in a fresh dialog, so a refusal cannot leave state for the next case.
    struct Case {
        const char *start, *end, *current;
        const char *error; // empty: saved
    };
    const QList<Case> cases{
        {"1", "100", "1000", "当前编号位数不能超过【3】"},
        {"100", "1", "100", "领用张数不能为0"},
        {"10", "100", "9", "当前编号 不能小于 起始号"},
        {"10", "100", "101", "当前编号 不能大于 结束号"},
        {"1", "100", "1", ""},
    };
    for (const Case &c : cases) {
        // Each case has a distinct current number, which makes it usable as the trace label.
        SCOPED_TRACE(c.current);
        TfInvoiceEdit d;
        ASSERT_TRUE(d.initFm(1, QString(), 80134001));
        show(&d);
        // '11' is one of the two types that SetUp leaves enabled.
        d.cbbSotype->setQelValue(QStringLiteral("11"));
        fillNew(d, c.start, c.end, c.current);
        const bool saved = d.act_SaveExecute();
        // A save is expected exactly when the error text is empty, which is tested on its first
        // character.
        EXPECT_EQ(saved, *c.error == 0);
        if (*c.error) {
            EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.error)))
                << hintText().toStdString();
        }
    }
    // Only the last case saves, so the largest id outside the seeded ones is that batch: current 1
    // stored as "001", 1..100 stored as Num 100, and width 3.
    const QString id =
        scalar(QStringLiteral("select max(id) from t_cli_invoice_record where id not in (5701, "
                              "5702, 5703, 5704)"));
    EXPECT_EQ(scalar(QStringLiteral("select CurrNo from t_cli_invoice_record where id = ") + id),
              QStringLiteral("001"));
    EXPECT_EQ(scalar(QStringLiteral("select Num from t_cli_invoice_record where id = ") + id),
              QStringLiteral("100"));
    EXPECT_EQ(scalar(QStringLiteral("select iLength from t_cli_invoice_record where id = ") + id),
              QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_invoice_record where id not in "
                                    "(5701, 5702, 5703, 5704)")),
              QStringLiteral("1"))
        << "nothing written for a refused batch";

    // Reopened, the batch shows its padded range.
    TfInvoiceEdit d;
    // Mode 2 with the stored id reopens the saved batch; mode 1 with no id was the path for new
    // batches above.
    ASSERT_TRUE(d.initFm(2, id, 80134002));
    EXPECT_EQ(d.edtStartno->text(), QStringLiteral("001"));
    // With no prefix or suffix, the label holds only the padded ends.
    EXPECT_EQ(d.lblCode->text(), QStringLiteral("从 【001】 到 【100】"));
}

TEST_F(InvoiceBatches, AUsedBatchChangesOnlyItsCurrentNumber)
{
    TfInvoiceEdit d;
    // Batch 5703 has receipt 5711, so the dialog locks the range and user fields and leaves only
    // the current number editable.
    ASSERT_TRUE(d.initFm(2, QStringLiteral("5703"), 80134002));
    show(&d);
    EXPECT_TRUE(d.m_bUsed);
    EXPECT_FALSE(d.edtStartno->isEnabled());
    EXPECT_FALSE(d.betUesr->isEnabled());
    d.edtPrefix->setText(QStringLiteral("XX")); // disabled: not written
    d.edtCurrNo->setText(QStringLiteral("7"));
    ASSERT_TRUE(d.act_SaveExecute()) << hintText().toStdString();
    // "7" is padded to the batch's iLength of 3; prefix and user keep their seeded MZ and 2.
    EXPECT_EQ(batch("CurrNo", 5703), QStringLiteral("007"));
    EXPECT_EQ(batch("prefix", 5703), QStringLiteral("MZ"));
    EXPECT_EQ(batch("userid", 5703), QStringLiteral("2"));
}

TEST_F(InvoiceBatches, AChangeElsewhereAfterOpeningRefusesTheSave)
{
    TfInvoiceEdit d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("5704"), 80134002));
    show(&d);
    // The billing side takes a number in between.
    exec(QStringLiteral("update t_cli_invoice_record set CurrNo = '011' where id = 5704"));
    d.edtCurrNo->setText(QStringLiteral("050"));
    EXPECT_FALSE(d.act_SaveExecute());
    EXPECT_EQ(hintText(), QString::fromUtf8(TfInvoiceEdit::kChangedText));
    // The refused save leaves the other side's 011 in place, not the typed 050.
    EXPECT_EQ(batch("CurrNo", 5704), QStringLiteral("011"));

    TfInvoiceEdit missing;
    EXPECT_FALSE(missing.initFm(2, QStringLiteral("999999"), 80134002))
        << "a batch that cannot be read does not open";
}

TEST_F(InvoiceBatches, ListFiltersDisablesAndEnables)
{
    TfInvoiceView view;
    show(&view);
    // Advances the fixture clock before ticking the refresh event by hand, then lets queued work
    // settle so the grid shows the result.
    const auto fire = [&] {
        m_tick += 1000;
        if (TQelEventEx *e = view.QelFormEx1->QelEventList().GetEventEx(
                QLatin1String(TfInvoiceView::kRefreshEvent)))
            e->Tick();
        settle();
    };
    fire();
    // The unfiltered list keeps this order, which is not by id.
    EXPECT_EQ(listed(view.SG, "id"), (QStringList{"5701", "5704", "5702", "5703"}));
    ASSERT_TRUE(view.cbbSotype->QelSetText(QStringLiteral("住院结算票据(格式二)")));
    // Selecting the type alone is not enough: TCChange and a refresh tick are both needed before
    // the grid narrows to 5702 and 5703.
    view.TCChange();
    fire();
    EXPECT_EQ(listed(view.SG, "id"), (QStringList{"5702", "5703"}));

    clickRow(view.SG, 2);
    EXPECT_EQ(view.SG->GetValue(QStringLiteral("id")), QStringLiteral("5703"));
    // Disabling first asks for confirmation, captured in boxes, and then writes state 1; after the
    // next refresh 5703 drops out of this tab.
    view.act_DisableExecute();
    EXPECT_EQ(boxes.value(0), QStringLiteral("确定要停用当前选择的记录"));
    EXPECT_EQ(batch("state", 5703), QStringLiteral("1"));
    fire();
    EXPECT_EQ(listed(view.SG, "id"), QStringList{"5702"});
    // The second tab lists disabled batches, where Modify is off and the button's action switches
    // to Enable.
    clickTab(view.TC, 1);
    fire();
    EXPECT_FALSE(view.act_Modify->isEnabled());
    EXPECT_EQ(view.btnDisable->defaultAction(), view.act_Enable);
    clickRow(view.SG, 1);
    view.act_EnableExecute();
    EXPECT_EQ(batch("state", 5703), QStringLiteral("0"));
}

TEST_F(InvoiceBatches, WithoutEnabledTypesTheSwitchboardOpensAndSavesInOneTransaction)
{
    // With every type of class 112 disabled, Add cannot open and instead schedules the switchboard
    // as a delayed event.
    exec(QStringLiteral("update T_Bas_code_detail set state = 1 where classid = 112"));
    TfInvoiceView view;
    show(&view);
    view.act_AddExecute();
    EXPECT_EQ(hintText(), QStringLiteral("请先配置票据类型"));
    TQelEventEx *later =
        view.QelFormEx1->QelEventList().GetEventEx(QLatin1String(TfInvoiceView::kSwitchboardEvent));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->QelEventWaitMs(), TfInvoiceView::kSwitchboardWaitMs);

    const auto states = [this] {
        return scalar(QStringLiteral("select sum(case when state = 0 then 1 else 0 end) from "
                                     "T_Bas_code_detail where classid = 112"));
    };
    {
        // Tick two types; the second update fails: neither is enabled.
        qeltest::StatementFault fault(*server, QStringLiteral("'12'"));
        // WhenShown runs this body when the dialog appears and counts the showings in shown.
        qeltest::WhenShown<TfSetInvoiceSotype> act([](TfSetInvoiceSotype *s) {
            s->SG->SetChecked(true, 1, false);
            s->SG->SetChecked(true, 2, false);
            EXPECT_FALSE(s->act_SaveExecute());
            s->close();
        });
        m_tick += 1000;
        later->Tick();
        settle();
        EXPECT_EQ(act.shown, 1);
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_EQ(states(), QStringLiteral("0"));

    qeltest::WhenShown<TfSetInvoiceSotype> act([](TfSetInvoiceSotype *s) {
        s->SG->SetChecked(true, 1, false);
        s->SG->SetChecked(true, 2, false);
        EXPECT_TRUE(s->act_SaveExecute());
        s->close();
    });
    // Without a fault, the button opens the switchboard directly; both types are enabled and the
    // list's type box is reloaded at once to three entries.
    view.btnConfClick();
    EXPECT_EQ(states(), QStringLiteral("2"));
    EXPECT_EQ(view.cbbSotype->count(), 3) << "the list reloads its types at once";
}
