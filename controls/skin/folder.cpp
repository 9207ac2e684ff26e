#include "controls/skin/folder.h"

#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>
#include <cmath>

namespace
{

constexpr int kMinFolderSize = 30;
constexpr int kSplitterWidth = 3;

} // namespace

TFolderArrow FolderArrow(TFolderPosition position, bool foldered, bool cursorDirection)
{
    // Folded and not reversed, the arrows point towards the strip's edge.
    const bool outward = foldered != cursorDirection;
    switch (position) {
    case fpRight:
        return outward ? faRight : faLeft;
    case fpTop:
        return outward ? faUp : faDown;
    case fpBottom:
        return outward ? faDown : faUp;
    case fpLeft:
    case fpNone:
        break;
    }
    return outward ? faLeft : faRight;
}

QImage FolderGlyph(const QSize &size, TFolderPosition position, TFolderArrow arrow, TColor back,
                   TColor line)
{
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(ToQColor(back));
    if (position == fpNone)
        return img;
    QPainter p(&img);
    const QColor c = ToQColor(line);
    QPen pen(c, 1, Qt::DotLine);
    p.setPen(pen);
    const int w = size.width(), h = size.height();
    const bool vertical = position == fpLeft || position == fpRight;
    const int a = vertical ? 2 * w : 2 * h;
    const int b = a / 2;
    if (vertical) {
        const int x = (w - pen.width()) / 2;
        p.drawLine(x, a + 4, x, h - a - 4);
    } else {
        const int y = (h - pen.width()) / 2;
        p.drawLine(a + 4, y, w - a - 4, y);
    }
    QPolygon tri;
    switch (arrow) {
    case faLeft:
        tri << QPoint(b, 2) << QPoint(0, b + 2) << QPoint(b, a + 2);
        break;
    case faRight:
        tri << QPoint(0, 2) << QPoint(b, b + 2) << QPoint(0, a + 2);
        break;
    case faUp:
        tri << QPoint(2, b) << QPoint(b + 2, 0) << QPoint(a + 2, b);
        break;
    case faDown:
        tri << QPoint(2, 0) << QPoint(b + 2, b) << QPoint(a + 2, 0);
        break;
    }
    p.setPen(c);
    p.setBrush(c);
    p.drawPolygon(tri);
    p.drawPolygon(vertical ? tri.translated(0, h - a - 4) : tri.translated(w - a - 4, 0));
    return img;
}

// ---- TkivFolderSplitter

TkivFolderSplitter::TkivFolderSplitter(TkivFolder *folder)
    : TkivSpliter(folder->parentWidget()), m_folder(folder)
{
    setControl(folder);
    resize(kSplitterWidth, kSplitterWidth);
    hide();
}

int TkivFolderSplitter::minimumSplitSize() const
{
    return m_folder->QelMinSize() + m_folder->QelFolderWidth();
}

bool TkivFolderSplitter::canResize(int &newSize)
{
    return m_folder->QelFolderPosition() != fpNone && m_folder->CanResize(newSize) &&
           TkivSpliter::canResize(newSize);
}

// ---- TkivFolder

TkivFolder::TkivFolder(QWidget *parent)
    : TkivPanel(parent), m_strip(new TkivPanel(this)), m_button(new QToolButton(m_strip)),
      m_timer(new TTimer(this)), m_splitter(new TkivFolderSplitter(this))
{
    m_strip->setProperty("qelOwnPart", true);
    m_strip->setBevelOuter(bvNone);
    m_strip->setQelEnableLink(false);
    m_strip->hide();
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, [this] { buttonClicked(); });
    m_timer->setEnabled(false);
    m_timer->OnTimer = [this] { step(); };
}

TkivFolder::~TkivFolder()
{
    // The splitter lives on the parent; it goes with the folder.
    delete m_splitter.data();
}

bool TkivFolder::QelFolderFlat() const { return m_button->autoRaise(); }

void TkivFolder::setQelFolderFlat(bool on) { m_button->setAutoRaise(on); }

QString TkivFolder::QelFolderHint() const { return m_button->toolTip(); }

void TkivFolder::setQelFolderHint(const QString &hint) { m_button->setToolTip(hint); }

void TkivFolder::setQelFolderPosition(TFolderPosition v)
{
    m_position = v;
    layoutParts();
}

void TkivFolder::setQelFolderWidth(int v)
{
    m_folderWidth = v;
    layoutParts();
}

void TkivFolder::setQelFolderLength(int v)
{
    m_folderLength = v;
    layoutParts();
}

void TkivFolder::setQelSplitWidth(int v)
{
    m_splitWidth = v;
    layoutParts();
}

void TkivFolder::setQelFolderColor(TColor v)
{
    m_folderColor = v;
    layoutParts();
}

void TkivFolder::setQelCursorDirection(bool on)
{
    m_cursorDirection = on;
    layoutParts();
}

void TkivFolder::setQelShowSplitter(bool on)
{
    m_showSplitter = on;
    layoutParts();
}

void TkivFolder::setQelMinSize(int v) { m_minSize = qMax(kMinFolderSize, v); }

void TkivFolder::setQelFolderSize(int v)
{
    m_folderSize = v;
    setQelFoldered(m_foldered);
}

bool TkivFolder::CanResize(int newSize) const
{
    return m_position == fpNone || newSize >= m_minSize + m_folderWidth;
}

void TkivFolder::Loaded()
{
    m_speedCount = 0;
    if (!m_strip->isHidden())
        m_strip->raise();
    setCaption(QString());
}

void TkivFolder::setCurrentSize(int size)
{
    if (horizontal() || m_position == fpNone)
        resize(size, height());
    else
        resize(width(), size);
}

