#pragma once
// A fresh Ed25519 key pair for tests of signed update files: the public key as PEM, and
// base64 signatures.
#include <QByteArray>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace qeltest
{

struct Ed25519Key {
    EVP_PKEY *key = nullptr;
    Ed25519Key()
    {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~Ed25519Key() { EVP_PKEY_free(key); }
    Ed25519Key(const Ed25519Key &) = delete;
    Ed25519Key &operator=(const Ed25519Key &) = delete;
    QByteArray publicPem() const
    {
        BIO *b = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(b, key);
        char *data = nullptr;
        const long n = BIO_get_mem_data(b, &data);
        QByteArray out(data, static_cast<int>(n));
        BIO_free(b);
        return out;
    }
    // Base64 of the signature over m.
    QByteArray sign(const QByteArray &m) const
    {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        size_t len = 64;
        QByteArray sig(64, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                       reinterpret_cast<const unsigned char *>(m.constData()),
                       static_cast<size_t>(m.size()));
        EVP_MD_CTX_free(ctx);
        return sig.left(static_cast<int>(len)).toBase64();
    }
};

} // namespace qeltest
