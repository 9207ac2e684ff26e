/*
 * Converts between a cycle plan's checked slots and its stored times text, without widgets. The
 * dialog maps its boxes to slots through UnitSlots, writes the text with ExeTimeText and reads it
 * back with ExeTimeSlots.
 */
#include "modules/inpatient/orders/cycleplan/tactics_rules.h"

#include <algorithm>

namespace qel::cycleplan
{

namespace
{
// Hours are zero-padded to two digits and weekdays are not: hour 8 gives "08h", weekday 3 gives
// "3w".
QString slotText(TacticsUnit unit, int slot)
{
    return unit == TacticsUnit::Day ? QStringLiteral("%1h").arg(slot, 2, 10, QLatin1Char('0'))
                                    : QStringLiteral("%1w").arg(slot);
}
} // namespace

TacticsUnit UnitOfName(const QString &name)
{
    const QString n = name.trimmed();
    if (n == QStringLiteral("天"))
        return TacticsUnit::Day;
    if (n == QStringLiteral("周"))
        return TacticsUnit::Week;
    return TacticsUnit::Other;
}

QList<int> UnitSlots(TacticsUnit unit)
{
    QList<int> cells;
    if (unit == TacticsUnit::Day)
        for (int h = 0; h < 24; ++h)
            cells << h;
    else if (unit == TacticsUnit::Week)
        for (int d = 1; d <= 7; ++d)
            cells << d;
    return cells;
}

// The slots are sorted and duplicates removed before they are written, and slots outside the unit
// are dropped. Under Day, [20,8,8,30] gives "08h,20h".
QString ExeTimeText(TacticsUnit unit, QList<int> checked)
{
    const QList<int> valid = UnitSlots(unit);
    std::sort(checked.begin(), checked.end());
    checked.erase(std::unique(checked.begin(), checked.end()), checked.end());
    QStringList parts;
    for (int slot : checked)
        if (valid.contains(slot))
            parts << slotText(unit, slot);
    return parts.join(QLatin1Char(','));
}

// Items are trimmed and compared without case, but the padding must match: "8h" names no hour. The
// result is ascending because the outer loop walks the unit's slots. Under Day, " 20H,08h" gives
// [8,20].
QList<int> ExeTimeSlots(TacticsUnit unit, const QString &text)
{
    // Whole items only: "11w" names no weekday 1.
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<int> cells;
    for (int slot : UnitSlots(unit))
        for (const QString &item : items)
            if (item.trimmed().compare(slotText(unit, slot), Qt::CaseInsensitive) == 0) {
                cells << slot;
                break;
            }
    return cells;
}

} // namespace qel::cycleplan
