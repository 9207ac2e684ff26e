// The doctor's order sources on the demo workstation and the stand-in server: the
// favourites tree and its menu, the class dialogs, loading favourites, history entries,
// agreed and outpatient prescriptions, and "存为协定处方" with its temporary rows.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/data/qel_data_set.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_amounts.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "modules/inpatient/orders/doctor/order_sources.h"
#include "modules/inpatient/orders/doctor/prescription_calls.h"
#include "modules/inpatient/orders/doctor/station_collect_dialogs.h"
#include "modules/inpatient/orders/recipes/treaty_recipe_view.h"
#include "modules/inpatient/form_table.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "tests/support/module_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

// An agreed-prescription window that cannot take the caller's rows (it has no grid).
class NoGridTreatyWindow : public TQelIhpFrom, public IIhpDialogFields
{
public:
    // Satisfies the dialog-field interface without any state: every read yields an empty string
    // and every write is dropped. The save flow can therefore query this window like the real one
    // but never fill it.
    QString DialogValue(const QString &) const override { return QString(); }
    void SetDialogValue(const QString &, const QString &) override {}
};

// The fixture's node helpers for free functions and dialog callbacks.
struct ModuleWindowTestAccess : ModuleWindowTest {
    using ModuleWindowTest::clickNode;
    using ModuleWindowTest::clickRow;
    using ModuleWindowTest::nodeById;
};

