#pragma once
// Text-format flags in the Windows text-drawing values (handlers pass and combine them) and
// drawing a text with them on any painter. Left and top are the zero values.

#include <QRect>
#include <QString>

class QPainter;

constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_EXPANDTABS = 0x40;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;
constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;
constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;

// The Qt alignment and wrapping flags for a format (ellipses excepted).
int TextFormatToQt(unsigned format);
// Draws the text into the rectangle with the painter's font and pen. DT_END_ELLIPSIS and
// DT_WORD_ELLIPSIS elide at the end, DT_PATH_ELLIPSIS in the middle; vertical alignment
// applies to single lines as to wrapped text. Answers the height the text took.
int DrawFormattedText(QPainter &canvas, const QRect &rect, const QString &text, unsigned format);
