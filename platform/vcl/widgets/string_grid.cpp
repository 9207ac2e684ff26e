#include "platform/vcl/widgets/string_grid.h"

#include "platform/vcl/widgets/qt_color.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

TStringGrid::TStringGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    m_colWidths.assign(5, m_defaultColWidth);
    m_rowHeights.assign(5, m_defaultRowHeight);
    m_data.resize(5);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setTracking(false);
    horizontalScrollBar()->setTracking(false);
    updateScrollBars();
}

TStringGrid::~TStringGrid() = default;

// ---- sizes and counts ----

void TStringGrid::setColCount(int n)
{
    n = std::max(1, n);
    const int oldCols = ColCount();
    if (n == oldCols)
        return;
    if (n <= m_fixedCols)
        m_fixedCols = n - 1;
    m_colWidths.resize(n, m_defaultColWidth);
    for (auto &slot : m_data) {
        if (static_cast<int>(slot.cells.size()) > n)
            slot.cells.resize(n);
        RowData *row = slot.data.get();
        if (row && static_cast<int>(row->objects.size()) > n)
            row->objects.resize(n);
    }
    layoutChanged();
    SizeChanged(oldCols, RowCount());
}

void TStringGrid::setRowCount(int n)
{
    n = std::max(1, n);
    const int oldRows = RowCount();
    if (n == oldRows)
        return;
    if (n < oldRows)
        RowsDropping(n);
    if (n <= m_fixedRows)
        m_fixedRows = n - 1;
    m_rowHeights.resize(n, m_defaultRowHeight);
    m_data.resize(n);
    layoutChanged();
    SizeChanged(ColCount(), oldRows);
}

void TStringGrid::setFixedCols(int n)
{
    m_fixedCols = std::clamp(n, 0, ColCount() - 1);
    layoutChanged();
}

void TStringGrid::setFixedRows(int n)
{
    m_fixedRows = std::clamp(n, 0, RowCount() - 1);
    layoutChanged();
}

void TStringGrid::setDefaultColWidth(int w)
{
    m_defaultColWidth = w;
    std::fill(m_colWidths.begin(), m_colWidths.end(), w);
    layoutChanged();
    ColWidthsChanged();
}

void TStringGrid::setDefaultRowHeight(int h)
{
    m_defaultRowHeight = h;
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), h);
    layoutChanged();
    RowHeightsChanged();
}

int TStringGrid::ColWidths(int col) const
{
    return col >= 0 && col < ColCount() ? m_colWidths[col] : m_defaultColWidth;
}

void TStringGrid::setColWidths(int col, int w)
{
    if (col < 0 || col >= ColCount() || m_colWidths[col] == w)
        return;
    m_colWidths[col] = w;
    layoutChanged();
    ColWidthsChanged();
}

int TStringGrid::RowHeights(int row) const
{
    return row >= 0 && row < RowCount() ? m_rowHeights[row] : m_defaultRowHeight;
}

void TStringGrid::setRowHeights(int row, int h)
{
    if (row < 0 || row >= RowCount() || m_rowHeights[row] == h)
        return;
    m_rowHeights[row] = h;
    layoutChanged();
    RowHeightsChanged();
}

void TStringGrid::setGridLineWidth(int w)
{
    m_gridLineWidth = std::max(0, w);
    layoutChanged();
}

// ---- cells ----

TStringGrid::RowData *TStringGrid::rowData(int row, bool create)
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    auto &slot = m_data[row].data;
    if (!slot && create)
        slot = std::make_unique<RowData>();
    return slot.get();
}

const TStringGrid::RowData *TStringGrid::rowData(int row) const
{
    return row >= 0 && row < RowCount() ? m_data[row].data.get() : nullptr;
}

qint64 TStringGrid::RowTag(int row) const
{
    return row >= 0 && row < RowCount() ? m_data[row].tag : 0;
}

void TStringGrid::setRowTag(int row, qint64 tag)
{
    if (row >= 0 && row < RowCount())
        m_data[row].tag = tag;
}

