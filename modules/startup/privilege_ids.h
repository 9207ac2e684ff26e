#pragma once
// Privilege ids the startup windows check or give their actions. An id is eight decimal
// digits: a window's menu id ends in "000" (some older windows use other endings) and its
// actions are the menu id plus an offset. The ids that only stand in the window table
// (startup_table.cpp) are not repeated here; the row names class and caption.

#include <QtGlobal>

namespace qel::startup::ids
{

// ---- reports
inline constexpr qint64 kReportPrintAllowed = 80189006; // reports may be printed and previewed
inline constexpr qint64 kReportExport = 80220001;
inline constexpr qint64 kReportDesign = 80220002;
inline constexpr qint64 kReportPrint = 80220003;
inline constexpr qint64 kTagZoom = 80109117; // the step reports' tag preview zooms

// ---- report formulas and the template library
inline constexpr qint64 kFormulaMenu = 80129000;
inline constexpr qint64 kUserToUse = 80129001;

// ---- cashier settlements "门诊收费结账": window, query window, check and uncheck
inline constexpr qint64 kMemberSettle = 80150016;
inline constexpr qint64 kMemberSettleQuery = 80150017;
inline constexpr qint64 kMemberCheck = 80150018;
inline constexpr qint64 kMemberUncheck = 80150019;
inline constexpr qint64 kOutpatientSettle = 80311000;
inline constexpr qint64 kOutpatientSettleQuery = 80311010;
inline constexpr qint64 kOutpatientCheck = 80311011;
inline constexpr qint64 kOutpatientUncheck = 80311012;
inline constexpr qint64 kDepositSettle = 80412000;
inline constexpr qint64 kDepositSettleQuery = 80412100;
inline constexpr qint64 kDepositCheck = 80412101;
inline constexpr qint64 kDepositUncheck = 80412102;

// ---- prices by patient type "价格管理"
inline constexpr qint64 kPriceMenu = 80160000;
inline constexpr qint64 kPriceSave = 80160001;
inline constexpr qint64 kPriceExport = 80160002;

// ---- administration: data import, system enable, notices
inline constexpr qint64 kInitImport = 80198001;
inline constexpr qint64 kSystemEnable = 80198002;
inline constexpr qint64 kSystemDisable = 80198003;
inline constexpr qint64 kNoticeMenu = 80198004;
inline constexpr qint64 kNoticePublish = 80198005; // publish and change notices

// ---- insurance interface: mapping, catalogue library calls, catalogue tables
inline constexpr qint64 kContrastMenu = 81101000;
inline constexpr qint64 kContrastSave = 81101001;
inline constexpr qint64 kContrastExport = 81101002;
inline constexpr qint64 kContrastMaintain = 81101003; // the maintenance menu
inline constexpr qint64 kCatalogueUpload = 81102000;
inline constexpr qint64 kCatalogueDownload = 81103000;
inline constexpr qint64 kCatalogueQuery = 81104000;
inline constexpr qint64 kContentsMenu = 81105000;
inline constexpr qint64 kContentsAdd = 81105001;
inline constexpr qint64 kContentsModify = 81105002;
inline constexpr qint64 kContentsSave = 81105003;
inline constexpr qint64 kContentsDelete = 81105004; // delete, and its menu

} // namespace qel::startup::ids
