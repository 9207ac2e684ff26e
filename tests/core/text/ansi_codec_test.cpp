#include "core/text/ansi_codec.h"
#include "platform/vcl/format.h"
#include "tests/core/text/print_qstring.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(AnsiCodec, Cp936RoundTripAndUnmappable)
{
    EXPECT_EQ(qel::ansi::codePage(), QByteArray("CP936"));
    EXPECT_EQ(qel::ansi::encode("张三"), QByteArray("\xd5\xc5\xc8\xfd"));
    EXPECT_EQ(qel::ansi::decode(QByteArray("\xd5\xc5\xc8\xfd")), "张三");
    EXPECT_EQ(qel::ansi::encode("abc"), QByteArray("abc"));
    // Characters outside the code page become "?", one each, surrogate pairs included.
    EXPECT_EQ(qel::ansi::encode(QString::fromUtf8("a\xF0\x9F\x98\x80" "b€")), QByteArray("a?b\x80"));
    EXPECT_EQ(qel::ansi::encode(QString::fromUtf8("ŉ")), QByteArray("?"));
    EXPECT_EQ(qel::ansi::byteLength("张三ab"), 6);
    // A cut-off double-byte character decodes to "?" instead of being lost silently.
    EXPECT_EQ(qel::ansi::decode(QByteArray("ab\xd5")), "ab?");
    EXPECT_EQ(qel::ansi::encode(QString()), QByteArray());
}

TEST(AnsiCodec, CodePageIsASetting)
{
    EXPECT_FALSE(qel::ansi::setCodePage("NO-SUCH-CODEPAGE"));
    EXPECT_EQ(qel::ansi::codePage(), QByteArray("CP936"));
    ASSERT_TRUE(qel::ansi::setCodePage("CP1252"));
    EXPECT_EQ(qel::ansi::encode("é张"), QByteArray("\xe9?"));
    ASSERT_TRUE(qel::ansi::setCodePage("CP936"));
    EXPECT_EQ(qel::ansi::encode("张"), QByteArray("\xd5\xc5"));
}

TEST(AnsiCodec, ByteLengthFollowsTheCodePage)
{
    // Byte lengths are learnt per character; a new code page must not reuse them.
    const QString text = QString::fromUtf8("张三 é€ŉ\xF0\x9F\x98\x80x");
    EXPECT_EQ(qel::ansi::byteLength(text), 2 + 2 + 1 + 2 + 1 + 1 + 1 + 1);
    ASSERT_TRUE(qel::ansi::setCodePage("UTF-8"));
    EXPECT_EQ(qel::ansi::byteLength(text), text.toUtf8().size());
    ASSERT_TRUE(qel::ansi::setCodePage("ISO-2022-JP"));
    EXPECT_EQ(qel::ansi::byteLength(QString::fromUtf8("日本a日本")),
              qel::ansi::encode(QString::fromUtf8("日本a日本")).size());
    ASSERT_TRUE(qel::ansi::setCodePage("CP936"));
    EXPECT_EQ(qel::ansi::byteLength(text), 11);
}

TEST(AnsiCodec, TheCurrencySignOfPercentMFollowsTheCodePage)
{
    for (const char *page : {"CP1252", "CP936"}) {
        ASSERT_TRUE(qel::ansi::applyCodePageSetting(QString::fromLatin1(page)));
        const QString money = Format(QStringLiteral("%m"), {1234.5});
        EXPECT_TRUE(money.endsWith(QStringLiteral("1,234.50"))) << money.toStdString();
        EXPECT_EQ(qel::ansi::decode(qel::ansi::encode(money)), money) << page;
        EXPECT_FALSE(qel::ansi::encode(money).contains('?')) << page;
    }
    EXPECT_TRUE(qel::ansi::applyCodePageSetting(QString()));
    EXPECT_FALSE(qel::ansi::applyCodePageSetting(QStringLiteral("NO-SUCH-CODEPAGE")));
    EXPECT_EQ(qel::ansi::codePage(), QByteArray("CP936"));
}

// Chinese texts must render: the machine needs a CJK font (fonts-wqy-microhei).
TEST(AnsiCodec, CjkFontIsInstalled)
{
    bool found = false;
    for (const QString &family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
        QFont font(family);
        if (QFontMetrics(font).inFontUcs4(0x5F20)) {  // 张
            found = true;
            break;
        }
    }
    EXPECT_TRUE(found) << "no font with Chinese glyphs; install fonts-wqy-microhei";
}
