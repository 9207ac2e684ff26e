#include "core/transport/log_thread.h"

#include "core/sql/sql_redact.h"
#include "core/text/ansi_codec.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

QString RedactSecrets(const QString &line)
{
    // SQL forms (digests, literals of password-like columns) first, then the unquoted
    // values of connect strings ("Password=...;").
    static const QRegularExpression keyValue(
        QStringLiteral("\\b(password|pwd|passwd)(\\s*=\\s*)([^;'\"\\s,)][^;\\s,)]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = RedactSqlSecrets(line);
    out.replace(keyValue, QStringLiteral("\\1\\2***"));
    return out;
}

TLogThread::TLogThread() = default;

TLogThread::~TLogThread()
{
    Stop();
}

TLogThread &TLogThread::Instance()
{
    static TLogThread instance;
    return instance;
}

QString TLogThread::LogTimeStamp()
{
    return FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), Now()) + QStringLiteral("->");
}

void TLogThread::ShowLog(const QString &sLog, bool AddTimeStamp, TLogType LogType)
{
    Instance().Append(sLog, AddTimeStamp, LogType);
}

void TLogThread::Append(const QString &sLog, bool AddTimeStamp, TLogType LogType)
{
    int index = static_cast<int>(LogType);
    if (index < 0 || index >= LogTypeCount)
        index = ltInfo;
    QString text = RedactSecrets(sLog);
    QMutexLocker lock(&FLock);
    QStringList &list = FLogList[index];
    // Nobody may ever start the writer (or it cannot write): keep the newest lines only.
    if (list.size() >= MaxPendingLines)
        list.removeFirst();
    list.append(AddTimeStamp ? LogTimeStamp() + text : text);
}

QStringList TLogThread::TakePending(TLogType LogType)
{
    QMutexLocker lock(&FLock);
    QStringList out;
    out.swap(FLogList[static_cast<int>(LogType)]);
    return out;
}

QString TLogThread::LogTypeName(TLogType LogType)
{
    switch (LogType) {
    case ltSQLError: return QStringLiteral("SQLError");
    case ltSQLSlowly: return QStringLiteral("SQLSlowly");
    case ltSysError: return QStringLiteral("SysError");
    case ltBusiness: return QStringLiteral("Business");
    case ltInfo:
    default: return QStringLiteral("Info");
    }
}

bool TLogThread::Flush()
{
    if (m_logDir.isEmpty())
        return true;
    bool ok = QDir().mkpath(m_logDir);
    const QString day = FormatDateTime(QStringLiteral("yyyymmdd"), Now());
    for (int t = 0; t < LogTypeCount; ++t) {
        QStringList lines = TakePending(static_cast<TLogType>(t));
        if (lines.isEmpty())
            continue;
        QFile f(QDir(m_logDir).filePath(day + QLatin1Char('_') +
                                        LogTypeName(static_cast<TLogType>(t)) +
                                        QStringLiteral(".log")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            ok = false;
            continue;
        }
        f.write(qel::ansi::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    return ok;
}

void TLogThread::Start(const QString &logDir, int intervalMs)
{
    Stop();
    m_logDir = logDir;
    m_intervalMs = intervalMs > 0 ? intervalMs : 1000;
    {
        std::lock_guard<std::mutex> g(m_runLock);
        m_stop = false;
    }
    m_thread = std::thread([this] { run(); });
}

void TLogThread::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(m_runLock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    Flush();
}

void TLogThread::run()
{
    std::unique_lock<std::mutex> g(m_runLock);
    while (!m_stop) {
        m_wake.wait_for(g, std::chrono::milliseconds(m_intervalMs), [this] { return m_stop; });
        g.unlock();
        Flush();
        g.lock();
    }
}
