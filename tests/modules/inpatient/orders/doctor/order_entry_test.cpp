// The doctor's order entry on the demo workstation and the stand-in server: quantities
// from dose and frequency, packages and the quantity limit, amounts and fee classes, edit
// rules, lookups, default usage, group rules and the grid tools (groups, fill-down,
// multiplier, herbal warehouse, package hint, re-pricing through a dialog double).

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_amounts.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

// ---- quantities as one table ----
TEST(OrderEntryQuantities, DoseFrequencyAndPackages)
{
    struct Case {
        const char *name;
        DoseFacts facts;
        DoseInput in;
        std::optional<double> base; // quantity from the dose
        double ratio;
        bool unitIsBase;
        double packages;
        bool clamped;
    };
    auto herbal = [](double dose, double doses) {
        DoseInput d;
        d.herbal = true;
        d.dose = dose;
        d.doses = doses;
        return d;
    };
    auto western = [](double dose, double hours, double times) {
        DoseInput d;
        d.dose = dose;
        d.hasFrequency = hours > 0;
        d.hours = hours;
        d.times = times;
        return d;
    };
    DoseInput flow16 = western(0.5, 12, 1);
    flow16.ignoreFrequency = true;
    DoseInput fractional = western(0.575, 0, 0);
    fractional.wholeOnly = false;
    DoseInput fractionalHeld = fractional;
    fractionalHeld.currentQuantity = 3; // 3 packages of 1 already cover the need
    const Case cases[] = {
        {"herbal dose 0.0005 counts as 1", {1, 1, "g"}, herbal(0.0005, 20), 20, 1, true, 20, false},
        {"need 0.01 gives 1", {1, 1, "g"}, western(0.01, 0, 0), 1, 1, true, 1, false},
        {"20 doses of 60 is clamped", {1, 1, "g"}, herbal(60, 20), 1200, 1, true, 1, true},
        {"12-hour frequency doubles", {0.25, 24, "粒"}, western(0.5, 12, 1), 4, 24, true, 4, false},
        {"flow 16 ignores the frequency", {0.25, 24, "粒"}, flow16, 2, 24, true, 2, false},
        {"flow 44 at 0 keeps the fraction", {0.25, 1, "粒"}, fractional, 2.3, 1, false, 3, false},
        {"flow 44 at 0, quantity held", {0.25, 1, "粒"}, fractionalHeld, 3, 1, false, 3, false},
        {"dose factor 0 leaves the row",
         {0, 24, "粒"},
         western(0.5, 24, 1),
         std::nullopt,
         0,
         false,
         0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto q = QuantityFromDose(c.facts, c.in);
        ASSERT_EQ(q.has_value(), c.base.has_value());
        if (!q)
            continue;
        EXPECT_DOUBLE_EQ(*q, *c.base);
        const Packages p = PackagesFromBase(*q, c.ratio, c.unitIsBase);
        EXPECT_DOUBLE_EQ(p.quantity, c.packages);
        EXPECT_EQ(p.clamped, c.clamped);
    }
    // Base quantities into packages of 24: a fraction up to 0.01 stays.
    EXPECT_DOUBLE_EQ(PackagesFromBase(48.12, 24, false).quantity, 2.005);
    EXPECT_DOUBLE_EQ(PackagesFromBase(48.48, 24, false).quantity, 3);
    EXPECT_DOUBLE_EQ(PackagesFromBase(48.12, 24, true).quantity, 49);
}

// ---- edit rules as a table ----
TEST(OrderEntryRules, CellsEditableByLineKind)
{
    struct Case {
        const char *category, *type, *field;
        bool newAdvice;
        bool editable;
    };
    const Case cases[] = {
        {"9", "9", "名称", false, true},      {"9", "9", "剂量", false, false},
        {"9", "9", "开始时间", false, true},  {"1", "2", "用法", false, false},
        {"1", "2", "处方类型", false, false}, {"0", "1", "用法", false, true},
        {"0", "0", "付数", true, true},       {"0", "1", "付数", true, false},
        {"0", "1", "皮试", true, true},       {"0", "0", "皮试", true, false},
        {"", "", "名称", true, false},        {"0", "", "名称", true, false},
        {"0", "1", "名称", true, true},       {"0", "1", "单价", false, false},
    };
    TkivInputGrid grid;
    grid.InitDefaultDictHead();
    grid.ClearGrid(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.category) + "/" + c.type + "/" + c.field);
        grid.SetValue(QStringLiteral("嘱托id"), QLatin1String(c.category), 1);
        grid.SetValue(QStringLiteral("嘱托name"), *c.category ? QStringLiteral("药品") : QString(),
                      1);
        grid.SetValue(QStringLiteral("处方类型code"), QLatin1String(c.type), 1);
        grid.SetValue(QStringLiteral("处方类型"), *c.type ? QStringLiteral("西药") : QString(), 1);
        grid.SetValue(QStringLiteral("itemid"), QStringLiteral("1001"), 1);
        EntryEditRules rules;
        rules.newAdvice = c.newAdvice;
        EXPECT_EQ(OrderCellEditable(&grid, 1, QString::fromUtf8(c.field), rules), c.editable);
    }
}

