/*
 * Registers the nurse workstation's two windows and one lent dialog with the module's factory,
 * each keyed by its class name; each lambda builds a new instance every time that key is asked
 * for.
 */
#include "modules/inpatient/orders/nurse/nurse_windows.h"

#include "modules/inpatient/orders/nurse/ihp_tactics_view.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/orders/nurse/skin_test_enter.h"
#include "modules/inpatient/form_table.h"

namespace qel::inpatient
{

void RegisterNurseWindows()
{
    qel::module::SetWindow(QStringLiteral("TfNurseView"), [] { return new TfNurseView; });
    qel::module::SetWindow(QStringLiteral("TfIhpTacticsView"), [] { return new TfIhpTacticsView; });
    qel::module::SetLentDialog(QStringLiteral("TfmSkinTestEnter"),
                               [](QWidget *owner) { return new TfmSkinTestEnter(owner); });
}

} // namespace qel::inpatient
