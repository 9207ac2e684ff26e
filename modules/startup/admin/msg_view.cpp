/*
 * Implements the notice editor and the notice list declared in msg_view.h. TfMsgView picks its
 * query by tab, using the receive or publish scene. It fills the grid with the two dates and the
 * user id, and opens TfMsg modally for add, change or show, refreshing once the editor sets
 * m_isOK. TfMsg loads the user tree first, then the stored notice for modes 0 and 2, and writes
 * the read mark only in mode 0. The list's date-edit refresh is held back by m_shown and
 * m_refreshing until the first show has applied the date preset, so the grid is queried once on
 * opening.
 */
#include "modules/startup/admin/msg_view.h"

#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/startup_table.h"
#include "framework/sql_steps.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::startup
{

// ---------------------------------------------------------------- TfMsg

TfMsg::TfMsg(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fMsg"));
    setWindowTitle(QStringLiteral("公告信息"));
    resize(560, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    edtSubject = new TkivLabeledEdit(this);
    edtSubject->setObjectName(QStringLiteral("edtSubject"));
    edtSubject->setLabelPosition(lpLeft);
    edtSubject->setQelCaption(QStringLiteral("主  题："));
    edtSubject->setMaxLength(100);
    // The receiver tree is built from the id, parentid and name columns under root "0"; its value
    // is a comma list of ids, which ParseIdList reads when saving.
    btnTVUser = AdminLabelled(new TkivTreeComboEdit(this), "btnTVUser", QStringLiteral("接收者："));
    btnTVUser->setReadOnly(true);
    TkivTreeView *users = btnTVUser->QelTreeView();
    users->setQelIDName(QStringLiteral("id"));
    users->setQelParentName(QStringLiteral("parentid"));
    users->setQelTextName(QStringLiteral("name"));
    users->setQelRootID(QStringLiteral("0"));
    users->setQelCheckBox(true);
    users->setQelAutoCheckChild(true);
    auto *contentLabel = new QLabel(QStringLiteral("内  容："), this);
    mmoContent = new TkivMemo(this);
    mmoContent->setObjectName(QStringLiteral("mmoContent"));
    mmoContent->setQelMaxLength(500);
    mmoContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The edits take room for their labels on the left.
    auto *top = new QWidget(this);
    // 64 pixels hold the two 22-pixel edit rows placed at y 4 and y 34 below.
    top->setFixedHeight(64);
    edtSubject->setParent(top);
    btnTVUser->setParent(top);
    edtSubject->setGeometry(70, 4, 460, 22);
    btnTVUser->setGeometry(70, 34, 460, 22);
    layout->addWidget(top);
    layout->addWidget(contentLabel);
    layout->addWidget(mmoContent, 1);
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addStretch(1);
    btnSave = AdminToolButton(bar, "btnSave", act_Save);
    btnClose = AdminToolButton(bar, "btnClose", act_Close);
    barLayout->addWidget(btnSave);
    barLayout->addWidget(btnClose);
    layout->addWidget(bar);
    edtSubject->Loaded();
    mmoContent->Loaded();
    btnTVUser->Loaded();
    users->Loaded();
    act_Save->setWrites(true);
    // The action discards act_SaveExecute's bool; the result only matters to direct callers.
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    Loaded();
}

// Empty segments are skipped, so "3,,5" gives {3,5} and an empty list gives no ids with true. The
// first segment that RowIdText turns into an empty string fails the whole list, and ids keeps what
// came before it: "3,x" leaves {3} and returns false.
bool TfMsg::ParseIdList(const QString &list, QStringList &ids)
{
    ids.clear();
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString id = qel::sql::RowIdText(part);
        if (id.isEmpty())
            return false;
        ids << id;
    }
    return true;
}

bool TfMsg::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // Any mode other than 1 or 2 is treated as 0, so an unknown value opens the notice read-only
    // and marks it read.
    if (iOpt != 1 && iOpt != 2)
        iOpt = 0;
    m_iOpt = iOpt;
    m_sKeyid = sValue.trimmed();
    TqelParam *session = GetQelParam();
    // RowIdText yields an empty string for a value that is no integer id, and later steps test for
    // that before building SQL.
    const QString user = qel::sql::RowIdText(session->m_opterID);
    if (!session->setSqlAppCode(QStringLiteral("sql"), QStringLiteral("MsgUser")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("userid"), user, qelStrQuoted);
    // The tree is filled before the notice is read, so the stored receiver list set below applies
    // to nodes that already exist.
    if (!btnTVUser->OpenData(session->qelResSql()->getsql()))
        return false;
    btnTVUser->QelTreeView()->expandAll();
    // Only add and change let the receivers be edited, and the Save button's visibility and
    // enabled state follow this setting further down.
    btnTVUser->setEnabled(m_iOpt != 0);
    if (m_iOpt != 1) {
        // Show and change need a notice id; without one initFm refuses the window.
        if (m_sKeyid.isEmpty())
            return false;
        if (!session->setSqlAppCode(QStringLiteral("msgInfo"), QStringLiteral("fMsg")))
            return false;
        session->qelResSql()->AddParam(QStringLiteral("msgid"), m_sKeyid, qelStrQuoted);
        TDM *dm = GetDM();
        // A missing data module or a failed query refuses the window as well.
        if (!dm || !OpenSQL(session->qelResSql()->getsql(), dm->qry1))
            return false;
        edtSubject->setText(dm->getFieldByName(QStringLiteral("subject")));
        mmoContent->setText(dm->getFieldByName(QStringLiteral("content")));
        btnTVUser->setQelValue(dm->getFieldByName(QStringLiteral("userid")));
    }
    btnSave->setVisible(btnTVUser->isEnabled());
    act_Save->setEnabled(btnTVUser->isEnabled());
    edtSubject->setReadOnly(m_iOpt == 0);
    mmoContent->setReadOnly(m_iOpt == 0);
    // Add and change stop here; only show mode writes the read mark.
    if (m_iOpt != 0)
        return true;
    // Only an unread row changes: showing a read notice again leaves its read time alone.
    const QString msg = qel::sql::RowIdText(m_sKeyid);
    // Both ids are joined into the statement text, so an empty one refuses instead of running the
    // update.
    if (user.isEmpty() || msg.isEmpty())
        return false;
    return ExecSQL(QStringLiteral("update T_Sys_Msg_User set state=1 ,readtime = getdate() where "
                                  "state=0  and userid =") +
                   user + QStringLiteral(" and msgid=") + SqlQuoted(msg));
}

bool TfMsg::act_SaveExecute()
{
    // The event lock skips a save already running; show mode never saves.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || m_iOpt == 0)
        return false;
    QStringList receivers;
    const bool parsed = ParseIdList(btnTVUser->QelValue(), receivers);
    bool ok = true;
    // Every check runs before anything returns, so all empty fields show their errors together. An
    // empty list reports "接收者不能为空", while "3,x" reports "接收者编号不是数字".
    if (receivers.isEmpty() || !parsed) {
        btnTVUser->SetError(true, parsed ? QStringLiteral("接收者不能为空")
                                         : QStringLiteral("接收者编号不是数字"));
        ok = false;
    }
    if (edtSubject->text().trimmed().isEmpty()) {
        edtSubject->SetError(true, QStringLiteral("主题不能为空"));
        ok = false;
    }
    if (mmoContent->Text().trimmed().isEmpty()) {
        mmoContent->SetError(true, QStringLiteral("内容不能为空"));
        ok = false;
    }
    TqelParam *session = GetQelParam();
    const QString user = qel::sql::RowIdText(session->m_opterID);
    TAppPara *para = GetAppPara();
    if (!ok || user.isEmpty() || !para)
        return false;
    // In add mode a new key is drawn from GetKeyID on each save attempt and kept in m_sKeyid.
    if (m_iOpt == 1)
        m_sKeyid = QString::number(para->GetKeyID());
    const QString msg = qel::sql::RowIdText(m_sKeyid);
    if (msg.isEmpty())
        return false;
    m_sqlList->Clear();
    TResSql *res = session->qelResSql();
    // One table setup serves both modes: add sets id and issuerid and builds an insert, while
    // change builds an update limited by the id condition.
    res->setTable(QStringLiteral("T_Sys_Msg"), QStringLiteral("id=") + SqlQuoted(msg), true);
    res->AddParam(QStringLiteral("Subject"), edtSubject->text(), qelStrQuoted);
    res->AddParam(QStringLiteral("content"), mmoContent->Text(), qelStrQuoted);
    if (m_iOpt == 1) {
        res->AddParam(QStringLiteral("id"), msg, qelStrQuoted);
        res->AddParam(QStringLiteral("issuerid"), user, qelStrQuoted);
        m_sqlList->Add(res->getInsert(0));
    } else {
        m_sqlList->Add(res->getUpdate(0));
    }
    // The receivers are rewritten whole; the publisher never receives the notice.
    m_sqlList->Add(QStringLiteral("delete from T_Sys_Msg_User where msgid=") + SqlQuoted(msg));
    // The IN list is made only of parsed integers, joined by commas.
    m_sqlList->Add(QStringLiteral(" insert into T_Sys_Msg_User ( msgid,userid) select ") +
                   SqlQuoted(msg) + QStringLiteral(",  id from v_sys_user where id in(") +
                   receivers.join(QLatin1Char(',')) + QStringLiteral(") and id != ") + user);
    // When the transaction fails, the window stays open with the user's input.
    if (!TransSQL(*m_sqlList))
        return false;
    // After the commit, "MSG" is pushed to clients, and m_isOK tells the list to refresh once the
    // modal call returns.
    session->SendTCPMess(QStringLiteral("MSG"), QStringLiteral("MSG"), true);
    m_isOK = true;
    setModalResult(1);
    close();
    return true;
}

// ---------------------------------------------------------------- TfMsgView

TfMsgView::TfMsgView(QWidget *parent) : TQelForm(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fMsgView"));
    setWindowTitle(QStringLiteral("公告管理"));
    resize(900, 560);
    // Add and Modify carry the publish right as their tag, separate from the menu right the base
    // form receives.
    SetComponentTag(act_Add, kPublishID);
    SetComponentTag(act_Modify, kPublishID);
    act_see =
        new TQelAction(QStringLiteral("act_see"), QStringLiteral("详细"), QKeySequence(), this);
    QList<QToolButton *> buttons;
    QVBoxLayout *layout = AdminToolBarLayout(this,
                                             {{"btnRefresh", act_Refresh},
                                              {"btnAdd", act_Add},
                                              {"btnModify", act_Modify},
                                              {"btnDelete", act_Delete},
                                              {"btnHelp", ac_help},
                                              {"btnClose", act_Close}},
                                             buttons);
    // The buttons come back in list order; index 4, the help button, is not kept.
    btnRefresh = buttons[0];
    btnAdd = buttons[1];
    btnModify = buttons[2];
    btnDelete = buttons[3];
    btnClose = buttons[5];

    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("pnlFilter"));
    filter->setFixedHeight(30);
    kivDateRange1 = new TkivDateRange(filter);
    kivDateRange1->setObjectName(QStringLiteral("kivDateRange1"));
    kivDateRange1->setGeometry(8, 4, 100, 22);
    dtSDate = AdminLabelled(new TkivDateTimeEdit(filter), "dtSDate", QStringLiteral("开始时间："));
    dtSDate->QelSetDateFormat(QStringLiteral("yyyy-MM-dd"));
    dtSDate->setGeometry(184, 4, 110, 22);
    dtEDate = AdminLabelled(new TkivDateTimeEdit(filter), "dtEDate", QStringLiteral("至 "));
    dtEDate->QelSetDateFormat(QStringLiteral("yyyy-MM-dd"));
    dtEDate->setGeometry(324, 4, 110, 22);
    // The range control drives the two date edits, so choosing a preset fills both.
    kivDateRange1->setQelFromDateEdit(dtSDate);
    kivDateRange1->setQelToDateEdit(dtEDate);
    chkRead = new QCheckBox(QStringLiteral("不显示己阅读"), filter);
    chkRead->setObjectName(QStringLiteral("chkRead"));
    chkRead->setGeometry(450, 4, 120, 22);
    layout->addWidget(filter);
    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("接收公告"), QStringLiteral("发布公告")});
    // Only the tab strip is shown; the single grid below serves both tabs and is reloaded by
    // TCChange.
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    layout->addWidget(SG, 1);

    const TDateTime today = Date();
    dtSDate->setDateTime(today);
    dtEDate->setDateTime(today);
    kivDateRange1->Loaded();
    dtSDate->Loaded();
    dtEDate->Loaded();
    SG->Loaded();

    act_Refresh->OnExecute = [this](QObject *) { act_RefreshExecute(); };
    act_Add->setWrites(true);
    act_Modify->setWrites(true);
    act_Add->OnExecute = [this](QObject *) { OpenEditor(1, act_Add); };
    act_Modify->OnExecute = [this](QObject *) { OpenEditor(2, act_Modify); };
    act_see->OnExecute = [this](QObject *) { OpenEditor(0, act_see); };
    act_Delete->OnExecute = [this](QObject *) { act_DeleteExecute(); };
    TC->OnChange = [this](QObject *) { TCChange(); };
    // The date edits refresh only after the first show and outside the preset step in showEvent.
    // Without this, setting two dates would query twice, or query before the grid is ready.
    auto refresh = [this](QObject *, const QString &) {
        if (m_shown && !m_refreshing)
            act_RefreshExecute();
    };
    dtSDate->OnQelEditorChange = refresh;
    dtEDate->OnQelEditorChange = refresh;
    // The checkbox refreshes at once whenever it is clicked.
    connect(chkRead, &QCheckBox::clicked, this, [this] { act_RefreshExecute(); });
    Loaded();
}

