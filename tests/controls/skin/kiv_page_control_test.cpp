#include "controls/skin/kiv_page_control.h"
#include "controls/skin/rgn_button.h"
#include "controls/skin/skin_data.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

void flush()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QWidget *newForm(const QString &caption)
{
    auto *form = new QWidget;
    form->setWindowTitle(caption);
    return form;
}

struct Pages {
    QWidget host;
    TkivPageControl *pc;
    Pages()
    {
        host.resize(720, 320);
        pc = new TkivPageControl(&host);
        pc->setGeometry(10, 10, 700, 300);
        host.show();
    }
    TkivTabSheet *add(const QString &caption) { return pc->AddForm(newForm(caption)); }
    QString active() const
    {
        return pc->ActivePage() ? pc->ActivePage()->Caption().trimmed() : QString("<none>");
    }
};

QPoint centre(const TTabRect &r)
{
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

} // namespace

// The tab control's painted geometry: the page control's rules with its own gap, no blanks,
// no close pictures and a shift of 2. Plain rectangles {2,2,52,22} and {52,2,92,22}.
TEST(KivTabGeometry, TabControlStylesAndGaps)
{
    struct Case {
        TDeTabStyle style;
        int gap;
        TTabRect r0, r1;
    };
    const Case cases[] = {
        {stsDefault, 10, {10, 2, 60, 24}, {70, 2, 110, 24}},
        {stsButton, 4, {0, 2, 54, 22}, {54, 2, 98, 22}},
        {stsFlatButton, 4, {0, 2, 54, 22}, {54, 2, 98, 22}},
        {stsStandard, 10, {0, 2, 50, 24}, {50, 2, 90, 24}},
        {stsSingle, 10, {0, 2, 54, 24}, {60, 2, 104, 24}},
    };
    for (const Case &c : cases) {
        TTabGeometry g;
        g.style = c.style;
        g.tabHeight = 20;
        g.pageBorder = false;
        g.spacing = c.gap;
        g.plainRects = {{2, 2, 52, 22}, {52, 2, 92, 22}};
        g.hasState = {false, false};
        EXPECT_EQ(DeTabGeometry::TabRectEx(g, 0), c.r0) << c.style;
        EXPECT_EQ(DeTabGeometry::TabRectEx(g, 1), c.r1) << c.style;
        EXPECT_EQ(DeTabGeometry::TabRectEx(g, 2), TTabRect{}) << c.style;
    }
}

TEST(KivTabGeometry, OneStandardPageKeepsItsBlanks)
{
    TTabGeometry g;
    g.style = stsStandard;
    g.tabHeight = 20;
    g.blankWidth = 8;
    g.singleStandardKeepsBlank = true;
    g.plainRects = {{2, 2, 52, 22}};
    g.hasState = {true};
    EXPECT_EQ(DeTabGeometry::TabRectEx(g, 0), (TTabRect{1, 2, 59, 24}));
    g.plainRects.push_back({52, 2, 92, 22});
    g.hasState.push_back(false);
    EXPECT_EQ(DeTabGeometry::TabRectEx(g, 0), (TTabRect{1, 2, 51, 24}));
}

TEST(KivTabControl, GapFollowsThePlatformStyleAndModeSwitchesRectangles)
{
    TkivTabControl tc;
    tc.setTabs({"在用", "停用", "全部"});
    tc.setTabHeight(20);
    EXPECT_EQ(tc.TabSpacing(), 10);
    tc.setStyle(tsButtons);
    EXPECT_EQ(tc.TabSpacing(), 4);
    tc.setStyle(tsTabs);
    const QRect plain = tc.TabRect(1);
    EXPECT_EQ(tc.TabRectEx(1).toQRect(), plain); // platform mode
    tc.setQelkivTab(true);
    const TTabRect r = tc.TabRectEx(1); // stsDefault: S = 10, moved by S + gap, shifted 2
    EXPECT_EQ(r.Left, plain.left() + 20 - 2);
    EXPECT_EQ(r.Bottom, plain.top() + plain.height() + 2);
    EXPECT_EQ(tc.IndexOfTabAtEx(r.Left + 1, r.Top + 1), 1);
    EXPECT_EQ(tc.IndexOfTabAtEx(-5, -5), -1);
}

