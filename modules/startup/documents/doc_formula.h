#pragma once
// Formula elements of documents: their data (name=value lines, as text joined with "|") and
// the four layouts that draw them (a fraction with and without its line, an X-shaped and a
// plus-shaped arrangement of four short texts). The live formula control and the inline
// rendition of a formula item both draw through DrawFormulaLayout.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>

class QPainter;

// Formula texts come from documents: longer texts are cut, so that a stored item cannot make
// the layouts measure megabytes.
constexpr int QelFormulaTextLimit = 4096;
constexpr int QelControlMaxFormulaSide = 10000;

class TFormulaData
{
public:
    // Splits at sep keeping blank and empty parts.
    void setText(const QString &text, QChar sep = QLatin1Char('|'));
    void setLines(const QStringList &lines);
    // Lines joined with "|", empty lines left out.
    QString text() const;
    QString value(const QString &name) const;
    const QStringList &lines() const { return m_lines; }
    // The font the data asks for: FontSize when it is a number, FontColor when it is a
    // colour name ("clRed" or "$" and eight hexadecimal digits); otherwise base stays.
    void applyFont(QFont &font, QColor &color) const;

private:
    QStringList m_lines;
};

struct TFormulaLayout {
    QString style;        // "分数", "分数无横线", "╳形", "┿形"
    QString displayName;
    QStringList keys;     // the four texts' names
    QStringList labels;
    // "style=" + display name + "|ID=key,name=label|..." (read by the formula editor)
    QString description() const;
};

// The four layouts in their registration order.
const std::vector<TFormulaLayout> &FormulaLayouts();
// The layout of a style name (compared without case), or null.
const TFormulaLayout *FindFormulaLayout(const QString &style);

// Draws the layout of the data's style into the drawing rectangle r with the painter's font
// and pen. Answers false (drawing nothing) for an unknown style. want gets the control size
// the layout measures (the auto size).
bool DrawFormulaLayout(QPainter &painter, const QRect &r, const TFormulaData &data, QSize *want);
// The whole element as it shows in a document: background, teal border unless printing, the
// layout in the area shrunk by 2 pixels.
void DrawFormulaElement(QPainter &painter, const QRect &area, const TFormulaData &data,
                        const QFont &font, const QColor &color, bool printing, QSize *want);
// The size an auto-sized element of the data takes with the font (current for an unknown
// style).
QSize MeasureFormula(const TFormulaData &data, const QFont &font, QSize current);
// The font of formula elements before their data sets size or colour.
QFont FormulaBaseFont();
