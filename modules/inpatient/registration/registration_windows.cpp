#include "modules/inpatient/registration/registration_windows.h"

#include "modules/inpatient/registration/form_table.h"
#include "modules/inpatient/registration/bed_level_view.h"
#include "modules/inpatient/registration/bed_view.h"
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
    RegisterWindow(QStringLiteral("TfInOutHospitalView"), [] { return new TfInOutHospitalView; });
    RegisterInHospital();
}

} // namespace qel::inpatient
