#pragma once
// Schema and seed loader: the numbered SQL files of a folder ("001_core.sql", ...) are
// applied in name order, each once, in its own transaction. The table t_qel_schema
// records what was applied, so a newer server adds to an older database what it lacks.
//
// A file runs statement by statement. "alter table T add [column] C ..." is skipped when
// T already has C, and "drop table if exists T" when T is a view (one that replaced the
// table), so a file that changes the schema can run again over its own result; the files'
// seed rows are written only where missing (see demo/README.md), so every file of the
// folder may be applied twice.
//
// Row versions: every table with a column named "ts" (declared `timestamp`) gets the
// server's triggers, which give each inserted or updated row a new 8-byte version from
// one counter of the database (t_qel_rowversion), as SQL Server's rowversion does. Tables
// add no trigger of their own for it.

#include <QString>
#include <QStringList>

namespace qel::appserver
{

class SqlSession;

// The server's own tables (schema record, business log, row-version counter); created
// when missing.
bool EnsureServerTables(SqlSession &session, QString *error);

// Applies the files of folder not yet recorded, then the row-version triggers. applied
// receives the names of the files applied.
bool ApplySchemaFolder(SqlSession &session, const QString &folder, QStringList *applied,
                       QString *error);

// The name a built database of folder's files keeps in a cache of demo databases: it
// changes with any numbered file's name or text, with the server program, and every ten
// minutes (seed rows stamped "now" stay close to the clock of the tests that use them).
QString DemoCacheName(const QString &folder);

// Runs one file's text statement by statement (with the add-column rule above) inside
// whatever transaction is open.
bool ApplySchemaText(SqlSession &session, const QString &sql, QString *error);

// Creates the row-version triggers of every table that has a "ts" column and lacks them.
bool EnsureRowVersions(SqlSession &session, QString *error);

} // namespace qel::appserver
