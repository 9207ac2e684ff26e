// Agreed prescriptions: the detail rules on offscreen grids (quantity, editability,
// executing department, group and save checks) and the window on the stand-in server
// (saving, numbers, entrust texts, the other user's right, calls, load marks).

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "modules/inpatient/orders/recipes/treaty_recipe_rules.h"
#include "modules/inpatient/orders/recipes/treaty_recipe_view.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

// Checks agreed-prescription details in two ways. The rule functions for quantity, editable cells,
// grouping, save checks, executing department and save statements run on a RecipeGridWindow whose
// grid knows every field listed here. fixedLookups answers the dosage and frequency queries for
// them. The TreatyRecipes fixture removes every prescription except the demo ids 8030701–8030703,
// drops entrust texts with codes above 2 and the custom settings, and sets WstDwh and CstDwh to 1
// and 2. The remaining tests drive TfTreatyRecipeView itself: saving, numbering, rights, calling,
// lookups and the row menu.
const char *const kRecipeFields[] = {
    "名称", "itemid", "类型", "处方类型", "处方类型code", "医嘱期效", "医嘱期效code", "groupno",
    "数量", "单位", "单位code", "单位换算系数", "剂量", "频次", "频次ID", "用法", "用法code",
    "付数", "单价", "金额", "执行科室", "执行科室ID", "priceflag", "Memo", "id", "sflag",
    "dosage_", "Ctimes_", "Conversionclength_", "UtilID_", "皮试", "天数", "煎法", "煎服脚注"};

// A bare form holding one TkivInputGrid, for the rule functions that take a form and a grid.
class RecipeGridWindow : public TQelIhpFrom
{
public:
    RecipeGridWindow()
    {
        setWindowTitle(QStringLiteral("协定明细"));
        resize(700, 300);
        grid = new TkivInputGrid(this);
        grid->setGeometry(5, 5, 690, 290);
        // Each field is entered in the grid's dictionary with f_UseState 1 before FormCreate runs.
        grid->InitDefaultDictHead();
        for (const char *f : kRecipeFields)
            grid->SetDict(QString::fromUtf8(f), QStringLiteral("f_UseState"), QStringLiteral("1"));
        FormCreate();
    }
    // Rows of "field=value;field=value".
    void fill(const QStringList &rows)
    {
        // One fixed row plus a row per entry, so the entries land in rows 1 to n.
        grid->ClearGrid(int(rows.size()) + 1);
        for (int i = 0; i < rows.size(); ++i)
            set(i + 1, rows[i]);
    }
    void set(int row, const QString &pairs)
    {
        // Empty pairs are skipped, so an empty string leaves the row blank. Everything after the
        // first '=' is the value.
        for (const QString &p : pairs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            grid->SetValue(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1), row);
    }
    QString v(const char *field, int row) const
    {
        return grid->GetValue(QString::fromUtf8(field), QString(), row);
    }
    TkivInputGrid *grid;
};

// dosage answers every query with the given value, where nullopt acts as a failing query, and
// counts the calls when queries is given. frequency always answers times per hours.
RecipeDosageLookups fixedLookups(std::optional<double> dosage, double times, double hours,
                                 int *queries = nullptr)
{
    RecipeDosageLookups l;
    // The lambda captures the pointer by value, so the counter it points at must outlive the
    // returned lookups.
    l.dosage = [=](const QString &) {
        if (queries)
            ++*queries;
        return dosage;
    };
    l.frequency = [=](const QString &) {
        return std::optional<RecipeDosageLookups::Frequency>({times, hours});
    };
    return l;
}

class TreatyRecipes : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Tests replace the privilege callback, so the saved one is put back in TearDown.
        savedPrivileges = session->onGetPrivilege;
        clear();
    }
    void TearDown() override
    {
        clear();
        session->onGetPrivilege = savedPrivileges;
        ModuleWindowTest::TearDown();
    }
    void clear()
    {
        // Details go first, then their headers; the demo prescriptions 8030701–8030703 stay.
        exec(QStringLiteral("delete from T_Cli_Xd_Recipe_Detail where recipeid in (select id from "
                            "T_Cli_Xd_Recipe where id not between 8030701 and 8030703)"));
        exec(QStringLiteral("delete from T_Cli_Xd_Recipe where id not between 8030701 and 8030703"));
        // Entrust texts added by saves get codes above 2; the lower ones are kept.
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 1104 and code > 2"));
        exec(QStringLiteral("delete from T_Cli_OptCustom"));
        // Herbal rows then go to warehouse 2 and western rows to warehouse 1, as the department
        // test shows.
        setLocal(QStringLiteral("WstDwh"), QStringLiteral("1"));
        setLocal(QStringLiteral("CstDwh"), QStringLiteral("2"));
    }
    void setLocal(const QString &key, const QString &value)
    {
        session->qelIni()->writeIni(QStringLiteral("LocalParam"), key, value);
    }
    // Saves the grid as a new prescription through the window's statements.
    bool saveNew(RecipeGridWindow &w, const QString &code, const QString &name, QString *id)
    {
        RecipeHeader h;
        h.custcode = code;
        h.name = name;
        h.flag = QStringLiteral("2");
        h.deptid = QStringLiteral("3");
        h.type = QStringLiteral("1");
        h.state = QStringLiteral("0");
        h.socode = QStringLiteral("0");
        h.clinical = true;
        TStringList sqls;
        qint64 key = 0;
        // The generator hands out 90000001, 90000002 and so on. The first key goes to the header,
        // which is why id is set to 90000001.
        const int rows = AppendRecipeSaveStatements(&w, w.grid, h, session->m_opterID,
                                                    [&key] { return 90000000 + ++key; }, sqls);
        if (id)
            *id = QStringLiteral("90000001");
        // True only when at least one detail row produced statements and the transaction ran.
        return rows > 0 && w.TransSQL(sqls);
    }
    TqelParam::TGetPrivilege savedPrivileges;
};

} // namespace

