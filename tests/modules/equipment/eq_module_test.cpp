// QelEquipment as the client loads it: the built library opened with dlopen from the program
// folder, its entry points by name, the host's objects lent through the host context.

#include "framework/module_api.h"
#include "framework/qel_form.h"
#include "tests/modules/equipment/eq_fixture.h"
#include "tests/support/window_index.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <dlfcn.h>

using namespace qeleqtest;

// This binary is no module library; its table is QelEquipment's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::equipment::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{
using EqModule = EqWindowTest;
} // namespace

TEST_F(EqModule, TheBuiltLibraryAnswersItsWindowIdsAndNothingElse)
{
    const QByteArray path =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/libQelEquipment.so"))
            .toLocal8Bit();
    // Left loaded: Qt may still hold objects of its code.
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto versions = reinterpret_cast<TGetDLLVersionsFn>(dlsym(handle, kQelModuleSymVersions));
    auto enter = reinterpret_cast<TDLLEnterFn>(dlsym(handle, kQelModuleSymEnter));
    auto form = reinterpret_cast<TDLLFormFn>(dlsym(handle, kQelModuleSymForm));
    ASSERT_TRUE(versions && enter && form && dlsym(handle, kQelModuleSymLeave));
    EXPECT_EQ(versions(0), kQelModuleInterfaceVersion);
    ASSERT_TRUE(enter(nullptr, para.get()));

    struct Case {
        qint64 id;
        const char *title; // null: no window
    };
    for (const Case c : {Case{81901000, "设备管理"}, Case{81902000, "设备购增"},
                         Case{81903000, "设备调配"}, Case{81904000, "设备维修"},
                         Case{81905000, "设备报废"}, Case{81901001, nullptr},
                         Case{81903001, nullptr}, Case{(qint64(1) << 32) + 81901000, nullptr}}) {
        SCOPED_TRACE(c.id);
        bool isFind = true;
        std::unique_ptr<TQelForm> w(form(QString(), 0, isFind, c.id));
        EXPECT_FALSE(isFind);
        ASSERT_EQ(w != nullptr, c.title != nullptr);
        if (!w)
            continue;
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(w->parent(), nullptr) << "the host owns it";
        EXPECT_EQ(w->m_iPrivilegeID, c.id);
    }
}

// The loaded module hands its asset dialog the shared staff-record dialog: the keeper's and
// the buyer's "+" are enabled there, and the keeper's opens that dialog.
TEST_F(EqModule, TheLoadedModulesAssetDialogAddsStaffWithTheStaffDialog)
{
    const QByteArray path =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/libQelEquipment.so"))
            .toLocal8Bit();
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto enter = reinterpret_cast<TDLLEnterFn>(dlsym(handle, kQelModuleSymEnter));
    auto form = reinterpret_cast<TDLLFormFn>(dlsym(handle, kQelModuleSymForm));
    ASSERT_TRUE(enter && form);
    ASSERT_TRUE(enter(nullptr, para.get()));
    bool isFind = false;
    std::unique_ptr<TQelForm> ledger(form(QString(), 0, isFind, 81902000));
    ASSERT_NE(ledger, nullptr);
    show(ledger.get());

    // The module's own classes are hidden from this binary: windows are found by name.
    const auto shownWindow = [](const char *name) -> QWidget * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String(name))
                return w;
        return nullptr;
    };
    bool keeperAdd = false, buyerAdd = false, clicked = false, staffShown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *staff = shownWindow("fPersonnelFiles")) {
            staffShown = true;
            staff->close();
        } else if (QWidget *asset = shownWindow("fDevPurch")) {
            auto *keeper = asset->findChild<QToolButton *>(QStringLiteral("btnkeeperidadd"));
            auto *buyer = asset->findChild<QToolButton *>(QStringLiteral("btnpurchaseradd"));
            keeperAdd = keeper && keeper->isEnabled();
            buyerAdd = buyer && buyer->isEnabled();
            if (keeperAdd && !clicked) {
                // Clicked after this tick, so the watch goes on inside the staff dialog.
                clicked = true;
                QMetaObject::invokeMethod(
                    keeper, [keeper] { QTest::mouseClick(keeper, Qt::LeftButton); },
                    Qt::QueuedConnection);
            } else if (!keeperAdd || staffShown) {
                watch.stop();
                asset->close();
            }
        }
    });
    watch.start();
    auto *add = ledger->findChild<QToolButton *>(QStringLiteral("btnAdd"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    EXPECT_TRUE(keeperAdd);
    EXPECT_TRUE(buyerAdd);
    EXPECT_TRUE(staffShown);
}

TEST_F(EqModule, TheDemoUserMayOpenTheWindowsAndTheirButtons)
{
    // Role 3 is the demo user's.
    for (const char *id : {"81901000", "81902000", "81902005", "81902106", "81903000", "81903011",
                           "81904000", "81904009", "81905000", "81905009"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Role_Privilege where roleid = 3 "
                                        "and rfFlag = 1 and privilegeid = ") +
                         QLatin1String(id)),
                  QStringLiteral("1"))
            << id;
}

TEST(EquipmentWindowIndex, ReadmeIndexListsTheTableRows)
{
    // Every row of the table in the module README's window index and nothing else there.
    const QStringList problems = qeltest::WindowIndexProblems(
        QStringLiteral("modules/equipment/README.md"), qel::equipment::WindowRows());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
