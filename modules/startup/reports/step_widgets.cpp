/*
 * Connects the step-report grid and condition panels to their form. The grid stores the pressed
 * cell, passes the press to its base class, and then calls OnMouseDown only if the grid still
 * exists. StepRowOf turns a query's current record into a column lookup. BindStepCondition sets
 * the panel callbacks and wraps the picker that CreatePopCondition installs, so that the picker
 * runs under the form's event lock.
 */
#include "modules/startup/reports/step_widgets.h"

#include "core/session/qel_param.h"
#include "framework/condition.h"
#include "framework/form_ex.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"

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
    // The cell is stored before the base handler runs, so OnMouseDown and anything the base press
    // triggers already see it.
    m_pressedCol = cell.X;
    m_pressedRow = cell.Y;
    const Qt::MouseButton button = e->button();
    // The base handler may end in the grid's deletion, so the button is copied first and the
    // QPointer becomes null if that happens.
    QPointer<TStepGrid> alive(this);
    TkivInputGrid::mousePressEvent(e);
    // A handler may close the window that holds the grid.
    if (alive && OnMouseDown)
        OnMouseDown(this, button);
}

TStepRow StepRowOf(TADOQuery *q)
{
    // The lambda captures only the query pointer, so each call reads the record the query is on at
    // that moment, and the query must outlive the row.
    return [q](const QString &column) {
        TField *f = q->FindField(column);
        return f ? f->AsString() : QString();
    };
}

void BindStepCondition(TQelForm *form, TQelCondition *panel, const TqelDataSeq *lastValues)
{
    panel->setQelEventWaitMs(0);
    panel->OnGetQelConditionValue = [lastValues](const QString &name, int kind, QString &value) {
        if (kind == 1) {
            value = GetQelParam()->getSqlAppDetailByID(name);
            return;
        }
        if (kind != 0 && kind != 2)
            return;
        // The loop does not break, so when several items share one name the last match wins.
        for (const TqelData &d : *lastValues)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                value = kind == 0 ? d.value : d.memo;
    };
    panel->OnQelOpenData = [form](QObject *, TADOQuery *q) {
        return q && form->OpenSQL(q->SQL(), q);
    };
    panel->OnQelShowHint = [form](const QString &text, bool isErr) {
        form->ShowHintMessage(text, isErr);
    };
    panel->CreatePopCondition();
    // CreatePopCondition has to run first, because the picker it sets is saved here and called
    // from inside the lock.
    const auto popup = panel->OnGetQelButtonEditValue;
    panel->OnGetQelButtonEditValue = [form, panel, popup](const TqelConditionInfo &info,
                                                          QString &text, QString &value) {
        TQelFormEx::TEventLock lock(form->QelFormEx1, panel,
                                    QStringLiteral("QelCondition1GetQelButtonEditValue"));
        if (lock.Skipped() || !popup)
            return;
        popup(info, text, value);
    };
}

} // namespace qel::startup
