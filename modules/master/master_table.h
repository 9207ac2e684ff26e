#pragma once
// QelMaster's window table: which window a privilege id opens and how (a tab handed to the
// host, or a dialog shown and freed at once). The ids are compared on their low 32 bits,
// and that 32-bit value is what the window's initFm receives.
//
// The makers of the classes are listed per library (master_windows.h) and put in place when
// the module is loaded. An id whose class is not registered answers nullptr with isFind
// false, so the host asks the next module. Windows that one window lends another are made
// by class name too (qel::module::MakeWindow("TfChangeCard")). Main thread only.

#include "framework/module_entry/window_registry.h"

namespace qel::master
{

// The table's rows, declared once.
qel::module::TWindowRows WindowRows();

// The table's row for an id (low 32 bits); null for an id the module does not know.
const qel::module::TWindowRow *WindowFor(qint64 iPrivilegeID);

// DLLForm's table: tab windows with isFind true, modal ones shown and freed (isFind true,
// nullptr). iType has no effect.
TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);

} // namespace qel::master
