/*
 * Checks the toast helpers. ShowToastHint returns a visible TfHintForm with the given show and
 * hide times, one hint line per CRLF-separated part, a picture in the given colour and
 * self-freeing set. ShowToastText falls back to 1500 ms, 3000 ms and clBtnFace. Both return null
 * and add no window while the application reports itself inactive.
 */
#include "controls/skin/hint_form.h"
#include "core/ui/toast.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace
{

// Counts the top-level TfHintForm windows, so a test can prove that a call added none.
int toastWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TfHintForm *>(w))
            ++n;
    return n;
}

struct Fixture {
    Fixture()
    {
        TimerControl::SetManual(true);
        // The source reads the fixture's own flag, so a test switches activity by setting active,
        // and the destructor clears the source before the fixture goes away.
        SetApplicationActiveSource([this] { return active; });
    }
    ~Fixture()
    {
        SetApplicationActiveSource({});
        TimerControl::SetManual(false);
        // Runs deferred deletes, so toasts that free themselves are gone before the next test
        // starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool active = true;
};

} // namespace

TEST(Toast, ShowToastHintSetsTheToastAndShowsIt)
{
    Fixture f;
    QPointer<TfHintForm> t = ShowToastHint("a\r\nb", 800, 1000, clRed);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->QelShowMSeconds(), 800);
    EXPECT_EQ(t->QelHideMSeconds(), 1000);
    EXPECT_EQ(t->QelHintText().Count(), 2);
    EXPECT_EQ(t->HintPicture().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(t->QelAutoFree());
    t->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(t);

    QPointer<TfHintForm> d = ShowToastText("defaults");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->QelShowMSeconds(), 1500);
    EXPECT_EQ(d->QelHideMSeconds(), 3000);
    EXPECT_EQ(d->QelBackColor(), clBtnFace);
    d->close();
}

TEST(Toast, InactiveApplicationCreatesNoWindow)
{
    Fixture f;
    f.active = false;
    const int before = toastWindows();
    EXPECT_EQ(ShowToastHint("x", 1500, 3000, clBtnFace), nullptr);
    EXPECT_EQ(ShowToastText("x"), nullptr);
    EXPECT_EQ(toastWindows(), before);
}
