// The shared SQL Server dialect table through the server (fixture, request, ADTG reply,
// recordset), and the schema loader.

#include "platform/appserver/demo_loader.h"
#include "platform/appserver/sql_engine.h"
#include "platform/sqldialect/sql_datetime.h"
#include "tests/platform/appserver/server_fixture.h"
#include "tests/support/sql_dialect_cases.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

using namespace qel::appserver;

namespace
{

// Dates and booleans are normalised before comparing: dates through toDbDateTime, booleans to 1 or
// 0. Other types use AsString.
QString cellText(TField *f)
{
    if (IsDateFieldType(f->DataType()))
        return qel::sqldialect::toDbDateTime(f->AsDateTime());
    if (f->DataType() == adBoolean)
        return f->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    return f->AsString();
}

TEST(DialectThroughServer, EveryCaseAnswersTheRowsSqlServerWould)
{
    // Each case gets its own server on port 0, so the system picks a free port. The demo data is
    // off and the log is silenced. The fixture runs first, so one case's writes cannot reach the
    // next.
    for (const qeltest::DialectCase &k : qeltest::dialectCases()) {
        QelAppServerOptions o;
        o.port = 0;
        o.applyDemo = false;
        o.log = [](ServerLogLevel, const QString &) {};
        QelAppServer server(o);
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        TestClient c;
        ASSERT_TRUE(c.connect(server.port()));
        QString err;
        ASSERT_TRUE(c.exec(QString::fromUtf8(qeltest::kDialectFixture), &err)) << err.toStdString();
        TRecordset rs;
        // Failing to open is accepted only when the case expects no rows and the error carries the
        // server's fixed no-recordset message.
        if (!c.open(QString::fromUtf8(k.sql), rs, &err)) {
            // A case without rows may answer no recordset at all.
            EXPECT_TRUE(k.rows.empty() && err.contains(QStringLiteral("没有返回记录集")))
                << k.name << ": " << err.toStdString();
            continue;
        }
        // The row count must match exactly before walking. Each cell is checked with its NULL flag
        // and normalised text against the expected text, where a null pointer means NULL.
        ASSERT_EQ(rs.RecordCount(), int(k.rows.size())) << k.name;
        rs.First();
        for (const qeltest::DialectRow &want : k.rows) {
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

TEST(DialectThroughServer, ConstructsOutsideTheLayerAnswerAnErrorNamingThem)
{
    QelAppServerOptions o;
    o.port = 0;
    o.applyDemo = false;
    o.log = [](ServerLogLevel, const QString &) {};
    QelAppServer server(o);
    ASSERT_TRUE(server.start());
    TestClient c;
    ASSERT_TRUE(c.connect(server.port()));
    ASSERT_TRUE(c.exec(QString::fromUtf8(qeltest::kDialectFixture)));
    // One server serves every case because refused statements change no data. The error must name
    // the construct, with case ignored.
    for (const qeltest::DialectErrorCase &k : qeltest::dialectErrorCases()) {
        TRecordset rs;
        QString err;
        EXPECT_FALSE(c.open(QString::fromUtf8(k.sql), rs, &err)) << k.name;
        EXPECT_TRUE(err.contains(QString::fromUtf8(k.construct), Qt::CaseInsensitive))
            << k.name << ": " << err.toStdString();
    }
}

TEST(DialectThroughServer, RefusedValuesAnswerSqlServersErrorAndWriteNothing)
{
    // A fresh server per case lets the follow-up count prove that nothing was written. The fixture
    // leaves 3 rows in t_bill.
    for (const qeltest::DialectRuntimeErrorCase &k : qeltest::dialectRuntimeErrorCases()) {
        QelAppServerOptions o;
        o.port = 0;
        o.applyDemo = false;
        o.log = [](ServerLogLevel, const QString &) {};
        QelAppServer server(o);
        ASSERT_TRUE(server.start());
        TestClient c;
        ASSERT_TRUE(c.connect(server.port()));
        ASSERT_TRUE(c.exec(QString::fromUtf8(qeltest::kDialectFixture)));
        TRecordset rs;
        QString err;
        EXPECT_FALSE(c.open(QString::fromUtf8(k.sql), rs, &err)) << k.name;
        EXPECT_TRUE(err.contains(QString::fromUtf8(k.message))) << k.name << ": "
                                                                 << err.toStdString();
        ASSERT_TRUE(c.open(QStringLiteral("select count(*) from t_bill"), rs, &err));
        EXPECT_EQ(rs.Fields(0)->AsInteger(), 3) << k.name;
    }
}

TEST(DialectThroughServer, DeepOrCostlyStatementsAnswerAnErrorAndTheServerServesOn)
{
    QelAppServerOptions o;
    o.port = 0;
    o.applyDemo = false;
    o.log = [](ServerLogLevel, const QString &) {};
    QelAppServer server(o);
    ASSERT_TRUE(server.start());
    TestClient c;
    ASSERT_TRUE(c.connect(server.port()));
    TRecordset rs;
    QString err;
    // 100000 open brackets exceed the nesting limit and must be refused with the limit named, not
    // crash the server.
    EXPECT_FALSE(c.open(QStringLiteral("select ") + QString(100000, QLatin1Char('(')) +
                            QLatin1Char('1'),
                        rs, &err));
    EXPECT_TRUE(err.contains(QLatin1String("200 levels"))) << err.toStdString();
    // This is 1 followed by 24 "^1", 25 ones in all. An odd count of XORs of 1 gives 1. The
    // statement must still be accepted.
    ASSERT_TRUE(c.open(QStringLiteral("select 1") + QStringLiteral("^1").repeated(24), rs, &err))
        << err.toStdString();
    EXPECT_EQ(rs.Fields(0)->AsInteger(), 1);
    // A plain query after the errors shows the same connection is still served.
    ASSERT_TRUE(c.open(QStringLiteral("select 42"), rs, &err));
    EXPECT_EQ(rs.Fields(0)->AsInteger(), 42);
}

TEST(SchemaLoader, AppliesEachNumberedFileOnceAndLaterOnlyNewOnes)
{
    const QString dir = qeltest::tempDir();
    auto write = [&dir](const QString &name, const QByteArray &sql) {
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sql);
    };
    // Only files with a numeric prefix are applied. notes.sql is skipped although it ends in .sql.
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
    // The second run applies 002 and stops at 003, naming it in the error. 002 stays recorded, so
    // after 003 is removed the third run applies nothing.
    EXPECT_FALSE(ApplySchemaFolder(*s, dir, &applied, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("003_bad.sql"))) << err.toStdString();
    EXPECT_EQ(applied, QStringList{QStringLiteral("002_b.sql")});
    QFile::remove(QDir(dir).filePath(QStringLiteral("003_bad.sql")));
    applied.clear();
    ASSERT_TRUE(ApplySchemaFolder(*s, dir, &applied, &err));
    EXPECT_TRUE(applied.isEmpty());
    SqlOutcome r = s->open(QStringLiteral("select count(*) from a"));
    ASSERT_TRUE(r.ok && r.rows);
    // Two rows prove that 001 ran once and 002 once.
    EXPECT_EQ(r.rows->rows[0][0].toLongLong(), 2);
}

} // namespace
