// Discount schemes: the factor of a bill line under a loaded scheme (exact decimals), the
// schemes that load nothing, and the editor offscreen on the stand-in server (row
// arithmetic, the header and row checks, saving, the member-use question, disabling and
// calling with the department check).

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "framework/module_entry/module_entry.h"
#include "modules/inpatient/billing/shared/discount.h"
#include "modules/inpatient/billing/shared/discount_view.h"
#include "tests/support/module_fixture.h"

#include <QApplication>
#include <QComboBox>

using namespace qel::billing;
using namespace qelinpatienttest;

// The test program is no module library and finds no windows by id.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    isFind = false;
    return nullptr;
}

namespace
{

TEST(DiscountFactor, ParsesExactDecimals)
{
    const struct {
        const char *text;
        bool ok;
        qint64 millionths;
    } cases[] = {{"0.85", true, 850000}, {"1", true, 1000000},      {".5", true, 500000},
                 {"0.1234565", true, 123457}, {"-0.5", true, -500000}, {"", false, 0},
                 {"abc", false, 0},     {"1.2.3", false, 0}};
    for (const auto &c : cases) {
        DiscountFactor f;
        EXPECT_EQ(DiscountFactor::parse(QString::fromLatin1(c.text), f), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(f.millionths, c.millionths) << c.text;
        }
    }
    EXPECT_EQ(DiscountFactor{850000}.toText(), QStringLiteral("0.85"));
    EXPECT_EQ(DiscountFactor{1000000}.toText(), QStringLiteral("1"));
}

TEST(DiscountRows, ArithmeticOfTypedCells)
{
    const struct {
        bool byFactor;
        const char *amount, *typed, *factor, *discount, *real;
    } cases[] = {
        {true, "50", "0.8", "0.8", "10.00", "40.00"},
        {true, "50", "1.2", "1", "0.00", "50.00"}, // above 1 means no discount, not free
        {true, "50", "0", "0", "0", ""},
        {false, "60", "15", "0.75000", "15", "45.00"},
        {false, "60", "70", "1", "0", "60.00"},
        {false, "60", "0", "1", "0", "60.00"},
    };
    for (const auto &c : cases) {
        const QString amount = QString::fromLatin1(c.amount), typed = QString::fromLatin1(c.typed);
        const DiscountRowValues v =
            c.byFactor ? RowFromFactor(amount, typed) : RowFromDiscountAmount(amount, typed);
        EXPECT_FALSE(v.refused) << c.typed;
        EXPECT_EQ(v.factor, QString::fromLatin1(c.factor)) << c.typed;
        EXPECT_EQ(v.discountAmt, QString::fromLatin1(c.discount)) << c.typed;
        EXPECT_EQ(v.realAmt, QString::fromLatin1(c.real)) << c.typed;
    }
    EXPECT_TRUE(RowFromFactor(QStringLiteral("50"), QStringLiteral("-0.2")).refused);
}

TEST(DiscountRows, DepartmentsThatMayCall)
{
    const struct {
        const char *dept, *list;
        bool may;
    } cases[] = {{"1", "12,15", false}, {"2", "'12','15'", false}, {"12", "12,15", true},
                 {"15", " 12, 15", true}, {"1", "0", true},       {"1", "", true},
                 {"0", "12,15", true},  {"", "12,15", true},     {"2", "12", false}};
    for (const auto &c : cases)
        EXPECT_EQ(DeptMayCall(QString::fromLatin1(c.dept), QString::fromLatin1(c.list)), c.may)
            << c.dept << " in " << c.list;
}

class DiscountSchemes : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        clean();
    }
    void TearDown() override
    {
        clean();
        ModuleWindowTest::TearDown();
    }
    void clean()
    {
        exec(QStringLiteral("delete from t_cli_discount_detail where discountid in (select id "
                            "from t_cli_discount where id between 8680 and 8689 or name like "
                            "'测试%')"));
        exec(QStringLiteral("delete from t_cli_discount where id between 8680 and 8689 or name "
                            "like '测试%'"));
        exec(QStringLiteral("update t_cli_discount set state = 0, controltype = '0' where id = 5712"));
        exec(QStringLiteral("update T_Bas_Member_Type_Score set discountid = 5711 where id = 9011"));
    }
    void scheme(int id, const QString &name, int type, const QString &end, int state,
                const QString &depts)
    {
        exec(QStringLiteral("insert into t_cli_discount(id, name, sflag, startdatetime, "
                            "enddatetime, type, state, controltype) values (%1, '%2', 0, "
                            "'2020-01-01 00:00:00', '%3', %4, %5, '%6')")
                 .arg(id)
                 .arg(name, end)
                 .arg(type)
                 .arg(state)
                 .arg(depts));
    }
    void row(int id, const char *item, const char *factor, int level)
    {
        exec(QStringLiteral("insert into t_cli_discount_detail(discountid, itemid, discount, "
                            "level) values (%1, '%2', %3, %4)")
                 .arg(id)
                 .arg(QString::fromLatin1(item), QString::fromLatin1(factor))
                 .arg(level));
    }
    void select(TfDiscountView &view, const QString &id)
    {
        ASSERT_TRUE(view.sg->LocationRow(QStringLiteral("id"), id))
            << id.toStdString() << hintText().toStdString() << sent.join(QLatin1Char('\n')).toStdString();
        view.ShowScheme();
    }
};

