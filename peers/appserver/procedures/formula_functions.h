#pragma once
// Database functions of the invoice layout's scenes (dbo.f_… in client SQL): the fee
// classes of an invoice line as comma lists, and the fee classes no line names.
//   f_FormulaFeeClassIds(formulaCode)    "3,7,12": its t_sys_Formula_param rows in entry order
//   f_FormulaFeeClassNames(formulaCode)  their names in the same order
//   f_FeeClassIdsNotIn(idList)           the ids of T_Bas_Fee_Class missing from "3,7,..."
// NULL arguments give NULL.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterFormulaFunctions(ProcedureRegistry &registry);

} // namespace qel::appserver
