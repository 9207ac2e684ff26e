#include "modules/equipment/dev_view.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "framework/dm.h"
#include "modules/equipment/drive_dialog.h"
#include "modules/inpatient/registration/shared/dialog_fields.h"

#include <QMenu>
#include <QToolButton>

TfDevView::TfDevView(QWidget *parent) : qel::equipment::TfFilterBase(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fDevView"));
    setWindowTitle(QStringLiteral("设备管理"));
    s_AppEnvName = QStringLiteral("T_Dev_Master");
    m_sInitAppName = QStringLiteral("fDevView");
    m_sPrintAppName = QStringLiteral("fDevMasterViewPrint");
    m_iPrivilegeID = int(kPrivilegeID);

    SetComponentTag(act_Add, kAddID);
    SetComponentTag(act_Modify, kModifyID);
    SetComponentTag(act_Disable, kDisableID);
    SetComponentTag(ac_Export, kExportID);
    SetComponentTag(act_Refresh, kRefreshID);
    SetComponentTag(act_Enable, kEnableID);
    SetComponentTag(act_Print, kPrintID);
    SetComponentTag(act_PrintPreview, kPrintID);
    SetComponentTag(act_PrintDesign, kPrintID);
    SetComponentTag(ac_ShowCol, kShowColID);
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };

    // Add and modify go before the base's disable/enable button.
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = AddToolButton("btnAdd", act_Add, stateButton);
    btnModify = AddToolButton("btnModify", act_Modify, stateButton);
    btnExport = AddToolButton("btnExport", ac_Export);
    btnPrint = AddToolButton("btnPrint", act_Print);
    pmPrint = new QMenu(btnPrint);
    pmPrint->addAction(act_PrintDesign);
    pmPrint->addAction(act_PrintPreview);
    btnPrint->setMenu(pmPrint);
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    btnRefresh = AddToolButton("btnRefresh", act_Refresh);
    btnShowCol = AddToolButton("btnShowCol", ac_ShowCol);
    btnHelp = AddToolButton("btnHelp", ac_help);
    btnClose = AddToolButton("btnClose", act_Close);
    FormCreate();
}

void TfDevView::act_AddExecute()
{
    if (!act_Add->isEnabled())
        return;
    AddThrough<TfDrive>(kAddID);
    bteSearchQelDelayChange();
}

void TfDevView::act_ModifyExecute()
{
    const std::optional<bool> saved = ModifyThrough<TfDrive>(QStringLiteral("code"), kModifyID);
    if (saved && *saved)
        SetSelectedRow();
    else if (saved)
        bteSearchQelDelayChange();
}
