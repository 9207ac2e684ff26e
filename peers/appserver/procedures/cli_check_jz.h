#pragma once
// The cashier settlement guard:
//   p_cli_CheckJz settlement id, kind, count [, mode] -> one row (type, err).
// Mode 0 (settle), the last statement of a settlement's transaction: type 0 when exactly
// `count` (above 0) rows of the kind carry the settlement id (kind 1 receipts of
// t_cli_receipt, 2 deposits and 3 member payments of t_cli_patient_payment with sflag 1 or
// 3); otherwise type 1 "结账数据已变化，请重新计算" (a row settled by another client, or added,
// since the rows were selected). Mode 1 (reverse), the first statement of a reversal's
// transaction: type 0 when the settlement row still exists with that kind and is its
// payer's latest of the kind (by jzDateTime, then id); otherwise type 1
// "请选择最后一次结账单进行反结账！". Inside a transaction a refusal also fails the call, so the
// transaction rolls back.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterCliCheckJz(ProcedureRegistry &registry);

} // namespace qel::appserver
