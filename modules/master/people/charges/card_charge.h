#pragma once
// The charge of the visit card (fee item 1, code "000") and the record book (item 2, code
// "001") that the member charge and the card replacement write in their transactions: a
// payment row, an outpatient recipe, one detail row per item whose fee class is not "0",
// a receipt numbered by rule "803001" inside the transaction (p_cli_TakeReceiptCode, so a
// refused charge uses no number), and last the call of p_cli_Update_receipt, which
// completes the receipt from its rows.
//
// The fee is the sum of the items' prices as the dictionary gives them by id, on the money
// type; every value enters the statements through the SQL builder's quoting.

#include "platform/vcl/currency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QWidget;
class TADOQuery;
class TQelForm;
class TStringList;
class TkivButtonedEdit;

namespace qel::people
{

struct TChargeItem {
    QString id, name;
    Currency price;
    QString unit, feeClassId;
};

// "select ... from t_bas_fee_dict a where id in(1)", "(2)" or "(1,2)"; empty for neither.
QString ChargeItemsSql(bool visitCard, bool recordBook);
// The prices shown beside the two boxes, read by code ("000", "001").
QString ChargePricesSql();
// Both prices into their labels with two decimals; the labels stay as they are when the
// query fails (the form's hint shows why).
void ShowChargePrices(TQelForm *form, QLabel *visitCard, QLabel *recordBook);
// The items ticked, read through the form (its hint shows a failure); nothing on failure.
std::optional<QList<TChargeItem>> ReadChargeItems(TQelForm *form, bool visitCard,
                                                  bool recordBook);
Currency ChargeFee(const QList<TChargeItem> &items);

struct TChargeInput {
    QString patientId;
    QString payflag;        // "1" cash, "3" member balance (code class 14)
    QString cardNo;         // on the payment row; empty: none (card replacement)
    QString deptId, docId;  // of the chosen doctor; "0" when none
    QString opterId;
    QString serverTime;     // "yyyy-MM-dd HH:mm:ss"
    qint64 receiptKey = 0;  // R: the receipt, and the detail rows' qelID
    qint64 paymentKey = 0;  // P: the payment row and the recipe
    std::function<qint64()> newKey; // one per detail row
};

// One row of t_cli_patient_payment the replacement writes for a transfer or a gift.
struct TPaymentRow {
    qint64 id = 0, code = 0;
    QString patientId;
    int sflag = 3, type = 0;
    QString payflag;
    Currency amount;
    QString memo, opterId, optdate, cardNo;
};
QString PaymentRowInsert(const TPaymentRow &row);

// Payment row, recipe, detail rows (fee class "0" skipped), receipt: in this order. Empty
// when a statement cannot be built (the builder refused a value) or there is no item.
QStringList ChargeRowStatements(const TChargeInput &in, const QList<TChargeItem> &items);

// Everything a window adds for the items read: takes the keys, appends the rows, the
// taking of the receipt's number and then the receipt procedure (through the form's queued
// procedure call, which adds the operator and a key). False, with nothing added and the
// reason shown, when there is no item or a statement fails. in gets the keys.
bool AddChargeStatements(TQelForm *form, const QList<TChargeItem> &items, TChargeInput &in,
                         TStringList &sqls);

// The doctor lookup of both windows: rows from the template "Search_UserDept" (id, deptid,
// code, "名称"; two columns hidden, the value the id, the text the name). False when the
// template gives no SQL text.
bool SetUpChargeDoctor(TkivButtonedEdit *btndoc);
// The chosen doctor's department and id; both "0" when the box has no text or no value.
void ChargeDoctorOf(const TkivButtonedEdit *btndoc, QString &deptId, QString &docId);

// A money field of the current row; 0 for a missing field or a text that is no number.
Currency ChargeMoneyField(TADOQuery &q, const char *field);
// A caption or value label of the dialogs at its place (height 20).
QLabel *ChargeLabel(QWidget *parent, const char *name, const QString &text, int x, int y, int w);

// The server's time as "yyyy-MM-dd HH:mm:ss"; empty when it cannot be read.
QString ChargeServerTime(TQelForm *form);

} // namespace qel::people
