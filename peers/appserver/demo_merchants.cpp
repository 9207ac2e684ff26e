/*
 * Turns the payment peer's merchants.json and key files into two updates of flow parameters, then
 * runs them. DemoMerchantStatements reads the first WeChat merchant and the first Alipay app, and
 * checks that the four key files exist under the folder. It builds one JSON object per flow code;
 * each object is compacted, passed through TQelStream's ZipStr and quoted into memo of the classid
 * 36 row, with value set to 1. ApplyDemoMerchants runs both statements as one transaction and
 * keeps the statement text out of the error it returns.
 */
#include "peers/appserver/demo_merchants.h"

#include "core/transport/qel_stream.h"
#include "peers/appserver/sql_engine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qel::appserver
{

namespace
{
// The files ensureDemoFolder of the peer writes, named as the flow parameters name them.
const char *const kWeChatCert = "wechat/apiclient_cert.pem";
// Paths are relative to the peer folder. The same text is checked for existence here and written
// into the JSON for the client to find under its own key folder.
const char *const kWeChatKey = "wechat/apiclient_key.pem";
const char *const kAlipayKey = "alipay/app_private_key.pem";
const char *const kGatewayKey = "alipay/gateway_public_key.pem";

QString quoted(const QString &text)
{
    // Makes an SQL string literal with single quotes doubled, so it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

QString flowUpdate(const char *code, const QJsonObject &merchant)
{
    const QString text = QString::fromUtf8(QJsonDocument(merchant).toJson(QJsonDocument::Compact));
    // Only the class 36 row with the given code changes. If no such row exists, the update changes
    // nothing and still succeeds.
    return QStringLiteral("update T_Bas_code_detail set memo = ") +
           quoted(TQelStream().ZipStr(text)) +
           QStringLiteral(", value = '1' where classid = 36 and code = '") + QLatin1String(code) +
           QLatin1Char('\'');
}
} // namespace

QStringList DemoMerchantStatements(const QString &peerFolder, QString *error)
{
    // Stores the reason and returns the empty list that ApplyDemoMerchants treats as failure.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QStringList();
    };
    const QDir dir(peerFolder);
    QFile f(dir.filePath(QStringLiteral("merchants.json")));
    // A file over 1 MiB is refused with the same message as an unreadable one, before any parsing.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return fail(QStringLiteral("无法读取支付商户文件：") + f.fileName());
    // Invalid JSON or a non-object top level gives an empty object, so the checks below report
    // missing fields rather than a parse error.
    const QJsonObject m = QJsonDocument::fromJson(f.readAll()).object();
    // Only the first entry of each array is used. A missing key or an empty array yields an empty
    // object.
    const QJsonObject weChat = m.value(QStringLiteral("wechat")).toArray().at(0).toObject();
    const QJsonObject app = m.value(QStringLiteral("alipay"))
                                .toObject()
                                .value(QStringLiteral("apps"))
                                .toArray()
                                .at(0)
                                .toObject();
    const QString appId = weChat.value(QStringLiteral("appid")).toString();
    const QString mchId = weChat.value(QStringLiteral("mch_id")).toString();
    const QString apiKey = weChat.value(QStringLiteral("api_key")).toString();
    const QString alipayApp = app.value(QStringLiteral("app_id")).toString();
    // A field stored as a JSON number rather than a string reads as empty and fails this check.
    if (appId.isEmpty() || mchId.isEmpty() || apiKey.isEmpty() || alipayApp.isEmpty())
        return fail(QStringLiteral("支付商户文件缺少微信商户或支付宝应用：") + f.fileName());
    // Only the existence of each key file is checked; its content is not read.
    for (const char *name : {kWeChatCert, kWeChatKey, kAlipayKey, kGatewayKey})
        if (!QFile::exists(dir.filePath(QLatin1String(name))))
            return fail(QStringLiteral("缺少支付密钥文件：") + dir.filePath(QLatin1String(name)));
    // The same product body text goes into both merchants.
    const QString body = QStringLiteral("住院押金");
    return {flowUpdate("103", {{QStringLiteral("AppID"), appId},
                               {QStringLiteral("MchID"), mchId},
                               {QStringLiteral("AppKey"), apiKey},
                               {QStringLiteral("PemFile"), QLatin1String(kWeChatCert)},
                               {QStringLiteral("KeyFile"), QLatin1String(kWeChatKey)},
                               {QStringLiteral("ProductBody"), body}}),
            flowUpdate("104", {{QStringLiteral("AppID"), alipayApp},
                               {QStringLiteral("PemFile"), QLatin1String(kAlipayKey)},
                               {QStringLiteral("PublicKeyFile"), QLatin1String(kGatewayKey)},
                               {QStringLiteral("ProductBody"), body}})};
}

bool ApplyDemoMerchants(SqlSession &session, const QString &peerFolder, QString *error)
{
    const QStringList sqls = DemoMerchantStatements(peerFolder, error);
    if (sqls.isEmpty())
        return false;
    // trans runs the list as one transaction, so both flow parameters change or neither does.
    const SqlOutcome o = session.trans(sqls);
    // The error of a statement may quote it, and the statement carries the API key.
    if (!o.ok && error)
        *error = QStringLiteral("无法写入演示支付商户（流程参数103、104）");
    return o.ok;
}

} // namespace qel::appserver
