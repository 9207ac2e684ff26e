#pragma once
// The rules of fee return and of the missed daily fees without widgets: matching entered
// return quantities to the stay's returnable charge lines (newest first), the amounts of a
// return line, the deposit rule of a supplementary daily charge and the day check.
// Quantities and prices are exact decimals (charge_item_rules.h).

#include "modules/inpatient/billing/charge_item_rules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace qel::inpatient
{

// ---- matching ----
// A charged line that can still be returned, as the returnable-line query reads it.
struct ReturnableLine {
    QString id;
    QString itemKey;      // ReturnItemKey of itemid, type, feeclassid, unit, packingratio,
                          // uprice, discount
    ExactDec canReturn = 0;
    ExactDec taken = 0;   // out: quantity this save returns from the line
    int seqno = 0;        // out: 1, 2, … in the order the quantity was taken
};
// The parts joined by "_", lower-cased so keys compare without case.
QString ReturnItemKey(const QStringList &parts);
// The item key of a returnable line or a summed grid row: packing ratio, unit price and
// discount written with four decimals when they are numbers, so "2.5" matches "2.5000".
QString ReturnLineKey(const QString &itemid, const QString &type, const QString &feeclassid,
                      const QString &unit, const QString &packingratio, const QString &uprice,
                      const QString &discount);

// One grid row with an entered quantity: matched by line id, or by item key when summed.
struct ReturnRequest {
    int row = 0;
    QString key; // line id, or ReturnItemKey of the grid row
    ExactDec qt = 0;
};
enum class ReturnMatchFault { None, NotFound, Exceeds };
struct ReturnMatchError {
    int row = 0;
    ReturnMatchFault fault = ReturnMatchFault::None;
    bool operator==(const ReturnMatchError &) const = default;
};
QString ReturnMatchText(ReturnMatchFault fault);

// Index of the returnable lines (kept in the order given, newest first) by id or by item
// key (lines need an itemKey only when indexed by it). Match takes each request's quantity
// from its matching lines in that order, the newest first, never more than what a line has
// left, so a line shared by two requests is not returned twice. One pass over the lines to
// build, then proportional to the lines a request touches.
class TReturnableIndex
{
public:
    TReturnableIndex(QList<ReturnableLine> lines, bool byItemKey);
    // Requests with qt below 0.001 are skipped. Failed rows are answered; the lines keep
    // what the other rows took, and the caller saves nothing when any row failed.
    QList<ReturnMatchError> Match(const QList<ReturnRequest> &requests);
    const QList<ReturnableLine> &lines() const { return m_lines; }

private:
    QList<ReturnableLine> m_lines;
    QHash<QString, int> m_first; // key -> first line's position + 1
    QList<int> m_next;           // position -> next line of the same key, -1 at the end
    int m_nextSeq = 1;
};

// ---- return line amounts ----
struct ReturnAmounts {
    QString qt, returnqt, rtamt, realamt, discount, disamt;
};
// The texts of a return line taking `q` at `uprice` with `discount` (empty: "1.0000"):
// qt −q, returnqt q, rtamt "-" q×uprice and realamt "-" discount×q×uprice, each to two
// decimals; disamt is rtamt minus realamt as written, so the three agree to the fen.
ReturnAmounts ReturnLineAmounts(ExactDec q, ExactDec uprice, const QString &discount);

// One return line's insert into T_Ihp_Advice_Exe (sflag 4, state 0, executeflag 0). Ids and
// numbers go in as given: the caller has parsed them (an id that may be missing as "null").
// code, unit, opttime and the reason's code and text are quoted here; qt, returnqt, rtamt,
// realamt and disamt are those of ReturnLineAmounts(taken, uprice, discount), the unit price
// with four decimals and the discount with six.
struct ReturnLineValues {
    qint64 id = 0; // the new line's key
    QString code, adviceid, advicedetailid, adviceType, dwhid, unit, packingratio, cprice,
        feeclassid, itemid, advexeid, inid, patientid, ownerid, type, opttime, opterid,
        reasonCode, reasonText;
    int seqno = 0;
    ExactDec taken = 0, uprice = 0;
    QString discount; // the charged line's, as read
};
QString ReturnLineInsert(const ReturnLineValues &v);
// The inserts of many return lines in the order added, up to perStatement lines in each
// (100 keeps a statement near 60 KB).
class TReturnInsertBuilder
{
public:
    explicit TReturnInsertBuilder(int perStatement = 100);
    void Add(const ReturnLineValues &v);
    int count() const { return m_count; }
    // The statements so far; the builder starts empty again.
    QStringList Take();

private:
    int m_perStatement, m_inCurrent = 0, m_count = 0;
    QString m_current;
    QStringList m_done;
};

// ---- daily fees ----
// Decision remembered per stay during one supplementary run.
enum class DepositDecision { Ask = -1, Charge = 0, Skip = 1 };
struct DepositState {
    bool known = false; // false when the deposit or mode query failed: charge goes ahead
    ExactDec usable = 0, alert = 0;
    int mode = 0;       // 1 warn, 2 forbid, other: no rule
};
// Whether a day costing `amount` may be charged. ask (Yes → true) is called only in warn
// mode with decision Ask; refuse shows the forbid message and is called only when the
// decision is not Skip.
bool DepositAllows(const DepositState &deposit, ExactDec amount, DepositDecision decision,
                   const std::function<bool()> &ask, const std::function<void()> &refuse);
// The missed day as "yyyy-MM-dd" when the text is a date (a time part is allowed), else
// empty: only such a text goes into the charging call as a quoted literal.
QString MissedDayText(const QString &text);

} // namespace qel::inpatient
