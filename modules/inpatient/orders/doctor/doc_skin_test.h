#pragma once
// The doctor's view of skin-test results from the execution lists sgAdviceExe and
// SGrrexedetail: a "psflag" cell that needs a test ("0" does not) and has a record
// ("sktid") shows the hand cursor and the hint "查看皮试结果", a result containing "阳" is
// drawn red, and a press on it opens the dialog "TfmSkinTestEnter" lent by the nurse's
// workstation in view mode (initFm(4, line id, 0)). Handlers the grids had stay in front.

class TfIhpDocView;
class TkivInputGrid;

namespace qel::inpatient
{
void WireDocSkinTestCells(TfIhpDocView *view);
// Opens the result of the grid row's line for viewing; false when nothing opened.
bool OpenDocSkinTest(TfIhpDocView *view, TkivInputGrid *grid, int row);
} // namespace qel::inpatient
