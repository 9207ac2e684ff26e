#pragma once
// The billing subsystem's windows and the dialogs it lends to other windows by class name.

namespace qel::inpatient
{

// Registers TfmRecipeInvalid, TfModifyDoc, the deposit TfDeposit, the scan-code payment
// TfThirdPartyPay, the re-pricing TfRetryPrice and the discount editor TfDiscountView as
// dialogs (qel::module::SetLentDialog) and the charge entry window TfPricingmanagement (80410000).
void RegisterBillingWindows();

} // namespace qel::inpatient
