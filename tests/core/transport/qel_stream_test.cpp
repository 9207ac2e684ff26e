#include "core/text/base64_alpha.h"
#include "core/transport/qel_stream.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {
QByteArray zlibOf(const QByteArray &data, int level)
{
    uLongf len = compressBound(data.size());
    QByteArray out(len, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &len,
              reinterpret_cast<const Bytef *>(data.constData()), data.size(), level);
    out.resize(len);
    return out;
}
}  // namespace

TEST(PackedStream, GoldenBytesAndRoundTrip)
{
    TMemoryStream empty;
    ASSERT_TRUE(PackStream(empty));
    // Size 0, then the default-level zlib stream of nothing.
    EXPECT_EQ(empty.Bytes(), qeltest::fromHex("00000000 789c 0300 0000 0001"));
    EXPECT_EQ(empty.Position(), 0);
    ASSERT_TRUE(UnpackStream(empty));
    EXPECT_EQ(empty.Size(), 0);

    TMemoryStream s(QByteArray("select * from t_sys_user"));
    ASSERT_TRUE(PackStream(s));
    EXPECT_EQ(s.Bytes().left(4), qeltest::fromHex("18000000"));
    EXPECT_EQ(s.Bytes().mid(4, 2), qeltest::fromHex("789c"));
    ASSERT_TRUE(UnpackStream(s));
    EXPECT_EQ(s.Bytes(), QByteArray("select * from t_sys_user"));
}

TEST(PackedStream, FailuresLeaveTheStreamUnchanged)
{
    QByteArray packed;
    ASSERT_TRUE(PackBytes(QByteArray(100, 'x'), packed));
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"size larger than the data", QByteArray::fromHex("65000000") + packed.mid(4)},
        {"size smaller than the data", QByteArray::fromHex("10000000") + packed.mid(4, 3)},
        {"corrupt zlib", QByteArray::fromHex("64000000") + QByteArray("\x78\x9c\xff\xff\xff", 5)},
        {"short head", QByteArray("\x01\x00", 2)},
        {"negative size", QByteArray::fromHex("ffffffff") + packed.mid(4)},
        {"size beyond any inflation ratio", QByteArray::fromHex("00000010") + packed.mid(4)},
        {"empty size, no zlib", QByteArray::fromHex("00000000")},
    };
    for (const auto &c : cases) {
        TMemoryStream s(c.bytes);
        EXPECT_FALSE(UnpackStream(s)) << c.name;
        EXPECT_EQ(s.Bytes(), c.bytes) << c.name;
    }
}

TEST(QelStream, ZipLevelMapping)
{
    QByteArray data;
    for (int i = 0; i < 2000; ++i)
        data += QByteArray::number(i * 7919 % 1000) + ",";
    // The zlib header's FLEVEL bits name the level class: 0 fastest/stored, 2 default,
    // 3 maximum; the stored form holds the data as it is.
    struct Case {
        int zipLevel;
        int flevel;
        bool stored;
    } cases[] = {{1, 0, true}, {2, 0, false}, {0, 0, false}, {5, 0, false},
                 {3, 2, false}, {4, 3, false}};
    for (const auto &c : cases) {
        TMemoryStream in(data), out;
        TQelStream().ZipStream(in, out, c.zipLevel);
        ASSERT_GT(out.Size(), 2);
        EXPECT_EQ(static_cast<unsigned char>(out.Bytes()[1]) >> 6, c.flevel) << c.zipLevel;
        EXPECT_EQ(out.Bytes().contains(data.left(200)), c.stored) << c.zipLevel;
        TMemoryStream back;
        TQelStream().UnZipStream(out, back);
        EXPECT_EQ(back.Bytes(), data);
    }
}

TEST(QelStream, ZipStrWithAndWithoutLineBreaks)
{
    TQelStream qs;
    EXPECT_EQ(qs.ZipStr(""), QString::fromLatin1(zlibOf("", 6).toBase64()));
    EXPECT_EQ(qs.UnZipStr(qs.ZipStr("")), "");
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QString("患者%1号;").arg(i * 37);
    QString z = qs.ZipStr(text);
    ASSERT_TRUE(z.contains("\r\n"));
    for (const QString &line : z.split("\r\n").mid(0, z.count("\r\n")))
        EXPECT_EQ(line.size(), 76);
    EXPECT_EQ(qs.UnZipStr(z), text);
    QString flat = z;
    flat.remove("\r\n");
    EXPECT_EQ(qs.UnZipStr(" " + flat + "\n"), text);
    EXPECT_THROW(qs.UnZipStr("bm90IHpsaWI="), EZlibError);
}

