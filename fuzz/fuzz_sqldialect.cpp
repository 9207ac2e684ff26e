// Client SQL is outside input: the rewriter and the functions it calls must never crash
// or hang on it, whatever it holds. The translation cache must answer what the rewriter
// answers, also for a text it knows only with other values.
#include "platform/sqldialect/sql_schema.h"
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/sqlite_functions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sqlite3.h>

static int g_steps = 0;

static bool sameScript(const qel::sqldialect::Script &a, const qel::sqldialect::Script &b)
{
    if (a.ok != b.ok || a.error != b.error || a.changesSchema != b.changesSchema ||
        a.statements.size() != b.statements.size())
        return false;
    for (size_t i = 0; i < a.statements.size(); ++i) {
        const auto &x = a.statements[i];
        const auto &y = b.statements[i];
        if (x.kind != y.kind || x.sql != y.sql || x.returnsRows != y.returnsRows ||
            x.isCondition != y.isCondition || x.guard != y.guard || x.guardValue != y.guardValue ||
            x.columnNames != y.columnNames || x.columns.size() != y.columns.size() ||
            x.call.name != y.call.name || x.call.args.size() != y.call.args.size())
            return false;
        if (x.columns != y.columns)
            return false;
        for (size_t k = 0; k < x.call.args.size(); ++k)
            if (x.call.args[k].text != y.call.args[k].text ||
                x.call.args[k].value.typeId() != y.call.args[k].value.typeId() ||
                x.call.args[k].value != y.call.args[k].value ||
                x.call.args[k].name != y.call.args[k].name ||
                x.call.args[k].isDefault != y.call.args[k].isDefault)
                return false;
    }
    return true;
}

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
    static qel::sqldialect::SqliteSchema schema(db);
    static qel::sqldialect::TranslationCache cache(1 << 20);
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qel::sqldialect::Script s = qel::sqldialect::translate(sql);
    if (!sameScript(cache.translate(sql, &schema), qel::sqldialect::translate(sql, &schema)))
        abort();
    // The same text with its digits changed, after the cache learnt the text itself.
    QString other = sql;
    for (QChar &c : other)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('8'))
            c = QChar(c.unicode() + 1);
    if (!sameScript(cache.translate(other, &schema), qel::sqldialect::translate(other, &schema)))
        abort();
    // Other scripts' digits as ASCII ones: a word that was refused becomes a number, so
    // this text may be accepted where the first was refused; only the cache and the
    // rewriter must agree on it.
    QString ascii = sql;
    bool changed = false;
    for (QChar &c : ascii)
        if (c.unicode() >= 128 && c.isDigit() && c.digitValue() >= 0) {
            c = QChar(u'0' + c.digitValue());
            changed = true;
        }
    if (changed &&
        !sameScript(cache.translate(ascii, &schema), qel::sqldialect::translate(ascii, &schema)))
        abort();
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
