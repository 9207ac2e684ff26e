// The validators of imported values: one table of value, length limit, data type and the
// error text expected (empty: valid), on a fixed clock.

#include "modules/startup/admin/check_str.h"
#include "platform/vcl/date_time.h"

#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

// One table row: name labels the case in output, and value is checked against the limit length
// under type, expecting exactly error back, which is empty when the value passes.
struct CheckCase {
    const char *name;
    const char *value;
    int length;
    const char *type;
    const char *error;
};

// The limit means something different for each kind. For numbers the value must stay below ten to
// the length, so length 5 refuses 100000 and keeps 99999.9. For dates it counts years back from
// the fixed clock, so 10 from 2026-12-14 refuses 2016-12-14 and keeps 2016-12-15. For text it
// counts bytes, two per Chinese character here, so 张三丰 makes 6 and fails at 5 while 张三a makes 5. A
// length of 0 turns the limit off.
const CheckCase kCheckCases[] = {
    {"int accepts a number", "12", 10, "int", ""},
    {"int refuses letters", "abc", 10, "int", "【abc】不是一个有效的数字"},
    {"empty is no number", "", 10, "money", "【】不是一个有效的数字"},
    {"decimal below the limit", "99999.9", 5, "decimal(18,2)", ""},
    {"decimal at the limit", "100000", 5, "decimal(18,2)", "【100000】数字不能超过100000"},
    {"negatives have no floor", "-9999999", 5, "decimal(18,2)", ""},
    {"smallint limit", "1000", 3, "smallint", "【1000】数字不能超过1000"},
    {"tinyint is a number", "x", 3, "TinyInt", "【x】不是一个有效的数字"},
    {"money with decimals", "12.34", 10, "money", ""},
    {"bigint is checked as text", "12345678901", 10, "bigint", "【12345678901】长度不能超过10位"},
    {"int prefix is no int", "1", 0, "integer", ""},
    {"date", "2013-10-10", 100, "date", ""},
    {"date refuses a time", "2013-10-10 12:00:00", 100, "date",
     "【2013-10-10 12:00:00】不是一个有效的日期格式,请按 2013-10-10格式输入"},
    {"empty is no date", "", 100, "date",
     "【】不是一个有效的日期格式,请按 2013-10-10格式输入"},
    {"datetime", "2020-02-29 23:59:59", 100, "datetime", ""},
    {"datetime refuses text", "昨天", 100, "datetime",
     "【昨天】不是一个有效的日期格式,请按 2013-10-10 23:59:59 格式输入"},
    {"datetime too old", "1999-01-01 00:00:00", 10, "datetime",
     "【1999-01-01 00:00:00】时间不能超过2016-12-14"},
    {"datetime at the limit", "2016-12-14 12:00:00", 10, "datetime",
     "【2016-12-14 12:00:00】时间不能超过2016-12-14"},
    {"date too old", "2016-12-14", 10, "date", "【2016-12-14】时间不能超过2016-12-14"},
    {"date just new enough", "2016-12-15", 10, "date", ""},
    {"text in ANSI bytes", "张三丰", 5, "nvarchar", "【张三丰】长度不能超过5位"},
    {"text at its limit", "张三a", 5, "varchar", ""},
    {"empty text", "", 5, "varchar", ""},
    {"no limit", "a long text of any length", 0, "varchar", ""},
};

// Lets googletest name each instance by its case name instead of printing the struct's bytes.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckStr : public ::testing::TestWithParam<CheckCase>
{
protected:
    void SetUp() override
    {
        // Every date case depends on this fixed now; without it the year limits would move with
        // the real clock.
        SetNowSource([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 0)); });
    }
    // Restores the real clock so later tests do not run on the fixed one.
    void TearDown() override { SetNowSource(nullptr); }
};

TEST_P(CheckStr, ValueByType)
{
    const CheckCase &c = GetParam();
    EXPECT_EQ(CheckStrByType(QString::fromUtf8(c.value), c.length, QString::fromUtf8(c.type)),
              QString::fromUtf8(c.error))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckStr, ::testing::ValuesIn(kCheckCases));

TEST(CheckKind, TypesByKind)
{
    // Matching ignores case but takes whole names only, so smallmoney and datetime2 fall back to
    // Text.
    EXPECT_EQ(GetCheckKind(QStringLiteral("Decimal(10,2)")), TCheckKind::Number);
    EXPECT_EQ(GetCheckKind(QStringLiteral("money")), TCheckKind::Number);
    EXPECT_EQ(GetCheckKind(QStringLiteral("smallmoney")), TCheckKind::Text);
    EXPECT_EQ(GetCheckKind(QStringLiteral("DATE")), TCheckKind::Date);
    EXPECT_EQ(GetCheckKind(QStringLiteral("datetime2")), TCheckKind::Text);
    EXPECT_EQ(GetCheckKind(QStringLiteral("DateTime")), TCheckKind::DateTime);
}

} // namespace
