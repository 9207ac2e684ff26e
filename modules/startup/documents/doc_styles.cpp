#include "modules/startup/documents/doc_styles.h"

#include <QColor>

QColor QelColor(TColor c)
{
    if (c == clNone)
        return QColor();
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QTextCharFormat TTextStyle::charFormat() const
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{fontName});
    f.setFontPointSize(size > 0 ? size : 1);
    f.setFontWeight((fontStyle & fsBold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(fontStyle & fsItalic);
    f.setFontUnderline(fontStyle & fsUnderline);
    f.setFontStrikeOut(fontStyle & fsStrikeOut);
    f.setForeground(QelColor(color));
    if (backColor != clNone)
        f.setBackground(QelColor(backColor));
    return f;
}

TTextStyle MarkerTextStyle(int size)
{
    TTextStyle s;
    s.fontName = QStringLiteral("宋体");
    s.size = size;
    s.color = QelMarkerColor;
    s.backColor = clNone;
    s.fontStyle = 0;
    s.hidden = true;
    s.protection = tpDeleteProtect | tpConcateProtect;
    return s;
}

QTextBlockFormat TParaStyle::blockFormat() const
{
    QTextBlockFormat f;
    switch (align) {
    case TParaAlign::Left: f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case TParaAlign::Right: f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case TParaAlign::Center: f.setAlignment(Qt::AlignHCenter); break;
    case TParaAlign::Justify: f.setAlignment(Qt::AlignJustify); break;
    }
    if (lineSpacing != 100)
        f.setLineHeight(lineSpacing, QTextBlockFormat::ProportionalHeight);
    f.setTextIndent(firstIndent);
    f.setLeftMargin(leftIndent);
    f.setRightMargin(rightIndent);
    f.setTopMargin(spaceBefore);
    f.setBottomMargin(spaceAfter);
    return f;
}

size_t qHash(const TTextStyle &s, size_t seed) noexcept
{
    return qHashMulti(seed, s.fontName, s.size, s.color, s.backColor, s.fontStyle, s.hidden,
                      s.protection, s.unicode, s.charset);
}

size_t qHash(const TParaStyle &s, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(s.align), s.lineSpacing, s.firstIndent, s.leftIndent,
                      s.rightIndent, s.spaceBefore, s.spaceAfter);
}

QString FontKey(const TTextStyle &s)
{
    return s.fontName + QLatin1Char('/') + QString::number(s.size) + QLatin1Char('/') +
           QString::number(s.fontStyle & (fsBold | fsItalic));
}