void TkivFolder::buttonClicked()
{
    bool cancel = false;
    if (OnQelFolder)
        OnQelFolder(this, cancel);
    if (!cancel)
        setQelFoldered(!m_foldered);
}

void TkivFolder::setQelFoldered(bool on)
{
    m_foldered = on;
    m_busy = true;
    m_timer->stop();
    const bool cd = m_cursorDirection;
    if (m_position == fpNone) {
        m_fromSize = m_toSize = currentSize();
    } else if (on) {
        if (m_splitter)
            m_splitter->hide();
        m_fromSize = currentSize();
        m_toSize = m_folderWidth + (BevelOuter() != bvNone ? 2 * BevelWidth() : 0);
    } else {
        if (m_splitter && m_showSplitter)
            m_splitter->show();
        if ((m_position == fpLeft && !cd) || (m_position == fpRight && cd))
            move(x() + width() - m_folderSize, y());
        if ((m_position == fpTop && !cd) || (m_position == fpBottom && cd))
            move(x(), y() + height() - m_folderSize);
        m_fromSize = currentSize();
        m_toSize = m_folderSize;
    }
    startFold();
}

void TkivFolder::startFold()
{
    const int distance = m_toSize - m_fromSize;
    if (m_speedMs > 0 && distance != 0 && m_speedCount > 0) {
        m_step = distance / m_speedCount;
        // A distance shorter than the step count still moves, a pixel per tick.
        if (m_step == 0)
            m_step = distance > 0 ? 1 : -1;
        const int interval = int(std::lround(double(m_step) * m_speedMs / distance));
        m_timer->setInterval(qMax(1, interval));
        m_timer->start();
    } else {
        m_step = distance;
        step();
    }
}

void TkivFolder::step()
{
    const int size = currentSize();
    int next = size + m_step;
    next = m_step >= 0 ? qMin(next, m_toSize) : qMax(next, m_toSize);
    const bool cd = m_cursorDirection;
    const int oldWidth = width(), oldHeight = height();
    setCurrentSize(next);
    if (m_foldered) {
        // Folding towards the strip keeps the far edge where it was.
        if ((m_position == fpLeft && !cd) || (m_position == fpRight && cd))
            move(x() + oldWidth - width(), y());
        if ((m_position == fpTop && !cd) || (m_position == fpBottom && cd))
            move(x(), y() + oldHeight - height());
    }
    if (next != m_toSize)
        return;
    m_timer->stop();
    layoutParts();
    if (OnQelAfterFolder)
        OnQelAfterFolder();
    m_busy = false;
}

void TkivFolder::layoutParts()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    m_strip->setColor(Color());
    m_strip->setVisible(m_position != fpNone);
    const int len = m_folderLength > 0 ? m_folderLength
                    : horizontal()     ? height() / 2
                                       : width() / 2;
    const int inner = m_folderWidth - 2 * m_splitWidth;
    QWidget *host = parentWidget();
    if (m_splitter && m_splitter->parentWidget() != host)
        m_splitter->setParent(host);
    if (m_splitter)
        m_splitter->setVisible(host && m_showSplitter && m_position != fpNone && !m_foldered);
    QRect splitter;
    switch (m_position) {
    case fpLeft:
        m_strip->setGeometry(0, 0, m_folderWidth, height());
        m_button->setGeometry(m_splitWidth, (height() - len) / 2, inner, len);
        splitter = QRect(x() + width(), y(), kSplitterWidth, height());
        break;
    case fpRight:
        m_strip->setGeometry(width() - m_folderWidth, 0, m_folderWidth, height());
        m_button->setGeometry(m_splitWidth, (height() - len) / 2, inner, len);
        splitter = QRect(x() - kSplitterWidth, y(), kSplitterWidth, height());
        break;
    case fpTop:
        m_strip->setGeometry(0, 0, width(), m_folderWidth);
        m_button->setGeometry((width() - len) / 2, m_splitWidth, len, inner);
        splitter = QRect(x(), y() + height(), width(), kSplitterWidth);
        break;
    case fpBottom:
        m_strip->setGeometry(0, height() - m_folderWidth, width(), m_folderWidth);
        m_button->setGeometry((width() - len) / 2, m_splitWidth, len, inner);
        splitter = QRect(x(), y() - kSplitterWidth, width(), kSplitterWidth);
        break;
    case fpNone:
        break;
    }
    if (m_splitter && !splitter.isEmpty()) {
        m_splitter->setGeometry(splitter);
        m_splitter->setSide(m_position == fpLeft    ? ssLeft
                            : m_position == fpRight ? ssRight
                            : m_position == fpTop   ? ssTop
                                                    : ssBottom);
        m_splitter->raise();
    }
    if (m_strip->isVisibleTo(this)) {
        drawGlyph();
        m_strip->raise();
    }
    m_inLayout = false;
}

void TkivFolder::drawGlyph()
{
    const QSize size = m_button->size();
    if (size.isEmpty())
        return;
    const TColor line = isEnabled() ? m_folderColor : clSilver;
    const QImage glyph = FolderGlyph(size, m_position,
                                     FolderArrow(m_position, m_foldered, m_cursorDirection),
                                     Color(), line);
    m_button->setIcon(QIcon(QPixmap::fromImage(glyph)));
    m_button->setIconSize(size);
}

void TkivFolder::resizeEvent(QResizeEvent *event)
{
    TkivPanel::resizeEvent(event);
    layoutParts();
}

void TkivFolder::moveEvent(QMoveEvent *event)
{
    TkivPanel::moveEvent(event);
    layoutParts();
}

void TkivFolder::changeEvent(QEvent *event)
{
    TkivPanel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ParentChange)
        layoutParts();
}
