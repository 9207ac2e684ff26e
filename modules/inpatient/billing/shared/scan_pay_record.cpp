/*
 * Handles third-party scan payment records (WeChat or Alipay): it builds a pay client from a
 * packed flow parameter, reads one T_Bas_ThirdPartyPay_Record row into a ScanPayRecord, and writes
 * each outcome as a conditional update followed by a guard statement in one transaction. A refund
 * marks the row with a fresh refund number first, then calls the service, then either moves the
 * pending amount into refundmoney or takes the mark away. SettleScanPayRecord takes a server data
 * lock per record, resolves a pending refund, then an unanswered order, then offers unwritten
 * money back. SettleOpenScanPays runs it over a patient's open rows. The only shared state is the
 * process-wide count of lock holders per connection and key.
 */
#include "modules/inpatient/billing/shared/scan_pay_record.h"

#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "core/transport/qel_stream.h"
#include "core/transport/tcp_client.h"
#include "framework/qel_form.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/payments/alipay.h"
#include "modules/inpatient/billing/payments/wechat_pay.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <utility>
#include <vector>

namespace qel::inpatient
{

namespace
{
// A 128-bit UUID as 32 upper-case hex digits without braces or dashes; each refund attempt gets
// its own number.
QString newNumber()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

// Each conditional update in this file is followed by this statement, carrying the text to show
// when the update is refused.
QString guard(const QString &refusal)
{
    return QStringLiteral("exec p_Ihp_RowsGuard 1, ") + SqlQuoted(refusal);
}

// A text that does not parse yields the default Currency, never a partly parsed value.
Currency money(TADOQuery &q, const char *name)
{
    Currency c;
    if (!Currency::tryParse(qel::sql::FieldText(q, name), c))
        c = Currency();
    return c;
}

// The refund's mark taken away again, with the rows written for it.
TStringList undoRefund(const ScanPayRecord &r, const QString &refundNo, qint64 refundRelation,
                       const QString &inid)
{
    TStringList sqls;
    // A business row was written for the refund: the payment rows sharing that row's code (sflag
    // 1, not yet checked out) are deleted, and the stay's account is recomputed when its inid is
    // known.
    if (refundRelation != 0) {
        sqls.Add(QStringLiteral("delete from t_cli_patient_payment where sflag = 1 and "
                                "checkoutid = 0 and code = (select code from "
                                "t_cli_patient_payment where id = ") +
                 QString::number(refundRelation) + QLatin1Char(')'));
        if (!inid.isEmpty())
            sqls.Add(QStringLiteral("exec p_Ihp_setAccount ") + inid);
    }
    // Matches only while refundno still equals this refund's number, so a row already finished or
    // marked by another refund is left untouched and the guard refuses the transaction text.
    sqls.Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set refundno = '', "
                            "refundpending = 0, refundrelationid = 0 where ID = ") +
             r.id + QStringLiteral(" and refundno = ") + SqlQuoted(refundNo));
    sqls.Add(guard(QStringLiteral("退款记录已被修改，请核对支付记录")));
    return sqls;
}

// The refund recorded on its row: the amount moves from the mark into refundmoney.
TStringList finishRefund(const ScanPayRecord &r, const QString &refundNo, const QString &in,
                         const QString &out)
{
    TStringList sqls;
    // Adds the pending amount to what was refunded and clears the mark, e.g. refundmoney 30 with
    // refundpending 20 becomes 50; refundin and refundout are overwritten only when a request text
    // is given.
    sqls.Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set retdatetime = getdate(), "
                            "status = 1, refundmoney = refundmoney + refundpending, "
                            "refundpending = 0, refundno = '', refundrelationid = 0") +
             (in.isEmpty() ? QString()
                           : QStringLiteral(", refundin = ") + SqlQuoted(in) +
                                 QStringLiteral(", refundout = ") + SqlQuoted(out)) +
             QStringLiteral(" where ID = ") + r.id + QStringLiteral(" and refundno = ") +
             SqlQuoted(refundNo));
    sqls.Add(guard(QStringLiteral("退款记录已被修改，请核对支付记录")));
    return sqls;
}

// The server's data locks (message 50): take and release.
constexpr int kDataLockMessage = 50;
constexpr int kLockTake = 0, kLockRelease = 2;

// Holders in this process of each key, by connection.
QHash<QPair<const TkivTCPClient *, QString>, int> &heldKeys()
{
    // Counts, per TCP connection and key name, how many ScanPayHolds in this process hold the key,
    // so the server lock is released only by the last of them.
    static QHash<QPair<const TkivTCPClient *, QString>, int> held;
    return held;
}

