// The fee-return window offscreen on the stand-in server: the patient picked, quantities
// typed or filled, the application saved against the newest charged lines and refunded,
// the refusals that save nothing, the window opened by another one for one document; the
// stay's balance after every save and refund.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/qel_param.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/return_fee.h"
#include "modules/inpatient/form_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/timer.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;
using qelbillingtest::StayBalanceHolds;

namespace
{

class ReturnFeeWindow : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        TimerControl::SetManual(true);
        clear();
        // Document 98690100: two charged lines of one fee item (3 each at 12.50), the newer
        // 98690002; document 98690200: one line of another item (2 at 8.00, discount 0.85).
        for (int i = 1; i <= 2; ++i)
            exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                                "type, itemid, feeclassid, qt, returnqt, unit, packingratio, "
                                "uprice, rtamt, realamt, discount, state, sflag, chargetime) "
                                "values (9869000%1, 98690100, 'CF1', 9001, 7001, 1, 103, 6, 3, 0, "
                                "'日', 1, 12.5, 37.5, 37.5, 1, 1, 1, '2026-12-0%1 10:00:00')")
                     .arg(i));
        exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                            "type, itemid, feeclassid, qt, returnqt, unit, packingratio, uprice, "
                            "rtamt, realamt, discount, state, sflag, chargetime) values "
                            "(98690003, 98690200, 'CF2', 9001, 7001, 1, 100, 7, 2, 0, '次', 1, 8, "
                            "16, 13.6, 0.85, 1, 1, '2026-11-30 10:00:00')"));
        // The stay's other charges stay out of these returns (the suite has its own database).
        exec(QStringLiteral("update T_Ihp_Advice_Exe set ybAllowReturn = 1 where inid = 9001 and "
                            "id not between 98690000 and 98699999"));
        // The account is recomputed after the inserts, so the stay's balance includes these lines
        // before any window reads it.
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
        pushed.clear();
        // Messages of other types go on to the previous handler. Without one, they are answered
        // −1.
        previousSend = session->OnSendFormMess;
        session->OnSendFormMess = [this](QObject *sender, TQelfmMess &m) {
            if (m.iMessType == 2) {
                pushed << m.sValue;
                // Captured messages are answered 1 and not passed on.
                return 1;
            }
            return previousSend ? previousSend(sender, m) : -1;
        };
    }
    void TearDown() override
    {
        if (w)
            w->SG->setQelModified(false);
        w.reset();
        session->OnSendFormMess = previousSend;
        clear();
        TimerControl::SetManual(false);
        ModuleWindowTest::TearDown();
    }
    void clear()
    {
        // Removes this fixture's lines and any return lines (sflag 4) the stay gained. It then
        // restores state 1 and recomputes the account, so one test's refunds do not shift the next
        // test's balance.
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where inid = 9001 and (id between "
                            "98690000 and 98699999 or sflag = 4)"));
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    // StayBalanceHolds runs its queries through scalar for stay 9001.
    bool balanced()
    {
        return StayBalanceHolds([this](const QString &q) { return scalar(q); }, 9001);
    }
    // Counts the stay's return lines as text; "0" means no save reached the table.
    QString returnLines()
    {
        return scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Exe where sflag = 4 and "
                                     "inid = 9001"));
    }
    static QWidget *focus() { return QApplication::focusWidget(); }

    void open()
    {
        w = std::make_unique<TfReturnFee>();
        ASSERT_TRUE(w->initFm(0, QString(), int(TfReturnFee::kPrivilegeID)));
        show(w.get());
    }
    // The patient as picked from the search box's drop-down.
    void pickPatient()
    {
        // Typing the inpatient code and firing the timers fills the drop-down, and Return takes
        // its entry. On failure the assertion prints the SQL sent so far.
        activate(w.get());
        w->btnSearch->setFocus();
        typeText(w->btnSearch, QStringLiteral("ZY260001"));
        TimerControl::FireAll();
        QTest::keyClick(w->btnSearch, Qt::Key_Return);
        ASSERT_EQ(w->m_sInid, QStringLiteral("9001")) << sent.join('\n').toStdString();
    }
    int rowOf(const QString &field, const QString &value) const
    {
        return w->SG->FindRow(field, value);
    }
    // Types into the row's quantity cell as a user does.
    void typeQt(int row, const QString &text)
    {
        // The window is activated only when another window is active, so the keys land in it.
        if (QApplication::activeWindow() != w.get())
            activate(w.get());
        w->SG->setFocus();
        // Making the row's quantity cell current opens its editor, which then has focus and takes
        // the typed text and Return.
        w->SG->SetVisible(w->SG->GetFieldCol(QStringLiteral("qt")), row, true, false);
        ASSERT_NE(focus(), nullptr);
        typeText(focus(), text);
        QTest::keyClick(focus(), Qt::Key_Return);
    }
    QString cell(const char *field, int row) const
    {
        return w->SG->GetValue(QString::fromLatin1(field), QString(), row);
    }
    // The sum row's amount, two decimals.
    QString rtAmtSum() const
    {
        // An unparsable sum prints as −1 rather than a plausible amount.
        return DecText(ParseDec(w->SG->GetSumText(w->SG->GetFieldCol(QStringLiteral("rtAmt"))))
                           .value_or(-1),
                       2);
    }
    // The hint stays empty when the row's quantity cell carries no error.
    QString errorAt(int row) const
    {
        QString hint;
        w->SG->isErrorCell(w->SG->GetFieldCol(QStringLiteral("qt")), row, hint);
        return hint;
    }
    // The application's lines as "owner:qt:seqno:rtamt:realamt:disamt", in sequence.
    QString applicationLines(const QString &doc)
    {
        // Reads the saved lines straight from the table by document id. A numeric field that fails
        // to parse prints as 0.00.
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(QStringLiteral("select ownerid, qt, seqno, rtamt, realamt, "
                                                      "disamt from T_Ihp_Advice_Exe where "
                                                      "advexeid = ") +
                                           doc + QStringLiteral(" order by seqno"),
                                       &q, QString(), false));
        QStringList out;
        const auto num = [&q](const char *f) {
            return DecText(ParseDec(q.FieldByName(QString::fromLatin1(f))->AsString()).value_or(0),
                           2);
        };
        for (q.First(); !q.Eof(); q.Next())
            out << QStringList{q.FieldByName(QStringLiteral("ownerid"))->AsString(), num("qt"),
                               q.FieldByName(QStringLiteral("seqno"))->AsString(), num("rtamt"),
                               num("realamt"), num("disamt")}
                       .join(QLatin1Char(':'));
        return out.join(QLatin1Char(','));
    }

    std::unique_ptr<TfReturnFee> w;
    QStringList pushed;
    std::function<int(QObject *, TQelfmMess &)> previousSend;
};

