/*
 * Tests the main menu host. It covers mapping module names to library files in the program folder,
 * loading module libraries in list order, opening their windows as page-control tabs, counting
 * privilege uses, and building the main, module and report menus from privilege rows. MainMenuTest
 * builds a page control with one locked first page, a root menu with a report item, a separate
 * system-settings item, and a TQelMainMenu whose module list mixes good, refused, missing and
 * repeated libraries. The session hook grants ids below 700 plus those in granted, so tests change
 * access through that set.
 */
#include "client/dll_form.h"
#include "client/main_menu.h"
#include "client/menu_item.h"
#include "controls/skin/page_control.h"
#include "framework/qel_form.h"
#include "tests/client/client_fixture.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <dlfcn.h>

using namespace qelclienttest;

namespace
{

// Captions of the visible items below an item, in order.
QStringList captions(const TMenuItem *item)
{
    QStringList out;
    for (int i = 0; i < item->Count(); ++i)
        if (item->Items(i)->Visible)
            out << item->Items(i)->Caption;
    return out;
}

// Returns the first item whose caption matches, visible or not, or null when none does.
TMenuItem *child(const TMenuItem *item, const QString &caption)
{
    for (int i = 0; i < item->Count(); ++i)
        if (item->Items(i)->Caption == caption)
            return item->Items(i);
    return nullptr;
}

class MainMenuTest : public ClientServer
{
protected:
    void SetUp() override
    {
        ClientServer::SetUp();
        if (HasFatalFailure())
            return;
        // Page 0 is locked, so windows opened by the tests start at index 1.
        pc = new TDePageControl();
        pc->resize(800, 600);
        pc->AddForm(QStringLiteral("导航台  "));
        pc->setQelLockTabCount(1);
        root = new TMenuItem();
        report = new TMenuItem(root, QStringLiteral("报表中心"));
        root->Add(report);
        // sysSet is not added to root. The menu reaches it through m_nSysSet and takes its caption
        // from the row with the same id.
        sysSet = new TMenuItem(root, QStringLiteral("系统配置"), 80189000);
        menu = std::make_unique<TQelMainMenu>();
        menu->m_nSysSet = sysSet;
        // QelTestGood is listed twice, and loading binds it only once.
        menu->ModuleNames = {QStringLiteral("QelTestGood.dll"), QStringLiteral("QelTestOld.dll"),
                             QStringLiteral("QelTestMissing.dll"), QStringLiteral("QelTestThrow.dll"),
                             QStringLiteral("QelTestSecond.dll"), QStringLiteral("QelTestGood.dll")};
        granted = {80990101, 80990102, 80990103, 80990104, 80990105, 80990106, 80310000};
        // Ids below 700 are always granted. Tests add ids to granted or remove them to change
        // access.
        session->onGetPrivilege = [this](qint64 id) {
            return id < 700 || granted.contains(id) ? 1 : 0;
        };
    }
    void TearDown() override
    {
        menu.reset();
        delete pc;
        delete root;
        ClientServer::TearDown();
    }
    // An index without a page gives an empty caption.
    QString pageCaption(int index) const
    {
        TQelTabSheet *page = pc->Pages(index);
        return page ? page->Caption().trimmed() : QString();
    }

