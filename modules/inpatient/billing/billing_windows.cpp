#include "modules/inpatient/billing/billing_windows.h"

#include "modules/inpatient/billing/charge_entry.h"
#include "modules/inpatient/billing/dispensary/dispensary_view.h"
#include "modules/inpatient/billing/modify_doc.h"
#include "modules/inpatient/billing/recipe_invalid.h"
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
    RegisterWindow(QStringLiteral("TfDispensaryHospitalView"),
                   [] { return new TfDispensaryHospitalView(); });
}

} // namespace qel::inpatient