// The stay of a payment row, to recompute its account; empty without one.
QString stayOfPayment(TQelForm *form, qint64 paymentRow)
{
    // Empty for payment row 0, a failed query or no row; a non-numeric inid comes back as "0".
    TADOQuery q;
    if (paymentRow == 0 ||
        !form->OpenSQL(QStringLiteral("select inid from t_cli_patient_payment where id = ") +
                           QString::number(paymentRow),
                       &q) ||
        q.IsEmpty())
        return {};
    return QString::number(qel::sql::FieldText(q, "inid").toLongLong());
}
} // namespace

// The id is trimmed and read as a number, so " 12" and "12" give the same key
// "T_Bas_ThirdPartyPay_Record:12".
QString ScanPayHolds::KeyOf(const QString &id)
{
    return QStringLiteral("T_Bas_ThirdPartyPay_Record:") +
           QString::number(id.trimmed().toLongLong());
}

// Fails for id 0 or without a TCP client; succeeds without asking the server again when this
// object already holds the key on the same client.
bool ScanPayHolds::take(const QString &id, QString *holder)
{
    if (holder)
        holder->clear();
    const qint64 key = id.trimmed().toLongLong();
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    if (key == 0 || !client)
        return false;
    const QString name = KeyOf(id);
    for (const Key &k : m_keys)
        if (k.connection == client && k.name == name)
            return true;
    TqelParam *session = GetQelParam();
    // SendSyncString takes the text by reference; the server may replace it with its reply.
    QString text = name + QStringLiteral("=") + (session ? session->m_opterName : QString()) +
                   QStringLiteral(" 正在扫码收款");
    // Asked for each holder: a connection that was lost and came back holds nothing any more.
    const QString asked = text;
    if (!client->SendSyncString(kDataLockMessage, text, kLockTake, 0)) {
        // The text changes only when the server answered: then it names who holds the key.
        if (holder && text != asked)
            *holder = text;
        return false;
    }
    // The in-process count goes up on each successful take, whatever other holder objects already
    // count.
    ++heldKeys()[qMakePair(static_cast<const TkivTCPClient *>(client), name)];
    m_keys.push_back({client, client, name});
    return true;
}

// Each key's count drops by one; the server release is sent only when it reaches zero or the key
// was not counted. Example: two holders take the same key on one connection (count 2); the first
// release leaves 1 and sends nothing, the second erases the entry and sends the release. m_keys is
// emptied, so a second call does nothing.
void ScanPayHolds::release()
{
    for (const Key &k : m_keys) {
        const auto held = qMakePair(k.connection, k.name);
        auto it = heldKeys().find(held);
        if (it != heldKeys().end() && --*it > 0)
            continue;
        if (it != heldKeys().end())
            heldKeys().erase(it);
        if (k.client) {
            QString text = k.name;
            k.client->SendSyncString(kDataLockMessage, text, kLockRelease, 0);
        }
    }
    m_keys.clear();
}

