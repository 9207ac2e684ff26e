#pragma once
// Digests and RSA signatures of the two payment services, on libcrypto. Nothing here logs;
// key text never leaves these functions except as the PEM the caller handed in.

#include <QByteArray>
#include <QString>
#include <memory>

struct evp_pkey_st;

namespace qel::paypeer
{

// MD5 of the bytes as 32 upper-case hexadecimal digits.
QByteArray md5UpperHex(const QByteArray &data);
// HMAC-SHA256 of the bytes with key, as 64 upper-case hexadecimal digits.
QByteArray hmacSha256UpperHex(const QByteArray &key, const QByteArray &data);

enum class RsaDigest { Sha1, Sha256 };

// An RSA key read from PEM: a private key (PKCS #1 or PKCS #8) or a public key
// (SubjectPublicKeyInfo). Copies share the key.
class RsaKey
{
public:
    RsaKey() = default;
    // A null key with the reason in error when the text holds no RSA key of that kind.
    static RsaKey fromPrivatePem(const QByteArray &pem, QString *error = nullptr);
    static RsaKey fromPublicPem(const QByteArray &pem, QString *error = nullptr);

    bool isNull() const { return !m_key; }
    bool isPrivate() const { return m_private; }
    int bits() const;
    // PKCS #1 v1.5 signature of data, Base64 without line breaks; empty when the key is
    // null or public.
    QByteArray sign(const QByteArray &data, RsaDigest digest) const;
    // True when signatureBase64 is a PKCS #1 v1.5 signature of data by this key (a private
    // key verifies with its public half).
    bool verify(const QByteArray &data, const QByteArray &signatureBase64, RsaDigest digest) const;
    // The public half as SubjectPublicKeyInfo PEM.
    QByteArray publicPem() const;

private:
    std::shared_ptr<evp_pkey_st> m_key;
    bool m_private = false;
};

} // namespace qel::paypeer
