/*
 * Registers the doctor's workstation window by class name in the module's window factory, then
 * registers the sheet dialog.
 */
#include "modules/inpatient/orders/doctor/doctor_windows.h"

#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_sheet_save.h"
#include "modules/inpatient/form_table.h"

namespace qel::inpatient
{

void RegisterDoctorWindows()
{
    qel::module::SetWindow(QStringLiteral("TfIhpDocView"), [] { return new TfIhpDocView; });
    RegisterDoctorSheetDialog();
}

} // namespace qel::inpatient
