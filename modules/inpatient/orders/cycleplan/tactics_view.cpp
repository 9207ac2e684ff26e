/*
 * Lists cycle plans, with each toolbar action tagged by its privilege id. Add and modify open
 * TfTactics modally and refresh the list or the row when it reports OK. In pick mode, "调用" returns
 * the selected id to the caller and closes. "拼音/五笔维护" recomputes the initials of every plan on the
 * server and reloads the list.
 */
#include "modules/inpatient/orders/cycleplan/tactics_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/cycleplan/tactics_dialog.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace ids = qel::inpatient::ids;

TfTacticsView::TfTacticsView(QWidget *parent) : TfFilterBase(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fTacticsView"));
    setWindowTitle(QStringLiteral("周期管理"));
    m_iPrivilegeID = kPrivilegeID;
    s_AppEnvName = QStringLiteral("T_Bas_tactics");
    m_sInitAppName = QStringLiteral("fTacticsView");
    m_sPrintAppName = QStringLiteral("ftacticsViewPrint");
    bteSearch->setPlaceholderText(QStringLiteral("id、名称、拼音、五笔"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    ac_Call = new TQelAction(QStringLiteral("ac_Call"), QStringLiteral("调用"), QKeySequence(), this);
    ac_Call->setEnabled(false);
    SetComponentTag(act_Add, ids::kCyclePlanAdd);
    SetComponentTag(act_Modify, ids::kCyclePlanModify);
    SetComponentTag(ac_PinYin, ids::kCyclePlanModify);
    SetComponentTag(act_Disable, ids::kCyclePlanState);
    SetComponentTag(act_Enable, ids::kCyclePlanState);
    SetComponentTag(ac_Export, ids::kCyclePlanExport);
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, ids::kCyclePlanPrint);
    SetComponentTag(act_Refresh, ids::kCyclePlanRefresh);
    SetComponentTag(ac_ShowCol, ids::kCyclePlanShowCol);

    // The plans are not disabled here: the state button stays hidden.
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = addButton("btnAdd", act_Add, stateButton);
    btnModify = addButton("btnModify", act_Modify, stateButton);
    pmModify = new QMenu(btnModify);
    pmModify->addAction(ac_PinYin);
    btnModify->setMenu(pmModify);
    btnModify->setPopupMode(QToolButton::MenuButtonPopup);
    if (stateButton)
        stateButton->setVisible(false);
    btnCall = addButton("btnCall", ac_Call);
    btnRefresh = addButton("btnRefresh", act_Refresh);
    btnExport = addButton("btnExport", ac_Export);
    btnPrint = addButton("btnPrint", act_Print);
    pmPrint = new QMenu(btnPrint);
    pmPrint->addActions({act_Print, act_PrintPreview, act_PrintDesign});
    btnPrint->setMenu(pmPrint);
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    btnShowCol = addButton("btnShowCol", ac_ShowCol);
    btnHelp = addButton("btnHelp", ac_help);
    btnClose = addButton("btnClose", act_Close);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    ac_Call->OnExecute = [this](QObject *s) { ac_CallExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
}

QToolButton *TfTacticsView::addButton(const char *name, QAction *action, QAction *before)
{
    auto *b = new QToolButton(ToolBar2);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setDefaultAction(action);
    if (before)
        ToolBar2->insertWidget(before, b);
    else
        ToolBar2->addWidget(b);
    return b;
}

// The base initFm's result is not checked; this always answers true. "调用" is enabled only in pick
// mode.
bool TfTacticsView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfFilterBase::initFm(iOpt, sValue, iPrivilegeID);
    ac_Call->setEnabled(iOpt == kPickMode);
    return true;
}

// m_isOK is read even when initFm refused and the dialog was never shown. Only an OK add triggers
// the delayed search, which reloads the list so the new plan appears.
void TfTacticsView::act_AddExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    auto dialog = std::make_unique<TfTactics>();
    if (dialog->initFm(1, QString(), int(ComponentTag(act_Add))))
        qel::baseforms::ShowModalDialog(dialog.get());
    if (dialog->m_isOK)
        bteSearchQelDelayChange();
}

// With no row selected, the grid answers the default "0", which gives the hint. The dialog is
// given the grid itself and reads the selected row through initAltBySG.
void TfTacticsView::act_ModifyExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    const QString id = SG->GetValue(QStringLiteral("id"), QStringLiteral("0")).trimmed();
    if (id.isEmpty() || id == QStringLiteral("0")) {
        ShowHintMessage(QStringLiteral("请选择一条记录"), true, 1500);
        return;
    }
    auto dialog = std::make_unique<TfTactics>();
    if (dialog->initAltBySG(SG, QString(), int(ComponentTag(act_Modify))))
        qel::baseforms::ShowModalDialog(dialog.get());
    if (dialog->m_isOK)
        SetSelectedRow();
}

// The selected id goes back through m_sID with m_isOK set and modal result 1. The window closes
// only when it is visible.
void TfTacticsView::ac_CallExecute(QObject *)
{
    const QString id = SG->GetValue(QStringLiteral("id"), QString()).trimmed();
    if (id.isEmpty() || id == QStringLiteral("0")) {
        ShowHintMessage(QStringLiteral("请选择一条记录"), true, 1500);
        return;
    }
    m_sID = id;
    m_isOK = true;
    setModalResult(1);
    if (isVisible())
        close();
}

// The update has no condition, so it rewrites the pinyin and wubi of every plan from its name. The
// list is reloaded whether or not the update succeeded.
void TfTacticsView::ac_PinYinExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_PinYin);
    if (lock.Skipped())
        return;
    const bool ok = ExecSQL(QStringLiteral("update t_ihp_advice_tactics set pinyin = "
                                           "dbo.f_getPinyin(name,0),wb = dbo.f_getPinyin(name,1)"));
    ShowHintMessage(ok ? QStringLiteral("拼音五笔维护成功") : QStringLiteral("拼音五笔维护失败"), !ok,
                    1500);
    bteSearchQelDelayChange();
}
