#include "controls/grids/crmgrid/crm_grid.h"

#include "core/data/qel_db.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/excel/workbook.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

int TCrmValueCompare::compare(const QString &a, const QString &b) const
{
    return TkivInputGrid::CompareText(a, b);
}

TCrmGrid::TCrmGrid(QWidget *parent)
    : TkivInputGrid(parent, [](QWidget *p) { return new TCRMButtonEdit(p); })
{
    setQelMoveHint(true);
    setDefaultRowHeight(22);
    TkivInputGrid::setQelMaxColWidth(400);
    TkivInputGrid::setQelUseCellPara(true);
    TkivInputGrid::setQelAutoTigerRowChange(false);
    TCRMButtonEdit *e = ButtonedEdit();
    e->setFixedHeight(DefaultRowHeight());
    // The owner hands rows over; there is no query to run.
    e->OnQelOpenData = [this](QObject *, TADOQuery *) {
        if (OnQelDropDownOpenData)
            OnQelDropDownOpenData(this, ButtonedEdit(), EditorCol(), EditorRow());
        return true;
    };
    e->OnQelSelected = [this](QObject *sender) { lookupSelected(sender); };
}

TCrmGrid::~TCrmGrid() = default;

TCRMButtonEdit *TCrmGrid::ButtonedEdit() const
{
    return static_cast<TCRMButtonEdit *>(TkivInputGrid::ButtonedEdit());
}

void TCrmGrid::lookupSelected(QObject *sender)
{
    TCRMButtonEdit *e = ButtonedEdit();
    if (!e->QelMultiSelect) {
        LookupSelected(sender);
        return;
    }
    // Multi-select: the joined texts in the column's field, the joined keys in its tag field.
    TInputPara *p = e->QelInputPara();
    const int row = EditorRow();
    if (row < 0)
        return;
    p->DataValue = e->text();
    SetValue(p->FieldName, p->DataValue, row);
    if (!p->QelTag().isEmpty())
        SetValue(p->QelTag(), p->FieldValue, row);
    InvalidateRow(row);
    if (e->QelWaitNext() && !LookupMoveWaitsForRelease())
        MoveNextCell();
}

// ---- loading

bool TCrmGrid::UpdateData(TADOQuery *DataSet)
{
    if (DataSet)
        DataSet->DisableControls();
    const bool ok = DataSet ? TkivInputGrid::UpdateData(DataSet) : false;
    if (!DataSet) {
        CloseData();
        LoadRows(true);
    }
    if (DataSet)
        DataSet->EnableControls();
    if (OnQelRowChange)
        OnQelRowChange(this, Row());
    return ok;
}

bool TCrmGrid::UpdateData(TQelDB *DataSet)
{
    UpdateScope scope(this);
    const bool edit = QelEdit();
    setQelEdit(false);
    struct Restore {
        TCrmGrid *g;
        bool edit;
        ~Restore()
        {
            if (g->OnQelRowChange)
                g->OnQelRowChange(g, g->Row());
            g->UpdateScrollBar();
            g->setQelEdit(edit);
        }
    } restore{this, edit};
    CloseData();
    LoadRows(true);
    const int count = DataSet ? int(DataSet->RecordCount()) : 0;
    if (count <= 0)
        return true;
    if (QelLineNumber() && LineNumberWidth() < 1) {
        const int text = QFontMetrics(font()).horizontalAdvance(QString::number(count + 1));
        setColWidths(GetSysColCount() - 1,
                     std::max(text + 4 * GridLineWidth() + 10, DefaultRowHeight()));
    }
    setRowCount(GetSysRowCount() + count + FixedRows());
    // The cursor is the caller's and may change or go away: frozen rows are shared (the
    // grid keeps a clone of their recordset, see AttachRecords), other texts are copied
    // into compact records; rows read from there until something is written into them.
    std::shared_ptr<const TRecordset> records = DataSet->FrozenRecords();
    if (records && records->RecordCount() == count &&
        records->FieldCount() == DataSet->FieldCount()) {
        // Where reading every record leaves the cursor.
        DataSet->Last();
        DataSet->Next();
        AttachRecords(1, records, true);
    } else {
        copyTexts(*DataSet, count);
    }
    AutoSumAllField();
    if (QelAutoColWidth())
        for (int c = GetSysColCount(); c < ColCount(); ++c)
            AutoSetColWidth(c);
    HideEditor();
    NotifyValueChanged();
    return true;
}

