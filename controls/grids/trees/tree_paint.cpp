// The painting side of TkivTreeView: state pictures, node rows (pictures and captions, with
// font markup when QelNodeMoreColor is on), the tree's own lines and +/- boxes, and the
// background picture anchored bottom-right.
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skin_data.h"
#include "core/transport/widgets/picture_loader.h"
#include "core/ui/canvas_draw.h"
#include "core/ui/markup_font.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace
{

// Side in pixels of each state picture and of the state rect that ItemParts reserves. Widths also
// add 2 pixels after it, so a check box takes 16 pixels of a row, for example in sizeHint.
constexpr int kStateSize = 14;
// Side of the +/- box picture. Its frame is drawn from 1 to kBoxSize-3, and the sign strokes run
// from 3 to 7, crossing at 5, which is the middle of an 11-pixel box.
constexpr int kBoxSize = 11;
// Single colour used for the whole markup text of the selected row, where markup colours are
// ignored.
constexpr TColor kSelectedMarkupColor = 0x00FFFFF2;

// Passes the TColor through ColorToRGB before converting it, so system colours such as clGrayText
// in drawBranches work here as well as plain RGB values.
QColor Rgb(TColor c)
{
    return ToQColor(ColorToRGB(c));
}

// Measures (painter null) or draws text with markup from rect's left edge, one segment after
// the other on a single line; answers the x where the text ends. keepFont draws every
// segment in the entry font and colour.
int MarkupText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
               const QColor &color, bool keepFont)
{
    // The pen position starts at the rect's left edge. The measuring call passes QRect(), whose
    // left is 0, so the returned x is then the text's full width.
    int x = rect.left();
    // Draws or measures one segment in its own font and advances x by that font's advance width.
    // The draw rect is one pixel wider and TextDontClip is set, so overhanging glyphs are not cut.
    // Empty segments add nothing.
    auto part = [&](const QString &s, const QFont &f, const QColor &c) {
        if (s.isEmpty())
            return;
        const int w = QFontMetrics(f).horizontalAdvance(s);
        if (painter) {
            painter->setFont(f);
            painter->setPen(c);
            painter->drawText(
                QRect(x, rect.top(), w + 1, rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, s);
        }
        x += w;
    };
    // Each round, ParseFontMarkup splits the remaining text into plain text, one marked segment
    // and the rest. mf carries the font and colour of the marked segment.
    QString rest = text;
    while (!rest.isEmpty()) {
        QString before, marked, after;
        // mf starts from the entry font and colour every round, so one segment's markup never
        // carries over to the next.
        TMarkupFont mf = MarkupFontOf(font, FromQColor(color));
        ParseFontMarkup(rest, before, marked, after, mf);
        part(before, font, color);
        if (keepFont)
            part(marked, font, color);
        else
            part(marked, QFontOf(mf, font), Rgb(mf.Color));
        // If a parse leaves at least as much text as it got, nothing was consumed. The loop ends
        // here instead of running forever.
        if (after.size() >= rest.size())
            break;
        rest = after;
    }
    // The returned value is the right end of the text, not its width, unless rect.left() is 0.
    return x;
}

} // namespace

