// The import engine on an input grid: workbooks read into the grid (small .xls fixtures
// written by an independent tool, tests/.../data), the rule steps with their marks and log
// lines, and the statements built. Queries go to the in-process stand-in server.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "core/transport/tcp_client.h"
#include "modules/startup/admin/imp_data.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/timer.h"
#include "tests/support/demo_server.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

// Each test gets a new client, grid, log and engine, while one server serves the whole suite. The
// engine is declared after the grid and the log, so it is destroyed before the two objects it was
// pointed at.
class ImpData : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qel::appserver::QelAppServerOptions o;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        QString error;
        // release() hands the server to the static pointer, which TearDownTestSuite deletes. If
        // the start fails, the pointer stays null and the error text goes into the failure
        // message.
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        // Reset to null so nothing after the suite can reach the deleted server.
        server = nullptr;
    }

    void SetUp() override
    {
        // A fresh connection for each test, so one test's failed or hooked client does not carry
        // over.
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        client->QelShowWaitForm = false;
        // Every hint goes through: the throttle has its own test.
        SetTickSource([this] { return tick += 1000; });
        // The engine reads and marks cells in this fixture's grid and writes its log lines into
        // `log`. The tests inspect both objects directly.
        engine.setQelSG(&grid);
        engine.setQelRichEditHint(&log);
        // Every query the engine opens is recorded and then run for real through the client. The
        // returned bool is the engine's only sign that the open worked. IdsComeFromTheQueryByName
        // clears this hook to check the refusal path.
        engine.OnQelOpenData = [this](QObject *, TADOQuery *q) {
            queries << q->SQL();
            return client->TCPOpenSQL(q->SQL(), q, QString(), false);
        };
        // Hints are stored as "type|text". For example, engine.Hint("a") with no type is recorded
        // as "|a", and a load produces "LoadDate|加载数据总记录:6".
        engine.OnQelCheckHint = [this](const QString &hint, const QString &type) {
            hints << type + QLatin1Char('|') + hint;
        };
        // Each entry follows the column order of the header line in setDict: name, display name,
        // use state, show order, show length, data type, length, upFlag. The "*" in front of 科室名称
        // is matched against workbook headers with or without it.
        setDict({"code|科室编码|1|1|80|varchar|20|1", "name|*科室名称|1|2|120|nvarchar|50|1",
                 "memo2|备注2|1|3|80|varchar|20|1"});
    }
    // The fake clock is removed so later tests get the real tick source again.
    void TearDown() override { SetTickSource(nullptr); }

    void setDict(const QStringList &fields)
    {
        // The first line names the columns, and every field line is split by "|" against it.
        // InitDict must accept the result, or the test stops here.
        TStringList lines;
        lines.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_Length|upFlag");
        for (const QString &f : fields)
            lines.Add(f);
        ASSERT_TRUE(grid.InitDict(lines));
    }
    // Data rows with the values of the fields in order ("" leaves a value empty).
    void setRows(const QStringList &fields, const QList<QStringList> &rows)
    {
        // Row 0 is the header, so n data rows need n + 1 grid rows, and data starts at row 1.
        // rows[r].value(f) yields an empty string when a row lists fewer values than there are
        // fields.
        grid.ClearGrid(int(rows.size()) + 1);
        for (int r = 0; r < rows.size(); ++r)
            for (int f = 0; f < fields.size(); ++f)
                grid.SetValue(fields[f], rows[r].value(f), r + 1);
    }
    QStringList column(const QString &field) const
    {
        QStringList out;
        // Walks data rows 1 to GetUseRowCount() - 1. For example, four kept workbook rows give a
        // used count of 5 and four values.
        for (int r = 1; r < grid.GetUseRowCount(); ++r)
            out << grid.GetValue(field, QString(), r);
        return out;
    }
    QString mark(const QString &field, int row) const
    {
        QString hint;
        // Gives the cell's error hint, or "-" when the cell carries no mark. The "-" keeps an
        // unmarked row visible in list comparisons.
        return grid.isErrorCell(grid.GetFieldCol(field), row, hint) ? hint : QStringLiteral("-");
    }
    int markedCells() const
    {
        int n = 0;
        QString hint;
        // Starts at row 1 and column 1, so the header row and column 0 are never counted.
        for (int r = 1; r < grid.GetUseRowCount(); ++r)
            for (int c = 1; c < grid.ColCount(); ++c)
                n += grid.isErrorCell(c, r, hint) ? 1 : 0;
        return n;
    }
    bool rule(const QString &body)
    {
        // Every rule shares this <main> element with mixed-case attributes.
        // RuleTextIsReadLowerCased shows they come back lower-cased, for example "T_Bas_Dept"
        // becomes "t_bas_dept".
        return engine.ResolveXml(QStringLiteral("<Imp><main type=\"0\" table=\"T_Bas_Dept\" "
                                                "sheetname=\"科室\" dictname=\"d\" "
                                                "keyIDFName=\"ID\"/>") +
                                 body + QStringLiteral("</Imp>"));
    }
    static QString fixture()
    {
        // Resolved from the source tree, so the tests do not depend on the working directory.
        return qeltest::sourcePath(QStringLiteral("tests/modules/startup/admin/data/import_cases.xls"));
    }

    static qel::appserver::QelAppServer *server;
    std::unique_ptr<TkivTCPClient> client;
    TkivInputGrid grid;
    TkivRichEdit log;
    TQelImpData engine;
    QStringList queries, hints;
    // A fake clock. SetUp adds 1000 on each read, so every hint passes the throttle.
    // HintsAreThrottled shows that hints less than 100 ticks apart are dropped.
    qint64 tick = 0;
};

