#pragma once
// QelEquipment's window table: 81901000 opens the equipment catalogue, 81902000 the asset
// ledger, 81903000, 81904000 and 81905000 the turnover, repair and scrap order lists; any
// other id answers nothing (the buttons' rights and the dialogs have no entry). The whole
// id is compared. Windows are made without an owner (the host takes them as tabs); isFind
// always comes back false.

#include "framework/module_entry/window_registry.h"

namespace qel::equipment
{
// The table's rows, declared once.
qel::module::TWindowRows WindowRows();
// Puts the module's windows into the registry; run again it puts back the real ones.
void RegisterEquipmentWindows();

TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);
} // namespace qel::equipment
