#pragma once
// TADOConnection: the direct database connection that stands in for an ADO connection
// string. It runs on Qt SQL drivers: SQLite by default, ODBC for a real server.
//
// Connection strings: "Provider=SQLite;Data Source=<file or :memory:>" (also
// "Driver=QSQLITE;Database=..."), or an ODBC string ("Driver={...};Server=...;...",
// "DSN=..."); an OLE DB string for SQL Server ("Provider=SQLOLEDB;Data Source=host;
// Initial Catalog=db;User ID=..;Password=..") is turned into an ODBC one.
//
// Dialect seam: SqlRewriter, when set, rewrites every statement text before it reaches
// the driver (SQL Server forms to SQLite). OnConnected runs right after the driver has
// connected, e.g. to register SQLite functions on the handle from
// Database().driver()->handle(); answering false fails the connect.
//
// SQL Server dialect: with setSqlServerDialect(true) client SQL on SQLite runs through
// the dialect layer's script runner, as the stand-in server runs it: guards of `if`,
// procedure calls (handed to OnProcedure), the first row set of a batch, SQL Server's
// column names and types, and its errors. SqlRewriter is not used then.
//
// Like any Qt SQL connection, one object is used from the thread that opened it.

#include "platform/ado/recordset.h"
#include "platform/sqldialect/script_runner.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace qel::sqldialect
{
class SqliteSchema;
class TranslationCache;
} // namespace qel::sqldialect

class TADOConnection : public QObject
{
public:
    explicit TADOConnection(QObject *parent = nullptr);
    ~TADOConnection() override;

    QString ConnectionString() const { return m_connectionString; }
    // Changing it closes the connection.
    void setConnectionString(const QString &connectionString);
    int ConnectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds < 0 ? 0 : seconds; }
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds);

    bool Open();
    void Close();
    bool Connected() const;
    // The reason of the last failure (empty after a success). Never contains a password.
    QString LastError() const { return m_lastError; }

    // Runs one statement or a batch separated by ";" (SQLite) as written. rowsAffected
    // gets the count of the last statement when given. Connects first when needed.
    bool Execute(const QString &sql, int *rowsAffected = nullptr);
    // Runs a query into rs (replaced). In a batch every statement runs; the first one
    // with result columns gives the rows. Column types follow the declared types and fall
    // back to a wider type when a stored value does not fit its declaration.
    bool OpenQuery(const QString &sql, TRecordset &rs);

    bool BeginTrans();
    bool CommitTrans();
    bool RollbackTrans();
    bool InTransaction() const { return m_inTransaction; }

    QSqlDatabase Database() const;
    bool IsSQLite() const { return m_driver == QLatin1String("QSQLITE"); }

    std::function<QString(const QString &sql)> SqlRewriter;
    std::function<bool(QSqlDatabase &db, QString &error)> OnConnected;

    // Takes effect at the next Open() of a SQLite connection.
    void setSqlServerDialect(bool on) { m_sqlServerDialect = on; }
    bool SqlServerDialect() const { return m_sqlServerDialect; }
    // Procedure calls of dialect scripts; without it a call is an error naming it.
    qel::sqldialect::CallHandler OnProcedure;
    // The declared types changed outside this connection: read them again.
    void InvalidateSchema();

    // Splits a connection string into the Qt driver name and its database name, user
    // and password. False (with error) for a provider no installed driver serves.
    struct Target {
        QString driver;
        QString databaseName;
        QString user;
        QString password;
        QString options;
    };
    static bool ParseConnectionString(const QString &text, Target &target, QString &error);

private:
    QString rewrite(const QString &sql) const;
    bool ensureOpen();
    bool fail(const QString &message);
    bool sqliteExecute(const QString &sql, int *rowsAffected);
    bool sqliteOpenQuery(const QString &sql, TRecordset &rs);
    bool genericOpenQuery(const QString &sql, TRecordset &rs);
    bool dialectActive() const { return m_schema != nullptr; }
    bool dialectRun(const QString &sql, TRecordset *rs, int *rowsAffected);

    QString m_connectionName;
    QString m_connectionString;
    QString m_driver;
    QString m_lastError;
    int m_connectionTimeout = 15;
    int m_commandTimeout = 30;
    bool m_inTransaction = false;
    bool m_sqlServerDialect = false;
    std::unique_ptr<qel::sqldialect::SqliteSchema> m_schema; // set while the dialect runs
    std::unique_ptr<qel::sqldialect::TranslationCache> m_translations;
};
