/*
 * Builds the short-message list window on the filter base. The constructor hides the state tabs
 * and adds a filter row with a preset, two times and a type tree combo. It then tags the export,
 * print and column actions with their rights and adds the list buttons, all before FormCreate
 * runs. SetCondition hands the two times and the type to the base's query as conditions. A preset
 * only moves the times, while a change of type starts the delayed search at once.
 */
#include "modules/master/logs/short_message_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/skin/kiv_page_control.h"
#include "core/text/text_utils.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

namespace rights = qel::master::rights;

namespace
{
constexpr int kSmsQueueLastWeek = 3; // "近一周" among the presets
}

TfShortMessageView::TfShortMessageView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fShortMessageView"));
    setWindowTitle(QStringLiteral("短信发送"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("t_bas_ShortMessage");
    m_sInitAppName = QStringLiteral("fShortMessageView");
    m_sPrintAppName = QStringLiteral("fShortMessageViewPrint");
    bteSearch->setPlaceholderText(QStringLiteral("手机号、内容"));
    bteSearch->setToolTip(bteSearch->placeholderText());
    // Nothing here is switched: the state tabs and button go.
    TC->hide();
    qel::master::HideToolBarWidget(ToolBar2, btnstate);

    // Presets, the two times and the type on a row of their own.
    QHBoxLayout *row = qel::master::AddFilterRow(this);
    // The new row's parent widget is the parent of every editor and label added below, so Qt frees
    // them together with the filter panel.
    QWidget *panel = row->parentWidget();
    dtDR = new TkivDateRange(panel);
    dtDR->setObjectName(QStringLiteral("dtDR"));
    dtDR->setFixedWidth(80);
    row->addWidget(dtDR);
    row->addWidget(new QLabel(QStringLiteral("时间："), panel));
    dtSDate = new TkivDateTimeEdit(panel);
    dtSDate->setObjectName(QStringLiteral("dtSDate"));
    dtSDate->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    row->addWidget(dtSDate);
    row->addWidget(new QLabel(QStringLiteral("至"), panel));
    dtEDate = new TkivDateTimeEdit(panel);
    dtEDate->setObjectName(QStringLiteral("dtEDate"));
    dtEDate->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (TkivDateTimeEdit *edit : {dtSDate, dtEDate})
        edit->setFixedWidth(170);
    row->addWidget(dtEDate);
    trcmbType = new TkivTreeComboEdit(panel);
    trcmbType->setObjectName(QStringLiteral("trcmbType"));
    trcmbType->setQelLabelPosition(lpLeft);
    trcmbType->setQelCaption(QStringLiteral("类型："));
    trcmbType->setQelLabelVisible(true);
    trcmbType->setFixedWidth(140);
    TkivTreeView *types = trcmbType->QelTreeView();
    types->setQelIDName(QStringLiteral("id"));
    types->setQelParentName(QStringLiteral("pid"));
    types->setQelTextName(QStringLiteral("name"));
    // The type tree hangs under root id 9, matching the constant pid 9 that the type query at the
    // end gives every row, so all codes show as one flat level under the root.
    types->setQelRootID(QStringLiteral("9"));
    types->setQelCheckBox(false);
    row->addSpacing(44); // the type's caption stands left of its box
    row->addWidget(trcmbType);
    row->addStretch(1);
    trcmbType->Loaded();

    SetComponentTag(ac_Export, rights::kSmsExport);
    // The three print actions share one right, so print, preview and design are allowed or refused
    // together.
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, rights::kSmsPrint);
    SetComponentTag(ac_ShowCol, rights::kSmsShowCol);
    using qel::master::AddButtonMenu;
    using qel::master::AddListButton;
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnExport = AddListButton(this, "btnExport", ac_Export);
    btnPrint = AddListButton(this, "btnPrint", act_Print);
    pmPrint = AddButtonMenu(btnPrint, {act_Print, act_PrintPreview, act_PrintDesign});
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnClose = AddListButton(this, "btnClose", act_Close);

    // The times are set to the last seven days before the preset handler is attached, so choosing
    // the preset on the next line does not run it; the editors keep Now minus seven days to Now.
    dtSDate->setDateTime(IncDay(Now(), -7));
    dtEDate->setDateTime(Now());
    dtDR->setCurrentIndex(kSmsQueueLastWeek);
    // A preset moves the times; the list waits for the next query.
    dtDR->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) {
        dtSDate->setDateTime(dtDR->QelFromDate());
        dtEDate->setDateTime(dtDR->QelToDate());
    };
    // Unlike a preset, a new type runs the delayed search right away.
    trcmbType->OnQelChange = [this](QObject *, QString &, QString &) { bteSearchQelDelayChange(); };
    FormCreate();
    // The types are the code details of class 122 in state 0, each given pid 9 so it sits directly
    // under the tree's root.
    trcmbType->OpenData(QStringLiteral("select code id,9 pid,name from V_BAS_code_detail where "
                                       "state=0 and classid = 122"));
}

void TfShortMessageView::SetCondition()
{
    // The base's conditions are added first; the three below follow them.
    TfFilterBase::SetCondition();
    const auto text = [](const TkivDateTimeEdit *e) {
        // The pattern uses nn for minutes, giving the full date and time to the second, which
        // AddCondition then receives quoted.
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), e->DateTime());
    };
    // Composed text: the times from the editors, the type a parsed code or nothing.
    AddCondition(QStringLiteral("SDate"), SqlQuoted(text(dtSDate)));
    AddCondition(QStringLiteral("EDate"), SqlQuoted(text(dtEDate)));
    bool ok = false;
    // A value such as " 12 " trims and parses to 12; an empty or non-numeric value leaves ok
    // false, and the type condition is then empty text.
    const qint64 type = trcmbType->QelValue().trimmed().toLongLong(&ok);
    AddCondition(QStringLiteral("type"), ok ? QString::number(type) : QString());
}
