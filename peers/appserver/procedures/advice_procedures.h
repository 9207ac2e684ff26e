#pragma once
// The order procedures of the inpatient workstations. Each answers one status row (type,
// err) and changes all the lines it names or none: a refusal (type 1) returns its row and
// an error, so a surrounding transaction rolls back.
//
//   P_Ihp_DocNur_Advice lines, op, opterId, key [, batch]
//     lines: a quoted list of order line ids ('1,2,3'), or the unquoted optseqid of a batch
//     staged in T_ihp_temp_listID (idtype 0 order lines, 1 charge lines). States moved:
//       5 submit          0 -> 7
//       0 check           7 -> 1, and 0 -> 1 unless flow parameter 3 is 0
//       8 revoke check    1 -> 0, while none of the lines has a charge line in state 0 or 1
//       4 pending stop    1 -> 6
//       3 stop            any but 2 and 5 (and 1 when flow parameter 2 is 0) -> 5
//       7 revoke stop     5, 6 -> 1
//       6 back to doctor  7 -> 0
//       2 execute         exactly the batch's charge lines (idtype 1) 0 -> 1, charged
//                         now by opterId; each must come from one of the batch's order
//                         lines (idtype 0). A charge line no longer in state 0, an order
//                         line stopped for good (5) or voided (8), or a stay no longer in
//                         hospital (the stay guard p_Ihp_StayGuard) refuses them all
//     A line in another state, an unknown line, an empty batch or an id that is no
//     integer refuses the whole call.
//   P_Ihp_DocNDelete_AdviceCheckDone 'lines'
//     deletes the listed draft lines (state 0) and the sheets they leave empty; a line in
//     another state refuses.
//   P_Ihp_AdviceEditGuard sheetId
//     the modification lock inside the writer's transaction, ahead of the statements that
//     rewrite a sheet's lines: refuses "该医嘱单已提交,无法再修改" while a line of the sheet
//     is in a state other than 0 and 4.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterAdviceProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
