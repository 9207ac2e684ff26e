/*
 * Holds the rules for a fee item's composition and material mapping and builds the SQL that saves
 * them, working only on lists of TFeePart read from the grids. Texts from the grids are parsed
 * leniently: a bad id becomes 0, bad money becomes zero, and a fractional quantity becomes 0. The
 * checks (repeated rows, amount total, unchanged composition) come first, and the statement
 * builders follow. Both builders take new version numbers from stored rows at write time, so the
 * caller must run their statements in order inside one transaction.
 */
#include "modules/master/dictionaries/fee_composition.h"

#include "core/text/text_utils.h"

namespace qel::master::fee
{

namespace
{
// Accepts surrounding blanks, so " 12 " gives 12; any text that is not a whole number gives 0.
qint64 idOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// Unparsable or empty text gives the zero value, so an empty amount reads as 0.
Currency moneyOf(const QString &text)
{
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c))
        return Currency();
    return c;
}

// A whole quantity as typed ("2", "2.0000"); 0 for anything else.
qint64 qtOf(const QString &text)
{
    // Currency keeps a scaled integer, so a whole value has no remainder against Scale: "2.0000"
    // gives 2, while "2.5" and "abc" give 0.
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c) || c.raw() % Currency::Scale != 0)
        return 0;
    return c.raw() / Currency::Scale;
}

QString money(const Currency &c)
{
    return c.toString();
}
} // namespace

// Only the text is tested, so a row whose id is blank or the literal "0" counts as having no
// component.
bool HasComponent(const TFeePart &part)
{
    const QString id = part.detailId.trimmed();
    return !id.isEmpty() && id != QLatin1String("0");
}

// Compares each named row with every later named row. Ids are compared as parsed numbers, so "12"
// and " 12" match. The pairs carry the rows' grid row numbers, not list positions. Three equal
// rows give three pairs.
QList<QPair<int, int>> RepeatedRows(const QList<TFeePart> &parts, bool byType)
{
    QList<QPair<int, int>> pairs;
    for (int a = 0; a < parts.size(); ++a) {
        if (!HasComponent(parts[a]))
            continue;
        for (int b = a + 1; b < parts.size(); ++b)
            if (HasComponent(parts[b]) &&
                idOf(parts[a].detailId) == idOf(parts[b].detailId) &&
                (!byType || parts[a].type.trimmed() == parts[b].type.trimmed()))
                pairs.append({parts[a].row, parts[b].row});
    }
    return pairs;
}

bool AmountsMatch(const QList<TFeePart> &parts, const Currency &price)
{
    // Rows without a component and rows with an empty amount are skipped; one non-numeric amount,
    // or a total that cannot be converted, gives false.
    CurrencyTotal total;
    for (const TFeePart &p : parts) {
        if (!HasComponent(p))
            continue;
        const QString amount = p.amount.trimmed();
        if (!amount.isEmpty() && !total.add(amount))
            return false;
    }
    Currency sum;
    if (!total.toCurrency(sum))
        return false;
    // A total of zero is accepted as "no split given". Example: price 30 with amounts 10 and 20 is
    // true, amounts 10 and 15 are false, and all amounts empty is true.
    return sum == Currency() || sum == price;
}

