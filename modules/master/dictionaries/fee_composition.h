#pragma once
// The rules of a fee item's composition (the component items its price is split over) and
// of its material mapping, apart from the grids that hold them, and the statements that
// save them. Both lists are kept as numbered versions: a save writes a whole new version
// and older ones stay, so charges made earlier keep the version they were made with.
//
// Version numbers are taken inside the writing transaction from what is stored, never from
// what the dialog loaded, so two editors saving one item get two versions (the unique keys
// (feeid, compositionnum, detailfeeid) and (feeid, CSPDNum, type, detailfeeid) back this).
// Ids enter the statements as parsed numbers, money as the money type's text, codes and
// typed values quoted. No widgets here.

#include "platform/vcl/currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace qel::master::fee
{

// One used row of a composition or mapping grid, as the grid holds it.
struct TFeePart {
    int row = 0;          // the grid row
    QString detailId;     // the component's id ("0" or empty: none chosen)
    QString type;         // the mapped material's kind (mapping only)
    QString qt;           // 数量
    QString uprice;       // 单价
    QString amount;       // 金额 (composition only)
    QString state;        // the component's own state
};

// True when the part names a component.
bool HasComponent(const TFeePart &part);

// Every pair (a, b) of grid rows, a before b, naming the same component (and, for the
// mapping, the same kind).
QList<QPair<int, int>> RepeatedRows(const QList<TFeePart> &parts, bool byType = false);

// The components' amounts add up to 0 or exactly to the price (compared at four decimals).
// False also when an amount is no number.
bool AmountsMatch(const QList<TFeePart> &parts, const Currency &price);

// True when both lists name the same components with the same quantity and price texts,
// whatever their order.
bool SameComposition(const QList<TFeePart> &now, const QList<TFeePart> &loaded);

// 单价 from 金额 ÷ 数量 and 金额 from 数量 × 单价, four decimals; empty when the inputs are
// no numbers or the quantity is 0.
QString PriceOfAmount(const QString &amount, const QString &qt);
QString AmountOfPrice(const QString &qt, const QString &uprice);

// A composition row's share of the item price, two decimals (of the amount itself when the
// price is 0).
Currency RateOf(const Currency &amount, const Currency &price);

// A new composition version of the item: its compositionnum raised past every stored
// version, then one insert per part reading that number. No parts: the version stays empty
// (a composition emptied on purpose).
QStringList CompositionStatements(qint64 itemId, const Currency &price,
                                  const QList<TFeePart> &parts);

// A new material-mapping version of the item: the first row takes the stored largest
// number + 1, the others that number. Empty without parts.
QStringList MappingStatements(qint64 itemId, const QList<TFeePart> &parts);

// The execution requirement and department of one item (byClass false) or of every item
// of a class (byClass true): the requirement index written, the department rows replaced
// by one holding dept (none when dept is empty).
QStringList ExeDeptStatements(qint64 id, bool byClass, int requirement, const QString &dept);

} // namespace qel::master::fee
