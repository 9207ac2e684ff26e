#pragma once
// The codes of the hospital's flow parameters (TqelParam::GetFlowParam, code list 36) and
// system parameters (TqelParam::getSysParam, "Param_<code>"), one line of meaning each. The
// values are what the administrator set; each reader keeps its own default.
//
//   session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1

#include <QLatin1String>

namespace qel::params
{

// ---- flow parameters
// 0: a doctor's stop is confirmed by the nurse
inline constexpr QLatin1String kFlowStopNeedsNurse("2");
// 0: a doctor's orders are checked by the nurse
inline constexpr QLatin1String kFlowOrdersNeedCheck("3");
// 0: a discharge application frees the bed
inline constexpr QLatin1String kFlowKeepBedOnDischarge("5");
// not 0: copied orders skip the stock check
inline constexpr QLatin1String kFlowNoStockCheck("6");
// 0: undoing a discharge is limited to its cashier
inline constexpr QLatin1String kFlowAnyCashierUndoesDischarge("10");
// 1: attending doctors are listed by department
inline constexpr QLatin1String kFlowDoctorsByDepartment("11");
// 0: nurse hints go to every station
inline constexpr QLatin1String kFlowNurseHintAll("12");
// order quantity not by frequency
inline constexpr QLatin1String kFlowQuantityNotByFrequency("16");
// 1: the deposit memo is typed by hand
inline constexpr QLatin1String kFlowDepositMemoTyped("21");
// charge lines show their memo: 1 outpatient, 2 inpatient, 3 both
inline constexpr QLatin1String kFlowChargeMemo("23");
// 1: the dispensary prints the dispensing slip
inline constexpr QLatin1String kFlowDispensingSlip("25");
// 1: the dispensed-drugs tab is on
inline constexpr QLatin1String kFlowDispensedList("26");
// 1: deposit pay types of control type "2"
inline constexpr QLatin1String kFlowDepositPayTypes2("31");
// the wrong member card passwords allowed (0: no limit)
inline constexpr QLatin1String kFlowCardPasswordTries("33");
// 1: member card payment needs the card swiped
inline constexpr QLatin1String kFlowCardMustBeSwiped("34");
// 1: a readmission keeps its admission number
inline constexpr QLatin1String kFlowReadmissionKeepsCode("35");
// 1: the checkout types the invoice number
inline constexpr QLatin1String kFlowInvoiceAtCheckout("37");
// 1: a leading "." switches the item search between drugs and fee items
inline constexpr QLatin1String kFlowDotSwitchesSearch("38");
// 1: the order sheet prints the set times
inline constexpr QLatin1String kFlowOrderSheetTimes("39");
// 1: the alert amount needs its right
inline constexpr QLatin1String kFlowDepositAlertRight("40");
// order quantities are rounded up
inline constexpr QLatin1String kFlowRoundQuantity("44");
// 1: nurses are listed by ward
inline constexpr QLatin1String kFlowNursesByWard("45");
// 1: the dispensed tabs act on checked rows
inline constexpr QLatin1String kFlowDispensedChecked("46");
// 1: the privilege window offers several departments
inline constexpr QLatin1String kFlowMultiDepartment("48");
// 1: execution details sort by their titles
inline constexpr QLatin1String kFlowSortableDetails("49");
// 1: the outpatient number is the admission number
inline constexpr QLatin1String kFlowOutpatientCode("51");
// how item lookups check stock (1: by the stock procedure)
inline constexpr QLatin1String kFlowStockRule("52");
// 1: deposit pay types of control type "3"
inline constexpr QLatin1String kFlowDepositPayTypes3("53");
// 1: the register filters by insurance registration
inline constexpr QLatin1String kFlowInsuranceFilter("54");
// the receipt asks for a tax invoice
inline constexpr QLatin1String kFlowTaxInvoice("55");
// 1: admission needs disease and outpatient doctor
inline constexpr QLatin1String kFlowDiseaseAndDoctorNeeded("56");
// the checkout list selects several rows
inline constexpr QLatin1String kFlowCheckoutMultiSelect("57");
// 1: the doctor's station offers other prints
inline constexpr QLatin1String kFlowDoctorOtherPrints("60");
// settlement of fixed-price stays
inline constexpr QLatin1String kFlowFixedPriceSettlement("61");
// 1: the deposit shows a second memo
inline constexpr QLatin1String kFlowDepositSecondMemo("64");
// 1: orders carry a reason
inline constexpr QLatin1String kFlowOrderReason("66");
// 1: execution records sort by start time
inline constexpr QLatin1String kFlowExecByStart("69");
// 1: the prescription list can change the doctor
inline constexpr QLatin1String kFlowChangeDoctorButton("70");
// discharged stays are listed by discharge date
inline constexpr QLatin1String kFlowOutByDischargeDate("71");
// 1: the dispensed-prescriptions tab is on
inline constexpr QLatin1String kFlowDispensedRecipes("72");
// 1: the dispensary picks doctors in a tree
inline constexpr QLatin1String kFlowDoctorTree("73");
// the case number may be edited
inline constexpr QLatin1String kFlowCaseNumberEditable("76");
// 1: the discharge time cannot be edited
inline constexpr QLatin1String kFlowOutDateFixed("77");
// 1: admission opens the patient record
inline constexpr QLatin1String kFlowOpenPatientAfterAdmit("78");
// 1: undoing a discharge refunds the member card
inline constexpr QLatin1String kFlowUndoOutRefundsCard("80");
// 1: member card payment picks a linked card
inline constexpr QLatin1String kFlowLinkedCardPick("83");
// 1: the order sheet shows stopped orders
inline constexpr QLatin1String kFlowOrderSheetStops("84");
// 1: orders and charges are checked by the insurer
inline constexpr QLatin1String kFlowInsuranceCheck("85");
// 1: the checkout does not fill in the cash
inline constexpr QLatin1String kFlowNoCashFill("86");
// 1: the ID number is required
inline constexpr QLatin1String kFlowIdNumberNeeded("87");
// 1: several prices: items are repriced by patient type
inline constexpr QLatin1String kFlowRepriceOnChange("88");
// 1: items are checked against the patient type
inline constexpr QLatin1String kFlowPatientTypeItems("89");
// 1: fee items map to materials
inline constexpr QLatin1String kFlowMaterialMapping("93");
// 1: report date ranges are limited by right
inline constexpr QLatin1String kFlowReportDateLimits("97");
// not 0: prescriptions cannot be voided
inline constexpr QLatin1String kFlowNoVoid("99");
// 1: member cards limit discounts
inline constexpr QLatin1String kFlowCardDiscountLimit("106");
// not 0: address and occupation are required
inline constexpr QLatin1String kFlowAddressAndJobNeeded("108");
// 0: no insurance card reading
inline constexpr QLatin1String kFlowInsuranceCardRead("116");
// 1: the dispensary picks wards in a tree
inline constexpr QLatin1String kFlowWardTree("120");

// ---- system parameters
// cash rounding: 0 none, 1 one decimal, 2 whole
inline constexpr QLatin1String kSysCashRounding("2");
// ratio of retail to cost price
inline constexpr QLatin1String kSysRetailCostRatio("4");
// 0: a title may carry several registration fees
inline constexpr QLatin1String kSysFeesPerTitle("8");
// 0: fee item prices are editable
inline constexpr QLatin1String kSysFixedItemPrices("10");
// 0: drug prices are editable
inline constexpr QLatin1String kSysFixedDrugPrices("11");
// 0: the charged amount and the discount are editable
inline constexpr QLatin1String kSysFixedAmounts("12");
// 0: one prescription refuses the same item twice
inline constexpr QLatin1String kSysDuplicateItems("19");
// 0: charge lines hint a package's items
inline constexpr QLatin1String kSysPackageHints("20");
// 0 plain, 2 down, otherwise up
inline constexpr QLatin1String kSysCashRoundingDirection("29");
// 0: a prescription saves though the stock is short (no stock check)
inline constexpr QLatin1String kSysShortStockSaves("32");
// 0: registration by doctor
inline constexpr QLatin1String kSysRegistrationByDoctor("33");
// minutes between pushed messages (0: off)
inline constexpr QLatin1String kSysMessageMinutes("34");
// 0: search boxes take card numbers
inline constexpr QLatin1String kSysCardSearch("36");
// 0: fee item prices are checked against their limits
inline constexpr QLatin1String kSysPriceLimitsOff("38");
// 0: new accounts get the parameter rights
inline constexpr QLatin1String kSysAccountParamRights("42");
// not 1: western and Chinese warehouses apart
inline constexpr QLatin1String kSysOneWarehouse("48");
// 1: the charge type changes at once
inline constexpr QLatin1String kSysTypeChangeKeepsLines("49");
// 0: doctors are not limited to their own
inline constexpr QLatin1String kSysDoctorLimit("53");
// 1: the doctor's order sheet stays on screen after a save
inline constexpr QLatin1String kSysKeepSheetAfterSave("54");
// inpatient fees in prescriptions
inline constexpr QLatin1String kSysInpatientFee("55");
// 1: a bed may be allotted without a nurse
inline constexpr QLatin1String kSysBedWithoutNurse("56");
// 1: an inpatient order needs the field named (western drug, herbs, examination)
inline constexpr QLatin1String kSysWardWesternFrequency("71"); // western drug: frequency
inline constexpr QLatin1String kSysWardWesternRoute("72");     // western drug: route
inline constexpr QLatin1String kSysWardHerbFrequency("75");    // herbs: frequency
inline constexpr QLatin1String kSysWardHerbRoute("76");        // herbs: route
inline constexpr QLatin1String kSysWardHerbDoses("77");        // herbs: doses above 0
inline constexpr QLatin1String kSysWardHerbFootnote("79");     // herbs: footnote
inline constexpr QLatin1String kSysWardHerbDecoction("80");    // herbs: decoction
inline constexpr QLatin1String kSysWardExamFrequency("81");    // examination: frequency
inline constexpr QLatin1String kSysWardExamDept("82");         // examination: department
// 1: a drug in use keeps its packing
inline constexpr QLatin1String kSysFixedPacking("83");
// 1: a drug in use keeps its unit price
inline constexpr QLatin1String kSysFixedDrugPrice("84");
// the fee return's extent ("mtExt")
inline constexpr QLatin1String kSysReturnExtent("85");
// reports' default dates
inline constexpr QLatin1String kSysReportDates("88");
// 1: automatic fees by day and ward
inline constexpr QLatin1String kSysAutoFeeByDay("93");
// 0: drug lines are dispensed at once
inline constexpr QLatin1String kSysDispenseAtOnce("97");

} // namespace qel::params