// Each test opens the doctor's order view once through open(). The view owns the order-source
// widget that src points to, so src is valid only while view lives and must be fetched again after
// each open().
class OrderSources : public ModuleWindowTest
{
protected:
    // When the base setup fails fatally, the workstation is not switched in and the base's failure
    // stands; googletest then skips the test body.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        doctorWorkstation();
    }
    // The view is destroyed first, so its widgets and queries go away while the fixture's
    // environment is still in place.
    void TearDown() override
    {
        view.reset();
        ModuleWindowTest::TearDown();
    }
    // Each call replaces any earlier view. The page switch and the inpatient/patient ids 9001/7001
    // are set after initFm and show, so later loads use them. An ASSERT failing here returns only
    // from this helper, and the calling test goes on with a fatal failure recorded.
    void open(int page = TfIhpDocView::pgWst)
    {
        view = std::make_unique<TfIhpDocView>();
        ASSERT_TRUE(view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
        show(view.get());
        view->PC->setCurrentIndex(page);
        view->m_sInid = QStringLiteral("9001");
        view->m_sPatientID = QStringLiteral("7001");
        // The first TDocOrderSources found among the view's children is used; every tree and
        // action the tests touch hangs off it.
        src = view->findChild<TDocOrderSources *>();
        ASSERT_NE(src, nullptr);
    }
    // A click on a tab of the right-hand folder: 0 操作历史, 1 协定/收藏.
    void folder(int index)
    {
        // A real mouse click on the tab's centre, not setCurrentIndex, so the tab bar's own click
        // handling runs. processEvents then lets the queued reactions finish before the caller
        // inspects the trees.
        QTabBar *bar = view->pcAdvEx()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    std::unique_ptr<TfIhpDocView> view;
    TDocOrderSources *src = nullptr;
};

// ---- rules without widgets ----

CollectNode collectNode(const char *id, const char *pid, const char *root, const char *kind,
                        const QString &name = QString())
{
    // Builds only the fields the menu and description rules read; memo stays empty unless a test
    // sets it.
    CollectNode n;
    n.id = QLatin1String(id);
    n.pid = QLatin1String(pid);
    n.rootid = QLatin1String(root);
    n.classType = QLatin1String(kind);
    n.name = name;
    return n;
}

// Exercises the widget-free rules: which roots a page shows, which root a row belongs to, the
// context-menu state per node kind, and the description text of a node.
TEST(OrderSourceRules, RootsMenuAndDescription)
{
    // The western page shows only branch 101, the new-advice page shows all three branches, and
    // the plain advice page shows none.
    EXPECT_EQ(CollectRootsForPage(TfIhpDocView::pgWst), QStringLiteral("101"));
    EXPECT_EQ(CollectRootsForPage(TfIhpDocView::pgNewAdvice), QStringLiteral("101,102,103"));
    EXPECT_EQ(CollectRootsForPage(TfIhpDocView::pgAdvice), QString());
    // Row type plus drug type pick the root. Type "1" with drug type "2" gives 103; type "0" gives
    // 102 for drug type "0" and 101 for "1". An empty drug type or an empty row type gives no
    // root.
    struct RootCase {
        const char *type, *drugType, *root;
    } roots[] = {
        {"1", "2", "103"}, {"0", "0", "102"}, {"0", "1", "101"}, {"0", "", ""}, {"", "1", ""}};
    // The streamed pair is added to any failure message, so a broken case names its type and drug
    // type.
    for (const RootCase &c : roots)
        EXPECT_EQ(CollectRootForRow(QLatin1String(c.type), QLatin1String(c.drugType)),
                  QLatin1String(c.root))
            << c.type << "/" << c.drugType;

    // The context menu by node: 删除收藏, 删除分类/编辑分类, 增加分类, 移至分类, separators.
    struct MenuCase {
        // Each case holds a node plus the expected flags for the actions and the two separators.
        const char *name;
        CollectNode node;
        bool del, delClass, add, move, sep1, sep2;
    } menus[] = {
        {"root 101", collectNode("101", "0", "101", "1"), false, false, true, false, false, false},
        {"root 201", collectNode("201", "0", "201", "1"), false, false, false, false, false, false},
        {"agreed prescription", collectNode("8030701", "201", "201", "0"), false, false, false,
         false, false, false},
        {"class", collectNode("9701", "101", "101", "1"), false, true, true, true, false, true},
        {"favourite", collectNode("9711", "9701", "101", "0"), true, false, false, true, true,
         false},
    };
    // Outcomes by case: root 101 offers only "add class". Root 201 and its agreed prescriptions
    // offer nothing. A class offers delete, edit, add and move, with the second separator. A
    // favourite offers delete and move, with the first separator.
    for (const MenuCase &c : menus) {
        SCOPED_TRACE(c.name);
        const CollectMenuState m = CollectMenuFor(c.node);
        EXPECT_EQ(m.deleteCollect, c.del);
        EXPECT_EQ(m.deleteClass, c.delClass);
        // Editing a class is expected to follow the same flag as deleting it, so both are checked
        // against one column.
        EXPECT_EQ(m.editClass, c.delClass);
        EXPECT_EQ(m.addClass, c.add);
        EXPECT_EQ(m.move, c.move);
        EXPECT_EQ(m.firstSeparator, c.sep1);
        EXPECT_EQ(m.secondSeparator, c.sep2);
    }

    // The name is split at its space. "阿莫西林胶囊 0.25g*24" becomes 名称 阿莫西林胶囊 and 规格 0.25g*24. With no
    // memo, a placeholder line follows; each line ends with \r.
    CollectNode drug =
        collectNode("9711", "9701", "101", "0", QStringLiteral("阿莫西林胶囊 0.25g*24"));
    EXPECT_EQ(CollectDescription(drug),
              QStringLiteral("名称:阿莫西林胶囊\r规格:0.25g*24\r【字典里暂无此说明】\r"));
    // With a leading space, the split gives an empty name and the rest " 血常规 " goes to 规格 with
    // only its leading space lost. The memo " 次 " is trimmed to 次.
    drug.name = QStringLiteral(" 血常规 ");
    drug.memo = QStringLiteral(" 次 ");
    EXPECT_EQ(CollectDescription(drug), QStringLiteral("名称:\r规格:血常规 \r次\r"));
    // A name without a space fills 名称 whole and leaves 规格 empty.
    drug.name = QStringLiteral("血常规");
    EXPECT_EQ(CollectDescription(drug), QStringLiteral("名称:血常规\r规格:\r次\r"));
    drug.classType.clear(); // a missing class type counts as a class
    // A class (here one with an empty class type) has no description at all.
    EXPECT_EQ(CollectDescription(drug), QString());
}

// The filter text is trimmed and its quote doubled: " 阿'莫 " becomes '阿''莫'.
TEST(OrderSourceRules, HistoryCallQuotesTextAndParsesCounts)
{
    EXPECT_EQ(HistoryProcSql(QStringLiteral("15"), 1, 2, QStringLiteral("3"), QStringLiteral("2"),
                             QStringLiteral(" 阿'莫 ")),
              QStringLiteral("P_Ihp_DocVHstry '15',1,2,'3',2,'阿''莫'"));
    // Arguments that are not plain numbers do not reach the statement as written; the expected
    // call carries fixed values in their place.
    EXPECT_EQ(HistoryProcSql(QStringLiteral("1;drop"), 0, 0, QStringLiteral("x"),
                             QStringLiteral("2 or 1=1"), QString()),
              QStringLiteral("P_Ihp_DocVHstry '10',0,0,'0',2,''"));
}

TEST(OrderSourceRules, ProblemMessageListsEachKindOnce)
{
    // Each row is a name followed by two flags. The first flag "1" marks a stopped entry whatever
    // the second is. Otherwise a second flag of 1 lists the name under the first warehouse, 0
    // under the second, and 2 under entries not for inpatient service.
    const QList<RecipeProblem> rows = {
        {QStringLiteral("甲"), QStringLiteral("0"), QStringLiteral("1")},
        {QStringLiteral("乙"), QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("丙"), QStringLiteral("1"), QStringLiteral("1")},
        {QStringLiteral("丁"), QStringLiteral("0"), QStringLiteral("2")},
        {QStringLiteral("戊"), QStringLiteral("0"), QStringLiteral("1")},
    };
    // Names sharing a kind share one header (甲 and 戊 under 西药房), and the groups come in a fixed
    // order. The closing question is added once.
    EXPECT_EQ(RecipeProblemMessage(rows, QStringLiteral("西药房"), QStringLiteral("中药房")),
              QStringLiteral("划价仓库【西药房】中不存在以下药品：\n\r  甲\n\r  戊\n\r"
                             "划价仓库【中药房】中不存在以下药品：\n\r  乙\n\r"
                             "被停用的药品、项目：\n\r  丙\n\r"
                             "服务对象不属于住院的项目：\n\r  丁\n\r"
                             "调用该协定处方将无法调用这些药品/项目，是否继续？"));
    // Warehouse headers are left out when they have no names, even though both warehouse names are
    // empty here.
    EXPECT_EQ(RecipeProblemMessage({rows[2]}, QString(), QString()),
              QStringLiteral("被停用的药品、项目：\n\r  丙\n\r"
                             "调用该协定处方将无法调用这些药品/项目，是否继续？"));
    // An empty list yields an empty message, so no question is asked.
    EXPECT_EQ(RecipeProblemMessage({}, QString(), QString()), QString());
}

// ---- the favourites tree ----

QStringList topIds(TkivTreeView *tree)
{
    // Gathers the sID of each top-level item in display order.
    QStringList ids;
    for (int i = 0; i < tree->TopCount(); ++i)
        ids << tree->TopItem(i)->Data()->sID;
    return ids;
}

// On the western page with the favourites tab, only branch 101 and the agreed-prescription root
// 201 are top items.
TEST_F(OrderSources, TreeShowsThePageBranchTheScopeAndTheAgreedPrescriptions)
{
    open(TfIhpDocView::pgWst);
    folder(1);
    EXPECT_EQ(topIds(src->TVCollect), (QStringList{QStringLiteral("101"), QStringLiteral("201")}));
    // Personal: the administrator's own class, not the demo doctor's.
    EXPECT_NE(nodeById(src->TVCollect, QStringLiteral("9703")), nullptr);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("9701")), nullptr);
    // The clinical agreed prescriptions under 201, the plain one not.
    EXPECT_NE(nodeById(src->TVCollect, QStringLiteral("8030701")), nullptr);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("8030703")), nullptr);
    // Expected image indices: 1 for root 101, 2 for root 201 and for class 9703, and 5 for
    // favourite 9732.
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("101"))->ImageIndex(), 1);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("201"))->ImageIndex(), 2);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("9703"))->ImageIndex(), 2);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("9732"))->ImageIndex(), 5);

    // Changing the page alone rebuilds the tree for the new page, without another click on the
    // tab.
    view->PC->setCurrentIndex(TfIhpDocView::pgNewAdvice);
    EXPECT_EQ(topIds(src->TVCollect), (QStringList{QStringLiteral("101"), QStringLiteral("102"),
                                                   QStringLiteral("103"), QStringLiteral("201")}));

    // 全院 shows everyone's entries and takes "删除收藏" away; 个人 gives it back.
    QTest::mouseClick(src->rgpRange->Buttons(2), Qt::LeftButton);
    EXPECT_NE(nodeById(src->TVCollect, QStringLiteral("9701")), nullptr);
    src->TVCollect->expandAll();
    clickNode(src->TVCollect, nodeById(src->TVCollect, QStringLiteral("9732")));
    // prepareCollectMenu sets the actions' enabled state from the selected node and the scope, so
    // it runs after each click and before each check.
    src->prepareCollectMenu();
    EXPECT_FALSE(src->act_DeleteColect->isEnabled());
    QTest::mouseClick(src->rgpRange->Buttons(0), Qt::LeftButton);
    src->TVCollect->expandAll();
    clickNode(src->TVCollect, nodeById(src->TVCollect, QStringLiteral("9732")));
    src->prepareCollectMenu();
    EXPECT_TRUE(src->act_DeleteColect->isEnabled());
    // Clicking a favourite also fills the memo box with its description.
    EXPECT_TRUE(src->rdtMemo->toPlainText().startsWith(QStringLiteral("名称:布洛芬缓释胶囊")));
}