    TDePageControl *pc = nullptr;
    TMenuItem *root = nullptr, *report = nullptr, *sysSet = nullptr;
    std::unique_ptr<TQelMainMenu> menu;
    QSet<qint64> granted;
};

TEST(ModuleLibraryPath, MapsPlainWindowsNamesIntoTheProgramFolder)
{
    // Windows-style .dll names, in any case and with surrounding spaces, become lib<name>.so in
    // the program folder, and lib<name>.so names pass as they are. Names with a path part, without
    // a module suffix, with a versioned suffix, with a double dot, or with an empty base are
    // refused with an empty path.
    const QString dir = QCoreApplication::applicationDirPath();
    struct Case {
        const char *name;
        QString path; // empty: refused
    } cases[] = {
        {"QelDemo.dll", dir + QStringLiteral("/libQelDemo.so")},
        {" QelDemo.DLL ", dir + QStringLiteral("/libQelDemo.so")},
        {"libX.so", dir + QStringLiteral("/libX.so")},
        {"..\\evil.dll", QString()},
        {"/tmp/evil.dll", QString()},
        {"sub/x.dll", QString()},
        {"qelclient", QString()},        // any other file of the program folder
        {"test_client", QString()},
        {"libx.so.1", QString()},
        {"x..dll", QString()},
        {".dll", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModuleLibraryPath(QString::fromUtf8(c.name)), c.path) << c.name;
    // A link in the program folder leads nowhere.
    const QString link = dir + QStringLiteral("/libQelLinkedModule.so");
    QFile::remove(link);
    // The link points to a real module file, yet its name still resolves to nothing.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/libQelDemo.so"), link));
    EXPECT_EQ(ModuleLibraryPath(QStringLiteral("QelLinkedModule.dll")), QString());
    QFile::remove(link);
}

TEST_F(MainMenuTest, ModulesBindInOrderAndRefusedLibrariesAreLogged)
{
    // Of the six names, the old-version and missing libraries are refused and logged, and the
    // repeated one is bound once. That leaves three bindings in list order.
    menu->LoadModules();
    ASSERT_EQ(menu->m_DllList.size(), 3u);
    EXPECT_TRUE(menu->m_DllList[0]->m_sFileName.endsWith(QStringLiteral("/libQelTestGood.so")));
    EXPECT_TRUE(menu->m_DllList[1]->m_sFileName.endsWith(QStringLiteral("/libQelTestThrow.so")));
    EXPECT_TRUE(menu->m_DllList[2]->m_sFileName.endsWith(QStringLiteral("/libQelTestSecond.so")));
    // Entered once per binding although listed twice.
    auto entered = reinterpret_cast<int (*)()>(dlsym(menu->m_DllList[0]->m_handle, "QelTestEnterCount"));
    ASSERT_NE(entered, nullptr);
    auto left = reinterpret_cast<int (*)()>(dlsym(menu->m_DllList[0]->m_handle, "QelTestLeaveCount"));
    ASSERT_NE(left, nullptr);
    // Counters exported by the test library show how often its enter and leave steps have run.
    const int before = entered();
    const int leftBefore = left();
    // Loading again rebinds each library: the earlier binding leaves once, the new one enters
    // once, and the list still holds three.
    menu->LoadModules();
    EXPECT_EQ(entered(), before + 1);
    EXPECT_EQ(left(), leftBefore + 1) << "the earlier binding ends with its leave step";
    EXPECT_EQ(menu->m_DllList.size(), 3u);
    const QString log = takeInfoLog().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("【DLL版本不一至,无法加载】") +
                             ModuleLibraryPath(QStringLiteral("QelTestOld.dll"))))
        << log.toStdString();
    EXPECT_TRUE(log.contains(ModuleLibraryPath(QStringLiteral("QelTestMissing.dll")) +
                             QStringLiteral(" 文件不存在")))
        << log.toStdString();
    // Loading installs the session's onAddFormTab hook.
    EXPECT_TRUE(session->onAddFormTab);
    // The host going away ends the binding too.
    const int leftLoaded = left();
    menu.reset();
    EXPECT_EQ(left(), leftLoaded + 1);
}

TEST_F(MainMenuTest, ModulesAreAskedInLoadOrder)
{
    // initMenuList also loads the modules, so each id is offered to the libraries in load order.
    menu->initMenuList(nullptr, root, pc);
    struct Case {
        qint64 id;
        int pages;          // afterwards
        QString caption;    // of the last page
    };
    const Case cases[] = {
        {80990102, 2, QStringLiteral("甲模块")}, // both know it: the first loaded wins
        {80990106, 3, QStringLiteral("乙窗口")}, // only the second knows it
        {80990103, 3, QString()},                // known but refused: no one else is asked
        {80990104, 3, QString()},                // only the refused version-29 library knows it
        {80990199, 3, QString()},                // nobody knows it
    };
    // A window that opens is added as the last tab, so its index is the page count minus one, and
    // the page's QelTag holds the id.
    for (const Case &c : cases) {
        const int index = menu->GetFormTab(c.id, QString(), true);
        EXPECT_EQ(pc->PageCount(), c.pages) << c.id;
        if (c.caption.isEmpty()) {
            EXPECT_EQ(index, -1) << c.id;
        } else {
            EXPECT_EQ(index, c.pages - 1) << c.id;
            EXPECT_EQ(pageCaption(index), c.caption) << c.id;
            EXPECT_EQ(pc->Pages(index)->QelTag, QString::number(c.id));
        }
    }
    // With the grant removed and its tab closed, the same id gives -1, so the grant is checked on
    // every open.
    granted.remove(80990106);
    pc->ClosePage(2, true);
    settle();
    EXPECT_EQ(menu->GetFormTab(80990106, QString(), true), -1) << "not granted";
}

