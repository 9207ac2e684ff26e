#include "controls/skin/skin_data.h"
#include "platform/vcl/widgets/image_list.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <utility>
#include <vector>

namespace
{

using Entries = std::vector<std::pair<QByteArray, QByteArray>>;

// A pack written byte by byte here, not through the code under test.
QByteArray rawPack(char flag, qint32 color, const Entries &entries)
{
    QByteArray out;
    out.append(flag);
    char c[4];
    qToLittleEndian(color, c);
    out.append(c, 4);
    for (const auto &[name, data] : entries) {
        char n[4], l[8];
        qToLittleEndian<qint32>(qint32(name.size()), n);
        qToLittleEndian<qint64>(data.size(), l);
        out.append(n, 4).append(name).append(l, 8).append(data);
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray encoded(int w, int h, QColor color, const char *format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

QString writePack(const QByteArray &bytes)
{
    const QString path = qeltest::tempDir() + "/t.skin";
    writeFile(path, bytes);
    return path;
}

struct Mode {
    const char *name;
    bool loadFile;
    bool compress;
};
const Mode kModes[] = {
    {"memory, packed", true, true},
    {"file, packed", false, true},
    {"memory, plain", true, false},
    {"file, plain", false, false},
};

} // namespace

TEST(SkinData, RoundTripThroughMakeSkinDataInBothModes)
{
    const QString root = qeltest::tempDir();
    writeFile(root + "/images/A.PNG", encoded(4, 2, Qt::red, "PNG"));
    writeFile(root + "/x.JPG", encoded(8, 8, Qt::green, "JPG"));
    writeFile(root + "/x.ico", encoded(8, 8, Qt::green, "PNG")); // decodable, refused by name
    writeFile(root + "/empty.txt", QByteArray());
    writeFile(root + "/skin.conf", "name:demo,");
    writeFile(root + "/ImageList/strip16.bmp", encoded(16, 48, Qt::blue, "BMP"));
    writeFile(root + "/ImageList/strip32.png", encoded(32, 48, Qt::blue, "PNG"));

    for (const Mode &m : kModes) {
        SCOPED_TRACE(m.name);
        const QString skin = qeltest::tempDir() + "/Default.skin";
        TkivSkinData maker;
        maker.setCompressFileData(m.compress);
        maker.setMainColor(0x123456);
        ASSERT_TRUE(maker.MakeSkinData(root, skin));

        TkivSkinData s;
        s.setCompressFileData(!m.compress);
        s.setLoadFile(m.loadFile);
        s.setSkinDataFile(skin);
        EXPECT_EQ(s.CompressFileData(), m.compress);
        EXPECT_EQ(s.MainColor(), 0x123456);
        EXPECT_EQ(s.FileCount(), 7);

        QImage bmp;
        ASSERT_TRUE(s.LoadDefaultBmp(bmp, "a"));
        EXPECT_EQ(bmp.size(), QSize(4, 2));
        EXPECT_EQ(bmp.pixelColor(0, 0), QColor(Qt::red));
        EXPECT_TRUE(s.QelFileExists("images\\a.png"));
        EXPECT_TRUE(s.QelFileExists("\\IMAGES\\a.png"));
        EXPECT_FALSE(s.QelFileExists("images/a.png"));
        EXPECT_FALSE(s.QelFileExists("images\\b.png"));

        QImage jpg, untouched(3, 3, QImage::Format_RGB32);
        EXPECT_TRUE(s.LoadImage(jpg, "\\X.jpg"));
        EXPECT_EQ(jpg.size(), QSize(8, 8));
        EXPECT_FALSE(s.LoadImage(untouched, "\\x.ico"));
        EXPECT_EQ(untouched.size(), QSize(3, 3));

        TMemoryStream stream;
        stream.Write(QByteArray("old"));
        ASSERT_TRUE(s.GetFileStream("empty.txt", stream));
        EXPECT_EQ(stream.Size(), 0);
        ASSERT_TRUE(s.GetFileStream("skin.conf", stream));
        EXPECT_EQ(stream.Bytes(), QByteArray("name:demo,"));
        EXPECT_EQ(stream.Position(), 0);

        TImageList list(16, 16);
        EXPECT_EQ(s.LoadImageList("ImageList\\strip16.bmp", list, clBlack), 3);
        EXPECT_EQ(s.LoadImageList("\\ImageList\\strip32.png", list, clBlack), 6);
        EXPECT_EQ(list.Image(5).pixelColor(15, 15), QColor(Qt::blue));
        EXPECT_EQ(s.LoadImageList("\\ImageList\\none.bmp", list, clBlack), 0);

        QImage b16;
        EXPECT_TRUE(s.LoadBmpFile(b16, "\\ImageList\\strip16.bmp"));
        EXPECT_FALSE(s.LoadPngFile(b16, "\\ImageList\\strip16.bmp"));
        EXPECT_TRUE(s.LoadPngFile(b16, "\\ImageList\\strip32.png"));
    }
}

TEST(SkinData, GoldenBytesOfOneEntryPack)
{
    const QString root = qeltest::tempDir();
    writeFile(root + "/a.txt", "hi");
    struct Case {
        bool compress;
        const char *hex;
    } cases[] = {
        {false, "00 33221100 06000000 5c612e747874 0200000000000000 6869"},
        // 4-byte size, then zlib's fastest level.
        {true, "01 33221100 06000000 5c612e747874 0e00000000000000 02000000 7801cbc80400013b00d2"},
    };
    for (const Case &c : cases) {
        TkivSkinData s;
        s.setCompressFileData(c.compress);
        s.setMainColor(0x112233);
        const QString skin = qeltest::tempDir() + "/one.skin";
        ASSERT_TRUE(s.MakeSkinData(root + "/", skin));
        EXPECT_EQ(readFile(skin).toHex(' '), qeltest::fromHex(c.hex).toHex(' '));
    }
}

TEST(SkinData, FirstEqualNameWinsAndLookupIgnoresAsciiCase)
{
    const QString path = writePack(
        rawPack(0, 0, {{"\\Dup.txt", "first"}, {"\\dup.TXT", "second"}, {"\\other", "x"}}));
    for (bool loadFile : {true, false}) {
        TkivSkinData s;
        s.setLoadFile(loadFile);
        s.setSkinDataFile(path);
        EXPECT_EQ(s.FileCount(), 3);
        TMemoryStream out;
        ASSERT_TRUE(s.GetFileStream("DUP.txt", out));
        EXPECT_EQ(out.Bytes(), QByteArray("first"));
    }
}

TEST(SkinData, HostilePacksEndTheWalkAndReadAsFalse)
{
    const QByteArray good = rawPack(0, 0, {{"\\ok", "data"}});
    auto withTail = [&](const QByteArray &tail) { return good + tail; };
    const QByteArray negName = qeltest::fromHex("ffffffff");
    const QByteArray hugeName = qeltest::fromHex("ffffff7f 41");
    const QByteArray negData = qeltest::fromHex("01000000 41 ffffffffffffffff");
    // The data length claims ten bytes, three follow.
    const QByteArray cut = qeltest::fromHex("02000000 5c62 0a00000000000000 616263");
    const QByteArray shortHead = qeltest::fromHex("0200");
    struct Case {
        const char *name;
        QByteArray bytes;
        int count;
    } cases[] = {
        {"negative name length", withTail(negName), 1},
        {"name past the end", withTail(hugeName), 1},
        {"negative data length", withTail(negData), 1},
        {"truncated data", withTail(cut), 2},
        {"truncated head", withTail(shortHead), 1},
        {"shorter than the head", QByteArray("\x01\x02", 2), 0},
    };
    for (const Case &c : cases) {
        for (bool loadFile : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (loadFile ? " memory" : " file"));
            TkivSkinData s;
            s.setLoadFile(loadFile);
            s.setSkinDataFile(writePack(c.bytes));
            EXPECT_EQ(s.FileCount(), c.count);
            TMemoryStream out;
            EXPECT_EQ(s.GetFileStream("ok", out), c.count > 0);
            EXPECT_FALSE(s.GetFileStream("\\b", out));
            EXPECT_EQ(out.Size(), 0);
        }
    }
}

TEST(SkinData, PackedDataThatDoesNotUnpackReadsAsFalse)
{
    // Flag set, but the data is not a packed stream.
    const QString path = writePack(rawPack(1, 0, {{"\\images\\p.png", "not zlib at all"}}));
    for (bool loadFile : {true, false}) {
        TkivSkinData s;
        s.setLoadFile(loadFile);
        s.setSkinDataFile(path);
        TMemoryStream out;
        EXPECT_FALSE(s.GetFileStream("images\\p.png", out));
        QImage img;
        EXPECT_FALSE(s.LoadDefaultBmp(img, "p"));
    }
}

TEST(SkinData, UnMakeSkinDataWritesNothingOutsideTheRoot)
{
    const QString base = qeltest::tempDir();
    const QString pack = writePack(rawPack(0, 0,
                                           {{"\\..\\evil.txt", "x"},
                                            {"\\sub\\..\\..\\evil2.txt", "x"},
                                            {"\\C:\\evil3.txt", "x"},
                                            {"\\\\evil4.txt", "x"},
                                            {"\\sub\\good.txt", "fine"}}));
    TkivSkinData s;
    const QString current = writePack(rawPack(0, 0, {{"\\keep", "k"}}));
    s.setSkinDataFile(current);
    EXPECT_FALSE(s.UnMakeSkinData(base + "/out", pack));
    EXPECT_EQ(readFile(base + "/out/sub/good.txt"), QByteArray("fine"));
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"out"});
    EXPECT_EQ(QDir(base + "/out").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"sub"});
    // The earlier pack is open again.
    EXPECT_EQ(s.SkinDataFile(), current);
    EXPECT_TRUE(s.QelFileExists("keep"));
}

