#include "platform/vcl/date_time.h"

#include <QMutex>
#include <atomic>
#include <cmath>

namespace {

constexpr qint64 JulianDayOfZero = 2415019;  // 1899-12-30
constexpr qint64 MSecsPerDayI = 86400000;

QMutex g_sourceLock;
std::function<QDateTime()> g_nowSource;
std::atomic<bool> g_hasNowSource{false};
std::atomic<qint64> g_offsetMs{0};

// Splits into whole days and milliseconds of the day, rounding to the millisecond.
void split(TDateTime dt, qint64 &days, qint64 &ms)
{
    if (dt >= 0) {
        qint64 total = std::llround(dt * MSecsPerDay);
        days = total / MSecsPerDayI;
        ms = total % MSecsPerDayI;
    } else {
        // Before 1899-12-30 the time is a positive fraction after a negative day count.
        double whole = std::trunc(dt);
        days = static_cast<qint64>(whole);
        ms = std::llround(std::fabs(dt - whole) * MSecsPerDay);
        if (ms >= MSecsPerDayI) {
            // The time rounded up to midnight: the next day, which is towards zero here.
            ms -= MSecsPerDayI;
            days += 1;
        }
    }
}

TDateTime combine(qint64 days, qint64 ms)
{
    double t = static_cast<double>(ms) / MSecsPerDay;
    return days >= 0 ? static_cast<double>(days) + t : static_cast<double>(days) - t;
}

// The instant as ms from 1899-12-30 00:00, for negative dates too (their time of day
// runs forward from the start of their day).
qint64 linearMs(TDateTime dt)
{
    qint64 days, ms;
    split(dt, days, ms);
    return days * MSecsPerDayI + ms;
}

}  // namespace

bool IsLeapYear(int y)
{
    return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0);
}

int DaysInAMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

bool TryEncodeDate(int y, int m, int d, TDateTime &out)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInAMonth(y, m))
        return false;
    out = static_cast<double>(QDate(y, m, d).toJulianDay() - JulianDayOfZero);
    return true;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime &out)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return false;
    out = (((h * 60.0 + n) * 60.0 + s) * 1000.0 + ms) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int y, int m, int d)
{
    TDateTime r = 0;
    return TryEncodeDate(y, m, d, r) ? r : 0;
}

TDateTime EncodeTime(int h, int n, int s, int ms)
{
    TDateTime r = 0;
    return TryEncodeTime(h, n, s, ms, r) ? r : 0;
}

TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms)
{
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(y, m, d, date) || !TryEncodeTime(h, n, s, ms, time))
        return 0;
    return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime dt, int &y, int &m, int &d)
{
    qint64 days, ms;
    split(dt, days, ms);
    if (days >= -693593) {
        // From 0001-01-01 on, the proleptic Gregorian date by arithmetic (civil from days,
        // counted from 0000-03-01) instead of through the calendar classes.
        const qint64 z = days + 693594 + 305;
        const qint64 era = z / 146097;
        const qint64 doe = z - era * 146097;
        const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const qint64 mp = (5 * doy + 2) / 153;
        d = int(doy - (153 * mp + 2) / 5 + 1);
        m = int(mp < 10 ? mp + 3 : mp - 9);
        y = int(yoe + era * 400 + (m <= 2));
        return;
    }
    QDate date = QDate::fromJulianDay(days + JulianDayOfZero);
    y = date.year();
    m = date.month();
    d = date.day();
}

void DecodeTime(TDateTime dt, int &h, int &n, int &s, int &ms)
{
    qint64 days, t;
    split(dt, days, t);
    h = static_cast<int>(t / 3600000);
    n = static_cast<int>(t / 60000 % 60);
    s = static_cast<int>(t / 1000 % 60);
    ms = static_cast<int>(t % 1000);
}

int DayOfWeek(TDateTime dt)
{
    qint64 days, ms;
    split(dt, days, ms);
    return QDate::fromJulianDay(days + JulianDayOfZero).dayOfWeek() % 7 + 1;
}

TDateTime DateOf(TDateTime dt)
{
    qint64 days, ms;
    split(dt, days, ms);
    return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime dt)
{
    qint64 days, ms;
    split(dt, days, ms);
    return static_cast<double>(ms) / MSecsPerDay;
}

TDateTime IncDay(TDateTime dt, int n)
{
    qint64 days, ms;
    split(dt, days, ms);
    return combine(days + n, ms);
}

TDateTime IncMonth(TDateTime dt, int months)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    qint64 total = static_cast<qint64>(y) * 12 + (m - 1) + months;
    int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
    int nd = std::min(d, DaysInAMonth(ny, nm));
    qint64 days, ms;
    split(dt, days, ms);
    TDateTime date = EncodeDate(ny, nm, nd);
    return combine(static_cast<qint64>(date), ms);
}

TDateTime IncMilliSecond(TDateTime dt, qint64 msecs)
{
    const qint64 linear = linearMs(dt) + msecs;
    qint64 nd = linear >= 0 ? linear / MSecsPerDayI
                            : -((-linear + MSecsPerDayI - 1) / MSecsPerDayI);
    return combine(nd, linear - nd * MSecsPerDayI);
}

TDateTime IncSecond(TDateTime dt, qint64 seconds)
{
    return IncMilliSecond(dt, seconds * 1000);
}

qint64 MilliSecondsBetween(TDateTime a, TDateTime b)
{
    return std::llabs(linearMs(a) - linearMs(b));
}

qint64 SecondsBetween(TDateTime a, TDateTime b)
{
    return MilliSecondsBetween(a, b) / 1000;
}

