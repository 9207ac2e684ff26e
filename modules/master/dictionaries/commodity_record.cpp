/*
 * Turns a commodity as the dialogs hold it into the statements that save it, and provides the
 * price helpers the dialogs use. SaveStatements builds the record's columns through setValue,
 * where a later call overrides an earlier one. It may first delete old child rows, then emits the
 * record's insert or update and inserts every price, usage and floor row with key 0 and the save's
 * insertid. It ends with one bind statement for each child table that received rows. One TResSql
 * builds every statement, and the first failure returns an empty list.
 */
#include "modules/master/dictionaries/commodity_record.h"

#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"

#include <memory>

namespace qel::master::commodity
{
namespace
{

constexpr const char *kDict = "T_Bas_Commodities_Dict";
constexpr const char *kPrice = "T_Bas_Drug_Price";
constexpr const char *kUsage = "T_Bas_Drug_Usage";
constexpr const char *kFloor = "T_Bas_Drug_Warehouse_Stockminnum";

// Trims the text, then requires all of it to be an integer: " 42 " gives 42, while "" or "4a"
// gives none.
std::optional<qint64> parsedId(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString valueOf(const TColumns &columns, const QString &name)
{
    // Column names match without regard to case; the first match wins, and a missing column reads
    // as empty.
    for (const auto &[column, value] : columns)
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

void setValue(TColumns &columns, const QString &name, const QString &value)
{
    // Replaces the first match in place, keeping its position and spelling; only a name not yet
    // present is appended at the end.
    for (auto &pair : columns)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
            pair.second = value;
            return;
        }
    columns.append({name, value});
}

// Empty or zero decimal texts become "1".
QString oneWhenEmpty(const QString &text)
{
    Currency v;
    // Example: "", "0" and "0.00" become "1"; a text that does not parse is returned trimmed, not
    // replaced.
    if (text.trimmed().isEmpty() || (Currency::tryParse(text.trimmed(), v) && v == Currency()))
        return QStringLiteral("1");
    return text.trimmed();
}

// The drug's computed columns: dosage and coefficient default to 1 (dosage also when its
// unit is the base unit), the catalogue flag follows its code.
void normaliseDrug(TColumns &columns)
{
    QString dosage = oneWhenEmpty(valueOf(columns, QStringLiteral("dosage")));
    const QString dosageUnit = valueOf(columns, QStringLiteral("dosageunitcode")).trimmed();
    // A dosage unit equal to the base unit forces the dosage to 1; two empty units do not.
    if (!dosageUnit.isEmpty() &&
        dosageUnit == valueOf(columns, QStringLiteral("baseunitcode")).trimmed())
        dosage = QStringLiteral("1");
    setValue(columns, QStringLiteral("dosage"), dosage);
    setValue(columns, QStringLiteral("jlxs"),
             oneWhenEmpty(valueOf(columns, QStringLiteral("jlxs"))));
    // baseflag is "1" exactly when basecode holds more than spaces.
    setValue(columns, QStringLiteral("baseflag"),
             valueOf(columns, QStringLiteral("basecode")).trimmed().isEmpty()
                 ? QStringLiteral("0")
                 : QStringLiteral("1"));
}

// One insert (leaving out empty values) or update (writing all) of the columns.
QString statement(TResSql &res, const QString &table, const QString &condition,
                  const TColumns &columns, bool insert, QString *error)
{
    // The same TResSql builds every statement, so setTable comes first each time to point it at
    // the new table and condition.
    res.setTable(table, condition, true);
    for (const auto &[column, value] : columns)
        res.AddParam(column, value, qelStrQuoted);
    const QString sql = insert ? res.getInsert(false) : res.getUpdate(false);
    // An empty statement signals failure; the reason reaches *error only when a pointer was
    // passed, and otherwise names the table.
    if (sql.isEmpty() && error)
        *error = res.GetErrmsg().isEmpty() ? QStringLiteral("无法生成") + table : res.GetErrmsg();
    return sql;
}

// A modified drug's usage row is rewritten in place: the columns the dialog owns are set (an
// empty one to null, as an insert leaving it out stores it), and a column a site keeps
// beside them, such as the order entry's default dose, stays. A drug without a usage row
// gets one, bound to the record by the key like every new child row.
QStringList usageInPlace(const TColumns &columns, qint64 id)
{
    const QString sid = QString::number(id);
    QStringList set, names, values;
    for (const auto &[column, value] : columns) {
        // drugid stays out of the SET list, so an existing row keeps its binding; insertid is
        // written, so the later bind statement matches this row too.
        if (column.compare(QLatin1String("drugid"), Qt::CaseInsensitive) != 0)
            set << column + QStringLiteral(" = ") +
                       (value.isEmpty() ? QStringLiteral("null") : SqlQuoted(value));
        // The insert lists only non-empty values, drugid "0" included, just as statement() would
        // build it.
        if (!value.isEmpty()) {
            names << column;
            values << SqlQuoted(value);
        }
    }
    // Both statements run. With a usage row present, the update changes it and the guarded insert
    // adds nothing; without one, the update matches nothing and the insert creates the row.
    return {QStringLiteral("update %1 set %2 where drugid = %3")
                .arg(QLatin1String(kUsage), set.join(QStringLiteral(", ")), sid),
            QStringLiteral("insert into %1(%2) select %3 where not exists (select 1 from %1 "
                           "where drugid = %4)")
                .arg(QLatin1String(kUsage), names.join(QLatin1Char(',')),
                     values.join(QLatin1Char(',')), sid)};
}

QString bindStatement(const char *table, const char *column, qint64 key)
{
    // Sets each child row's key column to the id of the dict row with the same insertid, limited
    // to this save's key. Example: price rows inserted with drugid 0 and insertid 77 get the id of
    // the record whose insertid is 77.
    return QStringLiteral("update t1 set t1.%1=t2.id  from %2 t1  inner join (select id,insertid "
                          "from %3) t2  on t1.insertid=t2.insertid where t2.insertid =%4")
        .arg(QLatin1String(column), QLatin1String(table), QLatin1String(kDict),
             QString::number(key));
}

} // namespace

bool PriceAboveZero(const QString &text)
{
    Currency c;
    // Example: "0" and "abc" are refused, " 12.5 " passes.
    return Currency::tryParse(text.trimmed(), c) && c > Currency();
}

std::optional<Currency> PackingPrice(Currency basePrice, Currency ratio)
{
    Currency packed;
    // tryMultiply reports a product outside the range instead of returning a wrapped value.
    if (!basePrice.tryMultiply(ratio, packed))
        return std::nullopt;
    return packed;
}

std::optional<QList<TPriceRow>> BaseAndPackingRows(const QString &baseUnit,
                                                   const QString &packingUnit, Currency ratio,
                                                   Currency uprice, Currency cprice)
{
    // Both packed prices must fit. Example: ratio 10 with uprice 1.25 and cprice 1.00 gives a
    // packing row of 12.5 and 10, and the base row keeps its default ratio of 1.
    const std::optional<Currency> packedU = PackingPrice(uprice, ratio);
    const std::optional<Currency> packedC = PackingPrice(cprice, ratio);
    if (!packedU || !packedC)
        return std::nullopt;
    TPriceRow base;
    base.unit = baseUnit;
    base.uprice = uprice;
    base.cprice = cprice;
    base.flag = pfBase;
    TPriceRow packing;
    packing.unit = packingUnit;
    packing.packingratio = ratio;
    packing.uprice = *packedU;
    packing.cprice = *packedC;
    packing.flag = pfPacking;
    return QList<TPriceRow>{base, packing};
}

void NormaliseDefault(QList<TPriceRow> &rows)
{
    bool marked = false;
    for (TPriceRow &r : rows) {
        // Example: marks on rows 2 and 3 leave only row 2 marked.
        if (r.isDefault && !marked)
            marked = true;
        else
            r.isDefault = false;
    }
    // An empty list stays empty; otherwise the first base row, or if there is none the first row,
    // becomes the default.
    if (marked || rows.isEmpty())
        return;
    for (TPriceRow &r : rows)
        if (r.flag == pfBase) {
            r.isDefault = true;
            return;
        }
    rows.first().isDefault = true;
}

QString EncodeNameList(const QStringList &names)
{
    QString out;
    for (const QString &name : names)
        if (!name.trimmed().isEmpty())
            out += name.trimmed() + QLatin1Char(',');
    return out;
}

QStringList DecodeNameList(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    QStringList names = stored.split(QLatin1Char(','));
    // split leaves an empty last entry after the final comma, which is dropped: "A,B," gives A and
    // B, while "A,,B" keeps the empty middle entry.
    if (stored.endsWith(QLatin1Char(',')))
        names.removeLast();
    return names;
}

TColumns ItemTypeColumns(TItemType type, const QString &baseUnit)
{
    // Drugs take every column from the dialog; consumables get five constants and materials eight.
    if (type == TItemType::Drug)
        return {};
    const QString one = QStringLiteral("1");
    TColumns out{{QStringLiteral("formcode"), one},
                 {QStringLiteral("typecode"), one},
                 {QStringLiteral("drugclassid"), one},
                 {QStringLiteral("dosageunitcode"), one},
                 {QStringLiteral("dosage"), one}};
    if (type == TItemType::Material)
        out << QPair{QStringLiteral("feeclassid"), one}
            << QPair{QStringLiteral("packingratio"), one}
            << QPair{QStringLiteral("packingunitcode"), baseUnit};
    return out;
}

QStringList SaveStatements(const TCommodity &c, const TSaveKeys &keys, const TInitials &initials,
                           QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QStringList();
    };
    // The key binds the child rows to the record, so a save without one is refused before any
    // statement is built.
    if (keys.key <= 0)
        return fail(QStringLiteral("没有保存键"));
    const bool adding = c.id.trimmed().isEmpty();
    std::optional<qint64> id;
    // Only a modify parses the id; an add is recognised by an id that is empty after trimming.
    if (!adding && !(id = parsedId(c.id)))
        return fail(QStringLiteral("商品id无效：") + c.id);

