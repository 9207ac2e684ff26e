#pragma once
// The commodity record shared by the drug, consumable and material dialogs: one row of
// T_Bas_Commodities_Dict per stock item, told apart by ItemType, with its unit and price rows
// (T_Bas_Drug_Price), and for drugs one usage row (T_Bas_Drug_Usage) and stock floors per
// warehouse (T_Bas_Drug_Warehouse_Stockminnum). Headless: it builds values and statements;
// the dialog runs them (TQelForm::TransSQL) and owns every widget.
//
// The save is one statement list, run as one transaction, so the record and its child rows
// change together or not at all:
//   modify: delete the record's old price and floor rows, update the record (condition
//           " id = <id>");
//   add:    insert the record (with the id the caller drew when the table has no identity);
//   then every child row is inserted with drugid/goodsid 0 and the save's insertid key, and
//   one statement per child table binds them to the record found by that key. A modified
//   drug's usage row is updated in place instead (its columns the dialog does not write
//   stay) and inserted only when the drug has none.
// Typed values always enter as quoted literals (TResSql, qelStrQuoted); ids and the key are
// parsed as 64-bit integers before they enter SQL, and a text that is none refuses the save.
// Values travel as text: an insert leaves out empty columns (the database default applies),
// an update writes every listed column, an empty one as ''.

#include "platform/vcl/currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qel::master::commodity
{

enum class TItemType : int { Drug = 0, Consumable = 1, Material = 2 };

// Columns in the order they are written, with their values as text.
using TColumns = QList<QPair<QString, QString>>;

// Unit rows: flag 0 base unit (ratio 1), 1 packing unit, 2 any further unit.
enum TPriceFlag : int { pfBase = 0, pfPacking = 1, pfFurther = 2 };

struct TPriceRow {
    QString unit; // a code of class 7
    Currency uprice;
    Currency cprice;
    QString mprice = QStringLiteral("0"); // carried as entered
    Currency packingratio = Currency::fromInt(1);
    int flag = pfBase;
    bool isDefault = false; // written as state "1"
    QString approvalno, permitmentno, memo;
};

struct TUsage {
    bool skintest = false;
    QString usage;       // Chinese-medicine usage, class 65 (only when chosen)
    QString wayid;       // Western route, class 66 (only when chosen)
    QString footnote;    // class 67
    QString frequencyid; // T_Bas_Frequency row
};

struct TStockFloor {
    QString warehouseId;
    QString stockminnum;
    QString stockconstant;
};

struct TCommodity {
    TItemType itemType = TItemType::Drug;
    QString id;             // the record's id when modifying; empty when adding
    QString typedName;      // the name as typed: stored trimmed, namelen counts it untrimmed
    TColumns columns;       // the dialog's other columns (code, units, classes, ...)
    QStringList tradeNames; // drugs: the trade-name grid in grid order
    QString producearea;    // the record's producing area; every unit row takes it
    QList<TPriceRow> prices;
    std::optional<TUsage> usage; // drugs
    QList<TStockFloor> floors;   // drugs; rows with both figures empty are left out
};

// A retail price the dialogs save: a number above 0 (a price of 0 or below, or a text that is
// no number, is refused on its field).
bool PriceAboveZero(const QString &text);

// ratio × base price, rounded half up at the fourth decimal; none when the product lies
// outside the money type's range (the caller refuses the ratio and says so).
std::optional<Currency> PackingPrice(Currency basePrice, Currency ratio);

// The base row (ratio 1) and the packing row (the commodity's ratio, prices multiplied) of
// the base unit's prices; none when a packing price lies outside the money type's range.
std::optional<QList<TPriceRow>> BaseAndPackingRows(const QString &baseUnit,
                                                   const QString &packingUnit, Currency ratio,
                                                   Currency uprice, Currency cprice);

// Exactly one default row: the first marked row keeps its mark; with none marked the base
// row (flag 0, else the first row) gets it.
void NormaliseDefault(QList<TPriceRow> &rows);

// The trade-name list: every non-empty name in grid order, each followed by a comma; read
// back by splitting at commas (an empty entry gives an empty row, the final comma none).
QString EncodeNameList(const QStringList &names);
QStringList DecodeNameList(const QString &stored);

// The constant columns an item type writes in place of the drug dialog's fields
// (consumables and materials: form, type, drug class, dosage unit and dosage "1";
// materials also fee class and packing ratio "1" and the base unit as packing unit).
TColumns ItemTypeColumns(TItemType type, const QString &baseUnit);

// Pinyin and wubi initials of a text (the session's getPinyin).
using TInitials = std::function<QString(const QString &text, QString &wb)>;

struct TSaveKeys {
    qint64 key = 0;   // the host's new key: insertid of the record and of every child row
    qint64 newId = 0; // add: the id to give the record (0: the database assigns it)
};

// The save's statements (see the file comment). Empty, with the reason in *error, when the
// id or a warehouse id is no integer, the key is 0, or a column name is no identifier.
// initials fills tpinyinlist and twblist of a drug's trade names (left out when null).
QStringList SaveStatements(const TCommodity &c, const TSaveKeys &keys,
                           const TInitials &initials = nullptr, QString *error = nullptr);

} // namespace qel::master::commodity