int DaysBetween(TDateTime a, TDateTime b)
{
    return static_cast<int>(MilliSecondsBetween(a, b) / MSecsPerDayI);
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    qint64 days, ms;
    split(dt, days, ms);
    return QDateTime(QDate::fromJulianDay(days + JulianDayOfZero),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime QDateTimeToDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    qint64 days = dt.date().toJulianDay() - JulianDayOfZero;
    return combine(days, dt.time().msecsSinceStartOfDay());
}

QDateTime NowQ()
{
    QDateTime base;
    {
        QMutexLocker lock(&g_sourceLock);
        base = g_nowSource ? g_nowSource() : QDateTime::currentDateTime();
    }
    return base.addMSecs(g_offsetMs.load());
}

namespace
{

// The machine's offset from UTC, looked up once a minute per thread: a local-time lookup
// reads the zone file's state each time, and offsets change on whole minutes only.
qint64 localOffsetMs(qint64 utcMs)
{
    thread_local qint64 from = 1, until = 0, offset = 0;
    if (utcMs < from || utcMs >= until) {
        offset = qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
        from = utcMs - ((utcMs % 60000) + 60000) % 60000;
        until = from + 60000;
    }
    return offset;
}

} // namespace

TDateTime Now()
{
    if (!NowFromSystemClock())
        return QDateTimeToDateTime(NowQ());
    const qint64 instant = QDateTime::currentMSecsSinceEpoch() + g_offsetMs.load();
    const qint64 local = instant + localOffsetMs(instant);
    // 1970-01-01 is day 25569.
    const qint64 dayMs = ((local % MSecsPerDayI) + MSecsPerDayI) % MSecsPerDayI;
    return combine((local - dayMs) / MSecsPerDayI + 25569, dayMs);
}

TDateTime Date()
{
    return DateOf(Now());
}

TDateTime Time()
{
    return TimeOf(Now());
}

void SetNowSource(std::function<QDateTime()> source)
{
    QMutexLocker lock(&g_sourceLock);
    g_nowSource = std::move(source);
    g_hasNowSource.store(bool(g_nowSource));
}

bool NowFromSystemClock()
{
    return !g_hasNowSource.load(std::memory_order_relaxed);
}

void SetClockOffsetMs(qint64 offsetMs)
{
    g_offsetMs.store(offsetMs);
}

qint64 ClockOffsetMs()
{
    return g_offsetMs.load();
}

namespace {

// Reads 1 to maxDigits decimal digits at pos.
bool readNumber(const QString &s, int &pos, int maxDigits, int &value)
{
    int start = pos;
    value = 0;
    while (pos < s.size() && pos - start < maxDigits && s[pos].isDigit() && s[pos].unicode() < 128) {
        value = value * 10 + (s[pos].unicode() - '0');
        ++pos;
    }
    return pos > start;
}

bool parseTime(const QString &s, int &pos, TDateTime &out)
{
    int h, n, sec = 0, ms = 0;
    if (!readNumber(s, pos, 2, h) || pos >= s.size() || s[pos] != QLatin1Char(':'))
        return false;
    ++pos;
    if (!readNumber(s, pos, 2, n))
        return false;
    if (pos < s.size() && s[pos] == QLatin1Char(':')) {
        ++pos;
        if (!readNumber(s, pos, 2, sec))
            return false;
        if (pos < s.size() && s[pos] == QLatin1Char('.')) {
            ++pos;
            int start = pos;
            if (!readNumber(s, pos, 3, ms))
                return false;
            for (int k = pos - start; k < 3; ++k)
                ms *= 10;
            while (pos < s.size() && s[pos].isDigit())
                ++pos;  // finer fractions are dropped
        }
    }
    return TryEncodeTime(h, n, sec, ms, out);
}

}  // namespace

bool TryStrToDateTime(const QString &input, TDateTime &out)
{
    QString s = input.trimmed();
    if (s.isEmpty())
        return false;
    int pos = 0;
    TDateTime time = 0;
    if (s.indexOf(QLatin1Char(':')) >= 0 && s.indexOf(QLatin1Char('-')) < 0 &&
        s.indexOf(QLatin1Char('/')) < 0) {
        if (!parseTime(s, pos, time) || pos != s.size())
            return false;
        out = time;
        return true;
    }
    int y, m, d;
    if (!readNumber(s, pos, 4, y) || pos - 0 != 4 || pos >= s.size())
        return false;
    QChar sep = s[pos];
    if (sep != QLatin1Char('-') && sep != QLatin1Char('/'))
        return false;
    ++pos;
    if (!readNumber(s, pos, 2, m) || pos >= s.size() || s[pos] != sep)
        return false;
    ++pos;
    if (!readNumber(s, pos, 2, d))
        return false;
    TDateTime date = 0;
    if (!TryEncodeDate(y, m, d, date))
        return false;
    if (pos < s.size()) {
        if (s[pos] != QLatin1Char(' ') && s[pos] != QLatin1Char('T'))
            return false;
        while (pos < s.size() && (s[pos] == QLatin1Char(' ') || s[pos] == QLatin1Char('T')))
            ++pos;
        if (!parseTime(s, pos, time) || pos != s.size())
            return false;
    }
    // Before 1899-12-30 the time is a positive fraction after a negative day count.
    out = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime StrToDateTimeDef(const QString &text, TDateTime def)
{
    TDateTime r;
    return TryStrToDateTime(text, r) ? r : def;
}

QString DateTimeToStr(TDateTime dt)
{
    int y, m, d, h, n, s, ms;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, n, s, ms);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
}

QString DateToStr(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return QString::asprintf("%04d-%02d-%02d", y, m, d);
}
