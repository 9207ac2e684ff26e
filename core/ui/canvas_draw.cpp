#include "core/ui/canvas_draw.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <functional>

namespace
{

int Clamp255(int v)
{
    return std::clamp(v, 0, 255);
}

// Hands the clip area of the canvas (device pixels) to `change` as an image and paints the
// result back. False when the canvas paints on something whose pixels cannot be read.
bool ChangeClipArea(QPainter &canvas, const std::function<void(QImage &)> &change)
{
    QPaintDevice *device = canvas.device();
    if (device == nullptr)
        return false;
    QRect area(0, 0, device->width(), device->height());
    if (canvas.hasClipping())
        area &= canvas.transform().mapRect(canvas.clipBoundingRect()).toAlignedRect();
    if (area.isEmpty())
        return true;
    QImage copy;
    if (device->devType() == QInternal::Image)
        copy = static_cast<QImage *>(device)->copy(area);
    else if (device->devType() == QInternal::Pixmap)
        copy = static_cast<QPixmap *>(device)->copy(area).toImage();
    else
        return false;
    change(copy);
    canvas.save();
    canvas.resetTransform();
    canvas.setClipping(false);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.drawImage(area.topLeft(), copy);
    canvas.restore();
    return true;
}

} // namespace

TColor OffsetColorRGB(TColor color, int dR, int dG, int dB)
{
    const TColor rgb = ColorToRGB(color);
    return RGBColor(Clamp255(GetRValue(rgb) + dR), Clamp255(GetGValue(rgb) + dG),
                    Clamp255(GetBValue(rgb) + dB));
}

TColor AdjustColorBrightness(TColor color, int delta)
{
    return OffsetColorRGB(color, delta, delta, delta);
}

void DrawGradient(QPainter &canvas, const QRect &rect, TColor fromColor, bool topToBottom,
                  TColor toColor)
{
    const TColor from = ColorToRGB(fromColor);
    const TColor to = ColorToRGB(toColor);
    const int n = topToBottom ? rect.height() : rect.width();
    if (n <= 0)
        return;
    const int r0 = GetRValue(from), g0 = GetGValue(from), b0 = GetBValue(from);
    const int dr = GetRValue(to) - r0, dg = GetGValue(to) - g0, db = GetBValue(to) - b0;
    for (int i = 0; i < n; ++i) {
        const QColor c(r0 + i * dr / n, g0 + i * dg / n, b0 + i * db / n);
        if (topToBottom)
            canvas.fillRect(QRect(rect.left(), rect.top() + i, rect.width(), 1), c);
        else
            canvas.fillRect(QRect(rect.left() + i, rect.top(), 1, rect.height()), c);
    }
}

void ReplaceCanvasColor(QPainter &canvas, TColor oldColor, TColor newColor)
{
    const TColor oldRgb = ColorToRGB(oldColor);
    const TColor newRgb = ColorToRGB(newColor);
    const QRgb from = qRgb(GetRValue(oldRgb), GetGValue(oldRgb), GetBValue(oldRgb));
    const QRgb to = qRgb(GetRValue(newRgb), GetGValue(newRgb), GetBValue(newRgb));
    ChangeClipArea(canvas, [&](QImage &image) {
        image = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((row[x] & 0xFFFFFF) == (from & 0xFFFFFF))
                    row[x] = to;
        }
    });
}

bool GrayscaleBitmap(QImage &bitmap)
{
    if (bitmap.isNull())
        return true;
    bitmap = bitmap.convertToFormat(bitmap.hasAlphaChannel() ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb p = row[x];
            const int g = std::clamp(
                static_cast<int>(0.30 * qRed(p) + 0.59 * qGreen(p) + 0.11 * qBlue(p) + 0.5), 0,
                255);
            row[x] = qRgba(g, g, g, qAlpha(p));
        }
    }
    return true;
}

bool GrayscaleCanvas(QPainter &canvas)
{
    return ChangeClipArea(canvas, [](QImage &image) { GrayscaleBitmap(image); });
}

void CanvasDrawLine(QPainter &canvas, int x1, int y1, int x2, int y2)
{
    canvas.drawLine(x1, y1, x2, y2);
}

void FrameRectPixels(QPainter &canvas, const QRect &rect, const QColor &color)
{
    if (rect.isEmpty())
        return;
    canvas.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
    if (rect.height() > 1)
        canvas.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
    if (rect.height() > 2) {
        const int inner = rect.height() - 2;
        canvas.fillRect(QRect(rect.left(), rect.top() + 1, 1, inner), color);
        if (rect.width() > 1)
            canvas.fillRect(QRect(rect.right(), rect.top() + 1, 1, inner), color);
    }
}

void StretchDrawDIB(QPainter &canvas, const QRect &rect, const QImage &bitmap)
{
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawImage(rect, bitmap);
    canvas.restore();
}

void DrawCheckBoxState(QPainter &canvas, const QRect &rect, int state, bool enabled, bool pressed)
{
    QStyleOptionButton option;
    option.rect = rect;
    option.state = QStyle::State_Enabled;
    switch (state) {
    case 0:
    case 1:
        option.state |= state == 1 ? QStyle::State_On : QStyle::State_Off;
        if (!enabled)
            option.state &= ~QStyle::State_Enabled;
        else if (pressed)
            option.state |= QStyle::State_Sunken;
        break;
    case 2:
        option.state |= QStyle::State_NoChange;
        break;
    default:
        option.state |= QStyle::State_Off;
        break;
    }
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &canvas);
}
