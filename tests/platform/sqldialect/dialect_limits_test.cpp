// What one request can make the dialect layer do: nesting of statements and views,
// functions that would build values past SQLite's length limit, and work that a request's
// deadline or a server stop must end.
#include "dialect_runner.h"
#include "platform/sqldialect/sql_tokenizer.h"
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/work_limit.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

using namespace qel::sqldialect;
using qeltest::DialectDb;

namespace
{

QString nested(const char *open, int levels, const char *inner, const char *close)
{
    return QString::fromLatin1(open).repeated(levels) + QLatin1String(inner) +
           QString::fromLatin1(close).repeated(levels);
}

TEST(DialectNesting, BlocksAndIfsCountAgainstTheBracketLimit)
{
    struct Case {
        QString sql;
        bool ok;
    } cases[] = {
        {nested("begin ", 150, "select 1", " end"), true},
        {nested("if 1 = 1 ", 150, "select 1", ""), true},
        {nested("begin ", 201, "select 1", " end"), false},
        {nested("if 1 = 1 begin ", 201, "select 1", " end"), false},
        // No end is needed to go deep: the levels are counted on the way down.
        {nested("begin ", 100000, "select 1", ""), false},
        {nested("if 1 = 1 ", 100000, "select 1", ""), false},
    };
    for (const Case &c : cases) {
        const Script s = translate(c.sql);
        EXPECT_EQ(s.ok, c.ok) << qPrintable(c.sql.left(30)) << " " << qPrintable(s.error);
        if (!c.ok) {
            EXPECT_TRUE(s.error.contains(QLatin1String("nested deeper than 200 levels")))
                << qPrintable(s.error);
        }
    }
    DialectDb db;
    const auto r = db.run(nested("begin ", 150, "select count(*) from t_dept", " end"));
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(r.rows.size(), 1u);
}

TEST(DialectNesting, BlockNestsStayInsideAHalfMegabyteStack)
{
    std::vector<Script> results;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        results.push_back(translate(nested("begin ", 100000, "select 1", "")));
        results.push_back(translate(nested("begin if 1 = 1 ", 50000, "select 1", "")));
    }));
    worker->setStackSize(512 * 1024);
    worker->start();
    ASSERT_TRUE(worker->wait(60000));
    ASSERT_EQ(results.size(), 2u);
    for (const Script &r : results) {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QLatin1String("200 levels"))) << qPrintable(r.error);
    }
}

QString viewChain(int from, int to)
{
    QStringList statements;
    for (int i = from; i <= to; ++i)
        statements
            << (i == 0 ? QStringLiteral("create view v0 as select * from t_dept")
                       : QStringLiteral("create view v%1 as select * from v%2").arg(i).arg(i - 1));
    return statements.join(QStringLiteral("\n"));
}

TEST(DialectNesting, ViewsOnViewsCountAgainstTheLimit)
{
    // Made by one request: refused before SQLite reads any of them.
    {
        DialectDb db;
        const auto r = db.run(viewChain(0, 3000));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QLatin1String("view v200 nested deeper than 200 levels")))
            << qPrintable(r.error);
        EXPECT_FALSE(db.run(QStringLiteral("select count(*) from v0")).ok);
    }
    // Made one request at a time, the views already in the database count too.
    DialectDb db;
    ASSERT_TRUE(db.run(viewChain(0, 150)).ok);
    for (int i = 151; i < 200; ++i)
        ASSERT_TRUE(db.run(viewChain(i, i)).ok) << i;
    const auto deeper = db.run(viewChain(200, 200));
    EXPECT_FALSE(deeper.ok);
    EXPECT_TRUE(deeper.error.contains(QLatin1String("nested deeper than 200 levels")))
        << qPrintable(deeper.error);
    // A view beside the chain, on a table, stays fine.
    EXPECT_TRUE(db.run(QStringLiteral("create view v_side as select id from t_dept")).ok);
    const auto rows = db.run(QStringLiteral("select count(*) from v199"));
    ASSERT_TRUE(rows.ok) << qPrintable(rows.error);
    EXPECT_EQ(rows.rows.at(0).at(0), QStringLiteral("3"));
}

