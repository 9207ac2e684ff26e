#pragma once
// Pictures of documents as bytes: the Windows bitmap file image that picture controls are
// stored as, and the bounded reading of picture bytes from documents (outside input).
//
// Budget (doc_limits.h): the size a picture's header states is checked against
// QelMaxPictureSide, QelMaxPicturePixels and the pixels left of the load's QelMaxLoadPixels
// before it is decoded, so one load decodes at most 64 M pixels (256 MB), in time linear in
// them.

#include "modules/startup/documents/doc_limits.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// A 24-bit bottom-up bitmap file: 14-byte file header, 40-byte info header (no resolution,
// no palette), rows of blue, green, red padded to 4 bytes. Empty for a null image.
QByteArray BitmapFileImage(const QImage &image);

// Reads a picture of the given format ("BMP", "PNG") after checking the size its header
// states against the caps and against budget (pixels still allowed in this load), which it
// lowers. False with the reason when the bytes are no such picture or too large.
bool ReadDocPicture(const QByteArray &bytes, const char *format, qint64 &budget, QImage &out,
                    QString *why = nullptr);
