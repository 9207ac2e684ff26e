// Export of prepared pages to an .xlsx workbook: the edges of the objects make the rows and
// columns, each memo becomes a (merged) cell with its font, fill, borders and number
// format, pictures are placed over their cells, and grid lines are off.
#include "platform/excel/workbook.h"
#include "platform/report/report.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <unordered_map>
#include <xlsxwriter.h>

namespace
{

// Values are in report units, which are passed on to the worksheet as pixels, so two edges closer
// than this yield no column or row of their own.
constexpr double EdgeSnap = 2.0; // units; edges closer than this are one edge
constexpr int MaxSheetRows = 1048576;
constexpr int MaxSheetColumns = 16384;

// Sorts the coordinates and keeps one only when it lies more than EdgeSnap past the last kept one,
// so the input {0, 1.5, 3, 10} gives {0, 3, 10}: 1.5 is dropped, and 3 is compared with 0 rather
// than with 1.5.
std::vector<double> edgesOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::vector<double> out;
    for (double d : v)
        if (out.empty() || d - out.back() > EdgeSnap)
            out.push_back(d);
    return out;
}

// Returns the first edge at or above v minus EdgeSnap, so a coordinate maps to the edge it was
// snapped into; with edges {0, 3, 10}, 1.5 maps to 0 and 9 maps to 2.
int indexOf(const std::vector<double> &edges, double v)
{
    auto it = std::lower_bound(edges.begin(), edges.end(), v - EdgeSnap);
    return static_cast<int>(it - edges.begin());
}

// Cells of the merged ranges written so far, as column intervals per row. Overlapping
// merges make a workbook the spreadsheet program reports as damaged, and frames drawn
// around groups of memos overlap them.
class MergedCells
{
public:
    // Checking only the nearest span that starts at or before c1 is enough because the spans of a
    // row never overlap one another.
    bool Overlaps(int r0, int c0, int r1, int c1) const
    {
        for (int r = r0; r <= r1; ++r) {
            const auto row = m_rows.find(r);
            if (row == m_rows.end())
                continue;
            // upper_bound(c1) gives the first span starting after c1; the span before it is the
            // last that starts at or before c1, and it overlaps when its last column reaches c0.
            const auto after = row->second.upper_bound(c1);
            if (after != row->second.begin() && std::prev(after)->second >= c0)
                return true;
        }
        return false;
    }
    // Called only for ranges that Overlaps has cleared, so each row's spans stay disjoint; an
    // equal first column would overwrite its entry.
    void Add(int r0, int c0, int r1, int c1)
    {
        for (int r = r0; r <= r1; ++r)
            m_rows[r][c0] = c1;
    }
    // The first cell of the range, row by row, that no merge covers; false when none.
    bool FirstFree(int r0, int c0, int r1, int c1, int &row, int &col) const
    {
        for (int r = r0; r <= r1; ++r) {
            int c = c0;
            const auto found = m_rows.find(r);
            if (found != m_rows.end()) {
                const std::map<int, int> &spans = found->second;
                // First skips past the span that covers c0, then keeps stepping over spans that
                // begin at or before the current column. With spans 2→4 and 5→7 and c0 = 3, c goes
                // to 5 and then 8, so with c1 = 6 this row has no free cell and the next row is
                // tried.
                auto it = spans.upper_bound(c);
                if (it != spans.begin() && std::prev(it)->second >= c)
                    c = std::prev(it)->second + 1;
                for (; it != spans.end() && it->first <= c; ++it)
                    c = std::max(c, it->second + 1);
            }
            if (c <= c1) {
                row = r;
                col = c;
                return true;
            }
        }
        return false;
    }

private:
    // Keyed by the first column, so upper_bound finds the span that could cover a given column.
    std::unordered_map<int, std::map<int, int>> m_rows; // row -> first column -> last column
};

// Converts the colour through ColorToRGB and packs it as 0xRRGGBB, the layout libxlsxwriter
// expects for colours.
lxw_color_t rgb(TColor c)
{
    const TColor v = ColorToRGB(c);
    return static_cast<lxw_color_t>((GetRValue(v) << 16) | (GetGValue(v) << 8) | GetBValue(v));
}

} // namespace

