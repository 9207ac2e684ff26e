/*
 * A paint-editor widget holding one 24-bit picture that the user selects regions of, moves pieces
 * of, draws shapes and freehand strokes on, flood-fills, picks colours from and types text onto.
 * Mouse handlers map control positions into picture positions and collect points in FOprInfo.
 * Shapes and the floating piece are composed over a shared copy of the picture in redraw, which
 * builds m_view for paintEvent; ApplyCanvas, dropFloating, commitText and EndSelectBmp write
 * results into FBackBmp. Before some changes, PushCanvas stores the picture as a compressed bitmap
 * snapshot in a stream pool, and PopCanvas restores the newest one. Loaded must run after
 * construction: it sets the default pen and brush and starts the timer that animates the selection
 * outline.
 */
#include "modules/startup/documents/widgets/image_edit.h"

#include "charts/bitmap_filters.h"
#include "core/transport/qel_stream.h"
#include "core/ui/picture_draw.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Gives -1, 0 or 1 by the sign of v.
int imageEditSign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Each side must be positive and at most MaxSide, and the area at most MaxPixels; the product is
// taken in 64 bits so two large sides cannot overflow int.
bool sizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= TkivImageEdit::MaxSide &&
           height <= TkivImageEdit::MaxSide &&
           qint64(width) * height <= TkivImageEdit::MaxPixels;
}

// Normalized so the drag may start at any corner: (10,10) and (4,2) give x 4, y 2, width 6, height
// 8.
QRectF twoPointRect(QPoint a, QPoint b)
{
    return QRectF(QPointF(a), QPointF(b)).normalized();
}

// Whole pixels of a region's bounding box.
QRect pixelBounds(const QPainterPath &region)
{
    return region.boundingRect().toAlignedRect();
}

// A region that is exactly its whole-pixel bounding box needs no clipping.
bool isPixelRect(const QPainterPath &region)
{
    // QPainterPath equality compares elements, so only a path laid out like this single rectangle
    // matches; ellipse regions never do.
    const QRect box = pixelBounds(region);
    QPainterPath rectPath;
    rectPath.addRect(QRectF(box));
    return region == rectPath;
}

// Writes the low `bytes` bytes of v, least significant first: v 54 with 4 bytes gives 36 00 00 00.
void putLE(char *at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = char((v >> (8 * i)) & 0xFF);
}

