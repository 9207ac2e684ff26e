#pragma once
// Pixel filters, the scan-line flood fill and the rotation of the picture editor. Every
// function changes the picture in place and leaves it in QImage::Format_RGB888 (24 bits,
// one byte per channel), except where a comment says it may leave the picture alone.
// Colours are TColor values (0x00BBGGRR); system colours are resolved first.

#include "platform/vcl/color.h"

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <functional>

// Answers a uniformly drawn integer in 0..n-1.
using TRandomSource = std::function<int(int n)>;
// A repeatable source for tests and replays.
TRandomSource SeededRandomSource(std::uint32_t seed);

// Paints the 4-connected region of the seed pixel's colour with the fill colour. Outside the
// picture, or when the seed already has the fill colour, the picture is left as it was.
void BitmapFloodFill(QImage &bitmap, QPoint point, TColor fillColor);
// Kind 0 keeps red only, 1 green only, 2 blue only, 3 clears red, 4 green, 5 blue; any other
// kind changes no pixel.
void BitmapChannel(QImage &bitmap, int kind);
// Each channel scaled by the same channel of the tint (c * k / 255).
void BitmapHighlight(QImage &bitmap, TColor tint);
void BitmapInvert(QImage &bitmap);
// Each inner pixel replaced by a random one of its 3x3 neighbourhood. Without a source the
// generator is seeded from the clock once per call.
void BitmapScatter(QImage &bitmap, const TRandomSource &random = {});
void BitmapGrayRelief(QImage &bitmap);
void BitmapColorRelief(QImage &bitmap);
void BitmapFilterMidValue(QImage &bitmap);
// The brightest pixels become black; an all-black picture stays black.
void BitmapIncPseudoColor(QImage &bitmap);
// A picture of a single grey level is left with its pixels unchanged.
void BitmapGrayStretch(QImage &bitmap);
// Luminance 0 gives 0.
void BitmapGrayNonlinear(QImage &bitmap);
// The disabled look of buttons and pictures: a grey level from the luminance; pure white
// pixels stay white unless changeWhite is set.
void BitmapGrayLinear(QImage &bitmap, bool changeWhite);
void BitmapSmooth(QImage &bitmap);
void BitmapSharpen(QImage &bitmap);
// Turns the picture clockwise by the angle in degrees into a square of the larger side.
// Pixels no source pixel reaches are black.
void BitmapRotate(QImage &bitmap, double angle);
