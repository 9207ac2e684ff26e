/*
 * Table-driven tests for the number, date and money helpers: printf-style Format codes,
 * FormatFloat patterns, FormatDateTime codes, date serial numbers, string-to-number parsing, and
 * the fixed-point Currency type with its exact CurrencyTotal sum. A date is a double counting days
 * from 1899-12-30, with the fraction giving the time of day. A Currency holds its value in a raw
 * integer of ten-thousandths, so raw 12345 is 1.2345. Most tests are independent. The Now test
 * changes a process-wide time source and clock offset, and it resets both before it ends, so later
 * tests read the real clock.
 */
#include "platform/vcl/currency.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(Format, IntegerFloatAndTextCodes)
{
    // Each case is formatted while the array is built, so got already holds the result. want is
    // UTF-8 so that Chinese arguments compare correctly.
    struct Case {
        QString got;
        const char *want;
    } cases[] = {
        {Format("%10.10d", {42}), "0000000042"},
        {Format("%10.10d%10.10d", {3, 20240101}), "00000000030020240101"},
        {Format("%d", {-7}), "-7"},
        {Format("%.3d", {-7}), "-007"},
        {Format("%5d|%-5d|", {12, 12}), "   12|12   |"},
        {Format("%x", {255}), "FF"},
        {Format("%.4x", {255}), "00FF"},
        {Format("%s=%s", {"姓名", "张三"}), "姓名=张三"},
        {Format("%.2s", {"abc"}), "ab"},
        {Format("%.2f", {1.005}), "1.01"},
        {Format("%.2f", {-0.001}), "0.00"},
        {Format("%f", {2.5}), "2.50"},
        {Format("%n", {1234567.891}), "1,234,567.89"},
        {Format("%1:s-%0:s", {"a", "b"}), "b-a"},
        {Format("%*d", {4, 7}), "   7"},
        {Format("100%%", {}), "100%"},
        {Format("%e", {1234.5}), "1.23450000000000E+003"},
        {Format("%g", {0.5}), "0.5"},
        {Format("%d", {2.6}), "3"},
        {Format("%s", {12}), "12"},
        {Format("%d and %d", {1}), "1 and "},
    };
    // From the table: precision pads digits after the sign, so -7 with %.3d is -007. %.2f rounds
    // 1.005 up to 1.01. %d rounds the double 2.6 to 3. %*d takes its width (4) from the argument
    // list. A code that has no argument left produces nothing rather than failing.
    for (const auto &c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want));
}

TEST(FormatFloat, SectionsPlaceholdersAndRounding)
{
    struct Case {
        const char *fmt;
        double v;
        const char *want;
    } cases[] = {
        {"0.00", 3.14159, "3.14"},
        {"0.00", 2.675, "2.68"},
        {"0.00", -2.5, "-2.50"},
        {"0.00", -0.001, "0.00"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 2, "2"},
        {"#.##", 0.5, ".5"},
        {"#,##0.00", 1234567.5, "1,234,567.50"},
        {"#,##0", 999, "999"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"000", 7, "007"},
        {"0.00;(0.00)", -3, "(3.00)"},
        {"0.00;-0.00;零", 0, "零"},
        {"0.0E+00", 12345, "1.2E+04"},
        {"'¥'0.00", 5, "¥5.00"},
        {"0.00元", 12, "12.00元"},
        {"", 0.1, "0.1"},
        {"0.0000", 1e-5, "0.0000"},
        {"0", 1e15, "1000000000000000"},
    };
    // "0" rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. A value that rounds to zero
    // loses its minus sign, so -0.001 gives 0.00. A second section formats negatives without a
    // sign, as in (3.00). A third section formats zero. An empty pattern gives the general form,
    // such as 0.1.
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.fmt), c.v), QString::fromUtf8(c.want)) << c.fmt << " " << c.v;
}

TEST(FormatDateTime, Codes)
{
    // The 45 milliseconds show as zzz "045". 5 March 2024 is a Tuesday, and the table expects the
    // day and month names in Chinese.
    TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    struct Case {
        const char *fmt;
        const char *want;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"yy/m/d", "24-3-5"},
        {"hh:mm", "14:07"},
        {"yyyymmdd", "20240305"},
        {"h:nn am/pm", "2:07 pm"},
        {"yyyy'年'm'月'd'日'", "2024年3月5日"},
        {"dddd", "星期二"},
        {"mmmm", "三月"},
        {"c", "2024-03-05 14:07:09"},
    };
    // "yy/m/d" gives "24-3-5" because "/" prints as the date separator "-". "mm" right after "hh"
    // means minutes. Quoted text such as '年' is copied literally.
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), dt), QString::fromUtf8(c.want)) << c.fmt;
    // With no time part, "c" prints only the date.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "2024-03-05");
}

