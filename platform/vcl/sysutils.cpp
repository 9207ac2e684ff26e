/*
 * Converts between text and numbers and gives trimming, case-insensitive comparing, quoting and
 * 1-based substring helpers. Integers are read by one parser that takes an optional sign, decimal
 * or hex digits ($ or 0x), and refuses any value outside the target type's range; the Def forms
 * fall back to the default on any refusal. Floats are tried first as a plain decimal through
 * from_chars, then through the C locale, with commas and non-finite results refused. FloatToStr
 * prints at most fifteen significant digits and switches to E-notation for very small or very
 * large magnitudes.
 */
#include "platform/vcl/sysutils.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Surrounding whitespace is trimmed and a sign may come before a hex prefix, so "-$1F" gives -31.
// A lone "-", "$" or "0x" is refused.
bool parseInteger(const QString &input, qint64 &out, qint64 minValue, qint64 maxValue)
{
    QString s = input.trimmed();
    if (s.isEmpty())
        return false;
    int pos = 0;
    bool negative = false;
    if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) {
        negative = s[0] == QLatin1Char('-');
        ++pos;
    }
    int base = 10;
    if (pos < s.size() && s[pos] == QLatin1Char('$')) {
        base = 16;
        ++pos;
    } else if (pos + 1 < s.size() && s[pos] == QLatin1Char('0') &&
               (s[pos + 1] == QLatin1Char('x') || s[pos + 1] == QLatin1Char('X'))) {
        base = 16;
        pos += 2;
    }
    if (pos >= s.size())
        return false;
    quint64 value = 0;
    // The largest magnitude allowed: for int, 2147483648 when negative and 2147483647 otherwise.
    // It is written as -(min + 1) + 1 because -min itself would overflow.
    const quint64 limit = negative ? static_cast<quint64>(-(minValue + 1)) + 1
                                   : static_cast<quint64>(maxValue);
    for (; pos < s.size(); ++pos) {
        int digit = -1;
        ushort c = s[pos].unicode();
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        // This checks value * base + digit <= limit without overflowing. For int with value
        // 214748364, the digit 8 is refused because (2147483647 - 8) / 10 = 214748363, while 7
        // passes and gives 2147483647.
        if (value > (limit - digit) / base)
            return false;
        value = value * base + digit;
    }
    // Unsigned negation wraps to two's complement, so the magnitude 2^63 becomes the smallest
    // qint64.
    out = negative ? static_cast<qint64>(0 - value) : static_cast<qint64>(value);
    return true;
}

}  // namespace

