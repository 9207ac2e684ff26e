#pragma once
// QelEquipment's window table: 81901000 opens the equipment catalogue, 81902000 the asset
// ledger; any other id answers nothing (the buttons' rights and the dialogs have no entry).
// Windows are made without an owner (the host takes them as tabs); isFind always comes back
// false.

#include <QString>
#include <QtGlobal>

class TQelForm;

namespace qel::equipment
{
constexpr qint64 kDevViewID = 81901000;
constexpr qint64 kDevPurchViewID = 81902000;

TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);
} // namespace qel::equipment
