/*
 * Loads and writes the merchants file. loadMerchants reads a size-capped JSON file into a
 * Merchants value with its WeChat merchants and Alipay apps, reading each named key file relative
 * to the JSON file's own folder. Each name passes through staysInFolder and readSmallFile.
 * merchantsJson produces the same layout, naming key files rather than embedding keys. The two
 * lookups on Merchants search their lists in order by id. out is reset first, so a failed load
 * leaves only what was read before the failure.
 */
#include "peers/paypeer/merchants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace qel::paypeer
{

namespace
{
constexpr qint64 kMaxMerchantsFileBytes = 4 * 1024 * 1024;
constexpr qint64 kMaxKeyFileBytes = 64 * 1024;

// The size is checked on the opened file before reading, so an oversized file is refused whole
// rather than cut short. The limit is 4 MiB for the merchants file and 64 KiB for each key.
bool readSmallFile(const QString &path, qint64 limit, QByteArray &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > limit)
        return false;
    out = f.readAll();
    return true;
}

// Key files lie in the merchants file's folder or below it: a name that climbs out of it
// or starts from the root could make the peer read any file as a key.
bool staysInFolder(const QString &name)
{
    // Backslashes are refused outright, so a Windows separator cannot hide a ".." from the test
    // below. After cleanPath, "keys/../a.pem" becomes "a.pem" and passes, while "keys/../../a.pem"
    // becomes "../a.pem" and is refused.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')))
        return false;
    const QString clean = QDir::cleanPath(name);
    return clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"));
}
} // namespace

// Returns a pointer into wechat, which is valid only while that list is unchanged and the
// Merchants lives. The first match wins, and loadMerchants keeps ids unique.
const WeChatMerchant *Merchants::weChatMerchant(const QString &mchId) const
{
    for (const WeChatMerchant &m : wechat)
        if (m.mchId == mchId)
            return &m;
    return nullptr;
}

const AlipayApp *Merchants::alipayApp(const QString &appId) const
{
    for (const AlipayApp &a : alipay)
        if (a.appId == appId)
            return &a;
    return nullptr;
}

bool loadMerchants(const QString &path, Merchants &out, QString &error)
{
    out = Merchants();
    QByteArray text;
    if (!readSmallFile(path, kMaxMerchantsFileBytes, text)) {
        error = QStringLiteral("无法读取商户文件：") + path;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // A parse error and valid JSON that is not an object, such as an array, both end here.
    if (!doc.isObject()) {
        error = QStringLiteral("商户文件不是JSON对象：") + path;
        return false;
    }
    // Key names resolve against the JSON file's absolute folder, not the working directory.
    const QDir dir = QFileInfo(path).absoluteDir();
    auto readKey = [&](const QString &name, QByteArray &pem) {
        if (!staysInFolder(name)) {
            error = QStringLiteral("密钥文件不在商户文件所在目录内：") + name;
            return false;
        }
        if (!readSmallFile(dir.filePath(name), kMaxKeyFileBytes, pem)) {
            error = QStringLiteral("无法读取密钥文件：") + name;
            return false;
        }
        return true;
    };
    // One set serves both services. The prefixes keep a WeChat mch_id and an Alipay app_id with
    // the same text from being taken as duplicates.
    QSet<QString> seen;
    // A missing wechat member reads as an empty array, giving no merchants. An entry that is not
    // an object becomes an empty object and fails the check below.
    for (const QJsonValue &v : doc.object().value(QLatin1String("wechat")).toArray()) {
        const QJsonObject o = v.toObject();
        WeChatMerchant m;
        m.appId = o.value(QLatin1String("appid")).toString();
        m.mchId = o.value(QLatin1String("mch_id")).toString();
        m.apiKey = o.value(QLatin1String("api_key")).toString().toUtf8();
        if (m.appId.isEmpty() || m.mchId.isEmpty() || m.apiKey.isEmpty()) {
            error = QStringLiteral("微信商户缺少appid、mch_id或api_key");
            return false;
        }
        if (seen.contains(QLatin1String("wechat:") + m.mchId)) {
            error = QStringLiteral("微信商户重复：") + m.mchId;
            return false;
        }
        seen.insert(QLatin1String("wechat:") + m.mchId);
        out.wechat.append(m);
    }
    const QJsonObject alipay = doc.object().value(QLatin1String("alipay")).toObject();
    const QJsonArray apps = alipay.value(QLatin1String("apps")).toArray();
    // The gateway's private key is read only when at least one app is listed; with no apps,
    // private_key is ignored.
    if (!apps.isEmpty() &&
        !readKey(alipay.value(QLatin1String("private_key")).toString(), out.alipayGatewayKeyPem))
        return false;
    for (const QJsonValue &v : apps) {
        const QJsonObject o = v.toObject();
        AlipayApp a;
        a.appId = o.value(QLatin1String("app_id")).toString();
        if (a.appId.isEmpty()) {
            error = QStringLiteral("支付宝应用缺少app_id");
            return false;
        }
        if (seen.contains(QLatin1String("alipay:") + a.appId)) {
            error = QStringLiteral("支付宝应用重复：") + a.appId;
            return false;
        }
        seen.insert(QLatin1String("alipay:") + a.appId);
        if (!readKey(o.value(QLatin1String("public_key")).toString(), a.publicKeyPem))
            return false;
        out.alipay.append(a);
    }
    return true;
}

// Apps pair with appPublicKeyFiles by index. An app beyond the end of that list gets an empty
// public_key name, which loadMerchants refuses when reading the file back.
QByteArray merchantsJson(const Merchants &merchants, const QString &gatewayKeyFile,
                         const QStringList &appPublicKeyFiles)
{
    QJsonArray wechat;
    for (const WeChatMerchant &m : merchants.wechat)
        wechat.append(QJsonObject{{QStringLiteral("appid"), m.appId},
                                  {QStringLiteral("mch_id"), m.mchId},
                                  {QStringLiteral("api_key"), QString::fromUtf8(m.apiKey)}});
    QJsonArray apps;
    for (qsizetype i = 0; i < merchants.alipay.size(); ++i)
        apps.append(QJsonObject{{QStringLiteral("app_id"), merchants.alipay.at(i).appId},
                                {QStringLiteral("public_key"), appPublicKeyFiles.value(i)}});
    const QJsonObject root{
        {QStringLiteral("wechat"), wechat},
        {QStringLiteral("alipay"), QJsonObject{{QStringLiteral("private_key"), gatewayKeyFile},
                                               {QStringLiteral("apps"), apps}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace qel::paypeer
