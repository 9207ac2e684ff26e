/*
 * Tests that TXlsWriter writes the expected BIFF2 bytes: a fixed prologue when the file is
 * created, one record per accepted cell or width call, and an end record on close. Each test
 * writes into a temp directory, reads the file back whole and splits it into records with a local
 * helper, so expectations compare record types and payloads byte for byte. Attribute setters
 * change only the writer they are called on.
 */
#include "platform/excel/biff2_writer.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace
{

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unopenable file yields an empty array, so the size assertions that follow fail instead of
    // reading past the end.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The records of a BIFF2 file after the fixed prologue (BOF, count, 21 formats).
constexpr int PrologueBytes = 8 + 6 + 367;

struct Record {
    quint16 type;
    QByteArray data;
};

// Each record is a little-endian 16-bit type and 16-bit length, then the data. The walk stops once
// fewer than 4 bytes remain, and mid() shortens a final record that claims more than is left. For
// example, "0a00 0000" gives type 0x0a with empty data.
std::vector<Record> records(const QByteArray &file, int from)
{
    std::vector<Record> out;
    for (int at = from; at + 4 <= file.size();) {
        const quint16 type = qFromLittleEndian<quint16>(file.constData() + at);
        const quint16 len = qFromLittleEndian<quint16>(file.constData() + at + 2);
        out.push_back({type, file.mid(at + 4, len)});
        at += 4 + len;
    }
    return out;
}

} // namespace

TEST(Biff2Writer, EmptyFileIsTheFixedPrologue)
{
    const QString path = qeltest::tempDir() + "/empty.xls";
    TXlsWriter xls;
    ASSERT_TRUE(xls.XlsCreate(path));
    ASSERT_TRUE(xls.XlsClose());
    const QByteArray file = readAll(path);
    // 385 bytes are the 381 prologue bytes plus the 4-byte end record.
    ASSERT_EQ(file.size(), 385);
    EXPECT_EQ(file.left(8), qeltest::fromHex("0900 0400 0500 1000"));
    EXPECT_EQ(file.mid(8, 6), qeltest::fromHex("1f00 0200 1500"));
    EXPECT_EQ(file.mid(14, 12), qeltest::fromHex("1e00 0800 07") + "General");
    EXPECT_EQ(file.right(4), qeltest::fromHex("0a00 0000"));
    // Format texts keep their slashes and quotes byte for byte.
    const auto recs = records(file, 8 + 6);
    // There are 21 format records plus the end record.
    ASSERT_EQ(recs.size(), 22u);
    EXPECT_EQ(recs[5].data, QByteArray("\x1d") + "/\"$/\"#,##0_);//(/\"$/\"#,##0//)");
    EXPECT_EQ(recs[20].data, QByteArray("\x0d") + "m/d/yy// h:mm");
}

