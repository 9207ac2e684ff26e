// QelMaster's window table: ids compared on their low 32 bits, windows registered by class,
// tab and modal kinds, refusals and faults; and the module as the client loads it.

#include "client/dll_form.h"
#include "client/main_menu.h"
#include "client/menu_item.h"
#include "controls/skin/page_control.h"
#include "core/transport/log_thread.h"
#include "framework/dm.h"
#include "framework/module_entry/module_entry.h"
#include "modules/master/dictionaries/frequency_view.h"
#include "modules/master/master_table.h"
#include "modules/master/master_windows.h"
#include "modules/master/people/patients/physical_checkup_view.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/when_shown.h"
#include "tests/support/window_index.h"

#include <QPointer>
#include <optional>
#include <stdexcept>

using namespace qelmastertest;

// This binary is no module library; its table is QelMaster's, with the makers of the
// window libraries it links, put in place when the binary starts as the module does.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Forwards to the master table, so this binary answers the host's form lookup the same way the
    // module library does.
    return qel::master::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{
// Runs while the binary starts, before any test, so the three window groups are registered; the
// value itself is never read.
[[maybe_unused]] const bool g_registered = [] {
    qel::master::RegisterDictionaryWindows();
    qel::master::RegisterUserWindows();
    qel::master::RegisterPatientWindows();
    return true;
}();
} // namespace

namespace
{
// A window whose initFm always fails, for the refused-window path.
class TfFixRefusing : public TQelForm
{
public:
    bool initFm(int, const QString &, int) override { return false; }
};

class TfFixModal : public TQelForm
{
public:
    TfFixModal() { setWindowTitle(QStringLiteral("系统设置")); }
};

// Registers a creator for a class of the table for one test.
class Registered
{
public:
    Registered(const char *className, std::function<TQelForm *()> creator) : m_name(className)
    {
        qel::module::SetWindow(QLatin1String(className), std::move(creator));
    }
    ~Registered() { qel::module::SetWindow(QLatin1String(m_name), nullptr); }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char *m_name;
};

// Depth-first search of the menu tree by Tag. A null root gives null, so calls can be nested
// safely when the outer one finds nothing.
TMenuItem *findItem(TMenuItem *root, qint64 tag)
{
    for (int i = 0; root && i < root->Count(); ++i) {
        TMenuItem *item = root->Items(i);
        if (item->Tag == tag)
            return item;
        if (TMenuItem *found = findItem(item, tag))
            return found;
    }
    return nullptr;
}

using MasterTable = MasterWindowTest;
} // namespace

TEST_F(MasterTable, RegisteredIdsOpenOnTheirLow32BitsOthersAreLeftToTheNextModule)
{
    struct Case {
        qint64 id;
        int iType;
        bool opens;
    };
    // 80132000 stands for an id of the table whose class is not registered.
    qel::module::SetWindow(QStringLiteral("TfPhysicalCheckUpView"), {});
    struct Restore {
        ~Restore()
        {
            qel::module::SetWindow(QStringLiteral("TfPhysicalCheckUpView"),
                                   [] { return new TfPhysicalCheckUpView; });
        }
    } restore;
    // Setting bit 32 on the id still opens the window, because only the low 32 bits are compared.
    // 80107001 is a right rather than a window. 80132000's class was just removed, so it fails for
    // both kinds.
    for (const Case c : {Case{80107000, 0, true}, Case{(qint64(1) << 32) + 80107000, 0, true},
                         Case{80107000, 7, true}, Case{80107001, 0, false},
                         Case{80115000, 0, false}, Case{80132000, 0, false},
                         Case{80132000, 3, false}}) {
        SCOPED_TRACE(c.id);
        // isFind starts as the opposite of the expected answer, which proves that FindForm writes
        // it.
        bool isFind = !c.opens;
        std::unique_ptr<TQelForm> w(qel::master::FindForm(QStringLiteral("频次"), c.iType, isFind,
                                                         c.id));
        EXPECT_EQ(isFind, c.opens);
        ASSERT_EQ(w != nullptr, c.opens);
        if (!w)
            continue;
        EXPECT_NE(dynamic_cast<TfFrequencyView *>(w.get()), nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("频次管理"));
        // Even the shifted id yields privilege 80107000, so the window takes the table's id, not
        // the one it was called with.
        EXPECT_EQ(w->m_iPrivilegeID, 80107000);
    }
    EXPECT_TRUE(qel::module::IsWindow(QStringLiteral("TfFrequencyView")));
    // An id other than a row's first one still finds that row.
    EXPECT_EQ(QString::fromLatin1(qel::master::WindowFor(80114002)->className),
              QStringLiteral("TfPatient"));
}