// Item delegate that paints each row from the parts TkivTreeView::ItemParts lays out (state
// picture, image and caption) and reports row sizes. InstallDelegate sets it on the tree.
class TkivTreeDelegate : public QStyledItemDelegate
{
public:
    explicit TkivTreeDelegate(TkivTreeView *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Rows without a node (an invalid index) paint nothing.
        const TTreeNode *node = m_tree->TreeModel()->nodeOf(index);
        if (!node)
            return;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const TkivTreeView::TItemParts parts = m_tree->ItemParts(node);
        // The state rect is empty unless check boxes are on and the node's state index is not
        // negative, so such nodes get no box.
        if (!parts.stateRect.isEmpty()) {
            // A disabled node's box is drawn directly rather than from the state list. It uses the
            // same index mapping as BuildStateImages (2 to 1, 3 to 2, anything else to 0), but the
            // third argument is false instead of true.
            if (node->Data() && !node->Data()->FEnabled) {
                const int s = node->StateIndex();
                DrawCheckBoxState(*painter, parts.stateRect,
                                  s == 2   ? 1
                                  : s == 3 ? 2
                                           : 0,
                                  false, false);
            } else {
                // Enabled nodes draw the prebuilt picture whose list position equals the state
                // index (0 to 3).
                m_tree->StateImages().Draw(*painter, parts.stateRect.left(), parts.stateRect.top(),
                                           node->StateIndex());
            }
        }
        // Selected rows show SelectedIndex when it is not negative; otherwise ImageIndex is shown.
        if (!parts.imageRect.isEmpty())
            m_tree->Images()->Draw(*painter, parts.imageRect.left(), parts.imageRect.top(),
                                   selected && node->SelectedIndex() >= 0 ? node->SelectedIndex()
                                                                          : node->ImageIndex());
        const QRect cap = parts.captionRect;
        const QPalette &pal = m_tree->palette();
        // Only the caption is filled, not the whole row, so the highlight covers the text and not
        // the state picture or image.
        painter->fillRect(cap, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        // The caption is 4 pixels wider than the text, and the text starts 2 pixels in, leaving a
        // 2-pixel margin on each side.
        const QRect textRect = cap.adjusted(2, 0, 0, 0);
        // Without markup the caption is the node's own Text(), not the text field value that
        // NodeDrawText prefers.
        if (!m_tree->QelNodeMoreColor()) {
            painter->setFont(m_tree->font());
            painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              node->Text());
        } else if (!cap.isEmpty()) {
            const QString text = m_tree->NodeDrawText(node);
            if (selected) {
                // The selected item shows one font and colour.
                MarkupText(painter, textRect, text, m_tree->font(), Rgb(kSelectedMarkupColor),
                           true);
            } else {
                // Composed off-screen and copied in one piece.
                QImage off(cap.size(), QImage::Format_RGB32);
                off.fill(pal.color(QPalette::Base));
                QPainter op(&off);
                // The text is drawn in the image's own coordinates, 2 pixels from its left edge,
                // matching textRect's offset within the caption.
                MarkupText(&op, QRect(2, 0, cap.width() - 2, cap.height()), text, m_tree->font(),
                           pal.color(QPalette::Text), false);
                op.end();
                painter->drawImage(cap.topLeft(), off);
            }
        }
        painter->restore();
    }

    // Width is 4, plus 16 for a state box, plus image width + 2, plus text width, plus 4. Example:
    // a box, 16-pixel images and 50 pixels of text give 4+16+18+50+4 = 92. Height is always
    // QelNodeHeight, which the view's uniform row heights rely on.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const TTreeNode *node = m_tree->TreeModel()->nodeOf(index);
        int w = 4;
        if (node) {
            if (m_tree->QelCheckBox() && node->StateIndex() >= 0)
                w += kStateSize + 2;
            if (m_tree->Images() && node->ImageIndex() >= 0)
                w += m_tree->Images()->Width() + 2;
            // Markup text is measured with a dummy colour, because colour does not affect width.
            w += m_tree->QelNodeMoreColor()
                     ? MarkupText(nullptr, QRect(), m_tree->NodeDrawText(node), m_tree->font(),
                                  Qt::black, false)
                     : QFontMetrics(m_tree->font()).horizontalAdvance(node->Text());
            w += 4;
        }
        return QSize(w, m_tree->QelNodeHeight());
    }

private:
    TkivTreeView *m_tree;
};

void TkivTreeView::InstallDelegate()
{
    // The delegate is parented to the tree, so it lives as long as the tree.
    setItemDelegate(new TkivTreeDelegate(this));
}

// Builds four pictures whose positions match the state index. Indexes 0 and 1 both draw box state
// 0, 2 draws state 1 and 3 draws state 2. Clear comes first, so a repeated call does not append a
// second set.
void TkivTreeView::BuildStateImages()
{
    m_stateImages.SetSize(kStateSize, kStateSize);
    m_stateImages.Clear();
    for (int i = 0; i < 4; ++i) {
        QImage bmp(kStateSize, kStateSize, QImage::Format_ARGB32);
        bmp.fill(Qt::transparent);
        QPainter p(&bmp);
        DrawCheckBoxState(p, bmp.rect(), i < 2 ? 0 : i == 2 ? 1 : 2, true, false);
        p.end();
        m_stateImages.Add(bmp);
    }
}

