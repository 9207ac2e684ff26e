#pragma once
// The merchants a payment peer knows and the keys of both sides. The program reads them
// from a JSON file:
//   {
//     "wechat": [ {"appid": "wx...", "mch_id": "...", "api_key": "..."} ],
//     "alipay": {
//       "private_key": "gateway_private_key.pem",
//       "apps": [ {"app_id": "...", "public_key": "app_public_key.pem"} ]
//     }
//   }
// Key files are named relative to the JSON file's folder and stay in it (no absolute
// names, none that climb out with ".."). WeChat merchants sign with their
// API key; an Alipay application signs with its private key and the peer checks with its
// public key; the peer signs Alipay replies with the gateway's private key. WeChat client
// certificates are not listed: one that the peer's client CA issued for commonName mch_id
// stands for that merchant.

#include <QByteArray>
#include <QList>
#include <QString>

namespace qel::paypeer
{

struct WeChatMerchant {
    QString appId;
    QString mchId;
    QByteArray apiKey;
};

struct AlipayApp {
    QString appId;
    QByteArray publicKeyPem;
};

struct Merchants {
    QList<WeChatMerchant> wechat;
    QList<AlipayApp> alipay;
    QByteArray alipayGatewayKeyPem; // the peer's private key for Alipay replies

    const WeChatMerchant *weChatMerchant(const QString &mchId) const;
    const AlipayApp *alipayApp(const QString &appId) const;
};

// Reads a merchants file. False with a reason (never key text) when it cannot be read, is
// not such a JSON object, names a key file outside its folder or one that cannot be read,
// or lists a merchant twice.
bool loadMerchants(const QString &path, Merchants &out, QString &error);

// The file text for merchants whose key files already lie beside it under the given names.
QByteArray merchantsJson(const Merchants &merchants, const QString &gatewayKeyFile,
                         const QStringList &appPublicKeyFiles);

} // namespace qel::paypeer
