#include "core/text/money_text.h"
#include "tests/core/text/print_qstring.h"

#include <gtest/gtest.h>
#include <limits>

TEST(MoneyToChinese, SpellsAmounts)
{
    struct Case {
        double amount;
        const char *expected;
    };
    const Case cases[] = {
        {0, "零元整"},
        {12.00, "壹拾贰元整"},
        {12.50, "壹拾贰元伍角"},
        {12.05, "壹拾贰元零伍分"},
        {12.34, "壹拾贰元叁角肆分"},
        {0.50, "伍角"},
        {0.05, "伍分"},
        {0.55, "伍角伍分"},
        {10005.00, "壹万零伍元整"},
        {100000000, "壹亿元整"},
        {100010000, "壹亿零壹万元整"},
        {1000000.01, "壹佰万元零壹分"},
        {1001001.10, "壹佰万壹仟零壹元壹角"},
        {9999999999999.99, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        // Half a fen and above rounds up, as the two-decimal text of the amount does.
        {0.005, "壹分"},
        {0.004, "零元整"},
        {1.005, "壹元零壹分"},
        {2.675, "贰元陆角捌分"},
        {0.125, "壹角叁分"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(MoneyToChinese(c.amount, &error), QString::fromUtf8(c.expected)) << c.amount;
        EXPECT_TRUE(error.isEmpty()) << c.amount;
    }
}

TEST(MoneyToChinese, CurrencyAmountsRoundToTheFen)
{
    EXPECT_EQ(MoneyToChinese(Currency::fromRaw(1234500)), "壹佰贰拾叁元肆角伍分");
    EXPECT_EQ(MoneyToChinese(Currency::fromRaw(50)), "壹分");
    EXPECT_EQ(MoneyToChinese(Currency::fromRaw(49)), "零元整");
    EXPECT_EQ(MoneyToChinese(Currency::fromInt(10005)), "壹万零伍元整");
}

TEST(MoneyToChinese, OutOfRangeIsAnError)
{
    for (double amount : {-0.01, -100.0, 1e13, 9999999999999.998, 1e20, std::nan("")}) {
        QString error;
        EXPECT_EQ(MoneyToChinese(amount, &error), "") << amount;
        EXPECT_FALSE(error.isEmpty()) << amount;
    }
    QString error;
    EXPECT_EQ(MoneyToChinese(Currency::fromInt(-1), &error), "");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(MoneyToChinese(Currency::fromInt(10000000000000LL), &error), "");
    EXPECT_EQ(MoneyToChinese(-5.0), "");
}

TEST(MoneyToChineseSigned, NegativesAndHalfFenToEven)
{
    const struct {
        qint64 raw;
        const char *expected;
    } cases[] = {
        {0, "零元整"},
        {40, "零元整"},       // 0.004
        {-40, "零元整"},      // no sign before nothing
        {50, "零元整"},       // 0.005: half a fen to the even 0
        {150, "贰分"},        // 0.015: to the even 2
        {250, "贰分"},        // 0.025
        {251, "叁分"},
        {-5000, "负伍角"},
        {-30000, "负叁元整"},
        {100050000, "壹万零伍元整"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyToChineseSigned(Currency::fromRaw(c.raw)), QString::fromUtf8(c.expected))
            << c.raw;
    QString error;
    EXPECT_EQ(MoneyToChineseSigned(Currency::fromInt(10000000000000LL), &error), "");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(MoneyToChineseSigned(Currency::fromInt(-10000000000000LL)), "");
    EXPECT_EQ(MoneyToChineseSigned(Currency::fromRaw(std::numeric_limits<qint64>::min())), "");
}
