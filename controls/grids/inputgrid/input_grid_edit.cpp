// Which cell may be edited, the in-cell editor laid over it, values written back from the
// editors, error marks and the keyboard moves from cell to cell.
#include "controls/grids/edits/edit_shared.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/text/field_text.h"
#include "core/text/token_text.h"
#include "core/transport/transport_helpers.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/timer.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <cmath>

namespace
{
constexpr qint64 kGridSelectDelayMs = 200;

// Holds a flag set for a scope and puts the old value back.
class FlagScope
{
public:
    // The old value is saved before the new one is written, so nested scopes on the same flag undo
    // in reverse order, and every return path puts the old value back.
    FlagScope(bool &flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_old; }
    // Copying is deleted because a copy would write the old value back a second time when it is
    // destroyed.
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    // Refers to the caller's flag, so the scope must not outlive it.
    bool &m_flag;
    bool m_old;
};

// For a line edit or plain text editor, returns the caret offset and stores the text length
// through length, which must not be null. Any other editor gives -1 and length 0, so EditorKeyUp
// treats the caret as at neither end: Left needs 0 and Right needs caret >= 0.
int caretPosition(QObject *editor, int *length)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        *length = line->text().size();
        return line->cursorPosition();
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        *length = memo->toPlainText().size();
        return memo->textCursor().position();
    }
    *length = 0;
    return -1;
}
} // namespace

// ---- rules ----

bool TkivInputGrid::CanEditCell(int ACol, int ARow, bool Auto)
{
    // Row 0, rows at or past GetUseRowCount and any cell while FQelEdit is off are refused here,
    // before the owner's hook and the edit lock can say otherwise.
    if (!(ARow > 0 && ARow < GetUseRowCount() && FQelEdit))
        return false;
    bool can = false;
    if (ACol >= GetSysColCount() && ACol < GetUseColCount() && IsDictLoaded()) {
        const int dictRow = GetColDictIndex(ACol);
        // A column with no dictionary row stays uneditable. The row-above test skips the first
        // data row: with one fixed row, row 1 has only the fixed row 0 above it, so only rows 2
        // and on need values in the row above.
        if (dictRow >= 0) {
            const int use = StrToIntDef(ArrDictValue(dictRow, QStringLiteral("f_UseState")), 0);
            // f_UseState 1 and 9 allow editing. 3 allows it only when Auto is false, as in
            // SelectCell, and not for the automatic moves that go through AcceptMove. Any other
            // value, or text that is not a number (read as 0), refuses.
            can = use == 1 || use == 9 || (use == 3 && !Auto);
            // A data row opens for editing only below a row that holds something.
            if (ARow - 1 >= FixedRows())
                can = can && RowHasValues(ARow - 1);
        }
    }
    // The owner's hook may turn the answer either way. It runs before the lock, so under FLockEdit
    // it cannot open any cell but the locked one.
    if (OnQelCanEdit)
        OnQelCanEdit(this, ACol, ARow, can);
    // While locked, only FLockCoord is editable, even when the rules above refused it.
    if (FLockEdit)
        can = ACol == FLockCoord.X && ARow == FLockCoord.Y;
    return can;
}

TInputType TkivInputGrid::GetCellInputType(int ACol, int ARow, int &AIndex) const
{
    TInputType it = itString;
    if (ACol >= GetSysColCount() && ACol < GetUseColCount()) {
        // AIndex is written only for dictionary columns, so callers must preset it; the
        // two-argument overload uses -1. The column is converted to a data column index by
        // subtracting the system columns.
        AIndex = StrToIntDef(GetColDictRow(ACol - GetSysColCount()), -1);
        if (AIndex >= 0 &&
            StrToIntDef(ArrDictValue(AIndex, QStringLiteral("f_UseState")), 0) >= 1) {
            it = DataTypeToInputType(ArrDictValue(AIndex, QStringLiteral("f_DataType")));
            // A column with any f_SQL becomes a lookup, whatever its f_DataType says.
            if (!ArrDictValue(AIndex, QStringLiteral("f_SQL")).isEmpty())
                it = itSearch;
        }
    }
    // The const_cast is there because the hook takes a non-const grid; the hook may replace the
    // type chosen above.
    if (OnQelInputType)
        OnQelInputType(const_cast<TkivInputGrid *>(this), it, ACol, ARow);
    return it;
}

TInputType TkivInputGrid::GetCellInputType(int ACol, int ARow) const
{
    int index = -1;
    return GetCellInputType(ACol, ARow, index);
}

