#pragma once
// The test payment PKI, made with libcrypto once per test process: a test CA, the peer's
// server certificate for 127.0.0.1 and localhost, merchant client certificates, an
// unrelated second CA, and RSA key pairs of 1024 and 2048 bits.

#include "peers/paypeer/pki.h"

#include <QString>

namespace qeltest
{

struct PaymentPki {
    qel::paypeer::Credential ca;      // issues the server and merchant certificates
    qel::paypeer::Credential otherCa; // trusted by nothing of ours
    qel::paypeer::Credential server;  // 127.0.0.1 and localhost, by ca
    // Client certificates (commonName = merchant id) by ca, and one by otherCa for the
    // first merchant.
    qel::paypeer::Credential merchantClient;
    qel::paypeer::Credential otherMerchantClient;
    qel::paypeer::Credential foreignMerchantClient;
    qel::paypeer::KeyPair rsa1024;    // an Alipay application key (sign type "RSA" era)
    qel::paypeer::KeyPair rsa2048;    // an Alipay application key
    qel::paypeer::KeyPair gatewayKey; // the peer's Alipay reply key, 2048 bits
};

// Merchant ids the client certificates name.
inline const QString kPkiMerchant = QStringLiteral("1900000109");
inline const QString kPkiOtherMerchant = QStringLiteral("1900000110");

const PaymentPki &paymentPki();

// Writes the set as PEM files into dir (ca.pem, other-ca.pem, server.pem, server-key.pem,
// merchant-cert.pem, merchant-key.pem, other-merchant-cert.pem, other-merchant-key.pem,
// rsa1024-private.pem, rsa1024-public.pem, rsa2048-private.pem, rsa2048-public.pem,
// gateway-private.pem, gateway-public.pem) for code that reads files. False when one
// cannot be written.
bool writePaymentPki(const QString &dir);

} // namespace qeltest
