#include "core/sql/page_sql.h"
#include "core/sql/res_sql.h"
#include "core/sql/sql_values.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

TEST(StatementTest, InsertAndUpdateFromParameters)
{
    TResSql res;
    res.setTable("t_a", "id=1", true);
    res.AddParam("name", "O'Neil", 0);
    res.AddParam("age", "", 2);
    res.AddParam("dt", "getdate()", 2);
    EXPECT_EQ(res.getInsert(false), "insert into t_a(name,dt)\r\nvalues('O''Neil',getdate())");
    // an empty bare value is NULL, not a hole in the value list
    EXPECT_EQ(res.getInsert(true),
              "insert into t_a(name,age,dt)\r\nvalues('O''Neil',NULL,getdate())");
    EXPECT_EQ(res.getUpdate(false),
              "update t_a set name='O''Neil',age=NULL,dt=getdate() where id=1");
    EXPECT_EQ(res.getUpdate(true), "name='O''Neil',age=NULL,dt=getdate()");
}

struct LiteralCase {
    const char *value;
    int type;
    const char *plain;
    const char *oracle;
};

TEST(StatementTest, LiteralsByStrType)
{
    const LiteralCase cases[] = {
        {"a'b", 0, "'a''b'", "'a''b'"},
        {"a'b", 1, "'a''b'", "'a''b'"}, // doubled too: the literal must stay closed
        {"", 0, "''", "''"},
        {"12.5", 2, "12.5", "12.5"},
        {"-3", 2, "-3", "-3"},
        {"NewId()", 2, "NewId()", "NewId()"},
        {"null", 2, "null", "null"},
        {" ", 2, "NULL", "NULL"},
        {"getdate()-1", 2, "getdate()-1", "getdate()-1"},
        {"amount-12.50", 2, "amount-12.50", "amount-12.50"},
        {"1;delete from t", 2, "", ""}, // refused, never quoted
        {"2026-01-02 03:04:05", 3, "'2026-01-02 03:04:05'",
         "to_date('2026-01-02 03:04:05','yyyy-mm-dd hh24:mi:ss')"},
        {"x') from dual --", 3, "'x'') from dual --'",
         "to_date('x'') from dual --','yyyy-mm-dd hh24:mi:ss')"},
    };
    for (const LiteralCase &c : cases) {
        const TqelData d{"f", QString::fromUtf8(c.value), QString(), c.type};
        bool ok = false;
        EXPECT_EQ(TResSql::SqlLiteral(d, false, &ok), QString::fromUtf8(c.plain)) << c.value;
        EXPECT_EQ(ok, *c.plain != 0) << c.value;
        EXPECT_EQ(TResSql::SqlLiteral(d, true), QString::fromUtf8(c.oracle)) << c.value;
        if (!ok)
            continue;
        // The insert generator writes the same literals.
        TResSql res;
        res.setTable("t", "", true);
        res.AddParam("f", d.value, c.type);
        const QString head = QStringLiteral("insert into t(f)\r\nvalues(");
        EXPECT_EQ(res.getInsert(true), head + QString::fromUtf8(c.plain) + ')') << c.value;
        EXPECT_EQ(res.getInsertOracle(true), head + QString::fromUtf8(c.oracle) + ')') << c.value;
    }
}

TEST(StatementTest, GeneratorsGiveNothingWithoutTableOrOnVeto)
{
    TResSql res;
    res.AddParam("a", "1", 0);
    EXPECT_EQ(res.getInsert(true), "");
    EXPECT_EQ(res.getUpdate(false), "");
    res.setTable("t", "", false);
    EXPECT_EQ(res.getInsert(false), "insert into t(a)\r\nvalues('1')");
    std::vector<int> asked;
    res.OnBeforeParser = [&](TResSql *, int type) {
        asked.push_back(type);
        return false;
    };
    EXPECT_EQ(res.getInsert(false), "");
    EXPECT_EQ(res.getInsertOracle(false), "");
    EXPECT_EQ(res.getUpdate(false, true), "");
    EXPECT_EQ(asked, (std::vector<int>{2, 2, 3}));
    res.OnBeforeParser = nullptr;
    res.setTable("t", "", true);
    res.AddParam("a", "", 0);
    EXPECT_EQ(res.getInsert(false), "");
}

