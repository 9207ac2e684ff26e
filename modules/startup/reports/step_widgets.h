#pragma once
// The two controls the step-report windows use beyond the shared ones: the grid, which
// tells its owner about a press once the pressed cell is known, and the tab control, which
// hosts a page on a tab it already holds.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/page_control.h"

#include "core/sql/res_sql.h"
#include "modules/startup/reports/step_definitions.h"

#include <functional>

class TADOQuery;
class TQelCondition;
class TQelForm;

namespace qel::startup
{

// Binds a condition panel of a step-report form: its value callback answers from the
// values of the form's last search (type 0 the value, 2 the shown text, of the last item of
// that name) and app-detail contents (type 1); its queries run through the form; its hints
// show on the form; its picker runs under the form's event lock. lastValues belongs to the
// form, which owns the panel.
void BindStepCondition(TQelForm *form, TQelCondition *panel, const TqelDataSeq *lastValues);

// The current record of an open query as a definition row (a missing column reads empty).
TStepRow StepRowOf(TADOQuery *q);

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
