#include "controls/skin/panel.h"

#include "core/ui/canvas_draw.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

namespace
{

const QString kWideColon = QStringLiteral("\uFF1A");

// Widgets a control builds for itself carry this property and are not reached by the link.
bool IsOwnPart(const QWidget *w) { return w->property("qelOwnPart").toBool(); }

// Disabled by its own flag, not only through an ancestor.
bool OwnEnabled(const QWidget *w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

} // namespace

int CancelModeEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

void SendCancelMode(QWidget *widget)
{
    if (!widget)
        return;
    QEvent e(static_cast<QEvent::Type>(CancelModeEventType()));
    QCoreApplication::sendEvent(widget, &e);
}

namespace
{

class CancelModeNotice : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        // A press the receiver ignored travels on to its parents: one notice per press.
        const QPoint at = mouse->globalPosition().toPoint();
        if (m_last && m_lastAt == at && m_lastTime == mouse->timestamp() && w->isAncestorOf(m_last))
            return false;
        m_last = w;
        m_lastAt = at;
        m_lastTime = mouse->timestamp();
        if (QWidget *focus = w->window()->focusWidget())
            SendCancelMode(focus);
        return false;
    }

private:
    QPointer<QWidget> m_last;
    QPoint m_lastAt;
    quint64 m_lastTime = 0;
};

} // namespace

void InstallCancelModeNotice()
{
    static QPointer<CancelModeNotice> notice;
    if (notice || !qApp)
        return;
    notice = new CancelModeNotice(qApp);
    qApp->installEventFilter(notice);
}

// ---- TkivSkinStyle

TkivSkinStyle::TkivSkinStyle(QWidget *owner) : QObject(owner), m_owner(owner) {}

void TkivSkinStyle::repaintOwner()
{
    if (m_owner->isVisible())
        m_owner->repaint();
    else
        m_owner->update();
}

void TkivSkinStyle::setQelDrawingStyle(TDrawingStyle v)
{
    m_style = v;
    repaintOwner();
}

void TkivSkinStyle::setQelGradientDirection(TGradientDirection v)
{
    m_direction = v;
    repaintOwner();
}

void TkivSkinStyle::setQelGradientStartColor(TColor v)
{
    m_start = v;
    repaintOwner();
}

void TkivSkinStyle::PaintGradient(QPainter &painter, const QRect &rect, TColor endColor) const
{
    if (m_style == dsGradient)
        DrawGradient(painter, rect, m_start, m_direction == gdVertical, endColor);
}

void EnableChildControls(QWidget *form, QWidget *control, bool enabled)
{
    if (!form || !control)
        return;
    const auto children = control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        if (!w->isWindow() && !IsOwnPart(w))
            w->setEnabled(enabled);
    }
}

// ---- TkivPanel

TkivPanel::TkivPanel(QWidget *parent) : QWidget(parent), m_skinStyle(new TkivSkinStyle(this))
{
    setAutoFillBackground(false);
    InstallCancelModeNotice();
}

void TkivPanel::setColor(TColor c)
{
    m_color = c;
    update();
}

void TkivPanel::setCaption(const QString &text)
{
    m_caption = text;
    update();
}

void TkivPanel::setBevelOuter(TBevelCut v)
{
    m_bevelOuter = v;
    update();
}

void TkivPanel::setBevelWidth(int v)
{
    m_bevelWidth = qMax(0, v);
    update();
}

void TkivPanel::setQelEnableLink(bool on)
{
    m_enableLink = on;
    if (on)
        applyEnableLink();
}

void TkivPanel::applyEnableLink()
{
    if (m_enableLink && parentWidget())
        EnableChildControls(window(), this, OwnEnabled(this));
}

void TkivPanel::CancelMode()
{
    if (OnQelCancelMode)
        OnQelCancelMode();
}

bool TkivPanel::event(QEvent *event)
{
    if (event->type() == CancelModeEventType()) {
        CancelMode();
        return true;
    }
    return QWidget::event(event);
}

void TkivPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        applyEnableLink();
    else if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        CancelMode();
}

void TkivPanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), ToQColor(m_color));
    if (m_bevelOuter != bvNone) {
        const QColor hi = ToQColor(clBtnHighlight), sh = ToQColor(clBtnShadow);
        const QColor &tl = m_bevelOuter == bvRaised ? hi : sh;
        const QColor &br = m_bevelOuter == bvRaised ? sh : hi;
        QRect r = rect();
        for (int i = 0; i < m_bevelWidth; ++i) {
            p.fillRect(r.left(), r.top(), r.width(), 1, tl);
            p.fillRect(r.left(), r.top(), 1, r.height(), tl);
            p.fillRect(r.left(), r.bottom(), r.width(), 1, br);
            p.fillRect(r.right(), r.top(), 1, r.height(), br);
            r.adjust(1, 1, -1, -1);
        }
    }
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    }
    m_skinStyle->PaintGradient(p, event->rect(), m_color);
}

