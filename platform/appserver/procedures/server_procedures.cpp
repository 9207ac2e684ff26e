#include "platform/appserver/procedures/server_procedures.h"

#include "platform/appserver/procedure_registry.h"

namespace qel::appserver
{

void RegisterServerProcedures(ProcedureRegistry &registry)
{
    // One line per unit, e.g. RegisterGenListCode(registry); features add theirs here.
    (void)registry;
}

} // namespace qel::appserver
