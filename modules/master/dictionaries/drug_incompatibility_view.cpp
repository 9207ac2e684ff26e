/*
 * Sets up the incompatibility-group list beside the tree of top-level drug classes and routes its
 * actions. Add and modify open TfDrugIncompatibility. Disable and enable change the state of every
 * row that shares the selected row's group number. The selected node's search path is kept in
 * m_sClassid for the list query; it is "0" before any selection. selectedGroup reads the current
 * grid row's group number and is used by modify, disable and enable.
 */
#include "modules/master/dictionaries/drug_incompatibility_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/drug_incompatibility_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/guards/guarded_write.h"

#include <QLabel>
#include <QShowEvent>
#include <QToolButton>
#include <memory>

TfDrugIncompatibilityView::TfDrugIncompatibilityView(QWidget *parent)
    : TfTreeBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fDrugIncompatibilityView", "配伍禁忌", QLatin1String(kTable),
                                 "fBasDrugIncompatibility", "fDrugIncompatibilityViewPrint"});
    m_sTVInitSql = QStringLiteral("select ID,parentid pid ,searchpath,name  from T_Bas_Drug_Class "
                                  "where state =0 and parentid='0'");
    m_sClassid = QStringLiteral("0");
    grpClassFroup->setText(QStringLiteral("药品分类："));
    bteSearch->setPlaceholderText(QStringLiteral("分类、配伍结果"));
    bteSearch->setToolTip(bteSearch->placeholderText());
    tools = qel::master::BuildListTools(this, kMenuID);
    // The import action gets the right kMenuID + 4.
    SetComponentTag(ac_import, kMenuID + 4);
    // The initials have no meaning for groups.
    tools.pmModify->clear();
    // With its menu emptied, the modify button is detached from it, so it shows no drop-down.
    tools.btnModify->setMenu(nullptr);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_GroupDisableExecute(s); };
    act_Enable->OnExecute = [this](QObject *s) { act_GroupEnableExecute(s); };
    FormCreate();
}

void TfDrugIncompatibilityView::TVChange()
{
    TfTreeBase::TVChange();
    TTreeNode *node = TV->Selected();
    // The query that the node change requested runs later and reads the path then.
    m_sClassid = node ? TV->GetValue(node, QStringLiteral("searchpath")).trimmed() : QString();
    // When the node has no name, the caption falls back to "药品分类". The full-width colon is always
    // appended.
    const QString name = node ? TV->GetValue(node, QStringLiteral("name"), node->Text()) : QString();
    grpClassFroup->setText((name.isEmpty() ? QStringLiteral("药品分类") : name) +
                           QStringLiteral("："));
}

void TfDrugIncompatibilityView::showEvent(QShowEvent *e)
{
    TfTreeBase::showEvent(e);
    if (m_shownOnce || e->spontaneous())
        return;
    m_shownOnce = true;
    // On the first show not marked spontaneous, the node at index 1 is selected and the tree
    // focused, but only when there is more than one node.
    if (TV->NodeCount() > 1) {
        TV->setSelected(TV->Node(1));
        SetControlFocus(TV);
    }
}

QString TfDrugIncompatibilityView::selectedGroup() const
{
    // Fixed header rows and rows past the end give no group.
    if (SG->Row() < SG->FixedRows() || SG->Row() >= SG->RowCount())
        return QString();
    // A missing value defaults to "0". Zero or unreadable text gives an empty string, which
    // callers treat as no selection.
    const std::optional<qint64> group =
        qel::guards::RowId(SG->GetValue(QStringLiteral("groupno"), QStringLiteral("0")));
    return group && *group != 0 ? QString::number(*group) : QString();
}

void TfDrugIncompatibilityView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfDrugIncompatibility>(this);
}

void TfDrugIncompatibilityView::act_ModifyExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    // Tab index 1 is refused with the hint that the group must be enabled before it can be
    // modified.
    if (TC->TabIndex() == 1) {
        ShowHintMessage(QStringLiteral("配伍禁忌需先启用才能修改"), true, 1500);
        return;
    }
    if (selectedGroup().isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择配伍药品"), true, 1500);
        return;
    }
    auto dialog = std::make_unique<TfDrugIncompatibility>();
    // initAltBySG reads the row from SG, with the modify right as privilege. The dialog's reload
    // then takes the row's "groupno". The list reselects only when the dialog reports m_isOK.
    if (dialog->initAltBySG(SG, QString(), int(ComponentTag(act_Modify))))
        qel::baseforms::ShowModalDialog(dialog.get());
    if (dialog->m_isOK)
        SetSelectedRow();
}

void TfDrugIncompatibilityView::setGroupState(TQelAction *action, int state)
{
    // Returns at once when the action is disabled, before taking the lock.
    if (!action->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    const QString group = selectedGroup();
    if (group.isEmpty()) {
        ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    // The confirmation names the row's cdrugclass value.
    const QString name = SG->GetValue(QStringLiteral("cdrugclass")).trimmed();
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("是否") +
                                         (state == 1 ? QStringLiteral("停用") : QStringLiteral("启用")) +
                                         QStringLiteral("【") + name + QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The update covers every row of the group. Its groupno is numeric, having come through
    // selectedGroup. The list reselects only when ExecSQL succeeds.
    if (ExecSQL(QStringLiteral("update ") + QLatin1String(kTable) + QStringLiteral(" set state = ") +
                QString::number(state) + QStringLiteral(" where groupno = ") + group))
        SetSelectedRow();
}

void TfDrugIncompatibilityView::act_GroupDisableExecute(QObject *)
{
    setGroupState(act_Disable, 1);
}

void TfDrugIncompatibilityView::act_GroupEnableExecute(QObject *)
{
    setGroupState(act_Enable, 0);
}
