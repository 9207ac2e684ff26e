// The administration routes window on the stand-in server: route codes (the first of a
// class, digits only, two workstations at once), the items replaced with the route, the
// quantity check, the item picker's warehouse per kind, the grid's amount and price, and the
// item lookup's typed text.
//
// Fixture (rewritten per test): routes 65/1 水煎服 and 66/1 静脉滴注, 66/2 肌肉注射; route 66/1
// charges consumable 1130001 (0.8) and fee item 102 (12.5), route 65/1 fee item 102.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/qel_ini.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/medication_view.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/timer.h"
#include "tests/controls/grids/edits/edit_test_support.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/modules/master/query_rows.h"

#include <QApplication>
#include "platform/ado/ado_query.h"

using namespace qelmastertest;

namespace
{
// Grid field holding an item's id; FindRow and GetValue address columns by this name.
const QString kItemId = QStringLiteral("项目名称id");

// Fixture that rewrites routes of classes 65 and 66 and every inject price, then opens the routes
// window.
class Routes : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Route code '1' exists in both classes. Injecttype 1 marks items of class 66 and 0 those
        // of class 65, as items() queries them. Item 1130001 has itemtype 0 and item 102 itemtype
        // 1.
        for (const char *sql :
             {"delete from T_Bas_code_detail where classid in (65, 66)",
              "insert into T_Bas_code_detail(classid, code, name, value, pinyin, wb, orderno) values "
              "(65, '1', '水煎服', '1', 'SJF', '', 1), (66, '1', '静脉滴注', '2', 'JMDZ', '', 1), "
              "(66, '2', '肌肉注射', '1', 'JRZS', '', 2)",
              "delete from T_Bas_Inject_Price",
              "insert into T_Bas_Inject_Price(id, Injectcode, Injecttype, itemid, qt, itemtype, "
              "drugtype, num, uprice, priceflag) values (1, '1', 1, 1130001, 1, 0, 1, 1, 0.8, '0'), "
              "(2, '1', 1, 102, 1, 1, null, 1, 12.5, '0'), (3, '1', 0, 102, 2, 1, null, 2, 12.5, '0')"})
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
        // The view is built after the rows are written, so its first load lists this fixture.
        view = std::make_unique<TfMedicationView>();
        show(view.get());
    }
    void TearDown() override
    {
        // The window goes first, before the base fixture tears down the session and client it
        // uses.
        view.reset();
        MasterWindowTest::TearDown();
    }
    void selectRoute(const QString &name)
    {
        // FindRow gives -1 for a missing name and row 0 is the fixed title row, so a hit is always
        // above 0.
        const int row = view->SG->FindRow(QStringLiteral("name"), name);
        ASSERT_GT(row, 0) << name.toStdString();
        clickRow(view->SG, row);
    }
    // Starts an add and fills the class and name. Nothing reaches the database until save().
    void addRoute(const QString &kind, const QString &name)
    {
        view->act_Add->Execute(view.get());
        view->cbbTypeID->setQelValue(kind);
        view->btnName->setText(name);
    }
    // settle() lets the save's hint and list refresh run before the test reads them.
    void save() { view->act_Save->Execute(view.get()); settle(); }
    // Item ids of one route code and Injecttype, sorted by itemid, so 102 comes before 1130001.
    QStringList items(const QString &code, int kind)
    {
        return firstColumn(client.get(),
                           QStringLiteral("select itemid from T_Bas_Inject_Price where "
                                          "Injectcode = '%1' and Injecttype = %2 order by itemid")
                               .arg(code)
                               .arg(kind));
    }
    std::unique_ptr<TfMedicationView> view;
};
} // namespace

