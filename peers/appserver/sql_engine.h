#pragma once
// SQL on one SQLite database file in WAL mode: a session (one connection) per worker
// thread, readers in parallel, one writer at a time. Every text passes through the
// dialect; procedure calls go to the registry.

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/result_set.h"
#include "peers/appserver/rights_guard.h"
#include "peers/appserver/sql_dialect.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class TRecordset;

namespace qel::appserver
{

// SQL Server's deadlock-victim text: clients repeat a request that failed with it.
QString DeadlockVictimText();

// Milliseconds of the monotonic clock, for deadlines and idle times.
qint64 SteadyMs();

// How a query's rows are handed back: as values, or already in the recordset a reply
// is written from (no values kept in between).
enum class RowForm { Values, Recordset };

struct SqlOutcome {
    bool ok = true;
    bool refused = false; // a procedure refused: error is its text for the user
    QString error;
    std::optional<ResultSet> rows; // the last result with columns
    // Instead of rows, for RowForm::Recordset where the query ran alone: its result.
    std::shared_ptr<TRecordset> records;
    qint64 rowsAffected = 0;
};

class SqlSession;

class SqlEngine
{
public:
    SqlEngine(const QString &dbPath, std::shared_ptr<const ISqlDialect> dialect,
              std::shared_ptr<ProcedureRegistry> registry);

    // A new connection with WAL, a busy time-out and the dialect's and registry's
    // functions. Null with the reason when the file cannot be opened.
    std::unique_ptr<SqlSession> openSession(QString *error);

    const QString &dbPath() const { return m_dbPath; }
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    // Also the longest wait for the writer inside the process; then the deadlock text.
    void setBusyTimeoutMs(int ms) { m_busyTimeoutMs = ms; }

    // Caps for sessions opened afterwards (0: SQLite's own): SQL text bytes, one value's
    // bytes, and the bytes of one query's rows (a larger result stops with an error).
    struct Limits {
        qint64 sqlBytes = 0;
        qint64 valueBytes = 0;
        qint64 resultBytes = 0;
    };
    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // True for the SQL functions client text may call: the dialect's and the registry's
    // own and SQLite's plain built-ins (none that build huge values or reach the library).
    bool functionAllowed(const char *name) const;

private:
    friend class SqlSession;
    QString m_dbPath;
    std::shared_ptr<const ISqlDialect> m_dialect;
    std::shared_ptr<IDialectShared> m_dialectShared; // translations all sessions reuse
    std::shared_ptr<ProcedureRegistry> m_registry;
    std::timed_mutex m_writeLock; // one writer at a time inside the process
    int m_busyTimeoutMs = 10000;
    Limits m_limits;
    std::atomic<quint64> m_schemaGeneration{0}; // bumped by every schema change
};

class SqlSession
{
public:
    ~SqlSession();
    SqlSession(const SqlSession &) = delete;
    SqlSession &operator=(const SqlSession &) = delete;

    // A query: a single read-only statement runs beside other readers; anything that
    // writes runs as one transaction under the writer lock. timeoutSec 0: no limit.
    // With RowForm::Recordset a lone read-only query answers `records` (others `rows`).
    SqlOutcome open(const QString &sql, int timeoutSec = 0, RowForm form = RowForm::Values);
    // One text (possibly several statements) in one transaction.
    SqlOutcome exec(const QString &sql, int timeoutSec = 0);
    // All statements in one transaction; the first error rolls everything back.
    // rollbackAlways runs them and rolls back even on success (a test run).
    SqlOutcome trans(const QStringList &sqls, bool rollbackAlways = false, int timeoutSec = 0);

    // For procedures: runs a text inside whatever transaction is open now.
    SqlOutcome run(const QString &sql);
    // Runs body (the server's own steps, calling run() and asServer()) as one write
    // transaction, committed when its outcome is ok.
    SqlOutcome transact(const std::function<SqlOutcome()> &body, int timeoutSec = 0);
    // Runs the server's own statements on this connection past the client rules (reads no
    // client may make, stored passwords among them). No client text may run inside.
    void asServer(const std::function<void(sqlite3 *)> &work);
    // Runs statements the way the server's schema loader needs (SQLite text, no dialect).
    bool execRaw(const QString &sql, QString *error);

    // The dialect's reading of a text, as the other calls would run it.
    DialectResult translate(const QString &sql);