// A Windows bitmap file image (24 bits, bottom-up rows padded to four bytes) of a 24-bit
// picture; written here because the general writer converts pixel by pixel.
QByteArray bitmapFileImage(const QImage &picture)
{
    const int w = picture.width();
    const int h = picture.height();
    // Each row of three-byte pixels is padded up to a multiple of four: width 5 gives 15 bytes,
    // rounded to 16.
    const qsizetype row = (qsizetype(w) * 3 + 3) & ~qsizetype(3);
    const qsizetype pixels = row * h;
    // A 14-byte file header plus a 40-byte info header; the zero fill leaves compression and
    // palette counts at zero and the row padding bytes at zero.
    QByteArray out(54 + pixels, '\0');
    char *head = out.data();
    head[0] = 'B';
    head[1] = 'M';
    // Offsets: file size at 2, pixel data offset at 10, info header size at 14, width at 18,
    // height at 22 (positive, so rows run bottom-up), planes at 26, bits per pixel at 28, image
    // size at 34.
    putLE(head + 2, quint32(out.size()), 4);
    putLE(head + 10, 54, 4);
    putLE(head + 14, 40, 4);
    putLE(head + 18, quint32(w), 4);
    putLE(head + 22, quint32(h), 4);
    putLE(head + 26, 1, 2);
    putLE(head + 28, 24, 2);
    putLE(head + 34, quint32(pixels), 4);
    putLE(head + 38, 2835, 4); // 72 dots per inch
    putLE(head + 42, 2835, 4);
    // The picture must already be 24-bit RGB; picture row y goes to file row h-1-y, and each
    // pixel's R,G,B bytes are written as B,G,R.
    for (int y = 0; y < h; ++y) {
        const uchar *src = picture.constScanLine(y);
        uchar *dst = reinterpret_cast<uchar *>(head + 54 + row * (h - 1 - y));
        for (int x = 0; x < w; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return out;
}

// True for the enum values from osLine to osEllipse, so which styles count rests on the enum's
// declared order.
bool isShapeStyle(TOprStyle s)
{
    return s >= osLine && s <= osEllipse;
}

// The methods whose points are collected from mouse moves and releases; fill, colour picking and
// omNone act on the press alone.
bool isDrawingTool(TOprMethod m)
{
    return m == omSelect || m == omPaint || m == omText || m == omErase;
}

} // namespace

// Moves the second point so both offsets take the length of the shorter one, keeping their signs:
// first (0,0), second (10,-4) gives side 4 and point (4,-4).
QPoint SquarePoint(QPoint first, QPoint second)
{
    const int dx = second.x() - first.x();
    const int dy = second.y() - first.y();
    const int side = std::min(std::abs(dx), std::abs(dy));
    return first + QPoint(imageEditSign(dx) * side, imageEditSign(dy) * side);
}

// The 500 ms timer drives frameTick, which flips the hatching of the selection outline; Loaded
// enables it. Mouse tracking lets moves with no button pressed update the polygon rubber band and
// the cursor.
TkivImageEdit::TkivImageEdit(QWidget *parent) : QWidget(parent)
{
    FTimer = new TTimer(this);
    FTimer->setInterval(500);
    FTimer->OnTimer = [this] { frameTick(); };
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The text box may be parented to this control's parent rather than to the control (see
// mouseReleaseEvent), so it is deleted here explicitly.
TkivImageEdit::~TkivImageEdit()
{
    delete FMemo.data();
}

// The brush has the window colour but no fill style, so shapes are drawn unfilled; erasing and the
// text box still use its colour.
void TkivImageEdit::Loaded()
{
    FPen = QPen(ToQColorRGB(clBlue), 2);
    FBrush = QBrush(ToQColorRGB(clWindow), Qt::NoBrush);
    FTimer->setEnabled(true);
}

void TkivImageEdit::setQelBackColor(TColor c)
{
    FBackColor = c;
    redraw(true);
}

void TkivImageEdit::setQelImageScale(bool on)
{
    FImageScale = on;
    // Without scaling the picture shows at its natural size, so the reported scale is 100 until
    // the next redraw recomputes it.
    if (!on)
        m_ScaleSize = 100;
    redraw(true);
}

void TkivImageEdit::setQelAutoSize(bool on)
{
    m_autoSize = on;
    // Resizes now only when a view exists; later redraws keep the size matched.
    if (on && !m_view.isNull())
        resize(m_view.size());
}

QColor TkivImageEdit::backQColor() const
{
    return ToQColorRGB(FBackColor);
}

// ---- picture ----

bool TkivImageEdit::LoadImage(QIODevice &stream)
{
    // The header size is checked before decoding so an oversized picture is refused early; when
    // the format gives no size, the decoded picture is checked instead. The stream is read from
    // its start, because the QImage overload leaves the buffer position at the end.
    if (!stream.isOpen() && !stream.open(QIODevice::ReadOnly))
        return false;
    stream.seek(0);
    QImageReader reader(&stream);
    const QSize size = reader.size();
    if (size.isValid() && !sizeAllowed(size.width(), size.height()))
        return false;
    QImage picture = reader.read();
    if (picture.isNull() || !sizeAllowed(picture.width(), picture.height()))
        return false;
    // Any floating piece is dropped into the old picture first; SetCanvasSize then takes an undo
    // snapshot of the old picture and sets the new size.
    CancelSelect();
    resize(picture.size());
    SetCanvasSize(picture.width(), picture.height());
    // Filling first gives transparent parts of the loaded picture the background colour, since the
    // canvas has no alpha.
    FBackBmp.fill(backQColor());
    {
        QPainter p(&FBackBmp);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), FBackBmp.size()), picture);
    }
    redraw(true);
    return true;
}

bool TkivImageEdit::LoadImage(const QString &fileName)
{
    // The framework's picture loading (DICOM files too), then the stream form.
    QImage bitmap;
    if (!QFile::exists(fileName) || !LoadPictureToBitmap(fileName, bitmap))
        return false;
    return LoadImage(bitmap);
}

// Encodes the picture as a bitmap in memory so the stream overload applies the same size checks
// and canvas steps.
bool TkivImageEdit::LoadImage(const QImage &bitmap)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (bitmap.isNull() || !bitmap.save(&buffer, "BMP"))
        return false;
    return LoadImage(buffer);
}

void TkivImageEdit::SetCanvasSize(int width, int height)
{
    // Disallowed sizes, zero or negative included, leave the canvas unchanged.
    if (!sizeAllowed(width, height))
        return;
    PushCanvas();
    QImage canvas(width, height, QImage::Format_RGB888);
    canvas.fill(backQColor());
    // The old picture is drawn by DrawBitmapPicture into the new canvas's whole rectangle; with no
    // picture the canvas is only background.
    if (!FBackBmp.isNull()) {
        QPainter p(&canvas);
        DrawBitmapPicture(FBackBmp, p, canvas.rect(), 0, FBackColor);
    }
    FBackBmp = canvas;
    redraw(true);
}

