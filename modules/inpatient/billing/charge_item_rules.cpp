/*
 * Exact decimal arithmetic on 64-bit counts of hundred-millionths, and the billing rules built on
 * it. ParseDec turns cell texts into values, MulDec and RoundDec compute with half-up rounding,
 * and DecText and DecChars write the results back as fixed-notation text. RecomputeLine and
 * AgainAmtLine rework one line's quantity, price, amount, received amount, discount and factor
 * through the shared helper amountsFrom. PlaceFeeClasses packs class totals two to a row. The
 * three check functions each walk the given rows and answer one RowError per offending row.
 */
#include "modules/inpatient/billing/charge_item_rules.h"

#include <QSet>

namespace qel::inpatient
{

namespace
{

// Indexed 0 to 8. kPow10[8 - d] is one unit of the d-th decimal in hundred-millionths: d = 2 gives
// 1000000.
constexpr ExactDec kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Rounds towards minus infinity, not towards zero as C++ division does. For -7 / 2 the quotient is
// -3 with a remainder and differing signs, so the result is -4. b must not be zero, and the result
// is narrowed to 64 bits.
ExactDec floorDiv(__int128 a, __int128 b)
{
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return static_cast<ExactDec>(q);
}

// An empty or unparsable text both give the fallback.
ExactDec decOr(const QString &text, ExactDec fallback)
{
    return ParseDec(text).value_or(fallback);
}

// Empty counts as 1.
ExactDec factorOf(const QString &text)
{
    // Unparsable text also counts as 1, because ParseDec answers nothing for it as for empty text.
    return decOr(text, kDecOne);
}

ExactDec absDec(ExactDec v)
{
    return v < 0 ? -v : v;
}

constexpr ExactDec kQtLimit = 5000 * kDecOne;

void amountsFrom(PricingLine &l, ExactDec qt, ExactDec factor)
{
    const ExactDec amount = RoundDec(MulDec(qt, decOr(l.price, 0)), 2);
    const ExactDec real = RoundDec(MulDec(amount, factor), 2);
    l.amount = DecText(amount, 2);
    l.real = DecText(real, 2);
    l.discount = DecText(amount - real, 2);
}

} // namespace

std::optional<ExactDec> ParseDec(const QString &text)
{
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        negative = t.at(0) == QLatin1Char('-');
        ++i;
    }
    __int128 whole = 0;
    ExactDec frac = 0;
    int fracDigits = 0, digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // Only the first point is accepted. A second one falls through to the digit test and fails
        // the parse.
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        // Any other character fails the parse, including inner spaces, commas and exponents.
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
        ++digits;
        const int d = c.unicode() - '0';
        if (!point) {
            whole = whole * 10 + d;
            // Bounds the whole part while it is built. The exact range test against the 64-bit
            // limit follows after scaling.
            if (whole > static_cast<__int128>(1) << 62)
                return std::nullopt;
        } else if (fracDigits < 8) {
            frac = frac * 10 + d;
            ++fracDigits;
        }
    }
    // A lone sign or point has no digits and is not a number.
    if (digits == 0)
        return std::nullopt;
    // Scales the fraction to eight places. For "1.5" this is 1 × 100000000 + 5 × 10000000 =
    // 150000000. Digits past the eighth are truncated, not rounded.
    const __int128 v = whole * kDecOne + frac * kPow10[8 - fracDigits];
    // Only the magnitude is tested, so a negative value is accepted down to minus the maximum.
    if (v > std::numeric_limits<ExactDec>::max())
        return std::nullopt;
    return negative ? -static_cast<ExactDec>(v) : static_cast<ExactDec>(v);
}

ExactDec RoundDec(ExactDec value, int decimals)
{
    decimals = std::clamp(decimals, 0, 8);
    const ExactDec unit = kPow10[8 - decimals];
    // Every amount of a hospital bill fits 64 bits here; 128-bit division only near the ends.
    constexpr ExactDec kFast = ExactDec(1) << 60;
    // Below 2^60 the doubled value cannot overflow 64 bits.
    if (value > -kFast && value < kFast) {
        // Computes floor((2v + unit) / (2 × unit)) units. At two decimals, 1.005 gives 202000000 /
        // 2000000 = 101, which is 1.01. The value -1.005 gives exactly -100, which is -1.00, so a
        // half goes up.
        const ExactDec a = value * 2 + unit, b = unit * 2;
        const ExactDec q = a / b;
        return (a % b != 0 && a < 0 ? q - 1 : q) * unit;
    }
    // Outside the fast range the division is done in 128 bits. The product with unit is still
    // formed in 64 bits.
    return floorDiv(static_cast<__int128>(value) * 2 + unit, static_cast<__int128>(unit) * 2) *
           unit;
}

