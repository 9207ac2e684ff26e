// QelEquipment: the module library of equipment management.

#include "framework/module_entry/module_entry.h"
#include "modules/equipment/equipment_table.h"

TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::equipment::FindForm(sValue, iType, isFind, iPrivilegeID);
}

QEL_MODULE_EXPORTS;
