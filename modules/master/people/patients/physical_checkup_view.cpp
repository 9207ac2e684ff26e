/*
 * List window for check-up rows: the filter base's paged list plus a date range row whose from and
 * to edits feed the query as sdate and edate. SetCondition captures both texts when the condition
 * is built, and ListValueParams hands back the same pairs. Add and modify open TfPhysicalCheckUp
 * through the shared record helpers. Export, print, refresh and column actions carry this window's
 * own right ids.
 */
#include "modules/master/people/patients/physical_checkup_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "framework/dm.h"
#include "modules/master/people/patients/date_filter.h"
#include "modules/master/people/patients/physical_checkup.h"
#include "modules/master/privilege_ids.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"

#include <QHBoxLayout>
#include <QLabel>

namespace rights = qel::master::rights;

TfPhysicalCheckUpView::TfPhysicalCheckUpView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fPhysicalCheckUpView"));
    setWindowTitle(QStringLiteral("体检录入"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("T_Cli_PhysicalCheckUp");
    m_sInitAppName = QStringLiteral("fPhysicalCheckUp");
    m_sPrintAppName = QStringLiteral("fPhysicalCheckUpPrint");
    bteSearch->setPlaceholderText(QStringLiteral("体检单号、姓名、拼音、卡号"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    // The date widgets sit in an extra filter row: dtDR holds the presets, while dtSDate and
    // dtEDate are the bounds the query reads.
    QHBoxLayout *row = qel::master::AddFilterRow(this);
    const qel::people::TDateFilter dates =
        qel::people::AddDateFilter(row, QStringLiteral("时间："));
    dtDR = dates.range;
    dtSDate = dates.from;
    dtEDate = dates.to;
    row->addStretch(1);

    qel::master::SetUpListBar(this, kMenuID, {});
    // This window's rights differ from the usual + 5 ... + 8.
    SetComponentTag(ac_Export, rights::kCheckUpExportPrint);
    // All three print actions share the export and print right.
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, rights::kCheckUpExportPrint);
    SetComponentTag(act_Refresh, rights::kCheckUpRefresh);
    SetComponentTag(ac_ShowCol, rights::kCheckUpShowCol);
    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };

    // A preset sets both times and queries.
    dtDR->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) {
        dtSDate->setDateTime(dtDR->QelFromDate());
        dtEDate->setDateTime(dtDR->QelToDate());
        if (isVisible())
            bteSearchQelDelayChange();
    };
    FormCreate();
}

// Calls the base first, then rebuilds m_params from the current bounds. ListValueParams therefore
// reports the values as of the last SetCondition call, not the live edits.
void TfPhysicalCheckUpView::SetCondition()
{
    TfFilterBase::SetCondition();
    const auto text = qel::people::DateFilterText;
    m_params = {{QStringLiteral("sdate"), text(dtSDate)}, {QStringLiteral("edate"), text(dtEDate)}};
}

QList<QPair<QString, QString>> TfPhysicalCheckUpView::ListValueParams() const
{
    return m_params;
}

void TfPhysicalCheckUpView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfPhysicalCheckUp>(this);
}

void TfPhysicalCheckUpView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfPhysicalCheckUp>(this, QStringLiteral("请选择体检记录"));
}
