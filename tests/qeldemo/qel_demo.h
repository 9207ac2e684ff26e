#pragma once
// QelDemo: a module library on the common entry code with three windows, for the client
// until real modules exist and for the module-interface tests.

#include <QtGlobal>

inline constexpr qint64 kQelDemoPatientList = 89990001; // window: the demo inpatients
inline constexpr qint64 kQelDemoDialog = 89990002;      // dialog, shown and freed
inline constexpr qint64 kQelDemoRefusing = 89990003;    // initFm refuses
