#include "modules/inpatient/orders/print/print_windows.h"

#include "modules/inpatient/orders/print/ihp_died_edit.h"
#include "modules/inpatient/orders/print/past_history_view.h"
#include "modules/inpatient/orders/print/print_advice.h"
#include "modules/inpatient/form_table.h"

namespace qel::inpatient
{
void RegisterOrderPrintWindows()
{
    RegisterWindow(QStringLiteral("TfPrintAdvice"), [] { return new TfPrintAdvice(); });
    RegisterWindow(QStringLiteral("TfIhpDiagnosisView"),
                   [] { return new TfIhpDiagnosisView(); });
    RegisterDialog(QStringLiteral("TfPrintAdvice"),
                   [](QWidget *owner) { return new TfPrintAdvice(owner); });
    RegisterDialog(QStringLiteral("TfPatientRecord"),
                   [](QWidget *owner) { return new TfPatientRecord(owner); });
    RegisterDialog(QStringLiteral("TfIhpDiedEdit"),
                   [](QWidget *owner) { return new TfIhpDiedEdit(owner); });
}
} // namespace qel::inpatient