bool BuildScanPayClient(const QString &payType, std::unique_ptr<TQelPayBase> &client,
                        QString &error)
{
    // Any pay type other than kScanPayAlipay is handled as WeChat.
    const bool weChat = payType != kScanPayAlipay;
    const QString param = weChat ? QStringLiteral("103") : QStringLiteral("104");
    TqelParam *session = GetQelParam();
    const QString packed =
        session ? session->GetFlowParamMemo(param, QStringLiteral("memo")).trimmed() : QString();
    // Without a session the packed text is empty too, so session is non-null past this point.
    if (packed.isEmpty()) {
        error = weChat ? QStringLiteral("未配置微信支付参数，无法支付！")
                       : QStringLiteral("未配置支付宝支付参数，无法支付！");
        return false;
    }
    // Set in advance so every later false return carries the "parameters incorrect" text; it is
    // cleared only on success.
    error = weChat ? QStringLiteral("微信支付参数不正确，无法支付！")
                   : QStringLiteral("支付宝支付参数不正确，无法支付！");
    QString text;
    try {
        // Any exception while unpacking becomes a false return.
        text = TQelStream().UnZipStr(packed, 64 * 1024);
    } catch (...) {
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    auto member = [&o](const char *name) {
        return o.value(QLatin1String(name)).toString().trimmed();
    };
    // Each listed member must be a non-blank string; ProductBody is optional and comes through as
    // empty.
    const QStringList needed =
        weChat ? QStringList{QStringLiteral("AppID"), QStringLiteral("MchID"),
                             QStringLiteral("AppKey"), QStringLiteral("PemFile"),
                             QStringLiteral("KeyFile")}
               : QStringList{QStringLiteral("AppID"), QStringLiteral("PemFile"),
                             QStringLiteral("PublicKeyFile")};
    for (const QString &name : needed)
        if (o.value(name).toString().trimmed().isEmpty())
            return false;
    const TQelPaySettings settings =
        TQelPaySettings::read(session->qelIni() ? session->qelIni()->IniFileName() : QString());
    if (weChat) {
        auto c = std::make_unique<TQelWeChatPay>();
        c->applySettings(settings);
        c->setQelPayMethod(TQelPayMethod::rpmWeChat);
        c->setQelAppID(member("AppID"));
        c->setQelmchID(member("MchID"));
        // The device info is a fixed text, not read from the parameters.
        c->setQelDeviceInfo(QStringLiteral("kiv"));
        c->setQelAppKey(member("AppKey").toUtf8());
        c->SetQelPemFile(member("PemFile"));
        c->SetQelKeyFile(member("KeyFile"));
        c->setQelProductBody(member("ProductBody"));
        c->setQelProductDetail(QString());
        client = std::move(c);
    } else {
        auto c = std::make_unique<TQelAliPay>();
        c->applySettings(settings);
        // The reply key comes with the merchant, confined to the key folder.
        const QString key = c->KeyFilePath(member("PublicKeyFile"));
        // An empty path or a key file that cannot be loaded ends with the "parameters incorrect"
        // error and no client.
        if (key.isEmpty() || !c->setAlipayPublicKeyFile(key))
            return false;
        c->setQelPayMethod(TQelPayMethod::rpmAli);
        c->setQelAppID(member("AppID"));
        // Alipay takes the operator code where WeChat takes the merchant id.
        c->setQelmchID(session->m_opterCode);
        c->setQelProductBody(member("ProductBody"));
        c->SetQelPemFile(member("PemFile"));
        client = std::move(c);
    }
    error.clear();
    return true;
}

// False for id 0, a failed query or no row, with r left as it was. "written" is 1 when a payment
// row with the record's relationid exists; "reverseyoung" is 1 for a row marked for reverse
// (status 4) less than kScanPayYoungSeconds ago.
bool LoadScanPayRecord(TQelForm *form, const QString &id, ScanPayRecord &r)
{
    const qint64 key = id.trimmed().toLongLong();
    TADOQuery q;
    if (key == 0 ||
        !form->OpenSQL(QStringLiteral("select r.ID, r.outtradeno, r.transactionid, r.paycode, "
                                      "r.refundno, r.status, r.module, r.paymoney, "
                                      "r.refundmoney, r.refundpending, r.patientid, "
                                      "r.relationid, r.refundrelationid, case when exists "
                                      "(select 1 from t_cli_patient_payment p where p.id = "
                                      "r.relationid) then 1 else 0 end written, case when "
                                      "r.status = 4 and datediff(second, r.retdatetime, "
                                      "getdate()) < ") +
                           QString::number(kScanPayYoungSeconds) +
                           QStringLiteral(" then 1 else 0 end reverseyoung from "
                                          "T_Bas_ThirdPartyPay_Record r where r.ID = ") +
                           QString::number(key),
                       &q) ||
        q.IsEmpty())
        return false;
    // The normalised id is stored, so later SQL built from r.id carries a plain number.
    r.id = QString::number(key);
    r.outTradeNo = qel::sql::FieldText(q, "outtradeno");
    r.transactionId = qel::sql::FieldText(q, "transactionid");
    r.payCode = qel::sql::FieldText(q, "paycode");
    r.refundNo = qel::sql::FieldText(q, "refundno");
    r.status = qel::sql::FieldText(q, "status").toInt();
    r.module = qel::sql::FieldText(q, "module").toInt();
    r.payMoney = money(q, "paymoney");
    r.refundMoney = money(q, "refundmoney");
    r.refundPending = money(q, "refundpending");
    r.patientId = qel::sql::FieldText(q, "patientid").toLongLong();
    r.relationId = qel::sql::FieldText(q, "relationid").toLongLong();
    r.refundRelationId = qel::sql::FieldText(q, "refundrelationid").toLongLong();
    r.businessWritten = qel::sql::FieldText(q, "written") == QLatin1String("1");
    r.reverseYoung = qel::sql::FieldText(q, "reverseyoung") == QLatin1String("1");
    return true;
}

// Explains why a refund could not be marked on the record, for the cashier to read.
QString ScanPayRefundRefusal(TQelForm *form, const QString &id, bool *written)
{
    if (written)
        *written = false;
    ScanPayRecord r;
    if (!LoadScanPayRecord(form, id, r))
        return kScanPayRecordUnreachable;
    // Only a row with a business row, nothing refunded and no pending refund counts as written; a
    // deposit gets kScanPayWrittenElsewhere, other modules a text naming their business.
    if (r.businessWritten && r.refundMoney == Currency() && r.refundNo.isEmpty()) {
        if (written)
            *written = true;
        if (r.module == kScanPayDepositModule)
            return kScanPayWrittenElsewhere;
        return QStringLiteral("该笔支付已入账") + ScanPayBusinessWord(r.module) +
               QStringLiteral("，不再退回");
    }
    // Every other loaded row is reported as already refunded or changed.
    return QStringLiteral("支付记录已退款或已被修改");
}

// Modules other than deposit and card give an empty word, so the messages read without it.
QString ScanPayBusinessWord(int module)
{
    switch (module) {
    case kScanPayDepositModule:
        return QStringLiteral("押金");
    case kScanPayCardModule:
        return QStringLiteral("会员卡");
    default:
        return QString();
    }
}

// Paid, without a business row, with no refund in progress and not wholly refunded: payMoney 100
// with refundMoney 30 qualifies, 100 with 100 does not.
bool ScanPayUnwritten(const ScanPayRecord &r)
{
    return r.status == 1 && !r.businessWritten && r.refundNo.isEmpty() &&
           r.refundMoney < r.payMoney;
}

void AddScanPayStillOwn(TStringList &sqls, const QString &id, qint64 relationId)
{
    // Sets relationid to itself, so it changes nothing and only checks: it matches while the row
    // is paid, unmarked, unrefunded and still tied to relationId, and the guard refuses the
    // caller's transaction otherwise.
    sqls.Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set relationid = relationid "
                            "where ID = ") +
             QString::number(id.trimmed().toLongLong()) +
             QStringLiteral(" and status = 1 and refundno = '' and refundmoney = 0 and "
                            "relationid = ") +
             QString::number(relationId));
    sqls.Add(guard(QStringLiteral("支付记录已退款或已被修改")));
}

