#include "platform/sqldialect/column_types.h"

#include <sqlite3.h>

namespace qel::sqldialect
{

std::vector<ColumnDescription>
describeColumns(sqlite3_stmt *stmt, const std::vector<SqlType> &hints, const QStringList &names)
{
    std::vector<ColumnDescription> out;
    if (!stmt)
        return out;
    const int n = sqlite3_column_count(stmt);
    out.reserve(size_t(n));
    sqlite3 *db = sqlite3_db_handle(stmt);
    for (int i = 0; i < n; ++i) {
        ColumnDescription c;
        c.name = i < names.size() ? names[i] : QString::fromUtf8(sqlite3_column_name(stmt, i));
        if (size_t(i) < hints.size() && hints[size_t(i)].known()) {
            c.type = hints[size_t(i)];
        } else if (const char *decl = sqlite3_column_decltype(stmt, i)) {
            c.type = typeFromName(QString::fromUtf8(decl));
            // Nullability comes from the column the value is read from.
            const char *table = sqlite3_column_table_name(stmt, i);
            const char *origin = sqlite3_column_origin_name(stmt, i);
            const char *schema = sqlite3_column_database_name(stmt, i);
            int notNull = 0, primaryKey = 0;
            if (table && origin &&
                sqlite3_table_column_metadata(db, schema, table, origin, nullptr, nullptr, &notNull,
                                              &primaryKey, nullptr) == SQLITE_OK)
                c.type.nullable = !notNull;
        }
        if (!c.type.known()) {
            // Neither hint nor declaration: type the value the statement stands on.
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: {
                const qint64 v = sqlite3_column_int64(stmt, i);
                c.type = (v > 2147483647LL || v < -2147483648LL) ? bigintType() : intType();
                break;
            }
            case SQLITE_FLOAT:
                c.type = floatType();
                break;
            case SQLITE_BLOB:
                c.type = typeFromName(QStringLiteral("varbinary(8000)"));
                break;
            default:
                c.type = varcharType(8000);
                break;
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace qel::sqldialect
