#include "tools/printsvc/print_thread.h"

#include "core/data/qel_recordset_db.h"
#include "core/text/hash_object.h"
#include "core/transport/tcp_client.h"
#include "framework/frx_helper.h"
#include "platform/ado/ado_query.h"
#include "platform/report/report.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/timer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <utility>

namespace qel::printsvc
{

namespace
{

// The template folder a task names, when it lies inside the program folder (ends with
// "/"); empty when refused. Relative names are resolved there without regard to case.
QString taskTemplateFolder(const QString &programDir, const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString folder;
    if (QDir::isAbsolutePath(p)) {
        folder = QDir::cleanPath(p);
        if (!qel::path::IsInside(programDir, folder))
            return QString();
    } else {
        folder = qel::path::ResolveUnder(programDir, p);
        if (folder.isEmpty())
            return QString();
    }
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// Prints one task: the record sets from the task's SQL, the variables of "Data_D", the
// template through the report helper. Lives on the worker.
class TPrintFR3
{
public:
    TPrintFR3(TPrintThread *thread, TkivTCPClient *tcp, TfrxReport *report)
        : FPrintThread(thread), FFrxRep(report), FTCP(tcp),
          FFrxHelper(std::make_unique<TQelFrxHelper>()), FADO(std::make_unique<TADOQuery>())
    {
        const TPrintWorkerConfig &c = thread->Config();
        FFrxHelper->setpath(c.reportFolder);
        FFrxHelper->setQelPrinter(c.printer);
        FFrxHelper->setHsName(c.hsName);
        FFrxHelper->InitRepDataList(RecordSetCount, QStringLiteral("A"), QStringLiteral("D"));
    }

    TQelFrxHelper &Helper() { return *FFrxHelper; }

    bool PrintTask(const TPrintTask &task)
    {
        const QString name = task.printName;
        FPrintThread->Log(QStringLiteral("正在打印：") + name + QStringLiteral("..."));
        if (name.isEmpty())
            return true;
        // The name and folder come from a local program; only templates of this
        // installation are printed.
        if (!IsPlainFileName(name)) {
            FPrintThread->Log(QStringLiteral("打印文件名不是单纯的文件名，打印跳过：") + name);
            return false;
        }
        QString folder;
        if (!task.path.isEmpty()) {
            folder = taskTemplateFolder(FPrintThread->Config().programDir, task.path);
            if (folder.isEmpty()) {
                FPrintThread->Log(QStringLiteral("模板目录不在程序目录内，打印跳过：") + task.path);
                return false;
            }
        }
        FFrxHelper->setFrxDateEnabled();
        if (task.hasDataD) {
            FPrintThread->DebugLog(
                QStringLiteral("Data_D:") +
                QString::fromUtf8(QJsonDocument(task.dataD).toJson(QJsonDocument::Compact)));
            FFrxHelper->DefDsList().Clear();
            CopyJsonPairsToList(task.dataD, FFrxHelper->DefDsList());
        }
        FPrintThread->DebugLog(QStringLiteral("正在提取数据集..."));
        const int count = std::min(FFrxHelper->GetQelRepDataCount(), RecordSetCount);
        for (int i = 0; i < count; ++i) {
            const TTaskDataSet &set = task.dataSets[static_cast<size_t>(i)];
            if (!set.present)
                continue;
            FPrintThread->DebugLog(QStringLiteral("Data_A%1:").arg(i) + set.json);
            const int n = LoadDataSet(set, i);
            if (n < 0) {
                FPrintThread->Log(QStringLiteral("查询失败，打印跳过。"));
                return false;
            }
            if (n == 0 && i == 0) {
                FPrintThread->Log(QStringLiteral("票据类型不涉及，打印跳过。"));
                return true;
            }
        }
        FPrintThread->DebugLog(QStringLiteral("开始调用FR3输出到打印机..."));
        if (!folder.isEmpty())
            FFrxHelper->setpath(folder);
        FFrxHelper->setQelPrintFile(name);
        // The enabled record sets and "D", with the field names of this task's rows.
        FFrxHelper->SetReportDataSet(FFrxRep, true);
        TStringList logs;
        const bool printed = FFrxHelper->report(2, FFrxRep, &logs);
        if (logs.Count() > 0) {
            FPrintThread->Log(logs.Text().trimmed());
            return false;
        }
        if (!printed) {
            FPrintThread->Log(QStringLiteral("打印[") + name + QStringLiteral("]失败。"));
            return false;
        }
        FPrintThread->Log(QStringLiteral("打印[") + name + QStringLiteral("]成功。"));
        return true;
    }

    // Rows of the record set's query into report data set `index`; the row count, -1 when
    // there is no SQL or the query failed.
    int LoadDataSet(const TTaskDataSet &set, int index)
    {
        if (set.sql.isEmpty())
            return -1;
        FPrintThread->DebugLog(QStringLiteral("SQL查询：") + set.sql);
        if (!FTCP->OpenSQL(set.sql, FADO.get(), QStringLiteral("打印服务"), false))
            return -1;
        TQelFrxHelper::TQelRepData *data = FFrxHelper->GetQelRepData(index);
        if (!data || !FADO->Recordset())
            return -1;
        data->setQelEnabled(true);
        TQelRecordsetDB rows(FADO->Recordset());
        data->UpdateData(rows, set.isField);
        return FADO->RecordCount();
    }

private:
    TPrintThread *FPrintThread;
    TfrxReport *FFrxRep;
    TkivTCPClient *FTCP;
    std::unique_ptr<TQelFrxHelper> FFrxHelper;
    std::unique_ptr<TADOQuery> FADO;
};

TPrintThread::TPrintThread(TPrintWorkerConfig config, TLog log)
    : m_config(std::move(config)), m_log(std::move(log))
{
    if (!m_config.clock)
        m_config.clock = [] { return TickCountMs(); };
}

TPrintThread::~TPrintThread()
{
    Terminate();
}

void TPrintThread::Start()
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_taskLock);
        m_stop = false;
    }
    m_thread = std::thread([this] { Execute(); });
}

