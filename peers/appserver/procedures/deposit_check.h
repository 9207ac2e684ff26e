#pragma once
// The deposit check, run by the deposit dialog before it asks for money and again as the
// first statement of the deposit's transaction:
//   p_Ihp_CheckDeposit inid, total, direction [, opterid, key] -> one row (type, err):
//   type 0 when the stay is waiting for a bed or in bed (state 0 or 1) and, for a refund
//   (direction 1), the total is covered by the stay's usable deposit (useamt); otherwise
//   type 1 with why. Inside a transaction the refusal also fails the call, so the
//   transaction rolls back: two cashiers cannot pay back the same money, and a stay settled
//   since the dialog's check takes no deposit.
// The scan-code rows' guard of a receipt's pay-type change, before its delete and after its
// inserts:
//   p_Ihp_ScanPayRowsGuard code, 'id:payflag:amount,...' -> type 0 when the receipt's rows
//   (sflag 1) paid by WeChat Pay or Alipay (payflag 101, 102) are exactly those listed;
//   otherwise type 1 "扫码支付的付款方式和金额不能修改". That money is held at the payment
//   service and goes back through it: no rewrite may change its kind or amount.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterDepositCheck(ProcedureRegistry &registry);

} // namespace qel::appserver
