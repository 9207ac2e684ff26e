#include "platform/sqldialect/sql_datetime.h"

#include <QRegularExpression>
#include <cmath>

namespace qel::sqldialect
{

namespace
{

const QDate kDelphiEpoch(1899, 12, 30);

} // namespace

QString toDbDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    // The date-time type counts in 1/300 s: milliseconds end in 0, 3 or 7, and .999
    // is the next second.
    const int ms = dt.time().msec();
    const int ticks = (ms * 3 + 5) / 10;
    const QDateTime r = dt.addMSecs((ticks * 10 + 1) / 3 - ms);
    return r.toString(r.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseDbDateTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})(?:([-/.])(\d{1,2})\2(\d{1,2})|(\d{2})(\d{2})))"
        R"((?:(?:\s+|T)(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3})\d*)?)?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const int y = m.captured(1).toInt();
    const bool sep = !m.captured(2).isEmpty();
    const int mo = (sep ? m.captured(3) : m.captured(5)).toInt();
    const int d = (sep ? m.captured(4) : m.captured(6)).toInt();
    const QDate date(y, mo, d);
    if (!date.isValid())
        return {};
    int h = 0, mi = 0, s = 0, ms = 0;
    if (!m.captured(7).isEmpty()) {
        h = m.captured(7).toInt();
        mi = m.captured(8).toInt();
        s = m.captured(9).isEmpty() ? 0 : m.captured(9).toInt();
        QString frac = m.captured(10);
        if (!frac.isEmpty())
            ms = frac.leftJustified(3, QLatin1Char('0')).toInt();
    }
    const QTime time(h, mi, s, ms);
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

QString normalizeDbDateTime(const QString &text)
{
    return toDbDateTime(parseDbDateTime(text));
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
    return toDbDateTime(QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms))));
}

bool fromDbDateTime(const QString &text, double &tdatetime)
{
    const QDateTime dt = parseDbDateTime(text);
    if (!dt.isValid())
        return false;
    const double days = double(kDelphiEpoch.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    tdatetime = days >= 0 ? days + frac : days - frac;
    return true;
}

} // namespace qel::sqldialect
