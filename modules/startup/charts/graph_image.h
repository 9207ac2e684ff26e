#pragma once
// TGraphImage: the page-sized drawing surface of temperature charts and similar forms. A
// designer lays out rectangular areas (data cells, graph areas, legends) over an optional
// background picture; users enter texts, choices and measured values. The panel owns five
// lists of records (graph_records.h), keeps pages and look-ups by name, writes and reads
// the configuration stream (graph_stream.h), and renders its current page into the bitmap
// of its child picture control whenever the content changes. Main thread only.
//
// A redraw is bounded whatever the configuration asks: grid lines that fall on a pixel
// already drawn are not drawn again and each redraw draws at most so many grid lines and
// so much data-area work (areas, borders, characters); what lies past that bound is left
// out with one log line. Budget: no configuration within the stream reader's limits takes
// more than about a second to load or to redraw on the development machine.
//
// Records refer to each other by name, never by position: values name their group and
// point style, groups, point styles, grid lines and values name their graph area, legend
// areas name the graph area whose point styles they list.
//
// Pointers handed out (PSelectArea and friends) stay valid until the record is deleted,
// cleared or the configuration is reloaded; the panel never keeps a pointer to a freed
// record (current area, current value, selection, the cell being typed into).
//
// Two modes (DesignMode): in design mode the mouse and keys lay areas out (selection,
// rubber band, dragging, the area dialog, clipboard, align and layers); in run mode users
// type into cells through an in-place editor, choose options, make values by clicking
// with a legend's point style and nudge the current value with Ctrl and the arrow keys.
// Mouse events arrive through the picture control, keys through the panel and the editor.

#include "controls/grids/edits/input_para.h" // TAlignment, TVerticalAlignment
#include "controls/skin/skin_data.h"
#include "core/data/stream_stack.h"
#include "modules/startup/charts/graph_records.h"

#include <QFont>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPainter;
class QPrinter;
class TfConfigArea;
class TkivMemo;
struct TGraphConfig;

using PSelectArea = TSelectArea *;
using PGraphPoint = TGraphPoint *;
using PGraphGroup = TGraphGroup *;
using PGraphValue = TGraphValue *;
using PGridLine = TGridLine *;

// What InitImage removes before it redraws.
enum TClearStyle { csNone, csGroup, csPoint, csValue, csGrid, csArea, csData, csAll };
// How PaintTo and Print fit the page when asked to stretch.
enum TStrethMode { smBmpStreth, smGDIStreth, smScale };

// Distributing the selection (AlignAreaDistance).
enum TEqusStyle { esVert, esHori, esHeight, esWidth };
// The direction of a keyboard nudge of the current value.
enum TDeltaDirection { ddLeft, ddRight, ddUp, ddDown };
// Layer moves of an area (MoveAreaLayer), as the dialog's layer items are tagged.
enum TAreaLayer { alTop = 0, alUp = 1, alDown = 2, alBottom = 3 };

template <typename T> using TGraphList = std::vector<std::unique_ptr<T>>;

// The child picture control: shows the rendered page at its top-left corner.
class TGraphPicture : public QWidget
{
public:
    explicit TGraphPicture(QWidget *parent);
    QImage &Bitmap() { return m_bitmap; }
    const QImage &Bitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_bitmap;
};

class TGraphImage : public QWidget
{
public:
    explicit TGraphImage(QWidget *parent = nullptr);
    ~TGraphImage() override;
    // What a panel placed on a form does once its properties are set: the program's folder
    // becomes BmpPath, the page 798 x 1128 pixels, everything cleared.
    void Loaded();

    // ---- Lists (read-only; change them through the operations below) -----------------
    const TGraphList<TGraphPoint> &GraphPointList() const { return FGraphPointList; }
    const TGraphList<TGraphGroup> &GraphGroupList() const { return FGraphGroupList; }
    const TGraphList<TGraphValue> &GraphValueList() const { return FGraphValueList; }
    const TGraphList<TGridLine> &GridLineList() const { return FGridLineList; }
    const TGraphList<TSelectArea> &QelAreaList() const { return FQelAreaList; }
    // The selection in selection order; it owns nothing.
    std::vector<PSelectArea> &QelSelectAreaList() { return FQelSelectAreaList; }

