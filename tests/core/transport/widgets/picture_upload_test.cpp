// Pictures encoded by extension (our own GIF writer included) and uploaded scaled.
#include "core/transport/tcp_client.h"
#include "core/transport/widgets/picture_upload.h"
#include "peers/appserver/app_server.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

TEST(PictureUpload, GifWriterRoundTripsThroughQtsReader)
{
    // A small picture, and one large enough to fill the code table several times.
    QImage tiny(3, 2, QImage::Format_RGB32);
    // Four colours cycle over six pixels, so the first colour appears at pixels 0 and 4.
    const QRgb four[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(9, 9, 9)};
    for (int i = 0; i < 6; ++i)
        tiny.setPixel(i % 3, i / 3, four[i % 4]);
    // Seed 7 makes the noise the same on every run; v below 200 gives at most 200 different
    // colours, within the 256 a GIF palette holds, so an exact round trip is checked.
    QImage noisy(211, 157, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x) {
            const int v = static_cast<int>(rng.bounded(200));
            noisy.setPixel(x, y, qRgb(v, 255 - v, (v * 7) % 256));
        }
    for (const QImage &img : {tiny, noisy}) {
        QByteArray gif;
        // The extension is given in upper case and still selects the GIF writer.
        ASSERT_TRUE(SaveBitmapToStream(img, gif, QStringLiteral(".GIF")));
        QImage back;
        ASSERT_TRUE(back.loadFromData(gif, "GIF"));
        ASSERT_EQ(back.size(), img.size());
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_EQ(back.pixel(x, y) & 0xffffff, img.pixel(x, y) & 0xffffff)
                    << x << "," << y;
    }
    // out starts non-empty so the check after the refused save shows the buffer is cleared.
    QByteArray out("x");
    EXPECT_FALSE(SaveBitmapToStream(tiny, out, QStringLiteral(".tif")));
    EXPECT_TRUE(out.isEmpty());
    // Only the last dot in the last backslash-separated part counts, so the folder a.b is ignored,
    // and the result is lower-cased.
    EXPECT_EQ(LowerFileExt(QStringLiteral("Photos\\a.b\\X.JPG")), QStringLiteral(".jpg"));
}

TEST(PictureUpload, LargePictureIsUploadedFittedIntoA512Square)
{
    qel::appserver::QelAppServerOptions o;
    // Port 0 lets the server take a free port, read back with server.port(); the log handler drops
    // every message.
    o.port = 0;
    o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
    qel::appserver::QelAppServer server(o);
    ASSERT_TRUE(server.start());
    TkivTCPClient c;
    c.SetHostPort(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(c.SyncConnected(5000));

    const QString dir = qeltest::tempDir();
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(dir + QStringLiteral("/wide.png")));
    // 2000 x 1000 scaled by 512 / 2000 = 0.256 gives 512 x 256, centred with (512 - 256) / 2 = 128
    // white rows above and below; the backslash remote path lands as Pic/w.png under the server's
    // files folder.
    ASSERT_TRUE(PutImage(c, dir + QStringLiteral("/wide.png"), QStringLiteral("Pic\\w.png")));
    QImage up(server.filesDir() + QStringLiteral("/Pic/w.png"));
    ASSERT_EQ(up.size(), QSize(512, 512));
    EXPECT_EQ(up.pixel(256, 10) & 0xffffff, 0xffffffu) << "white band above";
    EXPECT_EQ(up.pixel(256, 256) & 0xffffff, 0xff0000u) << "picture centred";
    EXPECT_EQ(up.pixel(256, 500) & 0xffffff, 0xffffffu) << "white band below";

    // A small picture keeps its size; a thumbnail is the requested square.
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(dir + QStringLiteral("/small.bmp")));
    // A 40 x 30 picture is smaller than the 512 square, so it is uploaded at its own size even
    // under a .gif name.
    ASSERT_TRUE(PutImage(c, dir + QStringLiteral("/small.bmp"), QStringLiteral("Pic\\s.gif")));
    EXPECT_EQ(QImage(server.filesDir() + QStringLiteral("/Pic/s.gif")).size(), QSize(40, 30));
    ASSERT_TRUE(
        PutThumbImage(c, dir + QStringLiteral("/small.bmp"), QStringLiteral("Pic\\t.jpg"), 64));
    EXPECT_EQ(QImage(server.filesDir() + QStringLiteral("/Pic/t.jpg")).size(), QSize(64, 64));

    EXPECT_FALSE(PutImage(c, dir + QStringLiteral("/missing.png"), QStringLiteral("Pic\\m.png")));
    // An existing source with an unsupported target extension fails just as a missing source does.
    EXPECT_FALSE(PutImage(c, dir + QStringLiteral("/small.bmp"), QStringLiteral("Pic\\m.tif")));
}
