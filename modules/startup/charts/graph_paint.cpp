// Rendering the graph panel's page: background, areas, grid lines, series, markers and
// legends, the filled band, and the ways out (painting elsewhere, printing, PNG export).
// Pens follow the platform the configurations were designed on: a width-1 line leaves out
// its last pixel, wider pens are solid with round ends, and dashed styles use its pixel
// patterns.

#include "controls/skin/skin_data.h"
#include "core/ui/canvas_draw.h"
#include "core/ui/picture_draw.h"
#include "modules/startup/charts/graph_image.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{

// Pen widths and font sizes a configuration may ask for are held to these.
constexpr int kMaxGraphPenWidth = 64;
// Font pixel sizes are clamped to this in AreaFont, and the doubled check-mark fonts in
// DrawAreaText and DrawPointGroup are capped at it too.
constexpr int kMaxGraphFontPixels = 500;
// Lines one grid record may draw, and the grid-line work of one redraw: a step counts one,
// a line drawn kGridLineCost (a line across the area costs that many steps).
constexpr int kMaxLinesPerGrid = 20000;
// RenderPage and DrawGridNow reset FGridBudget to this before grid lines are drawn. A line of pen
// width 3 then costs 3 * 40 = 120 units, and each loop step costs one more.
constexpr qint64 kMaxGridLinesPerRedraw = 2000000;
constexpr qint64 kGridLineCost = 40;
// Data-area work of one redraw, in units of about a microsecond of drawing on the development
// machine: an area counts 5, one more per 1,000 pixels of its width and height times its pen
// width (its borders) and per 10,000 of its pixels (its fill; a hatched selection fifty times
// that), a character of its text one and more by the square of its pixel size (glyphs over
// 64 pixels are filled as outlines each time, tiny ones looked up the slow way). The bound keeps a
// redraw within about 60 ms whatever a file asks for; a page of 2,000 cells of 20 characters fits.
constexpr qint64 kMaxAreaWorkPerRedraw = 60000;
// A page on paper or in a file is drawn once, when the user asks for it: whole, within a
// bound forty times larger (a few seconds); a page past it is not printed at all rather than
// printed in part.
constexpr qint64 kMaxAreaWorkPerPrint = 40 * kMaxAreaWorkPerRedraw;

// This text is shown in the on-page label by ShowCutShort. DrawArea also writes it to the log the
// first time a redraw runs out of area budget.
const QString kAreasCutShort = QStringLiteral("图形页的数据区域过多，超出的部分未绘制");
const QString kTooManyToPrint =
    QStringLiteral("the page has more data areas than a printout may draw");

// r: the part of the area on the page (drawing outside it costs little).
qint64 AreaWork(const QRect &r, int penWidth, bool hatched)
{
    // Pixels are counted in 64 bits so a page-sized rectangle cannot overflow. For example, a 200
    // x 100 area with pen width 2 costs 5 + 600 / 1000 + 20000 / 10000 = 7, or 5 + 0 + 100 = 105
    // when hatched.
    const qint64 pixels = qint64(r.width()) * r.height();
    const qint64 pen = std::clamp(penWidth, 1, kMaxGraphPenWidth);
    return 5 + (qint64(r.width()) + r.height()) * pen / 1000 + pixels / (hatched ? 200 : 10000);
}

qint64 TextWork(const QString &text, int pixels)
{
    const qint64 square = qint64(pixels) * pixels;
    // Example: 20 characters at 16 pixels cost 20 * (1 + 256 / 1000) = 20. At 100 pixels each
    // character costs 20 + 10000 / 250 = 60. Any size under 6 pixels costs a flat 17.
    const qint64 perChar = pixels < 6     ? 17
                           : pixels <= 64 ? 1 + square / 1000
                                          : 20 + square / 250; // no glyph cache: drawn as paths
    return text.size() * perChar;
}

// Printing renders at most this resolution (the page bitmap is printer-sized).
constexpr int kMaxPrintDpi = 300;

// Widths 0 and 1 both give the one-pixel styled pen. psClear returns an empty pen whatever the
// width. Every other width is clamped to 64 and drawn solid.
QPen GraphPen(TColor color, int width, quint8 style)
{
    const int w = std::clamp(width, 0, kMaxGraphPenWidth);
    QPen pen(ToQColorRGB(color));
    if (style == psClear)
        return QPen(Qt::NoPen);
    if (w > 1) {
        // Wide pens draw solid whatever their style.
        pen.setWidth(w);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }
    pen.setWidth(1);
    pen.setCapStyle(Qt::FlatCap); // leaves the end point out
    switch (style) {
    case psDash:
        // Dash lengths in Qt count in pen widths, and the width here is 1, so these numbers are
        // pixels.
        pen.setDashPattern({18, 6});
        break;
    case psDot:
        pen.setDashPattern({3, 3});
        break;
    case psDashDot:
        pen.setDashPattern({9, 6, 3, 6});
        break;
    case psDashDotDot:
        pen.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
    case psAlternate:
        pen.setDashPattern({1, 1});
        break;
    default:
        break;
    }
    return pen;
}

// Every straight line in this file is drawn through this one helper.
void LineTo(QPainter &canvas, int x1, int y1, int x2, int y2)
{
    canvas.drawLine(x1, y1, x2, y2);
}

QRect ToQRect(const TRectL &r)
{
    // TRectL's Right and Bottom lie one past the last pixel. QRect's corners are inclusive, so a
    // TRectL from 10 to 20 becomes a QRect 10 pixels wide.
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

bool Inside(const TRectL &r, const QPoint &p)
{
    // Both edges are inclusive, so a point on Right or Bottom, one past the QRect, still counts as
    // inside.
    return r.Left <= p.x() && p.x() <= r.Right && r.Top <= p.y() && p.y() <= r.Bottom;
}

QString GraphKey(const QString &name)
{
    // Trimming and case folding let " Temp" and "temp" share one series and one cached group.
    return name.trimmed().toCaseFolded();
}

int HalfToEven(double v)
{
    return int(std::nearbyint(v)); // the default rounding mode rounds halves to even
}

void PrepareCanvas(QPainter &canvas)
{
    // Aliased drawing keeps shapes on whole pixels. DrawShapeMark relies on this to copy a marker
    // drawn once.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setRenderHint(QPainter::TextAntialiasing, false);
}

} // namespace

