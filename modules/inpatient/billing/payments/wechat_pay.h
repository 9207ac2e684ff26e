#pragma once
// TQelWeChatPay: the WeChat Pay merchant API, version 2 (flat XML bodies signed with MD5 of
// the sorted parameters and the merchant's API key). Every reply's sign is checked with the
// API key by the reply's sign_type, and its appid, mch_id, out_trade_no, out_refund_no and
// amounts against the request; an unverified reply never counts as success.

#include "modules/inpatient/billing/payments/pay_base.h"

#include <QList>
#include <QPair>

using TQelParams = QList<QPair<QString, QString>>;

// Reads a reply: a flat <xml> document whose children are the values. False with a reason
// for anything else (a document type, nested elements, a name given twice, more than 200
// values, more than 256 KB).
bool ParseWeChatXml(const QByteArray &body, TQelParams &out, QString &error);
// The MD5 (or HMAC-SHA256 when hmac) sign of params with key: the non-empty values but
// "sign", sorted by name ignoring case, as name=value joined by "&", then "&key=" and key.
QString WeChatSign(const TQelParams &params, const QByteArray &key, bool hmac);

class TQelWeChatPay : public TQelPayBase
{
public:
    TQelWeChatPay();

    // "https://host[:port]" of the merchant API (the methods add the paths).
    QString ServiceHost() const { return m_host; }
    void setServiceHost(const QString &host) { m_host = host; }
    bool applySettings(const TQelPaySettings &settings) override;

    QString GetRetContent() const override;
    QString GetSendContent() const override;
    // Charges the payer. Unknown outcomes are followed up: queried until paid or closed,
    // reversed at the deadline; a definite refusal is reversed at once. True only when paid.
    bool API_micropay(const QString &out_trade_no, const QString &auth_code,
                      Currency total_fee) override;
    bool API_orderquery(const QString &transaction_id, const QString &out_trade_no) override;
    bool API_reverse(const QString &transaction_id, const QString &out_trade_no) override;
    bool API_refund(const QString &transaction_id, const QString &out_trade_no,
                    const QString &out_refund_no, Currency total_fee,
                    Currency refund_fee) override;
    bool API_refundquery(const QString &transaction_id, const QString &out_trade_no,
                         const QString &refund_id, const QString &out_refund_no) override;
    bool API_downloadbill(const QString &bill_date);
    RefundState QueryRefund(const QString &transaction_id, const QString &out_trade_no,
                            const QString &out_refund_no) override;

    QString GetRetCode() const override;
    bool IsRetSuccess() const override;
    QString GetRetValue(const QString &sKey) const override;
    QString GetRetTransaction_id() const override;
    QString GetRetStr() const override;
    // True when the last reply carried a sign that matches its values and spoke of the
    // request.
    bool IsRetVerified() const { return m_retVerified; }

    void AddPara(const QString &name, const QString &value);
    QString GetSign() const;

protected:
    OrderState queryOrder(const QString &out_trade_no) override;
    ReverseResult reverseOrder(const QString &out_trade_no) override;

private:
    void startRequest(const QString &path);
    // Sums the order's refunds the service made or is making into m_refundedFen (left -1
    // when the refund query goes unanswered or names a refund a person must settle).
    void learnRefunds(const QString &out_trade_no);
    bool PostRequest(bool useCert);
    void failLocally(const QString &message);
    QString bindingProblem() const override;
    static QString xmlText(const TQelParams &params);

    QString m_host = QStringLiteral("https://api.mch.weixin.qq.com");
    TQelParams m_send;
    TQelParams m_ret;
    bool m_retVerified = false;
    QString m_retProblem; // why the last reply did not verify
};
