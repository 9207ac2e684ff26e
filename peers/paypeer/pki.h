#pragma once
// Keys and certificates made with libcrypto for the payment peer's TLS and signatures: a
// certificate authority, server certificates for local hosts and merchant client
// certificates. The demo set-up and the tests make theirs here; nothing is downloaded.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qel::paypeer
{

enum class KeyKind { Rsa1024, Rsa2048, EcP256 };

// A private key as PEM (RSA in the PKCS #1 form "RSA PRIVATE KEY" that merchant key tools
// write, EC as PKCS #8) and its public half as SubjectPublicKeyInfo PEM. Both are empty
// when generation fails.
struct KeyPair {
    QByteArray privatePem;
    QByteArray publicPem;
};
KeyPair generateKey(KeyKind kind);

// A certificate with the private key of its subject, both PEM.
struct Credential {
    QByteArray certificatePem;
    QByteArray privateKeyPem;
    bool isNull() const { return certificatePem.isEmpty() || privateKeyPem.isEmpty(); }
};

// A self-signed certificate authority.
Credential makeCertificateAuthority(const QString &commonName, KeyKind kind = KeyKind::EcP256,
                                    int days = 3650);

enum class CertificateUse {
    Server, // names the hosts (IP addresses or DNS names) as subject alternative names
    Client  // carries commonName, the merchant id a client certificate stands for
};

// A certificate for a fresh key of kind, signed by ca; null when ca cannot sign.
Credential issueCertificate(const Credential &ca, const QString &commonName, CertificateUse use,
                            KeyKind kind, const QStringList &hosts = {}, int days = 825);
// The same for an existing private key (PEM); null when it does not read.
Credential issueCertificate(const Credential &ca, const QString &commonName, CertificateUse use,
                            const QByteArray &subjectPrivateKeyPem, const QStringList &hosts = {},
                            int days = 825);

} // namespace qel::paypeer
