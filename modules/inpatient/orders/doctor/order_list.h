#pragma once
// The merge step of the doctor's order list and execution records, apart from the window
// so that it can be measured alone: sheets merged over runs of one sheet number, and the
// group columns, the check column (order list only) and the brackets over runs of one
// group (same sheet, same group number, same execution code).

class TkivInputGrid;

namespace qel::inpatient
{
// Marks the loaded rows of grid; exeList: the execution records (no merged check column,
// the executing operator and time as group columns too).
void MergeDocListGroups(TkivInputGrid *grid, bool exeList);
} // namespace qel::inpatient