qel::appserver::QelAppServer *ImpData::server = nullptr;

TEST_F(ImpData, WorksheetRowsBecomeGridRows)
{
    // On failure the engine's reason is in sErrHint, and it is printed with the assertion.
    ASSERT_TRUE(engine.LoadXLS(fixture(), QStringLiteral("科室"))) << engine.sErrHint.toStdString();
    // "*" headers match either way, cells are trimmed, numbers come in their shortest form,
    // the empty row and the row holding only an extra column are gone, a field the sheet
    // lacks stays empty.
    EXPECT_EQ(column("code"), (QStringList{"D01", "D02", "104", "D05"}));
    EXPECT_EQ(column("name"), (QStringList{"内科二", "外科二", "儿科", "O'Brien科"}));
    EXPECT_EQ(column("memo2"), (QStringList{"", "", "", ""}));
    // The count is 6 although four rows stay, so it includes the empty row and the extra-column
    // row before they are dropped.
    EXPECT_TRUE(hints.contains("LoadDate|加载数据总记录:6")) << hints.join('\n').toStdString();
    // Each kept row holds just its sheet's pairs and is marked as changed, so saving writes it.
    EXPECT_TRUE(grid.QelModified());
    // memo2 has no pair because the sheet has no such column. A missing field is left out, not
    // stored as empty.
    EXPECT_EQ(grid.RowValues(1).toQStringList(), (QStringList{"code=D01", "name=内科二"}));
    for (int r = 1; r < grid.GetUseRowCount(); ++r)
        EXPECT_TRUE(grid.GetModified(r)) << r;

    // A second load replaces the grid: only the two rows of 缺列 remain, and their name is empty
    // because that sheet lacks the column.
    ASSERT_TRUE(engine.LoadXLS(fixture(), QStringLiteral("缺列")));
    EXPECT_EQ(column("code"), (QStringList{"D05", "D06"}));
    EXPECT_EQ(column("name"), (QStringList{"", ""}));
}

TEST_F(ImpData, WorkbooksThatCannotBeRead)
{
    const QString missing = qeltest::tempDir() + QStringLiteral("/none.xls");
    struct Case {
        QString file, sheet, error;
        bool prefix;
    } cases[] = {
        {fixture(), QStringLiteral("不存在"),
         fixture() + QStringLiteral("文件中找不到工作表名为【不存在】\r请将要导入的数据工作表名为【不存在】"),
         false},
        {missing, QStringLiteral("科室"), missing + QStringLiteral("文件不存在"), false},
        {fixture(), QString(),
         QStringLiteral("Excel的工作表名不能为空,请退出程序后重试,或联系管理员"), false},
    };
    // The grid is reset before each case, so every failure starts from the same three-row grid.
    for (const Case &c : cases) {
        grid.ClearGrid(3);
        EXPECT_FALSE(engine.LoadXLS(c.file, c.sheet));
        // The whole message is compared. For a missing sheet it is the path, then the sheet named
        // in 【】 twice, split by "\r".
        EXPECT_EQ(engine.sErrHint, c.error);
    }
    // Not a workbook at all.
    const QString junk = qeltest::tempDir() + QStringLiteral("/junk.xls");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("this is no workbook");
    f.close();
    EXPECT_FALSE(engine.LoadXLS(junk, QStringLiteral("科室")));
    // Only the path prefix is fixed here; the rest of the message is whatever the workbook reader
    // reports.
    EXPECT_TRUE(engine.sErrHint.startsWith(junk)) << engine.sErrHint.toStdString();
}