// ---- the workstation ----
class OrderEntry : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        doctorWorkstation();
    }
    void TearDown() override
    {
        view.reset();
        qel::module::SetLentDialog(QStringLiteral("TfRetryPrice"), nullptr);
        ModuleWindowTest::TearDown();
    }
    void open(int page = TfIhpDocView::pgWst)
    {
        view = std::make_unique<TfIhpDocView>();
        ASSERT_TRUE(view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
        show(view.get());
        view->PC->setCurrentIndex(page);
        // The order pages' loading hint came and went: the window is the active one again,
        // as on a desktop, where the hint never takes the activation.
        activate(view.get());
        view->m_sInid = QStringLiteral("9001");
        view->m_sPatientID = QStringLiteral("1");
        view->m_sPatName = QStringLiteral("张三");
        entry = view->m_entry;
        ASSERT_NE(entry, nullptr);
    }
    // Rows of "itemid|类型|处方类型code|剂量|频次ID|数量|单价|费用种类id|费用种类".
    void fill(TkivInputGrid *g, const QStringList &rows)
    {
        static const char *const fields[] = {"itemid", "类型", "处方类型code", "剂量",    "频次ID",
                                             "数量",   "单价", "费用种类id",   "费用种类"};
        g->ClearGrid(int(rows.size()) + 2);
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList v = rows[i].split(QLatin1Char('|'));
            for (int f = 0; f < int(std::size(fields)); ++f)
                g->SetValue(QString::fromUtf8(fields[f]), v.value(f), i + 1);
            g->SetValue(QStringLiteral("名称"), QStringLiteral("项") + QString::number(i + 1),
                        i + 1);
            g->SetValue(QStringLiteral("嘱托id"),
                        v.value(1) == QLatin1String("1") ? QStringLiteral("1")
                                                         : QStringLiteral("0"),
                        i + 1);
        }
    }
    QString val(TkivInputGrid *g, const char *field, int row) const
    {
        return g->GetValue(QString::fromUtf8(field), QString(), row);
    }
    int sentContaining(const QString &part) const
    {
        int n = 0;
        for (const QString &s : sent)
            n += s.contains(part, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }
    std::unique_ptr<TfIhpDocView> view;
    TDocOrderEntry *entry = nullptr;
};

// The quantity limit: a clamped row keeps its mark through the save's check, which clears
// every cell error first, until its dose or doses are edited again.
TEST_F(OrderEntry, AClampedQuantityStaysMarkedUntilEditedAgain)
{
    open(TfIhpDocView::pgCst);
    TkivInputGrid *g = view->sgCst();
    fill(g, {"1101|0|0|60||0|0.12|3|中草药费"});
    g->SetValue(QStringLiteral("付数"), QStringLiteral("20"), 1);
    QString editor;
    RecalcRowAmounts(entry->params(), g, 1, QStringLiteral("付数"), &editor);
    EXPECT_EQ(val(g, "数量", 1), QStringLiteral("1"));
    EXPECT_EQ(editor, QStringLiteral("1"));
    QString hint;
    EXPECT_TRUE(g->isErrorCell(g->GetFieldCol(QStringLiteral("数量")), 1, hint));
    EXPECT_EQ(hint, QuantityLimitText());

    g->ClearError(); // the save's check starts clean
    EXPECT_EQ(CheckClampedQuantities(g), 1);
    EXPECT_TRUE(g->isErrorCell(g->GetFieldCol(QStringLiteral("数量")), 1, hint));

    // Editing the dose recomputes with the header's doses and lifts the mark.
    qobject_cast<QLineEdit *>(entry->edtZyFs)->setText(QStringLiteral("20"));
    g->SetValue(QStringLiteral("剂量"), QStringLiteral("10"), 1);
    g->ClearError();
    RecalcRowAmounts(entry->params(), g, 1, QStringLiteral("剂量"));
    EXPECT_EQ(val(g, "数量", 1), QStringLiteral("200"));
    EXPECT_EQ(val(g, "金额", 1), QStringLiteral("24"));
    EXPECT_EQ(CheckClampedQuantities(g), 0);
}

// Western quantities read the drug and the frequency: Q12H (12 hours) doubles the day's need;
// boxes of 24 round up, the base unit keeps the count. Flow parameter 16 ignores frequencies.
TEST_F(OrderEntry, WesternQuantityFollowsDoseFrequencyAndUnit)
{
    open();
    TkivInputGrid *g = view->sgWST();
    fill(g, {"1001|0|1|0.5|5|0|18.5|1|西药费", "1001|0|1|0.5|5|0|0.78|1|西药费"});
    g->SetValue(QStringLiteral("单位code"), QStringLiteral("盒"), 1);
    g->SetValue(QStringLiteral("单位code"), QStringLiteral("粒"), 2);
    for (int row : {1, 2})
        ASSERT_TRUE(CalcQuantityByDose(entry->params(), g, row, false, QStringLiteral("0.5"),
                                       QStringLiteral("5")));
    EXPECT_EQ(val(g, "数量", 1), QStringLiteral("1"));
    EXPECT_EQ(val(g, "包装数", 1), QStringLiteral("24"));
    EXPECT_EQ(val(g, "金额", 1), QStringLiteral("18.5"));
    EXPECT_EQ(val(g, "数量", 2), QStringLiteral("4"));
    EXPECT_EQ(val(g, "金额", 2), QStringLiteral("3.12"));
    EXPECT_GE(sentContaining(QStringLiteral("from T_Bas_Frequency where id = 5")), 1);

    flow(QStringLiteral("16"), 1);
    ASSERT_TRUE(CalcQuantityByDose(entry->params(), g, 2, false, QStringLiteral("0.5"),
                                   QStringLiteral("5")));
    EXPECT_EQ(val(g, "数量", 2), QStringLiteral("2"));
    // A drug that is no number never reaches SQL.
    g->SetValue(QStringLiteral("itemid"), QStringLiteral("1001 or 1=1"), 2);
    const int before = int(sent.size());
    EXPECT_FALSE(CalcQuantityByDose(entry->params(), g, 2, false, QStringLiteral("1"), QString()));
    EXPECT_EQ(int(sent.size()), before);
}

