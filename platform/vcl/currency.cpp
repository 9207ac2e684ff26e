/*
 * Implements the Currency money type and the CurrencyTotal accumulator on top of shared helpers.
 * parseRaw turns decimal text into ten-thousandths in 128 bits, rounding past the fourth place.
 * Currency::tryParse and fromDouble narrow its result to 64 bits, while CurrencyTotal::add keeps
 * all 128. Products and quotients go through roundDiv128, so every rescale rounds half away from
 * zero. fitRaw and saturated decide what a 128-bit result becomes when it leaves the 64-bit range,
 * and rawText formats the 128-bit total.
 */
#include "platform/vcl/currency.h"

#include <cmath>
#include <limits>

namespace {

__int128 roundDiv128(__int128 num, __int128 den)
{
    if (den == 0)
        return 0;
    bool negative = (num < 0) != (den < 0);
    __int128 a = num < 0 ? -num : num;
    __int128 b = den < 0 ? -den : den;
    // Rounds the magnitude and puts the sign back afterwards: 25/10 gives (25+5)/10 = 3, and
    // -25/10 gives -3.
    __int128 q = (a + b / 2) / b;  // half away from zero
    return negative ? -q : q;
}

std::int64_t roundDiv(__int128 num, __int128 den)
{
    return static_cast<std::int64_t>(roundDiv128(num, den));
}

// A raw product in 128 bits as the money type: false outside its range.
bool fitRaw(__int128 raw, std::int64_t &out)
{
    if (raw > std::numeric_limits<std::int64_t>::max() ||
        raw < std::numeric_limits<std::int64_t>::min())
        return false;
    out = static_cast<std::int64_t>(raw);
    return true;
}

// The range's end on the product's side.
Currency saturated(bool negative)
{
    // The sign the product would have picks the end: negative gives the minimum, otherwise the
    // maximum.
    return Currency::fromRaw(negative ? std::numeric_limits<std::int64_t>::min()
                                      : std::numeric_limits<std::int64_t>::max());
}

}  // namespace

Currency Currency::fromDouble(double v)
{
    // NaN and infinities give zero.
    if (!std::isfinite(v))
        return Currency();
    // Go through the shortest decimal text so that 1.00005 is taken as typed.
    Currency c;
    QString text = QString::number(v, 'g', 15);
    // Fifteen significant digits print 1.00005 as "1.00005", which parseRaw rounds to raw 10001. A
    // text with an exponent, or one tryParse rejects, falls back to scaling the binary value.
    if (!text.contains(QLatin1Char('e')) && tryParse(text, c))
        return c;
    double scaled = v * Scale;
    // Bounds sit just inside the int64 range so that llround cannot overflow; beyond them the
    // result is zero.
    if (scaled >= 9.2e18 || scaled <= -9.2e18)
        return Currency();
    return fromRaw(std::llround(scaled));
}

namespace
{
// Commas may only group the whole part by thousands: "1,234,567.5" but not "1,2,3",
// "12,34" or "1,234.5,6".
bool thousandsWellPlaced(const QString &s)
{
    const qsizetype firstComma = s.indexOf(QLatin1Char(','));
    if (firstComma < 0)
        return true;
    // The whole part ends at the first '.', or at the text's end when there is none; a comma after
    // that point is refused.
    qsizetype end = s.indexOf(QLatin1Char('.'));
    if (end < 0)
        end = s.size();
    if (s.indexOf(QLatin1Char(','), end) >= 0)
        return false;
    qsizetype start = (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) ? 1 : 0;
    // The first group, after any sign, holds one to three characters.
    if (firstComma - start < 1 || firstComma - start > 3)
        return false;
    // From the first comma, every comma must be followed by exactly three non-comma characters,
    // and the steps of four must land exactly on end. For "12,34", i = 2 and i + 4 = 6 > 5, so it
    // fails.
    for (qsizetype i = firstComma; i < end; i += 4) {
        if (s[i] != QLatin1Char(',') || i + 4 > end)
            return false;
        for (qsizetype k = i + 1; k < i + 4; ++k) {
            if (s[k] == QLatin1Char(','))
                return false;
        }
    }
    return true;
}
} // namespace

