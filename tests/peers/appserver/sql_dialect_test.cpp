// The shared SQL Server dialect table through the server (fixture, request, ADTG reply,
// recordset), and the schema loader.

#include "peers/appserver/demo_loader.h"
#include "peers/appserver/procedures/session_procedures.h"
#include "peers/appserver/sql_engine.h"
#include "platform/sqldialect/sql_datetime.h"
#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/sql_dialect_cases.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

using namespace qel::appserver;

namespace
{

// A server on a free port with an empty database and no log.
std::unique_ptr<QelAppServer> startBareServer()
{
    // Port 0 lets the system pick a free port, which callers read back through port(); applyDemo
    // false keeps the database empty, and the empty callback drops every log line.
    QelAppServerOptions o;
    o.port = 0;
    o.applyDemo = false;
    o.log = [](ServerLogLevel, const QString &) {};
    auto server = std::make_unique<QelAppServer>(o);
    // A server that fails to start yields nullptr, which FixtureServer's ready flag and the tests'
    // ASSERT_TRUE(server) both check.
    return server->start() ? std::move(server) : nullptr;
}

// A bare server and a client that has loaded the dialect fixture.
struct FixtureServer {
    // Members are initialised in declaration order, so server exists before ready reads it; if the
    // server did not start, ready short-circuits to false without touching the client.
    std::unique_ptr<QelAppServer> server = startBareServer();
    TestClient client;
    // ready holds only when the server started, the client connected and the whole fixture script
    // ran as one ExecSQL; every test asserts it before sending its cases.
    bool ready = server && client.connect(server->port()) &&
                 client.exec(QString::fromUtf8(qeltest::kDialectFixture));
};

// Renders a cell as the text the case tables are written in: dates through the dialect's database
// date-time format, booleans as 1 or 0, every other type through AsString.
QString cellText(TField *f)
{
    if (IsDateFieldType(f->DataType()))
        return qel::sqldialect::toDbDateTime(f->AsDateTime());
    if (f->DataType() == adBoolean)
        return f->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    return f->AsString();
}

// Each case gets its own server and fixture, so a case that writes cannot change what a later case
// reads; rows are compared in order, column by column.
TEST(DialectThroughServer, EveryCaseAnswersTheRowsSqlServerWould)
{
    for (const qeltest::DialectCase &k : qeltest::dialectCases()) {
        FixtureServer f;
        ASSERT_TRUE(f.ready) << k.name;
        TestClient &c = f.client;
        QString err;
        TRecordset rs;
        if (!c.open(QString::fromUtf8(k.sql), rs, &err)) {
            // A case without rows may answer no recordset at all.
            EXPECT_TRUE(k.rows.empty() && err.contains(QStringLiteral("没有返回记录集")))
                << k.name << ": " << err.toStdString();
            continue;
        }
        // The row count is checked first, so the loop below can walk the expected rows with Next
        // without running past the last record.
        ASSERT_EQ(rs.RecordCount(), int(k.rows.size())) << k.name;
        rs.First();
        for (const qeltest::DialectRow &want : k.rows) {
            // A null pointer in the expected row stands for NULL, so cellMatches gets the null
            // flag as well as the text and can tell NULL from an empty string.
            ASSERT_EQ(rs.FieldCount(), int(want.size())) << k.name;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                TField *f = rs.Fields(i);
                EXPECT_TRUE(qeltest::cellMatches(f->IsNull(), cellText(f), want[i]))
                    << k.name << " row " << rs.RecNo() << " column " << i << ": got "
                    << (f->IsNull() ? "NULL" : cellText(f).toStdString()) << ", want "
                    << (want[i] ? want[i] : "NULL");
            }
            rs.Next();
        }
    }
}

// One server serves every error case, since a refused construct is expected to change nothing; the
// error must name the construct, compared without regard to case.
TEST(DialectThroughServer, ConstructsOutsideTheLayerAnswerAnErrorNamingThem)
{
    FixtureServer f;
    ASSERT_TRUE(f.ready);
    TestClient &c = f.client;
    for (const qeltest::DialectErrorCase &k : qeltest::dialectErrorCases()) {
        TRecordset rs;
        QString err;
        EXPECT_FALSE(c.open(QString::fromUtf8(k.sql), rs, &err)) << k.name;
        EXPECT_TRUE(err.contains(QString::fromUtf8(k.construct), Qt::CaseInsensitive))
            << k.name << ": " << err.toStdString();
    }
}

