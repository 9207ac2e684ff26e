#pragma once
// The seam through which every SQL text of the server passes. A dialect session belongs
// to one SQLite connection: it registers the functions the rewritten SQL calls, turns
// the client's SQL Server text into SQLite statements (procedure calls come out parsed,
// conditions and guards for "if exists"), and describes result columns as SQL Server
// would type them.

#include "peers/appserver/result_set.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qel::appserver
{

// "exec name a, @p = b" or a call written without exec. argNames hold the lower-case
// name without "@" of an argument given by name, else empty. Values are qint64, double,
// QString (also for bare words) or invalid (NULL and default).
struct ProcedureCall {
    QString name; // without owner prefix and brackets
    QStringList argNames;
    QVariantList args;
};

struct DialectStatement {
    QString sql; // SQLite text when call is empty
    std::optional<ProcedureCall> call;
    bool returnsRows = false;        // its rows answer the request
    bool isCondition = false;        // answers one integer, kept for guards
    int guard = -1;                  // run only when that condition statement ...
    bool guardValue = true;          // ... answered this
    std::vector<ResultColumn> hints; // result types by position; type 0 where unknown
};

struct DialectResult {
    bool ok = true;
    QString error; // names the construct that could not be carried over
    std::vector<DialectStatement> statements;
    bool changesSchema = false;
};

class IDialectSession
{
public:
    virtual ~IDialectSession() = default;
    virtual DialectResult translate(const QString &sql) = 0;
    // Columns of a prepared statement; after its first step expression columns can take
    // the storage class of the first row.
    virtual std::vector<ResultColumn> describeColumns(sqlite3_stmt *stmt,
                                                      const DialectStatement &st) const = 0;
    // The tables changed (on this connection or another) and are now at this generation:
    // forget declared types, and translate for the new generation.
    virtual void invalidateSchema(quint64 generation) = 0;
};

// What the sessions of one database share (the translations they reuse); one per engine.
class IDialectShared
{
public:
    virtual ~IDialectShared() = default;
};

class ISqlDialect
{
public:
    virtual ~ISqlDialect() = default;
    virtual std::shared_ptr<IDialectShared> shareForDatabase() const = 0;
    // Registers the dialect's functions on db and answers a session bound to it; null
    // with the reason when a registration failed. shared: of the database db opens.
    virtual std::unique_ptr<IDialectSession>
    open(sqlite3 *db, const std::shared_ptr<IDialectShared> &shared, QString *error) const = 0;
};

// The SQL Server dialect layer (platform/sqldialect).
std::shared_ptr<const ISqlDialect> MakeSqlServerDialect();

} // namespace qel::appserver
