#pragma once
// Stored procedures and database functions written in C++, one small unit each,
// registered by name (case-insensitive). Procedures run inside the caller's statement or
// transaction; a refusal returns its row and an error, so a surrounding transaction
// rolls back while a query still shows the row.

#include "peers/appserver/result_set.h"
#include "peers/appserver/sql_dialect.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <shared_mutex>

struct sqlite3;

namespace qel::appserver
{

class SqlSession;

struct ProcResult {
    bool ok = true;
    bool refused = false; // a refusal in the user's words, not a fault
    QString error;
    std::optional<ResultSet> rows;

    static ProcResult Rows(ResultSet rows);
    static ProcResult Refuse(ResultSet rows, const QString &error);
    static ProcResult Fail(const QString &error);
};

// The status row of procedures that callers read as the client's procedure calls do: one
// row of "type" (0 done, 1 refused, 2 a question to the user) and "err" (the text).
ResultSet StatusRow(int type, const QString &err);

// What a procedure may use: the session it runs in (same connection and transaction).
struct ProcContext {
    SqlSession &session;
};

using ProcedureFn = std::function<ProcResult(ProcContext &, const ProcedureCall &)>;
// A scalar SQL function; arguments and result as in ResultSet values.
using ScalarFn = std::function<QVariant(const QVariantList &)>;
// One that reads the database: it gets the connection it runs on (no writes, no
// transaction of its own; its statements see the caller's uncommitted rows).
using DbScalarFn = std::function<QVariant(sqlite3 *db, const QVariantList &)>;

class ProcedureRegistry
{
public:
    void addProcedure(const QString &name, ProcedureFn fn);
    // With its parameter names (without "@", any case): arguments given by name
    // (`exec p @take = 0, @appCode = 'x'`) reach fn at their parameter's position, as
    // positional ones do; a name the procedure does not have is SQL Server's error.
    void addProcedure(const QString &name, const QStringList &parameters, ProcedureFn fn);
    // argCount -1 takes any number of arguments. Functions reach connections opened
    // after the call; register them before the server starts.
    void addFunction(const QString &name, int argCount, ScalarFn fn);
    void addDbFunction(const QString &name, int argCount, DbScalarFn fn);

    // A check every statement passes before it runs (set-up of fault tests): a non-empty
    // answer fails the statement with that text, inside its transaction, which then rolls
    // back. It sees SQLite's text of a statement, or "exec <name>" for a procedure call.
    // Empty: none.
    using StatementFilter = std::function<QString(const QString &statement)>;
    void setStatementFilter(StatementFilter filter);
    QString filterStatement(const QString &statement) const;

    bool hasProcedure(const QString &name) const;
    ProcedureFn procedure(const QString &name) const; // empty when unknown
    bool registerFunctions(sqlite3 *db, QString *error) const;
    bool hasFunction(const QString &name) const;

private:
    struct Function {
        QString name;
        int argCount;
        std::shared_ptr<ScalarFn> fn;
        std::shared_ptr<DbScalarFn> dbFn; // instead of fn
    };
    mutable std::shared_mutex m_lock;
    QHash<QString, ProcedureFn> m_procedures; // key: lower-case name
    std::vector<Function> m_functions;
    StatementFilter m_filter;
};

} // namespace qel::appserver
