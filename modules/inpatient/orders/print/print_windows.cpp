/*
 * Registers the order-print windows and the dialogs lent to other modules. TfPrintAdvice and the
 * diagnosis view are window factories built without a parent; TfPrintAdvice, TfPatientRecord and
 * TfIhpDiedEdit are lent dialogs parented to the borrowing widget, so TfPrintAdvice is registered
 * both ways.
 */
#include "modules/inpatient/orders/print/print_windows.h"

#include "modules/inpatient/orders/print/ihp_died_edit.h"
#include "modules/inpatient/orders/print/past_history_view.h"
#include "modules/inpatient/orders/print/print_advice.h"
#include "modules/inpatient/form_table.h"

namespace qel::inpatient
{
void RegisterOrderPrintWindows()
{
    qel::module::SetWindow(QStringLiteral("TfPrintAdvice"), [] { return new TfPrintAdvice(); });
    qel::module::SetWindow(QStringLiteral("TfIhpDiagnosisView"),
                           [] { return new TfIhpDiagnosisView(); });
    qel::module::SetLentDialog(QStringLiteral("TfPrintAdvice"),
                               [](QWidget *owner) { return new TfPrintAdvice(owner); });
    qel::module::SetLentDialog(QStringLiteral("TfPatientRecord"),
                               [](QWidget *owner) { return new TfPatientRecord(owner); });
    qel::module::SetLentDialog(QStringLiteral("TfIhpDiedEdit"),
                               [](QWidget *owner) { return new TfIhpDiedEdit(owner); });
}
} // namespace qel::inpatient
