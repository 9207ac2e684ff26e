#pragma once
// Privilege ids the inpatient windows check or give their actions (rights, action tags,
// windows opened through the host). An id is eight decimal digits: a window's menu id ends
// in "000" and its actions are the menu id plus an offset; quick-adds lent to another
// window's dialog take the menu id + 101 and on. A window's menu id that only stands in the
// window table (form_table.cpp) is not repeated here; the row names class and caption.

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
inline constexpr qint64 kExamRequest = 82101002;       // the host's examination request
inline constexpr qint64 kReportViewer = 82101030;      // the host's report viewer
inline constexpr qint64 kPrescriptionCallSet = 80302009; // keep the called prescriptions

// ---- insurance interface: the register's button and menu, the checkout's and the
// settlement list's actions
inline constexpr qint64 kInsuranceRegister = 81106000;
inline constexpr qint64 kInsuranceRegisterCancel = 81106001;
inline constexpr qint64 kInsuranceRegisterModify = 81106002;
inline constexpr qint64 kInsuranceSettle = 81107000;
inline constexpr qint64 kInsuranceCancelOrders = 81107001;
inline constexpr qint64 kInsuranceCancelSettle = 81107002;
inline constexpr qint64 kInsuranceCaseRecord = 81107003;
inline constexpr qint64 kInsuranceMidSettle = 81107004;
inline constexpr qint64 kInsuranceMidCancel = 81107005;
inline constexpr qint64 kInsuranceUploadOrders = 81108001;
inline constexpr qint64 kInsuranceCheckout = 81108002;

// ---- admission and register "住院登记" / "入出管理"
inline constexpr qint64 kInOutMenu = 80401000;         // the register window
inline constexpr qint64 kAdmissionForm = 80401001;     // the admission dialog's form tag
inline constexpr qint64 kNursingChangeForm = 80401003; // change the nursing grade
inline constexpr qint64 kBedChangeForm = 80401004;     // allot or change the bed
inline constexpr qint64 kInOutAnnul = 80401005;        // annul an admission
inline constexpr qint64 kLeaveApplyForm = 80401006;    // apply for discharge
inline constexpr qint64 kRecallChangeForm = 80401007;  // recall a discharge application
inline constexpr qint64 kInOutPatient = 80401010;      // the patient of a stay
inline constexpr qint64 kAdmissionDeposit = 80401011;  // a deposit right after admission
inline constexpr qint64 kInOutShowCol = 80401013;
inline constexpr qint64 kInOutBaby = 80401014;         // register a newborn
inline constexpr qint64 kAdmissionCodeEdit = 80401015; // the admission number may be edited
inline constexpr qint64 kAlertAmountEdit = 80401016;   // the alert amount may be edited
inline constexpr qint64 kAdmissionMenu = 80401017;     // the admission window

// ---- prescriptions, dispensary, charges and returns "住院处方" / "住院计费" / "住院退费"
inline constexpr qint64 kPrescriptionMenu = 80402000; // also the charge number rule
inline constexpr qint64 kFeeReturnRule = 80402001;    // the fee return's number rule
inline constexpr qint64 kDispensaryMenu = 80403000;
inline constexpr qint64 kChargeMenu = 80410000;
inline constexpr qint64 kChargeAdd = 80410001;
inline constexpr qint64 kChargeSave = 80410002;
inline constexpr qint64 kChargeCharge = 80410003;
inline constexpr qint64 kChargeMultiple = 80410004; // several patients at once
inline constexpr qint64 kChargeTreaty = 80410005;   // call an agreed prescription
inline constexpr qint64 kChargeSelect = 80410006;
inline constexpr qint64 kChargePatient = 80410007;
inline constexpr qint64 kReturnFeeMenu = 80411000;
inline constexpr qint64 kReturnFeeAdd = 80411001;
inline constexpr qint64 kReturnFeeSave = 80411002;
inline constexpr qint64 kReturnFeeRefund = 80411003;
inline constexpr qint64 kAutoFeeMenu = 80409000;

// ---- settlement "出院结算"
inline constexpr qint64 kSettleMenu = 80404000; // also the settlement's number rule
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

// ---- wards, beds and bed grades "病区管理" / "床位管理" / "床位等级"
inline constexpr qint64 kWardMenu = 80405000; // also: all wards may be chosen
inline constexpr qint64 kWardAdd = 80405001;
inline constexpr qint64 kWardModify = 80405002;
inline constexpr qint64 kWardDisable = 80405003;
inline constexpr qint64 kWardSettings = 80405004;
inline constexpr qint64 kWardEnable = 80405005;
inline constexpr qint64 kBedMenu = 80406000;
inline constexpr qint64 kBedSettings = 80406006;
inline constexpr qint64 kBedReuse = 80406007;
inline constexpr qint64 kBedGradeMenu = 80407000;
inline constexpr qint64 kBedGradeAdd = 80407001; // also the bed dialog's quick add
inline constexpr qint64 kBedGradeSettings = 80407005;

