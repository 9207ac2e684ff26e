#include "modules/knowledge/knowledge_table.h"

#include "modules/knowledge/kb_sql.h"
#include "modules/knowledge/kb_tool.h"

namespace qel::knowledge
{

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    isFind = false;
    if (iPrivilegeID != kKbToolID)
        return nullptr;
    auto *form = new TfKbTool();
    form->initFm(0, sValue, int(iPrivilegeID));
    return form;
}

} // namespace qel::knowledge
