#include "dialect_runner.h"

#include "platform/sqldialect/script_runner.h"
#include "platform/sqldialect/sqlite_functions.h"
#include "tests/support/sql_dialect_cases.h"

namespace qeltest
{

using namespace qel::sqldialect;

DialectDb::DialectDb(bool withFixture, QDateTime now)
{
    sqlite3_open(":memory:", &m_db);
    QString error;
    registerFunctions(
        m_db, [now] { return now; }, &error);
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
    const ScriptResult done =
        runScript(m_db, script, [&r](const ProcedureCall &call, ScriptResult &, QString &) {
            r.calls.push_back(call);
            return true;
        });
    if (script.changesSchema)
        m_schema->invalidate();
    r.ok = done.ok;
    r.error = done.error;
    r.rowsAffected = done.rowsAffected;
    if (done.rowSets.empty())
        return r;
    const RowSet &first = done.rowSets.front();
    r.columns = first.columns;
    for (const auto &row : first.rows) {
        std::vector<Cell> cells;
        for (const QVariant &v : row) {
            if (!v.isValid())
                cells.push_back(std::nullopt);
            else if (v.typeId() == QMetaType::Double)
                cells.push_back(QString::number(v.toDouble(), 'g', 15));
            else
                cells.push_back(v.toString());
        }
        r.rows.push_back(std::move(cells));
    }
    return r;
}

} // namespace qeltest
