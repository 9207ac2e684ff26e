#pragma once
// The admission checks, run by the admission window before it saves and again as the first
// statements of the save's transaction, so two clerks cannot admit one patient or hand out
// one admission or case number twice (the server holds its write lock from the start of
// the transaction):
//   p_Ihp_IsSave mode, patient id, admission number, admission date, doctor id, stay id
//     -> one row (type, err): type 0 passes; type 1 refuses with
//        "病人【name】已登记或在院" when the patient has another stay not discharged (state
//        not 4 or 5), "住院号【number】已存在！" when another patient's live stay (state
//        not 4 or 5) carries the admission number (the window itself asks about a number of a
//        discharged stay), or "入院日期不能大于当前日期"
//        for an admission date after the server's time. Patient and stay id 0: none.
//   p_Ihp_InHospitalGuard case number, stay id, new patient's card number
//     -> type 0, or type 1 "此病案号已被人使用！" when another stay carries the case
//        number, "该卡号已属于另一位病人，无法继续添加病人" when a patient holds the card
//        number (empty numbers are not checked).
//   P_Ihp_Get_PatientNo rule code -> one row "value": the rule's next number, previewed
//     (p_genListCode with take 0), so the window shows it and takes it only on saving.
// Ids that are no integers refuse ("住院登记信息不完整").

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterAdmissionGuard(ProcedureRegistry &registry);

} // namespace qel::appserver
