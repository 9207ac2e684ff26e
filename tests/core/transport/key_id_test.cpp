#include "core/transport/key_id.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace
{

QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// A clock that the test moves by hand.
struct FakeClock {
    QDateTime now = at(2026, 12, 13, 8, 59, 59, 998);
    std::function<QDateTime()> fn()
    {
        return [this] { return now; };
    }
};

} // namespace

TEST(KeyID, FieldsRoundTripForEveryServer)
{
    const QDateTime t = at(2026, 12, 31, 23, 59, 58, 999);
    for (int server = 0; server < 8; ++server) {
        const qint64 key = ComposeClientKeyID(1023, 255, t, server);
        const TKeyIDFields f = DecomposeKeyID(key);
        EXPECT_EQ(f.serverNo, server);
        EXPECT_EQ(f.sequence, 1023);
        EXPECT_EQ(f.clientNo, 255);
        EXPECT_EQ(f.msec, 999);
        EXPECT_EQ(f.second, 58);
        EXPECT_EQ(f.minute, 59);
        EXPECT_EQ(f.hour, 23);
        EXPECT_EQ(f.day, 31);
        EXPECT_EQ(f.month, 12);
        EXPECT_EQ(f.year, 26);
        // Servers with bit 2 set stay negative; the low 61 bits are the same as server 0's.
        EXPECT_EQ(key < 0, (server & 4) != 0) << server;
        EXPECT_EQ(key & ((qint64(1) << 61) - 1), ComposeClientKeyID(1023, 255, t, 0)) << server;
    }
    // The stored layout: one example written out.
    EXPECT_EQ(ComposeClientKeyID(5, 3, at(2001, 2, 3, 4, 5, 6, 7), 1),
              (qint64(1) << 61) | (qint64(1) << 54) | (qint64(2) << 50) | (qint64(3) << 45) |
                  (qint64(4) << 40) | (qint64(5) << 34) | (qint64(6) << 28) | (qint64(7) << 18) |
                  (qint64(3) << 10) | 5);
}

TEST(KeyID, MillionKeysAcrossServersAndClientsAreUniqueAndInTimeOrder)
{
    // 8 servers x 5 clients, each generator issuing 25,000 keys while its clock moves on
    // by 0 or 1 ms per key (so most milliseconds hold many keys, some more than 1024).
    std::vector<qint64> all;
    all.reserve(1'000'000);
    const int clients[] = {0, 1, 2, 127, 255};
    for (int server = 0; server < 8; ++server) {
        for (int client : clients) {
            FakeClock clock;
            TKeyIDGenerator gen(clock.fn());
            qint64 previous = 0;
            for (int i = 0; i < 25'000; ++i) {
                if (i % 1500 == 0)
                    clock.now = clock.now.addMSecs(1);
                const qint64 key = gen.next(server, client);
                if (i > 0) {
                    ASSERT_GT(key, previous) << "server " << server << " client " << client;
                }
                previous = key;
                all.push_back(key);
            }
        }
    }
    std::sort(all.begin(), all.end());
    const auto dup = std::adjacent_find(all.begin(), all.end());
    EXPECT_EQ(dup, all.end()) << "duplicate key " << (dup == all.end() ? 0 : *dup);
}

TEST(KeyID, SameMillisecondDiffersBySequenceAndOverflowBorrowsNextMillisecond)
{
    FakeClock clock;
    TKeyIDGenerator gen(clock.fn());
    const qint64 first = gen.next(0, 7);
    const qint64 second = gen.next(0, 7);
    EXPECT_EQ(DecomposeKeyID(first).sequence, 0);
    EXPECT_EQ(DecomposeKeyID(second).sequence, 1);
    for (int i = 2; i < 1024; ++i)
        gen.next(0, 7);
    // The 1025th key in one millisecond must not repeat the first.
    const TKeyIDFields f = DecomposeKeyID(gen.next(0, 7));
    EXPECT_EQ(f.sequence, 0);
    EXPECT_EQ(f.msec, 999); // 998 borrowed on to 999
}

TEST(KeyID, ClockSteppingBackKeepsOrder)
{
    FakeClock clock;
    TKeyIDGenerator gen(clock.fn());
    const qint64 a = gen.next(2, 9);
    clock.now = clock.now.addSecs(-3600); // daylight saving ends, or the offset is corrected
    const qint64 b = gen.next(2, 9);
    EXPECT_GT(b, a);
    clock.now = clock.now.addSecs(7200);
    const qint64 c = gen.next(2, 9);
    EXPECT_GT(c, b);
    EXPECT_EQ(DecomposeKeyID(c).sequence, 0);
}
