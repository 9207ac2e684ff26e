#pragma once
// Privilege ids of the user windows. An id is eight decimal digits: a window's menu id ends
// in "000"; its actions are the menu id plus the standard offsets (+1 add, +2 modify, +3
// disable and enable or delete, +4 import or save, +5 export, +6 print, +7 refresh, +8
// column settings), further actions from +9; quick-adds lent to another window's dialog
// take the menu id + 101, + 112 and so on.

#include <QtGlobal>

namespace qel::master::users
{

// Offsets of a window's actions from its menu id.
inline constexpr qint64 kAdd = 1, kModify = 2, kState = 3, kImport = 4, kExport = 5;
inline constexpr qint64 kPrint = 6, kRefresh = 7, kShowCol = 8;

// Accounts "用户管理".
inline constexpr qint64 kUserMenu = 80108000;
inline constexpr qint64 kUserClearPassword = 80108009;
// Roles and privileges "权限管理".
inline constexpr qint64 kPrivilegeMenu = 80116000;
inline constexpr qint64 kRoleAdd = 80116001;
inline constexpr qint64 kRoleModify = 80116002;
inline constexpr qint64 kRoleDelete = 80116003;
inline constexpr qint64 kPrivilegeSave = 80116004;
inline constexpr qint64 kRoleQuickAdd = 80116101;
// Staff records "人事档案".
inline constexpr qint64 kStaffMenu = 80119000;
inline constexpr qint64 kStaffLeave = 80119009;
inline constexpr qint64 kStaffQuickAdd = 80119010;
// Quick-adds of the staff dialog.
inline constexpr qint64 kDeptQuickAdd = 80104101;
inline constexpr qint64 kNativePlaceQuickAdd = 80109112;
inline constexpr qint64 kEducationQuickAdd = 80109113;

// The administrator role and the system default account.
inline constexpr qint64 kAdminRole = 1;
inline constexpr const char *kDefaultAccountCode = "752";

// Code classes of the operators' business rows (name = the operator's staff code).
inline constexpr int kCashClass = 86, kDateClass = 87, kPriceClass = 88, kCodeClass = 89;
inline constexpr int kReportScopeClass = 90, kPatientScopeClass = 108;

} // namespace qel::master::users