    // ---- Properties --------------------------------------------------------------------
    int QelOrigWidth() const { return FOrigWidth; }
    int QelOrigHeight() const { return FOrigHeight; }
    TGraphPicture *Image() const { return FImage; }
    bool SolidDraw() const { return FSolidDraw; }
    void setSolidDraw(bool v);
    QString BmpFileName() const { return FBmpFileName; }
    // Redraws when the name changes.
    void setBmpFileName(const QString &v);
    QString BmpPath() const { return FBmpPath; }
    void setBmpPath(const QString &v) { FBmpPath = v; }
    bool DesignMode() const { return FDesignMode; }
    void setDesignMode(bool v);
    int PageCount() const { return FPageCount; }
    int CurrentPage() const { return FCurrentPage; }
    // 0 .. PageCount - 1 only; redraws.
    void setCurrentPage(int v);
    // False while a stream is read: new records keep their page, nothing is drawn.
    bool UpdateImage() const { return FInitImage; }
    void setUpdateImage(bool v);
    int QelZoomValue() const { return FZoomValue; }
    // Percent, kMinZoom .. kMaxZoom; other values are refused (False).
    bool setQelZoomValue(int z);
    TkivSkinData *QelSkinData() const { return FSkinData; }
    void setQelSkinData(TkivSkinData *v);
    QString QelMakePoint() const { return FMakePoint; }
    void setQelMakePoint(const QString &v);
    bool QelMakeValue() const { return FMakeValue; }
    void setQelMakeValue(bool v);
    bool QelMoveHint() const { return FMoveHint; }
    void setQelMoveHint(bool v) { FMoveHint = v; }
    TStrethMode QelStrethMode() const { return FStrethMode; }
    void setQelStrethMode(TStrethMode v) { FStrethMode = v; }
    // The undo stack the host assigns; the panel creates none.
    TkivStreamStack *QelStreamStack() const { return FStreamStack; }
    void setQelStreamStack(TkivStreamStack *v) { FStreamStack = v; }
    bool QelCanEdit() const { return FCanEdit; }
    void setQelCanEdit(bool v) { FCanEdit = v; }
    bool QelPrintBitBlt() const { return FPrintBitBlt; }
    void setQelPrintBitBlt(bool v) { FPrintBitBlt = v; }
    bool Printing() const { return FPrinting; }
    // The text data kept with the configuration: raw bytes, or as ANSI text.
    const QByteArray &QelStrData() const { return FStrData; }
    void SetStrData(const QString &sData);
    QString GetStrData() const;
    // The canvas pen and brush FillValueArea uses without its default style.
    QPen &CanvasPen() { return FCanvasPen; }
    QBrush &CanvasBrush() { return FCanvasBrush; }

    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 800;

    // ---- Records -----------------------------------------------------------------------
    // The existing group of that name, or a stored copy (on the current page while
    // UpdateImage is on). No redraw.
    PGraphGroup AddGroup(const TGraphGroup &Group);
    void DeleteGroup(PGraphGroup PGroup);
    // The existing style of that name (current page), or a stored copy; redraws.
    PGraphPoint AddPoint(const TGraphPoint &Point);
    void DeletePoint(PGraphPoint PPoint);
    // Stores a copy; without a background file its lines are drawn at once. A step of 0 or
    // below is kept but never drawn.
    PGridLine AddGrid(const TGridLine &GridLine);
    void DeleteGrid(PGridLine PGridLine);
    // Needs the value's group (and on an ECG panel its point style); takes the point style's
    // error flag; OnQelMakeValue may change or cancel it; the stored copy becomes the
    // current value; redraws; OnQelAddedValue.
    PGraphValue AddValue(const TGraphValue &Value);
    void DeleteValue(PGraphValue PValue);
    // Graph and legend areas are stored whole; a data area of ColCount x RowCount is split
    // into cells sName[c,r] (an existing cell of that name is not added again). Areas of
    // more than kMaxAreaCells cells are refused (nullptr). Redraws; answers the last cell.
    PSelectArea AddArea(const TSelectArea &SelectArea);
    static constexpr int kMaxAreaCells = 10000;
    // Frees the area (False when not listed), takes it out of the selection and, with
    // ChangeTabOrder, closes the gap in the tab order.
    bool DeleteArea(PSelectArea P, bool ChangeTabOrder);
    void SetTabOrder(PSelectArea P, int NewOrder, bool Adding);
    // Every area by page, top, left (list order among equals), one sequence over all pages.
    void AutoTabOrder();
    // Counts areas whose name repeats later in the list (on PageNo, all pages below 0) and,
    // unless OnlyCheck, frees them; the last occurrence stays.
    int ClearSameArea(bool OnlyCheck, int PageNo);
    // In all-page mode: the cell sName (sName[1,1] for a name without "[") takes sValue.
    bool SetAreaData(const QString &sName, const QString &sValue);
    void InitGraphList(QComboBox *sce) const;
    void InitGroupList(QComboBox *sce) const;

