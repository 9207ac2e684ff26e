/*
 * Tests the free text helpers: cutting and splitting strings, SQL quoting, replacing and counting,
 * taking text between markers, fixed-point number and date formatting, color names, base64 with a
 * chosen alphabet and the message-box hook. Most tests run a table of fixed inputs through one
 * helper and compare each output. Two tests carry state between calls: GetStrBetweenNext advances
 * a caller-held position and marks the end with the largest int, and the message-box handler is
 * global, so the test clears it again once it is done.
 */
#include "core/text/base64_alpha.h"
#include "core/text/color_text.h"
#include "core/text/text_utils.h"
#include "tests/core/text/print_qstring.h"

#include <QObject>
#include <gtest/gtest.h>

namespace
{

QStringList items(const TStringList &list)
{
    // Converts to QStringList so EXPECT_EQ can compare lists and PrintTo can show them.
    return list.toQStringList();
}

} // namespace

TEST(TextUtils, CutStr)
{
    QString text = "key:value:x";
    QString head = "stale";
    // The return value is the 1-based position of the delimiter: ":" is the 4th character of
    // "key:value:x", and "<>" starts at the 2nd character of "a<>b"; text keeps only what follows
    // the delimiter.
    EXPECT_EQ(CutStr(text, head, ":"), 4);
    EXPECT_EQ(head, "key");
    EXPECT_EQ(text, "value:x");

    text = "novalue";
    // Without the delimiter the call returns 0, clears head and leaves text as it was.
    EXPECT_EQ(CutStr(text, head, ":"), 0);
    EXPECT_EQ(head, "");
    EXPECT_EQ(text, "novalue");

    text = "a<>b";
    EXPECT_EQ(CutStr(text, head, "<>"), 2);
    EXPECT_EQ(text, "b");
}

TEST(TextUtils, StrSplitToList)
{
    struct Case {
        const char *source;
        const char *delimiter;
        bool trim;
        QStringList expected;
    };
    // Inner and leading empty pieces are kept but a trailing empty piece is dropped, an empty
    // source gives no items, and trim removes blanks and tabs around each piece.
    const Case cases[] = {
        {"a,,b,", ",", false, {"a", "", "b"}}, {"", ",", false, {}},
        {",a", ",", false, {"", "a"}},         {" a , b\t", ",", true, {"a", "b"}},
        {" a , b", ",", false, {" a ", " b"}}, {"x||y||", "||", false, {"x", "y"}},
        {"abc", ";", false, {"abc"}},
    };
    TStringList list;
    for (const Case &c : cases) {
        // A stale item is added before every call to show that StrSplitToList empties the list
        // before filling it.
        list.Add("stale");
        StrSplitToList(c.source, c.delimiter, list, c.trim);
        EXPECT_EQ(items(list), c.expected) << c.source;
    }
}

TEST(TextUtils, SqlQuoted)
{
    // Each single quote is doubled; the flag adds the enclosing quotes, so an empty text becomes
    // two quotes.
    EXPECT_EQ(SqlQuoted("O'Neil", true), "'O''Neil'");
    EXPECT_EQ(SqlQuoted("O'Neil", false), "O''Neil");
    EXPECT_EQ(SqlQuoted("", true), "''");
    EXPECT_EQ(SqlQuoted("''", true), "''''''");
    // A quote followed by SQL text stays inside one literal, because its quote is doubled and the
    // literal is closed only at the end.
    EXPECT_EQ(SqlQuoted("x'; drop table t; --", true), "'x''; drop table t; --'");
    EXPECT_EQ(SqlQuoted("张'三", true), "'张''三'");
}

