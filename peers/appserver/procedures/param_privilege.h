#pragma once
// The default business rights of a new account, run in the transaction that makes it:
//   P_ParamPrivilege staffCode -> status row (type 0, err "")
// gives the operator (rows of T_Bas_code_detail whose name is the staff code) the cashier
// (86), date (87), price (88) and code (89) rights and the report (90) and patient (108)
// scopes "3" (own data), each class only when the operator has no row of it yet, with the
// next number of the class as code. An empty code refuses.
// ISNUMERIC(text): 1 when the text is a number, else 0 (null gives 0).

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterParamPrivilege(ProcedureRegistry &registry);

} // namespace qel::appserver
