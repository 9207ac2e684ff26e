#pragma once
// The connectivity check behind qelprobe: the program files a local check file lists, the
// application server's answer, and the findings of the check file's queries on the server.
//
// The check file "QelProbe.rDB" in the program folder is an SQLite database with
//   t_fileCheck(file, memo)  files, relative to the program folder, that must exist;
//   t_dataCheck(name, sql)   queries run on the server; the first column of the first row,
//                            when not empty, is a finding.
// It is opened read-only and never created.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TADOQuery;
class TTimer;
class TkivTCPClient;
struct sqlite3;

namespace qel::probe
{

constexpr quint16 DefaultServerPort = 6608;
inline const QString CheckFileName = QStringLiteral("QelProbe.rDB");

// The client's argument " IP:<address>,端口:<port>,": the address is the text between
// "IP:" and the next ",", the port the text between "端口:" and the next ","; markers
// without regard to case; missing parts are empty.
struct TProbeArgument {
    QString ip;
    QString port;
};
TProbeArgument ParseProbeArgument(const QString &argument);

// The check file, read-only.
class TProbeCheckFile
{
public:
    // Rows a query may return; a larger result is cut there.
    static constexpr int MaxRows = 10000;

    TProbeCheckFile() = default;
    ~TProbeCheckFile();
    TProbeCheckFile(const TProbeCheckFile &) = delete;
    TProbeCheckFile &operator=(const TProbeCheckFile &) = delete;

    // False when the file is missing or no database; an absent file is not created.
    bool Open(const QString &fileName);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    // The rows of a query, every column as text; false when it fails (a missing table).
    bool Query(const QString &sql, std::vector<QStringList> &rows) const;

private:
    sqlite3 *m_db = nullptr;
};

// One run of all checks, as the "检测" button starts it. The steps advance on a timer, one
// file or query a tick, and the server connection is awaited tick by tick against the
// clock, so the window stays usable and nothing sleeps.
class TProbeRun : public QObject
{
public:
    explicit TProbeRun(const QString &programDir, QObject *parent = nullptr);
    ~TProbeRun() override;

    // Starts the checks against host and port (not a number: 6608); restarts a run.
    void Start(const QString &host, const QString &portText);
    bool Running() const { return m_step != Step::Idle; }

    std::function<void(const QString &line)> OnLine;  // a finding for the memo
    std::function<void(const QString &text)> OnStep;  // the step in progress
    std::function<void()> OnFinished;

    int ConnectTimeoutMs = 10000;
    std::function<qint64()> Clock;  // milliseconds; empty: TickCountMs()
    TTimer *StepTimer() const { return m_timer; }
    TkivTCPClient *Client() const { return m_client; }
    QString CheckFilePath() const;

private:
    enum class Step { Idle, Files, Connect, Data };
    void tick();
    void checkFile();
    void awaitConnection();
    void checkData();
    void finish();
    qint64 now() const;
    void newClient(const QString &host, quint16 port);
    void line(const QString &text);
    void step(const QString &text);

    QString m_programDir;
    TTimer *m_timer;
    TkivTCPClient *m_client = nullptr;
    std::unique_ptr<TADOQuery> m_qry1;
    TProbeCheckFile m_file;
    Step m_step = Step::Idle;
    std::vector<QStringList> m_rows;
    size_t m_next = 0;
    QString m_host;
    qint64 m_deadline = 0;
};

} // namespace qel::probe
