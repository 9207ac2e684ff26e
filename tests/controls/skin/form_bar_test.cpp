#include "controls/skin/form_bar.h"
#include "controls/skin/panel.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/tool_bar.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

const QRect kStart(100, 120, 400, 300);
const QRect kPrimary(1280, 0, 1920, 1040); // the second screen is the primary one

struct TwoScreens {
    TwoScreens()
    {
        SetScreenAreasFunction([] {
            return std::vector<TScreenArea>{{QRect(0, 0, 1280, 1024), false}, {kPrimary, true}};
        });
    }
    ~TwoScreens() { SetScreenAreasFunction({}); }
};

struct Form {
    TwoScreens screens;
    QPointer<QWidget> form = new QWidget;
    TkivFormBar *bar;
    Form()
    {
        form->setWindowTitle("入院登记");
        form->setGeometry(kStart);
        bar = new TkivFormBar(form);
        form->show();
    }
    ~Form() { delete form.data(); }
};

void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void drag(QWidget *w, QPoint from, QPoint delta)
{
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, from + delta, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, from + delta, Qt::NoButton);
}

} // namespace

TEST(FormBar, BuildsAFramelessFormWithItsButtons)
{
    Form f;
    EXPECT_TRUE(f.form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.bar->HeadPanel()->geometry(), QRect(0, 0, kStart.width(), 29));
    EXPECT_EQ(f.bar->QelLabelCaption()->text(), QString("入院登记"));
    EXPECT_EQ(f.bar->SystemImages().Count(), 4);
    EXPECT_EQ(f.bar->SystemImages().Width(), 22);
    EXPECT_EQ(f.bar->SystemImages().Height(), 14);
    EXPECT_EQ(f.bar->MinimizeButton()->ImageIndex(), 0);
    EXPECT_EQ(f.bar->MaximizeButton()->ImageIndex(), 2);
    EXPECT_EQ(f.bar->CloseButton()->ImageIndex(), 3);
    // Reading QelDrawIcon changes nothing.
    EXPECT_TRUE(f.bar->QelDrawIcon());
    EXPECT_TRUE(f.bar->QelDrawIcon());
    EXPECT_FALSE(f.bar->IconImage()->isHidden());
    f.bar->setQelBorderIcons(biSystemMenu);
    EXPECT_TRUE(f.bar->MinimizeButton()->isHidden());
    EXPECT_TRUE(f.bar->MaximizeButton()->isHidden());
    EXPECT_FALSE(f.bar->CloseButton()->isHidden());
}

TEST(FormBar, MaximiseOnThePrimaryScreenAndRestore)
{
    struct Case {
        const char *name;
        int screenWidth;
        QRect maximised;
    };
    const Case cases[] = {
        {"work area", 0, kPrimary},
        {"fixed width", 1024, QRect(1280, 0, 1024, 1040)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        f.bar->QelScreenWidth(); // a fixed width set before maximising only stores it
        if (c.screenWidth)
            f.bar->setQelScreenWidth(c.screenWidth);
        EXPECT_EQ(f.form->geometry(), kStart);
        f.bar->MaximizeButton()->click();
        EXPECT_EQ(f.form->geometry(), c.maximised);
        EXPECT_EQ(f.bar->BarState(), wsMaximized);
        EXPECT_EQ(f.bar->RecordedBounds(), kStart);
        EXPECT_EQ(f.bar->MaximizeButton()->ImageIndex(), 1);
        EXPECT_FALSE(f.form->windowState() & Qt::WindowMaximized);
        f.bar->MaximizeButton()->click();
        EXPECT_EQ(f.form->geometry(), kStart);
        EXPECT_EQ(f.bar->BarState(), wsNormal);
        EXPECT_EQ(f.bar->MaximizeButton()->ImageIndex(), 2);
    }
}

TEST(FormBar, NewFixedWidthWhileMaximisedKeepsTheBoundsToRestore)
{
    Form f;
    f.bar->MaximizeButton()->click();
    f.bar->setQelScreenWidth(1024);
    EXPECT_EQ(f.form->geometry(), QRect(1280, 0, 1024, 1040));
    EXPECT_EQ(f.bar->RecordedBounds(), kStart);
    f.bar->MaximizeButton()->click();
    EXPECT_EQ(f.form->geometry(), kStart);
}

TEST(FormBar, CancelledMaximiseChangesNothing)
{
    Form f;
    int asked = 0;
    f.bar->OnQelMaximize = [&](TkivFormBar *, bool &cancel) {
        ++asked;
        cancel = true;
    };
    f.bar->MaximizeButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.form->geometry(), kStart);
    EXPECT_EQ(f.bar->MaximizeButton()->ImageIndex(), 2);
    EXPECT_EQ(f.bar->BarState(), wsNormal);
}

