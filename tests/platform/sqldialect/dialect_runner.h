#pragma once
// Runs translated scripts on an in-memory SQLite database through the script runner:
// calls recorded, rows of the first result kept as text.
#include "platform/sqldialect/column_types.h"
#include "platform/sqldialect/sql_schema.h"
#include "platform/sqldialect/sql_translate.h"

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <sqlite3.h>

namespace qeltest
{

using Cell = std::optional<QString>; // nullopt is NULL

struct RunResult {
    bool ok = false;
    QString error;
    std::vector<std::vector<Cell>> rows; // of the first statement that returned rows
    std::vector<qel::sqldialect::ColumnDescription> columns;
    std::vector<qel::sqldialect::ProcedureCall> calls;
    qint64 rowsAffected = 0;
};

class DialectDb
{
public:
    // now: the clock of getdate(); the fixture is loaded when withFixture is set.
    explicit DialectDb(bool withFixture = true,
                       QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(10, 30)));
    ~DialectDb();
    DialectDb(const DialectDb &) = delete;
    DialectDb &operator=(const DialectDb &) = delete;

    RunResult run(const QString &sql, bool useSchema = true);
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    qel::sqldialect::SqliteSchema *m_schema = nullptr;
};

} // namespace qeltest
