#pragma once
// TStringGrid: the string grid every data grid of the system builds on. Fixed rows and
// columns that stay while the rest scrolls by whole rows and columns, per-column widths and
// per-row heights (a negative height hides a row), cell texts and object pointers (rows
// allocated on first write), a current cell and a selection, owner drawing through the
// virtual DrawCell, and child editors laid over a cell (children of viewport(), placed with
// CellRect). Only the visible cells are painted; positions are found by walking the
// visible window, never all rows.
//
// Coordinates: CellRect, MouseToCell and the draw information use viewport coordinates.
// The grid does not own the objects stored in Objects.

#include "platform/vcl/color.h"
#include "platform/vcl/object.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

struct TGridCoord {
    int X = 0;
    int Y = 0;
    bool operator==(const TGridCoord &) const = default;
};

struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect &) const = default;
    bool Contains(int col, int row) const
    {
        return col >= Left && col <= Right && row >= Top && row <= Bottom;
    }
};

// One axis of the draw information, in pixels of the viewport.
struct TGridAxisDrawInfo {
    int EffectiveLineWidth = 0;
    int FixedBoundary = 0;        // end of the fixed cells (their last line included)
    int GridBoundary = 0;         // end of the last cell drawn (its line included)
    int GridExtent = 0;           // viewport size on this axis
    int LastFullVisibleCell = 0;  // last scrollable cell that shows completely
    int FullVisBoundary = 0;      // end of that cell (line included)
    int FixedCellCount = 0;
    int FirstGridCell = 0;        // first scrollable cell shown (TopRow / LeftCol)
    int GridCellCount = 0;
};

struct TGridDrawInfo {
    TGridAxisDrawInfo Horz;
    TGridAxisDrawInfo Vert;
};

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = unsigned;

enum TGridDrawStateFlag : unsigned {
    gdSelected = 1u << 0,
    gdFocused = 1u << 1,
    gdFixed = 1u << 2,
    gdPressed = 1u << 3,  // the mouse is down on the cell (the grid never sets it itself)
    gdHotTrack = 1u << 4, // the mouse is over the cell (the grid never sets it itself)
};
using TGridDrawState = unsigned;

class TStringGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TStringGrid(QWidget *parent = nullptr);
    ~TStringGrid() override;

    int ColCount() const { return static_cast<int>(m_colWidths.size()); }
    void setColCount(int n);
    int RowCount() const { return static_cast<int>(m_rowHeights.size()); }
    void setRowCount(int n);
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int n);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int n);

    int DefaultColWidth() const { return m_defaultColWidth; }
    void setDefaultColWidth(int w); // resets every column width
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int h); // resets every row height
    int ColWidths(int col) const;
    void setColWidths(int col, int w);
    // A negative height hides the row: it takes no space and the keys skip it.
    int RowHeights(int row) const;
    void setRowHeights(int row, int h);
    int GridLineWidth() const { return m_gridLineWidth; }
    void setGridLineWidth(int w);

    QString Cells(int col, int row) const;
    void setCells(int col, int row, const QString &text);
    // Whether the row has storage for texts or objects; a row without reads empty.
    bool RowHasStorage(int row) const
    {
        return row >= 0 && row < RowCount() &&
               (!m_data[row].cells.empty() || m_data[row].data || m_data[row].object0);
    }
    // Whether the row stores texts (a row without reads empty texts).
    bool RowHasTexts(int row) const
    {
        return row >= 0 && row < RowCount() && !m_data[row].cells.empty();
    }
    TObject *Objects(int col, int row) const;
    void setObjects(int col, int row, TObject *obj);
    // A number per row that moves, swaps and goes with the row (0 on new rows); grids that
    // keep their rows' data elsewhere use it as the row's key. Costs no row allocation.
    qint64 RowTag(int row) const;
    void setRowTag(int row, qint64 tag);

    // Current cell. Setting it goes through SelectCell like a click.
    int Col() const { return m_cur.X; }
    void setCol(int col);
    int Row() const { return m_cur.Y; }
    void setRow(int row);
    TGridRect Selection() const;
    void setSelection(const TGridRect &r);
    int TopRow() const { return m_topLeft.Y; }
    void setTopRow(int row);
    int LeftCol() const { return m_topLeft.X; }
    void setLeftCol(int col);
    // Scrollable columns / rows that show completely.
    int VisibleColCount() const;
    int VisibleRowCount() const;

    TGridOptions Options() const { return m_options; }
    void setOptions(TGridOptions o);

    TColor Color() const { return m_color; }
    void setColor(TColor c);
    TColor FixedColor() const { return m_fixedColor; }
    void setFixedColor(TColor c);
    TColor GridLineColor() const { return m_lineColor; }
    void setGridLineColor(TColor c);
    // The fixed cells' gradient, top to bottom, for grids that draw one.
    TColor GradientStartColor() const { return m_gradientStart; }
    void setGradientStartColor(TColor c) { m_gradientStart = c; Invalidate(); }
    TColor GradientEndColor() const { return m_gradientEnd; }
    void setGradientEndColor(TColor c) { m_gradientEnd = c; Invalidate(); }

    // Rectangle of a cell in the viewport; empty when the cell is scrolled out of view,
    // hidden or does not exist.
    QRect CellRect(int col, int row) const;
    // The cell at a viewport point; false (and -1, -1) on a line, outside the cells or
    // beyond the last cell.
    bool MouseToCell(int x, int y, int &col, int &row) const;
    TGridCoord MouseCoord(int x, int y) const;
    void CalcDrawInfo(TGridDrawInfo &info) const;

    // Removes a row: its cells move to the end and the row count shrinks by one.
    virtual void DeleteRow(int row);
    // Moves a row's cells, objects and height through RowMoved.
    void MoveRow(int fromIndex, int toIndex);
    // Exchanges two rows' cells, objects and heights; the rows between stay and no
    // virtual is called (sorting uses it).
    void ExchangeRows(int a, int b);
    // The painter of the paint in progress (nullptr outside DrawCell).
    QPainter *Canvas() const { return m_canvas; }
    void Invalidate() { viewport()->update(); }
    void InvalidateCell(int col, int row);
    void InvalidateRow(int row);
    void InvalidateCol(int col);

    // The viewport's size as the grid lays out its cells (tests use it too).
    QSize ClientSize() const;