TEST(TextUtils, ReplaceCountAndUnique)
{
    QString s = "Select A from T where a=1";
    // Matching ignores case: "A" also replaces the "a" in "a=1", while text without that letter is
    // left untouched.
    ReplaceAllText(s, "A", "b");
    EXPECT_EQ(s, "Select b from T where b=1");
    // An empty search text is skipped and leaves the string unchanged.
    ReplaceAllText(s, "", "x");
    EXPECT_EQ(s, "Select b from T where b=1");

    // Matches may overlap, so "aa" is found three times in "aaaa"; the third argument true makes
    // the count ignore case.
    EXPECT_EQ(CountSubStr("aa", "aaaa", false), 3);
    EXPECT_EQ(CountSubStr("AB", "abAb", true), 2);
    EXPECT_EQ(CountSubStr("AB", "abAb", false), 0);
    EXPECT_EQ(CountSubStr("", "abc", false), 0);

    TStringList list;
    // A new string is added and -1 returned; a string already present, compared without case,
    // returns its index and adds nothing, unless the third argument is true, which adds it anyway.
    EXPECT_EQ(AddUniqueStr(list, "a"), -1);
    EXPECT_EQ(AddUniqueStr(list, "A"), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(AddUniqueStr(list, "a", true), 0);
    EXPECT_EQ(list.Count(), 2);
}

TEST(TextUtils, StrBetween)
{
    // The last argument is the 1-based start position; a missing end marker gives an empty result,
    // and with case ignored the result is lower-cased, giving "mid" for "Mid".
    EXPECT_EQ(GetStrBetween("[a#", "#a]", "x[a#v#a]y", false, 1), "v");
    EXPECT_EQ(GetStrBetween("[a#", "#a]", "x[a#v", false, 1), "");
    EXPECT_EQ(GetStrBetween("<B>", "</b>", "x<b>Mid</B>", true, 1), "mid");
    // An empty start marker means from the start of the text, and an empty end marker means to its
    // end.
    EXPECT_EQ(GetStrBetween("", ";", "ab;cd", false, 1), "ab");
    EXPECT_EQ(GetStrBetween("=", "", "k=value", false, 1), "value");

    // Walking all occurrences with the position variable.
    const QString src = "{1}{22}{333}";
    QStringList found;
    // The position starts at 1 and is advanced past each match; when no match remains it becomes
    // the largest int, which ends the loop.
    int pos = 1;
    for (;;) {
        const QString v = GetStrBetweenNext("{", "}", src, false, pos);
        if (pos == 2147483647)
            break;
        found << v;
    }
    EXPECT_EQ(found, QStringList({"1", "22", "333"}));
    // Once exhausted, the position stays at the end marker value.
    EXPECT_EQ(GetStrBetweenNext("{", "}", src, false, pos), "");
    EXPECT_EQ(pos, 2147483647);
    pos = 2147483647;
    // Once the position is at the end value, even an empty start marker yields nothing.
    EXPECT_EQ(GetStrBetweenNext("", "}", src, false, pos), "");

    pos = 1;
    // The position is moved to the start marker, at 3, and the return is where the enclosed text
    // starts, at 4.
    EXPECT_EQ(LocateStrBetween("<", ">", "ab<cde>f", pos), 4);
    EXPECT_EQ(pos, 3);
    pos = 1;
    // With no end marker the call returns 0 but still leaves the position past the start marker.
    EXPECT_EQ(LocateStrBetween("<", ">", "ab<cde", pos), 0);
    EXPECT_EQ(pos, 4);
    pos = 1;
    // When the start marker is missing, the position is left at 1.
    EXPECT_EQ(LocateStrBetween("[", "]", "ab<cde", pos), 0);
    EXPECT_EQ(pos, 1);
}

TEST(TextUtils, NumberDateAndFormTexts)
{
    // 2.675 and 1.005 are not exact in binary, yet both round up, so the rounding treats the
    // decimal text as a tie rather than using the stored value.
    EXPECT_EQ(FloatToFixedStr(2.675, 2), "2.68");
    EXPECT_EQ(FloatToFixedStr(1.005, 2), "1.01");
    EXPECT_EQ(FloatToFixedStr(3, 0), "3");
    EXPECT_EQ(FloatToFixedStr(-1.5, 1), "-1.5");
    // A negative tie rounds away from zero as its positive twin does (a refund's price).
    EXPECT_EQ(FloatToFixedStr(-2.675, 2), "-2.68");
    EXPECT_EQ(FloatToFixedStr(-1.005, 2), "-1.01");
    // A negative value that rounds to zero is zero: no "-0.00" in a printed amount.
    const struct {
        double value;
        int digits;
        const char *text;
    } zeros[] = {{-0.0, 2, "0.00"}, {0.3 - 0.1 - 0.2, 2, "0.00"}, {-0.004, 2, "0.00"},
                 {-0.4, 0, "0"},    {-0.005, 2, "-0.01"},         {-0.00004, 4, "0.0000"}};
    for (const auto &z : zeros)
        EXPECT_EQ(FloatToFixedStr(z.value, z.digits), QLatin1String(z.text))
            << z.value << " " << z.digits;

    // The 500 milliseconds are dropped by the text form, and true keeps only the date.
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 8, 9, 7, 500);
    EXPECT_EQ(DateTimeToStrEx(dt, false), "2024-03-05 08:09:07");
    EXPECT_EQ(DateTimeToStrEx(dt, true), "2024-03-05");

    // Both a null pointer and an object without a name count as no form; setting a name is enough
    // for true.
    EXPECT_FALSE(FormExists(nullptr));
    QObject form;
    EXPECT_FALSE(FormExists(&form));
    form.setObjectName("fmMain");
    EXPECT_TRUE(FormExists(&form));
}

