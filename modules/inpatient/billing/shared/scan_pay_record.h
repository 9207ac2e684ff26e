#pragma once
// The row of T_Bas_ThirdPartyPay_Record each scan-code payment keeps, and the steps that
// keep the row and the money at the service in agreement: building the client of a pay
// type from its merchant (flow parameter 103 or 104), recording a payment's outcome, a
// refund, and settling a row whose outcome this workstation never learned.
//
// Rows: status 0 asked, 1 paid, 2 closed unpaid, 3 reversed; refundmoney what went back.
// A refund marks its row first (refundno, refundpending; refundrelationid the deposit row
// written for it, 0 for none) and only then asks the service; the answer moves the amount
// into refundmoney, or takes the mark and the rows written for it away again. A mark left
// behind means the refund's outcome is unknown: SettleScanPayRecord asks the service and
// finishes what was begun. Every move of a row is guarded by the state it was read in.
// Main thread only; the form runs the SQL and shows the hints.

#include "platform/vcl/currency.h"

#include <QString>
#include <functional>
#include <memory>

class TQelForm;
class TQelPayBase;
class TStringList;

namespace qel::inpatient
{

inline const QString kScanPayWeChat = QStringLiteral("101");
inline const QString kScanPayAlipay = QStringLiteral("102");
// The words of an order whose outcome is not known: no new order may be taken meanwhile.
inline const QString kScanPayUnknown = QStringLiteral("支付结果未知，请勿重复收款");

// Builds the client of pay type "101" (WeChat Pay, flow parameter 103) or "102" (Alipay,
// 104) from the packed merchant JSON and the client's [Payment] settings. False with the
// hint to show when the merchant is missing or incomplete.
bool BuildScanPayClient(const QString &payType, std::unique_ptr<TQelPayBase> &client,
                        QString &error);

struct ScanPayRecord {
    QString id;
    QString outTradeNo, transactionId, payCode, refundNo;
    int status = 0, module = 0;
    Currency payMoney, refundMoney, refundPending;
    qint64 patientId = 0, relationId = 0, refundRelationId = 0;
    bool depositWritten = false; // module 4: the deposit row the payment was for exists
};
// Reads a row; false when it is not there or the query failed.
bool LoadScanPayRecord(TQelForm *form, const QString &id, ScanPayRecord &record);

// Moves the row of a payment from status 0 to its outcome (1 paid with the transaction id,
// 2 closed, 3 reversed) with the texts of the calls; other outcomes change nothing. False
// when the row did not move.
bool RecordScanPayOutcome(TQelForm *form, const QString &id, int outcome, const QString &io,
                          const QString &transactionId);

enum class ScanRefund {
    Refunded,   // the service gave the money back and the row says so
    Unrecorded, // the service gave it back; the row still carries the mark
    Refused,    // the service refused (its reason shown); the mark and rows are gone
    Unknown,    // no answer: the mark stays for SettleScanPayRecord
    NotStarted  // the row could not be marked (refunded or changed meanwhile)
};
// Refunds amount of the paid row through client. rowsFirst (may be empty) are written in
// the transaction that marks the row, with the refund's deposit row id refundRelation; a
// refusal deletes them again (the receipt of that row, with the stay id inid recomputed).
ScanRefund RefundScanPay(TQelForm *form, TQelPayBase &client, const ScanPayRecord &record,
                         Currency amount, const TStringList *rowsFirst = nullptr,
                         qint64 refundRelation = 0, const QString &inid = QString());

// The module number of deposits: a paid deposit payment without its deposit row is money
// the payer must get back or the stay must be given.
constexpr int kScanPayDepositModule = 4;

// What the cashier chooses for a deposit payment found paid whose deposit was never written.
enum class UnwrittenChoice { Keep, Refund };
using AskUnwritten = std::function<UnwrittenChoice(const ScanPayRecord &)>;

// The outcome of settling a row from a later look.
struct ScanSettle {
    bool changed = false; // the row moved
    QString message;      // what the cashier is told
};
// Settles one row of v_Bas_ThirdPartyPay_Unsettled: an unknown order is followed up (and
// recorded), an unknown refund asked about (and finished or undone), and a deposit payment
// that is (or turns out) paid without its deposit row is put to ask, which may have it
// refunded whole; without ask it is kept. The decision rests on the row, never on a
// displayed text.
// mayReverse false: an open or unpaid order is only asked about, never reversed, and stays
// unknown (one a payment dialog may still be taking).
ScanSettle SettleScanPayRecord(TQelForm *form, const QString &id, const AskUnwritten &ask = {},
                               bool mayReverse = true);

// How long a payment dialog may still be taking an order (the settling page's "young" rows):
// orders of other dialogs younger than this are asked about, never reversed.
constexpr int kScanPayYoungSeconds = 180;

// Before a new order for a patient and module: every other order of that patient and module
// whose outcome is unknown is followed up (one younger than kScanPayYoungSeconds only asked
// about: its dialog may still be open on another workstation), and with ask also every deposit payment paid
// without its deposit row is offered (see SettleScanPayRecord). exceptId: the caller's own
// row, left alone. The host is disabled while the service is asked. False, with the message
// to show, while one stays at status 0 or the rows cannot be read; then no new order may be
// taken.
bool SettleOpenScanPays(TQelForm *form, qint64 patientId, int module, const QString &exceptId,
                        const AskUnwritten &ask, QString &message);

} // namespace qel::inpatient