    // ---- Look-ups (the first match in list order unless said otherwise) ---------------
    // Trimmed, without letter case; current page unless all-page.
    PSelectArea GetArea(const QString &saName, bool ExcludeSelect) const;
    // Graph areas only, without letter case, untrimmed; all pages.
    PSelectArea GetGraphArea(const QString &GraphAreaName) const;
    // Trimmed, without letter case; current page unless all-page.
    PGraphGroup GetGraphGroup(const QString &ggName) const;
    // Trimmed, without letter case; current page only, also in all-page mode.
    PGraphPoint GetGraphPoint(const QString &gpName) const;
    // The last non-error value of the group at exactly xValue; all pages.
    PGraphValue GetNormalValue(const QString &ggName, double xValue) const;
    // The non-error value of the group with the greatest x below xValue, the later one
    // among equal x; all pages.
    PGraphValue GetLastValue(const QString &ggName, double xValue) const;
    int GetXRangeValue(double xFrom, double xTo, const QString &ggName, bool isError) const;
    // The number of graph areas; GraphName receives the first one's name.
    int GetDefGraphName(QString &GraphName) const;

    // ---- Clearing, updating, pages ---------------------------------------------------------
    // Removes records by style (current page, all pages in all-page mode) and redraws; a
    // plain redraw (csNone) does nothing while BeginUpdate is in force.
    void InitImage(TClearStyle ClearStyle = csNone);
    void BeginUpdate() { ++FUpdateConter; }
    void EndUpdate();
    void BeginAllPage() { ++FAllPageCounter; }
    void EndAllPage();
    bool isAllPage() const { return FAllPageCounter > 0; }
    int AppendPage();
    int InsertPage(int PageNo);
    bool DeletePage(int PageNo);
    void MovePage(int PageNo) { setCurrentPage(PageNo); }
    void FirstPage() { setCurrentPage(0); }
    void PriorPage() { setCurrentPage(FCurrentPage - 1); }
    void NextPage() { setCurrentPage(FCurrentPage + 1); }
    void LastPage() { setCurrentPage(FPageCount - 1); }

    // ---- Configuration stream and file ------------------------------------------------------
    // Empties the stream, writes the configuration (values only with HasValue), rewinds.
    void SaveConfigStream(TMemoryStream &stream, bool HasValue = true) const;
    QByteArray ConfigBytes(bool HasValue = true) const;
    // Reads from position 0: 0 for the current layout, 1 for an older one (upgraded). A
    // stream that cannot be read whole leaves the panel as it was and answers -1 with the
    // reason in error.
    int LoadConfigStream(TMemoryStream &stream, QString *error = nullptr);
    int LoadConfigBytes(const QByteArray &bytes, QString *error = nullptr);
    bool SaveConfig(const QString &FileName, bool HasValue, QString *error = nullptr) const;
    // -1 with the reason when the file cannot be read (larger than kMaxConfigFile counts as
    // such). LoadBackGround is not consulted. Clears the undo stack first and pushes the
    // loaded state after.
    int LoadConfig(const QString &FileName, bool LoadBackGround = false, QString *error = nullptr);
    static constexpr qint64 kMaxConfigFile = 128ll * 1024 * 1024;

    // ---- Undo snapshots (nothing without a stack or outside design mode) --------------
    void PushData();
    bool UndoData();
    bool RedoData();

    // ---- Coordinates -------------------------------------------------------------------
    // Stored (zoom 100) to displayed with FromOrig, else back; RoundHalfUp.
    int ScaleLine(int Len, bool FromOrig = true) const;
    QRect ScaleRect(const TRectL &R, bool FromOrig = true) const;
    TRectL ScaleRectL(const TRectL &R, bool FromOrig = true) const;
    QPoint ScalePoint(const QPoint &pt, bool FromOrig = true) const;
    void ScaleFont(QFont &ft, bool FromOrig = true) const;
    // The displayed point of a value of the group; (0, 0) without the group's graph area.
    QPoint ValueToPoint(const TGraphGroup &Group, double xValue, double yValue) const;
    // A positive width (height) becomes the zoom-100 page width (height); redraws.
    void SetPageSize(int AWidth, int AHeight);

