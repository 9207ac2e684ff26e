#pragma once
// The seam through which every SQL text of the server passes: one translation from the
// client's SQL Server text into SQLite statements (procedure calls come out parsed), one
// function-registration step per SQLite connection, and one description of result
// columns. The small dialect here covers top, getdate(), isnull, dbo. and exec; the full
// dialect layer implements the same interface.

#include "platform/appserver/result_set.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qel::appserver {

// "exec name a, @p = b" or a call written without exec. Unnamed arguments have an
// empty name; values are qint64, double, QString or invalid (NULL).
struct ProcedureCall {
    QString name;  // without owner prefix, as written otherwise
    QStringList argNames;
    QVariantList args;
};

struct DialectStatement {
    QString sql;                         // SQLite text when call is empty
    std::optional<ProcedureCall> call;
};

struct DialectResult {
    bool ok = true;
    QString error;  // names the construct that could not be carried over
    std::vector<DialectStatement> statements;
};

// Answers whether a name is a registered procedure (for calls written without exec).
using ProcedureLookup = std::function<bool(const QString &name)>;

class ISqlDialect
{
public:
    virtual ~ISqlDialect() = default;
    virtual DialectResult translate(const QString &sql, const ProcedureLookup &isProcedure) const = 0;
    // Called once for every new connection, before any translated statement runs.
    virtual bool registerFunctions(sqlite3 *db, QString *error) const = 0;
    // Columns of a prepared statement; called after the first step so that expression
    // columns can take the storage class of the first row.
    virtual std::vector<ResultColumn> describeColumns(sqlite3_stmt *stmt) const = 0;
};

std::shared_ptr<const ISqlDialect> MakeSmallSqlDialect();

// Column description from a declared SQL Server type name ("varchar(20)",
// "numeric(18,2)", "datetime", ...). False when the name is not one of them.
bool DescribeDeclaredType(const QString &declType, ResultColumn &column);

// The server's clock as SQL text, "yyyy-mm-dd hh:nn:ss.zzz" (sorts as text).
QString SqlNowText();

}  // namespace qel::appserver