// Series() builds this lazily, and RenderPage drops it at the end of each redraw. The lookups it
// caches therefore last for one redraw only.
struct TGraphImage::SeriesIndex {
    struct Entry {
        double x;
        size_t index;
        PGraphValue value;
    };
    // Holds one key for every value, errors included, so index i here matches FGraphValueList[i].
    std::vector<QString> keys; // each value's group key, in list order
    // Each key maps to its non-error values with a real x, sorted by x and then by list position.
    QHash<QString, std::vector<Entry>> series;
    QHash<QString, PGraphGroup> groups;
    // Null results are stored as well, so a group with no area is looked up only once.
    QHash<const TGraphGroup *, PSelectArea> areas;
    QHash<QString, PGraphPoint> points; // by the name as written

    // The last entry with x below xValue (the later one among equal x), or with x equal.
    PGraphValue last(const QString &key, double xValue) const
    {
        // lower_bound stops at the first x not below xValue, and the entry before it is returned.
        // For x values 1 (list index 0), 1 (index 3), 2 with xValue 2, the result is index 3. A
        // NaN or unknown key returns null.
        const auto it = series.constFind(key);
        if (it == series.constEnd() || std::isnan(xValue))
            return nullptr;
        const auto at = std::lower_bound(it->begin(), it->end(), xValue,
                                         [](const Entry &e, double x) { return e.x < x; });
        return at == it->begin() ? nullptr : std::prev(at)->value;
    }
    PGraphValue normal(const QString &key, double xValue) const
    {
        const auto it = series.constFind(key);
        if (it == series.constEnd() || std::isnan(xValue))
            return nullptr;
        // upper_bound passes every entry with x up to xValue. The entry before it is returned only
        // if its x equals xValue. For x values 1, 2, 2 (index 5), 3 with xValue 2, the result is
        // index 5.
        const auto at = std::upper_bound(it->begin(), it->end(), xValue,
                                         [](double x, const Entry &e) { return x < e.x; });
        return at == it->begin() || std::prev(at)->x != xValue ? nullptr : std::prev(at)->value;
    }
};

TGraphImage::SeriesIndex &TGraphImage::Series()
{
    // The index is built once per redraw from FGraphValueList as it stands at that moment.
    if (FSeries)
        return *FSeries;
    FSeries = std::make_unique<SeriesIndex>();
    SeriesIndex &s = *FSeries;
    s.keys.reserve(FGraphValueList.size());
    for (size_t i = 0; i < FGraphValueList.size(); ++i) {
        const PGraphValue v = FGraphValueList[i].get();
        s.keys.push_back(GraphKey(v->GroupName));
        if (!v->isError && !std::isnan(v->xValue))
            s.series[s.keys.back()].push_back({v->xValue, i, v});
    }
    for (auto &entries : s.series)
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
            return a.x < b.x || (a.x == b.x && a.index < b.index);
        });
    return s;
}

// ---- Redraw ------------------------------------------------------------------------------

void TGraphImage::RenderPage()
{
    // Nothing is painted until the image has been initialised. The after-draw callback below still
    // runs either way.
    if (FInitImage) {
        QImage &bmp = FImage->Bitmap();
        if (!FBmpFileName.isEmpty()) {
            // The host names the background: as given, else inside BmpPath.
            QString file = FBmpFileName;
            if (!QFileInfo(file).isFile())
                file = FBmpPath.isEmpty() ? QString()
                                          : qel::path::ResolveUnder(FBmpPath, FBmpFileName);
            QImage background;
            // A missing or unreadable file leaves the bitmap as it was.
            if (!file.isEmpty() && background.load(file, "BMP")) {
                bmp = background.convertToFormat(QImage::Format_RGB32);
                // 3780 dots per metre is about 96 dots per inch, the resolution AreaFont designs
                // for.
                bmp.setDotsPerMeterX(3780);
                bmp.setDotsPerMeterY(3780);
            }
        } else if (!bmp.isNull()) {
            bmp.fill(Qt::white);
        }
        if (!bmp.isNull()) {
            QPainter canvas(&bmp);
            PrepareCanvas(canvas);
            // Budgets are reset here so each redraw, or each printout, gets its full allowance.
            FGridBudget = kMaxGridLinesPerRedraw;
            FAreaBudget = FPrinting ? kMaxAreaWorkPerPrint : kMaxAreaWorkPerRedraw;
            FAreasCut = false;
            for (size_t i = 0; i < FQelAreaList.size(); ++i) {
                const TSelectArea &area = *FQelAreaList[i];
                if (area.PageNo != FCurrentPage)
                    continue;
                const auto sel =
                    std::find(FQelSelectAreaList.begin(), FQelSelectAreaList.end(), &area);
                const bool selected = sel != FQelSelectAreaList.end();
                // An area is selected when it is in FQelSelectAreaList. It is drawn as first when
                // it is the head of that list, which gets a darker hatch in design mode.
                DrawArea(canvas, area, selected, selected && sel == FQelSelectAreaList.begin());
            }
            // While printing, a cut is collected in FPrintCut for Print and ExportTo. On screen,
            // the label is shown or hidden instead.
            if (FPrinting)
                FPrintCut = FPrintCut || FAreasCut;
            else
                ShowCutShort(FAreasCut);
        }
        // Dropping the index makes the next redraw rebuild it, so a changed value list is picked
        // up.
        FSeries.reset();
        FImage->update();
    }
    if (OnQelAfterDrawGraph)
        OnQelAfterDrawGraph(this);
}

// The label is created once and parented to this widget. After that it is only raised, shown or
// hidden.
void TGraphImage::ShowCutShort(bool cut)
{
    if (!cut) {
        if (FCutShortLabel)
            FCutShortLabel->hide();
        return;
    }
    if (!FCutShortLabel) {
        FCutShortLabel = new QLabel(kAreasCutShort, this);
        FCutShortLabel->setObjectName(QStringLiteral("CutShortLabel"));
        FCutShortLabel->setAutoFillBackground(true);
        QPalette palette = FCutShortLabel->palette();
        palette.setColor(QPalette::Window, QColor(255, 255, 225));
        palette.setColor(QPalette::WindowText, Qt::red);
        FCutShortLabel->setPalette(palette);
        FCutShortLabel->adjustSize();
        FCutShortLabel->move(4, 4);
    }
    FCutShortLabel->raise();
    FCutShortLabel->show();
}

