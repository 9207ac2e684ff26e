#pragma once
// The times of a cycle plan without widgets: unit "天" keeps hours as "00h".."23h", unit
// "周" weekdays as "1w".."7w", joined by "," in ascending order; other units keep none.

#include <QList>
#include <QString>

namespace qel::cycleplan
{

enum class TacticsUnit { Day, Week, Other };

// By the unit's name ("天", "周"); any other name is Other.
TacticsUnit UnitOfName(const QString &name);
// Hours 0..23 for Day, weekdays 1..7 for Week, none for Other.
QList<int> UnitSlots(TacticsUnit unit);
// The stored text of the checked slots (out-of-range slots dropped).
QString ExeTimeText(TacticsUnit unit, QList<int> checked);
// The slots the stored text names, ascending.
QList<int> ExeTimeSlots(TacticsUnit unit, const QString &text);

} // namespace qel::cycleplan
