#pragma once
// Colour arithmetic and canvas helpers shared by the skinned controls, grids, edits and chart
// panels. A canvas is a QPainter; the functions that read pixels back (colour replacement,
// greying) need one that paints on a QImage or a QPixmap. Main thread, no state.

#include "platform/vcl/color.h"

#include <QImage>
#include <QRect>

class QPainter;

// The colour (system colours resolved) with dR, dG, dB added, each part kept in 0..255.
TColor OffsetColorRGB(TColor color, int dR, int dG, int dB);
// Lighter for a positive delta, darker for a negative one.
TColor AdjustColorBrightness(TColor color, int delta);
// One line a pixel from `from` towards `to` (exclusive) over the rectangle; nothing for an
// empty one.
void DrawGradient(QPainter &canvas, const QRect &rect, TColor fromColor, bool topToBottom,
                  TColor toColor);
// Every pixel of exactly oldColor inside the clip area becomes newColor.
void ReplaceCanvasColor(QPainter &canvas, TColor oldColor, TColor newColor);
// Greys the clip area; False when the canvas has no pixels to read back.
bool GrayscaleCanvas(QPainter &canvas);
// 0.30 R + 0.59 G + 0.11 B in every colour part, alpha kept.
bool GrayscaleBitmap(QImage &bitmap);
void CanvasDrawLine(QPainter &canvas, int x1, int y1, int x2, int y2);
// The pixels on the rectangle's own edge in one colour: what drawRect of
// rect.adjusted(0, 0, -1, -1) paints with a one-pixel pen, drawn as four fills (the pen's
// stroker costs about a hundred instructions a pixel). Nothing for an empty rectangle.
void FrameRectPixels(QPainter &canvas, const QRect &rect, const QColor &color);
// The bitmap stretched into the rectangle, plain copy without smoothing.
void StretchDrawDIB(QPainter &canvas, const QRect &rect, const QImage &bitmap);
// State 0 unchecked, 1 checked, 2 mixed, drawn by the application style.
void DrawCheckBoxState(QPainter &canvas, const QRect &rect, int state, bool enabled, bool pressed);
