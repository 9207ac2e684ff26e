#include "modules/knowledge/knowledge_table.h"

#include "modules/knowledge/kb_sql.h"
#include "modules/knowledge/kb_tool.h"
#include "modules/knowledge/privilege_ids.h"

namespace qel::knowledge
{
namespace
{
const qel::module::TWindowRow kKnowledgeRows[] = {
    {{ids::kKbTool},
     "TfKbTool",
     "知识库",
     qel::module::TOpenKind::Tab,
     qel::module::TFindRule::Never},
};
} // namespace

qel::module::TWindowRows WindowRows()
{
    return kKnowledgeRows;
}

void RegisterKnowledgeWindows()
{
    module::SetWindow(QStringLiteral("TfKbTool"), [] { return new TfKbTool(); });
}

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    // The window is part of this library: it is in the registry before it is asked for.
    static const bool registered = (RegisterKnowledgeWindows(), true);
    (void)registered;
    return qel::module::FindForm(kKnowledgeRows, sValue, isFind, iPrivilegeID);
}

} // namespace qel::knowledge
