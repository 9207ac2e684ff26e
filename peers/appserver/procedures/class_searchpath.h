#pragma once
// The search paths of the class trees, rebuilt for every row after each change:
//   P_Bas_setCommoditiesClassSearchpath  (T_Bas_Commodities_Class)
//   P_Bas_setDrugClassSearchpath         (T_Bas_Drug_Class)
// A path is "0_" and then, from the top class down to the row itself, each id followed by
// "_" (class 12 below root 1: "0_1_12_"), so a subtree is found by its prefix. Parent 0,
// empty or unknown ends a chain. A chain that loops refuses and writes nothing; called in
// the saving transaction, that refusal rolls the save back.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterClassSearchpath(ProcedureRegistry &registry);

} // namespace qel::appserver