QString DecText(ExactDec value, int decimals)
{
    return DecText(value, decimals, "");
}

QString DecText(ExactDec value, int decimals, const char *prefix)
{
    // Written into a buffer and made into a string once: amounts are formatted per line of
    // large returns and lists.
    char buf[64];
    // DecChars answers the length, so no terminator is needed.
    return QString::fromLatin1(buf, DecChars(value, decimals, prefix, buf));
}

namespace
{
// The text of r units of the last of `decimals` places, after prefix. Always inlined: where
// the decimals are known the divisions become multiplications.
[[gnu::always_inline]] inline int unitChars(ExactDec r, int decimals, const char *prefix,
                                            char (&buf)[64])
{
    // The magnitude is taken as unsigned, so even the most negative value has a representable
    // absolute value.
    const quint64 a = r < 0 ? quint64(0) - quint64(r) : quint64(r);
    // r counts units of the last decimal, so the scale splits it into whole and fraction. With r =
    // 12345 and two decimals this gives "123.45".
    const quint64 scale = quint64(kPow10[decimals]);
    char digits[24];
    int n = 0;
    // Digits are collected in reverse. The n == 0 test writes "0" for a zero whole part.
    for (quint64 whole = a / scale; n == 0 || whole > 0; whole /= 10)
        digits[n++] = char('0' + whole % 10);
    int len = 0;
    // A null or empty prefix writes nothing, and a longer one is cut at 16 characters.
    for (const char *p = prefix; p && *p && len < 16; ++p)
        buf[len++] = *p;
    if (r < 0)
        buf[len++] = '-';
    while (n > 0)
        buf[len++] = digits[--n];
    if (decimals > 0) {
        buf[len++] = '.';
        quint64 frac = a % scale;
        // The fraction is filled from the right with zero padding. With r = -5 and two decimals
        // the text is "-0.05".
        for (int i = decimals - 1; i >= 0; --i, frac /= 10)
            buf[len + i] = char('0' + frac % 10);
        len += decimals;
    }
    return len;
}

// DecChars for the usual decimals of amounts, prices and rates: with the divisors known here
// no number takes a hardware division, and a large return writes seven numbers a line.
template <int Decimals> int decCharsOf(ExactDec value, const char *prefix, char (&buf)[64])
{
    constexpr ExactDec unit = kPow10[8 - Decimals], twice = unit * 2;
    // Rounded half up as RoundDec: floor((2 × value + unit) / (2 × unit)) units.
    const ExactDec a = value * 2 + unit;
    // Subtracting one on a negative inexact quotient turns truncation into floor. 1.005 at two
    // decimals becomes 101 units.
    return unitChars(a / twice - (a % twice != 0 && a < 0 ? 1 : 0), Decimals, prefix, buf);
}
} // namespace

int DecChars(ExactDec value, int decimals, const char *prefix, char (&buf)[64])
{
    // The same range RoundDec takes without 128-bit arithmetic.
    constexpr ExactDec kFast = ExactDec(1) << 60;
    // Only 2, 4 and 6 decimals within the fast range take the templated path. Every other case
    // goes through RoundDec.
    if (value > -kFast && value < kFast) {
        switch (decimals) {
        case 2:
            return decCharsOf<2>(value, prefix, buf);
        case 4:
            return decCharsOf<4>(value, prefix, buf);
        case 6:
            return decCharsOf<6>(value, prefix, buf);
        default:
            break;
        }
    }
    decimals = std::clamp(decimals, 0, 8);
    // The rounded value is an exact multiple of the unit, so this division loses nothing.
    return unitChars(RoundDec(value, decimals) / kPow10[8 - decimals], decimals, prefix, buf);
}

// The raw product is in units of 10^-16. It is brought back to 10^-8 with half-up rounding: 1.5 ×
// 1.5 gives 2.25e16 / 1e8 = 225000000, which is 2.25.
ExactDec MulDec(ExactDec a, ExactDec b)
{
    // A quantity times a price fits 64 bits; 128-bit division only beyond.
    constexpr ExactDec kFast = ExactDec(1) << 60, twice = kDecOne * 2;
    ExactDec small = 0;
    // The builtin reports 64-bit overflow, and then the 128-bit path is taken.
    if (!__builtin_mul_overflow(a, b, &small) && small > -kFast && small < kFast) {
        const ExactDec n = small * 2 + kDecOne;
        return n / twice - (n % twice != 0 && n < 0 ? 1 : 0);
    }
    const __int128 p = static_cast<__int128>(a) * b;
    // The quotient is narrowed back to 64 bits inside floorDiv.
    return floorDiv(p * 2 + kDecOne, static_cast<__int128>(kDecOne) * 2);
}

