#pragma once
// Colours written as texts in settings and templates: "clRed", "$00BBGGRR" or the
// HTML form "#RRGGBB".

#include "platform/vcl/color.h"

#include <QString>

// Never fails: any text that cannot be read gives def.
TColor StrToColorDef(const QString &text, TColor def);

// A colour name or "$00BBGGRR"; with html, "#RRGGBB" for every colour with a fixed
// value (system colours keep their names, having no fixed value).
QString ColorToStrEx(TColor color, bool html = false);
