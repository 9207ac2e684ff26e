/*
 * Lists login accounts under a flat department tree, with toolbar buttons and a grid menu tied to
 * actions that carry right ids. Add and modify open TfUser. Disabling asks first for the default
 * account before handing over to the base class. Enabling checks the staff record, then runs a
 * guarded update. "密码" opens a panel centred over the disabled list, and act_Save changes the
 * password of the account stored when it opened. "清空" writes the digest of the empty password.
 * rowValue reads the grid's current row, and each command checks its ids before acting.
 */
#include "modules/master/people/users/user_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "core/text/text_utils.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/people/account_password.h"
#include "modules/master/people/users/privilege_ids.h"
#include "modules/master/people/users/user_dialog.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/vcl/message_box.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace qel::master::users;
using qel::guards::ExecGuarded;
using qel::guards::RowId;

namespace
{
// Information edits are disabled; password edits hold at most 30 characters and are masked. All
// sit at x 100 with the label to the left.
TkivLabeledEdit *panelEdit(QWidget *panel, const char *name, const QString &caption, int y,
                           bool secret)
{
    auto *edit = new TkivLabeledEdit(panel);
    edit->setObjectName(QLatin1String(name));
    edit->setLabelPosition(lpLeft);
    edit->setQelCaption(caption);
    edit->setGeometry(100, y, 180, 22);
    if (secret) {
        edit->setMaxLength(30);
        edit->setEchoMode(QLineEdit::Password);
    } else {
        edit->setEnabled(false);
    }
    edit->Loaded();
    return edit;
}
} // namespace