// Turns the lock server's refusal into a cashier message with the amount and, when it can be
// parsed, the holder.
QString ScanPayHeldElsewhere(Currency amount, const QString &reply)
{
    // The server answers "数据已被锁定【key】：address:client 于 time 锁定 message", the
    // message being the holder's "<operator> 正在扫码收款".
    QString holder = reply.trimmed();
    const int from = holder.indexOf(QStringLiteral("】："));
    const int at = holder.indexOf(QStringLiteral(" 于 "), from);
    const int locked = holder.indexOf(QStringLiteral(" 锁定 "), at);
    // For "...【k】：A:B 于 T 锁定 X 正在扫码收款", mid(from + 2) up to " 于 " gives "A:B" and the text after
    // the 4-character " 锁定 " gives "X", so the holder reads "工作站 A:B，收款员 X"; an unparsed reply is
    // shown trimmed, and an empty one adds no brackets.
    if (from >= 0 && at > from && locked > at) {
        QString who = holder.mid(locked + 4).trimmed();
        who.remove(QStringLiteral("正在扫码收款"));
        holder = QStringLiteral("工作站 ") + holder.mid(from + 2, at - from - 2).trimmed();
        if (!who.trimmed().isEmpty())
            holder += QStringLiteral("，收款员 ") + who.trimmed();
    }
    return QStringLiteral("扫码支付【") + amount.toFixed(2) +
           QStringLiteral("元】正在其他工作站收款中") +
           (holder.isEmpty() ? QString() : QStringLiteral("（") + holder + QStringLiteral("）")) +
           QStringLiteral("，请待该收款窗口关闭后再办理；该工作站已关闭或断开而锁定未解除时，"
                          "可由有权限者在【数据锁管理】中清除该锁定");
}

