#pragma once
// The rules of the charge-item lines without widgets: exact decimal texts, the arithmetic of
// one line after an edit, the recomputation of every line, the fee-class summary's slots
// and the duplicate, stock and price-limit checks. The frame maps its grid rows to these.
//
// Numbers are exact decimals (a text parses to hundred-millionths, never a double):
// quantities carry two decimals, prices four, factors six; amounts are rounded once to
// two decimals, a half going up (towards plus infinity, as the money texts do).

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace qel::inpatient
{

// Hundred-millionths: 1 = 0.00000001.
using ExactDec = qint64;
constexpr ExactDec kDecOne = 100000000;

// The text as an exact decimal; nothing for an empty text or one that is no number.
// Digits past the eighth decimal are dropped.
std::optional<ExactDec> ParseDec(const QString &text);
// Rounded to `decimals` (0 to 8), a half going up.
ExactDec RoundDec(ExactDec value, int decimals);
// Fixed notation with `decimals` decimals, rounded as RoundDec.
QString DecText(ExactDec value, int decimals);
// The same text after `prefix` (Latin-1), made in one piece: "-" + DecText(v, 2) without a
// second string.
QString DecText(ExactDec value, int decimals, const char *prefix);
// The characters of DecText(value, decimals, prefix) written into buf (a prefix of up to 16
// characters); answers their number. For texts assembled without a string per number.
int DecChars(ExactDec value, int decimals, const char *prefix, char (&buf)[64]);
// a × b, rounded to the eighth decimal.
ExactDec MulDec(ExactDec a, ExactDec b);

// One line's number cells as texts.
struct PricingLine {
    QString qt, origQt, price, amount, real, discount, factor;
};
enum class PricingEdit { Quantity, Price, RealAmount, Factor, Unit, Other };

// The arithmetic after a cell of the line was edited: a quantity above 5000 goes back to 1,
// amount = quantity × price, received = amount × factor (empty factor: 1), discount =
// amount − received, the factor from an edited received amount; then the quantity and
// amounts are written with two decimals and the price with four.
void RecomputeLine(PricingLine &line, PricingEdit edited);
// The pass over every line before a check or a sum: the amount from quantity (empty: 1)
// and price; the received amount reset to amount × factor when negative or off by more
// than 0.02. The quantity text is left as it is.
void AgainAmtLine(PricingLine &line);

// ---- fee-class summary ----
struct FeeClassAmount {
    QString id, name;
    ExactDec amount = 0;
};
struct FeeClassRow {
    FeeClassAmount left, right;
};
// Places every line's class amount: scanning from the top, a class goes left when the left
// slot holds it or is empty, else right on the same terms, else to the next row. Rows
// without a class id are skipped. *total: the sum of the amounts placed.
QList<FeeClassRow> PlaceFeeClasses(const QList<FeeClassAmount> &lines, ExactDec *total);

// ---- checks (one entry per grid row that has an item) ----
struct PricingRow {
    int row = 0;
    QString itemId, kind; // kind "0" drug, "1" fee item
    QString state;        // "1": not stock-checked
    QString qt, ratio, price;
};
struct RowError {
    int row = 0;
    QString text;
    bool operator==(const RowError &) const = default;
};
// Rows repeating the item and kind of an earlier row: "和 第【n】行重复", n the earlier row's
// position among the rows given.
QList<RowError> DuplicateRowErrors(const QList<PricingRow> &rows);
// Drug rows against the stock in base units (goods id -> stocknum): required = quantity ×
// packing ratio; each row lowers what is left, so a later row of the same drug is checked
// against the rest.
QList<RowError> StockRowErrors(const QList<PricingRow> &rows, QHash<QString, ExactDec> stock);
struct PriceLimit {
    ExactDec maxAmt = 0, minAmt = 0;
    QString maxText, minText; // as the server gave them, for the messages
};
// Fee-item rows with a price of at least 0.001 against their limits; a limit within 0.001 of
// zero does not apply.
QList<RowError> PriceLimitErrors(const QList<PricingRow> &rows,
                                 const QHash<QString, PriceLimit> &limits);

} // namespace qel::inpatient