TEST_F(DiscountSchemes, FactorsOfBillLines)
{
    TqelDiscount whole;
    ASSERT_TRUE(whole.setDiscount(QStringLiteral("5711")));
    EXPECT_EQ(whole.m_type, 0);
    for (TqelDisCountType kind : {qelDisFree, qelDisFeeClass, qelDisDrug, qelDisFeeDetail})
        EXPECT_EQ(whole.getDiscountFactor(QStringLiteral("3"), QStringLiteral("9"), kind).millionths,
                  850000);

    // Class 7 at 0.9, fee item 100 at 0.5, drug 1001 at 0.8.
    TqelDiscount items;
    ASSERT_TRUE(items.setDiscount(QStringLiteral(" 5712 ")));
    const struct {
        const char *feeClass, *fee;
        TqelDisCountType kind;
        double factor;
    } lines[] = {
        {"7", "100", qelDisFeeDetail, 0.5}, {"7", "100", qelDisDrug, 0.9},
        {"7", "555", qelDisFree, 0.9},      {"8", "101", qelDisFeeDetail, 1.0},
        {"8", "1001", qelDisFeeDetail, 1.0}, {"8", "1001", qelDisDrug, 0.8},
        {"8", "100", qelDisDrug, 1.0},
    };
    for (const auto &l : lines)
        EXPECT_DOUBLE_EQ(items.getDiscount(QString::fromLatin1(l.feeClass),
                                           QString::fromLatin1(l.fee), l.kind),
                         l.factor)
            << l.feeClass << "/" << l.fee << "/" << l.kind;
}

TEST_F(DiscountSchemes, SchemesThatLoadNothingChargeInFull)
{
    scheme(8680, QStringLiteral("测试过期"), 0, QStringLiteral("2021-01-01 00:00:00"), 0,
           QStringLiteral("0"));
    row(8680, "0", "0.5", 0);
    scheme(8681, QStringLiteral("测试无行"), 0, QStringLiteral("2099-01-01 00:00:00"), 0,
           QStringLiteral("0"));
    // Empty, unknown, disabled (5713), expired, without rows, not a number.
    for (const char *id : {"", "8689", "5713", "8680", "8681", "1 or 1=1"}) {
        TqelDiscount d;
        EXPECT_FALSE(d.setDiscount(QString::fromLatin1(id))) << id;
        EXPECT_DOUBLE_EQ(d.getDiscount(QStringLiteral("7"), QStringLiteral("100"), qelDisFeeDetail),
                         1.0)
            << id;
    }
}

TEST_F(DiscountSchemes, EditorSavesAWholeBillSchemeAndRefusesItsNameTwice)
{
    TfDiscountView view;
    show(&view);
    view.act_Add->trigger();
    ASSERT_EQ(view.m_iOpt, 1);
    EXPECT_EQ(view.sgMX->GetValue(QStringLiteral("项目名称"), QString(), 1), QStringLiteral("整单优惠"));
    view.edtname->setText(QStringLiteral("测试九折"));
    view.sgMX->SetValue(QStringLiteral("打折系数"), QStringLiteral("0.9"), 1);
    view.act_Save->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    EXPECT_EQ(view.m_iOpt, 0);
    const QString id =
        scalar(QStringLiteral("select convert(varchar(20), id) from t_cli_discount where name = '测试九折'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(9), level) + ':' + itemid + ':' + "
                                    "convert(varchar(9), discount) from t_cli_discount_detail "
                                    "where discountid = ") + id),
              QStringLiteral("0:0:0.900000"));
    TqelDiscount d;
    ASSERT_TRUE(d.setDiscount(id));
    EXPECT_EQ(d.getDiscountFactor(QString(), QString(), qelDisDrug).millionths, 900000);

    // A second scheme of that name is refused by the check, and by the table as well.
    view.act_Add->trigger();
    view.edtname->setText(QStringLiteral("测试九折"));
    view.sgMX->SetValue(QStringLiteral("打折系数"), QStringLiteral("0.8"), 1);
    view.act_Save->trigger();
    EXPECT_TRUE(view.edtname->QelErrorState());
    EXPECT_EQ(view.m_iOpt, 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from t_cli_discount where name = '测试九折'")),
              QStringLiteral("1"));
}

