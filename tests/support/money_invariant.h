#pragma once
// The money invariant every test that moves member money checks after each write:
//   - a card's cash (T_Bas_Card.cashmt) equals its journal in t_cli_patient_payment:
//     type 0 adds, type 1 subtracts, type 2 subtracts when paid from the balance
//     (payflag 3); gift rows (payflag 9) stay aside;
//   - for card classes other than "1", every patient row carrying the card number holds
//     that cash as cliamt.
// The demo database's seeded cards hold it as well, on a new database and on an older one
// the server upgrades (DemoMoney and DemoMoneyUpgrade in tests/peers/appserver), so a test
// may check any card, its own or the demo's.

#include "core/transport/tcp_client.h"

#include <QStringList>
#include <string>

namespace qeltest
{

// Empty when the invariant holds for every card given; else the first difference, e.g.
// "card HY3000: cashmt 10 but journal 0".
std::string MoneyInvariantBroken(TkivTCPClient &client, const QStringList &cards);

} // namespace qeltest