// zoomSize is a percentage of the picture size: 150 on a 200x100 picture resizes the control to
// 300x150. Zero or negative values are ignored.
void TkivImageEdit::SetZoomSize(int zoomSize, bool changeSize)
{
    if (zoomSize <= 0)
        return;
    FImageScale = true;
    if (changeSize && !FBackBmp.isNull())
        resize(int(std::lround(zoomSize * double(FBackBmp.width()) / 100)),
               int(std::lround(zoomSize * double(FBackBmp.height()) / 100)));
    RefreshCanvas();
}

// Composes the current shape and anything OnQelDrawCanvas paints into m_view, then takes that view
// as the picture. The frame flag is cleared because the caller redraws again afterwards.
void TkivImageEdit::ApplyCanvas()
{
    redraw(false);
    if (!m_view.isNull())
        FBackBmp = m_view.convertToFormat(QImage::Format_RGB888);
}

// Keeps the picture in 24-bit RGB, which bitmapFileImage and the row-copy path in pasteInto
// require.
void TkivImageEdit::takePicture(QImage picture)
{
    FBackBmp = picture.convertToFormat(QImage::Format_RGB888);
}

// ---- tools ----

TOprMethod TkivImageEdit::SetOprMethod(TOprMethod method)
{
    // The floating piece and any open text are written into the picture before switching, so a
    // tool change does not lose them; re-applying the style adapts it to the new method and clears
    // collected points.
    if (FFlating)
        dropFloating();
    commitText();
    FOprInfo.OprMethod = method;
    SetOprStyle(FOprInfo.OprStyle);
    return FOprInfo.OprMethod;
}

TOprStyle TkivImageEdit::SetOprStyle(TOprStyle style)
{
    commitText();
    // Selection cannot use points or lines, text always uses a rectangle, and fill and colour
    // picking always use a point.
    switch (FOprInfo.OprMethod) {
    case omSelect:
        if (style == osPoint || style == osLine)
            style = osRectangle;
        break;
    case omText:
        style = osRectangle;
        break;
    case omFill:
    case omGetColor:
        style = osPoint;
        break;
    default:
        break;
    }
    FOprInfo.OprStyle = style;
    FOprInfo.ArrPoint.clear();
    FOprInfo.PointFinished = true;
    redraw(true);
    return style;
}

void TkivImageEdit::ChangeBackFrontColor()
{
    // Swaps pen and brush colours and reports both through their change handlers.
    const QColor pen = FPen.color();
    FPen.setColor(FBrush.color());
    FBrush.setColor(pen);
    if (OnQelPenChange)
        OnQelPenChange(this, FPen);
    if (OnQelBrushChange)
        OnQelBrushChange(this, FBrush);
}

// ---- selection and clipboard ----

void TkivImageEdit::SelectAll()
{
    // Clearing the points stops buildSelect from rebuilding an older selection; with no picture
    // the selection stays empty.
    FSelectRgn = QPainterPath();
    if (!FBackBmp.isNull())
        FSelectRgn.addRect(QRectF(FBackBmp.rect()));
    FOprInfo.ArrPoint.clear();
    redraw(true);
}

void TkivImageEdit::CancelSelect()
{
    if (FFlating)
        dropFloating();
    FSelectRgn = QPainterPath();
    FOprInfo.ArrPoint.clear();
    redraw(true);
}

void TkivImageEdit::InvertSelect()
{
    // The inverse of no selection is taken to be the whole picture.
    if (FSelectRgn.isEmpty()) {
        SelectAll();
        return;
    }
    QPainterPath whole;
    whole.addRect(QRectF(FBackBmp.rect()));
    FSelectRgn = whole.subtracted(FSelectRgn);
    FOprInfo.ArrPoint.clear();
    redraw(true);
}

void TkivImageEdit::DeleteSelect()
{
    // A floating piece is discarded: when it was lifted from the picture, its old area was already
    // filled with background. Otherwise the selected pixels are filled with the background colour.
    if (FFlating) {
        FFlatBmp = QImage();
        FFlating = false;
        FSelectRgn = QPainterPath();
        FOprInfo.OprMethod = omSelect;
    } else if (!FSelectRgn.isEmpty() && !FBackBmp.isNull()) {
        QPainter p(&FBackBmp);
        p.fillPath(FSelectRgn, backQColor());
    }
    redraw(true);
}

void TkivImageEdit::CopySelect()
{
    QImage piece;
    // A floating piece is copied as it stands; otherwise the selection's bounding box is copied,
    // with pixels outside the region set to background.
    if (FFlating)
        piece = FFlatBmp;
    else if (!FSelectRgn.isEmpty())
        piece = selectionPixels(FSelectRgn);
    if (!piece.isNull())
        QGuiApplication::clipboard()->setImage(piece);
}

void TkivImageEdit::CutSelect()
{
    CopySelect();
    DeleteSelect();
}

