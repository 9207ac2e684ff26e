#pragma once
// QelKnowledge's window table: the privilege id 80199200 (the whole id) opens the
// knowledge-base window (without an owner: the host takes it as a tab); any other id
// answers nothing. isFind always comes back false, as the host expects of this module.

#include "framework/module_entry/window_registry.h"

namespace qel::knowledge
{
// The table's rows, declared once.
qel::module::TWindowRows WindowRows();
// Puts the module's window into the registry; run again it puts back the real one.
void RegisterKnowledgeWindows();

TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);
} // namespace qel::knowledge
