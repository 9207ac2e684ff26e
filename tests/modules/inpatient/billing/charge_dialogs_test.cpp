// The void dialog and the change-doctor dialog offscreen on the stand-in server: the void's
// document and stay, its phrases (taken by double click, saved with a quote, a blank reason
// not saved) and its save; the change of a prescription's doctor.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/modify_doc.h"
#include "modules/inpatient/billing/recipe_invalid.h"
#include "modules/inpatient/form_table.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

// Drives the void dialog and the change-doctor dialog against the test server's database and
// checks both the widgets and the rows they write. SetUp clears leftovers, then inserts one
// charged document (advice 985001, code CF985001) for stay 9001 with a single fee line of 20, and
// recomputes the stay's account. TearDown runs the same cleanup, so every test starts and ends
// from the same rows. The cleanup also drops each phrase of class 1098 except codes '1' and '2',
// and phrases() counts that class so a test can see whether a save added a row.
class ChargeDialogs : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Registered here so that the lent-dialog lookup in the first test can find the void
        // dialog by its class name.
        RegisterBillingWindows();
        // Cleaning before inserting keeps rows left by an interrupted run from colliding with the
        // fixed ids 985001 and 98590001.
        clean();
        // A charged document of stay 9001 with one fee line of 20.
        exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, "
                            "type, docid, deptid, state, opterid) values (985001, 'CF985001', "
                            "7001, 0, 9001, '2', '1', 1, 3, '1', 1)"));
        exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                            "adviceid, type, itemid, qt, uprice, rtamt, realamt, state, sflag, "
                            "chargetime, opterid) values (98590001, 98590100, 'CF985001', 9001, "
                            "7001, 985001, 1, 100, 1, 20, 20, 20, 1, 1, getdate(), 1)"));
        // The account is recomputed after the insert, so the balance check at the end of the first
        // test starts from a stay that already holds the fee line.
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    void TearDown() override
    {
        clean();
        ModuleWindowTest::TearDown();
    }
    void clean()
    {
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where advexeid = 98590100"));
        exec(QStringLiteral("delete from T_Ihp_Advice where id = 985001"));
        // Codes '1' and '2' survive every test; phrases a test adds, such as '9', '10' and the
        // saved '11', are removed.
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 1098 and code not in "
                            "('1', '2')"));
        // Recomputed after the deletes so stay 9001's account no longer counts the removed line.
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    int phrases() { return scalar(QStringLiteral("select count(1) from T_Bas_code_detail where "
                                                 "classid = 1098")).toInt(); }
};

