#pragma once
// TQelPayBase: what the scan-code payment clients share. A client serves one payment: the
// caller fills in the merchant settings, calls one API method at a time and reads the reply
// of the last call. Calls are synchronous and wait in a local event loop that excludes user
// input (http_post.h). Amounts come in the money type; a fraction of a fen is refused before
// anything is sent.
//
// A payment ends known: API_micropay answers true only when the service says the order is
// paid, and LastOutcome() tells paid, refunded, refused, closed, reversed, or unresolved (the
// service stayed unreachable or its replies could not be verified). An unresolved order is
// settled later by FollowUp, never by a new order. An order paid and since paid back in part
// or in full is refunded, never paid: its money is no longer (all) with the merchant. A
// reply counts only when its sign verifies and it speaks of the request: the order number,
// the amount and the merchant it names must be the ones asked about.

#include "modules/inpatient/billing/payments/http_post.h"
#include "platform/vcl/currency.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

using qel::pay::PostFailure;

enum class TQelPayMethod { rpmWeChat, rpmAli };

enum class TQelPayOutcome {
    None,      // no payment made by this client yet
    Paid,      // the service holds the money
    Refused,   // the service refused the payment, or it never left this workstation
    Closed,    // the order closed unpaid
    Reversed,  // the order was reversed (cancelled): nothing taken, or taken and returned
    Refunded,  // paid, and refunds were made since (RefundedAmount tells how much)
    Unresolved // unknown: the service stayed unreachable or unverified
};

// The payment settings of "[Payment]" in the client's settings file. Empty values mean the
// services' public hosts and the system's certificate authorities.
struct TQelPaySettings {
    QString weChatPayHost;       // scheme, host and port: "https://host:port"
    QString alipayGateway;       // the full gateway URL
    QString trustedCAFile;       // PEM of the CAs to trust instead of the system's
    QString alipayPublicKeyFile; // the gateway's public key for reply signs
    // The folder the merchants' key files are named in (a local administrator's folder, as
    // the CA file is); empty: the program folder.
    QString merchantKeyFolder;
    static TQelPaySettings read(const QString &iniFile);
};

class TQelPayBase
{
public:
    TQelPayBase();
    virtual ~TQelPayBase();
    TQelPayBase(const TQelPayBase &) = delete;
    TQelPayBase &operator=(const TQelPayBase &) = delete;

    TQelPayMethod QelPayMethod() const { return m_payMethod; }
    void setQelPayMethod(TQelPayMethod m) { m_payMethod = m; }
    // Client certificate (WeChat) or RSA private key (Alipay) file; client key file (WeChat).
    // Relative names, resolved inside the key folder (absolute ones, ".." and links refused).
    QString QelPemFile() const { return m_pemFile; }
    virtual void SetQelPemFile(const QString &name) { m_pemFile = name; }
    QString QelKeyFile() const { return m_keyFile; }
    void SetQelKeyFile(const QString &name) { m_keyFile = name; }
    QString QelAppID() const { return m_appId; }
    void setQelAppID(const QString &v) { m_appId = v; }
    QString QelmchID() const { return m_mchId; }
    void setQelmchID(const QString &v) { m_mchId = v; }
    // The merchant API key: used only to sign, never shown or logged.
    void setQelAppKey(const QByteArray &v) { m_appKey = v; }
    QString QelDeviceInfo() const { return m_deviceInfo; }
    void setQelDeviceInfo(const QString &v) { m_deviceInfo = v; }
    QString QelProductBody() const { return m_productBody; }
    void setQelProductBody(const QString &v) { m_productBody = v; }
    QString QelProductDetail() const { return m_productDetail; }
    void setQelProductDetail(const QString &v) { m_productDetail = v; }

    // The CAs trusted instead of the system's (a local administrator's file, any folder).
    // False when it holds no certificate; every post then fails until another is set.
    bool setTrustedCAFile(const QString &path);
    // Applies the settings this client uses (hosts, trusted CAs, reply key, key folder).
    virtual bool applySettings(const TQelPaySettings &settings);
    // The folder key file names resolve in; empty: the program folder.
    QString KeyFolder() const { return m_keyFolder; }
    void setKeyFolder(const QString &folder) { m_keyFolder = folder; }
    // A key file name of the merchant settings as a path inside the key folder; empty when
    // the name is refused.
    QString KeyFilePath(const QString &name) const;

    // Raised with the finished request body just before it is posted.
    std::function<void(const QByteArray &)> OnQelPostData;
    // The nonce source (tests fix it); empty: 32 upper-case hexadecimal digits from the
    // system's cryptographic generator.
    std::function<QString()> NonceSource;

    virtual QString GetRetContent() const = 0;
    virtual QString GetSendContent() const = 0;
    virtual bool API_micropay(const QString &out_trade_no, const QString &auth_code,
                              Currency total_fee) = 0;
    virtual bool API_orderquery(const QString &transaction_id, const QString &out_trade_no) = 0;
    virtual bool API_reverse(const QString &transaction_id, const QString &out_trade_no) = 0;
    virtual bool API_refund(const QString &transaction_id, const QString &out_trade_no,
                            const QString &out_refund_no, Currency total_fee,
                            Currency refund_fee) = 0;
    virtual bool API_refundquery(const QString &transaction_id, const QString &out_trade_no,
                                 const QString &refund_id, const QString &out_refund_no) = 0;

    virtual QString GetRetCode() const = 0;
    virtual bool IsRetSuccess() const = 0;
    virtual QString GetRetValue(const QString &sKey) const;
    virtual QString GetRetTransaction_id() const;
    virtual QString GetRetStr() const;

