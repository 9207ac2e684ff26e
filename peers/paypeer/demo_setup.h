#pragma once
// The demo's payment set-up, made once in a private folder: a demo CA, the peer's server
// certificate for 127.0.0.1 and localhost, one WeChat Pay merchant (client certificate and
// key, a random API key) and one Alipay application (its key pair and the gateway's), and
// the merchants file that names them. Files:
//   ca.pem                       the CA the client trusts (its key is not kept)
//   server.pem, server-key.pem   the peer's TLS certificate and key
//   wechat/apiclient_cert.pem, wechat/apiclient_key.pem   the merchant's client certificate
//   alipay/app_private_key.pem, alipay/app_public_key.pem the application's RSA keys
//   alipay/gateway_public_key.pem, alipay/gateway_private_key.pem  the gateway's RSA keys
//   merchants.json               ids, the WeChat API key and the Alipay key files
// Keys and the merchants file are readable by the owner only.

#include <QString>

namespace qel::paypeer
{

constexpr const char *kDemoWeChatAppId = "wxd0e0a00000000001";
constexpr const char *kDemoWeChatMchId = "1990000001";
constexpr const char *kDemoAlipayAppId = "2021000000000001";

// Writes the set into dir unless its merchants.json is there already (then nothing
// changes). False with the reason when a file cannot be written.
bool ensureDemoFolder(const QString &dir, QString &error);

} // namespace qel::paypeer
