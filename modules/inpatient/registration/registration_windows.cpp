#include "modules/inpatient/registration/registration_windows.h"

#include "modules/inpatient/registration/form_table.h"
#include "modules/inpatient/registration/bed_change.h"
#include "modules/inpatient/registration/bed_level_view.h"
#include "modules/inpatient/registration/bed_view.h"
#include "modules/inpatient/registration/nursing_change.h"
#include "modules/inpatient/registration/ward_view.h"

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
}

} // namespace qel::inpatient
