#pragma once
// The rewriter from SQL Server text, as the client and the stored templates write it,
// to SQLite statements. It tokenizes and parses every statement, so nothing is pasted
// as text: `top N`, `isnull`, `convert`, `getdate()`, string `+`, `dbo.` prefixes,
// `[names]`, `N'...'`, `update alias ... from`, `delete alias from`, `if exists`,
// SQL Server's case-insensitive, trailing-blank-insensitive text comparison and more.
// A construct outside the layer is an error naming it, never different SQL.
//
// Use (runScript() in script_runner.h does the running part):
//   auto script = qel::sqldialect::translate(text, &schema);
//   if (!script.ok) -> report script.error to the client
//   for each statement in order:
//     - guard >= 0: run it only when the value of statement `guard` (a condition
//       statement earlier in this list) equals guardValue; skip it when that
//       condition statement was itself skipped;
//     - kind Call: dispatch script.call to the registered procedure;
//     - kind Sql: prepare `sql` on a connection prepared by registerFunctions() and
//       step it; with returnsRows, describe its columns with describeColumns(stmt,
//       columns, columnNames) and hand the rows to the client; a condition
//       statement's single integer value (0 or 1) is kept for the guards instead.
// Dates come back as text in the stored form of sql_datetime.h.
// Procedures are not run here: the caller owns the registry of procedures.

#include "platform/sqldialect/sql_types.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace qel::sqldialect
{

class Schema;

// One argument of a procedure call: `exec p 1, 'a', N'b', code, @x = 2, null`.
struct ProcArg {
    QString name;   // "@x" given by name, lower-cased without the "@"; empty when by position
    QVariant value; // qint64 or double for numbers, QString for texts and bare words,
                    // an invalid QVariant for null and for `default`
    QString text;   // the value as written: number text, text without quotes, bare word
    bool isDefault = false;
};

struct ProcedureCall {
    QString name; // as written, without "dbo." and brackets
    std::vector<ProcArg> args;
};

struct Statement {
    enum Kind { Sql, Call };
    Kind kind = Sql;
    QString sql;                  // SQLite text (kind Sql), one statement, no trailing ";"
    ProcedureCall call;           // kind Call
    bool returnsRows = false;     // a select whose rows go to the client
    bool isCondition = false;     // answers one row, one integer column: 1 or 0
    std::vector<SqlType> columns; // result column hints by position; unknown where
                                  // the declared type of the column itself will do
    QStringList columnNames;      // the names SQL Server gives the result columns: the
                                  // alias, the column's name, empty for an expression
    int guard = -1;               // index of the condition statement this one depends on
    bool guardValue = true;       // run only when that condition answered this
};

struct Script {
    bool ok = false;
    QString error; // names the construct and where it stands, when not ok
    std::vector<Statement> statements;
    bool changesSchema = false; // holds create/alter/drop: refresh a cached Schema
};

// Rewrites one request or script. Scripts are split at lines holding only `go`; a
// procedure name standing first in a batch is a call without `exec`. The schema
// (optional, may be null) answers declared column types; see sql_schema.h.
Script translate(const QString &sql, const Schema *schema = nullptr);

// Remembers translations by the statement's shape: its text with the literals lifted
// out, so the same statement with other values reuses the rewrite and only the values
// are written in (a literal the rewrite depends on, such as `top 20` or a convert style,
// stays part of what is remembered). The answer is the one translate() gives. Scripts
// that change the schema clear it; call clear() after changing the schema any other way
// (and invalidate the Schema too), or pass a new schemaVersion. Thread-safe: connections
// of one database may share one; memory is bounded by maxBytes.
class TranslationCache
{
public:
    explicit TranslationCache(qsizetype maxBytes = 8 * 1024 * 1024);
    ~TranslationCache();
    TranslationCache(const TranslationCache &) = delete;
    TranslationCache &operator=(const TranslationCache &) = delete;

    // Rewrites made under another schemaVersion are not reused.
    Script translate(const QString &sql, const Schema *schema = nullptr, quint64 schemaVersion = 0);
    void clear();

    struct Stats {
        quint64 hits = 0;
        quint64 misses = 0;
        qsizetype bytes = 0;
    };
    Stats stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qel::sqldialect