protected:
    // Answers whether (col, row) may become the current cell.
    virtual bool SelectCell(int col, int row);
    // Paints one visible cell; the default fills its background and draws Cells.
    virtual void DrawCell(int col, int row, const QRect &rect, TGridDrawState state);
    // Calls DrawCell outside a paint with painter as the Canvas (pictures of the grid).
    void PaintCellTo(QPainter *painter, int col, int row, const QRect &rect,
                     TGridDrawState state);
    // Moves the cells, objects and height of row fromIndex to toIndex (rows between
    // shift): a row keeps its height, and so whether it is hidden, wherever it goes.
    virtual void RowMoved(int fromIndex, int toIndex);
    virtual void TopLeftChanged() {}
    virtual void ColWidthsChanged() {}
    virtual void RowHeightsChanged() {}
    // Called by setRowCount before the rows from fromRow on go; grids that own their rows'
    // objects free them here.
    virtual void RowsDropping(int fromRow) { Q_UNUSED(fromRow); }
    virtual void SizeChanged(int oldColCount, int oldRowCount)
    {
        Q_UNUSED(oldColCount);
        Q_UNUSED(oldRowCount);
    }

    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

    // Moves the current cell (through SelectCell) and brings it into view; with
    // moveAnchor false the selection stretches from the anchor (range selection).
    bool FocusCell(int col, int row, bool moveAnchor = true);
    // Whether p (viewport) lies on a column border that can be dragged; col is the column
    // left of that border.
    bool ColSizingHit(const QPoint &p, int &col) const { return sizingHit(p, col); }
    int MaxTopRow() const;
    int MaxLeftCol() const;
    // Between these (nestable), size changes of rows and columns defer the top-left clamp
    // and the scroll bars to the last end: a loop that hides thousands of rows lays out
    // once. Only for loops that read no scroll position or cell rectangle meanwhile.
    void BeginLayoutBatch() { ++m_layoutBatch; }
    void EndLayoutBatch();

private:
    struct RowData {
        std::vector<TObject *> objects; // columns past 0
    };
    // A row pays for its texts when it gets its first one and for objects past column 0
    // when it gets one of those.
    struct RowSlot {
        std::vector<QString> cells;
        std::unique_ptr<RowData> data; // made for the first object past column 0
        qint64 tag = 0;
        // Column 0's object lives here: grids keep a row object there on every row written,
        // and it costs no allocation of its own.
        TObject *object0 = nullptr;
    };
    RowData *rowData(int row, bool create);
    const RowData *rowData(int row) const;
    bool rowHidden(int row) const { return m_rowHeights[row] < 0; }
    int rowSpan(int row) const; // pixels a row takes with its line; 0 when hidden
    int colSpan(int col) const;
    int nextShownRow(int row, int step) const;
    void clampTopLeft();
    void moveTopLeft(int col, int row);
    void scrollIntoView(int col, int row);
    void updateScrollBars();
    void layoutChanged();
    bool sizingHit(const QPoint &p, int &col) const;

    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    std::vector<RowSlot> m_data;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    int m_gridLineWidth = 1;
    TGridCoord m_cur{1, 1};
    TGridCoord m_anchor{1, 1};
    TGridCoord m_topLeft{1, 1};
    TGridOptions m_options =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TColor m_color = clWindow;
    TColor m_fixedColor = clBtnFace;
    TColor m_lineColor = clSilver;
    TColor m_gradientStart = clWhite;
    TColor m_gradientEnd = clBtnFace;
    QPainter *m_canvas = nullptr;
    bool m_syncingBars = false;
    int m_layoutBatch = 0;
    bool m_layoutPending = false;
    int m_sizingCol = -1;   // column whose right border is being dragged
    int m_sizingStart = 0;  // its left edge when the drag began
    bool m_selecting = false;
};