TEST(TreatyRecipeQuantity, FollowsDoseFrequencyFactorAndTheHandRaisedRule)
{
    struct Case {
        const char *name, *row;
        std::optional<double> dosage;
        const char *expected;
    } cases[] = {
        {"western, factor 1", "类型=0;itemid=1001;处方类型code=1;剂量=100;频次ID=3;单位换算系数=1", 50, "6"},
        {"western, factor 10 rounds 0.6 up", "类型=0;itemid=1001;处方类型code=1;剂量=100;频次ID=3;单位换算系数=10", 50, "1"},
        {"any fraction rounds up (0.36)", "类型=0;itemid=1001;处方类型code=1;剂量=60;频次ID=3;单位换算系数=10", 50, "1"},
        {"herbal dose times doses", "类型=0;itemid=1101;处方类型code=0;剂量=12.5;付数=3", 1, "38"},
        {"failing query keeps it", "类型=0;itemid=1001;处方类型code=1;剂量=100;频次ID=3;数量=7", std::nullopt, "7"},
        {"zero dosage keeps it", "类型=0;itemid=1001;处方类型code=1;剂量=100;频次ID=3;数量=7", 0, "7"},
        {"fee item untouched", "类型=1;itemid=100;处方类型code=2;剂量=100;频次ID=3;数量=2", 50, "2"},
        {"no frequency keeps it", "类型=0;itemid=1001;处方类型code=1;剂量=100;数量=4", 50, "4"},
    };
    // With a dosage of 50 per unit and three times in 24 h, dose 100 gives 100 / 50 × 3 = 6.
    // Factor 10 gives 0.6, and dose 60 gives 0.36; both are rounded up to 1. Herbal 12.5 × 3 doses
    // = 37.5 gives 38. A failing or zero dosage, a fee item or a missing frequency ID leaves 数量 as
    // it was.
    for (const Case &c : cases) {
        RecipeGridWindow w;
        w.fill({QString::fromUtf8(c.row)});
        EXPECT_EQ(CalcRecipeQuantity(w.grid, 1, fixedLookups(c.dosage, 3, 24)),
                  QString::fromUtf8(c.expected))
            << c.name;
    }

    // Raised by hand: kept while the unit stays, recomputed once it changes; the cache
    // spares the second query.
    RecipeGridWindow w;
    w.fill({QStringLiteral("类型=0;itemid=1001;处方类型code=1;剂量=100;频次ID=3;单位code=粒")});
    int queries = 0;
    const RecipeDosageLookups l = fixedLookups(50, 3, 24, &queries);
    // The computed 6 is written into the cell so the next call sees a stored quantity.
    w.grid->SetValue(QStringLiteral("数量"), CalcRecipeQuantity(w.grid, 1, l), 1);
    EXPECT_EQ(w.v("数量", 1), QStringLiteral("6"));
    // A quantity raised to 9 with the dose unchanged is kept; after the unit changes, the call
    // computes 6 again.
    w.set(1, QStringLiteral("数量=9;剂量=100"));
    EXPECT_EQ(CalcRecipeQuantity(w.grid, 1, l), QStringLiteral("9"));
    w.set(1, QStringLiteral("单位code=盒"));
    EXPECT_EQ(CalcRecipeQuantity(w.grid, 1, l), QStringLiteral("6"));
    // Three calls but one dosage query: the others were answered from the cache.
    EXPECT_EQ(queries, 1);
}

TEST(TreatyRecipeEditing, CellsFollowThePrescriptionType)
{
    // Fields: 皮试 剂量 煎法 用法 数量 单位 名称; "y" editable, "n" not, "-" left to the grid.
    const QStringList fields = {QStringLiteral("皮试"), QStringLiteral("剂量"),
                                QStringLiteral("煎法"), QStringLiteral("用法"),
                                QStringLiteral("数量"), QStringLiteral("单位"),
                                QStringLiteral("名称"), QStringLiteral("处方类型")};
    struct Case {
        const char *row, *expected;
    } cases[] = {
        {"itemid=1101;处方类型code=0", "nyyyyy--"},
        {"itemid=1001;处方类型code=1", "yynyyy--"},
        {"itemid=100;处方类型code=2", "nnnnyn--"},
        {"itemid=1;处方类型code=9", "nnnnnn--"},
        {"itemid=100", "nnnnyn--"},
        {"", "nnnnnnny"},
        {"处方类型code=9", "nnnnnnyy"},
    };
    // Each expected string has one letter per entry of fields, in the same order.
    for (const Case &c : cases) {
        RecipeGridWindow w;
        w.fill({QString::fromUtf8(c.row)});
        QString got;
        for (const QString &f : fields) {
            // nullopt means the function leaves the cell to the grid; it is shown as '-'.
            const auto e = RecipeCellEditable(w.grid, 1, f);
            got += !e ? QLatin1Char('-') : (*e ? QLatin1Char('y') : QLatin1Char('n'));
        }
        // Herbal rows (code 0) lock 皮试, and western rows (code 1) lock 煎法. Fee items (code 2, or
        // only an itemid) allow only 数量, and an entrust row with an item (code 9) locks all six.
        // Without an item, 处方类型 becomes editable, and 名称 too once the type is 9.
        EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.row;
    }
}