TEST(DateTime, SerialNumbersAndRoundTrips)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 6, 0, 0, 0), 2.25);
    // -1.25 is day -1 (1899-12-29) plus a quarter day forward from midnight, which is 06:00, as
    // the decode below confirms.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    int y, m, d, h, n, s, ms;
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(QString::asprintf("%d-%d-%d %d", y, m, d, h), "1899-12-29 6");
    // 23:59:59.9996 rounds into the next day, not to hour 24.
    DecodeDate(45000.999999999, y, m, d);
    DecodeTime(45000.999999999, h, n, s, ms);
    // The time rounds to the following midnight, so the hour is 0.
    EXPECT_EQ(h, 0);
    // One day after 1899-12-29 06:00 is 1899-12-30 06:00, which is serial 0.25 and not -0.25.
    // Arithmetic on negative serials is therefore not plain addition.
    EXPECT_DOUBLE_EQ(IncDay(-1.25, 1), 0.25);
    EXPECT_EQ(DateTimeToStr(IncSecond(EncodeDateTime(2024, 2, 28, 23, 59, 59, 0), 1)),
              "2024-02-29 00:00:00");
    // Adding a month to 31 January clamps to the last day of February, 29 in a leap year.
    EXPECT_EQ(DateToStr(IncMonth(EncodeDate(2024, 1, 31), 1)), "2024-02-29");
    // DayOfWeek counts Sunday as 1.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);  // a Sunday
    QDateTime q(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    // The round trip through a serial number keeps the milliseconds.
    EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(q)), q);
}

TEST(DateTime, ParsingAcceptsOnlyDates)
{
    struct Case {
        const char *text;
        bool ok;
        const char *want;
    } cases[] = {
        {"2024-03-05", true, "2024-03-05 00:00:00"},
        {"2024/3/5 8:05", true, "2024-03-05 08:05:00"},
        {" 2024-03-05 14:07:09.5 ", true, "2024-03-05 14:07:09"},
        {"2024-02-30", false, ""},
        {"2024-03-05 25:00", false, ""},
        {"yesterday", false, ""},
        {"2024-03-05x", false, ""},
        {"", false, ""},
    };
    // Surrounding spaces are trimmed. The fractional second ".5" is accepted but printed as whole
    // seconds. An impossible day, an hour of 25, or trailing characters make the parse fail.
    for (const auto &c : cases) {
        TDateTime dt = 0;
        EXPECT_EQ(TryStrToDateTime(c.text, dt), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(DateTimeToStr(dt), c.want) << c.text;
        }
    }
}