TEST(StatementTest, UpdateWithoutConditionNeedsExplicitAllRows)
{
    TResSql res;
    QString shown;
    res.OnShowError = [&](const QString &brief, const QString &) {
        shown = brief;
        return 0;
    };
    res.setTable("t_a", "  ", true);
    res.AddParam("state", "1", 2);
    EXPECT_EQ(res.getUpdate(false), "");
    EXPECT_FALSE(res.GetErrmsg().isEmpty());
    EXPECT_EQ(shown, res.GetErrmsg());
    EXPECT_EQ(res.getUpdate(false, true), "update t_a set state=1");
}

TEST(PageSqlTest, PagesAndCounts)
{
    const QString src = "[fields#a.id,a.name#fields][keyfield#a.id#keyfield][tables#t_a a#tables]";
    TPageSql p = BuildPageSql(src, 1, 20);
    EXPECT_EQ(p.sql, "select top 20 a.id,a.name  from t_a a  ORDER BY  a.id DESC ");
    EXPECT_EQ(p.countSql, "SELECT  Count(*) count FROM t_a a ");
    EXPECT_EQ(BuildPageSql(src, 0, 20).sql, p.sql);

    p = BuildPageSql(src, 3, 20);
    EXPECT_EQ(p.sql, " SELECT * FROM (SELECT ROW_NUMBER() OVER(ORDER BY a.id DESC ) AS rownum,"
                     "a.id,a.name FROM t_a a ) AS D  WHERE rownum BETWEEN 41 AND 60");

    p = BuildPageSql(src + "[filter# a.state=0 #filter][sort#a.name#sort]", 1, 10);
    EXPECT_EQ(p.sql, "select top 10 a.id,a.name  from t_a a  WHERE a.state=0  ORDER BY  a.name");
    EXPECT_EQ(p.countSql, "SELECT  Count(*) count FROM t_a a  WHERE a.state=0 ");

    p = BuildPageSql(src + "[group#a.id,a.name#group]", 2, 10);
    EXPECT_EQ(p.countSql, "SELECT  Count(*) count FROM (select a.id,a.name  from t_a a "
                          " group by a.id,a.name ) AS qel_count");
    EXPECT_TRUE(p.sql.endsWith("BETWEEN 11 AND 20"));
}

TEST(PageSqlTest, MissingSectionsNameTheirError)
{
    const struct {
        const char *src;
        const char *error;
    } cases[] = {
        {"[keyfield#id#keyfield][tables#t#tables]", "没找到字段"},
        {"[fields#id#fields][tables#t#tables]", "没找到主键"},
        {"[fields#id#fields][keyfield#id#keyfield]", "没找到表名"},
        {"[fields#id#fields][keyfield#id#keyfield][tables#t#tables", "没找到表名"},
    };
    for (const auto &c : cases) {
        const TPageSql p = BuildPageSql(QString::fromUtf8(c.src), 1, 10);
        EXPECT_EQ(p.error, QString::fromUtf8(c.error)) << c.src;
        EXPECT_TRUE(p.sql.isEmpty());
        EXPECT_TRUE(p.countSql.isEmpty());
    }
    EXPECT_TRUE(BuildPageSql(QString(), 1, 10).error.isEmpty());
}

