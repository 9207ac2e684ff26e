// Document numbers on the demo database: p_genListCode composes the next number from the
// rule's prefix, date format, the operator's short code and the zero-padded sequence, and
// restarts the sequence as the rule's reset type says (the clock fixed through Now()).
#include "peers/appserver/demo_loader.h"
#include "peers/appserver/procedures/server_procedures.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/date_time.h"
#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace qel::appserver;

namespace
{
// Each test gets a fresh session on the demo database in a temporary file, with the clock pinned
// so that dates in expected numbers stay fixed.
class ListCode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session must open before the demo files can be applied to it; either step failing
        // stops the test with the engine's error.
        ASSERT_TRUE((s = engine.openSession(&error)) && ApplySchemaFolder(*s, DemoDir(), nullptr, &error))
            << error.toStdString();
        // With this time, a yyyymmdd rule writes 20261214 into each number.
        setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    }
    // Passes SetNowSource a null source after each test, so the pinned clock set here does not
    // outlive the fixture.
    void TearDown() override { SetNowSource(nullptr); }

    static void setNow(const QDateTime &now)
    {
        // The lambda captures now by value, so it stays valid after setNow returns.
        SetNowSource([now] { return now; });
    }
    void run(const QString &sql)
    {
        const SqlOutcome o = s->run(sql);
        // As an ASSERT in a void helper, a failure returns from run only; the calling test goes
        // on.
        ASSERT_TRUE(o.ok) << sql.toStdString() << ": " << o.error.toStdString();
    }
    QString cell(const QString &sql)
    {
        const SqlOutcome o = s->open(sql);
        EXPECT_TRUE(o.ok) << sql.toStdString() << ": " << o.error.toStdString();
        return o.ok && o.rows && !o.rows->rows.empty() ? o.rows->rows.front().at(0).toString()
                                                       : QStringLiteral("<none>");
    }
    QString next(const QString &rule, bool take = true)
    {
        // For example, next("ZYDJ", false) sends "exec p_genListCode 'ZYDJ', '1', 0". The tests
        // show that this form returns the next number without using it up.
        return cell(QStringLiteral("exec p_genListCode '%1', '1'%2")
                        .arg(rule, take ? QString() : QStringLiteral(", 0")));
    }

    std::shared_ptr<ProcedureRegistry> registry = [] {
        auto r = std::make_shared<ProcedureRegistry>();
        RegisterServerProcedures(*r);
        return r;
    }();
    // engine is declared after registry, so registry is already built when engine receives it;
    // reordering these members would hand engine an empty pointer.
    SqlEngine engine{QDir(qeltest::tempDir()).filePath(QStringLiteral("listcode.sqlite")),
                     MakeSqlServerDialect(), registry};
    std::unique_ptr<SqlSession> s;
    QString error;
};
} // namespace

TEST_F(ListCode, RulesOfTheOlderFormKeepTheirNumbersAfterTheCarryOver)
{
    EXPECT_EQ(cell(QStringLiteral("select id + '|' + value + '|' + format + '|' + loop + '|' + "
                                  "convert(varchar(5), length) from t_sys_ListCode where appCode "
                                  "= 'ZYDJ'")),
              QStringLiteral("ZYDJ|ZY|yyyymmdd|1|4"));
    // Shown first and then taken, the same number 0001 comes back both times, because showing does
    // not advance the sequence.
    EXPECT_EQ(next(QStringLiteral("ZYDJ"), false), QStringLiteral("ZY202612140001"));
    EXPECT_EQ(next(QStringLiteral("ZYDJ")), QStringLiteral("ZY202612140001"));
    EXPECT_EQ(next(QStringLiteral("ZYDJ")), QStringLiteral("ZY202612140002"));
    EXPECT_EQ(next(QStringLiteral("ZYDJ"), false), QStringLiteral("ZY202612140003"))
        << "shown, not taken";
    EXPECT_EQ(next(QStringLiteral("ZYDJ")), QStringLiteral("ZY202612140003"));

    // A rule a later file writes the older way is carried over as it lands.
    run(QStringLiteral("insert into t_sys_ListCode(appCode, name, prefix, noLength) "
                       "values ('LATE', '后加规则', 'LT', 3)"));
    // The rule inserted with prefix LT and noLength 3 yields LT, the date, then 001.
    EXPECT_EQ(next(QStringLiteral("LATE")), QStringLiteral("LT20261214001"));
    // An unknown rule fails the call, and the error names the rule.
    const SqlOutcome unknown = s->open(QStringLiteral("exec p_genListCode 'NOPE', '1'"));
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(unknown.error.contains(QStringLiteral("NOPE"))) << unknown.error.toStdString();
}

