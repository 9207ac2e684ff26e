// Direct connection on SQLite: typing of results, statements, transactions and hooks.

#include "platform/ado/ado_connection.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/adtg.h"
#include "tests/support/test_support.h"

#include <QSqlDriver>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace
{

class SqliteConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        con.setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=%1/his.db").arg(qeltest::tempDir()));
        ASSERT_TRUE(con.Execute(
            "create table t_patient (id int primary key not null, name nvarchar(20),"
            " code varchar(8), fee money, dose decimal(10,3), born datetime, flag bit,"
            " uid uniqueidentifier, photo image, ratio float);"
            "insert into t_patient values (1, '张三', 'A01', 12.5, 1.25, '1980-01-02 08:00:00',"
            " 1, '3ff292b6-b204-11cf-8d23-00aa005ffe58', x'0102', 0.5);"
            "insert into t_patient (id) values (2)"))
            << con.LastError().toStdString();
    }
    TADOConnection con;
};

TEST_F(SqliteConnection, QueriesOpenWithTheDeclaredTypes)
{
    TRecordset rs;
    ASSERT_TRUE(con.OpenQuery("select *, count(*) over () as n, 'x' || name as tag"
                              " from t_patient order by id",
                              rs))
        << con.LastError().toStdString();
    struct Col {
        const char *name;
        int type;
        int precision, scale;
        const char *first;
    } cols[] = {
        {"id", adInteger, 10, 255, "1"},
        {"name", adVarWChar, 255, 255, "张三"},
        {"code", adVarChar, 255, 255, "A01"},
        {"fee", adCurrency, 19, 4, "12.5"},
        {"dose", adNumeric, 10, 3, "1.25"},
        {"born", adDBTimeStamp, 255, 255, "1980-01-02 08:00:00"},
        {"flag", adBoolean, 255, 255, "True"},
        {"uid", adGUID, 255, 255, "{3FF292B6-B204-11CF-8D23-00AA005FFE58}"},
        {"photo", adLongVarBinary, 255, 255, "\x01\x02"},
        {"ratio", adDouble, 15, 255, "0.5"},
        {"n", adInteger, 10, 255, "2"},
        {"tag", adVarWChar, 255, 255, "x张三"},
    };
    ASSERT_EQ(rs.FieldCount(), int(std::size(cols)));
    for (int i = 0; i < rs.FieldCount(); ++i) {
        const TField *f = rs.Fields(i);
        EXPECT_EQ(f->FieldName(), QLatin1String(cols[i].name));
        EXPECT_EQ(f->DataType(), cols[i].type) << cols[i].name;
        EXPECT_EQ(f->Precision(), cols[i].precision) << cols[i].name;
        EXPECT_EQ(f->NumericScale(), cols[i].scale) << cols[i].name;
        EXPECT_EQ(f->AsString(), QString::fromUtf8(cols[i].first)) << cols[i].name;
    }
    EXPECT_EQ(rs.FieldByName("name")->DefinedSize(), 20);
    EXPECT_FALSE(rs.FieldDef(0).Nullable);
    EXPECT_TRUE(rs.FieldDef(0).ExtraFlags & 0x8000) << "primary key";
    EXPECT_TRUE(rs.FieldDef(1).Nullable);
    rs.Next();
    EXPECT_TRUE(rs.FieldByName("born")->IsNull());

    // The opened result survives the trip through ADTG unchanged.
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(qel::adtg::Write(rs, bytes, error)) << error.toStdString();
    TRecordset back;
    ASSERT_TRUE(qel::adtg::Read(bytes, back, error)) << error.toStdString();
    for (int i = 0; i < rs.FieldCount(); ++i)
        EXPECT_EQ(back.Fields(i)->DataType(), rs.Fields(i)->DataType()) << i;
    EXPECT_EQ(back.FieldByName("dose")->AsString(), QStringLiteral("1.25"));
}

TEST_F(SqliteConnection, ValuesThatDoNotMatchTheirDeclarationAreKept)
{
    ASSERT_TRUE(con.Execute("insert into t_patient (id, born, fee) values"
                            " (3, 'not a date', 'free')"));
    TRecordset rs;
    ASSERT_TRUE(con.OpenQuery("select born, fee from t_patient order by id", rs));
    EXPECT_EQ(rs.FieldByName("born")->DataType(), adVarWChar);
    EXPECT_EQ(rs.FieldByName("fee")->DataType(), adVarWChar);
    rs.Last();
    EXPECT_EQ(rs.FieldByName("born")->AsString(), QStringLiteral("not a date"));
    EXPECT_EQ(rs.FieldByName("fee")->AsString(), QStringLiteral("free"));
    rs.First();
    EXPECT_DOUBLE_EQ(rs.FieldByName("born")->AsDateTime(), 29222 + 1 / 3.0);
}

