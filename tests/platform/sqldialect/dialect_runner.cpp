#include "dialect_runner.h"

#include "platform/sqldialect/sqlite_functions.h"
#include "tests/support/sql_dialect_cases.h"

namespace qeltest {

using namespace qel::sqldialect;

DialectDb::DialectDb(bool withFixture, QDateTime now)
{
    sqlite3_open(":memory:", &m_db);
    QString error;
    registerFunctions(m_db, [now] { return now; }, &error);
    m_schema = new SqliteSchema(m_db);
    if (withFixture) {
        const RunResult r = run(QString::fromUtf8(kDialectFixture));
        if (!r.ok)
            qFatal("fixture: %s", qPrintable(r.error));
    }
}

DialectDb::~DialectDb()
{
    delete m_schema;
    sqlite3_close(m_db);
}

RunResult DialectDb::run(const QString &sql, bool useSchema)
{
    RunResult r;
    const Script script = translate(sql, useSchema ? m_schema : nullptr);
    if (!script.ok) {
        r.error = script.error;
        return r;
    }
    std::vector<int> value(script.statements.size(), -1);  // -1: did not run
    for (size_t i = 0; i < script.statements.size(); ++i) {
        const Statement &st = script.statements[i];
        if (st.guard >= 0 && value[size_t(st.guard)] != (st.guardValue ? 1 : 0))
            continue;
        value[i] = 0;
        if (st.kind == Statement::Call) {
            r.calls.push_back(st.call);
            continue;
        }
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = st.sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr)
            != SQLITE_OK) {
            r.error = QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" in: ") + st.sql;
            return r;
        }
        std::vector<std::vector<Cell>> rows;
        bool described = false;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (st.isCondition) {
                value[i] = sqlite3_column_int(stmt, 0);
                continue;
            }
            if (!described && st.returnsRows) {
                r.columns = describeColumns(stmt, st.columns);
                described = true;
            }
            std::vector<Cell> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL: row.push_back(std::nullopt); break;
                case SQLITE_INTEGER:
                    row.push_back(QString::number(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.push_back(QString::number(sqlite3_column_double(stmt, c), 'g', 15));
                    break;
                default:
                    row.push_back(QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            r.error = QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" in: ") + st.sql;
            sqlite3_finalize(stmt);
            return r;
        }
        if (st.returnsRows) {
            if (!described)
                r.columns = describeColumns(stmt, st.columns);
            r.rows = std::move(rows);
        }
        sqlite3_finalize(stmt);
    }
    if (script.changesSchema)
        m_schema->invalidate();
    r.ok = true;
    return r;
}

}  // namespace qeltest