// Each case gets a fresh fixture, and after the refusal t_bill must still count 3 rows, which
// shows the refused statement wrote nothing, not even part of its rows.
TEST(DialectThroughServer, RefusedValuesAnswerSqlServersErrorAndWriteNothing)
{
    for (const qeltest::DialectRuntimeErrorCase &k : qeltest::dialectRuntimeErrorCases()) {
        FixtureServer f;
        ASSERT_TRUE(f.ready);
        TestClient &c = f.client;
        TRecordset rs;
        QString err;
        EXPECT_FALSE(c.open(QString::fromUtf8(k.sql), rs, &err)) << k.name;
        EXPECT_TRUE(err.contains(QString::fromUtf8(k.message)))
            << k.name << ": " << err.toStdString();
        ASSERT_TRUE(c.open(QStringLiteral("select count(*) from t_bill"), rs, &err));
        EXPECT_EQ(rs.Fields(0)->AsInteger(), 3) << k.name;
    }
}

// isnull(state, 0) and getdate()-1 have no alias, so the reader names them by their 1-based
// position, Column2 and Column3, while id keeps its column name and count(*) its alias n.
TEST(DialectThroughServer, ExpressionColumnsComeBackUnnamed)
{
    FixtureServer f;
    ASSERT_TRUE(f.ready);
    TestClient &c = f.client;
    TRecordset rs;
    QString err;
    ASSERT_TRUE(c.open(QStringLiteral("select id, isnull(state, 0), getdate()-1, count(*) n "
                                      "from t_dept group by id, state"),
                       rs, &err))
        << err.toStdString();
    QStringList names;
    for (int i = 0; i < rs.FieldCount(); ++i)
        names << rs.Fields(i)->FieldName();
    // The reply carries no name for them (nor SQLite's rewritten text); the reader
    // names unnamed columns by position.
    EXPECT_EQ(names, (QStringList{"id", "Column2", "Column3", "n"}));
}

// 100000 open parentheses go past the nesting limit the error names, while 1 followed by 24 ^1
// terms is accepted: 25 ones combined by xor give 1. The same connection then still answers select
// 42, so a refused statement does not end the session.
TEST(DialectThroughServer, DeepOrCostlyStatementsAnswerAnErrorAndTheServerServesOn)
{
    auto server = startBareServer();
    ASSERT_TRUE(server);
    TestClient c;
    ASSERT_TRUE(c.connect(server->port()));
    TRecordset rs;
    QString err;
    EXPECT_FALSE(
        c.open(QStringLiteral("select ") + QString(100000, QLatin1Char('(')) + QLatin1Char('1'), rs,
               &err));
    EXPECT_TRUE(err.contains(QLatin1String("200 levels"))) << err.toStdString();
    ASSERT_TRUE(c.open(QStringLiteral("select 1") + QStringLiteral("^1").repeated(24), rs, &err))
        << err.toStdString();
    EXPECT_EQ(rs.Fields(0)->AsInteger(), 1);
    ASSERT_TRUE(c.open(QStringLiteral("select 42"), rs, &err));
    EXPECT_EQ(rs.Fields(0)->AsInteger(), 42);
}

