// The demo database's own money, as the server makes it on its first start (every demo file
// applied, no row replaced): every card's cash is its journal, every patient on a card of a
// class other than "1" holds that cash, and every stay's usable deposit is its payments less
// its charges. A demo file that seeds a balance without the rows behind it fails here.

#include "platform/ado/ado_query.h"
#include "tests/support/demo_suite.h"
#include "tests/support/money_invariant.h"
#include "tests/support/stay_balance.h"

namespace
{

class DemoMoney : public qeltest::DemoServerTest
{
protected:
    // The first column of every row of sql.
    QStringList column(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false))
            << client->LastError().toStdString();
        QStringList out;
        if (q.Active())
            for (q.First(); !q.Eof(); q.Next())
                out << q.Fields(0)->AsString().trimmed();
        return out;
    }
};

TEST_F(DemoMoney, EveryCardAndEveryStayAddsUpAsTheDemoShips)
{
    const QStringList cards =
        column(QStringLiteral("select distinct cardno from T_Bas_Card order by cardno"));
    ASSERT_GT(cards.size(), 10);
    QStringList broken;
    for (const QString &card : cards)
        if (const std::string why = qeltest::MoneyInvariantBroken(*client, {card}); !why.empty())
            broken << QString::fromStdString(why);
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();

    const QStringList stays =
        column(QStringLiteral("select id from T_Ihp_Inhospital order by id"));
    ASSERT_GT(stays.size(), 10);
    const auto scalar = [this](const QString &sql) {
        const QStringList values = column(sql);
        return values.isEmpty() ? QString() : values.first();
    };
    for (const QString &stay : stays)
        EXPECT_TRUE(qeltest::StayBalanceHolds(scalar, stay.toLongLong()));
}

} // namespace
