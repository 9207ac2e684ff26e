#include "tools/probe/probe_check.h"

#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace qel::probe
{

namespace
{

QString textAfterMarker(const QString &source, const QString &marker)
{
    const qsizetype at = source.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    const qsizetype end = source.indexOf(QLatin1Char(','), start);
    return (end < 0 ? source.mid(start) : source.mid(start, end - start)).trimmed();
}

} // namespace

TProbeArgument ParseProbeArgument(const QString &argument)
{
    return {textAfterMarker(argument, QStringLiteral("IP:")),
            textAfterMarker(argument, QStringLiteral("端口:"))};
}

// ---- TProbeCheckFile -----------------------------------------------------------------------

TProbeCheckFile::~TProbeCheckFile()
{
    Close();
}

bool TProbeCheckFile::Open(const QString &fileName)
{
    Close();
    if (!QFileInfo(fileName).isFile())
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    return true;
}

void TProbeCheckFile::Close()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

bool TProbeCheckFile::Query(const QString &sql, std::vector<QStringList> &rows) const
{
    rows.clear();
    if (!m_db)
        return false;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK ||
        !stmt) {
        sqlite3_finalize(stmt);
        return false;
    }
    int rc = SQLITE_ROW;
    while (static_cast<int>(rows.size()) < MaxRows && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            row << (v ? QString::fromUtf8(v, sqlite3_column_bytes(stmt, c)) : QString());
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// ---- TProbeRun ----------------------------------------------------------------------------

TProbeRun::TProbeRun(const QString &programDir, QObject *parent)
    : QObject(parent), m_programDir(programDir), m_timer(new TTimer(this)),
      m_qry1(std::make_unique<TADOQuery>())
{
    m_timer->setInterval(20);
    m_timer->OnTimer = [this] { tick(); };
    newClient(QString(), DefaultServerPort);
}

TProbeRun::~TProbeRun() = default;

void TProbeRun::newClient(const QString &host, quint16 port)
{
    // A fresh client per run: one still connected to the server of the run before would
    // answer for a while after its address changed.
    delete m_client;
    m_client = new TkivTCPClient(this);
    m_client->AutoClearCache = false;   // the cache folder is the client program's
    m_client->QelShowWaitForm = false;  // the label shows the check in progress
    m_client->setTCPHost(host);
    m_client->setTCPPort(port);
    m_client->setSQLTimeOut(30);
    m_client->Loaded();
}

QString TProbeRun::CheckFilePath() const
{
    return QDir(m_programDir).filePath(CheckFileName);
}

qint64 TProbeRun::now() const
{
    return Clock ? Clock() : TickCountMs();
}

void TProbeRun::line(const QString &text)
{
    if (OnLine)
        OnLine(text);
}

void TProbeRun::step(const QString &text)
{
    if (OnStep)
        OnStep(text);
}

void TProbeRun::Start(const QString &host, const QString &portText)
{
    m_timer->stop();
    // A missing check file is reported, never created: the server is still tested.
    if (!m_file.Open(CheckFilePath()))
        line(CheckFileName + QStringLiteral(" 文件不存在,无法检查,请联系供应商"));
    if (!m_file.Query(QStringLiteral("select file,memo from t_fileCheck"), m_rows))
        m_rows.clear();
    m_next = 0;
    m_step = Step::Files;
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    m_host = host.trimmed();
    // The host as typed, an empty one included.
    newClient(m_host, ok && port > 0 && port <= 65535 ? quint16(port) : DefaultServerPort);
    m_timer->start();
}

void TProbeRun::tick()
{
    switch (m_step) {
    case Step::Files:
        checkFile();
        break;
    case Step::Connect:
        awaitConnection();
        break;
    case Step::Data:
        checkData();
        break;
    case Step::Idle:
        m_timer->stop();
        break;
    }
}

void TProbeRun::checkFile()
{
    if (m_next >= m_rows.size()) {
        m_step = Step::Connect;
        m_client->setActive(true);
        m_deadline = now() + ConnectTimeoutMs;
        step(QStringLiteral("正在连接服务器【") + m_host + QStringLiteral("】,请稍候..."));
        return;
    }
    const QString file = m_rows[m_next++].value(0);
    step(QStringLiteral("正在确认【") + file + QStringLiteral("】文件，请稍候..."));
    // Names may be written the Windows way; a name that would leave the folder counts as
    // missing.
    const QString path = qel::path::ResolveUnder(m_programDir, file);
    if (file.trimmed().isEmpty() || path.isEmpty() || !QFileInfo::exists(path))
        line(QStringLiteral("【") + file + QStringLiteral("】文件不存在"));
}

void TProbeRun::awaitConnection()
{
    if (m_client->Connected()) {
        if (!m_file.Query(QStringLiteral("select name,sql from t_dataCheck"), m_rows)) {
            finish();
            return;
        }
        m_next = 0;
        m_step = Step::Data;
        return;
    }
    if (now() >= m_deadline) {
        line(QStringLiteral("无法联接服务器【") + m_host + QStringLiteral("】,请稍候再试"));
        finish();
    }
}

void TProbeRun::checkData()
{
    if (m_next >= m_rows.size()) {
        finish();
        return;
    }
    const QStringList &row = m_rows[m_next++];
    step(QStringLiteral("正在确认【") + row.value(0) + QStringLiteral("】文件，请稍候..."));
    // A query that fails is logged by the client; it adds no line.
    if (!m_client->OpenSQL(row.value(1), m_qry1.get(), QStringLiteral("QelProbe"), false))
        return;
    if (m_qry1->RecordCount() == 0 || m_qry1->FieldCount() == 0)
        return;
    m_qry1->First();
    const QString finding = m_qry1->Fields(0)->AsString();
    if (!finding.isEmpty())
        line(finding);
}

void TProbeRun::finish()
{
    m_timer->stop();
    m_step = Step::Idle;
    m_file.Close();
    m_rows.clear();
    if (OnFinished)
        OnFinished();
}

} // namespace qel::probe
