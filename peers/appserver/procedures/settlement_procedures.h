#pragma once
// Units of a stay's settlement:
//
//   p_Ihp_CheckBalance inid, time, kind [, opterid, key] -> one row (type, err), writes
//   nothing: kind 0 (period settlement) type 0 for a stay in bed (state 1), kind 1
//   (discharge settlement) for a stay in bed or waiting for discharge (state 1 or 2), and
//   only when `time` is after the stay's last valid settlement; otherwise type 1 and why.
//
//   p_Ihp_OutCheck time, inid -> one row (type, err): type 1 when the discharge time is
//   before the stay's last charge (T_Ihp_Advice_Exe, state 1, chargetime or opttime).
//
//   p_Ihp_BalanceGuard inid, lasttime -> one row (type, err): the settlement guard of a
//   transaction. Refuses (the transaction rolls back) unless the stay's last valid
//   settlement time (T_Ihp_Balance, state 0, "yyyy-mm-dd hh:mm:ss") is still `lasttime`,
//   empty meaning the stay had none: a settlement written since the window read it wins.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterSettlementProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
