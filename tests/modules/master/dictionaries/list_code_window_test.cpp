// The document-number rules window and its dialog on the stand-in server: the rule's
// fields, the length rule, the sequence restart and what the session then draws.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "core/session/qel_param.h"
#include "modules/master/dictionaries/list_code_dialog.h"
#include "modules/master/dictionaries/list_code_view.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>
#include <QDate>

using namespace qelmastertest;

namespace
{
// Fixture that resets rule ZYDJ before each test: prefix ZY, format yyyymmdd, length 4, userjm
// off, loop '1', and one sequence row at seqno 7. Every expectation below is traced from these
// values.
class ListCodeWindow : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The statements run in order and each must succeed. Deleting before inserting leaves
        // exactly one sequence row for ZYDJ, so seqno() has a single value to read.
        for (const char *sql :
             {"update t_sys_ListCode set value = 'ZY', format = 'yyyymmdd', length = 4, "
              "userjm = 0, loop = '1' where id = 'ZYDJ'",
              "delete from t_sys_listcode_seqno where listID = 'ZYDJ'",
              "insert into t_sys_listcode_seqno(listID, seqno, tmpvalue) values ('ZYDJ', 7, "
              "convert(varchar(19), getdate(), 120))"})
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
    }
    // Reads one column of the ZYDJ rule as text. The column name is pasted into the SQL as
    // written, so callers pass fixed column names only.
    QString rule(const char *column)
    {
        return scalar(QStringLiteral("select %1 from t_sys_ListCode where id = 'ZYDJ'")
                          .arg(QLatin1String(column)));
    }
    QString seqno()
    {
        return scalar(QStringLiteral("select seqno from t_sys_listcode_seqno where listID = 'ZYDJ'"));
    }
    // Qt needs MM for months because mm means minutes. This is why the rule's 'yyyymmdd' is
    // matched here with yyyyMMdd, the form the generated numbers embed.
    static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
};
} // namespace

TEST_F(ListCodeWindow, TheDialogLoadsTheRuleAndSavesItAloneOrWithARestart)
{
    TfListCode d;
    // Takes the rule id, its caption and privilege 80117001. The caption reappears in the group
    // box with a full-width colon appended.
    ASSERT_TRUE(d.setValue(QStringLiteral("ZYDJ"), QStringLiteral("住院登记号"), 80117001));
    show(&d);
    EXPECT_EQ(d.gbSet->text(), QStringLiteral("住院登记号："));
    EXPECT_EQ(d.edtValue->text(), QStringLiteral("ZY"));
    EXPECT_EQ(d.edtFormat->text(), QStringLiteral("yyyymmdd"));
    EXPECT_EQ(d.edtLength->value(), 4);
    EXPECT_FALSE(d.chkUserJM->isChecked());
    EXPECT_EQ(d.edtLoop->QelValue(), QStringLiteral("1"));
    EXPECT_EQ(d.edtLoop->text(), QStringLiteral("按日"));

    // An empty start changes only the rule: the sequence goes on.
    d.edtValue->setText(QStringLiteral("ZX"));
    d.chkUserJM->setChecked(true);
    // edtSeqNo is still empty here, which is the case the comment above describes: the rule row
    // changes and seqno stays 7.
    ASSERT_TRUE(d.FunSave());
    EXPECT_TRUE(d.m_isOK);
    EXPECT_EQ(rule("value"), QStringLiteral("ZX"));
    EXPECT_EQ(rule("userjm"), QStringLiteral("1"));
    EXPECT_EQ(seqno(), QStringLiteral("7"));
    // The log row's message and dblog are joined with '/' so a single scalar checks both.
    EXPECT_EQ(scalar(QStringLiteral("select message + '/' + dblog from T_Sys_Opt_Log")),
              QStringLiteral("单号管理:修改住院登记号：流水号/ZYDJ"));

    // A start of 100 stores 99, so the next number drawn is 100.
    TfListCode again;
    ASSERT_TRUE(again.setValue(QStringLiteral("ZYDJ"), QStringLiteral("住院登记号"), 80117001));
    show(&again);
    again.chkUserJM->setChecked(false);
    again.edtSeqNo->setText(QStringLiteral("100"));
    ASSERT_TRUE(again.FunSave());
    EXPECT_EQ(seqno(), QStringLiteral("99"));
    // Worked number: the stored 99 becomes 100 when drawn, and is padded to the rule's length 4.
    // With prefix ZX and today's date this gives ZX + yyyyMMdd + 0100, and the sequence row then
    // holds 100.
    EXPECT_EQ(session->genListCode(QStringLiteral("ZYDJ"), false),
              QStringLiteral("ZX") + today() + QStringLiteral("0100"));
    EXPECT_EQ(seqno(), QStringLiteral("100"));
}

