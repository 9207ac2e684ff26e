/*
 * Converts ADO storage values to and from text. OLE dates (days held in a double) convert to and
 * from parts and "yyyy-mm-dd hh:mm:ss" text. Decimals are a sign, a 128-bit magnitude below 10^38
 * and a scale: ParseDecimal scales text to a target scale with rounding, DecimalChars prints a
 * magnitude at a scale, and NormalizeDecimalText combines the two to rewrite text at its own
 * scale. GUID text and bytes convert through one byte-order table.
 */
#include "platform/ado/value_text.h"

#include "platform/vcl/date_time.h"

#include <cmath>

namespace qel::ado
{
namespace
{

// Reads up to maxDigits digits from i and advances i past them. Answers whether at least minDigits
// were read.
bool readInt(QStringView s, qsizetype &i, int minDigits, int maxDigits, int &out)
{
    int n = 0;
    out = 0;
    while (i < s.size() && n < maxDigits && s[i].isDigit()) {
        out = out * 10 + s[i].digitValue();
        ++i;
        ++n;
    }
    return n >= minDigits;
}

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

} // namespace

bool OleDateFromParts(const DateParts &p, double &out)
{
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(p.year, p.month, p.day, date) ||
        !TryEncodeTime(p.hour, p.minute, p.second, p.msec, time))
        return false;
    // A negative day number counts backward while the time runs forward, so the time is
    // subtracted: day -1 at 06:00 gives -1.25.
    out = date >= 0 ? date + time : date - time;
    return true;
}

bool OleDateToParts(double v, DateParts &p)
{
    p = DateParts();
    // 0001-01-01 to 9999-12-31 23:59:59.999 in this form.
    if (!std::isfinite(v) || v <= -693594.0 || v >= 2958466.0)
        return false;
    DecodeDate(v, p.year, p.month, p.day);
    DecodeTime(v, p.hour, p.minute, p.second, p.msec);
    if (p.year < 1 || p.year > 9999) {
        p = DateParts();
        return false;
    }
    return true;
}

bool ParseDateText(QStringView text, double &out)
{
    return TryStrToDateTime(text.toString(), out);
}

QString DateText(double v, bool dateOnly, bool timeOnly)
{
    DateParts p;
    // The result of the conversion is ignored, so an out-of-range value prints the cleared parts.
    OleDateToParts(v, p);
    const QString date = QString::number(p.year).rightJustified(4, u'0') + u'-' +
                         twoDigits(p.month) + u'-' + twoDigits(p.day);
    const QString time =
        twoDigits(p.hour) + u':' + twoDigits(p.minute) + u':' + twoDigits(p.second);
    if (timeOnly)
        return time;
    // Milliseconds are never printed, but any nonzero part keeps the time: midnight plus 500 ms
    // prints "... 00:00:00".
    if (dateOnly || (p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0))
        return date;
    return date + u' ' + time;
}

// Collects digits least-significant first, using 64-bit division when the magnitude fits. out must
// hold MaxDecimalChars. Zero is printed without a sign.
qsizetype DecimalChars(bool negative, UInt128 magnitude, int scale, char16_t *out)
{
    char16_t digits[48];
    int n = 0;
    if (magnitude <= UInt128(~quint64(0))) {
        quint64 m = quint64(magnitude);
        do {
            digits[n++] = char16_t(u'0' + m % 10);
            m /= 10;
        } while (m != 0);
    } else {
        do {
            digits[n++] = char16_t(u'0' + int(magnitude % 10));
            magnitude /= 10;
        } while (magnitude != 0);
    }
    const bool zero = n == 1 && digits[0] == u'0';
    qsizetype len = 0;
    if (negative && !zero)
        out[len++] = u'-';
    // A non-positive scale appends zeros: magnitude 12 at scale -2 gives "1200".
    if (scale <= 0) {
        for (int k = n - 1; k >= 0; --k)
            out[len++] = digits[k];
        if (!zero)
            for (int k = 0; k < -scale; ++k)
                out[len++] = u'0';
        return len;
    }
    // When every digit lies after the point, the result is padded: magnitude 5 at scale 3 gives
    // "0.005".
    if (n <= scale) {
        out[len++] = u'0';
        out[len++] = u'.';
        for (int k = n; k < scale; ++k)
            out[len++] = u'0';
        for (int k = n - 1; k >= 0; --k)
            out[len++] = digits[k];
        return len;
    }
    // The point goes after the digit at index scale: 12345 at scale 2 gives "123.45".
    for (int k = n - 1; k >= 0; --k) {
        out[len++] = digits[k];
        if (k == scale)
            out[len++] = u'.';
    }
    return len;
}

QString DecimalText(bool negative, UInt128 magnitude, int scale)
{
    char16_t buf[MaxDecimalChars];
    const qsizetype len = DecimalChars(negative, magnitude, scale, buf);
    return QString(reinterpret_cast<const QChar *>(buf), len);
}