TEST(SkinData, DeleteAndAddEditThePackInMemory)
{
    const QByteArray bytes = rawPack(0, 7, {{"\\a", "11"}, {"\\b", "2222"}, {"\\c", "333333"}});
    const QString path = writePack(bytes);
    TkivSkinData s;
    s.setSkinDataFile(path);

    // Deleting the last entry leaves exactly the bytes before it.
    ASSERT_TRUE(s.DeleteFile("C"));
    EXPECT_FALSE(s.DeleteFile("c"));
    ASSERT_TRUE(s.SaveSkinFile());
    EXPECT_EQ(readFile(path), bytes.left(bytes.indexOf(QByteArray("\x02\x00\x00\x00\\c", 6))));

    // Deleting a middle entry moves the later ones.
    ASSERT_TRUE(s.AddFile("c", writePack("new c"), false));
    ASSERT_TRUE(s.DeleteFile("\\a"));
    TMemoryStream out;
    ASSERT_TRUE(s.GetFileStream("c", out));
    EXPECT_EQ(out.Bytes(), QByteArray("new c"));

    const QString local = qeltest::tempDir() + "/local";
    writeFile(local, "replacement");
    EXPECT_FALSE(s.AddFile("b", local, false));
    ASSERT_TRUE(s.GetFileStream("b", out));
    EXPECT_EQ(out.Bytes(), QByteArray("2222"));
    EXPECT_TRUE(s.AddFile("b", local, true));
    ASSERT_TRUE(s.SaveSkinFile());

    TkivSkinData again;
    again.setSkinDataFile(path);
    EXPECT_EQ(again.FileCount(), 2);
    EXPECT_EQ(again.MainColor(), 7);
    ASSERT_TRUE(again.GetFileStream("b", out));
    EXPECT_EQ(out.Bytes(), QByteArray("replacement"));
    EXPECT_EQ(again.Entries().back().FileNameKey, QByteArray("\\b"));

    // A pack read from disk cannot be edited.
    TkivSkinData onDisk;
    onDisk.setLoadFile(false);
    onDisk.setSkinDataFile(path);
    EXPECT_FALSE(onDisk.AddFile("d", local, false));
    EXPECT_FALSE(onDisk.DeleteFile("b"));
}

