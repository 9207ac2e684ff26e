#pragma once
// The closing step of an outpatient charge, last in its transaction:
//   p_cli_Update_receipt receipt, operator, key -> (type, err)
// Completes the receipt (t_cli_receipt, id = receipt) from its rows: payamt the sum of its
// payment rows (t_cli_patient_payment whose code is the receipt id), detailamt the sum of
// its detail rows' realAmt (t_cli_recipe_detail whose qelID is the receipt id), rtstate 1.
// Refuses (type 1, so the transaction rolls back) a receipt id that is no integer, a
// receipt without a row, and one whose payment rows do not add up to its realAmount.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterCliReceiptUpdate(ProcedureRegistry &registry);

} // namespace qel::appserver
