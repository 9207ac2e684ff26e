// Named pictures: the program folder first (any letter case), then built-in resources.
#include "core/transport/widgets/picture_loader.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

TEST(PictureLoader, PrefersTheImagesFolderInExtensionOrder)
{
    const QString dir = qeltest::tempDir();
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("images")));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(dir + QStringLiteral("/images/Logo.PNG"), "PNG"));
    ASSERT_TRUE(blue.save(dir + QStringLiteral("/images/logo.bmp"), "BMP"));
    QPixmap p;
    EXPECT_EQ(LoadPictureByNameIn(dir, p, QStringLiteral("logo")), 1);
    EXPECT_EQ(p.width(), 4);  // ".png" comes before ".bmp"
    EXPECT_EQ(LoadPictureByNameIn(dir, p, QStringLiteral("missing")), 0);
    EXPECT_EQ(LoadPictureByNameIn(dir, p, QString()), 0);
    EXPECT_EQ(LoadPictureByNameIn(dir, p, QStringLiteral("..\\..\\etc\\x")), 0);
    EXPECT_EQ(p.width(), 4);  // a failed load leaves the picture as it was
}
