#pragma once
// TDocControlHandler: lays out and draws control items (check box, radio button, formula,
// picture, push button) inside a QTextDocument. The item's format carries everything: name
// (kind letter + name), tag (value), size, background colour and, for pictures, the name of
// the image resource. The live controls of the editor sit on top of this rendition; printing
// and page pictures draw through it.

#include "platform/vcl/color.h"

#include <QImage>
#include <QObject>
#include <QTextObjectInterface>
#include <functional>

class TDocControlHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    // Places a picture into a rectangle in a mode (0 fit, 1 stretch, 2 centre, 3 left,
    // 4 right) with a colour drawn transparent; unset, pictures are fitted keeping their
    // aspect ratio and drawn whole. The editor sets the framework's picture drawing.
    using TPictureDrawer = std::function<bool(const QImage &picture, QPainter &painter,
                                              const QRect &rect, int mode, TColor keyColor)>;
    TPictureDrawer drawPicture;
    // While set, the editing marks (the formula's frame, the picture's border) are not drawn.
    bool printing = false;

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument,
                         const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                    int posInDocument, const QTextFormat &format) override;
};
