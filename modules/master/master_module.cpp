// QelMaster: the module library of master data (dictionaries) and of people, cards and
// settings.

#include "framework/module_entry/module_entry.h"
#include "modules/inpatient/orders/cycleplan/tactics_view.h"
#include "modules/master/master_table.h"
#include "modules/master/master_windows.h"

namespace
{
// The window makers take their places in the registry when the library is loaded.
[[maybe_unused]] const bool g_registered = [] {
    qel::master::RegisterDictionaryWindows();
    qel::master::RegisterSettingsWindows();
    qel::master::RegisterUserWindows();
    qel::master::RegisterPatientWindows();
    // The cycle-plan list of qelcycleplan answers the table's execution-strategy row.
    qel::module::SetWindow(QStringLiteral("TfTacticsView"), [] { return new TfTacticsView; });
    return true;
}();
} // namespace

TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::master::FindForm(sValue, iType, isFind, iPrivilegeID);
}

QEL_MODULE_EXPORTS;
