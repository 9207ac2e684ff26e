// SQL requests through the in-process server: queries, statements, transactions and
// batches, the small dialect, procedures and the errors the client looks for.

#include "peers/appserver/sql_engine.h"
#include "tests/peers/appserver/server_fixture.h"

#include <sqlite3.h>

using namespace qel::appserver;

namespace
{

// Registers three procedures and one function before the server starts, and gives each test a
// client and a three-row t_sql.
class SqlFixture : public ServerFixture
{
protected:
    void beforeStart() override
    {
        // A procedure that answers its arguments, and one that refuses with a row.
        server->procedures().addProcedure(
            QStringLiteral("p_echo"), [](ProcContext &, const ProcedureCall &call) {
                ResultSet rs;
                rs.columns = {ResultColumn{QStringLiteral("n"), adInteger, 4, 10, 0, true},
                              ResultColumn{QStringLiteral("t"), adVarWChar, 50, 0, 0, true}};
                // p_echo returns one row of its first two arguments, so positional and named calls
                // can be compared by their values; QList::value gives an invalid QVariant for a
                // missing argument.
                rs.rows.push_back({call.args.value(0), call.args.value(1)});
                return ProcResult::Rows(rs);
            });
        server->procedures().addProcedure(
            QStringLiteral("p_refuse"), [](ProcContext &ctx, const ProcedureCall &) {
                // p_refuse writes row 99 before refusing; the tests find no row 99 afterwards, so
                // a refusal must undo the procedure's own writes.
                ctx.session.run(QStringLiteral("insert into t_sql(id, name) values (99, 'p')"));
                ResultSet rs;
                rs.columns = {ResultColumn{QStringLiteral("type"), adInteger, 4, 10, 0, true},
                              ResultColumn{QStringLiteral("err"), adVarWChar, 50, 0, 0, true}};
                rs.rows.push_back({qint64(1), QStringLiteral("病人已出院")});
                // Refuse carries both the row a query shows and the message a transaction reports
                // as its error.
                return ProcResult::Refuse(rs, QStringLiteral("病人已出院"));
            });
        // A procedure that writes its argument into a date column.
        server->procedures().addProcedure(
            QStringLiteral("p_stamp"), [](ProcContext &ctx, const ProcedureCall &call) {
                QString v = call.args.value(0).toString();
                // Quotes are doubled so the argument stays one SQL literal; converting it to a
                // date is left to the session, whose error becomes the procedure's failure.
                v.replace(QLatin1Char('\''), QStringLiteral("''"));
                const SqlOutcome r = ctx.session.run(QStringLiteral("update t_sql set born = '") +
                                                     v + QStringLiteral("' where id = 2"));
                return r.ok ? ProcResult::Rows(ResultSet()) : ProcResult::Fail(r.error);
            });
        // f_double takes one argument and doubles it as a 64-bit integer: 21 gives 42.
        server->procedures().addFunction(QStringLiteral("f_double"), 1, [](const QVariantList &a) {
            return QVariant(a.value(0).toLongLong() * 2);
        });
    }

    void SetUp() override
    {
        ServerFixture::SetUp();
        c = client();
        QString err;
        ASSERT_TRUE(
            c->exec(QStringLiteral("create table t_sql(id int primary key, name nvarchar(20), "
                                   "amount numeric(18,2), fee money, born datetime, flag bit)"),
                    &err))
            << err.toStdString();
        // Three statements in one text, split by semicolons; row 2's null name and born back the
        // IsNull checks.
        ASSERT_TRUE(c->exec(QStringLiteral(
            "insert into t_sql values (1, '张三', 12.50, 3.25, '2024-02-29 08:30:00', 1);"
            "insert into t_sql values (2, null, 0, 0, null, 0);"
            "insert into t_sql values (3, 'Lee', 7, 1, '1999-12-31', 0)")));
    }

    // count runs select count(*) with an optional where tail, used to see what a failed request
    // left written.
    int count(const QString &where = QString())
    {
        TRecordset rs;
        EXPECT_TRUE(c->open(QStringLiteral("select count(*) n from t_sql ") + where, rs));
        return rs.FieldByName(QStringLiteral("n"))->AsInteger();
    }