// A double click on a node's caption, as a user makes it.
void dblNode(TkivTreeView *tree, TTreeNode *node)
{
    // When the node is missing, the ASSERT ends only this helper; the caller's later checks then
    // report the missing effect.
    ASSERT_NE(node, nullptr);
    // Scrolls first so the caption rectangle lies inside the viewport. The single click selects
    // the node before the double click, as a user's press sequence would.
    tree->scrollTo(tree->TreeModel()->indexOf(node));
    const QPoint at = tree->ItemParts(node).captionRect.center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Selects a node of the favourites tree as a user does (its class expanded).
void pickNode(TkivTreeView *tree, const char *id)
{
    // Expanding first makes a favourite inside a collapsed class reachable by nodeById and
    // clickable.
    tree->expandAll();
    TTreeNode *n = ModuleWindowTestAccess::nodeById(tree, QLatin1String(id));
    ASSERT_NE(n, nullptr) << id;
    ModuleWindowTestAccess::clickNode(tree, n);
}

// Add, rename and delete go through the class dialog; a name with "'" is data. Rows of
// another operator are untouched by delete, rename and move even when asked directly.
TEST_F(OrderSources, ClassesChangeOnlyTheOperatorsOwnRows)
{
    // boxAnswer answers every message box the code raises for the rest of this test.
    boxAnswer = 1; // IDOK to the questions before deleting
    open(TfIhpDocView::pgWst);
    folder(1);
    pickNode(src->TVCollect, "101");
    {
        // Adding under root 101 shows its name 西药 as the parent and hides the new-name field.
        WhenShown<TfDocStationCollectClass> dialog([this](TfDocStationCollectClass *d) {
            EXPECT_EQ(d->edtpid->text(), QStringLiteral("西药"));
            EXPECT_FALSE(d->leCollectClassNewName->isVisible());
            typeText(d->leCollectClassName, QStringLiteral("内科'常用"));
            // The end of editing is emitted explicitly, so whatever listens for it runs before the
            // save.
            d->leCollectClassName->editingFinished();
            d->act_Save->trigger();
        });
        src->act_AddClass->trigger();
        EXPECT_EQ(dialog.shown, 1);
    }
    EXPECT_EQ(hintText(), QStringLiteral("增加成功！"));
    // The stored name keeps its quote as data. The row must also carry parent and root 101, class
    // type 1 and operator 1.
    const QString id = scalar(QStringLiteral(
        "select id from T_Bas_Sf_Recipe where name = '内科''常用' and pid = 101 and rootid = 101 "
        "and classType = 1 and opterid = 1"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_NE(nodeById(src->TVCollect, id), nullptr); // reloaded

    // The id is numeric, so Latin-1 conversion keeps it intact.
    pickNode(src->TVCollect, id.toLatin1().constData());
    {
        // In rename mode, the old name is shown read-only and the change goes into the new-name
        // field.
        WhenShown<TfDocStationCollectClass> dialog([this](TfDocStationCollectClass *d) {
            EXPECT_EQ(d->leCollectClassName->text(), QStringLiteral("内科'常用"));
            EXPECT_TRUE(d->leCollectClassName->isReadOnly());
            typeText(d->leCollectClassNewName, QStringLiteral("外科'甲"));
            d->act_Save->trigger();
        });
        src->act_EditClass->trigger();
        EXPECT_EQ(dialog.shown, 1);
    }
    EXPECT_EQ(hintText(), QStringLiteral("修改成功！"));
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_Sf_Recipe where id = ") + id),
              QStringLiteral("外科'甲"));

    // The demo doctor's class and favourite, seen in the hospital's scope.
    QTest::mouseClick(src->rgpRange->Buttons(2), Qt::LeftButton);
    pickNode(src->TVCollect, "9701");
    {
        WhenShown<TfDocStationCollectClass> dialog([this](TfDocStationCollectClass *d) {
            typeText(d->leCollectClassNewName, QStringLiteral("改名"));
            d->act_Save->trigger();
        });
        // Called directly rather than through the menu action, so the operator check must lie in
        // the method itself. The row keeps its name 抗感染.
        src->editClass();
    }
    EXPECT_EQ(hintText(), QStringLiteral("修改失败！"));
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_Sf_Recipe where id = 9701")),
              QStringLiteral("抗感染"));
    pickNode(src->TVCollect, "9711");
    src->act_DeleteColect->setEnabled(true); // as a menu left enabled would offer it
    src->deleteCollect();
    EXPECT_EQ(hintText(), QStringLiteral("删除收藏失败！"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Sf_Recipe where id = 9711")),
              QStringLiteral("1"));
    // moveClass opens the class picker panel. The target chosen is this operator's new class, yet
    // 9711 keeps parent 9701.
    src->moveClass();
    ASSERT_TRUE(src->popTV->isVisible());
    clickNode(src->TVCollectClass, nodeById(src->TVCollectClass, id));
    QTest::mouseClick(src->btnMoveOK, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("移动失败，请检查网络！"));
    EXPECT_EQ(scalar(QStringLiteral("select pid from T_Bas_Sf_Recipe where id = 9711")),
              QStringLiteral("9701"));

    // A class with an own entry stays; one whose entries are another user's goes.
    QTest::mouseClick(src->rgpRange->Buttons(0), Qt::LeftButton);
    pickNode(src->TVCollect, "9703");
    // Class 9703 holds an entry of its own, so deleting it is refused.
    src->act_DeleteClass->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("该分类下有子节点，无法删除！"));
    // Adds a favourite of operator 3 under the new class, so the class's only child is someone
    // else's.
    ASSERT_TRUE(exec(
        QStringLiteral(
            "insert into T_Bas_Sf_Recipe(id, pid, rootid, classType, Itemid, type, opterid, docid, "
            "deptid) values (9799, ") +
        id + QStringLiteral(", 101, 0, 1002, 0, 3, 3, 3)")));
    pickNode(src->TVCollect, id.toLatin1().constData());
    src->act_DeleteClass->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("删除分类成功！"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Sf_Recipe where id = ") + id),
              QStringLiteral("0"));
    // The last box shown before the deletion named the class being deleted.
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("外科'甲")));
}