TEST_F(MasterTable, ARefusingWindowIsFreedAndTheHostStopsAsking)
{
    QPointer<TQelForm> made;
    Registered reg("TfPhysicalCheckUpView", [&made]() -> TQelForm * {
        made = new TfFixRefusing;
        return made;
    });
    bool isFind = false;
    // A null result with isFind true tells the host to stop asking other modules. The QPointer
    // being null proves the refused window was deleted.
    EXPECT_EQ(qel::master::FindForm(QString(), 0, isFind, 80132000), nullptr);
    EXPECT_TRUE(isFind);
    EXPECT_TRUE(made.isNull()) << "the refusing window is freed";
}

TEST_F(MasterTable, AModalIdShowsItsWindowAndAnswersNoWindowFound)
{
    QPointer<TQelForm> made;
    Registered reg("TfSysSet", [&made]() -> TQelForm * {
        made = new TfFixModal;
        return made;
    });
    // The handler checks the shown window and closes it with modal result 1, so the modal showing
    // returns.
    qeltest::WhenShown<TQelForm> close([](TQelForm *f) {
        EXPECT_NE(dynamic_cast<TfFixModal *>(f), nullptr);
        f->setModalResult(1);
    });
    bool isFind = false;
    EXPECT_EQ(qel::master::FindForm(QString(), 0, isFind, 80126000), nullptr);
    EXPECT_TRUE(isFind);
    EXPECT_EQ(close.shown, 1);
    EXPECT_TRUE(made.isNull()) << "freed after its modal showing";
}

TEST_F(MasterTable, AThrowingCreatorAnswersNoWindowFoundAndIsLogged)
{
    Registered reg("TfPhysicalCheckUpView",
                   []() -> TQelForm * { throw std::runtime_error("no memory"); });
    bool isFind = false;
    // The creator's exception is caught: the result is null, isFind is true, and exactly one
    // system-error log line holds the id.
    EXPECT_EQ(qel::module::Form(QString(), 0, isFind, 80132000), nullptr);
    EXPECT_TRUE(isFind);
    const QStringList log = takeLog(ltSysError);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().contains(QStringLiteral("80132000"))) << log.first().toStdString();
}

