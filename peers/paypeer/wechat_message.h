#pragma once
// WeChat Pay version 2 messages: a flat XML document with the root "xml" whose child
// elements are the parameters, signed with the merchant's API key.

#include "peers/paypeer/pay_params.h"

#include <QByteArray>
#include <optional>

namespace qel::paypeer
{

// Reads the parameters of body. False with a reason when it is not a flat <xml> document:
// a document type declaration, nested elements, attributes on the root's children, text
// beside them, or a name given twice are refused (values must mean one thing to the
// signature check and to the order book).
bool parseWeChatXml(const QByteArray &body, PayParams &out, QString &error);

// The parameters as <xml><name><![CDATA[value]]></name>...</xml>, in their order.
QByteArray writeWeChatXml(const PayParams &params);

enum class WeChatSignType { Md5, HmacSha256 };

// The sign type a request names: MD5 when the text is empty, "MD5" or "HMAC-SHA256";
// nothing for any other text.
std::optional<WeChatSignType> weChatSignType(const QString &text);

// The signed text: the parameters with a value, but "sign", sorted by name, as name=value
// joined by "&", then "&key=" and the API key.
QByteArray weChatSignText(const PayParams &params, const QByteArray &apiKey);

// The sign of params: MD5 or HMAC-SHA256 (keyed with the API key) of the signed text, in
// upper-case hexadecimal digits.
QByteArray weChatSign(const PayParams &params, const QByteArray &apiKey, WeChatSignType type);

} // namespace qel::paypeer