    // ---- Drawing and output ------------------------------------------------------------
    void DrawPointGroup(QPainter &Canvas, const TSelectArea &Area);
    // The band between two series, straight onto the picture; False with fewer than three
    // points or without group gName1.
    bool FillValueArea(const QString &gName1, const QString &gName2, double gFromX1, double gToX1,
                       double gFromX2, double gToX2, bool DefDrawStyle);
    bool FillValueArea(const QString &gName1, const QString &gName2, double gFromX, double gToX,
                       bool DefDrawStyle);
    bool FillValueArea(const TGraphValue &gv_From1, const TGraphValue &gv_To1,
                       const TGraphValue &gv_From2, const TGraphValue &gv_To2, bool DefDrawStyle);
    // The page onto another canvas into ARect: 1:1 centred, or fitted by QelStrethMode.
    void PaintTo(QPainter &ACanvas, const QRect &ARect, bool Streth);
    // Prints the current page (printing mode: areas without isPrintArea are left out; every
    // other data area is drawn, and a page with more than a printout may draw is not
    // printed), optionally saving it as PNG too. The printer set-up step is
    // OnQelPrinterSetup when set, else the print dialog; False when it is cancelled or the
    // job fails (error says why). The background name and printing mode are restored in
    // every case.
    bool Print(bool BackGround, bool streth, const QString &ExportName = QString(),
               QString *error = nullptr);
    // The page as printed into a PNG file; False for an empty picture, a page with more
    // data areas than a printout may draw, or a write error.
    bool ExportTo(const QString &FileName, QString *error = nullptr);
    void BegingPrinting();
    void EndPrinting();
    // 24 bits per pixel; pixels whose blue, green and red all reach MaxValue become white.
    void ProcessBackGround(quint8 MaxValue);

    // ---- Selection and design operations ----------------------------------------------
    // Hit tests use displayed rectangles, left and top edges inside, right and bottom
    // outside, on the current page (any page in all-page mode). Without Continue the
    // selection is emptied first; the area hit (the last in list order) toggles its
    // membership and is answered.
    PSelectArea GetArea(int X, int Y, bool Continue);
    // Every area lying entirely inside r (displayed pixels, edges included) toggles; the
    // number of them is answered.
    int GetArea(const QRect &r, bool Continue);
    void SelectAll(bool CurrentPage);
    void InvertSelect();
    void CancelSelect();
    // The selection, last selected first, with tab renumbering; a snapshot when any went.
    void DeleteSelect();
    // The selected records in selection order on the clipboard under ClipboardFormat();
    // with isCut the copies lie 8 pixels up and left, so that a paste puts them back.
    void CopySelect(bool isCut);
    void CutSelect();
    // Adds the clipboard's records (when it holds this panel's format and bytes that read
    // as records, see ReadClipboardAreas) 8 pixels right and down under new names
    // "_" + the clock's yyyymmddhhnnsszzz + n, selects them and copies them again.
    void PasteSelect();
    QString ClipboardFormat() const { return FClipboardFormat; }
    // The area with the next tab order after Prev's on Prev's page (CanEdit ones only with
    // OnlyCanEdit), opened for entry; nullptr when there is none or no Prev.
    PSelectArea NextArea(PSelectArea Prev, bool OnlyCanEdit);
    // All pages: the option cell of that name becomes chosen (the others of its group
    // unchosen) or unchosen.
    void SetGroupSelect(const QString &AreaName, bool ASelected);
    // The selection against its first area; a snapshot when anything is selected.
    void AlignAreaHori(TAlignment al);
    void AlignAreaVert(TVerticalAlignment al);
    // At least two selected: even tops or lefts between the extremes, or the first
    // area's height or width for all.
    void AlignAreaDistance(TEqusStyle al);
    // Moves the area in the list, which decides what is drawn on top and hit first.
    void MoveAreaLayer(PSelectArea P, TAreaLayer layer);
    // Every selected area by MoveAreaLayer, then a snapshot.
    void MoveSelectLayer(TAreaLayer layer);
    // Whether the dialog's layer commands apply to this panel.
    virtual bool HasLayers() const { return true; }
    // Design mode: Delete removes the selection; Ctrl with an arrow moves, Shift with an
    // arrow resizes the selection by one stored pixel (no snapshot). The step is answered.
    QPoint KeyArea(Qt::KeyboardModifiers Shift, int Key);
    // The area dialog the panel owns (made on first use).
    TfConfigArea *AreaForm();
    // The area last hit or edited.
    PSelectArea CurrentArea() const { return PArea; }
    void setCurrentArea(PSelectArea P) { PArea = P; }
    PGraphValue CurrentValue() const { return PValue; }