TEST(DateTime, NowFollowsInjectedSourceAndProcessOffset)
{
    // Now reads from this fixed source plus the offset. 90000 ms is 1 min 30 s, so 08:00 becomes
    // 08:01:30.
    SetNowSource([] { return QDateTime(QDate(2024, 1, 1), QTime(8, 0)); });
    SetClockOffsetMs(90000);
    EXPECT_EQ(DateTimeToStr(Now()), "2024-01-01 08:01:30");
    SetClockOffsetMs(0);
    // An empty source returns Now to the system clock, as the next check confirms within five
    // seconds.
    SetNowSource({});
    EXPECT_LT(std::abs(NowQ().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(SysUtils, NumbersAndTexts)
{
    EXPECT_EQ(StrToIntDef(" 42 ", 0), 42);
    // "$" and "0x" both introduce hexadecimal, and spaces around the digits are ignored.
    EXPECT_EQ(StrToIntDef("$FF", 0), 255);
    EXPECT_EQ(StrToIntDef("0x10", 0), 16);
    EXPECT_EQ(StrToIntDef("12a", -1), -1);
    // 2147483648 is one past the 32-bit maximum, so the default is returned. The same applies to
    // the 64-bit case below.
    EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
    EXPECT_EQ(StrToIntDef("-2147483648", 0), INT32_MIN);
    EXPECT_EQ(StrToInt64Def("9223372036854775807", 0), INT64_MAX);
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 1), 1);
    EXPECT_DOUBLE_EQ(StrToFloatDef("1.5", 0), 1.5);
    // A comma is not read as a decimal point, so the default -1 is returned.
    EXPECT_DOUBLE_EQ(StrToFloatDef("1,5", -1), -1);
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(-2.5), "-2.5");
    // Fifteen significant digits, rounded, whichever way the text is found.
    const std::pair<double, const char *> shown[] = {
        {0.1 + 0.2, "0.3"},
        {0.1 + 0.7, "0.8"},
        {1.0 / 3, "0.333333333333333"},
        {-2.0 / 3, "-0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e-4, "0.0001"},
        {5e-5, "0.00005"},
        {100.0, "100"},
        {-1234.5, "-1234.5"},
        {1e14 + 0.75, "100000000000001"},
        {-0.0, "0"},
    };
    // 1234567890123456 has sixteen digits, so it switches to exponent form, rounded to fifteen.
    // 1e14 + 0.75 rounds to ...001. Negative zero prints as "0".
    for (const auto &[value, text] : shown)
        EXPECT_EQ(FloatToStr(value), QString::fromLatin1(text)) << value;
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    // QuotedStr doubles every single quote and wraps the result in quotes. An empty text becomes
    // ''.
    const std::pair<const char *, const char *> quoted[] = {
        {"O'Brien", "'O''Brien'"}, {"", "''"},           {"'", "''''"},
        {"a''b", "'a''''b'"},      {"'ab'", "'''ab'''"}, {"abc", "'abc'"},
    };
    for (const auto &[text, sql] : quoted)
        EXPECT_EQ(QuotedStr(QString::fromUtf8(text)), QString::fromUtf8(sql)) << text;
    // Copy and Pos count from 1. A count past the end is clipped, so Copy("abc", 3, 10) is "c".
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abc", 3, 10), "c");
    EXPECT_EQ(Pos("c", "abc"), 3);
}

TEST(CurrencyType, ParsingRoundingAndArithmetic)
{
    Currency c;
    // The fifth decimal 5 rounds the fourth up: 1234.56785 becomes raw 12345679. The comma is a
    // thousands separator.
    ASSERT_TRUE(Currency::tryParse("1,234.56785", c));
    EXPECT_EQ(c.raw(), 12345679);
    EXPECT_EQ(c.toString(), "1234.5679");
    EXPECT_FALSE(Currency::tryParse("1.2.3", c));
    EXPECT_FALSE(Currency::tryParse("", c));
    // 1.00005 rounds half away from zero to raw 10001, and -0.00005 rounds to raw -1.
    EXPECT_EQ(Currency::fromDouble(1.00005).raw(), 10001);
    EXPECT_EQ(Currency::fromDouble(-0.00005).raw(), -1);
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).toString(), "0.3");
    Currency price = Currency::fromRaw(33333);  // 3.3333
    EXPECT_EQ((price * Currency::fromInt(3)).toString(), "9.9999");
    EXPECT_EQ((Currency::fromInt(10) / Currency::fromInt(3)).toString(), "3.3333");
    // Dividing by a zero Currency gives raw 0.
    EXPECT_EQ((Currency::fromInt(1) / Currency()).raw(), 0);
    EXPECT_EQ(Currency::fromRaw(12345).rounded(2).toString(), "1.23");
    // -1.235 rounds half away from zero to -1.24.
    EXPECT_EQ(Currency::fromRaw(-12350).rounded(2).toString(), "-1.24");
    EXPECT_EQ(FormatCurr("#,##0.00", Currency::fromInt(1234)), "1,234.00");
    // Fixed places: rounded half away from zero, trailing zeros kept, no "-0.00".
    const struct {
        std::int64_t raw;
        int decimals;
        const char *text;
    } fixed[] = {{125000, 2, "12.50"}, {-50, 2, "-0.01"},   {-49, 2, "0.00"},
                 {30000, 0, "3"},      {-15000, 0, "-2"},   {50000, 4, "5.0000"},
                 {12345, 3, "1.235"},  {99995, 2, "10.00"}, {7, 9, "0.0007"}};
    // 99995 (9.9995) carries to 10.00. Asking for more than four places gives no more digits: raw
    // 7 with 9 decimals is "0.0007".
    for (const auto &f : fixed)
        EXPECT_EQ(Currency::fromRaw(f.raw).toFixed(f.decimals), f.text) << f.raw << " " << f.decimals;
}