TEST_F(TreatyRecipes, GroupRefusalsMarkTheOffendingRowAndGroupsGetNewNumbers)
{
    struct Case {
        const char *name;
        QStringList rows; // the first row is the anchor; all rows checked
        int row;
        const char *text;
    } cases[] = {
        {"fee item", {"名称=a;itemid=1001;类型=0;处方类型code=1;医嘱期效code=0",
                      "名称=b;itemid=100;类型=1;处方类型code=2;医嘱期效code=0"}, 2, "项目不能参与成组"},
        {"repeated drug", {"名称=a;itemid=1001;类型=0;处方类型code=1;医嘱期效code=0",
                           "名称=a;itemid=1001;类型=0;处方类型code=1;医嘱期效code=0"}, 2, "同一组不能有重复的药品"},
        {"validity", {"名称=a;itemid=1001;类型=0;处方类型code=1;医嘱期效code=0",
                      "名称=b;itemid=1002;类型=0;处方类型code=1;医嘱期效code=1"}, 2, "期效不同不能成组"},
        {"type", {"名称=a;itemid=1001;类型=0;处方类型code=1;医嘱期效code=0",
                  "名称=b;itemid=1101;类型=0;处方类型code=0;医嘱期效code=0"}, 2, "处方类型不同不能成组"},
    };
    // Each case checks all rows, with row 1 first. The refusal names the later row that cannot be
    // grouped with the anchor.
    for (const Case &c : cases) {
        RecipeGridWindow w;
        QStringList rows;
        for (const auto &r : c.rows)
            rows << r;
        w.fill(rows);
        for (int r = 1; r <= rows.size(); ++r)
            w.grid->SetChecked(true, r, false);
        QList<RecipeCellError> errors;
        EXPECT_FALSE(GroupRecipeRows(w.grid, &errors)) << c.name;
        ASSERT_EQ(errors.size(), 1) << c.name;
        EXPECT_EQ(errors[0].row, c.row) << c.name;
        EXPECT_EQ(errors[0].text, QString::fromUtf8(c.text)) << c.name;
        // The anchor is still checked, because a refused grouping changes nothing.
        EXPECT_TRUE(w.grid->GetChecked(1)) << c.name; // refused: nothing changed
    }

    // Two drugs form a group with one new number; a single checked row gets its own.
    RecipeGridWindow w;
    w.fill({QStringLiteral("名称=a;itemid=1001;类型=0;处方类型code=1;医嘱期效code=0;groupno=0"),
            QStringLiteral("名称=x;itemid=1003;类型=0;处方类型code=1;医嘱期效code=0;groupno=0"),
            QStringLiteral("名称=b;itemid=1002;类型=0;处方类型code=1;医嘱期效code=0;groupno=0")});
    // With rows 1 and 3 checked, b moves up to row 2 beside a and both take one new number. x
    // drops to row 3 with 0, and the checks are cleared.
    w.grid->SetChecked(true, 1, false);
    w.grid->SetChecked(true, 3, false);
    ASSERT_TRUE(GroupRecipeRows(w.grid, nullptr));
    EXPECT_EQ(w.v("名称", 2), QStringLiteral("b")); // gathered under the first
    EXPECT_NE(w.v("groupno", 1), QStringLiteral("0"));
    EXPECT_EQ(w.v("groupno", 1), w.v("groupno", 2));
    EXPECT_EQ(w.v("groupno", 3), QStringLiteral("0"));
    EXPECT_FALSE(w.grid->GetChecked(1));
    // Row 3 alone gets a number of its own, different from the group's.
    w.grid->SetChecked(true, 3, false);
    ASSERT_TRUE(GroupRecipeRows(w.grid, nullptr));
    EXPECT_NE(w.v("groupno", 3), QStringLiteral("0"));
    EXPECT_NE(w.v("groupno", 3), w.v("groupno", 1));
    EXPECT_FALSE(w.grid->GetChecked(3));
    // Ungrouping row 2 returns its number to 0.
    w.grid->SetChecked(true, 2, false);
    UngroupRecipeRows(w.grid);
    EXPECT_EQ(w.v("groupno", 2), QStringLiteral("0"));
}

