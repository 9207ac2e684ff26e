/*
 * Runs a borderless drop-down pane. PopupPanel moves a borrowed panel into the pane and shows the
 * pane at a screen position. PopupPanelHide hides the pane and returns the panel to the parent
 * recorded at pop-up time. When the pane loses activation the watch timer starts; each tick stops
 * the timer if the pane is active again, keeps waiting while the mouse is inside, and otherwise
 * hides the pane.
 */
#include "modules/inpatient/orders/nurse/popup_pane.h"

#include "platform/vcl/timer.h"

#include <QCursor>
#include <QEvent>

TfQelPopupPane::TfQelPopupPane(QWidget *ownerForm)
    : QWidget(ownerForm, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fQelPopupPane"));
    setWindowTitle(QStringLiteral("弹出窗体基类"));
    m_timer = new TTimer(this);
    m_timer->setInterval(WatchMs);
    m_timer->OnTimer = [this] { watchTick(); };
    MousePos = [this] { return mapFromGlobal(QCursor::pos()); };
    SetFormInfo(ownerForm);
}

TfQelPopupPane::~TfQelPopupPane()
{
    // Set first so that the PopupPanelHide call below skips hide() on a widget that is being
    // destroyed.
    m_destroying = true;
    // The borrowed panel belongs to its own form: give it back before Qt frees children.
    PopupPanelHide();
}

void TfQelPopupPane::SetFormInfo(QWidget *form)
{
    if (!form)
        return;
    m_form = form;
    setFont(form->font());
    setPalette(form->palette());
}

int TfQelPopupPane::PopupLeft(int siteX, int panelWidth, int siteWidth)
{
    const int half = (panelWidth - siteWidth) / 2;
    // Example: siteX 150, panel 300, site 100 gives half 100 and left 50. With siteX 100, half is
    // not below siteX, so left is 0.
    return half < siteX ? siteX - half : 0;
}

void TfQelPopupPane::PopupPanel(QWidget *panel, int left, int top)
{
    if (!panel)
        return;
    m_left = left;
    m_top = top;
    // A different panel first returns the previous one, then is adopted at the pane's origin, and
    // the pane takes its size.
    if (panel != m_popupPanel) {
        PopupPanelHide();
        m_popupPanel = panel;
        m_popupPanelParent = panel->parentWidget();
        panel->setParent(this);
        panel->move(0, 0);
        resize(panel->width(), panel->height());
        move(left, top);
    }
    panel->show();
    show();
    // The stored position is applied again after show(), as showEvent also does, so left and top
    // are kept.
    move(m_left, m_top);
    raise();
    activateWindow();
    setFocus();
}

void TfQelPopupPane::PopupPanel(QWidget *panel, QWidget *site)
{
    if (!panel || !site)
        return;
    const QPoint pt = site->mapToGlobal(QPoint(0, 5));
    PopupPanel(panel, PopupLeft(pt.x(), panel->width(), site->width()), pt.y() + site->height());
}

void TfQelPopupPane::PopupPanelHide()
{
    if (m_popupPanel) {
        QWidget *panel = m_popupPanel;
        panel->hide();
        panel->setParent(m_popupPanelParent);
        m_popupPanel = nullptr;
        m_popupPanelParent = nullptr;
    }
    if (!m_destroying)
        hide();
}

bool TfQelPopupPane::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        m_active = true;
    } else if (e->type() == QEvent::WindowDeactivate) {
        m_active = false;
        m_timer->start();
    }
    return QWidget::event(e);
}

void TfQelPopupPane::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    move(m_left, m_top);
}

void TfQelPopupPane::watchTick()
{
    if (m_active) {
        m_timer->stop();
        return;
    }
    const QPoint p = MousePos();
    // Points at x or y 0 or 1 count as outside, so a cursor on the pane's top or left edge hides
    // it.
    if (p.x() > 1 && p.x() < width() && p.y() > 1 && p.y() < height())
        return; // still over the pane: keep watching
    m_timer->stop();
    PopupPanelHide();
}
