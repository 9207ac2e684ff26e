#pragma once
// TCrmGrid: the data grid of report, statistics and condition screens. Columns come from
// the column dictionary and rows live in row objects exactly as in TkivInputGrid, whose
// implementation it shares; what differs is the data source: the grid runs no queries.
// The caller hands it a dictionary and rows (an open query, a record cursor, a field list
// or a saved recordset). On top it hides rows by per-column value filters kept in the
// title row's parameters, which survive every reload.
//
// Rows hidden by a filter have height -1; sums, checked-value lists and the keyboard and
// wheel moves skip them.

#include "controls/grids/crmgrid/crm_button_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "platform/ado/ado_types.h"

#include <QCollator>
#include <set>

class QMemoryStream;
class TkivTreeView;
class TStringStream;
class TfrmCRmGridDataFilter;

// The grid's one text comparison (TkivInputGrid::TextCollator) for sorting, repeated values
// and membership of filter values.
class TCrmValueCompare
{
public:
    bool operator()(const QString &a, const QString &b) const { return compare(a, b) < 0; }
    int compare(const QString &a, const QString &b) const;
};
using TCrmValueSet = std::set<QString, TCrmValueCompare>;

class TCrmGrid;
// The lookup editor asks its owner for rows.
using TCrmDropDownOpenData =
    std::function<void(QObject *sender, TCRMButtonEdit *editor, int col, int row)>;

class TCrmGrid : public TkivInputGrid
{
    Q_OBJECT
public:
    explicit TCrmGrid(QWidget *parent = nullptr);
    ~TCrmGrid() override;

    // The empty value as filters list and compare it.
    static QString BlankValue() { return QStringLiteral("[空白]"); }

    TCRMButtonEdit *ButtonedEdit() const;

    // ---- loading: the caller supplies rows and dictionary ----
    // All rows from an open query. A closed query answers false and changes nothing (a
    // failed query must not cost the rows on screen); nil answers false with the rows cleared.
    bool UpdateData(TADOQuery *DataSet);
    // All rows from a record cursor; true.
    bool UpdateData(TQelDB *DataSet);
    // The dictionary from a query of dictionary rows; false when it is closed.
    bool UpdateDict(TADOQuery *DataSet);
    // The dictionary from a cursor of dictionary rows (one column per record); answers
    // false, as the cursor forms always have.
    bool UpdateDict(TQelDB *DataSet);
    // One dictionary column per field; the cursor form answers false.
    bool ReadDict(TADOQuery *DataSet);
    bool ReadDict(TQelDB *DataSet);
    // The column described by a field (name, label, size and type).
    int SetDict(int AIndex, const IQelField &Value);
    using TkivInputGrid::SetDict;
    // The dictionary from a saved recordset; the result cache is never consulted.
    bool LoadDictToAdo(TMemoryStream &CacheStream);
    // attribute=value lines of the named column in head order; its position, -1 (list
    // untouched) for an unknown name.
    int GetDict(const QString &f_Name, TStringList &AFieldList) const;
    using TkivInputGrid::GetDict;

    // ---- rows ----
    // The row's values as name=value lines joined by CR LF.
    QString GetValues(int ARow) const;
    // ARow below 0: the current row.
    bool GetVisible(int ARow) const;
    // The nearest visible data row below (goNext) or above ARow; ARow when none.
    int NextVisibleRow(int ARow, bool goNext) const;
    int GetCheckedCount() const;
    // "第【r】行" + hint per marked cell, CR LF ended; stops after AMaxTimes + 1 lines.
    QString GetErrorHint(int AMaxTimes) const;

    // ---- column filters ----
    bool QelDataFilter() const { return FDataFilter; }
    // A change clears every filter and shows every row.
    void setQelDataFilter(bool Value);
    bool HasFilterData(int ACol) const;
    void GetFilterData(int ACol, TStringList &fs) const;
    // fs null removes the column's filter; nothing is re-applied.
    void SetFilterData(int ACol, const TStringList *fs);
    void ClearFilterData(bool Apply);
    void ApplyFilterData();
    // Whether the row passes the filters of every data column but ExcludeCol, judged on
    // the cells' texts as they stand.
    bool isMatchFilterData(int ARow, int ExcludeCol) const;
    // The candidate values of ACol (of rows the other filters let through) as children of
    // "全选", the accepted ones checked.
    void InitFilterData(TkivTreeView *tv, int ACol);
    // The data column whose title filter button holds the viewport point; -1 when none.
    int ClickFilterButton(int X, int Y) const;
    // Opens the filter popup of a data column (a title-button click does this).
    TfrmCRmGridDataFilter *ShowFilterPopup(int ACol);

