/*
 * Tests the token-based text helpers, escaping of line breaks in string lists, splitting that
 * keeps spaces, masking, version comparison, date parsing and the log time prefix, the font markup
 * parser, THashObject with its JSON form, and log messages. Markup text has the form
 * before$$settings$marked$$after, and ParseFontMarkup fills the three parts and changes only the
 * font settings that the markup names with a usable value. The clock used for the log prefix is
 * injected by SetNowSource and reset with nullptr after use, so later tests see the real time.
 */
#include "core/text/font_markup.h"
#include "core/text/hash_object.h"
#include "core/text/log_msg.h"
#include "core/text/token_text.h"
#include "tests/core/text/print_qstring.h"

#include <QJsonArray>
#include <gtest/gtest.h>

TEST(TokenText, CuttingAndAppending)
{
    EXPECT_EQ(TextBeforeToken("$$", "a$$b$$c"), "a");
    // Without the token, the text before it is the whole text and the text after it is empty.
    EXPECT_EQ(TextBeforeToken("$$", "abc"), "abc");
    EXPECT_EQ(TextAfterToken("$$", "a$$b$$c"), "b$$c");
    EXPECT_EQ(TextAfterToken("$$", "a$$"), "");
    EXPECT_EQ(TextAfterToken("$$", "abc"), "");
    // CRLF, a lone LF and a lone CR are all removed.
    EXPECT_EQ(RemoveLineBreaks("a\r\nb\nc\r"), "abc");

    QString s;
    AppendWithDelimiter(s, "x", ",");
    // An empty item is skipped, so no doubled delimiter appears.
    AppendWithDelimiter(s, "", ",");
    AppendWithDelimiter(s, "y", ",");
    EXPECT_EQ(s, "x,y");
}

TEST(TokenText, ListLineBreaks)
{
    TStringList list;
    list.Add("memo=line1\r\nline2\nline3");
    list.Add("empty=");
    list.Add("plain=text");
    // Every CRLF or LF inside a value becomes the marker; unescaping writes CRLF back for each, so
    // the lone LF returns as CRLF.
    EscapeListLineBreaks(list, "<BR>");
    EXPECT_EQ(list[0], "memo=line1<BR>line2<BR>line3");
    EXPECT_EQ(list[1], "empty=");
    UnescapeListLineBreaks(list, "<BR>");
    EXPECT_EQ(list.Values("memo"), "line1\r\nline2\r\nline3");
}

TEST(TokenText, SplitKeepSpaces)
{
    struct Case {
        const char *text;
        bool deleteEmpty;
        QStringList expected;
    };
    // "^##^" reads back as a space, double quotes protect a comma inside an item, and trailing and
    // inner empty items are kept unless deleteEmpty is set.
    const Case cases[] = {
        {"a b,c", false, {"a b", "c"}},         {"x^##^y,z", false, {"x y", "z"}},
        {"a,,b,", false, {"a", "", "b", ""}},   {"a,,b,", true, {"a", "b"}},
        {"\"q,1\",r s", false, {"q,1", "r s"}}, {"", false, {}},
    };
    for (const Case &c : cases) {
        TStringList list;
        // The comma delimiter is set before splitting, because SplitKeepSpaces splits on the
        // list's own delimiter.
        list.setDelimiter(',');
        SplitKeepSpaces(c.text, list, c.deleteEmpty);
        EXPECT_EQ(list.toQStringList(), c.expected) << c.text;
    }
}

