#include "platform/win/widgets/system_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QLineEdit>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace
{

class DropDown : public QFrame
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        ++closes;
        QFrame::closeEvent(e);
    }
};

} // namespace

TEST(DropDown, ShowsWithoutTakingFocusAndClosesOnHide)
{
    QWidget host;
    auto *edit = new QLineEdit(&host);
    host.show();
    host.activateWindow();
    edit->setFocus();
    QApplication::processEvents();

    DropDown drop;
    ShowDropDownGrid(&drop, QRect(40, 60, 300, 200), true);
    QApplication::processEvents();
    EXPECT_TRUE(drop.isVisible());
    EXPECT_EQ(drop.geometry(), QRect(40, 60, 300, 200));
    EXPECT_TRUE(drop.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(drop.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_NE(QApplication::activeWindow(), &drop);
    EXPECT_EQ(QApplication::focusWidget(), edit);

    ShowDropDownGrid(&drop, QRect(), false);
    EXPECT_FALSE(drop.isVisible());
    EXPECT_EQ(drop.closes, 1);

    // A drop-down that frees itself on close is not touched afterwards.
    auto *selfFreeing = new DropDown;
    selfFreeing->setAttribute(Qt::WA_DeleteOnClose);
    ShowDropDownGrid(selfFreeing, QRect(0, 0, 50, 50), true);
    ShowDropDownGrid(selfFreeing, QRect(), false);
    QApplication::processEvents();

    // A child drop-down is placed in its parent's coordinates and keeps its flags.
    auto *child = new QFrame(&host);
    ShowDropDownGrid(child, QRect(5, 6, 70, 80), true);
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(child->isWindow());
    EXPECT_EQ(child->geometry(), QRect(5, 6, 70, 80));
}

TEST(ScrollBars, VisibleWhenTheyHaveARange)
{
    QScrollArea area;
    area.resize(200, 200);
    auto *content = new QWidget;
    content->resize(150, 1000);
    area.setWidget(content);
    area.show();
    QApplication::processEvents();
    bool h = true, v = false;
    GetScrollBarsVisible(&area, h, v);
    EXPECT_FALSE(h);
    EXPECT_TRUE(v);
    GetScrollBarsVisible(nullptr, h, v);
    EXPECT_FALSE(h || v);
}

TEST(Mouse, InsideClientAreaOrWholeRectangle)
{
    QFrame frame;
    frame.setFrameStyle(QFrame::Box | QFrame::Plain);
    frame.setLineWidth(5);
    frame.setGeometry(100, 100, 200, 100);
    frame.show();
    QApplication::processEvents();
    QCursor::setPos(frame.mapToGlobal(QPoint(2, 2))); // on the frame
    if (QCursor::pos() != frame.mapToGlobal(QPoint(2, 2)))
        GTEST_SKIP() << "the platform cannot move the cursor";
    EXPECT_TRUE(IsMouseInControl(&frame, false));
    EXPECT_FALSE(IsMouseInControl(&frame, true));
    QCursor::setPos(frame.mapToGlobal(QPoint(50, 50)));
    EXPECT_TRUE(IsMouseInControl(&frame, true));
    QCursor::setPos(frame.mapToGlobal(QPoint(-1, 50)));
    EXPECT_FALSE(IsMouseInControl(&frame, false));
    EXPECT_FALSE(IsMouseInControl(nullptr, false));
}
