/*
 * Keeps a formula element's name=value lines and draws them in one of four fixed layouts, chosen
 * by the Style value. TFormulaData caps its input at QelFormulaTextLimit characters and looks up
 * values. FormulaLayouts builds the layout table once and FindFormulaLayout picks an entry from
 * it. DrawFormulaLayout chooses its drawing by that entry's position in the table.
 * DrawFormulaElement wraps the layout with saved painter state and a screen border, while
 * MeasureFormula runs the same layout on a one-pixel scratch image only to collect the size it
 * reports.
 */
#include "modules/startup/documents/doc_formula.h"

#include "modules/startup/documents/doc_styles.h"
#include "platform/vcl/color.h"

#include <QImage>
#include <QPainter>

void TFormulaData::setText(const QString &text, QChar sep)
{
    // The text is cut before it is split, so separators count toward the limit; a text ending in
    // sep yields a trailing empty line, which text() later drops.
    m_lines = text.left(QelFormulaTextLimit).split(sep);
}

void TFormulaData::setLines(const QStringList &lines)
{
    m_lines.clear();
    qsizetype total = 0;
    for (const QString &l : lines) {
        // Each line counts its length plus one for a separator. The first line that pushes the
        // total past the limit is dropped along with all later ones: lines of 4000 and 100
        // characters total 4001 and then 4102, so only the first is kept.
        total += l.size() + 1;
        if (total > QelFormulaTextLimit)
            break;
        m_lines << l;
    }
}

QString TFormulaData::text() const
{
    QStringList kept;
    for (const QString &l : m_lines)
        if (!l.isEmpty())
            kept << l;
    // The join always uses '|' whatever separator setText was given, and empty lines vanish, so
    // setText(text()) need not restore lines() exactly.
    return kept.join(QLatin1Char('|'));
}

QString TFormulaData::value(const QString &name) const
{
    const QString prefix = name + QLatin1Char('=');
    // The first line whose name matches without case wins: "fontsize=12" answers value("FontSize")
    // with "12"; a missing name gives an empty string.
    for (const QString &l : m_lines)
        if (l.startsWith(prefix, Qt::CaseInsensitive))
            return l.mid(prefix.size());
    return {};
}

void TFormulaData::applyFont(QFont &font, QColor &color) const
{
    const QString size = value(QStringLiteral("FontSize"));
    bool ok = false;
    const int points = size.trimmed().toInt(&ok);
    // Non-numbers and sizes outside 1..200 leave the font's size unchanged.
    if (ok && points > 0 && points <= 200)
        font.setPointSize(points);
    const QString colorName = value(QStringLiteral("FontColor"));
    TColor c;
    // color is overwritten only when TryStringToColor accepts the name.
    if (!colorName.isEmpty() && TryStringToColor(colorName, c))
        color = QelColor(c);
}

QString TFormulaLayout::description() const
{
    QStringList parts{QStringLiteral("style=") + displayName};
    // keys and labels are read at the same index, so a layout needs at least as many labels as
    // keys.
    for (int i = 0; i < keys.size(); ++i)
        parts << QStringLiteral("ID=%1,name=%2").arg(keys.at(i), labels.at(i));
    return parts.join(QLatin1Char('|'));
}

const std::vector<TFormulaLayout> &FormulaLayouts()
{
    // Built on the first call only. The order is load-bearing: DrawFormulaLayout treats index 0
    // and 1 as the fraction drawing (only 0 draws the line), 2 as the crossed diagonals and
    // anything later as the four-corner cross.
    static const std::vector<TFormulaLayout> layouts = [] {
        const QStringList keys{QStringLiteral("LeftStr"), QStringLiteral("TopStr"),
                               QStringLiteral("BottomStr"), QStringLiteral("RightStr")};
        const QStringList labels{QStringLiteral("左侧内容："), QStringLiteral("上部内容："),
                                 QStringLiteral("下部内容："), QStringLiteral("右侧内容：")};
        return std::vector<TFormulaLayout>{
            {QStringLiteral("分数"), QStringLiteral("分数 公式"), keys, labels},
            {QStringLiteral("分数无横线"), QStringLiteral("分数(无横线)"), keys, labels},
            {QStringLiteral("╳形"), QStringLiteral("╳形 公式"), keys, labels},
            {QStringLiteral("┿形"), QStringLiteral("┿形 公式"),
             {QStringLiteral("TopLeftStr"), QStringLiteral("TopRightStr"),
              QStringLiteral("BottomLeftStr"), QStringLiteral("BottomRightStr")},
             {QStringLiteral("左上内容："), QStringLiteral("右上内容："), QStringLiteral("左下内容："),
              QStringLiteral("右下内容：")}}};
    }();
    return layouts;
}

