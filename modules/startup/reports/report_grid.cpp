/*
 * Provides the report grid: a string grid with per-cell parameters (font, colours, alignment,
 * bound field name, fixed value and app link), merged blocks, a JSON layout, and its own painting.
 * SetLayout fills m_mergeInfos and m_params from JSON, and asJsStr writes them back with
 * TRgObjectWriter in a fixed key order. Cell text comes from SetCellsByParam, which looks up each
 * parameter's field in m_valueList (filled by UpdateData or UpdateFieldValues) and falls back to
 * the parameter's value. During paintEvent the base grid paints cells while DrawCell skips those
 * inside blocks, and then each block is drawn once over the shown part of its area. Mouse handlers
 * show a hand cursor over linked cells and call OnAppClick on release.
 */
#include "modules/startup/reports/report_grid.h"

#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <cmath>

namespace qel::startup
{
namespace
{

// JSON text of a string (the layout writer keeps its own key order).
QString rgJsonString(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar ch : s) {
        const ushort u = ch.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Appends "key":value with a separating comma.
struct TRgObjectWriter {
    // The value passed to raw is appended as it stands, so callers pass JSON text: str escapes its
    // string, and num and boolean produce literals. Keys are not escaped. done appends the closing
    // brace to a copy, leaving text unchanged.
    QString text = QStringLiteral("{");
    bool first = true;
    void raw(const char *key, const QString &value)
    {
        if (!first)
            text += QLatin1Char(',');
        first = false;
        text += QLatin1Char('"') + QLatin1String(key) + QLatin1String("\":") + value;
    }
    void num(const char *key, qint64 v) { raw(key, QString::number(v)); }
    void str(const char *key, const QString &v) { raw(key, rgJsonString(v)); }
    void boolean(const char *key, bool v)
    {
        raw(key, v ? QStringLiteral("true") : QStringLiteral("false"));
    }
    QString done() { return text + QLatin1Char('}'); }
};

// An integer member: false when present but no whole number within [lo, hi].
bool rgInt(const QJsonObject &o, const char *key, qint64 lo, qint64 hi, qint64 &out)
{
    // An absent key counts as success and leaves out untouched, so the caller's default survives.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // Rejects NaN and infinity, values outside [lo, hi] and fractions. For example, 2.5 or a
    // string "5" fail, while 5.0 gives 5.
    if (!std::isfinite(d) || d < double(lo) || d > double(hi) || d != std::floor(d))
        return false;
    out = static_cast<qint64>(d);
    return true;
}

int rgIntOr(const QJsonObject &o, const char *key, int def)
{
    qint64 v = def;
    // Any failure, or a value outside ±1000000, yields def instead.
    return rgInt(o, key, -1000000, 1000000, v) ? int(v) : def;
}

bool rgStyleDiffers(const QFont &a, const QFont &b)
{
    // Compares only the four style flags. Family and size are compared separately in GetJs.
    return a.bold() != b.bold() || a.italic() != b.italic() || a.underline() != b.underline() ||
           a.strikeOut() != b.strikeOut();
}

} // namespace

// ---- colours ----

QString ReportColorText(TColor c)
{
    const QString named = ColorToString(c);
    // Colours whose names start with "cl" keep their name. Any other colour becomes upper-case
    // "#RRGGBB", for example red 255, green 128, blue 0 gives "#FF8000".
    if (named.startsWith(QLatin1String("cl")))
        return named;
    const TColor rgb = ColorToRGB(c);
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool ReadReportColor(const QString &text, TColor &out)
{
    if (text.startsWith(QLatin1String("cl"), Qt::CaseInsensitive)) {
        TColor c;
        // The "cl" prefix is matched ignoring case, but the colour is accepted only when it
        // converts and its own name again starts with "cl". On any failure, out keeps its old
        // value.
        if (!TryStringToColor(text, c) || !ColorToString(c).startsWith(QLatin1String("cl")))
            return false;
        out = c;
        return true;
    }
    bool ok = false;
    // "$" followed by at least six hex digits is taken as a raw colour value. "#" needs exactly
    // six hex digits, split into red, green and blue as in ReportColorText.
    if (text.size() >= 7 && text.startsWith(QLatin1Char('$'))) {
        const quint32 v = text.mid(1).toUInt(&ok, 16);
        if (ok)
            out = static_cast<TColor>(v);
        return ok;
    }
    if (text.size() == 7 && text.startsWith(QLatin1Char('#'))) {
        const quint32 v = text.mid(1).toUInt(&ok, 16);
        if (ok)
            out = RGBColor(int(v >> 16), int(v >> 8), int(v));
        return ok;
    }
    return false;
}

// ---- blocks ----

int TQelMergeInfoList::IndexOf(int aCol, int aRow) const
{
    // A linear search that returns the first block covering the cell, or -1 when none does.
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].IsRange(aCol, aRow))
            return i;
    return -1;
}

TQelMergeInfo *TQelMergeInfoList::FindMergeInfo(int aCol, int aRow)
{
    const int i = IndexOf(aCol, aRow);
    return i < 0 ? nullptr : &m_items[size_t(i)];
}

const TQelMergeInfo *TQelMergeInfoList::FindMergeInfo(int aCol, int aRow) const
{
    const int i = IndexOf(aCol, aRow);
    return i < 0 ? nullptr : &m_items[size_t(i)];
}

TQelMergeInfo &TQelMergeInfoList::Add(const TQelMergeInfo &info)
{
    // The returned reference points into the vector, so it stays usable only until the next Add.
    m_items.push_back(info);
    return m_items.back();
}

QString TQelMergeInfoList::GetJs() const
{
    QStringList parts;
    for (const TQelMergeInfo &m : m_items) {
        TRgObjectWriter w;
        // R and C are always written, and spans only when positive. Spans count the extra cells,
        // so ColSpan 1 means two columns. "colSpan" with a lower-case c is the key SetLayout reads
        // back.
        w.num("R", m.Row);
        if (m.RowSpan > 0)
            w.num("RowSpan", m.RowSpan);
        w.num("C", m.Col);
        if (m.ColSpan > 0)
            w.num("colSpan", m.ColSpan);
        parts << w.done();
    }
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// ---- cell params ----

TQelCellParam::TQelCellParam(TQelReportGrid *grid, int aCol, int aRow)
    : m_grid(grid), m_col(aCol), m_row(aRow), m_font(grid->font()),
      m_fontColor(grid->FontColor()), m_color(grid->Color())
{
}

void TQelCellParam::DrawText(QPainter &p, const QString &aText, const QRect &aRect,
                             bool isSelected) const
{
    QFont f = m_font;
    // Selection makes a copy of the font bold and leaves m_font unchanged.
    if (isSelected)
        f.setBold(true);
    p.setFont(f);
    p.setPen(ToQColorRGB(m_fontColor));
    int a = Qt::TextSingleLine;
    // Alignment 0 is left and 1 is right, and any other value (2 by default) is centred. The
    // vertical values work the same way: 0 top, 1 bottom, otherwise centred.
    a |= m_alignment == 0 ? Qt::AlignLeft : m_alignment == 1 ? Qt::AlignRight : Qt::AlignHCenter;
    a |= m_vAlignment == 0 ? Qt::AlignTop : m_vAlignment == 1 ? Qt::AlignBottom : Qt::AlignVCenter;
    p.drawText(aRect, a, aText);
}

QString TQelCellParam::GetJs() const
{
    // Only what differs from the grid is written, so a cell that follows the grid's font, colours
    // and centred alignment produces just R and C, plus any texts.
    const QFont gf = m_grid->font();
    TRgObjectWriter w;
    w.num("R", m_row);
    w.num("C", m_col);
    if (m_font.family().compare(gf.family(), Qt::CaseInsensitive) != 0)
        w.str("FontName", m_font.family());
    if (m_font.pointSize() != gf.pointSize())
        w.num("FontSize", m_font.pointSize());
    if (m_fontColor != m_grid->FontColor())
        w.str("FontColor", ReportColorText(m_fontColor));
    // Once any style flag differs from the grid, all four flags are written together.
    if (rgStyleDiffers(m_font, gf)) {
        w.boolean("FontBold", m_font.bold());
        w.boolean("FontItalic", m_font.italic());
        w.boolean("FontUnderline", m_font.underline());
        w.boolean("FontStrikeOut", m_font.strikeOut());
    }
    if (m_color != m_grid->Color())
        w.str("Color", ReportColorText(m_color));
    if (m_alignment != 2)
        w.num("Alignment", m_alignment);
    if (m_vAlignment != 2)
        w.num("VerticalAlignment", m_vAlignment);
    if (!m_fieldName.isEmpty())
        w.str("FieldName", m_fieldName);
    if (!m_value.isEmpty())
        w.str("Value", m_value);
    if (!m_appID.isEmpty())
        w.str("AppID", m_appID);
    if (!m_appParam.isEmpty())
        w.str("AppParam", m_appParam);
    return w.done();
}

void TQelCellParam::SetJs(const QJsonObject &o)
{
    // Each key is applied only when it has the expected JSON type. Otherwise the current value
    // stays, which for a new parameter is the grid's font and colours.
    auto text = [&o](const char *key, QString &target) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isString())
            target = v.toString();
    };
    auto color = [&o](const char *key, TColor &target) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isString())
            ReadReportColor(v.toString(), target); // unreadable: keeps the colour
    };
    auto flag = [&o](const char *key, bool cur) {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isBool() ? v.toBool() : cur;
    };
    QString family = m_font.family();
    text("FontName", family);
    // An empty FontName keeps the current family.
    if (!family.isEmpty())
        m_font.setFamily(family);
    qint64 size = m_font.pointSize();
    // FontSize must be a whole number from 1 to 400, otherwise the size stays.
    if (rgInt(o, "FontSize", 1, 400, size) && size > 0)
        m_font.setPointSize(int(size));
    color("FontColor", m_fontColor);
    m_font.setBold(flag("FontBold", m_font.bold()));
    m_font.setItalic(flag("FontItalic", m_font.italic()));
    m_font.setUnderline(flag("FontUnderline", m_font.underline()));
    m_font.setStrikeOut(flag("FontStrikeOut", m_font.strikeOut()));
    color("Color", m_color);
    qint64 a = m_alignment;
    // Alignment values outside 0..2 leave the current alignment in place, and the same applies to
    // the vertical alignment below.
    if (rgInt(o, "Alignment", 0, 2, a))
        m_alignment = int(a);
    a = m_vAlignment;
    if (rgInt(o, "VerticalAlignment", 0, 2, a))
        m_vAlignment = int(a);
    text("FieldName", m_fieldName);
    text("Value", m_value);
    text("AppID", m_appID);
    text("AppParam", m_appParam);
}

