#pragma once
// The widget side of the font markup of grid and tree texts: a TMarkupFont to and from the
// QFont a control paints with.

#include "core/text/font_markup.h"

#include <QFont>

// The font's name, point size (9 when it has none) and styles with the given colour.
TMarkupFont MarkupFontOf(const QFont &font, TColor color);
// base with the markup's styles, and its name and size when they are set.
QFont QFontOf(const TMarkupFont &markup, const QFont &base);
