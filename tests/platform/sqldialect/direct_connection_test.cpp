// The dialect table through the direct database connection: the connection runs every
// script through the dialect layer and opens the first row set into its recordset.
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

// The production set-up: the connection runs client SQL through the dialect layer.
struct DirectDb {
    TADOConnection conn;

    DirectDb()
    {
        // Each DirectDb opens its own in-memory SQLite database, so every case starts empty and
        // must run the fixture script before its query.
        conn.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
        conn.setSqlServerDialect(true);
        // Any procedure call a script makes is answered with true, leaving the result and message
        // as they are, so scripts that call procedures still succeed here.
        conn.OnProcedure = [](const ProcedureCall &, ScriptResult &, QString &) { return true; };
    }
};

QString cellText(const TField &f)
{
    // Date fields are written through toDbDateTime rather than AsString, so they come out in the
    // same text form the case table expects.
    if (IsDateFieldType(f.DataType()))
        return toDbDateTime(f.AsDateTime());
    return f.AsString();
}

} // namespace

TEST(DialectDirectConnection, TableCasesGiveTheSameRows)
{
    int ran = 0;
    for (const auto &c : qeltest::dialectCases()) {
        SCOPED_TRACE(c.name);
        // A fresh connection for each case keeps one case's inserts or schema changes from
        // reaching the next case.
        DirectDb db;
        ASSERT_TRUE(db.conn.Execute(QString::fromUtf8(qeltest::kDialectFixture)))
            << qPrintable(db.conn.LastError());
        TRecordset rs;
        ASSERT_TRUE(db.conn.OpenQuery(QString::fromUtf8(c.sql), rs))
            << qPrintable(db.conn.LastError());
        ++ran;
        rs.First();
        size_t row = 0;
        // Rows are compared in the order the recordset returns them, so expected rows must be
        // listed in that order; a row beyond the expected count fails at once.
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
        // Too many rows are caught inside the loop; this check catches too few.
        EXPECT_EQ(row, c.rows.size());
    }
    // Confirms the loop reached OpenQuery once for every case in the table.
    EXPECT_EQ(ran, int(qeltest::dialectCases().size()));
}

TEST(DialectDirectConnection, RefusedValuesAnswerSqlServersError)
{
    for (const auto &c : qeltest::dialectRuntimeErrorCases()) {
        SCOPED_TRACE(c.name);
        DirectDb db;
        ASSERT_TRUE(db.conn.Execute(QString::fromUtf8(qeltest::kDialectFixture)))
            << qPrintable(db.conn.LastError());
        TRecordset rs;
        // A runtime-error case must fail at OpenQuery, and the connection's last error must
        // contain the case's expected message text.
        EXPECT_FALSE(db.conn.OpenQuery(QString::fromUtf8(c.sql), rs));
        EXPECT_TRUE(db.conn.LastError().contains(QString::fromUtf8(c.message)))
            << qPrintable(db.conn.LastError());
    }
}