TEST(FormBar, CaptionDoubleClickAndDrag)
{
    Form f;
    QWidget *label = f.bar->QelLabelCaption();
    QWidget *panel = f.bar->HeadPanel();
    // Dragging the caption of a normal form moves it.
    drag(panel, QPoint(200, 10), QPoint(30, 40));
    EXPECT_EQ(f.form->geometry(), kStart.translated(30, 40));
    const QRect moved = f.form->geometry();

    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(f.bar->BarState(), wsMaximized);
    EXPECT_EQ(f.form->geometry(), kPrimary);
    // Dragging a maximised caption does nothing.
    drag(panel, QPoint(300, 10), QPoint(50, 60));
    drag(label, QPoint(2, 2), QPoint(50, 60));
    EXPECT_EQ(f.form->geometry(), kPrimary);
    // A double click on the maximised caption restores the recorded bounds.
    QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_EQ(f.form->geometry(), moved);
    EXPECT_EQ(f.bar->BarState(), wsNormal);
}

TEST(FormBar, ButtonClickHandlerCanKeepTheFormOpen)
{
    Form f;
    std::vector<int> indices;
    bool keep = true;
    f.bar->OnQelButtonClick = [&](TkivFormBar *, int index, bool &def) {
        indices.push_back(index);
        if (keep)
            def = false;
    };
    f.bar->CloseButton()->click();
    f.bar->MaximizeButton()->click();
    f.bar->MinimizeButton()->click();
    EXPECT_EQ(indices, (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(f.form->isVisible());
    EXPECT_EQ(f.form->geometry(), kStart);
    EXPECT_EQ(f.bar->BarState(), wsNormal);
    keep = false;
    f.bar->CloseButton()->click();
    EXPECT_FALSE(f.form->isVisible());
}

TEST(FormBar, MinimiseCanBeCancelled)
{
    Form f;
    bool cancel = true;
    f.bar->OnQelMinimize = [&](TkivFormBar *, bool &c) { c = cancel; };
    f.bar->MinimizeButton()->click();
    EXPECT_EQ(f.bar->BarState(), wsNormal);
    EXPECT_FALSE(f.form->windowState() & Qt::WindowMinimized);
    cancel = false;
    f.bar->MinimizeButton()->click();
    EXPECT_EQ(f.bar->BarState(), wsMinimized);
    EXPECT_TRUE(f.form->windowState() & Qt::WindowMinimized);
}

TEST(FormBar, SystemMaximiseSizesToTheWorkArea)
{
    Form f;
    f.form->setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(f.bar->BarState(), wsMaximized);
    EXPECT_FALSE(f.form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(f.form->geometry(), kPrimary);
    EXPECT_EQ(f.bar->RecordedBounds(), kStart);
}

TEST(FormBar, InactiveBarGivesBackFrameAndMenu)
{
    TwoScreens screens;
    QMainWindow main;
    QMenuBar *menu = main.menuBar();
    menu->addMenu("文件")->addAction("退出");
    menu->addMenu("帮助");
    main.setGeometry(kStart);
    const Qt::WindowFlags flags = main.windowFlags();
    auto *bar = new TkivFormBar(&main);
    main.show();
    EXPECT_TRUE(main.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(menu->isHidden());
    EXPECT_EQ(bar->MenuToolBar()->ButtonCount(), 2);
    EXPECT_EQ(bar->MenuToolBar()->Button(0)->text(), QString("文件"));

    bar->setQelActive(false);
    EXPECT_EQ(main.windowFlags(), flags);
    EXPECT_FALSE(menu->isHidden());
    EXPECT_TRUE(bar->HeadPanel()->isHidden());
    EXPECT_TRUE(main.isVisible());

    bar->setQelActive(true);
    EXPECT_TRUE(main.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(menu->isHidden());
    EXPECT_FALSE(bar->HeadPanel()->isHidden());
}

TEST(FormBar, ButtonPicturesComeFromTheSkinWithWhiteTransparent)
{
    TkivSkinData skin;
    skin.setSkinDataFile(QCoreApplication::applicationDirPath() + "/skin/Default.skin");
    Form f;
    f.bar->setQelSkinData(&skin);
    const QImage close = f.bar->SystemImages().Image(3);
    ASSERT_EQ(close.size(), QSize(22, 14));
    EXPECT_EQ(qAlpha(close.pixel(0, 0)), 0); // white corner masked out
    int ink = 0;
    for (int y = 0; y < close.height(); ++y)
        for (int x = 0; x < close.width(); ++x)
            if (QColor(close.pixel(x, y)) == QColor(180, 40, 40))
                ++ink;
    EXPECT_GT(ink, 10);
}
