#pragma once
// TQelVideoPanel: the live picture of the capture workstation. It paints the latest frame
// scaled to its inside (black before the first one) within a raised inner and lowered outer
// bevel, and reports pointer moves and size changes to its owner.

#include <QFrame>
#include <QImage>
#include <functional>

class TQelVideoPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TQelVideoPanel(QWidget *parent = nullptr);

    // Shown at the next paint; a null picture shows black.
    void setFrame(const QImage &frame);
    QImage frame() const { return m_frame; }
    int framesShown() const { return m_framesShown; }

    std::function<void(const QPoint &position)> OnPointerMove;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_frame;
    int m_framesShown = 0;
};
