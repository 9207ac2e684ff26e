#include "core/transport/list_block.h"
#include "tests/support/test_support.h"

#include <QtEndian>
#include <gtest/gtest.h>

TEST(ListBlock, GoldenBytesAndSequence)
{
    TStringList two;
    two.Add("a");
    two.Add("b");
    TMemoryStream m;
    ASSERT_TRUE(WriteListBlock(m, two));
    // Packed length 18, text length 6 ("a\r\nb\r\n"), zlib at the default level.
    EXPECT_EQ(m.Bytes(), qeltest::fromHex("12000000 06000000 789c 4be4e54ae2e50200 03ff00f2"));

    TStringList chinese;
    chinese.Add("第一行");
    ASSERT_TRUE(WriteListBlock(m, chinese));
    ASSERT_TRUE(WriteListBlock(m, TStringList()));

    m.setPosition(0);
    TStringList got;
    QString error;
    ASSERT_TRUE(ReadListBlock(m, got, &error));
    EXPECT_EQ(got.toQStringList(), QStringList({"a", "b"}));
    ASSERT_TRUE(ReadListBlock(m, got, &error));
    EXPECT_EQ(got.toQStringList(), QStringList({"第一行"}));
    ASSERT_TRUE(ReadListBlock(m, got, &error));
    EXPECT_EQ(got.Count(), 0);
    got.Add("kept");
    EXPECT_FALSE(ReadListBlock(m, got, &error)) << "end of stream";
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(got.toQStringList(), QStringList({"kept"}));
}

TEST(ListBlock, DamagedBlocksAreErrorsNotLines)
{
    TStringList two;
    two.Add("a");
    two.Add("b");
    TMemoryStream good;
    WriteListBlock(good, two);
    const QByteArray block = good.Bytes();

    auto withLength = [&](qint32 len) {
        QByteArray b = block;
        qToLittleEndian<qint32>(len, b.data());
        return b;
    };
    QByteArray badZlib = block;
    badZlib[10] = char(0xFF);
    QByteArray hugeSize = block;
    qToLittleEndian<qint32>(0x7FFFFFFF, hugeSize.data() + 4);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"three bytes", block.left(3)},
        {"length 0", withLength(0)},
        {"length below 4", withLength(3)},
        {"negative length", withLength(-5)},
        {"length past the end", withLength(block.size())},
        {"cut short", block.left(block.size() - 1)},
        {"corrupt zlib data", badZlib},
        {"unpacked size the bytes cannot hold", hugeSize},
    };
    for (const auto &c : cases) {
        TMemoryStream m(c.bytes);
        TStringList list;
        list.Add("kept");
        QString error;
        EXPECT_FALSE(ReadListBlock(m, list, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(list.toQStringList(), QStringList({"kept"})) << c.name;
        EXPECT_EQ(m.Position(), m.Size()) << c.name << ": a reader stops at damage";
    }
}

TEST(SplitTrimmed, KeepsInnerEmptiesDropsEmptyTail)
{
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"a,,b,", {"a", "", "b"}},
        {" a\t, b ,c", {"a", "b", "c"}},
        {",", {""}},
        {"", {}},
        {"x, ", {"x"}},
    };
    for (const auto &c : cases) {
        TStringList list;
        list.Add("old");
        SplitTrimmed(list, c.text, QLatin1Char(','));
        EXPECT_EQ(list.toQStringList(), c.pieces) << c.text.toStdString();
    }
}
