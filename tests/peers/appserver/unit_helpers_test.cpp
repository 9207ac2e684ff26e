// The keys the procedure units draw for the rows they insert, beside the clients' keys in the
// same tables: every key distinct, and none in a workstation's range.
#include "peers/appserver/procedures/unit_helpers.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(UnitKeys, DistinctAndNeverAWorkstationsKey)
{
    QSet<qint64> seen;
    // More than one 4 ms slot holds: the counter runs over and the next slot is lent.
    for (int i = 0; i < 1000; ++i) {
        const qint64 key = qel::appserver::unit::NewKey();
        ASSERT_GT(key, 0) << i;
        seen.insert(key);
        // The workstation number of the key: the server numbers its clients from 1.
        ASSERT_EQ((key >> 32) & 0xFF, 0) << i;
    }
    EXPECT_EQ(seen.size(), 1000);
}
