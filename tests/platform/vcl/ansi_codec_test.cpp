#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/format.h"
#include "tests/core/text/print_qstring.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <cerrno>
#include <iconv.h>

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

namespace
{

// iconv's own answer, "?" for each sequence it refuses, as the codec promises.
QString iconvDecode(const QByteArray &bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    QString out;
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    while (inLeft > 0) {
        char16_t buf[64];
        char *dst = reinterpret_cast<char *>(buf);
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
        out.append(reinterpret_cast<const QChar *>(buf), (dst - reinterpret_cast<char *>(buf)) / 2);
        if (r == size_t(-1) && errno != E2BIG) {
            out += u'?';
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

QByteArray iconvEncode(char16_t u)
{
    iconv_t cd = iconv_open("CP936", "UTF-16LE");
    char *in = reinterpret_cast<char *>(&u);
    size_t inLeft = 2;
    char buf[16];
    char *dst = buf;
    size_t outLeft = sizeof buf;
    const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    return r == size_t(-1) ? QByteArray("?") : QByteArray(buf, dst - buf);
}

} // namespace

// The code page's tables answer exactly what iconv does: every character of the basic
// plane, and every byte pair (cut off, invalid or valid) between ASCII letters.
TEST(AnsiCodec, Cp936TablesAgreeWithIconv)
{
    ASSERT_EQ(qel::ansi::codePage(), QByteArray("CP936"));
    QString all;
    QByteArray expected;
    for (char32_t u = 1; u < 0x10000; ++u) {
        if (QChar::isSurrogate(u))
            continue;
        all += QChar(char16_t(u));
        expected += iconvEncode(char16_t(u));
    }
    bool lossless = true;
    ASSERT_EQ(qel::ansi::encode(all, &lossless), expected);
    EXPECT_FALSE(lossless);
    EXPECT_EQ(qel::ansi::byteLength(all), expected.size());
    bool lengthLossless = true;
    ASSERT_EQ(qel::ansi::encodedLength(all, &lengthLossless), expected.size());
    EXPECT_FALSE(lengthLossless);
    QByteArray placed(expected.size(), '\0');
    qel::ansi::encodeInto(all, placed.data());
    EXPECT_EQ(placed, expected);
    bool same = false;
    EXPECT_EQ(qel::ansi::encode(QStringLiteral("张三€abc"), &same), "\xd5\xc5\xc8\xfd\x80" "abc");
    EXPECT_TRUE(same);
    for (int lead = 0x80; lead < 0x100; ++lead) {
        QByteArray bytes;
        for (int trail = 0; trail < 0x100; ++trail)
            bytes += "a" + QByteArray(1, char(lead)) + QByteArray(1, char(trail));
        bytes += char(lead); // cut off at the end
        const QString want = iconvDecode(bytes);
        ASSERT_EQ(qel::ansi::decode(bytes), want) << lead;
        std::vector<char16_t> units(size_t(bytes.size()));
        const qsizetype n = qel::ansi::decodeInto(bytes.constData(), bytes.size(), units.data());
        ASSERT_EQ(QStringView(units.data(), n), want) << lead;
    }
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

// Bytes a file says are in another code page: read in that one, whatever the site's is; an
// unknown name reads in the site's, bytes invalid there become "?". Converters that hold a
// letter back until they know no combining mark follows (Hebrew, Vietnamese) give it at the
// end of every piece, and before the "?" of an invalid byte; the site's own decoding too.
TEST(AnsiCodec, BytesOfANamedCodePage)
{
    const struct {
        const char *codePage;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"CP1251", "\xc0\xed\xe0\xeb\xe8\xe7", QStringLiteral("Анализ")},
        {"cp1252", "prost\xe1tica \xfc", QStringLiteral("prostática ü")},
        {"CP950", "\xc0\xcb\xc5\xe7", QStringLiteral("檢驗")},
        {"CP936", "\xd6\xd0\xce\xc4", QStringLiteral("中文")},
        {"CP932", "\x82\xa0x\x82", QStringLiteral("あx?")},
        {"CP1255", "\xf9\xec\xe5\xed", QStringLiteral("שלום")},
        {"CP1255", "\xf9\xff\xed", QStringLiteral("ש?ם")},
        {"CP1258", "B\xea\xf2nh vi\xea\xf2n H\xe0 N\xf4\xf2i", QStringLiteral("Bệnh viện Hà Nội")},
        {"CP1258", "vi\xea\xf2", QStringLiteral("việ")},
        {"NO-SUCH-CODEPAGE", "\xd6\xd0", QStringLiteral("中")},
        {"", "\xd6\xd0", QStringLiteral("中")},
    };
    for (const char *site : {"CP936", "CP1252"}) {
        ASSERT_TRUE(qel::ansi::setCodePage(site));
        for (const auto &c : cases) {
            if (!*c.codePage || QByteArray(c.codePage) == "NO-SUCH-CODEPAGE") {
                if (QByteArray(site) != "CP936")
                    continue; // the site's own code page reads these
            }
            qel::ansi::CodePageDecoder decoder(c.codePage);
            // Twice through one decoder: nothing of a piece is left for the next.
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(decoder.decode(c.bytes.constData(), c.bytes.size()), c.text)
                    << c.codePage << " on " << site;
        }
    }
    for (const auto &c : cases) {
        if (!*c.codePage || QByteArray(c.codePage) == "NO-SUCH-CODEPAGE")
            continue;
        ASSERT_TRUE(qel::ansi::setCodePage(c.codePage));
        EXPECT_EQ(qel::ansi::decode(c.bytes), c.text) << "site " << c.codePage;
    }
    ASSERT_TRUE(qel::ansi::setCodePage("CP936"));
    EXPECT_TRUE(qel::ansi::CodePageDecoder("CP1258").known());
    EXPECT_FALSE(qel::ansi::CodePageDecoder("NO-SUCH-CODEPAGE").known());
    EXPECT_FALSE(qel::ansi::CodePageDecoder("").known());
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

TEST(AnsiCodec, LeftBytesKeepsWholeCharactersOnly)
{
    struct Case {
        const char *page;
        const char *text;
        qsizetype bytes;
        const char *want;
    };
    const Case cases[] = {
        {"CP936", "张三ab", 3, "张"},
        {"CP936", "张三ab", 4, "张三"},
        {"CP936", "张三ab", 5, "张三a"},
        {"CP936", "张三ab", 6, "张三ab"},
        {"CP936", "ab张三", 3, "ab"},
        {"CP936", "ab张三", 1, "a"},
        {"CP936", "张", 1, ""},
        {"CP936", "张三", 0, ""},
        {"CP936", "张三", -1, ""},
        // A character outside the code page is one "?": a surrogate pair is never split.
        {"CP936", "a\xF0\x9F\x98\x80" "b", 2, "a\xF0\x9F\x98\x80"},
        {"CP936", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},
        {"UTF-8", "张三", 5, "张"},
        {"UTF-8", "张三", 6, "张三"},
        {"UTF-8", "a\xF0\x9F\x98\x80" "b", 3, "a"},
        {"UTF-8", "a\xF0\x9F\x98\x80" "b", 5, "a\xF0\x9F\x98\x80"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(qel::ansi::setCodePage(c.page));
        EXPECT_EQ(qel::ansi::leftBytes(QString::fromUtf8(c.text), c.bytes),
                  QString::fromUtf8(c.want))
            << c.page << " " << c.text << " " << c.bytes;
    }
    ASSERT_TRUE(qel::ansi::setCodePage("CP936"));
    const QString longText = QString(3000, QChar(0x5F20)) + QStringLiteral("xyz");
    EXPECT_EQ(qel::ansi::leftBytes(longText, 6001), QString(3000, QChar(0x5F20)) + 'x');
    EXPECT_EQ(qel::ansi::leftBytes(longText, 5999), QString(2999, QChar(0x5F20)));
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