    // ---- Data entry --------------------------------------------------------------------
    // An option cell (GroupIndex above 0) toggles; any other area gets the editor.
    void EditAreaText(PSelectArea P);
    // Chooses (unchoosing the rest of its group) or unchooses an option cell; redraws.
    void SelectAreaOption(PSelectArea P);
    // Makes a value of the QelMakePoint style at the displayed point (edges included) of
    // its group's graph area, or with Preview shows it in the hint; False when the style,
    // group or area is missing or the point lies outside.
    bool MakeValueAt(int X, int Y, bool Preview);
    // Values whose displayed point equals (X, Y) (Exact) or lies within 5 pixels.
    int GetValueListFromPoint(std::vector<PGraphValue> &List, int X, int Y, bool Exact);
    PGraphValue GetValueFromPoint(int X, int Y, const QString &GroupName, bool Exact);
    PGraphValue GetValueFromPoint(int X, int Y, TGraphGroup &Group);
    // The legend hit: -2 outside every legend of the page, -1 inside one but on no item,
    // else the item's index (the point style into Point).
    int GetLegendPoint(int X, int Y, TGraphPoint &Point) const;
    void ShowValueHint(const TGraphValue &value, const QPoint &at);
    TkivMemo *InputEdit() const { return FInputEdit; }
    QLabel *HintLabel() const { return FHintLabel; }
    // Shown over the page while its last redraw on screen left data areas out (too many to
    // draw in one redraw); printing and export draw them all. Null until first needed.
    QLabel *CutShortLabel() const { return FCutShortLabel; }

    // ---- Events (each optional; handlers that draw must not change the lists) ----------
    std::function<void(QObject *Sender, TSelectArea &gSelectArea, bool Selected, QPainter &ACanvas)>
        OnQelDrawArea;
    std::function<void(QObject *Sender, TGridLine &gGrid, QPainter &ACanvas)> OnQelDrawGrid;
    std::function<void(QObject *Sender, const TGraphGroup &gGroup, const TGraphValue &gValue,
                       QPoint pt1, QPoint pt2, QPainter &ACanvas, bool &Cancel)>
        OnQelDrawGridLine;
    std::function<void(QObject *Sender, const TGraphGroup &gGroup, const TGraphValue &gValue,
                       QPoint pt, TGraphPoint &gPoint)>
        OnQelDrawValue;
    std::function<void(QObject *Sender)> OnQelAfterDrawGraph;
    std::function<void(QObject *Sender)> OnQelGraphZoom;
    std::function<void(QObject *Sender, TGraphValue &gValue, bool &Cancel)> OnQelMakeValue;
    std::function<void(QObject *Sender, const TGraphValue &gValue)> OnQelAddedValue;
    // Replaces the print dialog: set the printer up and answer whether to print.
    std::function<bool(QPrinter &printer)> OnQelPrinterSetup;
    // Design mode: after a left release and after every key the panel handles.
    std::function<void(QObject *Sender)> OnQelDesignSelectArea;
    // Run mode: a data cell was clicked; Rect is displayed; CanEdit may be changed.
    std::function<void(QObject *Sender, TSelectArea &Area, const QRect &Rect, bool &CanEdit)>
        OnQelSelectArea;
    // Every change of the editor's text; Cancel keeps the cell's content.
    std::function<void(QObject *Sender, TSelectArea &Area, const QString &NewValue, bool &Cancel)>
        OnGraphChangeEvent;
    // Run mode, Ctrl alone with a current value: every key; a Key set to 0 is swallowed.
    std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>
        OnGraphInputKeyEvent;
    std::function<void(QObject *Sender, TGraphPoint &gPoint, bool &Cancel)> OnQelMakePoint;
    std::function<void(QObject *Sender, const TGraphGroup &gGroup, const TGraphValue &gValue,
                       const TGraphPoint &gPoint, int X, int Y)>
        OnGraphValueEvent;
    std::function<void(QObject *Sender, const std::vector<PGraphValue> &List, QString &HintText)>
        OnQelMoveValue;
    std::function<void(QObject *Sender, TGraphValue &gValue, TDeltaDirection dDirection,
                       double &DeltaValue)>
        OnQelBeforeDeltaValue;
    std::function<void(QObject *Sender, TGraphValue &gValue)> OnQelAfterDeltaValue;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The clipboard format of the class: one per panel class.
    void setClipboardFormat(const QString &format) { FClipboardFormat = format; }
    // Called for every record about to be freed (after the panel forgot it).
    virtual void RecordFreed(const void *record) { Q_UNUSED(record); }

