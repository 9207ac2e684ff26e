// The charge-item line rules without widgets: the arithmetic after an edit as one table of
// cases (halves that binary floating point loses included), the pass before the checks, the
// fee-class summary's slots and the duplicate, stock and price-limit checks.

#include "modules/inpatient/billing/charge_item_rules.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qel::inpatient;

namespace
{

// One row of the arithmetic table: the edit that triggered the recomputation, the line as typed,
// and the whole line expected after RecomputeLine, all seven fields as texts in the order the
// table's own comment gives.
struct LineCase {
    const char *name;
    PricingEdit edit;
    PricingLine in;
    PricingLine out;
};

// Prints every field of a line so a failing case shows the full got and want lines, not just which
// field differed.
std::string describe(const PricingLine &l)
{
    std::ostringstream os;
    os << "qt=" << l.qt.toStdString() << " orig=" << l.origQt.toStdString()
              << " price=" << l.price.toStdString() << " amount=" << l.amount.toStdString()
              << " real=" << l.real.toStdString() << " discount=" << l.discount.toStdString()
              << " factor=" << l.factor.toStdString();
    return os.str();
}

// Compares the seven fields as texts, so "1" and "1.00" differ; the expected lines therefore fix
// the formatting too, e.g. a price edit leaves origQt as typed ("1") while a quantity edit
// rewrites it from the rounded quantity ("1.01").
bool sameLine(const PricingLine &a, const PricingLine &b)
{
    return a.qt == b.qt && a.origQt == b.origQt && a.price == b.price && a.amount == b.amount &&
           a.real == b.real && a.discount == b.discount && a.factor == b.factor;
}

TEST(ChargeItemRules, LineArithmeticAfterEachEdit)
{
    // in/out: qt, origQt, price, amount, real, discount, factor
    const LineCase cases[] = {
        {"quantity above 5000 goes back to 1", PricingEdit::Quantity,
         {"6000", "", "2", "", "", "", ""}, {"1.00", "1.00", "2.0000", "2.00", "2.00", "0.00", ""}},
        {"quantity rounded to two decimals", PricingEdit::Quantity,
         {"1.005", "", "10", "", "", "", ""},
         {"1.01", "1.01", "10.0000", "10.10", "10.10", "0.00", ""}},
        {"0.29 stays 0.29", PricingEdit::Quantity, {"0.29", "", "1", "", "", "", ""},
         {"0.29", "0.29", "1.0000", "0.29", "0.29", "0.00", ""}},
        {"1.005 rounds up", PricingEdit::Price, {"1", "1", "1.005", "", "", "", ""},
         {"1.00", "1", "1.0050", "1.01", "1.01", "0.00", ""}},
        {"2.675 rounds up", PricingEdit::Price, {"1", "1", "2.675", "", "", "", ""},
         {"1.00", "1", "2.6750", "2.68", "2.68", "0.00", ""}},
        {"0.125 rounds up", PricingEdit::Quantity, {"0.5", "", "0.25", "", "", "", ""},
         {"0.50", "0.50", "0.2500", "0.13", "0.13", "0.00", ""}},
        {"a price edit resets a quantity above 5000", PricingEdit::Price,
         {"5001", "5001", "3", "", "", "", ""}, {"1.00", "1.00", "3.0000", "3.00", "3.00", "0.00", ""}},
        {"the factor applies to the received amount", PricingEdit::Quantity,
         {"2", "", "10", "", "", "", "0.85"},
         {"2.00", "2.00", "10.0000", "20.00", "17.00", "3.00", "0.85"}},
        {"a factor below -0.0001 counts as 1", PricingEdit::Quantity,
         {"2", "", "10", "", "", "", "-0.5"},
         {"2.00", "2.00", "10.0000", "20.00", "20.00", "0.00", "-0.5"}},
        {"received 0 gives factor 0", PricingEdit::RealAmount,
         {"1", "1", "10", "10.00", "0", "", "1"}, {"1.00", "1", "10.0000", "10.00", "0.00", "10.00", "0"}},
        {"received equal gives factor 1.000000", PricingEdit::RealAmount,
         {"1", "1", "10", "10.00", "10.00", "", ""},
         {"1.00", "1", "10.0000", "10.00", "10.00", "0.00", "1.000000"}},
        {"received 2/3 of the amount", PricingEdit::RealAmount,
         {"1", "1", "3", "3.00", "2", "", ""},
         {"1.00", "1", "3.0000", "3.00", "2.00", "1.00", "0.666667"}},
        {"factor edited", PricingEdit::Factor, {"1", "1", "10", "10.00", "10.00", "0.00", "0.85"},
         {"1.00", "1", "10.0000", "10.00", "8.50", "1.50", "0.85"}},
        {"a unit change prices the new unit", PricingEdit::Unit,
         {"24", "24", "0.7708", "444.00", "444.00", "0.00", ""},
         {"24.00", "24", "0.7708", "18.50", "18.50", "0.00", ""}},
    };
    // Each case recomputes a copy, so every case starts from its own input and the table itself
    // stays untouched.
    for (const LineCase &c : cases) {
        PricingLine l = c.in;
        RecomputeLine(l, c.edit);
        EXPECT_TRUE(sameLine(l, c.out)) << c.name << "\n got: " << describe(l) << "\nwant: " << describe(c.out);
    }
}

// The amount is rebuilt as quantity × price; the received amount survives only when it lies within
// 0.02 of it, otherwise it becomes amount × factor: 19.98 against 20.00 is kept, 19.97 is not, -1
// is reset, and with factor 0.5 a received 0 becomes 10.00 × 0.5 = 5.00.
TEST(ChargeItemRules, AgainAmtKeepsAReceivedAmountWithinTwoCents)
{
    struct Case {
        const char *name;
        PricingLine in;
        QString amount, real;
    } cases[] = {
        {"within 0.02 kept", {"2", "", "10", "", "19.98", "", ""}, "20.00", "19.98"},
        {"0.03 off reset", {"2", "", "10", "", "19.97", "", ""}, "20.00", "20.00"},
        {"negative reset", {"1", "", "10", "", "-1", "", ""}, "10.00", "10.00"},
        {"empty quantity counts as 1", {"", "", "7.5", "", "", "", ""}, "7.50", "7.50"},
        {"with the factor", {"1", "", "10", "", "0", "", "0.5"}, "10.00", "5.00"},
    };
    for (const Case &c : cases) {
        PricingLine l = c.in;
        AgainAmtLine(l);
        EXPECT_EQ(l.amount, c.amount) << c.name;
        EXPECT_EQ(l.real, c.real) << c.name;
        // Unlike RecomputeLine, this pass leaves the quantity text as typed, even when it is empty
        // and counted as 1.
        EXPECT_EQ(l.qt, c.in.qt) << c.name << ": the quantity text stays";
    }
}

// Class amounts 1 to 9 plus 0.5 more for class 3 give a total of 45 + 0.5 = 45.50; the line
// without a class id is left out of both the rows and the total, so its 100 does not appear.
TEST(ChargeItemRules, NineFeeClassesFillFiveRowsLeftThenRight)
{
    QList<FeeClassAmount> lines;
    for (int i = 1; i <= 9; ++i)
        lines.append({QString::number(i), QStringLiteral("类") + QString::number(i), i * kDecOne});
    lines.append({QStringLiteral("3"), QStringLiteral("类3"), kDecOne / 2}); // adds to class 3
    lines.append({QString(), QStringLiteral("无类"), 100 * kDecOne});        // no class: skipped
    ExactDec total = 0;
    const QList<FeeClassRow> rows = PlaceFeeClasses(lines, &total);
    // Nine classes filled two per row, left then right, need five rows, the last one with an empty
    // right slot.
    ASSERT_EQ(rows.size(), 5);
    const char *expected[5][2] = {{"1", "2"}, {"3", "4"}, {"5", "6"}, {"7", "8"}, {"9", ""}};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(rows[r].left.id, QString::fromLatin1(expected[r][0])) << "row " << r;
        EXPECT_EQ(rows[r].right.id, QString::fromLatin1(expected[r][1])) << "row " << r;
    }
    // Row 1's left slot is class 3: its own 3 plus the extra 0.5.
    EXPECT_EQ(DecText(rows[1].left.amount, 2), QStringLiteral("3.50"));
    EXPECT_EQ(DecText(total, 2), QStringLiteral("45.50"));
}

