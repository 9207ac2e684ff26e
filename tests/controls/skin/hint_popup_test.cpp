#include "controls/skin/hint_popup.h"
#include "platform/vcl/timer.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace
{

struct ManualTimers {
    ManualTimers() { TimerControl::SetManual(true); }
    ~ManualTimers() { TimerControl::SetManual(false); }
};

QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(HintPopup, BlankTextShowsNothing)
{
    TkivHintPopup hint;
    int shows = 0;
    hint.OnQelShowHint = [&](QObject *sender) {
        EXPECT_EQ(sender, &hint);
        ++shows;
    };
    hint.ShowHint(QPoint(100, 100), "  \t ");
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_FALSE(hint.QelHintVisible());
}

TEST(HintPopup, StemPointsAtThePointAndTheWindowStaysInside)
{
    const QRect work = workArea();
    struct Case {
        const char *name;
        QPoint pt;
        int tipOffset; // screen tip x minus point x
    } cases[] = {
        {"middle", work.center(), 8},
        {"5 px from the right edge", QPoint(work.right() - 5, work.center().y()), 0},
        {"at the left edge", QPoint(work.left(), work.center().y()), 8},
    };
    for (bool above : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (above ? " above" : " below"));
            TkivHintPopup hint;
            hint.setQelPopAbove(above);
            hint.ShowHint(c.pt, "a cell text long enough to make a wide balloon");
            ASSERT_TRUE(hint.isVisible());
            EXPECT_TRUE(hint.QelHintVisible());
            EXPECT_GE(hint.x(), work.left());
            EXPECT_LE(hint.x() + hint.width(), work.right() + 1);
            const QPoint tip = hint.pos() + hint.QelStemPoint();
            EXPECT_EQ(tip.x() - c.pt.x(), c.tipOffset);
            EXPECT_NEAR(tip.y(), c.pt.y(), 1);
            // The stem is drawn at its tip.
            const QImage img = hint.Render();
            const QPoint inside = hint.QelStemPoint() + QPoint(0, above ? -2 : 2);
            EXPECT_GT(qAlpha(img.pixel(inside)), 0);
        }
    }
}

TEST(HintPopup, BalloonLook)
{
    TkivHintPopup hint;
    hint.setQelTitle("Title");
    hint.ShowHint(workArea().center(), "description");
    const QImage img = hint.Render();
    const int midX = img.width() / 2 + 20; // away from the stem
    EXPECT_EQ(img.pixelColor(midX, 0), QColor(118, 118, 118));
    const QColor top = img.pixelColor(midX, 1);
    EXPECT_GE(top.blue(), 250);
    EXPECT_GE(top.red(), 250);
    const QColor bottom = img.pixelColor(midX, img.height() - hint.QelBalloonStemHeight() - 2);
    EXPECT_NEAR(bottom.red(), 227, 6);
    EXPECT_NEAR(bottom.blue(), 239, 6);
    EXPECT_EQ(qAlpha(img.pixel(0, img.height() - 1)), 0); // outside the shape
    EXPECT_GE(hint.height(), 2 * hint.fontMetrics().height());
}

TEST(HintPopup, DelayAndHoldRunOnTheTimer)
{
    ManualTimers manual;
    TkivHintPopup hint;
    int hides = 0;
    hint.OnQelHideHint = [&](QObject *) { ++hides; };
    hint.setQelShowDelay(500);
    hint.setQelShowHold(3000);
    hint.ShowHint(workArea().center(), "late");
    EXPECT_FALSE(hint.isVisible());
    ASSERT_TRUE(hint.Timer()->Enabled());
    EXPECT_EQ(hint.Timer()->Interval(), 500);

    hint.Timer()->Fire();
    EXPECT_TRUE(hint.isVisible());
    EXPECT_TRUE(hint.QelHintVisible());
    ASSERT_TRUE(hint.Timer()->Enabled());
    EXPECT_EQ(hint.Timer()->Interval(), 3000);

    hint.Timer()->Fire();
    EXPECT_FALSE(hint.isVisible());
    EXPECT_FALSE(hint.Timer()->Enabled());
    EXPECT_EQ(hides, 1);

    // A new ShowHint while waiting restarts the delay.
    hint.ShowHint(workArea().center(), "one");
    hint.ShowHint(workArea().center(), "two");
    EXPECT_FALSE(hint.isVisible());
    EXPECT_TRUE(hint.Timer()->Enabled());
    EXPECT_EQ(hint.QelDescription(), "two");
    hint.HideHint();
    EXPECT_FALSE(hint.Timer()->Enabled());
    EXPECT_EQ(hides, 2);
}
