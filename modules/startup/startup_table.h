#pragma once
// QelStartup's window table: which window of the reports, statistics and administration
// tools opens for a privilege id, and how (a window for a tab, or a dialog shown at
// once). Ids are compared as the whole 64-bit id: an id above 32 bits is no window of this
// table. The windows register their makers by class name (qel::module::SetWindow) from
// the lists the module runs when loaded; an id whose window is not registered answers
// nothing (nullptr, isFind false), so the host asks the next module. Main thread only.

#include "framework/module_entry/window_registry.h"

namespace qel::startup
{

// The table's rows, declared once (the rows chosen by rule have no ids).
qel::module::TWindowRows WindowRows();

// The row for the id given the kind of its menu privilege (field "rf" of basic parameter
// "pri_" + id; -1 when none); null when the module has no window for it.
const qel::module::TWindowRow *WindowFor(qint64 iPrivilegeID, int riFelyFlag);

// DLLForm's table: the kind comes from the session's GetRiFelyFlag.
TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);

} // namespace qel::startup