TEST(TreatyRecipeChecks, SaveCheckMarksQuantityUnitTypeAndDuplicateKeys)
{
    RecipeGridWindow w;
    w.fill({QStringLiteral("名称=a;itemid=1001;类型=0;处方类型code=1;groupno=5;数量=1;单位=盒"),
            QStringLiteral("名称=b;itemid=1002;类型=0;处方类型code=1;groupno=6;数量=0;单位=盒"),
            QStringLiteral("名称=c;itemid=1003;类型=0;groupno=7;数量=1"),
            QStringLiteral("名称=b;itemid=1002;类型=0;处方类型code=1;groupno=6;数量=1;单位=盒"),
            QStringLiteral("名称=a;itemid=1001;类型=0;处方类型code=1;groupno=5;数量=1;单位=盒"),
            QStringLiteral("名称=禁食;处方类型code=9;数量=0")});
    // Row 2 has 数量 0, and row 3 lacks 单位 and 处方类型code. Rows 4 and 5 repeat rows 2 and 1 and are
    // reported on the later row. The entrust row 禁食 with 数量 0 is not reported.
    QStringList got;
    for (const RecipeCellError &e : CheckRecipeDetailRows(w.grid, true))
        got << QStringLiteral("%1 %2 %3").arg(e.row).arg(e.field, e.text);
    EXPECT_EQ(got, (QStringList{QStringLiteral("2 数量 数量必须大于零"),
                                QStringLiteral("3 单位 单位不可为空"),
                                QStringLiteral("3 处方类型 类型不能为空"),
                                QStringLiteral("4 名称 和 第【2】行重复"),
                                QStringLiteral("5 名称 和 第【1】行重复")}));
    // The plain flavour does not ask for a prescription type.
    EXPECT_EQ(CheckRecipeDetailRows(w.grid, false).size(), 4);
}

TEST_F(TreatyRecipes, ExecutingDepartmentFollowsTheTypeAndNeedsBothWarehouses)
{
    RecipeGridWindow w;
    w.fill({QStringLiteral("itemid=1101;处方类型code=0"), QStringLiteral("itemid=1001;处方类型code=1"),
            QStringLiteral("itemid=100;处方类型code=2;类型=1"),
            QStringLiteral("itemid=1;处方类型code=9;执行科室ID=5")});
    // The herbal row gets warehouse 2 and the western row warehouse 1, as the fixture's parameters
    // set. The fee item gets department 3, and the entrust row's 5 is emptied.
    for (int r = 1; r <= 4; ++r)
        EXPECT_TRUE(FillRecipeExecDept(&w, w.grid, r, 0));
    EXPECT_EQ(w.v("执行科室ID", 1) + w.v("执行科室", 1), QStringLiteral("2中药房"));
    EXPECT_EQ(w.v("执行科室ID", 2) + w.v("执行科室", 2), QStringLiteral("1住院西药房"));
    EXPECT_EQ(w.v("执行科室ID", 3) + w.v("执行科室", 3), QStringLiteral("3内科"));
    EXPECT_EQ(w.v("执行科室ID", 4), QString());

    // With CstDwh at 0 the herbal row is refused with one message box, and its cell keeps the 9
    // set by hand.
    setLocal(QStringLiteral("CstDwh"), QStringLiteral("0"));
    boxes.clear();
    w.set(1, QStringLiteral("执行科室ID=9;执行科室=x"));
    EXPECT_FALSE(FillRecipeExecDept(&w, w.grid, 1, 0));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString::fromUtf8(kMissingWarehouseText));
    EXPECT_EQ(w.v("执行科室ID", 1), QStringLiteral("9"));
}

TEST_F(TreatyRecipes, SavingWritesGroupsInvertedPriceFlagsAndNewEntrustTexts)
{
    // top is the largest numeric entrust code before saving, the base of the new code checked
    // below.
    const QString top = scalar(QStringLiteral(
        "select isnull(max(convert(int,code)),0) from t_bas_code_detail where classid = 1104"));
    RecipeGridWindow w;
    w.fill({QStringLiteral("名称=阿莫西林胶囊;itemid=1001;类型=0;处方类型code=1;groupno=0;数量=6;priceflag=1"),
            QStringLiteral("名称=血常规;itemid=100;类型=1;处方类型code=2;groupno=77;数量=1;priceflag=0"),
            QStringLiteral("名称=O'Brien 嘱托;处方类型code=9"),
            QStringLiteral("名称=禁食;处方类型code=9;itemid=1")});
    QString id;
    // The quotes in the code and the name are stored as typed.
    ASSERT_TRUE(saveNew(w, QStringLiteral("9'1"), QStringLiteral("王'氏方"), &id));
    EXPECT_EQ(scalar(QStringLiteral("select name + '|' + custcode from T_Cli_Xd_Recipe where id = ") + id),
              QStringLiteral("王'氏方|9'1"));
    const auto col = [&](const QString &c, int seq) {
        return scalar(QStringLiteral("select %1 from T_Cli_Xd_Recipe_Detail where recipeid = %2 "
                                     "and seqno = %3").arg(c, id).arg(seq));
    };
    // Row 1, saved with groupno 0, gets a number of its own, while row 2 keeps 77.
    EXPECT_FALSE(col(QStringLiteral("groupno"), 1).isEmpty());
    EXPECT_NE(col(QStringLiteral("groupno"), 1), QStringLiteral("0"));
    EXPECT_EQ(col(QStringLiteral("groupno"), 2), QStringLiteral("77"));
    // priceflag is stored inverted: 1 becomes 0 and 0 becomes 1.
    EXPECT_EQ(col(QStringLiteral("priceflag"), 1), QStringLiteral("0"));
    EXPECT_EQ(col(QStringLiteral("priceflag"), 2), QStringLiteral("1"));
    // The new text takes the largest code plus its row number; a known one keeps its code.
    const QString code = QString::number(top.toInt() + 3);
    // The unknown text on row 3 is added to class 1104 under top + 3.
    EXPECT_EQ(col(QStringLiteral("itemid"), 3), code);
    EXPECT_EQ(col(QStringLiteral("type"), 3), QStringLiteral("2"));
    // Its type comes from the rows above: the fee item ends the walk empty.
    EXPECT_EQ(col(QStringLiteral("DrugType"), 3), QString());
    // 禁食 carries itemid 1 and keeps it, and no second 禁食 entry appears.
    EXPECT_EQ(col(QStringLiteral("itemid"), 4), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select name from t_bas_code_detail where classid = 1104 and "
                                    "code = ") + code),
              QStringLiteral("O'Brien 嘱托"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_bas_code_detail where classid = 1104 "
                                    "and name = '禁食'")),
              QStringLiteral("1"));
}

