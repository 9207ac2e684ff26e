#include "platform/sqldialect/sql_schema.h"

#include <sqlite3.h>

namespace qel::sqldialect
{

const SqliteSchema::Table *SqliteSchema::table(const QString &name) const
{
    const QString key = name.toLower();
    auto it = m_tables.constFind(key);
    if (it != m_tables.constEnd())
        return it->names.isEmpty() ? nullptr : &*it;
    Table t;
    sqlite3_stmt *stmt = nullptr;
    if (m_db && sqlite3_prepare_v2(m_db, "SELECT name, type, \"notnull\" FROM pragma_table_info(?)",
                                   -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray u = name.toUtf8();
        sqlite3_bind_text(stmt, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString col =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            SqlType type = typeFromName(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))));
            type.nullable = sqlite3_column_int(stmt, 2) == 0;
            t.names << col;
            t.types.insert(col.toLower(), type);
        }
    }
    sqlite3_finalize(stmt);
    it = m_tables.insert(key, t);
    return it->names.isEmpty() ? nullptr : &*it;
}

std::optional<SqlType> SqliteSchema::columnType(const QString &tableName,
                                                const QString &column) const
{
    const Table *t = table(tableName);
    if (!t)
        return std::nullopt;
    auto it = t->types.constFind(column.toLower());
    if (it == t->types.constEnd())
        return std::nullopt;
    return *it;
}

QStringList SqliteSchema::columns(const QString &tableName) const
{
    const Table *t = table(tableName);
    return t ? t->names : QStringList();
}

} // namespace qel::sqldialect
