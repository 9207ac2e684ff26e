#pragma once
// The server's daily tasks and the automatic inpatient charging switch the hospital-wide
// settings write:
//   p_AddTask @taskname, @sql, @time   stores or replaces the named daily task of
//                                      T_Sys_Task (time: six digits, HHmmss)
//   P_Ihp_isAutoFee flag               0 charging on, 1 off, kept in T_Sys_Switch
//                                      ("IhpAutoFee")
//   P_Ihp_AutoExeAdvice                records its run in T_Sys_Task_Run
// A task name that is empty or a time that is no time of day is refused, so a surrounding
// transaction rolls back. The stand-in server keeps the tasks; it does not run them.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterAutoTasks(ProcedureRegistry &registry);

} // namespace qel::appserver