TEST_F(TreatyRecipes, TwoClientsSavingOneProposedNumberTheSecondFails)
{
    RecipeGridWindow first, second;
    for (RecipeGridWindow *w : {&first, &second})
        w->fill({QStringLiteral("名称=阿莫西林胶囊;itemid=1001;类型=0;处方类型code=1;数量=6")});
    RecipeHeader h;
    h.custcode = QStringLiteral("77");
    h.name = QStringLiteral("甲");
    h.flag = h.type = QStringLiteral("1");
    h.state = h.socode = QStringLiteral("0");
    h.deptid = QStringLiteral("3");
    // One counter feeds both sets of statements, so their keys differ; only the proposed custcode
    // 77 is shared.
    qint64 key = 91000000;
    const auto newKey = [&key] { return ++key; };
    TStringList a, b;
    ASSERT_EQ(AppendRecipeSaveStatements(&first, first.grid, h, session->m_opterID, newKey, a), 1);
    ASSERT_EQ(AppendRecipeSaveStatements(&second, second.grid, h, session->m_opterID, newKey, b), 1);
    EXPECT_TRUE(first.TransSQL(a));
    // The second transaction fails, and its detail insert is dropped along with its header: one
    // header and one detail remain.
    EXPECT_FALSE(second.TransSQL(b));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Cli_Xd_Recipe where custcode = '77'")),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Cli_Xd_Recipe_Detail where id between 91000000 and 91999999")),
              QStringLiteral("1"));
}

TEST_F(TreatyRecipes, LoadingAClinicalPrescriptionMarksQuantitiesOffByOneOrMore)
{
    // Stored 6 for a computed 6 (TID, 0.5 g at 0.25 g): unmarked; 6.6 off by less than 1
    // stays unmarked; 8 is marked.
    struct Case {
        const char *qt;
        int marks;
    } cases[] = {{"6", 0}, {"6.6", 0}, {"8", 1}, {"4.9", 1}};
    // A second drug (0.3 g at 0.3 g, twice a day: 2), so per-row queries would show.
    exec(QStringLiteral("insert into T_Cli_Xd_Recipe_Detail(id, recipeid, name, groupno, qt, "
                        "type, seqno, frequencyid, dose, unit, DrugType, itemid) values "
                        "(803070109, 8030701, '布洛芬缓释胶囊', 1, 2, 0, 9, 2, 0.3, '粒', 1, 1002)"));
    // The first drug computes to 6. 6.6 is 0.6 away and stays unmarked, while 8 is 2 away and 4.9
    // is 1.1 away, so each is marked.
    for (const Case &c : cases) {
        exec(QStringLiteral("update T_Cli_Xd_Recipe_Detail set qt = %1 where id = 803070101")
                 .arg(QString::fromLatin1(c.qt)));
        // A fresh view for each case loads the prescription with the updated quantity.
        TfTreatyRecipeView view;
        view.SetisStationFlag(true);
        show(&view);
        const int row = view.SGList->FindRow(QStringLiteral("id"), QStringLiteral("8030701"));
        ASSERT_GT(row, 0);
        // Cleared before the click so that only the statements of this load are counted.
        sent.clear();
        clickRow(view.SGList, row);
        EXPECT_EQ(view.QuantityMarks(), c.marks) << c.qt;
        // Dosages and frequencies of all rows in one query each, none per row.
        EXPECT_EQ(sent.filter(QStringLiteral("jlxs"), Qt::CaseInsensitive).size(), 1);
        EXPECT_EQ(sent.filter(QStringLiteral("conversionclength"), Qt::CaseInsensitive).size(), 1);
        if (c.marks) {
            EXPECT_EQ(hintText(), QStringLiteral("当前协定明细的数量有问题,有可能是药品字典更新引起,"
                                                 "请及时校对数量"));
        }
    }
    // The demo row is restored and the extra drug removed, since clear() keeps the demo ids.
    exec(QStringLiteral("update T_Cli_Xd_Recipe_Detail set qt = 6 where id = 803070101"));
    exec(QStringLiteral("delete from T_Cli_Xd_Recipe_Detail where id = 803070109"));
}