// Runs with flow parameter 12 at 0. The patient pick lists all three lines, newest first. F7 fills
// full quantities, Ctrl+S saves a draft, Ctrl+C refunds it and Ctrl+N starts over. The stay's
// balance is checked after the save and after the refund.
TEST_F(ReturnFeeWindow, ReturnAllSavedAndRefundedKeepsTheBalance)
{
    flow(QStringLiteral("12"), 0);
    open();
    pickPatient();
    // Returns by patient keep the item search box disabled.
    EXPECT_EQ(w->ReturnType(), TfReturnFee::ByPatient);
    EXPECT_FALSE(w->edtsearch->isEnabled());
    ASSERT_EQ(w->SG->GetUseRowCount() - 1, 3);
    EXPECT_EQ(cell("id", 1), QStringLiteral("98690002")) << "the newest charge first";
    // Refunding stays disabled until an application has been saved.
    EXPECT_FALSE(w->ac_Ihp_ReturnPay->isEnabled());

    // F7 fills each line with its full quantity. The sum is 37.50 + 37.50 + 13.60 = 88.60, with
    // item 103 in the fee-class grid's amount (75.00) and item 100 in amount1 (13.60).
    QTest::keyClick(w.get(), Qt::Key_F7);
    EXPECT_EQ(cell("qt", 1), QStringLiteral("3.00"));
    EXPECT_EQ(cell("rtAmt", rowOf(QStringLiteral("id"), QStringLiteral("98690003"))),
              QStringLiteral("13.60"));
    EXPECT_EQ(rtAmtSum(), QStringLiteral("88.60"));
    EXPECT_EQ(w->gbSG1->title(), QStringLiteral("费用分类(合计：88.60)："));
    EXPECT_EQ(w->SG1->GetValue(QStringLiteral("amount"), QString(), 1), QStringLiteral("75.00"));
    EXPECT_EQ(w->SG1->GetValue(QStringLiteral("amount1"), QString(), 1), QStringLiteral("13.60"));
    EXPECT_EQ(focus(), w->bteReason);

    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w->m_sAdvExeID.isEmpty()) << hintText().toStdString();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功！"));
    // m_fSumamt is the undiscounted total, 37.50 + 37.50 + 16.00 = 91.00, while 88.60 is what is
    // paid back.
    EXPECT_EQ(w->m_fSumamt, QStringLiteral("91.00"));
    // Each saved line names its charge line as owner and carries negative quantity and amounts,
    // numbered newest first. Only 98690003 has a discount part, 13.60 − 16.00 = −2.40.
    EXPECT_EQ(applicationLines(w->m_sAdvExeID),
              QStringLiteral("98690002:-3.00:1:-37.50:-37.50:0.00,98690001:-3.00:2:-37.50:-37.50:"
                             "0.00,98690003:-2.00:3:-16.00:-13.60:-2.40"));
    EXPECT_EQ(w->m_sStamp, QStringLiteral("Draft"));
    EXPECT_FALSE(w->act_Save->isEnabled());
    EXPECT_FALSE(w->SG->QelEdit());
    EXPECT_FALSE(w->btnSearch->isEnabled());
    EXPECT_TRUE(w->ac_Ihp_ReturnPay->isEnabled());
    // With flow parameter 12 at 0, the save sends exactly one type-2 message, for 80601000.
    EXPECT_EQ(pushed, QStringList{QStringLiteral("Ihp:80601000,")}) << "flow parameter 12 at 0";
    EXPECT_TRUE(balanced());

    const QString before = w->edtUsb->text();
    boxes.clear();
    pushed.clear();
    QTest::keyClick(w.get(), Qt::Key_C, Qt::ControlModifier);
    // The confirmation shows both totals: −91.00 before the discount and −88.60 actually refunded.
    EXPECT_EQ(boxes.value(0), QStringLiteral("钱进 该处方单扣费 -91.00(实收-88.60),是否确定"));
    EXPECT_EQ(hintText(), QStringLiteral("扣费成功"));
    EXPECT_EQ(w->m_sStamp, QStringLiteral("Review"));
    EXPECT_TRUE(pushed.contains(QStringLiteral("Ihp:8040202,")));
    EXPECT_FALSE(w->ac_Ihp_ReturnPay->isEnabled());
    EXPECT_TRUE(w->act_Print->isEnabled());
    // Only the change of the usable-deposit text is checked, not its new value.
    EXPECT_NE(w->edtUsb->text(), before) << "the refund comes back into the usable deposit";
    EXPECT_TRUE(balanced());

    // "新增" starts over.
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    // After Ctrl+N the document id, stamp and patient box are empty again and saving and editing
    // are back.
    EXPECT_TRUE(w->m_sAdvExeID.isEmpty());
    EXPECT_TRUE(w->act_Save->isEnabled());
    EXPECT_TRUE(w->SG->QelEdit());
    EXPECT_TRUE(w->m_sStamp.isEmpty());
    EXPECT_TRUE(w->btnSearch->text().isEmpty());
}