// A favourite in a group moves with the group members of the same class and operator.
TEST_F(OrderSources, AGroupedFavouriteMovesWithItsGroup)
{
    // Class 9780 is the target. Favourites 9781 and 9782 share group 77 under 9703; 9783 sits in
    // group 78.
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Bas_Sf_Recipe(id, pid, rootid, classType, name, opterid, docid, deptid) "
        "values (9780, 101, 101, 1, '输液', 1, 1, 1);"
        "insert into T_Bas_Sf_Recipe(id, pid, rootid, classType, Itemid, type, groupno, opterid, "
        "docid, deptid) values (9781, 9703, 101, 0, 1005, 0, 77, 1, 1, 1), "
        "(9782, 9703, 101, 0, 1003, 0, 77, 1, 1, 1), (9783, 9703, 101, 0, 1004, 0, 78, 1, 1, 1)")));
    open(TfIhpDocView::pgWst);
    folder(1);
    pickNode(src->TVCollect, "9781");
    src->prepareCollectMenu();
    ASSERT_TRUE(src->act_MoveClass->isEnabled());
    src->act_MoveClass->trigger();
    ASSERT_TRUE(src->popTV->isVisible());
    // The panel's right edge meets the tree's left edge.
    EXPECT_EQ(src->popTV->geometry().right() + 1, src->TVCollect->mapTo(view.get(), QPoint()).x());
    // The target tree offers only this operator's classes.
    EXPECT_EQ(nodeById(src->TVCollectClass, QStringLiteral("9701")), nullptr); // not his
    src->TVCollectClass->expandAll();
    clickNode(src->TVCollectClass, nodeById(src->TVCollectClass, QStringLiteral("9780")));
    QTest::mouseClick(src->btnMoveOK, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("移动成功！"));
    EXPECT_FALSE(src->popTV->isVisible());
    // Picking 9781 moved both members of group 77, while 9783 of group 78 stayed under 9703.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Sf_Recipe where pid = 9780 and "
                                    "id in (9781, 9782)")),
              QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("select pid from T_Bas_Sf_Recipe where id = 9783")),
              QStringLiteral("9703"));
}

// "加入常用收藏" with "是" stores every member of the grouped infusion with its own dose and
// replaces an earlier copy in the class; "否" stores only the current row's item.
TEST_F(OrderSources, StoringAGroupKeepsEachDoseAndReplacesEarlierCopies)
{
    // An earlier copy of item 1005 with dose 9 already sits in class 9703.
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Bas_Sf_Recipe(id, pid, rootid, classType, Itemid, type, jl, opterid, docid, "
        "deptid) values (9785, 9703, 101, 0, 1005, 0, 9, 1, 1, 1)")));
    open(TfIhpDocView::pgWst);
    TkivInputGrid *g = view->sgWST();
    g->ClearGrid(5);
    // Rows 1 and 2 share group 66; row 3 is not in a group.
    const char *rows[][5] = {{"1005", "250", "66", "葡萄糖注射液", "1"},
                             {"1003", "0.2", "66", "头孢克肟片", "1"},
                             {"1001", "0.5", "0", "阿莫西林胶囊", "1"}};
    for (int r = 0; r < 3; ++r) {
        g->SetValue(QStringLiteral("itemid"), QLatin1String(rows[r][0]), r + 1);
        g->SetValue(QStringLiteral("剂量"), QLatin1String(rows[r][1]), r + 1);
        g->SetValue(QStringLiteral("groupno"), QLatin1String(rows[r][2]), r + 1);
        g->SetValue(QStringLiteral("名称"), QString::fromUtf8(rows[r][3]), r + 1);
        g->SetValue(QStringLiteral("处方类型code"), QLatin1String(rows[r][4]), r + 1);
        g->SetValue(QStringLiteral("类型"), QStringLiteral("0"), r + 1);
    }
    // Focus goes to row 2, item 1003, so storing starts from that row.
    g->SetCellFocus(g->GetFieldCol(QStringLiteral("名称")), 2);
    struct Case {
        int choice;
        const char *expected;
    } cases[] = {{1, "1003:0.2,1005:9"}, {0, "1003:0.2,1005:250"}};
    for (const Case &c : cases) {
        WhenShown<TfDocStationCollect> dialog([&c](TfDocStationCollect *d) {
            // Only the branch root and the user's own classes; the root preselected.
            EXPECT_EQ(d->TV->TopCount(), 1);
            EXPECT_EQ(d->ClassId(), QStringLiteral("101"));
            EXPECT_NE(ModuleWindowTestAccess::nodeById(d->TV, QStringLiteral("9703")), nullptr);
            EXPECT_EQ(ModuleWindowTestAccess::nodeById(d->TV, QStringLiteral("9701")), nullptr);
            d->TV->expandAll();
            // A double click on a class makes it the dialog's chosen class.
            dblNode(d->TV, ModuleWindowTestAccess::nodeById(d->TV, QStringLiteral("9703")));
            EXPECT_EQ(d->ClassId(), QStringLiteral("9703"));
            // On the button's mark: a radio button answers clicks on its mark and text only.
            QTest::mouseClick(d->rgGroupno->Buttons(c.choice), Qt::LeftButton, {}, QPoint(6, 12));
            EXPECT_EQ(d->GroupChoice(), c.choice);
            d->act_Save->trigger();
        });
        src->NAddToSelf->trigger();
        EXPECT_EQ(dialog.shown, 1);
        EXPECT_EQ(hintText(), QStringLiteral("收藏成功"));
        QStringList stored;
        TADOQuery q;
        // The stored rows are read straight from the server, with one entry per item ordered by
        // Itemid.
        ASSERT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select Itemid, jl from T_Bas_Sf_Recipe where pid = 9703 and Itemid in "
                           "(1003, 1005) order by Itemid"),
            &q, QString(), false));
        for (q.First(); !q.Eof(); q.Next())
            stored << q.FieldByName(QStringLiteral("Itemid"))->AsString() + u':' +
                          QString::number(q.FieldByName(QStringLiteral("jl"))->AsFloat());
        EXPECT_EQ(stored.join(u','), QLatin1String(c.expected)) << c.choice;
    }
}

