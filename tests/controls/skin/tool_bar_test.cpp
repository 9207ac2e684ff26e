/*
 * Checks that TkivToolBar paints a vertical gradient from the start colour at the top row to the
 * end colour at the bottom row. It also checks that each line, when switched on, paints a shadow
 * row over a window-coloured row at its own edge.
 */
#include "controls/skin/tool_bar.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(ToolBar, GradientAndEngravedLines)
{
    TkivToolBar bar;
    bar.setAutoSize(false);
    bar.resize(100, 30);
    EXPECT_TRUE(bar.ShowCaptions());
    bar.setGradientStartColor(clWhite);
    bar.setGradientEndColor(clBlack);
    QImage img = bar.grab().toImage();
    EXPECT_GT(img.pixelColor(50, 0).red(), 240);
    EXPECT_LT(img.pixelColor(50, 29).red(), 15);
    // Both ends of the middle row match, so the gradient changes only from top to bottom.
    EXPECT_EQ(img.pixelColor(0, 15), img.pixelColor(99, 15));

    const QColor shadow = ToQColor(clBtnShadow), window = ToQColor(clWindow);
    // A flat yellow face means any pixel at rows 0, 1, 28 or 29 that is not yellow comes from a
    // line.
    bar.setGradientStartColor(clYellow);
    bar.setGradientEndColor(clYellow);
    struct Case {
        bool top, bottom;
        QColor rows[4]; // rows 0, 1, 28, 29
    } cases[] = {
        {false, false, {Qt::yellow, Qt::yellow, Qt::yellow, Qt::yellow}},
        {true, false, {shadow, window, Qt::yellow, Qt::yellow}},
        {false, true, {Qt::yellow, Qt::yellow, shadow, window}},
    };
    for (const Case &c : cases) {
        bar.setQelTopLine(c.top);
        bar.setQelBottomLine(c.bottom);
        img = bar.grab().toImage();
        const int rows[] = {0, 1, 28, 29};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(img.pixelColor(40, rows[i]), c.rows[i]) << c.top << c.bottom << rows[i];
    }
}
