#pragma once
// Privilege ids the inpatient windows check or give their actions (rights, action tags,
// windows opened through the host). An id is eight decimal digits: a window's menu id ends
// in "000" and its actions are the menu id plus an offset; quick-adds lent to another
// window's dialog take the menu id + 101 and on.

#include <QtGlobal>

namespace qel::inpatient::ids
{

// ---- other modules' windows and rights the inpatient windows use
inline constexpr qint64 kPatientAdd = 80114001;        // patient archive: add a patient
inline constexpr qint64 kPatientModify = 80114002;     // patient archive: modify a patient
inline constexpr qint64 kDiagnosisQuickAdd = 80118101; // diagnosis dictionary: quick add
inline constexpr qint64 kPatientRecord = 80501021;     // the patient's record window
inline constexpr qint64 kEmr = 80901000;               // medical records
inline constexpr qint64 kTemperatureChart = 80901013;  // temperature chart

// ---- admission and register "住院登记" / "入出管理"
inline constexpr qint64 kInOutMenu = 80401000;         // the register window
inline constexpr qint64 kAdmissionDeposit = 80401011;  // a deposit right after admission
inline constexpr qint64 kAdmissionCodeEdit = 80401015; // the admission number may be edited
inline constexpr qint64 kAlertAmountEdit = 80401016;   // the alert amount may be edited

// ---- settlement "出院结算"
inline constexpr qint64 kSettle = 80404001;     // settle / check out
inline constexpr qint64 kSettleUndo = 80404002; // undo a settlement
inline constexpr qint64 kSettleExport = 80404004;
inline constexpr qint64 kSettleRecall = 80404006; // recall a discharge application
inline constexpr qint64 kSettleShowCol = 80404007;
inline constexpr qint64 kDischargeUndo = 80404008; // undo a discharge
inline constexpr qint64 kDischarge = 80404009;     // discharge
inline constexpr qint64 kSettlePrint = 80404010;
inline constexpr qint64 kSettlePreview = 80404011;
inline constexpr qint64 kSettleDesign = 80404012;
inline constexpr qint64 kDied = 80404013; // record a death

// ---- wards "病区管理"
inline constexpr qint64 kWardMenu = 80405000; // also: all wards may be chosen

// ---- arrears "住院欠款"
inline constexpr qint64 kArrearsMenu = 80309000; // also the invoice number rule
inline constexpr qint64 kArrearsAdd = 80309001;
inline constexpr qint64 kArrearsModify = 80309002;
inline constexpr qint64 kArrearsDelete = 80309003;
inline constexpr qint64 kArrearsVerify = 80309004;
inline constexpr qint64 kArrearsRepay = 80309005;
inline constexpr qint64 kArrearsExport = 80309006;
inline constexpr qint64 kArrearsPrint = 80309007;
inline constexpr qint64 kArrearsShowCol = 80309008;
inline constexpr qint64 kRepaymentsShowCol = 80309009; // the earlier repayments' grid
inline constexpr qint64 kArrearsVoid = 80309010;

// ---- doctor's station "住院医生工作站"
inline constexpr qint64 kDoctorMenu = 80601000; // also the prefix of its pushed texts

// ---- nurse station "住院护士工作站"
inline constexpr qint64 kNurseAdd = 80602001;
inline constexpr qint64 kNurseModify = 80602002;
inline constexpr qint64 kNurseCheck = 80602003;    // check the doctor's orders
inline constexpr qint64 kNurseCopyExec = 80602004; // copy the executions
inline constexpr qint64 kNurseExecute = 80602005;
inline constexpr qint64 kNurseTerminate = 80602006;
inline constexpr qint64 kNurseRefresh = 80602009;
inline constexpr qint64 kNursePrint = 80602010;
inline constexpr qint64 kNurseShowCol = 80602011;
inline constexpr qint64 kNurseNotExecuted = 80602012;
inline constexpr qint64 kNurseUncheck = 80602013;
inline constexpr qint64 kOrderSheetPrint = 80602014; // the order sheet

} // namespace qel::inpatient::ids
