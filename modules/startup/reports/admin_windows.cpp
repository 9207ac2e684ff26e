/*
 * Registers the reports module's administration windows by calling RegisterFormulaWindows,
 * RegisterMsgWindows, RegisterPriceWindows and RegisterPatientQueryWindows in that order.
 */
#include "modules/startup/reports/admin_windows.h"

#include "modules/startup/reports/formula_view.h"
#include "modules/startup/reports/msg_view.h"
#include "modules/startup/reports/pat_type_price.h"
#include "modules/startup/reports/patient_query.h"

namespace qel::startup
{
void RegisterAdminWindows()
{
    RegisterFormulaWindows();
    RegisterMsgWindows();
    RegisterPriceWindows();
    RegisterPatientQueryWindows();
}
} // namespace qel::startup
