#include "platform/vcl/string_list.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(StringList, NameValueAccessIsCaseInsensitiveAndEmptyValueDeletes)
{
    TStringList l;
    l.Add("Name=张三");
    l.Add("noseparator");
    l.Add("Dept=内科=二病区");
    EXPECT_EQ(l.Values("NAME"), "张三");
    EXPECT_EQ(l.Values("dept"), "内科=二病区");
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.IndexOfName("noseparator"), -1);
    l.setValues("name", "李四");
    EXPECT_EQ(l[0], "name=李四");
    l.setValues("NEW", "1");
    EXPECT_EQ(l[3], "NEW=1");
    l.setValues("Dept", "");
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.IndexOfName("dept"), -1);
    EXPECT_EQ(l.IndexOf("NOSEPARATOR"), 1);
}

// A name runs to the line's first separator: longer and shorter names, a name holding the
// separator, the empty name, and case only where the list ignores it.
TEST(StringList, IndexOfNameMatchesTheWholeNameBeforeTheFirstSeparator)
{
    TStringList l;
    for (const char *line : {"code=1", "codex=2", "a=b=c", "=empty", "plain", "Co=3", "x"})
        l.Add(QString::fromUtf8(line));
    const struct {
        const char *name;
        int insensitive, sensitive;
    } cases[] = {
        {"code", 0, 0},  {"CODE", 0, -1}, {"codex", 1, 1}, {"cod", -1, -1},
        {"a", 2, 2},     {"a=b", -1, -1}, {"", 3, 3},      {"plain", -1, -1},
        {"co", 5, -1},   {"Co", 5, 5},    {"x", -1, -1},   {"codex=2", -1, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(l.IndexOfName(QString::fromUtf8(c.name)), c.insensitive) << c.name;
    l.setCaseSensitive(true);
    for (const auto &c : cases)
        EXPECT_EQ(l.IndexOfName(QString::fromUtf8(c.name)), c.sensitive) << c.name;
    l.setNameValueSeparator(QLatin1Char(':'));
    l.Add(QStringLiteral("code:9"));
    EXPECT_EQ(l.IndexOfName(QStringLiteral("code")), 7);
    EXPECT_EQ(l.IndexOfName(QStringLiteral("code=1")), -1) << "the old separator is text now";

    // First letters equal only without case, non-letters and letters beyond ASCII.
    TStringList m;
    for (const char *line : {"@a=1", "`a=2", "Ärzte=3", "kEY=4", "_k=5", "[k=6"})
        m.Add(QString::fromUtf8(line));
    const struct {
        const char *name;
        int at;
    } folded[] = {{"`A", 1}, {"@A", 0},  {"ärzte", 2}, {"ÄRZTE", 2}, {"Key", 3},
                  {"_K", 4}, {"{k", -1}, {"[K", 5},    {"KEY", 3}};
    for (const auto &c : folded)
        EXPECT_EQ(m.IndexOfName(QString::fromUtf8(c.name)), c.at) << c.name;
}

TEST(StringList, TextUsesCrLfAndReadsAnyLineBreak)
{
    TStringList l;
    l.setText("a\r\nb\nc\rd\r\n");
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l[3], "d");
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
    l.setText("\r\n");
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l[0], "");
    l.setText("");
    EXPECT_EQ(l.Count(), 0);
}

struct DelimitedCase {
    const char *name;
    QStringList items;
    const char *comma;
};

TEST(StringList, CommaTextQuotesWhatNeedsIt)
{
    const DelimitedCase cases[] = {
        {"plain", {"a", "b"}, "a,b"},
        {"blank", {"a b", "c"}, "\"a b\",c"},
        {"quote", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {"comma", {"1,2", "3"}, "\"1,2\",3"},
        {"single empty", {""}, "\"\""},
        {"empty inside", {"a", "", "b"}, "a,,b"},
        {"chinese", {"张三", "李 四"}, "张三,\"李 四\""},
    };
    for (const auto &c : cases) {
        TStringList l;
        l.AddStrings(c.items);
        EXPECT_EQ(l.CommaText(), QString::fromUtf8(c.comma)) << c.name;
        TStringList back;
        back.setCommaText(QString::fromUtf8(c.comma));
        EXPECT_EQ(back.toQStringList(), c.items) << c.name;
    }
}

TEST(StringList, DelimitedTextSplitsAtBlanksUnlessStrict)
{
    TStringList l;
    l.setCommaText("a b, c ,");
    EXPECT_EQ(l.toQStringList(), QStringList({"a", "b", "c", ""}));
    l.setDelimiter('|');
    l.setStrictDelimiter(true);
    l.setDelimitedText("a b| c |");
    EXPECT_EQ(l.toQStringList(), QStringList({"a b", " c ", ""}));
    EXPECT_EQ(l.DelimitedText(), "a b| c |");
    // A NUL character ends the text (reading past it once added empty lines for ever).
    for (const bool strict : {false, true}) {
        TStringList n;
        n.setStrictDelimiter(strict);
        n.setCommaText(QStringLiteral("a,b") + QChar(0) + QStringLiteral(",c"));
        EXPECT_EQ(n.toQStringList(), QStringList({"a", "b"})) << strict;
        n.setCommaText(QChar(0) + QStringLiteral("x"));
        EXPECT_EQ(n.Count(), 0) << strict;
    }
}

TEST(StringList, SortedListKeepsOrderAndHandlesDuplicates)
{
    TStringList l;
    l.setSorted(true);
    l.Add("b");
    l.Add("A");
    l.Add("c");
    EXPECT_EQ(l.Add("B"), 1);  // dupIgnore answers the existing index
    EXPECT_EQ(l.toQStringList(), QStringList({"A", "b", "c"}));
    int index = -1;
    EXPECT_TRUE(l.Find("C", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(l.Find("bb", index));
    EXPECT_EQ(index, 2);
    l.setDuplicates(TDuplicates::dupAccept);
    l.Add("B");
    EXPECT_EQ(l.toQStringList(), QStringList({"A", "b", "B", "c"}));
    l.setDuplicates(TDuplicates::dupError);
    EXPECT_THROW(l.Add("a"), std::runtime_error);
}

namespace {
struct Counted : TObject {
    explicit Counted(int *c) : counter(c) {}
    ~Counted() override { ++*counter; }
    int *counter;
};
}  // namespace

TEST(StringList, OwnedObjectsAreFreedOnDeleteAndClear)
{
    int freed = 0;
    {
        TStringList l(true);
        l.AddObject("a", new Counted(&freed));
        l.AddObject("b", new Counted(&freed));
        l.AddObject("c", new Counted(&freed));
        l.Delete(0);
        EXPECT_EQ(freed, 1);
        TStringList copy(l);  // a copy does not own
        EXPECT_FALSE(copy.OwnsObjects());
    }
    EXPECT_EQ(freed, 3);
}

TEST(StringList, FilesAreAnsiText)
{
    TStringList l;
    l.Add("姓名=张三");
    QString path = QDir::tempPath() + "/qel_sl_test.txt";
    ASSERT_TRUE(l.SaveToFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xd0\xd5\xc3\xfb=\xd5\xc5\xc8\xfd\r\n"));
    TStringList back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.Values("姓名"), "张三");
    QFile::remove(path);
}
