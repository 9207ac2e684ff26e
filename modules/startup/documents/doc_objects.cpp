/*
 * Draws control items embedded in a QTextDocument using only the properties stored in each item's
 * text format. intrinsicSize reports the layout size from the width and height properties, and
 * drawObject paints the item into the rectangle the layout gives it. The object name selects the
 * kind, and the tag carries its value: checked state, formula text or button caption. Pictures are
 * fetched from the document's image resources and use drawPicture when it is set. The printing
 * flag hides the picture border and is passed on to formula drawing.
 */
#include "modules/startup/documents/doc_objects.h"

#include "modules/startup/documents/doc_formula.h"
#include "modules/startup/documents/doc_model.h"

#include <QPainter>
#include <QTextDocument>
#include <QUrl>

QSizeF TDocControlHandler::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    // An absent width or height property reads as 0, so the item lays out empty and drawObject
    // then draws nothing.
    return QSizeF(format.intProperty(qeldoc::ObjectWidth), format.intProperty(qeldoc::ObjectHeight));
}

void TDocControlHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                                    int, const QTextFormat &format)
{
    const QString name = format.stringProperty(qeldoc::ObjectName);
    const TControlKind kind = ControlKindOf(name);
    // Returns before save(), so no restore is owed.
    if (kind == TControlKind::Unknown || rect.isEmpty())
        return;
    painter->save();
    // Without a colour property the background is clWindow, and clNone leaves it unpainted.
    const TColor back = format.hasProperty(qeldoc::ObjectColor)
                            ? static_cast<TColor>(format.intProperty(qeldoc::ObjectColor))
                            : clWindow;
    if (back != clNone)
        painter->fillRect(rect, QelColor(back));
    // Only the tag "1" counts as checked; an empty or other tag draws unchecked.
    const bool checked = format.stringProperty(qeldoc::Tag) == QLatin1String("1");
    // The one-pixel inset keeps the one-pixel outline inside rect.
    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    painter->setPen(QPen(Qt::black, 1));
    switch (kind) {
    case TControlKind::CheckBox:
        painter->drawRect(inner);
        if (checked) {
            // For a 20x20 inner box at the origin, the check mark runs a=(4,10), b=(9,16),
            // c=(17,4).
            const QPointF a(inner.left() + inner.width() * 0.2, inner.center().y());
            const QPointF b(inner.left() + inner.width() * 0.45, inner.bottom() - inner.height() * 0.2);
            const QPointF c(inner.right() - inner.width() * 0.15, inner.top() + inner.height() * 0.2);
            painter->setPen(QPen(Qt::black, 2));
            painter->drawPolyline(QVector<QPointF>{a, b, c});
        }
        break;
    case TControlKind::Radio:
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawEllipse(inner);
        if (checked) {
            painter->setBrush(Qt::black);
            // A 20x12 inner box gives r=3, a dot 6 pixels across.
            const qreal r = std::min(inner.width(), inner.height()) / 4;
            painter->drawEllipse(inner.center(), r, r);
        }
        break;
    case TControlKind::Picture: {
        // On white, in the control's mode and transparent colour; the border while editing.
        painter->fillRect(rect, Qt::white);
        const TPictureLook look = TQelDocument::pictureLookOf(format);
        const QString res = format.stringProperty(qeldoc::ObjectImage);
        const QImage image = res.isEmpty()
                                 ? QImage()
                                 : doc->resource(QTextDocument::ImageResource, QUrl(res))
                                       .value<QImage>();
        if (!image.isNull()) {
            painter->save();
            // Clipping keeps an image larger than rect, such as one drawn at natural size, off the
            // neighbouring text.
            painter->setClipRect(rect, Qt::IntersectClip);
            if (look.autoSize) {
                painter->drawImage(rect.topLeft(), image);
            } else if (drawPicture) {
                drawPicture(image, *painter, rect.toRect(), look.scale, look.keyColor);
            } else {
                // The image is fitted and centred; a 200x100 image in a 50x50 rect becomes 50x25
                // at a vertical offset of 12.5.
                const QSizeF s = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                painter->drawImage(QRectF(rect.center().x() - s.width() / 2,
                                          rect.center().y() - s.height() / 2, s.width(),
                                          s.height()),
                                   image);
            }
            painter->restore();
        }
        if (look.border && !printing) {
            painter->setPen(QPen(QColor(0, 128, 128), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(inner);
        }
        break;
    }
    case TControlKind::Formula: {
        TFormulaData data;
        data.setText(format.stringProperty(qeldoc::Tag));
        QFont font = FormulaBaseFont();
        QColor color = Qt::black;
        data.applyFont(font, color);
        DrawFormulaElement(*painter, rect.toRect(), data, font, color, printing, nullptr);
        break;
    }
    case TControlKind::Button:
        painter->fillRect(rect, QColor(240, 240, 240));
        painter->drawRect(inner);
        painter->drawText(rect, Qt::AlignCenter, format.stringProperty(qeldoc::Tag));
        break;
    case TControlKind::Unknown: break;
    }
    // This pairs with the save() above and undoes the pen, brush and antialiasing changes for the
    // document's later painting.
    painter->restore();
}