void TPrintThread::Terminate()
{
    {
        std::lock_guard lock(m_taskLock);
        m_stop = true;
        m_tasks.clear();
        if (m_report)
            m_report->Terminated = true;
    }
    m_taskCond.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool TPrintThread::AddTask(const QString &json)
{
    {
        std::lock_guard lock(m_taskLock);
        if (static_cast<int>(m_tasks.size()) < m_config.maxWaiting) {
            auto task = std::make_unique<THashObject>();
            task->AParas.setText(json);
            m_tasks.push_back(std::move(task));
            m_taskCond.notify_one();
            return true;
        }
    }
    Log(QStringLiteral("等待打印的任务已有%1个，新任务被丢弃。").arg(m_config.maxWaiting));
    return false;
}

void TPrintThread::ClearTask()
{
    std::lock_guard lock(m_taskLock);
    m_tasks.clear();
}

void TPrintThread::SetServer(const QString &host, std::optional<quint16> port)
{
    {
        std::lock_guard lock(m_taskLock);
        m_serverHost = host;
        m_serverPort = port;
        m_hasServer = true;
    }
    m_taskCond.notify_one();
}

void TPrintThread::Wake()
{
    {
        std::lock_guard lock(m_taskLock);
        m_wake = true;
    }
    m_taskCond.notify_one();
}

int TPrintThread::WaitingCount() const
{
    std::lock_guard lock(m_taskLock);
    return static_cast<int>(m_tasks.size());
}

void TPrintThread::Log(const QString &text)
{
    TakeClientLines();
    if (m_log)
        m_log(text, false);
}

void TPrintThread::DebugLog(const QString &text)
{
    TakeClientLines();
    if (m_log)
        m_log(text, true);
}

void TPrintThread::TakeClientLines()
{
    // The client's own lines (connected, lost, rows read) were made before this one: they
    // are handed on first, so the log keeps the order of events.
    if (m_tcp && std::this_thread::get_id() == m_workerId)
        m_tcp->DispatchNotices();
}

qint64 TPrintThread::Now() const
{
    return m_config.clock();
}

void TPrintThread::SetActive(bool on)
{
    m_tcp->setActive(on);
    m_connectionActive = m_tcp->Active();
}

void TPrintThread::Execute()
{
    // The client and the report helper keep timers and receive queued notices: this
    // thread needs the event dispatcher that a QEventLoop creates for a thread Qt did not
    // start. Queued notices are handled between tasks.
    { QEventLoop dispatcher; }
    m_workerId = std::this_thread::get_id();
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };

    QObject owner;
    // With an owner the client waits for Loaded(), after its settings.
    auto *tcp = new TkivTCPClient(&owner);
    tcp->AutoClearCache = false;   // the cache folder is the client program's
    tcp->QelShowWaitForm = false;  // nobody looks at this worker
    tcp->setSQLTimeOut(30);
    tcp->setTCPHost(m_config.pinnedHost);
    tcp->setTCPPort(m_config.pinnedPort ? m_config.pinnedPort : DefaultServerPort);
    tcp->OnConnected = [this](TkivTCPClient *) {
        m_dropLogged = false;
        m_connectionReported = true;
        Log(QStringLiteral("服务器连接成功！"));
    };
    tcp->OnDisconnected = [this](TkivTCPClient *) {
        m_connectionReported = false;
        // The cut for idleness was logged when it was made.
        if (std::exchange(m_dropLogged, false))
            return;
        Log(QStringLiteral("服务器连接断开！"));
    };
    tcp->OnTCPError = [this](TkivTCPClient *, const QString &simple, const QString &detail, int) {
        Log(QStringLiteral("(") + simple + QStringLiteral(")") + detail);
    };
    tcp->OnLogging = [this](TkivTCPClient *, const QString &line) { DebugLog(line); };
    tcp->Loaded();
    m_tcp = tcp;

    TfrxReport report;
    report.OnBeginDoc = [this] { m_Printing = true; };
    report.OnEndDoc = [this] {
        {
            std::lock_guard lock(m_printLock);
            m_Printing = false;
        }
        m_printCond.notify_all();
    };
    {
        std::lock_guard lock(m_taskLock);
        m_report = &report;
    }
    {
        TPrintFR3 fr3(this, tcp, &report);
        fr3.Helper().OnPrintReport = OnPrintReport;
        m_fr3 = &fr3;
        m_idleTime = Now();
        for (;;) {
            pump();
            std::unique_ptr<THashObject> task;
            bool checkIdle = false;
            {
                std::unique_lock lock(m_taskLock);
                for (;;) {
                    if (m_stop || m_hasServer)
                        break;
                    if (!m_tasks.empty()) {
                        task = std::move(m_tasks.front());
                        m_tasks.pop_front();
                        break;
                    }
                    if (m_wake) {
                        m_wake = false;
                        checkIdle = true;
                        break;
                    }
                    if (!m_connectionActive) {
                        m_taskCond.wait(lock);
                        continue;
                    }
                    const qint64 left = m_config.idleMs - (Now() - m_idleTime);
                    if (left <= 0) {
                        checkIdle = true;
                        break;
                    }
                    // While connected the client reports on its own (drops, reconnects):
                    // its lines are handed on every LinePumpMs, not only with the next task.
                    const auto slice =
                        std::chrono::milliseconds(std::min<qint64>(left, LinePumpMs));
                    if (m_taskCond.wait_for(lock, slice) == std::cv_status::timeout)
                        break;
                }
                if (m_stop)
                    break;
            }
            ApplyServer();
            if (task) {
                if (!m_tcp->Active())
                    SetActive(true);
                DebugLog(QStringLiteral("取到任务，正在准备执行..."));
                bool ok = false;
                try {
                    ok = ExecuteTask(*task);
                } catch (const std::exception &e) {
                    Log(QStringLiteral("执行任务出错：") + QString::fromLocal8Bit(e.what()));
                } catch (...) {
                    Log(QStringLiteral("执行任务出错：未知错误"));
                }
                DebugLog(ok ? QStringLiteral("任务执行成功。") : QStringLiteral("任务执行失败！"));
                task.reset();
                m_idleTime = Now();
            } else if (checkIdle) {
                if (m_connectionActive && Now() - m_idleTime >= m_config.idleMs)
                    DropConnection();
                ++m_idleChecks;
            }
        }
        m_fr3 = nullptr;
    }
    {
        std::lock_guard lock(m_taskLock);
        m_report = nullptr;
    }
    m_tcp = nullptr;
    m_connectionActive = false;
    // The owner frees the client here, on the thread that made it.
}

