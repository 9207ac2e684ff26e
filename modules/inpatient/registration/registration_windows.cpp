#include "modules/inpatient/registration/registration_windows.h"

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/apply_leave.h"
#include "modules/inpatient/registration/bed_change.h"
#include "modules/inpatient/registration/bed_level_view.h"
#include "modules/inpatient/registration/bed_view.h"
#include "modules/inpatient/registration/cancel_out.h"
#include "modules/inpatient/registration/nursing_change.h"
#include "modules/inpatient/registration/recall_change.h"
#include "modules/inpatient/registration/ward_view.h"
#include "modules/inpatient/registration/in_out_hospital_view.h"
#include "modules/inpatient/registration/in_hospital.h"

namespace qel::inpatient
{

void RegisterRegistrationWindows()
{
    qel::module::SetWindow(QStringLiteral("TfWardView"), [] { return new TfWardView; });
    qel::module::SetWindow(QStringLiteral("TfBedView"), [] { return new TfBedView; });
    qel::module::SetWindow(QStringLiteral("TfBedLevelView"), [] { return new TfBedLevelView; });
    qel::module::SetLentDialog(QStringLiteral("TfBedsChanges"),
                               [](QWidget *owner) { return new TfBedsChanges(owner); });
    qel::module::SetLentDialog(QStringLiteral("TfNursingChanges"),
                               [](QWidget *owner) { return new TfNursingChanges(owner); });
    qel::module::SetLentDialog(QStringLiteral("TfApplyLeavHospital"),
                               [](QWidget *owner) { return new TfApplyLeavHospital(owner); });
    qel::module::SetLentDialog(QStringLiteral("TfCancelOutHospital"),
                               [](QWidget *owner) { return new TfCancelOutHospital(owner); });
    qel::module::SetLentDialog(QStringLiteral("TfRecallChanges"),
                               [](QWidget *owner) { return new TfRecallChanges(owner); });
    qel::module::SetWindow(QStringLiteral("TfInOutHospitalView"),
                           [] { return new TfInOutHospitalView; });
    RegisterInHospital();
}

} // namespace qel::inpatient