    // The record's own row.
    TColumns row;
    // The stored name is trimmed, but namelen counts the typed text with its spaces: " ab " stores
    // "ab" with namelen 4.
    row << QPair{QStringLiteral("name"), c.typedName.trimmed()}
        << QPair{QStringLiteral("namelen"), QString::number(c.typedName.size())};
    // The order of the setValue calls decides priority: dialog columns can override name and
    // namelen, while producearea, the item-type constants and the computed columns below override
    // the dialog's values.
    for (const auto &pair : c.columns)
        setValue(row, pair.first, pair.second);
    setValue(row, QStringLiteral("producearea"), c.producearea);
    for (const auto &[column, value] :
         ItemTypeColumns(c.itemType, valueOf(row, QStringLiteral("baseunitcode"))))
        setValue(row, column, value);
    if (c.itemType == TItemType::Drug) {
        normaliseDrug(row);
        const QString list = EncodeNameList(c.tradeNames);
        setValue(row, QStringLiteral("tnamelist"), list);
        // Without an initials callback, tpinyinlist and twblist keep whatever the dialog columns
        // gave them.
        if (initials) {
            QString wb;
            setValue(row, QStringLiteral("tpinyinlist"), initials(list, wb));
            setValue(row, QStringLiteral("twblist"), wb);
        }
    } else {
        // Non-drugs store the typed name, untrimmed, as their pinyin list.
        setValue(row, QStringLiteral("tpinyinlist"), c.typedName);
    }
    setValue(row, QStringLiteral("ItemType"), QString::number(int(c.itemType)));
    setValue(row, QStringLiteral("insertid"), QString::number(keys.key));
    // Prepended so the id leads the column list; an add with newId 0 leaves the id to the
    // database.
    if (adding && keys.newId > 0)
        row.prepend({QStringLiteral("id"), QString::number(keys.newId)});