bool TkivInputGrid::isNumber(int ACol) const
{
    // Only row 1 is asked, so a hook that gives rows different types is judged by row 1 for the
    // whole column.
    switch (GetCellInputType(ACol, 1)) {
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

bool TkivInputGrid::isErrorCell(int ACol, int ARow, QString &sHintText) const
{
    const TQelRowObject *obj = RowObject(ARow);
    // Marks live in the row object's AParas under Error_<col> and Hint_<col>. A row without an
    // object gives an empty hint and no error.
    sHintText = obj ? obj->AParas.Values(QStringLiteral("Hint_%1").arg(ACol)) : QString();
    // Only the exact value "1" counts as an error; SetError writes "0" to clear it.
    return obj && obj->AParas.Values(QStringLiteral("Error_%1").arg(ACol)) == QLatin1String("1");
}

// ---- text typed into a number cell that was not stored ----

namespace
{
// The key under which ApplyEditorValue keeps refused text in the row's AParas; column 5 gives
// Typed_5.
QString unstoredKey(int ACol)
{
    return QStringLiteral("Typed_%1").arg(ACol);
}
} // namespace

QString TkivInputGrid::UnstoredText(int ACol, int ARow) const
{
    const TQelRowObject *obj = RowObject(ARow);
    // Empty when the row has no object, no params, or nothing kept for this column.
    return obj && !obj->AParas.IsEmpty() ? obj->AParas.Values(unstoredKey(ACol)) : QString();
}

QString TkivInputGrid::unstoredHint(int ACol, int ARow, const QString &typed) const
{
    // The message is built from the row number, the column caption and the refused text with its
    // surrounding spaces trimmed.
    return QStringLiteral("第【%1】行【%2】的【%3】不是数字")
        .arg(ARow)
        .arg(GetFieldCaption(ACol), typed.trimmed());
}

// Rows are scanned top down, and the first row holding refused text wins, with its leftmost such
// column. For example, Typed_7 and Typed_3 in row 4 give ACol 3 and ARow 4. The outputs are left
// untouched when false is returned.
bool TkivInputGrid::FindUnstoredNumber(int &ACol, int &ARow, QString &sHintText) const
{
    static const QString prefix = QStringLiteral("Typed_");
    for (int r = 0; r < RowCount(); ++r) {
        const TQelRowObject *obj = RowObject(r);
        if (!obj || obj->AParas.IsEmpty())
            continue;
        int first = -1;
        for (int i = 0; i < obj->AParas.Count(); ++i) {
            const QString name = obj->AParas.Names(i);
            if (!name.startsWith(prefix) || obj->AParas.ValueFromIndex(i).isEmpty())
                continue;
            bool ok = false;
            // Names whose suffix does not parse, or parses to a column outside ColCount, are
            // skipped along with entries whose values are empty.
            const int c = QStringView(name).mid(prefix.size()).toInt(&ok);
            if (ok && c >= 0 && c < ColCount() && (first < 0 || c < first))
                first = c;
        }
        if (first >= 0) {
            ACol = first;
            ARow = r;
            sHintText = unstoredHint(first, r, UnstoredText(first, r));
            return true;
        }
    }
    return false;
}

// ---- selecting a cell and placing its editor ----

bool TkivInputGrid::SelectCell(int ACol, int ARow)
{
    // Whole milliseconds: day fractions do not add up exactly.
    if (FSelectDelay && std::llround((Now() - FScrollingTime) * 86400000.0) < kGridSelectDelayMs)
        return false;
    // A row at or past the used rows is refused after SetVisible is called for the grid's last
    // row.
    if (ARow >= GetUseRowCount()) {
        SetVisible(ACol, RowCount() - 1, false, false);
        return false;
    }
    // The header row is never selectable.
    if (ARow == 0)
        return false;
    // With row select on, the old selection and the target row are repainted so the whole-row
    // highlight follows; otherwise this does nothing.
    auto repaintRows = [this, ARow] {
        if (!FRowSelect)
            return;
        const TGridRect sel = Selection();
        InvalidateGridRect(sel);
        InvalidateRow(ARow);
    };
    // System columns are refused but still repaint the row highlight.
    if (ACol < GetSysColCount()) {
        repaintRows();
        return false;
    }
    if (!FEditFixedCell && (ARow < FixedRows() || ACol < FixedCols()))
        return false;
    // The base class decides the result, but the editor is still placed or hidden below even when
    // it refuses.
    const bool result = TStringGrid::SelectCell(ACol, ARow);
    Invalidate();
    // FDataSetting stops nested selects from placing editors again. Filling an editor fires its
    // change signals, and FSelecting makes ApplyEditorValue ignore them and keeps EnterEditor from
    // calling back into SelectCell.
    if (!FDataSetting && ACol >= 0 && ACol < ColCount()) {
        bool placed = false;
        {
            FlagScope setting(FDataSetting, true);
            FlagScope selecting(FSelecting, true);
            TGridRect gr;
            // The editor goes on the top-left cell of a merged block and covers the whole block,
            // so any cell of a merge edits the same anchor.
            GetMergeCell(ACol, ARow, gr);
            const int c = gr.Left;
            const int r = gr.Top;
            // An editor is shown only while the grid or its editors have focus, or FAutoFocused is
            // set. A cell that is off screen instead pulls the focus to the grid.
            if (result && CanEditCell(c, r, false) && isVisible(c, r) &&
                (FAutoFocused || hasFocus())) {
                placed = true;
                PlaceEditor(c, r, EditorRect(gr));
            } else if (!isVisible(c, r) && focusPolicy() != Qt::NoFocus) {
                setFocus(Qt::OtherFocusReason);
            }
            if (!placed)
                HideEditor();
            // Force is false, so a cell with no editor does not take the focus away from wherever
            // it is.
            EnterEditor(false);
        }
        // This stamp feeds the FSelectDelay check at the top of the next call.
        FScrollingTime = Now();
    }
    repaintRows();
    return result;
}

QRect TkivInputGrid::EditorRect(const TGridRect &gr) const
{
    QRect r;
    // QRect::united ignores a null rect, so the first cell starts the union; a 2 by 1 merge gives
    // both cells' rects joined.
    for (int row = gr.Top; row <= gr.Bottom; ++row)
        for (int col = gr.Left; col <= gr.Right; ++col)
            r = r.united(CellRect(col, row));
    return r;
}

void TkivInputGrid::ShowEditorAt(QWidget *editor, const QRect &r)
{
    editor->setGeometry(r);
    editor->show();
    // raise puts the editor above the other children of the viewport.
    editor->raise();
}

void TkivInputGrid::PlaceEditor(int ACol, int ARow, const QRect &r)
{
    QString hint;
    // hint is filled here and shown both as the editor's error text and as its tooltip.
    const bool error = isErrorCell(ACol, ARow, hint);
    int dictRow = -1;
    const TInputType it = GetCellInputType(ACol, ARow, dictRow);
    // A cell drawn as a picture, box or button has no text to edit; the editor of the cell
    // left behind must not stay over it taking keys.
    if (GetCellDrawStyle(ACol, ARow) != cdsText || it == itUnknow || it == itCheckbox) {
        HideEditor();
        // A text cell of checkbox or unknown type still becomes the editor cell, so later writes
        // and error marks aim at it with no editor shown.
        if (GetCellDrawStyle(ACol, ARow) == cdsText) {
            FEditorCol = ACol;
            FEditorRow = ARow;
        }
        return;
    }
    // Lookup cells use the buttoned edit, the three date and time kinds use the date editor, and
    // every other type uses the memo; each editor is created on first use.
    QWidget *target = it == itSearch ? static_cast<QWidget *>(ButtonedEdit())
                      : (it == itDateTime || it == itDate || it == itTime)
                          ? static_cast<QWidget *>(DateTimeEdit())
                          : static_cast<QWidget *>(MemoEdit());
    // Before another editor is hidden, the grid takes the focus from it so the focus does not move
    // on to the form's next control.
    for (QWidget *e : madeEditors())
        if (e != target && !e->isHidden()) {
            if (e->hasFocus())
                setFocus(Qt::OtherFocusReason);
            e->hide();
        }
    // A drop list left open by the lookup edit is closed when a different editor takes the cell.
    if (FQelButtonedEdit && FQelButtonedEdit != target)
        FQelButtonedEdit->CloseUp(false, false, Qt::NoModifier);
    FEditorCol = ACol;
    FEditorRow = ARow;
    // The cell's text as it is now. It fills the date and lookup editors and is kept in
    // para->DataValue at the end.
    const QString data = GetCellData(ACol, ARow);
    // The owner's hook may replace the edit style worked out from the input parameters.
    auto editStyle = [&](const TInputPara &para) {
        int style = InputTypeToEditStyle(para);
        if (OnQelEditStyle)
            OnQelEditStyle(this, ACol, ARow, style);
        return TEditStyle(style);
    };
    TInputPara *para = nullptr;
    if (target == FQelDateTimeEdit) {
        para = FQelDateTimeEdit->QelInputPara();
        GetColInputPara(*para, dictRow);
        // The same string serves as both display and value format, so the value read back has the
        // form that was shown.
        const QString format = it == itDateTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                               : it == itDate   ? QStringLiteral("yyyy-MM-dd")
                                                : QStringLiteral("HH:mm:ss");
        FQelDateTimeEdit->setFormat(format);
        FQelDateTimeEdit->setKind(it == itTime ? dtkTime : dtkDate);
        FQelDateTimeEdit->setQelValueFormat(format);
        // An empty cell opens at the current time.
        FQelDateTimeEdit->setDateTime(data.isEmpty() ? Now() : TextToDateTime(data, Now()));
        ShowEditorAt(FQelDateTimeEdit, r);
        FQelDateTimeEdit->EnterPos(0);
        FQelDateTimeEdit->SetError(error, hint);
        FQelDateTimeEdit->setToolTip(hint);
    } else if (target == FQelButtonedEdit) {
        para = FQelButtonedEdit->QelInputPara();
        GetColInputPara(*para, dictRow);
        FQelButtonedEdit->setQelEditStyle(editStyle(*para));
        // Rows of another column's lookup must not answer this one.
        ResetLookupRows();
        // InitValue gets the row's stored value for the lookup's key field, along with the text
        // shown in the cell.
        FQelButtonedEdit->InitValue(GetValue(para->FieldName, QString(), ARow), data);
        ShowEditorAt(FQelButtonedEdit, r);
        FQelButtonedEdit->SetError(error, hint);
        FQelButtonedEdit->setToolTip(hint);
        FQelButtonedEdit->CloseUp(false, false, Qt::NoModifier);
    } else {
        para = FQelMemo->QelInputPara();
        GetColInputPara(*para, dictRow);
        // A number cell takes every key: a filter dropping "x" from "0x10" would store 10.
        // What the typed text stands for is decided when it is stored.
        const TEditStyle style = editStyle(*para);
        // Only number styles are kept; esDefault tells ApplyEditorValue to store the text as
        // typed.
        FEditorNumberStyle = IsNumberStyle(style) ? style : esDefault;
        // The stored value, not the text shown for it (a format or the owner's hook).
        const QString field = GetFieldName(ACol);
        FEditorStartValue = field.isEmpty() ? Cells(ACol, ARow) : RowValue(ARow, field);
        // Number cells get esDefault, so the memo filters no keys for them.
        FQelMemo->setQelEditStyle(FEditorNumberStyle == esDefault ? style : esDefault);
        // Text columns take no more than they store (f_Length); numbers, codes of other
        // kinds and long texts are not limited here.
        const bool stored = it == itString || it == itStringMemo || it == itCode || it == itCard;
        FQelMemo->setQelMaxLength(stored && dictRow >= 0 ? para->Length : 0);
        // Text typed here before that stood for no number comes back for correction.
        const QString typed =
            FEditorNumberStyle == esDefault ? QString() : UnstoredText(ACol, ARow);
        FQelMemo->setText(typed.isEmpty() ? data : typed);
        ShowEditorAt(FQelMemo, r);
        FQelMemo->SetError(error, hint);
        FQelMemo->setToolTip(hint);
    }
    // para is set in all three branches. DataValue records the text the editor started from.
    para->DataValue = data;
}

void TkivInputGrid::HideEditor()
{
    // Row clearing calls this once per row: nothing shown is the common case.
    if (!FActiveEdior && (!FQelMemo || FQelMemo->isHidden()) &&
        (!FQelDateTimeEdit || FQelDateTimeEdit->isHidden()) &&
        (!FQelButtonedEdit ||
         (FQelButtonedEdit->isHidden() && !FQelButtonedEdit->QelDropVisible()))) {
        FEditorFocused = false;
        return;
    }
    // The leave hook fires only when an editor was active, and it fires before the pointer is
    // cleared so the hook still sees the editor.
    if (FActiveEdior && OnQelLeaveEditorCell)
        OnQelLeaveEditorCell(this, FActiveEdior, FEditorCol, FEditorRow);
    FActiveEdior = nullptr;
    // The focus stays with the grid instead of jumping to the form's next control.
    for (QWidget *e : madeEditors())
        if (e->hasFocus() && focusPolicy() != Qt::NoFocus)
            setFocus(Qt::OtherFocusReason);
    // Each editor is hidden only after the focus was moved to the grid above.
    if (FQelMemo)
        FQelMemo->hide();
    if (FQelDateTimeEdit)
        FQelDateTimeEdit->hide();
    if (FQelButtonedEdit) {
        // The drop list is closed before the editor is hidden so the list does not stay open on
        // its own.
        FQelButtonedEdit->CloseUp(false, false, Qt::NoModifier);
        FQelButtonedEdit->hide();
    }
    FEditorFocused = false;
}

void TkivInputGrid::EnterEditor(bool Force)
{
    // Nothing happens while the window is not shown, so no focus is set on a hidden window.
    if (!window() || !window()->isVisible())
        return;
    // The previous editor is reported as left even when the same editor is entered again.
    if (FActiveEdior && OnQelLeaveEditorCell)
        OnQelLeaveEditorCell(this, FActiveEdior, FEditorCol, FEditorRow);
    FActiveEdior = nullptr;
    FEditorFocused = false;
    // The first shown, enabled and focusable editor, in the order buttoned, date, memo, becomes
    // active. PlaceEditor hides all but one, so this is normally the one just placed.
    for (QWidget *e : madeEditors()) {
        if (!e->isVisible() || !e->isEnabled() || e->focusPolicy() == Qt::NoFocus)
            continue;
        FActiveEdior = e;
        e->setFocus(Qt::OtherFocusReason);
        // Selecting all the text lets typing replace the value.
        if (e == FQelButtonedEdit)
            FQelButtonedEdit->selectAll();
        else if (e == FQelMemo)
            FQelMemo->selectAll();
        e->setContextMenuPolicy(contextMenuPolicy());
        FEditorFocused = true;
        // With FRealTimeDropdown set, the list opens as soon as the lookup is entered, unless the
        // hook cancels it.
        if (e == FQelButtonedEdit && FRealTimeDropdown) {
            bool cancel = false;
            if (OnQelRealTimeDropdown)
                OnQelRealTimeDropdown(this, FEditorCol, FEditorRow, cancel);
            if (!cancel)
                FQelButtonedEdit->QelButtonClick();
        }
        break;
    }
    // When Force is set and no editor could take the focus, the grid takes it.
    if (Force && !FActiveEdior && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
    // When no editor became active and no select is running, SelectCell is tried on the current
    // cell; it sets FSelecting, so its own EnterEditor call ends without coming back here.
    if (FActiveEdior && OnQelEditEnter)
        OnQelEditEnter(this, FActiveEdior);
    else if (!FSelecting)
        SelectCell(Col(), Row());
}

// The grid counts as focused when it, any of its editors or the sum panel has the focus. The event
// filter hides the editors only when this is false.
bool TkivInputGrid::Focused() const
{
    if (hasFocus())
        return true;
    return (FQelButtonedEdit && FQelButtonedEdit->EditFocused()) ||
           (FQelDateTimeEdit && FQelDateTimeEdit->hasFocus()) ||
           (FQelMemo && FQelMemo->hasFocus()) || (FSumPanel && FSumPanel->hasFocus());
}

// ---- error marks ----

void TkivInputGrid::SetError(bool isError, const QString &sText, int ACol, int ARow)
{
    // A call that arrives while marks are being set is ignored, so hooks and SetParas cannot
    // recurse into it.
    if (FSettingError || ACol < 0 || ARow < 0)
        return;
    // The guard clears itself on every return path.
    FlagScope guard(FSettingError, true);
    // Text typed into a number cell that stands for no number keeps its mark until a number
    // is typed over it: an owner's hook that rewrites or checks the cell again after the
    // refused text does not lift it.
    TGridRect block;
    // The mark covers the whole merged block, and refused text is looked up on the block's anchor
    // cell, where ApplyEditorValue keeps it.
    GetMergeCell(ACol, ARow, block);
    QString sHintText = sText;
    if (const QString typed = UnstoredText(block.Left, block.Top); !typed.isEmpty()) {
        isError = true;
        sHintText = unstoredHint(block.Left, block.Top, typed);
    }
    auto mark = [&](int c, int r) {
        // An error mark needs the row's object; a row without one has nothing to clear.
        if (r >= RowCount() || (!isError && !RowObject(r)))
            return;
        SetParas(QStringLiteral("Error_%1").arg(c),
                 isError ? QStringLiteral("1") : QStringLiteral("0"), r);
        SetParas(QStringLiteral("Hint_%1").arg(c), sHintText, r);
        // No invalidate is issued while a cell is being drawn.
        if (!FDrawingCell)
            InvalidateCell(c, r);
    };
    mark(ACol, ARow);
    // A visible editor on this cell shows the same mark and hint as the cell.
    if (ACol == FEditorCol && ARow == FEditorRow) {
        if (FQelButtonedEdit && FQelButtonedEdit->isVisible())
            FQelButtonedEdit->SetError(isError, sHintText);
        if (FQelDateTimeEdit && FQelDateTimeEdit->isVisible())
            FQelDateTimeEdit->SetError(isError, sHintText);
        if (FQelMemo && FQelMemo->isVisible())
            FQelMemo->SetError(isError, sHintText);
    }
    // The other cells of the merged block get the same mark, so the whole block reads as one
    // error.
    for (int r = block.Top; r <= block.Bottom; ++r)
        for (int c = block.Left; c <= block.Right; ++c)
            if (c != ACol || r != ARow)
                mark(c, r);
}

// ---- values from the editors ----

void TkivInputGrid::ApplyEditorValue(QWidget *Editor, int ACol, int ARow, const QString &Value,
                                     const QString &Key)
{
    // FEditorChanging stays set for the whole call, including the early returns.
    FlagScope changing(FEditorChanging, true);
    // PlaceEditor fills editors while FSelecting is set, and the change signals that filling fires
    // are ignored here so that loading a value does not count as an edit.
    if (FSelecting)
        return;
    bool cancel = false;
    if (OnQelBeforeEditChange)
        OnQelBeforeEditChange(this, ACol, ARow, cancel);
    if (cancel)
        return;
    TGridRect gr;
    GetMergeCell(ACol, ARow, gr);
    const QString field = GetFieldName(ACol);
    // A number cell stores the number its text stands for; text that is none is not stored:
    // the cell keeps its value from before the edit and holds the text, marked with why,
    // until a number is typed over it (SetError keeps that mark).
    QString stored = Value;
    if (Editor == FQelMemo && FEditorNumberStyle != esDefault && ACol == FEditorCol &&
        ARow == FEditorRow) {
        // For example, "12a" typed in an integer cell keeps FEditorStartValue as the value and
        // stores "12a" under Typed_<col>; typing "12" afterwards stores 12 and clears that entry.
        const std::optional<QString> number = ReadTypedNumber(FEditorNumberStyle, Value);
        stored = number.value_or(FEditorStartValue);
        // The Typed entry is written only to set it or to clear an existing one, so ordinary edits
        // add nothing to the row's params.
        if (!number || !UnstoredText(ACol, ARow).isEmpty())
            SetParas(unstoredKey(ACol), number ? QString() : Value, ARow);
    }
    // store clears the error first. SetError keeps the mark anyway while refused text is kept for
    // the cell.
    auto store = [&](int row) {
        SetError(false, QString(), ACol, row);
        TQelRowObject *obj = nullptr;
        // A column without a field name stores into the cell text; otherwise the value goes to the
        // row object that rowStore gives back, and nothing is stored when there is none.
        if (field.isEmpty()) {
            setCells(ACol, row, stored);
        } else if ((obj = rowStore(row))) {
            storeValue(obj, row, field, stored);
            if (!FInitValue)
                obj->AModified = true;
        }
    };
    // While FInitValue is set, values are being loaded rather than edited, so no modified flags
    // are raised.
    if (!FInitValue) {
        FModified = true;
        SetModified(true, ARow);
    }
    // The edited row is stored first, then every other row of the merged block gets the same
    // value.
    store(ARow);
    for (int r = gr.Top; r <= gr.Bottom; ++r)
        if (r != ARow)
            store(r);
    InvalidateGridRect(gr);

    if (TInputPara *para = GetControlInputPara(Editor, false)) {
        para->DataValue = stored;
        para->Modified = true;
        if (Editor == FQelButtonedEdit) {
            TADOQuery *ds = FQelButtonedEdit->DataSet();
            auto setRows = [&](const QString &name, const QString &value) {
                SetValue(name, value, ARow);
                for (int r = gr.Top; r <= gr.Bottom; ++r)
                    if (r != ARow)
                        SetValue(name, value, r);
            };
            // With FSetAllField, every field of the chosen dataset record is copied into the rows.
            // Drop grid row 3 gives MoveBy(2), the third record; row 0 or 1 gives the first
            // record.
            if (FSetAllField && ds->Active() && ds->RecordCount() > 0) {
                ds->First();
                ds->MoveBy(std::max(FQelButtonedEdit->QelDropDownGrid()->Row(), 1) - 1);
                for (int i = 0; i < ds->FieldCount(); ++i)
                    setRows(ds->Fields(i)->FieldName(), GetADOFieldTextByIndex(ds, i));
            } else {
                // A chosen row keeps its own key; typed text is its own key.
                para->FieldValue = Key.isEmpty() ? Value : Key;
                // The shown field gets the text and the key field gets the key or, when there is
                // no key, the text.
                setRows(FQelButtonedEdit->QelShowFieldName, para->DataValue);
                setRows(para->FieldName, para->FieldValue);
            }
        }
        // The sum row follows every edited amount, typed or chosen.
        if (FSumVisible && FAutoSum && (para->InputType == itMoney || para->InputType == itCount))
            SumValue(para->FieldName);
    }
    if (OnQelEditChange)
        OnQelEditChange(this, Editor);
    // The group hook runs once per row of the merged block.
    if (OnQelEditorGroupChange)
        for (int r = gr.Top; r <= gr.Bottom; ++r)
            OnQelEditorGroupChange(this, Editor, ACol, r);
    // Only the latest edited cell is kept for the delay timer, and a running timer is not
    // restarted, so quick edits in a row share one tick.
    FDelayCol = ACol;
    FDelayRow = ARow;
    if (!FDelayTimer->Enabled())
        FDelayTimer->setEnabled(true);
}

bool TkivInputGrid::editorStores(const QWidget *e) const
{
    // Visible editors always store. Hidden ones store only when StoresHiddenEditors allows it and
    // the editor cell still lies inside the grid.
    if (e->isVisible())
        return true;
    return StoresHiddenEditors() && FEditorCol >= 0 && FEditorCol < ColCount() &&
           FEditorRow >= 0 && FEditorRow < RowCount();
}

void TkivInputGrid::LookupSelected(QObject *)
{
    if (!editorStores(FQelButtonedEdit) || FSelecting)
        return;
    // The lookup's value is passed as the key, so the key field gets the chosen row's own key.
    ApplyEditorValue(FQelButtonedEdit, FEditorCol, FEditorRow, FQelButtonedEdit->text(),
                     FQelButtonedEdit->QelValue());
    // A choice made with Return leaves the move to that key's release in EditorKeyUp.
    if (LookupMoveWaitsForRelease())
        return;
    // FEditorFocused is held true while moving and restored afterwards.
    FlagScope focused(FEditorFocused, true);
    // Shift held at the moment of choosing moves backwards.
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
        MovePrevCell();
    else
        MoveNextCell();
}

bool TkivInputGrid::LookupMoveWaitsForRelease()
{
    // Return that chose the row moves on its release, as Return does in every cell; moving
    // on the press as well would move twice.
    if (!FLookupReturnDown)
        return false;
    // This tells EditorKeyUp that the Return chose a row, so it skips CheckLookupReturn and only
    // moves.
    FLookupChoseOnReturn = true;
    return true;
}

bool TkivInputGrid::LookupOpenData(QObject *Sender, TADOQuery *DataSet)
{
    // The editor opens its dictionary through this too: a hook that opens one (OpenDict)
    // would come back here and run itself again without end.
    if (OnQelDropDownOpenData && !FInDropDownHook && FQelButtonedEdit &&
        DataSet == FQelButtonedEdit->DataSet()) {
        FlagScope hook(FInDropDownHook, true);
        OnQelDropDownOpenData(this, FQelButtonedEdit, FEditorCol, FEditorRow);
    }
    // The owner's open hook runs only for a dataset with SQL; otherwise false is returned.
    if (OnQelOpenData && DataSet && !DataSet->SQL().isEmpty())
        return OnQelOpenData(Sender, DataSet);
    return false;
}

void TkivInputGrid::ReadData(TkivButtonedEdit *btnEdit, int ARow)
{
    if (!btnEdit)
        return;
    for (const QString &line : btnEdit->QelValues()) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' or with an empty name are skipped.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        // The value comes from the lookup's field of that name, not from the text after '='.
        SetValue(name, btnEdit->getFieldByName(name, QString()), ARow);
    }
}

// ---- moves between cells ----

void TkivInputGrid::GoToCell(int ACol, int ARow)
{
    // The owner can cancel the move before anything scrolls.
    bool cancel = false;
    if (OnQelChangeEditCell)
        OnQelChangeEditCell(this, ACol, ARow, cancel);
    if (cancel)
        return;
    SetVisible(ACol, ARow, true, false);
    // When the move leaves no editor active, EnterEditor(true) tries the current cell and
    // otherwise gives the focus to the grid.
    if (!FActiveEdior)
        EnterEditor(true);
}

bool TkivInputGrid::AcceptMove(int ACol, int ARow)
{
    // A row hidden by a filter is no place to land.
    if (RowHeights(ARow) < 0 || !CanEditCell(ACol, ARow, true))
        return false;
    // Auto is true in the check above, so cells with f_UseState 3 are skipped by moves. A hook
    // that sets jumped skips the cell, and the walk goes on to the next one.
    bool jumped = false;
    if (OnQelJumpCell)
        OnQelJumpCell(this, ACol, ARow, jumped);
    return !jumped;
}

bool TkivInputGrid::MoveWalk(const std::function<void(int &, int &)> &step, int cells)
{
    // Candidates follow the step until one is accepted; coming back to the start, or
    // never reaching it again, ends without a move.
    int col = Col();
    int row = Row();
    // At most cells + 1 steps are tried. For 3 columns and 2 rows, that is up to 7; a full cycle
    // comes back to the start within 6 and stops.
    for (int guard = 0; guard <= cells; ++guard) {
        step(col, row);
        // Coming back to the current cell means every other candidate was refused.
        if (col == Col() && row == Row())
            return false;
        if (AcceptMove(col, row)) {
            GoToCell(col, row);
            return true;
        }
    }
    return false;
}

bool TkivInputGrid::MoveNextCell()
{
    // Wrapping starts a row at the first system-free column when fixed cells are editable, else at
    // the first non-fixed column.
    const int firstCol = FEditFixedCell ? GetSysColCount() : FixedCols();
    const int firstRow = FEditFixedCell ? 1 : FixedRows();
    return MoveWalk(
        [&](int &col, int &row) {
            // For example, with 5 columns, column 4 of row 2 steps to firstCol of row 3; stepping
            // past the last row goes back to firstRow.
            if (++col > ColCount() - 1) {
                col = firstCol;
                ++row;
            }
            // The walk runs to RowCount; rows past the used rows are refused by CanEditCell.
            if (row > RowCount() - 1)
                row = firstRow;
        },
        ColCount() * RowCount());
}

bool TkivInputGrid::MovePrevCell()
{
    return MoveWalk(
        [this](int &col, int &row) {
            --col;
            // Leaving the editable columns goes to the last column of the row above; system
            // columns are always left, even with FEditFixedCell.
            if ((col < FixedCols() && !FEditFixedCell) || col < GetSysColCount()) {
                --row;
                col = ColCount() - 1;
            }
            // Going above the first editable row wraps to the last used row, and row 0 always
            // does.
            if ((row < FixedRows() && !FEditFixedCell) || row <= 0)
                row = GetUseRowCount() - 1;
        },
        ColCount() * RowCount());
}

bool TkivInputGrid::MoveDownCell()
{
    return MoveWalk(
        [this](int &, int &row) {
            // The column never changes; after the last row the walk goes back to the first
            // editable row.
            if (++row > RowCount() - 1)
                row = FEditFixedCell ? 1 : FixedRows();
        },
        RowCount());
}

bool TkivInputGrid::MoveUpCell()
{
    return MoveWalk(
        [this](int &, int &row) {
            --row;
            // Above the first editable row, the walk wraps to the last used row.
            if ((row < FixedRows() && !FEditFixedCell) || row < 1)
                row = GetUseRowCount() - 1;
        },
        RowCount());
}

void TkivInputGrid::CheckLookupReturn()
{
    TkivButtonedEdit *e = FQelButtonedEdit;
    TADOQuery *q = e->DataSet();
    // In match-list mode with an open, non-empty dataset, the list is left to make the choice.
    if (e->QelMatchListData && q->Active() && q->RecordCount() > 0)
        return;
    if (!e->QelMatchListData)
        e->CloseUp(false, false, Qt::NoModifier);
    // The typed text is stored with no key, so the key field also gets the text.
    if (e->isVisible())
        ApplyEditorValue(e, FEditorCol, FEditorRow, e->text());
}

void TkivInputGrid::EditorKeyUp(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    // The hook may change Key, and every test below reads the changed value.
    if (OnQelEditorKeyUp)
        OnQelEditorKeyUp(this, Key, Shift);
    const bool lookup = Sender == FQelButtonedEdit;
    const bool returnKey = Key == Qt::Key_Return || Key == Qt::Key_Enter;
    // A row chosen by this Return is the cell's value; the typed text is not.
    const bool chosen = lookup && returnKey && FLookupChoseOnReturn;
    // The flag is cleared on each release, so it answers only for this Return.
    FLookupChoseOnReturn = false;
    // FCheckButtonedEdit turns off the store of typed lookup text on Return.
    if (returnKey && lookup && !FCheckButtonedEdit && !chosen)
        CheckLookupReturn();
    FlagScope focused(FEditorFocused, true);
    // The keypad modifier is dropped so that Shift with the keypad Enter counts as Shift.
    Shift &= ~Qt::KeypadModifier;
    // While the drop list shows, Return and Up/Down are left to the list.
    const bool dropShown = lookup && FQelButtonedEdit->QelDropVisible();
    int length = 0;
    const int caret = caretPosition(Sender, &length);
    const bool dateEditor = Sender == FQelDateTimeEdit;
    if (returnKey) {
        if (!dropShown) {
            if (Shift == Qt::ShiftModifier)
                MovePrevCell();
            else
                MoveNextCell();
        }
    } else if (Key == Qt::Key_Left) {
        // Left moves only with the caret at the start; the date editor always moves.
        if (FLeftRightMove && (dateEditor || caret == 0))
            MovePrevCell();
    } else if (Key == Qt::Key_Right) {
        if (FLeftRightMove && (dateEditor || (caret >= 0 && caret == length)))
            MoveNextCell();
    } else if (Key == Qt::Key_Up) {
        // The date editor keeps Up and Down for itself.
        if (!dateEditor && !dropShown)
            MoveUpCell();
    } else if (Key == Qt::Key_Down) {
        if (!dateEditor && !dropShown)
            MoveDownCell();
    }
}

// ---- wiring ----

// Editors lie over a cell, so they are children of the cell area. Each is hidden until a
// cell shows it, watched for keys, and takes the settings the grid was given before it.

TkivDateTimeEdit *TkivInputGrid::DateTimeEdit() const
{
    // Created on first use; the const_cast lets a const getter create the member.
    if (!FQelDateTimeEdit)
        const_cast<TkivInputGrid *>(this)->makeDateTimeEdit();
    return FQelDateTimeEdit;
}

TkivMemo *TkivInputGrid::MemoEdit() const
{
    if (!FQelMemo)
        const_cast<TkivInputGrid *>(this)->makeMemo();
    return FQelMemo;
}

TkivButtonedEdit *TkivInputGrid::ButtonedEdit() const
{
    if (!FQelButtonedEdit)
        const_cast<TkivInputGrid *>(this)->makeLookupEdit();
    return FQelButtonedEdit;
}

// Only created editors are listed, always in the order buttoned, date, memo, which decides which
// one EnterEditor picks.
std::vector<QWidget *> TkivInputGrid::madeEditors() const
{
    std::vector<QWidget *> made;
    for (QWidget *e : {static_cast<QWidget *>(FQelButtonedEdit),
                       static_cast<QWidget *>(FQelDateTimeEdit), static_cast<QWidget *>(FQelMemo)})
        if (e)
            made.push_back(e);
    return made;
}

namespace
{
// What every in-cell editor gets: the grid watches its keys, it stays hidden until a cell
// shows it, and Tab moves on as the grid says.
template <class Editor> void adoptEditor(Editor *editor, TkivInputGrid *grid, bool wantTabs)
{
    // Through the filter, the grid's eventFilter sees the editor's keys and focus changes.
    editor->installEventFilter(grid);
    editor->hide();
    editor->setQelWantTabs(wantTabs);
    // Tab pressed in the editor is passed to the grid's EditorTabKeyDown.
    editor->OnQelTabKeyDown = [grid](QObject *sender, bool shiftPressed) {
        grid->EditorTabKeyDown(sender, shiftPressed);
    };
}
} // namespace

void TkivInputGrid::makeDateTimeEdit()
{
    // Parented to the viewport so that CellRect coordinates place it directly.
    auto *e = new TkivDateTimeEdit(viewport());
    FQelDateTimeEdit = e;
    e->setQelkivGrid(true);
    e->setQelLockHeight(false);
    adoptEditor(e, this, FWantTabs);
    if (FDateFormatSet)
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Every date change is stored, except from a hidden editor that editorStores refuses.
    connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (editorStores(FQelDateTimeEdit))
            ApplyEditorValue(FQelDateTimeEdit, FEditorCol, FEditorRow,
                             FQelDateTimeEdit->GetValue());
    });
}

