#pragma once
// QelKnowledge's window table: the privilege id 80199200 opens the knowledge-base window
// (without an owner: the host takes it as a tab); any other id answers nothing. isFind
// always comes back false, as the host expects of this module.

#include <QString>
#include <QtGlobal>

class TQelForm;

namespace qel::knowledge
{
TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);
} // namespace qel::knowledge
