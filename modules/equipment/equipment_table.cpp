#include "modules/equipment/equipment_table.h"

#include "framework/module_entry/module_entry.h"
#include "modules/equipment/dev_order_view.h"
#include "modules/equipment/dev_purch_view.h"
#include "modules/equipment/dev_view.h"

namespace qel::equipment
{

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    isFind = false;
    TQelForm *form = nullptr;
    if (iPrivilegeID == kDevViewID)
        form = new TfDevView();
    else if (iPrivilegeID == kDevPurchViewID)
        form = new TfDevPurchView();
    else if (iPrivilegeID == kDevTurnoverViewID)
        form = new TfDevOrderView(TOrderKind::Turnover);
    else if (iPrivilegeID == kDevRepairViewID)
        form = new TfDevOrderView(TOrderKind::Repair);
    else if (iPrivilegeID == kDevScrapViewID)
        form = new TfDevOrderView(TOrderKind::Scrap);
    if (!form)
        return nullptr;
    // A refusing window is freed; isFind stays false whatever it says.
    TQelForm *made = qel::module::InitForm(form, sValue, iPrivilegeID, isFind);
    isFind = false;
    return made;
}

} // namespace qel::equipment
