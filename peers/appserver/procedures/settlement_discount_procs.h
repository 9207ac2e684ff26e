#pragma once
// Units of a stay's discounts and of the settlement list:
//
//   p_Ihp_ChargeLinesGuard inid, count, total -> one row (type, err): the guard of a
//   discount or re-pricing transaction. Refuses (the transaction rolls back) unless the
//   stay's charged lines (T_Ihp_Advice_Exe, state 1) are still `count` lines whose full
//   amounts (rtamt) total `total`: a line re-priced, returned or charged since the window
//   loaded them wins.
//
//   p_Ihp_Discount inid, mode [, opterid, key] -> one row (type, err): recomputes the stay's
//   discount total (T_Ihp_Inhospital.disamt = the charged lines' rtamt - realamt) and its
//   account (as p_Ihp_setAccount); refuses a stay that is not in bed or waiting (1 or 2).
//
//   p_Ihp_CheckYBBalance_Dis inid [, opterid, key] -> one row: type 1 for a stay whose
//   insurer has settled it (t_yb_result, flag 1, state 3): its amounts are fixed.
//
//   p_Ihp_CancelOutGuard inid, opterid -> one row: the guard of cancelling a discharge
//   settlement. With flow parameter 10 (code class 36) at 0 only the operator of the stay's
//   last valid settlement or a user of role 1 may cancel it; otherwise a refusal
//   naming that operator. Without a valid settlement it passes: the cancel's own guards
//   refuse.
//
//   dbo.f_Division(a, b) -> a / b, 0 for a zero or missing divisor.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterSettlementDiscountProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