TEST(KivTabControl, SetTabIndexIgnoresStrangersAndCanBeCancelled)
{
    TkivTabControl tc;
    tc.setTabs({"在用", "停用", "全部"});
    int changes = 0, asked = 0;
    tc.OnChange = [&](QObject *) { ++changes; };
    bool cancel = false;
    tc.OnQelBeforeChange = [&](QObject *, bool &c) {
        ++asked;
        c = cancel;
    };
    tc.SetTabIndex(5);
    EXPECT_EQ(tc.TabIndex(), 0);
    EXPECT_EQ(changes + asked, 0);
    cancel = true;
    tc.SetTabIndex(2);
    EXPECT_EQ(tc.TabIndex(), 0);
    EXPECT_EQ(changes, 0);
    cancel = false;
    tc.SetTabIndex(2);
    EXPECT_EQ(tc.TabIndex(), 2);
    EXPECT_EQ(changes, 1);
}

TEST(KivTabControl, PressSelectsHoverTracksAndPaintingShowsTheActiveTab)
{
    for (bool painted : {false, true}) {
        TkivTabControl tc;
        tc.resize(300, 60);
        tc.setColor(0x808080);
        tc.setQelTabColor(0x808080);
        tc.setTabs({"在用", "停用"});
        tc.setQelkivTab(painted);
        tc.show();
        int changes = 0;
        tc.OnChange = [&](QObject *) { ++changes; };
        const QPoint second = centre(tc.TabRectEx(1));
        QTest::mouseMove(&tc, second);
        EXPECT_EQ(tc.QelCursorIndex(), 1) << painted;
        QTest::mousePress(&tc, Qt::LeftButton, {}, second);
        EXPECT_EQ(tc.TabIndex(), 1) << painted;
        EXPECT_EQ(changes, 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&tc, &leave);
        EXPECT_EQ(tc.QelCursorIndex(), -1);
        // The active tab starts white at its top; the other is in the grey of the control.
        const QImage shot = tc.grab().toImage();
        const TTabRect a = tc.TabRectEx(1), b = tc.TabRectEx(0);
        const QColor top(shot.pixel((a.Left + a.Right) / 2, a.Top + 1));
        const QColor other(shot.pixel(b.Left + 6, b.Top + 2));
        EXPECT_GT(top.lightness(), 230) << painted;
        EXPECT_LT(other.lightness(), 150) << painted;
    }
}

TEST(KivPageControl, ThirteenthFormIsRefusedAndFreed)
{
    Pages p;
    for (int i = 0; i < 12; ++i)
        ASSERT_NE(p.add(QString("页%1").arg(i)), nullptr);
    QPointer<QWidget> form = newForm("多余");
    try {
        p.pc->AddForm(form);
        ADD_FAILURE() << "no page limit";
    } catch (const EPageLimit &e) {
        EXPECT_EQ(e.Message(), QString("超过最大标签页数，请关闭部分不用的标签页！"));
    }
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(p.pc->PageCount(), 12);
}

TEST(KivPageControl, OpenCaptionReturnsNullAndSelectsThatPage)
{
    Pages p;
    TkivTabSheet *a = p.add("病人列表");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->QelPageControl(), p.pc);
    p.add("费用");
    EXPECT_EQ(p.active(), QString("费用"));
    QPointer<QWidget> again = newForm("病人列表   ");
    EXPECT_EQ(p.pc->AddForm(again), nullptr);
    EXPECT_TRUE(again.isNull());
    EXPECT_EQ(p.active(), QString("病人列表"));
    EXPECT_EQ(p.pc->PageCount(), 2);
}

TEST(KivPageControl, LockedTabsSurviveEscapeAndCloseAll)
{
    Pages p;
    for (int i = 0; i < 5; ++i)
        p.add(QString("T%1").arg(i));
    p.pc->setQelLockTabCount(3);
    p.pc->SetPageIndex(2);
    p.pc->setFocus();
    QTest::keyClick(p.pc, Qt::Key_Escape);
    flush();
    EXPECT_EQ(p.pc->PageCount(), 5);
    p.pc->CloseAllPage();
    flush();
    ASSERT_EQ(p.pc->PageCount(), 3);
    EXPECT_EQ(p.pc->Pages(2)->Caption().trimmed(), QString("T2"));
    EXPECT_FALSE(p.pc->CloseButton()->isVisible());
}

