// QelEquipment: the module library of equipment management.

#include "framework/module_entry/module_entry.h"
#include "modules/equipment/dev_purch_dialog.h"
#include "modules/equipment/equipment_table.h"
#include "modules/master/people/staff_dialog.h"

namespace
{
// The asset dialog's keeper and buyer "+" add staff with the shared staff-record dialog.
[[maybe_unused]] const bool staffDialogInstalled = [] {
    qel::equipment::SetStaffDialogMaker([] { return new TfPersonnelFiles(); });
    return true;
}();
} // namespace

TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::equipment::FindForm(sValue, iType, isFind, iPrivilegeID);
}

QEL_MODULE_EXPORTS;
