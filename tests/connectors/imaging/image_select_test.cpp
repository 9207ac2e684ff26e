// The thumbnail list: what a folder adds, one item per file, sizes and spacing, the check
// area, and thumbnails built only for the items drawn.
#include "connectors/imaging/image_select.h"
#include "platform/vcl/string_list.h"
#include "tests/connectors/imaging/imaging_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>
#include <QtEndian>
#include <zlib.h>

using imagingtest::writeBytes;
using imagingtest::writePicture;

namespace
{
// The captions, sorted, each followed by + (checked) or - (not).
std::string captions(const TkivImageSelect &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text() + (list.Checked(list.item(i)) ? "+" : "-");
    out.sort();
    return out.join(',').toStdString();
}

struct ShownList {
    ShownList()
    {
        list.setQelShowCheckBox(true);
        list.resize(400, 330);
        list.show();
    }
    TkivImageSelect list;
};
// A whole grey PNG of w x h pixels, 8 bits a pixel: a few kilobytes for millions of pixels.
QByteArray greyPng(quint32 w, quint32 h)
{
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        const QByteArray body = QByteArray(type) + data;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()),
                                            uInt(body.size()))),
                              crc.data());
        return out + body + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(w, header.data());
    qToBigEndian<quint32>(h, header.data() + 4);
    header[8] = 8; // bit depth; colour type 0 (grey)
    const QByteArray row = QByteArray(1, '\0') + QByteArray(int(w), char(0x40));
    // Row after row into one deflate stream, as the encoder of any program writes it.
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray packed;
    char buffer[65536];
    for (quint32 y = 0; y <= h; ++y) {
        const bool last = y == h;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(buffer, int(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", {});
}

} // namespace

TEST(ThumbnailList, FolderAddsItsPicturesCheckedAndOncePerFile)
{
    const QString dir = qeltest::tempDir();
    writePicture(dir + "/a.JPG", 8, 8, Qt::red);
    writePicture(dir + "/b.png", 8, 8, Qt::green);
    writeBytes(dir + "/c.txt", "text");
    writePicture(dir + "/sub/d.jpg", 8, 8, Qt::blue);

    TkivImageSelect list;
    EXPECT_EQ(list.LoadImagePath(dir, false), 2);
    EXPECT_EQ(captions(list), "a+,b+");
    QListWidgetItem *a = list.IndexOfFileName(QDir::cleanPath(dir) + "/A.jpg", 0);
    ASSERT_NE(a, nullptr) << "files compare without regard to case";
    EXPECT_EQ(a->text(), QStringLiteral("a"));

    // Again: the same items, captions refreshed, none added.
    a->setText(QStringLiteral("old"));
    EXPECT_EQ(list.LoadImagePath(dir, false), 2);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(captions(list), "a+,b+");
    // With subfolders the folder below comes in too.
    EXPECT_EQ(list.LoadImagePath(dir, true), 3);
    EXPECT_EQ(captions(list), "a+,b+,d+");
    // A missing file is counted but not listed unless files need not exist.
    TStringList entries;
    entries.Add(QStringLiteral("x=") + dir + "/missing.png");
    entries.Add(QStringLiteral("=") + dir + "/a.JPG");
    EXPECT_EQ(list.AddImageList(entries, true), 1);
    EXPECT_EQ(list.count(), 3);
    list.setQelCheckFileExists(false);
    EXPECT_EQ(list.count(), 0) << "the setting empties the list";
    EXPECT_EQ(list.AddImageList(entries, false), 1);
    EXPECT_EQ(captions(list), "x-");
    // With QelRedoLoad every add is a new item.
    list.setQelRedoLoad(true);
    list.AddImageList(entries, false);
    EXPECT_EQ(list.count(), 2);
}

TEST(ThumbnailList, PictureSizeSetsThumbnailsAndSpacing)
{
    const QString dir = qeltest::tempDir();
    writePicture(dir + "/wide.png", 400, 100, Qt::red);
    ShownList shown;
    TkivImageSelect &list = shown.list;
    list.LoadImagePath(dir, false);
    list.setQelImageWidth(200);
    EXPECT_EQ(list.count(), 0) << "a new size empties the list";
    list.setQelImageHeight(100);
    EXPECT_EQ(list.gridSize(), QSize(220, 120));
    list.LoadImagePath(dir, false);
    list.grab();
    QListWidgetItem *item = list.item(0);
    const QImage thumb = list.Image(item->data(TkivImageSelect::ImageIndexRole).toInt());
    EXPECT_EQ(thumb.size(), QSize(200, 100));
    EXPECT_EQ(list.Image(0).size(), QSize(200, 100)) << "the placeholder too";
    EXPECT_EQ(list.ThumbnailRect(item).size(), QSize(200, 100));
    EXPECT_EQ(QColor(thumb.pixel(100, 50)), QColor(Qt::red));
}

TEST(ThumbnailList, TheCheckAreaTogglesOnlyWithBoxesShown)
{
    const QString dir = qeltest::tempDir();
    writePicture(dir + "/one.png", 8, 8, Qt::red);
    ShownList shown;
    TkivImageSelect &list = shown.list;
    list.LoadImagePath(dir, false);
    QListWidgetItem *item = list.item(0);
    const QPoint inBox = list.CheckBoxRect(item).center();
    const QPoint onPicture = list.ThumbnailRect(item).center();
    const QPoint leftBelowBox = list.visualItemRect(item).topLeft() + QPoint(10, 40);
    const struct {
        const char *name;
        bool boxes;
        QPoint at;
        bool toggles;
    } cases[] = {
        {"box shown, click in it", true, inBox, true},
        {"box shown, click on the picture", true, onPicture, false},
        {"box shown, left strip below the box", true, leftBelowBox, false},
        {"no box, click where it would be", false, inBox, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        list.setQelShowCheckBox(c.boxes);
        const bool before = list.Checked(item);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, c.at);
        EXPECT_EQ(list.Checked(item), c.toggles ? !before : before);
    }
}

TEST(ThumbnailList, SelectionCommands)
{
    TkivImageSelect list;
    list.setQelCheckFileExists(false);
    for (const char *name : {"Pic00001", "pic00002", "Pic00003"})
        list.AddImageFile(QString::fromLatin1(name), QStringLiteral("/none/%1.jpg").arg(name));
    list.SelectAll();
    list.SelectName(QStringLiteral("pic00001"));
    EXPECT_EQ(captions(list), "Pic00001+,Pic00003-,pic00002-");
    list.InvertSelect();
    EXPECT_EQ(captions(list), "Pic00001-,Pic00003+,pic00002+");
    list.UnSelectAll();
    EXPECT_TRUE(list.CheckedFiles().isEmpty());
    // A handler maps the names the list answers.
    list.OnQelShowImageFile = [](TkivImageSelect *, QListWidgetItem *, QString &file) {
        file = file.toUpper();
    };
    list.SelectAll();
    EXPECT_EQ(list.CheckedFiles().first(), QStringLiteral("/NONE/PIC00001.JPG"));
    EXPECT_EQ(list.IndexOfFileName(QStringLiteral("/none/pic00003.jpg"), 0), list.item(2));
    EXPECT_EQ(list.IndexOfFileName(QStringLiteral("/none/pic00001.jpg"), 1), nullptr);
}

TEST(ThumbnailList, ThumbnailsOfEachKindOfFile)
{
    const QString dir = qeltest::tempDir();
    writePicture(dir + "/good.png", 64, 32, Qt::red);
    writeBytes(dir + "/broken.png", "not a picture at all");
    // A PNG head claiming 30000 x 30000 pixels and nothing behind it.
    writeBytes(dir + "/huge.png",
               qeltest::fromHex("89504e470d0a1a0a 0000000d49484452 0000753000007530 0806000000"
                                "6627f8ba"));
    writePicture(dir + "/gone.png", 8, 8, Qt::green);
    ShownList shown;
    TkivImageSelect &list = shown.list;
    list.LoadImagePath(dir, false);
    ASSERT_EQ(list.count(), 4);
    QFile::remove(dir + "/gone.png");
    list.grab();
    const QColor base = list.palette().color(QPalette::Base);
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem *item = list.item(i);
        SCOPED_TRACE(item->text().toStdString());
        const QImage thumb = list.Image(item->data(TkivImageSelect::ImageIndexRole).toInt());
        ASSERT_EQ(thumb.size(), QSize(128, 128));
        if (item->text() == "good") {
            EXPECT_EQ(QColor(thumb.pixel(64, 64)), QColor(Qt::red));
            EXPECT_EQ(QColor(thumb.pixel(64, 10)), base) << "fitted, keeping its shape";
        } else if (item->text() == "gone") {
            EXPECT_EQ(thumb, list.Image(0)) << "the placeholder";
        } else {
            QImage plain(thumb.size(), thumb.format());
            plain.fill(base);
            EXPECT_EQ(thumb, plain) << "left in the list's colour";
        }
    }
}

