#pragma once
// The row of T_Bas_ThirdPartyPay_Record each scan-code payment keeps, and the steps that
// keep the row and the money at the service in agreement: building the client of a pay
// type from its merchant (flow parameter 103 or 104), recording a payment's outcome, a
// refund, and settling a row whose outcome this workstation never learned.
//
// Rows: status 0 asked, 1 paid, 2 closed unpaid, 3 reversed, 4 reverse asked; refundmoney
// what went back. A refund marks its row first (refundno, refundpending; refundrelationid the
// deposit row written for it, 0 for none) and only then asks the service; the answer moves
// the amount into refundmoney, or takes the mark and the rows written for it away again. A
// mark left behind means the refund's outcome is unknown: SettleScanPayRecord asks the
// service and finishes what was begun. A reverse likewise moves its row from 0 to 4 first
// (retdatetime the time of the mark); a row left at 4 is an order of unknown outcome that
// nobody else records paid while its reverse may still be on its way. No refund and no
// reverse goes out for a row that could not be marked (the server out of reach): the money
// stays where it is until a workstation that reaches the server settles the row. Every move
// of a row is guarded by the state it was read in. Main thread only; the form runs the SQL
// and shows the hints.

#include "platform/vcl/currency.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TkivTCPClient;
class TQelForm;
class TQelPayBase;
class TStringList;

namespace qel::inpatient
{

inline const QString kScanPayWeChat = QStringLiteral("101");
inline const QString kScanPayAlipay = QStringLiteral("102");
// A pay code in the cashier's words ("支付宝" for kScanPayAlipay, else "微信支付").
inline QString ScanPayCodeName(const QString &payCode)
{
    return payCode == kScanPayAlipay ? QStringLiteral("支付宝") : QStringLiteral("微信支付");
}
// The words of an order whose outcome is not known: no new order may be taken meanwhile.
inline const QString kScanPayUnknown = QStringLiteral("支付结果未知，请勿重复收款");
// A payment no one may pay back: a deposit row stands for its money.
inline const QString kScanPayWrittenElsewhere =
    QStringLiteral("该笔支付已由其他窗口作为押金入账，不再退回");
// Said of a row whose reverse was marked less than kScanPayYoungSeconds ago.
inline const QString kScanPayReverseYoung =
    QStringLiteral("该笔支付的撤销结果未知，撤销可能仍在进行，请三分钟后再核对");
// Said when a payment's row can be neither read nor marked: nothing was sent back.
inline const QString kScanPayRecordUnreachable =
    QStringLiteral("支付记录无法读取或更新，未退款也未撤销：该笔支付仍由医院收存，请勿重复收款，"
                   "待连接服务器后核对");
// The status of a row whose order a workstation asked the service to reverse.
constexpr int kScanPayReverseAsked = 4;

// Server data locks on payment records, one key a record, held through this workstation's
// connection: a payment dialog holds its order's from the moment it creates the order
// until it is freed, and whoever follows up, adopts or pays back a record holds it
// meanwhile, so an order a dialog still has open is not taken over elsewhere. Taken through
// the transport whatever the site's data-lock setting: money depends on them. The server
// drops a connection's keys when it goes. Holders of one key on one connection in this
// process are counted, so one releasing does not take the key from another. Main thread.
class ScanPayHolds
{
public:
    ScanPayHolds() = default;
    ~ScanPayHolds() { release(); }
    ScanPayHolds(const ScanPayHolds &) = delete;
    ScanPayHolds &operator=(const ScanPayHolds &) = delete;
    // True when the record is held here now (also when it already was); false while
    // another workstation holds it (holder, when given, gets the server's answer naming the
    // workstation and the operator) or the server cannot be asked (holder left empty).
    bool take(const QString &id, QString *holder = nullptr);
    void release();
    // The key of a record as the server's data-lock list shows it.
    static QString KeyOf(const QString &id);

private:
    struct Key {
        const TkivTCPClient *connection; // counts the holders even after the client went
        QPointer<TkivTCPClient> client;
        QString name;
    };
    std::vector<Key> m_keys;
};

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
    bool businessWritten = false; // the business row the payment was for (relationid) stands
    bool reverseYoung = false;    // status 4 marked less than kScanPayYoungSeconds ago
};
// A payment's business row is the row of t_cli_patient_payment its record names in
// relationid, whatever the module: the deposit's payment row, the member card's cash row.
// The condition of v_Bas_ThirdPartyPay_Unsettled that no such row stands for the payment,
// appended to a statement on T_Bas_ThirdPartyPay_Record so it is checked where the row is
// changed.
inline const QString kScanPayNoBusinessRow =
    QStringLiteral(" and not exists (select 1 from t_cli_patient_payment p where p.id = "
                   "T_Bas_ThirdPartyPay_Record.relationid)");
// Reads a row; false when it is not there or the query failed.
bool LoadScanPayRecord(TQelForm *form, const QString &id, ScanPayRecord &record);
// Why a pay-back of the row cannot be marked, as the row stands now; written (when given)
// says a business row stands for the whole payment.
QString ScanPayRefundRefusal(TQelForm *form, const QString &id, bool *written = nullptr);
// The refusal of a row another workstation holds; reply: the server's answer to the hold
// (empty when none came).
QString ScanPayHeldElsewhere(Currency amount, const QString &reply);