// The dialogs: a user without classes sees only the root, preselected; blank names are
// refused in both modes; renaming takes the codes from the new name.
TEST_F(OrderSources, CollectDialogsOfferTheRootRefuseBlanksAndCodeTheNewName)
{
    // Operator 99 has no classes of their own. An empty root value makes initFm fail.
    TfDocStationCollect collect;
    collect.m_sOpterid = QStringLiteral("99");
    EXPECT_FALSE(collect.initFm(1, QString(), 0));
    // With root 102, the tree holds a single node, the root, shown as 中草药 and preselected as the
    // class.
    ASSERT_TRUE(collect.initFm(1, QStringLiteral("102"), 0));
    show(&collect);
    EXPECT_EQ(collect.TV->NodeCount(), 1);
    EXPECT_EQ(collect.edtpid->text(), QStringLiteral("中草药"));
    EXPECT_EQ(collect.ClassId(), QStringLiteral("102"));

    struct Case {
        int mode;
        const char *value, *name, *newName, *hint;
    } cases[] = {{1, "101", "   ", "", "分类名称不能为空！"},
                 {2, "9703", "", "  ", "现分类名不能为空！"},
                 {2, "9703", "", "外科", nullptr}};
    for (const Case &c : cases) {
        TfDocStationCollectClass d;
        d.m_sPid = QStringLiteral("101");
        ASSERT_TRUE(d.initFm(c.mode, QLatin1String(c.value), 0));
        show(&d);
        // Only the add case types an old name; in rename mode it comes from the class itself.
        if (*c.name)
            typeText(d.leCollectClassName, QLatin1String(c.name));
        typeText(d.leCollectClassNewName, QString::fromUtf8(c.newName));
        d.leCollectClassNewName->editingFinished();
        // checkError returns true when the input passes; otherwise its hint is shown.
        EXPECT_EQ(d.checkError(), c.hint == nullptr) << c.mode;
        if (c.hint)
            EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
        else {
            QString wb;
            // The codes come from the new name, not the old name 管理员常用. The second output of
            // getPinyin is not compared.
            EXPECT_EQ(d.Pinyin(), session->getPinyin(QStringLiteral("外科"), wb));
            EXPECT_NE(d.Pinyin(), session->getPinyin(QStringLiteral("管理员常用"), wb));
            EXPECT_EQ(d.edtpid->text(), QStringLiteral("西药"));
            EXPECT_EQ(d.ClassName(), QStringLiteral("管理员常用"));
        }
        d.close();
    }
}

// Reads used rows from 1 on and skips blank item ids, so entrust lines and the trailing empty row
// are left out.
QStringList gridItems(TkivInputGrid *g)
{
    QStringList items;
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        const QString item = g->GetValue(QStringLiteral("itemid"), QString(), r).trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// Favourites of each root into the grids of the advanced mode, or their hint when the
// warehouse or the dictionary has nothing; a class node does nothing.
TEST_F(OrderSources, FavouritesLoadIntoTheirPageOrSayWhyNot)
{
    // A favourite of root 103 under 9702; its item cannot be found by the load, which gives the
    // "deleted or changed" hint.
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Bas_Sf_Recipe(id, pid, rootid, classType, Itemid, type, opterid, docid, "
        "deptid) values (9786, 9702, 103, 0, 105, 1, 3, 3, 3)")));
    struct Case {
        const char *node;
        int page;
        const char *items; // the page grid's items afterwards, or the hint
        bool loads;
    } cases[] = {
        {"9711", TfIhpDocView::pgWst, "1001", true},
        {"9721", TfIhpDocView::pgCst, "1101", true},
        {"9731", TfIhpDocView::pgAll, "100", true},
        {"9715", TfIhpDocView::pgWst, "当前西药划价仓库：【住院西药房】请确认仓库中存在该药品！",
         false},
        {"9786", TfIhpDocView::pgWst, "项目可能已经被删除或修改过！", false},
    };
    // The hospital scope makes every case's node visible, whoever owns it.
    open(TfIhpDocView::pgNewAdvice);
    folder(1);
    QTest::mouseClick(src->rgpRange->Buttons(2), Qt::LeftButton);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        const int boxesBefore = int(boxes.size());
        // Each loading case switches pages, so every case starts again from the new-advice page.
        view->PC->setCurrentIndex(TfIhpDocView::pgNewAdvice);
        src->TVCollect->expandAll();
        // A favourite that loads switches the view to its root's page and fills that page's grid.
        // One that fails shows exactly one box with the reason.
        dblNode(src->TVCollect, nodeById(src->TVCollect, QLatin1String(c.node)));
        if (c.loads) {
            EXPECT_EQ(view->PC->currentIndex(), c.page);
            TkivInputGrid *g = view->getEditSG();
            EXPECT_EQ(gridItems(g).join(u','), QLatin1String(c.items));
            // One empty row after the new rows, which start now as long-term orders.
            EXPECT_TRUE(g->GetValue(QStringLiteral("itemid"), QString(), g->GetUseRowCount() - 1)
                            .isEmpty());
            // New rows get a start time and a duration code filled in.
            EXPECT_FALSE(g->GetValue(QStringLiteral("开始时间"), QString(), 1).isEmpty());
            EXPECT_FALSE(g->GetValue(QStringLiteral("医嘱期效code"), QString(), 1).isEmpty());
        } else {
            ASSERT_EQ(int(boxes.size()), boxesBefore + 1);
            EXPECT_EQ(boxes.last(), QString::fromUtf8(c.items));
        }
    }
    // A class node: nothing is asked for.
    const int sentBefore = int(sent.size());
    dblNode(src->TVCollect, nodeById(src->TVCollect, QStringLiteral("9701")));
    EXPECT_EQ(int(sent.size()), sentBefore);
    EXPECT_EQ(gridItems(view->sgWST()).join(u','), QStringLiteral("1001"));
}

