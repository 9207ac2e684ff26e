#include "modules/startup/reports/step_widgets.h"

#include <QMouseEvent>
#include <QPointer>

namespace qel::startup
{

TStepGrid::TStepGrid(QWidget *parent) : TkivInputGrid(parent) {}

void TStepGrid::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    TGridCoord cell = MouseCoord(pos.x(), pos.y());
    CheckMergeCell(cell.X, cell.Y);
    m_pressedCol = cell.X;
    m_pressedRow = cell.Y;
    const Qt::MouseButton button = e->button();
    QPointer<TStepGrid> alive(this);
    TkivInputGrid::mousePressEvent(e);
    // A handler may close the window that holds the grid.
    if (alive && OnMouseDown)
        OnMouseDown(this, button);
}

} // namespace qel::startup