// Two lines of one fee class give one row; the text box pads names by code-page bytes.
TEST_F(OrderEntry, FeeClassesSumOverTheGrids)
{
    open();
    fill(view->sgWST(), {"1001|0|1|||2|18.5|1|西药费"});
    fill(view->sgAll(), {"100|1|2|||1|20|7|化验费", "1002|0|1|||1|22|1|西药费"});
    for (TkivInputGrid *g : {view->sgWST(), view->sgAll()})
        for (int r = 1; r < g->GetUseRowCount(); ++r)
            SetRowAmount(g, r);
    entry->sumWholeSGFee();
    TkivInputGrid *fc = view->SGFeeClass;
    EXPECT_EQ(fc->GetUseRowCount(), 3);
    EXPECT_EQ(val(fc, "feeclassname", 1), QStringLiteral("西药费"));
    EXPECT_EQ(val(fc, "amount", 1), QStringLiteral("59"));
    EXPECT_EQ(val(fc, "feeclassname", 2), QStringLiteral("化验费"));
    EXPECT_EQ(entry->rFeeClass->toPlainText(),
              QStringLiteral("西药费：  %1\n化验费：  %2")
                  .arg(QStringLiteral("   59.00"), QStringLiteral("   20.00")));
    EXPECT_EQ(entry->lblTotal->text(), QStringLiteral("合计：79.00"));
    EXPECT_EQ(entry->lblFeeCaption->text(), QStringLiteral("费用种类(79.00)："));
}

// Lookups: each grid's warehouse in the drug lookup, the simple mode by the row's type,
// typed text quoted.
TEST_F(OrderEntry, DrugLookupsTakeTheirWarehouse)
{
    struct Case {
        const char *name;
        int calcType;
        int page;
        const char *category, *type;
        const char *expect;
    };
    const Case cases[] = {
        {"western grid", 1, TfIhpDocView::pgWst, "", "", "w.id = 1 "},
        {"herbal grid", 1, TfIhpDocView::pgCst, "", "", "w.id = 2 "},
        {"simple, western drug", 0, TfIhpDocView::pgNewAdvice, "0", "1", "w.id = 1 "},
        {"simple, herbal drug", 0, TfIhpDocView::pgNewAdvice, "0", "0", "w.id = 2 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setLocal("ZYTocalculateType", QString::number(c.calcType));
        open(c.page);
        TkivInputGrid *g = view->getEditSG();
        ASSERT_NE(g, nullptr);
        g->ClearGrid(3);
        g->SetValue(QStringLiteral("嘱托id"), QLatin1String(c.category), 1);
        g->SetValue(QStringLiteral("处方类型code"), QLatin1String(c.type), 1);
        TkivButtonedEdit editor;
        editor.setText(QStringLiteral("阿莫'"));
        g->OnQelDropDownOpenData(g, &editor, g->GetFieldCol(QStringLiteral("名称")), 1);
        const QString sql = editor.DataSet()->SQL();
        EXPECT_TRUE(sql.contains(QLatin1String(c.expect))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QStringLiteral("'阿莫'''"))) << sql.toStdString();
        EXPECT_EQ(editor.QelHideColCount, 13);
    }
}

// Default usage: 0 copies the row above (nothing for the first row), 1 the drug's
// defaults, 2 the doctor's remembered usage.
TEST_F(OrderEntry, DefaultUsageFromThreeSources)
{
    ASSERT_TRUE(
        exec(QStringLiteral("insert into t_ihp_docoptcustom(id, opterid, drugid, iIhpCli, usage, "
                            "frequencyid, dosage) values (1, %1, 1002, 1, '2', 1, '0.6')")
                 .arg(RowId(session->m_opterID).value_or(0))));
    struct Case {
        int rule;
        int row;
        const char *usage, *frequency, *dose;
    };
    const Case cases[] = {
        {0, 1, "", "", ""}, {0, 2, "9", "3", ""}, {1, 2, "1", "2", "0.3"}, {2, 2, "2", "1", "0.6"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule * 10 + c.row);
        setLocal("ZYDefaultType", QString::number(c.rule));
        open();
        TkivInputGrid *g = view->sgWST();
        fill(g, {"1001|0|1||||18.5|1|西药费", "1002|0|1||||22|1|西药费"});
        g->SetValue(QStringLiteral("用法code"), QStringLiteral("9"), 1);
        g->SetValue(QStringLiteral("频次ID"), QStringLiteral("3"), 1);
        if (c.row == 1) {
            g->SetValue(QStringLiteral("用法code"), QString(), 1);
            g->SetValue(QStringLiteral("频次ID"), QString(), 1);
        }
        entry->ApplyDefaultUsage(g, c.row);
        EXPECT_EQ(val(g, "用法code", c.row), QLatin1String(c.usage));
        EXPECT_EQ(val(g, "频次ID", c.row), QLatin1String(c.frequency));
        EXPECT_EQ(val(g, "剂量", c.row), QLatin1String(c.dose));
    }
}

// The dose cell stores only the number its typed text stands for: text that is none leaves
// the dose it had, marked with the text, and the quantity follows the dose stored.
TEST_F(OrderEntry, TheDoseCellStoresOnlyTheNumberTyped)
{
    struct Case {
        const char *typed, *dose, *quantity;
        bool marked;
    };
    const Case cases[] = {
        {"0x10", "0.5", "1", true},      {"1e3", "1000", "500", false}, {"12abc", "0.5", "1", true},
        {"1,000", "1000", "500", false}, {"-0", "0", "1", false},       {" 5 ", "5", "3", false},
    };
    open();
    TkivInputGrid *g = view->sgWST();
    const int doseCol = g->GetFieldCol(QStringLiteral("剂量"));
    ASSERT_GE(doseCol, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        fill(g, {"1001|0|1|0.5|3|1|18.5|1|西药费"});
        QWidget *memo = cellEditor(view.get(), g, doseCol, 1);
        ASSERT_NE(memo, nullptr);
        typeText(memo, QLatin1String(c.typed));
        QTest::keyClick(memo, Qt::Key_Return);
        settle();
        EXPECT_EQ(val(g, "剂量", 1), QLatin1String(c.dose));
        EXPECT_EQ(val(g, "数量", 1), QLatin1String(c.quantity));
        QString why;
        EXPECT_EQ(g->isErrorCell(doseCol, 1, why), c.marked);
        if (c.marked) {
            EXPECT_EQ(why, QStringLiteral("第【1】行【剂量】的【%1】不是数字").arg(c.typed));
        }
    }
}

