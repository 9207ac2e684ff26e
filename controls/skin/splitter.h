#pragma once
// TkivSpliter: the bar between two controls that the user drags to give the control on one of
// its sides more or less room. It shows its parent's background.

#include <QPointer>
#include <QWidget>
#include <functional>

enum TSplitterSide { ssLeft, ssTop, ssRight, ssBottom };

class TkivSpliter : public QWidget
{
    Q_OBJECT
public:
    explicit TkivSpliter(QWidget *parent = nullptr);

    // Where the resized control lies (ssLeft: left of the bar; its width changes).
    TSplitterSide Side() const { return m_side; }
    void setSide(TSplitterSide side);
    int MinSize() const { return m_minSize; }
    // Below 1 is stored as 1.
    void setMinSize(int v);
    // The control set here, or else the sibling whose edge touches the bar on its side.
    QWidget *Control() const;
    void setControl(QWidget *control) { m_control = control; }

    // May change the size a drag asks for or refuse it (the size then stays).
    std::function<bool(int &newSize)> OnCanResize;
    // After the drag ended with a changed size.
    std::function<void()> OnMoved;

protected:
    // The smallest size a drag may leave.
    virtual int minimumSplitSize() const { return m_minSize; }
    // False keeps the size (the check an owner binds to the bar).
    virtual bool canResize(int &newSize);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool horizontal() const { return m_side == ssLeft || m_side == ssRight; }
    void placeBeside(const QWidget *control);

    TSplitterSide m_side = ssLeft;
    int m_minSize = 30;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_dragged;
    QPoint m_pressGlobal;
    QRect m_startGeometry;
    bool m_moved = false;
};
