#include "modules/inpatient/orders/nurse/nurse_windows.h"

#include "modules/inpatient/orders/nurse/ihp_tactics_view.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/orders/nurse/skin_test_enter.h"
#include "modules/inpatient/form_table.h"

namespace qel::inpatient
{

void RegisterNurseWindows()
{
    RegisterWindow(QStringLiteral("TfNurseView"), [] { return new TfNurseView; });
    RegisterWindow(QStringLiteral("TfIhpTacticsView"), [] { return new TfIhpTacticsView; });
    RegisterDialog(QStringLiteral("TfmSkinTestEnter"),
                   [](QWidget *owner) { return new TfmSkinTestEnter(owner); });
}

} // namespace qel::inpatient
