// Query results as JSON and ADTG streams, and the plain HTTP request.

#include "modules/inpatient/billing/payments/http_public.h"
#include "platform/ado/ado_query.h"
#include "tests/modules/inpatient/billing/payments/pay_fixture.h"

#include <QJsonArray>

namespace
{
// Two rows over text, decimal and binary fields; the second row holds nulls in both the decimal
// and the binary column.
TRecordsetPtr sampleRows()
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef(QStringLiteral("PatientName"), adVarWChar, 20, false),
        MakeFieldDef(QStringLiteral("Fee"), adNumeric, 0, true, 10, 2),
        MakeFieldDef(QStringLiteral("Photo"), adVarBinary, 8)});
    // The explicit length 2 keeps the 0x01 0xFF pair as raw bytes.
    rs->AppendRecord({QStringLiteral("张三"), QStringLiteral("12.50"), QByteArray("\x01\xff", 2)});
    rs->AppendRecord({QStringLiteral("李四"), QVariant(), QVariant()});
    return rs;
}
} // namespace

TEST(PayHttpPublicData, QueriesTurnIntoJsonWithFieldsAndRows)
{
    TADOQuery q;
    QJsonObject closed;
    // A query with no recordset fails, and error code 1000 is written into the result object.
    EXPECT_FALSE(TkivHttpPublic::DataSet2Joson(q, closed, true));
    EXPECT_EQ(TkivHttpPublic::GetErrorCode(closed), 1000);

    q.setRecordset(sampleRows());
    // The cursor is moved to the last row so a later check can show the conversion restores it.
    q.Last();
    QJsonObject o;
    ASSERT_TRUE(TkivHttpPublic::DataSet2Joson(q, o, true));
    EXPECT_TRUE(TkivHttpPublic::GetResult(o));
    EXPECT_EQ(TkivHttpPublic::GetValue(o, QStringLiteral("body"), QStringLiteral("recordcount"), qint64(0)), 2);
    const QJsonArray fields = o.value(QStringLiteral("fields")).toArray();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("PatientName"));
    EXPECT_EQ(fields[0].toObject().value(QStringLiteral("datatype")).toString(), QStringLiteral("ftWideString"));
    EXPECT_TRUE(fields[0].toObject().value(QStringLiteral("require")).toBool());
    EXPECT_EQ(fields[1].toObject().value(QStringLiteral("datatype")).toString(), QStringLiteral("ftBCD"));
    const QJsonArray rows = o.value(QStringLiteral("datas")).toArray();
    ASSERT_EQ(rows.size(), 2);
    // Row members use lower-cased field names.
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("patientname")).toString(), QStringLiteral("张三"));
    // Binary values become "0x" followed by upper-case hex.
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("photo")).toString(), QStringLiteral("0x01FF"));
    // A null field becomes an empty string.
    EXPECT_EQ(rows[1].toObject().value(QStringLiteral("fee")).toString(), QString());
    EXPECT_EQ(q.RecNo(), 2); // the query's cursor stays

    QJsonObject bare;
    // With the last argument false, the field descriptions are left out.
    ASSERT_TRUE(TkivHttpPublic::DataSet2Joson(q, bare, false));
    EXPECT_FALSE(bare.contains(QStringLiteral("fields")));
}

TEST(PayHttpPublicData, StreamsRoundTripAndFailuresLeaveNothingToSend)
{
    TADOQuery q;
    QByteArray stream("stale");
    QString error;
    // A failed conversion clears the output, so stale bytes are never sent.
    EXPECT_FALSE(TkivHttpPublic::DataSet2Stream(q, stream, &error));
    EXPECT_TRUE(stream.isEmpty());

    q.setRecordset(sampleRows());
    ASSERT_TRUE(TkivHttpPublic::DataSet2Stream(q, stream, &error)) << error.toStdString();
    TADOQuery back;
    ASSERT_TRUE(TkivHttpPublic::Stream2DataSet(back, stream, &error)) << error.toStdString();
    ASSERT_EQ(back.RecordCount(), 2);
    back.First();
    // The lookup ignores case: "patientname" finds PatientName.
    EXPECT_EQ(back.FieldByName(QStringLiteral("patientname"))->AsString(), QStringLiteral("张三"));
    back.Next();
    EXPECT_TRUE(back.FieldByName(QStringLiteral("Fee"))->IsNull());

    // Half a stream and an empty stream are both rejected.
    EXPECT_FALSE(TkivHttpPublic::Stream2DataSet(back, stream.left(stream.size() / 2), &error));
    EXPECT_FALSE(TkivHttpPublic::Stream2DataSet(back, QByteArray(), &error));
}

class PayHttpSend : public PayFixture
{
};

TEST_F(PayHttpSend, SendsTheUrlsQueryAndReadsTheAnswer)
{
    QFile ca(pkiPath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    const QList<QSslCertificate> trusted = QSslCertificate::fromData(ca.readAll());
    QUrl seen;
    // Records the URL the peer receives, so the test can check which query string was sent.
    onRequest = [&](TTimer &, const QUrl &u) { seen = u; };
    QByteArray answer;
    // The peer has no such path: it answers 404, which is still an answer.
    ASSERT_TRUE(TkivHttpPublic::SendHttp(peer->baseUrl() + QStringLiteral("/none?a=1&b=2"),
                                         QStringLiteral("ignored=1"), QStringLiteral("GET"), answer,
                                         trusted));
    // When the URL already has a query, that query is sent and the params argument is not.
    EXPECT_EQ(seen.query(), QStringLiteral("a=1&b=2"));
    ASSERT_TRUE(TkivHttpPublic::SendHttp(peer->baseUrl() + QStringLiteral("/none"),
                                         QStringLiteral("c=3"), QStringLiteral("GET"), answer, trusted));
    // When the URL has no query, the params argument becomes the query.
    EXPECT_EQ(seen.query(), QStringLiteral("c=3"));
    // An untrusted server is never read.
    EXPECT_FALSE(TkivHttpPublic::SendHttp(peer->baseUrl() + QStringLiteral("/none"), QString(),
                                          QStringLiteral("GET"), answer));
    EXPECT_TRUE(answer.isEmpty());
}
