#pragma once
// Placing pictures into rectangles of a canvas (a QPainter). Pictures decode through Qt's
// image readers; ".dcm" files through the DICOM picture. Every function answers False when
// the picture cannot be loaded or decoded and then draws nothing; none raises. Main thread.
//
// Placement modes: 0 fit keeping the aspect ratio, 1 stretch, 2 centre, 3 left, 4 right,
// 5 tile, 6 cover; any other mode stretches over the whole rectangle. The transparent colour
// is a TColor whose pixels are not drawn; clNone draws every pixel.

#include "platform/vcl/color.h"

#include <QImage>
#include <QRect>
#include <QString>

class QIODevice;
class QPainter;

// Fits a w by h picture into the rectangle, whole and centred, or, with cover, covering it
// (the result may reach beyond). Sizes round halves to even. Nothing for w * h <= 0.
void FitRectKeepAspect(int w, int h, QRect &rect, bool cover);
// Where a w by h picture goes in the rectangle for the mode (see above).
QRect PictureTarget(int w, int h, const QRect &rect, int mode);
// The picture at its own size, on white where it is transparent.
bool LoadPictureToBitmap(const QString &fileName, QImage &bitmap);
// Files other than ".dcm" are never tiled: mode 5 stretches them over the rectangle.
bool DrawPictureFile(const QString &fileName, QPainter &canvas, const QRect &rect, int mode,
                     TColor transparentColor);
bool DrawBitmapPicture(const QImage &bitmap, QPainter &canvas, const QRect &rect, int mode,
                       TColor transparentColor);
// An already decoded picture, as DrawPictureStream (tile) or DrawPictureFile (no tile) place
// it; False for a null picture.
bool DrawDecodedPicture(const QImage &picture, QPainter &canvas, const QRect &rect, int mode,
                        TColor transparentColor, bool tile);
// Reads the picture from the start of the stream.
bool DrawPictureStream(QIODevice &stream, QPainter &canvas, const QRect &rect, int mode,
                       TColor transparentColor);
// Fitted (or covering) bitmap; when not enabled the caller's bitmap itself is greyed first.
// The transparent colour always applies here, clNone keying white.
void DrawBitmapFitted(QImage &bitmap, QPainter &canvas, const QRect &rect, bool cover, bool enabled,
                      TColor transparentColor);