TEST_F(ImpData, RuleTextIsReadLowerCased)
{
    EXPECT_TRUE(rule(QStringLiteral("<SaveAfter>UPDATE X SET A = 1</SaveAfter>")));
    // Values from the rule come back lower-cased, as does the SaveAfter SQL on the next lines.
    EXPECT_EQ(engine.sTableName, "t_bas_dept");
    EXPECT_EQ(engine.skeyIDFName, "id");
    EXPECT_EQ(engine.GetXMLSaveAfterBySql(), "update x set a = 1");
    // With no <main> element the rule is refused with the main-specific message, and the table
    // name from the previous rule is cleared rather than kept.
    EXPECT_FALSE(engine.ResolveXml(QStringLiteral("<imp><other/></imp>")));
    EXPECT_EQ(engine.sErrHint, QStringLiteral("XML参数有问题(main),请联系管理员"));
    EXPECT_TRUE(engine.sTableName.isEmpty());
    EXPECT_FALSE(engine.ResolveXml(QStringLiteral("<imp><main")));
    EXPECT_FALSE(engine.sErrHint.isEmpty());
    // Text one character over MaxRuleChars is refused even though it is only spaces, so the length
    // check comes before any parsing.
    EXPECT_FALSE(engine.ResolveXml(QString(TQelImpData::MaxRuleChars + 1, QLatin1Char(' '))));
}

TEST_F(ImpData, KeysGoToEmptyRowsOnly)
{
    setDict({"id|ID|1|1|80|bigint|20|1", "code|编码|1|2|80|varchar|20|1"});
    setRows({"id", "code"}, {{"", "a"}, {"77", "b"}, {"", "c"}});
    // $KEYID$ takes the engine's running key. isEmpty="0" appears together with the result that
    // only rows whose id is empty get a key.
    ASSERT_TRUE(rule(QStringLiteral("<setKeyID><k SGFNameByID=\"ID\" SGValueByID=\"$KEYID$\" "
                                    "isEmpty=\"0\"/></setKeyID>")));
    engine.qelKeyId = 5000;
    EXPECT_TRUE(engine.SetXMLToSGParamByID());
    EXPECT_EQ(column("id"), (QStringList{"5000", "77", "5001"}));
    // Two empty rows took 5000 and 5001, so the counter ends one past the last key given out. Row
    // "77" used none.
    EXPECT_EQ(engine.qelKeyId, 5002);
}

// A container's children are walked once: a rule of 100,000 children (400 KB, within the
// rule cap) runs through as fast as a short one, and its last child still counts.
TEST_F(ImpData, ContainersOfManyChildrenAreWalkedInOnePass)
{
    setDict({"id|ID|1|1|80|bigint|20|1", "code|编码|1|2|80|varchar|20|1"});
    setRows({"id", "code"}, {{"", "a"}, {"", "b"}});
    // 100,000 attribute-less <k/> children come first, and only the last child names a field and a
    // value. The rule is accepted, and that last child still fills the ids.
    ASSERT_TRUE(rule(QStringLiteral("<setKeyID>") + QStringLiteral("<k/>").repeated(100000) +
                     QStringLiteral("<k SGFNameByID=\"ID\" SGValueByID=\"$KEYID$\"/></setKeyID>")))
        << engine.sErrHint.toStdString();
    engine.qelKeyId = 7000;
    EXPECT_TRUE(engine.SetXMLToSGParamByID());
    EXPECT_EQ(column("id"), (QStringList{"7000", "7001"}));
    // The container name is found regardless of case. The count includes every empty child plus
    // the real one.
    EXPECT_EQ(engine.GetNodeCount(QStringLiteral("SETKEYID")), 100001);
    // Children are indexed from 0, so 100000 is the last of the 100,001 children, and 100001 is
    // past the end and gives "". The value is lower-cased like all rule text.
    EXPECT_EQ(engine.GetXMLAttrValue(100000, QStringLiteral("sgvaluebyid")), "$keyid$");
    EXPECT_EQ(engine.GetXMLAttrValue(100001, QStringLiteral("sgvaluebyid")), "");
    // Out-of-range indexes and an absent container give "" and -1, not errors.
    EXPECT_EQ(engine.GetXMLValue(-1), "");
    EXPECT_EQ(engine.GetNodeCount(QStringLiteral("checkempty")), -1);
    EXPECT_EQ(engine.GetXMLAttrValue(0, QStringLiteral("sgvaluebyid")), "");
}