bool TfMsgView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // The base "MsgView" dictionary opens first, and TCChange then opens the dictionary for the
    // current tab.
    if (!SG->OpenDict(GetDataDictSQL(QStringLiteral("MsgView"), true)))
        return false;
    TCChange();
    return true;
}

void TfMsgView::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Only the first non-spontaneous show applies the preset; spontaneous shows, such as those the
    // window system sends, do nothing more here.
    if (m_shown || e->spontaneous())
        return;
    // The week's notices; one refresh for the preset's two dates.
    m_refreshing = true;
    kivDateRange1->ChangeIndex(3, true);
    dtSDate->setDateTime(kivDateRange1->QelFromDate());
    dtEDate->setDateTime(kivDateRange1->QelToDate());
    m_refreshing = false;
    m_shown = true;
    act_RefreshExecute();
}

void TfMsgView::TCChange()
{
    SG->ClearGrid(2);
    const bool published = TC->TabIndex() == 1;
    // One button runs Modify on the publish tab and "详细" (show) on the receive tab.
    btnModify->setDefaultAction(published ? act_Modify : act_see);
    const QString scene =
        published ? QStringLiteral("MsgView_send") : QStringLiteral("MsgView_Receive");
    act_Add->setEnabled(published);
    act_Modify->setEnabled(published);
    act_see->setEnabled(!published);
    chkRead->setVisible(!published);
    SetPrivilege();
    m_sSqlXml = GetQelParam()->getSqlAppDetailByID(scene);
    // Without scene SQL the grid stays cleared and m_sSqlXml stays empty, so refresh does nothing
    // until a tab with SQL is chosen.
    if (m_sSqlXml.isEmpty()) {
        ShowHintMessage(QStringLiteral("找不到可查询的sql ") + scene, true, 1500);
        return;
    }
    if (SG->OpenDict(GetDataDictSQL(scene, true)))
        act_RefreshExecute();
}