void TPrintThread::DropConnection()
{
    const bool wasConnected = m_tcp->Connected();
    // Deactivating only pauses the client's worker; the socket is cut so that the server
    // holds no idle connection. The worker is paused first, so it does not dial again.
    SetActive(false);
    m_connectionReported = false;
    if (TTCPThread *socket = m_tcp->TCPThread())
        socket->ResetConnect();
    // A paused worker reports the cut only when it runs again: the line is written now,
    // and the client's own report of this cut is not repeated.
    if (wasConnected) {
        m_dropLogged = true;
        Log(QStringLiteral("服务器连接断开！"));
    }
}

void TPrintThread::ApplyServer()
{
    QString host;
    std::optional<quint16> port;
    {
        std::lock_guard lock(m_taskLock);
        if (!m_hasServer)
            return;
        m_hasServer = false;
        host = m_serverHost;
        port = m_serverPort;
    }
    const quint16 p = port.value_or(m_tcp->TCPPort());
    if (!ServerAllowed(host.isEmpty() ? m_tcp->TCPHost() : host, p)) {
        Log(QStringLiteral("服务器不是本服务设置的服务器，已忽略：%1:%2").arg(host).arg(p));
        return;
    }
    m_tcp->SetHostPort(host, p);
    m_connectionActive = m_tcp->Active();
}

