// The dialect table through the direct database connection: the connection rewrites
// every statement with the dialect layer and opens the rows into its recordset.
#include "platform/ado/ado_connection.h"
#include "platform/sqldialect/sql_datetime.h"
#include "platform/sqldialect/sql_schema.h"
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/sqlite_functions.h"
#include "tests/support/sql_dialect_cases.h"

#include <QSqlDriver>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

using namespace qel::sqldialect;

namespace
{

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// The connection's rewrite seam takes one text and gives one: the statements of a
// script joined by ";". Guards and procedure calls need the script runner instead.
bool joinable(const Script &s)
{
    for (const Statement &st : s.statements)
        if (st.kind == Statement::Call || st.isCondition)
            return false;
    return s.ok;
}

struct DirectDb {
    TADOConnection conn;
    std::unique_ptr<SqliteSchema> schema;

    DirectDb()
    {
        conn.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
        conn.OnConnected = [this](QSqlDatabase &db, QString &error) {
            sqlite3 *h = sqliteHandle(db);
            schema = std::make_unique<SqliteSchema>(h);
            return h && registerFunctions(h, {}, &error);
        };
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

QString cellText(const TField &f)
{
    if (IsDateFieldType(f.DataType()))
        return toDbDateTime(f.AsDateTime());
    return f.AsString();
}

} // namespace

TEST(DialectDirectConnection, TableCasesGiveTheSameRows)
{
    int ran = 0;
    for (const auto &c : qeltest::dialectCases()) {
        if (!joinable(translate(QString::fromUtf8(c.sql))))
            continue;
        SCOPED_TRACE(c.name);
        DirectDb db;
        ASSERT_TRUE(db.conn.Execute(QString::fromUtf8(qeltest::kDialectFixture)))
            << qPrintable(db.conn.LastError());
        db.schema->invalidate();
        TRecordset rs;
        ASSERT_TRUE(db.conn.OpenQuery(QString::fromUtf8(c.sql), rs))
            << qPrintable(db.conn.LastError());
        ++ran;
        rs.First();
        size_t row = 0;
        for (; !rs.Eof(); rs.Next(), ++row) {
            ASSERT_LT(row, c.rows.size()) << "extra row";
            ASSERT_EQ(size_t(rs.FieldCount()), c.rows[row].size());
            for (int k = 0; k < rs.FieldCount(); ++k) {
                const TField *f = rs.Fields(k);
                EXPECT_TRUE(qeltest::cellMatches(f->IsNull(), cellText(*f), c.rows[row][size_t(k)]))
                    << "row " << row << " column " << k << ": got "
                    << qPrintable(f->IsNull() ? QStringLiteral("NULL") : cellText(*f));
            }
        }
        EXPECT_EQ(row, c.rows.size());
    }
    EXPECT_GT(ran, 50);
}