TfUserView::TfUserView(QWidget *parent) : TfTreeBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fUserView"));
    setWindowTitle(QStringLiteral("用户管理"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("T_Bas_User");
    m_sInitAppName = QStringLiteral("fUserView");
    m_sPrintAppName = QStringLiteral("fUserViewPrint");
    // Every department gets pid 0 and the class id is "0", so the tree is one flat level.
    m_sClassid = QStringLiteral("0");
    m_sTVInitSql = QStringLiteral("select  id,name,0 pid  from T_Bas_dept where state =0");
    grpClassFroup->setText(QStringLiteral("科室部门："));
    bteSearch->setPlaceholderText(QStringLiteral("工号、姓名、拼音、五笔"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    ac_Passwd = new TQelAction(QStringLiteral("ac_Passwd"), QStringLiteral("密码"), QKeySequence(),
                               this);
    ac_Clear = new TQelAction(QStringLiteral("ac_Clear"), QStringLiteral("清空"), QKeySequence(),
                              this);
    ac_Clear->setWrites(true);
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    SetComponentTag(act_Add, kUserMenu + kAdd);
    SetComponentTag(act_Modify, kUserMenu + kModify);
    SetComponentTag(act_Disable, kUserMenu + kState);
    SetComponentTag(act_Enable, kUserMenu + kState);
    SetComponentTag(ac_Passwd, kPasswordID);
    // Save shares the password right, because on this form it only saves the password panel.
    SetComponentTag(act_Save, kPasswordID);
    SetComponentTag(ac_Export, kUserMenu + kExport);
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, kUserMenu + kPrint);
    SetComponentTag(act_Refresh, kUserMenu + kRefresh);
    SetComponentTag(ac_ShowCol, kUserMenu + kShowCol);
    SetComponentTag(ac_Clear, kClearID);

    using qel::master::AddButtonMenu;
    using qel::master::AddListButton;
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = AddListButton(this, "btnAdd", act_Add, stateButton);
    btnModify = AddListButton(this, "btnModify", act_Modify, stateButton);
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnpasswd = AddListButton(this, "btnpasswd", ac_Passwd);
    btnClear = AddListButton(this, "btnClear", ac_Clear);
    btnExport = AddListButton(this, "btnExport", ac_Export);
    btnPrint = AddListButton(this, "btnPrint", act_Print);
    pmPrint = AddButtonMenu(btnPrint, {act_Print, act_PrintPreview, act_PrintDesign});
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnHelp = AddListButton(this, "btnHelp", ac_help);
    btnClose = AddListButton(this, "btnClose", act_Close);

    // The grid's own menu: add, disable, enable and the two password commands.
    pmSG = new QMenu(this);
    pmSG->setObjectName(QStringLiteral("pmSG"));
    pmSG->addAction(act_Add);
    pmSG->addAction(act_Disable);
    pmSG->addAction(act_Enable);
    // The menu items run the actions themselves, so their checks, tags and locks apply just as
    // from the buttons.
    connect(pmSG->addAction(QStringLiteral("重设密码")), &QAction::triggered, this,
            [this] { ac_Passwd->Execute(); });
    connect(pmSG->addAction(QStringLiteral("密码清空")), &QAction::triggered, this,
            [this] { ac_Clear->Execute(); });
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    // Menu positions arrive in grid coordinates and are mapped to the screen before the popup.
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmSG->popup(SG->mapToGlobal(pos)); });

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Box);
    kivpanlpasswd = panel;
    kivpanlpasswd->setObjectName(QStringLiteral("kivpanlpasswd"));
    // The panel paints its own background, so the list beneath doesn't show through. It stays
    // hidden until the password command runs.
    kivpanlpasswd->setAutoFillBackground(true);
    kivpanlpasswd->resize(320, 290);
    auto *group = new QLabel(QStringLiteral("修改密码："), kivpanlpasswd);
    group->setGeometry(12, 8, 200, 18);
    edtaccname = panelEdit(kivpanlpasswd, "edtaccname", QStringLiteral("账户名称："), 34, false);
    edtDept = panelEdit(kivpanlpasswd, "edtDept", QStringLiteral("科室名称："), 66, false);
    edtName = panelEdit(kivpanlpasswd, "edtName", QStringLiteral("用户姓名："), 98, false);
    edtoldpwd = panelEdit(kivpanlpasswd, "edtoldpwd", QStringLiteral("原 密 码："), 130, true);
    edtnewpwd = panelEdit(kivpanlpasswd, "edtnewpwd", QStringLiteral("新 密 码："), 162, true);
    edtconfpwd = panelEdit(kivpanlpasswd, "edtconfpwd", QStringLiteral("确认密码："), 194, true);
    btnPwdSave = new QPushButton(QStringLiteral("保存"), kivpanlpasswd);
    btnPwdSave->setObjectName(QStringLiteral("btnPwdSave"));
    btnPwdSave->setGeometry(100, 236, 80, 28);
    btnPwdCancel = new QPushButton(QStringLiteral("取消"), kivpanlpasswd);
    btnPwdCancel->setObjectName(QStringLiteral("btnPwdCancel"));
    btnPwdCancel->setGeometry(200, 236, 80, 28);
    kivpanlpasswd->hide();

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_DisableExecute(s); };
    act_Enable->OnExecute = [this](QObject *s) { act_EnableExecute(s); };
    ac_Passwd->OnExecute = [this](QObject *s) { ac_PasswdExecute(s); };
    ac_Clear->OnExecute = [this](QObject *s) { ac_ClearExecute(s); };
    act_Save->OnExecute = [this](QObject *s) { act_SaveExecute(s); };
    // The panel's save button goes through act_Save with the button as sender, under the same lock
    // and checks as any other trigger.
    connect(btnPwdSave, &QPushButton::clicked, this, [this] { act_Save->Execute(btnPwdSave); });
    connect(btnPwdCancel, &QPushButton::clicked, this, [this] { btnPwdCancelClick(); });
    FormCreate();
}

void TfUserView::resizeEvent(QResizeEvent *e)
{
    TfTreeBase::resizeEvent(e);
    // Keeps the panel centred; a 1000 by 700 form puts the 320 by 290 panel at (340, 205).
    kivpanlpasswd->move((width() - kivpanlpasswd->width()) / 2,
                        (height() - kivpanlpasswd->height()) / 2);
}

void TfUserView::TVChange()
{
    TfTreeBase::TVChange();
    TTreeNode *node = TV->Selected();
    // When no node is selected, or the node's name is empty, the detail caption reads "all
    // departments".
    if (!node || TV->GetValue(node, QStringLiteral("name"), node->Text()).isEmpty())
        gbDetial->setText(QStringLiteral("明细信息【所有科室】："));
}