bool TPrintThread::ServerAllowed(const QString &host, quint16 port) const
{
    if (m_config.pinnedHost.isEmpty())
        return true;
    return SameText(host, m_config.pinnedHost) &&
           (m_config.pinnedPort == 0 || port == m_config.pinnedPort);
}

bool TPrintThread::ExecuteTask(THashObject &taskObject)
{
    const QString text = taskObject.AParas.Text().trimmed();
    TPrintTask task;
    QString why;
    if (!ParsePrintTask(text, task, &why)) {
        Log(QStringLiteral("执行任务出错：") + why);
        return false;
    }
    switch (task.taskType) {
    case 0: {
        WaitPrinting(m_config.printWaitMs);
        const qint64 start = Now();
        DebugLog(QStringLiteral("打印参数：") + text);
        const quint16 port = task.port.value_or(m_tcp->TCPPort());
        const QString host = task.host.isEmpty() ? m_tcp->TCPHost() : task.host;
        if (!ServerAllowed(host, port)) {
            Log(QStringLiteral("服务器不是本服务设置的服务器，打印跳过：%1:%2").arg(host).arg(port));
            return false;
        }
        m_tcp->SetHostPort(task.host, port);
        m_connectionActive = m_tcp->Active();
        if (!ConnectWithin(start, m_config.connectMs)) {
            Log(QStringLiteral("服务器连接不上：") + task.host + QStringLiteral(":") + task.portText);
            return false;
        }
        return m_fr3->PrintTask(task);
    }
    case 1:
        DebugLog(QStringLiteral("SQL参数：") + text);
        if (!m_config.sqlBatch) {
            Log(QStringLiteral("SQL批处理任务未在设置中开启，已拒绝。"));
            return false;
        }
        return ExecSqlTask(task);
    default:
        return false;
    }
}

bool TPrintThread::ExecSqlTask(const TPrintTask &task)
{
    if (!task.sqlCountValid) {
        Log(QStringLiteral("SQL批处理的语句数与内容不符，已拒绝。"));
        return false;
    }
    TStringList sqls;
    for (const QString &sql : task.sqls)
        sqls.Add(sql);
    return m_tcp->TransSQL(sqls, QStringLiteral("打印服务"));
}

void TPrintThread::WaitPrinting(int ms)
{
    std::unique_lock lock(m_printLock);
    TfrxReport *report = m_report;
    m_printCond.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return !m_Printing || (report && !report->Errors().isEmpty());
    });
    m_Printing = false;
}

bool TPrintThread::ConnectWithin(qint64 start, int ms)
{
    if (!m_tcp->Active())
        SetActive(true);
    for (;;) {
        const bool connected = m_tcp->Connected();
        if (connected) {
            // The client reports a new connection through its notice queue, right after its
            // worker made it: taken in here, so that its line comes before the task's.
            TakeClientLines();
            if (m_connectionReported)
                return true;
        }
        const qint64 left = ms - (Now() - start);
        bool stopping = false;
        {
            std::lock_guard lock(m_taskLock);
            stopping = m_stop;
        }
        if (left <= 0 || stopping || !m_tcp->TCPThread()) {
            m_tcp->Log(QStringLiteral("同步连接状态为断开[%1ms]%2:%3")
                           .arg(ms)
                           .arg(m_tcp->TCPHost())
                           .arg(m_tcp->TCPPort()));
            return false;
        }
        ++m_connectWaits;
        if (connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the report is on its way
        else
            m_tcp->TCPThread()->WaitConnected(static_cast<int>(std::min<qint64>(left, 100)));
    }
}

} // namespace qel::printsvc
