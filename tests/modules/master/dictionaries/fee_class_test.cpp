// The fee classes end to end on the stand-in server: the service-object rule and its guard
// in the saving transaction, the guarded disable, the category pushed to the fee items and
// the quick add's id. Every test starts from these classes (id, service object, use):
//
//   1 西药费 (1, goods)   4 检查费 (2, fee items)   9 挂号费 (0, fee item 100)
//   11 空闲类 (0, none)   12 药品类 (2, drug 1001 only)

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/skin/skinned_controls.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/master/dictionaries/fee_class.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>

using namespace qelmastertest;

namespace
{
// Checks the fee-class dialog and the fee-class list against a seeded set of five classes. SetUp
// replaces every class and points the fee items and goods at them: every fee item goes to class 4
// except item 100 in class 9, and every commodity goes to class 1 except drug 1001 in class 12,
// which leaves class 11 unused. Tests open a class in modify mode with openClass(), change fields
// and press the save button, then read the stored values back with cell() and soOf(). Several
// tests set onBox so the database changes while a confirmation is pending, proving the use checks
// run again inside the saving step.
class FeeClasses : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Clearing first makes ids 1 to 12 the only classes, so an added class gets the next code,
        // 0013.
        exec(QStringLiteral("delete from T_Bas_Fee_Class"));
        exec(QString::fromUtf8(
            "insert into T_Bas_Fee_Class(id, code, name, sotype, acode, category, orderno, "
            "pinyin, state) values "
            "(1, '0001', '西药费', 1, '01', '1', '1', 'XYF', 0), "
            "(4, '0004', '检查费', 2, '03', '3', '4', 'JCF', 0), "
            "(9, '0009', '挂号费', 0, '05', '3', '9', 'GHF', 0), "
            "(11, '0011', '空闲类', 0, '05', '3', '11', 'KXL', 0), "
            "(12, '0012', '药品类', 2, '01', '1', '12', 'YPL', 0)"));
        // Every fee item lands in class 4 with category 3, and item 100 is then moved to class 9.
        exec(QStringLiteral("update T_Bas_Fee_Dict set feeclassid = 4, category = '3'"));
        exec(QStringLiteral("update T_Bas_Fee_Dict set feeclassid = 9 where id = 100"));
        exec(QStringLiteral("update T_Bas_Commodities_Dict set feeclassid = 1"));
        // Class 1 keeps every commodity except drug 1001, which alone uses class 12.
        exec(QStringLiteral("update T_Bas_Commodities_Dict set feeclassid = 12, itemtype = 0 "
                            "where id = 1001"));
    }
    // Trims the value so padded column text compares equal to the literal.
    QString cell(const QString &sql) { return scalar(sql).trimmed(); }
    // Clicks the save button so the whole click path runs, not just the save method.
    static void save(TfInputBase *d) { QTest::mouseClick(d->btnSave, Qt::LeftButton); }
    // A modify dialog of the class, shown.
    static std::unique_ptr<TfFeeClass> openClass(int id)
    {
        // Option 2 opens class id for modifying under privilege 80103002; each caller gets its own
        // dialog, freed when the pointer goes.
        auto d = std::make_unique<TfFeeClass>();
        EXPECT_TRUE(d->initFm(2, QString::number(id), 80103002));
        show(d.get());
        // Cleared before any save in every test that uses this helper.
        d->chkSeries->setChecked(false);
        return d;
    }
    QString soOf(int id)
    {
        // Reads the stored service object, not the dialog's, so a refused change shows as the old
        // value.
        return cell(QStringLiteral("select sotype from T_Bas_Fee_Class where id = ") +
                    QString::number(id));
    }
    static int rowOf(TkivInputGrid *sg, const QString &name)
    {
        // Scans only data rows, from FixedRows on; -1 means no row has that name.
        for (int r = sg->FixedRows(); r < sg->RowCount(); ++r)
            if (sg->GetValue(QStringLiteral("name"), QString(), r) == name)
                return r;
        return -1;
    }
};
} // namespace