TEST(TokenText, MaskSecretText)
{
    // The output keeps the input's length and masks the middle; the kept ends grow with length:
    // one character is masked whole, three keep one at each end, six keep two, eleven keep three
    // and four, and eighteen keep six, counting characters rather than bytes.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"a", "*"},
        {"ab", "a*"},
        {"abc", "a*c"},
        {"abcdef", "ab**ef"},
        {"abcdefghijk", "abc****hijk"},
        {"110101199001011234", "110101******011234"},
        {"张三丰", "张*丰"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(MaskSecretText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(TokenText, IsVersionAtLeast)
{
    struct Case {
        const char *a;
        const char *b;
        bool expected;
    };
    // Parts compare as numbers from the left; a three-part version does not reach a four-part one
    // even when its third part is higher, a trailing dot on the second version still compares, a
    // part that is not a number reads as 0, and parts are cut to 16 bits, so 65536 is 0 and 65537
    // is 1.
    const Case cases[] = {
        {"1.0.24.0", "1.0.5.49", true},   {"1.0.24", "1.0.5.49", false},
        {"1.0.5.49", "1.0.24.0", false},  {"1.0.24.0", "1.0.24.", true},
        {"1.0.25.3", "1.0.24.", true},    {"1.0.23.99", "1.0.24.", false},
        {"2.0.0.0", "1.9.9.9", true},     {"1.2.3.4", "1.2.3.4", true},
        {"1.2.3.4", "1.2.3.5", false},    {"1.2.3.4.9", "1.2.3.4", true},
        {"1.x.3.4", "1.0.3.4", true},     {"1.65536.0.0", "1.0.0.0", true}, // cut to 16 bits: 0
        {"1.65537.0.0", "1.0.0.0", true}, {"1.65537.0.0", "1.2.0.0", false},
        {"", "1.0.0.0", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsVersionAtLeast(c.a, c.b), c.expected) << c.a << " >= " << c.b;
}

TEST(TokenText, DatesAndLogPrefix)
{
    // Text that does not parse returns the given default unchanged.
    EXPECT_EQ(TextToDateTime("2024-03-05 10:20:30", 0), EncodeDateTime(2024, 3, 5, 10, 20, 30, 0));
    EXPECT_EQ(TextToDateTime("not a date", 42.5), 42.5);
    // yyyy, mm and dd are replaced, zero-padded, and every other character is copied.
    EXPECT_EQ(FormatDateTimeText("yyyy年mm月dd日", EncodeDate(2024, 3, 5)), "2024年03月05日");

    // A fixed clock makes the prefix predictable; the milliseconds are padded to three digits, 67
    // printed as 067.
    SetNowSource([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 67)); });
    EXPECT_EQ(LogTimePrefix(), "03:04:05.067->");
    SetNowSource(nullptr);
}

TEST(FontMarkup, Segments)
{
    struct Case {
        const char *text;
        const char *before;
        const char *marked;
        const char *after;
    };
    // Text with "$$" but no closing settings marker, and text without "$$", come back whole as the
    // marked part; settings with no "$" after them leave only the before part.
    const Case cases[] = {
        {"abc$$FontColor=255,FontBold=1$red$$def", "abc", "red", "def"},
        {"a$$", "", "a$$", ""},
        {"plain", "", "plain", ""},
        {"$$FontSize=12$big", "", "big", ""},
        {"x$$nosettings", "x", "", ""},
        {"x$$$marked$$", "x", "marked", ""},
    };
    for (const Case &c : cases) {
        QString before = "?", marked = "?", after = "?";
        TMarkupFont font;
        ParseFontMarkup(c.text, before, marked, after, font);
        EXPECT_EQ(before, c.before) << c.text;
        EXPECT_EQ(marked, c.marked) << c.text;
        EXPECT_EQ(after, c.after) << c.text;
    }
}

TEST(FontMarkup, Settings)
{
    QString b, m, a;
    TMarkupFont font;
    ParseFontMarkup("abc$$FontColor=255,FontBold=1$red$$def", b, m, a, font);
    EXPECT_EQ(font.Color, clRed);
    EXPECT_TRUE(font.Bold);

    // Size and Italic are preset so the test shows that an unusable number and an empty value
    // leave them alone.
    font.Size = 9;
    font.Italic = true;
    ParseFontMarkup("$$FontBold=0,FontSize=x,FontItalic=,FontName=宋体 Bold,"
                    "FontUnderline=1,FontStrikeOut=yes$t$$",
                    b, m, a, font);
    EXPECT_FALSE(font.Bold);
    EXPECT_EQ(font.Size, 9);
    EXPECT_TRUE(font.Italic); // empty value: unchanged
    EXPECT_EQ(font.Name, "宋体 Bold");
    EXPECT_TRUE(font.Underline);
    // Only "1" sets a flag, so "yes" clears StrikeOut just as "0" clears Bold.
    EXPECT_FALSE(font.StrikeOut);

    const TMarkupFont before = font;
    // Markup without settings leaves the font exactly as it was.
    ParseFontMarkup("a$$", b, m, a, font);
    EXPECT_EQ(font, before);
}

TEST(HashObject, FieldsAndJson)
{
    THashObject h;
    // Field names are matched without case, a missing field reads as the given default, and
    // setting an empty value removes the field, which leaves AValues empty.
    h.SetFieldValue("name", "张三");
    h.SetFieldPara("id", "7");
    EXPECT_EQ(h.GetFieldValue("NAME"), "张三");
    EXPECT_EQ(h.GetFieldValue("age", "0"), "0");
    EXPECT_EQ(h.GetFieldPara("id"), "7");
    h.SetFieldValue("name", "");
    EXPECT_EQ(h.AValues.Count(), 0);

    h.AState = 3;
    h.AData = "d";
    h.AJS.insert("k", 1);
    // ToJson writes paras and values as arrays of "name=value" texts and copies AJS as an object.
    const QJsonObject js = h.ToJson();
    EXPECT_EQ(js.value("AState").toInt(), 3);
    EXPECT_EQ(js.value("AData").toString(), "d");
    EXPECT_EQ(js.value("AParas").toArray(), QJsonArray({"id=7"}));
    EXPECT_EQ(js.value("AValues").toArray(), QJsonArray());
    EXPECT_EQ(js.value("AJS").toObject().value("k").toInt(), 1);

    // A new log message starts with type 0; its JSON holds the text under FLog and the type under
    // FLogType.
    auto msg = NewLogMsg("连接成功");
    EXPECT_EQ(msg->QelLogType(), 0);
    msg->setQelLogType(18);
    EXPECT_EQ(msg->ToJson(), QJsonObject({{"FLog", "连接成功"}, {"FLogType", 18}}));
}
