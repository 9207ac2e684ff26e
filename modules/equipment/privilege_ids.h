#pragma once
// Privilege ids the equipment windows open, check or give their actions. An id is eight
// decimal digits: a window's menu id ends in "000", its actions are the menu id plus an
// offset, and the quick-adds of its dialog take the menu id + 101 and on.

#include <QtGlobal>

namespace qel::equipment::ids
{

// ---- other modules' windows the dialogs' quick-adds open
inline constexpr qint64 kDeptAdd = 80104001;   // the department dictionary: add
inline constexpr qint64 kStaffMenu = 80119000; // the staff records

// ---- equipment catalogue "设备管理"
inline constexpr qint64 kDevMenu = 81901000;
inline constexpr qint64 kDevAdd = 81901001;
inline constexpr qint64 kDevModify = 81901002;
inline constexpr qint64 kDevDisable = 81901003;
inline constexpr qint64 kDevExport = 81901004;
inline constexpr qint64 kDevRefresh = 81901005;
inline constexpr qint64 kDevEnable = 81901006;
inline constexpr qint64 kDevPrint = 81901007;
inline constexpr qint64 kDevShowCol = 81901008;
inline constexpr qint64 kDevUnitQuickAdd = 81901101; // the kind dialog's unit

// ---- asset ledger "设备购增"
inline constexpr qint64 kPurchMenu = 81902000;
inline constexpr qint64 kPurchAdd = 81902001;
inline constexpr qint64 kPurchModify = 81902002;
inline constexpr qint64 kPurchExport = 81902004;
inline constexpr qint64 kPurchPrint = 81902005;
inline constexpr qint64 kPurchRefresh = 81902006;
inline constexpr qint64 kPurchShowCol = 81902007;
// Quick-adds of the asset dialog.
inline constexpr qint64 kPurchNameQuickAdd = 81902101;
inline constexpr qint64 kPurchUnitQuickAdd = 81902102;
inline constexpr qint64 kPurchDeptQuickAdd = 81902103;
inline constexpr qint64 kPurchKeeperQuickAdd = 81902104;
inline constexpr qint64 kPurchPurchaserQuickAdd = 81902105;
inline constexpr qint64 kPurchWayQuickAdd = 81902106;

// ---- order lists "设备调配" / "设备维修" / "设备报废"
inline constexpr qint64 kTurnoverMenu = 81903000;
inline constexpr qint64 kTurnoverCall = 81903010; // call a turnover order's lines
inline constexpr qint64 kTurnoverPickAssets = 81903011;
inline constexpr qint64 kRepairMenu = 81904000;
inline constexpr qint64 kRepairReceive = 81904004; // take a repaired asset back
inline constexpr qint64 kScrapMenu = 81905000;

} // namespace qel::equipment::ids
