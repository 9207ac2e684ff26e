#pragma once
// Quantities, amounts and fee-class sums of the doctor's order entry grids.
//
// A drug line's quantity follows from its dose: the western rule multiplies by the
// frequency's times per day, the herbal rule by the number of doses; the result is turned
// into dispensing packages. A quantity above 1000 is replaced by 1, and the row keeps a
// clamp mark ("_qtclamp") until its quantity, dose or doses are edited again, so that the
// save's check (CheckClampedQuantities) stops on it even after every cell error was
// cleared. Amounts and sums are money (Currency); quantities keep four decimals.
//
// The pure parts (QuantityFromDose, PackagesFromBase) take the master data; the grid parts
// read it through the form's OpenSQL, ids entering SQL as integers.

#include "platform/vcl/currency.h"

#include <QList>
#include <QString>
#include <optional>

class QLabel;
class QPlainTextEdit;
class TkivInputGrid;
class TQelForm;

namespace qel::inpatient
{

// ---- pure rules ----
struct DoseFacts {
    double factor = 0;       // "jlxs": dose per base unit
    double packingRatio = 0; // base units per package
    QString baseUnit;
};
struct DoseInput {
    bool herbal = false; // herbal rule, else western
    double dose = 0;
    double doses = 1; // herbal: the number of doses
    bool hasFrequency = false;
    double times = 1;             // frequency: times per period
    double hours = 24;            // frequency: period in hours
    bool ignoreFrequency = false; // flow parameter 16 at 1
    bool wholeOnly = true;        // flow parameter 44 at 1: never a fractional need
    double currentQuantity = 0;   // the row's quantity before
};
// The quantity in base units, or nothing when the dose factor is 0 (the row stays).
std::optional<double> QuantityFromDose(const DoseFacts &facts, const DoseInput &in);
struct Packages {
    double quantity = 0; // in packages, four decimals
    double ratio = 1;
    bool clamped = false; // above 1000, replaced by 1
};
// Base units into packages: a fraction up to 0.01 is kept, a larger one rounds up.
Packages PackagesFromBase(double baseQuantity, double ratio, bool rowUnitIsBase);

inline constexpr double kMaxLineQuantity = 1000;
QString QuantityLimitText(); // "总量不能超过1000"
QString ClampFieldName();    // "_qtclamp"

// ---- grid routines ----
struct OrderEntryParams {
    TQelForm *form = nullptr; // runs the master-data queries
    int flow16 = 0;
    int flow44 = 0;
    QString herbalDoses; // the herbal header's doses text (empty: 1)
};

// Quantity of row from its dose (herbal or western rule), then ConvertToPackages; false
// when nothing changed (no drug, dose factor 0 or a failed query).
bool CalcQuantityByDose(const OrderEntryParams &p, TkivInputGrid *grid, int row, bool herbal,
                        const QString &dose, const QString &frequencyId);
// "数量" into packages of the row's drug, "包装数" and "金额".
bool ConvertToPackages(const OrderEntryParams &p, TkivInputGrid *grid, int row);
// "金额" = "数量" × "单价" (two decimals).
void SetRowAmount(TkivInputGrid *grid, int row);
// After an editor changed field of a non-entrust row; editorText (may be null) becomes "1"
// when the quantity is clamped.
void RecalcRowAmounts(const OrderEntryParams &p, TkivInputGrid *grid, int row, const QString &field,
                      QString *editorText = nullptr);
// After a fill-down of field over rows (stops at an entrust row).
void RecalcFilledRows(const OrderEntryParams &p, TkivInputGrid *grid, const QList<int> &rows,
                      const QString &field);
// After rows first..last were merged in field.
void RecalcMergedRows(const OrderEntryParams &p, TkivInputGrid *grid, int first, int last,
                      const QString &field);
// Marks every clamped row's quantity cell again and answers how many there are; the save
// stops when it is not 0.
int CheckClampedQuantities(TkivInputGrid *grid);
// Whether row has an item (a non-empty "itemid" other than "0").
bool RowHasItem(const TkivInputGrid *grid, int row);

// ---- fee classes ----
struct FeeClassSum {
    QString id, name;
    Currency amount;
};
// Sums "金额" per "费用种类id" over the grids (null grids skipped), in order of appearance.
QList<FeeClassSum> SumFeeClasses(const QList<TkivInputGrid *> &grids);
// One line per class: name + "：" padded to 10 code-page bytes, the amount as "%5.2f".
QString FeeClassText(const QList<FeeClassSum> &sums);
Currency FeeClassTotal(const QList<FeeClassSum> &sums);
// Refills SGFeeClass ("feeclassid", "feeclassname", "amount"), the text box and the two
// captions ("费用种类(total)：", "合计：total"); any of the widgets may be null.
Currency ShowFeeClasses(const QList<TkivInputGrid *> &grids, TkivInputGrid *feeGrid,
                        QPlainTextEdit *text, QLabel *caption, QLabel *total);

} // namespace qel::inpatient
