// Merged blocks, sort keys and both sort engines, row operations and the check-box column.
#include "controls/grids/inputgrid/input_grid.h"

#include "platform/vcl/ansi_codec.h"
#include "core/text/text_utils.h"
#include "core/text/token_text.h"
#include "core/transport/transport_helpers.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/widgets/message_box.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <exception>

namespace {

// True when the rectangle covers more than one cell; a single cell {c, r, c, r} gives false, and
// so does a rectangle whose right or bottom edge lies before its left or top.
bool spansCells(const TGridRect &gr)
{
    return gr.Right > gr.Left || gr.Bottom > gr.Top;
}

// Classifies the first code point, not just the first UTF-16 unit, so a Han character outside the
// basic plane, stored as a surrogate pair, is still recognised.
bool startsWithHan(const QString &text)
{
    if (text.isEmpty())
        return false;
    char32_t first = text.front().unicode();
    if (text.front().isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        first = QChar::surrogateToUcs4(text.front(), text.at(1));
    return QChar::script(first) == QChar::Script_Han;
}

// The text as the ANSI code page holds it (what it cannot hold becomes "?").
QString throughCodePage(const QString &text)
{
    // Only text with a non-ASCII character pays for the encode/decode round trip; pure ASCII comes
    // back unchanged.
    for (const QChar ch : text)
        if (ch.unicode() >= 0x80)
            return qel::ansi::decode(qel::ansi::encode(text));
    return text;
}

// A number key reads the text as a number; anything else counts as 65535.
double sortNumber(const QString &text)
{
    // Surrounding spaces are ignored: " 12.5 " gives 12.5, while "abc" or an empty cell gives
    // 65535, so such rows sort among numbers near that value.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 65535.0;
}

// One cell's sort key: the text after the code-page pass, plus its number, which is filled only
// for numeric rules and stays 0 otherwise.
struct SortKey {
    QString text;
    double number = 0;
};

// One row's keys; the quicksort swaps these along with the grid rows.
using SortRow = std::vector<SortKey>;

// How one key column is compared; the defaults give an ascending text comparison.
struct KeyRule {
    bool ascending = true;
    bool numeric = false;
};

// Reduces a difference to -1, 0 or 1, so a fractional gap such as 0.3 is not lost by truncation to
// int.
int signOf(double d)
{
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// The quicksort both engines share: the pivot is the middle row's keys, taken before
// partitioning; equal keys stop both scans, so equal runs split evenly.
class RowQuickSort
{
public:
    // Holds references to the key rows and rules, so both must outlive the sorter; exchange
    // receives the two entry indices after each swap so the caller can mirror it on the grid.
    RowQuickSort(std::vector<SortRow> &rows, const std::vector<KeyRule> &rules, bool emptyLast,
                 std::function<void(int, int)> exchange)
        : m_rows(rows), m_rules(rules), m_emptyLast(emptyLast), m_exchange(std::move(exchange))
    {
    }

    // Sorts entries lo..hi; row k of the grid is entry k - offset.
    void run(int lo, int hi)
    {
        // The larger part loops, the smaller recurses: the depth stays logarithmic.
        while (lo < hi) {
            // The pivot is copied, not referenced, because the swaps below move rows through that
            // slot while partitioning.
            const SortRow pivot = m_rows[size_t((lo + hi) / 2)];
            int i = lo, j = hi;
            do {
                // The bounds keep each scan inside lo..hi even when every key compares below or
                // above the pivot.
                while (compare(m_rows[size_t(i)], pivot) < 0 && i < hi)
                    ++i;
                while (compare(m_rows[size_t(j)], pivot) > 0 && lo < j)
                    --j;
                // When the scans meet on one entry, nothing is swapped or reported, but both
                // indices still step past it.
                if (i <= j) {
                    if (i != j) {
                        std::swap(m_rows[size_t(i)], m_rows[size_t(j)]);
                        m_exchange(i, j);
                    }
                    ++i;
                    --j;
                }
            } while (i <= j);
            // Recursing only into the shorter side while the loop continues on the longer one is
            // what keeps the stack depth logarithmic.
            if (j - lo < hi - i) {
                if (lo < j)
                    run(lo, j);
                lo = i;
            } else {
                if (i < hi)
                    run(i, hi);
                hi = j;
            }
        }
    }

private:
    // Keys are compared in rule order and the first non-zero result decides; zero means equal on
    // every key.
    int compare(const SortRow &row, const SortRow &pivot) const
    {
        for (size_t k = 0; k < m_rules.size(); ++k) {
            const SortKey &a = row[k];
            const SortKey &b = pivot[k];
            int result = 0;
            // With empty-last on, an empty text sorts after any non-empty one whatever the
            // direction, because this branch is never negated; two empties tie.
            if (m_emptyLast && (a.text.isEmpty() || b.text.isEmpty())) {
                result = a.text.isEmpty() ? (b.text.isEmpty() ? 0 : 1) : -1;
            } else {
                // Numeric rules compare the parsed numbers, others the text through CompareText;
                // descending simply flips the sign.
                result = m_rules[k].numeric ? signOf(a.number - b.number)
                                            : TkivInputGrid::CompareText(a.text, b.text);
                if (!m_rules[k].ascending)
                    result = -result;
            }
            if (result != 0)
                return result;
        }
        return 0;
    }

    std::vector<SortRow> &m_rows;
    const std::vector<KeyRule> &m_rules;
    bool m_emptyLast;
    std::function<void(int, int)> m_exchange;
};

// The code page pass comes first, so the number is parsed from the same text that is compared.
SortKey makeKey(const QString &raw, bool numeric)
{
    SortKey key;
    key.text = throughCodePage(raw);
    if (numeric)
        key.number = sortNumber(key.text);
    return key;
}

} // namespace

// When exactly one of the texts starts with a Han character, that one sorts after: "abc" against a
// Han text gives -1. Otherwise the collator decides.
int TkivInputGrid::CompareText(const QString &a, const QString &b)
{
    // The collator of the Chinese locale puts Han before Latin; the system's comparison
    // (what lists were sorted by) puts Latin first.
    const bool hanA = startsWithHan(a);
    if (hanA != startsWithHan(b))
        return hanA ? 1 : -1;
    return TextCollator().compare(a, b);
}

// Built once, on the first call, and shared by every comparison afterwards; case is ignored.
const QCollator &TkivInputGrid::TextCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// ---- merged blocks ----

bool TkivInputGrid::GetMergeCell(int ACol, int ARow, TGridRect &gr) const
{
    // The result is true only when the found block covers more than one cell; gr is always filled,
    // with the cell itself when no block holds it.
    if (const int i = FMergeCell.findFirst(ACol, ARow); i >= 0) {
        gr = FMergeCell[size_t(i)];
        return spansCells(gr);
    }
    gr = {ACol, ARow, ACol, ARow};
    return false;
}

// AddMerge lives with the compact row storage (input_grid_store.cpp).

void TkivInputGrid::CancelMerge(int Index)
{
    // An out-of-range index is ignored without raising either event; otherwise both events receive
    // the removed block's rectangle.
    if (Index < 0 || Index >= static_cast<int>(FMergeCell.size()))
        return;
    const TGridRect gr = FMergeCell[size_t(Index)];
    if (OnQelCancelMerge)
        OnQelCancelMerge(this, gr);
    FMergeCell.erase(size_t(Index));
    if (OnQelCanceledMerge)
        OnQelCanceledMerge(this, gr);
}

void TkivInputGrid::ClearMerge()
{
    // Both events are given a zero rectangle instead of any particular block, since every block is
    // dropped at once.
    const TGridRect none{0, 0, 0, 0};
    if (OnQelCancelMerge)
        OnQelCancelMerge(this, none);
    FMergeCell.clear();
    if (OnQelCanceledMerge)
        OnQelCanceledMerge(this, none);
    Invalidate();
}

void TkivInputGrid::TrimMerges(const TGridRect &gr)
{
    if (OnQelCancelRectMerge)
        OnQelCancelRectMerge(this, gr);
    // Only blocks reaching into the rectangle's rows can be cut; highest first as cutting
    // removes blocks.
    for (const int i : FMergeCell.reachingRows(gr.Top, gr.Bottom)) {
        // Each flag tells whether one edge of the block lies inside the rectangle's column or row
        // span.
        TGridRect b = FMergeCell[size_t(i)];
        const bool L = gr.Left <= b.Left && b.Left <= gr.Right;
        const bool R = gr.Left <= b.Right && b.Right <= gr.Right;
        const bool T = gr.Top <= b.Top && b.Top <= gr.Bottom;
        const bool B = gr.Top <= b.Bottom && b.Bottom <= gr.Bottom;
        // A block lying wholly inside the rectangle is removed.
        if (L && R && T && B) {
            CancelMerge(i);
            continue;
        }
        // A block is cut only when one of its column edges and one of its row edges both fall
        // inside; otherwise it is left as it is.
        if (!((L || R) && (T || B)))
            continue;
        // Each edge inside is moved just past the rectangle: block columns 2..5 rows 1..3 against
        // rectangle columns 4..6 rows 3..4 has R and B inside, so it becomes columns 2..3 rows
        // 1..2.
        if (L)
            b.Left = gr.Right + 1;
        if (R)
            b.Right = gr.Left - 1;
        if (T)
            b.Top = gr.Bottom + 1;
        if (B)
            b.Bottom = gr.Top - 1;
        FMergeCell.edit(size_t(i)) = b;
        // A block cut to a single cell, or cut across its whole width or height so that it
        // holds no cell at all, is no block any more.
        if (!spansCells(b) || b.Left > b.Right || b.Top > b.Bottom)
            CancelMerge(i);
    }
}

// Rejects negative coordinates, columns or rows beyond ColCount or the used rows, inverted
// rectangles and a single cell, so only a real block within the data is added.
void TkivInputGrid::MergeCell(const TGridRect &gr)
{
    if (gr.Left < 0 || gr.Top < 0 || gr.Right < 0 || gr.Bottom < 0 || gr.Right >= ColCount() ||
        gr.Bottom >= GetUseRowCount() || gr.Right < gr.Left || gr.Bottom < gr.Top ||
        !spansCells(gr))
        return;
    // Existing blocks with edges inside gr are cut back or dropped before the new block is added.
    TrimMerges(gr);
    AddMerge(gr);
    HideEditor();
    Invalidate();
}

// Copies each single-column block of FromCol onto every column named in the '|'-separated list,
// after dropping that column's own single-column blocks.
int TkivInputGrid::MergeCell(int FromCol, const QString &ToFieldName)
{
    if (FromCol < 0)
        return 0;
    TStringList names;
    names.setDelimiter(QLatin1Char('|'));
    SetDelimitedKeepSpace(ToFieldName, names, false);
    std::vector<int> cols;
    for (int k = 0; k < names.Count(); ++k)
        cols.push_back(GetFieldCol(names[k]));
    // The walk goes downward, so erasing block i leaves the lower indices still to be visited in
    // place.
    for (int i = static_cast<int>(FMergeCell.size()) - 1; i >= 0; --i) {
        const TGridRect b = FMergeCell[size_t(i)];
        bool cancelled = false;
        for (const int c : cols) {
            if (c < 0 || c == FromCol)
                continue;
            // The flag stops one block from being cancelled twice when its column is listed more
            // than once.
            if (b.Left == c && b.Right == c && !cancelled) {
                CancelMerge(i);
                cancelled = true;
            }
            if (b.Left == FromCol && b.Right == FromCol)
                AddMerge({c, b.Top, c, b.Bottom});
        }
    }
    Invalidate();
    // The result is 0 on every path.
    return 0;
}

int TkivInputGrid::MergeCell(const QString &FromFieldName, const QString &ToFieldName)
{
    const int from = GetFieldCol(FromFieldName);
    // An unknown source field gives 0 without touching any block.
    return from < 0 ? 0 : MergeCell(from, ToFieldName);
}

void TkivInputGrid::UnMergeCell(int ACol, int ARow)
{
    // The editor is hidden even when the coordinates are rejected.
    HideEditor();
    if (ACol < 0 || ARow < 0)
        return;
    if (const int i = FMergeCell.findLast(ACol, ARow); i >= 0) {
        CancelMerge(i);
        Invalidate();
    }
}

// Returns the whole merged block's rectangle in widget coordinates, including the parts that are
// scrolled out of view; without a parent widget it is empty.
QRect TkivInputGrid::GetCellRect(int ACol, int ARow) const
{
    if (!parentWidget())
        return QRect();
    TGridRect gr;
    GetMergeCell(ACol, ARow, gr);
    // Edges as the platform counts them: right and bottom lie just past the cell.
    int left = 0, top = 0, right = 0, bottom = 0;
    const auto edges = [](const QRect &r, int &l, int &t, int &rr, int &b) {
        l = r.x();
        t = r.y();
        rr = r.x() + r.width();
        b = r.y() + r.height();
    };
    // Blocks touching the fixed cells are measured directly from the corner cells.
    if (gr.Left < FixedCols() || gr.Top < FixedRows()) {
        int d1 = 0, d2 = 0;
        edges(CellRect(gr.Left, gr.Top), left, top, d1, d2);
        edges(CellRect(gr.Right, gr.Bottom), d1, d2, right, bottom);
    } else {
        // For scrolling cells, measuring starts from the first visible cell of the block and adds
        // back the widths of the hidden ones: block columns 3..6 with column 5 first visible
        // starts at column 5's x and subtracts the widths of columns 3 and 4.
        TGridDrawInfo di;
        CalcDrawInfo(di);
        const int c0 = std::max(gr.Left, di.Horz.FirstGridCell);
        const int r0 = std::max(gr.Top, di.Vert.FirstGridCell);
        const QRect start = CellRect(c0, r0);
        left = start.x();
        top = start.y();
        for (int c = gr.Left; c < c0; ++c)
            left -= ColWidths(c);
        // Negative row heights count as zero, here and at the bottom edge.
        for (int r = gr.Top; r < r0; ++r)
            top -= std::max(RowHeights(r), 0);
        const int c1 = std::min(gr.Right, di.Horz.LastFullVisibleCell);
        const int r1 = std::min(gr.Bottom, di.Vert.LastFullVisibleCell);
        const QRect end = CellRect(c1, r1);
        right = end.x() + end.width();
        bottom = end.y() + end.height();
        for (int c = c1 + 1; c <= gr.Right; ++c)
            right += ColWidths(c);
        for (int r = r1 + 1; r <= gr.Bottom; ++r)
            bottom += std::max(RowHeights(r), 0);
    }
    // A block partly scrolled above the fixed rows is clipped to start just below them, so it does
    // not paint over the title row.
    if (gr.Top >= FixedRows() && FixedRows() > 0) {
        const QRect fixed = CellRect(std::max(FixedCols() - 1, 0), FixedRows() - 1);
        const int fixedBottom = fixed.y() + fixed.height();
        if (top < fixedBottom)
            top = fixedBottom + 1;
    }
    // QRect built from two points includes both of them, hence the 1 taken off the right and
    // bottom edges, which lie past the cell.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// ---- sort keys ----

void TkivInputGrid::ClearSort()
{
    // Row 0 is repainted because it is the title row.
    FSortData.Clear();
    InvalidateRow(0);
}

// Sort keys are stored as IndexN/OrderN pairs; this finds the position N whose Index value is this
// column, checking at most ColCount positions.
int TkivInputGrid::GetSortIndex(int ACol) const
{
    const QString col = QString::number(ACol);
    for (int i = 0; i < ColCount(); ++i)
        if (FSortData.Values(QStringLiteral("Index%1").arg(i)) == col)
            return i;
    return -1;
}

// A column already present keeps its position and only its order changes; a new one goes after the
// existing keys, since each key takes two entries: with Index0, Order0, Index1 and Order1 stored
// it becomes Index2.
bool TkivInputGrid::SetSort(int ACol, bool ASortOrder)
{
    int i = GetSortIndex(ACol);
    if (i < 0)
        i = FSortData.Count() / 2;
    FSortData.setValues(QStringLiteral("Index%1").arg(i), QString::number(ACol));
    FSortData.setValues(QStringLiteral("Order%1").arg(i),
                        ASortOrder ? QStringLiteral("1") : QStringLiteral("0"));
    InvalidateRow(0);
    // The key is stored even for a column out of range; the result only reports whether the column
    // is valid.
    return ACol >= 0 && ACol < ColCount();
}

bool TkivInputGrid::SetSort(const QString &AFieldName, bool ASortOrder)
{
    const int col = GetFieldCol(AFieldName);
    return col >= 0 && SetSort(col, ASortOrder);
}

// The byNumber flag is passed to both events but plays no part in the sort, and the result is true
// on every path.
bool TkivInputGrid::SortData()
{
    bool byNumber = false;
    if (OnQelSort)
        OnQelSort(this, -1, -1, byNumber);
    std::vector<int> cols;
    std::vector<bool> asc;
    for (int i = 0; i < ColCount(); ++i) {
        bool ok = false;
        const int col = FSortData.Values(QStringLiteral("Index%1").arg(i)).toInt(&ok);
        // Keys are read from position 0 on, and the first missing or non-numeric Index ends the
        // list, so a gap hides any later keys.
        if (!ok)
            break;
        cols.push_back(col);
        asc.push_back(FSortData.Values(QStringLiteral("Order%1").arg(i)) == QLatin1String("1"));
    }
    SortRows(cols, asc);
    if (OnQelSorted)
        OnQelSorted(this, -1, -1, byNumber);
    SortFinished();
    return true;
}

// The third argument is ignored.
void TkivInputGrid::QelSort(int ACol, bool ASortOrder, bool, bool ClearOldSort)
{
    if (ClearOldSort)
        ClearSort();
    SetSort(ACol, ASortOrder);
    SortData();
}

void TkivInputGrid::SortRows(const std::vector<int> &Cols, const std::vector<bool> &Asc)
{
    // Surplus entries in the longer of the two lists are ignored; a column is numeric when
    // isNumber says so for it.
    const size_t keys = std::min(Cols.size(), Asc.size());
    std::vector<KeyRule> rules(keys);
    for (size_t k = 0; k < keys; ++k)
        rules[k] = {Asc[k], Cols[k] >= 0 && isNumber(Cols[k])};
    // The scope object is created before the try, so it covers the early return and the error path
    // too.
    UpdateScope scope(this);
    try {
        const int last = GetUseRowCount() - 1;
        // Row 0 is the title, so at least two data rows are needed before there is anything to
        // order.
        if (keys == 0 || last < 2)
            return;
        // Entry k holds the keys of grid row k + 1; a negative column gives an empty key.
        std::vector<SortRow> rows(static_cast<size_t>(last));
        for (int r = 1; r <= last; ++r) {
            SortRow &row = rows[size_t(r - 1)];
            row.reserve(keys);
            for (size_t k = 0; k < keys; ++k)
                row.push_back(makeKey(Cols[k] >= 0 ? GetCellData(Cols[k], r) : QString(),
                                      rules[k].numeric));
        }
        // origin[p] tracks which original row now sits at grid row p; the exchange keeps it in
        // step with every swap.
        std::vector<int> origin = identityRows();
        RowQuickSort sorter(rows, rules, FSortEmptyLast, [this, &origin](int a, int b) {
            ExchangeRows(a + 1, b + 1);
            std::swap(origin[size_t(a + 1)], origin[size_t(b + 1)]);
        });
        sorter.run(0, last - 1);
        RebuildMergesAfterSort(origin);
    } catch (const std::exception &e) {
        // Any standard exception raised while sorting is reported in an error message box instead
        // of propagating.
        QelMessageBox(QStringLiteral("系统在排序数据的时候遇到异常:") + QLatin1Char('\r') +
                          QString::fromLocal8Bit(e.what()) + QLatin1Char('\r') +
                          QStringLiteral("请重试，如果该问题依然存在请与程序供应商联系！"),
                      QStringLiteral("系统错误"), MB_OK | MB_ICONERROR, this);
    }
}

// The first event reports row a moving to b and the second reports b - 1 moving to a, while the
// swap itself is done by one exchange.
void TkivInputGrid::exchangeRowsByMoves(int a, int b)
{
    // Moving a to b and then b - 1 to a swaps the two rows and leaves those between in
    // place; the swap is done at once, the move events are raised as those moves would.
    if (OnQelMoveRow)
        OnQelMoveRow(this, a, b);
    HideEditor();
    if (OnQelMoveRow)
        OnQelMoveRow(this, b - 1, a);
    ExchangeRows(a, b);
}

// Sorts by the '|'-separated field names in AName; ASortOrder and ASortNumber are parallel '|'
// lists read one token per key.
void TkivInputGrid::QelSort(const QString &AName, const QString &ASortOrder,
                            const QString &ASortNumber)
{
    UpdateScope scope(this);
    ClearSort();
    TStringList names;
    names.setDelimiter(QLatin1Char('|'));
    SetDelimitedKeepSpace(AName, names, true);
    if (names.IsEmpty())
        return;
    std::vector<KeyRule> rules(size_t(names.Count()));
    QString order = ASortOrder, number = ASortNumber;
    const QString bar = QStringLiteral("|");
    for (auto &rule : rules) {
        // Any order token other than "0", even an empty one, means ascending, and only "1" makes a
        // key numeric: names "A|B", order "0|1", number "|1" sort A descending as text, then B
        // ascending as numbers.
        rule.ascending = TextBeforeToken(bar, order) != QLatin1String("0");
        rule.numeric = TextBeforeToken(bar, number) == QLatin1String("1");
        order = TextAfterToken(bar, order);
        number = TextAfterToken(bar, number);
    }
    const int last = GetUseRowCount() - 1;
    // Names and rules are set up before this check, but with fewer than two data rows nothing is
    // sorted.
    if (last < 2)
        return;
    std::vector<SortRow> rows(static_cast<size_t>(last));
    for (int r = 1; r <= last; ++r) {
        SortRow &row = rows[size_t(r - 1)];
        row.reserve(rules.size());
        for (int k = 0; k < names.Count(); ++k)
            row.push_back(makeKey(RowValue(r, names[k]), rules[size_t(k)].numeric));
    }
    std::vector<int> origin = identityRows();
    // Empties are compared like any other text here, and each swap raises the move events through
    // exchangeRowsByMoves.
    RowQuickSort sorter(rows, rules, false, [this, &origin](int a, int b) {
        exchangeRowsByMoves(a + 1, b + 1);
        std::swap(origin[size_t(a + 1)], origin[size_t(b + 1)]);
    });
    sorter.run(0, last - 1);
    RebuildMergesAfterSort(origin);
}

// Covers every row, the title and any rows past the used ones included, so positions outside the
// sorted range map to themselves.
std::vector<int> TkivInputGrid::identityRows() const
{
    std::vector<int> rows(size_t(std::max(RowCount(), 0)));
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = int(r);
    return rows;
}

void TkivInputGrid::RebuildMergesAfterSort(const std::vector<int> &origin)
{
    if (FMergeCell.empty())
        return;
    // Where each row went; rows outside the sorted range stayed.
    std::vector<int> placed(origin.size());
    // placed inverts origin: placed[r] is where original row r ended up.
    for (size_t r = 0; r < origin.size(); ++r)
        placed[size_t(origin[r])] = int(r);
    // A block's rows hold its value; each run of them that the sort kept adjacent stays a
    // block, the rest become single rows again showing their own (equal) values.
    std::vector<TGridRect> rebuilt;
    bool changed = false;
    for (const TGridRect &b : FMergeCell.blocks()) {
        std::vector<int> rows;
        // Each block row is mapped to its new place and the places sorted; every run of
        // consecutive places becomes a block again. A one-column block on rows 2..3 whose rows
        // went to 5 and 6 becomes rows 5..6; if they went to 5 and 8 instead, both runs are single
        // cells and are dropped.
        for (int r = b.Top; r <= b.Bottom; ++r)
            rows.push_back(r >= 0 && size_t(r) < placed.size() ? placed[size_t(r)] : r);
        std::sort(rows.begin(), rows.end());
        for (size_t i = 0; i < rows.size();) {
            size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            const TGridRect run{b.Left, rows[i], b.Right, rows[j]};
            if (spansCells(run))
                rebuilt.push_back(run);
            i = j + 1;
        }
        // A block counts as changed when its ends moved or its rows no longer form one run.
        changed = changed || rows.front() != b.Top || rows.back() != b.Bottom ||
                  rows.back() - rows.front() != b.Bottom - b.Top;
    }
    // When every block kept its rows, the blocks stay as they are and no events are raised.
    if (!changed)
        return;
    // All blocks are cancelled from the top index down, each with its events, before the rebuilt
    // ones are appended with the merge events.
    for (int i = static_cast<int>(FMergeCell.size()) - 1; i >= 0; --i)
        CancelMerge(i);
    for (const TGridRect &gr : rebuilt) {
        if (OnQelMergeCell)
            OnQelMergeCell(this, gr);
        FMergeCell.push_back(gr);
        if (OnQelMergedCell)
            OnQelMergedCell(this, gr);
    }
    Invalidate();
}

// ---- rows ----

void TkivInputGrid::InsertRow(int ARow)
{
    // -2 appends after the used rows; any other negative value inserts at the current row.
    HideEditor();
    if (ARow == -2)
        ARow = GetUseRowCount();
    else if (ARow < 0)
        ARow = Row();
    // The new row is always created at the bottom, initialised there and then moved up into place.
    setRowCount(RowCount() + 1);
    TQelRowObject *obj = nullptr;
    if (CheckObject(RowCount() - 1, obj))
        obj->InitData(!KeepRowParas(RowCount() - 1));
    // When the target lies outside the data rows and the sum row is shown, the new row moves above
    // it so the sum row stays last.
    if (ARow >= FixedRows() && ARow < RowCount() - 1)
        RowMoved(RowCount() - 1, ARow);
    else if (FSumVisible)
        RowMoved(RowCount() - 1, RowCount() - 2);
}

void TkivInputGrid::DeleteRow(int ARow)
{
    // Sets FDeletingRow for the rest of the call and clears it on every return, so RowMoved below
    // takes its plain path without events or block shifting.
    struct Flag {
        bool &f;
        explicit Flag(bool &v) : f(v) { f = true; }
        ~Flag() { f = false; }
    } deleting(FDeletingRow);
    HideEditor();
    if (ARow < 0)
        ARow = Row();
    const int current = Row();
    // The title row is no data row, and the sum row stays while it is shown.
    if (ARow < FixedRows() || ARow >= RowCount() || (FSumVisible && ARow == RowCount() - 1))
        return;
    for (int c = 0; c < ColCount(); ++c)
        SetError(false, QString(), c, ARow);
    // The row is moved to the end and cleared there, so deleting always shrinks from the bottom.
    if (ARow != RowCount() - 1)
        RowMoved(ARow, RowCount() - 1);
    ClearRowCells(RowCount() - 1);
    // With only the title and one data row, that row is kept, given the default height and the
    // data set is closed instead of the count shrinking.
    if (RowCount() < 3) {
        setRowHeights(RowCount() - 1, DefaultRowHeight());
        DataSet()->Close();
    } else {
        setUseRows(RowCount() - 1);
    }
    const int use = GetUseRowCount();
    // The current row stays when still in range, otherwise the last used row becomes current.
    const int target = current < use ? current : use - 1;
    if (target >= FixedRows() && target != Row())
        setRow(target);
    // Blocks below the deleted row move up one and blocks covering it shrink: rows 3..5 with row 4
    // deleted become 3..4. Blocks left beyond the used rows, empty or a single cell are removed.
    for (int i = static_cast<int>(FMergeCell.size()) - 1; i >= 0; --i) {
        TGridRect &b = FMergeCell.edit(size_t(i));
        if (b.Top > ARow)
            --b.Top;
        if (b.Bottom >= ARow)
            --b.Bottom;
        if (b.Top >= use || b.Bottom < b.Top || (b.Top == b.Bottom && b.Right <= b.Left))
            FMergeCell.erase(size_t(i));
    }
    if (OnQelDeleteRow)
        OnQelDeleteRow(this, ARow);
    Invalidate();
}

void TkivInputGrid::ClearRow(int ARow)
{
    if (ARow < 0)
        ARow = Row();
    ClearRowCells(ARow);
    Invalidate();
}

void TkivInputGrid::RowMoved(int FromIndex, int ToIndex)
{
    // The title row and rows out of range are never moved.
    if (FromIndex == ToIndex || FromIndex < 1 || ToIndex < 1 || FromIndex >= RowCount() ||
        ToIndex >= RowCount())
        return;
    if (FDeletingRow) {
        TStringGrid::RowMoved(FromIndex, ToIndex);
        return;
    }
    if (OnQelMoveRow)
        OnQelMoveRow(this, FromIndex, ToIndex);
    HideEditor();
    // The first column in which either row lies in a block decides both rectangles; without one,
    // both are single cells in the last column.
    TGridRect src{ColCount() - 1, FromIndex, ColCount() - 1, FromIndex};
    TGridRect dst{ColCount() - 1, ToIndex, ColCount() - 1, ToIndex};
    bool srcMerged = false, dstMerged = false;
    for (int c = 0; c < ColCount(); ++c) {
        TGridRect s, d;
        const bool sm = GetMergeCell(c, FromIndex, s);
        const bool dm = GetMergeCell(c, ToIndex, d);
        if (sm || dm) {
            src = s;
            dst = d;
            srcMerged = sm;
            dstMerged = dm;
            break;
        }
    }
    // h is the block's row count minus one, 0 for a single row.
    const int h = src.Bottom - src.Top;
    int target = ToIndex;
    bool up = false;
    // Moving a row within its own block is a plain move.
    if (srcMerged && dstMerged && src.Top == dst.Top) {
        up = FromIndex > ToIndex;
        TStringGrid::RowMoved(FromIndex, ToIndex);
    } else {
        // A destination inside another block is moved to that block's far edge from the source:
        // its bottom when it lies below, its top when above.
        if (dstMerged)
            target = dst.Top > FromIndex ? dst.Bottom : dst.Top;
        if (srcMerged) {
            up = src.Top > target;
            // Downward, the top row is moved h + 1 times because each move pulls the next block
            // row up into src.Top: rows 2..3 moved to 6 end as rows 5..6.
            for (int k = 0; k <= h; ++k) {
                if (up)
                    TStringGrid::RowMoved(src.Top + k, target + k);
                else
                    TStringGrid::RowMoved(src.Top, target);
            }
        } else {
            up = FromIndex > target;
            TStringGrid::RowMoved(FromIndex, target);
        }
    }
    // Blocks passed over shift by the moved block's height, and the moved block itself is
    // re-placed: upward it starts at target, downward it ends at target, so with target 6 and h 1
    // it becomes 5..6.
    for (TGridRect &b : FMergeCell.editAll()) {
        if (up && b.Top >= target && b.Bottom < src.Top) {
            b.Top += h + 1;
            b.Bottom += h + 1;
        } else if (!up && src.Top < b.Top && target >= b.Bottom) {
            b.Top -= h + 1;
            b.Bottom -= h + 1;
        } else if (b.Top == src.Top && b.Bottom == src.Bottom) {
            b.Top = up ? target : target - h;
            b.Bottom = b.Top + h;
        }
    }
    Invalidate();
}

// Returns the top or bottom of the block holding the row, judged by the first column that has one,
// or the row itself.
int TkivInputGrid::blockEdgeRow(int ARow, bool bottom) const
{
    for (int c = 0; c < ColCount(); ++c) {
        TGridRect gr;
        if (GetMergeCell(c, ARow, gr))
            return bottom ? gr.Bottom : gr.Top;
    }
    return ARow;
}

void TkivInputGrid::RowMoveDown(int ACount, int FromRow)
{
    // Starting from the block's edge lets a merged block move as a whole.
    const int r = blockEdgeRow(FromRow < 0 ? Row() : FromRow, true);
    RowMoved(r, r + ACount);
}

void TkivInputGrid::RowMoveUp(int ACount, int FromRow)
{
    const int r = blockEdgeRow(FromRow < 0 ? Row() : FromRow, false);
    RowMoved(r, r - ACount);
}

// ---- the check-box column ----

bool TkivInputGrid::GetChecked(int ARow) const
{
    if (ARow < 0)
        ARow = Row();
    int c = 0;
    // The column found here is not used afterwards.
    CheckMergeCell(c, ARow);
    const TQelRowObject *obj = RowObject(ARow);
    // States 1 and 2 both count as checked; a row without an object is unchecked.
    return obj && (obj->CheckState == 1 || obj->CheckState == 2);
}

void TkivInputGrid::SetChecked(bool bCheck, int ARow, bool DoEvent)
{
    if (ARow < 0)
        ARow = Row();
    TQelRowObject *obj = rowStore(ARow);
    if (!obj)
        return;
    quint8 state = bCheck ? 1 : 0;
    // The handler may change the state before it is stored.
    if (OnQelCellCheckState)
        OnQelCellCheckState(this, 0, ARow, state);
    obj->CheckState = state;
    TGridRect gr;
    // A block in the check column passes the state to each of its rows.
    if (GetMergeCell(0, ARow, gr))
        for (int r = gr.Top; r <= gr.Bottom; ++r)
            if (TQelRowObject *o = rowStore(r))
                o->CheckState = state;
    InvalidateCell(0, ARow);
    // Negative rows became the current row above, so this is the title row: every used row is set,
    // each with its own event.
    if (ARow < 1) {
        for (int r = 0; r < GetUseRowCount(); ++r) {
            quint8 s = bCheck ? 1 : 0;
            if (OnQelCellCheckState)
                OnQelCellCheckState(this, 0, r, s);
            if (TQelRowObject *o = rowStore(r))
                o->CheckState = s;
        }
        InvalidateCol(0);
    } else if (!FHoldTitleCheck) {
        int checked = 0, unchecked = 0;
        for (int r = 1; r < GetUseRowCount(); ++r)
            (GetChecked(r) ? checked : unchecked) += 1;
        if (checked == 0) {
            SetChecked(false, 0, true);
        } else if (unchecked == 0) {
            SetChecked(true, 0, true);
        } else {
            if (TQelRowObject *title = rowStore(0))
                title->CheckState = 2;
        }
        InvalidateCell(0, 0);
    }
    if (DoEvent && OnQelCheckBox)
        OnQelCheckBox(this, ARow, bCheck);
}

// Values of rows that are checked and counted, joined with commas.
QString TkivInputGrid::GetCheckedValue(const QString &fName) const
{
    QString result;
    for (int r = 1; r < GetUseRowCount(); ++r)
        if (GetChecked(r) && RowCounted(r))
            AppendWithDelimiter(result, GetValue(fName, QString(), r), QStringLiteral(","));
    return result;
}

void TkivInputGrid::SetCheckedValue(const QString &fName, const QString &value)
{
    // Wrapping the list and each value in commas matches whole items only: in "1,12" the value "2"
    // is not found, though a plain substring search would find it.
    const QString list = QLatin1Char(',') + value + QLatin1Char(',');
    const int last = GetUseRowCount() - 1;
    for (int r = 1; r <= last; ++r) {
        const QString v = GetValue(fName, QString(), r);
        // The title box is counted once, with the last row, instead of after every row.
        FHoldTitleCheck = r < last;
        // An empty value never checks its row; each row raises its check event.
        SetChecked(!v.isEmpty() && list.contains(QLatin1Char(',') + v + QLatin1Char(',')), r,
                   true);
    }
    FHoldTitleCheck = false;
    InvalidateCol(0);
}
