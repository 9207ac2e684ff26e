/*
 * Collects the application server's stored procedures and functions into one registry.
 * RegisterServerProcedures calls each unit's register function once, in a fixed order, on the
 * registry passed in. Each unit adds its own names and handlers to that registry; for example, the
 * session unit adds p_sys_getBasicParam and p_genListCode. Supporting a new unit takes an include
 * here and one call in the body.
 */
#include "platform/appserver/procedures/server_procedures.h"
#include "platform/appserver/procedures/date_code_function.h"

#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/procedures/advice_procedures.h"
#include "platform/appserver/procedures/nurse_copy_procedures.h"
#include "platform/appserver/procedures/card_check.h"
#include "platform/appserver/procedures/charge_procedures.h"
#include "platform/appserver/procedures/daily_fee_procedures.h"
#include "platform/appserver/procedures/deposit_check.h"
#include "platform/appserver/procedures/formula_functions.h"
#include "platform/appserver/procedures/gen_only_code.h"
#include "platform/appserver/procedures/class_searchpath.h"
#include "platform/appserver/procedures/go_live.h"
#include "platform/appserver/procedures/member_points.h"
#include "platform/appserver/procedures/pinyin_function.h"
#include "platform/appserver/procedures/row_version.h"
#include "platform/appserver/procedures/session_procedures.h"
#include "platform/appserver/procedures/bed_guard.h"
#include "platform/appserver/procedures/stay_guard.h"
#include "platform/appserver/procedures/nurse_charge_guard.h"
#include "platform/appserver/procedures/stay_movements.h"
#include "platform/appserver/procedures/stay_stop.h"
#include "platform/appserver/procedures/work_alert_procedures.h"
#include "platform/appserver/procedures/admission_guard.h"
#include "platform/appserver/procedures/age_functions.h"
#include "platform/appserver/procedures/member_card_guard.h"
#include "platform/appserver/procedures/dev_order_guard.h"
#include "platform/appserver/procedures/dispensary_procedures.h"
#include "platform/appserver/procedures/param_privilege.h"
#include "platform/appserver/procedures/settlement_discount_procs.h"
#include "platform/appserver/procedures/doc_history.h"
#include "platform/appserver/procedures/settlement_procedures.h"
#include "platform/appserver/procedures/auto_tasks.h"
#include "platform/appserver/procedures/patient_merge.h"
#include "platform/appserver/procedures/cli_receipt_update.h"
#include "platform/appserver/procedures/cli_check_jz.h"

namespace qel::appserver
{

// Every call receives the same registry by reference, so what one unit adds sits beside what the
// others add. All calls run in sequence before the function returns.
void RegisterServerProcedures(ProcedureRegistry &registry)
{
    // One line per unit, e.g. RegisterGenListCode(registry); features add theirs here.
    RegisterSessionProcedures(registry);
    RegisterWorkAlertProcedures(registry);
    RegisterGenOnlyCode(registry);
    RegisterClassSearchpath(registry);
    RegisterMemberPoints(registry);
    RegisterRowVersionFunctions(registry);
    RegisterStayGuard(registry);
    RegisterBedGuard(registry);
    RegisterStayMovements(registry);
    RegisterCardCheck(registry);
    RegisterGoLive(registry);
    RegisterStayStopProcedures(registry);
    RegisterAdviceProcedures(registry);
    // Adds dbo.f_getPinyin, which turns a text into upper-case pinyin or wubi initials from
    // T_Sys_Pinyin.
    RegisterPinyinFunction(registry);
    RegisterAdmissionGuard(registry);
    RegisterAgeFunctions(registry);
    RegisterChargeProcedures(registry);
    RegisterDepositCheck(registry);
    RegisterMemberCardGuard(registry);
    RegisterDispensaryProcedures(registry);
    // Adds the four nurse-copy procedures: the dispensing stock check, reservable stock per
    // warehouse and item, the copy count, and the deletion of execution rows with stock return.
    RegisterNurseCopyProcedures(registry);
    RegisterDevOrderGuard(registry);
    RegisterDateCodeFunction(registry);
    RegisterDailyFeeProcedures(registry);
    RegisterParamPrivilege(registry);
    // Adds p_Ihp_NurChargeGuard, which refuses re-pricing an advice group once one of its charged
    // lines has been executed.
    RegisterNurseChargeGuard(registry);
    RegisterDocHistoryProcedure(registry);
    RegisterSettlementProcedures(registry);
    RegisterSettlementDiscountProcedures(registry);
    RegisterAutoTasks(registry);
    RegisterFormulaFunctions(registry);
    // Adds p_cli_PatientMerge, which merges duplicate patient records into a master.
    RegisterPatientMerge(registry);
    RegisterCliReceiptUpdate(registry);
    RegisterCliCheckJz(registry);
}

} // namespace qel::appserver
