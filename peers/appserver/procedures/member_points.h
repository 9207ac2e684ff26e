#pragma once
// Points booking:
//   P_BAS_Integral patientId, amount [, kind [, memo]] -> one row (type, err, jifen).
//   The member earns (or, for a negative amount, loses) amount x the score rate of the
//   member's type and level (T_Bas_Member_Type_Score.scorerate of the patient's typeid),
//   rounded to two decimals, where the points live (member_balance.h), and one row of
//   T_Bas_Jifen_Record journals it (Memo: the memo given, else 预存积分 for kind 0,
//   住院结账 for kind 2). No rate or no points: nothing is written. An unknown patient or a
//   bad amount refuses, so the caller's transaction rolls back.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterMemberPoints(ProcedureRegistry &registry);

} // namespace qel::appserver
