#include "core/text/font_markup.h"

#include "core/text/token_text.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

void ApplyFontSettings(const QString &settings, TMarkupFont &font)
{
    if (settings.isEmpty())
        return;
    TStringList items;
    items.setDelimiter(QLatin1Char(','));
    SplitKeepSpaces(settings, items, false);
    QString v = items.Values(QStringLiteral("FontColor"));
    int n = 0;
    if (!v.isEmpty() && TryStrToInt(v, n))
        font.Color = n;
    v = items.Values(QStringLiteral("FontSize"));
    if (!v.isEmpty() && TryStrToInt(v, n))
        font.Size = n;
    v = items.Values(QStringLiteral("FontName"));
    if (!v.isEmpty())
        font.Name = v;
    const std::pair<const char *, bool TMarkupFont::*> styles[] = {
        {"FontBold", &TMarkupFont::Bold},
        {"FontItalic", &TMarkupFont::Italic},
        {"FontUnderline", &TMarkupFont::Underline},
        {"FontStrikeOut", &TMarkupFont::StrikeOut},
    };
    for (const auto &[key, member] : styles) {
        v = items.Values(QLatin1String(key));
        if (!v.isEmpty())
            font.*member = v == QLatin1String("1");
    }
}

void ParseFontMarkup(const QString &text, QString &before, QString &marked, QString &after,
                     TMarkupFont &font)
{
    const QString mark = QStringLiteral("$$");
    before.clear();
    marked = text;
    after.clear();
    QString rest = TextAfterToken(mark, text);
    if (rest.isEmpty())
        return;
    before = TextBeforeToken(mark, text);
    const QString settings = TextBeforeToken(QStringLiteral("$"), rest);
    rest = TextAfterToken(QStringLiteral("$"), rest);
    ApplyFontSettings(settings, font);
    marked = TextBeforeToken(mark, rest);
    after = TextAfterToken(mark, rest);
}
