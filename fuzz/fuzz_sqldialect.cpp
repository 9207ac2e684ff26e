// Client SQL is outside input: the rewriter and the functions it calls must never crash
// or hang on it, whatever it holds.
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/sqlite_functions.h"

#include <cstddef>
#include <cstdint>
#include <sqlite3.h>

static int g_steps = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        sqlite3_open(":memory:", &d);
        qel::sqldialect::registerFunctions(d);
        sqlite3_exec(d,
                     "create table t (id int, code varchar(10), d datetime, m numeric(18,2));"
                     "insert into t values (1, 'a', '2026-01-01 00:00:00', 1.5);",
                     nullptr, nullptr, nullptr);
        // Bounds every statement, so a pathological query ends instead of hanging.
        sqlite3_progress_handler(
            d, 1000, [](void *) { return ++g_steps > 100 ? 1 : 0; }, nullptr);
        return d;
    }();
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qel::sqldialect::Script s = qel::sqldialect::translate(sql);
    if (!s.ok || s.changesSchema)
        return 0;
    for (const auto &st : s.statements) {
        if (st.kind != qel::sqldialect::Statement::Sql)
            continue;
        g_steps = 0;
        sqlite3_exec(db, "savepoint f", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = st.sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) ==
            SQLITE_OK) {
            for (int rows = 0; rows < 100 && sqlite3_step(stmt) == SQLITE_ROW; ++rows) {
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "rollback to f; release f", nullptr, nullptr, nullptr);
    }
    return 0;
}
