/*
 * Makes keys and X.509 certificates in memory with libcrypto and hands them out as PEM text.
 * newKey makes the key pair, and newCertificate fills an unsigned version 3 certificate with a
 * random serial, a validity window and the names. makeCertificateAuthority and issueFor then add
 * the extensions and sign with SHA-256. Each step returns an empty result at the first failure
 * rather than a half-built one. Issuing re-reads the authority's certificate and key from its PEM
 * on every call, so a Credential is the only state passed between calls, and the unique_ptr
 * wrappers free every libcrypto object on each return path.
 */
#include "peers/paypeer/pki.h"

#include <QHostAddress>
#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace qel::paypeer
{

namespace
{
using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

// Gives a null pointer when generation fails; k also stays null for a kind the switch does not
// name.
PkeyPtr newKey(KeyKind kind)
{
    EVP_PKEY *k = nullptr;
    switch (kind) {
    case KeyKind::Rsa1024:
        k = EVP_RSA_gen(1024);
        break;
    case KeyKind::Rsa2048:
        k = EVP_RSA_gen(2048);
        break;
    case KeyKind::EcP256:
        k = EVP_EC_gen("P-256");
        break;
    }
    return PkeyPtr(k, EVP_PKEY_free);
}

// Runs write against a fresh memory BIO and copies its bytes out before the BIO, and the buffer it
// owns, is freed at return. Any result from write other than 1 gives an empty array, which
// Credential::isNull and KeyPair callers read as failure.
template <typename Write> QByteArray toPem(Write write)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || write(bio.get()) != 1)
        return {};
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(n));
}

QByteArray privatePem(EVP_PKEY *k)
{
    return toPem([k](BIO *b) {
        // The key's base type picks the writer, giving PKCS #1 for RSA and PKCS #8 for anything
        // else. Both calls pass no cipher, so the key is written unencrypted and readPrivateKey,
        // which refuses pass phrases, can read it back.
        if (EVP_PKEY_get_base_id(k) == EVP_PKEY_RSA)
            return PEM_write_bio_PrivateKey_traditional(b, k, nullptr, nullptr, 0, nullptr,
                                                        nullptr);
        return PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

QByteArray certificatePem(X509 *x)
{
    return toPem([x](BIO *b) { return PEM_write_bio_X509(b, x); });
}

// Builds the extension from a configuration string such as "critical,CA:TRUE" in the context ctx
// and appends it at the end of the list (-1). The local extension is freed on both paths.
bool addExtension(X509 *cert, X509V3_CTX *ctx, int nid, const QByteArray &value)
{
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.constData());
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// An unsigned certificate for subjectKey named commonName, valid from an hour ago for days,
// naming issuer's subject as its issuer (null: its own).
X509Ptr newCertificate(EVP_PKEY *subjectKey, const QString &commonName, X509 *issuer, int days)
{
    X509Ptr cert(X509_new(), X509_free);
    // Version value 2 is X.509 version 3, which is the version that allows the extensions added
    // later.
    if (!cert || X509_set_version(cert.get(), 2) != 1)
        return X509Ptr(nullptr, X509_free);
    // Clearing the top bit of the first of the 16 random bytes keeps the big-endian integer
    // positive; for example, a first byte of 0xF3 becomes 0x73.
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return X509Ptr(nullptr, X509_free);
    serial[0] &= 0x7f; // a positive serial number
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER *sn = bn ? BN_to_ASN1_INTEGER(bn, nullptr) : nullptr;
    BN_free(bn);
    const bool serialSet = sn && X509_set_serialNumber(cert.get(), sn) == 1;
    ASN1_INTEGER_free(sn);
    if (!serialSet)
        return X509Ptr(nullptr, X509_free);
    // Starting an hour in the past lets a checker whose clock runs up to an hour behind still
    // accept the certificate at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Days become seconds in a long; for example, the default of 825 days gives 71,280,000
    // seconds.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(days) * 24 * 3600);
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    // The subject gets O and then CN. cn holds the UTF-8 bytes for the duration of the call.
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("QEL stand-in"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0);
    // With no issuer, the certificate's own subject also serves as its issuer, which makes it
    // self-issued.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    if (X509_set_pubkey(cert.get(), subjectKey) != 1)
        return X509Ptr(nullptr, X509_free);
    return cert;
}

bool signCertificate(X509 *cert, EVP_PKEY *key)
{
    // X509_sign returns the signature's length, so any positive value means success.
    return X509_sign(cert, key, EVP_sha256()) > 0;
}

// Returns null when the text holds no readable private key; the BIO reads pem in place, so pem
// must outlive the BIO.
PkeyPtr readPrivateKey(const QByteArray &pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), BIO_free);
    // No pass phrase callback: an encrypted key fails instead of prompting on a terminal.
    return PkeyPtr(
        bio ? PEM_read_bio_PrivateKey(
                  bio.get(), nullptr, [](char *, int, int, void *) { return 0; }, nullptr)
            : nullptr,
        EVP_PKEY_free);
}

// Reads only the first certificate in the text, so a PEM holding a chain gives its leading
// certificate.
X509Ptr readCertificate(const QByteArray &pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), BIO_free);
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                   X509_free);
}
} // namespace

