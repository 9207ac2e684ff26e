#include "core/ui/picture_draw.h"

#include "charts/bitmap_filters.h"
#include "charts/dicom_image.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QPainter>
#include <QtDebug>
#include <cmath>

namespace
{

// Scaling a picture larger than this many pixels goes through the painter instead of a
// scaled copy, so a huge target cannot exhaust memory.
constexpr qint64 kMaxScaledPixels = 16ll * 1024 * 1024;

bool IsDicomName(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare("dcm", Qt::CaseInsensitive) == 0;
}

// The picture with the pixels of the key colour made fully transparent.
QImage KeyedOut(const QImage &picture, TColor key)
{
    const TColor rgb = ColorToRGB(key) & 0xFFFFFF;
    const QRgb match = qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)) & 0xFFFFFF;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == match && qAlpha(row[x]) == 255)
                row[x] = 0;
    }
    return out;
}

// The whole picture into the target, smoothly scaled.
void DrawScaled(QPainter &canvas, const QRect &target, const QImage &picture, bool smooth)
{
    if (target.isEmpty() || picture.isNull())
        return;
    if (target.size() == picture.size()) {
        canvas.drawImage(target.topLeft(), picture);
        return;
    }
    canvas.save();
    if (smooth && qint64(target.width()) * target.height() <= kMaxScaledPixels) {
        canvas.drawImage(target.topLeft(), picture.scaled(target.size(), Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation));
    } else {
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        canvas.drawImage(target, picture);
    }
    canvas.restore();
}

// Places a decoded picture; tile says whether mode 5 tiles (streams and bitmaps) or
// stretches (picture files).
bool PlacePicture(const QImage &picture, QPainter &canvas, const QRect &rect, int mode,
                  TColor transparentColor, bool tile)
{
    if (picture.isNull())
        return false;
    if (mode == 5 && tile) {
        // Tiles start at the canvas origin; the colour key does not apply.
        canvas.fillRect(rect, QBrush(picture));
        return true;
    }
    const QRect target =
        mode == 5 ? rect : PictureTarget(picture.width(), picture.height(), rect, mode);
    DrawScaled(canvas, target,
               transparentColor == clNone ? picture : KeyedOut(picture, transparentColor), true);
    return true;
}

bool DecodeDicom(const QString &fileName, QImage &picture)
{
    TkivDicomImage dicom;
    return dicom.DrawDicomImage(fileName, picture, 1);
}

QImage ReadPicture(const QString &fileName)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        qWarning().noquote() << "Picture" << QFileInfo(fileName).fileName() << ":"
                             << reader.errorString();
    return picture;
}

} // namespace

void FitRectKeepAspect(int w, int h, QRect &rect, bool cover)
{
    if (static_cast<qint64>(w) * h <= 0)
        return;
    const int rw = rect.width();
    const int rh = rect.height();
    const double sx = static_cast<double>(rw) / w;
    const double sy = static_cast<double>(rh) / h;
    const double scale = cover ? std::max(sx, sy) : std::min(sx, sy);
    const int nw = static_cast<int>(std::nearbyint(w * scale));
    const int nh = static_cast<int>(std::nearbyint(h * scale));
    const int left = rect.left() + (rw - nw) / 2;
    const int top = rect.top() + (rh - nh) / 2;
    rect = QRect(left, top, nw, nh);
}

QRect PictureTarget(int w, int h, const QRect &rect, int mode)
{
    const int rw = rect.width();
    const int rh = rect.height();
    switch (mode) {
    case 0:
    case 6: {
        QRect r = rect;
        FitRectKeepAspect(w, h, r, mode == 6);
        return r;
    }
    case 2:
        return QRect(rect.left() + (rw - w) / 2, rect.top() + (rh - h) / 2, w, h);
    case 3:
        return QRect(rect.left(), rect.top() + (rh - h) / 2, w, h);
    case 4:
        return QRect(rect.left() + rw - w, rect.top() + (rh - h) / 2, w, h);
    default:
        return rect;
    }
}

bool LoadPictureToBitmap(const QString &fileName, QImage &bitmap)
{
    QImage picture;
    if (IsDicomName(fileName)) {
        if (!DecodeDicom(fileName, picture))
            return false;
    } else {
        picture = ReadPicture(fileName);
        if (picture.isNull())
            return false;
    }
    QImage result(picture.size(), QImage::Format_RGB32);
    result.fill(Qt::white);
    QPainter painter(&result);
    const QRect whole(QPoint(0, 0), picture.size());
    const bool ok = IsDicomName(fileName) ? DrawBitmapPicture(picture, painter, whole, 0, clWhite)
                                          : PlacePicture(picture, painter, whole, 1, clNone, false);
    painter.end();
    if (ok)
        bitmap = result;
    return ok;
}

bool DrawPictureFile(const QString &fileName, QPainter &canvas, const QRect &rect, int mode,
                     TColor transparentColor)
{
    if (IsDicomName(fileName)) {
        QImage picture;
        return DecodeDicom(fileName, picture) &&
               DrawBitmapPicture(picture, canvas, rect, mode, transparentColor);
    }
    return PlacePicture(ReadPicture(fileName), canvas, rect, mode, transparentColor, false);
}

bool DrawBitmapPicture(const QImage &bitmap, QPainter &canvas, const QRect &rect, int mode,
                       TColor transparentColor)
{
    // The bitmap is drawn as its saved copy would be: opaque.
    return PlacePicture(bitmap.convertToFormat(QImage::Format_RGB32), canvas, rect, mode,
                        transparentColor, true);
}

bool DrawDecodedPicture(const QImage &picture, QPainter &canvas, const QRect &rect, int mode,
                        TColor transparentColor, bool tile)
{
    return PlacePicture(picture, canvas, rect, mode, transparentColor, tile);
}

bool DrawPictureStream(QIODevice &stream, QPainter &canvas, const QRect &rect, int mode,
                       TColor transparentColor)
{
    if (!stream.isOpen() || (!stream.isSequential() && !stream.seek(0)))
        return false;
    QImageReader reader(&stream);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        qWarning().noquote() << "Picture stream:" << reader.errorString();
        return false;
    }
    return PlacePicture(picture, canvas, rect, mode, transparentColor, true);
}

void DrawBitmapFitted(QImage &bitmap, QPainter &canvas, const QRect &rect, bool cover, bool enabled,
                      TColor transparentColor)
{
    if (bitmap.isNull())
        return;
    if (!enabled)
        BitmapGrayLinear(bitmap, false);
    QRect target = rect;
    FitRectKeepAspect(bitmap.width(), bitmap.height(), target, cover);
    // The key always applies here; clNone carries white in its colour bits.
    DrawScaled(canvas, target,
               KeyedOut(bitmap, transparentColor == clNone ? clWhite : transparentColor), false);
}
