#include "modules/master/master_table.h"

#include "framework/module_entry/module_entry.h"
#include "framework/qel_form.h"

#include <QHash>

namespace qel::master
{
namespace
{

QHash<QString, TFormCreator> &creators()
{
    static QHash<QString, TFormCreator> table;
    return table;
}

struct TRow {
    quint32 id;
    TMasterWindow window;
};

constexpr TOpenKind Tab = TOpenKind::Tab;
constexpr TOpenKind Modal = TOpenKind::Modal;

// 39 ids, 38 classes: both patient ids open TfPatient.
constexpr TRow kRows[] = {
    {80101000, {"TfSupplierView", Tab}},
    {80102000, {"TfSigndeUnitView", Tab}},
    {80103000, {"TfFeeClassView", Tab}},
    {80104000, {"TfDeptView", Tab}},
    {80105000, {"TfDrugWhView", Tab}},
    {80106000, {"TfCommoditiesClassView", Tab}},
    {80107000, {"TfFrequencyView", Tab}},
    {80108000, {"TfUserView", Tab}},
    {80109000, {"TfCodeView", Tab}},
    {80110000, {"TfCommoditiesDictView", Tab}},
    {80111000, {"TfFeeView", Tab}},
    {80112000, {"TfRegFeeView", Tab}},
    {80113000, {"TfMarketingStrategy", Tab}},
    {80114000, {"TfPatientView", Tab}},
    {80114001, {"TfPatient", Tab}},
    {80114002, {"TfPatient", Tab}},
    {80114011, {"TfmCardAcount", Tab}},
    {80116000, {"TfPrivilegeView", Tab}},
    {80117000, {"TfListCodeView", Tab}},
    {80118000, {"TfDiagnosisView", Tab}},
    {80119000, {"TfPersonnelFilesView", Tab}},
    {80120000, {"TfVIPCardView", Tab}},
    {80121000, {"TfDrugDictView", Tab}},
    {80122000, {"TfConsumableView", Tab}},
    {80123000, {"TfDrugIncompatibilityView", Tab}},
    {80124000, {"TfDrugClassView", Tab}},
    {80125000, {"TfmOptlogView", Tab}},
    {80126000, {"TfSysSet", Modal}},
    {80127000, {"TfParam", Modal}},
    {80128000, {"TfPasswardSet", Modal}},
    {80130000, {"TfUnitsManagerView", Tab}},
    {80131000, {"TfInvoices", Tab}},
    {80132000, {"TfPhysicalCheckUpView", Tab}},
    {80133000, {"TfTacticsView", Tab}},
    {80134000, {"TfInvoiceView", Tab}},
    {80140000, {"TfMedicationView", Tab}},
    {80150000, {"TfMembersView", Tab}},
    {80180000, {"TfMessageTemplateView", Tab}},
    {80190000, {"TfShortMessageView", Tab}},
};

} // namespace

bool RegisterWindow(const QString &className, TFormCreator creator)
{
    if (creator)
        creators().insert(className, std::move(creator));
    else
        creators().remove(className);
    return true;
}

bool IsRegistered(const QString &className)
{
    return creators().contains(className);
}

TFormCreator RegisteredCreator(const QString &className)
{
    return creators().value(className);
}

TQelForm *CreateRegistered(const QString &className)
{
    const auto it = creators().constFind(className);
    return it == creators().cend() || !*it ? nullptr : (*it)();
}

std::optional<TMasterWindow> WindowFor(qint64 iPrivilegeID)
{
    const auto id = static_cast<quint32>(iPrivilegeID);
    for (const TRow &row : kRows)
        if (row.id == id)
            return row.window;
    return std::nullopt;
}

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    isFind = false;
    const std::optional<TMasterWindow> w = WindowFor(iPrivilegeID);
    if (!w)
        return nullptr;
    const auto it = creators().constFind(QLatin1String(w->className));
    if (it == creators().constEnd())
        return nullptr; // not built yet: the next module may know the id
    // The window gets the same 32-bit id the table compared.
    const qint64 id = static_cast<quint32>(iPrivilegeID);
    TQelForm *form = (*it)();
    if (w->kind == TOpenKind::Modal)
        return module::ShowDialog(form, sValue, id, isFind, true);
    isFind = true;
    return module::InitForm(form, sValue, id, isFind);
}

} // namespace qel::master