TEST_F(ImpData, IdsComeFromTheQueryByName)
{
    setDict({"deptname|科室|1|1|80|varchar|20|0", "deptid|科室ID|1|2|80|bigint|20|1"});
    // Ids already present do not survive: 不存在 has no match, so its 99 is cleared, and 住院处's 5
    // becomes the database's 2.
    setRows({"deptname", "deptid"}, {{"内科", ""}, {"不存在", "99"}, {"住院处", "5"}});
    ASSERT_TRUE(rule(QStringLiteral("<setKeyID><k SGFNameList=\"deptname\" SGFNameByID=\"deptid\" "
                                    "DBFNameList=\"*Name\" DBFNameByID=\"id\">select id, name "
                                    "from t_bas_dept</k></setKeyID>")));
    EXPECT_TRUE(engine.SetXMLToSGParamByID());
    // 内科 and 住院处 are looked up by name in the query's "name" column, which DBFNameList="*Name"
    // matches regardless of case. Their "id" column values, 3 and 2, are written into deptid.
    EXPECT_EQ(column("deptid"), (QStringList{"3", "", "2"}));

    engine.OnQelOpenData = nullptr;
    // Without the open hook the step fails with its own message instead of querying.
    EXPECT_FALSE(engine.SetXMLToSGParamByID());
    EXPECT_EQ(engine.sErrHint, QStringLiteral("OnQelOpenData 事件无效"));
}

TEST_F(ImpData, RepeatsInTheGridAndInTheDatabase)
{
    setDict({"name|名称|1|1|80|varchar|20|1"});
    struct Case {
        const char *rule;
        QStringList rows;
        // One expected mark per grid row, in row order.
        QStringList marks; // per row, "-" for none
    } cases[] = {
        {"<r SGFNameList=\"name\" errHit=\"名称重复\"/>",
         {"Abc", "abc"},
         {"-", "名称重复 第【1】行"}},
        {"<r SGFNameList=\"name\" DBFNameList=\"name\" errHit=\"已有\">select name from "
         "t_bas_dept</r>",
         {"x", "内科", "Abc", "y", "ABC", "X"},
         {"-", "已有 数据库里己存在", "-", "-", "已有 第【3】行", "已有 第【1】行"}},
    };
    for (const Case &c : cases) {
        QList<QStringList> rows;
        for (const QString &v : c.rows)
            rows << QStringList{v};
        setRows({"name"}, rows);
        // The log is cleared for each case, so the final text check sees only the second case's
        // lines.
        log.QelClear();
        ASSERT_TRUE(rule(QStringLiteral("<CheckRepeat>") + QString::fromUtf8(c.rule) +
                         QStringLiteral("</CheckRepeat>")));
        // Resets the error budget that BudgetStopsTheValueCheckAtItsNinetyNinthMark shows running
        // out. Without this reset, each case would see the marks counted by the one before.
        engine.initErrTimes();
        EXPECT_FALSE(engine.CheckXMLRepeat()) << c.rule;
        QStringList marks;
        for (int r = 1; r <= c.rows.size(); ++r)
            marks << mark("name", r);
        // Repeats compare case-insensitively, and the later row is marked with the earlier one's
        // number. In case 2, "ABC" in row 5 points to "Abc" in row 3, "X" in row 6 points to "x"
        // in row 1, and 内科, already in the table, is marked as existing.
        EXPECT_EQ(marks, c.marks) << c.rule;
    }
    // Log lines are "第【row】行", two spaces, then the mark text.
    EXPECT_TRUE(log.toPlainText().contains(QStringLiteral("第【6】行  已有 第【1】行")))
        << log.toPlainText().toStdString();
}