// A failed generation gives an empty pair. The public half is written as SubjectPublicKeyInfo from
// the same key object.
KeyPair generateKey(KeyKind kind)
{
    PkeyPtr k = newKey(kind);
    if (!k)
        return {};
    KeyPair pair;
    pair.privatePem = privatePem(k.get());
    pair.publicPem = toPem([&k](BIO *b) { return PEM_write_bio_PUBKEY(b, k.get()); });
    return pair;
}

// ctx names the certificate as both its issuer and its subject. The subject key identifier is
// added before the authority key identifier, so that the keyid the latter takes from the issuer,
// here the certificate itself, already exists.
Credential makeCertificateAuthority(const QString &commonName, KeyKind kind, int days)
{
    PkeyPtr key = newKey(kind);
    if (!key)
        return {};
    X509Ptr cert = newCertificate(key.get(), commonName, nullptr, days);
    if (!cert)
        return {};
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    if (!addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash") ||
        !addExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always") ||
        !signCertificate(cert.get(), key.get()))
        return {};
    return {certificatePem(cert.get()), privatePem(key.get())};
}

namespace
{
// Takes ownership of key. A null key, from a failed generation or an unreadable PEM, gives an
// empty Credential, as does an authority whose certificate or key does not read.
Credential issueFor(PkeyPtr key, const Credential &ca, const QString &commonName,
                    CertificateUse use, const QStringList &hosts, int days)
{
    X509Ptr caCert = readCertificate(ca.certificatePem);
    PkeyPtr caKey = readPrivateKey(ca.privateKeyPem);
    if (!caCert || !caKey || !key)
        return {};
    X509Ptr cert = newCertificate(key.get(), commonName, caCert.get(), days);
    if (!cert)
        return {};
    X509V3_CTX ctx;
    // With the authority as issuer in ctx, the authority key identifier carries the authority's
    // key id, which links the two certificates in a chain.
    X509V3_set_ctx(&ctx, caCert.get(), cert.get(), nullptr, nullptr, 0);
    const bool server = use == CertificateUse::Server;
    QByteArray altNames;
    for (const QString &h : hosts) {
        if (!altNames.isEmpty())
            altNames += ',';
        altNames += (QHostAddress(h).isNull() ? "DNS:" : "IP:") + h.toUtf8();
    }
    // RSA keys also get keyEncipherment, so they can be used for RSA key transport as well; EC
    // keys get only digitalSignature.
    const QByteArray usage = EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_RSA
                                 ? "critical,digitalSignature,keyEncipherment"
                                 : "critical,digitalSignature";
    // The extended usage follows use. The subject alternative name is added only when hosts were
    // given, so a client certificate without hosts has none.
    if (!addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(cert.get(), &ctx, NID_key_usage, usage) ||
        !addExtension(cert.get(), &ctx, NID_ext_key_usage, server ? "serverAuth" : "clientAuth") ||
        !addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash") ||
        !addExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always") ||
        (!altNames.isEmpty() && !addExtension(cert.get(), &ctx, NID_subject_alt_name, altNames)) ||
        !signCertificate(cert.get(), caKey.get()))
        return {};
    return {certificatePem(cert.get()), privatePem(key.get())};
}
} // namespace

Credential issueCertificate(const Credential &ca, const QString &commonName, CertificateUse use,
                            KeyKind kind, const QStringList &hosts, int days)
{
    return issueFor(newKey(kind), ca, commonName, use, hosts, days);
}

Credential issueCertificate(const Credential &ca, const QString &commonName, CertificateUse use,
                            const QByteArray &subjectPrivateKeyPem, const QStringList &hosts,
                            int days)
{
    return issueFor(readPrivateKey(subjectPrivateKeyPem), ca, commonName, use, hosts, days);
}

} // namespace qel::paypeer
