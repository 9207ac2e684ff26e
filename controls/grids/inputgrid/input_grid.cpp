#include "controls/grids/inputgrid/input_grid.h"

#include "controls/skin/hint_popup.h"
#include "core/data/query_cache.h"
#include "core/text/text_utils.h"
#include "core/transport/transport_helpers.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset_stream.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <algorithm>
#include <vector>

namespace {
// Copies the rows of an open query into a fresh recordset of target; false, with the
// target untouched, when the source is closed or the copy fails.
bool takeOverRecordset(TADOQuery *source, TADOQuery *target)
{
    if (!source || !source->Active())
        return false;
    if (source == target)
        return true;
    TMemoryStream stream;
    QString error;
    if (!SaveRecordsetToStream(source->Recordset(), stream, error))
        return false;
    stream.setPosition(0);
    TRecordsetPtr copy;
    LoadRecordsetFromStream(stream, error, copy);
    if (!copy)
        return false;
    target->setRecordset(copy);
    return true;
}
} // namespace

QString TkivInputGrid::NoDictMessage()
{
    return QStringLiteral("请先载入字典表字段信息！");
}

TkivInputGrid::TkivInputGrid(QWidget *parent)
    : TkivInputGrid(parent, [](QWidget *p) { return new TkivButtonedEdit(p); })
{
}

TkivInputGrid::TkivInputGrid(QWidget *parent, const TLookupFactory &makeLookup)
    : TStringGrid(parent), FScrollingTime(Now()),
      FDataSet(std::make_unique<TADOQuery>()), FDataDict(std::make_unique<TADOQuery>()),
      FDictCacheParam(std::make_unique<TQelCacheParam>())
{
    FFixedColColor = Color();
    setGridLineColor(FGridLineColor);
    FDataDict->setTag(65535);
    FMakeLookup = makeLookup;
    FLookupHeight = DefaultRowHeight();
    CreateTimerAndSumBar();
    connectScrollBars();
    FBalloonHint = std::make_unique<TkivHintPopup>();
    if (parent)
        moveSumPanelToParent();
    FMLoaded = true;
}

TkivInputGrid::~TkivInputGrid()
{
    FDataSet->Close();
    FreeDictArrRows(FDictArr);
    for (int r = RowCount() - 1; r >= 0; --r)
        freeRowObject(r);
    // The sum bar lives on the grid's parent; it goes with the grid.
    delete FSumPanel;
}

bool TkivInputGrid::ExportsCheckedOnly() const
{
    return QelCheckBoxed() &&
           GetParas(QStringLiteral("SaveCheckedToExcel"), 0) == QLatin1String("1");
}

void TkivInputGrid::ResetLookupRows()
{
    if (!FQelButtonedEdit)
        return;
    FQelButtonedEdit->DataSet()->Close();
    // The closed rows' field names go with them: a text typed into the next lookup cell is
    // no value of the previous one's show field.
    FQelButtonedEdit->QelDataFieldName.clear();
    FQelButtonedEdit->QelShowFieldName.clear();
}

void TkivInputGrid::CreateTimerAndSumBar()
{
    FDelayTimer = new TTimer(this);
    FDelayTimer->setInterval(300);
    FDelayTimer->setEnabled(false);
    FDelayTimer->OnTimer = [this] {
        FDelayTimer->setEnabled(false);
        if (OnQelDelayEditChange)
            OnQelDelayEditChange(this, FDelayCol, FDelayRow);
    };

    FSumPanel = new QFrame;
    FSumPanel->setFrameShape(QFrame::NoFrame);
    FSumPanel->setFixedHeight(DefaultRowHeight());
    FSumImage = new QLabel(FSumPanel);
    FSumImage->setGeometry(FSumPanel->rect());
    FSumPanel->setVisible(false);
}

void TkivInputGrid::moveSumPanelToParent()
{
    QWidget *p = parentWidget();
    if (!FSumPanel || FSumPanel->parentWidget() == p)
        return;
    const bool visible = FSumVisible;
    FSumPanel->setParent(p);
    FSumPanel->setVisible(visible && p);
}