TEST_F(MainMenuTest, AnOpenPrivilegeIsActivatedWithoutANewWindow)
{
    menu->initMenuList(nullptr, root, pc);
    // Index 1 is the first tab after the locked page.
    const int first = menu->GetFormTab(80990101, QStringLiteral("测试窗口甲"), true);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(menu->GetFormTab(80990106, QString(), true), 2);
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    // Asking again for an open id activates its tab and adds no page.
    EXPECT_EQ(menu->GetFormTab(80990101, QString(), true), first);
    EXPECT_EQ(pc->PageCount(), 3);
    EXPECT_EQ(pc->ActivePageIndex(), first);
    // Without creating: only what is open.
    EXPECT_EQ(menu->GetFormTab(80990102, QString(), false), -1);

    // A window handed in for an open id is freed and the open tab answered.
    QPointer<TQelForm> extra = new TQelForm(nullptr, 80990106);
    pc->setActivePageIndex(1);
    // The handed-in window is freed, so the QPointer becomes null, and the open tab for that id is
    // activated.
    EXPECT_EQ(menu->AddFormTab(extra, 80990106), 2);
    EXPECT_TRUE(extra.isNull());
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    EXPECT_EQ(pc->PageCount(), 3);
}

TEST_F(MainMenuTest, AThrowingWindowShowsItsTextAndOpensNoTab)
{
    menu->initMenuList(nullptr, root, pc);
    TMenuItem item(nullptr, QStringLiteral("出错窗口"), 80990105);
    // The click goes through myMuClick as a menu click does. The library's throw is caught and
    // shown as a hint, no tab opens, and the override cursor is restored.
    item.OnClick = [this](QObject *s) { menu->myMuClick(s); };
    EXPECT_NO_THROW(item.Click());
    EXPECT_EQ(pc->PageCount(), 1);
    EXPECT_TRUE(hintText().contains(QStringLiteral("测试模块出错"))) << hintText().toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainMenuTest, ThePageLimitIsShownAsAHint)
{
    menu->initMenuList(nullptr, root, pc);
    // With a limit of two pages, the locked page and one window fill it. The next open gives -1
    // and shows the page-limit message.
    pc->setQelMaxPageCount(2);
    ASSERT_EQ(menu->GetFormTab(80990101, QString(), true), 1);
    EXPECT_EQ(menu->GetFormTab(80990106, QString(), true), -1);
    EXPECT_EQ(pc->PageCount(), 2);
    EXPECT_TRUE(hintText().contains(EPageLimit().Message())) << hintText().toStdString();
}

TEST_F(MainMenuTest, UseCountsAreWrittenWithTheIfExistsStatement)
{
    // Clears the stored counts so the totals below start from zero.
    exec(QStringLiteral("delete from T_Sys_Privilege_UseTimes where userID = 1"));
    menu->initMenuList(nullptr, root, pc);
    ASSERT_EQ(menu->GetFormTab(80990101, QString(), true), 1);
    pc->ClosePage(1, true);
    settle();
    ASSERT_EQ(pc->PageCount(), 1);
    // Reopening after a close counts as a new use, so 80990101 now has two.
    ASSERT_EQ(menu->GetFormTab(80990101, QString(), true), 1);
    menu->GetFormTab(80990101, QString(), true); // activation only, not counted
    menu->CountUse(9);                          // ids up to 9 are not counted
    ASSERT_EQ(menu->M_PriTimesMap.getCount(), 1);
    // Flushing writes the map to the table, updating an existing row or inserting a new one, and
    // empties the map. A later flush adds to the stored 2, giving 3.
    EXPECT_TRUE(menu->UpdatePrivilegeTimes());
    EXPECT_EQ(menu->M_PriTimesMap.getCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select Times from T_Sys_Privilege_UseTimes where userID = 1 "
                                    "and PrivilegeID = 80990101")),
              QStringLiteral("2"));
    menu->CountUse(80990101);
    EXPECT_TRUE(menu->UpdatePrivilegeTimes());
    EXPECT_EQ(scalar(QStringLiteral("select Times from T_Sys_Privilege_UseTimes where userID = 1 "
                                    "and PrivilegeID = 80990101")),
              QStringLiteral("3"));
    // The write also stamps lastDate.
    EXPECT_FALSE(scalar(QStringLiteral("select lastDate from T_Sys_Privilege_UseTimes where "
                                       "userID = 1 and PrivilegeID = 80990101"))
                     .isEmpty());
}