// Outcome 1 is written as paid, 2 as closed and 3 as reversed; anything else writes nothing. io is
// a ready ", column = value" fragment placed inside the SET list.
bool RecordScanPayOutcome(TQelForm *form, const QString &id, int outcome, const QString &io,
                          const QString &transactionId, bool ownReverse)
{
    if (outcome < 1 || outcome > 3)
        return false;
    // A row another workstation marked for a reverse is not taken as paid while that reverse
    // may still reach the service.
    const QString from =
        outcome != 1 || ownReverse
            ? QStringLiteral(" and status in (0, 4)")
            : QStringLiteral(" and (status = 0 or (status = 4 and datediff(second, "
                             "retdatetime, getdate()) >= ") +
                  QString::number(kScanPayYoungSeconds) + QStringLiteral("))");
    TStringList sqls;
    sqls.Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set status = ") +
             QString::number(outcome) + io +
             (outcome == 1 ? QStringLiteral(", transactionid = ") + SqlQuoted(transactionId)
                           : QString()) +
             QStringLiteral(" where ID = ") + QString::number(id.toLongLong()) + from);
    sqls.Add(guard(QStringLiteral("支付记录已被修改，请核对支付记录")));
    return form->TransSQL(sqls);
}

// Sets status 4 with the current time only from status 0 or 4, without a refund mark, and under
// the kScanPayNoBusinessRow condition; marking a row already at 4 restarts its young window.
bool MarkScanPayReverse(TQelForm *form, const QString &id)
{
    const qint64 key = id.trimmed().toLongLong();
    if (key == 0)
        return false;
    TStringList sqls;
    sqls.Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set status = 4, retdatetime = "
                            "getdate() where ID = ") +
             QString::number(key) + QStringLiteral(" and status in (0, 4) and refundno = ''") +
             kScanPayNoBusinessRow);
    sqls.Add(guard(QStringLiteral("支付记录已被修改，未撤销支付")));
    return form->TransSQL(sqls);
}

// Goes back to 0 only from 4; it runs outside a transaction, has no guard, and its result is not
// checked.
void UnmarkScanPayReverse(TQelForm *form, const QString &id)
{
    const qint64 key = id.trimmed().toLongLong();
    if (key != 0)
        form->ExecSQL(
            QStringLiteral("update T_Bas_ThirdPartyPay_Record set status = 0 where ID = ") +
            QString::number(key) + QStringLiteral(" and status = 4"));
}

// Hooks the client's reverse so the row is marked before the reverse is sent and unmarked when it
// was not done; the form pointer and id are captured, so the form must outlive the client.
void GuardScanPayReverses(TQelForm *form, TQelPayBase &client, const QString &id)
{
    client.BeforeReverse = [form, id](const QString &) { return MarkScanPayReverse(form, id); };
    client.ReverseNotDone = [form, id](const QString &) { UnmarkScanPayReverse(form, id); };
}

// Writes the service's refunded total (it replaces refundmoney rather than adding), and the
// service's transaction id only when the record had none. The update needs status and refundmoney
// as loaded and no refund mark, so a stale r makes the guard refuse; an unknown or non-positive
// amount writes nothing.
bool RecordScanPayRefunded(TQelForm *form, const ScanPayRecord &r, const TQelPayBase &client)
{
    Currency back;
    if (!client.RefundedAmount(back) || back <= Currency())
        return false;
    const QString transaction = client.GetRetTransaction_id();
    TStringList sqls;
    sqls.Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set status = 1, refundmoney = ") +
             back.toString() + QStringLiteral(", retdatetime = getdate(), refundout = ") +
             SqlQuoted(client.RefundAnswer()) +
             (r.transactionId.isEmpty() && !transaction.isEmpty()
                  ? QStringLiteral(", transactionid = ") + SqlQuoted(transaction)
                  : QString()) +
             QStringLiteral(" where ID = ") + r.id + QStringLiteral(" and status = ") +
             QString::number(r.status) + QStringLiteral(" and refundno = '' and refundmoney = ") +
             r.refundMoney.toString());
    sqls.Add(guard(QStringLiteral("支付记录已被修改，请核对支付记录")));
    return form->TransSQL(sqls);
}