TEST(TextUtils, ColorTexts)
{
    const TColor def = RGBColor(1, 2, 3);
    struct Case {
        const char *text;
        TColor expected;
    };
    // "#" texts are red, green, blue in that order; "$" texts are the color value in hex, in
    // either case; names ignore case; a three-digit "#", a bare number, an empty text and an
    // unknown name all give the default.
    const Case cases[] = {
        {"#FF0000", clRed},
        {"#0a141e", RGBColor(0x0a, 0x14, 0x1e)},
        {"$00D9D9FF", static_cast<TColor>(0xD9D9FF)},
        {"$d9d9ff", static_cast<TColor>(0xD9D9FF)},
        {"clBlue", clBlue},
        {"CLBLUE", clBlue},
        {"clNoSuch", def},
        {"#GG0000", def},
        {"#F00", def},
        {"255", def},
        {"", def},
        {"redcolour", def},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrToColorDef(c.text, def), c.expected) << c.text;

    // With true a color becomes "#RRGGBB", unless it is a system color such as clBtnFace, which
    // keeps its name; with false a named color keeps its name and any other color is written as
    // "$" plus eight hex digits of the value, so red, green and blue come out reversed.
    EXPECT_EQ(ColorToStrEx(clRed, true), "#FF0000");
    EXPECT_EQ(ColorToStrEx(RGBColor(0x12, 0x34, 0x56), true), "#123456");
    EXPECT_EQ(ColorToStrEx(RGBColor(0x12, 0x34, 0x56), false), "$00563412");
    EXPECT_EQ(ColorToStrEx(clRed, false), "clRed");
    EXPECT_EQ(ColorToStrEx(clBtnFace, true), "clBtnFace");
    // Each "#" text or name that ColorToStrEx writes is read back by StrToColorDef as the same
    // color.
    for (TColor c : {clRed, RGBColor(0x12, 0x34, 0x56), static_cast<TColor>(0xD9D9FF)})
        EXPECT_EQ(StrToColorDef(ColorToStrEx(c, true), def), c);
}

TEST(Base64Alpha, OwnAlphabetIsAPermutation)
{
    // The project alphabet has the same 64 characters as the standard one, in a different order.
    ASSERT_EQ(QelBase64Alphabet.size(), 64);
    QString sorted = QelBase64Alphabet;
    std::sort(sorted.begin(), sorted.end());
    QString std = StdBase64Alphabet;
    std::sort(std.begin(), std.end());
    EXPECT_EQ(sorted, std);
    EXPECT_NE(QelBase64Alphabet, StdBase64Alphabet);
}

TEST(Base64Alpha, RoundTripsAndStaysInAlphabet)
{
    QString reversed = StdBase64Alphabet;
    std::reverse(reversed.begin(), reversed.end());
    const QString texts[] = {
        "a", "ab", "abc", "密码Pass123", QString(200, QChar(u'张')) + "end", "x=y\r\n;",
    };
    // An empty alphabet selects QelBase64Alphabet; for each alphabet every text must decode back,
    // use only alphabet characters, "=", CR and LF, and keep each line at 76 characters or fewer.
    for (const QString &alphabet : {QString(), StdBase64Alphabet, reversed}) {
        const QString &used = alphabet.isEmpty() ? QelBase64Alphabet : alphabet;
        for (const QString &t : texts) {
            const QString enc = Base64EncodeAlpha(t, alphabet);
            EXPECT_EQ(Base64DecodeAlpha(enc, alphabet), t);
            for (QChar c : enc)
                EXPECT_TRUE(used.contains(c) || c == '=' || c == '\r' || c == '\n')
                    << int(c.unicode());
            for (const QString &line : enc.split("\r\n"))
                EXPECT_LE(line.size(), 76);
        }
    }
    // Standard alphabet: plain base64 of the GBK bytes.
    EXPECT_EQ(Base64EncodeAlpha("张三abc", StdBase64Alphabet), "1cXI/WFiYw==");
    // Empty input encodes and decodes to an empty string.
    EXPECT_EQ(Base64EncodeAlpha("", QString()), "");
    EXPECT_EQ(Base64DecodeAlpha("", QString()), "");
    // Line breaks and stray characters are skipped when decoding.
    EXPECT_EQ(Base64DecodeAlpha("1cXI\r\n/WF*iYw==", StdBase64Alphabet), "张三abc");
    // Each character of the second argument maps to the one at the same place in the third; every
    // other character, including "=", CR and LF, is copied.
    EXPECT_EQ(TranslateChars("abc=", "abc", "abc"), "abc=");
    EXPECT_EQ(TranslateChars("abca=\r\n", "ab", "xy"), "xycx=\r\n");
}

TEST(MessageBoxHook, CaptionAndAnswerPassThrough)
{
    QString caption;
    QString text;
    int flags = -1;
    // The handler records what it is given and answers IDNO, which ShowMessageBox must return
    // unchanged; no caption is passed, so the fixed default caption arrives.
    SetMessageBoxHandler([&](const QString &c, const QString &t, int f) {
        caption = c;
        text = t;
        flags = f;
        return IDNO;
    });
    EXPECT_EQ(ShowMessageBox("删除吗？", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(caption, "提示");
    EXPECT_EQ(text, "删除吗？");
    EXPECT_EQ(flags, MB_YESNO | MB_ICONQUESTION);
    SetMessageBoxHandler(nullptr);
    // With no handler set, ShowMessageBox shows nothing and returns 0.
    EXPECT_EQ(ShowMessageBox("no box here", MB_OK), 0);
}