void TCrmGrid::copyTexts(TQelDB &DataSet, int count)
{
    // The texts themselves are kept (a cursor's strings are shared, not copied character
    // by character).
    const int fields = DataSet.FieldCount();
    QStringList names;
    for (int j = 0; j < fields; ++j)
        names << DataSet.getFieldName(j);
    std::vector<QString> texts;
    texts.reserve(size_t(count) * size_t(fields));
    DataSet.First();
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < fields; ++j)
            texts.push_back(DataSet.GetValue(quint16(j)));
        DataSet.Next();
    }
    AttachTexts(1, names, std::move(texts));
}

bool TCrmGrid::UpdateDict(TADOQuery *DataSet)
{
    if (!DataSet || !DataSet->Active())
        return false;
    return TkivInputGrid::UpdateDict(DataSet);
}

bool TCrmGrid::UpdateDict(TQelDB *DataSet)
{
    UpdateScope scope(this);
    InitDefaultDictHead();
    if (DataSet && DataSet->RecordCount() > 0) {
        DataSet->First();
        const quint32 n = DataSet->RecordCount();
        for (quint32 k = 0; k < n; ++k) {
            const QString name = DataSet->GetValueByName(QStringLiteral("f_Name"));
            SetDict(name, QStringLiteral("f_Name"), name, false);
            for (int j = 0; j < DataSet->FieldCount(); ++j)
                SetDict(name, DataSet->getFieldName(j), DataSet->GetValue(quint16(j)), false);
            DataSet->Next();
        }
    }
    ClearSort();
    ChangeDictCol(false, false);
    if (OnQelOpenedDict)
        OnQelOpenedDict(this);
    return false;
}

int TCrmGrid::SetDict(int AIndex, const IQelField &Value)
{
    const QString name = Value.FieldName();
    for (const auto &[field, value] : FieldDictAttributes(Value, AIndex))
        SetDict(name, field, value, false);
    return FindDictRow(name);
}

bool TCrmGrid::ReadDict(TADOQuery *DataSet)
{
    if (!DataSet || !DataSet->Active())
        return false;
    UpdateScope scope(this);
    InitDefaultDictHead();
    for (int i = 0; i < DataSet->FieldCount(); ++i)
        SetDict(i, *DataSet->Fields(i));
    ClearSort();
    ChangeDictCol(false, false);
    if (OnQelOpenedDict)
        OnQelOpenedDict(this);
    return true;
}

bool TCrmGrid::ReadDict(TQelDB *DataSet)
{
    UpdateScope scope(this);
    InitDefaultDictHead();
    if (DataSet)
        for (int i = 0; i < DataSet->FieldCount(); ++i)
            if (const TQelField *f = DataSet->getField(i))
                SetDict(i, *f);
    ClearSort();
    ChangeDictCol(false, false);
    if (OnQelOpenedDict)
        OnQelOpenedDict(this);
    return false;
}

bool TCrmGrid::LoadDictToAdo(TMemoryStream &CacheStream)
{
    TkivInputGrid::LoadDict(CacheStream);
    return true;
}

int TCrmGrid::GetDict(const QString &f_Name, TStringList &AFieldList) const
{
    const int p = FindDictRow(f_Name);
    const TDictArr &arr = QelDictArr();
    if (p < 1 || p >= int(arr.size()))
        return -1;
    AFieldList.Clear();
    const TStringList &head = arr[0];
    const TStringList &entry = arr[size_t(p)];
    for (int i = 0; i < head.Count() && i < entry.Count(); ++i)
        AFieldList.Add(head[i] + QLatin1Char('=') + entry[i]);
    return p;
}

void TCrmGrid::setQelCheckBoxed(bool v)
{
    if (v == QelCheckBoxed())
        return;
    TkivInputGrid::setQelCheckBoxed(v);
    // Laid out again: the rows are the caller's to load.
    CloseData();
    LoadRows(true);
}

