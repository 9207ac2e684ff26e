// The nurse's cycle plan of an order group: picked in the plan list (privilege ids::kCyclePlanMenu)
// and written into every line of the group.

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "modules/inpatient/orders/cycleplan/tactics_view.h"
#include "modules/inpatient/orders/nurse/nurse_rules.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"

#include <memory>

namespace ids = qel::inpatient::ids;

using qel::inpatient::RowId;

// The execution list's skin-test press (nurse_skin_test.cpp).
void wireSkinTestPress(TfNurseView *view);

// OnCyclePlan is the hook that the order sheet's 周期 button calls, so setting it here links that
// button to the plan picker.
void TfNurseView::wirePlanAndSkinTestActions()
{
    OnCyclePlan = [this](int row) { SetAdviceTactics(row); };
    wireSkinTestPress(this);
}

void TfNurseView::SetAdviceTactics(int row)
{
    // The privilege value must be exactly 1; any other value leaves the plan untouched.
    if (GetQelParam()->getPrivilege(TfTacticsView::kPrivilegeID) != 1)
        return;
    auto list = std::make_unique<TfTacticsView>();
    list->initFm(TfTacticsView::kPickMode, QString(), int(TfTacticsView::kPrivilegeID));
    qel::baseforms::ShowModalDialog(list.get());
    // A plan is assigned only when the list was confirmed with a non-empty id.
    if (list->m_isOK && !list->m_sID.isEmpty())
        AssignCyclePlan(row, list->m_sID);
}

bool TfNurseView::AssignCyclePlan(int row, const QString &planId)
{
    // Both ids must pass RowId. A plan or line that is no id changes nothing and returns false.
    const auto plan = RowId(planId);
    const auto line = RowId(sgAdviceExe1->GetValue(QStringLiteral("advdtlid"), QStringLiteral("0"), row));
    if (!plan || !line)
        return false;
    const QString id = QString::number(*plan);
    sgAdviceExe1->SetValue(QStringLiteral("自动执行ID"), id, row);
    TStringList sql;
    // The plan goes to every line of the group on the same sheet, not only to the clicked row.
    sql.Add(QStringLiteral("update t_ihp_advice_detail  set tacticsid = ") + id +
            QStringLiteral(" where ") + qel::inpatient::LineGroupCondition(*line));
    const bool written = TransSQL(sql);
    TDM *dm = GetDM();
    // The plan's name is looked up afterwards for the 周期名 cell. If the lookup finds nothing, the
    // previous name stays.
    if (dm && OpenSQL(QStringLiteral("select name from t_ihp_advice_tactics where id = ") + id,
                      dm->qry1) &&
        !dm->qry1->IsEmpty())
        sgAdviceExe1->SetValue(QStringLiteral("周期名"), dm->getFieldByName(QStringLiteral("name")),
                               row);
    // The result reflects only the update's transaction, not the name lookup.
    return written;
}
