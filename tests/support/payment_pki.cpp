#include "tests/support/payment_pki.h"

#include <QDir>
#include <QFile>

namespace qeltest
{

using namespace qel::paypeer;

const PaymentPki &paymentPki()
{
    static const PaymentPki pki = [] {
        PaymentPki p;
        p.ca = makeCertificateAuthority(QStringLiteral("QEL test payment CA"));
        p.otherCa = makeCertificateAuthority(QStringLiteral("Unrelated CA"));
        p.server = issueCertificate(p.ca, QStringLiteral("127.0.0.1"), CertificateUse::Server,
                                    KeyKind::EcP256,
                                    {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")});
        // One RSA key behind the client certificates: what tells them apart is who issued
        // them for whom, and each key costs a test process noticeable time.
        const QByteArray clientKey = generateKey(KeyKind::Rsa2048).privatePem;
        p.merchantClient = issueCertificate(p.ca, kPkiMerchant, CertificateUse::Client, clientKey);
        p.otherMerchantClient =
            issueCertificate(p.ca, kPkiOtherMerchant, CertificateUse::Client, clientKey);
        p.foreignMerchantClient =
            issueCertificate(p.otherCa, kPkiMerchant, CertificateUse::Client, clientKey);
        p.rsa1024 = generateKey(KeyKind::Rsa1024);
        p.rsa2048 = generateKey(KeyKind::Rsa2048);
        p.gatewayKey = generateKey(KeyKind::Rsa2048);
        return p;
    }();
    return pki;
}

bool writePaymentPki(const QString &dir)
{
    const PaymentPki &p = paymentPki();
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("ca.pem"), p.ca.certificatePem},
        {QStringLiteral("other-ca.pem"), p.otherCa.certificatePem},
        {QStringLiteral("server.pem"), p.server.certificatePem},
        {QStringLiteral("server-key.pem"), p.server.privateKeyPem},
        {QStringLiteral("merchant-cert.pem"), p.merchantClient.certificatePem},
        {QStringLiteral("merchant-key.pem"), p.merchantClient.privateKeyPem},
        {QStringLiteral("other-merchant-cert.pem"), p.otherMerchantClient.certificatePem},
        {QStringLiteral("other-merchant-key.pem"), p.otherMerchantClient.privateKeyPem},
        {QStringLiteral("rsa1024-private.pem"), p.rsa1024.privatePem},
        {QStringLiteral("rsa1024-public.pem"), p.rsa1024.publicPem},
        {QStringLiteral("rsa2048-private.pem"), p.rsa2048.privatePem},
        {QStringLiteral("rsa2048-public.pem"), p.rsa2048.publicPem},
        {QStringLiteral("gateway-private.pem"), p.gatewayKey.privatePem},
        {QStringLiteral("gateway-public.pem"), p.gatewayKey.publicPem},
    };
    if (!QDir().mkpath(dir))
        return false;
    for (const auto &[name, pem] : files) {
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(pem) != pem.size())
            return false;
    }
    return true;
}

} // namespace qeltest