ScanRefund RefundScanPay(TQelForm *form, TQelPayBase &client, const ScanPayRecord &r,
                         Currency amount, const TStringList *rowsFirst, qint64 refundRelation,
                         const QString &inid)
{
    const QString refundNo = newNumber();
    TStringList mark;
    // Statements passed in run in the same transaction ahead of the mark, so they commit only with
    // it.
    if (rowsFirst)
        mark.AddStrings(*rowsFirst);
    // The mark first: what goes back is never more than what came, and never asked twice.
    mark.Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set refundno = ") +
             SqlQuoted(refundNo) + QStringLiteral(", refundpending = ") + amount.toString() +
             QStringLiteral(", refundrelationid = ") + QString::number(refundRelation) +
             QStringLiteral(" where ID = ") + r.id +
             QStringLiteral(" and status = 1 and refundno = '' and refundmoney + ") +
             amount.toString() + QStringLiteral(" <= paymoney") +
             (refundRelation == 0 ? kScanPayNoBusinessRow : QString()));
    mark.Add(guard(QStringLiteral("支付记录已退款或已被修改")));
    if (!form->TransSQL(mark))
        return ScanRefund::NotStarted;
    ScanPayRecord marked = r;
    marked.refundNo = refundNo;
    // The service is asked with the order's full paid amount and the amount to refund now.
    if (client.API_refund(r.transactionId, r.outTradeNo, refundNo, r.payMoney, amount)) {
        if (form->TransSQL(
                finishRefund(marked, refundNo, client.GetSendContent(), client.GetRetContent())))
            return ScanRefund::Refunded;
        // The refund number stays on the row, so a later SettleScanPayRecord queries and records
        // it.
        form->ShowHintMessage(QStringLiteral("退款已成功，但记录未能保存，请在扫码支付核对中核对"),
                              true);
        return ScanRefund::Unrecorded;
    }
    // Without an answer the mark is kept, so no second refund can be marked until the refund is
    // queried.
    if (!client.LastCallAnswered()) {
        form->ShowHintMessage(
            QStringLiteral("退款结果未知，请勿重复退款，请在扫码支付核对中核对：") +
                client.GetRetStr(),
            true);
        return ScanRefund::Unknown;
    }
    const QString reason = client.GetRetStr();
    // The service refused: the mark and any business rows written for it are taken away; if that
    // fails the mark stays for settling.
    form->TransSQL(undoRefund(marked, refundNo, refundRelation, inid));
    form->ShowHintMessage(reason, true);
    return ScanRefund::Refused;
}

namespace
{
// The service's word on a paid order before its money is offered: a refund it reports is
// recorded (and false returned when nothing is left to offer), an order it reports closed
// or reversed is left for a person. No answer leaves the record's word.
bool stillPaidAtService(TQelForm *form, TQelPayBase &client, ScanPayRecord &r, ScanSettle &out)
{
    switch (client.AskOnly(r.outTradeNo)) {
    case TQelPayOutcome::Refunded: {
        Currency back;
        if (!client.RefundedAmount(back)) {
            out.message =
                QStringLiteral("支付服务显示该笔支付已有退款，退款金额未能查到，请人工核对");
            return false;
        }
        // A differing total is recorded and r reloaded, so the answer below uses the service's
        // amount: pay 100 and service total 40 leaves 60 to offer (true); a total of 100 gives
        // false.
        if (back != r.refundMoney) {
            out.changed = RecordScanPayRefunded(form, r, client);
            if (!out.changed || !LoadScanPayRecord(form, r.id, r)) {
                out.message = QStringLiteral("支付服务显示该笔支付已有退款，但记录未能保存");
                return false;
            }
            out.message = QStringLiteral("支付服务显示该笔支付已退款【") + back.toFixed(2) +
                          QStringLiteral("元】，已记录");
        }
        return r.refundMoney < r.payMoney;
    }
    case TQelPayOutcome::Closed:
    case TQelPayOutcome::Reversed:
        out.message = QStringLiteral("支付服务显示该订单已关闭或撤销，请人工核对");
        return false;
    default:
        return true;
    }
}
} // namespace

