#pragma once
// System functions that need the window system: modifier keys, the mouse over a control,
// scroll-bar state and drop-down windows that do not take the focus. Main thread only.

#include <QRect>

class QAbstractScrollArea;
class QWidget;

// Modifier keys as bit values.
enum TShiftStateBit : int { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = int;

// The modifier keys held down now.
TShiftState GetKeyShiftState();

// Whether the mouse cursor lies inside the control: its client area (the contents
// rectangle, inside frames and margins), or with useClientRect False its whole rectangle.
bool IsMouseInControl(const QWidget *control, bool useClientRect);

// Whether each scroll bar has a range (its minimum differs from its maximum).
void GetScrollBarsVisible(const QAbstractScrollArea *area, bool &horizontal, bool &vertical);

// Shows the drop-down at the rectangle (global coordinates for a top-level drop-down, parent
// coordinates for a child) without activating it or raising it; or closes and hides it.
// A top-level drop-down is made a frameless window that is never activated, so the edit
// that opened it keeps the keyboard while the drop-down still takes mouse clicks.
void ShowDropDownGrid(QWidget *grid, const QRect &rect, bool show);