TEST_F(ImpData, EmptyCheckMarksRowsAndUnknownFieldsFail)
{
    setDict({"code|编码|1|1|80|varchar|20|1", "name|名称|1|2|80|varchar|20|1"});
    // Only row 2 has both fields empty. Rows 1 and 3 each have one filled, so neither is marked.
    setRows({"code", "name"}, {{"a", ""}, {"", ""}, {"", "n"}});
    ASSERT_TRUE(rule(QStringLiteral("<CheckEmpty><e SGFNameList=\"code,name\" "
                                    "SGErrFNameList=\"name\" errHit=\"都为空\"/></CheckEmpty>")));
    engine.initErrTimes();
    EXPECT_FALSE(engine.CheckXMLEmpty());
    // Only the field named in SGErrFNameList gets the mark, so the empty code cell in row 2 stays
    // clean.
    EXPECT_EQ(markedCells(), 1);
    EXPECT_EQ(mark("name", 2), QStringLiteral("都为空"));
    // An unknown field name gives -1 rather than a mark count.
    EXPECT_EQ(engine.CheckEmpty(QStringLiteral("nosuch"), QString(), QStringLiteral("x")), -1);
}

TEST_F(ImpData, BudgetStopsTheValueCheckAtItsNinetyNinthMark)
{
    setDict({"qty|数量|1|1|80|int|10|1"});
    QList<QStringList> rows;
    for (int i = 0; i < 150; ++i)
        rows << QStringList{QStringLiteral("x%1").arg(i)};
    setRows({"qty"}, rows);
    // This rule declares only empty and repeat checks. CheckValueToDict below still checks qty
    // against its int type from the dictionary.
    ASSERT_TRUE(rule(QStringLiteral("<CheckEmpty><e SGFNameList=\"qty\" errHit=\"空\"/></CheckEmpty>"
                                    "<CheckRepeat><r SGFNameList=\"qty\" errHit=\"重\"/></CheckRepeat>")));
    engine.initErrTimes();
    EXPECT_FALSE(engine.CheckValueToDict());
    // 150 non-numeric values, but marking stops after 99. Rows 1 to 99 hold x0 to x98, so row 99
    // is the last marked and row 100 is untouched.
    EXPECT_EQ(markedCells(), 99);
    EXPECT_EQ(mark("qty", 99), QStringLiteral("【x98】不是一个有效的数字"));
    EXPECT_EQ(mark("qty", 100), "-");
    // All values are distinct and non-empty, so these checks find nothing to mark. They still
    // return false, because the budget spent above is not reset before them, and the mark count
    // stays at 99.
    EXPECT_FALSE(engine.CheckXMLEmpty());
    EXPECT_FALSE(engine.CheckXMLRepeat());
    EXPECT_EQ(markedCells(), 99);
}

TEST_F(ImpData, SubTablesOfARowJoinIntoOneStatement)
{
    setDict({"id|ID|1|1|80|bigint|20|1", "a|A|1|2|80|varchar|20|1", "b|B|1|3|80|varchar|20|1"});
    setRows({"id", "a", "b"}, {{"7", "x'y", "z"}, {"8", "", "w"}});
    ASSERT_TRUE(rule(QStringLiteral(
        "<subTable><s MainFName=\"a\">insert into ta values($id$, '#a#')</s>"
        "<s MainFName=\"b\">insert into tb values($ID$, '#b#')</s></subTable>")));
    TStringList sqls;
    // Row 1 fills both templates. Its two statements join with "\r" into one entry, and the call
    // returns 1.
    EXPECT_EQ(engine.getInsertSubTable(sqls, 1), 1);
    EXPECT_EQ(engine.getInsertSubTable(sqls, 2), 1);
    // The same row asked again returns 0 and adds nothing, so a row's statements go into the list
    // only once.
    EXPECT_EQ(engine.getInsertSubTable(sqls, 2), 0) << "a statement goes in once";
    ASSERT_EQ(sqls.Count(), 2);
    // $id$ and $ID$ both take 7, so names match regardless of case. #a# is quoted with the inner
    // quote doubled: x'y becomes 'x''y'.
    EXPECT_EQ(sqls[0], "insert into ta values(7, 'x''y')\rinsert into tb values(7, 'z')");
    // Row 2's empty "a" drops its ta template, leaving only the tb statement.
    EXPECT_EQ(sqls[1], "insert into tb values(8, 'w')");
}

