#pragma once
// Member cards as every card and money window sees them: the five card states, the
// transitions between them as data (operation, states it starts from, refusal text), the
// statement of the server's member-card guard that opens every transaction changing a
// card's state or taking money, gift or points off a member balance, and the statements
// that keep a card's balances mirrored on the patient rows carrying its number.
//
// Where the balance lives: cash and gift on the card row for card class "1", else on the
// patient rows (cliamt, disamt); points on the patient row for class "0", else on the card.
// Card numbers and patient ids enter SQL as quoted literals (a number of digits keeps its
// leading zeros); amounts through the money type.

#include "platform/vcl/currency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace qel::people
{

enum TCardState : int {
    csUnissued = 0, // made, or returned
    csIssued = 1,
    csVoid = 2,
    csLost = 3,
    csRecalled = 4,
    csNoCardRow = -1, // a number without a card row (allowed where `from` lists it)
};

// "未发行", "已发行", "作废", "挂失", "回收"; empty for another number.
QString CardStateName(int state);

struct TCardTransition {
    QString op;        // the guard's operation name, e.g. "recall"
    QString name;      // what the card windows call it, e.g. "回收"
    QList<int> from;   // states the card may be in
    int to = csIssued; // state after it
    QString refusal;   // shown when the card is in another state
    bool noCashBalance = false;  // refused while the member holds cash
    bool givesToPatient = false; // refused while another patient carries the number
};

// The table, one row per operation: issue, relate, recall, lose, return, void, restore,
// extend, pay (a payment from the balance, which keeps the card issued), prepay, refund and
// transfer (points or cash moved between two issued cards; the giver's guard asks the amount);
// charge (fee items from the cash balance) and redeem (points), which also serve a number
// without a card row; replace (the old card of a replacement, voided) and renew (its new card).
const std::vector<TCardTransition> &CardTransitions();
const TCardTransition *FindCardTransition(const QString &op);

// Shown while the member holds cash / while another patient carries the number.
QString CashBalanceRefusal();
QString CardTakenRefusal(const QString &cardNo);

// What the guard answers for a card in `state` (-1: no card row): empty when the operation
// may go ahead, else its refusal. cash is the member's cash balance.
QString TransitionRefusal(const QString &op, int state, const Currency &cash,
                          bool otherHolder, const QString &cardNo);

// "exec p_cli_CheckMemberCard '<card>','<patient>','<op>',<cash>,<gift>,<points>": the first
// statement of the transaction. An empty patient id stands for the card's holder.
QString MemberCardGuardStatement(const QString &cardNo, const QString &patientId,
                                 const QString &op, const Currency &cash = Currency(),
                                 const Currency &gift = Currency(),
                                 const Currency &points = Currency());

// ---- the mirror ----
// Issue: the card's gift onto the member who holds it, and its member type.
QString IssueGiftStatement(const QString &cardNo);
// A card payment of cash and gift: the card row and every patient row carrying the number.
// Nothing when both parts are below 0.01.
QStringList CardPaymentStatements(const QString &cardNo, const Currency &cash,
                                  const Currency &gift);
// A prepayment (positive) or refund (negative) of cash and gift: card and member, then the
// points procedure with the patient and the signed amount.
QStringList PrepaymentStatements(const QString &cardNo, const QString &patientId,
                                 const Currency &cash, const Currency &gift);
// Items charged from the balance: the card and every patient row carrying its number (the
// mirror of a shared card) lose the cash.
QStringList BalanceChargeStatements(const QString &cardNo, const QString &patientId,
                                    const Currency &cash);
// Cash moved from the members of one card to those of another.
QStringList BalanceTransferStatements(const QString &fromCard, const QString &toCard,
                                      const Currency &cash);
// A changed card member type copied onto its holder.
QString CardTypeToPatientStatement(const QString &cardNo);

// ---- related rows ----
struct TCardPerson {
    QString patientId;
    QString memo;
};
// The persons of a card replaced together (delete, then the list): one transaction.
QStringList CardPersonsStatements(const QString &cardNo, const QList<TCardPerson> &persons,
                                  const QString &opterId);

struct TPointsMovement {
    QString patientId, cardNo, typeId;
    Currency rate, amount, points;
    QString memo, opterId;
};
QString PointsJournalInsert(const TPointsMovement &m);

} // namespace qel::people