    std::unique_ptr<TestClient> c;
};

TEST_F(SqlFixture, QueryReplyCarriesTypedColumnsAndValues)
{
    TRecordset rs;
    QString err;
    ASSERT_TRUE(c->open(QStringLiteral("select * from t_sql order by id"), rs, &err))
        << err.toStdString();
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("id"))->DataType(), adInteger);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("name"))->DataType(), adVarWChar);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("amount"))->DataType(), adNumeric);
    // numeric(18,2) reports scale 2, and the value 12.50 reads back as 12.5.
    EXPECT_EQ(rs.FieldByName(QStringLiteral("amount"))->NumericScale(), 2);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("fee"))->DataType(), adCurrency);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("born"))->DataType(), adDBTimeStamp);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("flag"))->DataType(), adBoolean);
    rs.First();
    EXPECT_EQ(rs.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("张三"));
    EXPECT_EQ(rs.FieldByName(QStringLiteral("amount"))->AsFloat(), 12.5);
    // Money is read as a scaled integer with four decimals: 3.25 gives 32500.
    EXPECT_EQ(rs.FieldByName(QStringLiteral("fee"))->AsCurrency().raw(), 32500);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("born"))->AsString(),
              QStringLiteral("2024-02-29 08:30:00"));
    EXPECT_TRUE(rs.FieldByName(QStringLiteral("flag"))->AsBoolean());
    rs.Next();
    EXPECT_TRUE(rs.FieldByName(QStringLiteral("name"))->IsNull());
    EXPECT_TRUE(rs.FieldByName(QStringLiteral("born"))->IsNull());
}

TEST_F(SqlFixture, DialectRunsTheSqlServerFormsWithTheServersFunctions)
{
    struct Case {
        const char *sql;
        int rows;
        QString first; // first column of the first row
    };
    // The cases cover top with and without parentheses, dbo. prefixes, bracketed names, N''
    // literals, isnull, f_double with and without dbo., and getdate.
    const Case cases[] = {
        {"select top 2 id from t_sql order by id desc", 2, "3"},
        {"select top (1) id from dbo.t_sql order by id", 1, "1"},
        {"select distinct top 1 name from [t_sql] where id = 3", 1, "Lee"},
        {"select isnull(name, N'无名') from t_sql where id = 2", 1, "无名"},
        {"select f_double(id) from dbo.t_sql where id = 3", 1, "6"},
        {"select dbo.f_double(21)", 1, "42"},
        {"select case when getdate() > '2020-01-01' then 1 else 0 end", 1, "1"},
    };
    for (const Case &k : cases) {
        TRecordset rs;
        QString err;
        ASSERT_TRUE(c->open(QString::fromUtf8(k.sql), rs, &err))
            << k.sql << ": " << err.toStdString();
        EXPECT_EQ(rs.RecordCount(), k.rows) << k.sql;
        rs.First();
        // Every value is compared as text, so f_double's results are checked as "6" and "42".
        EXPECT_EQ(rs.Fields(0)->AsString(), k.first) << k.sql;
    }
}

TEST_F(SqlFixture, ProceduresAnswerByExecAndByName)
{
    // A positional call with an N'' literal, a named call with @ parameters and dbo., and a bare
    // name without exec must all give 7 and 甲.
    for (const char *sql :
         {"exec p_echo 7, N'甲'", "exec dbo.p_echo @n = 7, @t = '甲'", "p_echo 7,'甲'"}) {
        TRecordset rs;
        QString err;
        ASSERT_TRUE(c->open(QString::fromUtf8(sql), rs, &err)) << sql << ": " << err.toStdString();
        rs.First();
        EXPECT_EQ(rs.FieldByName(QStringLiteral("n"))->AsInteger(), 7) << sql;
        EXPECT_EQ(rs.FieldByName(QStringLiteral("t"))->AsString(), QStringLiteral("甲")) << sql;
    }
    QString err;
    // An unknown procedure fails with its name in the error text.
    EXPECT_FALSE(c->exec(QStringLiteral("exec p_missing 1"), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("p_missing")));
}

