#pragma once
// The inline font markup of grid and tree texts: one marked segment per text,
// "before$$FontColor=255,FontBold=1$marked$$after". Headless: the font is described
// by value and the widget side turns it into a QFont and a pen colour.

#include "platform/vcl/color.h"

#include <QString>

struct TMarkupFont {
    TColor Color = clWindowText;
    int Size = 9; // points
    QString Name;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const TMarkupFont &) const = default;
};

// Applies a settings block ("FontColor=255,FontBold=1": FontColor as a decimal TColor,
// FontSize, FontName, and FontBold, FontItalic, FontUnderline, FontStrikeOut on for "1", off
// otherwise; names ignore case) to font. Empty or unreadable values leave the font as it was.
void ApplyFontSettings(const QString &settings, TMarkupFont &font);

// Splits text into before, marked and after, and applies the settings block to font
// (FontColor as a decimal TColor, FontSize, FontName, and FontBold, FontItalic,
// FontUnderline, FontStrikeOut on for "1", off otherwise). Settings with an empty or
// unreadable value leave the font as it was. Without a "$$" followed by text, the
// whole text is the marked text and the font is unchanged.
void ParseFontMarkup(const QString &text, QString &before, QString &marked, QString &after,
                     TMarkupFont &font);
