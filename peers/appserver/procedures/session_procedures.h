#pragma once
// Procedures the session object calls at login and for document numbers:
//   p_sys_getBasicParam opterId, sysCode, key -> rows (name, Value): "Param_" + code of
//     every system parameter (code class 2) with "I:" + value, and "pri_" + privilege id
//     of the user's role with "rf:" + its reading flag.
//   p_genListCode ruleId, opterId [, 0] -> one row (code): the next number of the rule of
//     t_sys_ListCode: its prefix (value), today in its date format (format), the
//     operator's short code when userjm is 1, and the sequence of t_sys_listcode_seqno
//     with length digits, restarted when the period of its reset type (loop: 1 day,
//     2 month, 3 year, else never) has changed since the last reset. "Now" is the
//     process clock (Now()), so tests can fix it. A third argument 0 shows the next
//     number without taking it.
//   p_cli_TakeReceiptCode receiptId, ruleId, opterId -> one row (code): takes the rule's
//     next number as p_genListCode does and writes it as rtcode of that t_cli_receipt row,
//     inside the caller's transaction, so a rollback gives the number back; refuses a
//     receipt id that is no number or names no receipt.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterSessionProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
