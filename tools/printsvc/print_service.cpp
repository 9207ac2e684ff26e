/*
 * Holds the service's log, the PDF print hook and the service that joins the UDP messenger to the
 * print worker. Log lines from any thread go into a bounded history and a pending queue, and one
 * queued call per batch carries the pending lines to the main thread. The constructor builds the
 * worker's configuration from the settings and wires the messenger's callbacks. Start binds the
 * port, hands the print hook to the worker, starts it and announces the service. Each datagram is
 * then sent on by its code: a server message, a task, or anything else, which is answered as a
 * ping.
 */
#include "tools/printsvc/print_service.h"

#include "core/transport/log_thread.h"
#include "platform/report/report.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/safe_path.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qel::printsvc
{

// ---- TServiceLog -------------------------------------------------------------------------

TServiceLog::TServiceLog(QObject *receiver) : m_receiver(receiver) {}

void TServiceLog::Add(const QString &text)
{
    // The stamp is made before the lock is taken, so a line's place in both queues follows the
    // order in which callers get the lock.
    const QString line = TLogThread::LogTimeStamp() + text;
    bool schedule = false;
    {
        std::lock_guard lock(m_lock);
        m_lines.push_back(line);
        // Adding the 5001st line drops the oldest one, so the history never holds more than
        // MaxLines.
        if (m_lines.size() > static_cast<size_t>(MaxLines))
            m_lines.pop_front();
        // Lines nobody took yet beyond what the window keeps would be trimmed there anyway.
        m_pending.push_back(line);
        if (m_pending.size() > static_cast<size_t>(MaxLines))
            m_pending.pop_front();
        // Only the first Add after a Deliver posts a call; later lines wait in the same batch
        // until Deliver clears m_scheduled. With no receiver, or one already destroyed, nothing is
        // posted and the pending lines stay, still bounded.
        schedule = !m_scheduled && m_receiver;
        m_scheduled = m_scheduled || schedule;
    }
    if (schedule)
        QMetaObject::invokeMethod(m_receiver.data(), [this] { Deliver(); }, Qt::QueuedConnection);
}

QStringList TServiceLog::Lines() const
{
    std::lock_guard lock(m_lock);
    // The copy is made under the lock, so the caller gets a consistent snapshot while other
    // threads keep adding.
    return QStringList(m_lines.begin(), m_lines.end());
}

void TServiceLog::Deliver()
{
    std::deque<QString> lines;
    {
        std::lock_guard lock(m_lock);
        // The swap takes the whole batch and leaves m_pending empty. Clearing m_scheduled under
        // the same lock means an Add that comes right after posts a fresh call, so no line is left
        // behind.
        lines.swap(m_pending);
        m_scheduled = false;
    }
    // OnLine runs outside the lock, so a handler may call Add or Lines without deadlocking.
    if (OnLine)
        for (const QString &line : lines)
            OnLine(line);
}

// ---- PDF output ----------------------------------------------------------------------------

TPrintThread::TPrintHook PdfPrintHook(const QString &folder)
{
    // The counter is shared by every copy of the hook and starts at 0. The first print gets
    // "-000001-", the seventh "-000007-", so two prints in the same second still get different
    // names.
    auto number = std::make_shared<std::atomic<int>>(0);
    return [folder, number](TfrxReport &report, const QString &, bool, QString *error) {
        // mkpath runs on each print, so a folder removed while the service runs is made again.
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("无法创建PDF目录：") + folder;
            return false;
        }
        // completeBaseName strips only the last suffix, so "a.b.fr3" becomes "a.b".
        const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                             QStringLiteral("-%1-").arg(++*number, 6, 10, QLatin1Char('0')) +
                             QFileInfo(report.FileName()).completeBaseName() +
                             QStringLiteral(".pdf");
        const QString file = QDir(folder).filePath(name);
        const QString part = file + QStringLiteral(".part");
        if (!report.ExportToPdf(part, error)) {
            QFile::remove(part);
            return false;
        }
        // QFile::rename does not overwrite, so any older file of the same name is removed first.
        QFile::remove(file);
        if (!QFile::rename(part, file)) {
            QFile::remove(part);
            if (error)
                *error = QStringLiteral("无法写入PDF文件：") + file;
            return false;
        }
        // The export takes the place of printing, so the hook calls the after-print handler
        // itself.
        if (report.OnAfterPrintReport)
            report.OnAfterPrintReport();
        return true;
    };
}

// ---- TQelReportService ---------------------------------------------------------------------

