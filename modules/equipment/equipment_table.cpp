#include "modules/equipment/equipment_table.h"

#include "framework/module_entry/module_entry.h"
#include "modules/equipment/dev_order_view.h"
#include "modules/equipment/dev_purch_view.h"
#include "modules/equipment/dev_view.h"
#include "modules/equipment/privilege_ids.h"

namespace ids = qel::equipment::ids;

namespace qel::equipment
{
namespace
{
constexpr auto kEqTab = qel::module::TOpenKind::Tab;
constexpr auto kEqNever = qel::module::TFindRule::Never;

const qel::module::TWindowRow kEquipmentRows[] = {
    {{ids::kDevMenu}, "TfDevView", "设备管理", kEqTab, kEqNever},
    {{ids::kPurchMenu}, "TfDevPurchView", "设备购增", kEqTab, kEqNever},
    {{ids::kTurnoverMenu}, "TfDevOrderView", "设备调配", kEqTab, kEqNever},
    {{ids::kRepairMenu}, "TfDevOrderView", "设备维修", kEqTab, kEqNever},
    {{ids::kScrapMenu}, "TfDevOrderView", "设备报废", kEqTab, kEqNever},
};

TOrderKind orderKind(qint64 id)
{
    if (id == ids::kRepairMenu)
        return TOrderKind::Repair;
    return id == ids::kScrapMenu ? TOrderKind::Scrap : TOrderKind::Turnover;
}
} // namespace

qel::module::TWindowRows WindowRows()
{
    return kEquipmentRows;
}

void RegisterEquipmentWindows()
{
    module::SetWindow(QStringLiteral("TfDevView"), [] { return new TfDevView(); });
    module::SetWindow(QStringLiteral("TfDevPurchView"), [] { return new TfDevPurchView(); });
    // One list class behind the three order ids: the id chooses the kind of order.
    module::SetWindowForId(QStringLiteral("TfDevOrderView"),
                           [](qint64 id) { return new TfDevOrderView(orderKind(id)); });
}

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    // The windows are part of this library: they are in the registry before any is asked for.
    static const bool registered = (RegisterEquipmentWindows(), true);
    (void)registered;
    return qel::module::FindForm(kEquipmentRows, sValue, isFind, iPrivilegeID);
}

} // namespace qel::equipment