TEST(KivPageControl, ClosePictureStatesAndTheirHandler)
{
    Pages p;
    p.pc->setQelkivTab(true);
    p.add("A");
    p.add("B");
    p.add("C");
    p.pc->SetPageIndex(1);
    EXPECT_EQ(p.pc->GetCloseImageState(1, true), 2);
    EXPECT_EQ(p.pc->GetCloseImageState(0, true), -1);
    QTest::mouseMove(p.pc, centre(p.pc->TabRectEx(1)) - QPoint(15, 0));
    EXPECT_EQ(p.pc->GetCloseImageState(1, true), 1);
    QTest::mouseMove(p.pc, centre(p.pc->GetImageRect(1)));
    EXPECT_EQ(p.pc->GetCloseImageState(1, true), 0);
    EXPECT_EQ(p.pc->GetCloseImageState(1, false), 1);
    p.pc->OnQelImageState = [](TDePageControl *, int tab, int &state) {
        if (tab == 2)
            state = 2;
    };
    EXPECT_EQ(p.pc->GetCloseImageState(2, true), 2);
    // A click on the hot picture closes that page.
    p.pc->OnQelImageState = nullptr;
    QTest::mouseClick(p.pc, Qt::LeftButton, {}, centre(p.pc->GetImageRect(1)));
    flush();
    EXPECT_EQ(p.pc->PageCount(), 2);
}

TEST(KivPageControl, CloseHandlerKeepsThePageAndOtherPagesAreOnlyReported)
{
    Pages p;
    TkivTabSheet *a = p.add("A");
    QPointer<QWidget> form = a->QelForm();
    QList<int> asked;
    bool keep = true;
    p.pc->OnQelTabSheetClose = [&](TDePageControl *, int tab, bool &def) {
        asked << tab;
        if (keep)
            def = false;
    };
    p.pc->ClosePage(0);
    flush();
    EXPECT_EQ(p.pc->PageCount(), 1);
    EXPECT_FALSE(form.isNull());
    // A plain page the control did not make is left to the owner.
    auto *plain = new TQelTabSheet;
    plain->setCaption("手工页");
    plain->setPageControl(p.pc);
    keep = false;
    p.pc->ClosePage(1);
    flush();
    EXPECT_EQ(p.pc->PageCount(), 2);
    EXPECT_EQ(asked, QList<int>({0, 1}));
}

TEST(KivPageControl, HostedFormDeletedTakesItsSheet)
{
    Pages p;
    p.add("A");
    TkivTabSheet *b = p.add("B");
    QPointer<TkivTabSheet> sheet = b;
    delete b->QelForm();
    flush();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(p.pc->PageCount(), 1);
    EXPECT_EQ(p.active(), QString("A"));
}

TEST(KivPageControl, DoubleClickClosesWhenAsked)
{
    Pages p;
    p.add("A");
    p.add("B");
    const QPoint at = centre(p.pc->TabRectEx(1));
    QTest::mouseDClick(p.pc, Qt::LeftButton, {}, at);
    flush();
    EXPECT_EQ(p.pc->PageCount(), 2);
    p.pc->setQelDoubleClickClose(true);
    QTest::mouseDClick(p.pc, Qt::LeftButton, {}, at);
    flush();
    EXPECT_EQ(p.pc->PageCount(), 1);
}

TEST(KivPageControl, FloatingCloseButtonFollowsTheMouseAndClosesItsTab)
{
    TkivSkinData skin;
    skin.setSkinDataFile(QCoreApplication::applicationDirPath() + "/skin/Default.skin");
    Pages p;
    p.pc->setQelSkinData(&skin);
    p.add("A");
    p.add("B");
    p.pc->setQelLockTabCount(1);
    TkivRGNButton *button = p.pc->CloseButton();
    QTest::mouseMove(p.pc, centre(p.pc->TabRectEx(0)));
    EXPECT_FALSE(button->isVisible()); // locked tab
    const TTabRect tab = p.pc->TabRectEx(1);
    QTest::mouseMove(p.pc, centre(tab));
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->parentWidget(), &p.host);
    EXPECT_EQ(button->Tag, 1);
    EXPECT_EQ(button->QelRgnEnableImage(), QString("TABCLOSE2"));
    EXPECT_EQ(button->geometry().right() + 1,
              p.pc->mapTo(&p.host, QPoint(tab.Right - 4, 0)).x());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
    flush();
    EXPECT_EQ(p.pc->PageCount(), 1);
    EXPECT_FALSE(button->isVisible());
}

TEST(KivPageControl, FreeSheetMessageSelectsTheNeighbourAndFreesTheSheet)
{
    Pages p;
    p.add("A");
    TkivTabSheet *b = p.add("B");
    p.add("C");
    p.pc->SetPageIndex(1);
    QPointer<TkivTabSheet> sheet = b;
    TDeTabSheet::FreeSheetEvent other(5);
    QCoreApplication::sendEvent(b, &other); // only lParam 0 frees
    flush();
    ASSERT_FALSE(sheet.isNull());
    QCoreApplication::postEvent(b, new TDeTabSheet::FreeSheetEvent(0));
    flush();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(p.active(), QString("C"));
    EXPECT_EQ(p.pc->TabCount(), 2);
}