TEST_F(DiscountSchemes, EditorChecksItemRows)
{
    TfDiscountView view;
    show(&view);
    view.act_Add->trigger();
    view.btntype->setCurrentIndex(1);
    view.edtname->setText(QStringLiteral("测试项目"));
    view.act_Save->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("请选择项目名称"));

    for (int r : {1, 2}) {
        if (r == 2)
            view.AddRow(); // copies the level of the row above
        else
            view.sgMX->SetValue(QStringLiteral("level"), QStringLiteral("3"), r);
        view.sgMX->SetValue(QStringLiteral("项目编号"), QStringLiteral("100"), r);
        view.sgMX->SetValue(QStringLiteral("项目名称"), QStringLiteral("血常规"), r);
    }
    ASSERT_EQ(view.sgMX->GetValue(QStringLiteral("level"), QString(), 2), QStringLiteral("3"));
    view.act_Save->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("打折系数不可为空"));
    // Typed into the row of an item of 50: 1.2 means no discount, 0.8 pays 40.
    view.sgMX->SetValue(QStringLiteral("金额"), QStringLiteral("50"), 1);
    const int factorCol = view.sgMX->GetFieldCol(QStringLiteral("打折系数"));
    activate(&view);
    for (const char *typed : {"1.2", "0.8"}) {
        QTest::mouseClick(view.sgMX->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view.sgMX->CellRect(factorCol, 1).center());
        QWidget *editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_Delete); // the editor comes with its text selected
        typeText(editor, QString::fromLatin1(typed));
        QTest::keyClick(editor, Qt::Key_Return);
        if (QByteArray(typed) == "1.2") {
            EXPECT_EQ(view.sgMX->GetValue(QStringLiteral("打折系数"), QString(), 1),
                      QStringLiteral("1"));
            EXPECT_EQ(view.sgMX->GetValue(QStringLiteral("实收金额"), QString(), 1),
                      QStringLiteral("50.00"));
        }
    }
    EXPECT_EQ(view.sgMX->GetValue(QStringLiteral("实收金额"), QString(), 1), QStringLiteral("40.00"));
    EXPECT_EQ(view.sgMX->GetValue(QStringLiteral("优惠金额"), QString(), 1), QStringLiteral("10.00"));
    view.sgMX->SetValue(QStringLiteral("打折系数"), QStringLiteral("0.5"), 1);
    view.sgMX->SetValue(QStringLiteral("打折系数"), QStringLiteral("0.6"), 2);
    view.act_Save->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("界面有错误 行内容重复"));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from t_cli_discount where name = '测试项目'")),
              QStringLiteral("0"));

    view.sgMX->SetValue(QStringLiteral("level"), QStringLiteral("1"), 2);
    view.sgMX->SetValue(QStringLiteral("项目编号"), QStringLiteral("7"), 2);
    view.act_Save->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    TqelDiscount d;
    ASSERT_TRUE(d.setDiscount(scalar(QStringLiteral("select convert(varchar(20), id) from "
                                                    "t_cli_discount where name = '测试项目'"))));
    EXPECT_DOUBLE_EQ(d.getDiscount(QStringLiteral("7"), QStringLiteral("100"), qelDisFeeDetail), 0.5);
    EXPECT_DOUBLE_EQ(d.getDiscount(QStringLiteral("7"), QStringLiteral("101"), qelDisFeeDetail), 0.6);
}

TEST_F(DiscountSchemes, ChangingDepartmentsOfAMemberSchemeAsksFirst)
{
    TfDiscountView view;
    show(&view);
    select(view, QStringLiteral("5711"));
    EXPECT_EQ(view.edtname->text(), QStringLiteral("整单八五折"));
    // A double-click on the list modifies the scheme shown.
    const int row = view.sg->FindRow(QStringLiteral("id"), QStringLiteral("5711"));
    QTest::mouseDClick(view.sg->viewport(), Qt::LeftButton, {}, view.sg->CellRect(1, row).center());
    ASSERT_EQ(view.m_iOpt, 2);
    view.cmbDepts->setQelValue(QStringLiteral("3"));
    boxAnswer = 7; // No
    view.act_Save->trigger();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("该优惠策略有被用于会员自动优惠，是否修改科室权限？"));
    EXPECT_EQ(view.m_iOpt, 2);
    EXPECT_EQ(scalar(QStringLiteral("select controltype from t_cli_discount where id = 5711")),
              QStringLiteral("0"));
    boxAnswer = 6;
    view.act_Save->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    EXPECT_EQ(scalar(QStringLiteral("select controltype from t_cli_discount where id = 5711")),
              QStringLiteral("3"));
    exec(QStringLiteral("update t_cli_discount set controltype = '0' where id = 5711"));
}

