// The cashier settlement guard p_cli_CheckJz on the demo database's settlements: the rows of
// a kind carrying a settlement id (settling) and the payer's latest settlement of a kind
// (reversing), and what it makes of arguments that are no ids.
#include "peers/appserver/demo_loader.h"
#include "peers/appserver/procedures/server_procedures.h"
#include "peers/appserver/sql_engine.h"
#include "tests/peers/appserver/demo_engine.h"
#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace qel::appserver;

namespace
{
struct CliCheckJzDemo : DemoEngine {
    CliCheckJzDemo() : DemoEngine(QStringLiteral("cli_check_jz.sqlite")) {}
};
} // namespace

TEST(CliCheckJz, CountsTheKindsStampedRowsAndFindsThePayersLatestSettlement)
{
    CliCheckJzDemo d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    const QString changed = QStringLiteral("结账数据已变化，请重新计算");
    const QString notLatest = QStringLiteral("请选择最后一次结账单进行反结账！");
    // The demo's clerk (2) settled two receipts (1325901), one deposit (1325902) and one
    // member payment (1325903) on the first day.
    const struct {
        const char *call;
        QString refusal; // empty: passes
    } cases[] = {
        {"exec p_cli_CheckJz 1325901, 1, 2", QString()},
        {"exec p_cli_CheckJz 1325901, 1, 3", changed},
        {"exec p_cli_CheckJz 1325901, 1, 1", changed},
        {"exec p_cli_CheckJz 1325902, 2, 1", QString()},
        {"exec p_cli_CheckJz 1325902, 3, 1", changed},
        {"exec p_cli_CheckJz 1325903, 3, 1", QString()},
        {"exec p_cli_CheckJz 1325901, 1, 0", changed},
        {"exec p_cli_CheckJz 1325901, 4, 2", changed},
        {"exec p_cli_CheckJz '1325901 or 1=1', 1, 2", changed},
        {"exec p_cli_CheckJz 1325901, 1, 0, 1", QString()},
        {"exec p_cli_CheckJz 1325902, 2, 0, 1", QString()},
        {"exec p_cli_CheckJz 1325901, 2, 0, 1", notLatest},
        {"exec p_cli_CheckJz 1329999, 1, 0, 1", notLatest},
        {"exec p_cli_CheckJz '1325901 or 1=1', 1, 0, 1", notLatest},
        {"exec p_cli_CheckJz 1325901, 1, 2, 2", changed},
        // With the payer and the period: no unsettled row of the payer may be left in it
        // (clerk 2 took 60.00 on the second day, still open; clerk 3's rows do not count).
        {"exec p_cli_CheckJz 1325901, 1, 2, 0, 2, '2026-12-13 00:00:00', '2026-12-13 23:59:59'",
         QString()},
        {"exec p_cli_CheckJz 1325901, 1, 2, 0, 2, '2026-12-13 00:00:00', '2026-12-14 23:59:59'",
         changed},
        {"exec p_cli_CheckJz 1325901, 1, 2, 0, 'x', '2026-12-13 00:00:00', '2026-12-13 23:59:59'",
         changed},
        {"exec p_cli_CheckJz 1325901, 1, 2, 0, 2, '', ''", changed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        const SqlOutcome out = d.s->open(QString::fromUtf8(c.call));
        EXPECT_EQ(out.ok, c.refusal.isEmpty()) << out.error.toStdString();
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(out.error.contains(c.refusal)) << out.error.toStdString();
        } else {
            ASSERT_TRUE(out.rows && !out.rows->rows.empty());
            EXPECT_EQ(out.rows->rows.front().at(0).toInt(), 0);
        }
    }

    // A later settlement of the same payer and kind makes the older one unreversible.
    ASSERT_TRUE(
        d.s->run(QStringLiteral(
                     "insert into t_cli_recipe_jz(id, code, type, opterId, payerid, "
                     "jzDateTime) values(1325911, 'MZJZT', 1, 1, 2, '2026-12-14 18:00:00')"))
            .ok);
    const SqlOutcome older = d.s->open(QStringLiteral("exec p_cli_CheckJz 1325901, 1, 0, 1"));
    EXPECT_FALSE(older.ok);
    EXPECT_TRUE(older.error.contains(notLatest)) << older.error.toStdString();
    // Inside a transaction the refusal rolls back what went before it.
    const SqlOutcome inTrans = d.s->exec(
        QStringLiteral("update t_cli_receipt set checkoutid = 0 where checkoutid = 1325901; "
                       "exec p_cli_CheckJz 1325901, 1, 2"));
    EXPECT_FALSE(inTrans.ok);
    EXPECT_TRUE(inTrans.error.contains(changed)) << inTrans.error.toStdString();
    const SqlOutcome kept =
        d.s->open(QStringLiteral("select count(*) from t_cli_receipt where checkoutid = 1325901"));
    ASSERT_TRUE(kept.ok && kept.rows && !kept.rows->rows.empty());
    EXPECT_EQ(kept.rows->rows.front().at(0).toInt(), 2);
}