TEST_F(ReturnFeeWindow, TypedQuantitiesArePricedAndChecked)
{
    open();
    pickPatient();
    const int row = rowOf(QStringLiteral("id"), QStringLiteral("98690003"));
    ASSERT_GT(row, 0);
    // More than the line may return: marked and reset.
    typeQt(row, QStringLiteral("4"));
    EXPECT_EQ(errorAt(row), QStringLiteral("退药数量不能超过最大药品数目"));
    EXPECT_EQ(cell("qt", row), QStringLiteral("0.00"));
    EXPECT_EQ(cell("rtAmt", row), QStringLiteral("0.00"));
    // 1.5 at 8.00 with the discount 0.85: 10.20, in the sum row and the fee-class grid.
    typeQt(row, QStringLiteral("1.5"));
    EXPECT_EQ(cell("qt", row), QStringLiteral("1.50"));
    EXPECT_EQ(cell("rtAmt", row), QStringLiteral("10.20"));
    EXPECT_EQ(rtAmtSum(), QStringLiteral("10.20"));
    EXPECT_EQ(w->gbSG1->title(), QStringLiteral("费用分类(合计：10.20)："));

    // "向下填充" from the first row, then "清空重填".
    typeQt(1, QStringLiteral("1"));
    // The first row's editor is reopened so that F6 fills down from it.
    w->SG->SetVisible(w->SG->GetFieldCol(QStringLiteral("qt")), 1, true, false);
    QTest::keyClick(w.get(), Qt::Key_F6);
    // F6 copies 1 into rows 2 and 3, overwriting the earlier 1.5. The sum is 12.50 + 12.50 + 8.00
    // × 0.85 = 31.80.
    EXPECT_EQ(cell("qt", 2), QStringLiteral("1.00"));
    EXPECT_EQ(cell("qt", 3), QStringLiteral("1.00"));
    EXPECT_EQ(rtAmtSum(), QStringLiteral("31.80"));
    // F8 empties every quantity cell and brings the sum and title back to 0.00.
    QTest::keyClick(w.get(), Qt::Key_F8);
    EXPECT_EQ(cell("qt", 2), QString());
    EXPECT_EQ(rtAmtSum(), QStringLiteral("0.00"));
    EXPECT_EQ(w->gbSG1->title(), QStringLiteral("费用分类(合计：0.00)："));
}

