#pragma once
// The system's report functions, registered by name with a report so templates may call
// them: getChineseNum, getFloatToRMB, StrToIntDef, StrToFloatDef, s2i, s2f, s2d,
// GetPercent and QelDivision.

#include <QString>

class TfrxReport;

// Registers the nine functions (replacing functions of the same names).
void AddSystemReportFunctions(TfrxReport &report);

// Money words of an amount in yuan ("壹佰元伍角"); 0 gives "零元整". Amounts are taken to
// fen (halves to even) and limited to 15 digits of fen.
QString NumToChar(double amount);
// The capital numeral at place `place` from the right of the amount written with two
// decimals and no point (0 = fen); "负" for the sign, "零" beyond the digits.
QString GetFloatToRMB(const QString &amount, int place);
