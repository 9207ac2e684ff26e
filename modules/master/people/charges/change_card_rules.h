#pragma once
// The card replacement's save without widgets: the value TfChangeCard reads from its
// controls and the server, the checks that need no server, what moves from the old card to
// the new one, and the statement list of its one transaction (the visit card and record
// book charge rows are added by the window, which reads their prices).

#include "platform/vcl/currency.h"

#include <QString>
#include <functional>
#include <optional>

class TStringList;
class TqelParam;

namespace qel::people
{

// Cash, gift and points of a patient or of a card row.
struct TCardBalances {
    Currency cash, gift, points;
};

struct TCardChange {
    QString patientId, oldCard, newCard, memo, opterId, serverTime;
    // The card switch template for an old number without a card row (state "0"); empty when
    // the old number has its row or there is none.
    QString oldRowSwitchSql;
    QString switchSql; // the card switch itself (state "1" made card, "2" new number)
    TCardBalances moves;
    QString typeId;            // the patient's type, for the points journal
    Currency madeGift;         // the gift a made new card carries
    bool takeMadeGift = false; // a patient without a card takes that gift (asked)
};

// A refusal of the typed value: on the new number or on the reason.
struct TCardChangeRefusal {
    bool onMemo = false;
    QString mark, hint;
};
std::optional<TCardChangeRefusal> CardChangeChecks(const TCardChange &c);

// What moves: the patient's balances, or for a card row of class "1" its cash and gift, and
// for a card row of any class but "0" its points. cardClass empty: no card row.
TCardBalances CardChangeMoves(const TCardBalances &patient, const QString &cardClass,
                              const Currency &cardCash, const Currency &cardAmount,
                              const Currency &cardPoints);

// The card switch template ("ChangeCard" "SQL") filled for the change in state; empty with
// the template's reason in error when it cannot be filled.
QString CardSwitchSql(TqelParam *session, const TCardChange &c, const char *state, QString *error);

// In order: the old number's card row, the member-card guards of both numbers, the switch,
// the replacement row, the points journal, the cash and gift transfers, the made card's gift.
// nextKey gives the rows' ids.
TStringList CardChangeStatements(const TCardChange &c, const std::function<qint64()> &nextKey);

} // namespace qel::people
