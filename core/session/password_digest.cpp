/*
 * Derives the stored password text with OpenSSL's PKCS5_PBKDF2_HMAC and recognizes text already in
 * that form. The salt is the shared prefix plus the lower-cased owner code, so codes that differ
 * only in case give one digest. IsPasswordDigest checks only the shape and never recomputes
 * anything.
 */
#include "core/session/password_digest.h"

#include <QByteArray>
#include <openssl/evp.h>

const QString PasswordSaltPrefix = QStringLiteral("qelhis.v3.password:");

namespace
{
const QString DigestTag = QStringLiteral("pbkdf2$");
constexpr int DigestBytes = 32;
} // namespace

QString PasswordDigest(const QString &ownerCode, const QString &secret)
{
    const QByteArray pass = secret.toUtf8();
    const QByteArray salt = (PasswordSaltPrefix + ownerCode.toLower()).toUtf8();
    unsigned char out[DigestBytes];
    const int ok = PKCS5_PBKDF2_HMAC(pass.constData(), static_cast<int>(pass.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     static_cast<int>(salt.size()), PasswordDigestRounds,
                                     EVP_sha256(), DigestBytes, out);
    // PKCS5_PBKDF2_HMAC answers 1 on success. Any other answer yields an empty string, which
    // IsPasswordDigest rejects because it lacks the tag.
    if (ok != 1)
        return QString();
    return DigestTag + QString::fromLatin1(
                           QByteArray(reinterpret_cast<const char *>(out), DigestBytes).toHex());
}

bool IsPasswordDigest(const QString &text)
{
    // The length must be the 7 tag characters plus 64 hex digits, 71 in all. Upper-case hex is
    // refused, since toHex writes lower case.
    if (!text.startsWith(DigestTag) || text.size() != DigestTag.size() + DigestBytes * 2)
        return false;
    for (int i = DigestTag.size(); i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}