bool TryStrToInt(const QString &s, int &out)
{
    qint64 v;
    if (!parseInteger(s, v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        return false;
    out = static_cast<int>(v);
    return true;
}

bool TryStrToInt64(const QString &s, qint64 &out)
{
    return parseInteger(s, out, std::numeric_limits<qint64>::min(),
                        std::numeric_limits<qint64>::max());
}

int StrToIntDef(const QString &s, int def)
{
    int v;
    return TryStrToInt(s, v) ? v : def;
}

qint64 StrToInt64Def(const QString &s, qint64 def)
{
    qint64 v;
    return TryStrToInt64(s, v) ? v : def;
}

namespace
{
// A plain decimal ("-12.50": an optional minus, digits, optionally a point and digits), the
// shape nearly every call gets, read without the locale's machinery; false for any other
// shape, which then goes the general way.
bool plainDecimal(QStringView t, double &out)
{
    // Inputs longer than the buffer go the general way; only characters taken from t are copied,
    // so n never exceeds t.size().
    char buf[32];
    if (t.isEmpty() || t.size() > qsizetype(sizeof buf))
        return false;
    qsizetype i = 0, n = 0;
    if (t[0] == QLatin1Char('-'))
        buf[n++] = '-', ++i;
    const auto digitsFrom = [&](qsizetype from) {
        qsizetype k = from;
        while (k < t.size() && t[k].unicode() >= '0' && t[k].unicode() <= '9')
            buf[n++] = char(t[k++].unicode());
        return k - from;
    };
    qsizetype used = digitsFrom(i);
    if (used == 0)
        return false;
    i += used;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        buf[n++] = '.';
        used = digitsFrom(++i);
        if (used == 0)
            return false;
        i += used;
    }
    if (i != t.size())
        return false;
    const auto [end, error] = std::from_chars(buf, buf + n, out);
    // from_chars fails on out-of-range values, and non-finite results are refused as well.
    return error == std::errc() && end == buf + n && std::isfinite(out);
}
} // namespace

bool TryStrToFloat(const QString &input, double &out)
{
    if (plainDecimal(QStringView(input).trimmed(), out))
        return true;
    QString s = input.trimmed();
    // The original refuses thousands separators: "1,500" is no number.
    if (s.isEmpty() || s.contains(QLatin1Char(',')))
        return false;
    bool ok = false;
    // The C locale always uses a point as the decimal mark and also takes forms such as "1.5E3".
    double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

double StrToFloatDef(const QString &s, double def)
{
    double v;
    return TryStrToFloat(s, v) ? v : def;
}

// "true" and "false" in any case, or else any number: "0.0" gives false and "-1" gives true.
bool StrToBoolDef(const QString &input, bool def)
{
    QString s = input.trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double v;
    if (TryStrToFloat(s, v))
        return v != 0;
    return def;
}

QString IntToStr(qint64 v)
{
    return QString::number(v);
}

QString IntToHex(quint64 v, int digits)
{
    // Uppercase and padded to `digits`, but never cut: IntToHex(255, 4) is "00FF" and
    // IntToHex(0x12345, 2) is "12345".
    return QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString FloatToStr(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    double a = std::fabs(v);
    // Fifteen significant digits, as the original shows doubles. Most values have a
    // shortest form of at most fifteen: that form is the rounded one, found without the
    // slow exact rounding (an import turns every number of a sheet into text).
    if (a >= 1e-4 && a < 1e15) {
        QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
        // Counts significant digits from the first to the last nonzero digit. For 0.1 + 0.2 the
        // shortest form "0.30000000000000004" spans 17, so it falls through to fifteen digits and
        // gives "0.3".
        qsizetype first = -1, last = -1, digits = 0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (!c.isDigit())
                continue;
            if (c != QLatin1Char('0')) {
                if (first < 0)
                    first = digits;
                last = digits;
            }
            ++digits;
        }
        if (first >= 0 && last - first < 15)
            return s;
    }
    QString g = QString::number(v, 'g', 15);
    // 1.5e-6 prints as "1.50000000000000e-06" with 'e', is trimmed to the mantissa "1.5", and
    // returns as "1.5E-6".
    if (a != 0 && (a < 1e-5 || a >= 1e15)) {
        // Exponent form "1.5E-6" / "1E15".
        QString e = QString::number(v, 'e', 14);
        int ePos = e.indexOf(QLatin1Char('e'));
        QString mant = e.left(ePos);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        int exp = e.mid(ePos + 1).toInt();
        return mant + QLatin1Char('E') + (exp < 0 ? QStringLiteral("-") : QString()) +
               QString::number(std::abs(exp));
    }
    // Between 1e-5 and 1e-4, 'g' still picks an exponent; fixed form is used instead, so 5e-5
    // becomes "0.00005" after trimming.
    if (g.contains(QLatin1Char('e')))
        g = QString::number(v, 'f', 15);
    if (g.contains(QLatin1Char('.'))) {
        while (g.endsWith(QLatin1Char('0')))
            g.chop(1);
        if (g.endsWith(QLatin1Char('.')))
            g.chop(1);
    }
    // Negative zero prints as "-0" and is shown as "0".
    if (g == QLatin1String("-0"))
        g = QStringLiteral("0");
    return g;
}

QString BoolToStr(bool v, bool useText)
{
    if (useText)
        return v ? QStringLiteral("True") : QStringLiteral("False");
    // Without text, true is "-1" and false is "0".
    return v ? QStringLiteral("-1") : QStringLiteral("0");
}

QString Trim(const QString &s)
{
    int a = 0, b = s.size();
    // Strips every character up to space, control characters included.
    while (a < b && s[a].unicode() <= ' ')
        ++a;
    while (b > a && s[b - 1].unicode() <= ' ')
        --b;
    return s.mid(a, b - a);
}

QString TrimLeft(const QString &s)
{
    int a = 0;
    while (a < s.size() && s[a].unicode() <= ' ')
        ++a;
    return s.mid(a);
}

QString TrimRight(const QString &s)
{
    int b = s.size();
    while (b > 0 && s[b - 1].unicode() <= ' ')
        --b;
    return s.left(b);
}

bool SameText(const QString &a, const QString &b)
{
    return SameText(QStringView(a), QStringView(b));
}

bool SameText(QStringView a, QStringView b)
{
    // Different lengths never match, and this also holds before the full compare below.
    if (a.size() != b.size())
        return false;
    for (qsizetype k = 0; k < a.size(); ++k) {
        char16_t x = a[k].unicode(), y = b[k].unicode();
        if (x == y)
            continue;
        // At the first mismatch that involves a non-ASCII character, the whole comparison is
        // handed to Qt's case folding.
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + (u'a' - u'A'));
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + (u'a' - u'A'));
        if (x != y)
            return false;
    }
    return true;
}

int CompareText(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

QString QuotedStr(const QString &s, QChar quote)
{
    // One allocation: the text, its quotes doubled, between two quotes.
    QString out;
    out.reserve(s.size() + s.count(quote) + 2);
    out += quote;
    // Runs between quotes are copied whole.
    qsizetype from = 0;
    // Each run up to and including a quote is copied, then the quote is added again: it's becomes
    // 'it''s'.
    for (qsizetype at; (at = s.indexOf(quote, from)) >= 0; from = at + 1) {
        out += QStringView(s).sliced(from, at + 1 - from);
        out += quote;
    }
    out += QStringView(s).sliced(from);
    out += quote;
    return out;
}

QString Copy(const QString &s, int start, int count)
{
    // Positions are 1-based. A start below 1 becomes 1 without shortening count, so Copy("abc", 0,
    // 2) is "ab".
    if (start < 1)
        start = 1;
    if (count <= 0 || start > s.size())
        return QString();
    return s.mid(start - 1, count);
}

int Pos(const QString &sub, const QString &s)
{
    if (sub.isEmpty())
        return 0;
    // 1-based, and 0 when not found, because indexOf answers -1.
    return static_cast<int>(s.indexOf(sub)) + 1;
}
