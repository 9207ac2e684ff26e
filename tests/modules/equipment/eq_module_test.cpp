// QelEquipment as the client loads it: the built library opened with dlopen from the program
// folder, its entry points by name, the host's objects lent through the host context.

#include "framework/module_api.h"
#include "framework/qel_form.h"
#include "tests/modules/equipment/eq_fixture.h"

#include <QCoreApplication>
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
