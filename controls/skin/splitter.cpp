/*
 * Lets the user drag the bar to resize one neighbouring widget. A press picks that control: the
 * one set with setControl, or else the visible sibling whose edge meets the bar on its side. The
 * press also records the global press point and the control's starting geometry. Each move
 * recomputes the size from that start plus the total mouse offset, raises it to the minimum, and
 * lets canResize adjust or refuse it. It then applies the size and moves the bar back against the
 * control's new edge. Release ends the drag and runs OnMoved only if some move actually changed
 * the geometry.
 */
#include "controls/skin/splitter.h"

#include <QMouseEvent>

TkivSpliter::TkivSpliter(QWidget *parent) : QWidget(parent)
{
    // No fill of its own: the parent's background shows through.
    setAutoFillBackground(false);
    resize(3, 3);
    setCursor(Qt::SizeHorCursor);
}

void TkivSpliter::setSide(TSplitterSide side)
{
    m_side = side;
    // Left and right bars change widths, so they show the horizontal resize cursor; top and bottom
    // bars show the vertical one.
    setCursor(horizontal() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void TkivSpliter::setMinSize(int v)
{
    m_minSize = qMax(1, v);
}

QWidget *TkivSpliter::Control() const
{
    if (m_control)
        return m_control;
    QWidget *host = parentWidget();
    if (!host)
        return nullptr;
    const QRect g = geometry();
    const auto siblings = host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : siblings) {
        // Only direct, visible, non-window siblings count, and the first one in child order that
        // touches the bar wins.
        if (w == this || w->isWindow() || w->isHidden())
            continue;
        const QRect c = w->geometry();
        bool touches = false;
        switch (m_side) {
        case ssLeft:
            // QRect's right() is inclusive, so right() + 1 == left() means the two rectangles meet
            // with no gap and no overlap; the rest requires their vertical spans to overlap.
            touches = c.right() + 1 == g.left() && c.top() <= g.bottom() && c.bottom() >= g.top();
            break;
        case ssRight:
            touches = c.left() == g.right() + 1 && c.top() <= g.bottom() && c.bottom() >= g.top();
            break;
        case ssTop:
            touches = c.bottom() + 1 == g.top() && c.left() <= g.right() && c.right() >= g.left();
            break;
        case ssBottom:
            touches = c.top() == g.bottom() + 1 && c.left() <= g.right() && c.right() >= g.left();
            break;
        }
        if (touches)
            return w;
    }
    return nullptr;
}

bool TkivSpliter::canResize(int &newSize)
{
    return !OnCanResize || OnCanResize(newSize);
}

void TkivSpliter::placeBeside(const QWidget *control)
{
    const QRect c = control->geometry();
    switch (m_side) {
    case ssLeft:
        move(c.right() + 1, y());
        break;
    case ssRight:
        move(c.left() - width(), y());
        break;
    case ssTop:
        move(x(), c.bottom() + 1);
        break;
    case ssBottom:
        move(x(), c.top() - height());
        break;
    }
}

void TkivSpliter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragged = Control();
    if (!m_dragged)
        return;
    // Each move measures from this press point and start geometry, not from the previous move, so
    // the result depends only on the total offset.
    m_pressGlobal = event->globalPosition().toPoint();
    m_startGeometry = m_dragged->geometry();
    m_moved = false;
}

void TkivSpliter::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragged || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint d = event->globalPosition().toPoint() - m_pressGlobal;
    QRect g = m_startGeometry;
    int size = 0;
    switch (m_side) {
    case ssLeft:
        // The bar sits right of a left-side control, so dragging right grows it: start width 200
        // and a 40-pixel drag give 240. For ssRight the same drag shrinks it.
        size = g.width() + d.x();
        break;
    case ssRight:
        size = g.width() - d.x();
        break;
    case ssTop:
        size = g.height() + d.y();
        break;
    case ssBottom:
        size = g.height() - d.y();
        break;
    }
    // A drag past the limit stops at it.
    size = qMax(size, minimumSplitSize());
    // canResize may also lower or raise the size, so the value it leaves is the one applied, even
    // below the minimum.
    if (!canResize(size))
        return;
    switch (m_side) {
    case ssLeft:
        g.setWidth(size);
        break;
    case ssRight:
        // Keeps the right edge fixed: with left 300, right 499 and size 150, left becomes 350.
        g.setLeft(g.right() + 1 - size);
        break;
    case ssTop:
        g.setHeight(size);
        break;
    case ssBottom:
        g.setTop(g.bottom() + 1 - size);
        break;
    }
    // An unchanged geometry leaves m_moved alone and the bar where it is.
    if (g == m_dragged->geometry())
        return;
    m_dragged->setGeometry(g);
    m_moved = true;
    placeBeside(m_dragged);
}

void TkivSpliter::mouseReleaseEvent(QMouseEvent *)
{
    // m_moved is set only after a real geometry change, so a press and release without movement
    // fire nothing.
    const bool moved = m_moved && m_dragged;
    m_dragged = nullptr;
    m_moved = false;
    if (moved && OnMoved)
        OnMoved();
}
