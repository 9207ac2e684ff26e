#pragma once
// Where a member's money and points live, read in one place for every unit that checks
// or moves a member balance:
//   money (cash, gift): the card row for card class "1" (cashmt; gift = amount - cashmt),
//     else the patient row (cliamt, disamt), also for a patient without a card;
//   points: the patient row for card class "0" (visit card) and without a card, else the
//     card row (score).
// The card is the one whose number is given, else the patient's own (t_cli_patient.cardno);
// the patient is the one given, else the card's holder (T_Bas_Card.patientid).

#include "platform/vcl/currency.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace qel::appserver
{

class SqlSession;
struct ResultSet;

// A money or decimal cell of a query's row: currency columns carry ten-thousandths, other
// columns text or numbers; 0 for null or a text that is no number.
Currency MemberMoneyCell(const ResultSet &rs, const std::vector<QVariant> &row, int col);

struct MemberBalance {
    QString patientId; // empty when no patient row was found
    QString cardNo;    // empty without a card row
    QString cardClass; // CardClassID of the card row
    qint64 cardRowId = 0; // T_Bas_Card.id of the card row, 0 without one
    QString typeId;    // member type and level of the patient (else of the card)
    bool moneyOnCard = false;
    bool pointsOnCard = false;
    Currency cash;
    Currency gift;
    Currency points;
};

// Reads a member's balance inside the session's transaction. Nothing (and *error) when
// neither a patient nor a card is found or a query fails.
std::optional<MemberBalance> ReadMemberBalance(SqlSession &session, const QString &patientId,
                                               const QString &cardNo, QString *error);

} // namespace qel::appserver
