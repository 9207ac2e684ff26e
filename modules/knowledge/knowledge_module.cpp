// QelKnowledge: the module library of the knowledge base.

#include "framework/module_entry/module_entry.h"
#include "modules/knowledge/knowledge_table.h"

TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::knowledge::FindForm(sValue, iType, isFind, iPrivilegeID);
}

QEL_MODULE_EXPORTS;