    // Records of the current page (all pages in all-page mode) by the clear styles.
    virtual void ClearRecords(TClearStyle ClearStyle);
    // csData: entered texts emptied, option choices cleared (areas with CanEdit).
    virtual void ClearData();
    // A value AddValue has just stored (before it becomes current and is drawn).
    virtual void ValueStored(PGraphValue value) { Q_UNUSED(value); }
    // The pen of a series line (also of an error line) as DrawValueLine draws it.
    static QPen SeriesPen(TColor color, int width, quint8 style);
    // The grid lines of a graph area (the first part of DrawGraphArea).
    void DrawAreaGridLines(QPainter &canvas, const TSelectArea &area);
    // Background, areas of the current page, OnQelAfterDrawGraph.
    virtual void RenderPage();
    void DrawArea(QPainter &canvas, const TSelectArea &area, bool selected, bool first);
    void DrawAreaBorders(QPainter &canvas, const TSelectArea &area, const QRect &r);
    void DrawAreaText(QPainter &canvas, const TSelectArea &area, QRect r, const QString &text);
    virtual void DrawGraphArea(QPainter &canvas, const TSelectArea &area);
    void DrawGridLine(QPainter &canvas, const TGridLine &grid);
    // garea is the group's graph area.
    void DrawValueLine(QPainter &canvas, const TGraphGroup &group, const TSelectArea &garea,
                       const TGraphValue &from, const TGraphValue &to);
    void DrawValuePoint(QPainter &canvas, const TGraphGroup &group, const TSelectArea &garea,
                        const TGraphValue &value);
    void DrawPointMark(QPainter &canvas, const TGraphPoint &point, int cx, int cy);
    // After a stream of an older layout: fills what those layouts lacked.
    void UpgradeLayout();
    // The panel, its picture and the picture's bitmap take the displayed page size.
    void ApplyPageSize();
    // A white bitmap of that size; none beyond 64 Mi pixels.
    void ResizeBitmap(const QSize &size);
    // A picture named by the configuration, inside BmpPath; empty when there is none.
    QString ConfigPicturePath(const QString &name) const;

    TGraphList<TGraphPoint> FGraphPointList;
    TGraphList<TGraphGroup> FGraphGroupList;
    TGraphList<TGraphValue> FGraphValueList;
    TGraphList<TGridLine> FGridLineList;
    TGraphList<TSelectArea> FQelAreaList;
    std::vector<PSelectArea> FQelSelectAreaList;

    int FOrigWidth = 0;
    int FOrigHeight = 0;
    int FZoomValue = 100;
    TGraphPicture *FImage = nullptr;
    QImage FBmp; // keeps the picture under a rubber band
    QString FBmpPath;
    QString FBmpFileName;
    bool FDesignMode = true;
    bool FInitImage = true;
    int FPageCount = 1;
    int FCurrentPage = 0;
    int FAllPageCounter = 0;
    int FUpdateConter = 0;
    bool FSolidDraw = false;
    TStrethMode FStrethMode = smBmpStreth;
    bool FCanEdit = true;
    QString FMakePoint;
    bool FMakeValue = false;
    bool FMoveHint = true;
    bool FPrinting = false;
    bool FPrintBitBlt = false;
    QByteArray FStrData;
    QPointer<TkivStreamStack> FStreamStack;
    QPointer<TkivSkinData> FSkinData;
    PSelectArea PArea = nullptr;
    PGraphValue PValue = nullptr;
    QPen FCanvasPen;
    QBrush FCanvasBrush;
    // AddValue refuses values without their point style (current page).
    bool FValuesNeedPointStyle = false;
    // FillValueArea maps both series through the first series' graph area and draws
    // nothing without it.
    bool FBandOnFirstArea = false;
    // The group's graph area, or nullptr.
    PSelectArea GroupArea(const TGraphGroup &group) const;
    // A value's point in stored pixels of the area.
    QPoint StoredValuePoint(const TSelectArea &area, const TGraphGroup &group, double xValue,
                            double yValue) const;

private:
    struct LoadIndex;
    void ApplyConfig(TGraphConfig &config);
    TGraphConfig CurrentConfig(bool HasValue) const;
    PSelectArea AppendArea(const TSelectArea &area);
    // A copy at the end of the list (on the current page while UpdateImage is on).
    template <typename T> T *Store(TGraphList<T> &list, const T &record);
    // Frees a listed record; False when it is not listed.
    template <typename T> bool Erase(TGraphList<T> &list, const T *record);
    // Forgets every pointer to the record about to be freed.
    void Forget(const void *record);
    void RemoveArea(size_t index, bool ChangeTabOrder);
    void DrawGridNow(const TGridLine &grid);
    QFont AreaFont(const TSelectArea &area) const;
    bool FillPolygon(const QPolygon &points, bool DefDrawStyle);
    bool RenderPrintBitmap(QImage &page, const QSize &size, bool streth);
    void EndLoadIndex();