QFont TGraphImage::AreaFont(const TSelectArea &area) const
{
    QFont font(area.FontName);
    // Points at 96 dots per inch, as the pages were designed.
    const int pixels = RoundHalfUp(double(ScaleLine(area.FontSize)) * 96 / 72);
    font.setPixelSize(std::clamp(pixels, 1, kMaxGraphFontPixels));
    font.setBold(area.FontStyles & fsBold);
    font.setItalic(area.FontStyles & fsItalic);
    font.setUnderline(area.FontStyles & fsUnderline);
    font.setStrikeOut(area.FontStyles & fsStrikeOut);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void TGraphImage::DrawArea(QPainter &canvas, const TSelectArea &area, bool selected, bool first)
{
    // Areas not meant for print are skipped before any budget is charged.
    if (FPrinting && !area.isPrintArea)
        return;
    const TRectL dr = ScaleRectL(area.rRect);
    const QRect r = ToQRect(dr);
    // Graph and legend areas are not charged against the area budget. Only plain areas can be cut.
    if (area.SelectType != stGraph && area.SelectType != stPoint) {
        if (FAreaBudget <= 0) {
            FAreasCut = true;
            // std::exchange sets the flag as it reads it, so only the first cut writes to the log.
            if (!FPrinting && !std::exchange(FAreaBudgetLogged, true))
                qInfo().noquote() << kAreasCutShort + QStringLiteral("：") << FQelAreaList.size();
            return;
        }
        // The charge uses only the part of the area on the bitmap. Pen width 0 stands for no
        // borders. Hatched cost applies to the selected fill drawn in design mode.
        FAreaBudget -= AreaWork(r.intersected(FImage->Bitmap().rect()),
                                area.LineShow ? area.PenWidth : 0, selected && FDesignMode);
    }
    canvas.setFont(AreaFont(area));
    if (FSolidDraw)
        canvas.fillRect(r, Qt::white);
    canvas.setBrush(Qt::NoBrush);
    // The callback gets a copy, so it can change how the area is drawn without touching the stored
    // area.
    TSelectArea a = area;
    if (OnQelDrawArea)
        OnQelDrawArea(this, a, selected, canvas);

    if (FDesignMode) {
        const TColor kind = a.SelectType == stGraph   ? clAqua
                            : a.SelectType == stPoint ? clRed
                                                      : clLime;
        canvas.setPen(GraphPen(kind, 1, psSolid));
        canvas.setBrush(selected ? QBrush(ToQColor(first ? clGreen : clLime), Qt::DiagCrossPattern)
                                 : QBrush(Qt::NoBrush));
        // A width and height one less than the scaled rectangle make the aliased outline cover
        // exactly its pixels.
        canvas.drawRect(QRect(dr.Left, dr.Top, dr.Width() - 1, dr.Height() - 1));
        canvas.setBrush(Qt::NoBrush);
    }
    // Borders come from the copy, so a callback can turn them off or restyle them.
    if (a.LineShow)
        DrawAreaBorders(canvas, a, r);
    switch (a.SelectType) {
    case stGraph:
        DrawGraphArea(canvas, a);
        break;
    case stPoint:
        DrawPointGroup(canvas, a);
        break;
    default:
        // In design mode the area shows its value, or its name when the value is empty, so empty
        // areas stay visible.
        if (FDesignMode) {
            DrawAreaText(canvas, a, r, a.sValue.isEmpty() ? a.sName : a.sValue);
        } else if (a.DrawType == dtText) {
            DrawAreaText(canvas, a, r, a.sValue);
        } else if (!QFileInfo(a.sValue).suffix().isEmpty()) {
            // A name with an extension is a bitmap file, stretched.
            QImage picture;
            const QString file = ConfigPicturePath(a.sValue);
            if (!file.isEmpty() && picture.load(file, "BMP"))
                StretchDrawDIB(canvas, r, picture);
        } else if (!a.sValue.isEmpty()) {
            // Any other non-empty value names a skin picture.
            DrawSkinPicture(FSkinData, a.sValue, canvas, r, clWhite, 0, FBmpPath);
        }
        break;
    }
}

void TGraphImage::DrawAreaBorders(QPainter &canvas, const TSelectArea &a, const QRect &r)
{
    // right and bottom are one past the QRect, that is the TRectL's Right and Bottom. The right
    // and bottom borders therefore lie just outside the area's pixels.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(),
              bottom = r.top() + r.height();
    const auto side = [&](bool on, quint8 style, int x1, int y1, int x2, int y2) {
        if (!on)
            return;
        // The pen is set for each side because each side has its own style.
        canvas.setPen(GraphPen(a.PenColor, a.PenWidth, style));
        LineTo(canvas, x1, y1, x2, y2);
    };
    side(a.Line_Top, a.Top_Style, left, top, right, top);
    side(a.Line_Bottom, a.Bottom_Style, left, bottom, right, bottom);
    side(a.Line_Left, a.Left_Style, left, top, left, bottom);
    side(a.Line_Right, a.Right_Style, right, top, right, bottom);
}

void TGraphImage::DrawAreaText(QPainter &canvas, const TSelectArea &a, QRect r, const QString &text)
{
    // Text is charged here after DrawArea's check, so the budget can go below zero, which stops
    // the areas that come after.
    FAreaBudget -= TextWork(text, canvas.font().pixelSize());
    canvas.setPen(ToQColorRGB(a.FontColor));
    const QFontMetrics fm(canvas.font());
    if (a.TextDirection == tdVert) {
        // Splitting into UCS-4 keeps a surrogate pair as one stacked character.
        const QList<uint> chars = text.toUcs4();
        const int sum = fm.height() * int(chars.size());
        // When the column is taller than the area, centring starts above the top, and the clip
        // below cuts off both ends.
        int y = a.VCenter ? r.top() + (r.height() - sum) / 2 : r.top();
        canvas.save();
        canvas.setClipRect(r);
        for (uint c : chars) {
            const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
            const int x =
                a.Center ? r.left() + (r.width() - fm.horizontalAdvance(ch)) / 2 : r.left();
            canvas.drawText(QPoint(x, y + fm.ascent()), ch);
            y += fm.height();
        }
        canvas.restore();
        return;
    }
    const int flags = (a.WordBreak ? Qt::TextWordWrap : Qt::TextSingleLine) |
                      (a.Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    // Vertical centring measures the laid-out height and then moves and shrinks the rectangle. The
    // top-aligned text then lands in the middle, with or without word wrap.
    if (a.VCenter) {
        const int h = canvas.boundingRect(r, flags, text).height();
        r.moveTop(r.top() + (r.height() - h) / 2);
        r.setHeight(h);
    }
    canvas.drawText(r, flags, text);
    // The check mark is drawn only outside design mode, for areas in an option group whose option
    // is chosen.
    if (!FDesignMode && a.GroupIndex > 0 && a.GroupSelected) {
        // The chosen option's mark, twice the font size, centred on the first line.
        const int h = fm.height();
        QFont big = canvas.font();
        big.setPixelSize(std::min(big.pixelSize() * 2, kMaxGraphFontPixels));
        canvas.save();
        canvas.setFont(big);
        const QFontMetrics bm(big);
        // The mark sits at the rectangle's left edge, with its baseline placed on the first text
        // line using the larger font's ascent.
        canvas.drawText(QPoint(r.left(), r.top() + (r.height() - h) / 2 + bm.ascent()),
                        QStringLiteral("√"));
        canvas.restore();
    }
}

// ---- Graph areas -------------------------------------------------------------------------

QPoint TGraphImage::StoredValuePoint(const TSelectArea &area, const TGraphGroup &group,
                                     double xValue, double yValue) const
{
    // Maps a value to unscaled page coordinates, with y growing downward. Example: x from 0 to 100
    // over an area with Left 10 and width 200 puts x = 50 at 10 + 100 = 110. A zero range puts
    // every value on the left or top edge.
    const TRectL &r = area.rRect;
    const double dx = group.rMaxXValue - group.rMinXValue;
    const double dy = group.rMaxYValue - group.rMinYValue;
    // Clamping to plus or minus 2^30 keeps far-out values from overflowing int here and in
    // ScalePoint.
    const auto clamp = [](qint64 v) { return int(std::clamp<qint64>(v, -(1 << 30), 1 << 30)); };
    const int x =
        dx == 0 ? r.Left
                : clamp(qint64(r.Left) + RoundHalfUp((xValue - group.rMinXValue) * r.Width() / dx));
    const int y =
        dy == 0
            ? r.Top
            : clamp(qint64(r.Bottom) - RoundHalfUp((yValue - group.rMinYValue) * r.Height() / dy));
    return QPoint(x, y);
}

QPoint TGraphImage::ValueToPoint(const TGraphGroup &Group, double xValue, double yValue) const
{
    const PSelectArea area = GroupArea(Group);
    // A group with no area maps every value to the origin.
    return area ? ScalePoint(StoredValuePoint(*area, Group, xValue, yValue)) : QPoint(0, 0);
}

QPen TGraphImage::SeriesPen(TColor color, int width, quint8 style)
{
    return GraphPen(color, width, style);
}

void TGraphImage::DrawAreaGridLines(QPainter &canvas, const TSelectArea &area)
{
    for (size_t i = 0; i < FGridLineList.size(); ++i)
        if (FGridLineList[i]->GraphAreaName.compare(area.sName, Qt::CaseInsensitive) == 0)
            DrawGridLine(canvas, *FGridLineList[i]);
}

void TGraphImage::DrawGraphArea(QPainter &canvas, const TSelectArea &area)
{
    // Grid lines are drawn first so the series lines lie over them.
    DrawAreaGridLines(canvas, area);

    SeriesIndex &s = Series();
    // Values are drawn in list order. Group lookups are cached by key, and area lookups by group,
    // for the rest of the redraw.
    for (size_t i = 0; i < FGraphValueList.size() && i < s.keys.size(); ++i) {
        const TGraphValue &v = *FGraphValueList[i];
        const QString &key = s.keys[i];
        auto g = s.groups.constFind(key);
        if (g == s.groups.constEnd())
            g = s.groups.insert(key, GetGraphGroup(v.GroupName));
        const PGraphGroup group = *g;
        if (!group || group->GraphAreaName.compare(area.sName, Qt::CaseInsensitive) != 0)
            continue;
        auto ga = s.areas.constFind(group);
        if (ga == s.areas.constEnd())
            ga = s.areas.insert(group, GroupArea(*group));
        if (!*ga)
            continue;
        // An error value is joined to the normal value with the same x. Any other value is joined
        // to the last value with a smaller x. Both points are drawn after the line so markers sit
        // on top of it.
        const PGraphValue before = v.isError ? s.normal(key, v.xValue) : s.last(key, v.xValue);
        if (before) {
            DrawValueLine(canvas, *group, **ga, *before, v);
            DrawValuePoint(canvas, *group, **ga, *before);
        }
        DrawValuePoint(canvas, *group, **ga, v);
    }
}

void TGraphImage::DrawGridLine(QPainter &canvas, const TGridLine &grid)
{
    // A grid record whose group or group area cannot be found draws nothing.
    const PGraphGroup group = GetGraphGroup(grid.GroupName);
    const PSelectArea garea = group ? GroupArea(*group) : nullptr;
    if (!garea)
        return;
    TGridLine l = grid;
    // This pen is only what the callback sees. The drawing below picks its own pens from the copy
    // the callback may have changed.
    canvas.setPen(GraphPen(l.PenColor, 1, l.PenStyle));
    if (OnQelDrawGrid)
        OnQelDrawGrid(this, l, canvas);
    // A step of 0 or below (kept from stored files) draws nothing.
    if (!(l.DeltaValue > 0))
        return;
    const TRectL dr = ScaleRectL(garea->rRect);
    const int w = std::clamp(l.PenWidth, 0, kMaxGraphPenWidth);
    const bool solid = l.PenStyle == psSolid;
    const QPen wide = GraphPen(l.PenColor, w, psSolid);
    const QPen thin = GraphPen(l.PenColor, 1, l.PenStyle);
    // -1 means the group's own range. X lines are horizontal rows at y values, so they take the Y
    // range.
    const double from =
        l.fromValue == -1 ? (l.isXLine ? group->rMinYValue : group->rMinXValue) : l.fromValue;
    const double to =
        l.ToValue == -1 ? (l.isXLine ? group->rMaxYValue : group->rMaxXValue) : l.ToValue;
    // A line on the pixel of the one before adds nothing to the picture: it is not drawn.
    int lastAt = INT_MIN;
    // Each step costs one unit and each drawn line costs more. A grid stops at 20,000 steps or
    // when the redraw's budget runs out.
    for (int k = 0; k < kMaxLinesPerGrid && FGridBudget > 0; ++k, --FGridBudget) {
        const double value = from + k * l.DeltaValue;
        // Written as a negation so a NaN value also ends the loop.
        if (!(value <= to))
            break;
        if (l.isXLine) {
            const int row =
                ScalePoint(StoredValuePoint(*garea, *group, group->rMinXValue, value)).y();
            // Rows above the area are skipped. The exchange records a row only after that test, so
            // the check for a repeated pixel compares against the last drawn row.
            if (row >= dr.Top && row != std::exchange(lastAt, row)) {
                if (solid) {
                    canvas.setPen(wide);
                    // The solid line stops one pixel inside each side, leaving the area's left and
                    // right borders untouched.
                    LineTo(canvas, dr.Left + 1, row, dr.Right - 1, row);
                } else {
                    canvas.setPen(thin);
                    // Offsets for w = 3 are -1..1 and for w = 4 are -1..2, so rows row+1 up to
                    // row-2 are drawn. For w = 0 the range is empty.
                    for (int i = 1 - w / 2 - w % 2; i <= w / 2; ++i)
                        LineTo(canvas, dr.Left + 1, row - i, dr.Right - 1, row - i);
                }
                FGridBudget -= qMax(1, w) * kGridLineCost;
            }
        } else {
            const int col =
                ScalePoint(StoredValuePoint(*garea, *group, value, group->rMinYValue)).x();
            if (col <= dr.Right && col != std::exchange(lastAt, col)) {
                if (solid) {
                    canvas.setPen(wide);
                    LineTo(canvas, col, dr.Top, col, dr.Bottom);
                } else {
                    canvas.setPen(thin);
                    // Styled vertical lines grow to the right: col up to col + w - 1.
                    for (int i = 0; i < w; ++i)
                        LineTo(canvas, col + i, dr.Top, col + i, dr.Bottom);
                }
                FGridBudget -= qMax(1, w) * kGridLineCost;
            }
        }
        // Ending after a value at or past to draws the end value once and stops, even when
        // rounding would let another step slip through.
        if (value >= to)
            break;
    }
}

// Draws a single grid record straight onto the current bitmap, without a full redraw, using a
// fresh budget.
void TGraphImage::DrawGridNow(const TGridLine &grid)
{
    QImage &bmp = FImage->Bitmap();
    if (!FInitImage || bmp.isNull())
        return;
    QPainter canvas(&bmp);
    PrepareCanvas(canvas);
    FGridBudget = kMaxGridLinesPerRedraw;
    DrawGridLine(canvas, grid);
    FImage->update();
}

void TGraphImage::DrawValueLine(QPainter &canvas, const TGraphGroup &group,
                                const TSelectArea &garea, const TGraphValue &from,
                                const TGraphValue &to)
{
    const TRectL dr = ScaleRectL(garea.rRect);
    const QPoint p1 = ScalePoint(StoredValuePoint(garea, group, from.xValue, from.yValue));
    const QPoint p2 = ScalePoint(StoredValuePoint(garea, group, to.xValue, to.yValue));
    // A segment with either end outside the area is skipped whole, not clipped.
    if (!Inside(dr, p1) || !Inside(dr, p2))
        return;
    // Error values use the group's error pen settings.
    const int width = to.isError ? group.ErrorPenWidth : group.PenWidth;
    const quint8 style = to.isError ? group.ErrorPenStyle : group.PenStyle;
    const TColor color = to.isError ? group.ErrorPenColor : group.LineColor;
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(GraphPen(color, width, style));
    bool cancel = false;
    // The callback may change the painter's pen or set cancel to skip the segment.
    if (OnQelDrawGridLine)
        OnQelDrawGridLine(this, group, to, p1, p2, canvas, cancel);
    if (cancel)
        return;
    if (style == psSolid) {
        // Solid segments use the pen as it stands, possibly changed by the callback, wide and
        // round-capped.
        LineTo(canvas, p1.x(), p1.y(), p2.x(), p2.y());
        return;
    }
    if (p1 == p2)
        return;
    // Styled lines are one pixel wide: the pen's width becomes that many lines side by side.
    const int w = std::clamp(width, 0, kMaxGraphPenWidth);
    const int dx = p2.x() - p1.x();
    const int dy = p2.y() - p1.y();
    canvas.setPen(GraphPen(color, 1, style));
    // Lines are offset across the main direction. A horizontal segment (dx 10, dy 0) is shifted in
    // y, and a vertical one (dx 0, dy 10) in x. When dx equals dy, both are shifted.
    for (int i = 1 - w / 2 - w % 2; i <= w / 2; ++i) {
        const int sx = dx <= dy ? i : 0;
        const int sy = dx >= dy ? i : 0;
        LineTo(canvas, p1.x() + sx, p1.y() + sy, p2.x() + sx, p2.y() + sy);
    }
}

void TGraphImage::DrawValuePoint(QPainter &canvas, const TGraphGroup &group,
                                 const TSelectArea &garea, const TGraphValue &value)
{
    const QPoint pt = ScalePoint(StoredValuePoint(garea, group, value.xValue, value.yValue));
    // Points outside the area are not drawn.
    if (!Inside(ScaleRectL(garea.rRect), pt))
        return;
    PGraphPoint style = nullptr;
    // During a redraw the point style is cached in the series index, including null results.
    // Otherwise it is looked up each time.
    if (FSeries) {
        auto it = FSeries->points.constFind(value.PointName);
        if (it == FSeries->points.constEnd())
            it = FSeries->points.insert(value.PointName, GetGraphPoint(value.PointName));
        style = *it;
    } else {
        style = GetGraphPoint(value.PointName);
    }
    if (!style || !style->ShowPoint)
        return;
    // The callback receives a copy of the style, so the stored point list stays unchanged.
    TGraphPoint copy = *style;
    if (OnQelDrawValue)
        OnQelDrawValue(this, group, value, pt, copy);
    DrawPointMark(canvas, copy, pt.x(), pt.y());
}

// Holds ready-drawn marker images, keyed by shape, colours, pen width and size.
struct TGraphImage::MarkSprites {
    QHash<QByteArray, QImage> sprites;
};

namespace
{

// a is the half-size. The square and circle span cx - a to cx + a - 1 in each direction. The
// triangle's apex is at cy - a + 1. Other types draw nothing.
void DrawShape(QPainter &canvas, quint8 type, int cx, int cy, int a)
{
    switch (type) {
    case ptzfx:
        canvas.drawRect(QRect(cx - a, cy - a, 2 * a - 1, 2 * a - 1));
        break;
    case ptyx:
        canvas.drawEllipse(QRect(cx - a, cy - a, 2 * a - 1, 2 * a - 1));
        break;
    case ptSjx: {
        const QPoint triangle[3] = {QPoint(cx, cy - a + 1), QPoint(cx - a + 1, cy + a - 1),
                                    QPoint(cx + a - 1, cy + a - 1)};
        canvas.drawPolygon(triangle, 3);
        break;
    }
    case ptx:
        LineTo(canvas, cx - a + 1, cy - a + 1, cx + a - 1, cy + a - 1);
        LineTo(canvas, cx + a - 1, cy - a + 1, cx - a + 1, cy + a - 1);
        break;
    }
}

} // namespace

bool TGraphImage::DrawShapeMark(QPainter &canvas, const TGraphPoint &point, int cx, int cy, int a)
{
    const quint8 type = point.PointType;
    // Returning false sends other point types on to the bitmap branches of DrawPointMark.
    if (type != ptzfx && type != ptyx && type != ptSjx && type != ptx)
        return false;
    const QPen pen = GraphPen(point.PointColor, point.PenWidth, psSolid);
    const QBrush brush(ToQColorRGB(point.BrushColor));
    // Aliased shapes move pixel for pixel with whole-pixel offsets, so a marker drawn once
    // can be copied; a painter with a transform or another composition draws directly.
    const int margin = pen.width() / 2 + 2;
    const int side = 2 * (a + margin) + 1;
    // Transformed painters, other composition modes, negative sizes and sprites over 128 pixels
    // are drawn directly.
    if (!canvas.transform().isIdentity() ||
        canvas.compositionMode() != QPainter::CompositionMode_SourceOver || a < 0 || side > 128) {
        canvas.setPen(pen);
        canvas.setBrush(brush);
        DrawShape(canvas, type, cx, cy, a);
        canvas.setBrush(Qt::NoBrush);
        return true;
    }
    if (!FMarkSprites)
        FMarkSprites = std::make_unique<MarkSprites>();
    // Six 32-bit fields fill the 24 bytes exactly, so the whole key is defined.
    QByteArray key(24, Qt::Uninitialized);
    const qint32 fields[6] = {type, point.PointColor, point.BrushColor, pen.width(), a, 0};
    std::memcpy(key.data(), fields, sizeof fields);
    auto it = FMarkSprites->sprites.constFind(key);
    if (it == FMarkSprites->sprites.constEnd()) {
        // The cache is emptied whole once it holds 128 sprites.
        if (FMarkSprites->sprites.size() >= 128)
            FMarkSprites->sprites.clear();
        QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        PrepareCanvas(p);
        p.setPen(pen);
        p.setBrush(brush);
        // The shape is centred at a + margin, so copying the sprite to cx - a - margin lines that
        // centre up with (cx, cy).
        DrawShape(p, type, a + margin, a + margin, a);
        p.end();
        it = FMarkSprites->sprites.insert(key, sprite);
    }
    canvas.drawImage(cx - a - margin, cy - a - margin, *it);
    return true;
}

void TGraphImage::DrawPointMark(QPainter &canvas, const TGraphPoint &point, int cx, int cy)
{
    const int a = ScaleLine(5);
    if (DrawShapeMark(canvas, point, cx, cy, a))
        return;
    if (point.PointType == ptBmpFile) {
        const QString file = ConfigPicturePath(point.sBmpName);
        if (file.isEmpty())
            return;
        // The size comes from the file header. The file is decoded only if the header gives no
        // size.
        QSize size = QImageReader(file).size();
        if (!size.isValid()) {
            QImage decoded;
            if (LoadPictureToBitmap(file, decoded))
                size = decoded.size();
        }
        // Half the larger side is rounded half to even and then scaled. A 15 x 9 picture gives
        // 7.5, which rounds to 8.
        const int half = ScaleLine(HalfToEven(std::max(size.width(), size.height()) / 2.0));
        DrawPictureFile(file, canvas, QRect(cx - half, cy - half, 2 * half, 2 * half), 0, clBlack);
    } else if (point.PointType == ptBmpRes) {
        // Skin pictures fill the same 2a square as the drawn shapes.
        DrawSkinPicture(FSkinData, point.sBmpName, canvas, QRect(cx - a, cy - a, 2 * a, 2 * a),
                        clBlack, 0, FBmpPath);
    }
}

void TGraphImage::DrawPointGroup(QPainter &Canvas, const TSelectArea &Area)
{
    std::vector<const TGraphPoint *> items;
    // Legend items are the points whose area name matches this area's GraphAreaName, kept in list
    // order.
    for (const auto &p : FGraphPointList)
        if (p->GraphAreaName.compare(Area.GraphAreaName, Qt::CaseInsensitive) == 0)
            items.push_back(p.get());
    if (items.empty())
        return;
    const TRectL dr = ScaleRectL(Area.rRect);
    const int n = int(items.size());
    const bool vertical = Area.TextDirection == tdVert;
    // Cells split the width, or the height when vertical, by integer division. Three items across
    // 100 pixels get 33 each, and the last pixel is unused.
    const int cellW = vertical ? dr.Width() : dr.Width() / n;
    const int cellH = vertical ? dr.Height() / n : dr.Height();
    const QFont font = AreaFont(Area);
    for (int k = 0; k < n; ++k) {
        const TGraphPoint &item = *items[size_t(k)];
        const int left = vertical ? dr.Left : dr.Left + k * cellW;
        const int top = vertical ? dr.Top + k * cellH : dr.Top;
        Canvas.setFont(font);
        // The marker centre sits one marker half-size plus a small gap from the cell's left edge.
        DrawPointMark(Canvas, item, left + ScaleLine(5) + ScaleLine(2), top + cellH / 2);
        const int textLeft = left + 2 * ScaleLine(5) + ScaleLine(6);
        const QRect textRect(QPoint(textLeft, top), QPoint(left + cellW - 1, top + cellH - 1));
        int flags = Area.WordBreak ? Qt::TextWordWrap : Qt::TextSingleLine;
        flags |= Area.Center ? Qt::AlignHCenter : Qt::AlignLeft;
        // Vertical centring applies only to single-line text.
        flags |= Area.VCenter && !Area.WordBreak ? Qt::AlignVCenter : Qt::AlignTop;
        // The chosen item is drawn in red, or in blue when its marker is red, so it stands apart
        // from the marker.
        const bool chosen = FMakeValue && item.Name == FMakePoint;
        const QColor color = !chosen                    ? ToQColorRGB(Area.FontColor)
                             : item.PointColor == clRed ? ToQColor(clBlue)
                                                        : ToQColor(clRed);
        Canvas.setPen(color);
        Canvas.drawText(textRect, flags, item.Name);
        if (chosen) {
            QFont big = font;
            big.setPixelSize(std::min(font.pixelSize() * 2, kMaxGraphFontPixels));
            Canvas.save();
            Canvas.setFont(big);
            Canvas.drawText(QPoint(left, top + QFontMetrics(big).ascent()), QStringLiteral("√"));
            Canvas.restore();
        }
    }
}

// ---- Filled band -------------------------------------------------------------------------

bool TGraphImage::FillValueArea(const QString &gName1, const QString &gName2, double gFromX1,
                                double gToX1, double gFromX2, double gToX2, bool DefDrawStyle)
{
    // The band's outline runs along group1's values in list order and then back along group2's in
    // reverse order. A missing second group leaves only the first.
    const PGraphGroup group1 = GetGraphGroup(gName1);
    if (!group1)
        return false;
    const PGraphGroup group2 = GetGraphGroup(gName2);
    const PSelectArea firstArea = GroupArea(*group1);
    // When the band is mapped on the first group's area, both groups' values are placed in that
    // area.
    if (FBandOnFirstArea && !firstArea)
        return false;
    QPolygon polygon;
    const auto add = [&](const TGraphGroup &group, const TGraphValue &v, double from, double to) {
        // A value is left out if it is an error, has x outside from..to (NaN is always outside),
        // or belongs to another group by trimmed, case-insensitive name.
        if (v.isError || !(from <= v.xValue && v.xValue <= to) ||
            v.GroupName.trimmed().compare(group.Name.trimmed(), Qt::CaseInsensitive) != 0)
            return;
        polygon << (FBandOnFirstArea
                        ? ScalePoint(StoredValuePoint(*firstArea, group, v.xValue, v.yValue))
                        : ValueToPoint(group, v.xValue, v.yValue));
    };
    for (const auto &v : FGraphValueList)
        add(*group1, *v, gFromX1, gToX1);
    if (group2)
        for (auto it = FGraphValueList.rbegin(); it != FGraphValueList.rend(); ++it)
            add(*group2, **it, gFromX2, gToX2);
    return FillPolygon(polygon, DefDrawStyle);
}

bool TGraphImage::FillValueArea(const QString &gName1, const QString &gName2, double gFromX,
                                double gToX, bool DefDrawStyle)
{
    // Both groups use the same x range.
    return FillValueArea(gName1, gName2, gFromX, gToX, gFromX, gToX, DefDrawStyle);
}

bool TGraphImage::FillValueArea(const TGraphValue &gv_From1, const TGraphValue &gv_To1,
                                const TGraphValue &gv_From2, const TGraphValue &gv_To2,
                                bool DefDrawStyle)
{
    // Group names come from the two From values. The To values supply only the end of each x
    // range.
    return FillValueArea(gv_From1.GroupName, gv_From2.GroupName, gv_From1.xValue, gv_To1.xValue,
                         gv_From2.xValue, gv_To2.xValue, DefDrawStyle);
}

bool TGraphImage::FillPolygon(const QPolygon &points, bool DefDrawStyle)
{
    QImage &bmp = FImage->Bitmap();
    // Fewer than three points cannot enclose anything, so false is returned without drawing.
    if (points.size() <= 2 || bmp.isNull())
        return false;
    QPainter canvas(&bmp);
    PrepareCanvas(canvas);
    // The default style is a red outline with red diagonal hatching. Otherwise the widget's stored
    // pen and brush are used.
    if (DefDrawStyle) {
        canvas.setPen(GraphPen(clRed, 1, psSolid));
        canvas.setBrush(QBrush(ToQColor(clRed), Qt::BDiagPattern));
    } else {
        canvas.setPen(FCanvasPen);
        canvas.setBrush(FCanvasBrush);
    }
    canvas.drawPolygon(points);
    FImage->update();
    return true;
}

// ---- Painting elsewhere, printing, export ------------------------------------------------

void TGraphImage::PaintTo(QPainter &ACanvas, const QRect &ARect, bool Streth)
{
    // A page larger than the target gets negative offsets, so its edges are cut off evenly.
    const auto centred = [&ACanvas, &ARect](const QImage &page) {
        ACanvas.drawImage(ARect.left() + (ARect.width() - page.width()) / 2,
                          ARect.top() + (ARect.height() - page.height()) / 2, page);
    };
    if (FImage->Bitmap().isNull())
        return;
    if (!Streth) {
        centred(FImage->Bitmap());
        return;
    }
    switch (FStrethMode) {
    case smBmpStreth:
        StretchDrawDIB(ACanvas, ARect, FImage->Bitmap());
        break;
    case smGDIStreth: {
        QImage page = FImage->Bitmap();
        DrawBitmapFitted(page, ACanvas, ARect, false, true, clWhite);
        break;
    }
    case smScale: {
        // Page size at the current zoom. Example: a page of 800 x 600 in a 400 x 450 target gives
        // zoom min(50, 75) = 50.
        const int pageW = RoundHalfUp(double(FZoomValue) * FOrigWidth / 100);
        const int pageH = RoundHalfUp(double(FZoomValue) * FOrigHeight / 100);
        if (pageW <= 0 || pageH <= 0)
            return;
        const int zoom = std::min(HalfToEven(ARect.width() * 100.0 / pageW),
                                  HalfToEven(ARect.height() * 100.0 / pageH));
        const int old = FZoomValue;
        // The bitmap read after this zoom is set is the one drawn, and the old zoom is set back
        // afterwards.
        setQelZoomValue(std::clamp(zoom, kMinZoom, kMaxZoom));
        if (!FImage->Bitmap().isNull())
            centred(FImage->Bitmap());
        setQelZoomValue(old);
        break;
    }
    }
}

void TGraphImage::BegingPrinting()
{
    // FPrintCut is cleared before InitImage, so Print and ExportTo read only what the printing
    // pass recorded.
    FPrinting = true;
    FPrintCut = false;
    InitImage();
}

void TGraphImage::EndPrinting()
{
    FPrinting = false;
    InitImage();
}

bool TGraphImage::RenderPrintBitmap(QImage &page, const QSize &size, bool streth)
{
    // The printer page is capped at 64 million pixels, about 192 MB in RGB888.
    constexpr qint64 kMaxPrintPixels = 64ll * 1024 * 1024;
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxPrintPixels)
        return false;
    page = QImage(size, QImage::Format_RGB888);
    page.fill(Qt::white);
    QPainter canvas(&page);
    PaintTo(canvas, QRect(QPoint(0, 0), size), streth);
    return true;
}

bool TGraphImage::Print(bool BackGround, bool streth, const QString &ExportName, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The guard below undoes printing mode on every return, including each fail.
    BegingPrinting();
    const QString background = FBmpFileName;
    bool setAside = false;
    // Whatever happens, the background comes back and printing ends.
    const auto restore = qScopeGuard([&] {
        if (setAside) {
            FBmpFileName = background;
            InitImage();
        }
        EndPrinting();
    });

    QPrinter printer(QPrinter::HighResolution);
    // A host callback, when set, replaces the print dialog and decides whether to go on.
    const bool accepted = OnQelPrinterSetup
                              ? OnQelPrinterSetup(printer)
                              : QPrintDialog(&printer, this).exec() == QDialog::Accepted;
    if (!accepted)
        return fail(QStringLiteral("printing was cancelled"));
    // Capping at 300 dots per inch keeps the page bitmap small enough for the cap in
    // RenderPrintBitmap.
    if (printer.resolution() > kMaxPrintDpi)
        printer.setResolution(kMaxPrintDpi);
    // Printing without the background clears its name and re-initialises the image. The guard puts
    // the name back afterwards.
    if (!BackGround) {
        FBmpFileName.clear();
        setAside = true;
        InitImage();
    }
    const QSize pageSize = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    QImage page;
    if (!RenderPrintBitmap(page, pageSize, streth))
        return fail(QStringLiteral("the printer page of %1 x %2 pixels cannot be rendered")
                        .arg(pageSize.width())
                        .arg(pageSize.height()));
    // The cut is checked before anything is saved or sent, so a page cut short is neither exported
    // nor printed.
    if (FPrintCut)
        return fail(kTooManyToPrint);
    // The PNG is written before printing starts, and a failed write ends the print job.
    if (!ExportName.isEmpty() && !page.save(ExportName, "PNG"))
        return fail(QStringLiteral("%1 cannot be written").arg(ExportName));
    QPainter canvas;
    if (!canvas.begin(&printer))
        return fail(QStringLiteral("the printer cannot print"));
    // FPrintBitBlt chooses a plain scaled draw. Otherwise StretchDrawDIB is used.
    if (FPrintBitBlt)
        canvas.drawImage(QRect(QPoint(0, 0), pageSize), page);
    else
        StretchDrawDIB(canvas, QRect(QPoint(0, 0), pageSize), page);
    if (!canvas.end())
        return fail(QStringLiteral("the print job failed"));
    return true;
}

// Saves the bitmap after the printing pass, so only areas meant for print are in the file.
// Printing mode ends before the result is returned.
bool TGraphImage::ExportTo(const QString &FileName, QString *error)
{
    if (FImage->Bitmap().isNull()) {
        if (error)
            *error = QStringLiteral("the page is empty");
        return false;
    }
    BegingPrinting();
    const bool cut = FPrintCut;
    const bool saved = !cut && FImage->Bitmap().save(FileName, "PNG");
    EndPrinting();
    if (!saved && error)
        *error = cut ? kTooManyToPrint : QStringLiteral("%1 cannot be written").arg(FileName);
    return saved;
}

// Pixels whose three channels all reach MaxValue become white. With 255 only pure white stays
// white. With 0 the whole page turns white.
void TGraphImage::ProcessBackGround(quint8 MaxValue)
{
    QImage &bmp = FImage->Bitmap();
    if (bmp.isNull())
        return;
    bmp = bmp.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < bmp.height(); ++y) {
        uchar *p = bmp.scanLine(y);
        // Each row is read through scanLine, so row padding never shifts the 3-byte pixels.
        for (int x = 0; x < bmp.width(); ++x, p += 3)
            if (p[0] >= MaxValue && p[1] >= MaxValue && p[2] >= MaxValue)
                p[0] = p[1] = p[2] = 255;
    }
    FImage->update();
}
