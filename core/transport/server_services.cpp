// Small services of the client beside SQL: plain and waited text frames, broadcasts,
// messages to one client, actions, parameters, the business log, the client list, data
// locks, custom module messages and the server's version.
#include "core/text/ansi_codec.h"
#include "core/text/token_text.h"
#include "core/transport/qel_stream.h"
#include "core/transport/tcp_client.h"
#include "core/transport/transport_helpers.h"
#include "platform/vcl/format.h"
#include "platform/vcl/string_list.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtEndian>

namespace {

// Where a waited reply left its text in the worker's file record.
QString replyText(int mt, const TFileInfo &info)
{
    switch (mt) {
    case mtListDir:
    case mtUpdateDir:
    case mtGetFileHash:
    case mtOnlineClient:
        return info.FResult ? info.FLFileName : info.FError;
    case mtCustomer:
        return qel::ansi::decode(info.AFileSteam);
    default:
        return info.FError;
    }
}

}  // namespace

// ---- request plumbing shared with the file functions -------------------------------

bool TkivTCPClient::takeBusy(const QString &tag)
{
    if (FWaiting) {
        Log(QStringLiteral("[") + tag + QStringLiteral("]状态忙！"));
        return false;
    }
    FWaiting = true;
    return true;
}

bool TkivTCPClient::waitFileReply(int ms, QString &error)
{
    // Files and services always wait, whatever SyncSQL says about SQL.
    const bool keep = SyncSQL;
    SyncSQL = true;
    const bool got = WaitForReply(ms, error);
    SyncSQL = keep;
    return got;
}

qint64 TkivTCPClient::sendWaited(int mt, const QByteArray &body, int reverse, bool compress)
{
    if (!FTCPThread || !CheckConnected(1))
        return 0;
    // A zero end time marks the record as not yet answered: every reply sets it, a lost
    // connection leaves it (the file record is not touched then).
    TFileInfo &info = FTCPThread->FileInfo();
    info.SetInfo(QString(), QString(), 0);
    info.FEndTime = 0;
    info.AFileSteam.clear();
    TQelMess mess;
    mess.Head.MessType = static_cast<quint8>(mt);
    mess.Head.Reverse = reverse;
    mess.Head.bCompress = compress;
    return FTCPThread->SendQelMess(mess, &body, true);
}

// ---- sending primitives ------------------------------------------------------------

qint64 TkivTCPClient::SendQelMess(TQelMess &Mess, const QByteArray *QelData, bool)
{
    if (!FTCPThread || !CheckConnected(1))
        return 0;
    return FTCPThread->SendQelMess(Mess, QelData);
}

qint64 TkivTCPClient::SendString(int mt, const QString &text, int reverse)
{
    TQelMess mess;
    mess.Head.MessType = static_cast<quint8>(mt);
    mess.Head.Reverse = reverse;
    mess.Head.bCompress = true;
    const QByteArray body = qel::ansi::encode(text);
    return SendQelMess(mess, &body);
}

bool TkivTCPClient::SendSyncString(int mt, QString &text, int reverse, int timeOutSeconds)
{
    if (!takeBusy(QStringLiteral("SendSyncString")))
        return false;
    struct Idle {
        TkivTCPClient *c;
        ~Idle() { c->SetIdle(); }
    } idle{this};
    if (OnWaiting)
        OnWaiting(this, mt);
    if (sendWaited(mt, qel::ansi::encode(text), reverse, true) <= 0)
        return false;
    QString error;
    if (!waitFileReply((timeOutSeconds > 0 ? timeOutSeconds : FSQLTimeOut) * 1000, error))
        return false;
    const TFileInfo &info = FTCPThread->FileInfo();
    if (info.FEndTime == 0)
        return false;  // the connection broke before a reply
    text = replyText(mt, info);
    return info.FResult;
}

bool TkivTCPClient::SendSyncStream(int mt, QByteArray &stream, int reverse)
{
    if (!takeBusy(QStringLiteral("SendSyncStream")))
        return false;
    struct Idle {
        TkivTCPClient *c;
        ~Idle() { c->SetIdle(); }
    } idle{this};
    if (OnWaiting)
        OnWaiting(this, mt);
    if (sendWaited(mt, stream, reverse, false) <= 0)
        return false;
    QString error;
    if (!waitFileReply(10000, error))
        return false;
    const TFileInfo &info = FTCPThread->FileInfo();
    if (info.FEndTime == 0)
        return false;
    stream = mt == mtCustomer ? info.AFileSteam : qel::ansi::encode(replyText(mt, info));
    return info.FResult;
}

void TkivTCPClient::SendHeartBeat()
{
    TQelMess mess;
    mess.Head.MessType = mtHeartBeat;
    SendQelMess(mess, nullptr);
}

// ---- services ----------------------------------------------------------------------

qint64 TkivTCPClient::BroadCastQelMess(const QString &Data, bool TigerSelf)
{
    const qint64 n = SendString(mtBroadCast, Data, 0);
    if (TigerSelf && OnBroadCast)
        OnBroadCast(this, Data);
    return n;
}

qint64 TkivTCPClient::SendToUser(quint32 UserHandle, const QString &Data)
{
    TQelMess mess;
    mess.Head.MessType = mtP2P;
    const QByteArray body =
        qel::ansi::encode(QStringLiteral("%1").arg(UserHandle, 8, 16, QLatin1Char('0')).toUpper() +
                          Data);
    return SendQelMess(mess, &body);
}