// ---- the grid ----

TQelReportGrid::TQelReportGrid(QWidget *parent) : TStringGrid(parent)
{
    // The grid starts with two rows. The font at construction becomes the font of fixed cells, and
    // the viewport's cursor shape is kept to restore after the hand cursor.
    setRowCount(2);
    m_fixedFont = font();
    m_oldCursor = viewport()->cursor().shape();
    viewport()->setMouseTracking(true);
}

TQelReportGrid::~TQelReportGrid() = default;

TQelCellParam *TQelReportGrid::GetCellParam(int aCol, int aRow, bool isCreate)
{
    // Out-of-range cells give null even when isCreate is set.
    if (aCol < 0 || aRow < 0 || aCol >= ColCount() || aRow >= RowCount())
        return nullptr;
    // A cell inside a block maps to the block's top-left cell, so every cell of a block shares one
    // parameter.
    if (const TQelMergeInfo *m = m_mergeInfos.FindMergeInfo(aCol, aRow)) {
        aCol = m->Col;
        aRow = m->Row;
    }
    for (const auto &p : m_params)
        if (p->Col() == aCol && p->Row() == aRow)
            return p.get();
    if (!isCreate)
        return nullptr;
    // A new parameter starts with the grid's current font and colours.
    m_params.push_back(std::make_unique<TQelCellParam>(this, aCol, aRow));
    return m_params.back().get();
}