TEST_F(ChargeDialogs, VoidDialogShowsTheDocumentTakesAPhraseAndVoids)
{
    ASSERT_TRUE(qel::module::IsLentDialog(QStringLiteral("TfmRecipeInvalid")));
    std::unique_ptr<TQelForm> form(
        qel::module::MakeLentDialog(QStringLiteral("TfmRecipeInvalid"), nullptr));
    auto *dlg = dynamic_cast<TfmRecipeInvalid *>(form.get());
    ASSERT_TRUE(dlg);
    // The dialog is loaded by the execution group (advexeid 98590100), not by the line id; the
    // hint is streamed so a refusal shows its reason.
    ASSERT_TRUE(dlg->initFm(3, QStringLiteral("98590100"), 0)) << hintText().toStdString();
    EXPECT_EQ(dlg->edtCode->text(), QStringLiteral("CF985001"));
    // The line's amount of 20 is shown with two decimals.
    EXPECT_EQ(dlg->edtAmt->text(), QStringLiteral("20.00"));
    EXPECT_EQ(dlg->kivLabel2->text(), QStringLiteral("作废原因："));
    // The stay id comes from the document's inid.
    EXPECT_EQ(dlg->m_sInid, QStringLiteral("9001"));
    show(dlg);

    // "使用常用语" shows the phrases; a double click adds one as a line of the reason.
    dlg->N2->trigger();
    ASSERT_TRUE(dlg->pnlLog->isVisible());
    // LocationRow moves the grid's current row to the matching name, which Row() then reads; the
    // double click hits column 1 of that row.
    ASSERT_TRUE(dlg->SG->LocationRow(QStringLiteral("name"), QStringLiteral("病人拒绝")));
    const int row = dlg->SG->Row();
    QTest::mouseDClick(dlg->SG->viewport(), Qt::LeftButton, {},
                       dlg->SG->CellRect(1, row).center());
    EXPECT_EQ(dlg->redtMemo->toPlainText(), QStringLiteral("病人拒绝"));
    // With the reason empty, the phrase becomes the whole text, and the panel closes once a phrase
    // is taken.
    EXPECT_FALSE(dlg->pnlLog->isVisible());

    // A blank reason is not saved as a phrase; one with a quote is, under the next code by
    // number ("10" is above "9").
    exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, type, state, orderno) "
                        "values (1098, '9', '九', 1, 0, 100), (1098, '10', '十', 1, 0, 100)"));
    const int before = phrases();
    // Spaces and a newline alone count as blank, so the count must not change.
    dlg->redtMemo->setPlainText(QStringLiteral("   \n "));
    dlg->N1->trigger();
    EXPECT_EQ(phrases(), before);
    // The apostrophe checks that the name is quoted in the insert and comes back unchanged.
    dlg->redtMemo->setPlainText(QStringLiteral("医生's 录入错误"));
    dlg->N1->trigger();
    EXPECT_EQ(phrases(), before + 1);
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_code_detail where classid = 1098 and "
                                    "code = '11'")),
              QStringLiteral("医生's 录入错误"));
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));

    // Ctrl+S voids: the line leaves the account and carries the reason.
    QTest::keyClick(dlg, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dlg->m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Advice_Exe where id = 98590001")),
              QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("select dropmemo from T_Ihp_Advice_Exe where id = 98590001")),
              QStringLiteral("医生's 录入错误"));
    EXPECT_TRUE(qelbillingtest::StayBalanceHolds([this](const QString &q) { return scalar(q); },
                                                 9001));
}

TEST_F(ChargeDialogs, VoidDialogRefusesAMissingDocument)
{
    // Built directly, without the registry, since only initFm's refusals are checked.
    TfmRecipeInvalid dlg;
    EXPECT_FALSE(dlg.initFm(3, QString(), 0));
    EXPECT_EQ(hintText(), QStringLiteral("请选择处方"));
    // An empty id is refused before any lookup; an id with no rows is refused after the lookup
    // finds nothing.
    EXPECT_FALSE(dlg.initFm(3, QStringLiteral("98599999"), 0));
    EXPECT_EQ(hintText(), QStringLiteral("获取处方信息出错"));
}

TEST_F(ChargeDialogs, ChangeDoctorDialog)
{
    TfModifyDoc dlg;
    // This dialog is loaded by the advice id, unlike the void dialog's execution group.
    ASSERT_TRUE(dlg.initFrm(QStringLiteral("985001")));
    EXPECT_EQ(dlg.btnDocNew->text(), QStringLiteral("系统管理员"));
    // The current doctor (docid 1 from SetUp) is shown but cannot be edited.
    EXPECT_FALSE(dlg.btnDocNew->isEnabled());
    show(&dlg);
    // Found by object name because the save button is not reached through a member.
    auto *save = dlg.findChild<QPushButton *>(QStringLiteral("btnSave"));
    ASSERT_TRUE(save);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("请录入新的处方医生!"));
    EXPECT_FALSE(dlg.m_isOK);
    // The value set on btnDocOld is what the second save writes as the advice's docid.
    dlg.btnDocOld->setQelValue(QStringLiteral("2"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(dlg.m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("修改成功！"));
    EXPECT_EQ(scalar(QStringLiteral("select docid from T_Ihp_Advice where id = 985001")),
              QStringLiteral("2"));
}

} // namespace
