#include "controls/skin/crm_controls.h"
#include "platform/vcl/timer.h"
#include "tests/controls/skin/rows_cursor.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// ---- folder box ----

TEST(CrmFolderBox, FoldingCanBeCancelledAndKeepsTheUnfoldHeight)
{
    TCrmFolderBox box;
    box.resize(200, 150);
    box.show();
    EXPECT_EQ(box.QelWorkHeight(), 150);
    int foldered = 0;
    box.OnQelFoldered = [&](QObject *, bool &) { ++foldered; };
    box.OnQelFolder = [](QObject *, bool &cancel) { cancel = true; };
    box.Collapse();
    EXPECT_FALSE(box.QelFolder());
    EXPECT_EQ(box.height(), 150);
    EXPECT_TRUE(box.QelFrameBorder());
    EXPECT_EQ(foldered, 0);

    box.OnQelFolder = nullptr;
    // A press on the fold picture folds.
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.GetFolderImageRect().center());
    EXPECT_TRUE(box.QelFolder());
    EXPECT_EQ(box.height(), box.QelCaptionHeight());
    EXPECT_FALSE(box.QelFrameBorder());
    EXPECT_EQ(foldered, 1);
    box.resize(300, 40); // resized while folded
    box.Expand();
    EXPECT_EQ(box.height(), 150);
    EXPECT_TRUE(box.QelFrameBorder()) << "the frame comes back";
    box.resize(300, 180);
    EXPECT_EQ(box.QelWorkHeight(), 180) << "follows resizes while unfolded";
}

TEST(CrmFolderBox, FunctionPicturesSitAtTheRightOfTheCaptionLine)
{
    TCrmFolderBox box;
    box.resize(200, 100);
    QImage strip(16, 48, QImage::Format_RGB32);
    strip.fill(Qt::blue);
    box.FunctionImages().AddMasked(strip.copy(0, 0, 16, 16), clNone);
    box.FunctionImages().AddMasked(strip.copy(0, 0, 16, 16), clNone);
    // Two of width 16 with a gap of 1: [200-15-34+1, ...) = 152..167 and 168..183.
    EXPECT_EQ(box.GetFunIndex(151, 5), -1);
    EXPECT_EQ(box.GetFunIndex(152, 5), 0);
    EXPECT_EQ(box.GetFunIndex(183, 5), 1);
    EXPECT_EQ(box.GetFunIndex(184, 5), -1);
    EXPECT_EQ(box.GetFunIndex(160, 17), -1) << "below the fold picture's rows";
    int clicked = -1;
    box.OnQelClickFunIndex = [&](QObject *, int i, QString &) { clicked = i; };
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(170, 5));
    EXPECT_EQ(clicked, 1);
}

// ---- flag panel ----

class FlagPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TQelFlagObject::RandomSource = SeededRandomSource(5);
        panel.resize(400, 60);
        panel.show();
    }
    void TearDown() override { TQelFlagObject::RandomSource = nullptr; }
    void paint()
    {
        QImage img(panel.size(), QImage::Format_RGB32);
        QPainter p(&img);
        panel.PaintFlags(p);
    }
    TCrmFlagPanel panel;
};