// Falls back to Text() when the text field is missing or empty. For a null node GetValue returns
// an empty default, so an empty string comes back.
QString TkivTreeView::NodeDrawText(const TTreeNode *node) const
{
    const QString text = GetValue(node, m_nodeTextField);
    return text.isEmpty() && node ? node->Text() : text;
}

// Lays a row out from left to right inside its visual rect, starting 1 pixel in. Example: a row at
// left 40, top 0, height 21 gets a state rect at (41, 3, 14×14), then the image or caption begins
// at 57.
TkivTreeView::TItemParts TkivTreeView::ItemParts(const TTreeNode *node) const
{
    TItemParts parts;
    if (!node)
        return parts;
    const QRect row = visualRect(m_model->indexOf(node));
    // An invalid visual rect (the row is not laid out, for example under a collapsed parent)
    // leaves every part empty. Nothing is painted or hit-tested then.
    if (!row.isValid())
        return parts;
    int x = row.left() + 1;
    if (m_checkBox && node->StateIndex() >= 0) {
        parts.stateRect =
            QRect(x, row.top() + (row.height() - kStateSize) / 2, kStateSize, kStateSize);
        x += kStateSize + 2;
    }
    const int picture =
        node->Selected() && node->SelectedIndex() >= 0 ? node->SelectedIndex() : node->ImageIndex();
    // The image rect exists only when the picture chosen for the selection state and ImageIndex
    // are both not negative. Without it, the caption moves left by the image width + 2.
    if (m_images && picture >= 0 && node->ImageIndex() >= 0) {
        parts.imageRect = QRect(x, row.top(), m_images->Width(), m_images->Height());
        x += m_images->Width() + 2;
    }
    // Measures the same text the delegate draws: markup text through MarkupText, otherwise plain
    // Text(). Mouse hits and fills therefore match the painted width.
    const int textWidth =
        m_nodeMoreColor ? MarkupText(nullptr, QRect(), NodeDrawText(node), font(), Qt::black, false)
                        : QFontMetrics(font()).horizontalAdvance(node->Text());
    parts.captionRect = QRect(x, row.top(), textWidth + 4, row.height());
    return parts;
}

// Draws the indentation area left of a node. rect.right() is the edge before the node's picture.
// Example: indentation 19 and rect.right() 56 give pictureLeft 58 and lineX 58 - 9 - 2 = 47.
void TkivTreeView::drawBranches(QPainter *painter, const QRect &rect,
                                const QModelIndex &index) const
{
    const TTreeNode *node = m_model->nodeOf(index);
    if (!node || rect.width() <= 0)
        return;
    const int indent = indentation();
    const int pictureLeft = rect.right() + 2;
    const int lineX = pictureLeft - indent / 2 - 2;
    const int top = rect.top();
    const int bottom = rect.bottom();
    const int mid = rect.top() + rect.height() / 2;
    painter->save();
    if (m_showLines) {
        QPen pen(Rgb(clGrayText));
        pen.setStyle(m_nodeLineStyle);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Horizontal stub from the vertical line to just before the picture, at the row's middle.
        painter->drawLine(lineX, mid, pictureLeft - 2, mid);
        // The first node gets no vertical line above it. Other nodes draw down to the bottom when
        // a sibling follows, otherwise only to the middle, which ends the line at the last
        // sibling.
        if (node != GetFirstNode()) {
            painter->drawLine(lineX, top, lineX, node->getNextSibling() ? bottom : mid);
            int x = lineX;
            // Each ancestor that has a following sibling keeps its vertical line running through
            // this row, one indentation further left per level. Parent() is null for top-level
            // nodes, so the walk stops there.
            for (const TTreeNode *a = node->Parent(); a; a = a->Parent()) {
                x -= indent;
                if (a->getNextSibling())
                    painter->drawLine(x, top, x, bottom);
            }
        }
    }
    if (m_showButtons && node->HasChildren()) {
        // The box is drawn into its own picture on the base colour and centred on lineX and the
        // row's middle. The vertical stroke is added only while the node is collapsed, giving +
        // when closed and - when open.
        QImage box(kBoxSize, kBoxSize, QImage::Format_RGB32);
        box.fill(palette().color(QPalette::Base));
        QPainter bp(&box);
        bp.setPen(palette().color(QPalette::WindowText));
        bp.drawRect(1, 1, kBoxSize - 3, kBoxSize - 3);
        bp.drawLine(3, 5, 7, 5);
        if (!isExpanded(index))
            bp.drawLine(5, 3, 5, 7);
        bp.end();
        painter->drawImage(lineX - 5, mid - kBoxSize / 2, box);
    }
    painter->restore();
}