// Down in the type combo switches to by-item returns, which enables the search box. Both item 103
// lines merge into one row with 6 returnable.
TEST_F(ReturnFeeWindow, SummedByItemTakesTheNewestLinesFirst)
{
    open();
    pickPatient();
    w->cbReturnType->setFocus();
    QTest::keyClick(w->cbReturnType, Qt::Key_Down);
    ASSERT_EQ(w->ReturnType(), TfReturnFee::ByItem);
    EXPECT_TRUE(w->edtsearch->isEnabled());
    const int row = rowOf(QStringLiteral("itemid"), QStringLiteral("103"));
    ASSERT_GT(row, 0);
    EXPECT_EQ(ParseDec(cell("returnqt", row)), ParseDec(QStringLiteral("6")));
    // Returning 5 of item 103 takes the newest line in full (3, −37.50) and the other 2 from the
    // older line (−25.00).
    typeQt(row, QStringLiteral("5"));
    w->act_Save->trigger();
    ASSERT_FALSE(w->m_sAdvExeID.isEmpty()) << hintText().toStdString();
    EXPECT_EQ(applicationLines(w->m_sAdvExeID),
              QStringLiteral("98690002:-3.00:1:-37.50:-37.50:0.00,98690001:-2.00:2:-25.00:-25.00:"
                             "0.00"));
    EXPECT_TRUE(balanced());
}

TEST_F(ReturnFeeWindow, RefusalsSaveNothing)
{
    struct Case {
        const char *name;
        QString behind; // SQL run after the list was read
        QString typed;
        QString cellError, hint;
    };
    // The cases cover 3 against 2 returnable; returnqt set to −1, so 2 no longer fits; the line
    // voided (state 2); and the stay discharged (state 4), which marks no cell.
    const Case cases[] = {
        {"above the grid's returnable", QString(), QStringLiteral("3"),
         QStringLiteral("该项目数量【3.00】超过可退数【2.00】"), QString()},
        {"partly returned meanwhile",
         QStringLiteral("update T_Ihp_Advice_Exe set returnqt = -1 where id = 98690003"),
         QStringLiteral("2"), QStringLiteral("该项目数量己超过可退数,可能已被他人退过引起的"),
         QString()},
        {"voided meanwhile",
         QStringLiteral("update T_Ihp_Advice_Exe set state = 2 where id = 98690003"),
         QStringLiteral("2"), QStringLiteral("找不到该项目,可能已被他人退过或者中途结算过"),
         QString()},
        {"discharged meanwhile",
         QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9001"),
         QStringLiteral("2"), QString(), QStringLiteral("病人已经不是在院状态，无法继续")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update T_Ihp_Advice_Exe set returnqt = 0, state = 1 where id = "
                            "98690003"));
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
        open();
        pickPatient();
        const int row = rowOf(QStringLiteral("id"), QStringLiteral("98690003"));
        ASSERT_GT(row, 0);
        // The grid's check happens on typing; the save's own check needs a value past it.
        w->SG->SetValue(QStringLiteral("qt"), c.typed, row);
        w->SG->setQelModified(true);
        // The behind-the-back change runs after the list was read, so only the save's own checks
        // can see it.
        if (!c.behind.isEmpty())
            exec(c.behind);
        w->act_Save->trigger();
        EXPECT_TRUE(w->m_sAdvExeID.isEmpty());
        EXPECT_EQ(returnLines(), QStringLiteral("0"));
        EXPECT_TRUE(w->act_Save->isEnabled());
        if (!c.cellError.isEmpty()) {
            EXPECT_EQ(errorAt(row), c.cellError);
        }
        if (!c.hint.isEmpty()) {
            EXPECT_TRUE(hintText().contains(c.hint) ||
                        sessionErrors.join(QLatin1Char('\n')).contains(c.hint))
                << hintText().toStdString();
        }
        // Session errors and the modified flag are reset for each case, so a case's errors do not
        // satisfy the next case's hint check.
        sessionErrors.clear();
        w->SG->setQelModified(false);
        w.reset();
    }
    exec(QStringLiteral("update T_Ihp_Advice_Exe set returnqt = 0, state = 1 where id = 98690003"));
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
    exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    EXPECT_TRUE(balanced());
}