    auto res = std::make_unique<TResSql>();
    QStringList out;
    if (!adding) {
        const QString sid = QString::number(*id);
        // A modify removes the old price and floor rows first; the usage row is kept and rewritten
        // later by usageInPlace.
        out << QStringLiteral("delete %1 where drugid = %2").arg(QLatin1String(kPrice), sid)
            << QStringLiteral("delete %1 where goodsid = %2").arg(QLatin1String(kFloor), sid);
    }
    const QString record = statement(
        *res, QLatin1String(kDict),
        adding ? QString() : QStringLiteral(" id = ") + QString::number(*id), row, adding, error);
    // A failed record statement returns an empty list, and statement() has already set *error.
    if (record.isEmpty())
        return {};
    out << record;

    const QString key = QString::number(keys.key);
    // NormaliseDefault works on a copy, so the caller's rows keep their own marks.
    QList<TPriceRow> prices = c.prices;
    NormaliseDefault(prices);
    for (const TPriceRow &p : prices) {
        // Prices are written with four decimals; drugid 0 only holds the place until the bind
        // statement at the end.
        const QString sql = statement(
            *res, QLatin1String(kPrice), QString(),
            {{QStringLiteral("drugid"), QStringLiteral("0")},
             {QStringLiteral("unit"), p.unit},
             {QStringLiteral("uprice"), p.uprice.toFixed(4)},
             {QStringLiteral("cprice"), p.cprice.toFixed(4)},
             {QStringLiteral("mprice"), p.mprice},
             {QStringLiteral("packingratio"), p.packingratio.toString()},
             {QStringLiteral("state"), p.isDefault ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("producearea"), c.producearea},
             {QStringLiteral("approvalno"), p.approvalno},
             {QStringLiteral("permitmentno"), p.permitmentno},
             {QStringLiteral("memo"), p.memo},
             {QStringLiteral("flag"), QString::number(p.flag)},
             {QStringLiteral("insertid"), key}},
            true, error);
        if (sql.isEmpty())
            return {};
        out << sql;
    }
    if (c.usage) {
        const TUsage &u = *c.usage;
        const TColumns usage{{QStringLiteral("drugid"), QStringLiteral("0")},
                             {QStringLiteral("skintestflag"),
                              u.skintest ? QStringLiteral("1") : QStringLiteral("0")},
                             {QStringLiteral("usage"), u.usage},
                             {QStringLiteral("wayid"), u.wayid},
                             {QStringLiteral("footnote"), u.footnote},
                             {QStringLiteral("frequencyid"), u.frequencyid},
                             {QStringLiteral("orderno"), QStringLiteral("0")},
                             {QStringLiteral("insertid"), key}};
        // A new drug has no usage row yet, so a plain insert is enough.
        if (adding) {
            const QString sql =
                statement(*res, QLatin1String(kUsage), QString(), usage, true, error);
            if (sql.isEmpty())
                return {};
            out << sql;
        } else {
            out << usageInPlace(usage, *id);
        }
    }
    int floors = 0;
    for (const TStockFloor &f : c.floors) {
        // Rows with both figures blank are skipped before the warehouse is checked; a single blank
        // figure is stored as 0.
        if (f.stockminnum.trimmed().isEmpty() && f.stockconstant.trimmed().isEmpty())
            continue;
        const std::optional<qint64> warehouse = parsedId(f.warehouseId);
        // A warehouse id that is not an integer refuses the whole save, even though earlier
        // statements were already built.
        if (!warehouse)
            return fail(QStringLiteral("仓库id无效：") + f.warehouseId);
        const auto figure = [](const QString &t) {
            return t.trimmed().isEmpty() ? QStringLiteral("0") : t.trimmed();
        };
        const QString sql = statement(*res, QLatin1String(kFloor), QString(),
                                      {{QStringLiteral("goodsid"), QStringLiteral("0")},
                                       {QStringLiteral("Warehouse"), QString::number(*warehouse)},
                                       {QStringLiteral("Stockminnum"), figure(f.stockminnum)},
                                       {QStringLiteral("StockConstant"), figure(f.stockconstant)},
                                       {QStringLiteral("insertid"), key}},
                                      true, error);
        if (sql.isEmpty())
            return {};
        out << sql;
        // Counts only the floors actually inserted, so no floor binding is emitted when every row
        // was skipped.
        ++floors;
    }
    // Binding comes last, once the record and all child rows exist. On modify, the record's update
    // carries the same insertid, so the bind finds the record too.
    if (!prices.isEmpty())
        out << bindStatement(kPrice, "drugid", keys.key);
    if (c.usage)
        out << bindStatement(kUsage, "drugid", keys.key);
    if (floors > 0)
        out << bindStatement(kFloor, "goodsid", keys.key);
    return out;
}

} // namespace qel::master::commodity