// ---- deposits "押金管理"
inline constexpr qint64 kDepositMenu = 80408000; // also the receipt number rule
inline constexpr qint64 kDepositPay = 80408001;  // pay a deposit and save it
inline constexpr qint64 kDepositExport = 80408002;
inline constexpr qint64 kDepositShowCol = 80408003;
inline constexpr qint64 kDepositPrintReceipt = 80408004;
inline constexpr qint64 kDepositDunPatient = 80408005; // dunning letters per patient
inline constexpr qint64 kDepositDunQuery = 80408006;   // dunning letters by the query
inline constexpr qint64 kDepositPayTypeChange = 80408007;
inline constexpr qint64 kDepositScanPay = 80408008; // the unsettled scan payments

// ---- discount schemes "优惠策略"
inline constexpr qint64 kDiscountMenu = 80306000;
inline constexpr qint64 kDiscountAdd = 80306001;
inline constexpr qint64 kDiscountModify = 80306002;
inline constexpr qint64 kDiscountDisable = 80306003;
inline constexpr qint64 kDiscountCall = 80306004;
inline constexpr qint64 kDiscountSave = 80306005;
inline constexpr qint64 kDiscountShowCol = 80306006;
inline constexpr qint64 kDiscountExport = 80306007;

// ---- agreed prescriptions "协定处方"; the menu id is also the code of their ranges
inline constexpr qint64 kTreatyMenu = 80307000;
inline constexpr qint64 kTreatyAdd = 80307001;
inline constexpr qint64 kTreatyModify = 80307002;
inline constexpr qint64 kTreatySave = 80307003;
inline constexpr qint64 kTreatyDisable = 80307004;
inline constexpr qint64 kTreatyCall = 80307005;
inline constexpr qint64 kTreatyRefresh = 80307006;
inline constexpr qint64 kTreatyShowCol = 80307007;
inline constexpr qint64 kTreatyExport = 80307008;
inline constexpr qint64 kTreatyCancel = 80307009;
inline constexpr qint64 kTreatyRange = 80307010;  // who may use a prescription
inline constexpr qint64 kTreatyOthers = 80307011; // other doctors' prescriptions

// ---- cycle plans "周期管理"; the list's actions carry the ids under 80107000
inline constexpr qint64 kCyclePlanMenu = 80133000;
inline constexpr qint64 kCyclePlanAdd = 80107001;
inline constexpr qint64 kCyclePlanModify = 80107002;
inline constexpr qint64 kCyclePlanState = 80107003; // disable and enable
inline constexpr qint64 kCyclePlanExport = 80107005;
inline constexpr qint64 kCyclePlanPrint = 80107006;
inline constexpr qint64 kCyclePlanRefresh = 80107007;
inline constexpr qint64 kCyclePlanShowCol = 80107008;

// ---- order sheets and diagnoses
inline constexpr qint64 kOrderSheetMenu = 80413000;       // the order sheet from the menu
inline constexpr qint64 kPlanStrategyMenu = 80603000;     // the plan strategies
inline constexpr qint64 kDoctorOrderSheetMenu = 80604000; // the order sheet, doctors' menu
inline constexpr qint64 kDiagnosisMenu = 80605000;        // the patients' diagnoses

// ---- arrears "住院欠款"
inline constexpr qint64 kArrearsWindow = 80422000; // the arrears window
inline constexpr qint64 kArrearsMenu = 80309000;   // also the invoice number rule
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
inline constexpr qint64 kDoctorNew = 80601001;
inline constexpr qint64 kDoctorModify = 80601002;
inline constexpr qint64 kDoctorDelete = 80601003;
inline constexpr qint64 kDoctorSave = 80601004;
inline constexpr qint64 kDoctorPatient = 80601005;
inline constexpr qint64 kDoctorRefund = 80601006; // also the discharge application
inline constexpr qint64 kDoctorRefresh = 80601011;
inline constexpr qint64 kDoctorShowCol = 80601012;
inline constexpr qint64 kDoctorStop = 80601013;
inline constexpr qint64 kDoctorCheck = 80601014;
inline constexpr qint64 kDoctorPrint = 80601015;
inline constexpr qint64 kDoctorUnstop = 80601016;
inline constexpr qint64 kDoctorCallOutpatient = 80601017; // call an outpatient prescription

// ---- nurse station "住院护士工作站"
inline constexpr qint64 kNurseMenu = 80602000; // also the prefix of its pushed texts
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
