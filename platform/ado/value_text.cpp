#include "platform/ado/value_text.h"

#include <cmath>

namespace qel::ado {
namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

void civilFromDays(qint64 z, int &y, int &m, int &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<qint64>(yoe) + era * 400 + (m <= 2));
}

const qint64 kOleEpoch = daysFromCivil(1899, 12, 30);

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}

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

bool parseTime(QStringView s, qsizetype &i, DateParts &p)
{
    if (!readInt(s, i, 1, 2, p.hour) || i >= s.size() || s[i] != u':')
        return false;
    ++i;
    if (!readInt(s, i, 1, 2, p.minute))
        return false;
    if (i < s.size() && s[i] == u':') {
        ++i;
        if (!readInt(s, i, 1, 2, p.second))
            return false;
        if (i < s.size() && s[i] == u'.') {
            ++i;
            int frac = 0;
            qsizetype start = i;
            if (!readInt(s, i, 1, 3, frac))
                return false;
            for (qsizetype k = i - start; k < 3; ++k)
                frac *= 10;
            while (i < s.size() && s[i].isDigit())
                ++i;  // digits beyond the millisecond are dropped
            p.msec = frac;
        }
    }
    return true;
}

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

}  // namespace

bool OleDateFromParts(const DateParts &p, double &out)
{
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1
        || p.day > daysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0
        || p.minute > 59 || p.second < 0 || p.second > 59 || p.msec < 0 || p.msec > 999)
        return false;
    const double days = static_cast<double>(daysFromCivil(p.year, p.month, p.day) - kOleEpoch);
    const double time =
        ((p.hour * 3600.0 + p.minute * 60.0 + p.second) * 1000.0 + p.msec) / 86400000.0;
    out = days < 0 ? days - time : days + time;
    return true;
}

bool OleDateToParts(double v, DateParts &p)
{
    p = DateParts();
    // 0001-01-01 and 9999-12-31 in this form.
    if (!std::isfinite(v) || v < -693593.0 || v >= 2958466.0)
        return false;
    double dayPart = std::trunc(v);
    qint64 ms = std::llround(std::fabs(v - dayPart) * 86400000.0);
    qint64 day = static_cast<qint64>(dayPart);
    if (ms >= 86400000) {
        ms -= 86400000;
        day += v < 0 ? -1 : 1;
    }
    civilFromDays(day + kOleEpoch, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return true;
}

bool ParseDateText(QStringView text, double &out)
{
    QStringView s = text.trimmed();
    DateParts p;
    qsizetype i = 0;
    int first = 0;
    if (!readInt(s, i, 1, 4, first))
        return false;
    if (i < s.size() && s[i] == u':') {
        i = 0;
        if (!parseTime(s, i, p) || i != s.size())
            return false;
        return OleDateFromParts(p, out);
    }
    if (i != 4 || i >= s.size() || (s[i] != u'-' && s[i] != u'/'))
        return false;
    const QChar sep = s[i++];
    p.year = first;
    if (!readInt(s, i, 1, 2, p.month) || i >= s.size() || s[i] != sep)
        return false;
    ++i;
    if (!readInt(s, i, 1, 2, p.day))
        return false;
    if (i < s.size()) {
        if (s[i] != u' ' && s[i] != u'T')
            return false;
        while (i < s.size() && (s[i] == u' ' || s[i] == u'T'))
            ++i;
        if (!parseTime(s, i, p) || i != s.size())
            return false;
    }
    return OleDateFromParts(p, out);
}

QString DateText(double v, bool dateOnly, bool timeOnly)
{
    DateParts p;
    OleDateToParts(v, p);
    const QString date = QString::number(p.year).rightJustified(4, u'0') + u'-'
                         + twoDigits(p.month) + u'-' + twoDigits(p.day);
    const QString time =
        twoDigits(p.hour) + u':' + twoDigits(p.minute) + u':' + twoDigits(p.second);
    if (timeOnly)
        return time;
    if (dateOnly || (p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0))
        return date;
    return date + u' ' + time;
}

QString DecimalText(bool negative, UInt128 magnitude, int scale)
{
    char buf[64];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    QString digits;
    digits.reserve(n + 2);
    for (int k = n - 1; k >= 0; --k)
        digits.append(QLatin1Char(buf[k]));
    if (scale < 0) {
        if (digits != u"0")
            digits.append(QString(-scale, u'0'));
    } else if (scale > 0) {
        if (digits.size() <= scale)
            digits.prepend(QString(scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - scale, u'.');
    }
    bool zero = true;
    for (QChar c : digits)
        if (c != u'0' && c != u'.') {
            zero = false;
            break;
        }
    if (negative && !zero)
        digits.prepend(u'-');
    return digits;
}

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
    const int shift = targetScale + exponent - fractionDigits;  // power to apply
    qsizetype keep = digits.size();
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
        if (firstDropped >= 0 && firstDropped < digits.size()
            && digits[firstDropped].digitValue() >= 5) {
            mag += 1;
            if (mag >= limit)
                return false;
        }
    }
    magnitude = mag;
    if (mag == 0)
        negative = false;
    return true;
}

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

QString GuidText(const unsigned char *b)
{
    static const char hex[] = "0123456789ABCDEF";
    // Byte order of the text: first three groups little-endian.
    static const int order[] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1,
                                10, 11, 12, 13, 14, 15};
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

bool GuidBytes(QStringView text, unsigned char *b)
{
    QStringView s = text.trimmed();
    if (s.size() == 38 && s.front() == u'{' && s.back() == u'}')
        s = s.mid(1, 36);
    if (s.size() != 36)
        return false;
    static const int order[] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1,
                                10, 11, 12, 13, 14, 15};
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

}  // namespace qel::ado