void TQelReportGrid::UpdateFieldValues(const TStringList *aValueList)
{
    // A null list keeps the current values but still rewrites the parameter cells.
    if (aValueList)
        m_valueList.Assign(*aValueList);
    SetCellsByParam();
}

void TQelReportGrid::ClearValues()
{
    m_valueList.Clear();
    SetCellsByParam();
}

void TQelReportGrid::Clear()
{
    m_mergeInfos.Clear();
    m_params.clear();
    m_valueList.Clear();
    // Clear leaves a 1×1 grid with an empty cell and no blocks, parameters or values.
    setColCount(1);
    setRowCount(1);
    setCells(0, 0, QString());
    Invalidate();
}

void TQelReportGrid::UpdateData(TADOQuery &ds, bool isKeyValue)
{
    // UpdateData only appends to m_valueList and does not refresh cells, so callers use
    // ClearValues first to start over and UpdateFieldValues(nullptr) afterwards to show the
    // values.
    ds.First();
    if (ds.Eof())
        return;
    const int n = ds.FieldCount();
    // Without key-value mode, only the first record is used, each field becoming "name=value".
    if (!isKeyValue) {
        for (int i = 0; i < n; ++i)
            m_valueList.Add(ds.Fields(i)->FieldName() + QLatin1Char('=') +
                            ds.Fields(i)->AsString());
        return;
    }
    // In key-value mode every record adds "first field=second field", and a result with fewer than
    // two fields adds nothing.
    if (n < 2)
        return;
    for (; !ds.Eof(); ds.Next())
        m_valueList.Add(ds.Fields(0)->AsString() + QLatin1Char('=') + ds.Fields(1)->AsString());
}