TEST(DialectWork, TheRequestsDeadlineAndStopEndTranslationAndLikeScans)
{
    const QString longList = QStringLiteral("select 1") + QStringLiteral(", 1").repeated(5000);
    const QString longLike = QStringLiteral("select count(*) from t_dept where '") +
                             QString(200000, u'a') + QStringLiteral("' like '%") +
                             QString(2000, u'a') + QStringLiteral("b'");
    DialectDb db;
    std::atomic<bool> stop{false};
    {
        const WorkLimit none(0, &stop);
        EXPECT_TRUE(translate(longList).ok);
        const auto r = db.run(QStringLiteral("select count(*) from t_dept where 'xab' like "
                                             "'%a_'"));
        ASSERT_TRUE(r.ok) << qPrintable(r.error);
        EXPECT_EQ(r.rows.at(0).at(0), QStringLiteral("3"));
    }
    {
        const WorkLimit passed(1, nullptr); // a deadline long gone
        const Script s = translate(longList);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.error.contains(QStringLiteral("SQL翻译已中止"))) << qPrintable(s.error);
        // Splitting a long text into tokens gives way too, not only the parse after it.
        const TokenizeResult t = tokenize(longList);
        EXPECT_FALSE(t.ok);
        EXPECT_TRUE(t.error.startsWith(QStringLiteral("SQL翻译已中止"))) << qPrintable(t.error);
    }
    stop = true;
    const WorkLimit stopped(0, &stop);
    const auto r = db.run(longLike);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String("interrupt"))) << qPrintable(r.error);
}

// Chains of calls and brackets, which keep each head aside until the chain ends, still
// write every call around the terms before it, in the order written.
TEST(DialectWork, ChainsWrapTheirTermsInTheOrderWritten)
{
    const struct {
        const char *sql;
        const char *expected;
    } cases[] = {
        {"select 1 - a + 2 from x", "SELECT qel_add(qel_sub(1, a), 2) FROM x"},
        {"select a / b / c % d % e from x",
         "SELECT qel_mod(qel_mod(qel_div(qel_div(a, b, 0), c, 0), d), e) FROM x"},
        {"select getdate() + 1 + a - 2 from x",
         "SELECT qel_date_add_days(qel_date_add_days(qel_date_add_days(qel_getdate(), 1), a), "
         "-2) FROM x"},
        {"select a & b | c & d from x", "SELECT ((a & b) | c) & d FROM x"},
        {"select a + b - c / d % e * f & g | h ^ i from x",
         "SELECT qel_xor((qel_sub(qel_add(a, b), qel_mod(qel_div(c, d, 0), e) * f) & g) | h, "
         "i) FROM x"},
    };
    for (const auto &c : cases) {
        const Script s = translate(QString::fromLatin1(c.sql));
        ASSERT_TRUE(s.ok) << c.sql << ": " << qPrintable(s.error);
        EXPECT_EQ(s.statements.at(0).sql.toStdString(), c.expected) << c.sql;
    }
}

