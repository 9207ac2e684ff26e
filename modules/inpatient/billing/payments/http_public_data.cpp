// TkivHttpPublic: query results as JSON or as ADTG streams, and the plain HTTP request.

#include "modules/inpatient/billing/payments/http_public.h"

#include "core/text/field_text.h"
#include "modules/inpatient/billing/payments/http_post.h"
#include "platform/ado/adtg.h"
#include "platform/ado/ado_query.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace
{
struct FieldTypeInfo {
    int adoType;
    const char *name;
};
// The field type a data set shows for each column type of a result.
const FieldTypeInfo kFieldTypes[] = {
    {adSmallInt, "ftSmallint"},      {adInteger, "ftInteger"},       {adSingle, "ftFloat"},
    {adDouble, "ftFloat"},           {adCurrency, "ftBCD"},          {adDate, "ftDateTime"},
    {adBSTR, "ftWideString"},        {adError, "ftInteger"},         {adBoolean, "ftBoolean"},
    {adVariant, "ftVariant"},        {adDecimal, "ftBCD"},           {adTinyInt, "ftSmallint"},
    {adUnsignedTinyInt, "ftWord"},   {adUnsignedSmallInt, "ftWord"}, {adUnsignedInt, "ftLargeint"},
    {adBigInt, "ftLargeint"},        {adUnsignedBigInt, "ftLargeint"}, {adGUID, "ftGuid"},
    {adBinary, "ftBytes"},           {adChar, "ftFixedChar"},        {adWChar, "ftFixedWideChar"},
    {adNumeric, "ftBCD"},            {adDBDate, "ftDate"},           {adDBTime, "ftTime"},
    {adDBTimeStamp, "ftDateTime"},   {adVarNumeric, "ftBCD"},        {adVarChar, "ftString"},
    {adLongVarChar, "ftMemo"},       {adVarWChar, "ftWideString"},   {adLongVarWChar, "ftWideMemo"},
    {adVarBinary, "ftVarBytes"},     {adLongVarBinary, "ftBlob"},
};

QString fieldTypeName(int adoType)
{
    // The first entry whose column type matches wins; several column types share a name (adSingle
    // and adDouble both give "ftFloat"). Any type not in the table gives "ftUnknown".
    for (const FieldTypeInfo &t : kFieldTypes)
        if (t.adoType == adoType)
            return QLatin1String(t.name);
    return QStringLiteral("ftUnknown");
}
} // namespace

QString TkivHttpPublic::FieldTypeName(int adoType)
{
    return fieldTypeName(adoType);
}

bool TkivHttpPublic::DataSet2Joson(const TADOQuery &query, QJsonObject &object, bool withFields)
{
    const TRecordsetPtr rs = query.Recordset();
    // The query must report itself active and must also hold a recordset; otherwise the object
    // gets the error envelope with code 1000 and no row members.
    if (!query.Active() || !rs) {
        SimpleError(1000, QStringLiteral("数据集未打开"), object);
        return false;
    }
    SetResult(object, true);
    const int fieldCount = rs->FieldCount();
    SetValue(object, QStringLiteral("body"), QStringLiteral("recordcount"), qint64(rs->RecordCount()));
    SetValue(object, QStringLiteral("body"), QStringLiteral("fieldcount"), qint64(fieldCount));
    // "fields" is written only when asked for and when there is at least one column. "size" and
    // "datasize" both carry DefinedSize.
    if (withFields && fieldCount > 0) {
        QJsonArray fields;
        for (int i = 0; i < fieldCount; ++i) {
            const TFieldDef &d = rs->FieldDef(i);
            fields.append(QJsonObject{{QStringLiteral("name"), d.Name},
                                      {QStringLiteral("index"), i},
                                      {QStringLiteral("datatype"), fieldTypeName(d.DataType)},
                                      {QStringLiteral("size"), d.DefinedSize},
                                      {QStringLiteral("datasize"), d.DefinedSize},
                                      {QStringLiteral("require"), !d.Nullable}});
        }
        object.insert(QStringLiteral("fields"), fields);
    }
    // When RecordCount is zero or below, no "datas" member is written at all, not even an empty
    // array.
    if (rs->RecordCount() > 0) {
        // A clone walks the rows, so the query's own cursor stays where it is.
        const std::shared_ptr<TRecordset> walk = rs->Clone();
        QJsonArray rows;
        for (walk->First(); !walk->Eof(); walk->Next()) {
            QJsonObject row;
            for (int i = 0; i < fieldCount; ++i)
                row.insert(walk->Fields(i)->FieldName().toLower(),
                           ADOFieldValueToText(*walk->Fields(i)));
            rows.append(row);
        }
        object.insert(QStringLiteral("datas"), rows);
    }
    return true;
}