TEST_F(TreatyRecipes, AnotherUsersPrescriptionNeedsItsRight)
{
    exec(QStringLiteral("update T_Cli_Xd_Recipe set opterid = 999 where id = 8030701"));
    // Only the right to other users' prescriptions (kOthersID) is refused.
    session->onGetPrivilege = [](qint64 tag) {
        return tag == TfTreatyRecipeView::kOthersID ? 0 : 1;
    };
    TfTreatyRecipeView view;
    view.SetisStationFlag(true);
    show(&view);
    clickRow(view.SGList, view.SGList->FindRow(QStringLiteral("id"), QStringLiteral("8030701")));
    EXPECT_FALSE(view.act_Modify->isEnabled());
    // Running the action anyway does not unlock saving or the name.
    view.act_ModifyExecute();
    EXPECT_FALSE(view.act_Save->isEnabled());
    EXPECT_FALSE(view.edtname->isEnabled());

    session->onGetPrivilege = [](qint64) { return 1; };
    // Selecting another row and coming back re-reads the rights, which are now all granted.
    clickRow(view.SGList, view.SGList->FindRow(QStringLiteral("id"), QStringLiteral("8030702")));
    clickRow(view.SGList, view.SGList->FindRow(QStringLiteral("id"), QStringLiteral("8030701")));
    EXPECT_TRUE(view.act_Modify->isEnabled());
    view.act_ModifyExecute();
    EXPECT_TRUE(view.act_Save->isEnabled());
    // The owner is put back, since clear() keeps the demo prescriptions.
    exec(QStringLiteral("update T_Cli_Xd_Recipe set opterid = 1 where id = 8030701"));
}

TEST_F(TreatyRecipes, CallingHandsBackTheCheckedRowsAndAtLeastOnce)
{
    struct Case {
        QList<int> checked;
        int times;
        const char *ids, *resultTimes;
    } cases[] = {{{}, 0, "", "1"}, {{1, 3}, 4, "803070101,803070103", "4"}};
    RegisterTreatyRecipeDialog();
    for (const Case &c : cases) {
        // Configured as the callers do: by class name and field names.
        std::unique_ptr<TQelForm> dialog(
            qel::module::MakeLentDialog(QStringLiteral("TfTreatyRecipeView"), nullptr));
        // The dialog is made by class name and set through DialogFields by field name, with every
        // value passed as a string.
        ASSERT_TRUE(dialog);
        IIhpDialogFields *fields = DialogFields(dialog.get());
        ASSERT_TRUE(fields);
        fields->SetDialogValue(QStringLiteral("iOpt"), QStringLiteral("4"));
        fields->SetDialogValue(QStringLiteral("m_soCode"), QStringLiteral("2"));
        fields->SetDialogValue(QStringLiteral("isStationFlag"), QStringLiteral("1"));
        auto &view = *static_cast<TfTreatyRecipeView *>(dialog.get());
        // iOpt 4 with the station flag shows the clinical title and the call action.
        EXPECT_EQ(view.windowTitle(), QStringLiteral("临床协定处方"));
        show(&view);
        EXPECT_TRUE(view.ac_Call->isVisible());
        clickRow(view.SGList, view.SGList->FindRow(QStringLiteral("id"), QStringLiteral("8030701")));
        for (int r : c.checked)
            view.SGDetail->SetChecked(true, r, false);
        view.spenum->setValue(c.times);
        // With no row checked and 0 times, the call returns no ids and a count of 1. With rows 1
        // and 3 and 4 times, it returns their detail ids joined by commas, and 4.
        view.ac_CallExecute();
        EXPECT_TRUE(view.m_isOK);
        EXPECT_EQ(view.m_Recipeid, QStringLiteral("8030701"));
        EXPECT_EQ(view.m_XDIDList, QString::fromLatin1(c.ids));
        EXPECT_EQ(view.m_Times, QString::fromLatin1(c.resultTimes));
        // The same results are readable through DialogValue, with m_isOK given as "1".
        EXPECT_EQ(fields->DialogValue(QStringLiteral("m_XDIDList")), QString::fromLatin1(c.ids));
        EXPECT_EQ(fields->DialogValue(QStringLiteral("m_isOK")), QStringLiteral("1"));
    }
}

TEST_F(TreatyRecipes, AddingSavesANewPrescriptionAndTheListShowsIt)
{
    TfTreatyRecipeView view;
    view.SetisStationFlag(true);
    show(&view);
    view.act_Add->trigger();
    EXPECT_EQ(view.edtcode->text(), QStringLiteral("4")); // the largest number plus one
    typeText(view.edtname, QStringLiteral("新方'一"));
    view.SGDetail->ClearGrid(3);
    view.SGDetail->SetValue(QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊"), 1);
    for (const auto &[f, v] : {std::pair{"itemid", "1001"}, {"类型", "0"}, {"处方类型code", "1"},
                               {"数量", "6"}, {"单位", "粒"}, {"单位code", "粒"}})
        view.SGDetail->SetValue(QString::fromUtf8(f), QString::fromUtf8(v), 1);
    view.act_Save->trigger();
    // The quote in the name is doubled in the SQL; the row is stored as typed, with sflag 1.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Cli_Xd_Recipe where name = '新方''一' "
                                    "and custcode = '4' and sflag = 1")),
              QStringLiteral("1"));
    EXPECT_GT(view.SGList->FindRow(QStringLiteral("名称"), QStringLiteral("新方'一")), 0);
    // After the save the window records xdflag 3 in T_Cli_OptCustom and sets iOpt to 3.
    EXPECT_EQ(scalar(QStringLiteral("select xdflag from T_Cli_OptCustom where code = '80307000'")),
              QStringLiteral("3"));
    EXPECT_EQ(view.iOpt, 3);
}

