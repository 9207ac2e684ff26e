// Minimal forms of the per-cell rules the mouse and keys ask: the draw style, whether a
// cell may be edited, number columns, the hover cell and column fitting.
#include "controls/grids/inputgrid/input_grid.h"

#include "platform/vcl/sysutils.h"

#include <QFontMetrics>
#include <algorithm>

TCellDrawStyle TkivInputGrid::GetCellDrawStyle(int ACol, int ARow)
{
    // Starts as text; only rows below GetUseRowCount can become a button or a check box.
    TCellDrawStyle style = cdsText;
    if (ARow < GetUseRowCount()) {
        // A column with no dictionary entry counts as itUnknow, so it stays text unless it is
        // column 0 of a check-boxed grid.
        const TInputType it = GetColDictIndex(ACol) >= 0 ? ColInputType(ACol) : itUnknow;
        if (it == itButton && ARow >= FixedRows())
            style = cdsButton;
        // The check box test runs second, so it wins over a button and also applies to fixed rows.
        if ((FCheckBoxed && ACol == 0) || it == itCheckbox)
            style = cdsCheckBox;
    }
    if (OnQelCellDrawStyle)
        OnQelCellDrawStyle(this, ACol, ARow, style);
    return style;
}

bool TkivInputGrid::CanEditCell(int ACol, int ARow, bool Auto)
{
    // These cases return false at once, without asking OnQelCanEdit or the edit lock.
    if (ARow <= 0 || ARow >= GetUseRowCount() || !FQelEdit)
        return false;
    bool can = false;
    const int dictRow = GetColDictIndex(ACol);
    if (ACol >= GetSysColCount() && ACol < GetUseColCount() && IsDictLoaded() && dictRow >= 0) {
        const int use = StrToIntDef(ArrDictValue(dictRow, QStringLiteral("f_UseState")), 0);
        // Use state 3 is editable only by an explicit request: with Auto true it gives false.
        can = use == 1 || use == 9 || (use == 3 && !Auto);
        // A row can be filled only below a row that holds something.
        const TQelRowObject *above = ARow - 1 >= FixedRows() ? RowObject(ARow - 1) : nullptr;
        if (can && above)
            can = above->AValue.Count() > 0;
    }
    if (OnQelCanEdit)
        OnQelCanEdit(this, ACol, ARow, can);
    // The lock overrides the handler's answer: only the locked cell stays editable.
    if (FLockEdit)
        can = ACol == FLockCoord.X && ARow == FLockCoord.Y;
    return can;
}

bool TkivInputGrid::isNumber(int ACol) const
{
    switch (ColInputType(ACol)) {
    case itInteger:
    case itWord:
    case itABSFloat:
    case itFloat:
    case itMoney:
    case itCount:
        return true;
    default:
        return false;
    }
}

bool TkivInputGrid::SetMouseMoveCell(int ACol, int ARow)
{
    const QPoint old = FMouseMoveCell;
    FMouseMoveCell = QPoint(ACol, ARow);
    const QPoint editor(FEditorCol, FEditorRow);
    if (old != FMouseMoveCell) {
        // The editor cell is never repainted here, and a negative coordinate means no hover cell.
        if (old != editor && old.x() >= 0 && old.y() >= 0)
            InvalidateCell(old.x(), old.y());
        if (FMouseMoveCell != editor && ACol >= 0 && ARow >= 0)
            InvalidateCell(ACol, ARow);
    }
    // Gives edit permission for the new cell even when the hover cell has not changed.
    return CanEditCell(ACol, ARow, false);
}

void TkivInputGrid::AutoSetColWidth(int ACol)
{
    // The style is tested on row 1 only, and the column is sized only when that is text.
    if (ACol < 0 || ACol >= ColCount() || RowCount() < 2 || GetCellDrawStyle(ACol, 1) != cdsText)
        return;
    const QFontMetrics fm(font());
    int widest = 0;
    for (int r = 0; r < RowCount(); ++r) {
        const QString text =
            FSumVisible && r == RowCount() - 1 ? GetSumText(ACol) : GetCellData(ACol, r);
        widest = std::max(widest, fm.horizontalAdvance(text) + 2 * GridLineWidth() + 6);
    }
    setColWidths(ACol, widest + 10);
}