// Only rows 2 and 7 share item 1001 and type "0"; row 5 has the same item with type "1" and is not
// a duplicate. The error sits on row number 7 and its text names the earlier row by its place in
// the list counted from one, not by its number 2.
TEST(ChargeItemRules, DuplicateRowsNameTheEarlierPosition)
{
    const QList<PricingRow> rows = {{2, "1001", "0", "", "1", "1", "1"},
                                    {4, "100", "1", "", "1", "1", "1"},
                                    {5, "1001", "1", "", "1", "1", "1"},
                                    {7, "1001", "0", "", "1", "1", "1"}};
    const QList<RowError> errors = DuplicateRowErrors(rows);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], (RowError{7, QStringLiteral("和 第【1】行重复")}))
        << errors[0].text.toStdString();
}

// Row fields: row number, item id, type ("1" a fee item), state, quantity, packing ratio, price.
// Need is quantity × ratio in base units: row 1 takes 24 of 40, row 2 needs 24 of the 16 left and
// fails; row 7 needs 5 × 1 of 100 and passes.
TEST(ChargeItemRules, StockIsUsedUpRowByRow)
{
    // 40 capsules in stock; a box holds 24.
    const QHash<QString, ExactDec> stock = {{"1001", 40 * kDecOne}, {"1002", 100 * kDecOne}};
    const QList<PricingRow> rows = {
        {1, "1001", "0", "0", "1", "24", "18.5"},   // 24 of 40
        {2, "1001", "0", "0", "1", "24", "18.5"},   // 24 of the 16 left
        {3, "1001", "0", "1", "5", "24", "18.5"},   // state 1: not checked
        {4, "1002", "0", "0", "0.0005", "20", "1"}, // below 0.001: not checked
        {5, "1003", "0", "0", "1", "6", "1"},       // not in the warehouse
        {6, "100", "1", "0", "99", "1", "20"},      // a fee item
        {7, "1002", "0", "0", "5", "-3", "1"},      // negative ratio counts as 1
    };
    const QList<RowError> errors = StockRowErrors(rows, stock);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], (RowError{2, QStringLiteral("库存不足，请重新录入")}));
    EXPECT_EQ(errors[1], (RowError{5, QStringLiteral("请确认该仓库是否存在该药品")}));
}