QString TfUserView::rowValue(const char *field, const QString &def) const
{
    // Gives def for a fixed row, a row past the end, an empty row or a blank value. Callers pass
    // "0" so that RowId yields zero, which they reject.
    if (SG->Row() < SG->FixedRows() || SG->Row() >= SG->RowCount() || SG->IsEmptyRow(SG->Row()))
        return def;
    const QString v = SG->GetValue(QString::fromLatin1(field)).trimmed();
    return v.isEmpty() ? def : v;
}

void TfUserView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfUser>(this);
}

void TfUserView::act_ModifyExecute(QObject *)
{
    // Modify needs a positive staff id on the current row; "0" or a blank gives 0.
    if (!RowId(rowValue("personnelfilesid", QStringLiteral("0"))).value_or(0)) {
        ShowHintMessage(QStringLiteral("请选择用户"), true, 1500);
        return;
    }
    qel::master::ModifyRecord<TfUser>(this, QStringLiteral("请选择用户"));
}

void TfUserView::act_DisableExecute(QObject *s)
{
    if (!act_Disable->isEnabled())
        return;
    if (!RowId(rowValue("id", QStringLiteral("0"))).value_or(0)) {
        ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    TAppPara *para = GetAppPara();
    // Only the default account code asks for confirmation. Missing application parameters or any
    // answer but yes cancels the disable.
    if (rowValue("code", QString()) == QLatin1String(kDefaultAccountCode) &&
        (!para || para->qelMessageBox(QStringLiteral("是否停用该账号752【") +
                                          rowValue("name", QString()) +
                                          QStringLiteral("】为系统默认账号？"),
                                      MB_YESNO | MB_ICONQUESTION) != IDYES))
        return;
    TfFilterBase::act_DisableExecute(s);
}

void TfUserView::act_EnableExecute(QObject *)
{
    if (!act_Enable->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Enable);
    if (lock.Skipped())
        return;
    const auto id = RowId(rowValue("id", QStringLiteral("0")));
    const auto staff = RowId(rowValue("personnelfilesid", QStringLiteral("0")));
    // Both the account id and the staff id must parse and be positive.
    if (!id || !*id || !staff || !*staff) {
        ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    const QString refusal = QStringLiteral("请先启用人事档案信息");
    const QString staffKey = QString::number(*staff);
    // Exactly one staff record with this id and state 0 must exist; zero matches give the same
    // refusal message.
    if (qel::baseforms::CountOf(this, QStringLiteral("select count(*) count from "
                                                     "T_Bas_Personnel_Files where state = 0 and "
                                                     "id = ") +
                                          staffKey) != 1) {
        ShowHintMessage(refusal, true, 1500);
        return;
    }
    const QString name = rowValue("name", QString());
    TAppPara *para = GetAppPara();
    // Missing application parameters count as a no.
    if (!para || para->qelMessageBox(QStringLiteral("是否启用【") + name + QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The staff record may leave between the check above and this write.
    const QString key = QString::number(*id);
    // The exists clause repeats the staff check inside the write itself; anything other than one
    // affected row shows the refusal.
    if (!ExecGuarded(this,
                     QStringLiteral("update T_Bas_User set state = 0 where id = ") + key +
                         QStringLiteral(" and exists (select 1 from T_Bas_Personnel_Files where "
                                        "id = ") +
                         staffKey + QStringLiteral(" and state = 0)"),
                     1, refusal))
        return;
    // After a successful enable, the action is logged under the account id and the current row is
    // selected again.
    SetLogByDB(QStringLiteral("启用") + name, key);
    SetSelectedRow();
}

void TfUserView::showPanel(bool on)
{
    // While the panel is up, toolbar, grid, tree and search are disabled, so the stored account
    // can't change under it.
    for (QWidget *w : {static_cast<QWidget *>(ToolBar2), static_cast<QWidget *>(SG),
                       static_cast<QWidget *>(TV), static_cast<QWidget *>(bteSearch)})
        w->setEnabled(!on);
    kivpanlpasswd->setVisible(on);
    if (on) {
        kivpanlpasswd->raise();
        kivpanlpasswd->move((width() - kivpanlpasswd->width()) / 2,
                            (height() - kivpanlpasswd->height()) / 2);
    }
    // The three password edits are cleared both on opening and on closing, so no typed password
    // stays behind.
    for (TkivLabeledEdit *e : {edtoldpwd, edtnewpwd, edtconfpwd})
        e->clear();
    // Rights are applied again after the enabled states change.
    SetPrivilege();
    if (on)
        SetControlFocus(edtoldpwd);
}

void TfUserView::ac_PasswdExecute(QObject *)
{
    const QString code = rowValue("code", QStringLiteral("0"));
    const auto id = RowId(rowValue("id", QStringLiteral("0")));
    // A missing code comes back as "0" and is rejected, as is an id that fails to parse or is
    // zero.
    if (code == QLatin1String("0") || !id || !*id) {
        ShowHintMessage(QStringLiteral("请选择用户"), true, 1500);
        return;
    }
    // The account's id and code are kept here because the save runs while the grid is locked, and
    // the code feeds ChangePassword.
    m_sAccountId = QString::number(*id);
    m_sAccountCode = code;
    edtaccname->setText(code);
    edtDept->setText(rowValue("deptidname", QString()));
    edtName->setText(rowValue("name", QString()));
    showPanel(true);
}

void TfUserView::btnPwdCancelClick()
{
    showPanel(false);
    edtaccname->clear();
}

void TfUserView::act_SaveExecute(QObject *)
{
    // Save does nothing unless the panel is open with an account chosen.
    if (!kivpanlpasswd->isVisible() || m_sAccountId.isEmpty())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    // This panel has always compared and stored the lower-cased texts.
    const QString oldPwd = edtoldpwd->text().toLower();
    const QString newPwd = edtnewpwd->text().toLower();
    // A mismatch keeps the panel open with focus on the new password.
    if (newPwd != edtconfpwd->text().toLower()) {
        ShowHintMessage(QStringLiteral("两次输入密码不一致"), true, 1500);
        SetControlFocus(edtnewpwd);
        return;
    }
    using namespace qel::master::people;
    // The account is named by its id in the where text. Changed closes the panel, WrongOld returns
    // focus to the old password, and Failed leaves the panel as it is.
    switch (ChangePassword(this, QStringLiteral("id = ") + m_sAccountId, m_sAccountCode, oldPwd,
                           newPwd)) {
    case TPasswordChange::Changed:
        showPanel(false);
        ShowHintMessage(QStringLiteral("密码修改成功！"), false, 1500);
        return;
    case TPasswordChange::WrongOld:
        ShowHintMessage(QStringLiteral("原密码错误"), true, 1500);
        SetControlFocus(edtoldpwd);
        return;
    case TPasswordChange::Failed:
        return;
    }
}

void TfUserView::ac_ClearExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Clear);
    if (lock.Skipped())
        return;
    // Clearing is keyed by the staff id, not by the account id.
    const auto staff = RowId(rowValue("personnelfilesid", QStringLiteral("0")));
    if (!staff || !*staff) {
        ShowHintMessage(QStringLiteral("请选择用户"), true, 1500);
        return;
    }
    const QString code = rowValue("code", QString());
    const QString name = rowValue("name", QString());
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("是否要对工号") + code + QStringLiteral("【") +
                                         name + QStringLiteral("】，清空密码？"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A cleared password is the digest of the empty text, never an empty column.
    const QString sql =
        QStringLiteral("update t_bas_user set password = ") +
        SqlQuoted(qel::master::people::AccountPassword(code, QString())) +
        QStringLiteral(" where personnelfilesid = ") + QString::number(*staff);
    // The update must affect exactly one row; only then is success shown, and otherwise the
    // failure message names the user.
    if (ExecGuarded(this, sql, 1, QStringLiteral("重置【") + name + QStringLiteral("】密码失败")))
        ShowHintMessage(QStringLiteral("重置【") + name + QStringLiteral("】密码成功"), false,
                        1500);
}