void TfMsgView::act_RefreshExecute()
{
    if (m_sSqlXml.isEmpty())
        return;
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    if (!res->setValue(m_sSqlXml, true, false))
        return;
    // The end day is included: the list runs to the start of the next day.
    res->AddParam(QStringLiteral("sdate"),
                  FormatDateTime(QStringLiteral("yyyy-mm-dd"), int(dtSDate->DateTime())),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("edate"),
                  FormatDateTime(QStringLiteral("yyyy-mm-dd"), int(dtEDate->DateTime()) + 1),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("optderid"), qel::sql::RowIdText(session->m_opterID),
                  qelStrQuoted);
    // ShowRead is sent only on the receive tab, because the checkbox is hidden on the publish tab.
    if (chkRead->isVisible() && chkRead->isChecked())
        res->AddParam(QStringLiteral("ShowRead"), QStringLiteral("1"), qelStrQuoted);
    const QString sql = res->getsql();
    if (!sql.isEmpty())
        SG->OpenData(sql, true);
}

QString TfMsgView::currentId() const
{
    // With no data row selected, the id is empty and callers show a hint.
    if (SG->Row() < SG->FixedRows())
        return QString();
    return qel::sql::RowIdText(SG->GetValue(QStringLiteral("id")));
}

void TfMsgView::OpenEditor(int iOpt, QObject *lockControl)
{
    TQelFormEx::TEventLock lock(QelFormEx1, lockControl);
    if (lock.Skipped())
        return;
    // Adding needs no selection; change and show need a row with an id.
    const QString id = iOpt == 1 ? QString() : currentId();
    if (iOpt != 1 && id.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择公告信息"), true, 1500);
        return;
    }
    auto *editor = new TfMsg(this);
    // The Qt::Window flag gives the editor its own top-level window while it stays parented to the
    // list.
    editor->setWindowFlag(Qt::Window);
    // A refused editor is never shown; in every case it is deleted after the modal call returns.
    if (editor->initFm(iOpt, id, m_iPrivilegeID)) {
        if (TDM *dm = GetDM())
            dm->qelShowModal(editor, wsNormal);
        else
            editor->qelShowModal(wsNormal);
        if (editor->m_isOK)
            act_RefreshExecute();
    }
    delete editor;
}