// A limit holds the upper and lower bound as values and as the texts the messages quote; a zero
// bound is not applied, so row 1's 99999 passes, 35 breaks 101's upper 30, 5 breaks 102's lower
// 10, and 20 sits inside 101's range.
TEST(ChargeItemRules, PriceLimitsApplyOnlyWhenSet)
{
    const QHash<QString, PriceLimit> limits = {
        {"100", {0, 0, "0", "0"}},
        {"101", {30 * kDecOne, 10 * kDecOne, "30.0000", "10.0000"}},
        {"102", {0, 10 * kDecOne, "0", "10.0000"}},
    };
    const QList<PricingRow> rows = {
        {1, "100", "1", "", "1", "1", "99999"}, // maxamt 0: no upper limit
        {2, "101", "1", "", "1", "1", "35"},
        {3, "102", "1", "", "1", "1", "5"},
        {4, "101", "1", "", "1", "1", "20"},
        {5, "101", "1", "", "1", "1", "0.0005"}, // no price to check
        {6, "1001", "0", "", "1", "1", "99999"}, // a drug
    };
    const QList<RowError> errors = PriceLimitErrors(rows, limits);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], (RowError{2, QStringLiteral("单价不能超过价格上限【'30.0000'】，请重新录入")}));
    EXPECT_EQ(errors[1], (RowError{3, QStringLiteral("单价不能低于价格下限【'10.0000'】，请重新录入")}));
}