// An agreed prescription on the herbal page takes the doses box's 3 without asking; in the
// advanced mode the hidden simple grid gets the rows too. Elsewhere the multiplier is asked.
TEST_F(OrderSources, AgreedPrescriptionsLoadWithTheirMultiplier)
{
    open(TfIhpDocView::pgCst);
    folder(1);
    // The herbal doses box is set to 3 before the load, and that value serves as the multiplier.
    qobject_cast<QLineEdit *>(view->m_entry->edtZyFs)->setText(QStringLiteral("3"));
    {
        // The query dialog is rejected if it shows, and the test expects it never to show.
        WhenShown<TInputQueryDialog> asked([](TInputQueryDialog *d) { d->reject(); });
        src->TVCollect->expandAll();
        dblNode(src->TVCollect, nodeById(src->TVCollect, QStringLiteral("8030702")));
        EXPECT_EQ(asked.shown, 0);
    }
    TkivInputGrid *g = view->sgCst();
    EXPECT_EQ(gridItems(g).join(u','), QStringLiteral("1101,1102"));
    // 付数 carries the box's 3, and 数量 holds the value computed with it.
    EXPECT_EQ(g->GetValue(QStringLiteral("付数"), QString(), 1), QStringLiteral("3"));
    EXPECT_EQ(g->GetValue(QStringLiteral("数量"), QString(), 1), QStringLiteral("30"));
    // One group of every herbal row.
    EXPECT_EQ(g->GetValue(QStringLiteral("groupno"), QString(), 1),
              g->GetValue(QStringLiteral("groupno"), QString(), 2));
    // In the advanced mode, the hidden simple grid receives the same rows.
    EXPECT_EQ(gridItems(view->sgNewAdvice()).join(u','), QStringLiteral("1101,1102"));

    // The western page asks; a cancel loads nothing, "2" loads the drug and the fee item.
    view->PC->setCurrentIndex(TfIhpDocView::pgWst);
    folder(1);
    src->TVCollect->expandAll();
    // The first answer cancels the dialog, the second enters 2. Each double click asks exactly
    // once.
    for (const char *answer : {"", "2"}) {
        WhenShown<TInputQueryDialog> asked([answer](TInputQueryDialog *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("调用协定处方倍数"));
            EXPECT_FALSE(d->edit->isReadOnly());
            if (!*answer) {
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                return;
            }
            d->edit->clear();
            QTest::keyClicks(d->edit, QLatin1String(answer));
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        dblNode(src->TVCollect, nodeById(src->TVCollect, QStringLiteral("8030701")));
        EXPECT_EQ(asked.shown, 1);
        // A cancel leaves the western grid empty; the answer 2 brings in drug 1001.
        EXPECT_EQ(gridItems(view->sgWST()).join(u','),
                  *answer ? QStringLiteral("1001") : QString());
    }
    // The fee item goes to the all-items grid with quantity 2 after the multiplier of 2.
    EXPECT_EQ(gridItems(view->sgAll()).join(u','), QStringLiteral("100"));
    EXPECT_EQ(view->sgAll()->GetValue(QStringLiteral("数量"), QString(), 1).toDouble(), 2);
    // The entrust line comes along.
    EXPECT_EQ(view->sgAll()->GetValue(QStringLiteral("名称"), QString(), 2),
              QStringLiteral("禁食"));
}

// A patient-type check answered "否" ends the load before any grid is touched.
TEST_F(OrderSources, ARefusedPatientTypeCheckTouchesNoGrid)
{
    flow(QStringLiteral("89"), 1);
    TADOQuery query;
    // One connector row is built from literals: code B1, flag 1, type YB.
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("select 'B1' bcCode, '1' regFlag, 'YB' 类型"),
                                   &query, QString(), false));
    TQelDataSet connectors;
    connectors.setADOQuery(&query, true);
    // The hook returns the local data set. It captures a local by reference, so it is cleared
    // before the test ends.
    dm->OnConnectorRows = [&connectors] { return &connectors; };
    open(TfIhpDocView::pgWst);
    // The patient type is set to B1, the code the connector row carries.
    view->cePatienttype->addItem(QStringLiteral("医保"), QStringLiteral("B1"));
    view->cePatienttype->setCurrentIndex(view->cePatienttype->count() - 1);
    // A row with item 1004 is placed first, and the row count is saved to prove the grid is
    // untouched.
    view->sgWST()->ClearGrid(3);
    view->sgWST()->SetValue(QStringLiteral("itemid"), QStringLiteral("1004"), 1);
    const int rows = view->sgWST()->GetUseRowCount();
    folder(1);
    QTest::mouseClick(src->rgpRange->Buttons(2), Qt::LeftButton);
    src->TVCollect->expandAll();
    boxAnswer = 7; // IDNO
    dblNode(src->TVCollect, nodeById(src->TVCollect, QStringLiteral("9711")));
    ASSERT_FALSE(boxes.isEmpty());
    // The patient-type question was the last box. Answering no left the grid's items and row count
    // as they were.
    EXPECT_EQ(boxes.last(), QStringLiteral("该项目非病人性质对应项目，是否开立？"));
    EXPECT_EQ(gridItems(view->sgWST()).join(u','), QStringLiteral("1004"));
    EXPECT_EQ(view->sgWST()->GetUseRowCount(), rows);
    dm->OnConnectorRows = nullptr;
}

// The history tree by page, filtered by quoted text; an entry out of stock keeps the grid.
TEST_F(OrderSources, HistoryEntriesLoadOrSayTheWarehouses)
{
    // Adds a history line for item 1006, which the later double click cannot load.
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Ihp_Advice_Detail(id, adviceid, seqno, adviceSflag, type, ztMemo, "
        "AdviceType, qt, opterid, optdatetime, itemid) values (90019901, 900101, 9, 0, 0, "
        "'安乃近片', 1, 1, 1, '2026-12-01 09:00:00', 1006)")));
    open(TfIhpDocView::pgWst);
    folder(0);
    // The first top node is the drug-history group.
    ASSERT_GE(src->TVPickHsty->TopCount(), 1);
    EXPECT_EQ(src->TVPickHsty->TopItem(0)->Data()->sID, QStringLiteral("drughistory"));
    EXPECT_NE(nodeById(src->TVPickHsty, QStringLiteral("1006")), nullptr);
    EXPECT_EQ(nodeById(src->TVPickHsty, QStringLiteral("100")), nullptr); // items on page 5

    // Item 1001 loads from history into the western grid.
    dblNode(src->TVPickHsty, nodeById(src->TVPickHsty, QStringLiteral("1001")));
    EXPECT_EQ(gridItems(view->sgWST()).join(u','), QStringLiteral("1001"));
    dblNode(src->TVPickHsty, nodeById(src->TVPickHsty, QStringLiteral("1006")));
    ASSERT_FALSE(boxes.isEmpty());
    // For 1006 the box names both pricing warehouses, and the grid keeps only 1001.
    EXPECT_EQ(boxes.last(),
              QStringLiteral("当前西药划价仓库：【住院西药房】 中药划价仓库：【中药房】\r"
                             "请确认仓库中存在该药品，或者是否已经被停用"));
    EXPECT_EQ(gridItems(view->sgWST()).join(u','), QStringLiteral("1001"));
    // A group node loads nothing.
    dblNode(src->TVPickHsty, src->TVPickHsty->TopItem(0)); // a group node: nothing
    EXPECT_EQ(gridItems(view->sgWST()).join(u','), QStringLiteral("1001"));

    // The filter "安'" is sent with its quote doubled as '安''', raises no session error, and no
    // longer matches 安乃近片.
    typeText(src->btnDrugHstry, QStringLiteral("安'"));
    src->loadPickHistory();
    EXPECT_TRUE(sent.contains(QStringLiteral("P_Ihp_DocVHstry '10',0,1,'1',2,'安'''")));
    EXPECT_EQ(nodeById(src->TVPickHsty, QStringLiteral("1006")), nullptr);
    EXPECT_TRUE(sessionErrors.isEmpty());

    // On the all-items page the history lists item 100 and no drugs.
    view->PC->setCurrentIndex(TfIhpDocView::pgAll);
    src->btnDrugHstry->clear();
    src->loadPickHistory();
    EXPECT_NE(nodeById(src->TVPickHsty, QStringLiteral("100")), nullptr);
    EXPECT_EQ(nodeById(src->TVPickHsty, QStringLiteral("1001")), nullptr);
}

