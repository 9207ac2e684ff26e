#pragma once
// The stay guard of inpatient writes, the first statement of a transaction that may only
// run while a stay is still in an allowed state (a deposit, a settlement, a fee return or a
// price change checked by its window a moment before):
//   p_Ihp_StayGuard inid, allowed -> one row (type, err): type 0 when the stay is in bed
//   (state 1) or, for an allowed state other than -1, in that state; otherwise type 1 and a
//   refusal with the window's own text, so the surrounding transaction rolls back:
//   "病人住院ID为空，无法继续" (no stay id), "病人已经不是在院状态，无法继续" (allowed -1),
//   "请确认该病人是否已经出院" (any other allowed state; also a stay that does not exist).
// The server takes its write lock when the transaction starts, so no other writer changes
// the stay between this check and the writes after it.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterStayGuard(ProcedureRegistry &registry);

} // namespace qel::appserver