// The quantity cell as the dose cell: full-width digits are the number they show, text that
// is none keeps the quantity it had and stays marked although the row's amounts are worked
// out again. A dose or quantity past what a quantity may be gives 1, marked with the limit.
TEST_F(OrderEntry, TheQuantityCellStoresOnlyTheNumberTypedAndKeepsItsMark)
{
    struct Case {
        const char *field, *typed, *dose, *quantity;
        const char *mark; // on 数量; "" none, "-" the text's own
    };
    const Case cases[] = {
        {"数量", "１２", "0.5", "12", ""},
        {"数量", "0x10", "0.5", "1", "-"},
        {"数量", "1e400", "0.5", "1", "-"},
        {"数量", "nan", "0.5", "1", "-"},
        {"数量", "2 0", "0.5", "1", "-"},
        {"数量", "1。5", "0.5", "1", "-"},
        {"数量", "1e30", "0.5", "1", "总量不能超过1000"},
        {"剂量", "1e30", "1000000000000000000000000000000", "1", "总量不能超过1000"},
        {"剂量", "１．５", "1.5", "1", ""},
    };
    open();
    TkivInputGrid *g = view->sgWST();
    const int qtyCol = g->GetFieldCol(QStringLiteral("数量"));
    ASSERT_GE(qtyCol, 1);
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        fill(g, {"1001|0|1|0.5|3|1|18.5|1|西药费"});
        QWidget *memo = cellEditor(view.get(), g, g->GetFieldCol(QString::fromUtf8(c.field)), 1);
        ASSERT_NE(memo, nullptr);
        typeText(memo, typed);
        QTest::keyClick(memo, Qt::Key_Return);
        settle();
        EXPECT_EQ(val(g, "剂量", 1), QLatin1String(c.dose));
        EXPECT_EQ(val(g, "数量", 1), QLatin1String(c.quantity));
        QString why;
        const QString mark = QLatin1String(c.mark) == QLatin1String("-")
                                 ? QStringLiteral("第【1】行【数量】的【%1】不是数字").arg(typed)
                                 : QString::fromUtf8(c.mark);
        EXPECT_EQ(g->isErrorCell(qtyCol, 1, why), !mark.isEmpty());
        EXPECT_EQ(why, mark);
    }
}

// Group rules as a table: the offence is named on the row and the group is refused.
TEST_F(OrderEntry, GroupRulesRefuseMixedLines)
{
    struct Case {
        const char *name;
        QStringList rows; // itemid|类型|处方类型code|...
        QString kind2;    // 医嘱期效code of row 2
        QString error;    // empty: accepted
    };
    const Case cases[] = {
        {"fee item", {"1001|0|1", "100|1|2"}, "0", "项目不能参与成组"},
        {"repeated drug", {"1001|0|1", "1001|0|1"}, "0", "同一组不能有重复的药品"},
        {"kind", {"1001|0|1", "1002|0|1"}, "1", "医嘱期效不同不能成组"},
        {"prescription type", {"1001|0|1", "1101|0|0"}, "0", "处方类型不同不能成组"},
        {"type", {"1001|0|1", "1002|2|1"}, "0", "类型不同不能成组"},
        {"accepted", {"1001|0|1", "1002|0|1"}, "0", ""},
    };
    open();
    TkivInputGrid *g = view->sgWST();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fill(g, c.rows);
        g->SetValue(QStringLiteral("医嘱期效code"), QStringLiteral("0"), 1);
        g->SetValue(QStringLiteral("医嘱期效code"), c.kind2, 2);
        g->SetValue(QStringLiteral("groupno"), QStringLiteral("0"), 1);
        g->SetValue(QStringLiteral("groupno"), QStringLiteral("0"), 2);
        g->SetChecked(true, 1, false);
        g->SetChecked(true, 2, false);
        const bool ok = FormOrderGroup(view.get(), g, false);
        EXPECT_EQ(ok, c.error.isEmpty());
        bool marked = false;
        for (int col = 0; col < g->ColCount(); ++col) {
            QString hint;
            if (g->isErrorCell(col, 2, hint) && hint == c.error)
                marked = true;
        }
        EXPECT_EQ(marked, !c.error.isEmpty());
        const QString g1 = val(g, "groupno", 1), g2 = val(g, "groupno", 2);
        if (ok)
            EXPECT_TRUE(g1 == g2 && g1 != QLatin1String("0"));
        else
            EXPECT_TRUE(g1 == QLatin1String("0") && g2 == QLatin1String("0"));
    }
}

