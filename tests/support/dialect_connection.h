#pragma once
// Binds a direct SQLite connection to the dialect layer, as the stand-in server runs
// client SQL: SQL Server forms in, SQLite out, with the server's functions registered.

#include "platform/ado/ado_connection.h"
#include "platform/sqldialect/sql_schema.h"
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/sqlite_functions.h"

#include <QSqlDriver>
#include <memory>
#include <sqlite3.h>

namespace qeltest
{

inline sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// Owns the schema cache the rewriter reads; must outlive the connection's use.
struct DialectHooks {
    std::unique_ptr<qel::sqldialect::SqliteSchema> schema;

    void bind(TADOConnection &conn)
    {
        using namespace qel::sqldialect;
        conn.OnConnected = [this](QSqlDatabase &db, QString &error) {
            sqlite3 *h = sqliteHandle(db);
            schema = std::make_unique<SqliteSchema>(h);
            return h && registerFunctions(h, {}, &error);
        };
        // The statements of a script joined by ";": guards and procedure calls need the
        // script runner instead.
        conn.SqlRewriter = [this](const QString &sql) {
            const Script s = translate(sql, schema.get());
            QStringList parts;
            for (const Statement &st : s.statements)
                parts << st.sql;
            if (s.changesSchema)
                schema->invalidate();
            return parts.join(QStringLiteral(";\n"));
        };
    }
};

} // namespace qeltest