void TfMsgView::act_DeleteExecute()
{
    const QString id = currentId();
    const QString user = qel::sql::RowIdText(GetQelParam()->m_opterID);
    TAppPara *para = GetAppPara();
    // The user id is needed because the receive-tab delete builds it into the statement.
    if (id.isEmpty() || user.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择公告信息"), true, 1500);
        return;
    }
    if (!para)
        return;
    // Only IDNO cancels; any other answer goes on to delete.
    if (para->qelMessageBox(QStringLiteral("确认要删除【") +
                                SG->GetValue(QStringLiteral("subject")) +
                                QStringLiteral("】公告信息,注:删除后将不能还原"),
                            MB_YESNO | MB_ICONINFORMATION) == IDNO)
        return;
    // The publish tab marks the T_Sys_Msg row itself, while the receive tab marks only this user's
    // receiver row for the notice.
    const QString sql =
        TC->TabIndex() == 1
            ? QStringLiteral("update T_Sys_Msg set state=2 ,deletetime = getdate()  where id=") +
                  SqlQuoted(id)
            : QStringLiteral("update T_Sys_Msg_User set state=2 ,deletetime = getdate()  where "
                             "userid =") +
                  user + QStringLiteral(" and msgid=") + SqlQuoted(id);
    if (ExecSQL(sql))
        act_RefreshExecute();
}

void RegisterMsgWindows()
{
    // The factory is registered under the class name, and each call creates a new list window.
    module::SetWindow(QStringLiteral("TfMsgView"), [] { return new TfMsgView; });
}

} // namespace qel::startup