TEST_F(FeeClasses, AServiceObjectInUseCannotChangeExceptTo2)
{
    struct Case {
        int id;
        const char *from, *to;
        bool allowed;
    };
    // 9 (used by fee item 100) may not go 0→1, 1 (used by goods) may not go 1→0, and 12 (used by
    // drug 1001) may not go 2→0; 9 may still go 0→2, and unused 11 may change freely.
    for (const Case c : {Case{9, "0", "1", false}, Case{1, "1", "0", false},
                         Case{12, "2", "0", false}, Case{9, "0", "2", true},
                         Case{11, "0", "1", true}}) {
        SCOPED_TRACE(std::to_string(c.id) + " -> " + c.to);
        auto d = openClass(c.id);
        EXPECT_EQ(d->bteSoCode->QelValue(), QLatin1String(c.from));
        d->bteSoCode->setQelValue(QLatin1String(c.to));
        save(d.get());
        EXPECT_EQ(d->m_isOK, c.allowed);
        EXPECT_EQ(soOf(c.id), QLatin1String(c.allowed ? c.to : c.from));
        if (!c.allowed) {
            EXPECT_EQ(hintText(), QStringLiteral("服务对象已使用不可更改！"));
            // A refused change puts the old value back into the edit.
            EXPECT_EQ(d->bteSoCode->QelValue(), QLatin1String(c.from)) << "the old one is back";
        }
    }
}

TEST_F(FeeClasses, AUseAddedAfterTheServiceObjectTestRollsTheSaveBack)
{
    auto d = openClass(11);
    d->bteSoCode->setQelValue(QStringLiteral("1"));
    // Checking chkType makes the save ask whether to apply the category to the fee items, which
    // gives a pause inside the save.
    d->chkType->setChecked(true);
    d->edtName->setText(QStringLiteral("改名类"));
    // While the category question waits, a fee item takes the class.
    onBox = [this](const QString &) {
        // While the question is open, fee item 101 starts using class 11; the answer 6 is IDYES.
        exec(QStringLiteral("update T_Bas_Fee_Dict set feeclassid = 11 where id = 101"));
        return 6;
    };
    save(d.get());
    onBox = nullptr;
    EXPECT_EQ(boxes, QStringList{QStringLiteral("确定要将类别应用到项目字典里的类别？")});
    // The service object is checked again after the question and class 11 is now in use, so the
    // whole save fails: neither the new service object nor the new name is stored.
    EXPECT_FALSE(d->m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("服务对象已使用不可更改！"))) << hintText().toStdString();
    EXPECT_EQ(soOf(11), QStringLiteral("0"));
    EXPECT_EQ(cell(QStringLiteral("select name from T_Bas_Fee_Class where id = 11")),
              QStringLiteral("空闲类"));
}

