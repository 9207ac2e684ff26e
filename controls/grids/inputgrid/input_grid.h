#pragma once
// TkivInputGrid: the data-entry and display grid of the system's windows. Its columns come
// from a data dictionary (rows of t_sys_DataDict held as a dictionary array), a loaded row
// reads its values from its record until something writes to it, when it gets a row object
// with the row's values by field name (kept as the object of column 0), and it runs no SQL
// itself: its queries are handed to the owner through OnQelOpenData.
//
// Columns: the system columns come first (check-box column while QelCheckBoxed, then the
// line-number column while QelLineNumber), then one column per shown field, in the order of
// the shown-field list QelFieldSelected. Row 0 is the title row; while QelSumVisible the
// last row is the sum row.
//
// The grid owns its editors, delay timer, sum bar (a child of the grid's parent) and hint
// window; the queries DataSet and DataDict are owned too.

#include "controls/grids/dictionary/dict_array.h"
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/merge_blocks.h"
#include "platform/vcl/color.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/widgets/string_grid.h"

#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QCollator;
class QFrame;
class QLabel;
class TADOQuery;
class TkivHintPopup;
class TkivSkinData;
class TQelCacheParam;
class TRecordset;
class TTimer;
class TMemoryStream;
class TWorksheet;
class QImage;

// The values of one grid row, kept as the object of the row's column 0.
class TQelRowObject : public TObject
{
public:
    TQelRowObject() { InitData(true); }
    void InitData(bool InitParas)
    {
        CheckState = 0;
        ALoaded = false;
        AModified = false;
        AValue.Clear();
        AEdits.clear();
        AOverRecord = false;
        if (InitParas)
            AParas.Clear();
    }

    TStringList AValue; // field values, name=value (an empty value removes the pair)
    TStringList AParas; // row and cell parameters, name=value
    bool ALoaded = false;
    bool AModified = false;
    quint8 CheckState = 0;

    // A loaded row written through the grid's setters keeps reading its record: then
    // AOverRecord is set, and the row's pairs are the record's own (AEdits with a field
    // index write over them as named by the writer; an empty value removes the pair),
    // then the pairs added after them (AEdits with field -1, in order), then AValue's.
    // The grid folds them all into a plain AValue (CheckObject) before anyone else gets
    // the object to work on.
    struct TRecordEdit {
        int field = 0; // the record's field, -1 for a pair added after the record's
        QString name;
        QString value;
    };
    std::vector<TRecordEdit> AEdits;
    bool AOverRecord = false;
};

enum TCellDrawStyle { cdsText, cdsImage, cdsCheckBox, cdsButton, cdsProcess, cdsColor, cdsCustomer };

// Event types (the sender comes first, as a QObject).
using TQelGridGetData = std::function<bool(QObject *sender, TADOQuery *dataSet)>;
using TOnInitFrom = std::function<void(QObject *sender, int &fromRow)>;
using TQelCheckData = std::function<void(QObject *sender, const QString &field,
                                         const QString &value, int col, int row, bool &valid)>;
// The total in the money type; the total the handler leaves is the one written.
using TOnFieldSumed = std::function<void(QObject *sender, int col, Currency &total)>;
using TOnCheckRowEmpty = std::function<void(QObject *sender, int row, bool &empty)>;
using TOnCanEdit = std::function<void(QObject *sender, int col, int row, bool &canEdit)>;
using TOnInputType = std::function<void(QObject *sender, TInputType &it, int col, int row)>;
using TOnEditStyle = std::function<void(QObject *sender, int col, int row, int &editStyle)>;
// The grid passes the column first and the row second.
using TOnSecretField =
    std::function<void(QObject *sender, const QString &field, int col, int row, QString &value)>;
using TOnMergeCell = std::function<void(QObject *sender, const TGridRect &gr)>;
using TOnQelSort = std::function<void(QObject *sender, int col, int row, bool &sortByNumber)>;
using TQelDrawCell =
    std::function<void(QObject *sender, int col, int row, QString &text, QPainter *canvas)>;
using TOnDrawedCell =
    std::function<void(QObject *sender, int col, int row, const QRect &r, QPainter *canvas)>;
using TOnCellFixed = std::function<void(QObject *sender, int col, int row, bool &fixed)>;
using TOnCellAlign = std::function<void(QObject *sender, int col, int row,
                                        TVerticalAlignment &vAlign, TAlignment &hAlign)>;
using TOnCellTextFormat = std::function<void(QObject *sender, int col, int row, unsigned &fmt)>;
using TOnCellDrawStyle =
    std::function<void(QObject *sender, int col, int row, TCellDrawStyle &style)>;
using TOnShowImage = std::function<void(QObject *sender, int col, int row, QString &fileName)>;
using TOnShowedImage =
    std::function<void(QObject *sender, int col, int row, QPainter *canvas, const QRect &r)>;
using TOnTitleCheckBox = std::function<void(QObject *sender, int col, bool &drawCheckBox)>;
using TOnCellCheckState =
    std::function<void(QObject *sender, int col, int row, quint8 &checkState)>;
using TQelCheckBox = std::function<void(QObject *sender, int row, bool checked)>;
using TOnMoveRow = std::function<void(QObject *sender, int fromRow, int toRow)>;
using TOnDeleteRow = std::function<void(QObject *sender, int row)>;
using TOnButtonClick = std::function<void(QObject *sender, int col, int row)>;
using TQelRowChange = std::function<void(QObject *sender, int row)>;
using TOnBeforeRowChange = std::function<void(QObject *sender, int oldRow, int newRow)>;
using TQelTitleClick = std::function<void(QObject *sender, int col, bool &sortContinue)>;
using TOnAutoColWidth = std::function<void(QObject *sender, int col, bool &cancel)>;
using TOnCellHint = std::function<void(QObject *sender, int col, int row, QString &hintText,
                                       QPoint &position)>;
using TOnMoveCursor =
    std::function<void(QObject *sender, int col, int row, Qt::CursorShape &cursor)>;
using TOnScroll = std::function<void(QObject *sender, qint16 scrollCode, qint16 pos)>;
using TOnGetCellData = std::function<void(QObject *sender, int col, int row, QString &data)>;
using TQelEditEnter = std::function<void(QObject *sender, QWidget *editor)>;
using TOnChangeEditCell = std::function<void(QObject *sender, int col, int row, bool &cancel)>;
using TOnDelayCellChange = std::function<void(QObject *sender, int col, int row)>;
using TOnJumpCell = std::function<void(QObject *sender, int col, int row, bool &jumped)>;
using TOnLeaveEditorCell = std::function<void(QObject *sender, QWidget *editor, int col, int row)>;
using TGridKeyEvent =
    std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers modifiers)>;
using TOnDropDownOpenData = std::function<void(QObject *sender, QWidget *editor, int col, int row)>;
using TOnExportExcel = std::function<void(QObject *sender, TWorksheet *sheet, int rows, int cols)>;