TEST_F(SqlFixture, DatesAProcedureWritesAreStoredAndRefusedAsClientSqlIs)
{
    // born returns row 2's date in style 121 and the number of rows on the day the first stamp
    // writes, joined by '/'.
    auto born = [&] {
        TRecordset rs;
        EXPECT_TRUE(c->open(
            QStringLiteral("select convert(varchar(23), born, 121) d, (select count(*) from "
                           "t_sql where born >= '2024-03-06' and born < '2024-03-07') n "
                           "from t_sql where id = 2"),
            rs));
        return rs.FieldByName(QStringLiteral("d"))->AsString() + QLatin1Char('/') +
               rs.FieldByName(QStringLiteral("n"))->AsString();
    };
    QString err;
    ASSERT_TRUE(c->exec(QStringLiteral("exec p_stamp '2024-3-6 8:05'"), &err)) << err.toStdString();
    // The short form with one-digit month, day and hour is stored in full with seconds and
    // milliseconds, and the day range finds it once.
    EXPECT_EQ(born(), QStringLiteral("2024-03-06 08:05:00.000/1"));
    // A text that is not a date fails with the conversion message and leaves the earlier value in
    // place.
    EXPECT_FALSE(c->exec(QStringLiteral("exec p_stamp 'tomorrow'"), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("Conversion failed when converting date and/or time")))
        << err.toStdString();
    EXPECT_EQ(born(), QStringLiteral("2024-03-06 08:05:00.000/1"));
    ASSERT_TRUE(c->exec(QStringLiteral("exec p_stamp '2024-03-06 23:59:59.999'"), &err))
        << err.toStdString();
    // .999 milliseconds round up to the next midnight, so the row leaves the day range and the
    // count is 0.
    EXPECT_EQ(born(), QStringLiteral("2024-03-07 00:00:00.000/0"));
}

TEST_F(SqlFixture, RefusalShowsItsRowToAQueryAndRollsBackATransaction)
{
    TRecordset rs;
    ASSERT_TRUE(c->open(QStringLiteral("exec p_refuse"), rs));
    rs.First();
    EXPECT_EQ(rs.FieldByName(QStringLiteral("type"))->AsInteger(), 1);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("err"))->AsString(), QStringLiteral("病人已出院"));
    // The query shows the refusal row, yet the row 99 that p_refuse inserted is not kept.
    EXPECT_EQ(count(QStringLiteral("where id = 99")), 0);

    QString err;
    EXPECT_FALSE(c->trans({QStringLiteral("update t_sql set name = 'x' where id = 1"),
                           QStringLiteral("exec p_refuse")},
                          &err));
    // Inside a transaction the refusal becomes the error, and the earlier update of row 1 is
    // rolled back with it.
    EXPECT_TRUE(err.contains(QStringLiteral("病人已出院"))) << err.toStdString();
    // A refusal is told in its own words, without the number of a failing statement.
    EXPECT_FALSE(err.contains(QStringLiteral("条语句出错"))) << err.toStdString();
    EXPECT_EQ(count(QStringLiteral("where name = 'x' or id = 99")), 0);
}

TEST_F(SqlFixture, TransactionWithAFailingStatementLeavesNothingWritten)
{
    // The same three statements run once one by one and once as a batch; the third fails on the
    // duplicate id 1, and the error names it as the third.
    for (bool batch : {false, true}) {
        QString err;
        EXPECT_FALSE(c->trans({QStringLiteral("insert into t_sql(id, name) values (10, 'a')"),
                               QStringLiteral("update t_sql set name = 'b' where id = 1"),
                               QStringLiteral("insert into t_sql(id) values (1)")},
                              &err, batch));
        EXPECT_TRUE(err.contains(QStringLiteral("第3条"))) << err.toStdString();
        EXPECT_EQ(count(QStringLiteral("where id = 10 or name = 'b'")), 0);
    }
    QString err;
    EXPECT_TRUE(c->trans({QStringLiteral("insert into t_sql(id) values (10)"),
                          QStringLiteral("insert into t_sql(id) values (11)")},
                         &err, true))
        << err.toStdString();
    // The two inserts, ids 10 and 11, raise the three rows to five.
    EXPECT_EQ(count(), 5);
}

