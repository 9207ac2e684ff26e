// The settings windows answer their modal ids from QelMaster's table.
#include "framework/module_entry/module_entry.h"
#include "modules/master/master_table.h"
#include "modules/master/master_windows.h"

#include <gtest/gtest.h>

TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::master::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{
// The settings library's makers, put in place as the module does when it is loaded.
[[maybe_unused]] const bool g_registered = (qel::master::RegisterSettingsWindows(), true);
} // namespace

TEST(SettingsTable, BothWindowsAreRegisteredAsModal)
{
    for (const auto &[id, name] :
         {std::pair{80126000, "TfSysSet"}, std::pair{80127000, "TfParam"}}) {
        const auto w = qel::master::WindowFor(id);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->className, name);
        EXPECT_EQ(w->kind, qel::module::TOpenKind::Modal);
        EXPECT_TRUE(qel::module::IsWindow(QString::fromLatin1(name)));
    }
}