// A small file of a picture with more pixels than a thumbnail may decode is not drawn (its
// decoding would hold the list for seconds); one just within the bound is.
TEST(ThumbnailList, PicturesOfTooManyPixelsAreNotDecoded)
{
    const QString dir = qeltest::tempDir();
    // 25 million pixels in about 30 KB: a second of decoding for a thumbnail.
    writeBytes(dir + "/many.png", greyPng(5000, 5000));
    writeBytes(dir + "/fits.png", greyPng(2000, 2000));
    ASSERT_LT(QFileInfo(dir + "/many.png").size(), 100 * 1024);
    ShownList shown;
    TkivImageSelect &list = shown.list;
    list.LoadImagePath(dir, false);
    ASSERT_EQ(list.count(), 2);
    list.grab();
    const QColor base = list.palette().color(QPalette::Base);
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem *item = list.item(i);
        SCOPED_TRACE(item->text().toStdString());
        const QImage thumb = list.Image(item->data(TkivImageSelect::ImageIndexRole).toInt());
        ASSERT_FALSE(thumb.isNull());
        EXPECT_EQ(QColor(thumb.pixel(64, 64)) == base, item->text() == "many");
    }
    EXPECT_TRUE(TkivImageSelect::ReadScaled(dir + "/many.png", 128, 128).isNull());
}