TEST(DateTime, DatesBefore1899RoundAndCountForward)
{
    struct Case {
        double value;
        const char *text;
    };
    // The day of a negative date is its whole part; its time runs forward from midnight.
    const Case cases[] = {
        {-1.9999999999, "1899-12-30 00:00:00"},
        {-0.9999999999, "1899-12-31 00:00:00"},
        {-5.9999999999, "1899-12-26 00:00:00"},
        {-1.5, "1899-12-29 12:00:00"},
    };
    // For -1.9999999999, the day is -1 (1899-12-29) and its time of 0.9999999999 rounds up to the
    // next midnight, giving 1899-12-30 00:00.
    for (const Case &c : cases)
        EXPECT_EQ(DateTimeToStr(c.value), c.text) << c.value;
    // -1.25 is 1899-12-29 06:00 and 0.25 is 1899-12-30 06:00. They are one day apart, though the
    // numbers differ by 1.5. The result is the same in either order.
    EXPECT_EQ(MilliSecondsBetween(-1.25, 0.25), 86400000);
    EXPECT_EQ(MilliSecondsBetween(0.25, -1.25), 86400000);
    EXPECT_EQ(SecondsBetween(-2.5, -1.5), 86400);
    EXPECT_EQ(DaysBetween(-3.75, 1.75), 4); // 1899-12-27 18:00 to 1899-12-31 18:00
}

TEST(SysUtils, FloatsRefuseThousandsSeparators)
{
    double v = 0;
    // Unlike Currency::tryParse, floats refuse commas in any position.
    for (const char *text : {"1,500", "1,234,567.5", "1,5", "12,34"})
        EXPECT_FALSE(TryStrToFloat(text, v)) << text;
    EXPECT_TRUE(TryStrToFloat(" 1500.25 ", v));
    EXPECT_DOUBLE_EQ(v, 1500.25);
    // Whatever way a text is read, it reads as the C locale reads it.
    for (const char *text : {"0",
                             "-0",
                             "007",
                             "12.50",
                             "-3.25",
                             "0.1",
                             "123456789012345678901234567890",
                             "0.30000000000000004",
                             "1.",
                             ".5",
                             "-.5",
                             "+2",
                             "1e5",
                             "1E-3",
                             "--1",
                             "1.2.3",
                             "-",
                             "1 2",
                             "\t-7.5\n",
                             "nan",
                             "inf",
                             "1e400",
                             "１２",
                             "0x10",
                             "12a",
                             ""}) {
        bool expectOk = false;
        // The expected answer is the C locale's reading of the trimmed text.
        const double expected = QLocale::c().toDouble(QString::fromUtf8(text).trimmed(), &expectOk);
        // nan, inf, and 1e400, which overflows, count as failures because they are not finite.
        expectOk = expectOk && std::isfinite(expected);
        double got = -1;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(text), got), expectOk) << text;
        if (expectOk) {
            EXPECT_EQ(got, expected) << text;
        }
    }
}

TEST(CurrencyType, OutOfRangeAndMisplacedCommasAreRefused)
{
    struct Case {
        const char *text;
        bool ok;
        qint64 raw;
    };
    // Amounts beyond the 64-bit raw range are refused. Commas must split the integer part into
    // groups of three after a first group of one to three digits. No comma may lead, trail, or
    // follow the decimal point.
    const Case cases[] = {
        {"922337203685477.5807", true, 9223372036854775807LL},
        {"922337203685477.9999", false, 0},
        {"-922337203685477.5807", true, -9223372036854775807LL},
        // the minimum's magnitude is one above the maximum's
        {"-922337203685477.5808", true, INT64_MIN},
        {"-922337203685477.58075", true, INT64_MIN},
        {"-922337203685477.5809", false, 0},
        {"922337203685477.5808", false, 0},
        {"1,234,567.5", true, 12345675000LL},
        {"-1,234", true, -12340000},
        {"1,2,3", false, 0},
        {"12,34", false, 0},
        {"1234,567", false, 0},
        {",123", false, 0},
        {"1,234.5,6", false, 0},
        {"1,234,", false, 0},
    };
    for (const Case &c : cases) {
        Currency v;
        EXPECT_EQ(Currency::tryParse(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v.raw(), c.raw) << c.text;
            // the text form reads back to the same value, the minimum's included
            Currency back;
            // toString must give a text that tryParse reads back to the same raw value.
            EXPECT_TRUE(Currency::tryParse(v.toString(), back)) << v.toString().toStdString();
            EXPECT_EQ(back.raw(), c.raw) << c.text;
        }
    }
}

