// The step-report definitions as plain objects: definition rows, delimited lists, parameter
// texts, sub-template expansion and the layout statements.

#include "modules/startup/reports/step_definitions.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

using StepColumns = QHash<QString, QString>;

// Adapts a column hash to the row reader; a missing column reads as an empty string, which is how
// blank cells are modelled below.
TStepRow stepRowOf(const StepColumns &c)
{
    return [c](const QString &name) { return c.value(name); };
}

TRowValue stepValuesOf(const StepColumns &c)
{
    return [c](const QString &name) { return c.value(name); };
}

// Only 80010 to 80050 have a scene and a privilege; any other code, 80060 and 0 among them, gives
// an empty scene and 0.
TEST(StepDefinitions, CodesMapToScenesAndPrivileges)
{
    const struct {
        int code;
        const char *scene;
        qint64 privilege;
    } cases[] = {
        {80010, "StepReport_80010_Condition", 8039001}, {80020, "StepReport_80020_Condition", 8039002},
        {80030, "StepReport_80030_Condition", 8039003}, {80040, "StepReport_80040_Condition", 8039004},
        {80050, "StepReport_80050_Condition", 8039005}, {80060, "", 0},
        {0, "", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StepReportConditionScene(c.code), QString::fromLatin1(c.scene)) << c.code;
        EXPECT_EQ(StepReportPrivilegeOf(c.code), c.privilege) << c.code;
    }
}

TEST(StepDefinitions, MainDataRowsMakeOneLinkPerMidAndOneTabPerBtid)
{
    TStepObjList<TStepMain> mains;
    TStepObjList<TBottomTag> tags;
    const StepColumns first{{"MID", "11"},        {"MCode", "80030"},     {"MRow", "0"},
                            {"MDictFName", "dn"}, {"MTraParams", "d="},   {"BTID", "21"},
                            {"BTTagName", "甲"},  {"BTTagNature", "1"},   {"BTType", "3"},
                            {"BTApp01", "a,b|c"}, {"BTIsSum1", "x"},      {"BTOrderNo", "9"}};
    // Same MID with a new BTID and a changed dictionary name: the main entry must keep the first
    // row's data while the tag is still added.
    StepColumns second = first;
    second["BTID"] = "22";
    second["MDictFName"] = "changed";
    second["BTTagName"] = "乙";
    // An empty MID adds neither a main entry nor its tag 23.
    StepColumns noMid = first;
    noMid["MID"] = "";
    noMid["BTID"] = "23";
    // A MID that is no number still makes a main entry, keyed by its text, with ID 0; its empty
    // BTID adds no tag.
    StepColumns badId = first;
    badId["MID"] = "x9";
    badId["BTID"] = "";
    // The repeated first row adds nothing, since both its MID and its BTID are already known.
    for (const StepColumns &row : {first, second, first, noMid, badId})
        AddMainDataRow(stepRowOf(row), mains, tags);

    ASSERT_EQ(mains.Count(), 2);
    EXPECT_EQ(mains.KeyAt(0), "11");
    EXPECT_EQ(mains.At(0)->ID, 11);
    EXPECT_EQ(mains.At(0)->Code, 80030);
    EXPECT_EQ(mains.At(0)->DictFName, "dn"); // a later row with a known MID changes nothing
    EXPECT_EQ(mains.At(1)->ID, 0);           // "x9" is no number
    ASSERT_EQ(tags.Count(), 2);
    EXPECT_EQ(tags.At(0)->TagName, "甲");
    EXPECT_EQ(tags.At(0)->MainID, 11);
    EXPECT_EQ(tags.At(0)->Code, 80030);
    EXPECT_EQ(tags.At(0)->iType, 3);
    EXPECT_EQ(tags.At(0)->TagNature, 1);
    EXPECT_EQ(tags.At(0)->IsSum1, 0); // not a number
    EXPECT_EQ(tags.At(1)->ID, 22);
    EXPECT_EQ(tags.Find("23"), nullptr);

    // Bottom fields take BottomTagID and Code from the tag passed in, not from the row; a repeated
    // BFID and an empty one are skipped, leaving one field.
    TStepObjList<TBottomField> fields;
    const StepColumns f{{"BFID", "31"}, {"BFDictFName", "docname"}, {"BFLinkCode", "80040"},
                        {"BFTraParams", "docid="}};
    AddBottomDataRow(stepRowOf(f), *tags.At(0), fields);
    AddBottomDataRow(stepRowOf(f), *tags.At(0), fields);
    AddBottomDataRow(stepRowOf({{"BFID", ""}}), *tags.At(0), fields);
    ASSERT_EQ(fields.Count(), 1);
    EXPECT_EQ(fields.At(0)->BottomTagID, 21);
    EXPECT_EQ(fields.At(0)->Code, 80030);
    EXPECT_EQ(fields.At(0)->LinkCode, 80040);
}

