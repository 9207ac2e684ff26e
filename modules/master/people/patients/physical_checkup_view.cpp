#include "modules/master/people/patients/physical_checkup_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "framework/dm.h"
#include "modules/master/master_table.h"
#include "modules/master/people/patients/physical_checkup.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"

#include <QHBoxLayout>
#include <cmath>
#include <QLabel>

QEL_MASTER_WINDOW(TfPhysicalCheckUpView);

namespace
{
constexpr int kCheckUpViewLastWeek = 3; // "近一周" among the presets
}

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

    QHBoxLayout *row = qel::master::AddFilterRow(this);
    QWidget *panel = row->parentWidget();
    row->addWidget(new QLabel(QStringLiteral("时间："), panel));
    dtSDate = new TkivDateTimeEdit(panel);
    dtSDate->setObjectName(QStringLiteral("dtSDate"));
    dtEDate = new TkivDateTimeEdit(panel);
    dtEDate->setObjectName(QStringLiteral("dtEDate"));
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate}) {
        e->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setFixedWidth(170);
    }
    row->addWidget(dtSDate);
    row->addWidget(new QLabel(QStringLiteral("至"), panel));
    row->addWidget(dtEDate);
    dtDR = new TkivDateRange(panel);
    dtDR->setObjectName(QStringLiteral("dtDR"));
    dtDR->setFixedWidth(80);
    row->addWidget(dtDR);
    row->addStretch(1);

    qel::master::SetUpListBar(this, kMenuID, {});
    // This window's rights differ from the usual + 5 ... + 8.
    SetComponentTag(ac_Export, 80132004);
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, 80132004);
    SetComponentTag(act_Refresh, 80132005);
    SetComponentTag(ac_ShowCol, 80132006);
    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };

    // Opens on the last seven days; a preset sets both times and queries.
    // Seven days back from 00:00:00 to today at 23:59:59.
    const double today = std::floor(double(Now()));
    dtDR->setCurrentIndex(kCheckUpViewLastWeek);
    dtSDate->setDateTime(TDateTime(today - 7));
    dtEDate->setDateTime(TDateTime(today + 86399.0 / 86400.0));
    dtDR->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) {
        dtSDate->setDateTime(dtDR->QelFromDate());
        dtEDate->setDateTime(dtDR->QelToDate());
        if (isVisible())
            bteSearchQelDelayChange();
    };
    FormCreate();
}

void TfPhysicalCheckUpView::SetCondition()
{
    TfFilterBase::SetCondition();
    const auto text = [](const TkivDateTimeEdit *e) {
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), e->DateTime());
    };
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
