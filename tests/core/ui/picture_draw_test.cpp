/*
 * Paints with the drawing helpers into small QImages through QPainter and reads the pixels back,
 * covering placement arithmetic, gradients, colour arithmetic, frames, canvas colour changes,
 * transparent keys and loading from files, streams and bitmaps. Ltrb, Canvas, Px and Png build the
 * inputs, and every painter is ended before its pixels are compared on RGB alone.
 */
#include "core/ui/canvas_draw.h"
#include "core/ui/picture_draw.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace
{

// A rectangle given as left, top, right, bottom.
QRect Ltrb(int l, int t, int r, int b)
{
    // Right and bottom are exclusive: Ltrb(0, 0, 100, 100) is 100 x 100, unlike QRect's two-point
    // constructor, which counts the bottom-right point inside.
    return QRect(QPoint(l, t), QSize(r - l, b - t));
}

QImage Canvas(int w, int h, QColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QRgb Px(const QImage &image, int x, int y)
{
    // Masks off alpha so that expected colours, masked the same way, compare on RGB alone.
    return image.pixel(x, y) & 0xFFFFFF;
}

// Encodes to PNG bytes in memory so tests can feed DrawPictureStream through a QBuffer.
QByteArray Png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(PictureDraw, FittingAndPlacement)
{
    // Fit scales 200 x 100 by 0.5 to 100 x 50 with top (100 - 50) / 2 = 25; cover scales by 1 to
    // 200 x 100 with left (100 - 200) / 2 = -50; centre keeps 40 x 20 and offsets it 30 and 15
    // inside the 100 x 50 rectangle at 10, 10.
    struct Case {
        const char *name;
        int w, h;
        QRect rect;
        int mode;
        QRect expected;
    } cases[] = {
        {"fit", 200, 100, Ltrb(0, 0, 100, 100), 0, Ltrb(0, 25, 100, 75)},
        {"cover", 200, 100, Ltrb(0, 0, 100, 100), 6, Ltrb(-50, 0, 150, 100)},
        {"stretch", 40, 20, Ltrb(10, 10, 110, 60), 1, Ltrb(10, 10, 110, 60)},
        {"centre", 40, 20, Ltrb(10, 10, 110, 60), 2, Ltrb(40, 25, 80, 45)},
        {"left", 40, 20, Ltrb(10, 10, 110, 60), 3, Ltrb(10, 25, 50, 45)},
        {"right", 40, 20, Ltrb(10, 10, 110, 60), 4, Ltrb(70, 25, 110, 45)},
        {"other mode", 40, 20, Ltrb(10, 10, 110, 60), 9, Ltrb(10, 10, 110, 60)},
        {"no width", 0, 20, Ltrb(10, 10, 110, 60), 0, Ltrb(10, 10, 110, 60)},
        {"no height", 40, 0, Ltrb(10, 10, 110, 60), 6, Ltrb(10, 10, 110, 60)},
        // 3 x 1 into 5 x 5: 5 / 3 * 1 = 1.67 -> 2, offset (5 - 2) div 2 = 1.
        {"rounded", 3, 1, Ltrb(0, 0, 5, 5), 0, Ltrb(0, 1, 5, 3)},
        // 4 x 1 into 10 x 10 scaled 2.5: height 2.5 ties to even 2.
        {"tie to even", 4, 1, Ltrb(0, 0, 10, 10), 0, Ltrb(0, 4, 10, 6)},
        // larger than the rectangle: negative offset truncates towards zero
        {"big centre", 41, 21, Ltrb(0, 0, 10, 10), 2, Ltrb(-15, -5, 26, 16)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PictureTarget(c.w, c.h, c.rect, c.mode), c.expected) << c.name;
}

TEST(PictureDraw, GradientDrawsEveryLineButTheEndColour)
{
    // 255 lines from black to white: line i expects grey i, so shades 0 to 254 appear and pure
    // white is never drawn.
    QImage image = Canvas(3, 255);
    QPainter painter(&image);
    DrawGradient(painter, Ltrb(0, 0, 3, 255), clBlack, true, clWhite);
    painter.end();
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(Px(image, 1, i), qRgb(i, i, i) & 0xFFFFFF) << "line " << i;

    QImage across = Canvas(4, 2);
    QPainter p2(&across);
    // Four columns from (0, 0, 100) to (200, 0, 0) step a quarter per column: column 3 is 3 * 50 =
    // 150 red and 100 - 3 * 25 = 25 blue, and column 0 is the start colour.
    DrawGradient(p2, Ltrb(0, 0, 4, 2), RGBColor(0, 0, 100), false, RGBColor(200, 0, 0));
    DrawGradient(p2, Ltrb(0, 0, 0, 2), clBlack, false, clBlack); // empty: nothing
    p2.end();
    EXPECT_EQ(Px(across, 0, 1), qRgb(0, 0, 100) & 0xFFFFFF);
    EXPECT_EQ(Px(across, 3, 0), qRgb(150, 0, 25) & 0xFFFFFF);
}

TEST(PictureDraw, ColourArithmetic)
{
    // Each channel is offset and clamped to 0..255: 10 - 20 gives 0, 250 + 20 gives 255, 128 + 1
    // gives 129.
    EXPECT_EQ(OffsetColorRGB(RGBColor(10, 250, 128), -20, 20, 1), RGBColor(0, 255, 129));
    EXPECT_EQ(AdjustColorBrightness(clBtnFace, -16), RGBColor(0xE0, 0xE0, 0xE0));
}

TEST(PictureDraw, FramePixelsAreWhatAOnePixelPenDraws)
{
    // Cards and edit borders draw their frames with fills; the pixels must stay the pen's.
    for (const QRect &r :
         {QRect(3, 4, 20, 11), QRect(0, 0, 30, 20), QRect(5, 5, 2, 2), QRect(5, 5, 2, 9),
          QRect(5, 5, 9, 2), QRect(5, 5, 3, 3), QRect(25, 15, 12, 10)}) {
        // The rectangles include sides of 2 and 3 where opposite edges meet, and one reaching past
        // the 30 x 20 canvas; the shift checks the painter's translation is honoured.
        for (const QPoint &shift : {QPoint(0, 0), QPoint(7, -2)}) {
            QImage pen = Canvas(30, 20), fills = Canvas(30, 20);
            {
                QPainter p(&pen);
                p.translate(shift);
                p.setPen(QColor(200, 30, 60));
                // A one-pixel pen outlining the rectangle shrunk by one covers exactly r's outer
                // ring, which makes it the reference the fill-based frame must match.
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            {
                QPainter p(&fills);
                p.translate(shift);
                FrameRectPixels(p, r, QColor(200, 30, 60));
            }
            EXPECT_EQ(pen, fills) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                                  << " shifted " << shift.x();
        }
    }
    QImage empty = Canvas(10, 10);
    QPainter p(&empty);
    // A zero-width rectangle must leave the canvas untouched.
    FrameRectPixels(p, QRect(2, 2, 0, 5), Qt::black);
    p.end();
    EXPECT_EQ(empty, Canvas(10, 10));
}

TEST(PictureDraw, ReplaceAndGreyTheCanvas)
{
    QImage image = Canvas(4, 1);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(254, 0, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(3, 0, qRgb(255, 0, 0));
    QPainter painter(&image);
    // Only exact matches inside the clip area change: the 254 red pixel and the pixel outside the
    // clip keep their colour.
    painter.setClipRect(0, 0, 3, 1); // the last pixel is outside the clip area
    ReplaceCanvasColor(painter, clRed, clLime);
    painter.end();
    EXPECT_EQ(Px(image, 0, 0), qRgb(0, 255, 0) & 0xFFFFFF);
    EXPECT_EQ(Px(image, 1, 0), qRgb(254, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(Px(image, 2, 0), qRgb(0, 0, 255) & 0xFFFFFF);
    EXPECT_EQ(Px(image, 3, 0), qRgb(255, 0, 0) & 0xFFFFFF);

    QImage grey = Canvas(2, 1, QColor(100, 200, 60));
    QPainter p2(&grey);
    EXPECT_TRUE(GrayscaleCanvas(p2));
    p2.end();
    // 0.30 * 100 + 0.59 * 200 + 0.11 * 60 = 154.6
    EXPECT_EQ(Px(grey, 1, 0), qRgb(155, 155, 155) & 0xFFFFFF);
}

TEST(PictureDraw, TransparentColourIsATColor)
{
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0)); // red
    picture.setPixel(1, 0, qRgb(0, 0, 255)); // blue
    const QByteArray png = Png(picture);
    struct Case {
        TColor key;
        QRgb left, right;
    } cases[] = {{clRed, qRgb(0, 255, 0), qRgb(0, 0, 255)},
                 {clBlue, qRgb(255, 0, 0), qRgb(0, 255, 0)},
                 {clNone, qRgb(255, 0, 0), qRgb(0, 0, 255)}};
    // For each key the matching picture pixel lets the green canvas through; clNone draws both
    // pixels as they are, and mode 2 places the 2 x 1 picture exactly on the 2 x 1 rectangle.
    for (const Case &c : cases) {
        QImage canvas = Canvas(2, 1, QColor(0, 255, 0));
        QByteArray bytes = png;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        QPainter painter(&canvas);
        EXPECT_TRUE(DrawPictureStream(stream, painter, Ltrb(0, 0, 2, 1), 2, c.key));
        painter.end();
        EXPECT_EQ(Px(canvas, 0, 0), c.left & 0xFFFFFF) << c.key;
        EXPECT_EQ(Px(canvas, 1, 0), c.right & 0xFFFFFF) << c.key;
    }
}

TEST(PictureDraw, TileStartsAtTheCanvasOrigin)
{
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    QImage canvas = Canvas(6, 2);
    QPainter painter(&canvas);
    // Mode 5 tiles from canvas x 0, not from the rectangle's left at 1, so column 1 shows picture
    // pixel 1 (blue) and column 2 pixel 0 (red); the red key is not applied.
    EXPECT_TRUE(DrawBitmapPicture(picture, painter, Ltrb(1, 0, 5, 2), 5, clRed));
    painter.end();
    EXPECT_EQ(Px(canvas, 0, 0), qRgb(255, 255, 255) & 0xFFFFFF); // outside the rectangle
    EXPECT_EQ(Px(canvas, 1, 1), qRgb(0, 0, 255) & 0xFFFFFF);     // odd column: blue
    EXPECT_EQ(Px(canvas, 2, 1), qRgb(255, 0, 0) & 0xFFFFFF);     // key not applied
}

TEST(PictureDraw, UnloadablePicturesAnswerFalse)
{
    QImage canvas = Canvas(4, 4);
    QPainter painter(&canvas);
    const QRect rect = Ltrb(0, 0, 4, 4);
    // Each failing call answers false and leaves the canvas white, whether the file is missing,
    // the bytes are not a picture or the bitmap is null.
    EXPECT_FALSE(DrawPictureFile(qeltest::tempDir() + "/missing.png", painter, rect, 0, clNone));
    EXPECT_FALSE(DrawPictureFile(qeltest::tempDir() + "/missing.dcm", painter, rect, 0, clNone));
    QByteArray junk("not a picture");
    QBuffer stream(&junk);
    stream.open(QIODevice::ReadOnly);
    EXPECT_FALSE(DrawPictureStream(stream, painter, rect, 0, clNone));
    EXPECT_FALSE(DrawBitmapPicture(QImage(), painter, rect, 0, clNone));
    painter.end();
    EXPECT_EQ(Px(canvas, 2, 2), qRgb(255, 255, 255) & 0xFFFFFF);
    QImage bitmap;
    EXPECT_FALSE(LoadPictureToBitmap(qeltest::tempDir() + "/missing.png", bitmap));
    EXPECT_TRUE(bitmap.isNull());
}

TEST(PictureDraw, DicomAndOtherFiles)
{
    QEL_NEEDS_SHARED_TESTDATA(qeltest::sharedTestData());
    const QString dcm = qeltest::sharedTestData() + "/dicom/MR_small.dcm";
    QImage canvas = Canvas(128, 64, QColor(0, 255, 0));
    QPainter painter(&canvas);
    // The 64 x 64 image fitted into 128 x 64 scales by 1 and starts at x = (128 - 64) / 2 = 32, so
    // x 10 and x 120 keep the green background.
    ASSERT_TRUE(DrawPictureFile(dcm, painter, Ltrb(0, 0, 128, 64), 0, clNone));
    painter.end();
    // Fitted 64 x 64 in the middle: green bands left and right, grey inside.
    EXPECT_EQ(Px(canvas, 10, 30), qRgb(0, 255, 0) & 0xFFFFFF);
    EXPECT_EQ(Px(canvas, 120, 30), qRgb(0, 255, 0) & 0xFFFFFF);
    bool grey = false;
    // Any grey pixel with a non-zero level across the middle of row 32 is enough, so the check
    // does not depend on the image's exact values.
    for (int x = 40; x < 90; ++x) {
        const QRgb p = canvas.pixel(x, 32);
        grey = grey || (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) > 0);
    }
    EXPECT_TRUE(grey);

    QImage loaded;
    ASSERT_TRUE(LoadPictureToBitmap(dcm, loaded));
    EXPECT_EQ(loaded.size(), QSize(64, 64));

    QImage source(5, 3, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    source.setPixel(1, 1, qRgb(10, 20, 30));
    const QString png = qeltest::tempDir() + "/mark.png";
    ASSERT_TRUE(source.save(png));
    // Transparent PNG pixels come back white in the loaded bitmap while the opaque one keeps its
    // colour.
    ASSERT_TRUE(LoadPictureToBitmap(png, loaded));
    EXPECT_EQ(loaded.size(), QSize(5, 3));
    EXPECT_EQ(Px(loaded, 0, 0), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(Px(loaded, 1, 1), qRgb(10, 20, 30) & 0xFFFFFF);
}

TEST(PictureDraw, FittedBitmapGreysWhenDisabled)
{
    QImage bitmap(2, 2, QImage::Format_RGB32);
    bitmap.fill(QColor(88, 88, 88)); // luminance 80 -> 50
    bitmap.setPixel(0, 0, qRgb(255, 255, 255));
    QImage canvas = Canvas(4, 2, QColor(0, 0, 255));
    QPainter painter(&canvas);
    // The 2 x 2 bitmap fitted into 4 x 2 scales by 1 and starts at x = (4 - 2) / 2 = 1, so canvas
    // (2, 1) shows bitmap (1, 1) and canvas (1, 0) its white corner.
    DrawBitmapFitted(bitmap, painter, Ltrb(0, 0, 4, 2), false, false, clNone);
    painter.end();
    EXPECT_EQ(Px(bitmap, 1, 1), qRgb(50, 50, 50) & 0xFFFFFF); // the caller's bitmap is greyed
    EXPECT_EQ(Px(canvas, 2, 1), qRgb(50, 50, 50) & 0xFFFFFF);
    EXPECT_EQ(Px(canvas, 1, 0), qRgb(0, 0, 255) & 0xFFFFFF); // white keyed out
    EXPECT_EQ(Px(canvas, 0, 0), qRgb(0, 0, 255) & 0xFFFFFF); // outside the fitted square
}

TEST(PictureDraw, CheckBoxStatesDiffer)
{
    auto draw = [](int state, bool enabled) {
        QImage image = Canvas(20, 20);
        QPainter painter(&image);
        DrawCheckBoxState(painter, Ltrb(2, 2, 18, 18), state, enabled, false);
        return image;
    };
    const QImage off = draw(0, true);
    EXPECT_NE(off, Canvas(20, 20));
    EXPECT_NE(draw(1, true), off);
    EXPECT_NE(draw(2, true), off);
    EXPECT_NE(draw(2, true), draw(1, true));
    // The test expects a state outside 0..2 to draw exactly like state 0.
    EXPECT_EQ(draw(7, true), off);
}