// ---- TkivGroupbox

QString GroupboxCaptionText(const QString &caption, bool captionColon)
{
    if (!captionColon || caption.isEmpty())
        return caption;
    QString s = caption;
    if (s.endsWith(QLatin1Char(':')))
        s.chop(1);
    if (!s.endsWith(kWideColon))
        s += kWideColon;
    return s;
}

TkivGroupbox::TkivGroupbox(QWidget *parent) : QWidget(parent), m_skinStyle(new TkivSkinStyle(this))
{
    applyClientRect();
}

void TkivGroupbox::setColor(TColor c)
{
    m_color = c;
    m_tabColor = c;
    update();
}

void TkivGroupbox::setCaption(const QString &text)
{
    m_caption = text;
    update();
}

void TkivGroupbox::setCtl3D(bool on)
{
    m_ctl3D = on;
    applyClientRect();
    update();
}

void TkivGroupbox::setParentBackground(bool on)
{
    m_parentBackground = on;
    update();
}

void TkivGroupbox::setQelDeltaX(int v)
{
    m_deltaX = v;
    applyClientRect();
}

void TkivGroupbox::setQelDeltaY(int v)
{
    m_deltaY = v;
    applyClientRect();
    update();
}

void TkivGroupbox::setQelFrameBorder(bool on)
{
    m_frameBorder = on;
    update();
}

void TkivGroupbox::setQelNewStyle(bool on)
{
    m_newStyle = on;
    if (on)
        m_deltaY = 14;
    applyClientRect();
    update();
}

void TkivGroupbox::setQelCaptionColon(bool on)
{
    m_captionColon = on;
    update();
}

void TkivGroupbox::setQelEnableLink(bool on)
{
    m_enableLink = on;
    if (on)
        applyEnableLink();
}

void TkivGroupbox::applyEnableLink()
{
    if (m_enableLink && parentWidget())
        EnableChildControls(window(), this, OwnEnabled(this));
}

QRect TkivGroupbox::ClientRect() const
{
    const int inset = m_ctl3D ? 2 : 1;
    QRect r(0, QFontMetrics(font()).height(), width(), height());
    r.setCoords(r.left() + inset, r.top() + inset, r.right() - inset, r.bottom() - inset);
    r.setTop(r.top() + m_deltaY);
    r.setLeft(r.left() + m_deltaX);
    return r;
}

void TkivGroupbox::applyClientRect()
{
    // Layouts placed in the box keep to the client area.
    const int inset = m_ctl3D ? 2 : 1;
    setContentsMargins(inset + m_deltaX, QFontMetrics(font()).height() + inset + m_deltaY, inset,
                       inset);
}

void TkivGroupbox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        applyEnableLink();
    else if (event->type() == QEvent::FontChange)
        applyClientRect();
}

void TkivGroupbox::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int h = fm.height();
    QRect r(0, h / 2 - 1, width(), height() - (h / 2 - 1));
    QColor frame;
    if (m_ctl3D) {
        r.adjust(1, 1, 0, 0);
        p.setPen(ToQColor(clBtnHighlight));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(-1, -1, -1, -1);
        frame = ToQColor(clBtnShadow);
    } else {
        frame = ToQColor(clWindowFrame);
    }
    if (m_frameBorder) {
        p.setPen(frame);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else {
        if (!m_parentBackground)
            p.fillRect(event->rect(), ToQColor(m_color));
        if (!m_newStyle) {
            p.fillRect(r.left(), r.top(), r.width(), 1, ToQColor(clBtnShadow));
            p.fillRect(r.left(), r.top() + 1, r.width(), 1, ToQColor(clWindow));
        }
    }
    const QString text = ShownCaption();
    if (!text.isEmpty()) {
        QRect cr(8, 0, fm.horizontalAdvance(text), h);
        if (layoutDirection() == Qt::RightToLeft)
            cr.moveRight(r.right() - 8);
        p.setPen(palette().color(QPalette::WindowText));
        if (m_newStyle) {
            const QRect tab(QPoint(1, cr.top()), QPoint(cr.right() + cr.left() + 8, h + m_deltaY + 2));
            DrawGradient(p, tab, clWhite, true, m_tabColor);
            p.setPen(ToQColor(TColor(0xACA899)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(tab.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(tab, Qt::AlignCenter | Qt::TextSingleLine, text);
        } else {
            p.fillRect(cr, ToQColor(m_tabColor));
            p.drawText(cr, Qt::AlignCenter | Qt::TextSingleLine, text);
        }
    }
    m_skinStyle->PaintGradient(p, event->rect(), m_color);
}

// ---- TkivLabel

TkivLabel::TkivLabel(QWidget *parent) : QLabel(parent) {}

void TkivLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        adjustSize();
}

void TkivLabel::setCaption(const QString &text)
{
    setText(text);
    if (m_autoSize)
        adjustSize();
}