// The outpatient call dialog: amounts of 0 refused, the end date sent as the next day,
// CanZYFee only under system parameter 55 at "1", the state box, the doctor search quoted.
TEST_F(OrderSources, PrescriptionCallsListByDateStateAndRefuseEmptyAmounts)
{
    // The parameter is stored with an "I:" prefix; each pass checks the dialog with one value.
    for (const char *p55 : {"0", "1"}) {
        GetAppPara()->m_ParamMap.setValue(QStringLiteral("Param_55"),
                                          QStringLiteral("I:") + QLatin1String(p55));
        TfPrescriptionCalls d;
        QString recipe;
        sent.clear();
        // The callback runs while GetRecipeid waits for the window, and the window's list
        // statement is read from the sent log.
        WhenShown<TfPrescriptionCalls> call([this, &d, p55](TfPrescriptionCalls *w) {
            const QString tomorrow =
                QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
            const QString listSql = sent.filter(QStringLiteral("from t_cli_recipe r")).value(0);
            // The end date bound is the day after today, so prescriptions of the whole current day
            // are listed.
            EXPECT_TRUE(listSql.contains(QStringLiteral("r.recipedate < '") + tomorrow + u'\''))
                << listSql.toStdString();
            // The statement contains "and 1 = 1" exactly when the parameter is "1".
            EXPECT_EQ(listSql.contains(QStringLiteral("and 1 = 1")), *p55 == '1');
            // Voided prescription 8803 is absent under the default state and appears under state
            // 1.
            EXPECT_EQ(w->sg->FindRow(QStringLiteral("id"), QStringLiteral("8803")), -1);
            // 已作废 lists the voided one.
            w->cbbState->setCurrentIndex(1);
            EXPECT_GE(w->sg->FindRow(QStringLiteral("id"), QStringLiteral("8803")), 1);
            w->cbbState->setCurrentIndex(0);
            const int zero = w->sg->FindRow(QStringLiteral("id"), QStringLiteral("8802"));
            // Without the zero-amount row, the window is closed so GetRecipeid returns and the
            // test does not wait forever.
            if (zero < 1) {
                ADD_FAILURE() << "no zero-amount prescription listed";
                w->close();
                return;
            }
            clickRow(w->sg, zero);
            // F3 tries to choose the zero-amount prescription. It is refused, and the window stays
            // open.
            QTest::keyClick(w, Qt::Key_F3);
            EXPECT_EQ(hintText(), QStringLiteral("不能选择金额小于0的处方"));
            EXPECT_TRUE(w->isVisible());
            // The detail of the clicked row.
            EXPECT_EQ(w->SGDetail->GetValue(QStringLiteral("名称"), QString(), 1),
                      QStringLiteral("复方甘草片"));
            const int row = w->sg->FindRow(QStringLiteral("id"), QStringLiteral("8801"));
            // Selecting 8801 and double-clicking its cell in column 2 chooses it. The window then
            // closes, and GetRecipeid yields 8801.
            clickRow(w->sg, row);
            const QRect cell = w->sg->CellRect(2, row);
            QTest::mouseDClick(w->sg->viewport(), Qt::LeftButton, {}, cell.center());
            Q_UNUSED(d);
        });
        EXPECT_TRUE(d.GetRecipeid(QStringLiteral("0,1"), QStringLiteral("全部处方"), recipe, true));
        EXPECT_EQ(call.shown, 1);
        EXPECT_EQ(recipe, QStringLiteral("8801"));
        EXPECT_EQ(d.m_patientid, QStringLiteral("7001"));
    }
    GetAppPara()->m_ParamMap.setValue(QStringLiteral("Param_55"), QStringLiteral("I:0"));
    TfPrescriptionCalls d;
    // In the search text, % becomes [%] and the quote is doubled, in each of the three like
    // clauses.
    EXPECT_EQ(d.DoctorSql(QStringLiteral("%'")).section(QStringLiteral(" and (a.name like "), 1),
              QStringLiteral("'%[%]''%' or a.pinyin like '%[%]''%' or a.wb like '%[%]''%')"));
    // An empty search adds no like clause.
    EXPECT_TRUE(d.DoctorSql(QString()).endsWith(QStringLiteral("a.id is not null")));
    // A chosen department limits the doctors to its staff.
    d.bteDept->InitValue(QStringLiteral("3"), QStringLiteral("内科"));
    EXPECT_TRUE(d.DoctorSql(QString()).endsWith(QStringLiteral("and a.deptid = 3")));
}

// "调用门诊处方": the chosen prescription's lines go into the page grids and the simple grid;
// closing the dialog without a choice says so.
TEST_F(OrderSources, OutpatientPrescriptionsLoadIntoTheGrids)
{
    open(TfIhpDocView::pgWst);
    {
        // Closing without a choice leads to the "no prescription chosen" box.
        WhenShown<TfPrescriptionCalls> call([](TfPrescriptionCalls *w) { w->close(); });
        src->act_Ihp_CallMzRecipe->trigger();
        EXPECT_EQ(call.shown, 1);
    }
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("没有选择调用处方"));
    {
        // Choosing 8801 and calling it brings in its lines.
        WhenShown<TfPrescriptionCalls> call([](TfPrescriptionCalls *w) {
            ModuleWindowTestAccess::clickRow(
                w->sg, w->sg->FindRow(QStringLiteral("id"), QStringLiteral("8801")));
            w->ac_Call->trigger();
        });
        src->act_Ihp_CallMzRecipe->trigger();
        EXPECT_EQ(call.shown, 1);
    }
    // Drug 1001 goes to the western grid and fee item 100 to the all-items grid. Both go to the
    // simple grid in that order, and the herbal grid stays empty.
    EXPECT_EQ(gridItems(view->sgWST()).join(u','), QStringLiteral("1001"));
    EXPECT_EQ(gridItems(view->sgAll()).join(u','), QStringLiteral("100"));
    EXPECT_EQ(gridItems(view->sgNewAdvice()).join(u','), QStringLiteral("1001,100"));
    EXPECT_EQ(gridItems(view->sgCst()).join(u','), QString());
}