// The pasted image becomes a floating piece at the picture's origin, with its rectangle as the
// selection and drag base; a piece that is already floating is dropped into the picture first.
void TkivImageEdit::PasteImage()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage piece = QGuiApplication::clipboard()->image();
    if (piece.isNull() || !sizeAllowed(piece.width(), piece.height()))
        return;
    if (FFlating)
        dropFloating();
    FFlatBmp = piece.convertToFormat(QImage::Format_RGB888);
    FSelectRgn = QPainterPath();
    FSelectRgn.addRect(QRectF(FFlatBmp.rect()));
    FFlatOriginRgn = FSelectRgn;
    FFlating = true;
    if (FOprInfo.OprMethod == omSelect)
        FOprInfo.ArrPoint.clear();
    redraw(true);
}

// Gives the region's bounding box as its own image. Whole-pixel rectangles inside the picture are
// copied directly; otherwise, for example for an ellipse in box (10,20,30,40), a 30x40 image has
// the region's pixels clipped in and its corners in background.
QImage TkivImageEdit::selectionPixels(const QPainterPath &region) const
{
    const QRect box = pixelBounds(region);
    if (box.isEmpty())
        return {};
    if (isPixelRect(region) && FBackBmp.rect().contains(box))
        return FBackBmp.copy(box);
    QImage out(box.size(), QImage::Format_RGB888);
    out.fill(backQColor());
    QPainter p(&out);
    p.setClipPath(region.translated(-box.topLeft()));
    p.drawImage(-box.topLeft(), FBackBmp);
    return out;
}

// Places the piece's top-left at the region's bounding-box top-left and writes only inside the
// region.
void TkivImageEdit::pasteInto(QImage &target, const QImage &piece,
                              const QPainterPath &region) const
{
    if (target.isNull() || piece.isNull())
        return;
    const QRect box = pixelBounds(region);
    if (isPixelRect(region) && target.format() == QImage::Format_RGB888 &&
        piece.format() == QImage::Format_RGB888) {
        // Row copies: the painter has no fast path for 24-bit pictures.
        const QRect span = box.intersected(target.rect()).intersected(
            QRect(box.topLeft(), piece.size()));
        const qsizetype bytes = qsizetype(span.width()) * 3;
        for (int y = span.top(); y <= span.bottom(); ++y)
            memcpy(target.scanLine(y) + qsizetype(span.left()) * 3,
                   piece.constScanLine(y - box.top()) + qsizetype(span.left() - box.left()) * 3,
                   size_t(bytes));
        return;
    }
    QPainter p(&target);
    p.setClipPath(region);
    p.drawImage(box.topLeft(), piece);
}

// Sets up FCurrBmp as the working copy for an operation such as a flood fill: the whole picture,
// or the selection's pixels with coordinates relative to its bounding box.
void TkivImageEdit::BeginSelectBmp()
{
    if (FBackBmp.isNull()) {
        FCurrBmp = QImage();
        return;
    }
    if (FSelectRgn.isEmpty()) {
        FCurrBmp = FBackBmp.copy();
        return;
    }
    FCurrBmp = selectionPixels(FSelectRgn);
}

// The snapshot is taken before FBackBmp changes, so undo returns to the state before the
// operation; FCurrBmp is then written back within the selection or over the whole picture.
void TkivImageEdit::EndSelectBmp()
{
    PushCanvas();
    if (FSelectRgn.isEmpty()) {
        QPainterPath whole;
        whole.addRect(QRectF(FBackBmp.rect()));
        pasteInto(FBackBmp, FCurrBmp, whole);
    } else {
        pasteInto(FBackBmp, FCurrBmp, FSelectRgn);
    }
    redraw(true);
}

// ---- undo ----

void TkivImageEdit::PushCanvas()
{
    if (FBackBmp.isNull())
        return;
    while (FStreamPool.QelStreamCount() > UndoDepth - 1)
        FStreamPool.DeleteStream(0);
    TMemoryStream stream(bitmapFileImage(FBackBmp.convertToFormat(QImage::Format_RGB888)));
    if (!PackStream(stream, TCompressionLevel::clDefault))
        return;
    // The clock alone repeats within a millisecond; the counter keeps every snapshot and,
    // fixed in width, keeps the pool's name order the order of taking.
    const QString key = FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), Now()) +
                        QStringLiteral("%1").arg(++m_snapshotCount, 12, 10, QLatin1Char('0'));
    FStreamPool.SetStreamData(key, stream);
}

// The newest snapshot is the last in the pool; it is removed before unpacking, so a snapshot that
// cannot be unpacked is used up all the same.
void TkivImageEdit::PopCanvas()
{
    const int count = FStreamPool.QelStreamCount();
    if (count == 0)
        return;
    TMemoryStream stream(FStreamPool.GetStreamByIndex(count - 1)->Bytes());
    FStreamPool.DeleteStream(count - 1);
    if (!UnpackStream(stream))
        return;
    const QImage picture = QImage::fromData(stream.Bytes(), "BMP");
    if (picture.isNull())
        return;
    takePicture(picture);
    redraw(false);
}