TEST(QelStream, PassTextTrailer)
{
    TQelStream qs;
    TMemoryStream s(QByteArray("secret data"));
    qs.EncodeStream(s, "钥匙", 3);
    EXPECT_EQ(s.Bytes().right(4), qeltest::fromHex("04000000"));
    TMemoryStream wrong(s.Bytes());
    EXPECT_FALSE(qs.DecodeStream(wrong, "钥"));
    EXPECT_EQ(wrong.Size(), 0);
    ASSERT_TRUE(qs.DecodeStream(s, "钥匙"));
    EXPECT_EQ(s.Bytes(), QByteArray("secret data"));

    TMemoryStream noPass(QByteArray("x"));
    qs.EncodeStream(noPass, "", 2);
    TMemoryStream copy(noPass.Bytes());
    EXPECT_FALSE(qs.DecodeStream(copy, "a"));
    EXPECT_TRUE(qs.DecodeStream(noPass, ""));
    // A trailer that claims more pass text than there is data is a mismatch.
    TMemoryStream lying(noPass.Bytes());
    qs.EncodeStream(lying, "", 2);
    lying.Bytes().replace(lying.Size() - 4, 4, qeltest::fromHex("ff000000"));
    EXPECT_FALSE(qs.DecodeStream(lying, ""));
}

TEST(QelStream, StringListRecords)
{
    TQelStream qs;
    TStringList items;
    items.Add("张三");
    items.Add("");
    items.Add("x");
    TMemoryStream s;
    qs.WriteInt(s, 7);
    qs.StrList2Stream(items, s);
    EXPECT_EQ(s.Bytes().mid(8), qeltest::fromHex("04000000 d5c5c8fd 00000000 01000000 78"));
    TStringList back;
    qs.Stream2StrList(back, s, 8, 0);
    EXPECT_EQ(back.toQStringList(), QStringList({"张三", "", "x"}));
    // The end position is absolute: stop after the first record.
    TStringList first;
    qs.Stream2StrList(first, s, 8, 16);
    EXPECT_EQ(first.toQStringList(), QStringList({"张三"}));
    // A record longer than the stream is refused before allocating.
    TMemoryStream bad(qeltest::fromHex("ffffff7f 41"));
    TStringList none;
    EXPECT_THROW(qs.Stream2StrList(none, bad, 0, 0), EReadError);
    TMemoryStream empty;
    qs.StrList2Stream(TStringList(), empty);
    EXPECT_EQ(empty.Size(), 0);
}

TEST(QelStream, TypedValues)
{
    TQelStream qs;
    TMemoryStream s;
    qs.WriteInt(s, -2);
    qs.WriteFloat(s, 1.5);
    qs.WriteStr(s, "abc", -1);
    qs.WriteStr(s, "xyz", 2);
    EXPECT_EQ(s.Bytes(), qeltest::fromHex("feffffffffffffff 000000000000f83f 03000000 616263 7879"));
    s.setPosition(0);
    EXPECT_EQ(qs.ReadInt(s), -2);
    EXPECT_EQ(qs.ReadFloat(s), 1.5);
    EXPECT_EQ(qs.ReadStr(s, -1), QByteArray("abc"));
    EXPECT_EQ(qs.ReadStr(s, 5), QByteArray("xy"));  // cut to what is left
    EXPECT_THROW(qs.ReadInt(s), EReadError);
    TMemoryStream oversized(qeltest::fromHex("10000000 6162"));
    EXPECT_EQ(qs.ReadStr(oversized, -1), QByteArray("ab"));
    TMemoryStream negative(qeltest::fromHex("ffffffff 6162"));
    EXPECT_EQ(qs.ReadStr(negative, -1), QByteArray());
}

TEST(QelStream, ReadingPastTheEndAndInflatingPastTheCap)
{
    TQelStream qs;
    TMemoryStream s(QByteArray(36, 'a'));
    for (const qint64 position : {36, 37, 100}) {
        s.setPosition(position);
        EXPECT_EQ(qs.ReadStr(s, 5), QByteArray()) << position;
    }

    // A small input that inflates to 1 MiB: refused under a smaller cap, read under its own.
    const QByteArray big(1 << 20, 'z');
    TMemoryStream zipped(zlibOf(big, 9));
    TMemoryStream out;
    EXPECT_THROW(qs.UnZipStream(zipped, out, 64 * 1024), EZlibError);
    TMemoryStream whole;
    qs.UnZipStream(zipped, whole, 1 << 20);
    EXPECT_EQ(whole.Size(), 1 << 20);
    const QString text(300'000, QLatin1Char('x'));
    EXPECT_THROW(qs.UnZipStr(qs.ZipStr(text), 1000), EZlibError);
    TMemoryStream coded(big);
    qs.EncodeStream(coded, QStringLiteral("pw"), 3);
    EXPECT_THROW(qs.DecodeStream(coded, QStringLiteral("pw"), 4096), EZlibError);
}

TEST(QelStream, Base64LinesEndAfterEveryFullLine)
{
    struct Case {
        int bytes;
        QStringList lineLengths; // of the text split at CR LF
    };
    // 56 and 57 bytes make exactly one full line of 76 characters.
    const Case cases[] = {{54, {"72"}},
                          {56, {"76", "0"}},
                          {57, {"76", "0"}},
                          {58, {"76", "4"}},
                          {114, {"76", "76", "0"}}};
    for (const Case &c : cases) {
        QStringList lengths;
        for (const QString &line : Base64EncodeLines(QByteArray(c.bytes, 'k')).split("\r\n"))
            lengths << QString::number(line.size());
        EXPECT_EQ(lengths, c.lineLengths) << c.bytes;
    }
}
