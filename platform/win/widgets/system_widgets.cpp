#include "platform/win/widgets/system_widgets.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

TShiftState GetKeyShiftState()
{
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    TShiftState state = 0;
    if (mods & Qt::ShiftModifier)
        state |= ssShift;
    if (mods & Qt::AltModifier)
        state |= ssAlt;
    if (mods & Qt::ControlModifier)
        state |= ssCtrl;
    return state;
}

bool IsMouseInControl(const QWidget *control, bool useClientRect)
{
    if (!control)
        return false;
    const QPoint p = control->mapFromGlobal(QCursor::pos());
    return (useClientRect ? control->contentsRect() : control->rect()).contains(p);
}

void GetScrollBarsVisible(const QAbstractScrollArea *area, bool &horizontal, bool &vertical)
{
    horizontal = vertical = false;
    if (!area)
        return;
    const QScrollBar *h = area->horizontalScrollBar();
    const QScrollBar *v = area->verticalScrollBar();
    horizontal = h && h->minimum() != h->maximum();
    vertical = v && v->minimum() != v->maximum();
}

void ShowDropDownGrid(QWidget *grid, const QRect &rect, bool show)
{
    if (!grid)
        return;
    if (show) {
        if (grid->isWindow()) {
            // A tool-tip window is never activated by the window system, and it is placed
            // exactly where asked.
            const Qt::WindowFlags wanted =
                Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
            if (grid->windowFlags() != wanted)
                grid->setWindowFlags(wanted);
            grid->setAttribute(Qt::WA_ShowWithoutActivating);
        }
        grid->setGeometry(rect);
        grid->show();
        return;
    }
    // Closing lets the drop-down run its close handling before it disappears.
    const QPointer<QWidget> alive(grid);
    grid->close();
    if (alive)
        grid->hide();
}