// The cases show the reader's rules: empty fields are kept, a trailing one included; blanks split
// items and are trimmed; quotes keep delimiters and blanks inside; a doubled quote gives one
// quote.
TEST(StepDefinitions, DelimitedListsKeepTheReaderRules)
{
    const struct {
        const char *text;
        char delimiter;
        QStringList items;
    } cases[] = {
        {"a,b", ',', {"a", "b"}},
        {"a,,b,", ',', {"a", "", "b", ""}},
        {"SelfVal=A B", ',', {"SelfVal=A", "B"}},
        {"  x , y ", ',', {"x", "y"}},
        {"\"a,b c\",d", ',', {"a,b c", "d"}},
        {"\"say \"\"hi\"\"\",e", ',', {"say \"hi\"", "e"}},
        {"a,b|c,d", '|', {"a,b", "c,d"}},
        {"", ',', {}},
    };
    for (const auto &c : cases) {
        QStringList out;
        ASSERT_TRUE(ReadDelimited(QString::fromUtf8(c.text), QLatin1Char(c.delimiter), out));
        EXPECT_EQ(out, c.items) << c.text;
    }
    // SplitExact splits on '|' only and keeps blanks; an empty middle part stays, a trailing empty
    // part is dropped, and empty text gives no parts.
    const struct {
        const char *text;
        QStringList parts;
    } exact[] = {
        {"a b|c", {"a b", "c"}}, {"a||b|", {"a", "", "b"}}, {" a | b ", {" a ", " b "}}, {"", {}},
    };
    for (const auto &c : exact)
        EXPECT_EQ(SplitExact(QString::fromUtf8(c.text)), c.parts) << c.text;
}

// Groups are split by '|' and their items by ','; an index out of range or negative yields an
// empty list, which replaces the stale content instead of keeping it.
TEST(StepDefinitions, StrResolveGroupsByAngle)
{
    const struct {
        const char *text;
        int count;
        int index;
        QStringList group;
    } cases[] = {
        {"a,b|c,d", 2, 1, {"c", "d"}},
        {"a,b|c,d", 2, 0, {"a", "b"}},
        {"x,y", 1, 1, {}},
        {"x,y", 1, -1, {}},
        {"x|", 2, 1, {}},
        {"  ", 0, 0, {}},
    };
    for (const auto &c : cases) {
        TStrResolve r;
        ASSERT_TRUE(r.Init(QString::fromUtf8(c.text)));
        EXPECT_EQ(r.GetSlCount(), c.count) << c.text;
        QStringList sl{"stale"};
        r.GetSLByIndex(c.index, sl);
        EXPECT_EQ(sl, c.group) << c.text << " " << c.index;
    }
}