namespace
{
enum class ParseResult { Number, NotNumber, TooLarge };

// Decimal text into ten-thousandths: optional sign, digits with well-placed thousands
// commas, optional fraction, and with allowExponent an exponent ("1.5e3"); past four places
// the value rounds half away from zero.
ParseResult parseRaw(const QString &input, bool allowExponent, __int128 &out)
{
    QString s = input.trimmed();
    qsizetype expAt = -1;
    if (allowExponent) {
        // Without allowExponent an 'e' stays in the mantissa and is later refused as a non-digit.
        expAt = s.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    }
    const QString mantissa = expAt < 0 ? s : s.left(expAt);
    if (!thousandsWellPlaced(mantissa))
        return ParseResult::NotNumber;
    QString m = mantissa;
    // Commas are dropped only after their placement has been checked.
    m.remove(QLatin1Char(','));
    int i = 0;
    bool negative = false;
    if (!m.isEmpty() && (m[0] == QLatin1Char('-') || m[0] == QLatin1Char('+'))) {
        negative = m[0] == QLatin1Char('-');
        ++i;
    }
    QByteArray digits; // significant digits of the mantissa, leading zeros dropped
    int fracDigits = 0;
    int count = 0;
    bool dot = false;
    for (; i < m.size(); ++i) {
        const ushort c = m[i].unicode();
        // A second '.' falls through to the digit test and makes the text NotNumber.
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9')
            return ParseResult::NotNumber;
        ++count;
        if (dot)
            ++fracDigits;
        // count includes leading zeros, so "0" and "0.00" are numbers with value 0, while "", "-"
        // and "." are not.
        if (!digits.isEmpty() || c != '0')
            digits.append(char(c));
    }
    if (count == 0)
        return ParseResult::NotNumber;
    int exponent = 0;
    if (expAt >= 0) {
        bool ok = false;
        const QString e = s.mid(expAt + 1);
        exponent = e.toInt(&ok);
        // The text after 'e' must be a whole integer with no gap after the 'e'; "1e" and "1e x"
        // are refused.
        if (!ok || e.isEmpty() || e.startsWith(QLatin1Char(' ')))
            return ParseResult::NotNumber;
    }
    if (digits.isEmpty()) {
        out = 0;
        return ParseResult::Number;
    }
    // value = digits * 10^(exponent - fracDigits); in ten-thousandths one shift of 4 more.
    const long long shift = static_cast<long long>(exponent) - fracDigits + 4;
    __int128 raw = 0;
    if (shift >= 0) {
        // 37 digits stay below 2^127, so the 128-bit value cannot overflow. Example "1.5e3":
        // digits "15", fracDigits 1, shift 3 - 1 + 4 = 6, giving 15000000, i.e. 1500.
        if (digits.size() + shift > 37)
            return ParseResult::TooLarge;
        for (char c : digits)
            raw = raw * 10 + (c - '0');
        for (long long k = 0; k < shift; ++k)
            raw *= 10;
    } else {
        const long long drop = -shift;
        // With drop equal to the digit count, keep is 0 and only the first digit decides the
        // rounding: "0.00005" gives digits "5", drop 1, raw 1.
        if (drop > digits.size()) {
            out = 0; // far below the last place
            return ParseResult::Number;
        }
        const qsizetype keep = digits.size() - drop;
        if (keep > 37)
            return ParseResult::TooLarge;
        for (qsizetype k = 0; k < keep; ++k)
            raw = raw * 10 + (digits[k] - '0');
        // Only the first dropped digit decides; the rounding is applied to the magnitude, so it
        // goes half away from zero for either sign.
        if (digits[keep] >= '5')
            ++raw;
    }
    out = negative ? -raw : raw;
    return ParseResult::Number;
}

// |raw| in ten-thousandths as plain text with `decimals` places (0..4, rounded half away
// from zero), or the shortest text when decimals < 0.
QString rawText(__int128 raw, int decimals)
{
    const bool negative = raw < 0;
    // Taking the magnitude as -(raw + 1) + 1 keeps the 128-bit minimum from overflowing on
    // negation.
    unsigned __int128 a = negative ? static_cast<unsigned __int128>(-(raw + 1)) + 1
                                   : static_cast<unsigned __int128>(raw);
    int keep = decimals < 0 ? 4 : std::min(decimals, 4);
    unsigned __int128 unit = 1;
    for (int k = keep; k < 4; ++k)
        unit *= 10;
    // Example: raw 123456 with decimals 2 gives unit 100, a = 1235 and scale 100, so "12.35".
    a = (a + unit / 2) / unit; // half away from zero on the magnitude
    unsigned __int128 scale = 1;
    for (int k = 0; k < keep; ++k)
        scale *= 10;
    auto digitsOf = [](unsigned __int128 v) {
        QString d;
        do {
            d.prepend(QChar(u'0' + int(v % 10)));
            v /= 10;
        } while (v != 0);
        return d;
    };
    QString s = digitsOf(a / scale);
    if (keep > 0) {
        QString f = digitsOf(a % scale).rightJustified(keep, QLatin1Char('0'));
        if (decimals < 0)
            while (f.endsWith(QLatin1Char('0')))
                f.chop(1);
        if (!f.isEmpty())
            s += QLatin1Char('.') + f;
    }
    // A value that rounds to zero drops its sign, so "-0" never appears.
    return negative && a != 0 ? QLatin1Char('-') + s : s;
}
} // namespace