// The header's errors mark their edits, and 取消 takes the marks away.
TEST_F(TreatyRecipes, HeaderErrorsMarkTheirEditsUntilCancelled)
{
    TfTreatyRecipeView view;
    view.SetisStationFlag(true);
    show(&view);
    activate(&view);
    view.act_Add->trigger();
    view.edtname->clear();
    view.edtcode->setText(QStringLiteral("1")); // the number of a stored prescription
    // An empty name and a taken code each put their error into their edit's tooltip, and no second
    // prescription with code 1 is stored.
    view.act_Save->trigger();
    EXPECT_EQ(view.edtname->toolTip(), QStringLiteral("名称不可为空"));
    EXPECT_EQ(view.edtcode->toolTip(), QStringLiteral("编号已存在，请重新输入编号"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Cli_Xd_Recipe where custcode = '1'")),
              QStringLiteral("1"));
    // The expected errors are dropped from the session's list before cancelling.
    sessionErrors.clear();
    view.act_cancell->trigger();
    EXPECT_EQ(view.edtname->toolTip(), QString());
    EXPECT_EQ(view.edtcode->toolTip(), QString());
}

TEST_F(TreatyRecipes, DisablingAndEnablingSetTheStateWhateverItWas)
{
    TfTreatyRecipeView view;
    view.SetisStationFlag(true);
    show(&view);
    clickRow(view.SGList, view.SGList->FindRow(QStringLiteral("id"), QStringLiteral("8030702")));
    // Disabling stores state 1 and removes the row from the tab in view; tab 1 lists it.
    view.act_DisableExecute(1);
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Cli_Xd_Recipe where id = 8030702")),
              QStringLiteral("1"));
    EXPECT_LT(view.SGList->FindRow(QStringLiteral("id"), QStringLiteral("8030702")), 1);
    clickTab(view.TC, 1);
    clickRow(view.SGList, view.SGList->FindRow(QStringLiteral("id"), QStringLiteral("8030702")));
    // Enabling twice still leaves 0, because the action sets the state rather than toggling it.
    view.act_DisableExecute(0);
    view.act_DisableExecute(0);
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Cli_Xd_Recipe where id = 8030702")),
              QStringLiteral("0"));
}

TEST_F(TreatyRecipes, OpeningACallersRowsAdjustsQuantitiesAndSaysSo)
{
    TfTreatyRecipeView view;
    view.SetisStationFlag(true);
    show(&view);
    view.CheckRecipeStyle();
    // The caller's rows come as a query; replace turns the bare 粒 into a string literal.
    ASSERT_TRUE(view.OpenSGData(
        QStringLiteral("select '阿莫西林胶囊' 名称, 1001 itemid, 0 类型, 1 处方类型code, 100 剂量, "
                       "3 频次ID, 1 单位换算系数, 粒 单位code, 2 单价, 1 数量")
            .replace(QStringLiteral("粒 单位code"), QStringLiteral("'粒' 单位code")),
        true));
    // Rows opened from a caller are marked as going into a new prescription.
    EXPECT_TRUE(view.m_isAddToNewXD);
    // 100 / 0.25 per unit, three times a day: 1200.
    EXPECT_EQ(view.SGDetail->GetValue(QStringLiteral("数量"), QString(), 1), QStringLiteral("1200"));
    // 金额 is 数量 × 单价: 1200 × 2 = 2400.00.
    EXPECT_EQ(view.SGDetail->GetValue(QStringLiteral("金额"), QString(), 1), QStringLiteral("2400.00"));
    EXPECT_EQ(hintText(), QStringLiteral("数量有根据剂量*频次做调整,请再次核对"));
}

TEST_F(TreatyRecipes, DetailLookupsKeepQuotesInNamesAndTypedTextAsData)
{
    // A quote in the warehouse name must come through the lookup unchanged.
    exec(QStringLiteral("update T_Bas_Drug_Warehouse set name = '西''药房' where id = 1"));
    TfTreatyRecipeView view;
    view.SetisStationFlag(true);
    show(&view);
    view.act_Add->trigger();
    view.SGDetail->ClearGrid(2);
    view.SGDetail->SetValue(QStringLiteral("类型"), QStringLiteral("0"), 1);
    view.SGDetail->SetValue(QStringLiteral("处方类型code"), QStringLiteral("1"), 1);
    // Returns the second column of every row, or just "failed" when the SQL is empty or does not
    // open. An empty list therefore means the query ran and found nothing.
    const auto rows = [&](const QString &sql) {
        TDM *dm = GetDM();
        if (sql.isEmpty() || !view.OpenSQL(sql, dm->qry1))
            return QStringList{QStringLiteral("failed")};
        QStringList out;
        for (; !dm->qry1->Eof(); dm->qry1->Next())
            out << dm->qry1->Fields(1)->AsString();
        return out;
    };
    const int dept = view.SGDetail->GetFieldCol(QStringLiteral("执行科室"));
    // Both warehouses are listed, with the quoted name intact.
    EXPECT_EQ(rows(view.DetailLookupFor(dept, 1, QString()).sql),
              (QStringList{QStringLiteral("西'药房"), QStringLiteral("中药房")}));
    const int name = view.SGDetail->GetFieldCol(QStringLiteral("名称"));
    // A quote in the typed text finds no drug and raises no error; without the quote, one drug
    // matches.
    EXPECT_EQ(rows(view.DetailLookupFor(name, 1, QStringLiteral("阿莫'")).sql), QStringList());
    EXPECT_EQ(rows(view.DetailLookupFor(name, 1, QStringLiteral("阿莫")).sql).size(), 1);
    // Restores the warehouse name, which clear() does not touch.
    exec(QStringLiteral("update T_Bas_Drug_Warehouse set name = '住院西药房' where id = 1"));
}

