#pragma once
// Pictures sent to the server's file store: encoded by the remote name's extension
// (".bmp", ".jpg", ".gif", ".png"), optionally scaled to fit a square. These need the
// GUI image classes, so they live beside the widgets rather than in the client itself.

#include <QByteArray>
#include <QImage>
#include <QString>

class TkivTCPClient;

// Lower-case extension with its dot ("" when the name has none).
QString LowerFileExt(const QString &fileName);
// Empties the stream and writes the picture in the format of ext; false for any other.
bool SaveBitmapToStream(const QImage &bitmap, QByteArray &stream, const QString &ext);
// The same into a file (its folder is made first), by the file's extension.
bool SaveBitmapAs(const QImage &bitmap, const QString &fileName);
// Loads a ".bmp", ".jpg", ".png" or ".gif" file. A picture larger than maximum in
// either direction becomes a maximum x maximum white square with the picture fitted
// and centred; a smaller one is kept as it is.
bool LoadPictureScaled(const QString &fileName, QImage &bitmap, int maximum);
// Draws the picture fitted and centred into a size x size white square.
QImage FitIntoSquare(const QImage &picture, int size);

// Uploads the local picture scaled to at most 512 pixels, encoded for RFileName's
// extension, keeping a copy of a same-named server file.
bool PutImage(TkivTCPClient &client, const QString &LFileName, const QString &RFileName);
// With ImageSize below 1 the picture keeps its size; otherwise it is fitted into an
// ImageSize square. Encoded and uploaded as PutImage does.
bool PutThumbImage(TkivTCPClient &client, const QString &LFileName, const QString &RFileName,
                   int ImageSize);