QString TStringGrid::Cells(int col, int row) const
{
    if (row < 0 || row >= RowCount())
        return QString();
    const std::vector<QString> &cells = m_data[row].cells;
    if (col < 0 || col >= static_cast<int>(cells.size()))
        return QString();
    return cells[col];
}

void TStringGrid::setCells(int col, int row, const QString &text)
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return;
    std::vector<QString> &cells = m_data[row].cells;
    // A null text past the stored ones is what reading there gives already; the first
    // text makes room for every column at once.
    if (static_cast<int>(cells.size()) <= col && !text.isNull())
        cells.resize(ColCount());
    if (col < static_cast<int>(cells.size()))
        cells[col] = text;
    InvalidateCell(col, row);
}

TObject *TStringGrid::Objects(int col, int row) const
{
    if (col == 0)
        return row >= 0 && row < RowCount() ? m_data[row].object0 : nullptr;
    const RowData *d = rowData(row);
    if (!d || col < 0 || col >= static_cast<int>(d->objects.size()))
        return nullptr;
    return d->objects[col];
}

void TStringGrid::setObjects(int col, int row, TObject *obj)
{
    if (col < 0 || col >= ColCount())
        return;
    if (col == 0) {
        if (row >= 0 && row < RowCount())
            m_data[row].object0 = obj;
        return;
    }
    RowData *d = rowData(row, obj != nullptr);
    if (!d)
        return;
    if (static_cast<int>(d->objects.size()) <= col) {
        if (!obj)
            return;
        d->objects.resize(col + 1, nullptr);
    }
    d->objects[col] = obj;
}

// ---- geometry ----

int TStringGrid::rowSpan(int row) const
{
    return rowHidden(row) ? 0 : m_rowHeights[row] + m_gridLineWidth;
}

int TStringGrid::colSpan(int col) const
{
    return m_colWidths[col] < 0 ? 0 : m_colWidths[col] + m_gridLineWidth;
}

QSize TStringGrid::ClientSize() const
{
    return viewport()->size();
}

void TStringGrid::CalcDrawInfo(TGridDrawInfo &info) const
{
    auto calc = [this](TGridAxisDrawInfo &a, int fixed, int count, int first, int extent,
                       auto span) {
        a.EffectiveLineWidth = m_gridLineWidth;
        a.FixedCellCount = fixed;
        a.FirstGridCell = first;
        a.GridCellCount = count;
        a.GridExtent = extent;
        int pos = 0;
        for (int i = 0; i < fixed; ++i)
            pos += span(i);
        a.FixedBoundary = pos;
        a.FullVisBoundary = pos;
        a.LastFullVisibleCell = first;
        int i = first;
        for (; i < count && pos < extent; ++i) {
            pos += span(i);
            if (pos <= extent) {
                a.LastFullVisibleCell = i;
                a.FullVisBoundary = pos;
            }
        }
        a.GridBoundary = std::min(pos, extent);
        if (a.FullVisBoundary == a.FixedBoundary && first > 0)
            a.LastFullVisibleCell = first - 1;
    };
    const QSize sz = ClientSize();
    calc(info.Horz, m_fixedCols, ColCount(), m_topLeft.X, sz.width(),
         [this](int c) { return colSpan(c); });
    calc(info.Vert, m_fixedRows, RowCount(), m_topLeft.Y, sz.height(),
         [this](int r) { return rowSpan(r); });
}

int TStringGrid::VisibleColCount() const
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    return std::max(0, di.Horz.LastFullVisibleCell - m_topLeft.X + 1);
}

int TStringGrid::VisibleRowCount() const
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    return std::max(0, di.Vert.LastFullVisibleCell - m_topLeft.Y + 1);
}