bool TkivInputGrid::event(QEvent *e)
{
    if (e->type() == QEvent::ParentChange)
        moveSumPanelToParent();
    return TStringGrid::event(e);
}

// ---- update bracket ----

void TkivInputGrid::BeginUpdate()
{
    FScrollingTime = Now() - 1;
    if (FUpdateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TkivInputGrid::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        viewport()->setUpdatesEnabled(true);
        Invalidate();
    }
}

// ---- system columns and rows ----

int TkivInputGrid::GetSysColCount() const
{
    return (FLineNumber ? 1 : 0) + (FCheckBoxed ? 1 : 0);
}

int TkivInputGrid::GetUseColCount() const
{
    return FFieldSelected.Count() + GetSysColCount();
}

int TkivInputGrid::GetSysRowCount() const
{
    return FSumVisible ? 1 : 0;
}

int TkivInputGrid::GetUseRowCount() const
{
    return RowCount() - GetSysRowCount();
}

// ---- dictionary ----

bool TkivInputGrid::IsDictLoaded() const
{
    return FDataDict->Active() || FDictCacheParam->UseCacheData || !FDictArr.empty();
}

int TkivInputGrid::FindDictRow(const QString &f_Name) const
{
    const int col = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_Name"));
    if (col < 0)
        return -1;
    const QString key = f_Name.toLower();
    for (int row = 1; row < static_cast<int>(FDictArr.size()); ++row) {
        if (FDictArr[row].Count() <= col)
            continue;
        if (FDictArr[row].Strings(col).toLower() == key)
            return row;
    }
    return -1;
}

QString TkivInputGrid::ArrDictValue(const QString &f_Name, const QString &f_Field) const
{
    return DictArrValue(FDictArr, FindDictRow(f_Name), GetDictArrFieldIndex(FDictArr, f_Field));
}

QString TkivInputGrid::ArrDictValue(int AIndex, int ACol) const
{
    return DictArrValue(FDictArr, AIndex, ACol);
}

QString TkivInputGrid::ArrDictValue(int AIndex, const QString &f_Field) const
{
    return DictArrValue(FDictArr, AIndex, GetDictArrFieldIndex(FDictArr, f_Field));
}

QString TkivInputGrid::GetColDictRow(int Index) const
{
    if (Index < 0 || Index >= FFieldSelected.Count())
        return QString();
    const int row = FindDictArrRow(FDictArr, QStringLiteral("f_Name"), FFieldSelected[Index]);
    return row < 0 ? QString() : QString::number(row);
}

int TkivInputGrid::GetColDictIndex(int ACol) const
{
    const int k = ACol - GetSysColCount();
    if (k < 0 || k >= FFieldSelected.Count())
        return -1;
    return StrToIntDef(GetColDictRow(k), -1);
}

TInputType TkivInputGrid::ColInputType(int ACol) const
{
    const int row = GetColDictIndex(ACol);
    if (row < 0)
        return itUnknow;
    if (!ArrDictValue(row, QStringLiteral("f_SQL")).isEmpty())
        return itSearch;
    return DataTypeToInputType(ArrDictValue(row, QStringLiteral("f_DataType")));
}

void TkivInputGrid::GetColInputPara(TInputPara &Para, int Row) const
{
    Para.InitData();
    DictArr2InputPara(FDictArr, Row, Para);
}

void TkivInputGrid::GetCellAlign(int ACol, int, TAlignment &HAlign,
                                 TVerticalAlignment &VAlign) const
{
    TInputPara para;
    const int row = GetColDictIndex(ACol);
    if (row >= 0 && row < static_cast<int>(FDictArr.size()))
        GetColInputPara(para, row);
    HAlign = para.HAlign;
    VAlign = para.VAlign;
    if (FLineNumber && ACol == GetSysColCount() - 1)
        HAlign = taCenter;
}

QString TkivInputGrid::GetDict(const QString &f_Name, const QString &f_Field) const
{
    return ArrDictValue(f_Name, f_Field);
}