void TQelReportGrid::SetCellsByParam()
{
    for (const auto &p : m_params) {
        QString text;
        if (!p->FieldName().isEmpty())
            text = m_valueList.Values(p->FieldName());
        // An empty lookup result falls back to the fixed value. For example, FieldName "qty" with
        // the entry "qty=" shows the parameter's Value.
        if (text.isEmpty())
            text = p->Value();
        int c = p->Col(), r = p->Row();
        // A parameter placed inside a block writes to the block's top-left cell. When several do,
        // the last in the list wins.
        if (const TQelMergeInfo *m = m_mergeInfos.FindMergeInfo(c, r)) {
            c = m->Col;
            r = m->Row;
        }
        // Parameters left beyond a shrunken grid are skipped.
        if (c < ColCount() && r < RowCount())
            setCells(c, r, text);
    }
    Invalidate();
}

void TQelReportGrid::MergeCells(int aCol, int aRow, int aColSpan, int aRowSpan)
{
    // A 1×1 request changes nothing.
    if (aColSpan < 2 && aRowSpan < 2)
        return;
    // A block already covering the start cell is reshaped in place, and other overlapping blocks
    // are left alone. For example, a selection 3 columns wide and 1 row high stores ColSpan 2 and
    // RowSpan 0.
    TQelMergeInfo *m = m_mergeInfos.FindMergeInfo(aCol, aRow);
    if (!m)
        m = &m_mergeInfos.Add(TQelMergeInfo{});
    m->Col = aCol;
    m->Row = aRow;
    m->ColSpan = std::max(0, aColSpan - 1);
    m->RowSpan = std::max(0, aRowSpan - 1);
    Invalidate();
}

void TQelReportGrid::MergeSelectCell()
{
    const TGridRect s = Selection();
    MergeCells(s.Left, s.Top, s.Right - s.Left + 1, s.Bottom - s.Top + 1);
    Invalidate();
}

void TQelReportGrid::SplitCells(int aCol, int aRow)
{
    // The loop runs backwards so Delete does not skip entries, removing every block that covers
    // the cell.
    for (int i = m_mergeInfos.Count() - 1; i >= 0; --i)
        if (m_mergeInfos[i].IsRange(aCol, aRow))
            m_mergeInfos.Delete(i);
    Invalidate();
}

void TQelReportGrid::SplitSelectCell()
{
    const TGridRect s = Selection();
    for (int r = s.Top; r <= s.Bottom; ++r)
        for (int c = s.Left; c <= s.Right; ++c)
            SplitCells(c, r);
}

void TQelReportGrid::SplitAllCells()
{
    m_mergeInfos.Clear();
    Invalidate();
}

QString TQelReportGrid::asJsStr() const
{
    TRgObjectWriter w;
    // Keys come in a fixed order (sizes, MergeCells, Cells). Cell text is not written, only the
    // parameters that produce it.
    w.num("ColCount", ColCount());
    w.num("RowCount", RowCount());
    w.num("DefaultColWidth", DefaultColWidth());
    w.num("DefaultRowHeight", DefaultRowHeight());
    w.raw("MergeCells", m_mergeInfos.GetJs());
    QStringList cells;
    for (const auto &p : m_params)
        cells << p->GetJs();
    w.raw("Cells", QLatin1Char('[') + cells.join(QLatin1Char(',')) + QLatin1Char(']'));
    return w.done();
}

