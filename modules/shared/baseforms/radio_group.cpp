/*
 * Builds the group's radio buttons from its items, lays them out and paints the group. setItems
 * rebuilds the buttons inside an exclusive QButtonGroup whose ids are the item indexes, so a click
 * sets m_itemIndex directly and raises OnClick. Caption, column, size and font changes, new items
 * and Loaded all go through arrange, which places the buttons in the column grid and then lets
 * kivArrange centre them when the caption is empty and no ReadState is running. The value list
 * supplies the items through UpdateItems and maps values back to indexes.
 */
#include "modules/shared/baseforms/radio_group.h"

#include "controls/skin/panel.h"
#include "core/ui/canvas_draw.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QButtonGroup>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>

TkivRadioGroup::TkivRadioGroup(QWidget *parent) : QWidget(parent)
{
    resize(185, 105);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Button ids are item indexes, so the clicked id is the new index; a click on the button that
    // is already selected raises OnClick again.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_itemIndex = id;
        if (OnClick)
            OnClick(this);
    });
    m_skinStyle = new TkivSkinStyle(this);
}

TkivRadioGroup::~TkivRadioGroup() = default;

void TkivRadioGroup::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    arrange();
    update();
}

void TkivRadioGroup::setItems(const QStringList &items)
{
    m_items = items;
    rebuildButtons();
}

void TkivRadioGroup::setColumns(int columns)
{
    // The clamp keeps arrange from dividing by zero: 0 becomes 1 and 20 becomes 16.
    columns = qBound(1, columns, 16);
    if (columns == m_columns)
        return;
    m_columns = columns;
    arrange();
}

void TkivRadioGroup::setItemIndex(int index)
{
    // An index past the end selects the last button: with 3 buttons, 5 becomes 2; with no buttons,
    // count - 1 is -1 and the group is cleared.
    const int count = ButtonCount();
    if (index >= count)
        index = count - 1;
    if (index < 0) {
        index = -1;
        // An exclusive group keeps one button checked: lift the rule to clear it.
        m_group->setExclusive(false);
        for (QRadioButton *b : m_buttons)
            b->setChecked(false);
        m_group->setExclusive(true);
    } else {
        m_buttons[size_t(index)]->setChecked(true);
    }
    // setChecked does not emit idClicked, so OnClick is raised here, and only when the index
    // really changes.
    if (index == m_itemIndex)
        return;
    m_itemIndex = index;
    if (OnClick)
        OnClick(this);
}

QRadioButton *TkivRadioGroup::Buttons(int index) const
{
    return index >= 0 && index < ButtonCount() ? m_buttons[size_t(index)] : nullptr;
}

void TkivRadioGroup::setColor(TColor c)
{
    m_color = c;
    update();
}

void TkivRadioGroup::setQelDeltaY(int v)
{
    m_deltaY = v;
    repaint();
}

void TkivRadioGroup::setQelFrameBorder(bool v)
{
    m_frameBorder = v;
    repaint();
}

void TkivRadioGroup::setQelTopLine(bool v)
{
    m_topLine = v || m_frameBorder;
    repaint();
}

void TkivRadioGroup::setQelValueList(const QStringList &lines)
{
    m_valueList.Clear();
    for (const QString &line : lines)
        m_valueList.Add(line);
    UpdateItems();
}

void TkivRadioGroup::UpdateItems()
{
    QStringList items;
    for (int i = 0; i < m_valueList.Count(); ++i)
        if (const QString name = m_valueList.Names(i); !name.isEmpty())
            items << name;
    // Resetting the index first keeps rebuildButtons from re-checking an old index, and makes
    // setItemIndex(0) a change, so OnClick is raised once for the new list.
    m_itemIndex = -1;
    setItems(items);
    if (!items.isEmpty())
        setItemIndex(0);
}

QString TkivRadioGroup::GetText() const
{
    return m_itemIndex >= 0 && m_itemIndex < m_items.size() ? m_items[m_itemIndex] : QString();
}