// OnBeforeCommit runs between matching and commit. An update that leaves returnqt as it was is
// enough for the save to be refused. No document or return lines result, saving and editing stay
// available, and the balance is unchanged.
TEST_F(ReturnFeeWindow, ALineChangedBeforeTheCommitRefusesTheSave)
{
    open();
    pickPatient();
    typeQt(1, QStringLiteral("1"));
    // Another cashier's return touches the line between matching and commit.
    w->OnBeforeCommit = [this] {
        exec(QStringLiteral("update T_Ihp_Advice_Exe set returnqt = returnqt where id = 98690002"));
    };
    w->act_Save->trigger();
    EXPECT_TRUE(w->m_sAdvExeID.isEmpty());
    EXPECT_EQ(returnLines(), QStringLiteral("0"));
    EXPECT_TRUE(w->act_Save->isEnabled());
    EXPECT_TRUE(w->SG->QelEdit());
    EXPECT_TRUE(balanced());
    sessionErrors.clear();
}

// The save-and-refund choice survives closing and reopening the window. With it on, one save of 2
// on the first line also refunds it: one confirmation, stamp Review, and one refunded return line
// (state 1, sflag 4). The last click unchecks the box, so the stored choice is off for later
// tests.
TEST_F(ReturnFeeWindow, SaveToCastSavesAndRefundsInOneClick)
{
    open();
    // The click is placed near the box's left edge and at half its height.
    QTest::mouseClick(w->cbSaveToCast, Qt::LeftButton, {},
                      QPoint(5, w->cbSaveToCast->height() / 2));
    ASSERT_TRUE(w->cbSaveToCast->isChecked());
    w.reset();
    // The choice is kept for the next opening.
    open();
    ASSERT_TRUE(w->cbSaveToCast->isChecked());
    pickPatient();
    typeQt(1, QStringLiteral("2"));
    boxes.clear();
    w->act_Save->trigger();
    ASSERT_FALSE(w->m_sAdvExeID.isEmpty()) << hintText().toStdString();
    EXPECT_EQ(boxes.size(), 1) << "the refund's question";
    EXPECT_EQ(w->m_sStamp, QStringLiteral("Review"));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Exe where state = 1 and "
                                    "sflag = 4 and advexeid = ") + w->m_sAdvExeID),
              QStringLiteral("1"));
    EXPECT_TRUE(balanced());
    QTest::mouseClick(w->cbSaveToCast, Qt::LeftButton, {},
                      QPoint(5, w->cbSaveToCast->height() / 2));
    EXPECT_FALSE(w->cbSaveToCast->isChecked());
}

TEST_F(ReturnFeeWindow, OpenedByAnotherWindowForOneDocument)
{
    RegisterBillingWindows();
    ASSERT_TRUE(qel::module::IsLentDialog(QStringLiteral("TfReturnFee")));
    EXPECT_TRUE(qel::module::IsWindow(QStringLiteral("TfReturnFee")));
    std::unique_ptr<TQelForm> form(
        qel::module::MakeLentDialog(QStringLiteral("TfReturnFee"), nullptr));
    ASSERT_NE(DialogFields(form.get()), nullptr);
    // As the doctor's order list opens it.
    DialogFields(form.get())->SetDialogValue(QStringLiteral("m_sAdvExeID"),
                                             QStringLiteral("98690200"));
    ASSERT_TRUE(form->initFm(1, QStringLiteral("9001"), 80601000));
    auto *r = static_cast<TfReturnFee *>(form.get());
    show(r);
    EXPECT_TRUE(r->m_isFrom);
    // The privilege the window ends up holding differs from the 80601000 passed to initFm.
    EXPECT_EQ(r->m_iPrivilegeID, 80601007);
    EXPECT_EQ(r->ReturnType(), TfReturnFee::ByDocument);
    EXPECT_FALSE(r->cbReturnType->isEnabled());
    EXPECT_FALSE(r->edtsearch->isEnabled());
    EXPECT_EQ(r->btnSearch->text(), QStringLiteral("ZY260001"));
    EXPECT_EQ(r->SG->GetUseRowCount() - 1, 1);
    EXPECT_EQ(r->SG->GetValue(QStringLiteral("id"), QString(), 1), QStringLiteral("98690003"));
    // The modified flag is cleared before form is destroyed at the end of the test.
    r->SG->setQelModified(false);
}

} // namespace