// Builds the demo schema directly on a session, with no server in between, then asks SQLite's
// explain query plan about each translated lookup; column 3 of a plan row is its detail text.
TEST(DemoDatabase, TextLookupsUseIndexesAndKeysIgnoreCase)
{
    const QString dir = qeltest::tempDir();
    SqlEngine engine(QDir(dir).filePath(QStringLiteral("db.sqlite")), MakeSqlServerDialect(),
                     std::make_shared<ProcedureRegistry>());
    QString err;
    auto s = engine.openSession(&err);
    ASSERT_TRUE(s) << err.toStdString();
    ASSERT_TRUE(ApplySchemaFolder(*s, DemoDir(), nullptr, &err)) << err.toStdString();
    const char *lookups[] = {
        "select content from t_sys_app_detail where id = 'zy_001'",
        "select content from t_sys_app_detail where appCode = 'ZY' and code = 'x'",
        "select name from T_Bas_Personnel_Files where code = 'ADMIN'",
        "select f_Name from t_sys_DataDict where t_DisplayName = 'x' order by f_ShowOrder",
        "select name from T_Bas_code_detail where classid = 2 and code = 'x'",
    };
    for (const char *sql : lookups) {
        const DialectResult tr = s->translate(QString::fromUtf8(sql));
        // Each lookup must translate into exactly one statement, so statements[0] is the whole
        // plan being checked.
        ASSERT_TRUE(tr.ok && tr.statements.size() == 1) << sql;
        const QByteArray plan = "explain query plan " + tr.statements[0].sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(s->handle(), plan.constData(), -1, &st, nullptr), SQLITE_OK);
        QString detail;
        while (sqlite3_step(st) == SQLITE_ROW)
            detail += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        // Some plan row must name an index, otherwise the lookup on these text keys would be a
        // full table scan.
        EXPECT_TRUE(detail.contains(QLatin1String("USING INDEX")) ||
                    detail.contains(QLatin1String("USING COVERING INDEX")))
            << sql << ": " << detail.toStdString();
    }
    // A key that differs only in case is a duplicate, as in SQL Server.
    const SqlOutcome dup = s->exec(QStringLiteral(
        "insert into t_sys_app_master (appcode, name) select lower(appcode), name from "
        "t_sys_app_master where appcode = (select min(appcode) from t_sys_app_master)"));
    // The lowered copy of the smallest existing appcode is refused by a UNIQUE constraint, which
    // shows that the key compares without regard to case.
    EXPECT_FALSE(dup.ok);
    EXPECT_TRUE(dup.error.contains(QLatin1String("UNIQUE"))) << dup.error.toStdString();
}

// Arguments are bound by position, by name in any order and in any case (@TAKE), or positionally
// first and by name after; all three give the same preview code, and an unknown name fails with an
// error naming it.
TEST(DemoDatabase, ProceduresTakeArgumentsByNameAndByPosition)
{
    const QString dir = qeltest::tempDir();
    auto registry = std::make_shared<ProcedureRegistry>();
    RegisterSessionProcedures(*registry);
    SqlEngine engine(QDir(dir).filePath(QStringLiteral("db.sqlite")), MakeSqlServerDialect(),
                     registry);
    QString err;
    auto s = engine.openSession(&err);
    ASSERT_TRUE(s) << err.toStdString();
    ASSERT_TRUE(ApplySchemaFolder(*s, DemoDir(), nullptr, &err)) << err.toStdString();
    // Returns the first cell of the first row, or an empty string when the call failed or gave no
    // rows, so a failure also fails the equality checks below.
    auto code = [&](const char *sql) {
        const SqlOutcome out = s->open(QString::fromUtf8(sql));
        EXPECT_TRUE(out.ok) << sql << ": " << out.error.toStdString();
        return out.ok && out.rows && !out.rows->rows.empty() ? out.rows->rows[0][0].toString()
                                                             : QString();
    };
    // A preview (take 0) does not use up the number, whichever way it is asked.
    const QString byPosition = code("exec p_genListCode 'YJJ', '1', 0");
    EXPECT_TRUE(byPosition.startsWith(QLatin1String("YJ"))) << byPosition.toStdString();
    EXPECT_EQ(code("exec p_genListCode @take=0, @appCode='YJJ'"), byPosition);
    EXPECT_EQ(code("exec p_genListCode 'YJJ', @TAKE = 0"), byPosition);
    const SqlOutcome bad = s->open(QStringLiteral("exec p_genListCode @code='YJJ'"));
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.error.contains(QLatin1String("@code is not a parameter")))
        << bad.error.toStdString();
}