// Tools: one ticked row gets a group of its own; dissolving sets "0"; fill-down of a
// department fills its id; a multiplier of 2 then 3.
TEST_F(OrderEntry, GroupFillDownAndMultiplierTools)
{
    open();
    TkivInputGrid *g = view->sgWST();
    fill(g,
         {"1001|0|1|||2|18.5|1|西药费", "1002|0|1|||1|22|1|西药费", "1003|0|1|||3|26.8|1|西药费"});
    for (int r = 1; r <= 3; ++r)
        g->SetValue(QStringLiteral("groupno"), QStringLiteral("0"), r);
    g->SetChecked(true, 2, false);
    view->act_Group->Execute();
    const QString own = val(g, "groupno", 2);
    EXPECT_NE(own, QStringLiteral("0"));
    EXPECT_FALSE(g->GetChecked(2));
    EXPECT_EQ(val(g, "groupno", 1), QStringLiteral("0"));

    g->SetChecked(true, 1, false);
    g->SetChecked(true, 3, false);
    view->act_Group->Execute();
    const int freqCol = g->GetFieldCol(QStringLiteral("频次"));
    TGridRect gr;
    ASSERT_TRUE(g->GetMergeCell(freqCol, 1, gr));
    EXPECT_EQ(gr.Bottom - gr.Top, 1); // gathered together
    g->SetChecked(true, gr.Top, false);
    view->act_UnGroup->Execute();
    EXPECT_EQ(val(g, "groupno", gr.Top), QStringLiteral("0"));
    EXPECT_FALSE(g->GetMergeCell(freqCol, gr.Top, gr) && gr.Bottom > gr.Top);

    fill(g, {"1001|0|1|||2|18.5|1|西药费", "1002|0|1|||1|22|1|西药费", "|||||||",
             "1003|0|1|||3|26.8|1|西药费"});
    g->SetValue(QStringLiteral("执行科室"), QStringLiteral("住院西药房"), 1);
    g->SetValue(QStringLiteral("执行科室ID"), QStringLiteral("1"), 1);
    g->SetValue(QStringLiteral("数量"), QStringLiteral("5"), 2);
    g->SetCellFocus(g->GetFieldCol(QStringLiteral("执行科室")), 1);
    entry->act_Ihp_FillInDown->trigger();
    EXPECT_EQ(val(g, "执行科室ID", 4), QStringLiteral("1"));
    EXPECT_EQ(val(g, "执行科室", 2), QStringLiteral("住院西药房"));
    EXPECT_EQ(val(g, "执行科室ID", 3), QString());
    g->SetCellFocus(g->GetFieldCol(QStringLiteral("数量")), 2);
    entry->act_Ihp_FillInDown->trigger();
    EXPECT_EQ(val(g, "数量", 4), QStringLiteral("5"));
    EXPECT_EQ(val(g, "执行科室ID", 2), QStringLiteral("1"));

    fill(g, {"1001|0|1|||2|18.5|1|西药费"});
    g->SetValue(QStringLiteral("付数"), QStringLiteral("1"), 1);
    for (int factor : {2, 3}) {
        entry->act_Ihp_Mul->trigger();
        EXPECT_TRUE(entry->pnlTimes->isVisible());
        entry->spenum->setValue(factor);
        QTest::mouseClick(entry->pnlTimes->findChild<QWidget *>(QStringLiteral("btnTimesOK")),
                          Qt::LeftButton);
    }
    EXPECT_EQ(val(g, "数量", 1), QStringLiteral("6"));
    EXPECT_EQ(val(g, "付数", 1), QStringLiteral("6"));
    EXPECT_EQ(val(g, "金额", 1), QStringLiteral("111.00"));
}

// The herbal warehouse: with rows, No keeps grid and warehouse; Yes clears and takes it.
TEST_F(OrderEntry, HerbalWarehouseChangeAsksFirst)
{
    open(TfIhpDocView::pgCst);
    TkivInputGrid *g = view->sgCst();
    fill(g, {"1101|0|0|10||10|0.12|3|中草药费"});
    boxAnswer = 7; // IDNO
    EXPECT_FALSE(entry->chooseHerbalWarehouse(QStringLiteral("1"), QStringLiteral("住院西药房")));
    EXPECT_EQ(view->m_sCstDwhid, QStringLiteral("2"));
    EXPECT_EQ(entry->btnZyCk->text(), QStringLiteral("中药房"));
    EXPECT_EQ(val(g, "itemid", 1), QStringLiteral("1101"));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("是否更改处方仓库且清空表格内数据")));
    boxAnswer = 6;
    EXPECT_TRUE(entry->chooseHerbalWarehouse(QStringLiteral("1"), QStringLiteral("住院西药房")));
    EXPECT_EQ(view->m_sCstDwhid, QStringLiteral("1"));
    EXPECT_EQ(val(g, "itemid", 1), QString());
}

// The package hint: one query per item, the "no content" answer cached as well.
TEST_F(OrderEntry, PackageHintQueriesOnce)
{
    open(TfIhpDocView::pgAll);
    TkivInputGrid *g = view->sgAll();
    fill(g, {"100|1|2|||1|20|7|化验费", "102|1|2|||1|12.5|5|治疗费"});
    const int nameCol = g->GetFieldCol(QStringLiteral("名称"));
    for (int row : {1, 1, 2, 2}) {
        entry->hoverCell(g, nameCol, row);
        ASSERT_TRUE(entry->hintTimer->Enabled());
        entry->hintTimer->Fire();
        EXPECT_FALSE(entry->hintTimer->Enabled());
    }
    EXPECT_EQ(sentContaining(QStringLiteral("T_Bas_Fee_Package")), 2);
    EXPECT_EQ(entry->lastHint, QStringLiteral("白细胞计数,红细胞计数,血红蛋白,血小板计数"));
    EXPECT_EQ(val(g, "套餐内容", 2), QStringLiteral("102_SS^^套餐内容"));
}

// Re-pricing: disabled until the dialog exists; rows go out with their source, the
// confirmed prices come back and the amounts follow.
class RetryPriceDouble : public TQelIhpFrom, public IIhpDialogFields
{
public:
    RetryPriceDouble()
    {
        grid = new TkivInputGrid(this);
        grid->InitDefaultDictHead();
        FormCreate();
    }
    int qelShowModal(TWindowState) override
    {
        lastValues = values;
        for (int r = 1; r < grid->GetUseRowCount(); ++r) {
            rowsIn << grid->GetValue(QStringLiteral("ID"), QString(), r) + QLatin1Char('=') +
                          grid->GetValue(QStringLiteral("price"), QString(), r);
            grid->SetValue(QStringLiteral("reprice"), QStringLiteral("10"), r);
            grid->SetChecked(r == 1, r, false);
        }
        m_isOK = true;
        return 1;
    }
    QString DialogValue(const QString &f) const override { return values.value(f); }
    void SetDialogValue(const QString &f, const QString &v) override { values[f] = v; }
    TkivInputGrid *DialogGrid() const override { return grid; }
    TkivInputGrid *grid;
    QMap<QString, QString> values;
    static inline QStringList rowsIn;
    static inline QMap<QString, QString> lastValues;
};