void TkivImageEdit::UndoCanvas()
{
    PopCanvas();
    update();
}

// ---- display ----

QRect TkivImageEdit::fittedRect() const
{
    if (FBackBmp.isNull())
        return {};
    if (!FImageScale)
        return FBackBmp.rect();
    return PictureTarget(FBackBmp.width(), FBackBmp.height(), rect(), 0);
}

// Inverse of pictureToControl: with fitted rect (50,0,200,100) for a 400x200 picture, control
// point (150,50) gives picture point (200,100). floor makes points left of or above the picture
// negative rather than 0.
QPoint TkivImageEdit::toPicture(QPoint controlPos) const
{
    const QRect r = fittedRect();
    if (!FImageScale || r.isEmpty())
        return controlPos;
    const double x = (controlPos.x() - r.x()) * double(FBackBmp.width()) / r.width();
    const double y = (controlPos.y() - r.y()) * double(FBackBmp.height()) / r.height();
    return QPoint(int(std::floor(x)), int(std::floor(y)));
}

QTransform TkivImageEdit::pictureToControl() const
{
    const QRect r = fittedRect();
    if (!FImageScale || r.isEmpty())
        return {};
    QTransform t;
    t.translate(r.x(), r.y());
    t.scale(double(r.width()) / FBackBmp.width(), double(r.height()) / FBackBmp.height());
    return t;
}

// An unfinished polygon gets the mouse point as its last corner, for a rubber band. Other styles
// use the first two points, the start and the current corner, and draw nothing with fewer.
void TkivImageEdit::drawShape(QPainter &p, const QList<QPoint> &points, bool finished) const
{
    const TOprStyle style = FOprInfo.OprStyle;
    if (style == osPolygon) {
        if (points.isEmpty())
            return;
        QPolygon polygon(points);
        if (!finished)
            polygon << FOprInfo.MovePoint;
        p.drawPolygon(polygon, Qt::OddEvenFill);
        return;
    }
    if (points.size() < 2)
        return;
    const QPoint a = points[0];
    const QPoint b = points[1];
    switch (style) {
    case osLine:
        p.drawLine(a, b);
        break;
    case osSquare:
        p.drawRect(twoPointRect(a, SquarePoint(a, b)));
        break;
    case osCircle:
        p.drawEllipse(twoPointRect(a, SquarePoint(a, b)));
        break;
    case osRectangle:
        p.drawRect(twoPointRect(a, b));
        break;
    case osEllipse:
        p.drawEllipse(twoPointRect(a, b));
        break;
    default:
        break;
    }
}

// The work copy is the picture plus the floating piece or the shape being drawn, clipped to the
// selection; selection mode draws no shape here, since paintEvent outlines the selection.
void TkivImageEdit::redraw(bool frame)
{
    QImage work = FBackBmp;
    const bool shapeShown = (FOprInfo.OprMethod == omPaint || FOprInfo.OprMethod == omText ||
                             FOprInfo.OprMethod == omErase) &&
                            !FOprInfo.ArrPoint.isEmpty();
    // Without a piece or a shape the work copy stays a shared copy of the picture.
    if (!work.isNull() && (FFlating || shapeShown)) {
        // Painting on the work copy detaches it from the shared data, so FBackBmp itself is
        // unchanged.
        QPainter p(&work);
        if (!FSelectRgn.isEmpty())
            p.setClipPath(FSelectRgn);
        if (FFlating) {
            p.drawImage(pixelBounds(FSelectRgn).topLeft(), FFlatBmp);
        } else {
            switch (FOprInfo.OprMethod) {
            case omPaint:
                p.setPen(FPen);
                p.setBrush(FBrush);
                drawShape(p, FOprInfo.ArrPoint, FOprInfo.PointFinished);
                break;
            case omText:
                p.setPen(QPen(ToQColorRGB(clBtnShadow), 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                drawShape(p, FOprInfo.ArrPoint, FOprInfo.PointFinished);
                break;
            case omErase: {
                QPen pen = FPen;
                pen.setColor(FBrush.color());
                p.setPen(pen);
                p.setBrush(QBrush(FBrush.color()));
                drawShape(p, FOprInfo.ArrPoint, FOprInfo.PointFinished);
                break;
            }
            default:
                break;
            }
        }
    }
    if (FImageScale && !size().isEmpty()) {
        QImage shown(size(), QImage::Format_RGB888);
        shown.fill(backQColor());
        if (!work.isNull()) {
            QPainter p(&shown);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(fittedRect(), work);
        }
        m_view = shown;
    } else {
        m_view = work;
    }
    // Scale in percent, fitting both sides: a 300x100 control on a 200x100 picture gives
    // min(150,100) = 100. It is computed with or without scaling.
    if (!work.isNull() && width() > 0 && height() > 0) {
        m_ScaleSize = int(std::min(std::lround(width() * 100.0 / work.width()),
                                   std::lround(height() * 100.0 / work.height())));
        if (OnQelChangeScaleSize)
            OnQelChangeScaleSize(this);
    }
    if (OnQelDrawCanvas && !m_view.isNull()) {
        QPainter p(&m_view);
        OnQelDrawCanvas(this, p);
    }
    m_frameShown = frame;
    if (m_autoSize && !m_view.isNull() && size() != m_view.size())
        resize(m_view.size());
    update();
}

// m_view already has control size when scaled, so it is drawn unscaled at the origin; the
// selection outline is drawn only after a redraw asked for the frame.
void TkivImageEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_view.isNull())
        p.drawImage(0, 0, m_view);
    if (!m_frameShown || FSelectRgn.isEmpty())
        return;
    // Mapping the selection into control coordinates keeps the outline on the shown picture when
    // it is scaled.
    const QPainterPath outline = pictureToControl().map(FSelectRgn);
    const bool phase0 = m_framePhase == 0;
    QPen pen(QBrush(ToQColorRGB(phase0 ? 0xC0C0C0 : 0x808080),
                    phase0 ? Qt::CrossPattern : Qt::DiagCrossPattern),
             2); // clipped to the region: one pixel inside the outline
    // Hatched on white, as a region frame with a hatched brush shows.
    p.setClipPath(outline);
    p.strokePath(outline, QPen(Qt::white, 2));
    p.strokePath(outline, pen);
}

