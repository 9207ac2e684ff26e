#include "core/session/app_para.h"

#include "core/text/text_utils.h"
#include "core/transport/client_connect.h"
#include "core/transport/mess_head.h"
#include "core/transport/log_thread.h"
#include "core/transport/tcp_client.h"
#include "core/transport/tcp_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
TAppPara *g_appPara = nullptr;

// The latest key slot any session of this program used, and which session used it: a new
// session (a new login, whose clock may come back by part of a second) starts after it.
// Sessions are told apart by number, as a new one may sit at a freed one's address.
QMutex g_keySlotLock;
qint64 g_keySlotMs = -1;
quint64 g_keySlotSession = 0;
std::atomic<quint64> g_sessionCount{0};
// How far ahead of a session's clock another session's slot may be and still be taken as
// the same clock (a login's whole-second correction); beyond it the other clock is another
// time altogether and its keys cannot meet ours.
constexpr qint64 kKeySlotCarryMs = 3000;

QString withSlash(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
bool writableFolder(const QString &path)
{
    return QDir().mkpath(path) && QFileInfo(path).isDir() && QFileInfo(path).isWritable();
}
} // namespace

QString UserLogFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return withSlash(state) + QStringLiteral("qelhis/ClientLog/");
}

TAppPara *GetAppPara()
{
    return g_appPara;
}

void SetAppPara(TAppPara *para)
{
    g_appPara = para;
}

TAppPara::TAppPara(const QString &AAppPath, bool startLog) : m_keySession(++g_sessionCount)
{
    AppPath = withSlash(AAppPath.isEmpty() ? QCoreApplication::applicationDirPath() : AAppPath);
    if (QFileInfo::exists(LocalParamFile()))
        FLocalParam.LoadFromFile(LocalParamFile());
    AppLogpath = AppPath + QStringLiteral("ClientLog/");
    // An installed program's folder is not its users' to write: the log then goes to the
    // user's state folder, and says so once.
    const bool moved = !writableFolder(AppLogpath);
    if (moved)
        AppLogpath = UserLogFolder();
    QDir().mkpath(AppLogpath);
    ALogThread = &TLogThread::Instance();
    if (startLog) {
        ALogThread->Start(AppLogpath);
        m_ownsLog = true;
    }
    if (moved) {
        const QString text = QStringLiteral("程序目录不能写日志，日志写在：") + AppLogpath;
        ALogThread->Append(text, true, ltInfo);
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }
    FIDNumber = static_cast<quint8>(QRandomGenerator::global()->bounded(128));
}

TAppPara::~TAppPara()
{
    FLocalParam.SaveToFile(LocalParamFile());
    if (m_ownsLog && ALogThread)
        ALogThread->Stop();
    if (g_appPara == this)
        g_appPara = nullptr;
}

// Parts are added (not or-ed) at these bit offsets, least significant first:
// ms/4 mod 255 @0, counter @8, second @15, minute @21, hour @27, client @32,
// server mod 22 @40 (16..21 carry into the day), day @44, month @49,
// |year - 2012| mod 100 @53. Bits 60..63 stay 0.
qint64 TAppPara::ComposeHostKeyID(int counter, int clientNo, int serverNo, const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    qint64 key = (t.msec() / 4) % 255;
    key += qint64(counter) << 8;
    key += qint64(t.second()) << 15;
    key += qint64(t.minute()) << 21;
    key += qint64(t.hour()) << 27;
    key += qint64(clientNo & 0xFF) << 32;
    key += qint64(serverNo % 22) << 40;
    key += qint64(d.day()) << 44;
    key += qint64(d.month()) << 49;
    key += qint64(std::abs(d.year() - 2012) % 100) << 53;
    return key;
}

qint64 TAppPara::GetKeyID()
{
    QMutexLocker lock(&m_keyLock);
    // The workstation's number of the connection as it is now: after a reconnect or a
    // server change the old number may already be another workstation's.
    if (ATCPClient && !TakeClientNo())
        AClientNo = 255;
    FIDNumber = static_cast<quint8>((FIDNumber + 1) % 127);
    // The key holds the time in 4 ms slots. Within one slot consecutive counter values
    // differ; a slot never comes round again, so a clock that steps back stays at the
    // last slot until it catches up, and a slot with all 127 counters used moves on.
    auto clockSlot = [this] {
        const QDateTime corrected = DateTimeToQDateTime(CurrentDateTime());
        const qint64 ms = QDateTime(corrected.date(), corrected.time(), Qt::UTC).toMSecsSinceEpoch();
        return ms - ((ms % 4) + 4) % 4;
    };
    qint64 slot = clockSlot();
    // A burst of keys moves on faster than the clock; once it is a pause ahead, each wrap of
    // the counter waits, so no key stands for a time far beyond now (a restarted workstation
    // starts again from the clock).
    if (FIDNumber == 0 && m_keySlotMs - slot >= kKeyWrapPauseMs) {
        if (SleepMs)
            SleepMs(kKeyWrapPauseMs);
        else
            QThread::msleep(kKeyWrapPauseMs);
        slot = clockSlot();
    }
    QMutexLocker processLock(&g_keySlotLock);
    if (g_keySlotSession != m_keySession && g_keySlotMs >= std::max(slot, m_keySlotMs) &&
        g_keySlotMs - slot <= kKeySlotCarryMs) {
        // Another session's counter ran in that slot: go on in a slot nobody used.
        m_keySlotMs = g_keySlotMs + 4;
        m_keysInSlot = 0;
    }
    if (slot > m_keySlotMs) {
        m_keySlotMs = slot;
        m_keysInSlot = 1;
    } else if (++m_keysInSlot > 127) {
        m_keySlotMs += 4;
        m_keysInSlot = 1;
    }
    if (m_keySlotMs >= g_keySlotMs || g_keySlotMs - m_keySlotMs > kKeySlotCarryMs) {
        g_keySlotMs = m_keySlotMs;
        g_keySlotSession = m_keySession;
    }
    processLock.unlock();
    return ComposeHostKeyID(FIDNumber, AClientNo, AServerNo,
                            QDateTime::fromMSecsSinceEpoch(m_keySlotMs, Qt::UTC));
}