    sqlite3 *handle() const { return m_db; }

    // A client's connection: from now on what its statements may change of the roles,
    // rights and logins depends on its user's privilege (rights_guard.h), read at the start
    // of each write transaction. False with the reason when the guard cannot be set up.
    bool guardRights(QString *error);
    // The user logged in on the connection (0: none).
    void setRightsUser(qint64 user) { m_rights.user = user; }
    qint64 rightsUser() const { return m_rights.user; }
    // True once after a statement was refused for the rights.
    bool takeRightsRefusal() { return std::exchange(m_rights.refused, false); }
    // The server itself refuses the running request for the rights, as the guard would.
    void refuseForRights() { m_rights.refused = true; }

    // From any thread: stops the running statement and any wait for the writer; every
    // later call fails at once.
    void interrupt();

    // Asked for memory as result rows are kept, a step at a time (bytes of the rows as
    // held in memory); false stops the query with the result-cap message. Empty: rows
    // are bounded by the result cap only.
    void setRowBudget(std::function<bool(qint64 bytes)> reserve)
    {
        m_rowBudget = std::move(reserve);
    }

private:
    friend class SqlEngine;
    SqlSession(SqlEngine &engine, sqlite3 *db) : m_engine(engine), m_db(db) {}

    // A client text made ready to run before the writer lock is taken, so that other
    // connections' writes wait only for statements running: the dialect's statements, each
    // in SQLite's text with what the rights guard reads of a table's making or change.
    struct ReadyStatement {
        QByteArray sql; // UTF-8; empty for a procedure call
        // Read from the text's start (a CREATE or ALTER statement of a client's connection).
        std::optional<SchemaStatement> schema;
    };
    struct ReadyText {
        DialectResult tr;
        std::vector<ReadyStatement> statements; // by tr.statements
    };
    ReadyText ready(const QString &sql);
    SqlOutcome runReady(const ReadyText &text);
    // Another connection's statements, and this one's later texts, read the tables anew.
    void schemaChanged();
    // sqlite3_prepare_v2 of client text (after the dialect); schema: what was read ahead of
    // the text at sql.
    int prepare(const char *sql, int bytes, sqlite3_stmt **st, const char **tail,
                const SchemaStatement *schema = nullptr);
    // Runs SQLite text; with st, its hints type the columns and a condition's value
    // goes to *condition instead of rows. `prepared`, when given, is the text's only
    // statement prepared already (and finalized here).
    SqlOutcome runSqlite(const ReadyStatement &text, const DialectStatement *st = nullptr,
                         int *condition = nullptr, RowForm form = RowForm::Values,
                         sqlite3_stmt *prepared = nullptr);
    SqlOutcome inWriteTransaction(const std::function<SqlOutcome()> &body, bool rollbackAlways);
    void setDeadline(int timeoutSec);
    SqlOutcome openNow(const QString &sql, int timeoutSec, RowForm form);
    SqlOutcome transNow(const QStringList &sqls, bool rollbackAlways, int timeoutSec);
    // Runs work; an exception (memory running out) becomes the outcome's error, with the
    // connection's statements finalized and an open transaction rolled back.
    SqlOutcome guarded(const std::function<SqlOutcome()> &work);
    // The deadline has passed or interrupt() was called.
    bool stopped() const;
    QString errorText(int rc) const;

    SqlEngine &m_engine;
    sqlite3 *m_db;
    std::unique_ptr<IDialectSession> m_dialect;
    quint64 m_seenGeneration = 0;
    quint64 m_schemaChanges = 0; // texts changing tables this session ran
    qint64 m_deadlineMs = 0; // 0: none
    std::atomic<bool> m_interrupted{false};
    std::function<bool(qint64)> m_rowBudget;
    RightsStanding m_rights;
    RightsCheck m_rightsCheck;
    // A permitted ALTER TABLE is being prepared (or prepared again by a step).
    bool m_alterPrepared = false;
    // The client text prepare() is preparing, and what was read ahead of it.
    const char *m_preparing = nullptr;
    int m_preparingBytes = 0;
    const SchemaStatement *m_preparingSchema = nullptr;
    friend int ProgressHandler(void *);
    friend int Authorize(void *, int, const char *, const char *, const char *, const char *);
};

} // namespace qel::appserver
