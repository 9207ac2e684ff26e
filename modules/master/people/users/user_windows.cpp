// The window makers of qelmaster_users.

#include "framework/module_entry/window_registry.h"
#include "modules/master/master_windows.h"
#include "modules/master/people/staff_dialog.h"
#include "modules/master/people/users/password_set.h"
#include "modules/master/people/users/privilege_view.h"
#include "modules/master/people/users/role_dialog.h"
#include "modules/master/people/users/staff_view.h"
#include "modules/master/people/users/user_view.h"
#include "modules/master/privilege_ids.h"

namespace rights = qel::master::rights;

namespace qel::master
{

void RegisterUserWindows()
{
    using qel::module::SetWindow;
    SetWindow(QStringLiteral("TfUserView"), [] { return new TfUserView; });
    SetWindow(QStringLiteral("TfPrivilegeView"), [] { return new TfPrivilegeView; });
    SetWindow(QStringLiteral("TfPersonnelFilesView"), [] { return new TfPersonnelFilesView; });
    SetWindow(QStringLiteral("TfPasswardSet"), [] { return new TfPasswardSet; });
    // The staff dialog (a library other modules link too) adds roles on the spot only where
    // this library is present.
    TfPersonnelFiles::RoleDialogMaker() = [] { return new TfRole(nullptr, rights::kRoleQuickAdd); };
}

} // namespace qel::master