// Starting from length 4, typing 0 or 10 (outside 1..9) leaves 3, while 9 and 1 are kept. Every
// keystroke into the length clears the start field.
TEST_F(ListCodeWindow, TheLengthStaysWithinOneToNineAndClearsTheStart)
{
    TfListCode d;
    ASSERT_TRUE(d.setValue(QStringLiteral("ZYDJ"), QStringLiteral("住院登记号"), 80117001));
    show(&d);
    for (const auto &[typed, left] :
         {std::pair{"0", 3}, std::pair{"10", 3}, std::pair{"9", 9}, std::pair{"1", 1}}) {
        SCOPED_TRACE(typed);
        // The start is refilled each round, so every typed length shows its own clearing.
        d.edtSeqNo->setText(QStringLiteral("12"));
        d.edtLength->setFocus();
        d.edtLength->selectAll();
        typeText(d.edtLength, QString::fromLatin1(typed));
        EXPECT_TRUE(d.edtSeqNo->text().isEmpty()) << "a length change clears the start";
        // Moving focus away commits the length. The range rule is applied only then, which is why
        // the value is read after settle().
        d.edtValue->setFocus();
        settle();
        EXPECT_EQ(d.edtLength->value(), left);
    }
    // After the last round leaves length 1, the start field accepts at most one character.
    EXPECT_EQ(d.edtSeqNo->maxLength(), 1);
}

// Saving with Ctrl+S while 12 is still in the edit stores length 3. Typing had already cleared the
// start 50, so seqno stays 7. The next number is 7 + 1 padded to 3 digits: ZY + today + 008.
TEST_F(ListCodeWindow, ALengthSavedWithoutLeavingItsEditIsPutRightFirst)
{
    TfListCode d;
    ASSERT_TRUE(d.setValue(QStringLiteral("ZYDJ"), QStringLiteral("住院登记号"), 80117001));
    show(&d);
    d.edtSeqNo->setText(QStringLiteral("50"));
    d.edtLength->setFocus();
    d.edtLength->selectAll();
    typeText(d.edtLength, QStringLiteral("12"));
    ASSERT_EQ(d.edtLength->value(), 12);
    ctrlKey(&d, Qt::Key_S);
    EXPECT_TRUE(d.m_isOK);
    EXPECT_EQ(rule("length"), QStringLiteral("3"));
    EXPECT_EQ(seqno(), QStringLiteral("7")) << "the length change cleared the start";
    EXPECT_EQ(session->genListCode(QStringLiteral("ZYDJ"), false),
              QStringLiteral("ZY") + today() + QStringLiteral("008"));
}

TEST_F(ListCodeWindow, AVanishedRuleAndAMissingRightOpenNothing)
{
    TfListCode d;
    // The id contains a quote and matches no rule. The result is the not-found hint, with setValue
    // returning false, rather than a broken query.
    EXPECT_FALSE(d.setValue(QStringLiteral("GONE'X"), QStringLiteral("旧规则"), 80117001));
    EXPECT_EQ(hintText(),
              QStringLiteral("找不到可修改的记录,可能该记录己被禁用,请重新查询后再试"));

    TfListCodeView view;
    show(&view);
    ASSERT_TRUE(listed(view.SG, "id").contains(QStringLiteral("ZYDJ")));
    int shown = 0;
    // Counts every TfListCode shown and closes each one with modal result 2, so no dialog blocks
    // the test.
    qeltest::WhenShown<TfListCode> act([&](TfListCode *dialog) {
        ++shown;
        dialog->setModalResult(2);
    });
    // listed() indexes data rows only, so FixedRows() is added to reach the grid row of ZYDJ.
    clickRow(view.SG, listed(view.SG, "id").indexOf(QStringLiteral("ZYDJ")) + view.SG->FixedRows());
    ctrlKey(view.SG, Qt::Key_E);
    EXPECT_EQ(shown, 1);
    // A result of 0 means the privilege is refused. Refusing 80117001, the edit right, is what
    // keeps the second Ctrl+E from opening anything.
    session->onGetPrivilege = [](qint64 id) { return id == 80117001 ? 0 : 1; };
    ctrlKey(view.SG, Qt::Key_E);
    EXPECT_EQ(shown, 1) << "without 80117001 nothing opens";
}
