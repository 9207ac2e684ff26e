#pragma once
// The dispensary's procedures on charge lines (T_Ihp_Advice_Exe). Status rows (type, err);
// a refusal returns its row and an error, so a surrounding transaction rolls back.
//
//   P_Ihp_OutStock_tlcode 'advexeid[,...]', type, dwhid, opterId, key, listKey
//     dispenses as P_Ihp_OutStock under `key` and files the dispensing document under the
//     consolidated list `listKey` (its code); refuses as P_Ihp_OutStock does.
//   p_Ihp_CkDrugReturn advexeid
//     type 0 when a dispensed drug line of the document still has a quantity to go back to
//     stock (refunded or applied for, less what went back already); else a refusal.
//   P_Ihp_ReturnStock key [, opterId, newKey]
//     books the return document `key` (its t_cli_clin_outstock_record rows of type 1)
//     against the charge lines: each line's drugreturnqt grows by the pack quantity
//     returned, refusing one that would pass what was returned on the line (-returnqt,
//     applied for or refunded) or its quantity: two returns of one box cannot both pass.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterDispensaryProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