QRect TStringGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount() || rowHidden(row) ||
        m_colWidths[col] < 0)
        return QRect();
    auto start = [](int cell, int fixed, int first, int extent, auto span) -> int {
        int pos = 0;
        if (cell < fixed) {
            for (int i = 0; i < cell; ++i)
                pos += span(i);
            return pos;
        }
        if (cell < first)
            return -1;
        for (int i = 0; i < fixed; ++i)
            pos += span(i);
        for (int i = first; i < cell; ++i) {
            pos += span(i);
            if (pos >= extent)
                return -1;
        }
        return pos < extent ? pos : -1;
    };
    const QSize sz = ClientSize();
    const int x = start(col, m_fixedCols, m_topLeft.X, sz.width(),
                        [this](int c) { return colSpan(c); });
    const int y = start(row, m_fixedRows, m_topLeft.Y, sz.height(),
                        [this](int r) { return rowSpan(r); });
    if (x < 0 || y < 0)
        return QRect();
    return QRect(x, y, m_colWidths[col], m_rowHeights[row]);
}

bool TStringGrid::MouseToCell(int x, int y, int &col, int &row) const
{
    col = row = -1;
    auto find = [](int p, int fixed, int count, int first, int extent, auto span,
                   auto size) -> int {
        if (p < 0 || p >= extent)
            return -1;
        int pos = 0;
        auto test = [&](int i) -> int {
            const int s = span(i);
            if (s == 0)
                return -2;
            if (p < pos + size(i))
                return i;
            if (p < pos + s)
                return -1;
            pos += s;
            return -2;
        };
        for (int i = 0; i < fixed; ++i)
            if (int r = test(i); r != -2)
                return r;
        for (int i = first; i < count && pos < extent; ++i)
            if (int r = test(i); r != -2)
                return r;
        return -1;
    };
    const QSize sz = ClientSize();
    const int c = find(x, m_fixedCols, ColCount(), m_topLeft.X, sz.width(),
                       [this](int i) { return colSpan(i); },
                       [this](int i) { return m_colWidths[i]; });
    const int r = find(y, m_fixedRows, RowCount(), m_topLeft.Y, sz.height(),
                       [this](int i) { return rowSpan(i); },
                       [this](int i) { return m_rowHeights[i]; });
    if (c < 0 || r < 0)
        return false;
    col = c;
    row = r;
    return true;
}

TGridCoord TStringGrid::MouseCoord(int x, int y) const
{
    TGridCoord g;
    MouseToCell(x, y, g.X, g.Y);
    return g;
}

int TStringGrid::MaxTopRow() const
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    const int room = di.Vert.GridExtent - di.Vert.FixedBoundary;
    int used = 0;
    int top = RowCount() - 1;
    for (int r = RowCount() - 1; r >= m_fixedRows; --r) {
        used += rowSpan(r);
        if (used > room)
            break;
        top = r;
    }
    return std::max(m_fixedRows, top);
}

int TStringGrid::MaxLeftCol() const
{
    TGridDrawInfo di;
    CalcDrawInfo(di);
    const int room = di.Horz.GridExtent - di.Horz.FixedBoundary;
    int used = 0;
    int left = ColCount() - 1;
    for (int c = ColCount() - 1; c >= m_fixedCols; --c) {
        used += colSpan(c);
        if (used > room)
            break;
        left = c;
    }
    return std::max(m_fixedCols, left);
}

// ---- current cell, selection and scrolling ----

void TStringGrid::setCol(int col)
{
    FocusCell(col, m_cur.Y);
}

void TStringGrid::setRow(int row)
{
    FocusCell(m_cur.X, row);
}

TGridRect TStringGrid::Selection() const
{
    TGridRect r{std::min(m_anchor.X, m_cur.X), std::min(m_anchor.Y, m_cur.Y),
                std::max(m_anchor.X, m_cur.X), std::max(m_anchor.Y, m_cur.Y)};
    if (m_options & goRowSelect) {
        r.Left = m_fixedCols;
        r.Right = ColCount() - 1;
    }
    return r;
}

