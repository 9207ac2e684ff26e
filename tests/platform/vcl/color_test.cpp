/*
 * Tests conversion between TColor, QColor and text: the channel order, named constants,
 * hexadecimal texts, and the fallback for an unknown name.
 */
#include "platform/vcl/color.h"
#include "platform/vcl/widgets/qt_color.h"

#include <gtest/gtest.h>

TEST(Color, BlueGreenRedOrderAndTexts)
{
    // The low byte is red, so 0xD9D9FF is red FF, green D9 and blue D9.
    TColor lightRed = 0xD9D9FF;
    EXPECT_EQ(ToQColor(lightRed), QColor(0xFF, 0xD9, 0xD9));
    EXPECT_EQ(FromQColor(QColor(0xFF, 0, 0)), clRed);
    EXPECT_EQ(ColorToString(clRed), "clRed");
    EXPECT_EQ(ColorToString(lightRed), "$00D9D9FF");
    EXPECT_EQ(StringToColor("$00D9D9FF"), lightRed);
    EXPECT_EQ(StringToColor("clbtnface"), clBtnFace);
    EXPECT_EQ(StringToColor("nonsense", clWhite), clWhite);
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
}
