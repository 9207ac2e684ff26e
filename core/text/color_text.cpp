#include "core/text/color_text.h"

namespace
{

bool isSystemColor(TColor c)
{
    return (static_cast<quint32>(c) & 0xFF000000u) != 0;
}

} // namespace

TColor StrToColorDef(const QString &text, TColor def)
{
    TColor result = def;
    if (text.startsWith(QLatin1String("cl"), Qt::CaseInsensitive) &&
        !TryStringToColor(text, result))
        return def;
    if (text.size() <= 6)
        return result;
    QString hex;
    if (text.startsWith(QLatin1Char('$')))
        hex = text.toUpper();
    else if (text.startsWith(QLatin1Char('#')))
        hex = QLatin1Char('$') + text.mid(5, 2) + text.mid(3, 2) + text.mid(1, 2);
    else
        return result;
    TColor parsed = 0;
    if (!TryStringToColor(hex, parsed))
        return def;
    return parsed;
}

QString ColorToStrEx(TColor color, bool html)
{
    if (!html || isSystemColor(color))
        return ColorToString(color);
    const QString hex = QStringLiteral("%1")
                            .arg(static_cast<quint32>(color) & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
                            .toUpper();
    // hex is BBGGRR.
    return QLatin1Char('#') + hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2);
}