TEST(ThumbnailList, OnlyDrawnItemsGetThumbnails)
{
    const QString dir = qeltest::tempDir();
    for (int i = 0; i < 60; ++i)
        writePicture(dir + QStringLiteral("/p%1.png").arg(i, 3, 10, QLatin1Char('0')), 4, 4,
                     Qt::red);
    ShownList shown;
    TkivImageSelect &list = shown.list;
    list.LoadImagePath(dir, false);
    list.grab();
    const int firstScreen = list.ThumbnailsBuilt();
    EXPECT_GT(firstScreen, 0);
    EXPECT_LE(firstScreen, 12) << "a 400 x 330 view shows a few cells of 148 x 148";
    list.scrollToBottom();
    list.grab();
    EXPECT_GT(list.ThumbnailsBuilt(), firstScreen);
    EXPECT_LT(list.ThumbnailsBuilt(), 60);
    list.ClearImageList();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.ImageCount(), 1) << "only the placeholder";
}

TEST(ThumbnailList, ThumbnailsHeldStayWithinTheirLimit)
{
    const QString dir = qeltest::tempDir();
    for (int i = 0; i < 10; ++i)
        writePicture(dir + QStringLiteral("/p%1.png").arg(i), 4, 4, Qt::red);
    TkivImageSelect list;
    list.setMaxThumbnails(4);
    list.LoadImagePath(dir, false);
    for (int i = 0; i < list.count(); ++i)
        list.CheckImage(list.item(i));
    EXPECT_EQ(list.ThumbnailsHeld(), 4);
    const auto picture = [&list](int row) {
        return list.Image(list.item(row)->data(TkivImageSelect::ImageIndexRole).toInt());
    };
    EXPECT_TRUE(picture(0).isNull()) << "the oldest let go";
    EXPECT_FALSE(picture(6).isNull());
    // Drawn again, it comes back and the next oldest goes.
    list.CheckImage(list.item(0));
    EXPECT_FALSE(picture(0).isNull());
    EXPECT_TRUE(picture(6).isNull());
    EXPECT_EQ(list.ThumbnailsHeld(), 4);
    EXPECT_EQ(list.ThumbnailsBuilt(), 11);
}
