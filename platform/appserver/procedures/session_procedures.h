#pragma once
// Procedures the session object calls at login and for document numbers:
//   p_sys_getBasicParam opterId, sysCode, key -> rows (name, Value): "Param_" + code of
//     every system parameter (code class 2) with "I:" + value, and "pri_" + privilege id
//     of the user's role with "rf:" + its reading flag.
//   p_genListCode appCode, opterId [, 0] -> one row (code): prefix + yyyymmdd + serial of
//     the application's rule in t_sys_ListCode, counted per day. A third argument 0
//     shows the next number without taking it.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterSessionProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
