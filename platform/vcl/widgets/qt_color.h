#pragma once
// TColor <-> QColor; clNone is transparent.

#include "platform/vcl/color.h"

#include <QColor>

QColor ToQColor(TColor c);
TColor FromQColor(const QColor &c);
