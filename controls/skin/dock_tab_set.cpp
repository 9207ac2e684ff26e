#include "controls/skin/dock_tab_set.h"

#include "controls/skin/skin_data.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QPainter>

TkivDockTabSet::TkivDockTabSet(QWidget *parent) : QTabBar(parent)
{
    setShape(QTabBar::RoundedSouth);
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) { showClient(index); });
}

void TkivDockTabSet::setQelAutoHide(bool on)
{
    m_autoHide = on;
    if (on)
        setVisible(count() > 0);
}

void TkivDockTabSet::setQelSkinData(TkivSkinData *skin)
{
    m_skinData = skin;
    if (!skin)
        return;
    m_color = skin->MainColor();
    for (const QPointer<QWidget> &client : m_clients)
        if (client)
            applyColor(client);
    update();
}

void TkivDockTabSet::applyColor(QWidget *w) const
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(m_color));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

int TkivDockTabSet::AddDockForm(QWidget *frm)
{
    if (!frm)
        return -1;
    if (OnQelDockForm)
        OnQelDockForm(this, frm);
    frm->setParent(window(), Qt::Tool);
    frm->hide();
    applyColor(frm);
    m_clients.emplace_back(frm);
    const int index = addTab(frm->windowTitle());
    connect(frm, &QObject::destroyed, this, [this, frm] { RemoveDockForm(frm); });
    show();
    return index;
}

void TkivDockTabSet::RemoveDockForm(QWidget *frm)
{
    for (size_t i = 0; i < m_clients.size(); ++i) {
        // A destroyed form has cleared its pointer already.
        if (m_clients[i] == frm || m_clients[i].isNull()) {
            m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(i));
            removeTab(static_cast<int>(i));
            return;
        }
    }
}

QWidget *TkivDockTabSet::DockClient(int index) const
{
    return index >= 0 && index < static_cast<int>(m_clients.size())
               ? m_clients[static_cast<size_t>(index)].data()
               : nullptr;
}

QRect TkivDockTabSet::DockPreviewRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), QSize(150, height()));
}

void TkivDockTabSet::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    if (m_autoHide)
        setVisible(count() > 0);
}

void TkivDockTabSet::showClient(int index)
{
    QWidget *client = DockClient(index);
    if (!client)
        return;
    if (client->isVisible()) {
        client->hide();
        return;
    }
    const QPoint at = mapToGlobal(QPoint(0, 0));
    client->move(at.x(), at.y() - client->height());
    client->show();
    client->raise();
}

void TkivDockTabSet::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(m_color));
    }
    QTabBar::paintEvent(event);
}