// Moves the row of a payment from status 0 or 4 to its outcome (1 paid with the transaction
// id, 2 closed, 3 reversed) with the texts of the calls; other outcomes change nothing.
// Paid moves a row at 4 only when ownReverse (the caller marked it) or once its mark is
// kScanPayYoungSeconds old. False when the row did not move.
bool RecordScanPayOutcome(TQelForm *form, const QString &id, int outcome, const QString &io,
                          const QString &transactionId, bool ownReverse = false);
// The mark before a reverse of the row's order: status 0 (or 4 again) to 4, only while no
// deposit row points at the record. False when it did not take; then no reverse may go out.
bool MarkScanPayReverse(TQelForm *form, const QString &id);
// Takes that mark away again (4 back to 0) once no reverse went out after all.
void UnmarkScanPayReverse(TQelForm *form, const QString &id);
// Both on client, for the row id.
void GuardScanPayReverses(TQelForm *form, TQelPayBase &client, const QString &id);
// Records what client's Refunded outcome told on the row as it was read: status 1 (with the
// transaction id when the row had none), the amount paid back in refundmoney and the
// service's answer. False when the service named no amount or the row moved meanwhile.
bool RecordScanPayRefunded(TQelForm *form, const ScanPayRecord &record, const TQelPayBase &client);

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
// A payment paid back without a refund row of its own is money no business row stands for:
// its mark takes only while no deposit (or other business) row points at the record.
ScanRefund RefundScanPay(TQelForm *form, TQelPayBase &client, const ScanPayRecord &record,
                         Currency amount, const TStringList *rowsFirst = nullptr,
                         qint64 refundRelation = 0, const QString &inid = QString());

// The module numbers callers write: deposits, and member-card prepayments.
constexpr int kScanPayDepositModule = 4;
constexpr int kScanPayCardModule = 0;
// What a module's business row is called in the cashier's words ("押金", "会员卡"; empty
// for another module).
QString ScanPayBusinessWord(int module);
// Paid, with something of it still with the hospital, and no business row standing for it
// nor a pay-back begun: money the payer must get back (or, a deposit, the stay be given).
bool ScanPayUnwritten(const ScanPayRecord &record);
// Appends to a business write the statement, with its guard, that keeps it from standing on
// a payment no longer the caller's: the record id still paid, nothing of it paid back or
// marked for a pay-back, and naming relationId.
void AddScanPayStillOwn(TStringList &sqls, const QString &id, qint64 relationId);

// What the cashier chooses for a payment found paid whose business row was never written.
enum class UnwrittenChoice { Keep, Refund };
using AskUnwritten = std::function<UnwrittenChoice(const ScanPayRecord &)>;

// The outcome of settling a row from a later look.
struct ScanSettle {
    bool changed = false; // the row moved
    QString message;      // what the cashier is told
};
// Settles one row of v_Bas_ThirdPartyPay_Unsettled: an unknown order is followed up (and
// recorded), an unknown refund asked about (and finished or undone), and a payment of any
// module that is (or turns out) paid without its business row (ScanPayUnwritten) is put to
// ask, which may have what is left of it refunded; without ask it is kept. Before such a
// payment is put to ask the service is asked too: an order it reports paid back, in part or
// whole, is recorded so and never offered as paid. A row at 4 whose mark is young is left
// alone. The decision rests on the row and the service's answer, never on a displayed text.
// mayReverse false: an open or unpaid order is only asked about, never reversed, and stays
// unknown (one a payment dialog may still be taking).
// The row is held (ScanPayHolds) throughout, in holds when given (the caller keeps it past
// the call, e.g. until it has written the payment as its deposit), else only meanwhile;
// while another workstation holds it nothing is done and the message says so.
ScanSettle SettleScanPayRecord(TQelForm *form, const QString &id, const AskUnwritten &ask = {},
                               bool mayReverse = true, ScanPayHolds *holds = nullptr);

// How long a payment dialog may still be taking an order (the settling page's "young" rows):
// orders of other dialogs younger than this are asked about, never reversed.
constexpr int kScanPayYoungSeconds = 180;

// Before a new order for a patient and module: every other order of that patient and module
// whose outcome is unknown (status 0 or 4) is followed up (one younger than kScanPayYoungSeconds
// only asked about), and every payment paid without its business row is put to ask (see
// SettleScanPayRecord); a deposit's only when ask is given, with nothing of it paid back yet.
// exceptId: the caller's own row, left alone. A row another workstation holds is left alone
// (its dialog is still open). holds: as for SettleScanPayRecord. The host is disabled while
// the service is asked. False, with the message to show, while one stays at status 0 or 4,
// while a payment of a module other than deposits stays paid without its business row (the
// payer would be charged twice for one credit; a deposit's may be adopted or kept by the
// cashier's choice, and waits on the page), or the rows cannot be read; then no new order may
// be taken.
bool SettleOpenScanPays(TQelForm *form, qint64 patientId, int module, const QString &exceptId,
                        const AskUnwritten &ask, QString &message, ScanPayHolds *holds = nullptr);

} // namespace qel::inpatient
