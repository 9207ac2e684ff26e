/*
 * Lists the equipment catalogue with the shared toolbar and opens the entry dialog modally for add
 * and modify. Unlike the asset ledger, it keeps Disable and Enable, each tagged with its own
 * privilege.
 */
#include "modules/equipment/dev_view.h"

#include "modules/equipment/drive_dialog.h"

TfDevView::TfDevView(QWidget *parent) : qel::equipment::TfEqFilterBase(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fDevView"));
    setWindowTitle(QStringLiteral("设备管理"));
    s_AppEnvName = QStringLiteral("T_Dev_Master");
    m_sInitAppName = QStringLiteral("fDevView");
    m_sPrintAppName = QStringLiteral("fDevMasterViewPrint");
    m_iPrivilegeID = int(kPrivilegeID);

    BuildToolBar({kAddID, kModifyID, kExportID, kRefreshID, kPrintID, kShowColID});
    SetComponentTag(act_Disable, kDisableID);
    SetComponentTag(act_Enable, kEnableID);
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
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
    // An empty result leaves the list alone; true reselects the row and false relists.
    const std::optional<bool> saved = ModifyThrough<TfDrive>(QStringLiteral("code"), kModifyID);
    if (saved && *saved)
        SetSelectedRow();
    else if (saved)
        bteSearchQelDelayChange();
}
