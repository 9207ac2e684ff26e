#pragma once
// Runs a translated script on a SQLite connection: statements in order, guards of
// `if` honoured, procedure calls handed to the caller, rows of every select collected
// with their SQL Server column descriptions. The direct connection runs client SQL
// through here; the stand-in server's session runs the same translated statements by the
// same rules (guards, first row set, column names and types, field_values.h) inside its
// own transactions, deadlines and procedure registry.
//
// Transactions are the caller's: wrap the call in one to make a script atomic. The
// connection must have registerFunctions() applied.

#include "platform/sqldialect/column_types.h"
#include "platform/sqldialect/sql_translate.h"

#include <QVariant>
#include <functional>
#include <vector>

struct sqlite3;

namespace qel::sqldialect
{

// Rows as SQLite holds them: qint64, double, QString (dates in the stored text form,
// see sql_datetime.h), QByteArray; an invalid QVariant for null.
struct RowSet {
    std::vector<ColumnDescription> columns;
    std::vector<std::vector<QVariant>> rows;
};

struct ScriptResult {
    bool ok = false;
    QString error;               // SQLite's or the procedure's text, when not ok
    std::vector<RowSet> rowSets; // one per select (and per rows a procedure adds)
    qint64 rowsAffected = 0;     // by insert, update and delete statements
};

// Runs one procedure call. Answer false with the reason in error to stop the script;
// a procedure that answers rows appends a RowSet to result.rowSets.
using CallHandler =
    std::function<bool(const ProcedureCall &call, ScriptResult &result, QString &error)>;

// Without a handler a call stops the script with an error naming the procedure.
ScriptResult runScript(sqlite3 *db, const Script &script, const CallHandler &onCall = {});

} // namespace qel::sqldialect
