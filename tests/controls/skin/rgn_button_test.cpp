#include "controls/skin/dock_tab_set.h"
#include "controls/skin/rgn_button.h"
#include "controls/skin/skin_data.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// A 20 x 20 picture: white corners (3 x 3), the rest in `ink`.
QImage cornerPicture(QColor ink)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(ink);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            img.setPixel(x, y, qRgb(255, 255, 255));
            img.setPixel(19 - x, y, qRgb(255, 255, 255));
            img.setPixel(x, 19 - y, qRgb(255, 255, 255));
            img.setPixel(19 - x, 19 - y, qRgb(255, 255, 255));
        }
    return img;
}

// A skin pack holding RGNON (red) and RGNFOCUS (blue) under \images\.
struct Pack {
    TkivSkinData skin;
    Pack()
    {
        const QString root = qeltest::tempDir();
        QDir(root).mkpath(QStringLiteral("src/images"));
        cornerPicture(Qt::red).save(root + QStringLiteral("/src/images/RGNON.png"));
        cornerPicture(Qt::blue).save(root + QStringLiteral("/src/images/RGNFOCUS.png"));
        const QString pack = root + QStringLiteral("/test.skin");
        EXPECT_TRUE(skin.MakeSkinData(root + QStringLiteral("/src"), pack));
        skin.setSkinDataFile(pack);
    }
};

} // namespace

TEST(RegionFromBitmap, WhiteCornersAreLeftOut)
{
    const QRegion r = RegionFromBitmap(cornerPicture(Qt::red));
    for (QPoint p : {QPoint(0, 0), QPoint(2, 2), QPoint(19, 0), QPoint(0, 19), QPoint(17, 17)})
        EXPECT_FALSE(r.contains(p)) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(3, 0), QPoint(0, 3), QPoint(10, 10), QPoint(19, 16), QPoint(16, 19)})
        EXPECT_TRUE(r.contains(p)) << p.x() << "," << p.y();
    // The column right of the picture counts as opaque.
    EXPECT_TRUE(r.contains(QPoint(20, 0)));
    EXPECT_TRUE(RegionFromBitmap(QImage()).isEmpty());
}

TEST(RGNButton, TakesThePictureSizeAndIgnoresClicksOnWhiteCorners)
{
    Pack pack;
    QWidget host;
    host.resize(100, 100);
    auto *b = new TkivRGNButton(&host);
    b->setQelSkinData(&pack.skin);
    b->setQelRgnEnableImage(QStringLiteral("RGNON"));
    b->move(30, 30);
    host.show();
    EXPECT_EQ(b->size(), QSize(20, 20));
    int clicks = 0;
    QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
    // Qt delivers to the widget under the point; a masked-out corner belongs to the host.
    EXPECT_EQ(host.childAt(31, 31), nullptr);
    EXPECT_EQ(host.childAt(40, 40), b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
}

TEST(RGNButton, DrawsTheStatePictureAndFallsBackToTheEnableOne)
{
    Pack pack;
    TkivRGNButton b;
    b.setQelSkinData(&pack.skin);
    b.setQelRgnEnableImage(QStringLiteral("RGNON"));
    b.setQelRgnFocusImage(QStringLiteral("RGNFOCUS"));
    b.show();
    auto centre = [&] { return QColor(b.grab().toImage().pixel(10, 10)); };
    EXPECT_EQ(centre(), QColor(Qt::red));
    b.setEnabled(false); // no disable picture: the enable one
    EXPECT_EQ(b.StateImageName(), QStringLiteral("RGNON"));
    EXPECT_EQ(centre(), QColor(Qt::red));
    b.setEnabled(true);
    b.setDown(true);
    // Pressed: one pixel down and right, so the corner's white run moves inwards.
    const QImage pressed = b.grab().toImage();
    EXPECT_EQ(QColor(pressed.pixel(3, 3)), QColor(Qt::white));
    EXPECT_EQ(QColor(pressed.pixel(4, 4)), QColor(Qt::red));
}

TEST(DockTabSet, HidesWithItsLastFormOnlyWithAutoHide)
{
    for (bool autoHide : {true, false}) {
        QWidget host;
        auto *set = new TkivDockTabSet(&host);
        set->setQelAutoHide(autoHide);
        host.show();
        QStringList docked;
        set->OnQelDockForm = [&](TkivDockTabSet *, QWidget *f) { docked << f->windowTitle(); };
        auto *a = new QWidget;
        a->setWindowTitle("A");
        auto *b = new QWidget;
        b->setWindowTitle("B");
        EXPECT_EQ(set->AddDockForm(a), 0);
        EXPECT_EQ(set->AddDockForm(b), 1);
        EXPECT_EQ(docked, QStringList({"A", "B"}));
        EXPECT_TRUE(set->isVisible());
        delete a;
        EXPECT_EQ(set->count(), 1);
        EXPECT_TRUE(set->isVisible());
        delete b;
        EXPECT_EQ(set->count(), 0);
        EXPECT_EQ(set->isVisible(), !autoHide) << autoHide;
    }
}

TEST(DockTabSet, TakesThePacksMainColour)
{
    TkivSkinData skin;
    skin.setMainColor(0x00FF00); // green in blue-green-red
    QWidget host;
    auto *set = new TkivDockTabSet(&host);
    auto *form = new QWidget;
    set->AddDockForm(form);
    set->setQelSkinData(&skin);
    EXPECT_EQ(set->Color(), TColor(0x00FF00));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0, 255, 0));
    set->resize(200, 30);
    const QRect preview = set->DockPreviewRect();
    EXPECT_EQ(preview.size(), QSize(150, 30));
    delete form;
}
