#pragma once
// The checks of cancelling an admission and of replacing a stay's newborns, both run inside
// the writer's transaction (the server holds its write lock from the transaction's start):
//   p_Ihp_CheckStopIhp inid, flag -> one row (type, err): type 0 for a stay waiting for a
//   bed (state 0) that has no charged order head (T_Ihp_Advice.ischarged) and no charge
//   line (T_Ihp_Advice_Exe, when the database has it); otherwise type 1 and the reason. A
//   stay already discharged or cancelled (state 4 or 5), or gone, refuses with
//   "数据有变动请刷新后再试"; an id that is no integer with "病人住院ID为空，无法继续".
//   The register runs it alone before the dialog opens and the dialog again first in its
//   transaction. flag is kept for callers; only 0 is used.
//   p_Ihp_BabyOrderGuard inid, keptIds -> type 0 unless a stored newborn of the stay whose
//   id is not in the comma-separated keptIds has order heads (T_Ihp_Advice.Babyid); then
//   type 1 "该婴儿已经有处方无法删除". The newborn save puts it ahead of its delete.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterStayStopProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