qint64 TkivTCPClient::SendServerAction(quint16 action, const QString &text)
{
    TQelMess mess;
    mess.Head.MessType = mtServerAction;
    mess.Head.Reverse = action;
    const QByteArray body = qel::ansi::encode(text);
    return SendQelMess(mess, &body);
}

qint64 TkivTCPClient::SendClientAction(TClientAction AClientAction, const QString &AData)
{
    TQelMess mess;
    mess.Head.MessType = mtClientAction;
    mess.Head.Reverse = AClientAction;
    const QByteArray body = qel::ansi::encode(AData);
    return SendQelMess(mess, &body);
}

qint64 TkivTCPClient::SendServerPara(const TStringList &Para)
{
    TQelMess mess;
    mess.Head.MessType = mtServerPara;
    const QByteArray body = qel::ansi::encode(Para.Text());
    Log(QStringLiteral("SetServerPara"));
    return SendQelMess(mess, &body);
}

qint64 TkivTCPClient::SendPara(const TStringList &Para)
{
    TQelMess mess;
    mess.Head.MessType = mtClientPara;
    const QByteArray body = qel::ansi::encode(Para.Text());
    Log(QStringLiteral("SetClientPara"));
    return SendQelMess(mess, &body);
}

bool TkivTCPClient::SendBusinessLog(const QString &ALog)
{
    return SendString(mtBusinessLog, ALog, 0) > 0;
}

qint64 TkivTCPClient::SendGetDateTime()
{
    return SendString(mtTime, FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Now()), 0);
}

int TkivTCPClient::GetOnlineClient(TStringList &ClientList)
{
    ClientList.Clear();
    if (!takeBusy(QStringLiteral("GetOnlineClient")))
        return 0;
    struct Idle {
        TkivTCPClient *c;
        ~Idle() { c->SetIdle(); }
    } idle{this};
    Log(QStringLiteral("GetOnlineClient."));
    if (OnWaiting)
        OnWaiting(this, mtOnlineClient);
    QString error;
    bool ok = sendWaited(mtOnlineClient, QByteArray(), 0, false) > 0 &&
              waitFileReply(10000, error);
    const TFileInfo *info = FTCPThread ? &FTCPThread->FileInfo() : nullptr;
    if (ok) {
        ok = info->FEndTime != 0 && info->FResult;
        error = info->FEndTime != 0 ? info->FError : QStringLiteral("连接中断");
    }
    if (ok) {
        ClientList.setText(info->FLFileName);
        Log(QStringLiteral("获取客户端列表->成功！"));
    } else {
        Log(QStringLiteral("获取客户端列表->失败：") + error);
    }
    return ClientList.Count();
}

bool TkivTCPClient::PushDataLock(const QString &ALockName, int AWaitSeconds)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QString text = ALockName;
        if (SendSyncString(mtDataLock, text, 0, 0) && text == ALockName)
            return true;
        if (clock.elapsed() >= qint64(AWaitSeconds) * 1000)
            return false;
        if (OnRetryPause) {
            OnRetryPause(300);
        } else {
            // Timers and painting go on while the lock is awaited; typing does not.
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
}

bool TkivTCPClient::PopDataLock(const QString &ALockName)
{
    QString text = ALockName;
    return SendSyncString(mtDataLock, text, 2, 0);
}

bool TkivTCPClient::SendCustomerMess(const QString &ModuleName, TStringList &APara,
                                     QByteArray &CustomData)
{
    if (!takeBusy(QStringLiteral("SendCustomerMess")))
        return false;
    struct Idle {
        TkivTCPClient *c;
        ~Idle() { c->SetIdle(); }
    } idle{this};
    if (OnWaiting)
        OnWaiting(this, mtCustomer);
    APara.setValues(QStringLiteral("ModuleName"), ModuleName);
    QByteArray block;
    if (!PackBytes(qel::ansi::encode(APara.Text()), block))
        return false;
    QByteArray body(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(block.size()), body.data());
    body += block;
    body += CustomData;
    if (sendWaited(mtCustomer, body, 1, false) <= 0)
        return false;
    QString error;
    if (!waitFileReply(10000, error))
        return false;
    const TFileInfo &info = FTCPThread->FileInfo();
    if (info.FEndTime == 0)
        return false;
    CustomData = info.AFileSteam;
    return info.FResult;
}

QString TkivTCPClient::FetchServVersion()
{
    if (QelServVersion == QStringLiteral("0.0.0.0")) {
        QString text;
        if (SendSyncString(mtServVersion, text, 0, 5) && !text.trimmed().isEmpty()) {
            QelServVersion = text.trimmed();
            Log(QStringLiteral("服务器版本：V") + QelServVersion);
        }
    }
    return QelServVersion;
}

QString TkivTCPClient::FetchClientVersion()
{
    if (QelClientVersion == QStringLiteral("0.0.0.0") && QCoreApplication::instance())
        QelClientVersion = GetFileVersionStr(QCoreApplication::applicationFilePath());
    return QelClientVersion;
}

bool TkivTCPClient::versionGate(const QString &least, const QString &function)
{
    const QString version = FetchServVersion();
    if (IsVersionAtLeast(version, least))
        return true;
    fireError(QStringLiteral("服务器版本过低"),
              QStringLiteral("服务器版本低[") + version + QStringLiteral("]，不支持函数：") +
                  function,
              -255);
    return false;
}
