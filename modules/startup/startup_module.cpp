// QelStartup: the module library of the reports, statistics and administration tools.

#include "framework/module_entry/module_entry.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/cashier/cli_receipt_jz.h"
#include "modules/startup/reports/class_report.h"
#include "modules/startup/reports/general_report.h"
#include "modules/startup/admin/ini_enabled.h"
#include "modules/startup/admin/init_imp.h"
#include "modules/startup/reports/multiple_view.h"
#include "modules/startup/reports/relation_dialog.h"
#include "modules/startup/reports/report_help.h"
#include "modules/startup/startup_table.h"
#include "modules/startup/reports/step_report_form.h"
#include "modules/startup/interfaces/yb_common.h"
#include "modules/startup/kbm/user_to_use.h"

namespace
{
// The windows built so far take their places in the table when the library is loaded.
[[maybe_unused]] const bool g_registered = [] {
    // These calls run once during static initialisation when the library loads, and each one
    // registers a group of window makers by class name. Only the windows registered here can be
    // opened by the table's lookups.
    qel::startup::RegisterReportWindows();
    qel::startup::RegisterStepReportWindows();
    qel::startup::RegisterAdminWindows();
    qel::startup::RegisterInitImpWindows();
    qel::startup::RegisterIniEnabledWindows();
    qel::startup::RegisterClassReportWindows();
    qel::startup::RegisterRelationDialog();
    qel::startup::RegisterPopConditionDialog();
    qel::startup::RegisterReportHelpDialog();
    qel::startup::RegisterYbWindows();
    qel::startup::RegisterMultipleViewWindows();
    qel::startup::RegisterUserToUseWindows();
    qel::startup::RegisterCliReceiptjzWindows();
    return true;
}();
} // namespace

TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // The exported lookup hands the request to the module's window table, and FindForm ignores
    // iType. When the id has no row, or its window is not registered, the result is null and
    // isFind is false, so the host goes on to the next module.
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

QEL_MODULE_EXPORTS;
