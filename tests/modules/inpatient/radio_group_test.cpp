// The skinned radio group: items and values from its name=value list, the border rules and
// the vertical centring of the buttons, offscreen.

#include "controls/skin/panel.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Collects the button captions in index order so that a whole item list can be compared with one
// expectation.
QStringList items(const TkivRadioGroup &g)
{
    QStringList out;
    for (int i = 0; i < g.ButtonCount(); ++i)
        out << g.Buttons(i)->text();
    return out;
}
} // namespace

TEST(RadioGroup, ValueListGivesItemsAndValues)
{
    // A case gives the value list, an optional value to write, and the items, index and value
    // expected afterwards. An index of -1 means no button is checked and the value is empty.
    struct Case {
        const char *name;
        QStringList lines;
        const char *write; // nullptr: nothing written
        QStringList items;
        int index;
        QString value;
    } cases[] = {
        {"empty list", {}, nullptr, {}, -1, QString()},
        {"first item selected", {"A=1", "B=2"}, nullptr, {"A", "B"}, 0, "1"},
        {"value selects its line", {"A=1", "B=2"}, "2", {"A", "B"}, 1, "2"},
        {"unknown value selects none", {"A=1", "B=2"}, "9", {"A", "B"}, -1, QString()},
        {"values without case: first line", {"X=a", "Y=A"}, "A", {"X", "Y"}, 0, "a"},
        {"names without case", {"Lo=1", "Up=2"}, "2", {"Lo", "Up"}, 1, "2"},
        {"lines without a name give no item", {"=3", "plain", "C=4"}, nullptr, {"C"}, 0, "4"},
    };
    for (const Case &c : cases) {
        // A new group for each case, so one case's selection cannot leak into the next.
        TkivRadioGroup g;
        g.setQelValueList(c.lines);
        if (c.write)
            g.setQelValue(QString::fromUtf8(c.write));
        EXPECT_EQ(items(g), c.items) << c.name;
        EXPECT_EQ(g.ItemIndex(), c.index) << c.name;
        EXPECT_EQ(g.QelValue(), c.value) << c.name;
        // Exactly the button at the expected index is checked; with index -1 no button is.
        for (int i = 0; i < g.ButtonCount(); ++i)
            EXPECT_EQ(g.Buttons(i)->isChecked(), i == c.index) << c.name << " button " << i;
    }
}

TEST(RadioGroup, ClickingAButtonChangesTheValue)
{
    TkivRadioGroup g;
    g.resize(200, 90);
    g.setQelValueList({QStringLiteral("预交=0"), QStringLiteral("退款=1")});
    g.show();
    int clicks = 0;
    g.OnClick = [&](QObject *) { ++clicks; };
    // Clicks 6 pixels in from the left, halfway down the second button, so a real mouse press
    // reaches it; the value and OnClick must both follow.
    QTest::mouseClick(g.Buttons(1), Qt::LeftButton, Qt::NoModifier, QPoint(6, g.Buttons(1)->height() / 2));
    EXPECT_EQ(g.QelValue(), QStringLiteral("1"));
    EXPECT_EQ(clicks, 1);
}

TEST(RadioGroup, TopLineStaysWithAFrameAndNoBorderDrawsNothing)
{
    TkivRadioGroup g;
    g.resize(120, 60);
    g.setColor(RGBColor(200, 220, 240));
    // The frame is still on here, so turning the top line off is ignored and it reads back true.
    g.setQelTopLine(false);
    EXPECT_TRUE(g.QelTopLine()) << "a frame keeps the top line";

    // Pixels on the top edge and the left edge, below any caption.
    auto edges = [&] {
        const QImage img = g.grab().toImage();
        return std::pair{QColor(img.pixel(60, 0)), QColor(img.pixel(0, 30))};
    };
    const QColor shadowColour = ToQColor(clBtnShadow);
    EXPECT_EQ(edges().first, shadowColour) << "frame";
    EXPECT_EQ(edges().second, shadowColour) << "frame";

    // Without the frame only the top line remains, drawn in the shadow colour across the top; the
    // left edge no longer is.
    g.setQelFrameBorder(false);
    EXPECT_TRUE(g.QelTopLine());
    EXPECT_EQ(edges().first, shadowColour) << "top line";
    EXPECT_NE(edges().second, shadowColour) << "no side without the frame";

    // With the frame already off, the top line can now be switched off, leaving no border in the
    // shadow colour.
    g.setQelTopLine(false);
    EXPECT_FALSE(g.QelTopLine());
    EXPECT_NE(edges().first, shadowColour) << "no border at all";
}

