#include "platform/sqldialect/sql_datetime.h"

#include <cmath>

namespace qel::sqldialect
{

namespace
{

const QDate kDelphiEpoch(1899, 12, 30);

// The parts of an accepted date text.
struct DateTimeParts {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
};

constexpr bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days from 1899-12-30 to the proleptic Gregorian date.
qint64 daysFromEpoch(int y, int mo, int d)
{
    // Days from civil (Hinnant), counted from 1970-01-01, which is 25569 days after the epoch.
    y -= mo <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

// The date and time of an accepted date text (UTF-16 or UTF-8), read by hand: the server
// reads every date value of every result through here.
template <typename Ch> bool dateTimeParts(const Ch *p, qsizetype n, DateTimeParts &out)
{
    // The stored form itself, "yyyy-MM-dd HH:mm:ss[.zzz]", as nearly every value is.
    if (n == 19 || n == 23) {
        static constexpr char kForm[] = "0000-00-00 00:00:00.000";
        int v[7] = {};
        int field = 0;
        bool stored = true;
        for (qsizetype k = 0; k < n && stored; ++k) {
            const unsigned u = unsigned(p[k]);
            if (kForm[k] == '0') {
                stored = u - '0' < 10u;
                v[field] = v[field] * 10 + int(u - '0');
            } else {
                stored = u == unsigned(kForm[k]);
                ++field;
            }
        }
        if (stored) {
            static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            const DateTimeParts t{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
            if (t.y < 1 || t.mo < 1 || t.mo > 12 || t.d < 1 ||
                t.d > kDays[t.mo - 1] + (t.mo == 2 && isLeap(t.y)) || t.h > 23 || t.mi > 59 ||
                t.s > 59)
                return false;
            out = t;
            return true;
        }
    }
    qsizetype i = 0;
    // ASCII blanks, as \s reads them.
    const auto blank = [p](qsizetype k) {
        const unsigned u = unsigned(p[k]);
        return u == ' ' || (u >= '\t' && u <= '\r');
    };
    const auto digit = [p, n](qsizetype k) { return k < n && unsigned(p[k]) - '0' < 10u; };
    // Up to `most` digits, at least one; -1 when there is none.
    const auto number = [&](int most) {
        if (!digit(i))
            return -1;
        int v = 0;
        for (int k = 0; k < most && digit(i); ++k)
            v = v * 10 + int(unsigned(p[i++]) - '0');
        return v;
    };
    while (i < n && blank(i))
        ++i;
    for (int k = 0; k < 4; ++k)
        if (!digit(i + k))
            return false;
    DateTimeParts t;
    t.y = number(4);
    const unsigned sep = i < n ? unsigned(p[i]) : 0;
    if (sep == '-' || sep == '/' || sep == '.') {
        ++i;
        t.mo = number(2);
        if (t.mo < 0 || i >= n || unsigned(p[i]) != sep)
            return false;
        ++i;
        t.d = number(2);
        if (t.d < 0)
            return false;
    } else {
        if (!digit(i) || !digit(i + 1) || !digit(i + 2) || !digit(i + 3))
            return false;
        t.mo = number(2);
        t.d = number(2);
    }
    // The time: blanks or one "T", then h:m[:s[.f]]; a date alone may end in blanks.
    qsizetype at = i;
    if (at < n && unsigned(p[at]) == 'T') {
        ++at;
    } else {
        while (at < n && blank(at))
            ++at;
    }
    if (at > i && digit(at)) {
        i = at;
        t.h = number(2);
        if (i >= n || unsigned(p[i]) != ':')
            return false;
        ++i;
        t.mi = number(2);
        if (t.mi < 0)
            return false;
        if (i < n && unsigned(p[i]) == ':') {
            ++i;
            t.s = number(2);
            if (t.s < 0)
                return false;
            if (i < n && unsigned(p[i]) == '.') {
                ++i;
                if (!digit(i))
                    return false;
                for (int k = 0; k < 3; ++k)
                    t.ms = t.ms * 10 + (digit(i) ? int(unsigned(p[i++]) - '0') : 0);
                while (digit(i))
                    ++i;
            }
        }
    }
    while (i < n && blank(i))
        ++i;
    if (i != n)
        return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.y < 1 || t.mo < 1 || t.mo > 12 || t.d < 1 ||
        t.d > kDays[t.mo - 1] + (t.mo == 2 && isLeap(t.y)) || t.h > 23 || t.mi > 59 || t.s > 59)
        return false;
    out = t;
    return true;
}

bool dateTimeParts(QStringView text, QDate &date, QTime &time)
{
    DateTimeParts t;
    if (!dateTimeParts(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), t))
        return false;
    date = QDate(t.y, t.mo, t.d);
    time = QTime(t.h, t.mi, t.s, t.ms);
    return true;
}

double toTDateTime(const DateTimeParts &t)
{
    const double days = double(daysFromEpoch(t.y, t.mo, t.d));
    const double frac = ((t.h * 60 + t.mi) * 60 + t.s) * 1000.0 + t.ms;
    return days >= 0 ? days + frac / 86400000.0 : days - frac / 86400000.0;
}

QString storedText(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    // The date-time type counts in 1/300 s: milliseconds end in 0, 3 or 7, and .999
    // is the next second.
    const int ms = time.msec();
    const int ticks = (ms * 3 + 5) / 10;
    int dayMs = time.msecsSinceStartOfDay() + (ticks * 10 + 1) / 3 - ms;
    if (dayMs >= 86400000) {
        dayMs -= 86400000;
        date = date.addDays(1);
    }
    const QTime t = QTime::fromMSecsSinceStartOfDay(dayMs);
    char16_t buf[32];
    int k = 0;
    auto put = [&](int v, int width) {
        char16_t digits[12];
        int m = 0;
        do {
            digits[m++] = char16_t('0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (; m < width; --width)
            buf[k++] = u'0';
        while (m > 0)
            buf[k++] = digits[--m];
    };
    put(date.year(), 4);
    buf[k++] = u'-';
    put(date.month(), 2);
    buf[k++] = u'-';
    put(date.day(), 2);
    buf[k++] = u' ';
    put(t.hour(), 2);
    buf[k++] = u':';
    put(t.minute(), 2);
    buf[k++] = u':';
    put(t.second(), 2);
    if (t.msec()) {
        buf[k++] = u'.';
        put(t.msec(), 3);
    }
    return QString(reinterpret_cast<const QChar *>(buf), k);
}

} // namespace

QString toDbDateTime(const QDateTime &dt)
{
    return dt.isValid() ? storedText(dt.date(), dt.time()) : QString();
}


QDateTime parseDbDateTime(const QString &text)
{
    QDate date;
    QTime time;
    if (!dateTimeParts(text, date, time))
        return {};
    return QDateTime(date, time);
}

QString normalizeDbDateTime(const QString &text)
{
    QDate date;
    QTime time;
    return dateTimeParts(text, date, time) ? storedText(date, time) : QString();
}

QString toDbDateTime(double tdatetime)
{
    if (!std::isfinite(tdatetime))
        return {};
    // Milliseconds since the epoch, rounded; the time part of negative values counts
    // forward from the day's start, as the date-time type defines it.
    double days = std::trunc(tdatetime);
    double frac = std::fabs(tdatetime - days);
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        days += tdatetime < 0 ? -1 : 1;
    }
    const QDate date = kDelphiEpoch.addDays(qint64(days));
    return storedText(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

bool fromDbDateTime(const QString &text, double &tdatetime)
{
    DateTimeParts t;
    if (!dateTimeParts(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), t))
        return false;
    tdatetime = toTDateTime(t);
    return true;
}

bool fromDbDateTime(const char *utf8, qsizetype size, double &tdatetime)
{
    DateTimeParts t;
    if (!dateTimeParts(reinterpret_cast<const unsigned char *>(utf8), size, t))
        return false;
    tdatetime = toTDateTime(t);
    return true;
}

} // namespace qel::sqldialect
