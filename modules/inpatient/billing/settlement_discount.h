#pragma once
// The settlement's discounts without widgets: the per-line cache with exact rates, the
// manual-edit rules of the fee list and the fee summary, the lump-sum and scheme rates,
// the rounding correction on one line, and the statements of confirming, cancelling and
// re-pricing. Amounts are money (two decimals as written to the grids and the lines),
// rates are fractions of whole numbers, so a bill never multiplies by a binary fraction.
//
// Every write starts with the stay guard (state 1 or 2) and the charge-lines guard
// (p_Ihp_ChargeLinesGuard: the stay's charged lines, their count and full-amount total, are
// still what the window loaded), so a line re-priced, returned or charged by another
// client in between refuses the whole write.

#include "platform/vcl/currency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qel::inpatient
{

// A rate as num/den (den > 0). 1 no discount, 0.85 fifteen per cent off.
struct DiscountRate {
    qint64 num = 1, den = 1;
    static DiscountRate fromMillionths(qint64 m) { return {m, 1000000}; }
    // (full - discount) / full; 1 when full is 0.
    static DiscountRate fromAmounts(Currency full, Currency discount);
    // part / whole; whole 0 counts as 1 (a lump sum over nothing).
    static DiscountRate ratio(Currency part, Currency whole);
    // Decimal text; nothing for anything else.
    static std::optional<DiscountRate> parse(const QString &text);
    // full x rate to the cent, half away from zero.
    Currency apply(Currency full) const;
    // Four decimals ("0.8500").
    QString text() const;
    bool isOne() const { return num == den; }
};

// One fee-list data row in the cache.
struct DiscountLine {
    QString inid, itemid, feeclassid;
    Currency full, discounted;
    DiscountRate rate;
    int type = 0; // line type: 0 drug, 1 fee item
};

// The cells after a manual edit: changed false leaves the row as it was.
struct DiscountEdit {
    bool changed = false;
    QString rate, discount, real; // "discount" / "disamt" / "realamt" texts
};
// The rate column edited: above 1 and "0" become "1.0000".
DiscountEdit EditDiscountRate(Currency full, const QString &rateText);
// The discount-amount column edited: one not above the full amount sets the rate, a larger
// one (or a negative one) is reset to 0.
DiscountEdit EditDiscountAmount(Currency full, const QString &amountText);

// The row of a rounding difference: the first list row whose id is the first of the
// stay's charged original lines not wholly returned, else the last row; -1 without rows.
int RectifyRow(const QStringList &rowIds, const QString &firstOpenLineId);
// The rectify query of a stay.
QString RectifyLineQuery(qint64 inid);

// A snapshot of the stay's charged lines the writes are guarded by.
struct ChargeLinesSnapshot {
    qint64 count = 0;
    Currency total; // sum of rtamt
};
QString ChargeLinesSnapshotQuery(qint64 inid);
QString ChargeLinesGuardStatement(qint64 inid, const ChargeLinesSnapshot &s);

// A fee-list row as confirming writes it.
struct DiscountRowWrite {
    QString id; // the line's id (parsed)
    Currency real, discount, full, uprice;
    QString rate; // four decimals
    // For booked lump-sum lines (flow parameter 61): the row's own columns.
    QString packingratio, unit, type, feeclassid, itemid, advicedetailid, adviceid,
        compositionnum;
};
// Confirming: stay guard, lines guard, each row's update (or, with separate lump-sum
// lines, the negative line and DutchDisAmt), the stock-out records following the rates, the
// account. Empty when an id does not parse. newKey gives the new ids of booked lines.
QStringList DiscountConfirmStatements(qint64 inid, const ChargeLinesSnapshot &snapshot,
                                      const QList<DiscountRowWrite> &rows, bool bookedLines,
                                      const QString &patientId, const QString &opterId,
                                      const std::function<qint64()> &newKey);
// Cancelling: every line back to full price, booked lines deleted (when asked), the stock
// records back, the account.
QStringList DiscountCancelStatements(qint64 inid, const ChargeLinesSnapshot &snapshot,
                                     bool deleteBooked);
// "exec p_Ihp_Discount <stay>,<1 period|2 discharge> ,<operator>,<key>".
QString DiscountProcCall(qint64 inid, int mode, const QString &opterId, qint64 key);

// One re-priced line: the charge line and its order detail take the new unit price.
struct RepriceRow {
    QString rdid, advicedetailid, reprice, qt;
};
// The re-pricing writes (two per line) or nothing when no row qualifies or an id or
// number does not parse; updates counts the line updates.
QStringList RepriceStatements(qint64 inid, const ChargeLinesSnapshot &snapshot,
                              const QList<RepriceRow> &rows, int *updates);

} // namespace qel::inpatient
