#include "platform/vcl/widgets/qt_color.h"

QColor ToQColor(TColor c)
{
    if (c == clNone)
        return QColor(Qt::transparent);
    TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor &c)
{
    if (!c.isValid() || c.alpha() == 0)
        return clNone;
    return RGBColor(c.red(), c.green(), c.blue());
}