// A lookup cell whose lookup holds no chosen value keeps what it had: a drug's name typed
// over without picking a row of the list.
TEST_F(TreatyRecipes, ANameTypedWithoutAChoiceLeavesTheCellAsItWas)
{
    TfTreatyRecipeView view;
    view.SetisStationFlag(true);
    show(&view);
    view.act_Add->trigger();
    view.SGDetail->ClearGrid(3);
    for (const auto &[f, v] : {std::pair{"名称", "阿莫西林胶囊"},
                               {"itemid", "1001"},
                               {"类型", "0"},
                               {"处方类型", "西药"},
                               {"处方类型code", "1"},
                               {"数量", "6"}})
        view.SGDetail->SetValue(QString::fromUtf8(f), QString::fromUtf8(v), 1);
    activate(&view);
    TkivInputGrid *g = view.SGDetail;
    const int name = g->GetFieldCol(QStringLiteral("名称"));
    // Clicking 数量 first and then 名称 opens the name cell's editor, which takes focus.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                      g->CellRect(g->GetFieldCol(QStringLiteral("数量")), 1).center());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(name, 1).center());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, g);
    // Ctrl+A and Delete empty the editor before zzz is typed.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    typeText(editor, QStringLiteral("zzz"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Return without a choice leaves the name and the itemid as they were.
    EXPECT_EQ(g->GetValue(QStringLiteral("名称"), QString(), 1), QStringLiteral("阿莫西林胶囊"));
    EXPECT_EQ(g->GetValue(QStringLiteral("itemid"), QString(), 1), QStringLiteral("1001"));
}

TEST_F(TreatyRecipes, ANewTypeEmptiesTheRowAndTheRowMenuMovesRows)
{
    TfTreatyRecipeView view;
    view.SetisStationFlag(true);
    show(&view);
    view.act_Add->trigger();
    view.SGDetail->ClearGrid(4);
    for (int r = 1; r <= 3; ++r)
        view.SGDetail->SetValue(QStringLiteral("名称"), QStringLiteral("行%1").arg(r), r);
    view.SGDetail->SetValue(QStringLiteral("itemid"), QStringLiteral("1001"), 1);
    view.SGDetail->SetValue(QStringLiteral("医嘱期效code"), QStringLiteral("1"), 2);
    // Starting to edit 处方类型 on row 1 empties that row's item and name.
    view.DetailBeforeEdit(view.SGDetail->GetFieldCol(QStringLiteral("处方类型")), 1);
    EXPECT_EQ(view.SGDetail->GetValue(QStringLiteral("itemid"), QString(), 1), QString());
    EXPECT_EQ(view.SGDetail->GetValue(QStringLiteral("名称"), QString(), 1), QString());
    // Editing 数量 on row 2, whose 医嘱期效code is 1, fills 医嘱期效 with 临.
    view.DetailBeforeEdit(view.SGDetail->GetFieldCol(QStringLiteral("数量")), 2);
    EXPECT_EQ(view.SGDetail->GetValue(QStringLiteral("医嘱期效"), QString(), 2), QStringLiteral("临"));

    const auto names = [&] {
        QStringList out;
        // The loop starts at row 1, so the fixed row is skipped.
        for (int r = 1; r < view.SGDetail->GetUseRowCount(); ++r)
            out << view.SGDetail->GetValue(QStringLiteral("名称"), QString(), r);
        return out;
    };
    view.SGDetail->SetVisible(1, 1, true, false);
    view.N_RowUp->trigger(); // the first row stays
    view.SGDetail->SetVisible(1, 3, true, false);
    // Moving row 3 up swaps 行3 and 行2, and the current row follows to 2.
    view.N_RowUp->trigger();
    EXPECT_EQ(names(), (QStringList{QString(), QStringLiteral("行3"), QStringLiteral("行2")}));
    EXPECT_EQ(view.SGDetail->Row(), 2);
    view.SGDetail->SetVisible(1, 3, true, false);
    view.N_RowDown->trigger(); // too near the end
    EXPECT_EQ(names().value(2), QStringLiteral("行2"));
    // Deleting the current row 3 removes 行2.
    view.N_DeleteRow->trigger();
    EXPECT_EQ(names(), (QStringList{QString(), QStringLiteral("行3")}));
}