    // ---- properties ----
    bool QelDrawHotFrame() const { return FDrawHotFrame; }
    void setQelDrawHotFrame(bool v)
    {
        FDrawHotFrame = v;
        Invalidate();
    }
    int QelMaxRowHeight() const { return FMaxRowHeight; }
    void setQelMaxRowHeight(int v)
    {
        FMaxRowHeight = v;
        Invalidate();
    }
    bool QelAutoHintOverload() const { return FAutoHintOverload; }
    void setQelAutoHintOverload(bool v) { FAutoHintOverload = v; }
    // A change lays the columns out again and clears the rows (the caller loads them anew);
    // the current value changes nothing.
    void setQelCheckBoxed(bool v) override;
    void setQelLineNumber(bool v) override;

    // Exports carry no heading lines here.
    using TkivInputGrid::SaveToExcellSheet;
    QString SaveToExcellSheet(const QString &, const TStringList &, bool,
                              QString * = nullptr) = delete;
    // Sheet cell (i, j) into cell (j, i) as plain text; the grid grows to the used range.
    bool LoadFromExcelSheet(const QString &xlsName, int SheetIndex, QString *error = nullptr);

    // The lookup editor's only road to rows.
    TCrmDropDownOpenData OnQelDropDownOpenData;
    // The platform's double-click event; Enter fires it too.
    std::function<void(QObject *sender)> OnDblClick;

protected:
    bool KeepRowParas(int ARow) const override { return ARow == 0; }
    bool RowCounted(int ARow) const override { return RowHeights(ARow) > 0; }
    void SortFinished() override;
    void ResetLookupRows() override {}
    QRect TextRect(const QRect &cell) const override;
    int WrappedRowHeight(int textHeight, int current) const override;
    bool ClampWrappedTop() const override { return true; }
    bool HotCellTinted() const override { return !FDrawHotFrame; }
    TColor PictureTransparentColor() const override { return 0xFF00FF; }
    // Only columns that show a dictionary field sort.
    bool TitleSorts(int ACol) const override { return ACol < GetUseColCount(); }
    bool StyledRow(int ARow) const override { return ARow > 0 && ARow >= FixedRows(); }
    // Centred on the row's own height, whatever the cell spans.
    int TitleCheckTop(const QRect &cell, int ARow, int box) const override
    {
        return cell.top() + (RowHeights(ARow) - box) / 2;
    }
    bool StoresHiddenEditors() const override { return true; }
    // Every row goes out, in the grid's font, and no file manager opens.
    bool ExportsCheckedOnly() const override;
    bool ShowsExportedFile() const override { return false; }
    void FormatSheet(TWorksheet &ws) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void DrawCell(int col, int row, const QRect &rect, TGridDrawState state) override;

private:
    // The query road and the options this grid does not have.
    using TkivInputGrid::CloseData;
    using TkivInputGrid::DataDict;
    using TkivInputGrid::DataSet;
    using TkivInputGrid::InitDataSetDict;
    using TkivInputGrid::LoadDict;
    using TkivInputGrid::OnQelJumpCell;
    using TkivInputGrid::OpenData;
    using TkivInputGrid::OpenDict;
    using TkivInputGrid::QelAutoTigerRowChange;
    using TkivInputGrid::QelMaxColWidth;
    using TkivInputGrid::QelUseCellPara;
    using TkivInputGrid::setQelAutoTigerRowChange;
    using TkivInputGrid::setQelMaxColWidth;
    using TkivInputGrid::setQelUseCellPara;

    // Rows 1.. read the cursor's count records, copied.
    void copyTexts(TQelDB &DataSet, int count);
    struct TFilterCols;
    TFilterCols readFilters(int ExcludeCol) const;
    // The value a filter judges: line breaks removed, the blank marker for empty.
    QString filterValue(int ACol, int ARow, const QString &field, bool stripBreaks) const;
    void lookupSelected(QObject *sender);
    void drawFilterButton(QPainter &p, int col, const QRect &rect);
    void growWrappedRow(int col, int row, const QRect &rect);

    bool FAutoHintOverload = true;
    bool FDrawHotFrame = false;
    bool FDataFilter = false;
    int FMaxRowHeight = 0;
};