TEST_F(SqliteConnection, TransactionsCommitAndRollBack)
{
    ASSERT_TRUE(con.BeginTrans());
    EXPECT_FALSE(con.BeginTrans()) << "no nested transaction";
    ASSERT_TRUE(con.Execute("insert into t_patient (id) values (10)"));
    ASSERT_TRUE(con.RollbackTrans());
    ASSERT_TRUE(con.BeginTrans());
    int rows = 0;
    ASSERT_TRUE(con.Execute("insert into t_patient (id) values (11)", &rows));
    EXPECT_EQ(rows, 1);
    ASSERT_TRUE(con.CommitTrans());
    EXPECT_FALSE(con.CommitTrans());

    TADOQuery q;
    q.setConnection(&con);
    q.setSQL("select id from t_patient where id >= 10");
    ASSERT_TRUE(q.Open()) << q.LastError().toStdString();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("id")->AsInteger(), 11);

    q.setSQL("update t_patient set code = 'Z' where id in (1, 2)");
    EXPECT_EQ(q.ExecSQL(), 2);
    q.setSQL("select nosuch from t_patient");
    EXPECT_FALSE(q.Open());
    EXPECT_TRUE(q.LastError().contains("nosuch")) << q.LastError().toStdString();
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(
        con.OpenQuery("delete from t_patient where id = 11", *std::make_shared<TRecordset>()));
}

TEST_F(SqliteConnection, DialectHooksSeeEveryStatement)
{
    TADOConnection other;
    other.setConnectionString(con.ConnectionString());
    QStringList seen;
    other.SqlRewriter = [&seen](const QString &sql) {
        seen << sql;
        QString out = sql;
        return out.replace(QStringLiteral("getdate()"), QStringLiteral("'2024-01-01'"));
    };
    other.OnConnected = [](QSqlDatabase &db, QString &error) {
        auto *h = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
        const int rc = sqlite3_create_function(
            h, "twice", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context *ctx, int, sqlite3_value **argv) {
                sqlite3_result_int64(ctx, 2 * sqlite3_value_int64(argv[0]));
            },
            nullptr, nullptr);
        error = QStringLiteral("cannot register");
        return rc == SQLITE_OK;
    };
    TRecordset rs;
    ASSERT_TRUE(other.OpenQuery("select twice(id) as d, getdate() as now from t_patient", rs))
        << other.LastError().toStdString();
    EXPECT_EQ(rs.FieldByName("d")->AsInteger(), 2);
    EXPECT_EQ(rs.FieldByName("now")->AsString(), QStringLiteral("2024-01-01"));
    ASSERT_TRUE(other.Execute("update t_patient set code = code"));
    EXPECT_EQ(seen.size(), 2);
}

// The same database through the ODBC driver (when an SQLite ODBC driver is installed).
TEST_F(SqliteConnection, OdbcDriverServesTheSameCalls)
{
    TADOConnection odbc;
    odbc.setConnectionString(
        QStringLiteral("Driver=SQLite3;Database=%1").arg(con.ConnectionString().section(u'=', 2)));
    if (!odbc.Open())
        GTEST_SKIP() << "no SQLite ODBC driver: " << odbc.LastError().toStdString();
    EXPECT_FALSE(odbc.IsSQLite());
    con.Close();
    TRecordset rs;
    ASSERT_TRUE(odbc.OpenQuery("select id, name, ratio from t_patient order by id", rs))
        << odbc.LastError().toStdString();
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(rs.FieldByName("name")->AsString(), QString::fromUtf8("张三"));
    EXPECT_DOUBLE_EQ(rs.FieldByName("ratio")->AsFloat(), 0.5);
    ASSERT_TRUE(odbc.BeginTrans());
    int rows = 0;
    ASSERT_TRUE(odbc.Execute("delete from t_patient where id = 2", &rows));
    EXPECT_EQ(rows, 1);
    ASSERT_TRUE(odbc.RollbackTrans());
    ASSERT_TRUE(odbc.OpenQuery("select count(*) as n from t_patient", rs));
    EXPECT_EQ(rs.FieldByName("n")->AsInteger(), 2);
}

TEST(AdoConnectionString, SelectsTheDriver)
{
    struct Case {
        const char *text;
        const char *driver; // empty: refused
        const char *database;
    } cases[] = {
        {"Provider=SQLite;Data Source=/tmp/a.db", "QSQLITE", "/tmp/a.db"},
        {"Driver=QSQLITE;Database=:memory:", "QSQLITE", ":memory:"},
        {"Provider=SQLOLEDB.1;Password=pw;User ID=sa;Initial Catalog=his;Data Source=db1", "QODBC",
         "Driver={ODBC Driver 17 for SQL Server};Server=db1;Database=his"},
        {"DSN=his;UID=sa;PWD=pw", "QODBC", "DSN=his"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb", "", ""},
        {"Provider=SQLite", "", ""},
    };
    for (const Case &c : cases) {
        TADOConnection::Target t;
        QString error;
        const bool ok =
            TADOConnection::ParseConnectionString(QString::fromLatin1(c.text), t, error);
        EXPECT_EQ(ok, *c.driver != 0) << c.text;
        if (ok) {
            EXPECT_EQ(t.driver, QLatin1String(c.driver)) << c.text;
            EXPECT_EQ(t.databaseName, QLatin1String(c.database)) << c.text;
            EXPECT_FALSE(t.databaseName.contains("pw")) << "password kept apart";
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    TADOConnection con;
    con.setConnectionString("Provider=SQLite;Data Source=/nonexistent/dir/x.db");
    EXPECT_FALSE(con.Open());
    EXPECT_FALSE(con.LastError().isEmpty());
}

} // namespace
