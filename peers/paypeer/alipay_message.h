#pragma once
// Alipay open API messages: form-encoded public parameters (biz_content holds the business
// fields as JSON) signed with the application's RSA key, and JSON replies whose
// "<method>_response" member is signed, as it stands in the reply text, by the gateway's key.

#include "peers/paypeer/pay_params.h"
#include "peers/paypeer/sign_crypto.h"

#include <QByteArray>
#include <optional>

namespace qel::paypeer
{

// Reads an application/x-www-form-urlencoded text ("+" a blank, "%" and two hexadecimal
// digits a byte, values UTF-8) into out, after what out holds. False with a reason on a
// broken escape, text that is not UTF-8, an empty name, or a name given twice.
bool parseForm(const QByteArray &form, PayParams &out, QString &error);

// The digest a sign_type names: "RSA" SHA-1, "RSA2" SHA-256; nothing for other text.
std::optional<RsaDigest> alipaySignDigest(const QString &signType);

// The signed text: the parameters with a value, but "sign", sorted by name, as name=value
// joined by "&" (plain values, not encoded).
QByteArray alipaySignText(const PayParams &params);

// "alipay.trade.pay" -> "alipay_trade_pay_response".
QString alipayResponseName(const QString &method);

// The reply text {"<member>":<responseJson>,"sign":"<sign>"}; responseJson goes in as it
// is, so the sign made over it verifies over the same bytes of the reply.
QByteArray alipayReplyText(const QString &member, const QByteArray &responseJson,
                           const QByteArray &sign);

// Yuan text with at most two decimals ("12.5", "0.50") as fen; nothing for other text.
std::optional<qint64> parseYuan(const QString &text);
// Fen as yuan with two decimals: 1250 -> "12.50".
QString formatYuan(qint64 fen);

} // namespace qel::paypeer