TEST(RadioGroup, ButtonsAreCentredOnlyWithoutACaption)
{
    struct Case {
        const char *name;
        const char *caption;
        bool reading;
        int firstTop; // after the centring
    } cases[] = {
        {"no caption: 20 above, 4 below become 12 and 12", "", false, 12},
        {"a caption keeps the layout", "排序", false, 20},
        {"not while reading", "", true, 20},
    };
    for (const Case &c : cases) {
        TkivRadioGroup g;
        g.setCaption(QString::fromUtf8(c.caption));
        g.setQelValueList({QStringLiteral("A=1"), QStringLiteral("B=2")});
        g.resize(100, 80);
        // Laid out 20 from the top and 4 from the bottom (60 + 16 = 80 - 4).
        g.Buttons(0)->setGeometry(8, 20, 80, 16);
        g.Buttons(1)->setGeometry(8, 60, 80, 16);
        // Inside ReadState the arrange leaves the buttons where they were; the centring shows up
        // only once the reading has finished.
        if (c.reading)
            g.ReadState([&] {
                g.kivArrange();
                EXPECT_EQ(g.Buttons(0)->y(), 20) << c.name;
            });
        else
            g.kivArrange();
        if (c.reading) // the centring after the reading
            EXPECT_EQ(g.Buttons(0)->y(), 12) << c.name;
        else
            EXPECT_EQ(g.Buttons(0)->y(), c.firstTop) << c.name;
        const int first = g.Buttons(0)->y();
        // A second arrange on centred buttons must leave them where they are.
        g.kivArrange();
        EXPECT_EQ(g.Buttons(0)->y(), first) << c.name << ": a second run moves nothing";
    }
}

TEST(RadioGroup, LayoutFollowsSizeColumnsAndOffsets)
{
    TkivRadioGroup g;
    g.setCaption(QStringLiteral("范围"));
    g.setColumns(2);
    g.setQelValueList({QStringLiteral("A=1"), QStringLiteral("B=2"), QStringLiteral("C=3")});
    g.resize(210, 100);
    g.show();
    // Two per column, the second column half the width further.
    EXPECT_EQ(g.Buttons(0)->x(), 8);
    // Three items in two columns put two in the first column, so C opens the second column, level
    // with A.
    EXPECT_EQ(g.Buttons(2)->x(), 8 + 100);
    EXPECT_GT(g.Buttons(1)->y(), g.Buttons(0)->y());
    EXPECT_EQ(g.Buttons(2)->y(), g.Buttons(0)->y());

    // No caption, one column: a resize lays out and centres again.
    g.setCaption(QString());
    g.setColumns(1);
    g.resize(210, 160);
    const int above = g.Buttons(0)->y();
    const int below = 160 - (g.Buttons(2)->y() + g.Buttons(2)->height());
    // The spare height may be odd, so the gaps above and below may differ by one pixel.
    EXPECT_LE(qAbs(above - below), 1);

    const QRect before = g.ClientRect();
    g.setQelDeltaX(7);
    g.setQelDeltaY(9);
    EXPECT_EQ(g.ClientRect().left(), before.left() + 7);
    // The left edge moves by the whole DeltaX of 7, but the expected top moves by only 4 for a
    // DeltaY of 9.
    EXPECT_EQ(g.ClientRect().top(), before.top() + 9 - 5);
}

TEST(RadioGroup, GradientStyleCoversTheGroupLast)
{
    TkivRadioGroup g;
    g.resize(120, 100);
    g.setColor(RGBColor(0, 0, 255));
    g.setQelFrameBorder(false);
    // The gradient colours and direction are set while the style is still plain, so the first grab
    // must show only the flat blue.
    g.QelSkinStyle()->setQelGradientStartColor(RGBColor(255, 255, 255));
    g.QelSkinStyle()->setQelGradientDirection(gdVertical);
    const QImage plain = g.grab().toImage();
    EXPECT_EQ(QColor(plain.pixel(60, 90)), QColor(0, 0, 255));
    g.QelSkinStyle()->setQelDrawingStyle(dsGradient);
    const QImage img = g.grab().toImage();
    // Samples a few pixels in from the top and bottom edges, where the gradient should be near
    // white and near the group's blue.
    const QColor top(img.pixel(60, 3)), bottom(img.pixel(60, 97));
    EXPECT_GT(top.red(), 200) << "white at the top";
    EXPECT_LT(bottom.red(), 40) << "the group's colour at the bottom";
    // In a vertical gradient a row has one colour, so points near the left and right sides of the
    // same row must match.
    EXPECT_EQ(QColor(img.pixel(5, 50)), QColor(img.pixel(115, 50))) << "vertical: rows are even";
}
