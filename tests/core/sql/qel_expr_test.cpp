#include "core/sql/qel_expr.h"
#include "tests/core/sql/qstring_printer.h"

#include <QMap>
#include <gtest/gtest.h>

namespace
{

struct CondCase {
    const char *cond;
    QMap<QString, QString> values;
    bool expected;
};

void PrintTo(const CondCase &c, std::ostream *os)
{
    *os << c.cond;
}

class ConditionTest : public ::testing::TestWithParam<CondCase>
{
};

TEST_P(ConditionTest, Evaluates)
{
    const CondCase &c = GetParam();
    TQelExpr expr;
    expr.OnGetExprValue = [&](TQelExpr *, const QString &name) {
        return c.values.value(name.toLower());
    };
    EXPECT_EQ(expr.IsEqualParam(QString::fromUtf8(c.cond)), c.expected);
}

const QMap<QString, QString> A1{{"a", "1"}};

INSTANTIATE_TEST_SUITE_P(
    Grammar, ConditionTest,
    ::testing::Values(
        CondCase{"a=1", A1, true}, CondCase{"a=@null", A1, false}, CondCase{"b=@null", A1, true},
        CondCase{"b!=@NULL", A1, false}, CondCase{"x", A1, false}, CondCase{"a", A1, false},
        CondCase{"a=2 or b=@null", A1, true},
        // strictly left to right: ((a=1) or (b=2)) and (c=3)
        CondCase{"a=1 or b=2 and c=3", A1, false},
        CondCase{"a=1 or b=2 and c=3", {{"a", "1"}, {"c", "3"}}, true},
        CondCase{"a=2 and b=2 or c=3", {{"c", "3"}}, true}, CondCase{"a=1 AND b=@null", A1, true},
        CondCase{"a in (1,2,3)", {{"a", "3"}}, true},
        CondCase{"a in (1,2,3)", {{"a", "4"}}, false},
        CondCase{"a in ('x','y')", {{"a", "X"}}, true}, CondCase{"a in(1,2)", {{"a", "2"}}, true},
        CondCase{"a like '%bc%'", {{"a", "ABCD"}}, true},
        CondCase{"a like 'ab%'", {{"a", "abc"}}, true},
        CondCase{"a like '%cd'", {{"a", "abcd"}}, true},
        CondCase{"a like '%cd'", {{"a", "abcde"}}, false},
        CondCase{"a like 'x'", {{"a", "X"}}, true}, CondCase{"a>=5", {{"a", "10"}}, true},
        CondCase{"a>'5'", {{"a", "10"}}, false}, CondCase{"a<=5", {}, true},
        CondCase{"a>5", {}, false}, CondCase{"a<3", {{"a", "2.5"}}, true},
        CondCase{"a>='B'", {{"a", "b"}}, true}, // case ignored
        CondCase{"name=张三", {{"name", "张三"}}, true}));

TEST(TQelExprTest, IfExprChoosesAndKeepsEscapedCommas)
{
    TQelExpr expr;
    QString a = "1";
    expr.OnGetExprValue = [&](TQelExpr *, const QString &) { return a; };
    EXPECT_EQ(expr.IfExpr("a=1,yes,no"), "yes");
    EXPECT_EQ(expr.IfExpr("a=1,x\\,y"), "x,y");
    EXPECT_EQ(expr.IfExpr("a=1"), "");
    a = "2";
    EXPECT_EQ(expr.IfExpr("a=1,yes,no"), "no");
    EXPECT_EQ(expr.IfExpr("a=1,x\\,y"), "");
}

TEST(TQelExprTest, NoCallbackReadsEmpty)
{
    TQelExpr expr;
    EXPECT_TRUE(expr.IsEqualParam("a=@null"));
    EXPECT_FALSE(expr.IsEqualParam("a=1"));
}

TEST(TQelExprTest, TextHelpers)
{
    EXPECT_EQ(TQelExpr::PosX("AB", "xxab", 1), 3);
    EXPECT_EQ(TQelExpr::PosX("AB", "xxab", 0), 0);
    EXPECT_EQ(TQelExpr::PosX("AB", "xxab", 4), 0);
    EXPECT_EQ(TQelExpr::PosX("", "xxab", 1), 0);
    // only a-z fold
    EXPECT_EQ(TQelExpr::PosX("Ä", "ä", 1), 0);

    EXPECT_EQ(TQelExpr::ReplaceX("aXa xa", "xA", "-"), "a- -");
    EXPECT_EQ(TQelExpr::ReplaceX("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(TQelExpr::ReplaceX("abc", "", "z"), "abc");

    int off = 1;
    EXPECT_EQ(TQelExpr::PosSubStr("[A#", "#a]", "x[a#val#a]", off), 5);
    EXPECT_EQ(off, 3);
    off = 1;
    EXPECT_EQ(TQelExpr::PosSubStr("[a#", "#b]", "x[a#val#a]", off), 0);

    QStringList list;
    TQelExpr::SplitToList(",", "a,,b,", list, false);
    EXPECT_EQ(list, QStringList({"a", "", "b"}));
    TQelExpr::SplitToList(" AND ", "x and  y", list, true);
    EXPECT_EQ(list, QStringList({"x", "y"}));
    TQelExpr::SplitToList(",", "", list, false);
    EXPECT_TRUE(list.isEmpty());

    TQelExpr::ListExpression(" a , b\\,c ,d", list);
    EXPECT_EQ(list, QStringList({"a", "b,c", "d"}));

    EXPECT_EQ(TQelExpr::TrimValue("\t a\t"), "\t a");
    EXPECT_EQ(TQelExpr::TrimValue("\r\n a \x01"), "a");
}

using Splitter = void (*)(const QString &, QStringList &);

struct SplitCase {
    const char *name;
    Splitter split;
    const char *script;
    QStringList expected;
};

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScriptSplitTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(ScriptSplitTest, Splits)
{
    QStringList out;
    GetParam().split(QString::fromUtf8(GetParam().script), out);
    EXPECT_EQ(out, GetParam().expected);
}

const Splitter semi = &TQelExpr::semicolonSql;
const Splitter mysql = &TQelExpr::SplitMysql;

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptSplitTest,
    ::testing::Values(
        SplitCase{"literal",
                  semi,
                  "insert into t values('a;b');update t set x=1",
                  {"insert into t values('a;b');", "update t set x=1"}},
        SplitCase{
            "doubledQuote", semi, "select 'it''s;';select 2;", {"select 'it''s;';", "select 2;"}},
        SplitCase{"blankTail", semi, "a;\r\nb;  \r\n", {"a;", "\r\nb;"}},
        SplitCase{"empty", semi, "", {}}, SplitCase{"mysqlPlain", mysql, "a;b", {"a;", "b"}},
        SplitCase{"mysqlBlock",
                  mysql,
                  "drop procedure p;\r\nDELIMITER $$\r\n"
                  "create procedure p() begin select 1; select 'x$$'; end$$\r\n"
                  "DELIMITER ;\r\ninsert into t values(1);\r\nselect 2",
                  {"drop procedure p;", "create procedure p() begin select 1; select 'x$$'; end",
                   "\r\ninsert into t values(1);", "\r\nselect 2"}},
        SplitCase{"mysqlTwoBlocks",
                  mysql,
                  "delimiter //\nbegin a; end//\nbegin b; end//\n\tdelimiter ;\nc;",
                  {"begin a; end", "begin b; end", "\nc;"}},
        SplitCase{"mysqlWordInsideText",
                  mysql,
                  "select delimiter_x from t;select 1",
                  {"select delimiter_x from t;", "select 1"}},
        SplitCase{"mysqlUnclosedBlock", mysql, "DELIMITER $$\nbegin x; end", {"begin x; end"}},
        SplitCase{"commentsNeverSplit",
                  semi,
                  "select 1; -- don't\nselect 2; /* a; /* b; */ c; */ select [x;y], \"p;q\";",
                  {"select 1;", " -- don't\nselect 2;",
                   " /* a; /* b; */ c; */ select [x;y], \"p;q\";"}},
        SplitCase{"commentOnlyPieceDropped", semi, "select 1; /* end; */", {"select 1;"}},
        SplitCase{"mysqlDelimiterInsideLiteral",
                  mysql,
                  "select 'a\nDELIMITER //\n' from t; select 2",
                  {"select 'a\nDELIMITER //\n' from t;", " select 2"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