bool Currency::tryParse(const QString &input, Currency &out)
{
    __int128 raw = 0;
    // Exponents are not accepted here; a value that parses but lies outside int64 is refused and
    // out is left unchanged.
    if (parseRaw(input, false, raw) != ParseResult::Number ||
        raw > std::numeric_limits<std::int64_t>::max() ||
        raw < std::numeric_limits<std::int64_t>::min())
        return false;
    out = fromRaw(static_cast<std::int64_t>(raw));
    return true;
}

QString Currency::toString() const
{
    // Unsigned, so that the minimum has a magnitude too.
    const std::uint64_t a =
        m_raw < 0 ? 0 - static_cast<std::uint64_t>(m_raw) : static_cast<std::uint64_t>(m_raw);
    QString s = QString::number(a / Scale);
    const std::uint64_t frac = a % Scale;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return m_raw < 0 ? QLatin1Char('-') + s : s;
}

QString Currency::toFixed(int decimals) const
{
    decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
    // Rounding happens first, so only the padded fraction needs cutting. For 12.5 with 2 decimals,
    // the fraction 5000 becomes "5000", then "50", giving "12.50".
    const std::int64_t r = rounded(decimals).m_raw;
    const std::uint64_t a = r < 0 ? 0 - static_cast<std::uint64_t>(r) : static_cast<std::uint64_t>(r);
    QString s = QString::number(a / Scale);
    if (decimals > 0)
        s += QLatin1Char('.') +
             QString::number(a % Scale).rightJustified(4, QLatin1Char('0')).left(decimals);
    return r < 0 ? QLatin1Char('-') + s : s;
}

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    // Negative decimals act as 0. Example: with 1 decimal, unit is 1000, and raw 12350 becomes
    // 12000 + 1000 = 13000.
    if (decimals < 0)
        decimals = 0;
    std::int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    return fromRaw(roundDiv(m_raw, unit) * unit);
}

Currency Currency::mulDouble(double factor) const
{
    double r = static_cast<double>(m_raw) * factor;
    return fromRaw(std::llround(r));
}

bool Currency::tryMultiply(Currency factor, Currency &out) const
{
    std::int64_t raw = 0;
    // The product of two raws is scaled by 10^8, so one division by Scale brings it back. 1.5 ×
    // 2.5 gives 15000 × 25000 / 10000 = 37500, i.e. 3.75. A 128-bit product of two int64 values
    // cannot overflow.
    if (!fitRaw(roundDiv128(static_cast<__int128>(m_raw) * factor.m_raw, Scale), raw))
        return false;
    out = fromRaw(raw);
    return true;
}

bool Currency::tryMultiply(std::int64_t n, Currency &out) const
{
    std::int64_t raw = 0;
    // n is a plain count, so the product needs no rescaling.
    if (!fitRaw(static_cast<__int128>(m_raw) * n, raw))
        return false;
    out = fromRaw(raw);
    return true;
}

Currency Currency::operator*(std::int64_t n) const
{
    Currency out;
    return tryMultiply(n, out) ? out : saturated((m_raw < 0) != (n < 0));
}

Currency Currency::operator*(Currency o) const
{
    Currency out;
    return tryMultiply(o, out) ? out : saturated((m_raw < 0) != (o.m_raw < 0));
}

Currency Currency::operator/(Currency o) const
{
    if (o.m_raw == 0)
        return Currency();
    // The dividend is scaled by Scale first so the quotient stays in ten-thousandths: 1 / 3 gives
    // 10000 × 10000 / 30000, rounded to 3333, i.e. 0.3333.
    return fromRaw(roundDiv(static_cast<__int128>(m_raw) * Scale, o.m_raw));
}

// ---- CurrencyTotal

void CurrencyTotal::addRaw(__int128 raw)
{
    // The overflow flag is sticky; once set, no later addition is applied.
    if (m_overflow || __builtin_add_overflow(m_raw, raw, &m_raw))
        m_overflow = true;
}

void CurrencyTotal::add(Currency value)
{
    addRaw(value.raw());
}

bool CurrencyTotal::add(const QString &text)
{
    __int128 raw = 0;
    switch (parseRaw(text, true, raw)) {
    case ParseResult::NotNumber:
        return false;
    case ParseResult::TooLarge:
        // An oversized number still counts as a number: it returns true but marks the total as
        // overflowed.
        m_overflow = true;
        return true;
    case ParseResult::Number:
        break;
    }
    addRaw(raw);
    return true;
}

bool CurrencyTotal::toCurrency(Currency &out) const
{
    if (m_overflow || m_raw > std::numeric_limits<std::int64_t>::max() ||
        m_raw < std::numeric_limits<std::int64_t>::min())
        return false;
    out = Currency::fromRaw(static_cast<std::int64_t>(m_raw));
    return true;
}

QString CurrencyTotal::text(int decimals) const
{
    // An overflowed total never shows digits.
    return m_overflow ? QStringLiteral("####") : rawText(m_raw, decimals);
}
