#pragma once
// The movement log t_Ihp_Inchange_Log: one row per movement of a stay, written by the
// movement's own transaction (add the statement to the same list as the movement). The
// client writes no time; the server stamps optdate.
//
// Types: 1 bed allotment or bed change, 2 nursing level change, 3 discharge application,
// 5 recall, 6 admission stopped, 9 deposit and settlement corrections.

#include <QString>

namespace qel::inpatient
{

enum TInchangeType : int {
    ictBed = 1,
    ictNursing = 2,
    ictApplyOut = 3,
    ictRecall = 5,
    ictStopAdmission = 6,
    ictMoneyCorrection = 9,
};

// The insert of one row: a new key (TAppPara::GetKeyID), the stay, the type, the
// description the dialog built (memo), the operator's remark (digest) and the session's
// operator. Empty for a stay id that is no integer, so a caller never logs a stray row.
QString InchangeLogInsert(const QString &sInid, int type, const QString &memo,
                          const QString &digest);

} // namespace qel::inpatient