namespace frx
{
// "%<w>.<n>d" -> "#.###", "%<w>.<n>f" -> "0.000", "%<w>.<n>n" -> "# ##0.000"; any other
// format as it is (FormatFloat codes read the same in a workbook).
QString ExcelNumberFormat(const QString &fmt, const QString &separator)
{
    // Formats that do not start with '%' pass through unchanged.
    if (!fmt.startsWith(QLatin1Char('%')) || fmt.size() < 2)
        return fmt;
    // The conversion letter is the last character, lower-cased, so "%2.1F" is read as 'f'.
    const QChar kind = fmt.back().toLower();
    const qsizetype dot = fmt.indexOf(QLatin1Char('.'));
    int n = 0;
    // The digits between the dot and the final letter are the decimal count: "%10.2f" has its dot
    // at 3 and size 6, so mid(4, 1) gives "2" and the result is "0.00". A separator of "," would
    // give "0,00".
    if (dot > 0)
        n = std::clamp(fmt.mid(dot + 1, fmt.size() - dot - 2).toInt(), 0, 15);
    const QString sep = separator.isEmpty() ? QStringLiteral(".") : separator;
    auto tail = [&](QChar c) { return n > 0 ? sep + QString(n, c) : QString(); };
    if (kind == QLatin1Char('d'))
        return QStringLiteral("#") + tail(QLatin1Char('#'));
    if (kind == QLatin1Char('f'))
        return QStringLiteral("0") + tail(QLatin1Char('0'));
    if (kind == QLatin1Char('n'))
        return QStringLiteral("# ##0") + tail(QLatin1Char('0'));
    // A '%' format with any other letter yields an empty string, so the cell gets no number
    // format.
    return QString();
}
} // namespace frx