int TkivRadioGroup::GetItemIndexByValue(const QString &value) const
{
    for (int i = 0; i < m_valueList.Count(); ++i)
        if (m_valueList.ValueFromIndex(i).compare(value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TkivRadioGroup::QelValue() const
{
    const QString text = GetText();
    // The value is looked up through the selected item's name, not through the index.
    return text.isEmpty() ? QString() : m_valueList.Values(text);
}

void TkivRadioGroup::setQelValue(const QString &value)
{
    setItemIndex(GetItemIndexByValue(value));
}

QRect TkivRadioGroup::ClientRect() const
{
    // Example with a font height of 13 and QelDeltaY 5: the top goes from 0 to 13, the inset makes
    // it 15, the delta makes it 20; the left edge is 2 plus QelDeltaX.
    QRect r = rect();
    r.setTop(r.top() + QFontMetrics(font()).height());
    r.adjust(2, 2, -2, -2);
    r.setTop(r.top() + m_deltaY);
    r.setLeft(r.left() + m_deltaX);
    return r;
}

void TkivRadioGroup::rebuildButtons()
{
    for (QRadioButton *b : m_buttons) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    // Children created after the group is shown stay hidden unless shown here.
    for (int i = 0; i < m_items.size(); ++i) {
        auto *b = new QRadioButton(m_items[i], this);
        b->setObjectName(QStringLiteral("RadioButton%1").arg(i));
        m_group->addButton(b, i);
        m_buttons.push_back(b);
        if (isVisible())
            b->show();
    }
    // A selection that still fits the new buttons is kept; setChecked here does not raise OnClick.
    if (m_itemIndex >= ButtonCount())
        m_itemIndex = -1;
    if (m_itemIndex >= 0)
        m_buttons[size_t(m_itemIndex)]->setChecked(true);
    arrange();
}

void TkivRadioGroup::arrange()
{
    const int count = ButtonCount();
    if (count > 0) {
        // Equal cells below a line of text, filled column by column.
        const int textHeight = QFontMetrics(font()).height();
        // Example: 5 items in 2 columns, size 185 by 105, text height 13: perColumn is 3,
        // cellWidth 87, space 87, cellHeight 29, topMargin 14; item 3 lands at column 1, row 0, so
        // x 95 and y 14.
        const int perColumn = (count + m_columns - 1) / m_columns;
        const int cellWidth = (width() - 10) / m_columns;
        const int space = height() - textHeight - 5;
        const int cellHeight = space / perColumn;
        const int topMargin = textHeight + 1 + (space % perColumn) / 2;
        for (int i = 0; i < count; ++i)
            m_buttons[size_t(i)]->setGeometry((i / perColumn) * cellWidth + 8,
                                              (i % perColumn) * cellHeight + topMargin,
                                              cellWidth, cellHeight);
    }
    kivArrange();
}

// Shifts all buttons so that the gap above the first equals the gap below the last. Example: first
// top 14, last bottom 101, height 105: the gaps are 14 and 4, d is 9 and shift is 5, so the
// buttons move up 5 and both gaps become 9. Gaps within 2 pixels of each other are left alone.
void TkivRadioGroup::kivArrange()
{
    if (m_reading || !m_caption.isEmpty() || m_buttons.empty())
        return;
    const QRect first = m_buttons.front()->geometry();
    const QRect last = m_buttons.back()->geometry();
    const int lastBottom = last.top() + last.height();
    if (qAbs(first.top() - (height() - lastBottom)) < 2)
        return;
    const int d = (height() - lastBottom + first.top()) / 2;
    const int shift = first.top() - d;
    for (QRadioButton *b : m_buttons)
        b->move(b->x(), b->y() - shift);
}

void TkivRadioGroup::ReadState(const std::function<void()> &read)
{
    // Any arrange called by read skips the centring, which then runs once at the end.
    m_reading = true;
    if (read)
        read();
    m_reading = false;
    kivArrange();
}

void TkivRadioGroup::Loaded()
{
    arrange();
}

void TkivRadioGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void TkivRadioGroup::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        arrange();
}

void TkivRadioGroup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a show requested by the code re-centres; a spontaneous show from the window system does
    // not.
    if (!event->spontaneous())
        kivArrange();
}

void TkivRadioGroup::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setFont(font());
    const QFontMetrics fm(font());
    // With a caption, the frame starts half a text line down, so its top edge runs through the
    // middle of the caption.
    const int h = m_caption.isEmpty() ? 2 : fm.height();
    QRect r(0, m_caption.isEmpty() ? 0 : h / 2 - 1, width(), height());
    r.setBottom(height() - 1);
    if (m_frameBorder) {
        // Highlight frame, then the shadow frame one pixel up and left of it.
        r.adjust(1, 1, 0, 0);
        p.setBrush(Qt::NoBrush);
        p.setPen(ToQColor(clBtnHighlight));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.translate(-1, -1);
        p.setPen(ToQColor(clBtnShadow));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (m_topLine) {
        // Only the top-line style fills the background with Color; the framed style leaves it
        // unpainted.
        p.fillRect(event->rect(), ToQColorRGB(m_color));
        p.setPen(ToQColor(clBtnShadow));
        CanvasDrawLine(p, r.left(), r.top(), r.right() + 1, r.top());
        p.setPen(ToQColor(clBtnHighlight));
        CanvasDrawLine(p, r.left(), r.top() + 1, r.right() + 1, r.top() + 1);
    }
    if (!m_caption.isEmpty()) {
        const int flags = Qt::TextSingleLine |
                          (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        QRect cr = fm.boundingRect(QRect(8, 0, width(), h), flags, m_caption);
        cr.moveTo(layoutDirection() == Qt::RightToLeft ? r.right() + 1 - cr.width() - 8 : 8, 0);
        cr.setHeight(h);
        // The caption sits 8 pixels in from the left edge, or from the right edge in right-to-left
        // layout; its background fill hides the frame line behind the text.
        p.fillRect(cr, ToQColorRGB(m_color));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cr, flags, m_caption);
    }
    // The gradient is painted last, over the frame and the caption.
    m_skinStyle->PaintGradient(p, event->rect(), m_color);
}
