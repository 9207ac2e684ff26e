/*
 * Checks a TLS client certificate chain against CA certificates loaded from PEM, and names the
 * merchant by the leaf's subject common name. Certificates arrive as QSslCertificate and are
 * converted to OpenSSL X509 through DER. The constructor fills an X509 store once, and merchantOf
 * verifies each chain against it for the SSL client purpose.
 */
#include "peers/paypeer/client_certificate.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace qel::paypeer
{

namespace
{
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Returns a null pointer when the bytes do not parse as a DER certificate.
CertPtr fromDer(const QByteArray &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return CertPtr(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
}

QString commonName(X509 *cert)
{
    X509_NAME *name = X509_get_subject_name(cert);
    // Takes the first common-name entry; -1 starts the search at the beginning.
    const int at = name ? X509_NAME_get_index_by_NID(name, NID_commonName, -1) : -1;
    if (at < 0)
        return {};
    unsigned char *utf8 = nullptr;
    const int n =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
    if (n < 0)
        return {};
    const QString out = QString::fromUtf8(reinterpret_cast<const char *>(utf8), n);
    OPENSSL_free(utf8);
    return out;
}
} // namespace

ClientCertificateCheck::ClientCertificateCheck(const QByteArray &caPem)
    : m_store(X509_STORE_new(), X509_STORE_free)
{
    // PEM blocks that fail to convert or to be added are skipped and not counted.
    for (const QSslCertificate &ca : QSslCertificate::fromData(caPem, QSsl::Pem)) {
        CertPtr x = fromDer(ca.toDer());
        if (x && X509_STORE_add_cert(m_store.get(), x.get()) == 1)
            ++m_caCount;
    }
}

QString ClientCertificateCheck::merchantOf(const QList<QSslCertificate> &chain) const
{
    // An empty chain, or a store without any CA, yields an empty name.
    if (chain.isEmpty() || m_caCount == 0)
        return {};
    CertPtr leaf = fromDer(chain.first().toDer());
    if (!leaf)
        return {};
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509) *)> rest(
        sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); });
    for (qsizetype i = 1; i < chain.size(); ++i) {
        // Ownership moves to the stack, and a failed push frees the certificate here; unreadable
        // intermediates are dropped.
        X509 *x = fromDer(chain.at(i).toDer()).release();
        if (x && sk_X509_push(rest.get(), x) == 0)
            X509_free(x);
    }
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                        X509_STORE_CTX_free);
    // Any setup or verification failure returns an empty name.
    if (!ctx || X509_STORE_CTX_init(ctx.get(), m_store.get(), leaf.get(), rest.get()) != 1 ||
        X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_CLIENT) != 1 ||
        X509_verify_cert(ctx.get()) != 1)
        return {};
    return commonName(leaf.get());
}

} // namespace qel::paypeer