QString TkivInputGrid::GetDict(int f_Index, const QString &f_Field) const
{
    if (f_Index < 0 || f_Index >= GetDictCount())
        return QString();
    return ArrDictValue(f_Index + 1, f_Field);
}

int TkivInputGrid::SetDict(const QString &f_Name, const QString &f_Field, const QString &f_Value,
                           bool AutoUpdate)
{
    if (FDictArr.empty()) {
        QelMessageBox(NoDictMessage(), QString(), MB_OK | MB_ICONERROR, this);
        return -1;
    }
    int result = -1;
    const int nameCol = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_name"));
    if (nameCol >= 0) {
        result = FindDictRow(f_Name);
        if (result < 0) {
            TStringList row;
            for (int i = 0; i < FDictArr.front().Count(); ++i)
                row.Add(i == nameCol ? f_Name : QString());
            FDictArr.push_back(row);
            result = static_cast<int>(FDictArr.size()) - 1;
        }
        const int col = GetDictArrFieldIndex(FDictArr, f_Field);
        if (col >= 0) {
            if (col < FDictArr[result].Count())
                FDictArr[result].setStrings(col, f_Value);
            ChangeDictCol(false,
                          f_Field.compare(QLatin1String("f_ShowOrder"), Qt::CaseInsensitive) == 0);
        }
    }
    if (AutoUpdate)
        Invalidate();
    return result;
}

int TkivInputGrid::SetDict(const TStringList &f_Values, bool AutoUpdate)
{
    const QString name = f_Values.Values(QStringLiteral("f_Name"));
    if (name.isEmpty())
        return -1;
    int result = -1;
    for (int i = 0; i < f_Values.Count(); ++i) {
        const int r = SetDict(name, f_Values.Names(i), f_Values.ValueFromIndex(i), false);
        if (r >= 0)
            result = r;
    }
    if (AutoUpdate)
        Invalidate();
    return result;
}

void TkivInputGrid::InitDefaultDictHead()
{
    FreeDictArrRows(FDictArr);
    FDictArr.push_back(TStringList::fromQStringList(DefaultDictHead()));
    FFieldSelected.Clear();
    FImageColList.Clear();
    Invalidate();
}

bool TkivInputGrid::InitDict(const TStringList &FieldList)
{
    if (FieldList.IsEmpty())
        return false;
    BeginUpdate();
    FDataDict->Close();
    FreeDictArrRows(FDictArr);
    for (int i = 0; i < FieldList.Count(); ++i) {
        TStringList row;
        row.setDelimiter(QLatin1Char('|'));
        SetDelimitedKeepSpace(FieldList[i], row, false);
        FDictArr.push_back(row);
    }
    FSortData.Clear();
    ChangeDictCol(false, false);
    EndUpdate();
    if (OnQelOpenedDict)
        OnQelOpenedDict(this);
    return true;
}

void TkivInputGrid::ClearDict()
{
    if (FDictArr.size() > 1)
        FDictArr.erase(FDictArr.begin() + 1, FDictArr.end());
    FFieldSelected.Clear();
    FImageColList.Clear();
    Invalidate();
}

bool TkivInputGrid::UpdateDict(TADOQuery *dataSet)
{
    // A closed query, or one whose rows cannot be copied, changes nothing.
    {
        UpdateScope scope(this);
        if (!takeOverRecordset(dataSet, FDataDict.get()) || !IsDictLoaded())
            return false;
        FreeDictArrRows(FDictArr);
        FillDictArr(FDataDict.get(), FDictArr, FDictCacheParam.get());
        FSortData.Clear();
        ChangeDictCol(false, false);
    }
    if (OnQelOpenedDict)
        OnQelOpenedDict(this);
    return true;
}

