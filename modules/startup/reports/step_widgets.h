#pragma once
// The two controls the step-report windows use beyond the shared ones: the grid, which
// tells its owner about a press once the pressed cell is known, and the tab control, which
// hosts a page on a tab it already holds.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/page_control.h"

#include <functional>

namespace qel::startup
{

class TStepGrid : public TkivInputGrid
{
    Q_OBJECT
public:
    explicit TStepGrid(QWidget *parent = nullptr);

    // The cell under the last press (column, row; -1 outside the cells).
    int PressedCol() const { return m_pressedCol; }
    int PressedRow() const { return m_pressedRow; }
    // After the grid handled a press; the pressed cell is known by then.
    std::function<void(TStepGrid *sender, Qt::MouseButton button)> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    int m_pressedCol = -1;
    int m_pressedRow = -1;
};

class TStepPageControl : public TDePageControl
{
    Q_OBJECT
public:
    using TDePageControl::TDePageControl;
    // Puts the form on a sheet of this control (no page limit, no caption check: the sheet
    // is counted already) and selects it.
    TDeTabSheet *HostPage(QWidget *form, TDeTabSheet *sheet) { return HostForm(form, sheet); }
};

} // namespace qel::startup