void RecomputeLine(PricingLine &l, PricingEdit edited)
{
    // An empty or unparsable quantity counts as 0 here, unlike AgainAmtLine.
    ExactDec qt = RoundDec(decOr(l.qt, 0), 2);
    ExactDec factor = factorOf(l.factor);
    switch (edited) {
    case PricingEdit::Quantity:
        // A quantity above 5000 is treated as a slip and replaced by 1.
        if (qt > kQtLimit)
            qt = kDecOne;
        // Only a quantity edit repairs a negative factor.
        if (factor < -10000) // below -0.0001
            factor = kDecOne;
        amountsFrom(l, qt, factor);
        l.origQt = DecText(qt, 2);
        break;
    case PricingEdit::Price:
        // A price edit writes origQt only when it resets the quantity.
        if (qt > kQtLimit) {
            qt = kDecOne;
            l.origQt = DecText(qt, 2);
        }
        amountsFrom(l, qt, factor);
        break;
    case PricingEdit::RealAmount: {
        // The stored amount is taken as it stands and is not recomputed from quantity and price.
        const ExactDec amount = decOr(l.amount, 0);
        const ExactDec real = RoundDec(decOr(l.real, 0), 2);
        l.discount = DecText(amount - real, 2);
        // A received amount under 0.001 in size makes the factor "0". With a zero amount the
        // factor text is left unchanged.
        if (absDec(real) < 100000) // within 0.001 of zero
            l.factor = QStringLiteral("0");
        else if (amount != 0)
            l.factor = DecText(floorDiv(static_cast<__int128>(real) * kDecOne * 2 + amount,
                                        static_cast<__int128>(amount) * 2),
                               6);
        break;
    }
    case PricingEdit::Factor: {
        const ExactDec amount = decOr(l.amount, 0);
        // The factor edit also keeps the stored amount and only reworks the received amount and
        // discount.
        const ExactDec real = RoundDec(MulDec(amount, factor), 2);
        l.real = DecText(real, 2);
        l.discount = DecText(amount - real, 2);
        break;
    }
    // Unlike a quantity edit, a unit edit applies no 5000 limit.
    case PricingEdit::Unit:
        amountsFrom(l, qt, factor);
        break;
    case PricingEdit::Other:
        break;
    }
    // Only cells that hold text are rewritten, so a blank cell stays blank. A non-empty unparsable
    // cell becomes "0.00", or "0.0000" for the price.
    if (!l.qt.trimmed().isEmpty())
        l.qt = DecText(qt, 2);
    if (!l.real.trimmed().isEmpty())
        l.real = DecText(decOr(l.real, 0), 2);
    if (!l.amount.trimmed().isEmpty())
        l.amount = DecText(decOr(l.amount, 0), 2);
    if (!l.price.trimmed().isEmpty())
        l.price = DecText(decOr(l.price, 0), 4);
}

void AgainAmtLine(PricingLine &l)
{
    // An empty quantity counts as 1 here, but it is not written back.
    const ExactDec qt = RoundDec(decOr(l.qt, kDecOne), 2);
    const ExactDec amount = RoundDec(MulDec(qt, decOr(l.price, 0)), 2);
    l.amount = DecText(amount, 2);
    const ExactDec expected = RoundDec(MulDec(amount, factorOf(l.factor)), 2);
    const ExactDec real = decOr(l.real, 0);
    // A received amount within 0.02 of the expected one is kept. With an expected 10.00, 9.99
    // stays but 9.97 is reset. An empty received amount parses to 0 and is reset once the expected
    // amount exceeds 0.02. The discount is rewritten only on a reset.
    if (real < 0 || absDec(real - expected) > 2000000) { // 0.02
        l.real = DecText(expected, 2);
        l.discount = DecText(amount - expected, 2);
    }
}

