/*
 * A list window for numbering rules, where only modifying is offered. The constructor hides the
 * page control and the state button and clears the disable and enable handlers. It gives modify
 * Ctrl+E with a drop-down for the initials rebuild, and adds refresh, help and close buttons. The
 * search button re-runs the delayed search instead of its own handling. Modify opens TfListCode
 * for the selected row and refreshes that row after a confirmed save.
 */
#include "modules/master/dictionaries/list_code_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/list_code_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QToolBar>
#include <memory>

TfListCodeView::TfListCodeView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fListCodeView", "单号管理", QStringLiteral("t_ListCode"),
                                 "fListCodeView", "fListCodeViewPrint", "规则、名称、拼音、五笔"});
    // Rules are always listed as in use, and never switched here.
    TC->hide();
    ToolBar2->actions().value(0)->setVisible(false);
    act_Disable->OnExecute = nullptr;
    act_Enable->OnExecute = nullptr;

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Modify, column settings and the initials rebuild carry the same tag, so one right governs
    // all three.
    for (QObject *a : {static_cast<QObject *>(act_Modify), static_cast<QObject *>(ac_ShowCol),
                       static_cast<QObject *>(ac_PinYin)})
        SetComponentTag(a, kModifyID);
    btnModify = qel::master::AddListButton(this, "btnModify", act_Modify);
    pmModify = qel::master::AddButtonMenu(btnModify, {ac_PinYin});
    btnRefresh = qel::master::AddListButton(this, "btnRefresh", act_Refresh);
    btnHelp = qel::master::AddListButton(this, "btnHelp", ac_help);
    btnClose = qel::master::AddListButton(this, "btnClose", act_Close);
    // Setting cancel stops the button's own handling, and the delayed search runs in its place.
    bteSearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &cancel) {
        cancel = true;
        bteSearchQelDelayChange();
    };

    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
}

void TfListCodeView::SGClick()
{
    TfFilterBase::SGClick();
    // After the base click handling, status panel 4 is overwritten with the exit hint.
    if (SB)
        SB->setPanelText(4, QStringLiteral("ESC 退出 "));
}

void TfListCodeView::act_ModifyExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    // Modify proceeds only while ac_ShowCol is enabled; the two share a tag.
    if (lock.Skipped() || !ac_ShowCol->isEnabled())
        return;
    // Only rows from FixedRows up to RowCount - 1 count as a selection.
    const bool hasRow = SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount();
    const QString id = hasRow ? SG->GetValue(QStringLiteral("id")).trimmed() : QString();
    if (id.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要修改的单据号"), false, 1500);
        return;
    }
    const QString name = SG->GetValue(QStringLiteral("Name"), id).trimmed();
    auto dialog = std::make_unique<TfListCode>();
    // The rule's name captions the dialog, falling back to the id when the name is empty. When
    // setValue fails, the dialog is never shown.
    if (dialog->setValue(id, name.isEmpty() ? id : name, int(ComponentTag(act_Modify))))
        qel::baseforms::ShowModalDialog(dialog.get());
    // Only a confirmed save refreshes the selected row. The dialog is destroyed when the
    // unique_ptr leaves scope.
    if (dialog->m_isOK)
        SetSelectedRow();
}

void TfListCodeView::ac_PinYinExecute(QObject *)
{
    qel::master::RebuildInitials(this, ac_PinYin, QStringLiteral("t_sys_ListCode"), true);
}
