#pragma once
// Fee-return correction and daily-fee procedures of inpatient billing. Both answer status
// rows (type, err); a refusal (type 1) returns its row and an error so a surrounding
// transaction rolls back.
//
//   P_Ihp_ChkAdvexeRturn advexeid [, opterId, key]
//     checks a saved return application against its owner lines: it has lines, each owner
//     is a charged line (state 1, not itself a return line) of the same stay, and no owner
//     is returned beyond its quantity (qt + returnqt below zero).
//   P_Ihp_AutoFee inid, 'yyyy-MM-dd' [, opterId, key]
//     charges one stay's daily fees for one day: a head marked with the day (autofeedate)
//     and one line per fee item of the bed's grade and one for the stay's nursing grade
//     (its fee item, unless the bed's grade carries it), charged through
//     P_Ihp_Audit_InRecipe under the document `key`, then kept as a daily-fee head
//     (sflag 3, ischarged 1). Refuses a stay not in bed, a text that is no date, a day
//     outside the stay (before the admission day or after today), a stay without daily
//     fees and a day already charged for the stay (a head of that day with charged lines;
//     a voided one does not count).

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterDailyFeeProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