namespace
{

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

TPrintWorkerConfig workerConfig(const TReportServiceOptions &o)
{
    TPrintWorkerConfig c;
    c.programDir = o.programDir;
    // The settings are this user's own: an absolute folder is taken as written.
    QString reports = o.settings.reports;
    reports.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes before the absolute test. An absolute folder is only cleaned; a
    // relative one is resolved under the program folder.
    QString folder = QDir::isAbsolutePath(reports) ? QDir::cleanPath(reports)
                                                   : qel::path::ResolveUnder(o.programDir, reports);
    if (folder.isEmpty())
        folder = QDir(o.programDir).filePath(QStringLiteral("reports"));
    c.reportFolder = withSlash(folder);
    c.printer = o.settings.printer;
    c.hsName = o.settings.hsName;
    c.sqlBatch = o.settings.sqlBatch;
    c.pinnedHost = o.settings.serverHost;
    // The port is pinned only together with a host; a port without a host pins nothing.
    c.pinnedPort = o.settings.serverHost.isEmpty() ? 0 : o.settings.serverPort;
    c.clock = o.clock;
    c.maxWaiting = o.maxWaiting;
    return c;
}

} // namespace

TQelReportService::TQelReportService(TReportServiceOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_log(this), m_um(new TkivUDPMess(this))
{
    // This must run before workerConfig, which reads programDir.
    if (m_options.programDir.isEmpty())
        m_options.programDir = qel::path::ProgramDir();
    m_worker = std::make_unique<TPrintThread>(
        workerConfig(m_options), [this](const QString &text, bool debug) {
            // Debug lines pass through ShowDebugLog, so they are dropped unless debug is on.
            if (debug)
                ShowDebugLog(text);
            else
                ShowLog(text);
        });
    // The hook is kept on the service and copied to the worker only in Start, so a hook set after
    // Start never reaches the worker.
    if (!m_options.settings.pdfFolder.isEmpty())
        OnPrintReport = PdfPrintHook(m_options.settings.pdfFolder);
    // Only programs of this user on this workstation may queue prints.
    m_um->setQelSameUserOnly(true);
    m_um->setQelUDPHost(QStringLiteral("127.0.0.1"));
    m_um->setQelUDPPort(m_options.announcePort);
    m_um->OnQelLogging = [this](TkivUDPMess *, const QString &text) { ShowLog(text); };
    m_um->OnQelDataMess = [this](TkivUDPMess *, qint32 code, TMemoryStream &body,
                                 const TUDPBinding &from) { HandleDatagram(code, body.Bytes(), from); };
}

TQelReportService::~TQelReportService()
{
    Stop();
}

bool TQelReportService::Start()
{
    // The worker starts only once the port is bound, so a failed Start leaves no worker thread
    // running.
    m_um->setQelLocalPort(m_options.port);
    m_um->setQelActive(true);
    if (!m_um->isListening())
        return false;
    m_worker->OnPrintReport = OnPrintReport;
    m_worker->Start();
    m_um->SendMess(smAnnounce);
    return true;
}

void TQelReportService::Stop()
{
    // Terminate joins the worker before the messenger stops; a second Stop, as from the
    // destructor, finds no thread to join.
    m_worker->Terminate();
    m_um->setQelActive(false);
}

void TQelReportService::ShowDebugLog(const QString &text)
{
    if (m_debug)
        m_log.Add(text);
}

void TQelReportService::HandleDatagram(qint32 code, const QByteArray &body, const TUDPBinding &from)
{
    ShowDebugLog(QStringLiteral("收到消息[%1:%2]：%3")
                     .arg(from.PeerIP.toString())
                     .arg(from.PeerPort)
                     .arg(code));
    switch (code) {
    case smServer:
        SetTCPParam(qel::ansi::decode(body));
        break;
    case smTask:
        m_worker->AddTask(qel::ansi::decode(body));
        break;
    default:
        // A ping is answered with its own code on the sender's port; a sender with port 0 gets no
        // answer.
        if (from.PeerPort != 0)
            m_um->SendMess(code, QStringLiteral("Alive"), from.PeerPort);
        break;
    }
}

void TQelReportService::SetTCPParam(const QString &json)
{
    TServerParam server;
    if (!ParseServerParam(json, server)) {
        ShowLog(QStringLiteral("设置TCP连接信息出错：不是JSON对象"));
        return;
    }
    ShowDebugLog(QStringLiteral("设置TCP连接信息：") + server.host + QStringLiteral(":") +
                 (server.port ? QString::number(*server.port) : QString()));
    m_worker->SetServer(server.host, server.port);
}

} // namespace qel::printsvc