void TStringGrid::setSelection(const TGridRect &r)
{
    m_anchor = {std::clamp(r.Right, 0, ColCount() - 1), std::clamp(r.Bottom, 0, RowCount() - 1)};
    m_cur = {std::clamp(r.Left, 0, ColCount() - 1), std::clamp(r.Top, 0, RowCount() - 1)};
    scrollIntoView(m_cur.X, m_cur.Y);
    Invalidate();
}

void TStringGrid::setTopRow(int row)
{
    moveTopLeft(m_topLeft.X, row);
}

void TStringGrid::setLeftCol(int col)
{
    moveTopLeft(col, m_topLeft.Y);
}

void TStringGrid::setOptions(TGridOptions o)
{
    m_options = o;
    const bool track = o & goThumbTracking;
    verticalScrollBar()->setTracking(track);
    horizontalScrollBar()->setTracking(track);
    Invalidate();
}

void TStringGrid::setColor(TColor c)
{
    m_color = c;
    Invalidate();
}

void TStringGrid::setFixedColor(TColor c)
{
    m_fixedColor = c;
    Invalidate();
}

void TStringGrid::setGridLineColor(TColor c)
{
    m_lineColor = c;
    Invalidate();
}

int TStringGrid::nextShownRow(int row, int step) const
{
    int r = row;
    int found = row;
    for (int n = std::abs(step); n > 0;) {
        r += step > 0 ? 1 : -1;
        if (r < m_fixedRows || r >= RowCount())
            break;
        if (!rowHidden(r)) {
            found = r;
            --n;
        }
    }
    return found;
}

bool TStringGrid::FocusCell(int col, int row, bool moveAnchor)
{
    col = std::clamp(col, 0, ColCount() - 1);
    row = std::clamp(row, 0, RowCount() - 1);
    if (!(col == m_cur.X && row == m_cur.Y) && !SelectCell(col, row))
        return false;
    m_cur = {col, row};
    if (moveAnchor || !(m_options & goRangeSelect))
        m_anchor = m_cur;
    scrollIntoView(col, row);
    Invalidate();
    return true;
}

void TStringGrid::scrollIntoView(int col, int row)
{
    int top = m_topLeft.Y;
    int left = m_topLeft.X;
    if (row >= m_fixedRows) {
        if (row < top) {
            top = row;
        } else {
            // Lower the top until the row shows completely, walking only the window.
            TGridDrawInfo di;
            CalcDrawInfo(di);
            const int room = di.Vert.GridExtent - di.Vert.FixedBoundary;
            int used = 0;
            for (int r = row; r >= top; --r) {
                used += rowSpan(r);
                if (used > room) {
                    top = std::min(row, r + 1);
                    break;
                }
            }
        }
    }
    if (col >= m_fixedCols && !(m_options & goRowSelect)) {
        if (col < left) {
            left = col;
        } else {
            TGridDrawInfo di;
            CalcDrawInfo(di);
            const int room = di.Horz.GridExtent - di.Horz.FixedBoundary;
            int used = 0;
            for (int c = col; c >= left; --c) {
                used += colSpan(c);
                if (used > room) {
                    left = std::min(col, c + 1);
                    break;
                }
            }
        }
    }
    moveTopLeft(left, top);
}

void TStringGrid::moveTopLeft(int col, int row)
{
    col = std::clamp(col, m_fixedCols, std::max(m_fixedCols, MaxLeftCol()));
    row = std::clamp(row, m_fixedRows, std::max(m_fixedRows, MaxTopRow()));
    if (col == m_topLeft.X && row == m_topLeft.Y)
        return;
    m_topLeft = {col, row};
    updateScrollBars();
    Invalidate();
    TopLeftChanged();
}

