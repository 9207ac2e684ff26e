#pragma once
// TQelAliPay: the Alipay open API (form-encoded public parameters, the business fields as
// JSON in biz_content, RSA-SHA1 signs made with the application's private key). Every reply
// is checked against the gateway's public key over the response member exactly as it
// stands in the reply text, and only that member is read; a reply naming a member twice is
// refused, and one whose order number or amount is not the request's does not verify. An
// unverified reply never counts as success.

#include "modules/inpatient/billing/payments/pay_base.h"

#include <QJsonObject>

// Signs the UTF-8 bytes of text with RSA PKCS #1 v1.5 over SHA-1 using the private key in
// keyFile (a path), Base64 without line breaks. An empty name gives an empty
// sign. False with "读取RSA私钥文件失败！" when the key cannot be read.
bool RSASignText(const QString &keyFile, const QString &text, QString &sign, QString &error);
// True when signBase64 is an RSA-SHA1 sign of data by the public key (SubjectPublicKeyInfo).
bool RSAVerifyBytes(const QByteArray &publicKeyPem, const QByteArray &data,
                    const QByteArray &signBase64);

// Finds in a reply text the member named member and "sign" of the top-level object:
// rawValue gets the member's value exactly as its bytes stand (what the gateway signed).
// False with a reason when the text is no JSON object, nests past 64 levels, names a
// top-level member twice or lacks the member (or it is no object).
bool ReadAlipayReply(const QByteArray &reply, const QString &member, QByteArray &rawValue,
                     QString &sign, QString &error);

class TQelAliPay : public TQelPayBase
{
public:
    TQelAliPay();

    QString QelAppGateWay() const { return m_gateway; }
    void setQelAppGateWay(const QString &url) { m_gateway = url; }
    // The gateway's public key (a local administrator's file, any folder). False when it
    // holds no RSA public key; replies then never verify.
    bool setAlipayPublicKeyFile(const QString &path);
    bool applySettings(const TQelPaySettings &settings) override;

    QJsonObject QelRetJson() const { return m_retJson; }
    // Every request parameter with its plain value, the sign included.
    QJsonObject QelSendJson() const { return m_kivJson; }

    QString GetRetContent() const override;
    QString GetSendContent() const override;
    // Charges the payer. A refusal ends there; an unknown outcome is queried until paid or
    // closed and cancelled at the deadline. True only when paid.
    bool API_micropay(const QString &out_trade_no, const QString &auth_code,
                      Currency total_fee) override;
    bool API_orderquery(const QString &transaction_id, const QString &out_trade_no) override;
    bool API_reverse(const QString &transaction_id, const QString &out_trade_no) override;
    bool API_refund(const QString &transaction_id, const QString &out_trade_no,
                    const QString &out_refund_no, Currency total_fee,
                    Currency refund_fee) override;
    bool API_refundquery(const QString &transaction_id, const QString &out_trade_no,
                         const QString &refund_id, const QString &out_refund_no) override;
    RefundState QueryRefund(const QString &transaction_id, const QString &out_trade_no,
                            const QString &out_refund_no) override;

    QString GetRetCode() const override;
    bool IsRetSuccess() const override;
    QString GetRetValue(const QString &sKey) const override;
    QString GetRetTransaction_id() const override;
    QString GetRetStr() const override;
    bool IsRetVerified() const { return m_retVerified; }

    void InitRequest(const QString &method);
    void AddContent(const QString &name, const QString &value);
    void AddPara(const QString &name, const QString &value);
    // False with the reason as the reply message when the private key cannot be read.
    bool GetSign(QString &sign);

protected:
    OrderState queryOrder(const QString &out_trade_no) override;
    ReverseResult reverseOrder(const QString &out_trade_no) override;

private:
    bool PostRequest();
    void failLocally(const QString &message);
    QString bindingProblem() const override;
    QJsonObject response() const;
    bool finishRequest(); // biz_content, sign, post
    static QString yuanText(qint64 fen);

    QString m_gateway = QStringLiteral("https://openapi.alipay.com/gateway.do");
    QByteArray m_gatewayKeyPem;
    QString m_method;
    QString m_sendPara;
    QJsonObject m_retJson;
    QJsonObject m_kivJson;
    QJsonObject m_contentJson;
    bool m_retVerified = false;
    QString m_retProblem; // why the last reply did not verify
};