bool TfrxReport::ExportToXlsx(const QString &fileName, QString *error,
                              const TfrxXlsxOptions &options)
{
    auto setError = [&](const QString &t) {
        if (error)
            *error = t;
        return false;
    };
    // The report is prepared on demand; a failure leaves its message in error.
    if (!m_prepared && !PrepareReport(error))
        return false;
    const auto prepared = m_prepared;

    struct Placed {
        const TfrxPreparedItem *Item;
        QRectF Rect;
    };
    std::vector<Placed> placed;
    std::vector<double> xs, ys, pageTops;
    double top = 0;
    // Pages are stacked vertically into one sheet, so each item is shifted down by the total
    // height of the pages before it, and each page's top is kept for the page breaks.
    for (const TfrxPreparedPage &page : prepared->Pages) {
        pageTops.push_back(top);
        for (const TfrxPreparedItem &it : page.Items) {
            // Only memos, pictures and charts are exported, and items with no width or height are
            // skipped; both edges of every kept item feed the column and row grids.
            if (it.ItemKind != TfrxPreparedItem::Memo && it.ItemKind != TfrxPreparedItem::Picture &&
                it.ItemKind != TfrxPreparedItem::Chart)
                continue;
            const QRectF r = it.Rect.translated(0, top);
            if (r.width() <= 0 || r.height() <= 0)
                continue;
            placed.push_back({&it, r});
            xs.push_back(r.left());
            xs.push_back(r.right());
            ys.push_back(r.top());
            ys.push_back(r.bottom());
        }
        top += page.Height;
    }
    const std::vector<double> colEdges = edgesOf(xs), rowEdges = edgesOf(ys);
    // Each grid edge count is checked against the sheet limits before anything is written; if
    // either count is exceeded, the export fails with a message.
    if (static_cast<qint64>(rowEdges.size()) > MaxSheetRows ||
        static_cast<qint64>(colEdges.size()) > MaxSheetColumns)
        return setError(QStringLiteral(
            "导出的数据超出当前Excel版本支持的最大值，请安装Excel2007及其以上版本！"));

    // libxlsxwriter copies a picture's bytes when it is inserted; keeping them until the
    // workbook is written costs nothing and needs no knowledge of that.
    std::vector<QByteArray> keep;
    return WriteXlsxReplacing(
        fileName,
        [&](lxw_workbook *wb, QString *) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
            worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
            // There is one column between each pair of neighbouring edges, sized to their
            // distance.
            for (size_t c = 0; c + 1 < colEdges.size(); ++c)
                worksheet_set_column_pixels(
                    ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                    static_cast<uint32_t>(std::max(1.0, colEdges[c + 1] - colEdges[c])), nullptr);
            for (size_t r = 0; r + 1 < rowEdges.size(); ++r)
                worksheet_set_row_pixels(
                    ws, static_cast<lxw_row_t>(r),
                    static_cast<uint32_t>(std::max(1.0, rowEdges[r + 1] - rowEdges[r])), nullptr);
            // Page breaks at the first row of every page after the first.
            std::vector<lxw_row_t> breaks;
            // A page top maps to the first row edge at or after it. A result of row 0 adds no
            // break, and at most 1000 breaks are collected.
            for (size_t i = 1; i < pageTops.size() && breaks.size() < 1000; ++i) {
                const int r = indexOf(rowEdges, pageTops[i]);
                if (r > 0)
                    breaks.push_back(static_cast<lxw_row_t>(r));
            }
            // worksheet_set_h_pagebreaks reads a zero-terminated list, so a size above one means
            // at least one real break.
            breaks.push_back(0);
            if (breaks.size() > 1 && options.PageBreaks)
                worksheet_set_h_pagebreaks(ws, breaks.data());

            // Memos with equal style fields share one lxw_format through this string key.
            std::map<QString, lxw_format *> formats;
            MergedCells merged;
            for (const Placed &p : placed) {
                const int r0 = indexOf(rowEdges, p.Rect.top());
                const int c0 = indexOf(colEdges, p.Rect.left());
                // An item spans the rows from its top edge up to the row before its bottom edge.
                // With row edges {0, 3, 10} and a rect from 0 to 10, the result is r0 = 0 and r1 =
                // 1; max keeps a one-row span when top and bottom snap to the same edge.
                const int r1 = std::max(r0, indexOf(rowEdges, p.Rect.bottom()) - 1);
                const int c1 = std::max(c0, indexOf(colEdges, p.Rect.right()) - 1);
                const TfrxPreparedItem &it = *p.Item;
                if (it.ItemKind == TfrxPreparedItem::Picture ||
                    it.ItemKind == TfrxPreparedItem::Chart) {
                    if (!options.ExportPictures)
                        continue;
                    QImage img;
                    if (it.ItemKind == TfrxPreparedItem::Chart)
                        img = frx::ChartImage(it);
                    else if (const auto *pv = static_cast<const TfrxPictureView *>(it.View))
                        img = it.Image.isNull() ? pv->Picture : it.Image;
                    if (img.isNull())
                        continue;
                    // The bytes are pushed into keep first and passed by pointer, so the buffer
                    // outlives the insert call.
                    keep.push_back(PngBytes(img));
                    lxw_image_options io{};
                    // The scales stretch the image's pixel size to the item's rectangle.
                    io.x_scale = p.Rect.width() / img.width();
                    io.y_scale = p.Rect.height() / img.height();
                    worksheet_insert_image_buffer_opt(
                        ws, static_cast<lxw_row_t>(r0), static_cast<lxw_col_t>(c0),
                        reinterpret_cast<const unsigned char *>(keep.back().constData()),
                        static_cast<size_t>(keep.back().size()), &io);
                    continue;
                }
                const auto *m = static_cast<const TfrxMemoView *>(it.View);
                // A memo with a valid value is written as a number unless the AsText option is
                // set; only numeric display formats are converted to a number format.
                const bool number = it.Value.isValid() && !options.AsText;
                const QString numFmt =
                    number && m->DisplayFormat.Kind == TfrxFormatKind::fkNumeric
                        ? frx::ExcelNumberFormat(m->DisplayFormat.FormatStr,
                                                 m->DisplayFormat.DecimalSeparator)
                        : QString();
                const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12")
                                        .arg(m->Font.Name)
                                        .arg(m->Font.Height)
                                        .arg(m->Font.Style)
                                        .arg(m->Font.Color)
                                        .arg(m->Color)
                                        .arg(m->Frame.Typ)
                                        .arg(m->Frame.Color)
                                        .arg(int(m->HAlign))
                                        .arg(int(m->VAlign))
                                        .arg(m->WordWrap)
                                        .arg(numFmt)
                                        .arg(m->Frame.Width);
                // f is a reference into the map, so the format created below is stored under the
                // key for later memos.
                lxw_format *&f = formats[key];
                // Without ExportStyles a format carries only the number format, and the full
                // styling below is skipped.
                if (!f && !options.ExportStyles) {
                    f = workbook_add_format(wb);
                    if (!numFmt.isEmpty())
                        format_set_num_format(f, numFmt.toUtf8().constData());
                }
                if (!f) {
                    f = workbook_add_format(wb);
                    format_set_font_name(f, m->Font.Name.toUtf8().constData());
                    // The font height is taken as pixels at 96 per inch, with its sign dropped: 16
                    // gives 12 points.
                    format_set_font_size(f, std::abs(m->Font.Height) * 72.0 / 96.0);
                    // Style bits 1, 2, 4 and 8 set bold, italic, underline and strikeout.
                    if (m->Font.Style & 1)
                        format_set_bold(f);
                    if (m->Font.Style & 2)
                        format_set_italic(f);
                    if (m->Font.Style & 4)
                        format_set_underline(f, LXW_UNDERLINE_SINGLE);
                    if (m->Font.Style & 8)
                        format_set_font_strikeout(f);
                    format_set_font_color(f, rgb(m->Font.Color));
                    if (m->Color != clNone) {
                        format_set_pattern(f, LXW_PATTERN_SOLID);
                        format_set_bg_color(f, rgb(m->Color));
                    }
                    // One border weight is used for all sides: medium from width 2 upward, thin
                    // below that.
                    const uint8_t border =
                        m->Frame.Width >= 2 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
                    if (m->Frame.Typ & ftLeft) {
                        format_set_left(f, border);
                        format_set_left_color(f, rgb(m->Frame.Color));
                    }
                    if (m->Frame.Typ & ftRight) {
                        format_set_right(f, border);
                        format_set_right_color(f, rgb(m->Frame.Color));
                    }
                    if (m->Frame.Typ & ftTop) {
                        format_set_top(f, border);
                        format_set_top_color(f, rgb(m->Frame.Color));
                    }
                    if (m->Frame.Typ & ftBottom) {
                        format_set_bottom(f, border);
                        format_set_bottom_color(f, rgb(m->Frame.Color));
                    }
                    format_set_align(f, m->HAlign == TfrxHAlign::haRight    ? LXW_ALIGN_RIGHT
                                        : m->HAlign == TfrxHAlign::haCenter ? LXW_ALIGN_CENTER
                                                                            : LXW_ALIGN_LEFT);
                    // libxlsxwriter keeps horizontal and vertical alignment apart, so this second
                    // call adds to the first one.
                    format_set_align(f,
                                     m->VAlign == TfrxVAlign::vaCenter   ? LXW_ALIGN_VERTICAL_CENTER
                                     : m->VAlign == TfrxVAlign::vaBottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                                                         : LXW_ALIGN_VERTICAL_TOP);
                    if (m->WordWrap)
                        format_set_text_wrap(f);
                    if (!numFmt.isEmpty())
                        format_set_num_format(f, numFmt.toUtf8().constData());
                }
                // A range over an earlier merge stays unmerged; its value goes to its first
                // cell outside the earlier merges (the top-left one when there is none).
                const bool merge = (r1 > r0 || c1 > c0) && options.MergeCells &&
                                   !merged.Overlaps(r0, c0, r1, c1);
                int vr = r0, vc = c0;
                // When the whole range is already covered, the value still goes to the top-left
                // cell.
                if (merge)
                    merged.Add(r0, c0, r1, c1);
                else if (!merged.FirstFree(r0, c0, r1, c1, vr, vc))
                    vr = r0, vc = c0;
                const auto rr = static_cast<lxw_row_t>(vr);
                const auto cc = static_cast<lxw_col_t>(vc);
                // merge_range writes an empty string with the format over the whole range, and the
                // value below then overwrites its top-left cell.
                if (merge)
                    worksheet_merge_range(ws, rr, cc, static_cast<lxw_row_t>(r1),
                                          static_cast<lxw_col_t>(c1), "", f);
                // Strings are cut to 32767 characters, the cell limit. An empty unmerged cell
                // still gets a blank write so that its fill and borders appear.
                if (number)
                    worksheet_write_number(ws, rr, cc, it.Value.toDouble(), f);
                else if (!it.Text.isEmpty())
                    worksheet_write_string(ws, rr, cc, it.Text.left(32767).toUtf8().constData(), f);
                else if (!merge)
                    worksheet_write_blank(ws, rr, cc, f);
            }
            return true;
        },
        error);
}
