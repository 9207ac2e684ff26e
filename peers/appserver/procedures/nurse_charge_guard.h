#pragma once
// The guard of the nurse's route charges, the first statement of the group's void in the
// charge dialog's save and in "删除计价项目":
//   p_Ihp_NurChargeGuard groupno -> one row (type, err): type 0 while every charge line of
//   the group's nurse charge lines (order lines with ischarged 1 and seqno 999 not voided,
//   state 5) is unexecuted (state 0) or void (state 2); otherwise type 1 and a refusal
//   ("计价项目已执行，不能重新计价，请刷新后再试"), so the transaction rolls back and no
//   executed charge is left beside new ones. A group number that is no integer refuses.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterNurseChargeGuard(ProcedureRegistry &registry);

} // namespace qel::appserver
