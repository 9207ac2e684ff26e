#pragma once
// The member-card check before a payment from a card's balance, and the write-back of its
// wrong-PIN count:
//   p_check_ReadCard card, patient, cash part, gift part -> one row (type, text, ts,
//     password, passErrTimes): type 0 with the card row's version (16 hex digits), the
//     digest of its PIN (empty: no PIN; a PIN stored in clear is answered as its digest,
//     never as it is) and its count. It refuses (a row of type 1 and its text, so a
//     surrounding transaction rolls back) a patient id that is no integer, a card that is
//     not issued (state 1) and a balance (ReadMemberBalance, from the card's holder) that
//     does not cover either part; an unknown card refuses with no row. Payments put the
//     same call in their transaction ahead of the balance updates.
//   p_bas_CardPassErrTimes card, count, ts -> (type, text): writes the count on the card
//     row of that number whose version is still ts: type 0 with the new version as text;
//     type 1 "该卡信息已被修改,请重新读卡" when the row changed since it was read; no row
//     for an unknown card.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterCardCheck(ProcedureRegistry &registry);

} // namespace qel::appserver