// Stopping and starting restarts the interval, and with no selection the phase stays as it is.
void TkivImageEdit::frameTick()
{
    if (FSelectRgn.isEmpty())
        return;
    FTimer->stop();
    m_framePhase ^= 1;
    update();
    FTimer->start();
}

// ---- selection building ----

bool TkivImageEdit::buildSelect()
{
    const QList<QPoint> &pts = FOprInfo.ArrPoint;
    if (FOprInfo.OprMethod == omSelect && !FFlating && !pts.isEmpty()) {
        FSelectRgn = QPainterPath();
        QPainterPath region;
        const TOprStyle style = FOprInfo.OprStyle;
        if (style == osPolygon) {
            QPolygon polygon(pts);
            if (!FOprInfo.PointFinished)
                polygon << FOprInfo.MovePoint;
            if (polygon.size() >= 2) {
                region.setFillRule(Qt::OddEvenFill);
                region.addPolygon(QPolygonF(polygon));
                region.closeSubpath();
            }
        } else if (pts.size() >= 2) {
            const QPoint a = pts[0];
            const QPoint b = pts[1];
            if (style == osSquare)
                region.addRect(twoPointRect(a, SquarePoint(a, b)));
            else if (style == osRectangle)
                region.addRect(twoPointRect(a, b));
            else if (style == osCircle)
                region.addEllipse(twoPointRect(a, SquarePoint(a, b)));
            else if (style == osEllipse)
                region.addEllipse(twoPointRect(a, b));
        }
        if (!pixelBounds(region).isEmpty())
            FSelectRgn = region;
    }
    return !FSelectRgn.isEmpty();
}

// True when a selection exists and no point collection is in progress.
bool TkivImageEdit::finishedSelection() const
{
    return !FSelectRgn.isEmpty() && (FOprInfo.ArrPoint.isEmpty() || FOprInfo.PointFinished);
}

// ---- floating piece and text ----

void TkivImageEdit::dropFloating()
{
    if (!FFlating)
        return;
    pasteInto(FBackBmp, FFlatBmp, FSelectRgn);
    FFlatBmp = QImage();
    FFlating = false;
}

