#pragma once
// The deposit check, run by the deposit dialog before it asks for money and again as the
// first statement of the deposit's transaction:
//   p_Ihp_CheckDeposit inid, total, direction [, opterid, key] -> one row (type, err):
//   type 0 when the stay is waiting for a bed or in bed (state 0 or 1) and, for a refund
//   (direction 1), the total is covered by the stay's usable deposit (useamt); otherwise
//   type 1 with why. Inside a transaction the refusal also fails the call, so the
//   transaction rolls back: two cashiers cannot pay back the same money, and a stay settled
//   since the dialog's check takes no deposit.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterDepositCheck(ProcedureRegistry &registry);

} // namespace qel::appserver