    std::unique_ptr<LoadIndex> FLoadIndex;
    // Per redraw: each group's values in x order for the joins, and the look-ups made.
    struct SeriesIndex;
    SeriesIndex &Series();
    std::unique_ptr<SeriesIndex> FSeries;
    // Grid-line work left in this redraw (a bound on what a configuration can cost).
    qint64 FGridBudget = 0;
    // Data-area work left in this redraw (areas by their outline, texts by their characters
    // and size); data areas past it are not drawn (graph areas and legends always are).
    qint64 FAreaBudget = 0;
    bool FAreaBudgetLogged = false; // once per configuration
    bool FAreasCut = false;         // this redraw left data areas out
    bool FPrintCut = false;         // a redraw for this printing did
    QLabel *FCutShortLabel = nullptr;
    void ShowCutShort(bool cut);
    // Drawn shape markers kept by their look, blitted instead of drawn again.
    struct MarkSprites;
    std::unique_ptr<MarkSprites> FMarkSprites;
    // Draws a square, circle, triangle or cross marker; False for other point types.
    bool DrawShapeMark(QPainter &canvas, const TGraphPoint &point, int cx, int cy, int a);

    // ---- Interaction (graph_edit.cpp) ----
    void ImageMouseDown(QMouseEvent *event);
    void ImageMouseMove(QMouseEvent *event);
    void ImageMouseUp(QMouseEvent *event);
    void ImageDblClick(QMouseEvent *event);
    void DesignMouseUp(Qt::KeyboardModifiers shift, const QPoint &pt);
    void NewAreaFromBand(const QPoint &pt);
    // One handler for the keys of the panel and of the editor; False when the key was
    // swallowed by OnGraphInputKeyEvent.
    bool KeyDown(int key, Qt::KeyboardModifiers shift, bool fromPanel);
    void NudgeValue(TDeltaDirection direction);
    void MoveSelection(const QPoint &displayedDelta);
    // The selection against its first area along one axis: edge 0 the near edges,
    // 1 the far edges, 2 the centres.
    void AlignSelection(bool horizontal, int edge);
    void SaveBandBackground(const QRect &band);
    void RestoreBandBackground();
    void DrawBand(const QPoint &to, bool red);
    void InputEditChange();
    void HideInputEdit();
    // The hint for the first of the values under the mouse.
    void ShowHint(const std::vector<PGraphValue> &list, const QPoint &at);
    bool IsSelected(const TSelectArea *area) const;
    void ToggleSelect(PSelectArea area);
    bool OnPage(const TSelectArea &area) const;

    QString FClipboardFormat = QStringLiteral("kiv TGraphImage");
    TfConfigArea *FAreaForm = nullptr; // a child of the panel
    TkivMemo *FInputEdit = nullptr;
    PSelectArea FEditArea = nullptr; // the cell the editor types into
    QLabel *FHintLabel = nullptr;
    QPoint FLeftDownPos{-1, -1};
    QPoint FLeftMovePos;
    QPoint FLeftUpPos;
    QPoint FRightDownPos;
    bool FMouseMoved = false;
    QRect FBandRect; // where FBmp came from; empty when nothing is kept
};
