#include "connectors/imaging/video_panel.h"

#include <QMouseEvent>
#include <QPainter>

TQelVideoPanel::TQelVideoPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setMouseTracking(true);
    setMinimumSize(160, 120);
    // Every pixel inside is painted: no background fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TQelVideoPanel::setFrame(const QImage &frame)
{
    m_frame = frame;
    update(contentsRect());
}

void TQelVideoPanel::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        const QRect inside = contentsRect();
        if (m_frame.isNull()) {
            p.fillRect(inside, Qt::black);
        } else {
            p.drawImage(inside, m_frame);
            ++m_framesShown;
        }
        // The raised inner bevel.
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(inside.topLeft(), inside.topRight());
        p.drawLine(inside.topLeft(), inside.bottomLeft());
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(inside.bottomLeft(), inside.bottomRight());
        p.drawLine(inside.topRight(), inside.bottomRight());
    }
    QFrame::paintEvent(event);
}

void TQelVideoPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (OnPointerMove)
        OnPointerMove(event->position().toPoint());
    QFrame::mouseMoveEvent(event);
}

void TQelVideoPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (OnResize)
        OnResize();
}