bool TkivInputGrid::UpdateData(TADOQuery *dataSet)
{
    // A closed query, or one whose rows cannot be copied, changes nothing: the rows and
    // their edits stay.
    {
        UpdateScope scope(this);
        if (!takeOverRecordset(dataSet, FDataSet.get()))
            return false;
        LoadRows(true);
    }
    const bool ok = FDataSet->Active();
    if (ok && OnQelOpenedData)
        OnQelOpenedData(this);
    return ok;
}

int TkivInputGrid::fittedLineNumberWidth() const
{
    // Measuring shapes the text, which costs more than the rest of a grid's sizing: the last
    // few measures are kept (grids of a form share a font and mostly a row count).
    struct Measured {
        QFont font;
        int rows;
        int width;
    };
    thread_local std::vector<Measured> measured;
    const int rows = GetUseRowCount();
    const QFont &f = font();
    int text = -1;
    for (const Measured &m : measured)
        if (m.rows == rows && m.font == f)
            text = m.width;
    if (text < 0) {
        text = QFontMetrics(f).horizontalAdvance(QString::number(rows));
        if (measured.size() >= 8)
            measured.erase(measured.begin());
        measured.push_back({f, rows, text});
    }
    return std::max(text + 4 * GridLineWidth() + 10, DefaultRowHeight());
}

void TkivInputGrid::ChangeDictCol(bool OnlyCaption, bool ChangeOrder)
{
    BeginUpdate();
    if (!OnlyCaption) {
        FFieldSelected.Clear();
        FImageColList.Clear();
        const int orderCol = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_ShowOrder"));
        if (ChangeOrder && orderCol >= 0 && FDictArr.size() > 2) {
            // Each field goes before the first placed one with an equal or greater order, so
            // equal orders end reversed (stored dictionaries rely on that order).
            std::vector<TStringList> placed;
            std::vector<int> keys;
            for (size_t i = 1; i < FDictArr.size(); ++i) {
                const int key = StrToIntDef(DictArrValue(FDictArr, int(i), orderCol), 0);
                const auto at = std::find_if(keys.begin(), keys.end(),
                                             [key](int k) { return k >= key; });
                const auto pos = at - keys.begin();
                keys.insert(at, key);
                placed.insert(placed.begin() + pos, std::move(FDictArr[i]));
            }
            for (size_t i = 0; i < placed.size(); ++i)
                FDictArr[i + 1] = std::move(placed[i]);
        }
        const int useCol = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_UseState"));
        const int nameCol = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_Name"));
        const int typeCol = GetDictArrFieldIndex(FDictArr, QStringLiteral("f_DataType"));
        for (int i = 1; i < static_cast<int>(FDictArr.size()); ++i) {
            if (StrToIntDef(DictArrValue(FDictArr, i, useCol), 0) <= 0)
                continue;
            FFieldSelected.Add(DictArrValue(FDictArr, i, nameCol));
            if (DataTypeToInputType(DictArrValue(FDictArr, i, typeCol)) == itImageFile)
                FImageColList.Add(QString::number(FFieldSelected.Count() - 1));
        }
        setColCount(std::max(FixedCols() + 1, FFieldSelected.Count() + GetSysColCount()));
        if (FCheckBoxed)
            setColWidths(0, DefaultRowHeight());
        if (FLineNumber) {
            const int col = GetSysColCount() - 1;
            setCells(col, 0, QString());
            setColWidths(col, FLineNumberWidth >= 1 ? FLineNumberWidth : fittedLineNumberWidth());
        }
        if (FCheckBoxed)
            setColWidths(0, DefaultRowHeight());
    }
    for (int i = 0; i < FFieldSelected.Count(); ++i) {
        const int row = StrToIntDef(GetColDictRow(i), -1);
        if (row < 0)
            continue;
        const int col = i + GetSysColCount();
        setCells(col, 0, ArrDictValue(row, QStringLiteral("f_DisplayName")));
        int width = StrToIntDef(ArrDictValue(row, QStringLiteral("f_ShowLen")), DefaultColWidth());
        if (FMaxColWidth > 0 && width > FMaxColWidth)
            width = FMaxColWidth;
        setColWidths(col, width);
    }
    EndUpdate();
}