void TkivInputGrid::makeMemo()
{
    auto *e = new TkivMemo(viewport());
    FQelMemo = e;
    e->setQelkivGrid(true);
    // The memo takes neither Return nor Tab, so those keys reach the grid's moves.
    e->setWantReturns(false);
    e->setWantTabs(false);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    adoptEditor(e, this, FWantTabs);
    connect(e, &QPlainTextEdit::textChanged, this, [this] {
        if (!editorStores(FQelMemo))
            return;
        QString text = FQelMemo->Text();
        // With FWantTabs set, tab characters are stripped so they are never stored.
        if (FWantTabs)
            text.remove(QLatin1Char('\t'));
        ApplyEditorValue(FQelMemo, FEditorCol, FEditorRow, text);
    });
}

void TkivInputGrid::makeLookupEdit()
{
    // FMakeLookup builds the lookup edit on the viewport.
    TkivButtonedEdit *e = FMakeLookup(viewport());
    FQelButtonedEdit = e;
    e->setQelkivGrid(true);
    e->QelAutoLocate = true;
    e->QelShowTitle = false;
    e->setQelLockHeight(false);
    e->setFixedHeight(FLookupHeight);
    adoptEditor(e, this, FWantTabs);
    if (FSkinData)
        e->setQelSkinData(FSkinData);
    // Choosing a row and opening the dataset both go back through the grid.
    e->OnQelSelected = [this](QObject *sender) { LookupSelected(sender); };
    e->OnQelOpenData = [this](QObject *sender, TADOQuery *q) { return LookupOpenData(sender, q); };
}

