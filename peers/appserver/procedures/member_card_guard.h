#pragma once
// The member-card guard, the first statement of every transaction that changes a card's
// state or takes money, gift or points off a member balance:
//   p_cli_CheckMemberCard card, patient, operation, cash, gift, points -> (type, text)
// type 0 when the card passes; otherwise it refuses (type 1 and the text, so the
// surrounding transaction rolls back):
//   - an unknown card or operation;
//   - a card whose state the operation does not start from, with the operation's text;
//   - recall, loss and return while the member holds cash;
//   - issue and relate while another patient than the one given carries the number;
//   - a balance (ReadMemberBalance: the card row for class "1", else the patient row)
//     below the cash, gift or points asked for, naming what fell short.
// Operations and their states: issue (0), relate (0, 4), recall, lose, return, void,
// extend and pay (1), restore (2); charge and redeem (1, or a number without a card row,
// also none at all: the patient's own), replace (the old card of a replacement: 1, 3),
// renew (its new card: 0 or no row, and no other patient carrying the number).

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterMemberCardGuard(ProcedureRegistry &registry);

} // namespace qel::appserver