TEST(SkinData, FirstSkinChoosesPackOrFolder)
{
    const QString program = qeltest::tempDir();
    writeFile(program + "/images/P.png", encoded(6, 6, Qt::blue, "PNG"));
    // Strip names carry their extension; the folder step appends one more.
    writeFile(program + "/images/tiles.bmp.png", encoded(16, 32, Qt::blue, "PNG"));
    const QString path =
        writePack(rawPack(0, 0,
                          {{"\\images\\p.png", encoded(6, 6, Qt::red, "PNG")},
                           {"\\tiles.bmp", encoded(16, 48, Qt::red, "BMP")},
                           {"\\images\\only.bmp", encoded(6, 6, Qt::green, "BMP")}}));
    TkivSkinData s;
    s.setSkinDataFile(path);
    struct Case {
        bool firstSkin;
        QColor p;
        int stripCount;
    } cases[] = {{true, Qt::red, 3}, {false, Qt::blue, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstSkin);
        s.setFirstSkin(c.firstSkin);
        QImage bmp;
        ASSERT_TRUE(LoadSkinBitmap(bmp, &s, "P", program));
        EXPECT_EQ(bmp.pixelColor(3, 3), c.p);
        ASSERT_TRUE(LoadSkinBitmap(bmp, &s, "only", program));
        EXPECT_EQ(bmp.pixelColor(3, 3), QColor(Qt::green));

        QImage canvas(20, 20, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            ASSERT_TRUE(DrawSkinPicture(&s, "P", p, QRect(0, 0, 20, 20), clNone, 2, program));
        }
        EXPECT_EQ(canvas.pixelColor(10, 10), c.p);
        EXPECT_EQ(canvas.pixelColor(2, 2), QColor(Qt::white)); // centred, own size

        TImageList list(16, 16);
        EXPECT_TRUE(LoadSkinImageList("\\tiles.bmp", list, &s, clNone, program));
        EXPECT_EQ(list.Count(), c.stripCount);
    }
    QImage untouched(1, 1, QImage::Format_RGB32);
    EXPECT_FALSE(LoadSkinBitmap(untouched, nullptr, "missing", program));
    EXPECT_EQ(untouched.size(), QSize(1, 1));
    QImage canvas(4, 4, QImage::Format_RGB32);
    QPainter p(&canvas);
    EXPECT_FALSE(DrawSkinPicture(nullptr, "missing", p, QRect(0, 0, 4, 4), clNone, 0, program));
}

