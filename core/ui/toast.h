#pragma once
// Short notices through a fading toast (TfHintForm) of their own, shown centred on the
// screen. Nothing is created while another application is active.

#include "platform/vcl/color.h"

#include <QString>

class TfHintForm;

// Shows text opaque for showMSeconds, fading over hideMSeconds, on backColor. The toast frees
// itself when it closes; answers it, or null when the application is not active.
TfHintForm *ShowToastHint(const QString &text, int showMSeconds, int hideMSeconds,
                          TColor backColor);
// The same with the toast's defaults: 1500 ms, 3000 ms, the button-face colour.
TfHintForm *ShowToastText(const QString &text);
