#pragma once
// The guard of every writing transaction of an equipment order, its first statement:
//   p_Dev_CheckOrder kind, order number, step[, asset ids]
//     kind: "turnover" (T_Dev_Turnover), "repair" (T_Dev_Repair) or "scrap" (T_Dev_Scrap);
//     step: "save", "audit", "receive" (repair) or "delete";
//     asset ids: for a repair save, the comma-separated ids the order will hold.
//   -> one row (type, err): type 0 passes; type 1 refuses, so the transaction rolls back:
//   - "数据有变动请刷新后再试" when the order has rows that are no longer a draft (for repair:
//     no longer under repair), when an audit, receive or delete finds no draft rows (a
//     new number on save has none and passes), and on a repair save when an asset is
//     neither idle nor already on this order under repair;
//   - turnover audit: an asset of the order that is not idle refuses with the text of its
//     state ("设备已被占用,请先将设备状态置为空闲", "设备故障", "设备正在维修", "设备已报废"),
//     one whose department is set and differs from the order's out department with
//     "设备已不在调出科室";
//   - scrap audit: an asset already scrapped refuses with "设备已报废".
// An unknown kind or step, an empty number or an id that is no integer refuses with
// "设备单据信息不完整". The server holds its write lock from the transaction's start, so
// no other client changes the order or its assets between the check and the writes.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterDevOrderGuard(ProcedureRegistry &registry);

} // namespace qel::appserver