bool TQelReportGrid::SetLayout(const QString &text, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &pe);
    // Unparsable text, or an array instead of an object, fails before anything changes.
    if (!doc.isObject())
        return fail(QStringLiteral("layout is no JSON object"));
    const QJsonObject o = doc.object();
    // Every size is checked before anything changes.
    qint64 cols = 0, rows = 0, colWidth = 0, rowHeight = 0;
    // An absent size reads as 0, which means keeping the current one. Negative or fractional sizes
    // fail with the same message.
    if (!rgInt(o, "ColCount", 0, MaxColCount, cols))
        return fail(QStringLiteral("ColCount above %1").arg(MaxColCount));
    if (!rgInt(o, "RowCount", 0, MaxRowCount, rows))
        return fail(QStringLiteral("RowCount above %1").arg(MaxRowCount));
    if (!rgInt(o, "DefaultColWidth", 0, MaxCellSize, colWidth) ||
        !rgInt(o, "DefaultRowHeight", 0, MaxCellSize, rowHeight))
        return fail(QStringLiteral("cell size above %1").arg(MaxCellSize));
    // Blocks and cells below are checked against the new size.
    const int colCount = cols ? int(cols) : ColCount();
    const int rowCount = rows ? int(rows) : RowCount();

    const QJsonValue merge = o.value(QLatin1String("MergeCells"));
    // Too many blocks fail here, still before any change.
    if (merge.isArray() && merge.toArray().size() > MaxMergeBlocks)
        return fail(QStringLiteral("more than %1 merged blocks").arg(MaxMergeBlocks));

    if (cols)
        setColCount(colCount);
    if (rows)
        setRowCount(rowCount);
    if (colWidth)
        setDefaultColWidth(int(colWidth));
    if (rowHeight)
        setDefaultRowHeight(int(rowHeight));

    // A MergeCells array replaces all blocks, and without one the current blocks stay. Cells works
    // the same way below.
    if (merge.isArray()) {
        m_mergeInfos.Clear();
        for (const QJsonValue &v : merge.toArray()) {
            const QJsonObject b = v.toObject();
            TQelMergeInfo m;
            m.Row = rgIntOr(b, "R", -1);
            m.Col = rgIntOr(b, "C", -1);
            m.RowSpan = rgIntOr(b, "RowSpan", 0);
            m.ColSpan = rgIntOr(b, "colSpan", 0);
            // A block with both spans 0 is a single cell and is dropped.
            if (m.RowSpan == 0 && m.ColSpan == 0)
                continue;
            // Blocks must lie inside the grid.
            if (m.Row < 0 || m.Col < 0 || m.RowSpan < 0 || m.ColSpan < 0 ||
                m.Row + m.RowSpan >= rowCount || m.Col + m.ColSpan >= colCount)
                continue;
            // For example, R 3 with RowSpan 2 needs at least 6 rows.
            m_mergeInfos.Add(m);
        }
    }
    const QJsonValue cellArray = o.value(QLatin1String("Cells"));
    if (cellArray.isArray()) {
        // Cells that no longer have a parameter keep their current text, because SetCellsByParam
        // writes only parameter cells.
        m_params.clear();
        for (const QJsonValue &v : cellArray.toArray()) {
            const QJsonObject c = v.toObject();
            const int r = rgIntOr(c, "R", -1), col = rgIntOr(c, "C", -1);
            // Duplicate entries for one cell are all kept, and GetCellParam returns the first of
            // them.
            if (r < 0 || col < 0 || r >= rowCount || col >= colCount)
                continue;
            auto p = std::make_unique<TQelCellParam>(this, col, r);
            p->SetJs(c);
            m_params.push_back(std::move(p));
        }
    }
    SetCellsByParam();
    return true;
}

namespace
{
// The cells of one axis that can show: the fixed ones and the scrolled ones from the first
// shown up to the one the viewport cuts (two ranges, first..last, empty when last < first).
struct TRgShownSpans {
    int fixedLast = -1;
    int first = 0, last = -1;
    // The parts of [from, to] that can show.
    void clip(int from, int to, int out[2][2]) const
    {
        // For example, with fixedLast 0, first 5 and last 12, the range 3..8 gives an empty fixed
        // part [3,0] and a scrolled part [5,8].
        out[0][0] = from;
        out[0][1] = std::min(to, fixedLast);
        out[1][0] = std::max(from, first);
        out[1][1] = std::min(to, last);
    }
};
} // namespace

