#include "core/ui/text_format.h"

#include <QFontMetrics>
#include <QPainter>

int TextFormatToQt(unsigned format)
{
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_VCENTER)
        flags |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM)
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    else if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    return flags;
}

int DrawFormattedText(QPainter &canvas, const QRect &rect, const QString &text, unsigned format)
{
    const QFontMetrics fm(canvas.font());
    QString shown = text;
    const unsigned elide = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
    if (elide && !(format & DT_WORDBREAK) && fm.horizontalAdvance(text) > rect.width()) {
        const Qt::TextElideMode mode =
            (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        shown = fm.elidedText(text, mode, std::max(rect.width(), 0));
    }
    const int flags = TextFormatToQt(format);
    QRect used;
    canvas.drawText(rect, flags, shown, &used);
    return used.height();
}
