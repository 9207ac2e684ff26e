#pragma once
// The procedures of the nurse's copy and execution sheets. Each reads its arguments as
// integers (a staged batch, warehouse ids) or a quoted id list checked piece by piece.
//
//   P_Ihp_NurCopy_ChkDispen batch, dispenDwh, zyDisDwh, sysParam48
//     one row (type, err): type 0, or type 2 asking "是否继续" when the batch's drug lines
//     need more than their dispensing warehouse holds for reservation: herbal lines
//     (prescription type 0) zyDisDwh, the others dispenDwh.
//   P_Ihp_GetCong_stock batch, dispenDwh, zyDisDwh
//     rows (id, stocknum): "warehouse_item" for every drug item of the batch's lines, with
//     the stock of that warehouse less what copied, not yet dispensed charge lines hold.
//   P_Ihp_NurCopy_CheckNum batch, 'range caption', 'from', 'to'
//     one row (err): the batch's lines already copied between from and to with their
//     counts, one per line of text; empty when none was.
//   P_Ihp_NurDelReturnStock 'charge line ids', opterId, key
//     deletes the listed charge lines, all or none: a line executed (state 1) or unknown
//     refuses. A dispensed drug line first puts back into each batch it left what its
//     dispensing records still show out (a batch gone since is made again) and reverses
//     those records (type 1) under the return document `key`.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterNurseCopyProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
