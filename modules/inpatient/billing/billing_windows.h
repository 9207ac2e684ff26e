#pragma once
// The billing subsystem's windows and the dialogs it lends to other windows by class name.

namespace qel::inpatient
{

// Registers TfmRecipeInvalid, TfModifyDoc, the deposit TfDeposit and the scan-code payment
// TfThirdPartyPay as dialogs (RegisterDialog) and the charge entry window
// TfPricingmanagement (80410000).
void RegisterBillingWindows();

} // namespace qel::inpatient