void TStringGrid::clampTopLeft()
{
    const TGridCoord old = m_topLeft;
    m_topLeft.X = std::clamp(m_topLeft.X, m_fixedCols, std::max(m_fixedCols, MaxLeftCol()));
    m_topLeft.Y = std::clamp(m_topLeft.Y, m_fixedRows, std::max(m_fixedRows, MaxTopRow()));
    m_cur.X = std::clamp(m_cur.X, 0, ColCount() - 1);
    m_cur.Y = std::clamp(m_cur.Y, 0, RowCount() - 1);
    m_anchor.X = std::clamp(m_anchor.X, 0, ColCount() - 1);
    m_anchor.Y = std::clamp(m_anchor.Y, 0, RowCount() - 1);
    if (!(old == m_topLeft))
        TopLeftChanged();
}

void TStringGrid::updateScrollBars()
{
    m_syncingBars = true;
    QScrollBar *v = verticalScrollBar();
    v->setRange(m_fixedRows, std::max(m_fixedRows, MaxTopRow()));
    v->setPageStep(std::max(1, VisibleRowCount()));
    v->setValue(m_topLeft.Y);
    QScrollBar *h = horizontalScrollBar();
    h->setRange(m_fixedCols, std::max(m_fixedCols, MaxLeftCol()));
    h->setPageStep(std::max(1, VisibleColCount()));
    h->setValue(m_topLeft.X);
    m_syncingBars = false;
}

void TStringGrid::EndLayoutBatch()
{
    if (m_layoutBatch > 0 && --m_layoutBatch == 0 && m_layoutPending)
        layoutChanged();
}

void TStringGrid::layoutChanged()
{
    if (m_layoutBatch > 0) {
        m_layoutPending = true;
        return;
    }
    m_layoutPending = false;
    clampTopLeft();
    updateScrollBars();
    Invalidate();
}

void TStringGrid::scrollContentsBy(int, int)
{
    if (m_syncingBars)
        return;
    moveTopLeft(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TStringGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    layoutChanged();
}

void TStringGrid::InvalidateCell(int col, int row)
{
    // Nothing to find while the viewport takes no updates (a long fill in an update
    // bracket writes every row's cells).
    if (!isVisible() || !viewport()->updatesEnabled())
        return;
    const QRect r = CellRect(col, row);
    if (!r.isEmpty())
        viewport()->update(r.adjusted(0, 0, m_gridLineWidth, m_gridLineWidth));
}

void TStringGrid::InvalidateRow(int row)
{
    if (!viewport()->updatesEnabled())
        return;
    const QRect r = CellRect(0, row);
    if (!r.isEmpty())
        viewport()->update(0, r.top(), viewport()->width(), r.height() + m_gridLineWidth);
}

void TStringGrid::InvalidateCol(int col)
{
    const QRect r = CellRect(col, 0);
    if (!r.isEmpty())
        viewport()->update(r.left(), 0, r.width() + m_gridLineWidth, viewport()->height());
}

// ---- rows ----

void TStringGrid::MoveRow(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= RowCount() || toIndex >= RowCount() ||
        fromIndex == toIndex)
        return;
    RowMoved(fromIndex, toIndex);
}

void TStringGrid::RowMoved(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= RowCount() || toIndex >= RowCount() ||
        fromIndex == toIndex)
        return;
    auto move = [fromIndex, toIndex](auto &rows) {
        auto first = rows.begin();
        if (fromIndex < toIndex)
            std::rotate(first + fromIndex, first + fromIndex + 1, first + toIndex + 1);
        else
            std::rotate(first + toIndex, first + fromIndex, first + fromIndex + 1);
    };
    move(m_data);
    const bool sameHeights = std::all_of(
        m_rowHeights.begin() + std::min(fromIndex, toIndex),
        m_rowHeights.begin() + std::max(fromIndex, toIndex) + 1,
        [h = m_rowHeights[fromIndex]](int x) { return x == h; });
    if (sameHeights) {
        Invalidate();
        return;
    }
    move(m_rowHeights);
    layoutChanged();
}

void TStringGrid::ExchangeRows(int a, int b)
{
    if (a < 0 || b < 0 || a >= RowCount() || b >= RowCount() || a == b)
        return;
    std::swap(m_data[a], m_data[b]);
    if (m_rowHeights[a] != m_rowHeights[b]) {
        std::swap(m_rowHeights[a], m_rowHeights[b]);
        layoutChanged();
    } else {
        Invalidate();
    }
}

