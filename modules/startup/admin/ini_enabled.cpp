/*
 * Drives the window that switches the system into or out of use. kSwitchRows pairs each of the two
 * privilege ids with its caption, button text, explanation key and procedure call; initFm picks
 * the row for the id it is given and refuses any other, showEvent puts the explanation into the
 * read-only log, and the button runs the row's statement, closes the window and sends the switch
 * message to the main window. m_iTab, set by initFm, is the only link between opening and
 * clicking.
 */
#include "modules/startup/admin/ini_enabled.h"

#include "controls/skin/panel.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_param.h"
#include "modules/startup/startup_table.h"
#include "platform/vcl/sysutils.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qel::startup
{

namespace
{
// One switch direction; every text is UTF-8 and is read through QString::fromUtf8 where it is
// used.
struct TSwitchRow {
    qint64 id;
    const char *caption;
    const char *button;
    const char *explain;
    const char *statement;
};
const TSwitchRow kSwitchRows[] = {
    {TfIniEnabled::EnablePrivilege, "系统启用", "启用", "fIniEnabled_EnExplain",
     "exec p_sys_Enabled "},
    {TfIniEnabled::DisablePrivilege, "系统反启用", "反启用", "fIniEnabled_unEnExplain",
     "exec p_sys_unEnabled "},
};

// Linear scan over the two rows. It returns nullptr for any other id, which initFm turns into a
// refusal and SwitchStatement into an empty statement.
const TSwitchRow *switchRow(qint64 id)
{
    for (const TSwitchRow &r : kSwitchRows)
        if (r.id == id)
            return &r;
    return nullptr;
}
} // namespace

TfIniEnabled::TfIniEnabled(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fIniEnabled"));
    setWindowTitle(QStringLiteral("系统启用"));
    resize(520, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    grpLog = new TkivGroupbox(this);
    grpLog->setObjectName(QStringLiteral("grpLog"));
    grpLog->setCaption(QStringLiteral("说明"));
    auto *logLayout = new QVBoxLayout(grpLog);
    logLayout->setContentsMargins(4, 20, 4, 4);
    edtLog = new TkivRichEdit(grpLog);
    edtLog->setObjectName(QStringLiteral("edtLog"));
    edtLog->setReadOnly(true);
    // Lets eventFilter move the focus off the log and onto the button.
    edtLog->installEventFilter(this);
    logLayout->addWidget(edtLog);
    layout->addWidget(grpLog, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnEnabled = new TkivBitBtn(this);
    btnEnabled->setObjectName(QStringLiteral("btnEnabled"));
    btnEnabled->setText(QStringLiteral("启用"));
    connect(btnEnabled, &QPushButton::clicked, this, [this] { btnEnabledClick(); });
    bottom->addWidget(btnEnabled);
    btnClose = new TkivBitBtn(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("关闭"));
    connect(btnClose, &QPushButton::clicked, this, [this] { act_Close->Execute(btnClose); });
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
}

bool TfIniEnabled::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // The base initFm runs first, whatever the id; only then is an unknown id refused with false.
    const TSwitchRow *row = switchRow(iPrivilegeID);
    if (!row)
        return false;
    m_iTab = iPrivilegeID;
    setTag(iPrivilegeID);
    SetFormCaption(QString::fromUtf8(row->caption));
    setWindowTitle(QString::fromUtf8(row->caption));
    btnEnabled->setText(QString::fromUtf8(row->button));
    m_sEnabledExplain = GetQelParam()->getSqlAppDetailByID(QString::fromUtf8(row->explain));
    return true;
}

void TfIniEnabled::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    edtLog->setPlainText(m_sEnabledExplain);
}

bool TfIniEnabled::eventFilter(QObject *watched, QEvent *e)
{
    // The explanation is read, never typed into: the focus goes on to the button.
    if (watched == edtLog && e->type() == QEvent::FocusIn)
        btnEnabled->setFocus();
    return TQelForm::eventFilter(watched, e);
}

QString TfIniEnabled::SwitchStatement() const
{
    const TSwitchRow *row = switchRow(m_iTab);
    // The procedure text followed by QuotedStr's quoting of a single apostrophe; empty when m_iTab
    // matches no row.
    return row ? QString::fromUtf8(row->statement) + QuotedStr(QStringLiteral("'")) : QString();
}

void TfIniEnabled::btnEnabledClick()
{
    const QString sql = SwitchStatement();
    // An empty statement or a failed call leaves the window open and sends nothing.
    if (sql.isEmpty() || !exeCommProc(sql, true))
        return;
    // The id is read before close, so the message carries the value the window held when the
    // switch succeeded.
    const qint64 id = m_iTab;
    setModalResult(1);
    close();
    TQelfmMess mess;
    mess.iMessType = SwitchedMessage;
    mess.iPrivilegeID = id;
    mess.sValue = QStringLiteral("finienabled");
    GetQelParam()->SendMessToMain(this, mess);
}

void RegisterIniEnabledWindows()
{
    module::SetWindow(QStringLiteral("TfIniEnabled"), [] { return new TfIniEnabled; });
}

} // namespace qel::startup
