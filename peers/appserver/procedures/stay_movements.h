#pragma once
// Units of the movements of a stay (bed and nursing changes, discharge application, cancel
// and recall):
//
//   p_Ihp_RowsGuard rows, text -> one row (type, err): the affected-row check inside a
//   transaction. Type 0 when the statement just before it in the same transaction changed
//   exactly `rows` rows; otherwise a refusal with `text` (type 1), so the transaction rolls
//   back. The statement before it must be a plain insert, update or delete: a state-checked
//   write such as "update T_Ihp_Bed set state=1, inid=7 where id=3 and state=0".
//
//   p_Ihp_CheckOutHospital inid, mode [, opterid, key] -> one row (type, err), writes
//   nothing: mode 0 (before a discharge application) type 0 for a stay waiting for a bed or
//   in bed (state 0 or 1); mode 1 (before a recall) type 0 for a stay whose discharge is
//   applied (state 2); otherwise type 1 and why. Mode 0 also refuses a stay with return
//   lines not yet confirmed (ownerid <> 0, state 0), mode 1 one with a valid discharge
//   settlement. Not a guard: the writes that follow carry
//   their own state checks.
//
//   p_Ihp_setAccount inid -> no rows: recomputes the stay's account in T_Ihp_Inhospital:
//   inamt the sum of its payments (t_cli_patient_payment, sflag 1), feeamt the sum of its
//   charged lines (T_Ihp_Advice_Exe, state 1, realamt; 0 while the table does not exist),
//   useamt = inamt - feeamt. inid 0 does so for every stay in hospital (states 0 to 3).
//   Runs inside the caller's transaction.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterStayMovements(ProcedureRegistry &registry);

} // namespace qel::appserver
