#pragma once
// The statements of one member prepayment or refund, built apart from the dialog so each
// rule can be read and tested alone.
//
// Amounts come from the dialog's boxes as typed: ParsePrepayAmount takes digits with at
// most two decimals and nothing else, and the statements carry the amounts only in
// canonical form ("100.00"), the one composed text in the "isnull(column,0)+..." balance
// expressions. Card numbers enter as quoted literals, patient ids and member types parsed.
//
// Every list opens with the member-card guard (p_cli_CheckMemberCard, "prepay" or
// "refund"), so a card voided, lost or recalled since the dialog opened, or a balance that
// no longer covers a refund, refuses the whole transaction; a card this save creates is
// inserted first and guarded right after. Class and making group are written only on a
// card this save creates.

#include "platform/vcl/currency.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace qel::people
{

// Empty text is 0; else up to seven whole digits and at most two decimals, no sign, no
// exponent. False for anything else.
bool ParsePrepayAmount(const QString &text, Currency &out);

struct TPrepayInput {
    bool refund = false;
    QString cardNo;        // trimmed
    QString cardClass;     // "0" for a card this save creates
    QString patientId;     // the member; must be a whole number
    QString payer;         // class "1": the person handling it (empty: the member)
    QString typeId;        // member type level id (classes other than "1")
    QString payFlag;       // payment method code of the cash row
    QString memo;          // payment note of the cash row
    QString opterId;
    QString serverTime;    // "yyyy-MM-dd HH:mm:ss"
    Currency cash, gift;   // as typed, not negative
    bool newCard = false;  // no T_Bas_Card row has the number: prepayment creates it
    Currency newCardGift;  // a not yet issued card's gift taken over (0: none)
    std::function<qint64()> newKey;
};

struct TPrepayPlan {
    bool ok = false;
    QString error;
    QStringList statements;
    QString receiptCode; // shared by the save's payment rows
    QString cashRowId;   // the cash row's id (empty when none is written)
};

// Card classes other than "1": card row, member row, payment rows, points.
TPrepayPlan PlanVisitCardPrepay(const TPrepayInput &in);
// Card class "1": the card row and the payment rows only (a cash row also for 0).
TPrepayPlan PlanMemberCardPrepay(const TPrepayInput &in);

} // namespace qel::people
