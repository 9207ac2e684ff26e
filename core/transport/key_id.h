#pragma once
// Unique 64-bit keys of the application-server client: a sequence, the client and server
// numbers the server assigned, and the local wall-clock time down to the millisecond.
// Keys are stored in the database, so the bit layout is fixed:
//   bits  0..9  sequence       bits 10..17 client number   bits 18..27 milliseconds
//   bits 28..33 seconds        bits 34..39 minutes         bits 40..44 hours
//   bits 45..49 day of month   bits 50..53 month           bits 54..60 |year - 2000| % 100
//   bits 61..63 server number (lowest three bits)
// Servers 4 to 7 set the top bit and so give negative keys; they are kept negative,
// since any positive form of them would land on keys of servers 0 to 3.

#include <QDateTime>
#include <QMutex>
#include <functional>

constexpr int KeyIDSequenceSize = 1024;

// The client-component key of these fields; time fields are read from the wall-clock date
// and time of `time` as given (no time-zone shift).
qint64 ComposeClientKeyID(int sequence, int clientNo, const QDateTime &time, int serverNo);

struct TKeyIDFields {
    int sequence = 0, clientNo = 0, msec = 0, second = 0, minute = 0, hour = 0, day = 0, month = 0,
        year = 0, serverNo = 0; // year: |year - 2000| % 100
};
TKeyIDFields DecomposeKeyID(qint64 key);

// Issues keys in time order without repeats. Within one millisecond up to 1024 keys
// differ by their sequence; a further key borrows the next millisecond, and a clock that
// steps back (daylight saving, a corrected offset) is held at the last time used.
// Thread-safe: every connection of a process draws from the one generator of
// ProcessKeyIDGenerator, so two connections given the same numbers still never share a
// (time, sequence) pair.
class TKeyIDGenerator
{
public:
    // clock: the local time; empty means the process clock.
    explicit TKeyIDGenerator(std::function<QDateTime()> clock = {});
    TKeyIDGenerator(const TKeyIDGenerator &) = delete;
    TKeyIDGenerator &operator=(const TKeyIDGenerator &) = delete;

    qint64 next(int serverNo, int clientNo);

private:
    QMutex m_lock;
    std::function<QDateTime()> m_clock;
    qint64 m_lastWallMs = -1; // wall-clock fields as ms, of the last key
    int m_sequence = 0;
};

// The generator all connections of this process share.
TKeyIDGenerator &ProcessKeyIDGenerator();