TEST_F(ImpData, DictionaryValuesAreQuotedAndDollarTakesNumbersOnly)
{
    setDict({"deptname|科室|1|1|80|varchar|20|0", "deptid|科室ID|1|2|80|bigint|20|1",
             "grade|级别|1|3|80|varchar|20|0"});
    setRows({"deptname", "deptid", "grade"},
            {{"O'Brien科", "", "2"}, {"o'brien科", "", "2"}, {"内科", "3", "1"},
             {"外科", "", "1 or 1=1"}, {"儿科", "", "#grade#"}});
    ASSERT_TRUE(rule(QStringLiteral(
        "<InsertValue><v SGFNameList=\"deptname,grade\" SGFNameByID=\"deptid\" errHit=\"新科室\">"
        "insert into t_bas_dept(name, grade) values(#deptname#, $grade$)</v></InsertValue>")));
    engine.initErrTimes();
    TStringList sqls;
    // Five rows give one statement. Row 3 already has a deptid, the two O'Brien rows merge into
    // one group, and rows 4 and 5 are refused.
    EXPECT_EQ(engine.getInsertXMLValue(sqls), 1);
    ASSERT_EQ(sqls.Count(), 1);
    // Groups are lower-cased, so both O'Brien rows make one statement.
    EXPECT_EQ(sqls[0], "insert into t_bas_dept(name, grade) values('o''brien科', 2)");
    // Rows 4 and 5 are refused because "1 or 1=1" and "#grade#" are not plain numbers and cannot
    // go into $grade$.
    EXPECT_EQ(engine.RefusedRows(), 2);
    EXPECT_EQ(mark("grade", 4), QStringLiteral("【1 or 1=1】不能用作$参数"));
    EXPECT_EQ(mark("grade", 5), QStringLiteral("【#grade#】不能用作$参数"));
    const QString text = log.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("新科室"))) << text.toStdString();
}

TEST_F(ImpData, TemplatesFillInOnePass)
{
    struct Case {
        const char *tmpl;
        bool wrap;
        const char *out;
        bool ok;
    } cases[] = {
        {"v=#a#", true, "v='$b$'", true},     // a marker inside a value is data
        {"v=$b$ and #A#", true, "v=12 and '$b$'", true},
        {"v=$a$", true, "", false},           // text for "$"
        {"#x# $nosuch$ #", false, "#x# $nosuch$ #", true},
        {"v='#c#'", false, "v='it''s'", true},
    };
    const QHash<QString, QString> values{{"a", "$b$"}, {"b", "12"}, {"c", "it's"}};
    for (const Case &c : cases) {
        QString out, refused;
        EXPECT_EQ(TQelImpData::FillTemplate(QString::fromUtf8(c.tmpl), values, c.wrap, out, &refused),
                  c.ok)
            << c.tmpl;
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.tmpl;
    }
    // Sign, decimal point, leading point and exponent are accepted.
    for (const char *n : {"1", "-2.5", "3e10", ".5"})
        EXPECT_TRUE(TQelImpData::IsPlainNumber(QString::fromUtf8(n))) << n;
    // Empty text, trailing space, hex, trailing text, a bare exponent and a double sign are all
    // refused.
    for (const char *n : {"", "1 ", "0x10", "1;drop", "1e", "--1"})
        EXPECT_FALSE(TQelImpData::IsPlainNumber(QString::fromUtf8(n))) << n;
}

TEST_F(ImpData, HintsAreThrottled)
{
    // The clock now reads `tick` without advancing, so the test sets every hint's time itself.
    SetTickSource([this] { return tick; });
    tick = 5000;
    engine.Hint(QStringLiteral("a"));
    tick += 99;
    engine.Hint(QStringLiteral("b"));
    tick += 1;
    engine.Hint(QStringLiteral("c"));
    // "a" at 5000 passes and "b" 99 ticks later is dropped. "c" at exactly 100 ticks after "a"
    // passes, so the gap is measured from the last hint shown. Each entry starts with "|" because
    // Hint was given no type.
    EXPECT_EQ(hints, (QStringList{"|a", "|c"}));
}

} // namespace