TEST(StepDefinitions, TransferParametersFromTheClickedRow)
{
    // Columns of the clicked row; a has an empty value, so a template item naming it is dropped
    // just like one naming a missing column.
    const StepColumns row{{"deptid", "15"}, {"a", ""}, {"b", "7"}, {"name", "A B"},
                          {"q", "say \"x\", ok"}};
    const struct {
        const char *templ;
        const char *selfVal;
        const char *text;
    } cases[] = {
        {"deptid=,type=2", "330", "deptid=15,type=2,SelfVal=330"},
        {"a=,b=", "1", "b=7,SelfVal=1"},
        {"", "9", "SelfVal=9"},
        {"missing=", "9", "SelfVal=9"},
        {"plain,x=1", "9", "plain,x=1,SelfVal=9"},
        // Values with blanks, commas or quotes travel quoted and come back as one item.
        {"name=", "A B", "\"name=A B\",\"SelfVal=A B\""},
        {"q=", "1", "\"q=say \"\"x\"\", ok\",SelfVal=1"},
    };
    // A NUL would end the text for its reader: it is left out.
    EXPECT_EQ(AppendSelfVal(QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b c")),
              "\"SelfVal=ab c\"");
    // Each case fills the template from the row, appends SelfVal last and checks that splitting
    // gives SelfVal back as the final item. For example, "deptid=,type=2" with 330 fills deptid
    // with 15, keeps type=2 as written and ends in SelfVal=330.
    for (const auto &c : cases) {
        const QString text = AppendSelfVal(
            BuildTransferParams(QString::fromUtf8(c.templ), stepValuesOf(row)),
            QString::fromUtf8(c.selfVal));
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.templ;
        QStringList items;
        SplitParamText(text, items);
        EXPECT_EQ(items.last(), QStringLiteral("SelfVal=") + QString::fromUtf8(c.selfVal));
    }
    // Items without '=' are skipped, so "noname" adds nothing; the quoted item comes back unquoted
    // as "A B" and marked qelStrQuoted.
    TResSql res;
    AddParamText(res, QStringLiteral("deptid=15,\"SelfVal=A B\",noname"));
    ASSERT_EQ(res.GetParamSeq().size(), 2);
    EXPECT_EQ(res.GetParamSeq()[0].name, "deptid");
    EXPECT_EQ(res.GetParamSeq()[1].value, "A B");
    EXPECT_EQ(res.GetParamSeq()[1].iStrType, qelStrQuoted);
}

// Names match regardless of case, order does not matter, and two empty texts count as the same.
TEST(StepDefinitions, SameParamTextComparesItemSets)
{
    const struct {
        const char *a;
        const char *b;
        bool same;
    } cases[] = {
        {"deptid=15,SelfVal=330", "SelfVal=330,DEPTID=15", true},
        {"deptid=15", "deptid=150", false},
        {"", "", true},
        {"a=1,b=2", "a=1,c=2", false},
        // Items of the first are looked up in the second: a repeated item finds its one.
        {"a=1,b=2", "a=1,a=1", false},
        {"a=1,a=1", "a=1,b=2", true},
        // The reader ends items at blanks, so a blank and a comma read alike.
        {"a=1 b", "a=1,b", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SameParamText(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same)
            << c.a << " / " << c.b;
}

// A marker preceded by a blank is replaced, blank included, by CRLF, the looked-up text and CRLF,
// and its closing parenthesis is consumed: "in ( $getsubxml(DeptScope))" gives "in (", CRLF, the
// text, CRLF, ")".
TEST(StepDefinitions, SubXmlMarkersExpand)
{
    const QHash<QString, QString> store{{"DeptScope", "select id from t"}, {"X", "x\\<1"}};
    const TSubXmlLookup lookup = [&](const QString &id) { return store.value(id); };
    const struct {
        const char *sql;
        const char *result;
    } cases[] = {
        {"select * from v where dept in ( $getsubxml(DeptScope)) and x \\> 0",
         "select * from v where dept in (\r\nselect id from t\r\n) and x > 0"},
        {"x$getsubxml(a) \\< 1", "x$getsubxml(a) \\< 1"},
        {"a $getsubxml(DeptScope)z", "a\r\nselect id from t\r\nz"},
        {"a $getsubxml(DeptScope \\<", "a $getsubxml(DeptScope \\<"},
        {"a $getsubxml(X) b $getsubxml(Y", "a\r\nx<1\r\n b $getsubxml(Y"},
        {"a $getsubxml(missing) \\'q\\'", "a\r\n\r\n 'q'"},
        {"a $getsubxml()) b", "a\r\n\r\n b"},
        {"", ""},
    };
    // As the expected texts show, backslash escapes are undone only where a marker was expanded; a
    // marker without a blank before it or without a closing parenthesis stays as given, and a
    // missing id or an empty name expands to nothing.
    for (const auto &c : cases) {
        QString out;
        ASSERT_TRUE(ResolveSubXml(QString::fromUtf8(c.sql), lookup, out)) << c.sql;
        EXPECT_EQ(out, QString::fromUtf8(c.result)) << c.sql;
    }
}

// Each lookup returns half the cap plus 10 characters, so two expansions exceed MaxExpandedSize by
// at least 20: the call fails and clears out, while one expansion fits.
TEST(StepDefinitions, ExpansionPastTheCapFails)
{
    const QString big(TResSql::MaxExpandedSize / 2 + 10, QLatin1Char('x'));
    const TSubXmlLookup lookup = [&](const QString &) { return big; };
    QString out = QStringLiteral("stale");
    EXPECT_FALSE(ResolveSubXml(QStringLiteral("a $getsubxml(A) $getsubxml(B)"), lookup, out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(ResolveSubXml(QStringLiteral("a $getsubxml(A)"), lookup, out));
    QStringList items;
    // The delimited reader refuses input one character longer than the same cap.
    EXPECT_FALSE(ReadDelimited(QString(TResSql::MaxExpandedSize + 1, QLatin1Char('a')),
                               QLatin1Char(','), items));
}

// User ids must be plain digits, with surrounding blanks trimmed as " 3 " shows; an expression,
// empty text, a semicolon or an exponent makes each builder below return nothing.
TEST(StepDefinitions, LayoutStatementsTakeOnlyNumbers)
{
    EXPECT_EQ(MainLayoutQuery(80030, QStringLiteral("3")),
              QStringLiteral("select SGHeight from T_StepRep_MainControl where Code=80030 and "
                             "UserID=3"));
    // The bottom layout is stored as a delete of the user's row followed by an insert, with the
    // given columns in list order.
    const auto stmts = BottomLayoutStatements(80030, 8030012, QStringLiteral(" 3 "),
                                              {{"SearchShow", 1}, {"ChartType", 0}});
    ASSERT_TRUE(stmts);
    EXPECT_EQ(stmts->value(0), "delete from T_StepRep_BottomControl where Code=80030 and "
                               "BottomTagID=8030012 and UserID=3");
    EXPECT_EQ(stmts->value(1), "insert into T_StepRep_BottomControl(Code, BottomTagID, UserID, "
                               "SearchShow, ChartType) values(80030, 8030012, 3, 1, 0)");
    for (const char *user : {"3 or 1=1", "", "3;drop table x", "1e3"}) {
        EXPECT_FALSE(MainLayoutQuery(80030, QString::fromLatin1(user))) << user;
        EXPECT_FALSE(MainLayoutStatements(80030, QString::fromLatin1(user), 200)) << user;
        EXPECT_FALSE(BottomLayoutQuery(80030, 1, QString::fromLatin1(user), {"SearchShow"}));
    }
}

} // namespace
