// The module-entry layer asks its module for windows by privilege id; QelStartup's report and
// kbm test programs answer from the module's window table, as the module does.
#include "framework/module_entry/module_entry.h"
#include "modules/startup/startup_table.h"

TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}
