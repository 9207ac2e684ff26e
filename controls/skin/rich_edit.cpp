#include "controls/skin/rich_edit.h"

#include "controls/grids/edits/edit_shared.h"
#include "core/text/token_text.h"
#include "core/ui/markup_font.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

TkivRichEdit::TkivRichEdit(QWidget *parent) : QTextEdit(parent)
{
    m_nameFont.Color = clBlue;
    m_nameFont.Size = 10;
    m_values.setCaseSensitive(false);
}

TMarkupFont TkivRichEdit::Font() const { return MarkupFontOf(font(), m_fontColor); }

void TkivRichEdit::setFont(const TMarkupFont &m)
{
    QTextEdit::setFont(QFontOf(m, font()));
    m_fontColor = m.Color;
}

void TkivRichEdit::AppendPiece(const QString &text, const TMarkupFont &font, bool withName)
{
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(ToQColor(font.Color));
    if (font.Size > 0)
        f.setFontPointSize(font.Size);
    f.setFontWeight(font.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.Italic);
    f.setFontUnderline(font.Underline);
    f.setFontStrikeOut(font.StrikeOut);
    if (withName && !font.Name.isEmpty())
        f.setFontFamilies({font.Name});
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    c.insertText(s, f);
    setTextCursor(c);
}

void TkivRichEdit::QelControlText(const QString &sText, bool isClear)
{
    if (isClear)
        clear();
    const QString mark = QStringLiteral("$$");
    const QString dollar = QStringLiteral("$");
    const TMarkupFont base = Font();
    QString rest = sText;
    QString plain;
    do {
        TMarkupFont piece = base;
        plain = TextBeforeToken(mark, rest);
        rest = TextAfterToken(mark, rest);
        if (plain.isEmpty())
            break;
        AppendPiece(plain, base);
        const QString settings = TextBeforeToken(dollar, rest);
        rest = TextAfterToken(dollar, rest);
        ApplyFontSettings(settings, piece);
        const QString marked = TextBeforeToken(mark, rest);
        if (!marked.isEmpty())
            AppendPiece(marked, piece);
        rest = TextAfterToken(mark, rest);
    } while (!plain.isEmpty() && !rest.isEmpty());
    if (!rest.isEmpty())
        AppendPiece(rest, base);
}

void TkivRichEdit::addValue(const QString &sName, const QString &sValue, const QString &sDivide)
{
    AppendPiece(sName, m_nameFont, false);
    AppendPiece(sValue + sDivide, Font(), false);
}

void TkivRichEdit::setValue(const QString &sName, const QString &sValue, bool isClear)
{
    if (isClear)
        m_values.Clear();
    m_values.setValues(sName, sValue);
}

QString TkivRichEdit::getValue(const QString &sName, const QString &def) const
{
    const QString v = m_values.Values(sName);
    return v.isEmpty() ? def : v;
}

void TkivRichEdit::QelClear()
{
    clear();
    m_values.Clear();
}

QString TkivRichEdit::getRichEditLineText(bool isSelect)
{
    const QTextCursor old = textCursor();
    QTextCursor c = old;
    c.clearSelection();
    c.movePosition(QTextCursor::StartOfLine);
    c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    // Without a layout yet (never shown) the line is the paragraph.
    if (!c.hasSelection() && !c.block().text().isEmpty()) {
        c.movePosition(QTextCursor::StartOfBlock);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    setTextCursor(c);
    QString text = c.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (!isSelect)
        setTextCursor(old);
    return text;
}

QString TkivRichEdit::getRTFText() const { return toHtml(); }

void TkivRichEdit::setRTFText(const QString &sRtf)
{
    setHtml(sRtf);
}

void TkivRichEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    if (m_hideCaret)
        SelectNextDlgControl(this, false);
}

void TkivRichEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    viewport()->update();
}