// Only numbered files are applied (notes.sql never is), and the list reports what each run
// applied. The second run applies 002_b and then stops at 003_bad with its name in the error,
// keeping 002_b applied; once 003_bad is removed, a third run applies nothing and table a holds
// two rows.
TEST(SchemaLoader, AppliesEachNumberedFileOnceAndLaterOnlyNewOnes)
{
    const QString dir = qeltest::tempDir();
    auto write = [&dir](const QString &name, const QByteArray &sql) {
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sql);
    };
    write(QStringLiteral("001_a.sql"), "create table a(x int); insert into a values (1);");
    write(QStringLiteral("notes.sql"), "this is not applied");
    SqlEngine engine(QDir(dir).filePath(QStringLiteral("db.sqlite")), MakeSqlServerDialect(),
                     std::make_shared<ProcedureRegistry>());
    QString err;
    auto s = engine.openSession(&err);
    ASSERT_TRUE(s) << err.toStdString();
    QStringList applied;
    ASSERT_TRUE(ApplySchemaFolder(*s, dir, &applied, &err)) << err.toStdString();
    EXPECT_EQ(applied, QStringList{QStringLiteral("001_a.sql")});

    write(QStringLiteral("002_b.sql"), "insert into a values (2);");
    write(QStringLiteral("003_bad.sql"), "insert into missing values (3);");
    applied.clear();
    EXPECT_FALSE(ApplySchemaFolder(*s, dir, &applied, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("003_bad.sql"))) << err.toStdString();
    EXPECT_EQ(applied, QStringList{QStringLiteral("002_b.sql")});
    // Without this removal the next run would fail on the same file again.
    QFile::remove(QDir(dir).filePath(QStringLiteral("003_bad.sql")));
    applied.clear();
    ASSERT_TRUE(ApplySchemaFolder(*s, dir, &applied, &err));
    EXPECT_TRUE(applied.isEmpty());
    SqlOutcome r = s->open(QStringLiteral("select count(*) from a"));
    ASSERT_TRUE(r.ok && r.rows);
    EXPECT_EQ(r.rows->rows[0][0].toLongLong(), 2);
}

} // namespace

// Two sessions share one database file. While t_x.code is an int, neither session's translation
// contains qel_num; after session a recreates the column as varchar through execRaw, b's
// translation of a number comparison must contain it.
TEST(DialectThroughServer, SessionsReuseTranslationsOnlyForTheSchemaTheyWereMadeFor)
{
    const QString dir = qeltest::tempDir();
    SqlEngine engine(QDir(dir).filePath(QStringLiteral("db.sqlite")), MakeSqlServerDialect(),
                     std::make_shared<ProcedureRegistry>());
    QString err;
    auto a = engine.openSession(&err);
    auto b = engine.openSession(&err);
    ASSERT_TRUE(a && b) << err.toStdString();
    auto sqlOf = [](SqlSession &s, const char *sql) {
        const DialectResult r = s.translate(QString::fromUtf8(sql));
        return r.ok && !r.statements.empty() ? r.statements[0].sql : r.error;
    };
    ASSERT_TRUE(a->exec(QStringLiteral("create table t_x (code int)")).ok);
    EXPECT_FALSE(
        sqlOf(*b, "select code from t_x where code = 5").contains(QLatin1String("qel_num")));
    EXPECT_FALSE(
        sqlOf(*a, "select code from t_x where code = 6").contains(QLatin1String("qel_num")));
    // Another session changes the column's type (as the schema loader does): a text
    // column meets a number now.
    ASSERT_TRUE(
        a->execRaw(QStringLiteral("drop table t_x; create table t_x (code varchar(10))"), &err))
        << err.toStdString();
    EXPECT_TRUE(
        sqlOf(*b, "select code from t_x where code = 7").contains(QLatin1String("qel_num")));
    // The text '07' equals the number 7 only when compared as a number, so the count of 1 shows
    // the new translation is the one that ran.
    ASSERT_TRUE(b->exec(QStringLiteral("insert into t_x values ('07')")).ok);
    const SqlOutcome out = a->open(QStringLiteral("select count(*) from t_x where code = 7"));
    ASSERT_TRUE(out.ok && out.rows) << out.error.toStdString();
    EXPECT_EQ(out.rows->rows[0][0].toInt(), 1);
}