ScanSettle SettleScanPayRecord(TQelForm *form, const QString &id, const AskUnwritten &ask,
                               bool mayReverse, ScanPayHolds *holds)
{
    ScanSettle out;
    ScanPayRecord r;
    ScanPayHolds own;
    QString holder;
    // The caller's holder is used when given, else a local one; the lock is taken before the
    // record is read.
    const bool held = (holds ? *holds : own).take(id, &holder);
    if (!LoadScanPayRecord(form, id, r)) {
        out.message = QStringLiteral("没找到该支付记录");
        return out;
    }
    // The record is read first so the refusal can name its amount.
    if (!held) {
        out.message = ScanPayHeldElsewhere(r.payMoney, holder);
        return out;
    }
    std::unique_ptr<TQelPayBase> client;
    QString error;
    if (!BuildScanPayClient(r.payCode, client, error)) {
        out.message = error;
        return out;
    }
    // A record with a refund number is settled only as far as that refund: recorded, undone or
    // left unknown.
    client->ExpectOrder(r.outTradeNo, r.payMoney);
    GuardScanPayReverses(form, *client, r.id);
    if (!r.refundNo.isEmpty()) {
        switch (client->QueryRefund(r.transactionId, r.outTradeNo, r.refundNo)) {
        case TQelPayBase::RefundState::Yes:
            out.changed = form->TransSQL(finishRefund(r, r.refundNo, QString(), QString()));
            out.message = out.changed ? QStringLiteral("退款已到账，已记录")
                                      : QStringLiteral("退款已到账，但记录未能保存");
            return out;
        case TQelPayBase::RefundState::No:
            out.changed = form->TransSQL(undoRefund(r, r.refundNo, r.refundRelationId,
                                                    stayOfPayment(form, r.refundRelationId)));
            out.message = out.changed ? QStringLiteral("退款未成功，已撤回退款记录")
                                      : QStringLiteral("退款未成功，但撤回退款记录失败");
            return out;
        case TQelPayBase::RefundState::Unknown:
            out.message = QStringLiteral("退款结果仍未知：") + client->GetRetStr();
            return out;
        }
    }
    // A reverse marked within kScanPayYoungSeconds may still reach the service, so the row is left
    // alone.
    if (r.status == kScanPayReverseAsked && r.reverseYoung) {
        out.message = kScanPayReverseYoung;
        return out;
    }
    bool asked = false; // the service's word on the order was just heard
    // The order has no final outcome yet; it may be reversed only when the caller allows,
    // otherwise it is only asked.
    if (r.status == 0 || r.status == kScanPayReverseAsked) {
        const TQelPayOutcome o =
            mayReverse ? client->FollowUp(r.outTradeNo) : client->AskOnly(r.outTradeNo);
        // The service's raw reply is kept on the row with whatever outcome is written.
        const QString io = QStringLiteral(", micropayout = ") + SqlQuoted(client->GetRetContent());
        switch (o) {
        case TQelPayOutcome::Paid:
            out.changed = RecordScanPayOutcome(form, r.id, 1, io, client->GetRetTransaction_id());
            out.message = QStringLiteral("已支付，已记录为已收款");
            break;
        case TQelPayOutcome::Refunded: {
            // Paid and paid back since (in part or whole): never a deposit's money as it was.
            Currency back;
            if (!client->RefundedAmount(back)) {
                out.message =
                    kScanPayUnknown +
                    QStringLiteral("：支付服务显示该订单已有退款，退款金额未能查到，请人工核对");
                return out;
            }
            out.changed = RecordScanPayRefunded(form, r, *client);
            out.message = out.changed ? QStringLiteral("已支付，支付服务已退款【") +
                                            back.toFixed(2) + QStringLiteral("元】，已记录")
                                      : QStringLiteral("支付服务显示该订单已退款，但记录未能保存");
            break;
        }
        case TQelPayOutcome::Closed:
            out.changed = RecordScanPayOutcome(form, r.id, 2, io, QString());
            out.message = QStringLiteral("未支付，订单已关闭");
            return out;
        case TQelPayOutcome::Reversed:
            out.changed = RecordScanPayOutcome(form, r.id, 3, io, QString());
            out.message = QStringLiteral("未支付，订单已撤销");
            return out;
        default:
            out.message = kScanPayUnknown + QStringLiteral("：") + client->GetRetStr();
            return out;
        }
        // The row is reread so the unwritten check sees the status just written; if nothing was
        // written the settling stops here.
        if (!out.changed || !LoadScanPayRecord(form, id, r))
            return out;
        asked = true;
    }
    if (!ScanPayUnwritten(r))
        return out;
    // The service is asked about the paid order only when it was not already asked in this call.
    if (ask && !asked) {
        ScanSettle said;
        const bool left = stillPaidAtService(form, *client, r, said);
        out.changed = out.changed || said.changed;
        if (!said.message.isEmpty())
            out.message = said.message;
        if (!left)
            return out;
    }
    const QString before = out.message.isEmpty() ? QString() : out.message + QStringLiteral("；");
    const QString unwritten = QStringLiteral("该笔支付未入账") + ScanPayBusinessWord(r.module);
    // Without an ask callback, or when the cashier does not choose a refund, the money is only
    // reported as refundable.
    if (!ask || ask(r) != UnwrittenChoice::Refund) {
        out.message = before + unwritten + QStringLiteral("，可原路退回");
        return out;
    }
    // The whole remainder goes back: paid 100 with 40 refunded refunds 60.
    switch (RefundScanPay(form, *client, r, r.payMoney - r.refundMoney)) {
    case ScanRefund::Refunded:
        out.changed = true;
        out.message = before + unwritten + QStringLiteral("，已原路退回");
        break;
    case ScanRefund::Unrecorded:
    case ScanRefund::Unknown:
        // The row may now carry a mark or a refund, so the change is reported even though the
        // outcome is not settled.
        out.changed = true;
        out.message = before + QStringLiteral("退款结果待核对");
        break;
    case ScanRefund::NotStarted:
        // Written or paid back elsewhere while the cashier was asked.
        out.message = before + ScanPayRefundRefusal(form, r.id);
        break;
    default:
        out.message = before + QStringLiteral("退款未成功");
        break;
    }
    return out;
}

