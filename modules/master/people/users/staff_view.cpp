/*
 * Runs the staff list window over T_Bas_Personnel_Files. The constructor tags every action with a
 * privilege id, builds the toolbar buttons, binds the handlers and chains the tab-change handler.
 * Disable and enable go through switchRow, while leave and rejoin go through ac_DimissionExecute.
 * Both paths end in switchState, which updates the staff row and every t_bas_user account linked
 * by PersonnelFilesid in one TransSQL. Tab index 1 is treated as the list of people who have left.
 */
#include "modules/master/people/users/staff_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/people/staff_dialog.h"
#include "modules/master/people/users/privilege_ids.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QToolBar>
#include <QToolButton>

using namespace qel::master::users;

TfPersonnelFilesView::TfPersonnelFilesView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fPersonnelFilesView"));
    setWindowTitle(QStringLiteral("人事档案"));
    m_iPrivilegeID = kMenuID;
    // switchState builds its staff update from this table name.
    s_AppEnvName = QLatin1String(kTable);
    m_sInitAppName = QStringLiteral("fPersonnelFilesView");
    m_sPrintAppName = QStringLiteral("fPersonnelFilesViewPrint");
    bteSearch->setPlaceholderText(QStringLiteral("工号、姓名、拼音、五笔"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    SetComponentTag(act_Add, kStaffMenu + kAdd);
    SetComponentTag(act_Modify, kStaffMenu + kModify);
    // Rebuilding the initials needs only the modify privilege, not a separate right.
    SetComponentTag(ac_PinYin, kStaffMenu + kModify);
    SetComponentTag(act_Disable, kStaffMenu + kState);
    SetComponentTag(act_Enable, kStaffMenu + kState);
    SetComponentTag(ac_import, kStaffMenu + kImport);
    SetComponentTag(ac_Export, kStaffMenu + kExport);
    // The print, preview and design actions share one privilege.
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, kStaffMenu + kPrint);
    SetComponentTag(act_Refresh, kStaffMenu + kRefresh);
    SetComponentTag(ac_ShowCol, kStaffMenu + kShowCol);
    SetComponentTag(ac_Dimission, kStaffLeave);
    ac_Dimission->setWrites(true);

    using qel::master::AddButtonMenu;
    using qel::master::AddListButton;
    // value(0) yields null when ToolBar2 has no actions, so add and modify then get no anchor
    // button.
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = AddListButton(this, "btnAdd", act_Add, stateButton);
    btnModify = AddListButton(this, "btnModify", act_Modify, stateButton);
    pmModify = AddButtonMenu(btnModify, {ac_PinYin});
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnquit = AddListButton(this, "btnquit", ac_Dimission);
    btnExport = AddListButton(this, "btnExport", ac_Export);
    btnPrint = AddListButton(this, "btnPrint", act_Print);
    pmPrint = AddButtonMenu(btnPrint, {act_Print, act_PrintPreview, act_PrintDesign});
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnHelp = AddListButton(this, "btnHelp", ac_help);
    btnClose = AddListButton(this, "btnClose", act_Close);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_DisableExecute(s); };
    act_Enable->OnExecute = [this](QObject *s) { act_EnableExecute(s); };
    ac_Dimission->OnExecute = [this](QObject *s) { ac_DimissionExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
    // Read after FormCreate so that any handler installed there is kept and still runs, after
    // tabChanged.
    const auto baseChange = TC->OnChange;
    TC->OnChange = [this, baseChange](QObject *s) {
        tabChanged();
        if (baseChange)
            baseChange(s);
    };
    // Called once so the button text and shortcut match the tab that is shown on opening.
    tabChanged();
}

void TfPersonnelFilesView::tabChanged()
{
    const bool left = TC->TabIndex() == 1;
    ac_Dimission->setText(left ? QStringLiteral("复职") : QStringLiteral("离职"));
    // Ctrl+L only leaves; rejoining takes the button.
    ac_Dimission->setShortcut(left ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_L));
}

void TfPersonnelFilesView::SGClick()
{
    TfFilterBase::SGClick();
    // The leaving time only means something for people out of service.
    const int col = SG->GetFieldCol(QStringLiteral("quittime"));
    if (col >= 0)
        SG->setColWidths(col, TC->TabIndex() == 1 ? 130 : 0);
}

void TfPersonnelFilesView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfPersonnelFiles>(this);
}

