#include "modules/inpatient/billing/billing_windows.h"

#include "modules/inpatient/billing/charge_entry.h"
#include "modules/inpatient/billing/discount_dialog.h"
#include "modules/inpatient/billing/modify_doc.h"
#include "modules/inpatient/billing/recipe_invalid.h"
#include "modules/inpatient/billing/retry_price.h"
#include "modules/inpatient/registration/form_table.h"

namespace qel::inpatient
{

void RegisterBillingWindows()
{
    RegisterDialog(QStringLiteral("TfmRecipeInvalid"),
                   [](QWidget *owner) { return new TfmRecipeInvalid(owner); });
    RegisterDialog(QStringLiteral("TfModifyDoc"),
                   [](QWidget *owner) { return new TfModifyDoc(owner); });
    RegisterChargeEntryWindow();
    RegisterDialog(QStringLiteral("TfRetryPrice"),
                   [](QWidget *owner) { return new TfRetryPrice(owner); });
    RegisterDialog(QStringLiteral("TfDiscountView"),
                   [](QWidget *owner) { return new TfIhpDiscountView(owner); });
}

} // namespace qel::inpatient
