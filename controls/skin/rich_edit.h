#pragma once
// TkivRichEdit: the rich edit that shows formatted messages, logs and record summaries. Text
// is appended with inline font markup ("plain$$FontColor=255,FontBold=1$marked$$plain") or as
// name/value pairs in two fonts; a name=value side list keeps values for callers to read back.
// getRTFText and setRTFText exchange the document as HTML: nothing in the system reads or
// writes Rich Text Format through them, and Qt has no RTF reader.

#include "core/text/font_markup.h"
#include "platform/vcl/string_list.h"

#include <QTextEdit>

class TkivRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TkivRichEdit(QWidget *parent = nullptr);

    // The control's font as a markup font (the widget font and the text colour).
    TMarkupFont Font() const;
    void setFont(const TMarkupFont &font);
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor c) { m_fontColor = c; }

    bool QelHideCaret() const { return m_hideCaret; }
    void setQelHideCaret(bool on) { m_hideCaret = on; }
    const TMarkupFont &qelNFont() const { return m_nameFont; }
    void setqelNFont(const TMarkupFont &font) { m_nameFont = font; }
    QString qelDivide() const { return m_divide; }
    void setqelDivide(const QString &s) { m_divide = s; }
    const TStringList &qelValueList() const { return m_values; }
    int qelHideCount() const { return m_hideCount; }
    void setqelHideCount(int n) { m_hideCount = n; }

    // Appends text with its markup read; clears first when isClear.
    void QelControlText(const QString &sText, bool isClear);
    // Appends the name in qelNFont's colour, style and size, then value + divide in the
    // control's.
    void addValue(const QString &sName, const QString &sValue, const QString &sDivide);
    // Sets (an empty value removes) a name of the side list; clears the list first when isClear.
    void setValue(const QString &sName, const QString &sValue, bool isClear);
    // The side list's value (names ignore case), or def when there is none.
    QString getValue(const QString &sName, const QString &def) const;
    // Clears the text and the side list.
    void QelClear();
    // Selects the line holding the caret and answers its text; unless isSelect the previous
    // selection comes back.
    QString getRichEditLineText(bool isSelect);
    QString getRTFText() const;
    void setRTFText(const QString &sRtf);

    // Appends a piece at the end in the font; withName also sets the family.
    void AppendPiece(const QString &text, const TMarkupFont &font, bool withName = true);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_hideCaret = false;
    TMarkupFont m_nameFont;
    TColor m_fontColor = clWindowText;
    QString m_divide = QStringLiteral("\r");
    TStringList m_values;
    int m_hideCount = 0;
};
