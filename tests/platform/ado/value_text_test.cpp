// Exact decimal text and GUID text used by the recordset and the codec.

#include "platform/ado/value_text.h"

#include <gtest/gtest.h>

namespace
{

using qel::ado::UInt128;

TEST(ValueText, DecimalTextPlacesThePointAndSign)
{
    struct Case {
        bool negative;
        UInt128 magnitude;
        int scale;
        const char *text;
    } cases[] = {
        {false, 12345, 2, "123.45"},
        {true, 12345, 2, "-123.45"},
        {true, 5, 3, "-0.005"},
        {false, 5, 1, "0.5"},
        {true, 0, 2, "0.00"},
        {false, 12, -3, "12000"},
        {false, 0, -3, "0"},
        {false, 7, 0, "7"},
        {false, (UInt128(1) << 100), 0, "1267650600228229401496703205376"},
    };
    // Each case checks the point placement and sign together. Negative zero prints without a sign
    // but keeps its scale digits ("0.00"). A negative scale appends zeros: 12 with -3 gives 12000,
    // but zero stays "0". 1 << 100 checks the full 128-bit width.
    for (const Case &c : cases)
        EXPECT_EQ(qel::ado::DecimalText(c.negative, c.magnitude, c.scale), QLatin1String(c.text));
}

TEST(ValueText, ParseDecimalRescalesAndRounds)
{
    struct Case {
        const char *text;
        int scale;
        bool ok;
        bool negative;
        quint64 magnitude;
    } cases[] = {
        {"123.45", 2, true, false, 12345},
        {"-1.005", 2, true, true, 101},
        {"1.004", 2, true, false, 100},
        {"+7", 3, true, false, 7000},
        {"1.5e3", 0, true, false, 1500},
        {"12e-1", 1, true, false, 12},
        {"-0.0001", 2, true, false, 0},
        {"0042", 0, true, false, 42},
        {"", 0, false, false, 0},
        {"1.2.3", 0, false, false, 0},
        {"12a", 0, false, false, 0},
        {"1e", 0, false, false, 0},
        {"100000000000000000000000000000000000000", 0, false, false, 0},
    };
    // ParseDecimal rescales to the given scale and rounds halves away from zero. -1.005 at scale 2
    // is 100.5, which becomes 101; 1.004 gives 100. Exponents shift the point, so 1.5e3 gives
    // 1500. A result that rounds to zero loses its sign, so -0.0001 gives positive 0. Malformed
    // text and the 39-digit value are refused.
    for (const Case &c : cases) {
        bool negative = false;
        UInt128 magnitude = 0;
        EXPECT_EQ(qel::ado::ParseDecimal(QString::fromLatin1(c.text), c.scale, negative, magnitude),
                  c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(negative, c.negative) << c.text;
            EXPECT_EQ(quint64(magnitude), c.magnitude) << c.text;
        }
    }
}

TEST(ValueText, GuidTextUsesTheWindowsLayout)
{
    const unsigned char bytes[16] = {0xB6, 0x92, 0xF2, 0x3F, 0x04, 0xB2, 0xCF, 0x11,
                                     0x8D, 0x23, 0x00, 0xAA, 0x00, 0x5F, 0xFE, 0x58};
    // The test checks that GuidText and GuidBytes round-trip the 16 bytes. GuidBytes takes the
    // 36-character form without braces, lowercase included. It refuses a short last group, text
    // without hyphens, and non-hex digits.
    const QString text = qel::ado::GuidText(bytes);
    EXPECT_EQ(text, QStringLiteral("{3FF292B6-B204-11CF-8D23-00AA005FFE58}"));
    unsigned char back[16] = {};
    ASSERT_TRUE(qel::ado::GuidBytes(text.mid(1, 36).toLower(), back));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(back), 16),
              QByteArray(reinterpret_cast<const char *>(bytes), 16));
    for (const char *bad :
         {"{3FF292B6-B204-11CF-8D23-00AA005FFE5}", "3FF292B6B20411CF8D2300AA005FFE58",
          "{3FF292B6-B204-11CF-8D23-00AA005FFEXX}"})
        EXPECT_FALSE(qel::ado::GuidBytes(QString::fromLatin1(bad), back)) << bad;
}

} // namespace
