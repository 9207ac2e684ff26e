/*
 * Wires the procedure units into one registry. RegisterServerProcedures passes the same
 * ProcedureRegistry to each unit's register function in turn, and each unit adds its named
 * procedures and database functions to it. Each header included here pairs with one call below. A
 * unit whose call is absent from the list is not registered by this function, even when its header
 * is included.
 */
#include "peers/appserver/procedures/server_procedures.h"
#include "peers/appserver/procedures/date_code_function.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/advice_procedures.h"
#include "peers/appserver/procedures/nurse_copy_procedures.h"
#include "peers/appserver/procedures/card_check.h"
#include "peers/appserver/procedures/charge_procedures.h"
#include "peers/appserver/procedures/daily_fee_procedures.h"
#include "peers/appserver/procedures/deposit_check.h"
#include "peers/appserver/procedures/formula_functions.h"
#include "peers/appserver/procedures/gen_only_code.h"
#include "peers/appserver/procedures/class_searchpath.h"
#include "peers/appserver/procedures/go_live.h"
#include "peers/appserver/procedures/member_points.h"
#include "peers/appserver/procedures/pinyin_function.h"
#include "peers/appserver/procedures/row_version.h"
#include "peers/appserver/procedures/session_procedures.h"
#include "peers/appserver/procedures/bed_guard.h"
#include "peers/appserver/procedures/stay_guard.h"
#include "peers/appserver/procedures/nurse_charge_guard.h"
#include "peers/appserver/procedures/stay_movements.h"
#include "peers/appserver/procedures/stay_stop.h"
#include "peers/appserver/procedures/work_alert_procedures.h"
#include "peers/appserver/procedures/admission_guard.h"
#include "peers/appserver/procedures/age_functions.h"
#include "peers/appserver/procedures/member_card_guard.h"
#include "peers/appserver/procedures/dev_order_guard.h"
#include "peers/appserver/procedures/dispensary_procedures.h"
#include "peers/appserver/procedures/param_privilege.h"
#include "peers/appserver/procedures/settlement_discount_procs.h"
#include "peers/appserver/procedures/doc_history.h"
#include "peers/appserver/procedures/settlement_procedures.h"
#include "peers/appserver/procedures/auto_tasks.h"
#include "peers/appserver/procedures/patient_merge.h"
#include "peers/appserver/procedures/cli_receipt_update.h"
#include "peers/appserver/procedures/cli_check_jz.h"

namespace qel::appserver
{

// Takes the registry by reference and returns nothing. Each call below adds to that same registry
// object, so after this function returns, every unit's names live in the one registry the caller
// passed in.
void RegisterServerProcedures(ProcedureRegistry &registry)
{
    // One line per unit, e.g. RegisterGenListCode(registry); features add theirs here.
    RegisterSessionProcedures(registry);
    RegisterWorkAlertProcedures(registry);
    RegisterGenOnlyCode(registry);
    RegisterClassSearchpath(registry);
    RegisterMemberPoints(registry);
    // Adds f_varbin2hexstr as a plain function without database access; it turns row-version bytes
    // into the hexadecimal text that clients compare.
    RegisterRowVersionFunctions(registry);
    RegisterStayGuard(registry);
    RegisterBedGuard(registry);
    RegisterStayMovements(registry);
    RegisterCardCheck(registry);
    RegisterGoLive(registry);
    RegisterStayStopProcedures(registry);
    RegisterAdviceProcedures(registry);
    // Adds f_getPinyin through addDbFunction, whose callback receives an sqlite3 handle, unlike
    // the plain addFunction used for f_varbin2hexstr and f_Division.
    RegisterPinyinFunction(registry);
    RegisterAdmissionGuard(registry);
    RegisterAgeFunctions(registry);
    RegisterChargeProcedures(registry);
    RegisterDepositCheck(registry);
    RegisterMemberCardGuard(registry);
    RegisterDispensaryProcedures(registry);
    RegisterNurseCopyProcedures(registry);
    RegisterDevOrderGuard(registry);
    RegisterDateCodeFunction(registry);
    RegisterDailyFeeProcedures(registry);
    RegisterParamPrivilege(registry);
    RegisterNurseChargeGuard(registry);
    RegisterDocHistoryProcedure(registry);
    RegisterSettlementProcedures(registry);
    // Adds four procedures (p_Ihp_ChargeLinesGuard, p_Ihp_Discount, p_Ihp_CheckYBBalance_Dis and
    // p_Ihp_CancelOutGuard) and the function f_Division.
    RegisterSettlementDiscountProcedures(registry);
    RegisterAutoTasks(registry);
    RegisterFormulaFunctions(registry);
    RegisterPatientMerge(registry);
    RegisterCliReceiptUpdate(registry);
    RegisterCliCheckJz(registry);
}

} // namespace qel::appserver