TEST_F(MainMenuTest, TheMainMenuFollowsTheGrantedRows)
{
    // 7300 is not granted and 7105 points to a parent that is not listed, so neither appears.
    // Among the outpatient children, the separator falls where the last field changes from 1 to 2.
    useMenuRows({
        {7100, QStringLiteral("门诊"), 0, 0, 0, 0},
        {7101, QStringLiteral("挂号"), 7100, 1, 0, 1},
        {7102, QStringLiteral("收费"), 7100, 1, 0, 1},
        {7103, QStringLiteral("退费"), 7100, 1, 0, 2},
        {7104, QStringLiteral("模块内"), 7100, 2, 0, 2},
        {7200, QStringLiteral("住院"), 0, 0, 0, 0},
        {80189000, QStringLiteral("系统设置"), 0, 0, 0, 0},
        {7300, QStringLiteral("未授权"), 0, 1, 0, 0},
        {7105, QStringLiteral("无上级"), 7999, 1, 0, 0},
        {7501, QStringLiteral("报表"), 1, 1, 1, 0},
    });
    granted += {7100, 7101, 7102, 7103, 7104, 7200, 80189000, 7105, 7501};
    ASSERT_TRUE(menu->initMenuList(nullptr, root, pc));
    // The report item from SetUp stays first. The granted top-level rows follow, including the
    // inpatient folder, which has no children.
    EXPECT_EQ(captions(root),
              QStringList({QStringLiteral("报表中心"), QStringLiteral("门诊"), QStringLiteral("住院")}));
    TMenuItem *outpatient = child(root, QStringLiteral("门诊"));
    ASSERT_NE(outpatient, nullptr);
    EXPECT_EQ(captions(outpatient), QStringList({QStringLiteral("挂号"), QStringLiteral("收费"),
                                                 QStringLiteral("-"), QStringLiteral("退费")}));
    EXPECT_FALSE(outpatient->OnClick) << "a folder does nothing";
    EXPECT_TRUE(child(outpatient, QStringLiteral("挂号"))->OnClick);
    EXPECT_EQ(sysSet->Caption, QStringLiteral("系统设置"));
    EXPECT_EQ(captions(report), QStringList());

    // A module's own menu takes the type-2 rows too, owned by the module.
    QObject owner;
    TMenuItem moduleMenu(&owner);
    menu->LoadMenu(&moduleMenu, QStringLiteral("7100"), &owner);
    EXPECT_EQ(captions(&moduleMenu),
              QStringList({QStringLiteral("挂号"), QStringLiteral("收费"), QStringLiteral("-"),
                           QStringLiteral("退费"), QStringLiteral("模块内")}));
    // GetPrivilegeInfo reads a field of a loaded row by id, and an unknown id gives empty.
    EXPECT_EQ(menu->GetPrivilegeInfo(7104, QStringLiteral("name")), QStringLiteral("模块内"));
    EXPECT_EQ(menu->GetPrivilegeInfo(7999, QStringLiteral("name")), QString());

    // Right to left: new top-level items go to the front.
    root->RightToLeft = true;
    // Rebuilding clears the items the menu made earlier, so only the order changes.
    ASSERT_TRUE(menu->initMenuList(nullptr, root, pc));
    EXPECT_EQ(captions(root),
              QStringList({QStringLiteral("住院"), QStringLiteral("门诊"), QStringLiteral("报表中心")}));
}

