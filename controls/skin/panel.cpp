#include "controls/skin/panel.h"

#include "platform/vcl/widgets/qt_color.h"

#include <QLinearGradient>
#include <QPainter>

TkivPanel::TkivPanel(QWidget *parent) : QWidget(parent) {}

void TkivPanel::setColor(TColor c)
{
    m_color = c;
    update();
}

void TkivPanel::setGradientStartColor(TColor c)
{
    m_gradientStart = c;
    update();
}

void TkivPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_gradientStart == m_color) {
        p.fillRect(rect(), ToQColor(m_color));
        return;
    }
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, ToQColor(m_gradientStart));
    g.setColorAt(1, ToQColor(m_color));
    p.fillRect(rect(), g);
}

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
