#pragma once
// The merge of duplicate patient records:
//   p_cli_PatientMerge master, id list -> (type, err)
// With a list (ids separated by ","; each a whole number, the master itself skipped) it
// checks, inside the caller's transaction, that the master exists, that a master without
// a card takes no candidate with one, that master and candidates together have at most one
// stay that is not closed (states other than 4 and 5), that no candidate carries a card
// other than the master's that still holds money or points (it would be lost), and that a
// master whose card is void, lost or recalled takes no money; then every row of every table
// with a "patientid" column moves from the candidates to the master (of T_Bas_Card only the
// card each candidate's row carries), one T_Cli_Patient_Merge row per candidate keeps what
// was merged, and the candidates' rows are removed. Candidates without a card ("" or " ")
// leave their cash and gift to the master: onto the master's card row too when he has one
// (with a journal row per amount, type 0, pay flag "3" for cash and "9" for gift), and onto
// every patient row carrying his number unless that card is of class "1". A candidate
// carrying the master's card leaves no money (his row mirrors the card). Every candidate's
// points go where the master's points live (the card row for classes other than "0").
// Money cells are read in their stored units (ten-thousandths for money columns). Without
// a list ("重算") it moves again whatever still points at the ids merged into the master
// before, and refuses a master that has no merge row.
// A refusal answers type 1 and the text and rolls the caller's transaction back.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterPatientMerge(ProcedureRegistry &registry);

} // namespace qel::appserver