const TFormulaLayout *FindFormulaLayout(const QString &style)
{
    // The pointer refers into the static vector, so it stays valid for the rest of the program.
    for (const TFormulaLayout &l : FormulaLayouts())
        if (l.style.compare(style, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

namespace {

// Rectangles as the drawing rectangle's absolute edges (right and bottom exclusive), as the
// layouts compute with edges rather than sizes.
struct Edges {
    int left, top, right, bottom;
    // QRect's bottom-right corner is inclusive, hence the minus one; equal edges give an empty
    // QRect.
    QRect rect() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
};

Edges measureAt(const QFontMetrics &fm, const QRect &r, const QString &text)
{
    // Only r's top-left corner is used, so the returned edges are absolute; an empty text measures
    // as a zero-size rectangle at that corner.
    const QRect b = fm.boundingRect(QRect(r.left(), r.top(), 0, 0), Qt::TextSingleLine, text);
    return {r.left(), r.top(), r.left() + (text.isEmpty() ? 0 : b.width()),
            r.top() + (text.isEmpty() ? 0 : b.height())};
}

void drawIn(QPainter &p, const Edges &e, int flags, const QString &text)
{
    // Empty texts and collapsed or inverted rectangles, which arise when the area is smaller than
    // the measured texts, draw nothing.
    if (!text.isEmpty() && e.right > e.left && e.bottom > e.top)
        p.drawText(e.rect(), flags | Qt::TextSingleLine, text);
}

}  // namespace

bool DrawFormulaLayout(QPainter &p, const QRect &area, const TFormulaData &data, QSize *want)
{
    const TFormulaLayout *layout = FindFormulaLayout(data.value(QStringLiteral("Style")));
    if (!layout)
        return false;
    const QFontMetrics fm(p.font());
    Edges r{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    auto autoSize = [&](int w, int h) {
        if (want)
            *want = QSize(w, h);
    };
    // Every text is cut to 256 characters before measuring and drawing.
    auto text = [&](int i) { return data.value(layout->keys.at(i)).left(256); };
    // The branch is picked by the layout's position in FormulaLayouts, which holds because
    // FindFormulaLayout returns pointers into that vector.
    const int index = static_cast<int>(layout - &FormulaLayouts().front());
    if (index <= 1) {
        const QString ls = text(0), ts = text(1), bs = text(2), rs = text(3);
        const Edges L = measureAt(fm, r.rect(), ls), B = measureAt(fm, r.rect(), bs),
                    R = measureAt(fm, r.rect(), rs);
        Edges T = measureAt(fm, r.rect(), ts);
        // The top and bottom texts share one column, as wide as the wider of the two.
        T.right = std::max(T.right, B.right);
        // Width adds the three columns plus 2 for gaps; height stacks top and bottom plus 4 for
        // the band the fraction line sits in.
        autoSize(L.right + T.right + R.right + 2, T.bottom + B.bottom + 4);
        const int mid = r.top + (r.bottom - r.top) / 2;
        drawIn(p, {L.left, L.top, L.right, r.bottom}, Qt::AlignLeft | Qt::AlignVCenter, ls);
        // The top text ends 2 pixels above the middle and the bottom text starts 2 below it,
        // leaving the 4-pixel band where the line is drawn at top.bottom + 2.
        const Edges top{L.right + 2, r.top, L.right + 2 + (T.right - T.left), mid - 2};
        drawIn(p, top, Qt::AlignHCenter | Qt::AlignBottom, ts);
        drawIn(p, {top.left, mid + 2, top.right, r.bottom}, Qt::AlignHCenter | Qt::AlignTop, bs);
        drawIn(p, {top.right + 2, r.top, r.right, r.bottom}, Qt::AlignLeft | Qt::AlignVCenter, rs);
        if (index == 0)
            p.drawLine(top.left, top.bottom + 2, top.right, top.bottom + 2);
    } else if (index == 2) {
        const QString ls = text(0), ts = text(1), bs = text(2), rs = text(3);
        const Edges L = measureAt(fm, r.rect(), ls), T = measureAt(fm, r.rect(), ts),
                    B = measureAt(fm, r.rect(), bs), R = measureAt(fm, r.rect(), rs);
        const int s = std::max(L.right, R.right);
        // s is the wider side text. The width is 2*s + 20 unless the top text's right edge passes
        // 2*s + 18, and the bottom text can widen it further: with s = 30 the width is 80 unless
        // the top edge exceeds 78.
        int w = 2 * s + 18 < T.right ? T.right + 2 : 2 * s + 20;
        if (w - 2 < B.right)
            w = B.right + 2;
        autoSize(w, T.bottom + B.bottom + L.bottom + 4);
        const int mid = r.top + (r.bottom - r.top) / 2;
        // The left text is right-aligned so that it ends at s; the right text starts 20 pixels
        // after s, beyond the crossing lines.
        drawIn(p, {r.left, r.top, s, r.bottom}, Qt::AlignRight | Qt::AlignVCenter, ls);
        drawIn(p, {r.left, r.top, r.right, mid}, Qt::AlignHCenter | Qt::AlignTop, ts);
        drawIn(p, {r.left, mid, r.right, r.bottom}, Qt::AlignHCenter | Qt::AlignBottom, bs);
        drawIn(p, {s + 20, r.top, r.right, r.bottom}, Qt::AlignLeft | Qt::AlignVCenter, rs);
        p.drawLine(r.left, r.top, r.right, r.bottom);
        p.drawLine(r.left, r.bottom, r.right, r.top);
    } else {
        const QString tl = text(0), tr = text(1), bl = text(2), br = text(3);
        const Edges TL = measureAt(fm, r.rect(), tl), TR = measureAt(fm, r.rect(), tr),
                    BL = measureAt(fm, r.rect(), bl), BR = measureAt(fm, r.rect(), br);
        // c is the divider's column and rm the wider right-hand text.
        const int c = std::max(TL.right, BL.right);
        const int rm = std::max(TR.right, BR.right);
        // A 6-pixel gap is kept each way, with the cross lines drawn in its middle at c + 3 and
        // TL.bottom + 3.
        autoSize(c + rm + 6, TL.bottom + BL.bottom + 6);
        const int flags = Qt::AlignCenter;
        drawIn(p, {r.left, r.top, c, TL.bottom}, flags, tl);
        drawIn(p, {c + 6, r.top, r.right, TR.bottom}, flags, tr);
        // The bottom row starts below the top-left text only, whatever the top-right text's
        // height.
        drawIn(p, {r.left, TL.bottom + 6, c, r.bottom}, flags, bl);
        drawIn(p, {c + 6, TL.bottom + 6, r.right, r.bottom}, flags, br);
        p.drawLine(r.left, TL.bottom + 3, r.right, TL.bottom + 3);
        p.drawLine(c + 3, r.top, c + 3, r.bottom);
    }
    return true;
}

QFont FormulaBaseFont()
{
    QFont f(QStringLiteral("宋体"));
    // Data values can later replace the size and colour through applyFont.
    f.setPointSize(6);
    return f;
}

void DrawFormulaElement(QPainter &p, const QRect &area, const TFormulaData &data,
                        const QFont &font, const QColor &color, bool printing, QSize *want)
{
    // Saving and restoring keeps the font, pen and brush set here from leaking to the caller.
    p.save();
    p.setFont(font);
    if (!printing) {
        p.setPen(QColor(0, 128, 128));
        p.setBrush(Qt::NoBrush);
        // The border is inset by one pixel so that its right and bottom edges stay inside area.
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
    p.setPen(color);
    // The result is ignored: for an unknown style only the border shows and want is left
    // untouched.
    DrawFormulaLayout(p, area.adjusted(2, 2, -2, -2), data, want);
    p.restore();
}

QSize MeasureFormula(const TFormulaData &data, const QFont &font, QSize current)
{
    // The scratch image only gives the painter font metrics; whatever is drawn on it is discarded.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter p(&scratch);
    p.setFont(font);
    QSize want;
    // The 2-pixel inset mirrors DrawFormulaElement for an element of size current; an unknown
    // style leaves want as a default, invalid QSize.
    if (!DrawFormulaLayout(p, QRect(QPoint(2, 2), current - QSize(4, 4)), data, &want) ||
        !want.isValid())
        return current;
    // Each side of the result is clamped into 1..QelControlMaxFormulaSide.
    return want.boundedTo(QSize(QelControlMaxFormulaSide, QelControlMaxFormulaSide))
        .expandedTo(QSize(1, 1));
}
