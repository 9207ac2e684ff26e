// The doctor's order sources on the demo workstation and the stand-in server: the
// favourites tree and its menu, the class dialogs, loading favourites, history entries,
// agreed and outpatient prescriptions, and "存为协定处方" with its temporary rows.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/qel_ini.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "modules/inpatient/orders/doctor/order_sources.h"
#include "modules/inpatient/orders/doctor/prescription_calls.h"
#include "modules/inpatient/orders/doctor/station_collect_dialogs.h"
#include "modules/inpatient/orders/recipes/treaty_recipe_view.h"
#include "modules/inpatient/registration/form_table.h"
#include "platform/ado/ado_query.h"
#include "tests/modules/inpatient/module_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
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

class OrderSources : public ModuleWindowTest
{
protected:
    // The base fixture may already have failed fatally. In that case setting the local parameters
    // is skipped.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Seven LocalParam values are written to the ini. initParamMap runs afterwards so the
        // session reads them before any view opens. The zy keys are written empty.
        for (const auto &[key, value] :
             QList<QPair<const char *, const char *>>{{"WstDwh", "1"},
                                                      {"zyWstDwh", ""},
                                                      {"CstDwh", "2"},
                                                      {"zyCstDwh", ""},
                                                      {"DispenDwh", "1"},
                                                      {"ZYTocalculateType", "1"},
                                                      {"ZYDefaultType", "1"}})
            setLocal(key, QLatin1String(value));
        session->initParamMap();
    }
    void TearDown() override
    {
        // The view goes first, while the base fixture that its session depends on still exists.
        view.reset();
        ModuleWindowTest::TearDown();
    }
    void setLocal(const char *key, const QString &value)
    {
        session->qelIni()->writeIni(QStringLiteral("LocalParam"), QLatin1String(key), value);
    }
    void open(int page = TfIhpDocView::pgWst)
    {
        view = std::make_unique<TfIhpDocView>();
        ASSERT_TRUE(view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
        show(view.get());
        view->PC->setCurrentIndex(page);
        // The view gets admission 9001 and patient 7001, the ids the order rows use.
        view->m_sInid = QStringLiteral("9001");
        view->m_sPatientID = QStringLiteral("7001");
        src = view->findChild<TDocOrderSources *>();
        ASSERT_NE(src, nullptr);
    }
    // A click on a tab of the right-hand folder: 0 操作历史, 1 协定/收藏.
    void folder(int index)
    {
        QTabBar *bar = view->pcAdvEx->tabBar();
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
    // Builds a tree node from its id, parent, root and class type. Class type "1" marks a class
    // and "0" an entry, as the menu cases show.
    CollectNode n;
    n.id = QLatin1String(id);
    n.pid = QLatin1String(pid);
    n.rootid = QLatin1String(root);
    n.classType = QLatin1String(kind);
    n.name = name;
    return n;
}

TEST(OrderSourceRules, RootsMenuAndDescription)
{
    // Each page has its own root branches, and the order page has none.
    EXPECT_EQ(CollectRootsForPage(TfIhpDocView::pgWst), QStringLiteral("101"));
    EXPECT_EQ(CollectRootsForPage(TfIhpDocView::pgNewAdvice), QStringLiteral("101,102,103"));
    EXPECT_EQ(CollectRootsForPage(TfIhpDocView::pgAdvice), QString());
    struct RootCase {
        const char *type, *drugType, *root;
    } roots[] = {{"1", "2", "103"}, {"0", "0", "102"}, {"0", "1", "101"}, {"0", "", ""}, {"", "1", ""}};
    for (const RootCase &c : roots)
        EXPECT_EQ(CollectRootForRow(QLatin1String(c.type), QLatin1String(c.drugType)),
                  QLatin1String(c.root))
            << c.type << "/" << c.drugType;

    // The context menu by node: 删除收藏, 删除分类/编辑分类, 增加分类, 移至分类, separators.
    struct MenuCase {
        const char *name;
        CollectNode node;
        bool del, delClass, add, move, sep1, sep2;
    } menus[] = {
        {"root 101", collectNode("101", "0", "101", "1"), false, false, true, false, false, false},
        {"root 201", collectNode("201", "0", "201", "1"), false, false, false, false, false, false},
        {"agreed prescription", collectNode("8030701", "201", "201", "0"), false, false, false, false, false, false},
        {"class", collectNode("9701", "101", "101", "1"), false, true, true, true, false, true},
        {"favourite", collectNode("9711", "9701", "101", "0"), true, false, false, true, true, false},
    };
    for (const MenuCase &c : menus) {
        SCOPED_TRACE(c.name);
        const CollectMenuState m = CollectMenuFor(c.node);
        EXPECT_EQ(m.deleteCollect, c.del);
        EXPECT_EQ(m.deleteClass, c.delClass);
        EXPECT_EQ(m.editClass, c.delClass);
        EXPECT_EQ(m.addClass, c.add);
        EXPECT_EQ(m.move, c.move);
        EXPECT_EQ(m.firstSeparator, c.sep1);
        EXPECT_EQ(m.secondSeparator, c.sep2);
    }

    CollectNode drug = collectNode("9711", "9701", "101", "0", QStringLiteral("阿莫西林胶囊 0.25g*24"));
    // The name is split at its first space into the name and the specification. With no memo, a
    // fixed text says the dictionary has no description.
    EXPECT_EQ(CollectDescription(drug),
              QStringLiteral("名称:阿莫西林胶囊\r规格:0.25g*24\r【字典里暂无此说明】\r"));
    drug.name = QStringLiteral(" 血常规 ");
    drug.memo = QStringLiteral(" 次 ");
    // A leading space makes the name empty and puts the rest, trailing space included, in the
    // specification, while the memo is trimmed. A name with no space becomes the name alone with
    // an empty specification.
    EXPECT_EQ(CollectDescription(drug), QStringLiteral("名称:\r规格:血常规 \r次\r"));
    drug.name = QStringLiteral("血常规");
    EXPECT_EQ(CollectDescription(drug), QStringLiteral("名称:血常规\r规格:\r次\r"));
    drug.classType.clear(); // a missing class type counts as a class
    EXPECT_EQ(CollectDescription(drug), QString());
}

TEST(OrderSourceRules, HistoryCallQuotesTextAndParsesCounts)
{
    EXPECT_EQ(HistoryProcSql(QStringLiteral("15"), 1, 2, QStringLiteral("3"), QStringLiteral("2"),
                             QStringLiteral(" 阿'莫 ")),
              QStringLiteral("P_Ihp_DocVHstry '15',1,2,'3',2,'阿''莫'"));
    EXPECT_EQ(HistoryProcSql(QStringLiteral("1;drop"), 0, 0, QStringLiteral("x"),
                             QStringLiteral("2 or 1=1"), QString()),
              QStringLiteral("P_Ihp_DocVHstry '10',0,0,'0',2,''"));
}

TEST(OrderSourceRules, ProblemMessageListsEachKindOnce)
{
    // Rows with second field "0" and third "1" fall under the first warehouse, and rows with
    // "0"/"0" under the second. Second field "1" means stopped, and third field "2" means not an
    // inpatient item. Each group is written once, in that order, with names in row order.
    const QList<RecipeProblem> rows = {
        {QStringLiteral("甲"), QStringLiteral("0"), QStringLiteral("1")},
        {QStringLiteral("乙"), QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("丙"), QStringLiteral("1"), QStringLiteral("1")},
        {QStringLiteral("丁"), QStringLiteral("0"), QStringLiteral("2")},
        {QStringLiteral("戊"), QStringLiteral("0"), QStringLiteral("1")},
    };
    EXPECT_EQ(RecipeProblemMessage(rows, QStringLiteral("西药房"), QStringLiteral("中药房")),
              QStringLiteral("划价仓库【西药房】中不存在以下药品：\n\r  甲\n\r  戊\n\r"
                             "划价仓库【中药房】中不存在以下药品：\n\r  乙\n\r"
                             "被停用的药品、项目：\n\r  丙\n\r"
                             "服务对象不属于住院的项目：\n\r  丁\n\r"
                             "调用该协定处方将无法调用这些药品/项目，是否继续？"));
    // Groups with no rows leave out their heading, whatever the warehouse names. With no rows at
    // all the message is empty rather than just the closing question.
    EXPECT_EQ(RecipeProblemMessage({rows[2]}, QString(), QString()),
              QStringLiteral("被停用的药品、项目：\n\r  丙\n\r"
                             "调用该协定处方将无法调用这些药品/项目，是否继续？"));
    EXPECT_EQ(RecipeProblemMessage({}, QString(), QString()), QString());
}

// ---- the favourites tree ----

QStringList topIds(TkivTreeView *tree)
{
    QStringList ids;
    for (int i = 0; i < tree->TopCount(); ++i)
        ids << tree->TopItem(i)->Data()->sID;
    return ids;
}

TEST_F(OrderSources, TreeShowsThePageBranchTheScopeAndTheAgreedPrescriptions)
{
    open(TfIhpDocView::pgWst);
    folder(1);
    // The page chosen at open shows only branch 101, plus the agreed prescriptions under 201.
    EXPECT_EQ(topIds(src->TVCollect), (QStringList{QStringLiteral("101"), QStringLiteral("201")}));
    // Personal: the administrator's own class, not the demo doctor's.
    EXPECT_NE(nodeById(src->TVCollect, QStringLiteral("9703")), nullptr);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("9701")), nullptr);
    // The clinical agreed prescriptions under 201, the plain one not.
    EXPECT_NE(nodeById(src->TVCollect, QStringLiteral("8030701")), nullptr);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("8030703")), nullptr);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("101"))->ImageIndex(), 1);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("201"))->ImageIndex(), 2);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("9703"))->ImageIndex(), 2);
    EXPECT_EQ(nodeById(src->TVCollect, QStringLiteral("9732"))->ImageIndex(), 5);

    // Changing the page rebuilds the top level without another click on the folder.
    view->PC->setCurrentIndex(TfIhpDocView::pgNewAdvice);
    EXPECT_EQ(topIds(src->TVCollect),
              (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"),
                           QStringLiteral("201")}));

    // 全院 shows everyone's entries and takes "删除收藏" away; 个人 gives it back.
    QTest::mouseClick(src->rgpRange->Buttons(2), Qt::LeftButton);
    EXPECT_NE(nodeById(src->TVCollect, QStringLiteral("9701")), nullptr);
    // The tree is expanded so the nested node can be clicked. prepareCollectMenu is called
    // directly so the action states can be read without opening the menu.
    src->TVCollect->expandAll();
    clickNode(src->TVCollect, nodeById(src->TVCollect, QStringLiteral("9732")));
    src->prepareCollectMenu();
    EXPECT_FALSE(src->act_DeleteColect->isEnabled());
    QTest::mouseClick(src->rgpRange->Buttons(0), Qt::LeftButton);
    src->TVCollect->expandAll();
    clickNode(src->TVCollect, nodeById(src->TVCollect, QStringLiteral("9732")));
    src->prepareCollectMenu();
    EXPECT_TRUE(src->act_DeleteColect->isEnabled());
    // Selecting a favourite fills the memo box with its description, led by the name.
    EXPECT_TRUE(src->rdtMemo->toPlainText().startsWith(QStringLiteral("名称:布洛芬缓释胶囊")));
}

} // namespace
