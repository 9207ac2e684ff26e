#include "core/ui/markup_font.h"

TMarkupFont MarkupFontOf(const QFont &font, TColor color)
{
    TMarkupFont m;
    m.Color = color;
    m.Size = font.pointSize() > 0 ? font.pointSize() : 9;
    m.Name = font.family();
    m.Bold = font.bold();
    m.Italic = font.italic();
    m.Underline = font.underline();
    m.StrikeOut = font.strikeOut();
    return m;
}

QFont QFontOf(const TMarkupFont &markup, const QFont &base)
{
    QFont f(base);
    if (!markup.Name.isEmpty())
        f.setFamily(markup.Name);
    if (markup.Size > 0)
        f.setPointSize(markup.Size);
    f.setBold(markup.Bold);
    f.setItalic(markup.Italic);
    f.setUnderline(markup.Underline);
    f.setStrikeOut(markup.StrikeOut);
    return f;
}