// The texts of a request are translated before the writer lock is taken, each with the
// tables as they are; a text after the request's own schema change is read again once the
// change is made: the date column the first text makes turns the later literals into dates.
TEST_F(SqlFixture, TextsAfterARequestsOwnSchemaChangeReadTheNewTables)
{
    for (bool batch : {false, true}) {
        // A separate table for each mode keeps the second round's create from colliding with the
        // first's.
        const QString table = batch ? QStringLiteral("t_when_batch") : QStringLiteral("t_when");
        QString err;
        ASSERT_TRUE(
            c->trans({QStringLiteral("create table %1 (d datetime, flag int)").arg(table),
                      QStringLiteral("insert into %1 values ('2020-1-10', 0)").arg(table),
                      QStringLiteral("update %1 set flag = 1 where d > '2020-1-9'").arg(table)},
                     &err, batch))
            << err.toStdString();
        TRecordset rs;
        ASSERT_TRUE(c->open(
            QStringLiteral("select flag, convert(varchar(10), d, 120) day from %1").arg(table),
            rs));
        // flag 1 shows '2020-1-9' was compared as a date; as text, '2020-1-10' sorts before it,
        // since '1' < '9', and the update would skip the row.
        EXPECT_EQ(rs.Fields(0)->AsInteger(), 1) << batch;
        EXPECT_EQ(rs.Fields(1)->AsString(), QStringLiteral("2020-01-10")) << batch;
    }
}

TEST_F(SqlFixture, TestRunOfATransactionKeepsNothing)
{
    // SQLTEST runs the delete as a test: it answers 1, yet all three rows remain.
    Frame f = c->request(
        MakeTransSqlRequest(QStringLiteral("SQLTEST"), {QStringLiteral("delete from t_sql")}));
    EXPECT_EQ(f.head.Reverse, 1) << f.text().toStdString();
    EXPECT_EQ(count(), 3);
}

TEST_F(SqlFixture, ErrorsComeBackAsTextAndKeepTheConnection)
{
    struct Case {
        const char *sql;
        const char *part;
    };
    // Each case fails differently: an unknown table, a #-prefixed name, blank text, and an update
    // opened as a query, which returns no rows.
    const Case cases[] = {
        {"select * from t_missing", "t_missing"},
        {"select * from #work", "#work"},
        {"   ", "未设定SQL语句"},
        {"update t_sql set name = 'z' where id = 3", "没有返回记录集"},
    };
    for (const Case &k : cases) {
        TRecordset rs;
        QString err;
        EXPECT_FALSE(c->open(QString::fromUtf8(k.sql), rs, &err)) << k.sql;
        EXPECT_TRUE(err.contains(QString::fromUtf8(k.part))) << k.sql << ": " << err.toStdString();
    }
    // All three rows remain, and the connection still answers after the four errors.
    EXPECT_EQ(count(), 3);
}

TEST_F(SqlFixture, DebugLogShowsStatementsWithTheirSecretsMasked)
{
    // A PIN change as the card password dialog sends it, and a statement longer than the
    // logged part whose secret name stands beyond it while the value stands before.
    QString filler;
    // 300 repeats of a 12-character clause make 3,600 characters, long enough to push the final
    // name <> 'password' past the logged part.
    for (int i = 0; i < 300; ++i)
        filler += QStringLiteral("id = id and ");
    const struct {
        const char *name;
        QString sql;
    } cases[] = {
        {"a PIN change",
         QStringLiteral("update t_sql set name = 'pbkdf2$00aa' where id = 1 and name = '024681'")},
        {"a long statement", QStringLiteral("update t_sql set name = '024681' where ") + filler +
                                 QStringLiteral("name <> 'password'")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The result is ignored; only the log is checked: the statement must appear, but neither
        // secret value.
        c->exec(k.sql);
        EXPECT_TRUE(logged(QStringLiteral("update t_sql set name")));
        EXPECT_FALSE(logged(QStringLiteral("024681")));
        EXPECT_FALSE(logged(QStringLiteral("pbkdf2$00aa")));
    }
}

TEST_F(SqlFixture, WriterHeldElsewhereAnswersTheDeadlockText)
{
    // Another process holds the database's write lock past the busy time-out.
    startServer([] {
        QelAppServerOptions o;
        // A 50 ms busy time-out makes the blocked insert give up quickly.
        o.busyTimeoutMs = 50;
        return o;
    }());
    c = client();
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_x(id int)")));
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(server->dbPath().toUtf8().constData(), &other), SQLITE_OK);
    // begin immediate takes SQLite's write lock in the other connection and holds it until the
    // rollback below.
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    QString err;
    EXPECT_FALSE(c->exec(QStringLiteral("insert into t_x values (1)"), &err));
    // A busy write is reported with the deadlock text.
    EXPECT_TRUE(err.contains(QStringLiteral("与另一个进程被死锁在"))) << err.toStdString();
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the other connection has rolled back and closed, the same insert succeeds.
    EXPECT_TRUE(c->exec(QStringLiteral("insert into t_x values (1)"), &err)) << err.toStdString();
}

} // namespace