void TAppPara::SetCurrentDateTime(TDateTime serverTime)
{
    FDeviationDateTime = serverTime - Now();
}

TDateTime TAppPara::CurrentDateTime() const
{
    return Now() + FDeviationDateTime;
}

QString TAppPara::GetLocalValue(const QString &name) const
{
    return FLocalParam.Values(name);
}

void TAppPara::SetLocalValue(const QString &name, const QString &value)
{
    FLocalParam.setValues(name, value);
}

void TAppPara::ShowLog(const QString &text, int level)
{
    // Secrets are masked by the log thread before a line leaves its queue.
    const TLogType type = level >= 0 && level < LogTypeCount ? TLogType(level) : ltInfo;
    if (ALogThread)
        ALogThread->Append(text, true, type);
    else
        TLogThread::ShowLog(text, true, type);
}

bool TAppPara::IsDeadlockError(const QString &error)
{
    return error.contains(QStringLiteral("与另一个进程被死锁在"));
}

bool TAppPara::canExeSql(bool isOK, int &iTimes)
{
    if (isOK)
        return false;
    const QString error = ATCPClient ? ATCPClient->LastError() : QString();
    if (!IsDeadlockError(error))
        return false;
    auto hint = [this](const QString &text, bool isErr) {
        if (OnShowHint)
            OnShowHint(text, isErr, 1500);
        else
            ShowLog(text, isErr ? ltSysError : ltInfo);
    };
    if (iTimes > 1) {
        hint(error, true);
        return false;
    }
    ++iTimes;
    hint(QStringLiteral("正第【") + QString::number(iTimes) +
             QStringLiteral("】次连接数据库，请稍候.."),
         false);
    return true;
}

int TAppPara::qelMessageBox(const QString &text, int flags)
{
    return ShowMessageBox(text, QStringLiteral("提示"), flags);
}

void TAppPara::ShowWaitForm(bool isShow)
{
    if (!ATCPClient)
        return;
    if (isShow)
        ATCPClient->ShowWaitForm();
    else
        ATCPClient->HideWaitForm(false);
}

namespace
{
// Message type and frame-head operations of the server's data locks.
constexpr int kDataLockMessage = 50;
constexpr int kLockTake = 0, kLockRelease = 2, kLockExists = 3;

QString lockKeyText(const QString &sKeys)
{
    QString text = sKeys;
    return text.replace(QLatin1Char(','), QLatin1Char('|'));
}
} // namespace

bool TAppPara::lockExchange(QString text, int reverse)
{
    const bool ok =
        ATCPClient && ATCPClient->SendSyncString(kDataLockMessage, text, reverse, 0);
    if (!ok) {
        if (!ATCPClient)
            text = QStringLiteral("没有连接服务器");
        if (OnShowHint)
            OnShowHint(text, false, 1500);
        else
            ShowLog(text, ltInfo);
    }
    return ok;
}

bool TAppPara::LockData(const QString &sKeys, const QString &Msg)
{
    if (!FISLockData || sKeys.isEmpty())
        return true;
    return lockExchange(lockKeyText(sKeys) + QLatin1Char('=') + Msg, kLockTake);
}

bool TAppPara::existLockData(const QString &sKeys)
{
    if (!FISLockData || sKeys.isEmpty())
        return true;
    return lockExchange(lockKeyText(sKeys), kLockExists);
}

void TAppPara::unLockData(const QString &sKeys)
{
    if (FISLockData && !sKeys.isEmpty())
        lockExchange(lockKeyText(sKeys), kLockRelease);
}

bool TAppPara::CheckServer(const QString &s_Host, int i_Port)
{
    if (!ATCPClient || i_Port <= 0 || i_Port > 65535)
        return false;
    return TClientConnect::CheckServer(s_Host, static_cast<quint16>(i_Port), 3);
}

bool TAppPara::TakeClientNo()
{
    quint32 no = 0;
    if (ATCPClient && ATCPClient->TCPThread())
        no = ATCPClient->TCPThread()->FClientNo.load();
    if (no == 0 || no > 254)
        return false;
    AClientNo = static_cast<quint8>(no);
    return true;
}
