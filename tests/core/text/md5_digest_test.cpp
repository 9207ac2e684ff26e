#include "core/text/md5_digest.h"
#include "tests/core/text/print_qstring.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(MD5, TextsAreHashedAsAnsiBytes)
{
    EXPECT_EQ(GetStringMD5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(GetStringMD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // GBK bytes, not UTF-8 (615DB57A...) or UTF-16.
    EXPECT_EQ(GetStringMD5("张三"), "894152FFF4F97E8FB2B8F304C5C56EBB");

    // A context is reusable after MD5Final, and updates may come in pieces.
    TMD5Context ctx;
    TMD5Digest d;
    MD5Update(ctx, "a", 1);
    MD5Update(ctx, "bc", 2);
    MD5Final(ctx, d);
    EXPECT_EQ(MD5DigestToHex(d), "900150983CD24FB0D6963F7D28E17F72");
    MD5Init(ctx);
    MD5Final(ctx, d);
    EXPECT_EQ(MD5DigestToHex(d), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(MD5, FilesAndStreams)
{
    const QString dir = qeltest::tempDir();
    // Several MiB, an odd size, content that differs at every position.
    QByteArray big(5 * 1024 * 1024 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 31 + (i >> 8)) & 0xFF);
    const QString bigFile = dir + "/big.bin";
    {
        QFile f(bigFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(big), big.size());
    }
    const char *expected = "7122417E512C0C719B74177F4A30799B";
    QString error;
    EXPECT_EQ(GetFileMD5(bigFile, &error), expected) << error.toStdString();

    QBuffer buffer(&big);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    TMD5Digest d;
    ASSERT_TRUE(GetStreamMD5Digest(buffer, d));
    EXPECT_EQ(MD5DigestToHex(d), expected);

    // From the stream's position on.
    buffer.seek(big.size() - 3);
    ASSERT_TRUE(GetStreamMD5Digest(buffer, d));
    TMD5Digest tail;
    GetAnsiMD5Digest(big.right(3), tail);
    EXPECT_EQ(d, tail);

    const QString empty = dir + "/empty.bin";
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(GetFileMD5(empty), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(MD5, UnreadableFilesAreErrors)
{
    QString error;
    TMD5Digest d{};
    EXPECT_FALSE(GetFileMD5Digest(qeltest::tempDir() + "/missing.bin", d, &error));
    EXPECT_TRUE(error.contains("missing.bin")) << error.toStdString();
    EXPECT_EQ(GetFileMD5(qeltest::tempDir() + "/missing.bin"), "");
    // A folder is not a file.
    EXPECT_FALSE(GetFileMD5Digest(qeltest::tempDir(), d, &error));

    QBuffer closed;
    EXPECT_FALSE(GetStreamMD5Digest(closed, d, &error));
}

TEST(MD5, AFileTruncatedWhileItIsHashedDoesNotEndTheProcess)
{
    // Another program cuts the file short while it is hashed. A reader of a mapped file
    // dies on the first page past the new end; a block reader just sees the end.
    const QString path = qeltest::tempDir() + QStringLiteral("/shrinking.bin");
    const QByteArray block(1 << 20, 'q');
    for (int round = 0; round < 4; ++round) {
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < 48; ++i)
                f.write(block);
        }
        std::atomic<bool> started{false};
        std::thread cutter([&] {
            while (!started)
                std::this_thread::yield();
            QFile::resize(path, 4096);
        });
        started = true;
        TMD5Digest d;
        GetFileMD5Digest(path, d);
        cutter.join();
    }
    // Once the file stays put, its digest is that of its bytes.
    EXPECT_EQ(GetFileMD5(path), GetStringMD5(QString(4096, QLatin1Char('q'))));
}