TEST_F(OrderEntry, RePricingGoesThroughTheDialog)
{
    flow(QStringLiteral("88"), 1);
    open();
    EXPECT_FALSE(view->act_ReCalcPrice->isEnabled());
    qel::module::SetLentDialog(QStringLiteral("TfRetryPrice"),
                               [](QWidget *) { return new RetryPriceDouble; });
    RetryPriceDouble::rowsIn.clear();
    fill(view->sgWST(), {"1001|0|1|||2|18.5|1|西药费"});
    fill(view->sgAll(), {"100|1|2|||3|20|7|化验费"});
    view->cePatienttype->setCurrentIndex(0);
    ASSERT_FALSE(view->cePatienttype->currentData().toString().isEmpty());
    entry->retryPrice();
    EXPECT_EQ(RetryPriceDouble::rowsIn,
              (QStringList{QStringLiteral("sgWST&&1=18.5"), QStringLiteral("sgAll&&1=20")}));
    EXPECT_EQ(val(view->sgWST(), "单价", 1), QStringLiteral("10"));
    EXPECT_EQ(val(view->sgWST(), "金额", 1), QStringLiteral("20"));
    EXPECT_EQ(val(view->sgAll(), "单价", 1), QStringLiteral("20")); // not ticked
    EXPECT_EQ(hintText(), QStringLiteral("重算价格成功，影响[1]行。"));
    EXPECT_EQ(RetryPriceDouble::lastValues.value(QStringLiteral("m_iType")), QStringLiteral("1"));
    EXPECT_TRUE(RetryPriceDouble::lastValues.value(QStringLiteral("m_sPatName"))
                    .startsWith(QStringLiteral("张三(")));
    EXPECT_EQ(RetryPriceDouble::lastValues.value(QStringLiteral("m_sPatientType")),
              view->cePatienttype->currentData().toString());
}

} // namespace

