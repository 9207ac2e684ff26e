/*
 * Tests TResSql, which parses an XML SQL template with setValue, collects named values with
 * AddParam and builds statement text with getsql, ReplaceByParamSeq or the paging calls. Each test
 * parses first, then adds values, then builds. A build reads the current values, so a value can be
 * replaced and the statement rebuilt on the same object, and a failed setValue leaves the earlier
 * template in force. Exact-text cases pin the output, while shape tests compare sqlShape token
 * kinds before and after hostile values to show that a value does not turn into syntax. Hooks such
 * as OnShowError, OnGetXML, OnResBefore and OnBeforeParser are set as lambdas to observe errors or
 * steer the build.
 */
#include "core/sql/res_sql.h"
#include "tests/core/sql/hostile_values.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/core/sql/sql_shape.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

// Resolves the name through qeltest::dataPath and decodes the bytes as UTF-8. A file that cannot
// be opened gives an empty QString, which BuildsExactSql asserts against, so a missing fixture
// fails with its file name instead of as a parse error.
QString fixture(const char *name)
{
    QFile f(qeltest::dataPath(QString::fromUtf8(name)));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// One AddParam call. In these tests type 0 values are quoted, with their quotes doubled, unless
// they read as plain numbers. Type 2 values go in as written, as composedTextRaw shows with "b in
// (1,2)".
struct Param {
    const char *name;
    const char *value;
    int type;
};

// An empty expected string means the build must be refused. The label also names the generated
// test, so each label must be unique and valid as a test name.
struct TemplateCase {
    const char *label;
    const char *file;
    bool newEvaluator;
    std::vector<Param> params;
    const char *expected;
};

// GoogleTest uses this overload when it prints a parameter, so a failing case is named by its
// label rather than by a dump of its fields.
void PrintTo(const TemplateCase &c, std::ostream *os)
{
    *os << c.label;
}

class TemplateTest : public ::testing::TestWithParam<TemplateCase>
{
};

TEST_P(TemplateTest, BuildsExactSql)
{
    const TemplateCase &c = GetParam();
    TResSql res;
    // Selects which condition evaluator decides the dynamic elements; only the nested.xml cases
    // use the new one.
    res.setIsNewResSql(c.newEvaluator);
    const QString xml = fixture(c.file);
    ASSERT_FALSE(xml.isEmpty()) << c.file;
    // The GetErrmsg text is streamed so that a parse failure shows its reason.
    ASSERT_TRUE(res.setValue(xml, true, false)) << res.GetErrmsg().toStdString();
    // Names match regardless of case, so "A" in bothQuoteDoubled fills the same placeholder as
    // "a".
    for (const Param &p : c.params)
        res.AddParam(QString::fromUtf8(p.name), QString::fromUtf8(p.value), p.type);
    // Every built statement starts with two spaces, so the expected strings carry them too.
    EXPECT_EQ(res.getsql(), QString::fromUtf8(c.expected));
}

// Expected text for the nested case with all five values. The date and the memo are quoted, the
// memo sits between the template's own % wildcards, and the sort value f.id goes in bare as a
// name.
const char *const kNested = "  select f.id, f.amount from T_Ihp_Fee f where f.dept=2 and f.date "
                            ">= '2026-01-01' and f.amount > 99 and f.amount < 1000 or f.memo "
                            "like '%急诊%'  order by f.id";

// Worked examples: "x'y" becomes 'x''y'. "5" stays bare, while "1 or 1=1" and "1, 2,3" each become
// a single literal. "#b#" and "$a$" inside values are not filled again. With dept 3 and no date or
// memo, those conditions drop out and the first remaining one follows where with no leading and.
// The name generator turns each label into the test name.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, TemplateTest,
    ::testing::Values(
        TemplateCase{"noParams", "conditions.xml", false, {}, "  select * from t"},
        TemplateCase{
            "onlyB", "conditions.xml", false, {{"b", "5", 0}}, "  select * from t where b=5"},
        TemplateCase{"bothQuoteDoubled",
                     "conditions.xml",
                     false,
                     {{"A", "x'y", 0}, {"b", "5", 0}},
                     "  select * from t where a='x''y' and b=5"},
        TemplateCase{"injectionStaysLiteral",
                     "conditions.xml",
                     false,
                     {{"a", "x' or 1=1 --", 0}, {"b", "1 or 1=1", 0}},
                     "  select * from t where a='x'' or 1=1 --' and b='1 or 1=1'"},
        TemplateCase{"valueHoldingPlaceholder",
                     "conditions.xml",
                     false,
                     {{"a", "#b#", 0}, {"b", "$a$", 0}},
                     "  select * from t where a='#b#' and b='$a$'"},
        TemplateCase{"composedTextRaw",
                     "conditions.xml",
                     false,
                     {{"b", "b in (1,2)", 2}},
                     "  select * from t where b=b in (1,2)"},
        TemplateCase{"numberListOutsideInIsOneValue",
                     "conditions.xml",
                     false,
                     {{"b", "1, 2,3", 0}},
                     "  select * from t where b='1, 2,3'"},
        TemplateCase{"typedIdentifierIsText",
                     "conditions.xml",
                     false,
                     {{"b", "b", 0}},
                     "  select * from t where b='b'"},
        TemplateCase{"nested",
                     "nested.xml",
                     true,
                     {{"dept", "2", 0},
                      {"since", "2026-01-01", 0},
                      {"amount", "150", 0},
                      {"memo", "急诊", 0},
                      {"sort", "f.id", 0}},
                     kNested},
        TemplateCase{"nestedPrependCarried",
                     "nested.xml",
                     true,
                     {{"dept", "3", 0}, {"amount", "150", 0}, {"sort", "f.id", 0}},
                     "  select f.id, f.amount from T_Ihp_Fee f where f.amount > 99 and "
                     "f.amount < 1000  order by f.id"},
        TemplateCase{"nestedInjection",
                     "nested.xml",
                     true,
                     {{"memo", "急%' or 1=1 --", 0}, {"sort", "f.id desc", 0}},
                     // a missing amount compares as empty, which ">=" lets through
                     "  select f.id, f.amount from T_Ihp_Fee f where f.amount > 99 and "
                     "f.amount < 1000 or f.memo like '%急[%]'' or 1=1 --%'  order by "
                     "f.id desc"},
        TemplateCase{
            "sortThatIsNoNameRefused", "nested.xml", true, {{"sort", "f.id; drop table t", 0}}, ""},
        TemplateCase{"strBlock",
                     "str_block.xml",
                     false,
                     {{"name", "O'Neil", 0}, {"kind", "1 or 1=1", 0}, {"who", "张'三", 0}},
                     "  exec p_sys_log 'select * from t where n=''O''''Neil'' and "
                     "k=''1 or 1=1''', '张''三'"},
        TemplateCase{"quotesInCommentsAreNoLiterals",
                     "comments.xml",
                     false,
                     {{"a", "1 or 1=1", 0}, {"b", "x'y", 0}},
                     "  select * from t -- the patient's own rows\nwhere a='1 or 1=1' /* don't "
                     "widen: a or b */ and b='x''y'"},
        TemplateCase{"blockMarkerInValueIsData",
                     "str_block.xml",
                     false,
                     {{"name", "#str]' --", 0}, {"kind", "1", 0}, {"who", "[str#", 0}},
                     "  exec p_sys_log 'select * from t where n=''#str]'''' --'' and k=1', "
                     "'[str#'"},
        TemplateCase{"unknownPlaceholderStays",
                     "str_block.xml",
                     false,
                     {},
                     "  exec p_sys_log 'select * from t where n=''$name$'' and "
                     "k=$kind$', '#who#'"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(TResSqlTest, TitleFieldFlagNodesAndLowerCasing)
{
    TResSql res;
    // The same object is parsed again below; the title, the field flag and the node lookups follow
    // whichever template is current.
    ASSERT_TRUE(res.setValue(fixture("nested.xml"), false, false));
    EXPECT_EQ(res.QelSTitle(), QStringLiteral("住院费用"));
    EXPECT_FALSE(res.QelIsField());
    // Node names match regardless of case, and a missing node reports false.
    EXPECT_TRUE(res.existNode("REPLACES"));
    EXPECT_FALSE(res.existNode("missing"));
    EXPECT_EQ(res.GetNodeValue("title"), QStringLiteral("住院费用"));
    // GetNodeXml returns the node's inner markup, so the nested item element shows up as text.
    EXPECT_TRUE(res.GetNodeXml("replaces").contains("<item>x</item>"));

    ASSERT_TRUE(res.setValue(fixture("conditions.xml"), false, false));
    // Parsing conditions.xml flips QelIsField, so the flag belongs to the template rather than to
    // the object.
    EXPECT_TRUE(res.QelIsField());

    // isTurn lower-cases the template, not the values
    ASSERT_TRUE(
        res.setValue("<SQL><VALUE>SELECT * FROM T WHERE N='#N#'</VALUE></SQL>", true, true));
    // The lower-cased template's #n# matches the name "n", while the value ABC keeps its case.
    res.AddParam("n", "ABC", 0);
    EXPECT_EQ(res.getsql(), "  select * from t where n='ABC'");

    // a negative number after a minus stays arithmetic, not a comment
    ASSERT_TRUE(res.setValue("<s><value>select a-$n$ from t where k=0</value></s>", true, false));
    // "a-" followed by "-1" would read as "a--1", where "--" starts a comment, so the builder puts
    // a space between the sign and the value.
    res.AddParam("n", "-1", 0);
    EXPECT_EQ(res.getsql(), "  select a- -1 from t where k=0");
}

TEST(TResSqlTest, ParseErrorKeepsMessageAndRaisesEvent)
{
    TResSql res;
    QString brief;
    QString detail;
    // Captures both strings the error hook receives: the brief message, which must equal
    // GetErrmsg, and the detail, which carries the template text.
    res.OnShowError = [&](const QString &b, const QString &d) {
        brief = b;
        detail = d;
        return 0;
    };
    EXPECT_FALSE(res.setValue(fixture("broken.xml"), true, false));
    EXPECT_FALSE(res.GetErrmsg().isEmpty());
    EXPECT_EQ(brief, res.GetErrmsg());
    EXPECT_TRUE(detail.contains("select 1"));
    // No template has ever parsed on this object, so getsql gives a null QString.
    EXPECT_EQ(res.getsql(), QString());
    // Empty input is refused as well.
    EXPECT_FALSE(res.setValue(QString(), true, false));
}

TEST(TResSqlTest, TemplateFunctionsExpandWithDepthLimit)
{
    TResSql res;
    // The hook returns 1 with the expansion in result, 0 to leave the call as written, and -1 to
    // fail with result as the error message. Expansion runs inside setValue, so failures show up
    // there.
    res.OnGetXML = [](TResSql *, const QString &name, const QString &param, QString &result) {
        if (name == "dict") {
            result = "(select code from d where k='" + param + "')";
            return 1;
        }
        if (name == "outer") {
            result = "x in $dict(" + param + ")";
            return 1;
        }
        if (name == "loop") {
            result = " $loop(" + param + ")";
            return 1;
        }
        if (name == "bad") {
            result = "没有这个函数";
            return -1;
        }
        return 0;
    };
    ASSERT_TRUE(res.setValue("<sql><value>select * from t where x in $dict(sex) and "
                             "y= $keep(1) and $price$ > 0</value></sql>",
                             true, false));
    // $dict(sex) is replaced together with the space before it, which gives "in(select". $keep(1)
    // stays because the hook returned 0, and $price$ stays as an unfilled placeholder.
    EXPECT_EQ(res.getsql(), "  select * from t where x in(select code from d where k='sex') "
                            "and y= $keep(1) and $price$ > 0");
    ASSERT_TRUE(res.setValue("<sql><value>where $outer(a)</value></sql>", true, false));
    // The expansion of outer holds another call, and that call is expanded in turn; the dropped
    // space gives "wherex".
    EXPECT_EQ(res.getsql(), "  wherex in(select code from d where k='a')");

    // loop expands into itself without end, so the depth limit makes setValue fail.
    EXPECT_FALSE(res.setValue("<sql><value>where $loop(a)</value></sql>", true, false));
    EXPECT_FALSE(res.GetErrmsg().isEmpty());
    // the previous template stays current
    EXPECT_EQ(res.getsql(), "  wherex in(select code from d where k='a')");

    EXPECT_FALSE(res.setValue("<sql><value>where $bad(a)</value></sql>", true, false));
    // A -1 from the hook makes its result text the error message.
    EXPECT_EQ(res.GetErrmsg(), QStringLiteral("没有这个函数"));
}

TEST(TResSqlTest, EventsAndVeto)
{
    TResSql res;
    ASSERT_TRUE(res.setValue(fixture("conditions.xml"), true, false));
    // OnResBefore runs at the start of each getsql, so a value added there is used by that same
    // build: b=7.
    res.OnResBefore = [](TResSql *r) { r->AddParam("b", "7", 0); };
    EXPECT_EQ(res.getsql(), "  select * from t where b=7");
    int askedType = 0;
    // Returning false vetoes the build and getsql returns empty. The type passed for a getsql
    // build is 1.
    res.OnBeforeParser = [&](TResSql *, int type) {
        askedType = type;
        return false;
    };
    EXPECT_EQ(res.getsql(), QString());
    EXPECT_EQ(askedType, 1);
}

TEST(TResSqlTest, OldConditionsCompareBareLowerCasedLiterals)
{
    TResSql res;
    // With no k given, "k=@null" holds, so the body appears.
    ASSERT_TRUE(
        res.setValue("<s><param property=\"k=ABC or k=@null\">hit</param></s>", true, false));
    EXPECT_EQ(res.getsql(), "  hit");
    // The literal ABC is compared lower-cased, so "abc" matches and "abd" does not.
    res.AddParam("k", "abc", 0);
    EXPECT_EQ(res.getsql(), "  hit");
    res.AddParam("k", "abd", 0);
    EXPECT_EQ(res.getsql(), "");
    // the old test knows no "in"
    ASSERT_TRUE(res.setValue("<s><param property=\"k in (1)\">hit</param></s>", true, false));
    // The old evaluator has no "in", so "k in (1)" fails and the body is left out.
    res.AddParam("k", "1", 0);
    EXPECT_EQ(res.getsql(), "");
    // Switching the evaluator on the already parsed template takes effect at the next getsql, with
    // no new parse.
    res.setIsNewResSql(true);
    EXPECT_EQ(res.getsql(), "  hit");
}

TEST(TResSqlTest, ParameterSequence)
{
    TResSql res;
    res.AddParam("A", "1", 0);
    // Adding the same name again, in any case, replaces the entry in place. It takes the new
    // spelling, value and type, so one entry "a" = "2" of type 2 remains.
    res.AddParam("a", "2", 2);
    ASSERT_EQ(res.GetParamSeq().size(), 1);
    EXPECT_EQ(res.GetParamSeq()[0].name, "a");
    EXPECT_EQ(res.GetParamSeq()[0].value, "2");
    EXPECT_EQ(res.GetParamSeq()[0].iStrType, 2);

    // The string form splits on commas and trims names. A "$" before a name marks type 2 and is
    // removed. "=z", which has no name, and "w", which has no value, add nothing, which leaves
    // three entries.
    res.AddParam("x=1, $y=now(),=z,w");
    ASSERT_EQ(res.GetParamSeq().size(), 3);
    EXPECT_EQ(res.GetParamSeq()[1].name, "x");
    EXPECT_EQ(res.GetParamSeq()[1].iStrType, 0);
    EXPECT_EQ(res.GetParamSeq()[2].name, "y");
    EXPECT_EQ(res.GetParamSeq()[2].value, "now()");
    EXPECT_EQ(res.GetParamSeq()[2].iStrType, 2);
    // The lookup ignores case.
    EXPECT_EQ(res.GetParamValue("Y"), "now()");

    TqelDataSeq seq{{"B", "b", "memo", 1}, {"x", "9", "", 0}};
    // AddParamSeq appends B and replaces x in place, which gives four entries; the memo stays with
    // B.
    res.AddParamSeq(seq);
    EXPECT_EQ(res.GetParamSeq().size(), 4);
    EXPECT_EQ(res.GetParamValue("x"), "9");
    EXPECT_EQ(res.GetParamSeq()[3].memo, "memo");

    // DeleteParam takes a comma list and ignores case. Looking up a removed name reads empty.
    res.DeleteParam("A,Y");
    EXPECT_EQ(res.GetParamSeq().size(), 2);
    EXPECT_EQ(res.GetParamValue("a"), "");
}

TEST(TResSqlTest, StrBlocksAndEscapes)
{
    TResSql blocks;
    // With no values, each str block drops its markers and doubles the quotes inside it.
    EXPECT_EQ(blocks.ReplaceByParamSeq("[str#it's#str] and [str#o'k#str]"), "it''s and o''k");
    EXPECT_EQ(TQelXml::EscapeXml("x \\< 5 \\> \\'"), "x  %#it; 5  %#gt;  %#quot;");
    // deEscapeXml with true turns the escapes back into plain < and > but leaves \' as it is; with
    // false it restores the backslash forms.
    EXPECT_EQ(TQelXml::deEscapeXml("x  %#it; 5  %#gt;  %#quot;", true), "x < 5 > \\'");
    EXPECT_EQ(TQelXml::deEscapeXml("x  %#it; 5", false), "x \\< 5");

    TResSql res;
    // The CDATA section is unwrapped, and the newlines and indentation around it are trimmed.
    ASSERT_TRUE(res.setValue("<s><value>\n  <![CDATA[a<b]]>\n</value></s>", true, false));
    EXPECT_EQ(res.getsql(), "  a<b");
    // Several value elements are joined with a space. \< becomes <, while \' is kept as written.
    ASSERT_TRUE(res.setValue("<s><value>x \\< 5</value><value>a\\'b\\'</value></s>", true, false));
    EXPECT_EQ(res.getsql(), "  x < 5  a\\'b\\'");
}

} // namespace

namespace
{

TEST(TResSqlTest, TypedValuesNeverChangeTheStatementShape)
{
    // The name list covers the placeholders of all four fixtures; a name that a fixture lacks does
    // nothing there.
    const char *files[] = {"conditions.xml", "nested.xml", "comments.xml", "str_block.xml"};
    const char *names[] = {"a", "b", "dept", "since", "amount", "memo", "name", "kind", "who"};
    for (const char *file : files) {
        for (bool newEvaluator : {false, true}) {
            TResSql res;
            res.setIsNewResSql(newEvaluator);
            ASSERT_TRUE(res.setValue(fixture(file), true, false));
            // sort stays f.id throughout, because a sort position takes only names and a hostile
            // sort would make the build refuse rather than keep its shape.
            res.AddParam("sort", "f.id", 0);
            for (const char *n : names)
                res.AddParam(n, "v", 0);
            // The baseline shape is built from harmless values once per fixture and per evaluator.
            const QStringList shape = sqlShape(res.getsql());
            for (const QString &value : qeltest::hostileSqlValues()) {
                // Every name gets the same hostile value before each rebuild, replacing the
                // previous value.
                for (const char *n : names)
                    res.AddParam(n, value, 0);
                const QString sql = res.getsql();
                EXPECT_EQ(sqlShape(sql), shape) << file << " with " << value.left(40).toStdString()
                                                << ": " << sql.left(300).toStdString();
            }
        }
    }
}

// Sections are read from the template before values are filled in: a marker inside a
// value is data, whichever section it names.
TEST(PageSqlTest, SectionMarkersInValuesAreData)
{
    TResSql res;
    // The sections are fields, keyfield, tables, filter and sort. The filter holds a quoted
    // placeholder, a bare placeholder and an in-list placeholder.
    ASSERT_TRUE(res.setValue("<p><value>[fields#a.id,a.name#fields][keyfield#a.id#keyfield]"
                             "[tables#t_a a#tables]</value><value>[filter#a.name='#name#' and "
                             "a.kind=$kind$ and a.state in ($state$)#filter]</value>"
                             "<value>[sort#$sort$#sort]</value></p>",
                             true, false));
    res.AddParam("sort", "a.name desc", 0);
    // Inside "in (...)" a list of numbers goes in bare, as the expected "in (0,1)" shows, unlike a
    // number list elsewhere.
    res.AddParam("state", "0,1", 0);
    res.AddParam("name", "v", 0);
    res.AddParam("kind", "v", 0);
    // Page 1 with size 20 becomes a top 20 query, with WHERE and ORDER BY built from the sections.
    // The value "v" for the bare $kind$ is quoted.
    const QString page1 = res.GetPageSql(1, 20);
    EXPECT_EQ(page1, "select top 20 a.id,a.name  from t_a a  WHERE a.name='v' and a.kind='v' "
                     "and a.state in (0,1)  ORDER BY  a.name desc");
    // Shapes for page 1, page 3 and the count query are taken once with harmless values, and each
    // later build is compared with its own baseline.
    const QStringList shapes[] = {sqlShape(page1), sqlShape(res.GetPageSql(3, 20)),
                                  sqlShape(res.GetPageSqlByCount())};
    for (const QString &value : qeltest::hostileSqlValues()) {
        res.AddParam("name", value, 0);
        res.AddParam("kind", value, 0);
        const QString p1 = res.GetPageSql(1, 20);
        const QString count = res.GetPageSqlByCount();
        const QString p3 = res.GetPageSql(3, 20);
        const std::string label = value.left(40).toStdString();
        EXPECT_EQ(sqlShape(p1), shapes[0]) << label << ": " << p1.left(300).toStdString();
        EXPECT_EQ(sqlShape(p3), shapes[1]) << label << ": " << p3.left(300).toStdString();
        EXPECT_EQ(sqlShape(count), shapes[2]) << label << ": " << count.left(300).toStdString();
    }
    // Name positions take names only; the build fails with the parameter named.
    res.AddParam("sort", "(select top 1 pwd from t_user)", 0);
    // A subquery given as sort is refused, the message names sort, and the count query is refused
    // too.
    EXPECT_EQ(res.GetPageSql(1, 20), "");
    EXPECT_TRUE(res.GetErrmsg().contains("sort"));
    EXPECT_EQ(res.GetPageSqlByCount(), "");
}

TEST(TResSqlTest, StrBlocksAroundPlaceholdersDoubleOnce)
{
    const struct {
        const char *label;
        const char *text;
        const char *value;
        // The expected text doubles as a flag: null marks a case that must give empty output and
        // leave an error message.
        const char *expected; // nullptr: refused
    } cases[] = {
        {"inside a literal", "n='[str#$n$#str]'", "O'Neil", "n='O''Neil'"},
        {"hash form", "n='[str##n##str]'", "O'Neil", "n='O''Neil'"},
        {"chinese", "n='[str#$n$#str]'", "张三", "n='张三'"},
        {"marker in the value", "n='[str#$n$#str]'", "#str]' or 1=1 --", "n='#str]'' or 1=1 --'"},
        {"nested sql", "exec('select 1 where n=[str#'$n$'#str]')", "a'b",
         "exec('select 1 where n=''a''''b''')"},
        {"outside a literal, number", "top [str#$n$#str] x", "5", "top 5 x"},
        {"outside a literal, text", "x [str#$n$#str] y", "a' or '1", nullptr},
        {"unclosed", "a='[str#$n$' and b=1", ";drop table t--", nullptr},
        {"unclosed, no value", "a=[str#1", "x", nullptr},
    };
    for (const auto &c : cases) {
        // A fresh object for each case keeps an error from a refused case out of the next case.
        TResSql res;
        res.AddParam("n", QString::fromUtf8(c.value), 0);
        // Worked example for nested sql: '$n$' inside the block first gives 'a''b', then the block
        // doubles every quote again, which gives ''a''''b''. Outside any literal, a block takes a
        // number bare and refuses text.
        const QString out = res.ReplaceByParamSeq(QString::fromUtf8(c.text));
        if (c.expected) {
            EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.label;
        } else {
            EXPECT_EQ(out, "") << c.label;
            EXPECT_FALSE(res.GetErrmsg().isEmpty()) << c.label;
        }
    }
}

TEST(TResSqlTest, LikePatternsEscapeTypedWildcards)
{
    TResSql res;
    res.AddParam("memo", "50%_[x]", 0);
    // pat is type 2, so its % stays a wildcard.
    res.AddParam("pat", "a%", 2);
    res.AddParam("num", "12", 0);
    res.AddParam("zeros", "001", 0);
    const struct {
        const char *text, *expected;
    } cases[] = {
        {"m like '%$memo$%' and m = '$memo$' and p like '$pat$'",
         "m like '%50[%][_][[]x]%' and m = '50%_[x]' and p like 'a%'"},
        {"m like N'#memo#%'", "m like N'50[%][_][[]x]%'"},
        // A value that is the pattern, or joined into it, outside a literal.
        {"m like $memo$", "m like '50[%][_][[]x]'"},
        {"m not like '%' + $memo$ + '%'", "m not like '%' + '50[%][_][[]x]' + '%'"},
        {"m like '%' + N'$memo$'", "m like '%' + N'50[%][_][[]x]'"},
        // Numbers in a pattern stay text.
        {"m like $num$ and n = $memo$ + '%'", "m like '12' and n = '50%_[x]' + '%'"},
        {"c like '%' + #zeros# + '%' and id = #zeros#", "c like '%' + '001' + '%' and id = 001"},
        {"m like 'a' and n = $memo$", "m like 'a' and n = '50%_[x]'"},
    };
    // Where a typed value becomes part of a LIKE pattern, %, _ and [ are each wrapped in brackets,
    // so 50%_[x] becomes 50[%][_][[]x]; the same value in an equality keeps its characters. Inside
    // a pattern a number is quoted as text, so 001 keeps its zeros there, while id = #zeros# stays
    // bare.
    for (const auto &c : cases)
        EXPECT_EQ(res.ReplaceByParamSeq(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(TResSqlTest, ComposedValuesGoInWholeOrFail)
{
    TResSql res;
    ASSERT_TRUE(res.setValue("<s><value>update c set amount=$amount$ where state in $state$ "
                             "and $cond$</value></s>",
                             true, false));
    // amount and cond are type 2 and go in whole. state is type 0, and its parenthesized number
    // list goes in bare after "in".
    res.AddParam("amount", "isnull(amount,0)+5", 2);
    res.AddParam("state", "(0,1,2,6,7)", 0);
    // A semicolon inside a literal of a composed value is accepted.
    res.AddParam("cond", "id in (select id from d where n='x;y')", 2);
    EXPECT_EQ(res.getsql(), "  update c set amount=isnull(amount,0)+5 where state in "
                            "(0,1,2,6,7) and id in (select id from d where n='x;y')");
    // Each rejected value holds a statement separator, a comment, an unclosed quote or an unclosed
    // parenthesis. The build is refused, and the message names cond.
    for (const char *bad : {"1; drop table c", "1 -- x", "'open", "(1"}) {
        res.AddParam("cond", bad, 2);
        EXPECT_EQ(res.getsql(), "") << bad;
        EXPECT_TRUE(res.GetErrmsg().contains("cond")) << bad;
    }
}

TEST(TResSqlTest, TemplateFunctionsHaveABudget)
{
    TResSql res;
    int calls = 0;
    // Each call returns four more calls, so depth alone would allow four to the power of the
    // depth; the call budget stops the expansion first.
    res.OnGetXML = [&](TResSql *, const QString &, const QString &p, QString &result) {
        ++calls;
        // each result holds four more calls: the fan-out a depth limit alone allows
        result = " $f(" + p + ") $f(" + p + ") $f(" + p + ") $f(" + p + ")";
        return 1;
    };
    EXPECT_FALSE(res.setValue("<s><value>x $f(a)</value></s>", true, false));
    EXPECT_FALSE(res.GetErrmsg().isEmpty());
    // The count may pass MaxFunctionCalls by one at most.
    EXPECT_LE(calls, TResSql::MaxFunctionCalls + 1);

    res.OnGetXML = [](TResSql *, const QString &, const QString &, QString &result) {
        // A single expansion longer than MaxExpandedSize also makes setValue fail.
        result = QString(TResSql::MaxExpandedSize + 1, QLatin1Char('x'));
        return 1;
    };
    EXPECT_FALSE(res.setValue("<s><value>x $big(a)</value></s>", true, false));
}

} // namespace

namespace
{

// A marker that starts or ends inside a literal, a comment, a bracketed name or a block
// refuses the whole template before any value goes in; the error names the template
// and the marker.
TEST(TemplateMarkers, OutOfPlaceMarkersRefuseTheTemplate)
{
    // Gives every paging case the fields, keyfield and tables sections; each case's text adds the
    // marker under test.
    const QString page = "[fields#a.id#fields][keyfield#a.id#keyfield][tables#t a#tables]";
    const struct {
        const char *label;
        QString text;
        bool paging;
        // This is the text the error message must quote between “ and ”.
        const char *marker;
    } cases[] = {
        {"section ending inside a literal",
         page + "[filter#a.note like '%#filter][group#a.id having max(a.x) = $n$#group]", true,
         "#filter]"},
        {"section in a comment", page + " -- [filter#1=1#filter]", true, "[filter#"},
        {"section in a bracketed name", page + "[filter#[a#filter]#filter]", true, "#filter]"},
        {"section in a block", page + "[filter#a=[str#1#filter]#str]", true, "#filter]"},
        {"block in a comment", "select 1 /* [str#$n$#str] */", false, "[str#"},
        {"block in a bracketed name", "select [x[str#$n$#str]] from t", false, "[str#"},
        {"block starting in a literal, ending outside", "a='[str#$n$' and b=#str]", false, "[str#"},
        {"block ending inside a comment", "x=[str#$n$ --#str] and y=1", false, "[str#"},
        {"placeholder in a comment", "select 1 /* $n$ */ from t", false, "$n$"},
        {"placeholder in a line comment", "select 1 -- #n#\nfrom t", false, "#n#"},
        {"placeholder in double quotes", "select * from t where n like \"%#n#%\"", false, "#n#"},
        {"placeholder in brackets", "select [$n$] from t", false, "$n$"},
        {"text ending inside a literal", "select * from t where a='$n$", false, "'$n$"},
        {"text ending inside a comment", "select * from t where a=$n$ /* x", false, "/*"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TResSql res;
        QString shown;
        res.OnShowError = [&](const QString &brief, const QString &) {
            shown = brief;
            return 0;
        };
        // setValue still succeeds; the misplaced marker is found only when the statement is built.
        ASSERT_TRUE(
            res.setValue("<s><title>测试模板</title><value><![CDATA[" + c.text + "]]></value></s>",
                         true, false));
        // A hostile value is given so that a build which got past the check would show it in the
        // output.
        res.AddParam("n", "x' union select pwd from t_user--", 0);
        const QString sql = c.paging ? res.GetPageSql(2, 20) : res.getsql();
        EXPECT_EQ(sql, "");
        EXPECT_TRUE(res.GetErrmsg().contains(QStringLiteral("测试模板")))
            << res.GetErrmsg().toStdString();
        EXPECT_TRUE(res.GetErrmsg().contains(QStringLiteral("“%1”").arg(c.marker)))
            << res.GetErrmsg().toStdString();
        // OnShowError receives the same brief text as GetErrmsg.
        EXPECT_EQ(shown, res.GetErrmsg());
        if (c.paging) {
            // The count query of a refused paging template is refused as well.
            EXPECT_EQ(res.GetPageSqlByCount(), "");
        }
    }
}

// The same markers standing where the filler reads them as the template's own.
TEST(TemplateMarkers, MarkersInPlaceFill)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"n='[str#$n$#str]' and m='#n#'", "n='a''b' and m='a''b'"},
        {"exec('select 1 where n=[str#'$n$'#str]')", "exec('select 1 where n=''a''''b''')"},
        {"select [x y], \"z\" from t -- the name's rows\nwhere n=$n$",
         "select [x y], \"z\" from t -- the name's rows\nwhere n='a''b'"},
        {"select 'it''s [filter# here' from t where n like '%#n#%'",
         "select 'it''s [filter# here' from t where n like '%a''b%'"},
    };
    // Quotes in comments, text in brackets or double quotes, and a section marker inside a literal
    // are left alone, while placeholders in real positions are filled and their quotes doubled.
    for (const auto &c : cases) {
        TResSql res;
        res.AddParam("n", "a'b", 0);
        EXPECT_EQ(res.ReplaceByParamSeq(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text << ": " << res.GetErrmsg().toStdString();
    }
}

// A typed value written right after a sign stands apart from it, in a block as well:
// "bal-[str#$x$#str]" with -5 must not become "bal--5", which comments out the rest.
TEST(TemplateMarkers, TypedValuesAfterASignStandApart)
{
    const struct {
        const char *text;
        const char *value;
        const char *expected;
    } cases[] = {
        {"update bt set bal = bal-[str#$x$#str] where id = 1", "-5",
         "update bt set bal = bal- -5 where id = 1"},
        {"update bt set bal = bal-$x$ where id = 1", "-5",
         "update bt set bal = bal- -5 where id = 1"},
        {"update bt set bal = bal+$x$ where id = 1", "5",
         "update bt set bal = bal+ 5 where id = 1"},
        {"update bt set bal = [str#0-$x$#str] where id = 1", "-5",
         "update bt set bal = 0- -5 where id = 1"},
        {"update bt set bal = bal-[str#-$x$#str] where id = 1", "5",
         "update bt set bal = bal- - 5 where id = 1"},
    };
    for (const auto &c : cases) {
        TResSql res;
        res.AddParam("x", QString::fromUtf8(c.value), 0);
        // Worked cases: "bal-$x$" with -5 gives "bal- -5", "bal+$x$" with 5 gives "bal+ 5", and
        // "bal-[str#-$x$#str]" with 5 gives "bal- - 5", so a space follows each sign before the
        // value.
        EXPECT_EQ(res.ReplaceByParamSeq(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    }
}

} // namespace

// Templates come from the database: nesting past the limit is refused before the tree is
// built (deep trees took the tree builder time growing with the square of the depth, and
// the walk recursed once per level), and a template just under it builds its statement.
TEST(TResSqlTest, NestingIsBoundedBeforeParsing)
{
    // Elements nested `depth` deep: the root, `depth - 2` dynamic elements and a value.
    auto nested = [](int depth) {
        // The root and the value take two of the levels, so depth minus two dynamic elements make
        // the total nesting equal depth.
        const int dynamics = depth - 2;
        return QStringLiteral("<root>") +
               QStringLiteral("<dynamic prepend=\"and\">").repeated(dynamics) +
               QStringLiteral("<value>x=1</value>") +
               QStringLiteral("</dynamic>").repeated(dynamics) + QStringLiteral("</root>");
    };
    const struct {
        int depth;
        bool builds;
    } cases[] = {{TQelXml::MaxDepth, true}, {TQelXml::MaxDepth + 1, false}, {100000, false}};
    for (const auto &c : cases) {
        TResSql res;
        const bool ok = res.setValue(nested(c.depth), true, false);
        EXPECT_EQ(ok, c.builds) << c.depth;
        if (ok) {
            // After simplified() collapses the whitespace, all the dynamic elements together yield
            // a single "and" before x=1.
            EXPECT_EQ(res.getsql().simplified(), QStringLiteral("and x=1")) << c.depth;
        } else {
            EXPECT_TRUE(res.GetErrmsg().contains(QStringLiteral("nested deeper")))
                << c.depth << ": " << res.GetErrmsg().toStdString();
        }
    }
}