bool TkivInputGrid::eventFilter(QObject *watched, QEvent *e)
{
    // Events for anything but the three editors go straight to the base class.
    const bool editor =
        watched == FQelButtonedEdit || watched == FQelDateTimeEdit || watched == FQelMemo;
    if (!editor)
        return TStringGrid::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(e);
        // The press is recorded so that only its matching release counts as a key typed here.
        FKeyDownEditor = static_cast<QWidget *>(watched);
        FKeyDownKey = ke->key();
        // Auto-repeated presses leave the Return tracking as it was.
        if (!ke->isAutoRepeat()) {
            FLookupReturnDown = watched == FQelButtonedEdit &&
                                (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter);
            FLookupChoseOnReturn = false;
        }
        if (OnQelEditorKeyDown) {
            int key = ke->key();
            OnQelEditorKeyDown(this, key, ke->modifiers());
            // A hook that sets the key to 0 swallows the press.
            if (key == 0)
                return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto *ke = static_cast<QKeyEvent *>(e);
        // A release whose press went to another control (the focus moved on key-down)
        // is not a key typed here.
        if (ke->isAutoRepeat() || FKeyDownEditor != watched || FKeyDownKey != ke->key())
            break;
        // Cleared so that a second release is not counted again.
        FKeyDownEditor = nullptr;
        FLookupReturnDown = false;
        int key = ke->key();
        EditorKeyUp(watched, key, ke->modifiers());
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        // Focus lost to a popup or a window switch keeps the editor.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            break;
        // The release of a Return pressed here goes elsewhere now.
        if (watched == FQelButtonedEdit)
            FLookupReturnDown = FLookupChoseOnReturn = false;
        // The editors are hidden only when the focus left both the grid and its editors and no
        // data is being set.
        if (!FDataSetting && !Focused())
            HideEditor();
        if (OnQelEditExit)
            OnQelEditExit(this, static_cast<QWidget *>(watched));
        break;
    }
    default:
        break;
    }
    // Handled events still fall through to the base class.
    return TStringGrid::eventFilter(watched, e);
}

void TkivInputGrid::RowHeightsChanged()
{
    TStringGrid::RowHeightsChanged();
    // Only the editor on the current row follows height changes.
    if (FEditorRow != Row() || FEditorRow < 0)
        return;
    // A hidden row, whose height is not positive, leaves the editor's size alone.
    const int h = RowHeights(FEditorRow);
    for (QWidget *e : madeEditors())
        if (e->isVisible() && h > 0)
            e->resize(e->width(), h);
}
