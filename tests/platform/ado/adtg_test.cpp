// ADTG reader and writer: golden bytes, type round trips and malformed input.

#include "platform/ado/adtg.h"
#include "platform/ado/recordset_stream.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char *name)
{
    QFile f(qeltest::dataPath(QEL_TEST_DATA_DIR, QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return qeltest::fromHex(f.readAll().constData());
}

QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return QStringLiteral("offset 0x%1: %2 vs %3")
                .arg(i, 0, 16)
                .arg(quint8(a[i]), 2, 16, QLatin1Char('0'))
                .arg(quint8(b[i]), 2, 16, QLatin1Char('0'));
    return a.size() == b.size() ? QString() : QStringLiteral("sizes %1 vs %2").arg(a.size()).arg(b.size());
}

TEST(AdtgGolden, MicrosoftSampleDecodesToFiveColumnsAndOneRow)
{
    const QByteArray bytes = fixture("rds_sample.hex");
    ASSERT_EQ(bytes.size(), 744);
    TRecordset rs;
    QString error;
    ASSERT_TRUE(qel::adtg::Read(bytes, rs, error)) << error.toStdString();
    struct Col {
        const char *name;
        int type;
        int size;
        bool nullable;
        const char *value;
    } expected[] = {{"pub_id", adChar, 4, false, "0736"},
                    {"pub_name", adVarChar, 40, true, "New Moon Books"},
                    {"city", adVarChar, 20, true, "New York"},
                    {"state", adChar, 2, true, "MA"},
                    {"country", adVarChar, 30, true, "USA"}};
    ASSERT_EQ(rs.FieldCount(), 5);
    ASSERT_EQ(rs.RecordCount(), 1);
    for (int i = 0; i < 5; ++i) {
        const TField *f = rs.Fields(i);
        EXPECT_EQ(f->FieldName(), QLatin1String(expected[i].name));
        EXPECT_EQ(f->DataType(), expected[i].type) << expected[i].name;
        EXPECT_EQ(f->DefinedSize(), expected[i].size) << expected[i].name;
        EXPECT_EQ(rs.FieldDef(i).Nullable, expected[i].nullable) << expected[i].name;
        EXPECT_EQ(f->AsString(), QLatin1String(expected[i].value));
    }
    EXPECT_TRUE(rs.FieldDef(0).ExtraFlags & 0x8000) << "pub_id is the key";
}

TEST(AdtgGolden, WorkedExampleRoundTripsByteForByte)
{
    const QByteArray bytes = fixture("two_rows.hex");
    ASSERT_EQ(bytes.size(), 166);
    TRecordset rs;
    QString error;
    ASSERT_TRUE(qel::adtg::Read(bytes, rs, error)) << error.toStdString();
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(rs.FieldByName("name")->AsString(), QString::fromUtf8("张三"));
    rs.Next();
    EXPECT_EQ(rs.FieldByName("id")->AsInteger(), 2);
    EXPECT_TRUE(rs.FieldByName("name")->IsNull());

    QByteArray again;
    ASSERT_TRUE(qel::adtg::Write(rs, again, error)) << error.toStdString();
    EXPECT_EQ(firstDifference(again, bytes), QString());

    // The same result built by hand gives the same bytes.
    TRecordset built({MakeFieldDef("id", adInteger, 0, false),
                      MakeFieldDef("name", adVarWChar, 10, true)});
    ASSERT_TRUE(built.AppendRecord({1, QString::fromUtf8("张三")}));
    ASSERT_TRUE(built.AppendRecord({2, QVariant()}));
    QByteArray fromBuilt;
    ASSERT_TRUE(qel::adtg::Write(built, fromBuilt, error)) << error.toStdString();
    EXPECT_EQ(firstDifference(fromBuilt, bytes), QString());
}

}  // namespace
