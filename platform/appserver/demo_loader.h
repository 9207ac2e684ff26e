#pragma once
// Schema and seed loader: the numbered SQL files of a folder ("001_core.sql", ...) are
// applied in name order, each once, in its own transaction. The table t_qel_schema
// records what was applied, so a newer server adds to an older database what it lacks.

#include <QString>
#include <QStringList>

namespace qel::appserver
{

class SqlSession;

// The server's own tables (schema record, business log); created when missing.
bool EnsureServerTables(SqlSession &session, QString *error);

// Applies the files of folder not yet recorded. applied receives their names.
bool ApplySchemaFolder(SqlSession &session, const QString &folder, QStringList *applied,
                       QString *error);

} // namespace qel::appserver