// Class 65 is emptied, so its first route gets code 1. Class 66 then holds 1, 2, '9x' and '1e3'.
// Only all-digit codes count, so the highest is 2 and the new route gets 3.
TEST_F(Routes, TheFirstRouteOfAnEmptyClassGetsCodeOneAndOthersTheNextDigitsOnlyCode)
{
    ASSERT_TRUE(exec(QStringLiteral("delete from T_Bas_code_detail where classid = 65")));
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name) values "
                                    "(66, '9x', '旧途径'), (66, '1e3', '指数')")));
    // The rows inserted above are listed only after a refresh.
    view->act_Refresh->Execute(view.get());
    settle();
    addRoute(QStringLiteral("65"), QStringLiteral("先煎"));
    save();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功！"));
    EXPECT_EQ(scalar(QStringLiteral("select code from T_Bas_code_detail where classid = 65 and "
                                    "name = '先煎'")),
              QStringLiteral("1"));
    addRoute(QStringLiteral("66"), QStringLiteral("静脉推注"));
    save();
    EXPECT_EQ(scalar(QStringLiteral("select code from T_Bas_code_detail where classid = 66 and "
                                    "name = '静脉推注'")),
              QStringLiteral("3"));
}

TEST_F(Routes, TheSaveAsksAgainForTheAddOrModifyRight)
{
    addRoute(QStringLiteral("65"), QStringLiteral("先煎"));
    // Taken away while the window was adding.
    session->onGetPrivilege = [](qint64 id) { return id == 80140001 ? 0 : 1; };
    save();
    EXPECT_EQ(hintText(), QStringLiteral("没有操作权限"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_code_detail where classid = 65 "
                                    "and name = '先煎'")),
              QStringLiteral("0"));
    // The modify that follows still saves, so it asks for a different privilege than the add.
    selectRoute(QStringLiteral("静脉滴注"));
    view->act_Modify->Execute(view.get());
    view->btnName->setText(QStringLiteral("静脉滴注2"));
    save();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功！"));
    // Cleared so later privilege checks use the session's normal answer.
    session->onGetPrivilege = nullptr;
}

// The first TransSQL call slips in another connection's code 3 before passing the batch on. Two
// calls show the save was retried once, and the retry took 4.
TEST_F(Routes, TwoWorkstationsAddingToOneClassEndWithDistinctCodes)
{
    addRoute(QStringLiteral("66"), QStringLiteral("静脉推注"));
    // Between this window's code and its insert, another workstation saves code 3.
    TkivTCPClient *c = client.get();
    const auto trans = client->TransSQL;
    int calls = 0;
    // The raw client pointer is captured by value. trans is captured by reference and stays alive
    // because it is a local of this test.
    client->TransSQL = [&, c](const TStringList &sqls, const QString &memo) {
        if (calls++ == 0)
            c->TCPExecSQL(QStringLiteral("insert into T_Bas_code_detail(classid, code, name) "
                                         "values (66, '3', '别处')"),
                          QString());
        return trans(sqls, memo);
    };
    save();
    // Restored before the expectations, so the rest of the test runs without the wrapper.
    client->TransSQL = trans;
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(scalar(QStringLiteral("select code from T_Bas_code_detail where classid = 66 and "
                                    "name = '静脉推注'")),
              QStringLiteral("4"));
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_code_detail where classid = 66 and "
                                    "code = '3'")),
              QStringLiteral("别处"));
}

// Clearing every data row and saving deletes all class-66 items of code 1. Class 65's route code 1
// keeps item 102, because the delete also filters on Injecttype.
TEST_F(Routes, AnEmptyItemGridRemovesEveryItemOfThatRouteOnly)
{
    selectRoute(QStringLiteral("静脉滴注"));
    EXPECT_EQ(listed(view->SGDetail, "项目名称id"),
              (QStringList{QStringLiteral("1130001"), QStringLiteral("102")}));
    view->act_Modify->Execute(view.get());
    // GetUseRowCount bounds the loop to rows in use, starting after the fixed rows.
    for (int r = view->SGDetail->FixedRows(); r < view->SGDetail->GetUseRowCount(); ++r)
        view->SGDetail->ClearRow(r);
    save();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功！"));
    EXPECT_TRUE(items(QStringLiteral("1"), 1).isEmpty());
    EXPECT_EQ(items(QStringLiteral("1"), 0), QStringList{QStringLiteral("102")})
        << "route 1 of the other kind keeps its items";
}

