// The window makers of qelmaster_dictionaries (dictionaries/, logs/, invoices/).

#include "framework/module_entry/window_registry.h"
#include "modules/master/dictionaries/code_view.h"
#include "modules/master/dictionaries/commodities_class.h"
#include "modules/master/dictionaries/consumable_view.h"
#include "modules/master/dictionaries/dept_view.h"
#include "modules/master/dictionaries/diagnosis_view.h"
#include "modules/master/dictionaries/drug_class.h"
#include "modules/master/dictionaries/drug_dict_view.h"
#include "modules/master/dictionaries/drug_incompatibility_view.h"
#include "modules/master/dictionaries/fee_class.h"
#include "modules/master/dictionaries/fee_view.h"
#include "modules/master/dictionaries/frequency_view.h"
#include "modules/master/dictionaries/list_code_view.h"
#include "modules/master/dictionaries/medication_view.h"
#include "modules/master/dictionaries/member_type_view.h"
#include "modules/master/dictionaries/reg_fee_view.h"
#include "modules/master/dictionaries/signed_unit_view.h"
#include "modules/master/dictionaries/supplier_view.h"
#include "modules/master/dictionaries/units_view.h"
#include "modules/master/dictionaries/warehouse_view.h"
#include "modules/master/invoices/invoice_batches.h"
#include "modules/master/invoices/invoice_layout.h"
#include "modules/master/logs/message_template.h"
#include "modules/master/logs/optlog_view.h"
#include "modules/master/logs/short_message_view.h"
#include "modules/master/master_windows.h"

namespace qel::master
{

// Ties each window class name to a maker lambda. The makers capture nothing and build a new window
// with no parent on each call, so whoever asks for a window by name owns the window it gets and
// must free it. The drug dialog's quick add, for one, holds it in a unique_ptr that frees it when
// the handler returns. Adding a window to the module means adding one line here with its key.
void RegisterDictionaryWindows()
{
    using qel::module::SetWindow;
    // Key and class name match letter for letter in every entry, but only the string is looked up,
    // so a caller must pass the key exactly as written, including its spelling.
    SetWindow(QStringLiteral("TfSupplierView"), [] { return new TfSupplierView; });
    SetWindow(QStringLiteral("TfSigndeUnitView"), [] { return new TfSigndeUnitView; });
    SetWindow(QStringLiteral("TfFeeClassView"), [] { return new TfFeeClassView; });
    SetWindow(QStringLiteral("TfDeptView"), [] { return new TfDeptView; });
    SetWindow(QStringLiteral("TfDrugWhView"), [] { return new TfDrugWhView; });
    SetWindow(QStringLiteral("TfCommoditiesClassView"), [] { return new TfCommoditiesClassView; });
    SetWindow(QStringLiteral("TfFrequencyView"), [] { return new TfFrequencyView; });
    SetWindow(QStringLiteral("TfCodeView"), [] { return new TfCodeView; });
    SetWindow(QStringLiteral("TfCommoditiesDictView"), [] { return new TfCommoditiesDictView; });
    SetWindow(QStringLiteral("TfFeeView"), [] { return new TfFeeView; });
    SetWindow(QStringLiteral("TfRegFeeView"), [] { return new TfRegFeeView; });
    SetWindow(QStringLiteral("TfMarketingStrategy"), [] { return new TfMarketingStrategy; });
    SetWindow(QStringLiteral("TfListCodeView"), [] { return new TfListCodeView; });
    SetWindow(QStringLiteral("TfDiagnosisView"), [] { return new TfDiagnosisView; });
    SetWindow(QStringLiteral("TfDrugDictView"), [] { return new TfDrugDictView; });
    SetWindow(QStringLiteral("TfConsumableView"), [] { return new TfConsumableView; });
    SetWindow(QStringLiteral("TfDrugIncompatibilityView"),
              [] { return new TfDrugIncompatibilityView; });
    SetWindow(QStringLiteral("TfDrugClassView"), [] { return new TfDrugClassView; });
    SetWindow(QStringLiteral("TfmOptlogView"), [] { return new TfmOptlogView; });
    SetWindow(QStringLiteral("TfUnitsManagerView"), [] { return new TfUnitsManagerView; });
    SetWindow(QStringLiteral("TfInvoices"), [] { return new TfInvoices; });
    SetWindow(QStringLiteral("TfInvoiceView"), [] { return new TfInvoiceView; });
    SetWindow(QStringLiteral("TfMedicationView"), [] { return new TfMedicationView; });
    SetWindow(QStringLiteral("TfMessageTemplateView"), [] { return new TfMessageTemplateView; });
    SetWindow(QStringLiteral("TfShortMessageView"), [] { return new TfShortMessageView; });
    // Lent to the fee item dialog and the warehouse dialog for their class quick adds.
    SetWindow(QStringLiteral("TfFeeClass"), [] { return new TfFeeClass; });
    // The drug dialog's "+" buttons ask for "TfCommoditiesClass" and "TfFeeClass" by exactly these
    // strings and cast the result to TfInputBase. If either key is renamed, that caller must
    // change with it. A class registered under these keys that is not a TfInputBase makes those
    // buttons show "该窗口不可用" instead of a dialog.
    SetWindow(QStringLiteral("TfCommoditiesClass"), [] { return new TfCommoditiesClass; });
}

} // namespace qel::master