void TStringGrid::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    MoveRow(row, RowCount() - 1);
    setRowCount(RowCount() - 1);
}

// ---- painting ----

bool TStringGrid::SelectCell(int, int)
{
    return true;
}

void TStringGrid::PaintCellTo(QPainter *painter, int col, int row, const QRect &rect,
                              TGridDrawState state)
{
    struct Restore {
        QPainter *&slot;
        QPainter *old;
        ~Restore() { slot = old; }
    } restore{m_canvas, m_canvas};
    m_canvas = painter;
    DrawCell(col, row, rect, state);
}

void TStringGrid::DrawCell(int col, int row, const QRect &rect, TGridDrawState state)
{
    QPainter *p = m_canvas;
    TColor bg = m_color;
    QColor fg = palette().color(QPalette::Text);
    if (state & gdFixed) {
        bg = m_fixedColor;
    } else if (state & gdSelected) {
        bg = clHighlight;
        fg = palette().color(QPalette::HighlightedText);
    }
    p->fillRect(rect, ToQColor(bg));
    p->setPen(fg);
    p->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                Cells(col, row));
}

void TStringGrid::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    m_canvas = &p;
    p.setFont(font());
    const QRect clip = e->rect();
    TGridDrawInfo di;
    CalcDrawInfo(di);
    p.fillRect(clip, ToQColor(m_color));

    // Visible rows and columns: the fixed ones, then the scrolled window.
    auto collect = [](int fixed, int count, int first, int extent, auto span) {
        std::vector<std::pair<int, int>> out; // cell, start
        int pos = 0;
        for (int i = 0; i < fixed && pos < extent; ++i) {
            if (span(i) > 0)
                out.emplace_back(i, pos);
            pos += span(i);
        }
        for (int i = first; i < count && pos < extent; ++i) {
            if (span(i) > 0)
                out.emplace_back(i, pos);
            pos += span(i);
        }
        return out;
    };
    const auto cols = collect(m_fixedCols, ColCount(), m_topLeft.X, di.Horz.GridExtent,
                              [this](int c) { return colSpan(c); });
    const auto rows = collect(m_fixedRows, RowCount(), m_topLeft.Y, di.Vert.GridExtent,
                              [this](int r) { return rowSpan(r); });
    const TGridRect sel = Selection();
    const int lw = m_gridLineWidth;
    const QColor lineColor = ToQColor(m_lineColor);
    for (const auto &[r, y] : rows) {
        const int h = m_rowHeights[r];
        if (y > clip.bottom() || y + h + lw <= clip.top())
            continue;
        for (const auto &[c, x] : cols) {
            const int w = m_colWidths[c];
            if (x > clip.right() || x + w + lw <= clip.left())
                continue;
            const bool fixed = c < m_fixedCols || r < m_fixedRows;
            TGridDrawState state = 0;
            if (fixed)
                state |= gdFixed;
            else {
                if (c == m_cur.X && r == m_cur.Y)
                    state |= gdFocused;
                if (sel.Contains(c, r) &&
                    (!(state & gdFocused) || (m_options & (goDrawFocusSelected | goRowSelect))))
                    state |= gdSelected;
            }
            const QRect rect(x, y, w, h);
            p.save();
            p.setClipRect(rect);
            DrawCell(c, r, rect, state);
            p.restore();
            if (lw > 0) {
                const bool vert = m_options & (fixed ? goFixedVertLine : goVertLine);
                const bool horz = m_options & (fixed ? goFixedHorzLine : goHorzLine);
                if (vert)
                    p.fillRect(QRect(x + w, y, lw, h + lw), lineColor);
                if (horz)
                    p.fillRect(QRect(x, y + h, w + lw, lw), lineColor);
            }
        }
    }
    m_canvas = nullptr;
}

// ---- keys and mouse ----