QList<FeeClassRow> PlaceFeeClasses(const QList<FeeClassAmount> &lines, ExactDec *total)
{
    QList<FeeClassRow> rows;
    ExactDec sum = 0;
    for (const FeeClassAmount &line : lines) {
        // The skip test trims the id, but the slot comparison below uses it untrimmed.
        if (line.id.trimmed().isEmpty())
            continue;
        // The total counts only lines with a class id.
        sum += line.amount;
        bool placed = false;
        for (FeeClassRow &r : rows) {
            // Slots fill left then right, and a new row opens only when every earlier slot is
            // full. So the only empty slot is the last row's right one, and a repeated class finds
            // its own slot before it.
            for (FeeClassAmount *slot : {&r.left, &r.right}) {
                if (slot->id.isEmpty() || slot->id == line.id) {
                    if (slot->id.isEmpty()) {
                        slot->id = line.id;
                        slot->name = line.name;
                    }
                    slot->amount += line.amount;
                    placed = true;
                    break;
                }
            }
            if (placed)
                break;
        }
        if (!placed)
            rows.append(FeeClassRow{line, {}});
    }
    // total may be null.
    if (total)
        *total = sum;
    return rows;
}

QList<RowError> DuplicateRowErrors(const QList<PricingRow> &rows)
{
    QList<RowError> errors;
    // The stored position is the index among the given rows plus one, not the grid row. Every
    // later repeat names the first occurrence.
    QHash<QString, int> first; // item + kind -> position (1-based)
    for (int i = 0; i < rows.size(); ++i) {
        // Item and kind are trimmed before they are joined.
        const QString key = rows[i].itemId.trimmed() + QLatin1Char('_') + rows[i].kind.trimmed();
        if (const auto it = first.constFind(key); it != first.constEnd())
            errors.append({rows[i].row, QStringLiteral("和 第【") + QString::number(*it) +
                                            QStringLiteral("】行重复")});
        else
            first.insert(key, i + 1);
    }
    return errors;
}

// The stock map is taken by value, so the decrements below touch only this copy.
QList<RowError> StockRowErrors(const QList<PricingRow> &rows, QHash<QString, ExactDec> stock)
{
    QList<RowError> errors;
    for (const PricingRow &r : rows) {
        // Only drug rows (kind "0") are checked, and rows in state "1" are skipped.
        if (r.kind.trimmed() != QLatin1String("0") || r.state.trimmed() == QLatin1String("1"))
            continue;
        const ExactDec qt = decOr(r.qt, 0);
        // Quantities under 0.001, including empty ones, are not checked.
        if (qt < 100000) // below 0.001
            continue;
        ExactDec ratio = decOr(r.ratio, 0);
        // A negative ratio counts as 1. An empty one parses to 0, which needs no stock.
        if (ratio < 0)
            ratio = kDecOne;
        const ExactDec required = MulDec(qt, ratio);
        const auto it = stock.find(r.itemId.trimmed());
        // An item missing from the map gets its own error and changes no balance.
        if (it == stock.end()) {
            errors.append({r.row, QStringLiteral("请确认该仓库是否存在该药品")});
            continue;
        }
        // The shortfall is subtracted anyway. With 10 in stock and two rows needing 6 each, the
        // second row sees 4 and is reported.
        if (*it < required)
            errors.append({r.row, QStringLiteral("库存不足，请重新录入")});
        *it -= required;
    }
    return errors;
}

QList<RowError> PriceLimitErrors(const QList<PricingRow> &rows,
                                 const QHash<QString, PriceLimit> &limits)
{
    QList<RowError> errors;
    for (const PricingRow &r : rows) {
        // Only fee-item rows (kind "1") are checked, and prices under 0.001 are skipped.
        if (r.kind.trimmed() != QLatin1String("1"))
            continue;
        const ExactDec price = decOr(r.price, 0);
        if (price < 100000)
            continue;
        const auto it = limits.constFind(r.itemId.trimmed());
        // An item without limits is never reported.
        if (it == limits.constEnd())
            continue;
        // The maximum is tested first, so a row gets at most one message. A limit under 0.001 in
        // size is ignored.
        if (absDec(it->maxAmt) >= 100000 && price > it->maxAmt)
            errors.append({r.row, QStringLiteral("单价不能超过价格上限【'") + it->maxText +
                                      QStringLiteral("'】，请重新录入")});
        else if (absDec(it->minAmt) >= 100000 && price < it->minAmt)
            errors.append({r.row, QStringLiteral("单价不能低于价格下限【'") + it->minText +
                                      QStringLiteral("'】，请重新录入")});
    }
    return errors;
}

} // namespace qel::inpatient
