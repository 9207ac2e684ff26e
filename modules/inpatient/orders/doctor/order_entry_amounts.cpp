/*
 * Derives drug quantities, row amounts and fee-class sums for the doctor's order entry grids.
 * CalcQuantityByDose reads the drug's dose factor, packing ratio and base unit, and for western
 * lines also the frequency. It passes them to QuantityFromDose, which gives base units, and then
 * to PackagesFromBase, which turns those into packages. writeQuantity caps the result and keeps
 * the row's clamp mark and cell error, and SetRowAmount recomputes "金额". The Recalc routines
 * choose which of these steps an edit, fill-down or merge needs. SumFeeClasses, FeeClassText and
 * ShowFeeClasses then total "金额" per fee class across the grids.
 */
#include "modules/inpatient/orders/doctor/order_entry_amounts.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "framework/qel_form.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/format.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <cmath>

namespace qel::inpatient
{
namespace
{
// Reads a cell as trimmed text; def is passed through to GetValue for the cell's default.
QString entryValue(const TkivInputGrid *g, const char *field, int row, const char *def = "")
{
    return g->GetValue(QString::fromUtf8(field), QString::fromUtf8(def), row).trimmed();
}

// Reads a cell as a number; text that does not parse, including an empty cell, gives def ("abc"
// gives 0).
double entryNumber(const TkivInputGrid *g, const char *field, int row, double def = 0)
{
    bool ok = false;
    const double v = entryValue(g, field, row).toDouble(&ok);
    return ok ? v : def;
}

// Formats through Currency, so a quantity is written with Currency's precision and not double's
// full digits.
QString quantityText(double v)
{
    return Currency::fromDouble(v).toString();
}

// Reads the drug's dose factor, packing ratio and base unit by id. Returns false without a form,
// when the query fails or when no dictionary row exists, and facts is not touched in those cases.
// A non-numeric column reads as 0.
bool readDoseFacts(const OrderEntryParams &p, qint64 drugId, DoseFacts *facts)
{
    if (!p.form)
        return false;
    TADOQuery q;
    if (!p.form->OpenSQL(QStringLiteral("select jlxs, packingratio, baseunitcode from "
                                        "T_Bas_Commodities_Dict where id = ") +
                             QString::number(drugId),
                         &q) ||
        q.Eof())
        return false;
    facts->factor = qel::sql::FieldText(q, "jlxs").toDouble();
    facts->packingRatio = qel::sql::FieldText(q, "packingratio").toDouble();
    facts->baseUnit = qel::sql::FieldText(q, "baseunitcode");
    return true;
}

// Writes a quantity, clamping it; answers whether it was clamped.
bool writeQuantity(TkivInputGrid *g, int row, double qty)
{
    // Written as !(qty <= max), so NaN is clamped as well as anything above 1000.
    const bool clamped = !(qty <= kMaxLineQuantity);
    if (clamped)
        qty = 1;
    g->SetValue(QStringLiteral("数量"), quantityText(qty), row);
    // The mark is written on every call and cleared when the value is not clamped. A later valid
    // edit therefore removes the mark that CheckClampedQuantities looks for at save.
    g->SetValue(ClampFieldName(), clamped ? QStringLiteral("1") : QString(), row);
    const int col = g->GetFieldCol(QStringLiteral("数量"));
    // The cell error follows the same rule: it is set with the limit text when clamped and cleared
    // otherwise.
    if (col >= 0)
        g->SetError(clamped, clamped ? QuantityLimitText() : QString(), col, row);
    return clamped;
}

bool isEntrust(const TkivInputGrid *g, int row)
{
    // Entrust lines are the rows whose "嘱托id" is "9"; amount routines leave them alone.
    return entryValue(g, "嘱托id", row) == QLatin1String("9");
}

bool isDrugLine(const TkivInputGrid *g, int row)
{
    // A drug line has an item and a "类型" of "0"; an empty "类型" counts as "0".
    return RowHasItem(g, row) && entryValue(g, "类型", row, "0") == QLatin1String("0");
}

// Field names are compared without regard to case, so "频次id" matches "频次ID".
bool fieldIs(const QString &field, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (field.compare(QString::fromUtf8(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

QString QuantityLimitText()
{
    return QStringLiteral("总量不能超过1000");
}

QString ClampFieldName()
{
    return QStringLiteral("_qtclamp");
}

std::optional<double> QuantityFromDose(const DoseFacts &facts, const DoseInput &in)
{
    // A zero factor would divide by zero. Returning nothing leaves the row's quantity as it was.
    if (facts.factor == 0)
        return std::nullopt;
    double dose = in.dose;
    double need = 0;
    if (in.herbal) {
        // A herbal dose within about ±0.001 of zero is read as 1. With factor 0.5 and 7 doses, an
        // empty dose therefore gives 1/0.5*7 = 14.
        if (dose > -0.0001 && dose < 0.001)
            dose = 1;
        need = dose / facts.factor * in.doses;
    } else {
        need = dose / facts.factor;
        if (in.hasFrequency && !in.ignoreFrequency && in.hours != 0)
            need = need * (24 / in.hours) * in.times;
    }
    if (need < 0.02)
        need = 0.5;
    // Adding 0.49999 before rounding turns any real fraction into the next whole number: 2.3 gives
    // 3, while 2.0 stays 2.
    double qty = std::round(need + 0.49999);
    if (!in.wholeOnly && need - in.currentQuantity * facts.packingRatio > 0.0001)
        qty = std::round(need * 100) / 100;
    return qty;
}

Packages PackagesFromBase(double baseQuantity, double ratio, bool rowUnitIsBase)
{
    Packages out;
    // A ratio near zero, or a row already in base units, uses ratio 1, so the quantity passes
    // through unchanged.
    out.ratio = (std::abs(ratio) < 0.0001 || rowUnitIsBase) ? 1 : ratio;
    // Judged before it is kept to four decimals: a quantity past what a quantity can hold
    // ("1e30" typed as a dose) would otherwise be kept as 0.
    const double packages = baseQuantity / out.ratio;
    if (!std::isfinite(packages) || packages > kMaxLineQuantity) {
        out.clamped = true;
        out.quantity = 1;
        return out;
    }
    // Currency keeps four decimals. A fraction of at most 0.01 is kept, and anything more rounds
    // up: ratio 10 turns 25 base units into 2.5 and then 3, but 20.05 into 2.005, which stays.
    double q = Currency::fromDouble(packages).toDouble();
    const double whole = std::floor(q);
    if (q - whole > 0.01)
        q = whole + 1;
    // The limit is checked again on the rounded value, and a clamped result is reported with
    // quantity 1.
    out.clamped = q > kMaxLineQuantity;
    out.quantity = out.clamped ? 1 : q;
    return out;
}

bool RowHasItem(const TkivInputGrid *grid, int row)
{
    // An empty id or "0" means the row holds no item.
    const QString id = entryValue(grid, "itemid", row);
    return !id.isEmpty() && id != QLatin1String("0");
}

void SetRowAmount(TkivInputGrid *grid, int row)
{
    // Text that tryParse rejects leaves qty or price as constructed, and the product is rounded to
    // two decimals.
    Currency qty, price;
    Currency::tryParse(entryValue(grid, "数量", row, "0"), qty);
    Currency::tryParse(entryValue(grid, "单价", row, "0"), price);
    grid->SetValue(QStringLiteral("金额"), (qty * price).rounded(2).toString(), row);
}

bool CalcQuantityByDose(const OrderEntryParams &p, TkivInputGrid *grid, int row, bool herbal,
                        const QString &dose, const QString &frequencyId)
{
    const auto drug = RowId(entryValue(grid, "itemid", row));
    DoseFacts facts;
    // Returns false with no change when the row has no valid item id, the dictionary read fails or
    // the factor is 0.
    if (!drug || !readDoseFacts(p, *drug, &facts) || facts.factor == 0)
        return false;
    DoseInput in;
    in.herbal = herbal;
    in.dose = dose.trimmed().toDouble();
    // Flow parameter 16 at 1 ignores the frequency, and 44 not 0 forbids fractional quantities.
    in.ignoreFrequency = p.flow16 == 1;
    in.wholeOnly = p.flow44 != 0;
    in.currentQuantity = entryNumber(grid, "数量", row);
    if (herbal) {
        bool ok = false;
        const double doses = p.herbalDoses.trimmed().toDouble(&ok);
        // Unparsable or empty header doses count as 1. The value is written to "付数" even if the
        // quantity step later fails.
        in.doses = ok ? doses : 1;
        grid->SetValue(QStringLiteral("付数"), quantityText(in.doses), row);
    } else if (const auto freq = RowId(frequencyId); freq && !in.ignoreFrequency) {
        TADOQuery q;
        if (!p.form->OpenSQL(QStringLiteral("select ctimes, conversionclength from "
                                            "T_Bas_Frequency where id = ") +
                                 QString::number(*freq),
                             &q))
            return false;
        in.hasFrequency = true;
        // An empty frequency result keeps the defaults of once per 24 hours, which scales the need
        // by 1.
        if (!q.Eof()) {
            bool ok = false;
            const double times = qel::sql::FieldText(q, "ctimes").toDouble(&ok);
            in.times = ok ? times : 1;
            const double hours = qel::sql::FieldText(q, "conversionclength").toDouble(&ok);
            in.hours = ok ? hours : 24;
        }
    }
    const auto qty = QuantityFromDose(facts, in);
    if (!qty)
        return false;
    // The base quantity is written first and then overwritten by the package quantity below.
    grid->SetValue(QStringLiteral("数量"), quantityText(*qty), row);
    // The row is in base units only when its "单位code" equals the drug's non-empty base unit; then
    // the ratio is 1.
    const bool baseUnit =
        !facts.baseUnit.isEmpty() && entryValue(grid, "单位code", row) == facts.baseUnit;
    const Packages pk = PackagesFromBase(*qty, facts.packingRatio, baseUnit);
    grid->SetValue(QStringLiteral("包装数"), QString::number(qRound(pk.ratio)), row);
    // A clamped result is passed as 1001, so writeQuantity itself clamps it to 1 and sets the mark
    // and the error.
    writeQuantity(grid, row, pk.clamped ? kMaxLineQuantity + 1 : pk.quantity);
    SetRowAmount(grid, row);
    return true;
}

bool ConvertToPackages(const OrderEntryParams &p, TkivInputGrid *grid, int row)
{
    const auto drug = RowId(entryValue(grid, "itemid", row));
    DoseFacts facts;
    if (!drug || !readDoseFacts(p, *drug, &facts))
        return false;
    const bool baseUnit =
        !facts.baseUnit.isEmpty() && entryValue(grid, "单位code", row) == facts.baseUnit;
    // The current "数量" is taken as base units and converted with the drug's packing ratio; a dose
    // factor of 0 does not matter here.
    const Packages pk =
        PackagesFromBase(entryNumber(grid, "数量", row), facts.packingRatio, baseUnit);
    grid->SetValue(QStringLiteral("包装数"), QString::number(qRound(pk.ratio)), row);
    writeQuantity(grid, row, pk.clamped ? kMaxLineQuantity + 1 : pk.quantity);
    SetRowAmount(grid, row);
    return true;
}

void RecalcRowAmounts(const OrderEntryParams &p, TkivInputGrid *grid, int row, const QString &field,
                      QString *editorText)
{
    // Header rows (row 0) and entrust lines are never recalculated.
    if (row < 1 || isEntrust(grid, row))
        return;
    if (fieldIs(field, {"付数"})) {
        // A change of doses sets the quantity to doses times dose: 7 doses of 10 give 70. Nothing
        // else runs after this.
        const bool clamped = writeQuantity(
            grid, row, entryNumber(grid, "付数", row) * entryNumber(grid, "剂量", row));
        if (clamped && editorText)
            *editorText = QStringLiteral("1");
        SetRowAmount(grid, row);
        return;
    }
    // Only prescription type 0 (herbal rule) or 1 (western rule) is recalculated from the dose. A
    // dose edit still falls through to the amount below.
    if (fieldIs(field, {"剂量", "频次", "频次ID"}) && isDrugLine(grid, row)) {
        const QString type = entryValue(grid, "处方类型code", row);
        if (type == QLatin1String("0") || type == QLatin1String("1"))
            CalcQuantityByDose(p, grid, row, type == QLatin1String("0"),
                               entryValue(grid, "剂量", row), entryValue(grid, "频次ID", row));
    }
    if (fieldIs(field, {"数量", "单价"})) {
        const bool clamped = writeQuantity(grid, row, entryNumber(grid, "数量", row));
        // The open editor is reset to "1" only when the quantity itself was typed; a price edit
        // that finds a clamped quantity leaves the editor alone.
        if (clamped && editorText && fieldIs(field, {"数量"}))
            *editorText = QStringLiteral("1");
        SetRowAmount(grid, row);
    } else if (fieldIs(field, {"剂量"})) {
        SetRowAmount(grid, row);
    }
}

void RecalcFilledRows(const OrderEntryParams &p, TkivInputGrid *grid, const QList<int> &rows,
                      const QString &field)
{
    for (int row : rows) {
        // The loop stops at the first entrust row, so rows after it are not recalculated.
        if (isEntrust(grid, row))
            break;
        if (fieldIs(field, {"付数"})) {
            writeQuantity(grid, row,
                          entryNumber(grid, "付数", row) * entryNumber(grid, "剂量", row));
            SetRowAmount(grid, row);
            continue;
        }
        // Rows without a frequency id keep their quantity on a dose or frequency fill.
        if (fieldIs(field, {"剂量", "频次", "频次ID"}) && isDrugLine(grid, row) &&
            !entryValue(grid, "频次ID", row).isEmpty())
            CalcQuantityByDose(p, grid, row,
                               entryValue(grid, "处方类型code", row) == QLatin1String("0"),
                               entryValue(grid, "剂量", row), entryValue(grid, "频次ID", row));
        if (fieldIs(field, {"数量", "剂量"}))
            SetRowAmount(grid, row);
    }
}

void RecalcMergedRows(const OrderEntryParams &p, TkivInputGrid *grid, int first, int last,
                      const QString &field)
{
    // Merging these group columns does not change the quantity, so the loop is skipped.
    if (fieldIs(field, {"用法", "执行科室", "煎法", "开始时间"}))
        return;
    // The range is clipped to data rows: it starts no lower than 1 and stays below RowCount.
    for (int row = std::max(first, 1); row <= last && row < grid->RowCount(); ++row)
        if (isDrugLine(grid, row) && !entryValue(grid, "频次ID", row).isEmpty())
            CalcQuantityByDose(p, grid, row,
                               entryValue(grid, "处方类型code", row) == QLatin1String("0"),
                               entryValue(grid, "剂量", row), entryValue(grid, "频次ID", row));
}

int CheckClampedQuantities(TkivInputGrid *grid)
{
    int n = 0;
    const int col = grid->GetFieldCol(QStringLiteral("数量"));
    // Only used rows are checked, and each marked row gets its quantity error back even if an
    // earlier step cleared the cell errors.
    for (int row = 1; row < grid->GetUseRowCount(); ++row) {
        if (grid->GetValue(ClampFieldName(), QString(), row) != QLatin1String("1"))
            continue;
        ++n;
        if (col >= 0)
            grid->SetError(true, QuantityLimitText(), col, row);
    }
    return n;
}

QList<FeeClassSum> SumFeeClasses(const QList<TkivInputGrid *> &grids)
{
    QList<FeeClassSum> out;
    for (TkivInputGrid *g : grids) {
        if (!g)
            continue;
        for (int row = 1; row < g->GetUseRowCount(); ++row) {
            const QString id = entryValue(g, "费用种类id", row);
            // Rows without a fee class id are not counted.
            if (id.isEmpty())
                continue;
            Currency amount;
            Currency::tryParse(entryValue(g, "金额", row, "0"), amount);
            auto it = std::find_if(out.begin(), out.end(),
                                   [&id](const FeeClassSum &s) { return s.id == id; });
            if (it == out.end()) {
                out.append({id, entryValue(g, "费用种类", row), Currency()});
                it = out.end() - 1;
            }
            // Each row's amount is rounded to two decimals before it is added, so the class sum is
            // a sum of rounded amounts.
            it->amount += amount.rounded(2);
        }
    }
    return out;
}

Currency FeeClassTotal(const QList<FeeClassSum> &sums)
{
    Currency t;
    for (const FeeClassSum &s : sums)
        t += s.amount;
    return t;
}

QString FeeClassText(const QList<FeeClassSum> &sums)
{
    QStringList lines;
    for (const FeeClassSum &s : sums)
        lines << PadRightAnsi(s.name + QStringLiteral("："), 10) +
                     FormatFixedWidthNumber(5, 2, s.amount.toDouble());
    return lines.join(QLatin1Char('\n'));
}

Currency ShowFeeClasses(const QList<TkivInputGrid *> &grids, TkivInputGrid *feeGrid,
                        QPlainTextEdit *text, QLabel *caption, QLabel *total)
{
    const QList<FeeClassSum> sums = SumFeeClasses(grids);
    const Currency sum = FeeClassTotal(sums);
    if (feeGrid) {
        // The fee grid keeps at least two rows (header plus one) even with no classes; class i
        // goes to row i+1.
        feeGrid->ClearGrid(std::max<int>(2, int(sums.size()) + 1));
        for (int i = 0; i < sums.size(); ++i) {
            feeGrid->SetValue(QStringLiteral("feeclassid"), sums[i].id, i + 1);
            feeGrid->SetValue(QStringLiteral("feeclassname"), sums[i].name, i + 1);
            feeGrid->SetValue(QStringLiteral("amount"), sums[i].amount.rounded(2).toString(),
                              i + 1);
        }
    }
    // The total is formatted once with "0.00" and shared by both captions.
    const QString totalText = FormatCurr(QStringLiteral("0.00"), sum);
    if (text)
        text->setPlainText(FeeClassText(sums));
    if (caption)
        caption->setText(QStringLiteral("费用种类(") + totalText + QStringLiteral(")："));
    if (total)
        total->setText(QStringLiteral("合计：") + totalText);
    return sum;
}

} // namespace qel::inpatient