void TCrmGrid::setQelLineNumber(bool v)
{
    if (v == QelLineNumber())
        return;
    TkivInputGrid::setQelLineNumber(v);
    CloseData();
    LoadRows(true);
}

// ---- rows

QString TCrmGrid::GetValues(int ARow) const
{
    TStringList l;
    GetValueList(l, ARow);
    QStringList lines;
    for (int i = 0; i < l.Count(); ++i)
        lines << l[i];
    return lines.join(QStringLiteral("\r\n"));
}

bool TCrmGrid::GetVisible(int ARow) const
{
    if (ARow < 0)
        ARow = Row();
    return ARow < RowCount() && RowHeights(ARow) > 0;
}

int TCrmGrid::NextVisibleRow(int ARow, bool goNext) const
{
    int r = goNext ? ARow + 1 : (ARow > FixedRows() ? ARow - 1 : ARow);
    const int used = GetUseRowCount();
    auto height = [&](int row) { return row >= 0 && row < RowCount() ? RowHeights(row) : 0; };
    while (height(r) <= 0) {
        if (goNext) {
            if (r < used)
                ++r;
            else
                return ARow;
        } else {
            if (r > FixedRows())
                --r;
            else
                return ARow;
        }
    }
    return height(r) > 0 && r < used ? r : ARow;
}

int TCrmGrid::GetCheckedCount() const
{
    int n = 0;
    for (int r = 1; r < GetUseRowCount(); ++r)
        if (RowHeights(r) > 0 && GetChecked(r))
            ++n;
    return n;
}

QString TCrmGrid::GetErrorHint(int AMaxTimes) const
{
    QString result;
    int lines = 0;
    for (int r = 0; r < RowCount(); ++r) {
        if (!RowObject(r))
            continue; // marks live in row objects
        for (int c = 0; c < ColCount(); ++c) {
            if (GetParas(QStringLiteral("Error_%1").arg(c), r) != QLatin1String("1"))
                continue;
            result += QStringLiteral("第【%1】行").arg(r) +
                      GetParas(QStringLiteral("Hint_%1").arg(c), r) + QStringLiteral("\r\n");
            if (++lines > AMaxTimes)
                return result;
        }
    }
    return result;
}

void TCrmGrid::SortFinished()
{
    if (FDataFilter)
        ApplyFilterData();
}

// ---- keys, wheel and mouse

void TCrmGrid::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (arrow && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        int c = Col(), r = Row();
        if (key == Qt::Key_Left)
            c = std::max(FixedCols(), c - 1);
        else if (key == Qt::Key_Right)
            c = std::min(ColCount() - 1, c + 1);
        else
            r = NextVisibleRow(r, key == Qt::Key_Down);
        SetVisible(c, r, true, false);
        e->accept();
        return;
    }
    TkivInputGrid::keyPressEvent(e);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OnDblClick)
        OnDblClick(this);
}

void TCrmGrid::wheelEvent(QWheelEvent *e)
{
    const int dy = e->angleDelta().y();
    e->accept();
    if (dy == 0 || GetUseRowCount() <= FixedRows())
        return;
    int target;
    if (dy < 0) {
        const int start = QelScrollSelect() ? Row() : TopRow() + VisibleRowCount() - 1;
        target = std::min(NextVisibleRow(start, true), GetUseRowCount() - 1);
    } else {
        const int start = QelScrollSelect() ? Row() : TopRow();
        target = NextVisibleRow(start, false);
    }
    SetVisible(Col(), target, QelScrollSelect(), false);
}

void TCrmGrid::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const TGridCoord cell = MouseCoord(pos.x(), pos.y());
    if (cell.Y == 0 && e->button() == Qt::LeftButton) {
        const int col = ClickFilterButton(pos.x(), pos.y());
        if (col >= 0) {
            ShowFilterPopup(col);
            e->accept();
            return;
        }
    }
    const QString sortBefore = QelSortData().Text();
    const bool checkCell = e->button() == Qt::LeftButton && cell.Y > 0 &&
                           cell.Y < GetUseRowCount() && cell.X >= GetSysColCount() &&
                           GetCellDrawStyle(cell.X, cell.Y) == cdsCheckBox;
    // A toggled check-box cell of a data row reports itself once more: owners count on
    // both calls.
    const TOnButtonClick user = OnQelButtonClick;
    bool toggled = false;
    if (checkCell && user)
        OnQelButtonClick = [&](QObject *sender, int c, int r) {
            toggled = c == cell.X && r == cell.Y;
            user(sender, c, r);
        };
    TkivInputGrid::mouseReleaseEvent(e);
    if (checkCell && user) {
        OnQelButtonClick = user;
        if (toggled)
            user(this, cell.X, cell.Y);
    }
    if (cell.Y == 0 && QelSortData().Text() != sortBefore && OnQelRowChange)
        OnQelRowChange(this, Row());
}

void TCrmGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    TkivInputGrid::mouseDoubleClickEvent(e);
    if (OnDblClick)
        OnDblClick(this);
}

void TCrmGrid::mouseMoveEvent(QMouseEvent *e)
{
    // An overflowing cell proposes its full text when its error mark gives none.
    TOnCellHint user = OnQelCellHint;
    OnQelCellHint = [this, &user](QObject *sender, int c, int r, QString &hint, QPoint &at) {
        if (hint.isEmpty() && FAutoHintOverload &&
            (GetCellPara(c, r, QStringLiteral("WidthOverload")) == QLatin1String("1") ||
             GetCellPara(c, r, QStringLiteral("HeightOverload")) == QLatin1String("1")))
            hint = GetShownText(c, r);
        if (user)
            user(sender, c, r, hint, at);
    };
    TkivInputGrid::mouseMoveEvent(e);
    OnQelCellHint = user;
}

// ---- drawing

void TCrmGrid::DrawCell(int col, int row, const QRect &rect, TGridDrawState state)
{
    TkivInputGrid::DrawCell(col, row, rect, state);
    QPainter *p = Canvas();
    if (!p)
        return;
    if (FDataFilter && row == 0 && col >= GetSysColCount())
        drawFilterButton(*p, col, rect);
    if (QelDrawHotCell() && FDrawHotFrame && QelMouseCol() == col && QelMouseRow() == row) {
        p->save();
        p->setPen(QColor(int(QelHotTrackColor() & 0xFF), int((QelHotTrackColor() >> 8) & 0xFF),
                         int((QelHotTrackColor() >> 16) & 0xFF)));
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect.adjusted(0, 0, -1, -1));
        p->restore();
    }
}

QRect TCrmGrid::TextRect(const QRect &cell) const
{
    return cell.adjusted(4, 4, -4, -4);
}

int TCrmGrid::WrappedRowHeight(int textHeight, int current) const
{
    const int want = textHeight + 8;
    if (current >= want)
        return current;
    return FMaxRowHeight > 0 ? std::min(want, FMaxRowHeight) : want;
}

// ---- workbooks

bool TCrmGrid::ExportsCheckedOnly() const
{
    return false;
}

void TCrmGrid::FormatSheet(TWorksheet &ws)
{
    TSheetStyle s;
    s.Name = QStringLiteral("s1");
    const QFont f = font();
    s.FontName = f.family();
    s.FontSize = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75;
    s.Bold = f.bold();
    s.Italic = f.italic();
    s.Underline = f.underline();
    const QColor c = palette().color(QPalette::Text);
    s.FontColor = (unsigned(c.red()) << 16) | (unsigned(c.green()) << 8) | unsigned(c.blue());
    ws.SetCellStyle(s);
}

bool TCrmGrid::LoadFromExcelSheet(const QString &xlsName, int SheetIndex, QString *error)
{
    CloseData();
    LoadRows(true);
    TWorkbook wb;
    if (!wb.Open(xlsName, error))
        return false;
    const TWorksheet *ws = wb.Sheet(SheetIndex);
    if (!ws)
        return true;
    setRowCount(std::max(2, ws->UsedRows() + 1));
    setColCount(std::max(2, ws->UsedColumns() + 1));
    // Plain cell texts at the sheet's own positions: row 0 and column 0 keep theirs.
    for (const auto &[key, v] : ws->Cells()) {
        Q_UNUSED(v);
        setCells(key.second, key.first, ws->Text(key.first, key.second));
    }
    Invalidate();
    return true;
}