TEST(Biff2Writer, CellAndWidthRecords)
{
    const QString path = qeltest::tempDir() + "/cells.xls";
    TXlsWriter xls;
    ASSERT_TRUE(xls.XlsCreate(path));
    EXPECT_TRUE(xls.XlsWriteColWidth(3, 12));
    EXPECT_TRUE(xls.XlsWriteLabel(1, 2, "合计"));
    EXPECT_TRUE(xls.XlsWriteInteger(2, 0, 65535));
    EXPECT_TRUE(xls.XlsWriteInteger(2, 1, 65536)) << "written as a number, not wrapped";
    EXPECT_TRUE(xls.XlsWriteInteger(2, 2, -1));
    EXPECT_TRUE(xls.XlsWriteNumber(3, 0, 1.5));
    EXPECT_TRUE(xls.XlsWriteLabel(4, 0, QString(200, QChar(0x6C49)))); // 汉 x 200
    EXPECT_TRUE(xls.XlsWriteLabel(4, 1, "a" + QString(200, QChar(0x6C49))));
    EXPECT_FALSE(xls.XlsWriteLabel(65536, 0, "x")) << "row past the format";
    EXPECT_FALSE(xls.XlsWriteInteger(0, 256, 1)) << "column past the format";
    EXPECT_FALSE(xls.XlsWriteColWidth(256, 1));
    EXPECT_TRUE(xls.XlsWriteInteger(65535, 255, 1));
    ASSERT_TRUE(xls.XlsClose());

    const auto recs = records(readAll(path), PrologueBytes);
    // The nine accepted calls each add one record and close adds the end record; the three
    // rejected calls write nothing.
    ASSERT_EQ(recs.size(), 10u);
    EXPECT_EQ(recs[0].type, 0x24);
    EXPECT_EQ(recs[0].data, qeltest::fromHex("03 03 000c"));
    EXPECT_EQ(recs[1].type, 0x04);
    // The fields are row 1, column 2, three attribute bytes, a length of 4, then two bytes for
    // each of the two characters.
    EXPECT_EQ(recs[1].data, qeltest::fromHex("0100 0200 000000 04 bacf bcc6"));
    EXPECT_EQ(recs[2].type, 0x02);
    // 65535 fits the 16-bit integer record 0x02, while 65536 and -1 fall through to the number
    // record 0x03, whose double starts at offset 7.
    EXPECT_EQ(recs[2].data, qeltest::fromHex("0200 0000 000000 ffff"));
    EXPECT_EQ(recs[3].type, 0x03);
    EXPECT_EQ(qFromLittleEndian<double>(recs[3].data.constData() + 7), 65536.0);
    EXPECT_EQ(recs[4].type, 0x03);
    EXPECT_EQ(qFromLittleEndian<double>(recs[4].data.constData() + 7), -1.0);
    EXPECT_EQ(recs[5].data, qeltest::fromHex("0300 0000 000000 000000000000f83f"));
    // 255 bytes would split a character: 127 of them (254 bytes) are kept.
    EXPECT_EQ(quint8(recs[6].data[7]), 254);
    EXPECT_EQ(recs[6].data.size(), 8 + 254);
    EXPECT_EQ(quint8(recs[7].data[7]), 255) << "a + 127 characters fill 255 bytes";
    // The last cell the format allows, row 65535 and column 255, is stored little-endian.
    EXPECT_EQ(recs[8].data.left(4), qeltest::fromHex("ffff ff00"));
    EXPECT_EQ(recs[9].type, 0x0a);
}

TEST(Biff2Writer, AttributeBytesBelongToTheWriter)
{
    const QString dir = qeltest::tempDir();
    TXlsWriter styled, plain;
    ASSERT_TRUE(styled.XlsCreate(dir + "/styled.xls"));
    ASSERT_TRUE(plain.XlsCreate(dir + "/plain.xls"));
    styled.XlsSetCellProtection(true, true);
    styled.XlsSetCellFormat(1, 2);
    styled.XlsSetCellStyle(true, true, false, true, false, 2);
    styled.XlsWriteInteger(0, 0, 7);
    plain.XlsWriteInteger(0, 0, 7);
    ASSERT_TRUE(styled.XlsClose());
    ASSERT_TRUE(plain.XlsClose());
    EXPECT_EQ(records(readAll(dir + "/styled.xls"), PrologueBytes)[0].data,
              qeltest::fromHex("0000 0000 c0 42 d2 0700"));
    EXPECT_EQ(records(readAll(dir + "/plain.xls"), PrologueBytes)[0].data,
              qeltest::fromHex("0000 0000 000000 0700"));
}

TEST(Biff2Writer, FileThatCannotBeCreatedIsAnError)
{
    TXlsWriter xls;
    // A parent folder that does not exist makes create fail with an error text, and later writes
    // and close on that writer return false.
    EXPECT_FALSE(xls.XlsCreate(qeltest::tempDir() + "/missing/folder/x.xls"));
    EXPECT_FALSE(xls.ErrorString().isEmpty());
    EXPECT_FALSE(xls.XlsWriteLabel(0, 0, "x"));
    EXPECT_FALSE(xls.XlsClose());
}