// Files and folders stamped an hour ago, so that what was read from them counts as settled.
void age(const QString &path)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QColor drawnAt(TkivSkinData *s, const QString &name, const QString &program)
{
    QImage canvas(8, 8, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    if (!DrawSkinPicture(s, name, p, QRect(0, 0, 8, 8), clNone, 1, program))
        return QColor();
    p.end();
    return canvas.pixelColor(4, 4);
}

TEST(SkinData, DrawnPicturesFollowChangesOfTheFolderAndThePack)
{
    const QString program = qeltest::tempDir();
    writeFile(program + "/images/Q.png", encoded(4, 4, Qt::red, "PNG"));
    for (const QString &p : {program + "/images/Q.png", program + "/images", program})
        age(p);
    EXPECT_EQ(drawnAt(nullptr, "Q", program), QColor(Qt::red));
    EXPECT_EQ(drawnAt(nullptr, "q", program), QColor(Qt::red)) << "any letter case";

    // A file rewritten, one added in another letter case, one removed.
    writeFile(program + "/images/Q.png", encoded(4, 4, Qt::blue, "PNG"));
    EXPECT_EQ(drawnAt(nullptr, "Q", program), QColor(Qt::blue));
    age(program + "/images/Q.png");
    age(program + "/images");
    EXPECT_EQ(drawnAt(nullptr, "r", program), QColor());
    writeFile(program + "/images/R.PNG", encoded(4, 4, Qt::green, "PNG"));
    EXPECT_EQ(drawnAt(nullptr, "r", program), QColor(Qt::green));
    age(program + "/images");
    ASSERT_TRUE(QFile::remove(program + "/images/Q.png"));
    EXPECT_EQ(drawnAt(nullptr, "Q", program), QColor());
    // The folder itself appearing late.
    const QString late = qeltest::tempDir() + "/late";
    QDir().mkpath(late);
    age(late);
    EXPECT_EQ(drawnAt(nullptr, "Q", late), QColor());
    writeFile(late + "/Images/Q.png", encoded(4, 4, Qt::red, "PNG"));
    EXPECT_EQ(drawnAt(nullptr, "Q", late), QColor(Qt::red));

    // The pack: an entry replaced or deleted is drawn as it now is.
    TkivSkinData s;
    s.setSkinDataFile(writePack(rawPack(0, 0, {{"\\images\\p.png", encoded(4, 4, Qt::red, "PNG")}})));
    EXPECT_EQ(drawnAt(&s, "P", program), QColor(Qt::red));
    const QString local = qeltest::tempDir() + "/blue.png";
    writeFile(local, encoded(4, 4, Qt::blue, "PNG"));
    ASSERT_TRUE(s.AddFile("\\images\\p.png", local, true));
    EXPECT_EQ(drawnAt(&s, "P", program), QColor(Qt::blue));
    ASSERT_TRUE(s.DeleteFile("\\images\\p.png"));
    EXPECT_EQ(drawnAt(&s, "P", program), QColor());
    s.setSkinDataFile(writePack(rawPack(0, 0, {{"\\images\\p.png", encoded(4, 4, Qt::green, "PNG")}})));
    EXPECT_EQ(drawnAt(&s, "P", program), QColor(Qt::green));
}

TEST(SkinData, DrawSkinPictureKeysTheTransparentColourAndPlaces)
{
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::white);
    QPainter(&pic).fillRect(0, 0, 10, 20, Qt::red); // red band on the left, white elsewhere
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    pic.save(&buf, "PNG");
    TkivSkinData s;
    s.setSkinDataFile(writePack(rawPack(0, 0, {{"\\images\\m.png", png}})));
    struct Case {
        int mode;
        QPoint red;  // a point the red band covers
        QPoint bare; // a point left as the background
    } cases[] = {
        {3, {10, 30}, {60, 30}}, // left: (10, 25, 50, 45)
        {4, {75, 30}, {85, 30}}, // right: (70, 25, 110, 45)
        {1, {12, 12}, {60, 30}}, // stretch: red band 25 pixels wide
        {0, {12, 30}, {60, 30}}, // fit: (10, 10, 110, 60)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        QImage canvas(120, 70, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        {
            QPainter p(&canvas);
            ASSERT_TRUE(DrawSkinPicture(&s, "m", p, QRect(10, 10, 100, 50), clWhite, c.mode));
        }
        EXPECT_EQ(canvas.pixelColor(c.red), QColor(Qt::red));
        EXPECT_EQ(canvas.pixelColor(c.bare), QColor(Qt::black)); // white keyed out
    }
}