// True with nothing done for patient 0. Otherwise each open record of the patient and module,
// except exceptId, is settled, and false is returned when any still blocks a new order, with
// message describing the last such record.
bool SettleOpenScanPays(TQelForm *form, qint64 patientId, int module, const QString &exceptId,
                        const AskUnwritten &ask, QString &message, ScanPayHolds *holds)
{
    message.clear();
    if (patientId == 0)
        return true;
    // Unknown orders first, oldest first; paid deposits without their row only when offered,
    // any other module's always (none may take a second order beside one).
    const bool deposit = module == kScanPayDepositModule;
    // Deposits offer back only paid rows with nothing refunded; other modules take any paid row
    // not wholly refunded.
    const QString unwritten =
        !deposit || ask
            ? QStringLiteral(" or (r.status = 1 and r.refundno = '' and r.refundmoney ") +
                  (deposit ? QStringLiteral("= 0") : QStringLiteral("< r.paymoney")) +
                  QStringLiteral(" and not exists (select 1 from t_cli_patient_payment p where "
                                 "p.id = r.relationid))")
            : QString();
    TADOQuery q;
    // "young" compares the record's optdate with kScanPayYoungSeconds; such orders are only asked,
    // never reversed.
    if (!form->OpenSQL(QStringLiteral("select r.ID, case when datediff(second, r.optdate, "
                                      "getdate()) < ") +
                           QString::number(kScanPayYoungSeconds) +
                           QStringLiteral(" then 1 else 0 end young from "
                                          "T_Bas_ThirdPartyPay_Record r where r.patientid = ") +
                           QString::number(patientId) + QStringLiteral(" and r.module = ") +
                           QString::number(module) + QStringLiteral(" and r.ID <> ") +
                           QString::number(exceptId.trimmed().toLongLong()) +
                           QStringLiteral(" and (r.status in (0, 4)") + unwritten +
                           QStringLiteral(") order by r.optdate, r.ID"),
                       &q)) {
        message = QStringLiteral("支付记录查询失败，未发起支付！");
        return false;
    }
    // The ids are read in full before settling begins, so each settling runs its own queries after
    // this one.
    std::vector<std::pair<QString, bool>> rows; // id, young
    for (q.First(); !q.Eof(); q.Next())
        rows.emplace_back(q.Fields(0)->AsString().trimmed(),
                          q.Fields(1)->AsString().trimmed() == QLatin1String("1"));
    bool settled = true;
    for (const auto &[id, young] : rows) {
        // The host stays still while the service is asked.
        form->SetHisMainUnEnabled(-123);
        const ScanSettle s = SettleScanPayRecord(form, id, ask, !young, holds);
        form->SetHisMainUnEnabled(-120);
        // The row decides: one still asked and never answered blocks a new order, and so
        // does money taken for another module's business that never got its row.
        ScanPayRecord r;
        // A row that cannot be read or is still at status 0 or reverse-asked blocks, whatever the
        // settling reported.
        if (!LoadScanPayRecord(form, id, r) || r.status == 0 || r.status == kScanPayReverseAsked) {
            settled = false;
            message = kScanPayUnknown + QStringLiteral("\r\n") + s.message;
        } else if (!deposit && ScanPayUnwritten(r)) {
            settled = false;
            message = QStringLiteral("该病人有一笔扫码支付【") + r.payMoney.toFixed(2) +
                      QStringLiteral("元】已收款但未入账") + ScanPayBusinessWord(r.module) +
                      QStringLiteral("，须先原路退回（扫码支付核对），未发起新的支付\r\n") +
                      s.message;
        }
    }
    return settled;
}

} // namespace qel::inpatient