class TkivInputGrid : public TStringGrid
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    // The message SetDict shows when no dictionary header was ever loaded.
    static QString NoDictMessage();

    explicit TkivInputGrid(QWidget *parent = nullptr);
    ~TkivInputGrid() override;

    // ---- dictionary ----
    // Sets attribute field of field name (a new field gets a row of empty entries) and lays
    // the columns out again; answers the field's dictionary row, -1 without "f_name" in the
    // header. Without any dictionary list it shows NoDictMessage and answers -1.
    int SetDict(const QString &f_Name, const QString &f_Field, const QString &f_Value,
                bool AutoUpdate = true);
    // name=value pairs, one of them "f_Name"; answers the row of the last successful call.
    int SetDict(const TStringList &f_Values, bool AutoUpdate = true);
    QString GetDict(const QString &f_Name, const QString &f_Field) const;
    QString GetDict(int f_Index, const QString &f_Field) const;
    int GetDictCount() const { return static_cast<int>(FDictArr.size()) - 1; }
    void InitDefaultDictHead();
    // One list per line, split at "|" keeping blanks and empty items; line 0 is the header.
    bool InitDict(const TStringList &FieldList);
    void ClearDict();
    bool IsDictLoaded() const;
    // Takes over a dictionary query's rows; false, with nothing changed, when the query is
    // closed or no dictionary is loaded.
    bool UpdateDict(TADOQuery *dataSet);
    virtual void ChangeDictCol(bool OnlyCaption, bool ChangeOrder);

    int GetFieldCol(const QString &AFieldName) const;
    QString GetFieldName(int ACol) const;
    QString GetFieldCaption(int ACol) const;
    QString FieldNameFromCaption(const QString &sCaption) const;
    int GetSysColCount() const;
    int GetUseColCount() const;
    virtual int GetSysRowCount() const;
    int GetUseRowCount() const;

    TInputType ColInputType(int ACol) const;
    QString GetColDictRow(int Index) const;
    virtual int GetColDictIndex(int ACol) const;
    int FindDictRow(const QString &f_Name) const;
    QString ArrDictValue(const QString &f_Name, const QString &f_Field) const;
    QString ArrDictValue(int AIndex, int ACol) const;
    QString ArrDictValue(int AIndex, const QString &f_Field) const;
    void GetColInputPara(TInputPara &Para, int Row) const;
    virtual void GetCellAlign(int ACol, int ARow, TAlignment &HAlign,
                              TVerticalAlignment &VAlign) const;

    // ---- loading (rows come from the owner through OnQelOpenData) ----
    // Both close their query before asking the owner. A request the owner cannot answer
    // (OpenDict: the handler answers false; OpenData: the query stays closed), an empty
    // SQL text or no handler answers false, fires no event and changes nothing: rows,
    // edits, modified flags and columns stay. A query that opens with no rows empties the
    // grid.
    bool OpenDict(const QString &sql);
    // A saved recordset; the dictionary cache is not consulted.
    bool LoadDict(TMemoryStream &CacheStream);
    bool LoadDict(const QString &CacheFile);
    bool OpenData(const QString &sql, bool ClearData = true, bool ASQLCache = false);
    void CloseData();
    virtual void LoadRows(bool ClearData);
    virtual void ReadRows(int FromRow);
    // A dictionary made of the fields of the open data query.
    void InitDataSetDict();

    // ---- values by field name ----
    QString GetValue(const QString &f_Name, const QString &DefaultValue = QString(),
                     int ARow = -1) const;
    // Row ARow's value as GetValue reads it (empty for none), seen where the grid keeps
    // it (its loaded text or its stored line), else copied into buffer: for long lists.
    // It stays valid until the grid or buffer changes.
    QStringView ValueView(int ARow, const QString &f_Name, QString &buffer) const;
    void SetValue(const QString &f_Name, const QString &value, int ARow = -1);
    void SetValueAll(const QString &f_Name, const QString &value);
    bool CopyRowValue(int FromRow, int ToRow);
    // The exact total of the field over the data rows (texts that are no number count 0);
    // exact is false, and the answer 0, when the total lies outside the money range.
    Currency GetSumValue(const QString &f_Name, bool *exact = nullptr) const;
    // Writes the field's total into the sum row, added exactly: money and decimal columns
    // keep their decimals, counts are whole numbers of any size. Every row of a merged
    // block holds the block's value, so a block counts once, at its first counted row.
    bool SumValue(const QString &f_Name, TInputType it = itUnknow);
    int FindRow(const QString &f_Name, const QString &f_Value, int FromRow = 1) const;
    bool LocationRow(const QString &f_Name, const QString &f_Value, int FromRow = 1);
    int GetRowByValue(const QString &f_Name, const QString &value, int ARow = 1) const;
    int FindHeadRow(const QString &str, int ACol) const;
    int FindHeadCol(const QString &str, int ARow) const;
    QString GetParas(const QString &Name, int ARow = -1) const;
    void SetParas(const QString &Name, const QString &Value, int ARow = -1);
    QString GetCellPara(int ACol, int ARow, const QString &Key, const QString &def = QString()) const;
    void SetCellPara(int ACol, int ARow, const QString &Key, const QString &Value);
    bool GetModified(int ARow = -1) const;
    void SetModified(bool Modified, int ARow = -1);
    bool IsEmptyRow(int ARow = -1) const;
    bool isEmptyGrid() const;
    int DeleteEmptyRow(const QString &f_Name);

    // ---- row objects and cell data ----
    virtual bool CheckObject(int ARow, TQelRowObject *&obj, int ACol = 0);
    // The row's object when it has one (nothing is created).
    TQelRowObject *RowObject(int ARow) const;
    virtual QString GetCellData(int ACol, int ARow) const;
    // GetCellData as the cell shows it: a secret field's value masked. Whatever leaves the
    // grid for a person (hint, copy, export) takes this text.
    QString GetShownText(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString &Value);
    QString GetSumText(int ACol) const;
    void SetSumText(int ACol, const QString &Text);
    bool IsSumBarShown() const;
    void SetValueList(const TStringList &ValueList, int ARow = -1);
    void SetValueList(TADOQuery *ds, int ARow = -1);
    bool GetValueList(TStringList &ValueList, int ARow = -1) const;
    bool ReadImage(int ACol, int ARow, QString &sImageFile);
    void CheckMergeCell(int &ACol, int &ARow) const;
    void ClearRowCells(int ARow);
    void ClearCellData();
    void ClearGrid(int ARowCount);
    void AddSecretField(const QString &Field) { FSecretFields.Add(Field); }
    void NotifyValueChanged();
    void InvalidateGridRect(const TGridRect &gr);
    bool isFloat(int ACol) const;
    // The number formatted by QelFloatFormat; a format that does not take exactly one
    // number leaves the text as it is.
    QString FormatFloatText(const QString &text) const;
    // A cell that holds text typed into it as a number that stands for no number (see
    // UnstoredText) stays marked "不是数字" whatever isError and the hint say, and ClearError
    // leaves that mark.
    void SetError(bool isError, const QString &sHintText, int ACol, int ARow);
    void ClearError();
    // Text typed into a number cell that stands for no number: the cell keeps its earlier
    // value and holds the text (its editor shows it again, the cell draws it) until a number
    // or nothing is typed over it or the row is cleared. Empty when the cell holds none.
    QString UnstoredText(int ACol, int ARow) const;
    // The first such cell, row by row, with its mark ("第【row】行【caption】的【text】不是数字");
    // false when no cell holds one. A save asks this before it writes anything.
    bool FindUnstoredNumber(int &ACol, int &ARow, QString &sHintText) const;
    // Removes every merged block, announced before and after with an empty rectangle.
    void ClearMerge();
    void HideEditor();
    void AutoSumAllField();
    bool LockEdit() const { return FLockEdit; }
    TGridCoord LockCoord() const { return FLockCoord; }

    // ---- visibility ----
    void SetVisible(int ACol, int ARow, bool Selected, bool CheckFocus);
    void ClampCell(int &ACol, int &ARow) const;
    bool isVisible(int ACol, int ARow) const;

    void DeleteRow(int row) override;

    // Update bracket: nested; the last EndUpdate repaints.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // ---- merged cells, sort keys, row operations, mouse and keys ----
    // Merged blocks: the first block in array order that holds a cell owns it. gr is the
    // block of the cell, or the cell itself; true when it spans more than one cell.
    bool GetMergeCell(int ACol, int ARow, TGridRect &gr) const;
    // Appends a block and writes the top-left value and check state into all its rows.
    void AddMerge(const TGridRect &gr);
    void CancelMerge(int Index);
    // Merges a rectangle of used cells after trimming the blocks it touches.
    void MergeCell(const TGridRect &grSelect);
    // Repeats the one-column blocks of FromCol in the "|"-separated fields' columns.
    int MergeCell(int FromCol, const QString &ToFieldName);
    int MergeCell(const QString &FromFieldName, const QString &ToFieldName);
    void UnMergeCell(int ACol, int ARow);
    // Viewport rectangle of the cell's whole block; a scrolled block stays below the
    // fixed rows. Empty without a parent.
    QRect GetCellRect(int ACol, int ARow) const;
    void TrimMerges(const TGridRect &gr);
    const std::vector<TGridRect> &QelMergeCells() const { return FMergeCell.blocks(); }

    // Sort keys: "Index<i>" = column, "Order<i>" = "1" ascending, "0" descending.
    void ClearSort();
    int GetSortIndex(int ACol) const;
    bool SetSort(int ACol, bool ASortOrder);
    bool SetSort(const QString &AFieldName, bool ASortOrder);
    bool SortData();
    void QelSort(int ACol, bool ASortOrder, bool ASortByNumer, bool ClearOldSort);
    // Orders the rows by the named fields' values ("|"-separated names, "0" descending,
    // "1" numeric); clears the sort keys.
    void QelSort(const QString &AName, const QString &ASortOrder, const QString &ASortNumber);
    // Orders the used data rows by the cells' texts of the key columns.
    virtual void SortRows(const std::vector<int> &Cols, const std::vector<bool> &Asc);
    // The one text comparison of sorting (both engines) and of the data grid's filter
    // values: Chinese order, letter case ignored, whatever the process's locale; as on a
    // Chinese system, a text that starts with a Latin letter (or any other non-Han
    // character) comes before one that starts with a Han character.
    static int CompareText(const QString &a, const QString &b);
    static const QCollator &TextCollator();
    const TStringList &QelSortData() const { return FSortData; }

    // Rows. InsertRow(-2) adds after the last used row, another negative value at the
    // current row; the other negative arguments mean the current row.
    void InsertRow(int ARow);
    void ClearRow(int ARow = -1);
    void RowMoveDown(int ACount, int FromRow = -1);
    void RowMoveUp(int ACount, int FromRow = -1);
    // The check-box column: states 1 and 2 count as checked; row 0 is the title box.
    bool GetChecked(int ARow = -1) const;
    void SetChecked(bool bCheck, int ARow = -1, bool DoEvent = true);
    QString GetCheckedValue(const QString &fName) const;
    // Checks exactly the rows whose fName value is in the comma-separated list.
    void SetCheckedValue(const QString &fName, const QString &value);

    // Mouse.
    bool TitleHasCheckBox(int ACol);
    // Text comes in as the cell's text; the state drawn is what comes out.
    virtual void GetCellCheckState(int ACol, int ARow, QString &Text, bool &Checked) const;
    void UpdateTitleCheckState(int ACol);
    void RowChanged(int ARow);
    void AutoSetRowHeight(int ARow);

    // Holds the update bracket for the life of a scope.
    class UpdateScope
    {
    public:
        explicit UpdateScope(TkivInputGrid *g) : m_g(g) { m_g->BeginUpdate(); }
        ~UpdateScope() { m_g->EndUpdate(); }
        UpdateScope(const UpdateScope &) = delete;
        UpdateScope &operator=(const UpdateScope &) = delete;

    private:
        TkivInputGrid *m_g;
    };

    // Keys and scrolling.
    void SetCellFocus(int ACol, int ARow);
    void SetMiddle(int ACol, int ARow);
    void UpdateFocusFrame();
    // The in-cell editors' Tab: the focus leaves the grid.
    void EditorTabKeyDown(QObject *Sender, bool ShiftPressed);


