/*
 * Builds the demo payment folder once. It makes the folder and its wechat and alipay subfolders
 * private to the owner, creates a CA, issues a server and a client certificate from it, and
 * generates two RSA key pairs and a random API key. Then it writes each PEM and the merchants JSON
 * through writeFile. Every credential is made and checked before any file is written.
 * merchants.json is written last, and its presence is what makes later runs skip all the work.
 */
#include "peers/paypeer/demo_setup.h"

#include "peers/paypeer/merchants.h"
#include "peers/paypeer/pki.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <openssl/rand.h>

namespace qel::paypeer
{

namespace
{
// QSaveFile makes the file appear under its name only at commit. Permissions are set after opening
// and before any byte is written. Empty data counts as a failure, so a key that failed to generate
// is never written as an empty file. On any failure, error names the path and the result is false.
bool writeFile(const QString &path, const QByteArray &data, bool secret, QString &error)
{
    QSaveFile f(path);
    const auto mode = secret ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                             : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (data.isEmpty() || !f.open(QIODevice::WriteOnly) || !f.setPermissions(mode) ||
        f.write(data) != data.size() || !f.commit()) {
        error = QStringLiteral("无法写入：") + path;
        return false;
    }
    return true;
}

// 32 letters and digits from the system's random source.
QByteArray randomApiKey()
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Each random byte picks one character by b % 62, where 62 is the alphabet's length without
    // its terminating null. For example, byte 200 gives 200 % 62 = 14, which is the letter E.
    unsigned char bytes[32];
    // When the random source fails, the key comes back empty, and ensureDemoFolder treats that as
    // a generation failure.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    QByteArray key;
    for (unsigned char b : bytes)
        key += alphabet[b % 62];
    return key;
}
} // namespace

bool ensureDemoFolder(const QString &dir, QString &error)
{
    const QDir d(dir);
    // An existing merchants.json means an earlier run finished, so nothing is checked or
    // rewritten.
    if (QFile::exists(d.filePath(QStringLiteral("merchants.json"))))
        return true;
    const auto privateDir =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The empty entry stands for dir itself. Owner-only read, write and search rights are applied
    // to each folder, including folders that already existed.
    for (const QString &sub : {QString(), QStringLiteral("wechat"), QStringLiteral("alipay")}) {
        const QString path = sub.isEmpty() ? dir : d.filePath(sub);
        if (!QDir().mkpath(path) || !QFile::setPermissions(path, privateDir)) {
            error = QStringLiteral("无法建立目录：") + path;
            return false;
        }
    }
    const Credential ca = makeCertificateAuthority(QStringLiteral("QEL demo payment CA"));
    const Credential server =
        issueCertificate(ca, QStringLiteral("127.0.0.1"), CertificateUse::Server, KeyKind::EcP256,
                         {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")});
    const Credential client = issueCertificate(ca, QString::fromLatin1(kDemoWeChatMchId),
                                               CertificateUse::Client, KeyKind::Rsa2048);
    const KeyPair app = generateKey(KeyKind::Rsa2048);
    const KeyPair gateway = generateKey(KeyKind::Rsa2048);
    Merchants m;
    m.wechat.append({QString::fromLatin1(kDemoWeChatAppId), QString::fromLatin1(kDemoWeChatMchId),
                     randomApiKey()});
    // merchantsJson pairs Alipay apps with key file names by position, so this single app gets
    // alipay/app_public_key.pem.
    m.alipay.append({QString::fromLatin1(kDemoAlipayAppId), app.publicPem});
    // All the generated results are checked together here, before any file is touched. In the
    // chain below, the first failing write stops the rest. Files already written stay, but with
    // merchants.json absent the next run regenerates and rewrites everything.
    if (ca.isNull() || server.isNull() || client.isNull() || app.privatePem.isEmpty() ||
        gateway.privatePem.isEmpty() || m.wechat.first().apiKey.isEmpty()) {
        error = QStringLiteral("无法生成演示证书和密钥");
        return false;
    }
    // The merchants file goes last: its presence says the folder is complete.
    return writeFile(d.filePath(QStringLiteral("ca.pem")), ca.certificatePem, false, error) &&
           writeFile(d.filePath(QStringLiteral("server.pem")), server.certificatePem, false,
                     error) &&
           writeFile(d.filePath(QStringLiteral("server-key.pem")), server.privateKeyPem, true,
                     error) &&
           writeFile(d.filePath(QStringLiteral("wechat/apiclient_cert.pem")), client.certificatePem,
                     false, error) &&
           writeFile(d.filePath(QStringLiteral("wechat/apiclient_key.pem")), client.privateKeyPem,
                     true, error) &&
           writeFile(d.filePath(QStringLiteral("alipay/app_private_key.pem")), app.privatePem, true,
                     error) &&
           writeFile(d.filePath(QStringLiteral("alipay/app_public_key.pem")), app.publicPem, false,
                     error) &&
           writeFile(d.filePath(QStringLiteral("alipay/gateway_private_key.pem")),
                     gateway.privatePem, true, error) &&
           writeFile(d.filePath(QStringLiteral("alipay/gateway_public_key.pem")), gateway.publicPem,
                     false, error) &&
           writeFile(d.filePath(QStringLiteral("merchants.json")),
                     merchantsJson(m, QStringLiteral("alipay/gateway_private_key.pem"),
                                   {QStringLiteral("alipay/app_public_key.pem")}),
                     true, error);
}

} // namespace qel::paypeer
