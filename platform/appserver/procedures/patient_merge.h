#pragma once
// The merge of duplicate patient records:
//   p_cli_PatientMerge master, id list -> (type, err)
// With a list (ids separated by ","; each a whole number, the master itself skipped) it
// checks, inside the caller's transaction, that the master exists, that a master without
// a card takes no candidate with one, that master and candidates together have at most one
// stay that is not closed (states other than 4 and 5), and that no candidate holds a
// balance on a card other than the master's (it would be lost); then every row of every
// table with a "patientid" column moves from the candidates to the master, a candidate
// without a card (or on another, empty one) leaves its balances and points to the master,
// one T_Cli_Patient_Merge row per candidate keeps what was merged, and the candidates'
// rows are removed. Without a list ("重算") it moves again whatever still points at the
// ids merged into the master before, and refuses a master that has no merge row.
// A refusal answers type 1 and the text and rolls the caller's transaction back.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterPatientMerge(ProcedureRegistry &registry);

} // namespace qel::appserver
