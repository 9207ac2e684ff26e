#pragma once
// What the rewriter may ask about the database: the declared SQL Server type of a
// table's or view's column. With it, `+` between text columns becomes concatenation,
// date literals compared with or written to date columns take the stored date form,
// division of decimal columns stays fractional and result columns of expressions get
// their types. Without it the rewriter decides such cases at run time in SQLite.

#include "platform/sqldialect/sql_types.h"

#include <QHash>
#include <QString>
#include <array>
#include <optional>

struct sqlite3;

namespace qel::sqldialect
{

class Schema
{
public:
    virtual ~Schema() = default;
    // Declared type of table.column (both case-insensitive, without "dbo." or brackets);
    // nullopt when the table or the column is unknown.
    virtual std::optional<SqlType> columnType(const QString &table,
                                              const QString &column) const = 0;
    // The column names of a table or view in declared order; empty when unknown.
    virtual QStringList columns(const QString &table) const = 0;
    // The statement that created a view ("CREATE VIEW v AS SELECT ..." as SQLite keeps
    // it); empty when there is no such view.
    virtual QString viewSql(const QString &view) const
    {
        Q_UNUSED(view);
        return {};
    }
};

// Reads the declared types from an open SQLite connection (PRAGMA table_info) on first
// use of each table and keeps them. Call invalidate() after DDL (a translated script
// reports it in Script::changesSchema). Not thread-safe; one per connection.
class SqliteSchema : public Schema
{
public:
    explicit SqliteSchema(sqlite3 *db) : m_db(db) {}
    std::optional<SqlType> columnType(const QString &table, const QString &column) const override;
    QStringList columns(const QString &table) const override;
    QString viewSql(const QString &view) const override;
    void invalidate()
    {
        m_tables.clear();
        m_recent = {};
    }

private:
    struct Table {
        QStringList names;
        QHash<QString, SqlType> types; // by lower-cased column name
    };
    const Table *table(const QString &name) const;

    sqlite3 *m_db;
    mutable QHash<QString, Table> m_tables; // by lower-cased table name; empty when unknown
    // The last tables looked up, by their key in m_tables: a statement names few tables
    // many times. Emptied whenever m_tables changes (its entries may move).
    struct Recent {
        const QString *key = nullptr;
        const Table *table = nullptr;
    };
    mutable std::array<Recent, 4> m_recent{};
    mutable unsigned m_nextRecent = 0;
};

} // namespace qel::sqldialect
