// QelInpatient: the module library of inpatient registration, orders and billing.

#include "framework/module_entry/module_entry.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/orders/doctor/doctor_windows.h"
#include "modules/inpatient/orders/nurse/nurse_windows.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/orders/print/print_windows.h"
#include "modules/inpatient/registration/registration_windows.h"
#include "modules/inpatient/orders/recipes/treaty_recipe_view.h"

TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // The windows' creators go into the table once, before the first window is asked for.
    static const bool registered = [] {
        qel::inpatient::RegisterRegistrationWindows();
        qel::inpatient::RegisterNurseWindows();
        qel::inpatient::RegisterDoctorWindows();
        qel::inpatient::RegisterOrderPrintWindows();
        qel::inpatient::RegisterBillingWindows();
        qel::inpatient::RegisterTreatyRecipeDialog();
        return true;
    }();
    (void)registered;
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

QEL_MODULE_EXPORTS;