// Looking names up in lists costs more than reading the text once; past a fixed multiple
// of the text's tokens a request is refused as too complex, where these shapes took time
// in the square of their length. As clients write them they translate.
TEST(DialectWork, LookupsPastAMultipleOfTheTextAreRefused)
{
    const auto list = [](const char *item, int n) { return QString::fromLatin1(item).repeated(n); };
    const struct {
        const char *name;
        std::function<QString(int)> sql;
    } shapes[] = {
        {"columns among many tables",
         [&](int n) {
             return QStringLiteral("select ") + list("x, ", n) + QStringLiteral("x from ") +
                    list("t, ", n) + QStringLiteral("t");
         }},
        {"columns of a wide derived table",
         [&](int n) {
             return QStringLiteral("select ") + list("x, ", n) + QStringLiteral("x from (select ") +
                    list("1 a, ", n) + QStringLiteral("1 x) d");
         }},
        {"order by items of a select distinct",
         [&](int n) {
             return QStringLiteral("select distinct ") + list("a + 1, ", n) +
                    QStringLiteral("a from t order by ") + list("a + 1, ", n) + QStringLiteral("a");
         }},
        {"the columns of a table the script makes",
         [&](int n) {
             return QStringLiteral("create table q (") + list("c int, ", n) +
                    QStringLiteral("z int)\nselect ") + list("z, ", n) + QStringLiteral("z from q");
         }},
        {"a view's columns in many updates",
         [&](int n) {
             return QStringLiteral("create view v as select ") + list("a, ", n) +
                    QStringLiteral("a from t\n") + list("update v set a = 1\n", n);
         }},
        {"stars of a wide table",
         [&](int n) {
             return QStringLiteral("create table w (") + list("c int, ", n) +
                    QStringLiteral("z int)\nselect ") + list("*, ", n) + QStringLiteral("* from w");
         }},
    };
    for (const auto &s : shapes) {
        SCOPED_TRACE(s.name);
        const Script written = translate(s.sql(60));
        EXPECT_TRUE(written.ok) << qPrintable(written.error);
        const Script hostile = translate(s.sql(4000));
        EXPECT_FALSE(hostile.ok);
        EXPECT_TRUE(hostile.error.contains(QLatin1String("statement too complex to translate")))
            << qPrintable(hostile.error);
    }
}

TEST(DialectFunctions, ResultsPastTheLengthLimitAreRefusedBeforeTheyAreBuilt)
{
    DialectDb db(false);
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 1000);
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100);
    const QString lob = QStringLiteral("Attempting to grow LOB beyond maximum allowed size of "
                                       "1000 bytes.");
    const QString a100 = QString(100, u'a');
    // The dialect's own functions are not callable from client SQL: those cases run on the
    // connection directly.
    const auto raw = [&db](const QString &sql) {
        qeltest::RunResult r;
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(db.handle(), text.constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        r.ok = rc == SQLITE_ROW;
        if (r.ok)
            r.rows.push_back({QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))});
        else
            r.error = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        sqlite3_finalize(st);
        return r;
    };
    struct Case {
        QString sql;
        QString error; // empty: answers value
        QString value;
    } cases[] = {
        {QStringLiteral("select replace('%1', 'a', '%2')").arg(a100, QString(9, u'b')),
         {},
         QString(900, u'b')},
        {QStringLiteral("select replace('%1', 'a', '%2')").arg(a100, QString(11, u'b')), lob, {}},
        {QStringLiteral("select replace('%1', 'A', '%2')").arg(a100, QString(100, u'b')), lob, {}},
        // Text + text of unknown types: 500 + 510 bytes pass the limit, 500 + 500 do not.
        {QStringLiteral("select qel_add(replace('%1', 'a', '%3'), replace('%2', 'a', '%3'))")
             .arg(QString(50, u'a'), QString(51, u'a'), QString(10, u'x')),
         lob,
         {}},
        {QStringLiteral("select qel_add(replace('%1', 'a', '%2'), replace('%1', 'a', '%2'))")
             .arg(QString(50, u'a'), QString(10, u'x')),
         {},
         QString(1000, u'x')},
        // A scale no numeric type has makes no longer text.
        {QStringLiteral("select qel_text(1.5, 60, 2000000000)"),
         {},
         QStringLiteral("1.5") + QString(37, u'0')},
        {QStringLiteral("select case when 'x' like '%1' then 1 else 0 end").arg(QString(101, u'%')),
         QStringLiteral("LIKE or GLOB pattern too complex"),
         {}},
        {QStringLiteral("select case when 'x' like '%1' then 1 else 0 end").arg(QString(100, u'%')),
         {},
         QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        const auto r = c.sql.contains(QLatin1String("qel_")) ? raw(c.sql) : db.run(c.sql, false);
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(r.ok) << qPrintable(c.sql.left(60));
            EXPECT_TRUE(r.error.contains(c.error))
                << qPrintable(c.sql.left(60)) << " " << qPrintable(r.error);
            continue;
        }
        ASSERT_TRUE(r.ok) << qPrintable(c.sql.left(60)) << " " << qPrintable(r.error);
        EXPECT_EQ(r.rows.at(0).at(0).value_or(QString()), c.value) << qPrintable(c.sql.left(60));
    }
}

} // namespace
