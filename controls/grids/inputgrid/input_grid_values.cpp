// Loading rows through the owner, the row objects and the values kept in them.
#include "controls/grids/inputgrid/input_grid.h"

#include "core/data/query_cache.h"
#include "core/text/field_text.h"
#include "core/transport/transport_helpers.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/ado/recordset_stream.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/format.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/sysutils.h"
#include "core/data/query_tags.h"

#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QPoint>
#include <cmath>

namespace {
// Keeps each data row's values, parameters and modified flag in a TQelRowObject held in the object
// slot of column 0, and loads rows from the owner's data set. Rows read from records start without
// an object: RowValue reads them through their record link, and CheckObject or rowStore makes an
// object the first time the row is written. SetValue checks a value through OnQelCheckData, stores
// it, copies it over the cell's merge block and marks the row modified unless FInitValue is set.
// Loading runs OpenData, then the owner's OnQelOpenData, then LoadRows, ReadRows and
// attachLazyRows, with FInitValue set throughout so loaded values do not count as edits. When
// FSumVisible is set, the last grid row is the sum row, filled by SumValue.
constexpr qint64 kDictTag = 65535;

// "C<col>_<key>", built in one allocation: painting asks for two of these per cell.
QString cellParaKey(int col, const QString &key)
{
    // Twelve slots are enough for the at most ten digits of any int's magnitude.
    char16_t digits[12];
    int n = 0;
    // The magnitude is negated in unsigned arithmetic, so INT_MIN does not overflow; col -5 gives
    // v = 5 and the text "C-5_key".
    unsigned long long v = col < 0 ? 0ULL - static_cast<unsigned long long>(col)
                                   : static_cast<unsigned long long>(col);
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    QString out;
    // The 2 covers the 'C' and the '_'; one more is added for a minus sign.
    out.reserve(n + 2 + (col < 0 ? 1 : 0) + key.size());
    out.append(QLatin1Char('C'));
    if (col < 0)
        out.append(QLatin1Char('-'));
    while (n > 0)
        out.append(QChar(digits[--n]));
    out.append(QLatin1Char('_')).append(key);
    return out;
}

// Gives 0.0 for empty or unparsable text and for infinite or NaN results, so " 1.5 " gives 1.5 and
// "abc" gives 0.
double textToFloat(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Characters a field shows by default: texts their size, flags "False", fixed-point
// numbers their precision and sign, identifiers their braced form, anything else ten.
int displayWidth(const TField &f)
{
    const int type = f.DataType();
    // A text field with a defined size of 0 still gets one character.
    if (IsTextFieldType(type))
        return std::max(f.DefinedSize(), 1);
    if (type == adBoolean)
        return 5;
    if ((type == adNumeric || type == adDecimal) && f.Precision() > 0 && f.Precision() < 255)
        return f.Precision() + 1;
    if (type == adGUID)
        return 38;
    return 10;
}
} // namespace

// ---- row objects ----

TQelRowObject *TkivInputGrid::RowObject(int ARow) const
{
    // Gives null for rows out of range and for rows that have no object yet; it assumes column 0's
    // object slot only ever holds a TQelRowObject.
    if (ARow < 0 || ARow >= RowCount())
        return nullptr;
    return static_cast<TQelRowObject *>(Objects(0, ARow));
}

// Ensures the row has an object holding its full plain value list; it returns false only when the
// row is out of range.
bool TkivInputGrid::CheckObject(int ARow, TQelRowObject *&obj, int)
{
    if (ARow < 0 || ARow >= RowCount())
        return false;
    obj = RowObject(ARow);
    if (!obj) {
        // A loaded row gets its values from its record the first time it is written.
        obj = new TQelRowObject;
        fillFromRecords(ARow, *obj);
        setRowTag(ARow, 0);
        setObjects(0, ARow, obj);
        ++FMaxObjectCount;
    } else if (obj->AOverRecord) {
        // Whoever gets the object works on its plain list: the record's values join it.
        TQelRowObject full;
        fillFromRecords(ARow, full, obj);
        obj->AValue = std::move(full.AValue);
        obj->AEdits.clear();
        obj->AOverRecord = false;
        setRowTag(ARow, 0);
    }
    return true;
}

void TkivInputGrid::setUseRows(int n)
{
    setRowCount(n); // RowsDropping frees the row objects of rows that go
}

// ---- values ----

QString TkivInputGrid::GetValue(const QString &f_Name, const QString &DefaultValue,
                                int ARow) const
{
    // A negative row means the current row; a stored empty value and a missing value both give
    // DefaultValue.
    if (ARow < 0)
        ARow = Row();
    const QString v = RowValue(ARow, f_Name);
    return v.isEmpty() ? DefaultValue : v;
}

void TkivInputGrid::SetValue(const QString &f_Name, const QString &value, int ARow)
{
    if (ARow < 0)
        ARow = Row();
    // The previous FUpdating is restored rather than cleared, so a call made inside an
    // already-updating section does not end that section.
    const bool wasUpdating = FUpdating;
    FUpdating = true;
    TQelRowObject *obj = nullptr;
    // Nothing happens, and no change is notified, when the row is out of range, the name is empty
    // or rowStore gives no object.
    if (ARow >= 0 && ARow < RowCount() && !f_Name.isEmpty() && (obj = rowStore(ARow))) {
        // A field without a column (col -1) is still stored, but it gets no cell text, no merge
        // copy and no error mark.
        const int col = GetFieldCol(f_Name);
        bool valid = true;
        // The handler can refuse the value by setting valid to false.
        if (OnQelCheckData)
            OnQelCheckData(this, f_Name, value, col, ARow, valid);
        if (valid) {
            FLockEdit = false;
            storeValue(obj, ARow, f_Name, value);
            if (col >= 0) {
                // Only the first block holding the cell is used. Every row of every named column
                // in that block gets the same value under that column's own field name, the edited
                // cell included.
                if (const int i = FMergeCell.findFirst(col, ARow); i >= 0) {
                    const TGridRect gr = FMergeCell[size_t(i)];
                    for (int c = gr.Left; c <= gr.Right; ++c) {
                        const QString name = GetFieldName(c);
                        if (name.isEmpty())
                            continue;
                        for (int r = gr.Top; r <= gr.Bottom; ++r)
                            if (TQelRowObject *o = rowStore(r))
                                storeValue(o, r, name, value);
                    }
                }
            }
            // FInitValue is set while LoadRows runs, so values written during a load leave the row
            // and the grid unmodified.
            if (!FInitValue) {
                obj->AModified = true;
                FModified = true;
            }
            if (col >= 0)
                setCells(col, ARow, value);
        } else if (col >= 0) {
            // A refused value is not stored: the cell is marked as an error, selected, and its
            // coordinates are kept in FLockCoord.
            FLockEdit = true;
            SetError(true, QString(), col, ARow);
            SelectCell(col, ARow);
            FLockCoord = {col, ARow};
        }
        // This fires for refused values too, unless an update is in progress (NotifyValueChanged).
        NotifyValueChanged();
    }
    FUpdating = wasUpdating;
}

void TkivInputGrid::SetValueAll(const QString &f_Name, const QString &value)
{
    // Starts at row 1, below the header row, and each row goes through SetValue with its own check
    // and notification.
    for (int r = 1; r < GetUseRowCount(); ++r)
        SetValue(f_Name, value, r);
}

bool TkivInputGrid::CopyRowValue(int FromRow, int ToRow)
{
    const int use = GetUseRowCount();
    // Both rows must be data rows and must differ.
    if (FromRow < 1 || FromRow >= use || ToRow < 1 || ToRow >= use || FromRow == ToRow)
        return false;
    TQelRowObject *to = nullptr;
    if (!CheckObject(ToRow, to))
        return false;
    // RowValues includes a lazy row's record values; the target's list is replaced wholesale and
    // the row is not marked modified.
    to->AValue = RowValues(FromRow);
    Invalidate();
    return true;
}

Currency TkivInputGrid::GetSumValue(const QString &f_Name, bool *exact) const
{
    CurrencyTotal total;
    // Unlike SumValue, every data row counts here, including rows hidden by a filter and every row
    // of a merged block.
    for (int r = 1; r < GetUseRowCount(); ++r)
        total.add(RowValue(r, f_Name));
    Currency value;
    const bool ok = total.toCurrency(value);
    if (exact)
        *exact = ok;
    // When the total leaves the money range, exact is set false and a default Currency is
    // returned.
    return ok ? value : Currency();
}

bool TkivInputGrid::SumValue(const QString &f_Name, TInputType)
{
    const int col = GetFieldCol(f_Name);
    // Returns false when the sum bar is hidden or the field has no column.
    if (!FSumVisible || col < 0)
        return false;
    CurrencyTotal total;
    for (int r = 1; r < GetUseRowCount(); ++r) {
        if (!RowCounted(r))
            continue;
        // A block's rows all hold its value: it counts once, at its first counted row (its
        // top row may be hidden by a filter while the rest of it shows).
        TGridRect gr;
        // Example: a block over rows 3 to 5 with row 3 hidden counts at row 4, and row 5 is
        // skipped because row 4 above it counted.
        if (GetMergeCell(col, r, gr)) {
            bool counted = false;
            for (int above = gr.Top; above < r && !counted; ++above)
                counted = RowCounted(above);
            if (counted)
                continue;
        }
        total.add(RowValue(r, f_Name));
    }
    // Columns that are not float types show their total rounded to whole units.
    const bool whole = !isFloat(col);
    Currency value;
    QString text;
    if (total.toCurrency(value)) {
        if (OnQelFieldSumed)
            OnQelFieldSumed(this, col, value);
        text = whole ? value.rounded(0).toString() : value.toString();
    } else {
        // Past the money range the total is still exact as text; the handler cannot take it.
        text = total.text(whole ? 0 : -1);
    }
    SetSumText(col, text);
    // The sum row is the grid's last row.
    InvalidateRow(RowCount() - 1);
    return true;
}

void TkivInputGrid::AutoSumAllField()
{
    if (!FSumVisible || !FAutoSum)
        return;
    // Money and count fields of the dictionary; SumValue skips those not shown.
    const int nameCol = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_Name"));
    const int typeCol = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_DataType"));
    // The loop starts at dictionary entry 1; each money or count field is summed.
    for (int i = 1; i < static_cast<int>(FDictArr.size()); ++i) {
        const TInputType it = DataTypeToInputType(DictArrValue(FDictArr, i, typeCol));
        if (it == itMoney || it == itCount)
            SumValue(DictArrValue(FDictArr, i, nameCol));
    }
}

int TkivInputGrid::FindRow(const QString &f_Name, const QString &f_Value, int FromRow) const
{
    // Exact, case-sensitive match from FromRow (at least 0); -1 when no row matches. GetRowByValue
    // is the case-insensitive form.
    for (int r = std::max(FromRow, 0); r < GetUseRowCount(); ++r)
        if (RowValue(r, f_Name) == f_Value)
            return r;
    return -1;
}

bool TkivInputGrid::LocationRow(const QString &f_Name, const QString &f_Value, int FromRow)
{
    const int r = FindRow(f_Name, f_Value, FromRow);
    if (r < 0)
        return false;
    // Scrolls to the first non-fixed column of the found row and selects it without requiring
    // focus.
    SetVisible(FixedCols(), r, true, false);
    return true;
}

int TkivInputGrid::GetRowByValue(const QString &f_Name, const QString &value, int ARow) const
{
    for (int r = std::max(ARow, 0); r < GetUseRowCount(); ++r)
        if (RowValue(r, f_Name).compare(value, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

int TkivInputGrid::FindHeadRow(const QString &str, int ACol) const
{
    // Compares cell texts over all rows, the sum row included, and not stored field values;
    // FindHeadCol does the same across columns.
    for (int r = 0; r < RowCount(); ++r)
        if (Cells(ACol, r) == str)
            return r;
    return -1;
}

int TkivInputGrid::FindHeadCol(const QString &str, int ARow) const
{
    for (int c = 0; c < ColCount(); ++c)
        if (Cells(c, ARow) == str)
            return c;
    return -1;
}

QString TkivInputGrid::GetParas(const QString &Name, int ARow) const
{
    // Reading never creates an object: a row without one gives an empty string, whereas SetParas
    // creates one through rowStore.
    const TQelRowObject *obj = RowObject(ARow < 0 ? Row() : ARow);
    return obj ? obj->AParas.Values(Name) : QString();
}

void TkivInputGrid::SetParas(const QString &Name, const QString &Value, int ARow)
{
    if (TQelRowObject *obj = rowStore(ARow < 0 ? Row() : ARow))
        obj->AParas.setValues(Name, Value);
}

QString TkivInputGrid::GetCellPara(int ACol, int ARow, const QString &Key,
                                   const QString &def) const
{
    // Cell parameters are row parameters under a per-column key: column 3 with key "Color" is
    // stored as "C3_Color".
    const QString v = GetParas(cellParaKey(ACol, Key), ARow);
    return v.isEmpty() ? def : v;
}

void TkivInputGrid::SetCellPara(int ACol, int ARow, const QString &Key, const QString &Value)
{
    // Writing does nothing unless FUseCellPara is set, while reading works regardless.
    if (FUseCellPara)
        SetParas(cellParaKey(ACol, Key), Value, ARow);
}

bool TkivInputGrid::GetModified(int ARow) const
{
    if (ARow < 0)
        ARow = Row();
    // Row 0 is never modified, and a row without an object reads as unmodified.
    if (ARow < 1)
        return false;
    const TQelRowObject *obj = RowObject(ARow);
    return obj && obj->AModified;
}

void TkivInputGrid::SetModified(bool Modified, int ARow)
{
    if (ARow < 0)
        ARow = Row();
    TQelRowObject *obj = nullptr;
    // Clearing the flag on a row without an object creates none, while setting it creates one
    // through rowStore.
    if (ARow < 1 || (!Modified && !RowObject(ARow)) || !(obj = rowStore(ARow)))
        return; // a row without its object is unmodified already
    obj->AModified = Modified;
    // Clearing a row's flag leaves the grid's FModified as it is.
    if (Modified)
        FModified = true;
}

bool TkivInputGrid::IsEmptyRow(int ARow) const
{
    if (ARow < 0)
        ARow = Row();
    bool empty = !RowHasValues(ARow);
    // The handler may override the result; it receives a non-const grid, hence the const_cast.
    if (OnQelCheckRowEmpty)
        OnQelCheckRowEmpty(const_cast<TkivInputGrid *>(this), ARow, empty);
    return empty;
}

bool TkivInputGrid::isEmptyGrid() const
{
    for (int r = 1; r < GetUseRowCount(); ++r)
        if (!IsEmptyRow(r))
            return false;
    return true;
}

int TkivInputGrid::DeleteEmptyRow(const QString &f_Name)
{
    int deleted = 0;
    UpdateScope scope(this);
    // Rows are checked from the bottom up, so deleting one does not shift the rows still to be
    // checked. A row counts as empty when the named field's value is empty.
    for (int r = GetUseRowCount() - 1; r >= 1; --r) {
        if (GetValue(f_Name, QString(), r).isEmpty()) {
            DeleteRow(r);
            ++deleted;
        }
    }
    return deleted;
}

// ---- cell data ----

bool TkivInputGrid::isFloat(int ACol) const
{
    // The column type is read from row 1 and taken to hold for every row.
    const TInputType it = GetCellInputType(ACol, 1);
    return it == itABSFloat || it == itFloat || it == itMoney;
}

QString TkivInputGrid::FormatFloatText(const QString &text) const
{
    // Text is returned unchanged unless the format takes exactly one float.
    if (!FormatTakesOneFloat(FFloatFormat))
        return text;
    // A plain decimal goes through the money type, so 0.805 shows as 0.81 and no binary
    // noise reaches the text.
    Currency exact;
    if (Currency::tryParse(text, exact))
        return Format(FFloatFormat, {exact});
    // Text that is not a plain decimal is rounded to four places; unparsable text formats as 0.
    const double v = std::round(textToFloat(text) * 10000.0) / 10000.0;
    return Format(FFloatFormat, {v});
}

QString TkivInputGrid::GetCellData(int ACol, int ARow) const
{
    QString text;
    // The sum row takes its text from GetSumText. Other cells are first moved to the top-left cell
    // of their merge block, and data rows then give the field's stored value, or the row number in
    // the line number column.
    const bool sumRow = FSumVisible && ARow == RowCount() - 1;
    if (sumRow) {
        text = GetSumText(ACol);
    } else {
        int c = ACol, r = ARow;
        CheckMergeCell(c, r);
        const bool dataRow = r > 0 && r < GetUseRowCount();
        const QString field = dataRow ? GetFieldName(c) : QString();
        if (dataRow && c >= GetSysColCount() && !field.isEmpty())
            text = RowValue(r, field); // a field's value, never its cell text
        else if (dataRow && FLineNumber && c == GetSysColCount() - 1)
            text = QString::number(r);
        else
            text = Cells(c, r);
    }
    // Float formatting and the handler use the requested ACol and ARow, not the merged cell's
    // coordinates.
    if (ARow > 0 && FFormatAllFloat && !text.isEmpty() && isFloat(ACol))
        text = FormatFloatText(text);
    if (OnQelGetCellData)
        OnQelGetCellData(const_cast<TkivInputGrid *>(this), ACol, ARow, text);
    return text;
}

void TkivInputGrid::SetCells(int ACol, int ARow, const QString &Value)
{
    // The cell text is always set. Only field columns of data rows also store the value, and then
    // without the check, the modified flag or a notification.
    setCells(ACol, ARow, Value);
    if (ARow <= 0 || ACol < GetSysColCount() || ARow >= GetUseRowCount())
        return;
    const QString field = GetFieldName(ACol);
    if (TQelRowObject *obj = field.isEmpty() ? nullptr : rowStore(ARow))
        storeValue(obj, ARow, field, Value);
}

QString TkivInputGrid::GetSumText(int ACol) const
{
    QString text = FSumDataList.Values(QStringLiteral("Col%1").arg(ACol));
    // Whenever the grid has rows, the last row's cell text replaces the stored list entry, so the
    // list value is used only in an empty grid.
    if (RowCount() > 0)
        text = Cells(ACol, RowCount() - 1);
    // An overflowed total ("####") is shown as it is.
    if (!text.isEmpty() && isFloat(ACol) && text != QLatin1String("####"))
        text = FormatFloatText(text);
    if (OnQelGetCellData)
        OnQelGetCellData(const_cast<TkivInputGrid *>(this), ACol, RowCount() - 1, text);
    return text;
}

void TkivInputGrid::SetSumText(int ACol, const QString &Text)
{
    // Both copies are kept: the list entry and the sum row's cell text.
    FSumDataList.setValues(QStringLiteral("Col%1").arg(ACol), Text);
    if (RowCount() > 0)
        setCells(ACol, RowCount() - 1, Text);
}

bool TkivInputGrid::IsSumBarShown() const
{
    return FSumPanel && FSumPanel->isVisible();
}

void TkivInputGrid::SetValueList(const TStringList &ValueList, int ARow)
{
    // Unlike GetValue, row 0 here also means the current row.
    if (ARow < 1)
        ARow = Row();
    TQelRowObject *obj = nullptr;
    if (!CheckObject(ARow, obj))
        return;
    // The whole list is replaced without the check or a merge copy.
    obj->AValue = ValueList;
    if (!FInitValue) {
        obj->AModified = true;
        FModified = true;
    }
    NotifyValueChanged();
}

void TkivInputGrid::SetValueList(TADOQuery *ds, int ARow)
{
    if (ARow < 1)
        ARow = Row();
    TQelRowObject *obj = nullptr;
    if (!ds || !ds->Active() || !CheckObject(ARow, obj))
        return;
    // The current record's fields are merged into the existing list by name, and other values are
    // kept.
    for (int i = 0; i < ds->FieldCount(); ++i)
        obj->AValue.setValues(ds->Fields(i)->FieldName(), GetADOFieldTextByIndex(ds, i));
    if (!FInitValue) {
        obj->AModified = true;
        FModified = true;
    }
    NotifyValueChanged();
}

bool TkivInputGrid::GetValueList(TStringList &ValueList, int ARow) const
{
    if (ARow < 1)
        ARow = Row();
    if (ARow < 0 || ARow >= RowCount())
        return false;
    ValueList = RowValues(ARow);
    return true;
}

// On the first request for a cell, the handler is asked with the cell's data and its answer is
// cached in the row parameters. Later requests return the cached name, which is empty if no
// handler was set. The result is false on every path.
bool TkivInputGrid::ReadImage(int ACol, int ARow, QString &sImageFile)
{
    const QString loadKey = QStringLiteral("ImageFileLoad%1").arg(ACol);
    const QString nameKey = QStringLiteral("ImageFileName%1").arg(ACol);
    if (GetParas(loadKey, ARow) == QLatin1String("1")) {
        sImageFile = GetParas(nameKey, ARow);
    } else if (OnQelShowImage) {
        sImageFile = GetCellData(ACol, ARow);
        OnQelShowImage(this, ACol, ARow, sImageFile);
        SetParas(nameKey, sImageFile, ARow);
    }
    SetParas(loadKey, QStringLiteral("1"), ARow);
    return false;
}

void TkivInputGrid::CheckMergeCell(int &ACol, int &ARow) const
{
    // Coordinates move to the top-left cell of the first block holding the cell; outside any block
    // they are unchanged.
    if (const int i = FMergeCell.findFirst(ACol, ARow); i >= 0) {
        ACol = FMergeCell[size_t(i)].Left;
        ARow = FMergeCell[size_t(i)].Top;
    }
}

void TkivInputGrid::ClearError()
{
    // The error and hint parameters are blanked for every column of each row that has parameters.
    // Cells that still hold unstored typed text are collected and marked again after the loop.
    QList<QPoint> typed;
    for (int r = 0; r < RowCount(); ++r) {
        TQelRowObject *obj = RowObject(r);
        if (!obj || obj->AParas.IsEmpty())
            continue; // nothing to clear: a long list has objects without parameters
        for (int c = 0; c < ColCount(); ++c) {
            obj->AParas.setValues(QStringLiteral("Error_%1").arg(c), QString());
            obj->AParas.setValues(QStringLiteral("Hint_%1").arg(c), QString());
            if (!obj->AParas.IsEmpty() && !UnstoredText(c, r).isEmpty())
                typed << QPoint(c, r);
        }
    }
    // Text typed into a number cell that stands for no number stays marked (SetError).
    for (const QPoint &cell : typed)
        SetError(true, QString(), cell.x(), cell.y());
    Invalidate();
}

void TkivInputGrid::ClearRowCells(int ARow)
{
    if (ARow < 0 || ARow >= RowCount())
        return;
    HideEditor();
    // The row's store is reset before its cell texts are cleared.
    resetRowStore(ARow);
    // Rows read from loaded records have no cell texts to clear.
    if (RowHasTexts(ARow))
        for (int c = 0; c < ColCount(); ++c)
            if (!Cells(c, ARow).isEmpty())
                setCells(c, ARow, QString());
    // A single cleared row marks the grid modified; ClearCellData clears the flag again after
    // clearing every row.
    FModified = true;
}

void TkivInputGrid::ClearCellData()
{
    for (int r = 0; r < RowCount(); ++r)
        ClearRowCells(r);
    Invalidate();
    FModified = false;
}

void TkivInputGrid::ClearGrid(int ARowCount)
{
    // With the data set closed, LoadRows loads no records. ARowCount is then raised to at least
    // FixedRows + 1, so with one fixed row and 0 asked for there are 2 rows, or 3 with the sum
    // row.
    FDataSet->Close();
    LoadRows(true);
    if (ARowCount <= FixedRows())
        ARowCount = FixedRows() + 1;
    setUseRows(ARowCount + (FSumVisible ? 1 : 0));
}

void TkivInputGrid::NotifyValueChanged()
{
    // Suppressed while FUpdateCount is nonzero, for example during LoadRows, so loaded values
    // raise no change events.
    if (OnQelChangedValue && FUpdateCount == 0)
        OnQelChangedValue(this);
}

void TkivInputGrid::InvalidateGridRect(const TGridRect &gr)
{
    for (int r = gr.Top; r <= gr.Bottom; ++r)
        InvalidateRow(r);
}

// ---- visibility ----

void TkivInputGrid::ClampCell(int &ACol, int &ARow) const
{
    // Unless fixed cells are editable, the cell is kept past the fixed columns and rows. It is
    // always kept past the system columns, and the minimums are applied last, so it never passes
    // the last column or the last data row.
    if (!FEditFixedCell)
        ACol = std::max(ACol, FixedCols());
    ACol = std::max(ACol, GetSysColCount());
    if (!FEditFixedCell)
        ARow = std::max(ARow, FixedRows());
    ACol = std::min(ACol, ColCount() - 1);
    ARow = std::min(ARow, GetUseRowCount() - 1);
}

void TkivInputGrid::SetVisible(int ACol, int ARow, bool Selected, bool CheckFocus)
{
    // Does nothing until FMLoaded is set.
    if (!FMLoaded)
        return;
    {
        UpdateScope scope(this);
        ClampCell(ACol, ARow);
        if (ARow < TopRow() && ARow >= FixedRows())
            setTopRow(ARow);
        if (ACol < LeftCol() && ACol >= FixedCols())
            setLeftCol(ACol);
        TGridDrawInfo di;
        CalcDrawInfo(di);
        // The least scroll that shows the cell completely.
        auto firstToShow = [](int cell, int first, int room, auto span) {
            int used = 0;
            int result = cell;
            for (int i = cell; i >= first; --i) {
                used += span(i);
                if (used > room)
                    break;
                result = i;
            }
            return result;
        };
        const int line = GridLineWidth();
        if (ARow >= FixedRows() && ARow > di.Vert.LastFullVisibleCell) {
            const int top = firstToShow(
                ARow, FixedRows(), di.Vert.GridExtent - di.Vert.FixedBoundary,
                [this, line](int r) { return RowHeights(r) < 0 ? 0 : RowHeights(r) + line; });
            if (top >= FixedRows())
                setTopRow(top);
        }
        if (ACol >= FixedCols() && ACol > di.Horz.LastFullVisibleCell) {
            const int left =
                firstToShow(ACol, FixedCols(), di.Horz.GridExtent - di.Horz.FixedBoundary,
                            [this, line](int c) { return ColWidths(c) + line; });
            if (left >= FixedCols())
                setLeftCol(left);
        }
        // The last data row must not hide under the sum bar.
        if (FSumVisible && ARow == GetUseRowCount() - 1 &&
            TopRow() < RowCount() - VisibleRowCount())
            setTopRow(TopRow() + 1);
    }
    if (Selected && (!CheckFocus || Focused())) {
        // A fixed target falls back to the current column or row.
        const int c = ACol >= FixedCols() ? ACol : Col();
        const int r = ARow >= FixedRows() ? ARow : Row();
        // Choosing the current cell again still asks for it (its editor is placed anew).
        if (c == Col() && r == Row())
            SelectCell(c, r);
        else
            FocusCell(c, r);
    }
}

bool TkivInputGrid::isVisible(int ACol, int ARow) const
{
    if (ACol < FixedCols() || ARow < FixedRows())
        return true;
    // The upper bounds are inclusive, so the partly shown cell after the last full one counts as
    // visible.
    return ACol >= LeftCol() && ACol <= LeftCol() + VisibleColCount() && ARow >= TopRow() &&
           ARow <= TopRow() + VisibleRowCount();
}

// ---- loading ----

void TkivInputGrid::refillDict()
{
    // The dictionary array is rebuilt from FDataDict, the sort data is dropped, the columns are
    // rebuilt and the owner is notified; both LoadDict forms use this.
    FreeDictArrRows(FDictArr);
    DataSetToDictArr(FDataDict.get(), FDictArr);
    FSortData.Clear();
    ChangeDictCol(false, false);
    if (OnQelOpenedDict)
        OnQelOpenedDict(this);
}

bool TkivInputGrid::OpenDict(const QString &sql)
{
    UpdateScope scope(this);
    // The SQL is set even when there is no handler, in which case the result is false.
    FDataDict->setSQL(sql);
    if (FDataDict->SQL().isEmpty() || !OnQelOpenData)
        return false;
    // Only what the owner opens now counts: a refused or failed request leaves the
    // dictionary and the columns as they are.
    FDataDict->Close();
    if (!OnQelOpenData(this, FDataDict.get()))
        return false;
    FreeDictArrRows(FDictArr);
    FillDictArr(FDataDict.get(), FDictArr, FDictCacheParam.get());
    FSortData.Clear();
    // The result is true whenever the owner accepts, but the columns change only if a dictionary
    // was actually loaded.
    if (IsDictLoaded()) {
        ChangeDictCol(false, false);
        if (OnQelOpenedDict)
            OnQelOpenedDict(this);
    }
    return true;
}

bool TkivInputGrid::LoadDict(TMemoryStream &CacheStream)
{
    UpdateScope scope(this);
    QString error;
    TRecordsetPtr rs;
    LoadRecordsetFromStream(CacheStream, error, rs);
    // The dictionary's recordset is replaced only when the stream yielded one.
    if (rs)
        FDataDict->setRecordset(rs);
    if (!rs || !IsDictLoaded())
        return false;
    refillDict();
    return true;
}

bool TkivInputGrid::LoadDict(const QString &CacheFile)
{
    UpdateScope scope(this);
    // The dictionary is closed first, so a load that fails here leaves it closed.
    FDataDict->Close();
    LoadQueryFromFile(FDataDict.get(), CacheFile);
    if (!FDataDict->Active())
        return false;
    refillDict();
    return IsDictLoaded();
}

bool TkivInputGrid::OpenData(const QString &sql, bool ClearData, bool ASQLCache)
{
    UpdateScope scope(this);
    if (!OnQelOpenData)
        return false;
    FDataSet->setSQL(sql);
    if (FDataSet->SQL().isEmpty())
        return false;
    // Only rows the owner opens now are loaded: a failed request (busy, refused, timed
    // out) leaves the rows, the clerk's edits and the modified flags as they are.
    FDataSet->Close();
    // kSqlCacheTag marks the data set for caching when ASQLCache is set.
    FDataSet->setTag(ASQLCache ? kSqlCacheTag : 0);
    // The handler's return value is not used; whether the data set ended up active decides.
    OnQelOpenData(this, FDataSet.get());
    if (!FDataSet->Active())
        return false;
    if (!ClearData) {
        // New records follow the last non-empty row, reusing the empty rows below it.
        FRowFrom = GetUseRowCount();
        for (int r = GetUseRowCount() - 1; r >= 1 && IsEmptyRow(r); --r) {
            FRowFrom = r;
            resetRowStore(r);
        }
    }
    LoadRows(ClearData);
    const bool result = FDataSet->Active();
    if (result && OnQelOpenedData)
        OnQelOpenedData(this);
    return result;
}

void TkivInputGrid::CloseData()
{
    FDataSet->Close();
}

void TkivInputGrid::LoadRows(bool ClearData)
{
    BeginUpdate();
    FInitValue = true;
    const bool edit = FQelEdit;
    FQelEdit = false;
    // The destructor ends the update and restores FQelEdit and FInitValue on every exit, including
    // an exception.
    struct Restore {
        TkivInputGrid *g;
        bool edit;
        ~Restore()
        {
            g->EndUpdate();
            g->FQelEdit = edit;
            g->FInitValue = false;
        }
    } restore{this, edit};

    const int recordCount = FDataSet->Active() ? FDataSet->RecordCount() : 0;
    if (ClearData) {
        FSumDataList.Clear();
        FLastChangeRow = -1;
        FSortData.Clear();
        ClearCellData();
        ClearMerge();
        ClearError();
        FRowFrom = 1;
        SetVisible(FixedCols(), FixedRows(), true, false);
        // Rows hidden by a filter come back: one layout after the loop, not one per row.
        BeginLayoutBatch();
        for (int r = 0; r < RowCount(); ++r) {
            setRowHeights(r, DefaultRowHeight());
            // Rows for which KeepRowParas holds keep their parameters.
            if (TQelRowObject *obj = RowObject(r))
                obj->InitData(!KeepRowParas(r));
        }
        EndLayoutBatch();
        FLazySources.clear(); // every row let go of its record above
        ChangeDictCol(true, false);
    }
    if (OnQelInitFrom)
        OnQelInitFrom(this, FRowFrom);
    // Example: with 1 system row, 1 fixed row, 5 records and FRowFrom 1, the result is max(3, 7) =
    // 7 rows.
    setUseRows(std::max(GetSysRowCount() + FixedRows() + 1,
                        GetSysRowCount() + recordCount + FRowFrom));
    ReadRows(FRowFrom);
    AutoSumAllField();
    HideEditor();
    UpdateScrollBar();
    // After the load, row 1 is reported as the current row when FAutoTigerRowChange is set.
    if (FAutoTigerRowChange && OnQelRowChange)
        OnQelRowChange(this, 1);
}

void TkivInputGrid::ReadRows(int FromRow)
{
    if (!FDataSet->Active() || FDataSet->RecordCount() <= 0)
        return;
    UpdateScope scope(this);
    if (FLineNumber && FLineNumberWidth < 1)
        setColWidths(GetSysColCount() - 1, fittedLineNumberWidth());
    // The rows keep a link to their records; values are read from there until written.
    attachLazyRows(FromRow);
}

void TkivInputGrid::InitDataSetDict()
{
    UpdateScope scope(this);
    // "top 0" yields the dictionary's structure with no entries; the entries are then cleared
    // before new ones are built.
    OpenDict(QStringLiteral("select top 0 * from t_DataDict"));
    ClearDict();
    if (!FDataSet->Active())
        return;
    // The point size is floored at 1 because a font given in pixels reports -1.
    const int fontSize = std::max(font().pointSize(), 1);
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        const TField *f = FDataSet->Fields(i);
        const QString name = f->FieldName();
        const int type = f->DataType();
        const bool number = type == adSmallInt || type == adInteger || type == adSingle ||
                            type == adDouble || type == adCurrency || type == adNumeric ||
                            type == adBigInt || type == adUnsignedInt || type == adTinyInt ||
                            type == adDecimal;
        const int width = displayWidth(*f);
        SetDict(name, QStringLiteral("f_DisplayName"), name);
        SetDict(name, QStringLiteral("f_UseState"), QStringLiteral("1"));
        SetDict(name, QStringLiteral("f_ShowOrder"), QString::number(i * 10));
        SetDict(name, QStringLiteral("f_Length"), QString::number(f->DefinedSize()));
        // The shown length is characters times point size: a 20-character text at 9 points gives
        // 180.
        SetDict(name, QStringLiteral("f_ShowLen"), QString::number(width * fontSize));
        // Number fields get alignment "1" and all other fields "0".
        SetDict(name, QStringLiteral("f_Align"), number ? QStringLiteral("1") : QStringLiteral("0"));
    }
    Invalidate();
}