QRect TQelReportGrid::BlockRect(const TQelMergeInfo &m) const
{
    // Only cells that show can bound the rectangle: search from each end for one, and only
    // among the rows and columns the viewport can show, so a block far off screen costs
    // nothing however large it is.
    const int c1 = std::min(m.Col + m.ColSpan, ColCount() - 1);
    const int r1 = std::min(m.Row + m.RowSpan, RowCount() - 1);
    // The last index adds the full visible count, so the column or row the viewport cuts off is
    // included too.
    const TRgShownSpans colsShown{FixedCols() - 1, LeftCol(),
                                  std::min(ColCount() - 1, LeftCol() + VisibleColCount())};
    const TRgShownSpans rowsShown{FixedRows() - 1, TopRow(),
                                  std::min(RowCount() - 1, TopRow() + VisibleRowCount())};
    int cols[2][2], rows[2][2];
    colsShown.clip(m.Col, c1, cols);
    rowsShown.clip(m.Row, r1, rows);
    // When neither part of either axis is left, the block cannot show.
    if ((cols[0][1] < cols[0][0] && cols[1][1] < cols[1][0]) ||
        (rows[0][1] < rows[0][0] && rows[1][1] < rows[1][0]))
        return {};
    auto shown = [this](int c, int r) { return !CellRect(c, r).isEmpty(); };
    auto firstShown = [](const int spans[2][2], auto probe) {
        for (int s = 0; s < 2; ++s)
            for (int i = spans[s][0]; i <= spans[s][1]; ++i)
                if (probe(i))
                    return i;
        return -1;
    };
    auto lastShown = [](const int spans[2][2], auto probe) {
        for (int s = 1; s >= 0; --s)
            for (int i = spans[s][1]; i >= spans[s][0]; --i)
                if (probe(i))
                    return i;
        return -1;
    };
    // Probing a column needs a row that shows, and the other way round.
    for (int s = 0; s < 2; ++s) {
        // The first row that has a shown column decides. fc and lc are its first and last shown
        // columns, and the rows are then probed at column fc. The result spans from the top-left
        // shown cell to the bottom-right one.
        for (int r = rows[s][0]; r <= rows[s][1]; ++r) {
            const int fc = firstShown(cols, [&](int c) { return shown(c, r); });
            if (fc < 0)
                continue;
            const int lc = lastShown(cols, [&](int c) { return shown(c, r); });
            const int fr = firstShown(rows, [&](int rr) { return shown(fc, rr); });
            const int lr = lastShown(rows, [&](int rr) { return shown(fc, rr); });
            // The lines inside the block belong to it; its outer lines stay.
            return CellRect(fc, fr).united(CellRect(lc, lr));
        }
    }
    return {};
}

bool TQelReportGrid::SelectCell(int col, int row)
{
    // The whole grid is repainted, because the old or new cell may belong to a block of any size.
    Invalidate(); // the old and the new cell, blocks included
    return TStringGrid::SelectCell(col, row);
}

bool TQelReportGrid::blockMeetsView(const TQelMergeInfo &m) const
{
    // A block meets the view when it reaches into the fixed part or overlaps the scrolled range.
    // This is a coarse test, and BlockRect finds the exact area later.
    auto meets = [](int from, int to, int fixedLast, int first, int last) {
        return (from <= fixedLast) || (to >= first && from <= last);
    };
    return meets(m.Col, m.Col + m.ColSpan, FixedCols() - 1, LeftCol(),
                 LeftCol() + VisibleColCount()) &&
           meets(m.Row, m.Row + m.RowSpan, FixedRows() - 1, TopRow(), TopRow() + VisibleRowCount());
}

void TQelReportGrid::DrawCell(int col, int row, const QRect &rect, TGridDrawState state)
{
    // Cells of a block draw nothing of their own: the block is drawn once per pass. While
    // painting, only the blocks in view can hold a cell being drawn.
    if (m_painting) {
        // m_blocksInView was filled at the start of paintEvent, before the base pass.
        for (int i : m_blocksInView)
            if (m_mergeInfos[i].IsRange(col, row))
                return;
    } else if (m_mergeInfos.IsMergeCell(col, row)) {
        return;
    }
    drawContent(*Canvas(), col, row, rect, state, false);
}

