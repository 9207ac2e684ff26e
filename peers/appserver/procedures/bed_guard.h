#pragma once
// The bed-number guard of a bed save, a statement of the save's transaction:
//   p_Ihp_BedNoGuard wardid, bedno, bedid -> one row (type, err): type 0 when no live bed
//   (state other than 3) of the ward carries the number, other than the bed bedid itself
//   (0 for a new bed); otherwise type 1 and "该病区已经存在床位【" + bedno + "】", so the
//   transaction rolls back. A bed being edited (bedid above 0) that is no longer free
//   refuses with "数据有变动请刷新后再试". Ids that are no integers or an empty number
//   refuse with "床位信息不完整".
// The server holds its write lock from the transaction's start, so two clerks cannot both
// pass the check for one number.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterBedGuard(ProcedureRegistry &registry);

} // namespace qel::appserver
