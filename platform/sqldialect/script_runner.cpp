#include "platform/sqldialect/script_runner.h"

#include <sqlite3.h>

namespace qel::sqldialect
{

namespace
{

QVariant cellValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, c);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                 sqlite3_column_bytes(stmt, c));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                          sqlite3_column_bytes(stmt, c));
    default:
        return {};
    }
}

} // namespace

ScriptResult runScript(sqlite3 *db, const Script &script, const CallHandler &onCall)
{
    ScriptResult result;
    if (!script.ok) {
        result.error = script.error;
        return result;
    }
    // Value of each condition statement; -1 while it has not run. A statement whose
    // condition did not run is skipped too (nested ifs).
    std::vector<int> value(script.statements.size(), -1);
    for (size_t i = 0; i < script.statements.size(); ++i) {
        const Statement &st = script.statements[i];
        if (st.guard >= 0 && value[size_t(st.guard)] != (st.guardValue ? 1 : 0))
            continue;
        value[i] = 0;
        if (st.kind == Statement::Call) {
            QString error;
            if (!onCall) {
                result.error = QStringLiteral("找不到存储过程【%1】").arg(st.call.name);
                return result;
            }
            if (!onCall(st.call, result, error)) {
                result.error = error;
                return result;
            }
            continue;
        }
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = st.sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            result.error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            return result;
        }
        const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
        RowSet rows;
        bool described = false;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (st.isCondition) {
                value[i] = sqlite3_column_int(stmt, 0);
                continue;
            }
            if (!st.returnsRows)
                continue;
            if (!described) {
                rows.columns = describeColumns(stmt, st.columns, st.columnNames);
                described = true;
            }
            const int n = sqlite3_column_count(stmt);
            std::vector<QVariant> row;
            row.reserve(size_t(n));
            for (int c = 0; c < n; ++c)
                row.push_back(cellValue(stmt, c));
            rows.rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            result.error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            return result;
        }
        if (st.returnsRows) {
            if (!described)
                rows.columns = describeColumns(stmt, st.columns, st.columnNames);
            result.rowSets.push_back(std::move(rows));
        } else {
            result.rowsAffected += sqlite3_total_changes64(db) - changesBefore;
        }
        sqlite3_finalize(stmt);
    }
    result.ok = true;
    return result;
}

} // namespace qel::sqldialect