TEST_F(Routes, EveryRowNamingAnItemIsCheckedEvenAfterAnEmptyRow)
{
    selectRoute(QStringLiteral("静脉滴注"));
    view->act_Modify->Execute(view.get());
    TkivInputGrid *g = view->SGDetail;
    const int first = g->FixedRows();
    // With the first row cleared and quantity 0 in the next, the save must check a row that comes
    // after an empty one.
    g->ClearRow(first);
    g->SetValue(QStringLiteral("数量"), QStringLiteral("0"), first + 1);
    save();
    // The refused save keeps the window in modify and leaves both stored items untouched.
    EXPECT_NE(hintText(), QStringLiteral("保存成功！"));
    EXPECT_EQ(view->Mode(), TfMedicationView::mModify);
    EXPECT_EQ(items(QStringLiteral("1"), 1),
              (QStringList{QStringLiteral("102"), QStringLiteral("1130001")}));

    // With quantity 2 the save succeeds and stores only row 102, the cleared row having dropped
    // 1130001.
    g->SetValue(QStringLiteral("数量"), QStringLiteral("2"), first + 1);
    save();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功！"));
    EXPECT_EQ(items(QStringLiteral("1"), 1), QStringList{QStringLiteral("102")})
        << "a row after an empty one is saved";
    EXPECT_EQ(scalar(QStringLiteral("select qt from T_Bas_Inject_Price where Injectcode = '1' and "
                                    "Injecttype = 1")).toDouble(),
              2.0);
}