    TQelPayOutcome LastOutcome() const { return m_outcome; }
    // The service's own reason of the last refused payment (empty when none was given): a
    // refusal's reason survives the reverse that follows it.
    QString RefusalText() const { return m_refusal; }
    // The last transport error of this client's HTTP client, and its technical text.
    QString LastHttpError() const { return m_http ? m_http->lastError : QString(); }
    QString LastHttpErrorDetail() const { return m_http ? m_http->lastErrorDetail : QString(); }

    // The amount an order must carry in the replies about it (API_micropay sets it).
    void ExpectOrder(const QString &out_trade_no, Currency amount);
    // Settles an order whose outcome is unknown, once: a query; paid, refunded or closed as
    // it says, an open or unpaid order reversed (cancelled). Unresolved while the service
    // stays unreachable or unverified. LastOutcome() tells the same.
    TQelPayOutcome FollowUp(const QString &out_trade_no);
    // One query that never reverses: paid, refunded or closed as the service says; an open or
    // unpaid order, or no answer, is Unresolved. For an order another dialog may still be
    // taking.
    TQelPayOutcome AskOnly(const QString &out_trade_no);
    // After a Refunded outcome: the amount the service has paid back of the order, and its
    // answer that says so. False when the service named no amount (a refund it still has to
    // settle by hand, or a refund query that went unanswered).
    bool RefundedAmount(Currency &amount) const;
    QString RefundAnswer() const { return m_refundAnswer; }
    // Asked before the first reverse of an order goes out (the caller marks the order's record
    // so nobody takes the order as paid meanwhile); false sends no reverse and leaves the
    // order unresolved. Unset: reverses go out unasked.
    std::function<bool(const QString &out_trade_no)> BeforeReverse;
    // Called when the reverses BeforeReverse allowed certainly did not happen (none left this
    // workstation, or the service answered each with a refusal): the mark may go again.
    std::function<void(const QString &out_trade_no)> ReverseNotDone;
    // Whether the service holds the refund out_refund_no of the order: Yes, No (the service
    // says it has none), or Unknown.
    enum class RefundState { Yes, No, Unknown };
    virtual RefundState QueryRefund(const QString &transaction_id, const QString &out_trade_no,
                                    const QString &out_refund_no) = 0;
    // True when the last call failed before reaching the service or the service answered
    // (a verified refusal): its outcome is known.
    bool LastCallAnswered() const { return m_lastAnswered; }
    void ResetHttp(bool force);
    QString GetNonceStr() const;
    static QString GetLocalIP();

    // Pacing of the follow-up of an order with an unknown outcome.
    int QueryCount = 6;        // queries before the order is reversed
    int QueryIntervalMs = 5000;
    int ReverseAttempts = 5;   // reverses while the service asks to call again
    int ReverseIntervalMs = 2000;

protected:
    // Refunded: paid, with refunds since; queryOrder leaves their sum in m_refundedFen (-1
    // when not known) and the answer in m_refundAnswer.
    enum class OrderState { Paid, Refunded, Closed, Open, NotPaid, Unknown };
    enum class ReverseResult { Done, Retry, Failed };
    // One query, one reverse (or cancel) of out_trade_no, read as the loop needs them.
    virtual OrderState queryOrder(const QString &out_trade_no) = 0;
    virtual ReverseResult reverseOrder(const QString &out_trade_no) = 0;
    // Queries until paid or closed; at the deadline or once the order cannot be paid,
    // reverses it.
    TQelPayOutcome resolveOrder(const QString &out_trade_no);
    TQelPayOutcome reverseUntilDone(const QString &out_trade_no);
    // One query; an open or unpaid order reversed when reverseOpen, else Unresolved.
    TQelPayOutcome settleByQuery(const QString &out_trade_no, bool reverseOpen);

    // Posts body to url with this client's TLS set-up (client certificate when useCert);
    // false with LastHttpError() on transport failure, after which the client is recreated.
    bool post(const QString &url, const QByteArray &body, QByteArray &reply, bool useCert);
    PostFailure lastPostFailure() const { return m_lastFailure; }
    // The amount in fen; false when it has a fraction of a fen.
    static bool toFen(Currency amount, qint64 &fen);
    // The amount in fen expected for the order; -1 when none was set.
    qint64 expectedFen(const QString &out_trade_no) const;
    // Why a signed reply does not belong to the request; empty when it does.
    virtual QString bindingProblem() const = 0;
    // Whether a reply stands: its sign checked (signOk) and it answers the request; problem
    // says why not. The call counts as answered when it stands.
    bool acceptReply(bool signOk, QString &problem);
    // The contents of a key file of the key folder (at most 1 MiB); empty when unreadable.
    QByteArray readKeyFile(const QString &name) const;

    TQelPayMethod m_payMethod = TQelPayMethod::rpmWeChat;
    QString m_pemFile;
    QString m_keyFile;
    QString m_appId;
    QString m_mchId;
    QByteArray m_appKey;
    QString m_deviceInfo = QStringLiteral("kiv");
    QString m_productBody = QStringLiteral("fee");
    QString m_productDetail = QStringLiteral("fee");
    QString m_intUrl;
    QStringList m_para; // names with a non-empty value: the signing list
    TQelPayOutcome m_outcome = TQelPayOutcome::None;
    QString m_refusal;
    QString m_keyFolder;
    bool m_lastAnswered = false;
    QString m_expectedOrder;
    qint64 m_expectedFen = -1;
    qint64 m_refundedFen = -1;
    QString m_refundAnswer;

private:
    std::unique_ptr<qel::pay::HttpClient> m_http;
    QList<QSslCertificate> m_trusted;
    bool m_trustedBroken = false;
    PostFailure m_lastFailure = PostFailure::None;
};