TEST_F(FlagPanelTest, AddFlagUpdatesANameThatDiffersInCase)
{
    TQelFlagObject *a =
        panel.AddFlag(QStringLiteral("Allergy"), QStringLiteral("过敏"), clRed, clYellow);
    TQelFlagObject *b = panel.AddFlag(QStringLiteral("ALLERGY"), QStringLiteral("青霉素过敏"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(panel.QelFlagCount(), 1);
    EXPECT_EQ(a->Text, QStringLiteral("青霉素过敏"));
    EXPECT_EQ(a->Name, QStringLiteral("Allergy"));
    panel.InsertFlag(0, QStringLiteral("vip"), QStringLiteral("VIP"));
    EXPECT_EQ(panel.GetFlag(0)->Name, QStringLiteral("vip"));
    EXPECT_EQ(a->Index, 1);
    panel.DelTextFlag(QStringLiteral("vip"));
    EXPECT_EQ(panel.QelFlagCount(), 1);
    EXPECT_EQ(a->Index, 0);
}

TEST_F(FlagPanelTest, ShowCountLimitsAndThePlaceholderFills)
{
    for (int i = 0; i < 5; ++i)
        panel.AddFlag(QStringLiteral("f%1").arg(i), QStringLiteral("标记%1").arg(i));
    panel.setQelShowFlagCount(3);
    paint();
    ASSERT_EQ(panel.ShownFlags().size(), 3u);
    EXPECT_EQ(panel.ShownFlags()[2]->Name, QStringLiteral("f2"));
    // The fourth flag takes no clicks.
    TQelFlagObject *clicked = nullptr;
    panel.OnQelFlagClick = [&](TCrmFlagPanel *, TQelFlagObject *f) { clicked = f; };
    const QRect third = panel.GetFlag(2)->ShowBorder;
    QTest::mouseClick(&panel, Qt::LeftButton, {}, third.center() + QPoint(third.width() + 20, 0));
    EXPECT_EQ(clicked, nullptr);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, third.center());
    EXPECT_EQ(clicked, panel.GetFlag(2));
    EXPECT_EQ(panel.QelItemIndex(), 2);

    panel.DelFlag(4);
    panel.DelFlag(3);
    panel.DelFlag(2);
    paint();
    ASSERT_EQ(panel.ShownFlags().size(), 3u);
    EXPECT_TRUE(panel.ShownFlags()[2]->AisEmpty) << "the placeholder is the third place";
    EXPECT_EQ(panel.QelItemIndex(), -1) << "the deleted flag is no longer selected";
}

TEST_F(FlagPanelTest, ItemIndexOutOfRangeSelectsNothing)
{
    for (int i = 0; i < 3; ++i)
        panel.AddFlag(QStringLiteral("f%1").arg(i), QStringLiteral("x"));
    int events = 0;
    panel.OnQelFlagClick = [&](TCrmFlagPanel *, TQelFlagObject *) { ++events; };
    panel.setQelItemIndex(1);
    EXPECT_EQ(panel.QelItemIndex(), 1);
    EXPECT_EQ(events, 1);
    panel.setQelItemIndex(5);
    EXPECT_EQ(panel.QelItemIndex(), -1);
    EXPECT_EQ(events, 1);
}

TEST_F(FlagPanelTest, CursorRecordsWithoutNameAreSkipped)
{
    RowsCursor ds({QStringLiteral("name"), QStringLiteral("text"), QStringLiteral("style")},
                  {{QStringLiteral("a"), QStringLiteral("甲"),
                    QStringLiteral("\"BackColor\":\"clRed\",\"Font-Size\":12")},
                   {QString(), QStringLiteral("空"), QString()},
                   {QStringLiteral("c"), QStringLiteral("丙"),
                    QStringLiteral("\"Font-Color\":255,\"BackColor\":\"nonsense\"")}});
    panel.AddFlag(QStringLiteral("old"), QStringLiteral("旧"));
    TQelFlagObject::RandomSource = [](int) { return 0x123456; };
    panel.UpdateData(ds, true);
    ASSERT_EQ(panel.QelFlagCount(), 2);
    EXPECT_EQ(panel.GetFlag(0)->Text, QStringLiteral("甲"));
    EXPECT_EQ(panel.GetFlag(0)->BackColor, clRed);
    EXPECT_EQ(panel.GetFlag(0)->Font.pointSize(), 12);
    const TQelFlagObject *c = panel.GetFlag(1);
    EXPECT_EQ(c->Name, QStringLiteral("c"));
    EXPECT_EQ(c->FontColor, TColor(255));
    EXPECT_EQ(c->BackColor, 0x123456) << "an unreadable colour keeps the flag's";
}

TEST_F(FlagPanelTest, FingerprintOfTheStrip)
{
    const auto md5 = [](const QByteArray &text) {
        return QString::fromLatin1(
            QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper());
    };
    EXPECT_EQ(panel.CaclFlagMD5(), md5("kiv_"));
    panel.AddFlag(QStringLiteral("a"), QStringLiteral("b"));
    panel.AddFlag(QStringLiteral("c"), QStringLiteral("d"));
    EXPECT_EQ(panel.CaclFlagMD5(), md5("kiv_,ab,cd"));
}

TEST_F(FlagPanelTest, FlashAlternatesAndRestoresTheColour)
{
    TimerControl::SetManual(true);
    TQelFlagObject *f = panel.AddFlag(QStringLiteral("a"), QStringLiteral("甲"), clBlack, clLime);
    f->ParentColor = true;
    panel.FlashFlag(f);
    EXPECT_EQ(f->BackColor, clHighlight);
    EXPECT_FALSE(f->ParentColor);
    panel.FlashTimer()->Fire();
    EXPECT_EQ(f->BackColor, clWhite);
    for (int i = 0; i < 5; ++i)
        panel.FlashTimer()->Fire();
    EXPECT_EQ(f->BackColor, clLime);
    EXPECT_TRUE(f->ParentColor);
    EXPECT_FALSE(panel.FlashTimer()->Enabled());
    TimerControl::SetManual(false);
}

TEST_F(FlagPanelTest, NewFlagsTakeTheInjectedRandomColour)
{
    TQelFlagObject::RandomSource = [](int n) {
        EXPECT_EQ(n, 0xFFFFFF);
        return 0x123456;
    };
    TQelFlagObject flag(&panel);
    EXPECT_EQ(flag.BackColor, 0x123456);
    EXPECT_EQ(flag.FrameBorderColor, ~0x123456);
}

TEST_F(FlagPanelTest, TheCloseMarkDeletesWithoutAHandler)
{
    panel.AddFlag(QStringLiteral("a"), QStringLiteral("甲乙丙丁"));
    paint();
    const QRect close = TCrmFlagPanel::CloseRect(panel.GetFlag(0));
    QTest::mouseMove(&panel, close.center());
    EXPECT_EQ(panel.ActiveFlag(), panel.GetFlag(0));
    QTest::mouseClick(&panel, Qt::LeftButton, {}, close.center());
    EXPECT_EQ(panel.QelFlagCount(), 0);
    EXPECT_EQ(panel.ActiveFlag(), nullptr);
}

TEST_F(FlagPanelTest, TabStyle)
{
    panel.AddFlag(QStringLiteral("a"), QStringLiteral("甲"));
    panel.SetTabStyle();
    EXPECT_TRUE(panel.QelDownHight());
    EXPECT_EQ(panel.QelXDelta(), -1);
    EXPECT_FALSE(panel.QelShowDelete());
    EXPECT_EQ(panel.GetFlag(0)->FrameBorderColor, clBtnShadow);
    EXPECT_EQ(panel.UpdateCount(), 0);
}

} // namespace
