#pragma once
// Privilege ids QelMaster's code uses, one line of meaning each. An id is eight decimal
// digits: a window's menu id ends in "000" (the window table, master_table.cpp, says which
// class each opens); its actions are the menu id plus an offset (the standard ones below,
// further actions from +9); a dialog lent to another window for a quick add ("+" beside a
// lookup) has an id of its own, mostly the menu id + 101, + 102 and so on. A window's own
// menu id is its class's kMenuID; this header names the ids used across windows and the
// actions whose offsets are not the standard ones.

#include <QtGlobal>

namespace qel::master::rights
{

// Offsets of a window's actions from its menu id.
inline constexpr qint64 kAdd = 1, kModify = 2, kState = 3, kImport = 4, kExport = 5;
inline constexpr qint64 kPrint = 6, kRefresh = 7, kShowCol = 8;
// Lists without import, export and print (code classes, routes, SMS templates).
inline constexpr qint64 kShortRefresh = 4, kShortShowCol = 5;
// Class trees (commodity and drug classes): print +4, refresh +5.
inline constexpr qint64 kTreePrint = 4, kTreeRefresh = 5;

// Menu ids of windows other windows open or address.
inline constexpr qint64 kSupplierMenu = 80101000;       // suppliers "供应商"
inline constexpr qint64 kSignedUnitMenu = 80102000;     // contracted units "签约单位"
inline constexpr qint64 kFeeClassMenu = 80103000;       // fee classes "费用类别"
inline constexpr qint64 kDeptMenu = 80104000;           // departments "科室管理"
inline constexpr qint64 kCommodityClassMenu = 80106000; // commodity classes "商品分类"
inline constexpr qint64 kFrequencyMenu = 80107000;      // frequencies "频次管理"
inline constexpr qint64 kUserMenu = 80108000;           // accounts "用户管理"
inline constexpr qint64 kPatientMenu = 80114000;        // patients "病人信息"
inline constexpr qint64 kPrivilegeMenu = 80116000;      // roles and privileges "权限管理"
inline constexpr qint64 kStaffMenu = 80119000;          // staff records "人事档案"
inline constexpr qint64 kCardMenu = 80120000;           // member cards "会员卡管理"
inline constexpr qint64 kUnitsMenu = 80130000;          // units "单位管理"
inline constexpr qint64 kMembersMenu = 80150000;        // members "会员管理"
inline constexpr qint64 kDiscountSchemes = 80306000; // discount schemes "优惠策略" (inpatient)

// Quick adds: the dialog of one window lent to another's lookup.
inline constexpr qint64 kSupplierQuickAdd = 80101101;
inline constexpr qint64 kSignedUnitQuickAdd = 80102101;
inline constexpr qint64 kFeeClassQuickAdd = 80103101;
inline constexpr qint64 kDeptQuickAdd = 80104101;
inline constexpr qint64 kCommodityClassQuickAdd = 80106101;
inline constexpr qint64 kFrequencyQuickAdd = 80107101;
inline constexpr qint64 kMemberTypeQuickAdd = 80113101;
inline constexpr qint64 kRoleQuickAdd = 80116101;
inline constexpr qint64 kStaffQuickAdd = 80119010;
inline constexpr qint64 kDrugClassQuickAdd = 80124101;
inline constexpr qint64 kUnitQuickAdd = 80130009; // "单位快速新增"
// Codes added on the spot (the code dialog of the code window).
inline constexpr qint64 kDrugTypeQuickAdd = 80109102;     // "药品类型快速新增"
inline constexpr qint64 kDosageFormQuickAdd = 80109103;   // "剂型快速新增"
inline constexpr qint64 kFinanceClassQuickAdd = 80109105; // "财务分类快速新增"
inline constexpr qint64 kFootnoteQuickAdd = 80109106;     // "煎法脚注快速新增"
inline constexpr qint64 kMediaSourceQuickAdd = 80109108;  // "媒介来源新增"
inline constexpr qint64 kCountryQuickAdd = 80109109;      // "国籍新增"
inline constexpr qint64 kNationQuickAdd = 80109110;      // "民族新增" (also the ID-card reader)
inline constexpr qint64 kProfessionQuickAdd = 80109111;  // "职业新增"
inline constexpr qint64 kNativePlaceQuickAdd = 80109112; // "快速新增籍贯"
inline constexpr qint64 kEducationQuickAdd = 80109113;   // "快速新增学历"
inline constexpr qint64 kTitleQuickAdd = 80109115;       // registration titles, "代码新增"
inline constexpr qint64 kMarketingQuickAdd = 80109116; // "会员类型新增": marketing, organizer
inline constexpr qint64 kAreaQuickAdd = 80109117;      // areas
inline constexpr qint64 kSalesmanQuickAdd = 80109118;  // salesmen, "代码新增"
inline constexpr qint64 kPatientNotesQuickAdd = 80109121; // "病人属性名称"

// "商品分类全部类型": every item type, not only drugs, in the class tree and warehouses.
inline constexpr qint64 kAllItemTypes = 80231000;

// Accounts: the password panel and "清空".
inline constexpr qint64 kUserPassword = 80108004;
inline constexpr qint64 kUserClearPassword = 80108009;
// Roles and privileges: role add, modify, delete, privileges saved.
inline constexpr qint64 kRoleAdd = 80116001;
inline constexpr qint64 kRoleModify = 80116002;
inline constexpr qint64 kRoleDelete = 80116003;
inline constexpr qint64 kPrivilegeSave = 80116004;
// Staff records: leave "离职" and rejoin.
inline constexpr qint64 kStaffLeave = 80119009;

// Patient list actions (menu 80114000).
inline constexpr qint64 kPatientRefund = 80114009;        // "会员退款"
inline constexpr qint64 kPatientCharge = 80114010;        // "会员扣费"
inline constexpr qint64 kPatientPrepay = 80114011;        // "会员充值" (a table row too)
inline constexpr qint64 kPatientChangeCard = 80114012;    // "更换卡号"
inline constexpr qint64 kPatientUsePoints = 80114013;     // "积分消费"
inline constexpr qint64 kPatientAddPoints = 80114014;     // negative points, points given
inline constexpr qint64 kPatientSetPassword = 80114015;   // "设置密码"
inline constexpr qint64 kPatientResetPassword = 80114016; // "密码重置"
inline constexpr qint64 kPatientPrivacy = 80114017;       // "查看病人隐私": phone shown whole
inline constexpr qint64 kPatientMerge = 80114018;         // "病人合并"
inline constexpr qint64 kPatientReturnCard = 80114019;    // "退会卡号"
inline constexpr qint64 kPatientHideScore = 80114020;     // "隐藏会员积分"

// Invoice-number batches (menu 80134000): "配置", "停用", "启用".
inline constexpr qint64 kInvoiceConfigure = 80134004;
inline constexpr qint64 kInvoiceDisable = 80134007;
inline constexpr qint64 kInvoiceEnable = 80134008;

// Physical check-up items (menu 80132000): export and print, refresh, columns.
inline constexpr qint64 kCheckUpExportPrint = 80132004;
inline constexpr qint64 kCheckUpRefresh = 80132005;
inline constexpr qint64 kCheckUpShowCol = 80132006;

// Short messages (menu 80190000): export, print, columns.
inline constexpr qint64 kSmsExport = 80190001;
inline constexpr qint64 kSmsPrint = 80190002;
inline constexpr qint64 kSmsShowCol = 80190003;

} // namespace qel::master::rights
