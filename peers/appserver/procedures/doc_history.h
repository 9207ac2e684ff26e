#pragma once
// P_Ihp_DocVHstry 'count', order, kind, 'operator', searchType, 'text': the doctor's
// history tree of drugs and fee items ordered before. Rows (ID, PID, ShowText, id, pid):
// the group nodes "drughistory" and "itemhistory" (pid "0"), then the items below them,
// the most frequent (order 1) or the latest (order 0) first, at most count per group.
// kind: 0 drugs and items, 1 western drugs, 2 herbs, 3 fee items. The text filters the
// names (a plain substring, never a pattern). Arguments are read as integers and text.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterDocHistoryProcedure(ProcedureRegistry &registry);

} // namespace qel::appserver