void TkivTreeView::paintEvent(QPaintEvent *e)
{
    // Cleared first, so a RepaintNode during or after this paint asks for a new update.
    m_repaintAsked = false;
    // With no background name, or during the nested drawTree below, the tree paints normally.
    if (m_backGround.isEmpty() || m_interDrawing) {
        QTreeView::paintEvent(e);
        return;
    }
    QImage picture;
    // Skin data, when set, supplies the picture. Otherwise the picture is loaded by name, and a
    // failed load falls back to normal painting.
    if (m_skinData) {
        m_skinData->LoadDefaultBmp(picture, m_backGround);
    } else {
        QPixmap pm;
        if (LoadPictureByName(pm, m_backGround))
            picture = pm.toImage();
    }
    if (picture.isNull()) {
        QTreeView::paintEvent(e);
        return;
    }
    const QSize size = viewport()->size();
    const QColor base = palette().color(QPalette::Base);
    // The tree's own painting first, then white lets the picture through.
    QImage first(size, QImage::Format_RGB32);
    first.fill(base);
    // Set around drawTree so that any paint triggered meanwhile takes the plain path.
    m_interDrawing = true;
    {
        QPainter fp(&first);
        drawTree(&fp, QRegion(first.rect()));
    }
    m_interDrawing = false;
    QImage second(size, QImage::Format_RGB32);
    second.fill(base);
    {
        QPainter sp(&second);
        // Anchored bottom-right. A picture larger than the viewport starts at negative coordinates
        // and is cut at its top and left.
        sp.drawImage(size.width() - picture.width(), size.height() - picture.height(), picture);
    }
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < size.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(first.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(second.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            if ((src[x] & 0xFFFFFF) != (white & 0xFFFFFF))
                dst[x] = src[x];
    }
    // The composed image covers the whole viewport, whatever region the event asked for.
    QPainter p(viewport());
    p.drawImage(0, 0, second);
}

void TkivTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // The anchored picture must not move with the nodes.
    if (!m_backGround.isEmpty())
        viewport()->update();
}

void TkivTreeView::setQelBackGround(const QString &name)
{
    m_backGround = name;
    viewport()->update();
}

TkivSkinData *TkivTreeView::QelSkinData() const
{
    return m_skinData;
}

void TkivTreeView::setQelSkinData(TkivSkinData *skin)
{
    m_skinData = skin;
    viewport()->update();
}

void TkivTreeView::setQelNodeMoreColor(bool on)
{
    m_nodeMoreColor = on;
    // Row widths from sizeHint depend on the markup setting, so the rows are laid out again, not
    // only repainted.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TkivTreeView::setQelNodeTextField(const QString &name)
{
    m_nodeTextField = name;
    viewport()->update();
}

void TkivTreeView::setQelNodeLineStyle(Qt::PenStyle style)
{
    m_nodeLineStyle = style;
    viewport()->update();
}

void TkivTreeView::setQelNodeHeight(int h)
{
    // Values below 1 become 1 (for example, 0 gives 1). Relayout follows because sizeHint answers
    // this height for every row.
    m_nodeHeight = h > 0 ? h : 1;
    scheduleDelayedItemsLayout();
}