TEST(CurrencyType, ProductsPastTheRangeAreRefusedNotWrapped)
{
    const Currency max = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
    const Currency min = Currency::fromRaw(std::numeric_limits<std::int64_t>::min());
    struct Case {
        const char *name;
        Currency a, b;
        bool fits;
        std::int64_t raw; // the product's raw value when it fits
    };
    // Raw 5 (0.0005) times raw 5000 (0.5) is 0.00025, which is raw 2.5 and rounds half away from
    // zero to 3.
    const Case cases[] = {
        {"price by ratio", Currency::fromInt(100000), Currency::fromInt(10), true, 10000000000LL},
        {"rounded half away", Currency::fromRaw(5), Currency::fromRaw(5000), true, 3},
        {"negative rounded", Currency::fromRaw(-5), Currency::fromRaw(5000), true, -3},
        {"the maximum by one", max, Currency::fromInt(1), true, max.raw()},
        {"the minimum by one", min, Currency::fromInt(1), true, min.raw()},
        {"a price by a huge ratio", Currency::fromInt(100000), Currency::fromInt(9999999999LL),
         false, 0},
        {"the maximum by two", max, Currency::fromInt(2), false, 0},
        {"the minimum by -1", min, Currency::fromInt(-1), false, 0},
        {"negative past the minimum", Currency::fromInt(-100000), Currency::fromInt(9999999999LL),
         false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Out is set to 7 first so a refused multiply can be seen to leave it untouched.
        Currency out = Currency::fromInt(7);
        EXPECT_EQ(c.a.tryMultiply(c.b, out), c.fits);
        if (c.fits) {
            EXPECT_EQ(out.raw(), c.raw);
            EXPECT_EQ((c.a * c.b).raw(), c.raw);
        } else {
            EXPECT_EQ(out, Currency::fromInt(7)) << "unchanged when refused";
            // The operator never wraps to the other side: it stops at the range's end.
            const bool negative = (c.a.raw() < 0) != (c.b.raw() < 0);
            // The operator saturates at the end of the range on the product's sign side.
            EXPECT_EQ(c.a * c.b, negative ? min : max);
        }
    }
    // By a whole number: the same rule.
    Currency out;
    EXPECT_TRUE(Currency::fromInt(3).tryMultiply(std::int64_t(4), out));
    EXPECT_EQ(out, Currency::fromInt(12));
    EXPECT_FALSE(max.tryMultiply(std::int64_t(2), out));
    EXPECT_EQ(out, Currency::fromInt(12));
    EXPECT_EQ(max * std::int64_t(2), max);
    // Multiplying by a whole number saturates the same way, by the sign of the product.
    EXPECT_EQ(max * std::int64_t(-2), min);
}

TEST(CurrencyTotal, AddsDecimalTextsExactlyAndSaysWhenItOverflows)
{
    struct Case {
        const char *what;
        QStringList texts;
        const char *shortest;
        const char *twoPlaces;
        bool money; // the total fits the money type
    };
    // Texts are summed as exact decimals: 0.105 + 0.7 is exactly 0.805, and two places round half
    // away from zero. Texts that are not numbers add nothing. Totals past 64 bits still print
    // exactly, but toCurrency returns false. Past the total's capacity the text is "####".
    const Case cases[] = {
        {"binary fractions", {"0.105", "0.7"}, "0.805", "0.81", true},
        {"ten thousand cents", QStringList(10000, "0.01"), "100", "100.00", true},
        {"negative half", {"-0.005"}, "-0.005", "-0.01", true},
        {"exponents", {"1e3", "2.5E-2", "-1e0"}, "999.025", "999.03", true},
        {"texts that are no number count nothing", {"12", "abc", "", "1.2.3", "5"}, "17",
         "17.00", true},
        {"past 64 bits", {"9223372036854775807", "5"}, "9223372036854775812",
         "9223372036854775812.00", false},
        {"a typed 1e30", {"1e30", "5"}, "1000000000000000000000000000005",
         "1000000000000000000000000000005.00", false},
        {"beyond any column", {"1e40"}, "####", "####", false},
        {"adding past the widest total", QStringList(20, "9e32"), "####", "####", false},
    };
    for (const Case &c : cases) {
        CurrencyTotal total;
        for (const QString &t : c.texts)
            total.add(t);
        EXPECT_EQ(total.text(), c.shortest) << c.what;
        EXPECT_EQ(total.text(2), c.twoPlaces) << c.what;
        Currency money;
        EXPECT_EQ(total.toCurrency(money), c.money) << c.what;
    }
    CurrencyTotal prices;
    for (int i = 0; i < 1000; ++i)
        prices.add(Currency::fromRaw(199900));
    Currency sum;
    ASSERT_TRUE(prices.toCurrency(sum));
    // 1000 prices of raw 199900 (19.99) sum exactly to 19990.
    EXPECT_EQ(sum, Currency::fromInt(19990));
    EXPECT_TRUE(prices.isWhole());
}
