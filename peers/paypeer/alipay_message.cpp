/*
 * Decodes and encodes the pieces of Alipay open API messages. Form parameters are percent-decoded,
 * checked as UTF-8 and added to a PayParams, and a sign_type selects the RSA digest. The text to
 * sign and the JSON reply envelope are built from plain values. Yuan amounts are converted to and
 * from integer fen. The functions share no state: a request is read with parseForm, checked
 * against alipaySignText, and answered through alipayReplyText.
 */
#include "peers/paypeer/alipay_message.h"

#include <QStringDecoder>
#include <algorithm>

namespace qel::paypeer
{

namespace
{
// Gives 0 to 15 for one hex digit in either case, or -1 so the caller can reject the escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool formDecode(const QByteArray &in, QString &out)
{
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            // An escape needs two more characters, so "%4" at the end of the input fails here
            // instead of reading past it.
            if (i + 2 >= in.size())
                return false;
            const int hi = hexValue(in.at(i + 1));
            const int lo = hexValue(in.at(i + 2));
            if (hi < 0 || lo < 0)
                return false;
            bytes += static_cast<char>(hi * 16 + lo);
            // Skips the two digits just consumed; the loop's own increment then moves past the
            // second one.
            i += 2;
        } else {
            bytes += c;
        }
    }
    // Decoding starts only after all escapes are joined, so a multi-byte character spread over
    // several %XX escapes is decoded whole; hasError turns invalid UTF-8 into failure.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = utf8.decode(bytes);
    return !utf8.hasError();
}
} // namespace

bool parseForm(const QByteArray &form, PayParams &out, QString &error)
{
    // Empty pieces, as from "a=1&&b=2" or a trailing '&', are skipped; a piece without '=' becomes
    // a name with an empty value.
    for (const QByteArray &piece : form.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        QString name;
        QString value;
        if (!formDecode(eq < 0 ? piece : piece.left(eq), name) ||
            (eq >= 0 && !formDecode(piece.mid(eq + 1), value))) {
            error = QStringLiteral("参数编码错误");
            return false;
        }
        if (name.isEmpty()) {
            error = QStringLiteral("参数名为空");
            return false;
        }
        // A name that add refuses is already present, including one added by an earlier call into
        // the same out.
        if (!out.add(name, value)) {
            error = QStringLiteral("参数重复：") + name;
            return false;
        }
    }
    return true;
}

std::optional<RsaDigest> alipaySignDigest(const QString &signType)
{
    if (signType == QLatin1String("RSA"))
        return RsaDigest::Sha1;
    if (signType == QLatin1String("RSA2"))
        return RsaDigest::Sha256;
    return std::nullopt;
}

QByteArray alipaySignText(const PayParams &params)
{
    return params.signedPairs().join('&');
}

QString alipayResponseName(const QString &method)
{
    return QString(method).replace(QLatin1Char('.'), QLatin1Char('_')) + QLatin1String("_response");
}

QByteArray alipayReplyText(const QString &member, const QByteArray &responseJson,
                           const QByteArray &sign)
{
    return "{\"" + member.toUtf8() + "\":" + responseJson + ",\"sign\":\"" + sign + "\"}";
}

std::optional<qint64> parseYuan(const QString &text)
{
    static constexpr qint64 kMaxFen = 100000000LL * 100; // a hundred million yuan
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    auto digitsOnly = [](const QString &s) {
        return std::all_of(s.cbegin(), s.cend(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    // Rejects signs, blanks, exponents, a bare trailing dot ("5."), more than two decimals and
    // more than nine whole digits, so toLongLong cannot overflow.
    if (whole.isEmpty() || whole.size() > 9 || fraction.size() > 2 || !digitsOnly(whole) ||
        !digitsOnly(fraction) || (dot >= 0 && fraction.isEmpty()))
        return std::nullopt;
    qint64 fen = whole.toLongLong() * 100;
    if (!fraction.isEmpty())
        fen += fraction.size() == 1 ? fraction.toLongLong() * 10 : fraction.toLongLong();
    // Nine whole digits still allow up to 99999999999 fen, so the cap matters: "100000000.01" is
    // 10000000001 fen and fails, but "100000000" passes.
    if (fen > kMaxFen)
        return std::nullopt;
    return fen;
}

QString formatYuan(qint64 fen)
{
    // The remainder is padded to two digits, so 5 fen gives "0.05".
    return QStringLiteral("%1.%2").arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

} // namespace qel::paypeer