TEST(SkinData, DemoPackIsBuiltAndHoldsTheControlsPictures)
{
    const QString path = QCoreApplication::applicationDirPath() + "/skin/Default.skin";
    ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    TkivSkinData s;
    s.setSkinDataFile(path);
    EXPECT_TRUE(s.CompressFileData());
    EXPECT_EQ(s.MainColor(), 14478818);
    TMemoryStream conf;
    ASSERT_TRUE(s.GetFileStream("skin.conf", conf));
    EXPECT_TRUE(conf.Bytes().contains("exeName:"));
    for (int i = 0; i < 4; ++i) {
        QImage bmp;
        EXPECT_TRUE(s.LoadBmpFile(bmp, QString("\\images\\Search%1.bmp").arg(i))) << i;
        EXPECT_EQ(bmp.size(), QSize(16, 16));
    }
    for (const char *name : {"list_Edit", "list_view", "FilterButton", "FilteredButton"}) {
        QImage pic;
        EXPECT_TRUE(s.LoadDefaultBmp(pic, name)) << name;
        EXPECT_EQ(pic.pixelColor(0, 0), QColor(Qt::white)) << name; // keyed out when drawn
    }
    QImage wait;
    ASSERT_TRUE(s.LoadDefaultBmp(wait, "Waiting"));
    EXPECT_EQ(wait.size(), QSize(48, 48));
    TMemoryStream gif;
    ASSERT_TRUE(s.GetFileStream("images\\Waiting.gif", gif));
    QBuffer buf(&gif.Bytes());
    QImageReader frames(&buf, "GIF");
    int read = 0;
    for (QImage frame; frames.read(&frame);)
        ++read;
    EXPECT_EQ(read, 8);
}