TEST_F(MainMenuTest, ReportMenusBelowFifteenEntriesAreFlattened)
{
    // Adds one folder row and its numbered leaf rows below it, all under the report menu.
    auto folder = [](qint64 code, int leaves, QList<MenuRow> &rows) {
        rows << MenuRow{code, QStringLiteral("F%1").arg(code), 1, 0, 1, 0};
        for (int i = 1; i <= leaves; ++i)
            rows << MenuRow{code + i, QStringLiteral("R%1").arg(code + i), code, 1, 2, 0};
    };
    struct Case {
        const char *name;
        QList<int> leaves;  // per folder
        QStringList expected;
    };
    // Below 15 leaves in total, the folder items are dropped and each folder's leaves follow a
    // separator. At 15, the folders stay as submenus of four items each. An empty folder adds
    // nothing, and a menu with no entries is hidden.
    const Case cases[] = {
        {"14 entries", {4, 4, 3},
         {"-", "R7501", "R7502", "R7503", "R7504", "-", "R7601", "R7602", "R7603", "R7604", "-",
          "R7701", "R7702", "R7703"}},
        {"15 entries", {4, 4, 4}, {"F7500", "F7600", "F7700"}},
        {"empty folder", {2, 0}, {"-", "R7501", "R7502"}},
        {"only an empty folder", {0}, {}},
    };
    for (const Case &c : cases) {
        QList<MenuRow> rows;
        for (int i = 0; i < c.leaves.size(); ++i)
            folder(7500 + 100 * i, c.leaves[i], rows);
        // granted grows from case to case, while useMenuRows replaces the rows each time.
        for (const MenuRow &r : rows)
            granted << r.code;
        useMenuRows(rows);
        TMenuItem reportMenu(nullptr, QStringLiteral("报表中心"));
        ASSERT_TRUE(menu->initMenuList(nullptr, root, pc));
        menu->SetReportMu(&reportMenu);
        EXPECT_EQ(captions(&reportMenu), c.expected) << c.name;
        EXPECT_EQ(reportMenu.Visible, !c.expected.isEmpty()) << c.name;
        if (c.expected.size() == 3 && c.expected.first() == QLatin1String("F7500")) {
            EXPECT_EQ(reportMenu.Items(0)->Count(), 4) << c.name;
        }
        // The menu is cleared so that the next case builds it from its own rows.
        menu->clearMenuList();
    }
}

} // namespace

// The demo module library on the demo database's own privilege rows: its folder is built from
// the menu view and a click on a window opens it as a tab; the refusing window opens none.
TEST_F(MainMenuTest, TheDemoModuleOpensItsWindowsFromTheDemoMenu)
{
    // These entries give the demo library the data module and the session. They are cleared at the
    // end so later tests do not see them.
    para->m_ParamMap.setItem(QStringLiteral("obj_DM"), dm.get());
    para->m_ParamMap.setItem(QStringLiteral("obj_qelParam"), session);
    menu->ModuleNames = {QStringLiteral("QelDemo.dll")};
    // Only the folder and two of its windows are granted.
    granted = {89990000, 89990001, 89990003};
    ASSERT_TRUE(menu->initMenuList(nullptr, root, pc));
    ASSERT_EQ(menu->m_DllList.size(), 1u);
    TMenuItem *folder = child(root, QStringLiteral("演示模块"));
    ASSERT_NE(folder, nullptr) << captions(root).join(',').toStdString();
    TMenuItem *list = child(folder, QStringLiteral("演示病人列表"));
    ASSERT_NE(list, nullptr) << captions(folder).join(',').toStdString();

    const int before = pc->PageCount();
    // Clicking the menu item opens its window as a new tab tagged with its privilege id.
    list->Click();
    settle();
    ASSERT_EQ(pc->PageCount(), before + 1);
    EXPECT_EQ(pc->Pages(before)->QelTag, QStringLiteral("89990001"));
    EXPECT_EQ(menu->GetFormTab(89990003, QString(), true), -1) << "the window refuses to open";
    EXPECT_EQ(pc->PageCount(), before + 1);
    para->m_ParamMap.setItem(QStringLiteral("obj_DM"), nullptr);
    para->m_ParamMap.setItem(QStringLiteral("obj_qelParam"), nullptr);
}