// Values are fixed point with eight decimals, as 12.345 parsing to 1234500000 shows; surrounding
// spaces are ignored, and an empty text, a second point, letters, an exponent or a bare sign or
// point parse to nothing.
TEST(ChargeItemRules, DecimalTextsAreExact)
{
    EXPECT_EQ(ParseDec(QStringLiteral(" 12.345 ")), 1234500000);
    EXPECT_EQ(ParseDec(QStringLiteral("-0.5")), -50000000);
    for (const char *bad : {"", "1.2.3", "abc", "1e5", "-", "."})
        EXPECT_FALSE(ParseDec(QString::fromLatin1(bad))) << bad;
    // Halves round toward plus infinity, so -0.125 becomes -0.12, -3.5 with no decimals becomes -3
    // and -2.50005 becomes -2.5000; a result of zero carries no minus sign (-0.004 shows as 0.00).
    EXPECT_EQ(DecText(-12500000, 2), QStringLiteral("-0.12")) << "a half goes up";
    EXPECT_EQ(DecText(*ParseDec(QStringLiteral("2.675")), 2), QStringLiteral("2.68"));
    // Padding, signs, whole numbers, the largest value, a prefix.
    const struct {
        const char *value;
        int decimals;
        const char *prefix, *text;
    } texts[] = {
        {"0", 2, "", "0.00"},          {"0.05", 2, "", "0.05"},
        {"-0.004", 2, "", "0.00"},     {"-3.5", 0, "", "-3"},
        {"7", 4, "", "7.0000"},        {"1234567.00000001", 8, "", "1234567.00000001"},
        {"92233720368.54775807", 8, "", "92233720368.54775807"},
        {"37.5", 2, "-", "-37.50"},    {"-1.25", 1, "-", "--1.2"},
        {"0", 2, "-", "-0.00"},
        // Rates, prices and amounts as the return lines write them; negative halves go up.
        {"0.85", 6, "", "0.850000"},
        {"-0.0000015", 6, "", "-0.000001"},
        {"-2.50006", 4, "", "-2.5001"},
        {"-2.50005", 4, "", "-2.5000"},
        {"12345.678", 2, "-", "-12345.68"},
        // Either side of where the 64-bit arithmetic ends.
        {"11529215046.06846975", 2, "", "11529215046.07"},
        {"-11529215046.06846976", 2, "", "-11529215046.07"},
    };
    // The prefix is put before the text as given, so "-" before -1.25, rounded to -1.2, gives
    // "--1.2".
    for (const auto &t : texts)
        EXPECT_EQ(DecText(*ParseDec(QString::fromLatin1(t.value)), t.decimals, t.prefix),
                  QString::fromLatin1(t.text))
            << t.value << " " << t.decimals;
    // Products round half up to eight decimals, within 64 bits and beyond.
    const struct {
        const char *a, *b, *product;
    } products[] = {
        {"3", "12.29", "36.87"},
        {"-0.00000001", "0.5", "0"},
        {"-0.00000001", "0.51", "-0.00000001"},
        {"-0.00000003", "0.5", "-0.00000001"},
        {"123456.789", "98765.4321", "12193263111.26352690"},
        {"-123456.789", "98765.4321", "-12193263111.26352690"},
    };
    // The expected product goes through the same parse and print, so the check is on the
    // eight-decimal result: -0.00000001 × 0.5 = -0.000000005 rounds up to 0, while × 0.51 rounds
    // to -0.00000001; 123456.789 × 98765.4321 needs more than 64 bits before it is scaled back.
    for (const auto &p : products)
        EXPECT_EQ(DecText(MulDec(*ParseDec(QString::fromLatin1(p.a)),
                                 *ParseDec(QString::fromLatin1(p.b))),
                          8),
                  DecText(*ParseDec(QString::fromLatin1(p.product)), 8))
            << p.a << " × " << p.b;
}

} // namespace