protected:
    void RowMoved(int FromIndex, int ToIndex) override;
    void TopLeftChanged() override;
    void ColWidthsChanged() override;
    void SizeChanged(int OldColCount, int OldRowCount) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Return released on a check-box, picture or button cell (no editor there) moves on.
    void keyReleaseEvent(QKeyEvent *e) override;
    // A left click on a data cell of a running grid: the row-change events.
    virtual void Click();

private:
    // Exchanges two data rows the way two row moves would, events included.
    void exchangeRowsByMoves(int a, int b);
    // 0 .. RowCount - 1: each row's place before a sort.
    std::vector<int> identityRows() const;
    // After a sort (origin[r]: the row that now stands at r came from there): merged blocks
    // are laid anew over the runs of their rows that stayed adjacent.
    void RebuildMergesAfterSort(const std::vector<int> &origin);
    // The top (or bottom) row of the first block found in the row, or the row itself.
    int blockEdgeRow(int ARow, bool bottom) const;
    void hideCellHint();
    void copySelection() const;
    // Raises OnQelVScroll / OnQelHScroll after the scroll bars' own handling.
    void connectScrollBars();
    int FPendingScrollCode[2] = {-1, -1};

public:

    // ---- read-only state ----
    const TDictArr &QelDictArr() const { return FDictArr; }
    TStringList &QelFieldSelected() { return FFieldSelected; }
    const TStringList &QelFieldSelected() const { return FFieldSelected; }
    const TStringList &QelImageColList() const { return FImageColList; }
    TStringList &QelSecretFields() { return FSecretFields; }
    TADOQuery *DataSet() const { return FDataSet.get(); }
    TADOQuery *DataDict() const { return FDataDict.get(); }
    TQelCacheParam *QelDictCacheParam() const { return FDictCacheParam.get(); }
    int EditorCol() const { return FEditorCol; }
    int EditorRow() const { return FEditorRow; }
    bool QelEditorFocused() const { return FEditorFocused; }
    int QelMouseRow() const { return FMouseRow; }
    int QelMouseCol() const { return FMouseCol; }
    // Makes the in-cell lookup editor, once, when the grid first needs it.
    using TLookupFactory = std::function<TkivButtonedEdit *(QWidget *parent)>;
    // The in-cell editors, each made when first asked for: most grids never edit a cell, and
    // the three editors were a large part of building a window's grids.
    TkivDateTimeEdit *DateTimeEdit() const;
    TkivMemo *MemoEdit() const;
    TkivButtonedEdit *ButtonedEdit() const;
    QFrame *QelSumPanel() const { return FSumPanel; }
    TkivHintPopup *QelBalloonHint() const { return FBalloonHint.get(); }
    TTimer *DelayTimer() const { return FDelayTimer; }
    TDateTime ScrollingTime() const { return FScrollingTime; }
    bool ExcelFormat() const { return FExcelFormat; }
    int LineNumberWidth() const { return FLineNumberWidth; }
    void setLineNumberWidth(int w) { FLineNumberWidth = w; }

    // ---- published properties ----
    QString QelTableName() const { return FTableName; }
    void setQelTableName(const QString &v) { FTableName = v; }
    QString QelAppEnvName() const { return FAppEnvName; }
    void setQelAppEnvName(const QString &v) { FAppEnvName = v; }
    QString QelMasterKeyName() const { return FMasterKeyName; }
    void setQelMasterKeyName(const QString &v) { FMasterKeyName = v; }
    int QelMasterKeyID() const { return FMasterKeyID; }
    void setQelMasterKeyID(int v) { FMasterKeyID = v; }
    bool QelAutoColWidth() const { return FAutoColWidth; }
    void setQelAutoColWidth(bool v);
    bool QelAutoRowHeight() const { return FAutoRowHeight; }
    void setQelAutoRowHeight(bool v) { FAutoRowHeight = v; Invalidate(); }
    bool QelWrapText() const { return FWrapText; }
    void setQelWrapText(bool v) { FWrapText = v; Invalidate(); }
    bool QelSortTitle() const { return FSortTitle; }
    void setQelSortTitle(bool v) { FSortTitle = v; }
    bool QelEdit() const { return FQelEdit; }
    void setQelEdit(bool v);
    TColor QelSelectedColor() const { return FSelectedColor; }
    void setQelSelectedColor(TColor v) { FSelectedColor = v; Invalidate(); }
    TColor QelHotTrackColor() const { return FHotTrackColor; }
    void setQelHotTrackColor(TColor v) { FHotTrackColor = v; }
    bool QelRowSelect() const { return FRowSelect; }
    void setQelRowSelect(bool v) { FRowSelect = v; Invalidate(); }
    bool QelLineNumber() const { return FLineNumber; }
    // Both lay the system columns out again on a change; the current value changes nothing.
    virtual void setQelLineNumber(bool v);
    bool QelDrawHotCell() const { return FDrawHotCell; }
    void setQelDrawHotCell(bool v) { FDrawHotCell = v; Invalidate(); }
    bool QelLockLine() const { return FLockLine; }
    void setQelLockLine(bool v) { FLockLine = v; Invalidate(); }
    bool QelLeftRightMove() const { return FLeftRightMove; }
    void setQelLeftRightMove(bool v) { FLeftRightMove = v; }
    bool QelSumVisible() const { return FSumVisible; }
    void setQelSumVisible(bool v);
    bool QelSetAllField() const { return FSetAllField; }
    void setQelSetAllField(bool v) { FSetAllField = v; }
    TColor QelFixedColColor() const { return FFixedColColor; }
    void setQelFixedColColor(TColor v) { FFixedColColor = v; Invalidate(); }
    TColor QelReadOnlyColor() const { return FReadOnlyColor; }
    void setQelReadOnlyColor(TColor v) { FReadOnlyColor = v; Invalidate(); }
    bool QelAutoSum() const { return FAutoSum; }
    void setQelAutoSum(bool v) { FAutoSum = v; }
    bool QelCheckBoxed() const { return FCheckBoxed; }
    virtual void setQelCheckBoxed(bool v);
    QString QelFloatFormat() const { return FFloatFormat; }
    void setQelFloatFormat(const QString &v) { FFloatFormat = v; Invalidate(); }
    bool QelNewScrollBar() const { return FNewScrollBar; }
    void setQelNewScrollBar(bool v);
    bool QelModified() const { return FModified; }
    void setQelModified(bool v) { FModified = v; }
    TkivSkinData *QelSkinData() const { return FSkinData; }
    void setQelSkinData(TkivSkinData *v)
    {
        FSkinData = v;
        if (FQelButtonedEdit)
            FQelButtonedEdit->setQelSkinData(v);
        Invalidate();
    }
    QString QelBackGround() const { return FBackGround; }
    void setQelBackGround(const QString &v) { FBackGround = v; Invalidate(); }
    bool QelMoveHint() const { return FMoveHint; }
    void setQelMoveHint(bool v) { FMoveHint = v; }
    bool QelAlwaysShowBackGround() const { return FAlwaysShowBackGround; }
    void setQelAlwaysShowBackGround(bool v) { FAlwaysShowBackGround = v; Invalidate(); }
    bool QelAutoImageHeight() const { return FAutoImageHeight; }
    void setQelAutoImageHeight(bool v) { FAutoImageHeight = v; Invalidate(); }
    bool QelScrollSelect() const { return FScrollSelect; }
    void setQelScrollSelect(bool v) { FScrollSelect = v; }
    bool QelRightButtonSelect() const { return FRightButtonSelect; }
    void setQelRightButtonSelect(bool v) { FRightButtonSelect = v; }
    bool QelHideSelection() const { return FHideSelection; }
    void setQelHideSelection(bool v) { FHideSelection = v; Invalidate(); }
    bool QelWantTabs() const { return FWantTabs; }
    void setQelWantTabs(bool v);
    bool QelkivFocus() const { return FkivFocus; }
    void setQelkivFocus(bool v) { FkivFocus = v; Invalidate(); }
    int QelDelayInterval() const;
    void setQelDelayInterval(int ms);
    bool QelLockHeight() const { return FLockHeight; }
    void setQelLockHeight(bool v);
    bool QelSelectDelay() const { return FSelectDelay; }
    void setQelSelectDelay(bool v) { FSelectDelay = v; }
    QString QelTag() const { return FQelTag; }
    void setQelTag(const QString &v) { FQelTag = v; }
    bool QelMergeColor() const { return FMergeColor; }
    void setQelMergeColor(bool v) { FMergeColor = v; Invalidate(); }
    TColor QelGridLineColor() const { return FGridLineColor; }
    void setQelGridLineColor(TColor v);
    bool QelSplitColor() const { return FSplitColor; }
    void setQelSplitColor(bool v) { FSplitColor = v; Invalidate(); }
    bool QelFormatAllFloat() const { return FFormatAllFloat; }
    void setQelFormatAllFloat(bool v) { FFormatAllFloat = v; Invalidate(); }
    QString QelButtonImage() const { return FButtonImage; }
    void setQelButtonImage(const QString &v) { FButtonImage = v; Invalidate(); }
    QString QelPressedButtonImage() const { return FPressedButtonImage; }
    void setQelPressedButtonImage(const QString &v) { FPressedButtonImage = v; Invalidate(); }
    bool QelEditFixedCell() const { return FEditFixedCell; }
    void setQelEditFixedCell(bool v) { FEditFixedCell = v; }
    QString QelEditImage() const { return FEditImage; }
    void setQelEditImage(const QString &v) { FEditImage = v; }
    QString QelEditSelectImage() const { return FEditSelectImage; }
    void setQelEditSelectImage(const QString &v) { FEditSelectImage = v; }
    bool QelRealTimeDropdown() const { return FRealTimeDropdown; }
    void setQelRealTimeDropdown(bool v) { FRealTimeDropdown = v; }
    quint16 QelHintDelay() const;
    void setQelHintDelay(quint16 ms);
    quint16 QelHintHold() const;
    void setQelHintHold(quint16 ms);
    bool QelAutoFocused() const { return FAutoFocused; }
    void setQelAutoFocused(bool v) { FAutoFocused = v; }
    bool QelCheckExcel() const { return FCheckExcel; }
    void setQelCheckExcel(bool v) { FCheckExcel = v; }
    bool QelSortEmptyLast() const { return FSortEmptyLast; }
    void setQelSortEmptyLast(bool v) { FSortEmptyLast = v; }
    bool QelAutoTigerRowChange() const { return FAutoTigerRowChange; }
    void setQelAutoTigerRowChange(bool v) { FAutoTigerRowChange = v; }
    int QelMaxColWidth() const { return FMaxColWidth; }
    void setQelMaxColWidth(int v) { FMaxColWidth = v; }

    // ---- public properties ----
    bool QelCheckButtonedEdit() const { return FCheckButtonedEdit; }
    void setQelCheckButtonedEdit(bool v) { FCheckButtonedEdit = v; }
    bool QelCheckChange() const { return FCheckChange; }
    void setQelCheckChange(bool v) { FCheckChange = v; }
    bool QelUseCellPara() const { return FUseCellPara; }
    void setQelUseCellPara(bool v) { FUseCellPara = v; }

    // ---- events (nil after construction) ----
    TQelGridGetData OnQelOpenData;
    TNotifyEvent OnQelOpenedData, OnQelOpenedDict, OnQelClick, OnQelSizeChange;
    TNotifyEvent OnQelChangedValue;
    TOnInitFrom OnQelInitFrom;
    TQelCheckData OnQelCheckData;
    TOnFieldSumed OnQelFieldSumed;
    TOnCheckRowEmpty OnQelCheckRowEmpty;
    TOnCanEdit OnQelCanEdit;
    TOnInputType OnQelInputType;
    TOnEditStyle OnQelEditStyle;
    TOnSecretField OnQelSecretField;
    TOnMergeCell OnQelMergeCell, OnQelMergedCell, OnQelCancelMerge, OnQelCanceledMerge,
        OnQelCancelRectMerge;
    TOnQelSort OnQelSort, OnQelSorted;
    TQelDrawCell OnQelDrawCell;
    TOnDrawedCell OnQelDrawedCell;
    TOnCellFixed OnQelCellFixed;
    TOnCellAlign OnQelCellAlign;
    TOnCellTextFormat OnQelCellTextFormat;
    TOnCellDrawStyle OnQelCellDrawStyle;
    TOnShowImage OnQelShowImage;
    TOnShowedImage OnQelShowedImage;
    TOnTitleCheckBox OnQelTitleCheckBox;
    TOnCellCheckState OnQelCellCheckState;
    TQelCheckBox OnQelCheckBox;
    TOnMoveRow OnQelMoveRow;
    TOnDeleteRow OnQelDeleteRow;
    TOnButtonClick OnQelButtonClick;
    TQelRowChange OnQelRowChange;
    TOnBeforeRowChange OnQelBeforeRowChange;
    TQelTitleClick OnQelTitleClick;
    TOnAutoColWidth OnQelAutoColWidth;
    TOnCellHint OnQelCellHint;
    TOnMoveCursor OnQelMoveCursor;
    TOnScroll OnQelHScroll, OnQelVScroll;
    TOnGetCellData OnQelGetCellData;
    TQelEditEnter OnQelEditEnter, OnQelEditExit, OnQelEditChange;
    TOnChangeEditCell OnQelBeforeEditChange, OnQelChangeEditCell, OnQelRealTimeDropdown;
    TOnDelayCellChange OnQelDelayEditChange;
    TOnJumpCell OnQelJumpCell;
    TOnLeaveEditorCell OnQelLeaveEditorCell, OnQelEditorGroupChange;
    TGridKeyEvent OnQelEditorKeyDown, OnQelEditorKeyUp;
    // Raised when the lookup editor opens its list's rows (not its dictionary), once per
    // opening: the handler may open the editor's dictionary (OpenDict) or change its SQL.
    TOnDropDownOpenData OnQelDropDownOpenData;
    TOnExportExcel OnQelExportExcel;
    // Goes straight to the hint window's show event.
    void setOnQelShowHint(const TNotifyEvent &handler);

    // ---- lookup editor: its drop-down events are the editor's own, not stored here
    void setOnQelShowGridSize(const TOnShowGridSize &h);
    void setOnQelDropDownShowGrid(const TOnShowHideGrid &h);
    void setOnQelDropDownHideGrid(const TOnShowHideGrid &h);
    void setOnQelDropDowned(const TNotifyEvent &h);
    // Both reach the editor's button-click event.
    void setOnQelDDButtonClick(const TQelPopupWindow &h);
    void setOnQelSearchClick(const TQelPopupWindow &h);

    // ---- editing: which cell may be edited, the in-cell editors and moves between cells ----
    // The editing rule; Auto is set when the cell is reached by an automatic move.
    virtual bool CanEditCell(int ACol, int ARow, bool Auto);
    // The cell's input type; AIndex receives the column's dictionary row (-1 when none).
    virtual TInputType GetCellInputType(int ACol, int ARow, int &AIndex) const;
    TInputType GetCellInputType(int ACol, int ARow) const;
    bool isNumber(int ACol) const;
    // An editor holds the focus.
    bool isShowEditor() const { return !FActiveEdior.isNull(); }
    bool isErrorCell(int ACol, int ARow, QString &sHintText) const;
    void ClearSecretField() { FSecretFields.Clear(); }
    // Gives the focus to the shown editor; with Force the grid takes it when none can.
    void EnterEditor(bool Force);
    // Writes an editor's value into the row (and the cell's merged block).
    // Key: the lookup row's own value when one was chosen (empty: the text is the key).
    void ApplyEditorValue(QWidget *Editor, int ACol, int ARow, const QString &Value,
                          const QString &Key = QString());
    void GoToCell(int ACol, int ARow);
    // Each answers whether it moved; a move never lands on a cell the rules refuse.
    bool MoveNextCell();
    bool MovePrevCell();
    bool MoveUpCell();
    bool MoveDownCell();
    void EditorKeyUp(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void LookupSelected(QObject *Sender);
    bool LookupOpenData(QObject *Sender, TADOQuery *DataSet);
    // The grid, one of its editors or the sum bar has the focus.
    bool Focused() const;
    // Every field of the lookup edit's chosen row into row ARow.
    void ReadData(TkivButtonedEdit *btnEdit, int ARow);
    // Takes over a data query's rows and reloads the grid from them; a closed query (or
    // one whose rows cannot be copied) answers false and changes nothing.
    bool UpdateData(TADOQuery *dataSet);
    // The editor that holds the focus, null when none.
    QWidget *ActiveEditor() const { return FActiveEdior; }

protected:
    bool SelectCell(int ACol, int ARow) override;
    void RowHeightsChanged() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Makes an editor and gives it what the grid has set so far.
    void makeDateTimeEdit();
    void makeMemo();
    void makeLookupEdit();
    // The editors made so far.
    std::vector<QWidget *> madeEditors() const;
    QRect EditorRect(const TGridRect &gr) const;
    void PlaceEditor(int ACol, int ARow, const QRect &r);
    void ShowEditorAt(QWidget *editor, const QRect &r);
    bool AcceptMove(int ACol, int ARow);
    bool MoveWalk(const std::function<void(int &, int &)> &step, int cells);
    // QelCheckButtonedEdit off: Return writes the typed text when the list offers no match.
    void CheckLookupReturn();
    bool FReturnDown = false;          // Return went down on the grid itself
    bool FHoldTitleCheck = false;      // SetChecked leaves the title box to a later row
    QPointer<QWidget> FKeyDownEditor; // the editor that saw the last key press
    int FKeyDownKey = 0;
    bool FLookupReturnDown = false;    // Return is down in the lookup editor
    bool FLookupChoseOnReturn = false; // and it chose a drop-down row

public:

    // ---- cell drawing, sum bar, totals and settings reactions ----
    // Paints one cell onto any painter (the grid's, the sum bar's picture, a snapshot image):
    // background, bands, selection, hot and error colours, borders, then the draw style.
    // A call for the sum row with gdPressed in the state is a sum-bar call.
    void PaintCell(QPainter &canvas, int ACol, int ARow, const QRect &ARect,
                   TGridDrawState AState);
    virtual TCellDrawStyle GetCellDrawStyle(int ACol, int ARow);
    virtual bool IsLastFixedCol(int ACol) const;
    virtual bool IsLastFixedRow(int ARow) const;
    virtual bool IsSysCol(int ACol) const;
    virtual bool IsSysRow(int ARow) const;
    virtual int GetSumRow() const;
    // The sum bar's place on the grid's parent; unchanged without a sum bar or parent.
    virtual void GetSumBarBounds(int &Left, int &Top, int &Width) const;
    virtual QRect GetTitleRect(int ACol) const;
    // Runs when QelNewScrollBar changes and after rows are reloaded; nothing here.
    virtual void UpdateScrollBar() {}
    void ResizeSumBar();
    void PaintSumRow();
    void ClearSumData();
    // The sum bar's picture as last painted.
    QPixmap SumBarPicture() const;
    bool isFixedCell(int ACol, int ARow) const;
    bool InSelection(int ACol, int ARow) const;
    bool isSelectedCell(int ACol, int ARow) const;
    // Appends a "合计" row with the totals of the listed columns (each number ended by
    // ";"). A list entry that is no integer changes nothing: false with the reason.
    bool AddSumRow(int fromCol, int toCol, int fromRow, const QString &sumColList,
                   QString *error = nullptr);
    // Fits a text column to the widest of its texts.
    void AutoSetColWidth(int ACol);
    // Call once after the properties are set: editing options, sum bar, editors.
    void Loaded();
    // Makes the cell the hover cell (its edit marker shows), repaints the old and the new
    // one and answers whether the cell may be edited.
    bool SetMouseMoveCell(int ACol, int ARow);

protected:
    void DrawCell(int col, int row, const QRect &rect, TGridDrawState state) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct CellPaint;
    void paintTextStyle(CellPaint &cp);
    void paintImageStyle(CellPaint &cp);
    void paintCheckBoxStyle(CellPaint &cp);
    void paintButtonStyle(CellPaint &cp);
    void paintProcessStyle(CellPaint &cp);
    void paintColorStyle(CellPaint &cp);
    void paintBackGround(QPainter &canvas);
    void applyImageRowHeight(int ACol, int ARow, const TGridRect &block);
    void systemColumnsChanged();
    // What the drawing reads of a cell's state.
    QRect paintBlockRect(const TGridRect &gr) const;
    QString paintShownText(int ACol, int ARow, const QString &text) const;
    // The "不是数字" mark of a cell holding typed text (UnstoredText).
    QString unstoredHint(int ACol, int ARow, const QString &typed) const;
    QPixmap FSumPicture;
    QImage FSumShown; // the picture the bar shows

protected:
    bool event(QEvent *e) override;

private:
    void CreateTimerAndSumBar();
    void moveSumPanelToParent();
    // Width of the line-number column when fitted to the row count.
    int fittedLineNumberWidth() const;
    // Resizes the row count, freeing the row objects of rows that go.
    void setUseRows(int n);
    void refillDict();

    bool FMLoaded = false;
    bool FAutoFocused = true;
    TTimer *FDelayTimer = nullptr;
    int FDelayCol = -1;
    int FDelayRow = -1;
    bool FLockHeight = true;
    TDateTime FScrollingTime = 0;
    bool FSelectDelay = false;
    std::unique_ptr<TkivHintPopup> FBalloonHint;
    int FMaxObjectCount = 0;
    bool FCheckExcel = true;
    bool FExcelFormat = true;
    bool FLockEdit = false;
    TGridCoord FLockCoord{-1, -1};
    int FUpdateCount = 0;
    bool FkivFocus = true;
    int FEditorCol = -1;
    int FEditorRow = -1;
    // The memo's cell when it holds a number: its style, which decides what the typed text
    // may be, and the cell's value before this edit, which text that is no number leaves.
    TEditStyle FEditorNumberStyle = esDefault;
    QString FEditorStartValue;
    bool FEditorFocused = false;
    bool FDataSetting = false;
    int FRowFrom = 1;
    bool FAutoSum = true;
    QString FFloatFormat = QStringLiteral("%4.2f");
    bool FNewScrollBar = false;
    TkivSkinData *FSkinData = nullptr;
    QString FBackGround;
    bool FMoveHint = false;
    bool FAutoImageHeight = true;
    QPointer<QWidget> FActiveEdior;
    bool FDrawingCell = false;
    bool FRightButtonSelect = true;
    int FMouseRow = -1;
    int FMouseCol = -1;
    bool FSumVisible = false;
    QPointer<QFrame> FSumPanel; // lives on the grid's parent
    QLabel *FSumImage = nullptr;
    std::unique_ptr<TADOQuery> FDataSet;
    std::unique_ptr<TADOQuery> FDataDict;
    TDictArr FDictArr;
    TStringList FImageColList;
    TStringList FFieldSelected;
    bool FLockLine = true;
    TkivDateTimeEdit *FQelDateTimeEdit = nullptr;
    TkivMemo *FQelMemo = nullptr;
    TkivButtonedEdit *FQelButtonedEdit = nullptr;
    TLookupFactory FMakeLookup;
    int FLookupHeight = 0;       // the lookup editor keeps the row height of the grid's start
    bool FDateFormatSet = false; // Loaded gave the date editor its display format
    bool FAutoTigerRowChange = false;
    TColor FFixedColColor = clWindow;
    TColor FReadOnlyColor = cl3DLight;
    bool FLeftRightMove = false;
    bool FSelecting = false;
    bool FUpdating = false;
    bool FRowSelect = true;
    TColor FSelectedColor = 0xEACAB6;
    TColor FHotTrackColor = 0xC1F7BB;
    bool FAutoColWidth = false;
    bool FAutoRowHeight = false;
    bool FSortTitle = false;
    bool FWrapText = false;
    TStringList FSortData;
    bool FEditorChanging = false;
    bool FInDropDownHook = false; // OnQelDropDownOpenData is running
    QString FTableName;
    QString FAppEnvName;
    QString FMasterKeyName = QStringLiteral("PID");
    int FMasterKeyID = 0;
    bool FLineNumber = true;
    bool FQelEdit = false;
    bool FDrawHotCell = false;
    QPoint FLastHotCell{-1, 0};
    bool FWantTabs = true;
    QString FButtonImage;
    QString FPressedButtonImage;
    bool FSettingError = false;
    bool FSortEmptyLast = false;
    int FMaxColWidth = 400;
    bool FSetAllField = true;
    int FLineNumberWidth = 0;
    bool FCheckBoxed = false;
    bool FAlwaysShowBackGround = false;
    bool FScrollSelect = true;
    QString FQelTag;
    bool FDeletingRow = false;
    bool FModified = false;
    bool FHideSelection = false;
    int FLastChangeRow = -1;
    bool FMergeColor = false;
    bool FSplitColor = true;
    TColor FGridLineColor = clSilver;
    bool FFormatAllFloat = false;
    bool FCheckButtonedEdit = true;
    bool FEditFixedCell = false;
    TStringList FSumDataList;
    TStringList FSecretFields;
    int FHintCol = -1;
    int FHintRow = -1;
    QPoint FMovePos{-1, -1};
    TStringList FExcelHeadRow;
    TMergeBlocks FMergeCell;
    bool FMouseDown = false;
    QPoint FMouseDownCell{-1, -1};
    QPoint FMouseMoveCell{-1, -1};
    bool FUseCellPara = true;
    QString FEditImage = QStringLiteral("list_Edit");
    QString FEditSelectImage = QStringLiteral("list_view");
    bool FRealTimeDropdown = false;
    std::unique_ptr<TQelCacheParam> FDictCacheParam;
    bool FCheckChange = true;
    bool FInitValue = false;

    // ---- snapshots, text exchange, bitmap, debug dump and workbooks ----
public:
    // Snapshot: list blocks of the head (RowCount, ColCount, UseRowCount, DictCount), the
    // dictionary lists, the values of rows 1 .. GetUseRowCount - 1 and the sum texts. Line
    // breaks inside values are stored as the two characters "\n".
    void SaveToStream(TMemoryStream &mFile);
    // Restores a snapshot; LoadDict also takes over its dictionary and columns. False (with
    // the reason) for an empty, truncated or damaged stream: what came before the missing
    // block stays restored.
    bool LoadFromStream(TMemoryStream &mFile, bool LoadDict, QString *error = nullptr);
    bool SaveToFile(const QString &fileName, QString *error = nullptr);
    bool LoadFromFile(const QString &fileName, bool LoadDict, QString *error = nullptr);
    // Whether a saved snapshot file carries the grid's dictionary (lists compared as text,
    // any case). False with the reason when the file cannot be read.
    bool CheckFileDict(const QString &FileName, QString *error = nullptr);

    // Display texts of rows 0 .. last and the data columns, each followed by a Tab, CRLF
    // lines in the ANSI code page.
    void SaveToTextStream(TMemoryStream &m);
    // Tab-separated lines into the cell texts from column 0 (row values stay as they are).
    void LoadFromTextStream(TMemoryStream &m);
    void LoadFromGrid(TkivInputGrid *grid);
    // Raw cell texts of rows 1 .. last and columns 1 .. last, each followed by SplitChar.
    bool SaveToTextFile(const QString &txtName, QChar SplitChar);
    bool LoadFromTextFile(const QString &txtName, QChar SplitChar);
    // Every cell drawn by DrawCell into bmp, sized to all columns and rows. False when the
    // picture cannot be made that large.
    bool SaveToBitmap(QImage &bmp);
    // The picture SaveToBitmap is drawing into (nullptr otherwise).
    QImage *SavingBitmap() const { return FSavingBitmap; }
    // Writes "Row<n>:" + the row's values joined by "|" per row into
    // <baseDir>/DebugLog/<objectName>_<yyyymmddhhnnss>.txt (baseDir empty: the program's
    // folder). The folder and file are readable by the user only. Answers the file name,
    // empty on failure.
    QString OutputDebugLog(const QString &baseDir = QString());

    // Export into a workbook: by sheet name, by sheet number (1-based) or into sheet 1 under
    // heading lines. A ".xls" name (and every export while CheckInstallExcel is false) is
    // written by the BIFF2 writer; other names are .xlsx workbooks, an existing one keeping
    // its other sheets' values. Answers the file written, empty when cancelled or failed;
    // a failure sets error, or is shown in a message box when error is nullptr.
    QString SaveToExcellSheet(const QString &xlsName, const QString &SheetName,
                              bool ConfirmFile, QString *error = nullptr);
    QString SaveToExcellSheet(const QString &xlsName, int SheetIndex, bool ConfirmFile,
                              QString *error = nullptr);
    QString SaveToExcellSheet(const QString &xlsName, const TStringList &HeadList,
                              bool ConfirmFile, QString *error = nullptr);
    // Direct BIFF2 export of the shown rows and columns (one sheet); false when the file
    // cannot be written, and when it is a workbook of several sheets (not replaced).
    bool NewSaveExcel(const QString &xlsName, QString *error = nullptr);
    bool CheckInstallExcel() const { return FCheckExcel; }
    // Reads sheet SheetIndex (1-based) of an .xlsx or .xls file into the cells; sheet row 1
    // fills the title row. False with the reason when the file cannot be read.
    bool LoadFromExcelSheet(const QString &xlsName, int SheetIndex, QString *error = nullptr);
    const TStringList &QelExcelHeadRow() const { return FExcelHeadRow; }

    // The save dialog of the exports: gets the title, filter and initial name, answers the
    // chosen name (empty: cancelled). Tests replace it; empty restores the file dialog.
    using TSaveFileDialog =
        std::function<QString(const QString &title, const QString &filter, const QString &name)>;
    static void SetSaveFileDialog(TSaveFileDialog dialog);
    // Where picture cells without an OnQelShowImage handler read the file their text names
    // (only there: no absolute path, no ".."); empty: the program folder's "Images".
    // Tests point it elsewhere.
    static void SetPictureFolder(const QString &folder);
    // Shows an exported file in the file manager; tests replace it.
    using TShowFileHook = std::function<void(const QString &fileName)>;
    static void SetShowExportedFile(TShowFileHook hook);

private:
    enum class TExcelTarget { Name, Index, Heading };
    QString exportToWorkbook(const QString &xlsName, TExcelTarget target,
                             const QString &SheetName, int SheetIndex,
                             const TStringList &heading, bool ConfirmFile, QString *error);
    void writeSheet(TWorksheet &ws, bool checkedOnly);
    QImage *FSavingBitmap = nullptr;
    // ---- end of snapshots, text exchange, bitmap, debug dump and workbooks ----

    // ---- compact row storage: loaded rows read their records until first written ----
public:
    // A loaded row that has no row object yet: its values are read from the records it
    // was loaded from, and CheckObject makes its object from them.
    bool IsLazyRow(int ARow) const;
    // The row's value of a field, its name=value pairs, and whether it holds any value;
    // none of them makes a row object.
    QString RowValue(int ARow, const QString &f_Name) const;
    TStringList RowValues(int ARow) const;
    bool RowHasValues(int ARow) const;
    // Rows that own a row object (the rest are empty or lazy).
    int RowObjectCount() const;

protected:
    void RowsDropping(int fromRow) override;

private:
    struct TLazySource;
    // The loaded records a row reads from (nullptr when none) and its record there.
    const TLazySource *lazySource(int ARow, int &record) const;
    // Points rows FromRow.. at the data set's records (visible order) without copying them.
    int attachLazyRows(int FromRow);
    // Registers source and points rows FromRow.. at records physicalOf(0 .. count - 1)
    // (a negative answer ends the rows); returns the row after the last.
    int linkRows(int FromRow, std::shared_ptr<TLazySource> source, int count,
                 const std::function<int(int)> &physicalOf);
    // The row's name=value pairs as a plain row object holds them: its record's (with the
    // edits of over, when given) followed by over's own pairs.
    void fillFromRecords(int ARow, TQelRowObject &obj, const TQelRowObject *over = nullptr) const;
    // The row's object for its check state, parameters, flags and values written through
    // storeValue: a loaded row's object lays over its record instead of copying it.
    TQelRowObject *rowStore(int ARow);
    // Writes name=value into the row's object (from rowStore or CheckObject) as
    // AValue.setValues would into the row's full list of pairs.
    void storeValue(TQelRowObject *obj, int ARow, const QString &name, const QString &value);
    // The text GetCellData gives the top left cell of a block (whose column holds field),
    // when that is the stored text of the top row's record, viewed in place.
    bool topRecordText(const TGridRect &gr, const QString &field, QStringView &out) const;
    // Row ARow's value of f_Name as RowValue answers it, where that is its record's stored
    // text, seen in place.
    bool recordText(int ARow, const QString &f_Name, QStringView &out) const;
    // Drops the row's record link and empties its object: the row reads as empty.
    void resetRowStore(int ARow);
    // Deletes the row's object, if any. A row without one is left untouched: clearing
    // its slot would give every lazy row cell storage just before it goes.
    void freeRowObject(int ARow);
    std::vector<std::shared_ptr<TLazySource>> FLazySources;
    qint64 FLazyNextTag = 1;
    // ---- end of compact row storage ----

    // ---- data-grid hooks: what a grid fed by its caller changes in the shared behaviour ----
protected:
    TkivInputGrid(QWidget *parent, const TLookupFactory &makeLookup);
    // Re-initialising a row object clears its parameters unless this answers true.
    virtual bool KeepRowParas(int) const { return false; }
    // Whether a data row counts in sums and checked-value lists.
    virtual bool RowCounted(int) const { return true; }
    // Runs at the end of SortData.
    virtual void SortFinished() {}
    // Placing the lookup editor on a cell: the rows of the previous cell are dropped.
    virtual void ResetLookupRows();
    // A drop-down row was chosen: true when Return chose it, whose release makes the move.
    bool LookupMoveWaitsForRelease();
    // Where a text cell's text goes inside the cell rectangle.
    virtual QRect TextRect(const QRect &cell) const { return cell.adjusted(4, 0, -4, 0); }
    // The height an automatically grown row takes for a wrapped text of textHeight.
    virtual int WrappedRowHeight(int textHeight, int current) const
    {
        return current < textHeight ? textHeight : current;
    }
    // Wrapped text taller than its rectangle starts at the rectangle's top.
    virtual bool ClampWrappedTop() const { return false; }
    // Workbook export: whether a numbered sheet takes the checked rows only, whether the
    // saved file is shown in the file manager, and a last formatting pass over the sheet.
    virtual bool ExportsCheckedOnly() const;
    virtual bool ShowsExportedFile() const { return true; }
    virtual void FormatSheet(TWorksheet &) {}
    // Whether the cell under the mouse is filled with the hot colour (QelDrawHotCell on).
    virtual bool HotCellTinted() const { return true; }
    // The colour picture cells treat as transparent.
    virtual TColor PictureTransparentColor() const { return clWhite; }
    // Points rows FromRow.. at the records of rs (its visible order) without copying
    // them, as loading a query does; with EveryField the rows list every field, empty
    // ones included, as a record cursor's value lists do. Returns the row after the last.
    int AttachRecords(int FromRow, const std::shared_ptr<const TRecordset> &rs, bool EveryField);
    // The same for texts copied from a cursor: texts holds names.size() texts per record,
    // record after record; the rows list every field as AttachRecords with EveryField.
    int AttachTexts(int FromRow, const QStringList &names, std::vector<QString> texts);
    // Whether a title click on ACol may sort it.
    virtual bool TitleSorts(int) const { return true; }
    // Whether a row may take the button and progress draw styles.
    virtual bool StyledRow(int ARow) const { return ARow >= FixedRows(); }
    // The top of a title check box of height box in the cell rectangle of a title row.
    virtual int TitleCheckTop(const QRect &cell, int /*ARow*/, int box) const
    {
        return cell.top() + (cell.height() - box) / 2;
    }
    // Whether the memo, date and lookup editors store their values while hidden.
    virtual bool StoresHiddenEditors() const { return false; }

private:
    // Whether a change in the editor reaches the grid: from a shown editor always, from a
    // hidden one where the grid stores those, as long as an editor cell was placed.
    bool editorStores(const QWidget *e) const;
    // ---- end of data-grid hooks ----
};