bool SameComposition(const QList<TFeePart> &now, const QList<TFeePart> &loaded)
{
    // Unnamed rows are dropped from both sides first, so trailing empty rows never count as a
    // change.
    QList<TFeePart> a, b;
    for (const TFeePart &p : now)
        if (HasComponent(p))
            a.append(p);
    for (const TFeePart &p : loaded)
        if (HasComponent(p))
            b.append(p);
    if (a.size() != b.size())
        return false;
    // Each current row must find a loaded row with the same id, quantity and unit price, compared
    // as parsed values, so "2" matches "2.00"; the amount is not compared.
    for (const TFeePart &p : a) {
        bool found = false;
        for (const TFeePart &o : b)
            if (idOf(o.detailId) == idOf(p.detailId) && moneyOf(o.qt) == moneyOf(p.qt) &&
                moneyOf(o.uprice) == moneyOf(p.uprice)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

QString PriceOfAmount(const QString &amount, const QString &qt)
{
    Currency a, q;
    if (!Currency::tryParse(amount.trimmed(), a) || !Currency::tryParse(qt.trimmed(), q) ||
        q == Currency())
        return QString();
    // Example: amount 30 and quantity 3 give 10.0000.
    return (a / q).toString();
}

QString AmountOfPrice(const QString &qt, const QString &uprice)
{
    Currency q, p;
    if (!Currency::tryParse(qt.trimmed(), q) || !Currency::tryParse(uprice.trimmed(), p) ||
        q == Currency())
        return QString();
    return (q * p).toString();
}

Currency RateOf(const Currency &amount, const Currency &price)
{
    // A zero price divides by 1, so the rate equals the amount itself. Example: amount 10 of price
    // 30 gives 0.33.
    const Currency divisor = price == Currency() ? Currency::fromInt(1) : price;
    return (amount / divisor).rounded(2);
}

QStringList CompositionStatements(qint64 itemId, const Currency &price,
                                  const QList<TFeePart> &parts)
{
    // Example: the item holds 3 and its stored composition rows reach 4, so the update sets 5, and
    // every following insert copies 5 from the item row. The update must therefore come first.
    const QString id = QString::number(itemId);
    // The item's own number stands for a version saved without rows; a package that has
    // none yet (NULL where the column allows it) gets version 1.
    QStringList sqls{
        QStringLiteral("update T_Bas_Fee_Dict set compositionnum = (select isnull(max(n), 0) "
                       "from (select compositionnum n from T_Bas_Fee_Dict where "
                       "id = %1 union all select compositionnum from "
                       "T_Bas_Fee_Composition where feeid = %1) v) + 1 where id = %1")
            .arg(id)};
    for (const TFeePart &p : parts) {
        const Currency amount = moneyOf(p.amount);
        // The quantity passes through qtOf, so a fractional quantity is saved as 0.
        sqls << QStringLiteral("insert into T_Bas_Fee_Composition(feeid, detailfeeid, uprice, qt, "
                               "amount, rate, compositionnum) select %1, %2, %3, %4, %5, %6, "
                               "compositionnum from T_Bas_Fee_Dict where id = %1")
                    .arg(id, QString::number(idOf(p.detailId)), money(moneyOf(p.uprice)),
                         QString::number(qtOf(p.qt)), money(amount),
                         money(RateOf(amount, price)));
    }
    return sqls;
}

QStringList MappingStatements(qint64 itemId, const QList<TFeePart> &parts)
{
    const QString id = QString::number(itemId);
    QStringList sqls;
    for (const TFeePart &p : parts) {
        // An empty kind is saved as "0".
        const QString type = p.type.trimmed().isEmpty() ? QStringLiteral("0") : p.type.trimmed();
        // Inside the transaction the first row's number is the largest stored one.
        const QString version = sqls.isEmpty() ? QStringLiteral("isnull(max(CSPDNum), 0) + 1")
                                               : QStringLiteral("isnull(max(CSPDNum), 0)");
        // The aggregate select yields one row even when the item has no mapping yet, so max is
        // NULL, isnull makes it 0, and the first row gets 1. Example: a stored maximum of 2 gives
        // 3 for the first insert, and the later inserts read max as 3 because the first row is
        // already in the table.
        sqls << QStringLiteral("insert into T_Bas_Fee_CSPD(type, feeid, detailfeeid, uprice, qt, "
                               "CSPDNum) select %1, %2, %3, %4, %5, %6 from T_Bas_Fee_CSPD "
                               "where feeid = %2")
                    .arg(SqlQuoted(type), id, QString::number(idOf(p.detailId)),
                         money(moneyOf(p.uprice)), QString::number(qtOf(p.qt)), version);
    }
    return sqls;
}

QStringList ExeDeptStatements(qint64 id, bool byClass, int requirement, const QString &dept)
{
    // The same condition selects a single item by id, or every item of a class by feeclassid, for
    // the update, the delete and the insert.
    const QString where = (byClass ? QStringLiteral("  where feeclassid= ")
                                   : QStringLiteral("  where id= ")) +
                          QString::number(id);
    QStringList sqls{
        QStringLiteral("update  T_Bas_Fee_Dict set technoloyflag=") +
            SqlQuoted(QString::number(requirement)) + where,
        QStringLiteral("delete from T_Bas_Fee_Dept where feeid  in (select id from "
                       "T_Bas_Fee_Dict ") +
            where + QLatin1Char(')')};
    // Without a department only the old rows are deleted; otherwise each matched item gets exactly
    // one department row.
    if (!dept.trimmed().isEmpty())
        sqls << QStringLiteral("insert into T_Bas_Fee_Dept(feeid,feedept) select id,") +
                    SqlQuoted(dept.trimmed()) + QStringLiteral(" from T_Bas_Fee_Dict ") + where;
    return sqls;
}

} // namespace qel::master::fee
