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
    RegisterWindow(QStringLiteral("TfWardView"), [] { return new TfWardView; });
    RegisterWindow(QStringLiteral("TfBedView"), [] { return new TfBedView; });
    RegisterWindow(QStringLiteral("TfBedLevelView"), [] { return new TfBedLevelView; });
    RegisterDialog(QStringLiteral("TfBedsChanges"),
                   [](QWidget *owner) { return new TfBedsChanges(owner); });
    RegisterDialog(QStringLiteral("TfNursingChanges"),
                   [](QWidget *owner) { return new TfNursingChanges(owner); });
    RegisterDialog(QStringLiteral("TfApplyLeavHospital"),
                   [](QWidget *owner) { return new TfApplyLeavHospital(owner); });
    RegisterDialog(QStringLiteral("TfCancelOutHospital"),
                   [](QWidget *owner) { return new TfCancelOutHospital(owner); });
    RegisterDialog(QStringLiteral("TfRecallChanges"),
                   [](QWidget *owner) { return new TfRecallChanges(owner); });
    RegisterWindow(QStringLiteral("TfInOutHospitalView"), [] { return new TfInOutHospitalView; });
    RegisterInHospital();
}

} // namespace qel::inpatient