TEST(PageSqlTest, TemplatePagingKeepsCountAndReportsErrors)
{
    QFile f(qeltest::dataPath("paging.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TResSql res;
    ASSERT_TRUE(res.setValue(QString::fromUtf8(f.readAll()), true, false));
    res.AddParam("state", "0", 0);
    EXPECT_EQ(res.GetPageSql(1, 20),
              "select top 20 a.id,a.name  from t_a a  WHERE a.state=0  ORDER BY  a.id DESC ");
    EXPECT_EQ(res.GetPageSqlByCount(), "SELECT  Count(*) count FROM t_a a  WHERE a.state=0 ");
    res.AddParam("state", "0 or 1=1", 0);
    EXPECT_TRUE(res.GetPageSql(3, 20).contains("WHERE a.state='0 or 1=1' "));

    QString shown;
    res.OnShowError = [&](const QString &b, const QString &) {
        shown = b;
        return 0;
    };
    EXPECT_EQ(res.GetPageSql("[fields#a#fields][keyfield#a#keyfield]", 1, 5), "");
    EXPECT_EQ(shown, QStringLiteral("没找到表名"));
    EXPECT_EQ(res.GetErrmsg(), shown);
    EXPECT_EQ(res.GetPageSqlByCount(), "");
}

TEST(StatementTest, IdLists)
{
    EXPECT_EQ(TResSql::GetIDList("1; 2;;3", ";", false), "1,2,3");
    EXPECT_EQ(TResSql::GetIDList("1; 2;;3", ";", true), "'1','2','3'");
    EXPECT_EQ(TResSql::GetIDList("", ",", true), "");
    EXPECT_EQ(TResSql::GetIDList("a'b,7", ",", true), "'a''b','7'");
    // a piece that is no id stays data
    EXPECT_EQ(TResSql::GetIDList("7,1) or (1=1", ",", false), "7,'1) or (1=1'");
}

// Composed (StrType 2) text: the column arithmetic, number lists and conditions the
// program writes go in as they are; what is not lexically whole is refused.
TEST(SqlValuesTest, ComposedValuesMustBeWhole)
{
    const struct {
        QString v;
        bool whole;
    } cases[] = {
        {"amount-12.50", true},
        {"isnull(amount,0)+5", true},
        {"cashmt-3", true},
        {"100-1", true},
        {"(0,1,2,6,7)", true},
        {"getdate()-1", true},
        {"sysdate", true},
        {"sys_guid()", true},
        {"'a','b''c'", true},
        {"a.id in (select id from t where n='x;y' and m=\"q\")", true},
        {"[my col]+1", true},
        {"", true},
        {"'open", false},
        {"a='x' or b='", false},
        {"1;drop table t", false},
        {"1 -- rest", false},
        {"1 /* x */", false},
        {"(1", false},
        {"1)", false},
        {")(", false},
        {"[open", false},
        {"\"open", false},
        {QString::fromUtf8("'a\0b'", 5), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSqlWholeExpression(c.v), c.whole) << c.v.toStdString();
}

// Typed text by slot: bare only as numbers (value) or identifiers (name).
TEST(SqlValuesTest, TypedValuesByPosition)
{
    const struct {
        const char *v;
        SqlSlot slot;
        const char *out; // nullptr: refused
    } cases[] = {
        {"12", SqlSlot::Value, "12"},
        {" -1.5 ", SqlSlot::Value, "-1.5"},
        {"1, 2 ,3", SqlSlot::List, "1, 2 ,3"},
        {"(0,1,2,6,7)", SqlSlot::List, "(0,1,2,6,7)"},
        {"(0,1,2,6,7)", SqlSlot::Value, "'(0,1,2,6,7)'"},
        {"1, 99", SqlSlot::Value, "'1, 99'"},
        {"(1) or (1=1)", SqlSlot::List, "'(1) or (1=1)'"},
        {"id", SqlSlot::Value, "'id'"},
        {"null", SqlSlot::Value, "'null'"},
        {"'a','b'", SqlSlot::Value, "'''a'',''b'''"},
        {"1 or 1=1", SqlSlot::Value, "'1 or 1=1'"},
        {"1e5", SqlSlot::Value, "'1e5'"},
        {"a.name desc", SqlSlot::Name, "a.name desc"},
        {"a.id, b.name ASC", SqlSlot::Name, "a.id, b.name ASC"},
        {"dbo.[order]", SqlSlot::Name, "dbo.[order]"},
        {"张三", SqlSlot::Name, "张三"},
        {"2", SqlSlot::Name, "2"},
        {"a.name desc, (select 1)", SqlSlot::Name, nullptr},
        {"a;b", SqlSlot::Name, nullptr},
        {"x y", SqlSlot::Name, nullptr},
        {"[a]]", SqlSlot::Name, nullptr},
        {"a--", SqlSlot::Name, nullptr},
    };
    for (const auto &c : cases) {
        QString out;
        const bool ok = SqlPlaceValue(QString::fromUtf8(c.v), false, c.slot, out);
        EXPECT_EQ(ok, c.out != nullptr) << c.v;
        if (ok && c.out) {
            EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.v;
        }
    }
}

TEST(SqlValuesTest, SlotFollowsTheStatement)
{
    const struct {
        const char *before;
        SqlSlot slot;
    } cases[] = {
        {"where id=", SqlSlot::Value},
        {"where a in (", SqlSlot::List},
        {"where a in (1,", SqlSlot::List},
        {"where state in ", SqlSlot::List},
        {"where a in (select max(b) from u where c=", SqlSlot::Value},
        {"exec p_pay ", SqlSlot::Value},
        {"exec p_pay 1, ", SqlSlot::Value},
        {"values(1,", SqlSlot::Value},
        {"where a between 1 and ", SqlSlot::Value},
        {"select top ", SqlSlot::Value},
        {"update t set a=1, b=", SqlSlot::Value},
        {"select isnull(", SqlSlot::Value},
        {"", SqlSlot::Value},
        {"select ", SqlSlot::Name},
        {"select a.id, ", SqlSlot::Name},
        {"select a.", SqlSlot::Name},
        {"order by ", SqlSlot::Name},
        {"order by a.id, ", SqlSlot::Name},
        {"group by ", SqlSlot::Name},
        {"select * from ", SqlSlot::Name},
        {"select * from t a join ", SqlSlot::Name},
        {"insert into ", SqlSlot::Name},
        {"insert into t(a, ", SqlSlot::Name},
        {"update t set ", SqlSlot::Name},
        {"select * from t where a in (select ", SqlSlot::Name},
        {"select * from t where a in (select id from u where b=", SqlSlot::Value},
        {"select a, (select max(x) from u) m, ", SqlSlot::Name},
        {"select * from t /* order by */ where a=", SqlSlot::Value},
    };
    for (const auto &c : cases) {
        SqlSlotTracker t;
        t.feed(QString::fromUtf8(c.before));
        EXPECT_EQ(static_cast<int>(t.slot()), static_cast<int>(c.slot)) << c.before;
    }
}

TEST(StatementTest, NamesAreCheckedAndComposedValuesMustBeWhole)
{
    TResSql res;
    QString shown;
    res.OnShowError = [&](const QString &brief, const QString &) {
        shown = brief;
        return 0;
    };
    // The money columns of a refund: raw arithmetic, as the program composes it.
    res.setTable("T_Bas_Card", "cardno = '001'", true);
    res.AddParam("amount", "amount-12.50", 2);
    res.AddParam("cashmt", "isnull(cashmt,0)+5", 2);
    res.AddParam("seqno", "100-1", 2);
    EXPECT_EQ(res.getUpdate(false), "update T_Bas_Card set amount=amount-12.50,"
                                    "cashmt=isnull(cashmt,0)+5,seqno=100-1 where cardno = '001'");

    const struct {
        const char *table;
        const char *name;
        const char *value;
        int type;
    } refused[] = {
        {"t_a; drop table t", "a", "1", 0},
        {"t_a", "a,b", "1", 0},
        {"t_a", "a) values(1);--", "1", 0},
        {"t_a", "a", "1;drop table t", 2},
        {"t_a", "a", "'x", 2},
        {"t_a", "a", "1 --", 2},
    };
    for (const auto &c : refused) {
        shown.clear();
        res.setTable(c.table, "id=1", true);
        res.AddParam(c.name, c.value, c.type);
        EXPECT_EQ(res.getInsert(true), "") << c.table << " " << c.name << " " << c.value;
        EXPECT_EQ(res.getUpdate(false), "") << c.table << " " << c.name << " " << c.value;
        EXPECT_FALSE(shown.isEmpty()) << c.table << " " << c.name << " " << c.value;
    }
}

} // namespace