// "调用协定处方": a prescription with problem lines asks first with the four lists; "否"
// loads nothing. A confirmed window without a prescription says so.
TEST_F(OrderSources, AgreedPrescriptionCallAsksAboutProblemLines)
{
    RegisterTreatyRecipeDialog();
    // Prescription 8039901 mixes one line of each problem kind (1006, 1999, 1998, 1997) with the
    // plain drug 1001.
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Bas_Commodities_Dict(id, code, name, speccode, jlxs, packingratio, "
        "baseunitcode, unitcode, prescriptiontype, uprice, feeclassid, pinyin, wb, state) values "
        "(1998, 'H998', '无库存草药', '片', 1, 1, 'g', 'g', 0, 1, 3, 'W', 'W', 0), "
        "(1999, 'D999', '无库存西药', '片', 1, 1, '片', '片', 1, 1, 1, 'W', 'W', 0);"
        "insert into T_Bas_Fee_Dict(id, code, name, spec, feeclassid, uprice, pinyin, socode) "
        "values (1997, 'F997', '门诊挂号', '次', 5, 1, 'mzgh', '1');"
        "insert into T_Cli_Xd_Recipe(id, custcode, name, flag, docid, deptid, type, sflag, state, "
        "opterid, optdatetime, socode) values (8039901, '99', '问题处方', 2, 1, 1, 1, 1, 0, 1, "
        "'2026-01-01 08:00:00', 0);"
        "insert into T_Cli_Xd_Recipe_Detail(id, recipeid, name, qt, type, seqno, itemid, DrugType) "
        "values (803990101, 8039901, '安乃近片', 1, 0, 1, 1006, 1), "
        "(803990102, 8039901, '无库存西药', 1, 0, 2, 1999, 1), "
        "(803990103, 8039901, '无库存草药', 1, 0, 3, 1998, 0), "
        "(803990104, 8039901, '门诊挂号', 1, 1, 4, 1997, 2), "
        "(803990105, 8039901, '阿莫西林胶囊', 1, 0, 5, 1001, 1)")));
    open(TfIhpDocView::pgWst);
    struct Case {
        const char *recipe;
        int answer;
    } cases[] = {{"", 6}, {"8039901", 7}, {"8039901", 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.recipe);
        boxAnswer = c.answer;
        const int boxesBefore = int(boxes.size());
        // The window is confirmed as a user would confirm it: OK set, recipe id given, multiplier
        // 1, modal result 1.
        WhenShown<TfTreatyRecipeView> window([&c](TfTreatyRecipeView *w) {
            EXPECT_TRUE(w->isStationFlag());
            EXPECT_EQ(w->m_type, QStringLiteral("1"));
            w->m_isOK = true;
            w->m_Recipeid = QLatin1String(c.recipe);
            w->m_Times = QStringLiteral("1");
            w->setModalResult(1);
        });
        src->ac_Ihp_Treaty->trigger();
        EXPECT_EQ(window.shown, 1);
        if (!*c.recipe) {
            EXPECT_EQ(hintText(), QStringLiteral("调用协定处方错误,请重新选择协定处方"));
            EXPECT_EQ(int(boxes.size()), boxesBefore);
            continue;
        }
        ASSERT_GT(int(boxes.size()), boxesBefore);
        // The first box after the call is the question; each of the four kinds must name its line.
        const QString asked = boxes.at(boxesBefore);
        for (const char *part :
             {"划价仓库【住院西药房】中不存在以下药品：\n\r  无库存西药",
              "划价仓库【中药房】中不存在以下药品：\n\r  无库存草药",
              "被停用的药品、项目：\n\r  安乃近片", "服务对象不属于住院的项目：\n\r  门诊挂号"})
            EXPECT_TRUE(asked.contains(QString::fromUtf8(part))) << part;
        // Yes loads only 1001 into the western grid, and no loads nothing.
        EXPECT_EQ(gridItems(view->sgWST()).join(u','),
                  c.answer == 6 ? QStringLiteral("1001") : QString());
    }
}

// "存为协定处方": the window gets the orders from temporary rows, which are gone afterwards,
// after a cancel and when the window cannot take them as well.
TEST_F(OrderSources, SavingAsAgreedPrescriptionLeavesNoTemporaryRows)
{
    setLocal("ZYTocalculateType", QStringLiteral("0"));
    RegisterTreatyRecipeDialog();
    open(TfIhpDocView::pgNewAdvice);
    TkivInputGrid *g = view->sgNewAdvice();
    // Rows: a drug, a fee item, an entrust line without an item, and a drug with an empty
    // prescription-type code.
    g->ClearGrid(6);
    const char *rows[][5] = {{"1001", "0", "1", "0", "阿莫西林胶囊"},
                             {"100", "1", "2", "1", "血常规"},
                             {"", "", "9", "9", "禁食"},
                             {"1002", "0", "", "0", "无类型"}};
    for (int r = 0; r < 4; ++r) {
        g->SetValue(QStringLiteral("itemid"), QLatin1String(rows[r][0]), r + 1);
        g->SetValue(QStringLiteral("类型"), QLatin1String(rows[r][1]), r + 1);
        g->SetValue(QStringLiteral("处方类型code"), QLatin1String(rows[r][2]), r + 1);
        g->SetValue(QStringLiteral("嘱托id"), QLatin1String(rows[r][3]), r + 1);
        g->SetValue(QStringLiteral("名称"), QString::fromUtf8(rows[r][4]), r + 1);
        g->SetValue(QStringLiteral("数量"), QStringLiteral("1"), r + 1);
    }
    // Counts detail rows stored under the source's current temporary prescription id.
    const auto tmpRows = [this] {
        return scalar(
            QStringLiteral("select count(*) from t_cli_xd_recipe_detail where recipeid = ") +
            src->m_sTmpRecipeID);
    };
    QString during;
    int detailRows = 0;
    {
        // Measured while the window is open: three grid rows have become temporary detail rows,
        // and the window shows three named rows.
        WhenShown<TfTreatyRecipeView> window([&](TfTreatyRecipeView *w) {
            during = tmpRows();
            for (int r = 1; r < w->SGDetail->GetUseRowCount(); ++r)
                detailRows +=
                    w->SGDetail->GetValue(QStringLiteral("名称"), QString(), r).isEmpty() ? 0 : 1;
            EXPECT_TRUE(w->m_isAddToNewXD);
            // Closing the window counts as a cancel; afterwards no temporary rows remain.
            w->close(); // cancelled
        });
        src->NTreaty->trigger();
        EXPECT_EQ(window.shown, 1);
    }
    EXPECT_EQ(during, QStringLiteral("3"));
    EXPECT_EQ(detailRows, 3);
    EXPECT_EQ(tmpRows(), QStringLiteral("0"));

    // A window that cannot take the rows: still nothing stays behind.
    qel::module::SetLentDialog(QStringLiteral("TfTreatyRecipeView"),
                               [](QWidget *) -> TQelForm * { return new NoGridTreatyWindow; });
    // Each save call takes a new temporary id, and with this window too nothing stays behind.
    const QString first = src->m_sTmpRecipeID;
    src->NTreaty->trigger();
    EXPECT_NE(src->m_sTmpRecipeID, first);
    EXPECT_EQ(tmpRows(), QStringLiteral("0"));
    // Restores the real dialog for later tests.
    RegisterTreatyRecipeDialog();
}

} // namespace