TEST_F(MasterTable, TheFrequencyListOpensFromTheMenuThroughTheClientsModuleLoading)
{
    std::unique_ptr<TfHisMain> main;
    // Opens the main window with both libraries loaded, as the client loads them.
    openMain(main, {QStringLiteral("QelDemo.dll"), QStringLiteral("QelMaster.dll")});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(GetDM()->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    TMenuItem *item = findItem(findItem(main->MainMenu1, 80100000), 80107000);
    ASSERT_NE(item, nullptr);
    // 80107001 is a privilege with no menu entry.
    EXPECT_EQ(findItem(main->MainMenu1, 80107001), nullptr) << "a right, no entry";
    main->resize(1000, 700);
    main->show();
    const int pagesBefore = main->PC->PageCount();
    item->Click();
    settle();
    // A click adds exactly one page; on failure the hint text is shown to explain why.
    ASSERT_EQ(main->PC->PageCount(), pagesBefore + 1) << hintText().toStdString();
    auto *form = qobject_cast<TQelForm *>(main->PC->Pages(pagesBefore)->QelForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("频次管理"));
    auto *grid = form->findChild<TkivInputGrid *>(QStringLiteral("SG"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(listed(grid), QStringList({QStringLiteral("每日一次"), QStringLiteral("每日两次"),
                                         QStringLiteral("每日三次")}));
    closeMain(main);
    // The demo user (role 3) opens the window and has its buttons.
    for (const char *id : {"80107000", "80107001", "80107003", "80107008"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Role_Privilege where roleid = 3 "
                                        "and rfFlag = 1 and privilegeid = ") +
                         QLatin1String(id)),
                  QStringLiteral("1"))
            << id;
}

TEST_F(MasterTable, TheCyclePlanListOfTheSharedLibraryOpensFromTheMasterDataMenu)
{
    std::unique_ptr<TfHisMain> main;
    openMain(main, {QStringLiteral("QelDemo.dll"), QStringLiteral("QelMaster.dll")});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(GetDM()->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    // A window of the master-data menu; the module library links the cycle-plan library,
    // whose list its factory answers for 80133000.
    TMenuItem *item = findItem(findItem(main->MainMenu1, 80100000), 80133000);
    ASSERT_NE(item, nullptr);
    main->resize(1000, 700);
    main->show();
    const int pagesBefore = main->PC->PageCount();
    item->Click();
    settle();
    ASSERT_EQ(main->PC->PageCount(), pagesBefore + 1) << hintText().toStdString();
    auto *form = qobject_cast<TQelForm *>(main->PC->Pages(pagesBefore)->QelForm());
    ASSERT_NE(form, nullptr);
    // The form's class comes from the cycle-plan library rather than from the master windows.
    EXPECT_STREQ(form->metaObject()->className(), "TfTacticsView");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("周期管理"));
    auto *grid = form->findChild<TkivInputGrid *>(QStringLiteral("SG"));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(listed(grid).contains(QStringLiteral("早晚输液")))
        << listed(grid).join(QLatin1Char(',')).toStdString();
    closeMain(main);
}

TEST_F(MasterTable, EveryRowMakesAWindowOfItsClassInTheLoadedModule)
{
    std::unique_ptr<TfHisMain> main;
    openMain(main, {QStringLiteral("QelDemo.dll"), QStringLiteral("QelMaster.dll")});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(GetDM()->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    TQelDllForm *master = nullptr;
    // Picks the loaded library whose file name ends with the master library's name; if several
    // match, the last one is kept.
    for (TQelDllForm *dll : main->m_MainMenu->m_DllList)
        if (dll->m_sFileName.endsWith(QLatin1String("libQelMaster.so")))
            master = dll;
    ASSERT_NE(master, nullptr);
    // The class as the registry names it (a class may sit in a namespace).
    const auto className = [](const QObject *o) {
        // Keeps only what follows the last "::", so a class inside a namespace compares by its
        // plain name.
        return QString::fromLatin1(o->metaObject()->className()).section(QLatin1String("::"), -1);
    };
    // The module answers an id whose class it cannot make as unknown (isFind false), so each
    // row shows whether the module's lists hold its class. Some windows refuse to open without
    // a value (isFind true, no window).
    for (const qel::module::TWindowRow &row : qel::master::WindowRows()) {
        SCOPED_TRACE(row.ids[0]);
        const bool modal = row.kind == qel::module::TOpenKind::Modal;
        QString shownClass;
        // Optional, so the shown-window handler is installed only for modal rows and is removed at
        // the end of each iteration.
        std::optional<qeltest::WhenShown<TQelForm>> close;
        if (modal)
            close.emplace([&](TQelForm *f) {
                shownClass = className(f);
                // Modal result 2 closes the window after its class has been recorded.
                f->setModalResult(2);
            });
        bool isFind = false;
        std::unique_ptr<TQelForm> form(master->getForm(row.ids[0], QString(), 0, isFind));
        settle();
        EXPECT_TRUE(isFind);
        if (modal) {
            EXPECT_EQ(shownClass, row.ClassName());
        } else if (form) {
            EXPECT_EQ(className(form.get()), row.ClassName());
        }
    }
    closeMain(main);
}

// Compares the README's window index with the table rows; problems lists every difference, and an
// empty list passes.
TEST(MasterWindowIndex, ReadmeIndexListsTheTableRows)
{
    // Every row of the table in the module README's window index and nothing else there.
    const QStringList problems = qeltest::WindowIndexProblems(
        QStringLiteral("modules/master/README.md"), qel::master::WindowRows());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
