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

QColor qcolor(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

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

QPen framePen(const TfrxFrame &f)
{
    QPen pen(qcolor(f.Color));
    pen.setWidthF(std::max(0.5, f.Width));
    pen.setStyle(penStyle(f.Style));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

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

void drawMemo(QPainter &p, const TfrxPreparedItem &it, const TfrxMemoView &m, const QFont *font,
              MetricsCache &metrics)
{
    if (m.Color != clNone)
        p.fillRect(it.Rect, qcolor(m.Color));
    if (!it.Text.isEmpty() && font) {
        p.setFont(*font);
        p.setPen(qcolor(m.Font.Color));
        auto mit = metrics.find(font);
        if (mit == metrics.end())
            mit = metrics.emplace(font, QFontMetricsF(*font)).first;
        const QFontMetricsF &fm = mit->second;
        const QStringList lines = it.Text.split(QLatin1Char('\n'));
        const double lh = fm.height();
        const double total = lines.size() * lh + (lines.size() - 1) * m.LineSpacing;
        const QRectF inner = it.Rect.adjusted(m.GapX, m.GapY, -m.GapX, -m.GapY);
        double y = inner.top();
        if (m.VAlign == TfrxVAlign::vaCenter)
            y = inner.top() + (inner.height() - total) / 2;
        else if (m.VAlign == TfrxVAlign::vaBottom)
            y = inner.bottom() - total;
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
        for (const QString &line : lines) {
            if (!fits)
                break;
            fits = line.size() * fm.maxWidth() <= inner.width() ||
                   fm.horizontalAdvance(line) <= inner.width() + m.GapX;
        }
        if (!fits) {
            p.save();
            p.setClipRect(it.Rect, Qt::IntersectClip);
        }
        for (const QString &line : lines) {
            p.drawText(QRectF(inner.left(), y, inner.width(), lh), flags, line);
            y += lh + m.LineSpacing;
        }
        if (!fits)
            p.restore();
    }
    drawFrame(p, it.Rect, m.Frame);
}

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
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.drawImage(target, img);
    p.restore();
}

void drawShape(QPainter &p, const QRectF &r, const TfrxShapeView &s)
{
    p.setPen(s.Frame.Width > 0 ? framePen(s.Frame) : QPen(Qt::black));
    p.setBrush(s.Color == clNone ? QBrush(Qt::NoBrush) : QBrush(qcolor(s.Color)));
    switch (s.Shape) {
    case TfrxShapeKind::skRoundRectangle:
        p.drawRoundedRect(r, s.Curve * 4, s.Curve * 4);
        break;
    case TfrxShapeKind::skEllipse:
        p.drawEllipse(r);
        break;
    case TfrxShapeKind::skTriangle: {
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
    p.setBrush(Qt::NoBrush);
}

} // namespace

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
            auto f = Fonts.find(v);
            drawMemo(painter, it, static_cast<const TfrxMemoView &>(*v),
                     f == Fonts.end() ? nullptr : &f->second, metrics);
            break;
        }
        case TfrxPreparedItem::Line: {
            const auto &l = static_cast<const TfrxLineView &>(*v);
            painter.setPen(framePen(l.Frame));
            const QRectF &r = it.Rect;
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
            if (v->Color != clNone)
                painter.fillRect(it.Rect, qcolor(v->Color));
            drawPicture(painter, it.Rect, it.Image.isNull() ? pv.Picture : it.Image, pv);
            drawFrame(painter, it.Rect, v->Frame);
            break;
        }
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

QSizeF TfrxPreparedReport::PageSizeMm(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const TfrxPreparedPage &page = Pages[static_cast<size_t>(index)];
    return QSizeF(page.Width / frxUnitsPerMm, page.Height / frxUnitsPerMm);
}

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
        QPdfWriter writer(fileName);
        writer.setResolution(dpi);
        writer.setCreator(QStringLiteral("QEL report"));
        writer.setTitle(QFileInfo(FileName()).completeBaseName());
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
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
    if (!QFile::exists(fileName)) {
        if (error)
            *error = QStringLiteral("%1: cannot be written").arg(fileName);
        return false;
    }
    return true;
}