void TfPersonnelFilesView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfPersonnelFiles>(this, QStringLiteral("请选择用户"));
}

void TfPersonnelFilesView::ac_PinYinExecute(QObject *)
{
    qel::master::RebuildInitials(this, ac_PinYin, QLatin1String(kTable), true);
}

bool TfPersonnelFilesView::selected(qint64 &id, QString &name) const
{
    id = 0;
    name.clear();
    // Header rows, rows past the end and empty rows count as no selection.
    if (SG->Row() < SG->FixedRows() || SG->Row() >= SG->RowCount() || SG->IsEmptyRow(SG->Row()))
        return false;
    bool ok = false;
    // The id is trimmed first, so " 42 " gives 42 and true. Text that does not parse, or parses to
    // 0, gives false.
    id = SG->GetValue(QStringLiteral("id")).trimmed().toLongLong(&ok);
    name = SG->GetValue(QStringLiteral("name")).trimmed();
    return ok && id != 0;
}

bool TfPersonnelFilesView::switchState(const QString &staffSet, int accountState,
                                       const QString &log, qint64 id)
{
    const QString key = QString::number(id);
    TStringList sqls;
    sqls.Add(QStringLiteral("update ") + s_AppEnvName + QStringLiteral(" set ") + staffSet +
             QStringLiteral(" where id = ") + key);
    // This can touch zero, one or several accounts; the account state always mirrors the staff
    // state passed in.
    sqls.Add(QStringLiteral("update t_bas_user set state = ") + QString::number(accountState) +
             QStringLiteral(" where PersonnelFilesid = ") + key);
    // On failure nothing is logged and the row is not refreshed. Neither caller checks the result.
    if (!TransSQL(sqls))
        return false;
    SetLogByDB(log, key);
    SetSelectedRow();
    return true;
}

void TfPersonnelFilesView::act_DisableExecute(QObject *)
{
    switchRow(act_Disable, 1);
}

void TfPersonnelFilesView::act_EnableExecute(QObject *)
{
    switchRow(act_Enable, 0);
}

void TfPersonnelFilesView::switchRow(TQelAction *action, int state)
{
    // Returns at once for a disabled action, even when the handler is reached some other way.
    if (!action->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    qint64 id = 0;
    QString name;
    if (!selected(id, name)) {
        ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    TAppPara *para = GetAppPara();
    if (!para)
        return;
    // The extra question comes only when disabling the default-account code. Enabling that row
    // asks only the general question below.
    if (state == 1 &&
        SG->GetValue(QStringLiteral("code")).trimmed() == QLatin1String(kDefaultAccountCode) &&
        para->qelMessageBox(QStringLiteral("是否停用该账号752【") + name +
                                QStringLiteral("】为系统默认账号？"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString verb = state == 1 ? QStringLiteral("停用") : QStringLiteral("启用");
    if (para->qelMessageBox(QStringLiteral("是否") + verb + QStringLiteral("【") + name +
                                QStringLiteral("】"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // For example, disabling sets "state = 1" on the staff row, sets account state 1, and logs
    // "停用" followed by the name.
    switchState(QStringLiteral("state = ") + QString::number(state), state, verb + name, id);
}

void TfPersonnelFilesView::ac_DimissionExecute(QObject *)
{
    // Tests the button's enabled state, not the action's.
    if (!btnquit->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Dimission);
    if (lock.Skipped())
        return;
    qint64 id = 0;
    QString name;
    // An empty name also stops here, silently, whereas switchRow shows a hint.
    if (!selected(id, name) || name.isEmpty())
        return;
    TAppPara *para = GetAppPara();
    if (!para)
        return;
    // Every tab except index 1 means leaving; tab 1 means rejoining.
    const bool leaving = TC->TabIndex() != 1;
    const QString verb = leaving ? QStringLiteral("离职") : QStringLiteral("复职");
    if (para->qelMessageBox(QStringLiteral("是否") + verb + QStringLiteral("【") + name +
                                QStringLiteral("】"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // getdate() is the database server's clock. Leaving stamps quittime and sets state 1 on both
    // rows. Rejoining resets entryday, clears quittime and sets state 0.
    switchState(leaving ? QStringLiteral("quittime = getdate(), state = 1")
                        : QStringLiteral("entryday = getdate(), quittime = null, state = 0"),
                leaving ? 1 : 0, verb + name, id);
}