TEST_F(ListCode, NumbersAreComposedFromTheRuleFields)
{
    // AB appears in a number only when the rule's userjm is 1, as in T2612AB001.
    run(QStringLiteral("update T_Bas_user set scode = 'AB' where personnelfilesid = 1"));
    struct Case {
        const char *what, *value, *format;
        int length, userjm;
        const char *expected;
    } cases[] = {
        {"prefix, month format, short code, 3 digits", "T", "yymm", 3, 1, "T2612AB001"},
        {"no prefix, year only", "", "yyyy", 6, 0, "2026000001"},
        {"no date", "N", "", 2, 0, "N01"},
        {"day format", "D", "yymmdd", 1, 0, "D2612141"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the stored sequence makes each case start from 1.
        run(QStringLiteral("delete from t_sys_listcode_seqno where listID = 'ZYDJ'"));
        run(QStringLiteral("update t_sys_ListCode set value = '%1', format = '%2', length = %3, "
                           "userjm = %4 where id = 'ZYDJ'")
                .arg(QString::fromUtf8(c.value), QString::fromUtf8(c.format))
                .arg(c.length)
                .arg(c.userjm));
        // Day format with length 1: D, then 261214, then 1, gives D2612141.
        EXPECT_EQ(next(QStringLiteral("ZYDJ")), QString::fromUtf8(c.expected));
    }
}

TEST_F(ListCode, TheSequenceRestartsAsTheResetTypeSays)
{
    // With no prefix and no date, the number is only the two-digit sequence.
    run(QStringLiteral("update t_sys_ListCode set value = '', format = '', length = 2 "
                       "where id = 'ZYDJ'"));
    struct Case {
        const char *what, *loop;
        QDateTime now;
        const char *expected;
    } cases[] = {
        {"daily, same day", "1", QDateTime(QDate(2026, 12, 14), QTime(23, 59)), "42"},
        {"daily, next day", "1", QDateTime(QDate(2026, 12, 15), QTime(0, 1)), "01"},
        {"monthly, same month", "2", QDateTime(QDate(2026, 12, 31), QTime(8, 0)), "42"},
        {"monthly, next month", "2", QDateTime(QDate(2027, 1, 1), QTime(8, 0)), "01"},
        {"yearly, same year", "3", QDateTime(QDate(2026, 12, 31), QTime(8, 0)), "42"},
        {"yearly, next year", "3", QDateTime(QDate(2027, 1, 1), QTime(8, 0)), "01"},
        {"never", "4", QDateTime(QDate(2031, 1, 1), QTime(8, 0)), "42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run(QStringLiteral("delete from t_sys_listcode_seqno where listID = 'ZYDJ'"));
        // Seeds sequence 41, stamped 2026-12-14 08:00. A clock still in that period yields 42; a
        // clock in a later period restarts at 01.
        run(QStringLiteral("insert into t_sys_listcode_seqno(listID, seqno, tmpvalue) values "
                           "('ZYDJ', 41, '2026-12-14 08:00:00')"));
        run(QStringLiteral("update t_sys_ListCode set loop = '%1' where id = 'ZYDJ'")
                .arg(QString::fromUtf8(c.loop)));
        // The clock is set after seeding, so it is compared against the stamp written above.
        setNow(c.now);
        EXPECT_EQ(next(QStringLiteral("ZYDJ")), QString::fromUtf8(c.expected));
        // A restart stamps the new period, so the next number counts on.
        EXPECT_EQ(next(QStringLiteral("ZYDJ")),
                  QStringLiteral("%1").arg(QString::fromUtf8(c.expected).toInt() + 1, 2, 10,
                                           QLatin1Char('0')));
    }
}