namespace
{
// Typing a drug: the lookup offers the line's warehouse (the western grid's, or in the
// simple mode the one of the row's prescription type), the pick fills the line (type,
// warehouse, kind, default usage, quantity by the western or herbal rule), a row follows
// with the line's category and type, and the fee class is summed.
TEST_F(OrderEntry, TypingADrugFillsTheLine)
{
    struct Case {
        const char *name;
        int calcType, page;
        bool preset; // simple mode: category and type chosen first
        const char *typed, *item, *type, *dwh, *frequency, *dose, *qty, *amount, *total;
    };
    const Case cases[] = {
        {"western grid", 1, TfIhpDocView::pgWst, false, "阿莫", "1001", "1", "1", "3", "0.5", "1",
         "18.5", "合计：18.50"}, // 6 capsules: one box of 24
        {"simple mode, herbal", 0, TfIhpDocView::pgNewAdvice, true, "当归", "1101", "0", "2", "1",
         "10", "10", "1.2", "合计：1.20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setLocal("ZYTocalculateType", QString::number(c.calcType));
        open(c.page);
        TkivInputGrid *g = view->getEditSG();
        g->ClearGrid(3);
        if (c.preset) {
            g->SetValue(QStringLiteral("嘱托id"), QStringLiteral("0"), 1);
            g->SetValue(QStringLiteral("嘱托name"), QStringLiteral("药品"), 1);
            g->SetValue(QStringLiteral("处方类型code"), QLatin1String(c.type), 1);
            g->SetValue(QStringLiteral("处方类型"), QStringLiteral("中药"), 1);
        }
        const int nameCol = g->GetFieldCol(QStringLiteral("名称"));
        ASSERT_GE(nameCol, 1);
        g->SetCellFocus(nameCol, 1);
        g->EnterEditor(true);
        QApplication::processEvents();
        TkivButtonedEdit *e = g->ButtonedEdit();
        ASSERT_TRUE(e->isVisible());
        typeText(e, QString::fromUtf8(c.typed));
        TimerControl::FireAll();
        ASSERT_TRUE(e->QelDropVisible());
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(val(g, "itemid", 1), QLatin1String(c.item));
        EXPECT_EQ(val(g, "处方类型code", 1), QLatin1String(c.type));
        EXPECT_EQ(val(g, "嘱托name", 1), QStringLiteral("药品"));
        EXPECT_EQ(val(g, "执行科室ID", 1), QLatin1String(c.dwh));
        EXPECT_EQ(val(g, "医嘱期效", 1), QStringLiteral("长"));
        EXPECT_EQ(val(g, "频次ID", 1), QLatin1String(c.frequency));
        EXPECT_EQ(val(g, "剂量", 1), QLatin1String(c.dose));
        EXPECT_EQ(val(g, "数量", 1), QLatin1String(c.qty));
        EXPECT_EQ(val(g, "金额", 1), QLatin1String(c.amount));
        EXPECT_EQ(val(g, "处方类型code", 2), QLatin1String(c.type));
        EXPECT_EQ(val(g, "嘱托name", 2), QStringLiteral("药品"));
        EXPECT_EQ(entry->lblTotal->text(), QString::fromUtf8(c.total));
    }
}
} // namespace

namespace
{
// A fee item from the list comes with quantity 1 and its amount; the category list takes
// the row the arrow keys chose, not the typed text, whatever lookup or cell was used before
// (the clock stands still: every list's arrow comes at once after the one before).
TEST_F(OrderEntry, ItemsAndCategoriesPickedFromTheirLists)
{
    struct StillClock {
        StillClock() { SetTickSource([] { return qint64(100000); }); }
        ~StillClock() { SetTickSource({}); }
    } still;
    open(TfIhpDocView::pgAll);
    TkivInputGrid *g = view->sgAll();
    auto pick = [&](const char *field, int row, const char *typed, int downs) {
        // The last list took the activation (offscreen windows take it when shown); a click
        // into the window gives it back.
        activate(view.get());
        g->SetCellFocus(g->GetFieldCol(QString::fromUtf8(field)), row);
        g->EnterEditor(true);
        QApplication::processEvents();
        TkivButtonedEdit *e = g->ButtonedEdit();
        ASSERT_TRUE(e->isVisible());
        typeText(e, QString::fromUtf8(typed));
        TimerControl::FireAll();
        ASSERT_TRUE(e->QelDropVisible());
        for (int i = 0; i < downs; ++i) {
            QTest::keyClick(e, Qt::Key_Down);
            TimerControl::FireAll();
        }
        QTest::keyClick(e, Qt::Key_Return);
        settle();
    };
    struct Case {
        const char *name;
        std::function<void()> before; // after row 1's item, before row 2's category
    };
    const Case cases[] = {
        {"the item's lookup last", [] {}},
        {"row 1's period picked with its lookup",
         [&] {
             pick("医嘱期效", 1, "临", 1);
             EXPECT_EQ(val(g, "医嘱期效", 1), QStringLiteral("临"));
         }},
        {"the period picked, then a quantity typed",
         [&] {
             pick("医嘱期效", 1, "临", 1);
             activate(view.get());
             g->SetCellFocus(g->GetFieldCol(QStringLiteral("数量")), 1);
             g->EnterEditor(true);
             QApplication::processEvents();
             QWidget *memo = QApplication::focusWidget();
             ASSERT_NE(memo, nullptr);
             typeText(memo, QStringLiteral("2"));
             QTest::keyClick(memo, Qt::Key_Return);
             settle();
             EXPECT_EQ(val(g, "数量", 1), QStringLiteral("2"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g->ClearGrid(3);
        pick("名称", 1, "血常规", 0);
        EXPECT_EQ(val(g, "itemid", 1), QStringLiteral("100"));
        EXPECT_EQ(val(g, "数量", 1), QStringLiteral("1"));
        EXPECT_EQ(val(g, "金额", 1), QStringLiteral("20"));
        EXPECT_EQ(entry->lblTotal->text(), QStringLiteral("合计：20.00"));
        c.before();

        // "项目" is the list's first row, "嘱托" the second.
        pick("嘱托name", 2, "嘱", 1);
        EXPECT_EQ(val(g, "嘱托id", 2), QStringLiteral("9"));
        EXPECT_EQ(val(g, "嘱托name", 2), QStringLiteral("嘱托"));
    }
}

// The herbal header reaches every row: kind, start time, and doses typed into the header
// recompute each quantity with the herbal rule.
TEST_F(OrderEntry, HerbalHeaderReachesEveryRow)
{
    open(TfIhpDocView::pgCst);
    TkivInputGrid *g = view->sgCst();
    fill(g, {"1101|0|0|10||10|0.12|3|中草药费", "1102|0|0|15||15|0.08|3|中草药费"});
    entry->rcstsflag->setFocus();
    QTest::keyClick(entry->rcstsflag, Qt::Key_Down);
    EXPECT_EQ(val(g, "医嘱期效code", 2), QStringLiteral("1"));
    EXPECT_EQ(val(g, "医嘱期效", 1), QStringLiteral("临"));
    entry->dtcststarttime->setDateTime(QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
    EXPECT_EQ(val(g, "开始时间", 2), QStringLiteral("2026-12-01 08:30:00"));
    auto *doses = qobject_cast<QLineEdit *>(entry->edtZyFs);
    doses->setFocus();
    typeText(doses, QStringLiteral("7"));
    QTest::keyClick(doses, Qt::Key_Return);
    EXPECT_EQ(val(g, "付数", 1), QStringLiteral("7"));
    EXPECT_EQ(val(g, "数量", 1), QStringLiteral("70"));
    EXPECT_EQ(val(g, "数量", 2), QStringLiteral("105"));
    EXPECT_EQ(entry->lblTotal->text(), QStringLiteral("合计：16.80"));
}

// F6 in "开始时间" copies the time to every later named row of the focused grid.
TEST_F(OrderEntry, F6CopiesTheStartTimeDown)
{
    open();
    TkivInputGrid *g = view->sgWST();
    fill(g, {"1001|0|1", "1002|0|1", "|||", "1003|0|1"});
    g->SetValue(QStringLiteral("名称"), QString(), 3);
    g->SetValue(QStringLiteral("开始时间"), QStringLiteral("2026-12-02 09:00:00"), 2);
    g->SetCellFocus(g->GetFieldCol(QStringLiteral("开始时间")), 2);
    g->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(val(g, "开始时间", 4), QStringLiteral("2026-12-02 09:00:00"));
    EXPECT_EQ(val(g, "开始时间", 3), QString());
    EXPECT_EQ(val(g, "开始时间", 1), QString());
}

// Loaded lines are grouped again by their group numbers: each group of two or more gets
// merged cells and a new number of its own; a single line keeps its own.
TEST_F(OrderEntry, LoadedGroupsAreMarkedAgain)
{
    open();
    TkivInputGrid *g = view->sgWST();
    fill(g, {"1001|0|1", "1002|0|1", "1003|0|1", "1004|0|1"});
    const char *groups[] = {"7", "7", "8", "9"};
    for (int r = 1; r <= 4; ++r)
        g->SetValue(QStringLiteral("groupno"), QLatin1String(groups[r - 1]), r);
    RemarkOrderGroups(g, false);
    EXPECT_EQ(val(g, "groupno", 1), val(g, "groupno", 2));
    EXPECT_NE(val(g, "groupno", 1), QStringLiteral("7"));
    EXPECT_EQ(val(g, "groupno", 3), QStringLiteral("8"));
    TGridRect gr;
    ASSERT_TRUE(g->GetMergeCell(g->GetFieldCol(QStringLiteral("用法")), 1, gr));
    EXPECT_EQ(gr.Top, 1);
    EXPECT_EQ(gr.Bottom, 2);
    EXPECT_FALSE(g->GetMergeCell(g->GetFieldCol(QStringLiteral("用法")), 3, gr) &&
                 gr.Bottom > gr.Top);
}
} // namespace

namespace
{
// F8 steps the self-made filter on the western and herbal pages only; the drug lookup gets
// it less one; a page switch ends it. The herbal header shows on the herbal page only.
TEST_F(OrderEntry, SelfMadeFilterAndHerbalHeaderFollowThePage)
{
    open(TfIhpDocView::pgWst);
    EXPECT_FALSE(entry->btnZyCk->isVisible());
    view->sgWST()->setFocus();
    for (int step : {1, 2}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        EXPECT_EQ(entry->m_izzyflag, step);
    }
    EXPECT_TRUE(entry->lblZZYHint->isVisibleTo(view.get()));
    EXPECT_EQ(entry->lblZZYHint->text(), QStringLiteral("自制药"));
    AdviceLookupParams p;
    p.wstDwh = QStringLiteral("1");
    p.selfMade = entry->m_izzyflag;
    const AdviceLookup l = SetAdviceLookupSql(0, 0, p);
    EXPECT_TRUE(l.params.contains({QStringLiteral("zzyflag"), QStringLiteral("1")}));
    view->PC->setCurrentIndex(TfIhpDocView::pgCst);
    EXPECT_EQ(entry->m_izzyflag, 0);
    EXPECT_TRUE(entry->btnZyCk->isVisible());
    view->PC->setCurrentIndex(TfIhpDocView::pgAll);
    view->sgAll()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    EXPECT_EQ(entry->m_izzyflag, 0);
}
} // namespace

namespace
{
// Row tools: adding after a last line with an item, deleting the current row (the only row
// is cleared), deleting ticked rows (offered only while a row is ticked); the sums follow.
TEST_F(OrderEntry, RowToolsKeepTheSums)
{
    open(TfIhpDocView::pgAll);
    TkivInputGrid *g = view->sgAll();
    fill(g, {"100|1|2|||1|20|7|化验费", "101|1|2|||1|80|4|检查费", "102|1|2|||2|12.5|5|治疗费"});
    // No spare row: the last row holds an item.
    while (g->GetUseRowCount() > 4)
        g->DeleteRow(g->GetUseRowCount() - 1);
    for (int r = 1; r <= 3; ++r)
        SetRowAmount(g, r);
    entry->act_Ihp_AddRow->trigger();
    EXPECT_EQ(g->GetUseRowCount(), 5);
    EXPECT_EQ(g->Row(), 4);

    g->SetCellFocus(g->GetFieldCol(QStringLiteral("名称")), 2);
    entry->act_Ihp_DelRow->trigger();
    EXPECT_EQ(val(g, "itemid", 2), QStringLiteral("102"));
    EXPECT_EQ(entry->lblTotal->text(), QStringLiteral("合计：45.00"));

    emit entry->pmEdit->aboutToShow();
    EXPECT_FALSE(entry->act_Ihp_DeleteRows->isVisible());
    g->SetChecked(true, 1, false);
    emit entry->pmEdit->aboutToShow();
    EXPECT_TRUE(entry->act_Ihp_DeleteRows->isVisible());
    entry->act_Ihp_DeleteRows->trigger();
    EXPECT_EQ(val(g, "itemid", 1), QStringLiteral("102"));
    EXPECT_EQ(entry->lblTotal->text(), QStringLiteral("合计：25.00"));
}
} // namespace

namespace
{
// An entrust line: its text appends a row of the same category, takes the start time of the
// row above (the clock's when there is none) and the grid's prescription type.
TEST_F(OrderEntry, EntrustLineAppendsARowAndTakesItsTime)
{
    SetNowSource([] { return QDateTime(QDate(2026, 12, 3), QTime(7, 45)); });
    open();
    TkivInputGrid *g = view->sgWST();
    g->ClearGrid(3);
    for (int r : {1, 2}) {
        g->SetValue(QStringLiteral("嘱托id"), QStringLiteral("9"), r);
        g->SetValue(QStringLiteral("嘱托name"), QStringLiteral("嘱托"), r);
    }
    g->SetValue(QStringLiteral("名称"), QStringLiteral("卧床休息"), 1);
    entry->ApplyPickedItem(g, 1, QStringLiteral("名称"));
    SetNowSource([] { return QDateTime(QDate(2026, 12, 3), QTime(8, 0)); });
    g->SetValue(QStringLiteral("名称"), QStringLiteral("低盐饮食"), 2);
    entry->ApplyPickedItem(g, 2, QStringLiteral("名称"));
    SetNowSource({});
    EXPECT_EQ(val(g, "开始时间", 1), QStringLiteral("2026-12-03 07:45:00"));
    EXPECT_EQ(val(g, "开始时间", 2), QStringLiteral("2026-12-03 07:45:00"));
    EXPECT_EQ(val(g, "处方类型code", 2), QStringLiteral("1"));
    EXPECT_EQ(val(g, "处方类型", 1), QStringLiteral("西药"));
    ASSERT_EQ(g->GetUseRowCount(), 4);
    EXPECT_EQ(val(g, "嘱托id", 3), QStringLiteral("9"));
    EXPECT_EQ(val(g, "名称", 3), QString());
    EXPECT_EQ(val(g, "itemid", 1), QString()); // the text stays a text
}
} // namespace
