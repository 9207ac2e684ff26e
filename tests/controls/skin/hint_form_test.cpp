#include "controls/skin/hint_form.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Manual timers, a fixed clock and an active application for every toast test.
class Toast : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TimerControl::SetManual(true);
        SetTickSource([this] { return now; });
        SetApplicationActiveSource([this] { return active; });
    }
    void TearDown() override
    {
        SetApplicationActiveSource({});
        SetTickSource({});
        TimerControl::SetManual(false);
    }
    // Moves the clock and runs one tick of the toast's timer.
    void tickAt(TfHintForm *form, qint64 ms)
    {
        now = ms;
        form->Timer1()->Fire();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void sendEnter(QWidget *w)
    {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(w, &e);
    }
    static void sendLeave(QWidget *w)
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }

    qint64 now = 0;
    bool active = true;
};

// Columns of the picture's text (pixels that differ from the background).
std::pair<int, int> textColumns(const QImage &img)
{
    const QRgb back = img.pixel(0, 0);
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) != back) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

TEST_F(Toast, StaysOpaqueThenFadesAndFreesItself)
{
    QPointer<TfHintForm> form = new TfHintForm;
    form->QelHintText().setText("saved");
    form->QelShow();
    ASSERT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Timer1()->Enabled());
    EXPECT_EQ(form->Timer1()->Interval(), 30);
    struct Step {
        qint64 at;
        int alpha;
    } steps[] = {{30, 255}, {1500, 255}, {2250, 191}, {3000, 128}, {4500, 0}};
    for (const Step &s : steps) {
        tickAt(form, s.at);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->AlphaBlendValue(), s.alpha) << s.at;
        EXPECT_NEAR(form->windowOpacity(), s.alpha / 255.0, 0.01);
    }
    tickAt(form, 4501);
    EXPECT_FALSE(form);
}

TEST_F(Toast, MouseOnItStopsTheFadeAndLeavingRestartsAFullShowTime)
{
    QPointer<TfHintForm> form = new TfHintForm;
    form->QelHintText().setText("saved");
    form->QelShow();
    tickAt(form, 3000);
    ASSERT_EQ(form->AlphaBlendValue(), 128);

    sendEnter(form->Image1());
    EXPECT_EQ(form->AlphaBlendValue(), 255);
    EXPECT_FALSE(form->Timer1()->Enabled());

    now = 10000;
    sendLeave(form->Image1());
    EXPECT_TRUE(form->Timer1()->Enabled());
    tickAt(form, 11500);
    EXPECT_EQ(form->AlphaBlendValue(), 255);
    tickAt(form, 13000);
    EXPECT_EQ(form->AlphaBlendValue(), 128);

    QTest::mouseClick(form->Image1(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}

TEST_F(Toast, OneLineIsCentredTwoLinesStartAtTheMargin)
{
    TfHintForm form;
    form.setQelAutoFree(false);
    form.QelHintText().setText("OK");
    form.QelShow();
    const QImage one = form.HintPicture();
    const auto [l1, r1] = textColumns(one);
    ASSERT_GE(l1, 0);
    EXPECT_NEAR(l1, one.width() - 1 - r1, 3);
    EXPECT_GT(l1, 100);

    form.QelHintText().setText("OK\r\nsecond line");
    form.QelShow();
    const auto [l2, r2] = textColumns(form.HintPicture());
    EXPECT_GE(l2, 10);
    EXPECT_LE(l2, 13);
    (void)r2;
    EXPECT_EQ(form.width(), 302); // the minimum width holds for short lines
}

TEST_F(Toast, LongLineIsCappedAtTheWorkAreaAndHeightFollowsLines)
{
    TfHintForm form;
    form.setQelAutoFree(false);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    form.QelHintText().setText(QString(400, QLatin1Char('W')));
    form.QelShow();
    EXPECT_EQ(form.width(), work.width());
    EXPECT_EQ(form.height(), 77);
    EXPECT_TRUE(work.contains(form.geometry()));

    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << "line";
    form.QelHintText().setText(many.join("\r\n"));
    form.QelShow();
    EXPECT_EQ(form.height(), work.height());
}

TEST_F(Toast, QelShowHintShowsErrorsInRedAndEmptyTextHides)
{
    TfHintForm form;
    form.QelInit(12, false);
    EXPECT_FALSE(form.QelAutoFree());
    form.QelShowHint("disk full\nretry", true, 800);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.QelHintText().Count(), 2);
    EXPECT_EQ(form.QelShowMSeconds(), 800);
    EXPECT_EQ(form.FontColor(), QColor(Qt::red));
    EXPECT_EQ(form.HintPicture().pixelColor(0, 0), QColor(0xF3, 0xF3, 0xF3));

    // A kept toast only hides when it closes, and shows again.
    tickAt(&form, 800 + 3001);
    EXPECT_FALSE(form.isVisible());
    now = 5000;
    form.QelShowHint("again", false, 1500);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.FontColor(), QColor(Qt::black));

    form.QelShowHint("", false, 1500);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.QelHintText().Count(), 0);
}

TEST_F(Toast, FollowsTheApplicationsActivation)
{
    TfHintForm form;
    form.QelInit(10, true);
    active = false;
    form.QelShowHint("not now", false, 1500);
    EXPECT_FALSE(form.isVisible());

    active = true;
    form.QelShowHint("now", false, 1500);
    ASSERT_TRUE(form.isVisible());
    active = false;
    tickAt(&form, 100); // the tick notices and hides
    EXPECT_FALSE(form.isVisible());
    active = true;
    tickAt(&form, 2000); // past the show time: shown again for what was left over
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.QelShowMSeconds(), 500);
}