void TStringGrid::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool keepAnchor = !(shift && (m_options & goRangeSelect));
    const bool rowSel = m_options & goRowSelect;
    int c = m_cur.X;
    int r = m_cur.Y;
    const int page = std::max(1, VisibleRowCount());
    switch (e->key()) {
    case Qt::Key_Up: r = nextShownRow(r, -1); break;
    case Qt::Key_Down: r = nextShownRow(r, 1); break;
    case Qt::Key_Left:
        if (rowSel) {
            setLeftCol(m_topLeft.X - 1);
            return;
        }
        c = std::max(m_fixedCols, c - 1);
        break;
    case Qt::Key_Right:
        if (rowSel) {
            setLeftCol(m_topLeft.X + 1);
            return;
        }
        c = std::min(ColCount() - 1, c + 1);
        break;
    case Qt::Key_PageUp: r = nextShownRow(r, -page); break;
    case Qt::Key_PageDown: r = nextShownRow(r, page); break;
    case Qt::Key_Home:
        if (ctrl || rowSel)
            r = nextShownRow(m_fixedRows - 1, 1);
        if (!rowSel)
            c = m_fixedCols;
        break;
    case Qt::Key_End:
        if (ctrl || rowSel)
            r = nextShownRow(RowCount(), -1);
        if (!rowSel)
            c = ColCount() - 1;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(m_options & goTabs)) {
            e->ignore();
            return;
        }
        if (e->key() == Qt::Key_Tab && !shift) {
            if (++c >= ColCount()) {
                c = m_fixedCols;
                r = nextShownRow(r, 1);
            }
        } else if (--c < m_fixedCols) {
            c = ColCount() - 1;
            r = nextShownRow(r, -1);
        }
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    if (r < m_fixedRows || c < m_fixedCols)
        return;
    FocusCell(c, r, keepAnchor);
}

bool TStringGrid::focusNextPrevChild(bool next)
{
    if (m_options & goTabs)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

bool TStringGrid::sizingHit(const QPoint &p, int &col) const
{
    if (!(m_options & goColSizing))
        return false;
    TGridDrawInfo di;
    CalcDrawInfo(di);
    if (p.y() >= di.Vert.FixedBoundary)
        return false;
    int pos = 0;
    auto test = [&](int c) {
        pos += colSpan(c);
        return colSpan(c) > 0 && std::abs(p.x() - (pos - m_gridLineWidth)) <= 3;
    };
    for (int c = 0; c < m_fixedCols; ++c)
        if (test(c)) {
            col = c;
            return true;
        }
    for (int c = m_topLeft.X; c < ColCount() && pos < di.Horz.GridExtent; ++c)
        if (test(c)) {
            col = c;
            return true;
        }
    return false;
}

void TStringGrid::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = e->position().toPoint();
    int c = -1;
    if (sizingHit(pos, c)) {
        m_sizingCol = c;
        m_sizingStart = pos.x() - m_colWidths[c];
        return;
    }
    int r = -1;
    if (MouseToCell(pos.x(), pos.y(), c, r) && c >= m_fixedCols && r >= m_fixedRows) {
        const bool extend = (e->modifiers() & Qt::ShiftModifier) && (m_options & goRangeSelect);
        FocusCell(c, r, !extend);
        m_selecting = m_options & goRangeSelect;
    }
}

void TStringGrid::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (m_sizingCol >= 0) {
        setColWidths(m_sizingCol, std::max(0, pos.x() - m_sizingStart));
        return;
    }
    int c = -1;
    int r = -1;
    viewport()->setCursor(sizingHit(pos, c) ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (m_selecting && (e->buttons() & Qt::LeftButton) &&
        MouseToCell(pos.x(), pos.y(), c, r) && c >= m_fixedCols && r >= m_fixedRows)
        FocusCell(c, r, false);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent *e)
{
    m_sizingCol = -1;
    m_selecting = false;
    QAbstractScrollArea::mouseReleaseEvent(e);
}
