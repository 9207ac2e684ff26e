#pragma once
// Result column descriptions of a prepared statement, as a SQL Server result would
// describe them: the translator's hints first, then the declared type of the column
// the result comes from (its table's or view's declaration), then the stored value
// of the current row when the statement has stepped onto one.

#include "platform/sqldialect/sql_types.h"

#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3_stmt;

namespace qel::sqldialect
{

struct ColumnDescription {
    QString name;
    SqlType type;
};

// hints and names: Statement::columns and Statement::columnNames of the translated
// statement (either may be empty or shorter; SQLite's names stand in for missing ones).
// Call after prepare; calling it after the first sqlite3_step that answered a row also
// types the columns that have neither a hint nor a declared type.
std::vector<ColumnDescription> describeColumns(sqlite3_stmt *stmt,
                                               const std::vector<SqlType> &hints = {},
                                               const QStringList &names = {});

} // namespace qel::sqldialect
