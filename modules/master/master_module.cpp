// QelMaster: the module library of master data (dictionaries) and of people, cards and
// settings.

#include "framework/module_entry/module_entry.h"
#include "modules/master/master_table.h"

TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::master::FindForm(sValue, iType, isFind, iPrivilegeID);
}

QEL_MODULE_EXPORTS;
