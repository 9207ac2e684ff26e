/*
 * Registers the billing subsystem with the module factory. Dialogs that other windows borrow by
 * class name go through SetLentDialog, stand-alone windows through SetWindow, and the larger
 * billing windows through their own Register functions. Each lambda builds a fresh instance on
 * every request, parented to the owner the caller passes in. Only the payment dialog is wrapped,
 * so that it also exposes the IIhpDialogFields interface.
 */
#include "modules/inpatient/billing/billing_windows.h"

#include "modules/inpatient/billing/arrearage.h"
#include "modules/inpatient/billing/auto_fee.h"
#include "modules/inpatient/billing/charge_entry.h"
#include "modules/inpatient/billing/check_out_hospital.h"
#include "modules/inpatient/billing/dispensary/dispensary_view.h"
#include "modules/inpatient/billing/deposit.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/billing/discount_dialog.h"
#include "modules/inpatient/billing/modify_doc.h"
#include "modules/inpatient/billing/out_hospital_balance.h"
#include "modules/inpatient/billing/prescription_list.h"
#include "modules/inpatient/billing/recipe_pickers.h"
#include "modules/inpatient/billing/recipe_invalid.h"
#include "modules/inpatient/billing/retry_price.h"
#include "modules/inpatient/billing/return_fee.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/inpatient/form_table.h"

namespace qel::inpatient
{

namespace
{
// The payment dialog with the field access its callers use by class name.
class TfThirdPartyPayLent : public TfThirdPartyPay, public IIhpDialogFields
{
public:
    // Builds the plain payment dialog; the wrapper adds no state of its own.
    explicit TfThirdPartyPayLent(QWidget *owner) : TfThirdPartyPay(owner) {}
    // Forwards to the dialog's own accessor, so a caller using the interface reads exactly what
    // the dialog holds.
    QString DialogValue(const QString &field) const override
    {
        return TfThirdPartyPay::DialogValue(field);
    }
    // Writes go straight to the dialog as well; the wrapper never keeps a second copy of a field.
    void SetDialogValue(const QString &field, const QString &value) override
    {
        TfThirdPartyPay::SetDialogValue(field, value);
    }
};
} // namespace

// Each class name is registered once here; a request for a name opens whatever its lambda builds.
void RegisterBillingWindows()
{
    qel::module::SetLentDialog(QStringLiteral("TfDeposit"),
                               [](QWidget *owner) { return new TfDeposit(owner); });
    // Registers the wrapper rather than TfThirdPartyPay itself, so a borrower that looks the
    // dialog up by this name also gets the field interface.
    qel::module::SetLentDialog(QStringLiteral("TfThirdPartyPay"),
                               [](QWidget *owner) { return new TfThirdPartyPayLent(owner); });
    qel::module::SetLentDialog(QStringLiteral("TfmRecipeInvalid"),
                               [](QWidget *owner) { return new TfmRecipeInvalid(owner); });
    qel::module::SetLentDialog(QStringLiteral("TfModifyDoc"),
                               [](QWidget *owner) { return new TfModifyDoc(owner); });
    RegisterChargeEntryWindow();
    qel::module::SetLentDialog(QStringLiteral("TfRetryPrice"),
                               [](QWidget *owner) { return new TfRetryPrice(owner); });
    qel::module::SetLentDialog(QStringLiteral("TfDiscountView"),
                               [](QWidget *owner) { return new TfIhpDiscountView(owner); });
    qel::module::SetWindow(QStringLiteral("TfDispensaryHospitalView"),
                           [] { return new TfDispensaryHospitalView(); });
    RegisterAutoFeeWindow();
    RegisterReturnFeeWindow();
    RegisterDepositViewWindow();
    RegisterArrearageWindow();
    RegisterPrescriptionListWindow();
    RegisterRecipePickers();
    qel::module::SetLentDialog(QStringLiteral("TfCheckOutHospital"), [](QWidget *owner) {
        // A new dialog, and a new hook on it, is made for each request, so the member-discount
        // loader is bound to that dialog alone.
        auto *d = new TfCheckOutHospital(owner);
        // A member's scheme applies (and is confirmed) as the lent dialog opens.
        d->OnMemberDiscount = [](TfCheckOutHospital *dialog) { dialog->LoadMemberDiscount(); };
        return d;
    });
    RegisterOutHospitalBalanceWindow();
}

} // namespace qel::inpatient