TEST_F(DiscountSchemes, DisableStopsTheSchemeForSettlement)
{
    TfDiscountView view;
    show(&view);
    select(view, QStringLiteral("5712"));
    view.act_Disable->trigger();
    EXPECT_EQ(boxes.last(), QStringLiteral("是否停用【项目优惠】"));
    EXPECT_EQ(scalar(QStringLiteral("select state from t_cli_discount where id = 5712")),
              QStringLiteral("1"));
    EXPECT_EQ(view.sg->FindRow(QStringLiteral("id"), QStringLiteral("5712")), -1);
    TqelDiscount d;
    EXPECT_FALSE(d.setDiscount(QStringLiteral("5712")));
    clickTab(view.TC, 1);
    select(view, QStringLiteral("5712"));
    view.act_Enable->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select state from t_cli_discount where id = 5712")),
              QStringLiteral("0"));
}

TEST_F(DiscountSchemes, CallModeChecksTheDepartmentByButtonAndByEnter)
{
    exec(QStringLiteral("update t_cli_discount set controltype = '12,15' where id = 5712"));
    for (const char *dept : {"1", "12"}) {
        TfDiscountView view;
        view.iOpt = 4;
        view.m_bIsCall = true;
        view.m_rrDeptId = QString::fromLatin1(dept);
        show(&view);
        view.btnSearch->setText(QStringLiteral("项目优惠"));
        ASSERT_TRUE(view.SearchList());
        ASSERT_EQ(view.sg->FindRow(QStringLiteral("id"), QStringLiteral("5711")), -1);
        ASSERT_GE(view.sg->FindRow(QStringLiteral("id"), QStringLiteral("5712")), 1);
        QTest::keyClick(&view, Qt::Key_Return);
        const bool may = QByteArray(dept) == "12";
        EXPECT_EQ(view.m_DisCountId, may ? QStringLiteral("5712") : QString()) << dept;
        if (!may) {
            EXPECT_EQ(hintText(), QStringLiteral("处方科室无该优惠策略的调用权限，请使用其他优惠策略"));
            view.ac_Call->trigger();
            EXPECT_TRUE(view.m_DisCountId.isEmpty());
            const int row = view.sg->FindRow(QStringLiteral("id"), QStringLiteral("5712"));
            QTest::mouseDClick(view.sg->viewport(), Qt::LeftButton, {},
                               view.sg->CellRect(1, row).center());
            EXPECT_TRUE(view.m_DisCountId.isEmpty());
            EXPECT_EQ(hintText(), QStringLiteral("处方科室无该优惠策略的调用权限，请使用其他优惠策略"));
        }
    }
}

// The status bar's four panels with the hints on panel 0, and an empty department selection
// shown as "所有科室" with the value "0".
TEST_F(DiscountSchemes, StatusPanelsHintsAndAllDepartments)
{
    TfDiscountView view;
    show(&view);
    ASSERT_EQ(view.StatusBar1->PanelCount(), 4);
    QList<int> widths;
    for (int i = 0; i < 4; ++i)
        widths << view.StatusBar1->Panel(i).Width;
    EXPECT_EQ(widths, (QList<int>{200, 250, 500, 400}));
    view.sg->ClearGrid(2);
    view.act_Modify->trigger();
    EXPECT_EQ(view.StatusBar1->Panel(0).Text, QStringLiteral("请先选择要修改的优惠策略"));

    view.act_Add->trigger();
    EXPECT_EQ(view.cmbDepts->text(), QStringLiteral("所有科室"));
    EXPECT_EQ(view.cmbDepts->QelValue(), QStringLiteral("0"));
    TkivTreeView *tree = view.cmbDepts->QelTreeView();
    view.cmbDepts->DropDown();
    clickNode(tree, nodeById(tree, QStringLiteral("3")), true);
    view.cmbDepts->CloseUp();
    EXPECT_EQ(view.cmbDepts->QelValue(), QStringLiteral("3"));
    EXPECT_NE(view.cmbDepts->text(), QStringLiteral("所有科室"));
    view.cmbDepts->DropDown();
    clickNode(tree, nodeById(tree, QStringLiteral("3")), true);
    view.cmbDepts->CloseUp();
    EXPECT_EQ(view.cmbDepts->text(), QStringLiteral("所有科室"));
    EXPECT_EQ(view.cmbDepts->QelValue(), QStringLiteral("0"));
}

TEST_F(DiscountSchemes, SearchTextWithAQuoteIsJustText)
{
    TfDiscountView view;
    show(&view);
    view.btnSearch->setText(QStringLiteral("x' or name <> '"));
    EXPECT_TRUE(view.SearchList());
    EXPECT_EQ(view.sg->FindRow(QStringLiteral("id"), QStringLiteral("5711")), -1);
}

} // namespace
