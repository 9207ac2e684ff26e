#pragma once
// Settlement records of a stay: the amounts a settlement computes, the settlement record
// (T_Ihp_Balance), the payment rows (t_cli_patient_payment), the pay types with a meaning of
// their own, the receipt formats and the statements and procedure calls the settlement
// windows send. No widgets: the discharge settlement dialog and the settlement list share
// these, and tests and benchmarks call them directly.
//
// Amounts are the money type. The amount due (应缴) has two decimals; whatever the cash
// rounding leaves beyond the cent is rounding-off (抹零), so deposits + payments +
// rounding-off equal the fees less discounts to the ten-thousandth.
//
// Ids enter statements parsed as 64-bit integers (a builder answers an empty text for any
// other id, so nothing partial is sent); typed texts go through SqlQuoted.

#include "modules/inpatient/privilege_ids.h"
#include "platform/vcl/currency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TResSql;

namespace qel::inpatient
{

// ---- pay types (code class 14) ----
inline constexpr const char *kSettleCashName = "现金"; // the cash row is found by its name
inline constexpr const char *kPayMemberCard = "3";
inline constexpr const char *kPayCardGift = "9"; // a card pay type only under flow 80
inline constexpr const char *kPayArrears = "6";
inline constexpr const char *kPayWeChat = "101";
inline constexpr const char *kPayAlipay = "102";
// The numbering rule of settlement records and their payment rows (the window's id).
inline constexpr qint64 kSettlementRule = ids::kSettleMenu;

// Receipt formats (code class 83): "1" the invoice format, any other the receipt format.
QString ReceiptTemplate(const QString &format);

// ---- amounts ----
struct SettlementFigures {
    Currency fees;     // 费用: the fee total
    Currency discount; // 优惠
    Currency deposits; // 累计押金: all deposits of the stay
    Currency settled;  // 出院付款: what earlier settlements took
    Currency insured;  // insurance fund + hospital part, when an insurance result counts
};

struct SettlementDue {
    Currency paid;     // 实收: what the patient's part rounds to (insured part excluded)
    Currency roundOff; // 抹零: the patient's exact part less `paid`
    Currency due;      // 应缴: paid less deposits and earlier settlements
};

// The amounts under the cash rounding of system parameters "2" (mode) and "29"
// (direction), TDM::CashAmtDisposeBy's rule.
SettlementDue ComputeSettlementDue(const SettlementFigures &f, const QString &mode,
                                   const QString &direction);

// 找零: cash tendered less the amount due, shown with two decimals and a leading "-" when
// the amount due is negative and the change is not zero (money goes back to the patient).
QString ChangeText(Currency cash, Currency due);

// One shown payment row as the window holds it.
struct PayRow {
    QString code, name;
    Currency amount;
};

// The rows must add up to the amount due exactly: a settlement records what was due, and
// rounding is the rounding-off's, never the rows'.
bool PayRowsMatchDue(const QList<PayRow> &rows, Currency due);

// The cash fill: the index of the row that takes the rest (the row after the first named
// "现金" in the text of the shown rows, name + number + "|" each) and its amount, the due
// less the other rows not named "现金". Nothing when no row is cash, or when the changed
// amount exceeds the due in absolute value.
std::optional<QPair<int, Currency>> CashFill(const QList<PayRow> &rows, Currency changed,
                                            Currency due);

// ---- records ----
struct BalanceRecord {
    QString id, patientid, inid, code;
    int type = 0; // 0 period, 1 discharge
    Currency deposit, fees, roundOff;
    QString balancetime, opterid, optdate;
};
// The insert of the settlement record; empty when an id is no integer or the number is
// missing.
QString BalanceRecordInsert(const BalanceRecord &r);

struct PaymentRow {
    QString id, patientid, inid, code;
    QString type; // "3" the patient's part, "4" insurance or hospital
    QString signedunitid, opterid, optdate;
};
// Sets a payment row's columns except pay type and amount (the card dialog adds those for
// card rows). False when an id is no integer or the number is missing.
bool SetPaymentColumns(TResSql &res, const PaymentRow &r);

// ---- statements and calls (empty when an id is no integer) ----
// "exec p_Ihp_CheckBalance <stay>,'<time>', 0|1" (mode 1 period: 0; mode 2 discharge: 1);
// the caller appends operator and key through exeCommProc.
QString CheckBalanceCall(const QString &inid, const QString &time, int mode);
// "exec p_Ihp_OutCheck '<time>',<stay>"
QString OutCheckCall(const QString &outTime, const QString &inid);
// " exec P_BAS_Integral <patient>,<amount>,2,'住院结账' "
QString IntegralCall(const QString &patientid, Currency inamt);
// The settlement guard of a transaction: refuses unless the stay's last valid settlement
// time is still `lastTime` ("" when the stay had none), so a settlement written meanwhile
// by another cashier (or a second press) refuses the whole transaction.
QString BalanceGuardStatement(const QString &inid, const QString &lastTime);
// Closes the stay only from state 1 or 2, followed by its affected-row check.
QStringList CloseStayStatements(const QString &inid, Currency roundOff, Currency cash,
                                Currency change, const QString &outTime);
// Frees the stay's bed when it still holds it.
QString FreeBedStatement(const QString &bedid, const QString &inid);
QString PatientTypeStatement(const QString &inid, const QString &patientType);
QString InvoiceNoStatement(const QString &inid, const QString &invoiceNo);

// An approved, unsettled arrears row of the stay as the window read it at opening.
struct ArrearsRow {
    QString id;
    Currency amount;
};
// The arrears preset: the sum of the rows.
Currency ArrearsTotal(const QList<ArrearsRow> &rows);
// Marks exactly those rows settled, each only while still approved, unsettled and of the
// amount read; a row changed since then refuses the transaction.
QStringList MarkArrearsStatements(const QString &inid, const QList<ArrearsRow> &rows);

// The stay log row of an insurance action ("type" 9).
QString InsuranceLogInsert(const QString &id, const QString &inid, const QString &memo,
                           const QString &opterid);

} // namespace qel::inpatient