TEST_F(FeeClasses, DisableIsRefusedForAClassInUseAlsoWhenTheUseCameAfterTheCount)
{
    TfFeeClassView v;
    show(&v);
    settle();
    // Drug 1001 uses this class, so its row must exist and be disabled at once.
    const int used = rowOf(v.SG, QStringLiteral("药品类"));
    ASSERT_GT(used, 0);
    clickRow(v.SG, used);
    ctrlKey(v.SG, Qt::Key_D);
    EXPECT_EQ(hintText(), QStringLiteral("已使用的费用分类不可停用"));
    // No question was asked, so the use count is checked before confirming.
    EXPECT_TRUE(boxes.isEmpty()) << "refused before the question";

    clickRow(v.SG, rowOf(v.SG, QStringLiteral("空闲类")));
    onBox = [this](const QString &) {
        // Commodity 1002 takes class 11 after the first count but before the answer, so only a
        // second check can catch it.
        exec(QStringLiteral("update T_Bas_Commodities_Dict set feeclassid = 11 where id = 1002"));
        return 6;
    };
    ctrlKey(v.SG, Qt::Key_D);
    onBox = nullptr;
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【空闲类】")});
    EXPECT_EQ(hintText(), QStringLiteral("已使用的费用分类不可停用"));
    EXPECT_EQ(cell(QStringLiteral("select state from T_Bas_Fee_Class where id = 11")),
              QStringLiteral("0"));
    // A refused disable writes no operation log.
    EXPECT_EQ(cell(QStringLiteral("select count(*) from T_Sys_Opt_Log")), QStringLiteral("0"));

    // Freeing 1002 lets the same row be disabled; the state becomes 1 and one log line records it.
    exec(QStringLiteral("update T_Bas_Commodities_Dict set feeclassid = 1 where id = 1002"));
    ctrlKey(v.SG, Qt::Key_D);
    EXPECT_EQ(cell(QStringLiteral("select state from T_Bas_Fee_Class where id = 11")),
              QStringLiteral("1"));
    EXPECT_EQ(cell(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("停用空闲类"));
}

TEST_F(FeeClasses, TheCategoryGoesToTheFeeItemsInTheSameTransaction)
{
    // A category holding a quote enters the SQL as a literal.
    exec(QStringLiteral("update t_sys_app_detail set content = '<sql><value>select ''1'' code, "
                        "''药品'' name union all select ''o''''3'' code, ''引号'' name</value></sql>' "
                        "where id = 'ffeeViewCateGory_CommBox'"));
    ASSERT_TRUE(session->LoadApp_detail());
    {
        auto d = openClass(4);
        d->cmbdtCateGory->setQelValue(QStringLiteral("o'3"));
        d->chkType->setChecked(true);
        // The fault makes the fee items' category update fail once; hits() shows that statement
        // was sent exactly once.
        qeltest::StatementFault fault(*server, QStringLiteral("update T_Bas_Fee_dict set category"));
        save(d.get());
        EXPECT_EQ(fault.hits(), 1);
        EXPECT_FALSE(d->m_isOK);
    }
    // The class keeps category 3, so the class update rolls back with the failed item update.
    EXPECT_EQ(cell(QStringLiteral("select category from T_Bas_Fee_Class where id = 4")),
              QStringLiteral("3")) << "the class is not saved without its fee items";
    auto d = openClass(4);
    d->cmbdtCateGory->setQelValue(QStringLiteral("o'3"));
    d->chkType->setChecked(true);
    save(d.get());
    ASSERT_TRUE(d->m_isOK);
    EXPECT_EQ(cell(QStringLiteral("select category from T_Bas_Fee_Class where id = 4")),
              QStringLiteral("o'3"));
    // Every item of class 4 now stores o'3, so the quote reached the database as part of a value.
    EXPECT_EQ(cell(QStringLiteral("select count(*) from T_Bas_Fee_Dict where feeclassid = 4 and "
                                  "category = 'o''3'")),
              cell(QStringLiteral("select count(*) from T_Bas_Fee_Dict where feeclassid = 4")));
    // Item 100 lies in class 9, outside the updated class.
    EXPECT_EQ(cell(QStringLiteral("select category from T_Bas_Fee_Dict where id = 100")),
              QStringLiteral("3")) << "other classes' items keep theirs";
}

TEST_F(FeeClasses, AQuickAddHandsTheNewIdAndAFinanceClassCanBeAddedOnTheWay)
{
    TfFeeClass d;
    ASSERT_TRUE(d.initFm(1, QString(), 80103001));
    show(&d);
    // The code follows the highest seeded one: 0012 + 1 = 0013.
    EXPECT_EQ(d.edtCode->text(), QStringLiteral("0013"));
    d.chkSeries->setChecked(false);
    typeText(d.edtName, QStringLiteral("麻醉费"));
    // When the finance-class dialog shows, the callback names and saves a new entry, then closes
    // the dialog if it is still open so the click returns.
    qeltest::WhenShown<TfCode> act([&](TfCode *code) {
        code->chkSeries->setChecked(false);
        code->edtName->setText(QStringLiteral("麻醉收入"));
        QTest::mouseClick(code->btnSave, Qt::LeftButton);
        if (code->isVisible())
            code->close();
    });
    QTest::mouseClick(d.btnFinanceClassAdd, Qt::LeftButton);
    settle();
    ASSERT_EQ(act.shown, 1);
    const QString financeCode = cell(QString::fromUtf8(
        "select code from T_Bas_code_detail where classid = 46 and name = '麻醉收入'"));
    ASSERT_FALSE(financeCode.isEmpty());
    // The add button selects the new finance class in the field.
    EXPECT_EQ(d.bteFinanceClass->QelValue(), financeCode);
    save(&d);
    ASSERT_TRUE(d.m_isOK);
    // After saving an added class, m_sOnlyid holds its new id, and the class stores the finance
    // code as its acode.
    EXPECT_EQ(d.m_sOnlyid,
              cell(QString::fromUtf8("select id from T_Bas_Fee_Class where name = '麻醉费'")));
    EXPECT_EQ(cell(QStringLiteral("select acode from T_Bas_Fee_Class where id = ") + d.m_sOnlyid),
              financeCode);
}