void TQelReportGrid::drawContent(QPainter &p, int col, int row, const QRect &rect,
                                 TGridDrawState state, bool inBlock)
{
    Q_UNUSED(inBlock);
    const TQelCellParam *param = GetCellParam(col, row, false);
    const QString text = Cells(col, row);
    // The background is the parameter's colour or the grid's colour. Fixed cells use FixedColor.
    // Selected cells get bold text when m_activeType is nonzero, and the m_activeColor background
    // when it is 0.
    TColor bg = param ? param->Color() : Color();
    bool bold = false;
    const bool fixed = state & gdFixed;
    if (fixed)
        bg = FixedColor();
    else if (state & gdSelected) {
        if (m_activeType != 0)
            bold = true;
        else
            bg = m_activeColor;
    }
    p.fillRect(rect, ToQColorRGB(bg));
    // Text is inset on every side by the grid line width plus one.
    const int shrink = GridLineWidth() + 1;
    const QRect inner = rect.adjusted(shrink, shrink, -shrink, -shrink);
    if (param) {
        if (fixed) {
            // Fixed cells draw through a copy carrying the fixed font, so the parameter keeps its
            // own font.
            TQelCellParam fixedParam = *param;
            fixedParam.setFont(m_fixedFont);
            fixedParam.DrawText(p, text, inner, bold);
        } else {
            param->DrawText(p, text, inner, bold);
        }
        return;
    }
    // Cells without a parameter draw right- and bottom-aligned, fixed ones in gray.
    QFont f = fixed ? m_fixedFont : font();
    f.setBold(f.bold() || bold);
    p.setFont(f);
    p.setPen(fixed ? QColor(Qt::gray) : ToQColorRGB(m_fontColor));
    p.drawText(inner, int(Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine), text);
}

void TQelReportGrid::paintEvent(QPaintEvent *e)
{
    // The list is rebuilt every pass, since scrolling changes which blocks meet the view.
    m_blocksInView.clear();
    for (int i = 0; i < m_mergeInfos.Count(); ++i)
        if (blockMeetsView(m_mergeInfos[i]))
            m_blocksInView.push_back(i);
    // While set, DrawCell checks only the blocks in view.
    m_painting = true;
    TStringGrid::paintEvent(e);
    m_painting = false;
    QPainter p(viewport());
    p.setFont(font());
    const TGridRect sel = Selection();
    for (int i : m_blocksInView) {
        TQelMergeInfo &m = m_mergeInfos[i];
        // A block is drawn at most once per pass, since PaintId is compared with the pass counter
        // raised at the end. Skipped blocks keep their old PaintId.
        if (m.PaintId == m_paintId)
            continue;
        const QRect r = BlockRect(m);
        if (r.isEmpty() || !r.intersects(e->rect()))
            continue;
        m.PaintId = m_paintId;
        TGridDrawState state = 0;
        // A block starting in a fixed row or column is drawn as fixed. Otherwise it is drawn as
        // selected when the selection's top-left cell lies inside it.
        if (m.Col < FixedCols() || m.Row < FixedRows())
            state |= gdFixed;
        else if (m.IsRange(sel.Left, sel.Top))
            state |= gdSelected;
        p.save();
        // Clipping keeps the block's text inside its rectangle.
        p.setClipRect(r);
        drawContent(p, m.Col, m.Row, r, state, true);
        p.restore();
    }
    ++m_paintId;
}

void TQelReportGrid::mouseMoveEvent(QMouseEvent *e)
{
    TStringGrid::mouseMoveEvent(e);
    int c = -1, r = -1;
    const QPoint pos = e->position().toPoint();
    // Any cell of a block with an AppID shows the hand, since GetCellParam maps it to the block's
    // parameter.
    const TQelCellParam *p =
        MouseToCell(pos.x(), pos.y(), c, r) ? GetCellParam(c, r, false) : nullptr;
    viewport()->setCursor(p && !p->AppID().isEmpty() ? Qt::PointingHandCursor : m_oldCursor);
}

void TQelReportGrid::mouseReleaseEvent(QMouseEvent *e)
{
    TStringGrid::mouseReleaseEvent(e);
    int c = -1, r = -1;
    const QPoint pos = e->position().toPoint();
    if (!MouseToCell(pos.x(), pos.y(), c, r))
        return;
    const TQelCellParam *p = GetCellParam(c, r, false);
    // The handler receives the clicked cell, not the block's top-left, together with the AppID.
    // Nothing happens when no handler is set.
    if (p && !p->AppID().isEmpty() && OnAppClick)
        OnAppClick(this, c, r, p->AppID());
}

} // namespace qel::startup