// Warehouse 7 (CstDwh) is expected for class 65 and 8 (WstDwh) for class 66. The stubbed picker
// records which warehouse each call passes and returns one drug and one fee item.
TEST_F(Routes, CalledItemsComeFromTheWarehouseOfTheRoutesKind)
{
    session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("CstDwh"),
                                QStringLiteral("7"));
    session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("WstDwh"),
                                QStringLiteral("8"));
    QStringList warehouses;
    view->PickItems = [&](const QString &dwhid, QString &drugs, QString &feeItems) {
        warehouses << dwhid;
        drugs = QStringLiteral("1130001");
        feeItems = QStringLiteral("102");
        return true;
    };
    // The grid read afterwards comes from the second round, the class-66 add.
    for (const char *kind : {"65", "66"}) {
        addRoute(QLatin1String(kind), QStringLiteral("试用"));
        view->ac_Call->Execute(view.get());
        settle();
    }
    EXPECT_EQ(warehouses, (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
    // The fee items win over the drugs when both were chosen.
    EXPECT_EQ(listed(view->SGDetail, "项目名称id"), QStringList{QStringLiteral("102")});
    const int row = view->SGDetail->FindRow(kItemId, QStringLiteral("102"));
    // Item 102 gets flag '1' and quantity 1 when it is called in.
    EXPECT_EQ(view->SGDetail->GetValue(QStringLiteral("药品项目标志"), QString(), row),
              QStringLiteral("1"));
    EXPECT_EQ(view->SGDetail->GetValue(QStringLiteral("数量"), QString(), row), QStringLiteral("1"));
}

TEST_F(Routes, TheAmountFollowsQuantityTimesPriceAndThePriceTheAmount)
{
    struct Case {
        const char *num, *price, *amount;
    };
    // Amount is quantity times price to two decimals. For example 3 × 12.5 = 37.50, and 3 × 0.3333
    // = 0.9999 rounds to 1.00.
    for (const Case &c : {Case{"3", "12.5", "37.50"}, Case{"3", "0.3333", "1.00"}})
        EXPECT_EQ(qel::master::RouteAmount(QLatin1String(c.num), QLatin1String(c.price)),
                  QLatin1String(c.amount));
    // Price is amount divided by quantity to four decimals: 10 / 3 = 3.3333. A quantity of 0 gives
    // an empty string.
    EXPECT_EQ(qel::master::RoutePrice(QStringLiteral("10"), QStringLiteral("3")),
              QStringLiteral("3.3333"));
    EXPECT_EQ(qel::master::RoutePrice(QStringLiteral("10"), QStringLiteral("0")), QString())
        << "no quantity leaves the price as it was";

    selectRoute(QStringLiteral("静脉滴注"));
    view->act_Modify->Execute(view.get());
    TkivInputGrid *g = view->SGDetail;
    const int row = g->FindRow(kItemId, QStringLiteral("102"));
    ASSERT_GT(row, 0);
    g->setFocus();
    // Opens the cell editor on the quantity column of row 102. typeText then types into whichever
    // widget has focus.
    g->SetVisible(g->GetFieldCol(QStringLiteral("数量")), row, true, false);
    edittest::typeText(QStringLiteral("3"));
    settle();
    // Typing quantity 3 at price 12.5 recomputes the amount to 37.50.
    EXPECT_EQ(g->GetValue(QStringLiteral("金额"), QString(), row), QStringLiteral("37.50"));
    g->SetVisible(g->GetFieldCol(QStringLiteral("金额")), row, true, false);
    // Empties the editor so the typed 10 replaces the amount rather than being appended to it.
    QApplication::focusWidget()->setProperty("text", QString());
    edittest::typeText(QStringLiteral("10"));
    settle();
    EXPECT_EQ(g->GetValue(QStringLiteral("单价"), QString(), row), QStringLiteral("3.3333"));
}

TEST_F(Routes, TheTypedLookupTextEntersAsAQuotedLiteral)
{
    ASSERT_TRUE(exec(QStringLiteral("delete from T_Bas_Fee_Dict where id = 1130901")));
    // The doubled quote stores the name as O'K 敷贴. The lookup text below has to keep its single
    // quote as data to find this row.
    ASSERT_TRUE(exec(QString::fromUtf8("insert into T_Bas_Fee_Dict(id, code, name, feeclassid, "
                                       "uprice, state) values (1130901, 'F1130901', 'O''K 敷贴', "
                                       "5, 3, 0)")));
    addRoute(QStringLiteral("66"), QStringLiteral("试用"));
    const QString sql = view->ItemSearchSql(QStringLiteral("O'K"));
    ASSERT_FALSE(sql.isEmpty());
    const QStringList found = firstColumn(client.get(), sql);
    EXPECT_EQ(found, QStringList{QStringLiteral("1130901")}) << sql.toStdString();
    // The injection-shaped text must match nothing, so it too is taken as a literal.
    EXPECT_TRUE(firstColumn(client.get(), view->ItemSearchSql(QStringLiteral("x' or '1'='1")))
                    .isEmpty());
}

TEST_F(Routes, AnItemChosenFromTheLookupFillsItsRow)
{
    // Route 66/2 has no items, so the first data row starts empty.
    selectRoute(QStringLiteral("肌肉注射"));
    view->act_Modify->Execute(view.get());
    TkivInputGrid *g = view->SGDetail;
    const int row = g->FixedRows();
    g->setFocus();
    // The lookup's query runs off a timer. In manual mode FireAll runs it at once, before the data
    // set is read.
    TimerControl::SetManual(true);
    g->SetVisible(g->GetFieldCol(QStringLiteral("项目名称")), row, true, false);
    ASSERT_EQ(QApplication::focusWidget(), g->ButtonedEdit());
    edittest::typeText(QStringLiteral("静脉输液"));
    TimerControl::FireAll();
    TimerControl::SetManual(false);
    TADOQuery *rows = g->ButtonedEdit()->DataSet();
    ASSERT_TRUE(rows->Active()) << rows->SQL().toStdString();
    // Exactly one row must match 静脉输液 for Enter to choose it.
    ASSERT_EQ(rows->RecordCount(), 1);
    edittest::typeEnter();
    settle();
    EXPECT_EQ(g->GetValue(kItemId, QString(), row), QStringLiteral("102"));
    EXPECT_EQ(g->GetValue(QStringLiteral("药品项目标志"), QString(), row), QStringLiteral("1"));
    EXPECT_EQ(g->GetValue(QStringLiteral("数量"), QString(), row), QStringLiteral("1"));
    // The chosen fee item fills id 102, flag 1, quantity 1 and amount 1 × 12.5 = 12.50.
    EXPECT_EQ(g->GetValue(QStringLiteral("金额"), QString(), row), QStringLiteral("12.50")) << g->GetValue(QStringLiteral("单价"), QString(), row).toStdString() << "/" << g->GetValue(QStringLiteral("项目名称"), QString(), row).toStdString();
    save();
    // Saved under route code 2 with Injecttype 1, as class 66.
    EXPECT_EQ(items(QStringLiteral("2"), 1), QStringList{QStringLiteral("102")});
}

// The sgDown_项目名称 template hides one column and sets the drop-down widths to 180 for 项目名称 and 50
// for 单位. pinyin is listed without a width and reports -1.
TEST_F(Routes, TheItemLookupKeepsAndAppliesItsTemplatesTitleLayout)
{
    selectRoute(QStringLiteral("肌肉注射"));
    view->act_Modify->Execute(view.get());
    TkivInputGrid *g = view->SGDetail;
    g->setFocus();
    TimerControl::SetManual(true);
    g->SetVisible(g->GetFieldCol(QStringLiteral("项目名称")), g->FixedRows(), true, false);
    edittest::typeText(QStringLiteral("静脉输液"));
    TimerControl::FireAll();
    TimerControl::SetManual(false);
    const QString title =
        view->QelFormEx1->QelParamMap().getValue(QStringLiteral("sgDown_项目名称"));
    EXPECT_TRUE(title.startsWith(QStringLiteral("HideCol:1|"), Qt::CaseInsensitive))
        << title.toStdString();
    TkivButtonedEdit *e = g->ButtonedEdit();
    EXPECT_EQ(e->QelHideColCount, 1);
    EXPECT_EQ(dropDownWidth(e, QStringLiteral("项目名称")), 180);
    EXPECT_EQ(dropDownWidth(e, QStringLiteral("单位")), 50);
    EXPECT_EQ(dropDownWidth(e, QStringLiteral("pinyin")), -1) << "listed without a width: hidden";
    // Chosen, the row still gets the hidden columns' values.
    edittest::typeEnter();
    settle();
    // The hidden columns still supply the row's values once the item is chosen with Enter.
    EXPECT_EQ(g->GetValue(QStringLiteral("药品项目标志"), QString(), g->FixedRows()),
              QStringLiteral("1"));
}

TEST_F(Routes, DisableAsksSetsTheStateOfThatRouteOnlyAndLogsIt)
{
    selectRoute(QStringLiteral("静脉滴注"));
    view->act_Disable->Execute(view.get());
    settle();
    // Disabling asks one question naming the route, in 【】 brackets.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【静脉滴注】")});
    // Only classid 66 code 1 changes state. The same code in class 65 stays 0, so the update
    // filters on class as well as code.
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Bas_code_detail where classid = 66 and "
                                    "code = '1'")),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Bas_code_detail where classid = 65 and "
                                    "code = '1'")),
              QStringLiteral("0"))
        << "the same code of the other class stays";
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("停用静脉滴注"));
    // The disabled route leaves the list, so FindRow returns -1.
    EXPECT_EQ(view->SG->FindRow(QStringLiteral("name"), QStringLiteral("静脉滴注")), -1);
}
