/*
 * Computes the payment services' digests and their RSA PKCS #1 v1.5 signatures through libcrypto's
 * EVP interface. The hash helpers return upper-case hexadecimal digits. RsaKey holds an EVP_PKEY
 * in a shared_ptr, so copies share one key that the last copy frees. Only a key read by
 * fromPrivatePem may sign, while either kind verifies. Signatures leave and enter as Base64, and
 * verify rejects a signature whose decoded length differs from the key size before calling
 * libcrypto.
 */
#include "peers/paypeer/sign_crypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace qel::paypeer
{

namespace
{
// Two hex digits per byte, upper case; for example, the bytes 0xAB 0x01 give "AB01".
QByteArray upperHex(const unsigned char *bytes, unsigned int n)
{
    return QByteArray(reinterpret_cast<const char *>(bytes), static_cast<int>(n)).toHex().toUpper();
}

// The deleter is EVP_PKEY_free, so the key is released when the last RsaKey sharing it goes away.
std::shared_ptr<evp_pkey_st> ownKey(EVP_PKEY *k)
{
    return std::shared_ptr<evp_pkey_st>(k, EVP_PKEY_free);
}

// Every value other than Sha1 selects SHA-256.
const EVP_MD *digestOf(RsaDigest d)
{
    return d == RsaDigest::Sha1 ? EVP_sha1() : EVP_sha256();
}

// A memory BIO over pem; the BIO does not copy, so pem must outlive it.
std::unique_ptr<BIO, decltype(&BIO_free)> readBio(const QByteArray &pem)
{
    return {BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), BIO_free};
}
} // namespace

// n is the length libcrypto reports, 16 bytes for MD5, so the result has 32 digits.
QByteArray md5UpperHex(const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &n, EVP_md5(), nullptr);
    return upperHex(out, n);
}

// SHA-256 gives 32 bytes and so 64 digits. The key's length is passed as an int.
QByteArray hmacSha256UpperHex(const QByteArray &key, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char *>(data.constData()),
         static_cast<size_t>(data.size()), out, &n);
    return upperHex(out, n);
}

// PEM_read_bio_PrivateKey accepts both PKCS #1 and PKCS #8 text, and the base-id check then turns
// away EC and other non-RSA keys with the same message. k stays null on every failure.
RsaKey RsaKey::fromPrivatePem(const QByteArray &pem, QString *error)
{
    RsaKey k;
    auto bio = readBio(pem);
    // No pass phrase callback: an encrypted key fails instead of prompting on a terminal.
    EVP_PKEY *raw =
        bio ? PEM_read_bio_PrivateKey(
                  bio.get(), nullptr, [](char *, int, int, void *) { return 0; }, nullptr)
            : nullptr;
    if (!raw || EVP_PKEY_get_base_id(raw) != EVP_PKEY_RSA) {
        EVP_PKEY_free(raw);
        if (error)
            *error = QStringLiteral("读取RSA私钥失败");
        return k;
    }
    k.m_key = ownKey(raw);
    // Only this reader sets m_private, and sign requires it.
    k.m_private = true;
    return k;
}

// Reads only SubjectPublicKeyInfo ("PUBLIC KEY") text; the key stays non-private, so it can verify
// but not sign.
RsaKey RsaKey::fromPublicPem(const QByteArray &pem, QString *error)
{
    RsaKey k;
    auto bio = readBio(pem);
    EVP_PKEY *raw = bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!raw || EVP_PKEY_get_base_id(raw) != EVP_PKEY_RSA) {
        EVP_PKEY_free(raw);
        if (error)
            *error = QStringLiteral("读取RSA公钥失败");
        return k;
    }
    k.m_key = ownKey(raw);
    return k;
}

int RsaKey::bits() const
{
    return m_key ? EVP_PKEY_get_bits(m_key.get()) : 0;
}

// Two passes: the first call with a null buffer gets the largest possible length, the second
// writes the signature, and truncate trims the array to the length actually written. The padding
// is set on the context that DigestSignInit returns.
QByteArray RsaKey::sign(const QByteArray &data, RsaDigest digest) const
{
    if (!m_key || !m_private)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_PKEY_CTX *pctx = nullptr;
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, digestOf(digest), nullptr, m_key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        return {};
    size_t len = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    if (EVP_DigestSign(ctx.get(), nullptr, &len, in, static_cast<size_t>(data.size())) != 1)
        return {};
    QByteArray sig(static_cast<qsizetype>(len), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len, in,
                       static_cast<size_t>(data.size())) != 1)
        return {};
    sig.truncate(static_cast<qsizetype>(len));
    return sig.toBase64();
}

bool RsaKey::verify(const QByteArray &data, const QByteArray &signatureBase64,
                    RsaDigest digest) const
{
    if (!m_key)
        return false;
    // AbortOnBase64DecodingErrors fails on any character outside Base64 instead of skipping it.
    // The decoded length must equal the key size in bytes; for example, a 2048-bit key needs 256
    // bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(signatureBase64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() ||
        decoded.decoded.size() != EVP_PKEY_get_size(m_key.get()))
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_PKEY_CTX *pctx = nullptr;
    if (!ctx ||
        EVP_DigestVerifyInit(ctx.get(), &pctx, digestOf(digest), nullptr, m_key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(),
                            reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
                            static_cast<size_t>(decoded.decoded.size()),
                            reinterpret_cast<const unsigned char *>(data.constData()),
                            static_cast<size_t>(data.size())) == 1;
}

// Works for private keys too, because the EVP key holds the public half.
QByteArray RsaKey::publicPem() const
{
    if (!m_key)
        return {};
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), m_key.get()) != 1)
        return {};
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(n));
}

} // namespace qel::paypeer