bool TkivHttpPublic::DataSet2Stream(const TADOQuery &query, QByteArray &stream, QString *error)
{
    // The stream is cleared up front and again after a failed write, so a failure never leaves
    // partial ADTG bytes in it.
    stream.clear();
    const TRecordsetPtr rs = query.Recordset();
    // Unlike DataSet2Joson, this checks the recordset's own Active flag and not the query's.
    if (!rs || !rs->Active()) {
        if (error)
            *error = QStringLiteral("数据集未打开");
        return false;
    }
    QString reason;
    if (!qel::adtg::Write(*rs, stream, reason)) {
        stream.clear();
        if (error)
            *error = QStringLiteral("数据集转换错误：") + reason;
        return false;
    }
    return true;
}

bool TkivHttpPublic::Stream2DataSet(TADOQuery &query, const QByteArray &stream, QString *error)
{
    // The rows are read into a fresh recordset and installed only on success, so a stream that
    // fails to read leaves the query's current rows in place.
    auto rs = std::make_shared<TRecordset>();
    QString reason;
    if (!qel::adtg::Read(stream, *rs, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    query.setRecordset(rs);
    return true;
}

namespace
{
// The system's proxy settings for every request of one manager.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // The manager takes ownership of this factory, so each request resolves its proxy from the
        // system settings at the time it is sent.
        return systemProxyForQuery(query);
    }
};
} // namespace

bool TkivHttpPublic::SendHttp(const QString &url, const QString &data, const QString &method,
                              QByteArray &result, const QList<QSslCertificate> &trusted)
{
    result.clear();
    QString target = url;
    QString query = data;
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    if (mark >= 0) {
        query = url.mid(mark + 1);
        target = url.left(mark);
    }
    QUrl u(target);
    // Only absolute http and https URLs are sent; anything else fails before the test hook or the
    // network is touched.
    if (!u.isValid() || (u.scheme() != QLatin1String("https") && u.scheme() != QLatin1String("http")))
        return false;
    u.setQuery(query, QUrl::TolerantMode);
    QString reason;
    if (qel::pay::httpHooks().allowUrl && !qel::pay::httpHooks().allowUrl(u, reason))
        return false;
    QNetworkAccessManager manager;
    manager.setProxyFactory(new SystemProxyFactory);
    // Redirects are not followed, so a 3xx answer is returned in result as an answer, with its own
    // body.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(u);
    request.setRawHeader("User-Agent", "QelHttp/1.0");
    if (u.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // A non-empty trusted list replaces the default CA set, so the server must chain to one of
        // those certificates.
        if (!trusted.isEmpty())
            tls.setCaCertificates(trusted);
        request.setSslConfiguration(tls);
    } else {
        // Plain HTTP requests skip any cache and always go to the network.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
    }
    QNetworkReply *reply = manager.sendCustomRequest(request, method.toUpper().toLatin1());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished, for example one refused at once, needs no wait. Otherwise
    // the wait aborts the reply after 30 s, which finishes it with no status.
    if (!reply->isFinished())
        qel::pay::WaitForReply(loop, 30000, u, [reply] { reply->abort(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any HTTP status, 404 or 500 included, counts as answered; only a reply with no status
    // (connection, TLS, abort or time-out) returns false with result empty.
    const bool ok = status != 0;
    if (ok)
        result = reply->readAll();
    // The reply is deleted here, before the local manager that owns it goes out of scope.
    delete reply;
    return ok;
}