// The text box's rectangle is kept in picture coordinates, so the text lands where the box was
// opened even when the picture is scaled.
void TkivImageEdit::commitText()
{
    if (!FMemo || !FMemo->isVisible())
        return;
    const QString text = FMemo->toPlainText();
    if (!text.isEmpty() && !FBackBmp.isNull()) {
        QPainter p(&FBackBmp);
        p.setFont(FFont);
        p.setPen(ToQColorRGB(FFontColor));
        p.drawText(m_memoRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    }
    FMemo->hide();
    FMemo->clear();
    redraw(true);
}

// Strokes go straight into the picture, not into the work copy; erasing paints in the brush
// colour.
void TkivImageEdit::freehandTo(QPoint from, QPoint to, bool dot)
{
    if (FBackBmp.isNull())
        return;
    QPen pen = FPen;
    if (FOprInfo.OprMethod == omErase)
        pen.setColor(FBrush.color());
    if (dot && pen.width() <= 1) {
        // One pixel, as setting a pixel does.
        if (FBackBmp.rect().contains(to) && (FSelectRgn.isEmpty() || FSelectRgn.contains(to)))
            FBackBmp.setPixelColor(to, pen.color());
        return;
    }
    // Round caps join successive segments of a stroke without gaps.
    QPainter p(&FBackBmp);
    if (!FSelectRgn.isEmpty())
        p.setClipPath(FSelectRgn);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    if (dot)
        p.drawPoint(to);
    else
        p.drawLine(from, to);
}

// ---- mouse ----

void TkivImageEdit::mousePressEvent(QMouseEvent *event)
{
    // Text being typed is committed before any press acts on the picture.
    const QPoint pt = toPicture(event->position().toPoint());
    commitText();
    m_clicked = true;
    FOprInfo.DownPoint = pt;
    FOprInfo.MovePoint = pt;
    const bool leftAlone =
        event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton;
    // Only a plain left press inside the floating piece keeps it floating for a drag; any other
    // press drops it into the picture.
    if (FFlating) {
        if (!leftAlone || event->modifiers() != Qt::NoModifier || !FSelectRgn.contains(pt)) {
            dropFloating();
            redraw(true);
        }
    } else if (FOprInfo.OprMethod == omSelect && leftAlone && finishedSelection() &&
               FSelectRgn.contains(pt)) {
        // Lifting the selection: its pixels become the floating piece and the hole is filled with
        // background; FFlatOriginRgn is the base that drags are measured from.
        FFlatOriginRgn = FSelectRgn;
        FFlatBmp = selectionPixels(FSelectRgn);
        QPainter(&FBackBmp).fillPath(FSelectRgn, backQColor());
        FFlating = true;
        // The selection is the region now; its points would rebuild it at the old place.
        FOprInfo.ArrPoint.clear();
        redraw(true);
    }
    if (!FFlating) {
        switch (FOprInfo.OprMethod) {
        case omFill:
            if (!FBackBmp.isNull()) {
                const bool selected = !FSelectRgn.isEmpty();
                if (!selected || FSelectRgn.contains(pt)) {
                    // With a selection, FCurrBmp starts at the selection's bounding-box corner, so
                    // the press point is made relative to it.
                    const QPoint at = selected ? pt - pixelBounds(FSelectRgn).topLeft() : pt;
                    BeginSelectBmp();
                    BitmapFloodFill(FCurrBmp, at, FromQColor(FPen.color()));
                    EndSelectBmp();
                }
            }
            break;
        case omGetColor:
            if (FBackBmp.rect().contains(pt)) {
                FPen.setColor(FBackBmp.pixelColor(pt));
                if (OnQelPenChange)
                    OnQelPenChange(this, FPen);
            }
            break;
        case omNone:
            break;
        default: {
            const Qt::KeyboardModifiers mods = event->modifiers();
            // Shapes and strokes start only with a lone left button and no modifier, or Shift
            // alone.
            if (!leftAlone || (mods != Qt::NoModifier && mods != Qt::ShiftModifier))
                break;
            if (FOprInfo.OprStyle == osPoint) {
                FOprInfo.ArrPoint = {pt};
                FOprInfo.PointFinished = false;
                freehandTo(pt, pt, true);
                redraw(true);
            } else if (isShapeStyle(FOprInfo.OprStyle)) {
                FOprInfo.ArrPoint = {pt};
                FOprInfo.PointFinished = false;
            }
            break;
        }
        }
    }
    // The handler gets the control position, not the picture position.
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->position().toPoint());
}

void TkivImageEdit::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pt = toPicture(event->position().toPoint());
    FOprInfo.MovePoint = pt;
    const TOprMethod method = FOprInfo.OprMethod;
    const bool left = event->buttons() & Qt::LeftButton;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // While dragging, the region is the base region moved by the offset from the press point, so
    // rounding errors do not pile up.
    if (method == omSelect && FFlating) {
        if (left) {
            FSelectRgn = FFlatOriginRgn.translated(pt - FOprInfo.DownPoint);
            redraw(true);
        }
        if (FSelectRgn.contains(pt))
            cursor = Qt::SizeAllCursor;
    } else if (method == omSelect && finishedSelection() && FSelectRgn.contains(pt)) {
        cursor = Qt::SizeAllCursor;
    } else if (method == omFill && (FSelectRgn.isEmpty() || FSelectRgn.contains(pt))) {
        cursor = Qt::DragCopyCursor;
    }
    setCursor(cursor);
    if (method != omNone && !FFlating && isDrawingTool(method)) {
        QList<QPoint> &pts = FOprInfo.ArrPoint;
        const TOprStyle style = FOprInfo.OprStyle;
        // A freehand stroke extends from the last point, which then moves; other shapes keep only
        // their start and the current corner.
        if (left && !FOprInfo.PointFinished && !pts.isEmpty()) {
            if (style == osPoint) {
                freehandTo(pts.last(), pt, false);
                pts.last() = pt;
                redraw(true);
            } else if (isShapeStyle(style)) {
                pts = {pts.first(), pt};
                redraw(true);
            }
        } else if (style == osPolygon && !FOprInfo.PointFinished && !pts.isEmpty()) {
            redraw(true);
        }
        if (method == omSelect && !FOprInfo.PointFinished) {
            buildSelect();
            redraw(true);
        }
    }
    if (OnMouseMove)
        OnMouseMove(this, event->position().toPoint());
}

void TkivImageEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pt = toPicture(event->position().toPoint());
    const TOprMethod method = FOprInfo.OprMethod;
    const TOprStyle style = FOprInfo.OprStyle;
    if (FFlating) {
        // The total drag offset is added to the base region, which becomes the base for the next
        // drag.
        FFlatOriginRgn = FFlatOriginRgn.translated(pt - FOprInfo.DownPoint);
        FSelectRgn = FFlatOriginRgn;
    } else if (isDrawingTool(method)) {
        const bool drawing = !FOprInfo.PointFinished && !FOprInfo.ArrPoint.isEmpty();
        if (drawing && isShapeStyle(style)) {
            FOprInfo.ArrPoint = {FOprInfo.ArrPoint.first(), pt};
            FOprInfo.PointFinished = true;
        } else if (drawing && style == osPoint) {
            FOprInfo.PointFinished = true;
        }
        buildSelect();
        // The right button abandons the shape, because re-applying the style clears the points.
        if (event->button() == Qt::RightButton) {
            SetOprStyle(style);
        } else if (event->button() == Qt::LeftButton) {
            // m_clicked is false for the release that follows a double click, so finishing a
            // polygon does not add a vertex.
            if (style == osPolygon && m_clicked)
                click(pt);
            else if (drawing && (method == omPaint || method == omErase)) {
                ApplyCanvas();
                FOprInfo.ArrPoint.clear();
            } else if (drawing && method == omText) {
                const QRect r = twoPointRect(FOprInfo.ArrPoint.first(), pt).toRect();
                m_memoRect = r;
                QWidget *host = parentWidget() ? parentWidget() : this;
                if (!FMemo) {
                    FMemo = new QPlainTextEdit(host);
                    FMemo->setFrameShape(QFrame::NoFrame);
                    FMemo->hide();
                }
                if (FMemo->parentWidget() != host)
                    FMemo->setParent(host);
                // The text box sits on the control's parent when it has one, so the picture
                // rectangle is mapped to control coordinates and then moved by the control's
                // position.
                const QRect onControl = pictureToControl().mapRect(r);
                const QPoint origin = host == this ? QPoint() : pos();
                FMemo->setGeometry(onControl.translated(origin));
                FMemo->setFont(FFont);
                QPalette pal = FMemo->palette();
                pal.setColor(QPalette::Base, FBrush.color());
                pal.setColor(QPalette::Text, ToQColorRGB(FFontColor));
                FMemo->setPalette(pal);
                FMemo->show();
                FMemo->raise();
                FMemo->setFocus();
            }
        }
    }
    m_clicked = false;
    redraw(true);
}

void TkivImageEdit::click(QPoint pos)
{
    // A click after a finished polygon starts a new one.
    if (FOprInfo.PointFinished) {
        FOprInfo.ArrPoint.clear();
        FOprInfo.PointFinished = false;
    }
    FOprInfo.ArrPoint.append(pos);
    buildSelect();
}

void TkivImageEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_clicked = false;
    if (event->button() == Qt::LeftButton)
        dblClick();
}

// Finishes a polygon; in paint mode it is committed to the picture, while in selection mode it
// becomes the selection.
void TkivImageEdit::dblClick()
{
    if (FOprInfo.OprStyle != osPolygon || !isDrawingTool(FOprInfo.OprMethod) ||
        FOprInfo.ArrPoint.isEmpty())
        return;
    FOprInfo.PointFinished = true;
    buildSelect();
    redraw(true);
    if (FOprInfo.OprMethod == omPaint) {
        ApplyCanvas();
        FOprInfo.ArrPoint.clear();
        redraw(true);
    }
}

void TkivImageEdit::wheelEvent(QWheelEvent *event)
{
    // The enclosing scroll box scrolls.
    event->ignore();
}

void TkivImageEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A scaled view has the control's size, so it is rebuilt on every resize.
    if (FImageScale)
        redraw(true);
}

bool TkivImageEdit::event(QEvent *event)
{
    // The text box follows the control to its new parent, because its geometry is set in the
    // parent's coordinates.
    if (event->type() == QEvent::ParentChange && FMemo && parentWidget())
        FMemo->setParent(parentWidget());
    return QWidget::event(event);
}
