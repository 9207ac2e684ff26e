#include "core/transport/key_id.h"

#include "platform/vcl/date_time.h"

#include <cstdlib>

namespace
{

constexpr int SeqShift = 0, ClientShift = 10, MsecShift = 18, SecondShift = 28, MinuteShift = 34,
              HourShift = 40, DayShift = 45, MonthShift = 50, YearShift = 54, ServerShift = 61;

quint64 field(quint64 value, int bits, int shift)
{
    return (value & ((quint64(1) << bits) - 1)) << shift;
}

int bitsAt(quint64 key, int bits, int shift)
{
    return static_cast<int>((key >> shift) & ((quint64(1) << bits) - 1));
}

constexpr qint64 MsPerDay = 86400000;

// Wall-clock fields as a count of ms (days since the Julian epoch), so that comparisons
// follow the fields of the key. Plain arithmetic: keys are drawn under a lock.
qint64 wallMs(const QDateTime &time)
{
    return time.date().toJulianDay() * MsPerDay + time.time().msecsSinceStartOfDay();
}

qint64 compose(int sequence, int clientNo, const QDate &d, const QTime &t, int serverNo)
{
    const auto year = static_cast<quint64>(std::abs(d.year() - 2000) % 100);
    const quint64 key = field(static_cast<quint64>(sequence), 10, SeqShift) |
                        field(static_cast<quint64>(clientNo), 8, ClientShift) |
                        field(static_cast<quint64>(t.msec()), 10, MsecShift) |
                        field(static_cast<quint64>(t.second()), 6, SecondShift) |
                        field(static_cast<quint64>(t.minute()), 6, MinuteShift) |
                        field(static_cast<quint64>(t.hour()), 5, HourShift) |
                        field(static_cast<quint64>(d.day()), 5, DayShift) |
                        field(static_cast<quint64>(d.month()), 4, MonthShift) |
                        field(year, 7, YearShift) |
                        field(static_cast<quint64>(serverNo), 3, ServerShift);
    return static_cast<qint64>(key);
}

} // namespace

qint64 ComposeClientKeyID(int sequence, int clientNo, const QDateTime &time, int serverNo)
{
    return compose(sequence, clientNo, time.date(), time.time(), serverNo);
}

TKeyIDFields DecomposeKeyID(qint64 key)
{
    const auto k = static_cast<quint64>(key);
    TKeyIDFields f;
    f.sequence = bitsAt(k, 10, SeqShift);
    f.clientNo = bitsAt(k, 8, ClientShift);
    f.msec = bitsAt(k, 10, MsecShift);
    f.second = bitsAt(k, 6, SecondShift);
    f.minute = bitsAt(k, 6, MinuteShift);
    f.hour = bitsAt(k, 5, HourShift);
    f.day = bitsAt(k, 5, DayShift);
    f.month = bitsAt(k, 4, MonthShift);
    f.year = bitsAt(k, 7, YearShift);
    f.serverNo = bitsAt(k, 3, ServerShift);
    return f;
}

TKeyIDGenerator::TKeyIDGenerator(std::function<QDateTime()> clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return NowQ(); };
}

qint64 TKeyIDGenerator::next(int serverNo, int clientNo)
{
    const qint64 clockMs = wallMs(m_clock());
    QMutexLocker lock(&m_lock);
    qint64 now = clockMs;
    if (now <= m_lastWallMs) {
        now = m_lastWallMs;
        if (++m_sequence >= KeyIDSequenceSize) {
            ++now;
            m_sequence = 0;
        }
    } else {
        m_sequence = 0;
    }
    m_lastWallMs = now;
    return compose(m_sequence, clientNo, QDate::fromJulianDay(now / MsPerDay),
                   QTime::fromMSecsSinceStartOfDay(static_cast<int>(now % MsPerDay)), serverNo);
}

TKeyIDGenerator &ProcessKeyIDGenerator()
{
    static TKeyIDGenerator generator;
    return generator;
}
