/*
 * Reads and writes the flat XML of WeChat Pay version 2 and computes its signs. parseWeChatXml
 * walks the QXmlStreamReader tokens with a depth counter, collects each child of the root as one
 * parameter and stops at the first structure it refuses. writeWeChatXml writes the parameters in
 * PayParams order inside CDATA sections. weChatSignText builds the text that both sides hash, and
 * weChatSign hashes it with MD5 or HMAC-SHA256, so the same code checks requests and signs
 * replies.
 */
#include "peers/paypeer/wechat_message.h"

#include "peers/paypeer/sign_crypto.h"

#include <QXmlStreamReader>

namespace qel::paypeer
{

bool parseWeChatXml(const QByteArray &body, PayParams &out, QString &error)
{
    // Resetting out keeps the parameters of an earlier call from mixing in; after a failure out
    // holds whatever was read up to that point.
    out = PayParams();
    QXmlStreamReader xml(body);
    int depth = 0; // 1 inside the root, 2 inside a parameter
    bool rootSeen = false;
    QString name;
    QString value;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // Refusing these tokens ends the parse before any declared entity could alter the text
        // that is signed.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            error = QStringLiteral("不支持文档类型声明");
            return false;
        case QXmlStreamReader::StartElement:
            if (depth == 0) {
                if (rootSeen || xml.name() != QLatin1String("xml")) {
                    error = QStringLiteral("根元素不是xml");
                    return false;
                }
                rootSeen = true;
            } else if (depth == 1) {
                if (!xml.attributes().isEmpty()) {
                    error = QStringLiteral("参数不能带属性");
                    return false;
                }
                name = xml.name().toString();
                value.clear();
            } else {
                error = QStringLiteral("参数不能嵌套");
                return false;
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            // An end tag at depth 2 closes a parameter. For example, <xml><a>1</a><a>2</a></xml>
            // fails at the second </a>, and <a/> adds a with an empty value.
            if (depth == 2 && !out.add(name, value)) {
                error = QStringLiteral("参数重复：") + name;
                return false;
            }
            --depth;
            break;
        // CDATA sections also arrive as Characters, and pieces are appended, so "x" followed by
        // <![CDATA[y]]> gives "xy".
        case QXmlStreamReader::Characters:
            if (depth == 2)
                value += xml.text();
            else if (!xml.isWhitespace()) {
                error = QStringLiteral("参数之外有文本");
                return false;
            }
            break;
        default:
            break;
        }
    }
    // Catches malformed or truncated input that the loop did not reject; an empty body ends with
    // no root seen.
    if (xml.hasError() || !rootSeen) {
        error = QStringLiteral("XML格式错误");
        return false;
    }
    return true;
}

QByteArray writeWeChatXml(const PayParams &params)
{
    QByteArray out = "<xml>";
    for (const auto &[name, value] : params.items()) {
        const QByteArray n = name.toUtf8();
        QByteArray v = value.toUtf8();
        // "]]>" cannot stand inside one CDATA section: it is split across two.
        v.replace("]]>", "]]]]><![CDATA[>");
        out += '<' + n + "><![CDATA[" + v + "]]></" + n + '>';
    }
    out += "</xml>";
    return out;
}

std::optional<WeChatSignType> weChatSignType(const QString &text)
{
    // The comparison is case-sensitive, so "md5" gives nothing.
    if (text.isEmpty() || text == QLatin1String("MD5"))
        return WeChatSignType::Md5;
    if (text == QLatin1String("HMAC-SHA256"))
        return WeChatSignType::HmacSha256;
    return std::nullopt;
}

QByteArray weChatSignText(const PayParams &params, const QByteArray &apiKey)
{
    QList<QByteArray> pairs = params.signedPairs();
    // The key comes after the sorted pairs; for example, a=1 and b=2 with key K give
    // "a=1&b=2&key=K".
    pairs.append("key=" + apiKey);
    return pairs.join('&');
}

QByteArray weChatSign(const PayParams &params, const QByteArray &apiKey, WeChatSignType type)
{
    const QByteArray text = weChatSignText(params, apiKey);
    // For HMAC-SHA256 the API key is used twice: as the HMAC key and inside the text as "key=".
    return type == WeChatSignType::Md5 ? md5UpperHex(text) : hmacSha256UpperHex(apiKey, text);
}

} // namespace qel::paypeer