// Answers the value times 10^targetScale, rounded. It fails with no digits, a bad exponent,
// trailing text, or a magnitude of 10^38 or more. Example: "-1.25" at scale 1 gives digits "125"
// and shift -1, keeps "12", rounds on '5' to 13, negative.
bool ParseDecimal(QStringView text, int targetScale, bool &negative, UInt128 &magnitude)
{
    static const UInt128 limit = [] {
        UInt128 v = 1;
        for (int k = 0; k < 38; ++k)
            v *= 10;
        return v;
    }();
    QStringView s = text.trimmed();
    negative = false;
    magnitude = 0;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    // Collect significant digits and the position of the point.
    QString digits;
    int pointAt = -1;
    bool any = false;
    for (; i < s.size(); ++i) {
        QChar c = s[i];
        if (c.isDigit() && c.unicode() < 128) {
            any = true;
            // Zeros before the first significant digit are skipped only before the point. For
            // "0.05" the digits are "05", with the point at 0.
            if (digits.isEmpty() && c == u'0' && pointAt < 0)
                continue;
            digits.append(c);
        } else if (c == u'.' && pointAt < 0) {
            pointAt = digits.size();
        } else {
            break;
        }
    }
    if (!any)
        return false;
    int exponent = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
            expNeg = s[i++] == u'-';
        int e = 0;
        if (!readInt(s, i, 1, 4, e))
            return false;
        exponent = expNeg ? -e : e;
    }
    if (i != s.size())
        return false;
    // value = digits * 10^(exponent - fractionDigits)
    const int fractionDigits = pointAt < 0 ? 0 : static_cast<int>(digits.size()) - pointAt;
    const int shift = targetScale + exponent - fractionDigits; // power to apply
    qsizetype keep = digits.size();
    // When shift removes more digits than exist, keep goes negative, no digit is kept and no
    // rounding happens, so the result is zero.
    if (shift < 0)
        keep = digits.size() + shift;
    UInt128 mag = 0;
    for (qsizetype k = 0; k < keep && k < digits.size(); ++k) {
        mag = mag * 10 + static_cast<unsigned>(digits[k].digitValue());
        if (mag >= limit)
            return false;
    }
    if (shift > 0) {
        for (int k = 0; k < shift; ++k) {
            mag *= 10;
            if (mag >= limit)
                return false;
        }
    } else if (shift < 0) {
        // Round half away from zero on the first dropped digit.
        qsizetype firstDropped = keep;
        if (firstDropped >= 0 && firstDropped < digits.size() &&
            digits[firstDropped].digitValue() >= 5) {
            mag += 1;
            if (mag >= limit)
                return false;
        }
    }
    magnitude = mag;
    // Zero is never negative.
    if (mag == 0)
        negative = false;
    return true;
}

// The text's own scale is its fraction digits less its exponent, clamped to 0..38. "1.50e1" has
// scale 1 and parses to 150, which prints as "15.0".
bool NormalizeDecimalText(QStringView text, QString &out)
{
    QStringView s = text.trimmed();
    // Scale of the text itself: digits after the point, less the exponent.
    int scale = 0;
    qsizetype point = s.indexOf(u'.');
    qsizetype exp = s.indexOf(u'e', 0, Qt::CaseInsensitive);
    if (point >= 0)
        scale = static_cast<int>((exp >= 0 ? exp : s.size()) - point - 1);
    if (exp >= 0) {
        bool ok = false;
        int e = s.mid(exp + 1).toInt(&ok);
        if (!ok)
            return false;
        scale -= e;
    }
    if (scale < 0)
        scale = 0;
    if (scale > 38)
        scale = 38;
    bool neg = false;
    UInt128 mag = 0;
    if (!ParseDecimal(s, scale, neg, mag))
        return false;
    out = DecimalText(neg, mag, scale);
    return true;
}

// Trims only when there is a point, so "100" is unchanged. "2.500" gives "2.5", "3.000" gives "3"
// and "-0.00" gives "0".
QString TrimDecimalZeros(const QString &text)
{
    if (!text.contains(u'.'))
        return text;
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u'0')
        --end;
    if (end > 0 && text[end - 1] == u'.')
        --end;
    QString r = text.left(end);
    if (r == u"-0")
        return QStringLiteral("0");
    return r;
}

// Reads 16 bytes from b and prints 38 upper-case characters with braces. Each -1 in order marks a
// dash.
QString GuidText(const unsigned char *b)
{
    static const char hex[] = "0123456789ABCDEF";
    // Byte order of the text: first three groups little-endian.
    static const int order[] = {3,  2, 1, 0,  -1, 5,  4,  -1, 7,  6,
                                -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
    QString s;
    s.reserve(38);
    s.append(u'{');
    for (int k : order) {
        if (k < 0) {
            s.append(u'-');
            continue;
        }
        s.append(QLatin1Char(hex[b[k] >> 4]));
        s.append(QLatin1Char(hex[b[k] & 15]));
    }
    s.append(u'}');
    return s;
}

// Braces are optional and hex digits may be either case. Bytes go to the positions GuidText reads,
// so the two round-trip. The 36-character check keeps i in range, since order consumes exactly 36
// characters. b may be partly written on failure.
bool GuidBytes(QStringView text, unsigned char *b)
{
    QStringView s = text.trimmed();
    if (s.size() == 38 && s.front() == u'{' && s.back() == u'}')
        s = s.mid(1, 36);
    if (s.size() != 36)
        return false;
    static const int order[] = {3,  2, 1, 0,  -1, 5,  4,  -1, 7,  6,
                                -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
    qsizetype i = 0;
    for (int k : order) {
        if (k < 0) {
            if (s[i++] != u'-')
                return false;
            continue;
        }
        int v = 0;
        for (int n = 0; n < 2; ++n) {
            const char16_t c = s[i++].unicode();
            int d = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                             : -1;
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        b[k] = static_cast<unsigned char>(v);
    }
    return true;
}

} // namespace qel::ado
