#include "core/text/qel_resolve.h"
#include "tests/core/text/print_qstring.h"

#include <gtest/gtest.h>

TEST(QelResolve, ReadsRecordsInOrder)
{
    TQelResolve r;
    r.init("Name:Zhang,Age:30;Name:Li");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.getValue("name"), "Zhang");
    EXPECT_EQ(r.getValue("AGE"), "30");
    EXPECT_EQ(r.getQelDataSize(), 2);
    EXPECT_EQ(r.getName(1), "Age");
    EXPECT_EQ(r.getValue(0), "Zhang");
    EXPECT_EQ(r.getIndexByName("age"), 1);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.getValue("Name"), "Li");
    EXPECT_EQ(r.getValue("Age", "none"), "none");
    EXPECT_FALSE(r.next());
    EXPECT_EQ(r.toString(), "Name:Zhang,Age:30;Name:Li");
}

TEST(QelResolve, FieldRules)
{
    TQelResolve r;
    // Blanks around names and values go; pieces without ":" and empty values are no
    // fields; a repeated name keeps its place and takes the later value.
    r.init(" a : 1 ,junk,b:,c:3,a:9");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.DataList().toQStringList(), QStringList({"a=9", "c=3"}));
    EXPECT_EQ(r.getValue("b", "d"), "d");
    EXPECT_EQ(r.getValue(5, "d"), "d");
    EXPECT_EQ(r.getName(-1, "d"), "d");
    EXPECT_EQ(r.getIndexByName("zz", -7), -7);

    // An empty record ends the reading even when more text follows.
    r.init("a:1;;b:2");
    EXPECT_TRUE(r.next());
    EXPECT_FALSE(r.next());

    r.init("Name:Zhang", true);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.DataList().toQStringList(), QStringList({"name=zhang"}));
    EXPECT_EQ(r.toString(), "Name:Zhang");

    r.init(":x");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.getQelDataSize(), 1);
    r.FIsTrim = false;
    r.init(":x");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.getValue(" "), "x");
}

TEST(QelResolve, EscapesRoundTrip)
{
    TQelResolve r;
    r.init("a:x\\,y\\:z\\;w,b:line\\r\\nnext\\T");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.getValue("a"), "x,y:z;w");
    EXPECT_EQ(r.getValue("b"), "linenext");

    // Any value written in the backslash form reads back as it was.
    const QString values[] = {"a:b", "1,2,3", "x;y", ":,;", "张三:男;", "plain"};
    QString text;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            text += ",";
        text += QString("f%1:").arg(i) +
                TQelResolve::deEscape(TQelResolve::escape(values[i], false), true);
    }
    r.init(text);
    ASSERT_TRUE(r.next());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.getValue(QString("f%1").arg(i)), values[i]);

    EXPECT_EQ(TQelResolve::escape("a\\:b:c", true), "a&#colon&b:c");
    EXPECT_EQ(TQelResolve::escape("a,b;c:d", false), "a&#comma&b&#semi&c&#colon&d");
    EXPECT_EQ(TQelResolve::deEscape("a&#COMMA&b", false), "a,b");
}

TEST(QelResolve, AtKeyTexts)
{
    QString s;
    TQelResolve::addQelValue(s, " Name ", "a,b");
    EXPECT_EQ(s, "@name:a&#comma&b,");
    EXPECT_EQ(TQelResolve::getQelValue(s, "NAME"), "a,b");
    TQelResolve::addQelValue(s, "dept", "内科:一病区;");
    EXPECT_EQ(TQelResolve::getQelValue(s, "dept"), "内科:一病区;");
    EXPECT_EQ(TQelResolve::getQelValue(s, "ame", "def"), "def");
    EXPECT_EQ(TQelResolve::getQelValue(s, "missing", "x&#colon&y"), "x:y");

    // A key added twice is read at its first entry; set moves it to the end.
    TQelResolve::addQelValue(s, "name", "second");
    EXPECT_EQ(TQelResolve::getQelValue(s, "name"), "a,b");
    TQelResolve::setQelValue(s, "Name", "third");
    EXPECT_EQ(TQelResolve::getQelValue(s, "name"), "second");
    EXPECT_TRUE(s.startsWith("@dept:"));
    EXPECT_TRUE(s.endsWith("@name:third,"));

    TQelResolve::delQelValue(s, "dept");
    TQelResolve::delQelValue(s, "nosuch");
    EXPECT_EQ(s, "@name:second,@name:third,");

    // No closing comma or an empty value reads as the default.
    EXPECT_EQ(TQelResolve::getQelValue("@k:v", "k", "d"), "d");
    EXPECT_EQ(TQelResolve::getQelValue("@k:,", "k", "d"), "d");
    QString open = "@a:1,@k:v";
    TQelResolve::delQelValue(open, "k");
    EXPECT_EQ(open, "@a:1,");

    QString v = "one||two";
    QString head;
    EXPECT_EQ(TQelResolve::strSplit(v, head, "||"), 4);
    EXPECT_EQ(head, "one");
    EXPECT_EQ(v, "two");
}
