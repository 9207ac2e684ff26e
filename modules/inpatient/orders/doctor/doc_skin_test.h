#pragma once
// The links of the doctor's execution lists sgAdviceExe and SGrrexedetail: a "report" or
// "reportid" cell with a report, an "applyid" cell with a request and a "psflag" cell of a
// line that needs a test ("0" does not) and has a record ("sktid") show the hand cursor and
// the hints "查看医技报告", "查看医技申请报告" and "查看皮试结果"; the picture "list_view"
// stands in "report" of sgAdviceExe and in "reportid", "applyid" and a recorded "psflag" of
// SGrrexedetail. A press opens the report viewer (the host's window 82101030), the
// examination request (82101002) or the skin-test dialog "TfmSkinTestEnter" lent by the
// nurse's workstation in view mode (initFm(4, line id, 0)). A result containing "阳" is
// drawn red. Handlers the grids had stay in front.

class TfIhpDocView;
class TkivInputGrid;

namespace qel::inpatient
{
void WireDocSkinTestCells(TfIhpDocView *view);
// Opens the result of the grid row's line for viewing; false when nothing opened.
bool OpenDocSkinTest(TfIhpDocView *view, TkivInputGrid *grid, int row);
} // namespace qel::inpatient
