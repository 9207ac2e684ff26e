/*
 * Builds the data-lock form: a toolbar with refresh, clear and close, and a check-boxed,
 * row-selecting grid whose columns come from the data module's dictionary. Refresh sends message
 * 50 with head -1 over the session's TCP client and passes the reply to FillLocks. Clear gathers
 * the "Key" cells of the ticked rows, sends them with head 1, and refreshes again on success. Both
 * handlers return at once while refresh is disabled, and it is enabled only when the application
 * parameters report data locks.
 */
#include "client/data_lock.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"

#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
constexpr int kDataLockMessage = 50;
// Passed as the head argument of SendSyncString, so one message number serves both listing and
// clearing.
constexpr int kLockList = -1, kLockClear = 1;
const char *const kColumns =
    "F:Key;N:客户端,F:客户端,W:200;N:消息,F:消息,W:350;N:时间,F:时间,W:150;";
const QString kClient = QStringLiteral("客户端");
} // namespace

TfDataLock::TfDataLock(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fDataLock"));
    setWindowTitle(QStringLiteral("数据锁管理"));
    resize(800, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tlbMain"));
    act_Refresh->setText(QStringLiteral("刷新"));
    bar->addAction(act_Refresh);
    auto *clear = new QAction(QStringLiteral("清除"), this);
    clear->setObjectName(QStringLiteral("ac_ClearLock"));
    bar->addAction(clear);
    bar->addAction(act_Close);
    btnRefresh = qobject_cast<QToolButton *>(bar->widgetForAction(act_Refresh));
    btnClear = qobject_cast<QToolButton *>(bar->widgetForAction(clear));
    layout->addWidget(bar);
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelCheckBoxed(true);
    SG->setQelRowSelect(true);
    layout->addWidget(SG, 1);
    SG->Loaded();
    // Without a data module the column dictionary is never loaded.
    if (TDM *dm = GetDM())
        dm->LoadSGDict(SG, QString::fromUtf8(kColumns));

    act_Refresh->OnExecute = [this](QObject *s) { act_RefreshExecute(s); };
    connect(clear, &QAction::triggered, this, [this] { btnClearClick(); });
    const TAppPara *para = GetAppPara();
    // Enabled state is set only here. Both handlers read act_Refresh's state, so with data locks
    // off the form stays empty.
    const bool on = para && para->FISLockData;
    act_Refresh->setEnabled(on);
    clear->setEnabled(on);
    act_RefreshExecute(this);
}

void TfDataLock::act_RefreshExecute(QObject *)
{
    // The grid is cleared before the early returns, so a disabled or disconnected form shows no
    // rows.
    SG->ClearGrid(1);
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    if (!act_Refresh->isEnabled() || !client)
        return;
    QString text;
    // text is also the call's output. On success it holds the lock list; on failure it holds what
    // is shown as the hint.
    if (!client->SendSyncString(kDataLockMessage, text, kLockList, 0)) {
        ShowHintMessage(text, true);
        return;
    }
    FillLocks(text);
}

void TfDataLock::FillLocks(const QString &reply)
{
    // Splits on any run of CR/LF and skips empty parts, so CRLF and LF replies parse alike.
    const QStringList lines =
        reply.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Fields: f[0] lock key, f[1] and f[2] the holder, f[3] time, f[4] message; extra fields
        // are ignored. For example, "K7|pc|12|t|m" gives holder "pc:12" and appends "|K7" to its
        // key.
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() < 5)
            continue;
        const QString holder = f[1] + QLatin1Char(':') + f[2];
        // Order of choice: the holder's existing row, then the first row with an empty client
        // cell, then a new row. Results below 1 count as not found.
        int row = SG->FindRow(kClient, holder);
        if (row < 1)
            row = SG->FindRow(kClient, QString());
        if (row < 1) {
            SG->setRowCount(SG->RowCount() + 1);
            row = SG->RowCount() - 1;
        }
        SG->SetValue(kClient, holder, row);
        // Time and message are overwritten by each later line of the same holder, while Key
        // accumulates, e.g. "|K1|K2".
        SG->SetValue(QStringLiteral("时间"), f[3], row);
        SG->SetValue(QStringLiteral("消息"), f[4], row);
        SG->SetValue(QStringLiteral("Key"),
                     SG->GetValue(QStringLiteral("Key"), QString(), row) + QLatin1Char('|') + f[0],
                     row);
    }
}

void TfDataLock::btnClearClick()
{
    if (!act_Refresh->isEnabled())
        return;
    QString keys;
    bool any = false;
    for (int row = 1; row < SG->GetUseRowCount(); ++row)
        if (SG->GetChecked(row)) {
            any = true;
            // Cells are concatenated as they stand. "|K1|K2" and "|K3" are sent as "|K1|K2|K3".
            keys += SG->GetValue(QStringLiteral("Key"), QString(), row);
        }
    if (!any) {
        ShowHintMessage(QStringLiteral("请选择要清除的数据锁,在表格前打勾"), true, 1500);
        return;
    }
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    if (!client)
        return;
    // keys is the same in/out argument as text in refresh, so on failure the hint shows what the
    // call left in it.
    if (client->SendSyncString(kDataLockMessage, keys, kLockClear, 0))
        act_RefreshExecute(this);
    else
        ShowHintMessage(keys, true, 1500);
}
