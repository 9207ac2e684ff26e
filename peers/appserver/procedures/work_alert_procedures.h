#pragma once
// The work reminders of a user:
//   p_sys_alert type, deptId, opterId, key -> rows (title, content, alertTime, level) of
//     T_Sys_WorkAlert that are open (state 0) and meant for the department (0: every
//     department) and the user (0: every user), most urgent first.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterWorkAlertProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