int TkivInputGrid::GetFieldCol(const QString &AFieldName) const
{
    if (!IsDictLoaded())
        return -1;
    int i = -1;
    if (FFieldSelected.Sorted() || FFieldSelected.CaseSensitive()) {
        i = FFieldSelected.IndexOf(AFieldName);
    } else {
        // IndexOf, comparing Latin letters in place (every value written by name looks
        // its column up here); texts differing elsewhere are compared by Qt.
        const auto same = [&AFieldName](const QString &n) {
            if (n.size() != AFieldName.size())
                return false;
            return n.constData() == AFieldName.constData() ||
                   SameText(QStringView(n), QStringView(AFieldName));
        };
        for (int k = 0; k < FFieldSelected.Count() && i < 0; ++k)
            if (same(FFieldSelected[k]))
                i = k;
    }
    return i < 0 ? -1 : i + GetSysColCount();
}

QString TkivInputGrid::GetFieldName(int ACol) const
{
    const int k = ACol - GetSysColCount();
    return k < 0 || k >= FFieldSelected.Count() ? QString() : FFieldSelected[k];
}

QString TkivInputGrid::GetFieldCaption(int ACol) const
{
    const QString name = GetFieldName(ACol);
    return name.isEmpty() ? QString() : ArrDictValue(name, QStringLiteral("f_DisplayName"));
}

QString TkivInputGrid::FieldNameFromCaption(const QString &sCaption) const
{
    const int row = FindDictArrRow(FDictArr, QStringLiteral("f_DisplayName"), sCaption);
    return row < 0 ? QString() : ArrDictValue(row, QStringLiteral("f_Name"));
}

// ---- property setters ----

void TkivInputGrid::setQelEdit(bool v)
{
    FQelEdit = v;
    if (!v)
        HideEditor();
    Invalidate();
}

void TkivInputGrid::setQelLineNumber(bool v)
{
    if (FLineNumber == v)
        return;
    FLineNumber = v;
    systemColumnsChanged();
}

void TkivInputGrid::setQelCheckBoxed(bool v)
{
    if (FCheckBoxed == v)
        return;
    FCheckBoxed = v;
    systemColumnsChanged();
}

void TkivInputGrid::setQelSumVisible(bool v)
{
    FSumVisible = v;
    if (!v)
        FSumDataList.Clear();
    if (FSumPanel)
        FSumPanel->setVisible(v && FSumPanel->parentWidget() && QWidget::isVisible());
    Invalidate();
    if (v)
        ResizeSumBar();
}

void TkivInputGrid::setQelNewScrollBar(bool v)
{
    FNewScrollBar = v;
    UpdateScrollBar();
    Invalidate();
}

int TkivInputGrid::QelDelayInterval() const
{
    return FDelayTimer->Interval();
}

void TkivInputGrid::setQelDelayInterval(int ms)
{
    FDelayTimer->setInterval(ms);
}

void TkivInputGrid::setQelLockHeight(bool v)
{
    FLockHeight = v;
    if (v)
        setDefaultRowHeight(GridLineWidth() + 19);
}

void TkivInputGrid::setQelGridLineColor(TColor v)
{
    FGridLineColor = v;
    setGridLineColor(v);
}

quint16 TkivInputGrid::QelHintDelay() const
{
    return FBalloonHint ? FBalloonHint->QelShowDelay() : 0;
}

void TkivInputGrid::setQelHintDelay(quint16 ms)
{
    if (FBalloonHint)
        FBalloonHint->setQelShowDelay(ms);
}

quint16 TkivInputGrid::QelHintHold() const
{
    return FBalloonHint ? FBalloonHint->QelShowHold() : 0;
}

void TkivInputGrid::setQelHintHold(quint16 ms)
{
    if (FBalloonHint)
        FBalloonHint->setQelShowHold(ms);
}

void TkivInputGrid::setOnQelShowHint(const TNotifyEvent &handler)
{
    if (FBalloonHint)
        FBalloonHint->OnQelShowHint = handler;
}
