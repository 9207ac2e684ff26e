#include "platform/sqldialect/sql_schema.h"

#include <sqlite3.h>

namespace qel::sqldialect
{

namespace
{
// The lower-case key of a name; names already in lower-case ASCII, as most are, are
// shared instead of copied.
QString foldedName(const QString &name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= 'A' && u <= 'Z'))
            return name.toLower();
    }
    return name;
}
} // namespace

const SqliteSchema::Table *SqliteSchema::table(const QString &name) const
{
    for (const Recent &r : m_recent)
        if (r.key && *r.key == name)
            return r.table;
    const QString key = foldedName(name);
    auto it = m_tables.constFind(key);
    if (it != m_tables.constEnd()) {
        const Table *found = it->names.isEmpty() ? nullptr : &*it;
        m_recent[m_nextRecent++ % m_recent.size()] = {&it.key(), found};
        return found;
    }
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
    // The name may point into a request's text (a token): keep a copy of its own.
    m_recent = {};
    it = m_tables.insert(QString(key.constData(), key.size()), t);
    return it->names.isEmpty() ? nullptr : &*it;
}

std::optional<SqlType> SqliteSchema::columnType(const QString &tableName,
                                                const QString &column) const
{
    const Table *t = table(tableName);
    if (!t)
        return std::nullopt;
    auto it = t->types.constFind(foldedName(column));
    if (it == t->types.constEnd())
        return std::nullopt;
    return *it;
}

QStringList SqliteSchema::columns(const QString &tableName) const
{
    const Table *t = table(tableName);
    return t ? t->names : QStringList();
}

QString SqliteSchema::viewSql(const QString &view) const
{
    sqlite3_stmt *stmt = nullptr;
    QString sql;
    if (m_db && sqlite3_prepare_v2(m_db,
                                   "SELECT sql FROM sqlite_master WHERE type = 'view' AND "
                                   "name = ?1 COLLATE NOCASE",
                                   -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray u = view.toUtf8();
        sqlite3_bind_text(stmt, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return sql;
}

} // namespace qel::sqldialect
