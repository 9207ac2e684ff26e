// The small dialect's statement split and procedure calls, and the schema loader.

#include "platform/appserver/demo_loader.h"
#include "platform/appserver/sql_dialect.h"
#include "platform/appserver/sql_engine.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace qel::appserver;

namespace {

TEST(SmallDialect, SplitsStatementsAndParsesCalls)
{
    auto d = MakeSmallSqlDialect();
    auto isProc = [](const QString &n) { return n.compare(QLatin1String("p_known"), Qt::CaseInsensitive) == 0; };
    DialectResult r = d->translate(QStringLiteral(
        "select 'a;b' x; exec dbo.p_x 1, -2.5, N'它''s', null, @d = '2024-01-01'\n"
        "go\n"
        "P_KNOWN 3\r\n"
        "-- go in a comment\n"
        "select 1 /* ; */"), isProc);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.statements.size(), 4u);
    EXPECT_EQ(r.statements[0].sql, QStringLiteral("select 'a;b' x"));
    ASSERT_TRUE(r.statements[1].call);
    const ProcedureCall &call = *r.statements[1].call;
    EXPECT_EQ(call.name, QStringLiteral("p_x"));
    ASSERT_EQ(call.args.size(), 5);
    EXPECT_EQ(call.args[0], QVariant(qint64(1)));
    EXPECT_EQ(call.args[1], QVariant(-2.5));
    EXPECT_EQ(call.args[2], QVariant(QStringLiteral("它's")));
    EXPECT_FALSE(call.args[3].isValid());
    EXPECT_EQ(call.argNames[4], QStringLiteral("@d"));
    ASSERT_TRUE(r.statements[2].call);
    EXPECT_EQ(r.statements[2].call->name, QStringLiteral("P_KNOWN"));
    EXPECT_FALSE(r.statements[3].call);
}

TEST(SmallDialect, RefusesWhatItCannotCarryByName)
{
    auto d = MakeSmallSqlDialect();
    struct Case {
        const char *sql;
        const char *named;
    };
    const Case cases[] = {
        {"select top 10 percent * from t", "percent"},
        {"select * from (select top 1 * from t) a", "top"},
        {"exec p_x 1 2", "p_x"},
        {"exec @sql", "exec"},
        {"exec p_x 1,", "p_x"},
    };
    for (const Case &k : cases) {
        DialectResult r = d->translate(QString::fromUtf8(k.sql), {});
        EXPECT_FALSE(r.ok) << k.sql;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(k.named))) << k.sql << ": " << r.error.toStdString();
    }
}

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
    SqlEngine engine(QDir(dir).filePath(QStringLiteral("db.sqlite")), MakeSmallSqlDialect(),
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
    QFile::remove(QDir(dir).filePath(QStringLiteral("003_bad.sql")));
    applied.clear();
    ASSERT_TRUE(ApplySchemaFolder(*s, dir, &applied, &err));
    EXPECT_TRUE(applied.isEmpty());
    SqlOutcome r = s->open(QStringLiteral("select count(*) from a"));
    ASSERT_TRUE(r.ok && r.rows);
    EXPECT_EQ(r.rows->rows[0][0].toLongLong(), 2);
}

}  // namespace
