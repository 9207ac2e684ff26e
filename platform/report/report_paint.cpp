// Painting prepared pages and the PDF export.
#include "platform/report/report.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

namespace
{

// Resolves the TColor through ColorToRGB first, so a system colour becomes its current RGB value,
// then builds an opaque QColor from the red, green and blue parts.
QColor qcolor(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Maps the template's frame styles to Qt pen styles. fsSolid and fsDouble both fall to the default
// and draw as one solid line.
Qt::PenStyle penStyle(TfrxFrameStyle s)
{
    switch (s) {
    case TfrxFrameStyle::fsDash:
        return Qt::DashLine;
    case TfrxFrameStyle::fsDot:
        return Qt::DotLine;
    case TfrxFrameStyle::fsDashDot:
        return Qt::DashDotLine;
    case TfrxFrameStyle::fsDashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

// Widths below 0.5 are raised to 0.5, so a frame of width 0 still draws as a thin scaled line and
// not as Qt's zero-width cosmetic pen. Square caps extend each line by half its width, so two
// sides meeting at a corner close it.
QPen framePen(const TfrxFrame &f)
{
    QPen pen(qcolor(f.Color));
    pen.setWidthF(std::max(0.5, f.Width));
    pen.setStyle(penStyle(f.Style));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Draws only the sides whose bits are set in Typ, on the edges of r. Typ 5 (ftLeft | ftTop) draws
// the left and top lines. Typ 0 returns before the pen is set, so the painter's pen is left as it
// was.
void drawFrame(QPainter &p, const QRectF &r, const TfrxFrame &f)
{
    if (!f.Typ)
        return;
    p.setPen(framePen(f));
    if (f.Typ & ftLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (f.Typ & ftRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (f.Typ & ftTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (f.Typ & ftBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

using MetricsCache = std::unordered_map<const QFont *, QFontMetricsF>;

// Paints the text that preparation stored in the item, not the template's Text. Lines are split on
// '\n' only and are never wrapped here. font is null when Fonts has no entry for the view; then
// only the fill and the frame are drawn. metrics lives for one PaintPage call, so each font's
// metrics are built once per page.
void drawMemo(QPainter &p, const TfrxPreparedItem &it, const TfrxMemoView &m, const QFont *font,
              MetricsCache &metrics)
{
    if (m.Color != clNone)
        p.fillRect(it.Rect, qcolor(m.Color));
    if (!it.Text.isEmpty() && font) {
        p.setFont(*font);
        p.setPen(qcolor(m.Font.Color));
        // The cache is keyed by the address of the font held in Fonts, so two views sharing one
        // QFont entry share one metrics object.
        auto mit = metrics.find(font);
        if (mit == metrics.end())
            mit = metrics.emplace(font, QFontMetricsF(*font)).first;
        const QFontMetricsF &fm = mit->second;
        const QStringList lines = it.Text.split(QLatin1Char('\n'));
        const double lh = fm.height();
        // The block's height is n lines of lh plus LineSpacing between each pair. Three lines with
        // lh 16 and spacing 2 give 3*16 + 2*2 = 52.
        const double total = lines.size() * lh + (lines.size() - 1) * m.LineSpacing;
        // inner is the item rect shrunk by GapX on the left and right and by GapY at the top and
        // bottom. Text is laid out inside it.
        const QRectF inner = it.Rect.adjusted(m.GapX, m.GapY, -m.GapX, -m.GapY);
        double y = inner.top();
        // vaCenter and vaBottom place the block inside inner. A block taller than inner gets a y
        // above inner.top(), so centred text overflows both edges equally.
        if (m.VAlign == TfrxVAlign::vaCenter)
            y = inner.top() + (inner.height() - total) / 2;
        else if (m.VAlign == TfrxVAlign::vaBottom)
            y = inner.bottom() - total;
        // Each line is drawn in its own rect lh tall, so AlignVCenter centres only within that
        // line. TextDontClip lets glyphs pass the line rect. haBlock has no case and is drawn
        // left-aligned.
        int flags = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignVCenter;
        switch (m.HAlign) {
        case TfrxHAlign::haRight:
            flags |= Qt::AlignRight;
            break;
        case TfrxHAlign::haCenter:
            flags |= Qt::AlignHCenter;
            break;
        default:
            flags |= Qt::AlignLeft;
            break;
        }
        // Clipping is costly (a clip path per text in a PDF): only for texts that overflow.
        bool fits = total <= it.Rect.height() + 0.5;
        // The fit test runs in two stages. The block's height is checked first, with 0.5 units of
        // tolerance. Each line is then checked with a cheap upper bound, characters times the
        // widest glyph. Only when that bound fails is the line's real advance measured, and that
        // advance may also use the right gap of GapX.
        for (const QString &line : lines) {
            if (!fits)
                break;
            fits = line.size() * fm.maxWidth() <= inner.width() ||
                   fm.horizontalAdvance(line) <= inner.width() + m.GapX;
        }
        // Only texts that overflow get a clip. The clip is the full item rect, gaps included. It
        // is set between save and restore, so it does not reach later items.
        if (!fits) {
            p.save();
            p.setClipRect(it.Rect, Qt::IntersectClip);
        }
        // Each line starts lh + LineSpacing below the one before, matching the total used for
        // vertical alignment.
        for (const QString &line : lines) {
            p.drawText(QRectF(inner.left(), y, inner.width(), lh), flags, line);
            y += lh + m.LineSpacing;
        }
        if (!fits)
            p.restore();
    }
    // The frame is drawn after the text, so it lies on top of it.
    drawFrame(p, it.Rect, m.Frame);
}

// There are three cases. An unstretched image keeps its pixel size, placed at the top-left of r or
// centred on it. A stretched image with KeepAspectRatio is scaled to the largest size that fits r:
// 200x100 into 100x100 gives 100x50, at the top-left unless Center is set. A stretched image
// without KeepAspectRatio fills r. A null image draws nothing.
void drawPicture(QPainter &p, const QRectF &r, const QImage &img, const TfrxPictureView &v)
{
    if (img.isNull())
        return;
    QRectF target = r;
    if (!v.Stretched) {
        target.setSize(img.size());
        if (v.Center)
            target.moveCenter(r.center());
    } else if (v.KeepAspectRatio) {
        QSizeF s = img.size();
        s.scale(r.size(), Qt::KeepAspectRatio);
        target.setSize(s);
        if (v.Center)
            target.moveCenter(r.center());
    }
    // The clip to r keeps an unstretched image larger than its rect from covering neighbouring
    // objects.
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.drawImage(target, img);
    p.restore();
}

// Frame.Width alone chooses the pen: above 0 it is the frame pen, at 0 it is a default black pen.
// Frame.Typ is not consulted, so shapes draw their full outline whatever sides are set. A fill of
// clNone leaves the inside empty.
void drawShape(QPainter &p, const QRectF &r, const TfrxShapeView &s)
{
    p.setPen(s.Frame.Width > 0 ? framePen(s.Frame) : QPen(Qt::black));
    p.setBrush(s.Color == clNone ? QBrush(Qt::NoBrush) : QBrush(qcolor(s.Color)));
    switch (s.Shape) {
    case TfrxShapeKind::skRoundRectangle:
        // The corner radius is Curve times 4 units, so the default Curve of 2 gives 8-unit
        // corners.
        p.drawRoundedRect(r, s.Curve * 4, s.Curve * 4);
        break;
    case TfrxShapeKind::skEllipse:
        p.drawEllipse(r);
        break;
    case TfrxShapeKind::skTriangle: {
        // The apex is at the top centre and the base runs along the bottom edge.
        const QPointF pts[] = {{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()};
        p.drawPolygon(pts, 3);
        break;
    }
    case TfrxShapeKind::skDiamond: {
        const QPointF pts[] = {{r.center().x(), r.top()},
                               {r.right(), r.center().y()},
                               {r.center().x(), r.bottom()},
                               {r.left(), r.center().y()}};
        p.drawPolygon(pts, 4);
        break;
    }
    case TfrxShapeKind::skDiagonal1:
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    case TfrxShapeKind::skDiagonal2:
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    default:
        p.drawRect(r);
        break;
    }
    // The brush is reset so that later items drawn with the painter's current brush are not filled
    // with this shape's colour.
    p.setBrush(Qt::NoBrush);
}

// Slice and line colours of charts.
QColor chartColor(int i)
{
    static const QColor palette[] = {QColor(0x44, 0x72, 0xC4), QColor(0xED, 0x7D, 0x31),
                                     QColor(0xA5, 0xA5, 0xA5), QColor(0xFF, 0xC0, 0x00),
                                     QColor(0x5B, 0x9B, 0xD5), QColor(0x70, 0xAD, 0x47),
                                     QColor(0x26, 0x44, 0x78), QColor(0x9E, 0x48, 0x0E)};
    // The index wraps modulo the eight palette entries, so i = 9 gives palette[1].
    return palette[i % int(std::size(palette))];
}

// The value range always includes zero, because top starts at 0 and bottom starts at 0. Positive
// data runs from 0 up, and negative data runs down to 0. For an all-zero series, top is set to
// bottom + 1, so the division in yOf never divides by zero.
void drawLineChart(QPainter &p, const QRectF &area, const std::vector<TfrxChartPoint> &pts,
                   const QColor &color, const QFontMetricsF &fm)
{
    double top = 0;
    for (const TfrxChartPoint &pt : pts)
        top = std::max(top, pt.Value);
    double bottom = 0;
    for (const TfrxChartPoint &pt : pts)
        bottom = std::min(bottom, pt.Value);
    if (top <= bottom)
        top = bottom + 1;
    const QString topText = QString::number(top, 'g', 8);
    // The axis column is as wide as the top label plus 6 units. The bottom label is drawn
    // right-aligned in the same column.
    const double axisLeft = area.left() + fm.horizontalAdvance(topText) + 6;
    // The plot is inset by half a text line at the top, so the top label centred on the top edge
    // fits. It leaves 1.5 lines plus 6 units below for the category labels.
    const QRectF plot(axisLeft, area.top() + fm.height() / 2, area.right() - axisLeft - 4,
                      area.height() - fm.height() * 1.5 - 6);
    // A plot smaller than 4 units either way draws no axes or points. The fill, title and frame
    // drawn by the caller remain.
    if (plot.width() < 4 || plot.height() < 4)
        return;
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawText(QRectF(area.left(), plot.top() - fm.height() / 2, axisLeft - area.left() - 3,
                      fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, topText);
    p.drawText(QRectF(area.left(), plot.bottom() - fm.height() / 2, axisLeft - area.left() - 3,
                      fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(bottom, 'g', 8));
    const size_t n = pts.size();
    // Points are spread evenly from the left edge to the right edge. Five points on a width of 200
    // sit 50 apart. A single point sits at the centre.
    auto xOf = [&](size_t i) {
        return n == 1 ? plot.center().x() : plot.left() + plot.width() * double(i) / double(n - 1);
    };
    // Maps values linearly from the plot's bottom to its top. With bottom 0 and top 100, a value
    // of 25 lies a quarter of the height above the bottom.
    auto yOf = [&](double v) { return plot.bottom() - plot.height() * (v - bottom) / (top - bottom); };
    // Category labels where they fit.
    double lastRight = -1e9;
    // Each label is centred under its point and clamped into the area. A label that would start
    // less than 4 units after the right edge of the last drawn label is skipped, so crowded axes
    // show only some categories.
    for (size_t i = 0; i < n; ++i) {
        const double w = fm.horizontalAdvance(pts[i].Category);
        const double x = std::clamp(xOf(i) - w / 2, area.left(), area.right() - w);
        if (x < lastRight + 4)
            continue;
        p.drawText(QPointF(x, plot.bottom() + 4 + fm.ascent()), pts[i].Category);
        lastRight = x + w;
    }
    QPolygonF line;
    for (size_t i = 0; i < n; ++i)
        line << QPointF(xOf(i), yOf(pts[i].Value));
    // Antialiasing is switched on only for the curve and its dots. It is then switched back off to
    // match the setting PaintPage uses for other items.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color, 2));
    p.drawPolyline(line);
    p.setBrush(color);
    for (const QPointF &pt : line)
        p.drawEllipse(pt, 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
}

// Negative values count as zero, both in the total and in their slices. The diameter is the
// smaller of the area's height and 55% of its width, minus 4. The rest of the width to the right
// is left for the legend.
void drawPieChart(QPainter &p, const QRectF &area, const std::vector<TfrxChartPoint> &pts,
                  const QFontMetricsF &fm)
{
    double total = 0;
    for (const TfrxChartPoint &pt : pts)
        total += std::max(pt.Value, 0.0);
    const double d = std::min(area.height(), area.width() * 0.55) - 4;
    if (d < 4)
        return;
    const QRectF pie(area.left() + 2, area.center().y() - d / 2, d, d);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::white, 1));
    // Qt measures angles in sixteenths of a degree. Slices start at 90 degrees, the top, and
    // negative spans run clockwise. Values 30 and 10 give spans of 4320 and 1440. When the total
    // is zero or below, no slices are drawn, but the legend still lists each category at 0.0%.
    int start = 90 * 16;
    for (size_t i = 0; i < pts.size() && total > 0; ++i) {
        const int span = int(std::lround(std::max(pts[i].Value, 0.0) / total * 360 * 16));
        p.setBrush(chartColor(int(i)));
        p.drawPie(pie, start, -span);
        start -= span;
    }
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The legend: colour, category and share.
    double y = pie.top();
    const double x = pie.right() + 10;
    // The legend starts at the pie's top, one row per point. It stops at the first row that would
    // pass the bottom of the area.
    for (size_t i = 0; i < pts.size() && y + fm.height() <= area.bottom(); ++i) {
        p.fillRect(QRectF(x, y + 2, fm.height() - 4, fm.height() - 4), chartColor(int(i)));
        // Each share is a percentage of the clamped total, written with one decimal: values 30 and
        // 10 give 75.0% and 25.0%.
        const double share = total > 0 ? std::max(pts[i].Value, 0.0) / total * 100 : 0;
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawText(QRectF(x + fm.height(), y, area.right() - x - fm.height(), fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   pts[i].Category + QStringLiteral("  ") + QString::number(share, 'f', 1) +
                       QLatin1Char('%'));
        y += fm.height() + 2;
    }
}

// Charts use a fixed 11-pixel font, whatever the template's fonts are. A title takes a 13-pixel
// bold line plus 4 units from the top of the drawing area. The clip keeps labels and slices inside
// the item. The frame is drawn after restore, so the clip does not cut its lines.
void drawChart(QPainter &p, const TfrxPreparedItem &it, const TfrxChartView &c)
{
    if (c.Color != clNone)
        p.fillRect(it.Rect, qcolor(c.Color));
    p.save();
    p.setClipRect(it.Rect);
    QFont font;
    font.setPixelSize(11);
    p.setFont(font);
    const QFontMetricsF fm(font);
    QRectF area = it.Rect.adjusted(6, 4, -6, -4);
    if (!c.Title.isEmpty()) {
        QFont bold = font;
        bold.setBold(true);
        bold.setPixelSize(13);
        p.setFont(bold);
        p.setPen(Qt::black);
        const double h = QFontMetricsF(bold).height();
        p.drawText(QRectF(area.left(), area.top(), area.width(), h), Qt::AlignCenter, c.Title);
        area.setTop(area.top() + h + 4);
        p.setFont(font);
    }
    // An empty point list leaves only the fill, the title and the frame.
    if (!it.Points.empty()) {
        if (c.ChartKind == TfrxChartKind::ctPie)
            drawPieChart(p, area, it.Points, fm);
        else
            drawLineChart(p, area, it.Points,
                          c.SeriesColor != clNone ? qcolor(c.SeriesColor) : chartColor(0), fm);
    }
    p.restore();
    drawFrame(p, it.Rect, c.Frame);
}

} // namespace

// Draws one chart item alone onto a white image sized to its rect, rounded up: a 120.3 by 80 rect
// gives a 121 by 80 image. The copy's rect is moved to the origin so the chart lands at the
// image's top-left. Non-chart items, empty sizes and sides over 10000 give a null image.
QImage frx::ChartImage(const TfrxPreparedItem &item)
{
    const auto *c = dynamic_cast<const TfrxChartView *>(item.View);
    const QSize size(int(std::ceil(item.Rect.width())), int(std::ceil(item.Rect.height())));
    if (!c || size.isEmpty() || size.width() > 10000 || size.height() > 10000)
        return {};
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TfrxPreparedItem at = item;
    at.Rect = QRectF(QPointF(0, 0), item.Rect.size());
    drawChart(p, at, *c);
    return img;
}

// scale maps report units to device units: 1 for a 96-dpi device at full size, and dpi/96 for the
// PDF. An index out of range paints nothing. Items are painted in list order, so later items cover
// earlier ones. Text is antialiased, while lines and shapes are not.
void TfrxPreparedReport::PaintPage(int index, QPainter &painter, double scale) const
{
    if (index < 0 || index >= Count())
        return;
    const TfrxPreparedPage &page = Pages[static_cast<size_t>(index)];
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    MetricsCache metrics;
    for (const TfrxPreparedItem &it : page.Items) {
        const TfrxView *v = it.View;
        if (!v)
            continue;
        switch (it.ItemKind) {
        case TfrxPreparedItem::Memo: {
            // Fonts is looked up by view. A memo without an entry is passed a null font and shows
            // no text.
            auto f = Fonts.find(v);
            drawMemo(painter, it, static_cast<const TfrxMemoView &>(*v),
                     f == Fonts.end() ? nullptr : &f->second, metrics);
            break;
        }
        case TfrxPreparedItem::Line: {
            const auto &l = static_cast<const TfrxLineView &>(*v);
            painter.setPen(framePen(l.Frame));
            const QRectF &r = it.Rect;
            // A diagonal line runs from the top-left to the bottom-right. Otherwise the line is
            // horizontal along the top edge when the rect is at least as wide as it is tall, and
            // vertical along the left edge when it is not. A rect 100 wide and 0 high gives a
            // horizontal line.
            if (l.Diagonal)
                painter.drawLine(r.topLeft(), r.bottomRight());
            else if (r.width() >= r.height())
                painter.drawLine(r.topLeft(), QPointF(r.right(), r.top()));
            else
                painter.drawLine(r.topLeft(), QPointF(r.left(), r.bottom()));
            break;
        }
        case TfrxPreparedItem::Shape:
            drawShape(painter, it.Rect, static_cast<const TfrxShapeView &>(*v));
            break;
        case TfrxPreparedItem::Picture: {
            const auto &pv = static_cast<const TfrxPictureView &>(*v);
            // The item's own image, set during preparation, takes precedence over the template's
            // picture. The fill goes under the picture, and the frame goes over it.
            if (v->Color != clNone)
                painter.fillRect(it.Rect, qcolor(v->Color));
            drawPicture(painter, it.Rect, it.Image.isNull() ? pv.Picture : it.Image, pv);
            drawFrame(painter, it.Rect, v->Frame);
            break;
        }
        case TfrxPreparedItem::Chart:
            drawChart(painter, it, static_cast<const TfrxChartView &>(*v));
            break;
        // Frame items are drawn as a fixed grey 1-unit outline, independent of the view's own
        // frame and colour.
        case TfrxPreparedItem::Frame: {
            QPen pen(QColor(160, 160, 160));
            pen.setWidthF(1);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(it.Rect);
            break;
        }
        }
    }
    painter.restore();
}

// Pages whose pixel count at this scale would exceed MaxImagePixels give a null image. Other pages
// are painted on white, at least 1x1 pixel. A page 793.7 by 1122.5 units at scale 2 gives 1587 by
// 2245 pixels.
QImage TfrxPreparedReport::PageImage(int index, double scale) const
{
    if (index < 0 || index >= Count())
        return {};
    const TfrxPreparedPage &page = Pages[static_cast<size_t>(index)];
    if (page.Width * scale * page.Height * scale > frx::MaxImagePixels)
        return {};
    QImage img(std::max(1, qRound(page.Width * scale)), std::max(1, qRound(page.Height * scale)),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintPage(index, p, scale);
    return img;
}

// Converts the prepared page size from units back to millimetres: 793.7 units give 210 mm. An
// index out of range gives an empty size.
QSizeF TfrxPreparedReport::PageSizeMm(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const TfrxPreparedPage &page = Pages[static_cast<size_t>(index)];
    return QSizeF(page.Width / frxUnitsPerMm, page.Height / frxUnitsPerMm);
}

// The report is prepared only when no prepared result exists; an existing one is exported as it
// is. The shared pointer copy keeps the pages alive while they are written. At 600 dpi the painter
// is scaled by 600/96 = 6.25, so one report unit covers 6.25 device points.
bool TfrxReport::ExportToPdf(const QString &fileName, QString *error)
{
    if (!m_prepared && !PrepareReport(error))
        return false;
    const auto prepared = m_prepared;
    if (prepared->Count() == 0) {
        if (error)
            *error = QStringLiteral("%1: no pages to export").arg(fileName);
        return false;
    }
    constexpr int dpi = 600;
    {
        // The writer and the painter live in this block. painter.end() finishes the document
        // before the file's existence is checked below.
        QPdfWriter writer(fileName);
        writer.setResolution(dpi);
        writer.setCreator(QStringLiteral("QEL report"));
        writer.setTitle(QFileInfo(FileName()).completeBaseName());
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The first page's size must be set before begin(). Each later page gets its own size set
        // before newPage(), so reports with mixed page sizes keep them in the PDF.
        writer.setPageSize(QPageSize(prepared->PageSizeMm(0), QPageSize::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("%1: cannot be written").arg(fileName);
            return false;
        }
        for (int i = 0; i < prepared->Count(); ++i) {
            if (i > 0) {
                writer.setPageSize(QPageSize(prepared->PageSizeMm(i), QPageSize::Millimeter));
                writer.newPage();
            }
            prepared->PaintPage(i, painter, dpi / 96.0);
        }
        painter.end();
    }
    // A writer that could not create the file is caught here.
    if (!QFile::exists(fileName)) {
        if (error)
            *error = QStringLiteral("%1: cannot be written").arg(fileName);
        return false;
    }
    return true;
}
