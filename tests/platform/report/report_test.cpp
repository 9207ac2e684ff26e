/*
 * Tests the report engine end to end: compiling and evaluating expressions, the system report
 * functions, preparing pages from templates and data sets, loading and saving templates, limits on
 * hostile templates, and export to PDF and XLSX. Most tests load a template from the shipped
 * folder, the fixtures or XML built in memory, attach table data sets by UserName, call
 * PrepareReport, and inspect the prepared pages by memo name through textsOf and itemOf or by
 * sampling pixels of a rendered page. Data sets are declared beside their report so they stay
 * alive while it prepares or exports. Exports are checked by reading parts back out of the
 * workbook zip or by running external PDF tools, and those checks are skipped when the tools are
 * missing. The ANSI code page is process-wide state: one test switches it to CP1252 and sets it
 * back to CP936 before it checks anything.
 */
#include "platform/report/report.h"
#include "platform/report/report_expr.h"
#include "framework/report_functions.h"
#include "platform/excel/workbook.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/format.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <array>
#include <map>

namespace
{

QString fixture(const char *name)
{
    // Test-only templates and pictures come from the test data folder.
    return qeltest::dataPath(name);
}
QString shipped(const QString &name)
{
    // Templates kept in the source tree under data/reports, as opposed to the test fixtures.
    return qeltest::sourcePath(QStringLiteral("data/reports/") + name);
}

// A list of `rows` records: 编号, 姓名, 科室, 日期, 金额 (金额 = row + 0.5).
void fillList(TfrxTableDataSet &ds, int rows)
{
    // Row i gets 编号 zero-padded to five digits (row 0 gives "N00001", row 41 gives "N00042") and a
    // double amount, so the amounts of 1000 rows sum to 499500 + 500 = 500000.
    std::vector<std::vector<QVariant>> data;
    for (int i = 0; i < rows; ++i)
        data.push_back({QStringLiteral("N%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                        QStringLiteral("病人%1").arg(i + 1), QStringLiteral("内科"),
                        QStringLiteral("2026-01-02"), i + 0.5});
    ds.SetRecords({"编号", "姓名", "科室", "日期", "金额"}, std::move(data));
}

void fillVariables(TfrxTableDataSet &d)
{
    // The variables set is named "D"; template expressions reach these values through it, for
    // example 打印人 shows up as "张三" in the Who memo.
    d.UserName = "D";
    d.SetVariables({{"打印人", "张三"},
                    {"打印时间", "2026-01-02 08:00:00"},
                    {"标题", "病人列表"},
                    {"医院名称", "示范医院"},
                    {"票号", "000123"},
                    {"姓名", "李四"},
                    {"日期", "2026-01-02"}});
}

// Texts of memos named `name` on a page.
QStringList textsOf(const TfrxPreparedPage &page, const QString &name)
{
    // Order follows page.Items, so tests that compare whole lists also check print order. Items
    // without a view are skipped.
    QStringList out;
    for (const auto &it : page.Items)
        if (it.View && it.View->Name == name)
            out << it.Text;
    return out;
}

// Returns the first match as a pointer into page.Items, so it is only valid while that page exists
// and is unchanged; nullptr when no memo has the name.
const TfrxPreparedItem *itemOf(const TfrxPreparedPage &page, const QString &name)
{
    for (const auto &it : page.Items)
        if (it.View && it.View->Name == name)
            return &it;
    return nullptr;
}

// qGray is Qt's weighted luminance on 0..255; anything below 100 counts as a drawn frame line.
bool isDark(QRgb c) { return qGray(c) < 100; }

// Whether a pixel next to (x, y) (one either side across) passes `test`: lines at fractional
// positions land on either neighbour.
template <typename F> bool nearX(const QImage &img, double x, double y, F test)
{
    // Only x is widened; y is rounded once. For x = 40.4 the pixels at 39, 40 and 41 are tested.
    for (int dx = -1; dx <= 1; ++dx)
        if (test(img.pixel(qRound(x) + dx, qRound(y))))
            return true;
    return false;
}

// The shipped list template fed with a list set "A0" of `rows` records and the variables set "D".
struct ListReport {
    TfrxReport report;
    TfrxTableDataSet a0, d;
    explicit ListReport(int rows)
    {
        QString why;
        // EXPECT rather than ASSERT because this is a constructor: a failed load is recorded and
        // construction carries on, and the test's own PrepareReport assertion then fails.
        EXPECT_TRUE(report.LoadFromFile(shipped("列表.fr3"), &why)) << why.toStdString();
        a0.UserName = "A0";
        fillList(a0, rows);
        fillVariables(d);
        report.AddDataSet(&a0);
        report.AddDataSet(&d);
    }
};


// Waits up to 60 seconds and returns only standard output. Standard error and the exit code are
// ignored, so a failing tool shows up as missing text in the caller's checks.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ReportExpression, OperatorsFieldsAndCalls)
{
    // Knows only the variable Page# (in any case, value 3) and fields of set A0. Call always
    // fails, so IIF, FormatFloat and the other functions below must be built into the expression
    // engine, while nosuch(1) is reported as unknown.
    struct Ctx : TfrxExprContext {
        bool Variable(const QString &n, QVariant &v) override
        {
            if (n.compare("Page#", Qt::CaseInsensitive) == 0) {
                v = qint64(3);
                return true;
            }
            return false;
        }
        bool Field(const QString &s, const QString &f, QVariant &v) override
        {
            if (s != "A0")
                return false;
            // 金额 comes back as the text "12.5", so arithmetic has to turn numeric text into a
            // number; every other A0 field name gives 王五.
            v = f == "金额" ? QVariant(QStringLiteral("12.5")) : QVariant(QStringLiteral("王五"));
            return true;
        }
        bool Call(const QString &, const QVariantList &, QVariant &) override { return false; }
    } ctx;
    // Each expression must evaluate to exactly this text. 12.5 * 2 prints as "25" with no
    // decimals, and '' inside quotes stands for one quote. The IIF case only passes if the branch
    // not taken (1/0) is never evaluated.
    const struct {
        const char *expr;
        const char *text;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 div 2", "3"},
        {"7 mod 4", "3"},
        {"1 / 4", "0.25"},
        {"<A0.\"金额\"> * 2", "25"},
        {"A0.\"姓名\" + '先生'", "王五先生"},
        {"'It''s'", "It's"},
        {"<Page#> = 3", "True"},
        {"(1 < 2) and not (2 <= 1)", "True"},
        {"IIF(<A0.\"金额\"> > 10, '大', 1/0)", "大"},
        {"FormatFloat('0.00', 3.14159)", "3.14"},
        {"FormatDateTime('yyyy年mm月', '2026-05-06')", "2026年05月"},
        {"Copy('abcdef', 2, 3)", "bcd"},
        {"Trim('  x ')", "x"},
        {"-2 + 5", "3"},
    };
    // Each case gets a fresh expression, so nothing compiled earlier carries over.
    for (const auto &c : cases) {
        TfrxExpression e;
        QString why;
        ASSERT_TRUE(e.Compile(QString::fromUtf8(c.expr), &why))
            << c.expr << ": " << why.toStdString();
        QVariant v;
        ASSERT_TRUE(e.Evaluate(ctx, v, &why)) << c.expr << ": " << why.toStdString();
        EXPECT_EQ(frx::ToText(v), QString::fromUtf8(c.text)) << c.expr;
    }
    // Each reason only has to appear somewhere in the error. The first four fail while compiling
    // and the rest while evaluating.
    const struct {
        const char *expr;
        const char *why;
    } bad[] = {{"1 +", "end"},
               {"(1", ")"},
               {"'open", "unterminated"},
               {"<A0.\"x\"", ">"},
               {"Nope", "unknown variable"},
               {"B.\"x\"", "unknown field"},
               {"nosuch(1)", "unknown function"},
               {"1/0", "division"}};
    for (const auto &c : bad) {
        TfrxExpression e;
        QString why;
        QVariant v;
        // Because of && short-circuiting, Evaluate only runs after a successful Compile, so why
        // holds the message of whichever step failed.
        const bool ok = e.Compile(QString::fromUtf8(c.expr), &why) && e.Evaluate(ctx, v, &why);
        EXPECT_FALSE(ok) << c.expr;
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.expr << ": " << why.toStdString();
    }
    // Totals added to or taken from each other stay exact; texts still join.
    struct MoneyCtx : TfrxExprContext {
        bool Variable(const QString &n, QVariant &v) override
        {
            const std::map<QString, QVariant> vars = {
                {"a", frx::MoneyValue(Currency::fromRaw(3000))},
                {"b", frx::MoneyValue(Currency::fromRaw(1000))},
                {"c", frx::MoneyValue(Currency::fromRaw(2000))}};
            const auto it = vars.find(n);
            if (it == vars.end())
                return false;
            v = it->second;
            return true;
        }
        bool Field(const QString &, const QString &, QVariant &) override { return false; }
        bool Call(const QString &, const QVariantList &, QVariant &) override { return false; }
    } money;
    // Mixing money with a double literal ("-a + 0.3") or a text ("a + '元'") must still give an
    // exact sum or a joined text; multiplying by 2 and comparing work on the money value as well.
    const struct {
        const char *expr;
        const char *text;
    } exact[] = {{"a - b - c", "0"},     {"b + c = a", "True"}, {"-a + 0.3", "0"},
                 {"a + '元'", "0.3元"}, {"a * 2", "0.6"},      {"a > b", "True"}};
    for (const auto &c : exact) {
        TfrxExpression e;
        QString why;
        QVariant v;
        ASSERT_TRUE(e.Compile(QString::fromUtf8(c.expr), &why) && e.Evaluate(money, v, &why))
            << c.expr << ": " << why.toStdString();
        EXPECT_EQ(frx::ToText(v), QString::fromUtf8(c.text)) << c.expr;
    }

    // Deep nesting is refused instead of exhausting the stack.
    TfrxExpression deep;
    // 5000 opening parentheses around one number. Passing nullptr for the error text is allowed,
    // and the call only has to return false.
    EXPECT_FALSE(deep.Compile(QString(5000, '(') + "1" + QString(5000, ')'), nullptr));
}

TEST(ReportFunctions, MoneyWordsAndHelpers)
{
    // An amount that rounds to 0 fen spells "零元整" (a receipt never prints a blank).
    const struct {
        const char *amount;
        const char *words;
    } words[] = {{"0", "零元整"},           {"100", "壹佰元整"},   {"100.5", "壹佰元伍角"},
                 {"100.05", "壹佰元零伍分"}, {"1000000", "壹佰万元整"}, {"-3", "负叁元整"},
                 {"0.004", "零元整"},       {"-0.5", "负伍角"},     {"-0.004", "零元整"},
                 {"1e13", ""},              {"-1e13", ""},         {"x", "零元整"}};
    for (const auto &w : words)
        EXPECT_EQ(NumToChar(QString::fromUtf8(w.amount)), QString::fromUtf8(w.words)) << w.amount;

    TfrxReport report;
    // The fixture holds memos F0 to F10 that call report functions; AddSystemReportFunctions has
    // to run before PrepareReport so those calls resolve.
    ASSERT_TRUE(report.LoadFromFile(fixture("functions.fr3")));
    AddSystemReportFunctions(report);
    QString why;
    ASSERT_TRUE(report.PrepareReport(&why)) << why.toStdString();
    const TfrxPreparedPage &page = report.PreparedPages()->Pages.at(0);
    const char *expected[] = {
        "壹佰元零伍分", "负伍角", "叁", "负", "0", "2.5", "42", "0", "2026年03月04日 05:06:07",
        "33.33%",       "0.13"};
    // Each memo F<i> must appear exactly once on the first page with the expected text.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(textsOf(page, QStringLiteral("F%1").arg(i)),
                  QStringList{QString::fromUtf8(expected[i])})
            << i;
}

TEST(ReportPrepare, ThousandRowsWithHeaderFooterSumAndPageNumbers)
{
    // 1000 rows are enough to fill many pages, so page breaks, repeated headers and the final sum
    // are all exercised.
    ListReport lr(1000);
    QString why;
    ASSERT_TRUE(lr.report.PrepareReport(&why)) << why.toStdString();
    const auto pages = lr.report.PreparedPages();
    // 20-unit rows on an A4 page: about 48 a page.
    const int n = pages->Count();
    // Bounds instead of an exact count. About 48 rows per page gives roughly 21 pages, so small
    // layout changes don't break the test.
    ASSERT_GT(n, 15);
    ASSERT_LT(n, 30);
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        const auto &page = pages->Pages[static_cast<size_t>(i)];
        rows += textsOf(page, "Cell2").size();
        // Each page shows "page/total", so the total page count must already be known when page 1
        // is printed.
        EXPECT_EQ(textsOf(page, "PageNo"), QStringList{QStringLiteral("%1/%2").arg(i + 1).arg(n)});
        // The column header is printed again on every page.
        EXPECT_EQ(textsOf(page, "Header1").size(), 1) << i;
        // The report title appears only on the first page.
        EXPECT_EQ(textsOf(page, "Title").size(), i == 0 ? 1 : 0);
        // Nothing runs into the page footer.
        const double footerTop = itemOf(page, "PageNo")->Rect.top() - 2;
        for (const auto &it : page.Items) {
            if (it.View->Name.startsWith("Cell")) {
                EXPECT_LE(it.Rect.bottom(), footerTop + 0.01);
            }
        }
    }
    EXPECT_EQ(rows, 1000);
    const auto &last = pages->Pages.back();
    // Sum of i + 0.5 for i < 1000.
    EXPECT_EQ(textsOf(last, "SumAmount"), QStringList{"500000.00"});
    EXPECT_EQ(textsOf(last, "SumTitle"), QStringList{"合计（1000条）"});
    // Cell1 holds the running row number and Cell6 the first amount, 0.5, formatted to two
    // decimals.
    EXPECT_EQ(textsOf(pages->Pages[0], "Cell1").first(), "1");
    EXPECT_EQ(textsOf(pages->Pages[0], "Cell6").first(), "0.50");

    // Pixel probes on the first page: grey header fill, black cell frame, white page.
    const QImage img = pages->PageImage(0, 1);
    const TfrxPreparedItem *h = itemOf(pages->Pages[0], "Header1");
    ASSERT_TRUE(h);
    // Three units inside the header's corner lies in its fill rather than on its frame line.
    EXPECT_EQ(QColor(img.pixel(qRound(h->Rect.left() + 3), qRound(h->Rect.top() + 3))),
              QColor(0xF0, 0xF0, 0xF0));
    const TfrxPreparedItem *c = itemOf(pages->Pages[0], "Cell3");
    // The left edge of a data cell must have a dark frame line at mid-height.
    EXPECT_TRUE(nearX(img, c->Rect.left(), c->Rect.center().y(), isDark));
    // Near the top-left corner of the page nothing is drawn.
    EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(Qt::white));
}

TEST(ReportPrepare, VariablesRecordSetsGroupsAndTemplateVariables)
{
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(fixture("sets.fr3")));
    // Three data sets are used by the template. A2 is added with Enabled false, and none of the
    // expected texts below come from it.
    TfrxTableDataSet d, a0, a1;
    fillVariables(d);
    a0.UserName = "A0";
    a0.SetRecords({"科室", "姓名", "金额"},
                  {{"内科", "甲", 1.0}, {"内科", "乙", 2.25}, {"外科", "丙", 4.0}});
    a1.UserName = "A1";
    // One quantity is an integer and the other the text "3"; each row still gets its own word in
    // the Item memo.
    a1.SetRecords({"项目", "数量"}, {{"床位", 1}, {"药品", "3"}});
    TfrxUserDataSet unused;
    unused.UserName = "A2";
    unused.Enabled = false;
    for (TfrxDataSet *ds : std::initializer_list<TfrxDataSet *>{&d, &a0, &a1, &unused})
        report.AddDataSet(ds);
    // Report variables set in code reach the template: 开始时间 is the middle part of the Who text.
    report.SetVariable("开始时间", "2026-01-01");
    QString why;
    ASSERT_TRUE(report.PrepareReport(&why)) << why.toStdString();
    const auto &page = report.PreparedPages()->Pages.at(0);
    EXPECT_EQ(textsOf(page, "Who"), QStringList{"张三|2026-01-01|模板2"});
    EXPECT_EQ(textsOf(page, "Dept"), (QStringList{"科室：内科", "科室：外科"}));
    // Row numbers restart in each group: 1, 2 for 内科, then 1 for 外科.
    EXPECT_EQ(textsOf(page, "Row"), (QStringList{"1. 甲 1.00", "2. 乙 2.25", "1. 丙 4.00"}));
    // 1.0 + 2.25 gives 3.25, and 外科's single 4.0 prints as "4" with no trailing zeros.
    EXPECT_EQ(textsOf(page, "DeptSum"), (QStringList{"小计：3.25", "小计：4"}));
    EXPECT_EQ(textsOf(page, "Item"), (QStringList{"床位=单", "药品=多"}));
    // The group footer follows its group's rows.
    EXPECT_LT(itemOf(page, "Row")->Rect.top(), itemOf(page, "DeptSum")->Rect.top());
}

// Totals of amounts are summed exactly: decimal texts (numeric columns), doubles (float
// columns) and money values, alone or mixed with integers. Summed as doubles, 1000 rows of
// 19.99 print 19990.0000000001 and 0.105 + 0.7 rounds to 0.80.
TEST(ReportPrepare, MoneyTotalsAreExact)
{
    // Every row is in the one group 内科, so exactly one DeptSum is expected; sums are collected
    // from all pages in case the rows spill over.
    auto deptSums = [](std::vector<QVariant> amounts) {
        TfrxReport report;
        EXPECT_TRUE(report.LoadFromFile(fixture("sets.fr3")));
        TfrxTableDataSet d, a0;
        fillVariables(d);
        a0.UserName = "A0";
        std::vector<std::vector<QVariant>> rows;
        for (const QVariant &v : amounts)
            rows.push_back({QStringLiteral("内科"), QStringLiteral("甲"), v});
        a0.SetRecords({"科室", "姓名", "金额"}, std::move(rows));
        report.AddDataSet(&d);
        report.AddDataSet(&a0);
        report.SetVariable("开始时间", "2026-01-01");
        QString why;
        EXPECT_TRUE(report.PrepareReport(&why)) << why.toStdString();
        QStringList sums;
        for (const auto &page : report.PreparedPages()->Pages)
            sums << textsOf(page, "DeptSum");
        return sums;
    };
    // n copies of the same amount.
    auto times = [](int n, const QVariant &v) { return std::vector<QVariant>(size_t(n), v); };
    const struct {
        std::vector<QVariant> amounts;
        const char *sum;
    } cases[] = {
        {times(1000, QStringLiteral("19.99")), "小计：19990"},
        {times(1000, QStringLiteral("0.0100")), "小计：10"},
        {times(1000, 0.1), "小计：100"},
        {times(1000, 12345.67), "小计：12345670"},
        {times(1000, frx::MoneyValue(Currency::fromRaw(1))), "小计：0.1"},
        {{qint64(1), QStringLiteral("2.25"), 3, QStringLiteral(" -0.5 ")}, "小计：5.75"},
        {{QStringLiteral("1.5"), QVariant(), QString()}, "小计：1.5"},
        // Integers stay integers; values with more than four decimals are summed as before.
        {{qint64(1), qint64(2)}, "小计：3"},
        {{0.123456, 0.123456, 1}, "小计：1.246912"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deptSums(c.amounts), QStringList{QString::fromUtf8(c.sum)}) << c.sum;

    // A receipt's total rounds the exact sum: 0.805 is 0.81.
    TfrxReport receipt;
    ASSERT_TRUE(receipt.LoadFromFile(shipped("收据.fr3")));
    AddSystemReportFunctions(receipt);
    TfrxTableDataSet d, a0;
    fillVariables(d);
    a0.UserName = "A0";
    a0.SetRecords({"项目", "数量", "金额"},
                  {{"挂号费", 1, QStringLiteral("0.105")}, {"诊查费", 1, QStringLiteral("0.7")}});
    receipt.AddDataSet(&d);
    receipt.AddDataSet(&a0);
    QString why;
    ASSERT_TRUE(receipt.PrepareReport(&why)) << why.toStdString();
    const auto &page = receipt.PreparedPages()->Pages.back();
    EXPECT_EQ(textsOf(page, "Total"), QStringList{"0.81"});
    const TfrxPreparedItem *total = itemOf(page, "Total");
    ASSERT_TRUE(total);
    // Exact double equality: the stored sum has to convert to the same double as the literal
    // 0.805.
    EXPECT_EQ(total->Value.toDouble(), 0.805);
}

TEST(ReportPrepare, UnknownObjectsAreReportedOnceAndDrawnAsFrames)
{
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(fixture("unknown.fr3")));
    // The fixture uses two object classes the engine does not know; each one gives one warning, in
    // the order they appear.
    const QStringList warnings = report.Warnings();
    ASSERT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains("TfrxGaugeView"));
    EXPECT_TRUE(warnings[1].contains("TfrxBarCodeView"));
    ASSERT_TRUE(report.PrepareReport());
    const QImage img = report.PreparedPages()->PageImage(0);
    const TfrxPreparedItem *chart = itemOf(report.PreparedPages()->Pages[0], "Chart1");
    ASSERT_TRUE(chart);
    // The unknown object is drawn as a frame: a non-white pixel at its left edge and white at its
    // centre.
    EXPECT_TRUE(nearX(img, chart->Rect.left(), chart->Rect.center().y(),
                      [](QRgb c) { return QColor(c) != QColor(Qt::white); }));
    EXPECT_EQ(QColor(img.pixel(qRound(chart->Rect.center().x()), qRound(chart->Rect.center().y()))),
              QColor(Qt::white));
}

TEST(ReportPrepare, EndlessHeightMakesOnePage)
{
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(fixture("endless.fr3")));
    // 200 rows of 20 units each need more height than an A4 page gives.
    TfrxTableDataSet a0;
    a0.UserName = "A0";
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({QStringLiteral("行%1").arg(i)});
    a0.SetRecords({"名称"}, rows);
    report.AddDataSet(&a0);
    ASSERT_TRUE(report.PrepareReport());
    const auto pages = report.PreparedPages();
    ASSERT_EQ(pages->Count(), 1);
    const auto &page = pages->Pages[0];
    EXPECT_EQ(textsOf(page, "Cell").size(), 200);
    // 200 rows of 20 units do not fit A4; the page grew and the footer sits below them.
    EXPECT_GT(page.Height, 200 * 20);
    // Items[199] is taken as the last row, which relies on the 200 cells being the first 200 items
    // in print order.
    EXPECT_GT(itemOf(page, "Foot")->Rect.top(), page.Items[199].Rect.bottom() - 0.01);
    EXPECT_LE(itemOf(page, "Foot")->Rect.bottom(), page.Height);
}

TEST(ReportLoad, BrokenTemplatesGiveErrorsNamingThem)
{
    const struct {
        const char *name;
        QByteArray bytes;
        const char *why;
    } cases[] = {
        {"empty", "", "no report"},
        {"notxml", "hello", "line 1"},
        {"root", "<?xml version=\"1.0\"?><Other/>", "not a report"},
        {"truncated", "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"P\">", "ends"},
        {"badxml", "<TfrxReport><TfrxReportPage></TfrxReport>", "line"},
        {"encoding", "<?xml version=\"1.0\" encoding=\"no-such-code\"?><TfrxReport/>", "encoding"},
        {"manyobjects",
         "<TfrxReport><TfrxReportPage><TfrxReportTitle>" +
             QByteArray("<TfrxMemoView/>").repeated(frx::MaxObjects + 1) +
             "</TfrxReportTitle></TfrxReportPage></TfrxReport>",
         "objects"},
    };
    for (const auto &c : cases) {
        TfrxReport report;
        QString why;
        const QString name = QStringLiteral("%1.fr3").arg(c.name);
        // The name passed to LoadFromText only labels errors; the bytes are read from memory.
        EXPECT_FALSE(report.LoadFromText(c.bytes, name, &why)) << c.name;
        EXPECT_TRUE(why.startsWith(name)) << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.name << ": " << why.toStdString();
    }
    // An expression error names template, object and text.
    TfrxReport report;
    // &#34; is a double quote, so the memo's text is 合计[A9."x"], which refers to a data set nobody
    // adds; loading succeeds and the failure comes during preparation.
    ASSERT_TRUE(report.LoadFromText(
        "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"20\">"
        "<TfrxMemoView Name=\"Memo7\" Width=\"100\" Height=\"20\" Text=\"合计[A9.&#34;x&#34;]\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>",
        "bad.fr3"));
    QString why;
    EXPECT_FALSE(report.PrepareReport(&why));
    EXPECT_TRUE(why.contains("bad.fr3") && why.contains("Memo7") && why.contains("合计[A9.\"x\"]"))
        << why.toStdString();
    // Errors() holds exactly the message returned from PrepareReport, and a failed preparation
    // leaves no prepared pages.
    EXPECT_EQ(report.Errors(), QStringList{why});
    EXPECT_FALSE(report.PreparedPages());
}

TEST(ReportLoad, DeclaredEncodingPicturesAndTemplateNames)
{
    TfrxReport gbk;
    QString why;
    ASSERT_TRUE(gbk.LoadFromFile(fixture("gbk.fr3"), &why)) << why.toStdString();
    // The text only reads correctly if the bytes are decoded in the encoding the template
    // declares.
    auto *memo = dynamic_cast<TfrxMemoView *>(gbk.FindObject("gbk"));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->Text, "住院收费");

    // Linked pictures resolve inside the template folder only.
    const QString dir = qeltest::tempDir();
    QDir().mkpath(dir + "/tpl/Pics");
    QFile::copy(fixture("pictures.fr3"), dir + "/tpl/pictures.fr3");
    QFile::copy(fixture("Pics/logo.png"), dir + "/tpl/Pics/logo.png");
    QFile::copy(fixture("outside.png"), dir + "/outside.png");
    TfrxReport pics;
    ASSERT_TRUE(pics.LoadFromFile(dir + "/tpl/pictures.fr3", &why)) << why.toStdString();
    EXPECT_FALSE(dynamic_cast<TfrxPictureView *>(pics.FindObject("Inside"))->Picture.isNull());
    EXPECT_TRUE(dynamic_cast<TfrxPictureView *>(pics.FindObject("Outside"))->Picture.isNull());
    ASSERT_TRUE(pics.PrepareReport());
    const QImage img = pics.PreparedPages()->PageImage(0);
    // m is 10 mm in report units; the three probes sit 20, 120 and 220 units to the right of it on
    // one row.
    const double m = 10 * frxUnitsPerMm;
    EXPECT_EQ(QColor(img.pixel(qRound(m + 20), qRound(m + 20))), QColor(0, 200, 0));
    EXPECT_EQ(QColor(img.pixel(qRound(m + 120), qRound(m + 20))), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(qRound(m + 220), qRound(m + 20))), QColor(0, 0, 255));

    // Template names resolve without regard to case; climbing out is refused.
    EXPECT_EQ(frx::ResolveTemplate(dir + "/tpl", "PICTURES.FR3"), dir + "/tpl/pictures.fr3");
    EXPECT_TRUE(frx::ResolveTemplate(dir + "/tpl", "..\\outside.png").isEmpty());
    EXPECT_TRUE(frx::ResolveTemplate(dir + "/tpl", "missing.fr3").isEmpty());
}

TEST(ReportLoad, CreatedTemplateSavesAndReadsBack)
{
    const QString file = qeltest::tempDir() + "/new.fr3";
    TfrxReport report;
    // Starts from an empty report; AddPage's defaults are what come back below: the name Page1 and
    // a paper width of 210.
    report.Clear();
    TfrxReportPage *page = report.AddPage();
    auto band = std::make_unique<TfrxBand>();
    band->BandType = TfrxBandType::ReportTitle;
    band->Name = "ReportTitle1";
    band->Height = 30;
    auto memo = std::make_unique<TfrxMemoView>();
    memo->ClassName = "TfrxMemoView";
    memo->Name = "HsName";
    memo->Width = 200;
    memo->Height = 20;
    // An ampersand and double quotes must be escaped when saved and come back unchanged.
    memo->Text = "医院 & \"名称\"";
    band->Objects.push_back(std::move(memo));
    // Characters XML cannot carry are left out; the rest of the text is saved.
    auto control = std::make_unique<TfrxMemoView>();
    control->ClassName = "TfrxMemoView";
    control->Name = "Control";
    // \x01 and the lone surrogate 0xD800 cannot appear in XML and are dropped; the tab is kept.
    control->Text = QStringLiteral("合计\x01\t1") + QChar(0xD800) + QStringLiteral("元");
    band->Objects.push_back(std::move(control));
    page->Bands.push_back(std::move(band));
    QString why;
    ASSERT_TRUE(report.SaveToFile(file, &why)) << why.toStdString();
    TfrxReport back;
    ASSERT_TRUE(back.LoadFromFile(file, &why)) << why.toStdString();
    ASSERT_EQ(back.Pages().size(), 1u);
    EXPECT_EQ(back.Pages()[0]->Name, "Page1");
    EXPECT_DOUBLE_EQ(back.Pages()[0]->PaperWidth, 210);
    // Looked up as "hsname": FindObject matches names without regard to case.
    auto *m = dynamic_cast<TfrxMemoView *>(back.FindObject("hsname"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Text, "医院 & \"名称\"");
    auto *cleaned = dynamic_cast<TfrxMemoView *>(back.FindObject("Control"));
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(cleaned->Text, QStringLiteral("合计\t1元"));
    // SetEndless also matches the page name without regard to case, and returns false when no page
    // has that name.
    EXPECT_TRUE(back.SetEndless("PAGE1", true));
    EXPECT_TRUE(back.Pages()[0]->EndlessHeight);
    EXPECT_FALSE(back.SetEndless("Page2", true));
}

TEST(ReportExport, PdfReadsBackWithPopplerTools)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    // Without the PDF tools the test is skipped, not failed.
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    ListReport lr(1000);
    const QString file = qeltest::tempDir() + "/list.pdf";
    QString why;
    ASSERT_TRUE(lr.report.ExportToPdf(file, &why)) << why.toStdString();
    const int n = lr.report.PreparedPages()->Count();
    // pdfinfo must report the same page count as the prepared pages.
    const QString info = run(pdfinfo, {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(n))))
        << info.toStdString();
    // A4 in points is 595 × 841.89, so the pattern accepts 841 or 842 and any fraction.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d*)? x 84[12](\\.\\d*)? pts \\(A4\\)")))
        << info.toStdString();
    // Only the last page is extracted; it must carry the grand total and the page number "n/n".
    const QString last =
        run(pdftotext, {"-f", QString::number(n), "-l", QString::number(n), file, "-"});
    EXPECT_TRUE(last.contains("500000.00")) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("%1/%1").arg(n))) << last.toStdString();
    const QString first = run(pdftotext, {"-f", "1", "-l", "1", file, "-"});
    EXPECT_TRUE(first.contains("病人列表")) << first.toStdString();
    EXPECT_TRUE(first.contains("病人1")) << first.toStdString();
}

TEST(ReportExport, XlsxHasMergesNumberFormatsAndNoGridLines)
{
    // The second argument is the decimal separator. Printf-style formats become Excel format
    // codes: "%2.1n" with "," gives a grouped "# ##0,0". A code that is already in Excel style
    // passes through unchanged.
    EXPECT_EQ(frx::ExcelNumberFormat("%2.2f", "."), "0.00");
    EXPECT_EQ(frx::ExcelNumberFormat("%10.3d", "."), "#.###");
    EXPECT_EQ(frx::ExcelNumberFormat("%2.1n", ","), "# ##0,0");
    EXPECT_EQ(frx::ExcelNumberFormat("#,##0.00", "."), "#,##0.00");

    ListReport lr(30);
    const QString file = qeltest::tempDir() + "/list.xlsx";
    QString why;
    ASSERT_TRUE(lr.report.ExportToXlsx(file, &why)) << why.toStdString();
    // zipPart reads one part of the workbook's zip; an empty result means the part is missing.
    const QByteArray sheet = qeltest::zipPart(file, "xl/worksheets/sheet1.xml");
    const QByteArray styles = qeltest::zipPart(file, "xl/styles.xml");
    const QByteArray strings = qeltest::zipPart(file, "xl/sharedStrings.xml");
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(sheet.contains("showGridLines=\"0\""));
    // The title spans the page width: a merged block over several columns.
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A")) << sheet.left(400).toStdString();
    EXPECT_TRUE(styles.contains("formatCode=\"0.00\""));
    EXPECT_TRUE(strings.contains("病人列表"));
    // Amounts are numbers: the last amount 29.5 is a value cell, not a text.
    EXPECT_TRUE(sheet.contains("<v>29.5</v>"));
    EXPECT_TRUE(sheet.contains("<v>450</v>")); // the footer sum
}

namespace
{

// A template with one title band holding the memos (name, text, left, top), variables
// (name, value) and optional embedded pictures (hex of their bytes).
QByteArray titleTemplate(const std::vector<std::array<QString, 2>> &memos,
                         const std::vector<std::array<QString, 2>> &variables = {},
                         const QStringList &pictures = {})
{
    // Memos are stacked 20 units apart from top 0 in a 400-unit title band and do not wrap. Texts
    // and variable values are HTML-escaped, while names and picture data go in as given. Pictures
    // are named P0, P1 and so on, 10 × 10 units each.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>");
    if (!variables.empty()) {
        xml += QStringLiteral("<Variables>");
        for (const auto &[name, value] : variables)
            xml += QStringLiteral("<item Name=\"%1\" Value=\"%2\"/>")
                       .arg(name.toHtmlEscaped(), value.toHtmlEscaped());
        xml += QStringLiteral("</Variables>");
    }
    xml += QStringLiteral("<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" "
                          "Height=\"400\">");
    int top = 0;
    for (const auto &[name, text] : memos) {
        xml += QStringLiteral("<TfrxMemoView Name=\"%1\" Top=\"%2\" Width=\"300\" Height=\"20\" "
                              "WordWrap=\"False\" Text=\"%3\"/>")
                   .arg(name)
                   .arg(top)
                   .arg(text.toHtmlEscaped());
        top += 20;
    }
    for (int i = 0; i < pictures.size(); ++i)
        xml += QStringLiteral("<TfrxPictureView Name=\"P%1\" Width=\"10\" Height=\"10\" "
                              "Picture.PropData=\"%2\"/>")
                   .arg(i)
                   .arg(pictures[i]);
    xml += QStringLiteral("</TfrxReportTitle></TfrxReportPage></TfrxReport>");
    return xml.toUtf8();
}

// "[1+1+...+1]" of n terms.
QString chain(int n)
{
    // n terms joined by n - 1 plus signs, so the value printed is n.
    QStringList ones(n, QStringLiteral("1"));
    return QLatin1Char('[') + ones.join(QLatin1Char('+')) + QLatin1Char(']');
}

// Prepares the template; the text of memo M, or the error.
QString preparedText(const QByteArray &tpl, QString *error)
{
    // Any failure to load or prepare returns an empty string, with the reason left in *error;
    // otherwise the first M memo's text, or empty when there is none.
    TfrxReport report;
    if (!report.LoadFromText(tpl, QStringLiteral("limits.fr3"), error) ||
        !report.PrepareReport(error))
        return QString();
    const QStringList texts = textsOf(report.PreparedPages()->Pages.at(0), QStringLiteral("M"));
    return texts.value(0);
}

// Variables V1..Vlevels, each naming the next one `fan` times; the last adds `fan` ones.
std::vector<std::array<QString, 2>> fanOut(int levels, int fan)
{
    // Every variable except the last repeats the next variable's name fan times; the last repeats
    // "1". fanOut(3, 10) gives V1 = 10 × V2 = 100 × V3 = 1000, and fanOut(8, 10) would need 10^8
    // evaluations.
    std::vector<std::array<QString, 2>> vars;
    for (int i = 1; i <= levels; ++i) {
        const QString term = i < levels ? QStringLiteral("V%1").arg(i + 1) : QStringLiteral("1");
        vars.push_back({QStringLiteral("V%1").arg(i), QStringList(fan, term).join('+')});
    }
    return vars;
}

QString pngHex(int w, int h)
{
    // A single flat grey picture, PNG-encoded and hex-written as templates embed picture data.
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(128);
    return QString::fromLatin1(PngBytes(img).toHex());
}

} // namespace

// Templates are outside input: each shape that could exhaust the stack, the memory or the
// time is refused with an error just past its limit and read just under it.
TEST(ReportLimits, ShapesPastTheirLimitsAreRefusedAndJustUnderAreRead)
{
    const struct {
        const char *name;
        QByteArray tpl;
        const char *text; // expected memo text, or null when refused
        const char *why;  // part of the error
    } cases[] = {
        {"chain under", titleTemplate({{"M", chain(256)}}), "256", nullptr},
        {"chain past", titleTemplate({{"M", chain(257)}}), nullptr, "nested too deeply"},
        {"chain long", titleTemplate({{"M", chain(25000)}}), nullptr, "nested too deeply"},
        {"unary chain", titleTemplate({{"M", "[" + QString(300, '-') + "1]"}}), nullptr,
         "nested too deeply"},
        {"variables under", titleTemplate({{"M", "[V1]"}}, fanOut(3, 10)), "1000", nullptr},
        {"variables past", titleTemplate({{"M", "[V1]"}}, fanOut(8, 10)), nullptr,
         "too many steps"},
        {"self reference", titleTemplate({{"M", "[V1]"}}, {{"V1", "V2 + 1"}, {"V2", "V1"}}),
         nullptr, "refers to itself"},
        {"bad variable", titleTemplate({{"M", "[V1]"}}, {{"V1", "1 +"}}), nullptr,
         "variable \"V1\""},
    };
    // When a case is expected to fail, the text must be empty and the error must contain its
    // fragment.
    for (const auto &c : cases) {
        QString why;
        const QString text = preparedText(c.tpl, &why);
        if (c.text) {
            EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name << ": " << why.toStdString();
        } else {
            EXPECT_TRUE(text.isEmpty()) << c.name;
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.name << ": " << why.toStdString();
        }
    }
}

TEST(ReportLimits, FormatWidthsAreCapped)
{
    const struct {
        const char *text;
        int length;
    } cases[] = {
        {"[Format('%20d', 1)]", 20},
        {"[Format('%1000000000d', 1)]", MaxFormatWidth},
        {"[Format('%.99999999999d', 7)]", MaxFormatWidth},
        {"[1 #n%1000000000.2f]", MaxFormatWidth},
    };
    for (const auto &c : cases) {
        QString why;
        const QString text = preparedText(titleTemplate({{"M", QString::fromUtf8(c.text)}}), &why);
        EXPECT_EQ(text.size(), c.length) << c.text << ": " << why.toStdString();
    }
}

TEST(ReportLimits, EmbeddedPicturesAreBoundedTogether)
{
    // 200 x 200 pictures take 160,000 bytes each once decoded.
    const QString hex = pngHex(200, 200);
    const struct {
        int pictures;
        bool loads;
    } cases[] = {{3, true}, {4, false}};
    for (const auto &c : cases) {
        TfrxReport report;
        // The budget fits exactly three decoded pictures; the fourth, P3, goes over it, and the
        // error must name it.
        report.PictureBudget = 3 * 160000;
        QString why;
        const bool ok = report.LoadFromText(titleTemplate({}, {}, QStringList(c.pictures, hex)),
                                            QStringLiteral("pics.fr3"), &why);
        EXPECT_EQ(ok, c.loads) << c.pictures << ": " << why.toStdString();
        if (ok) {
            auto *last = dynamic_cast<TfrxPictureView *>(
                report.FindObject(QStringLiteral("P%1").arg(c.pictures - 1)));
            ASSERT_TRUE(last);
            EXPECT_EQ(last->Picture.size(), QSize(200, 200));
        } else {
            EXPECT_TRUE(why.contains("P3")) << why.toStdString();
        }
    }
}

namespace
{

// A template as the Windows designer writes it: declared UTF-8, texts in the ANSI code
// page. A data band over set `set` shows field `field` after a literal.
QByteArray windowsTemplate(const QString &printer, const QString &set, const QString &field,
                           const QString &literal)
{
    // Arguments fill %1 printer, %2 set, %3 field and %4 literal. The XML says UTF-8 but
    // qel::ansi::encode writes it in the current site code page, so any non-ASCII text is invalid
    // UTF-8.
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                       "<TfrxReport Version=\"4.7\" PrintOptions.Printer=\"%1\">"
                       "<TfrxReportPage Name=\"Page1\">"
                       "<TfrxMasterData Name=\"M1\" Height=\"20\" DataSet=\"%2\">"
                       "<TfrxMemoView Name=\"Cell\" Width=\"500\" Height=\"20\" "
                       "Text=\"%4[%2.&quot;%3&quot;]\"/>"
                       "</TfrxMasterData></TfrxReportPage></TfrxReport>\r\n")
            .arg(printer, set, field, literal);
    return qel::ansi::encode(xml);
}

QStringList cellsOf(const QByteArray &bytes, const QString &set, const QString &field,
                    QString *printer, QString *error)
{
    // The printer name is only filled in when loading succeeds. The set has two records, one
    // Chinese and one with a Latin accent, so both scripts must come through.
    TfrxReport report;
    if (!report.LoadFromText(bytes, QStringLiteral("windows.fr3"), error))
        return {};
    *printer = report.PrinterName();
    TfrxTableDataSet ds;
    ds.UserName = set;
    ds.SetRecords({field}, {{QStringLiteral("挂号费")}, {QStringLiteral("Crème")}});
    report.AddDataSet(&ds);
    if (!report.PrepareReport(error))
        return {};
    return textsOf(report.PreparedPages()->Pages.at(0), QStringLiteral("Cell"));
}

} // namespace

TEST(ReportLoad, WindowsWrittenTemplatesAreReadInTheSiteCodePage)
{
    const QString printer = QStringLiteral("收费处打印机 é");
    const QString set = QStringLiteral("费用");
    const QString field = QStringLiteral("项目");
    const QString literal = QStringLiteral("Café 收费：");
    const QByteArray plain = windowsTemplate(printer, set, field, literal);
    // Makes sure the bytes really fail as UTF-8, or the cases below would not test the code-page
    // fallback.
    QStringDecoder check(QStringDecoder::Utf8);
    const QString decoded = check.decode(plain);
    Q_UNUSED(decoded);
    ASSERT_TRUE(check.hasError()) << "the template's bytes must not be UTF-8";
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"as written", plain},
        {"byte-order mark", "\xEF\xBB\xBF" + plain},
        {"blank lines first", "\r\n\r\n  " + plain},
        {"mark and blank lines", "\xEF\xBB\xBF\r\n" + plain},
        {"no declaration", plain.mid(plain.indexOf("<TfrxReport"))},
        {"declared GB2312", QByteArray(plain).replace("utf-8", "GB2312")},
    };
    for (const auto &c : cases) {
        QString shownPrinter, why;
        EXPECT_EQ(cellsOf(c.bytes, set, field, &shownPrinter, &why),
                  (QStringList{literal + QStringLiteral("挂号费"), literal + QStringLiteral("Crème")}))
            << c.name << ": " << why.toStdString();
        EXPECT_EQ(shownPrinter, printer) << c.name;
    }

    // A site on a Western code page reads its templates in that one.
    ASSERT_TRUE(qel::ansi::setCodePage("CP1252"));
    const QString western = QStringLiteral("Müller über Straße ");
    QString shownPrinter, why;
    const QStringList cells =
        cellsOf(windowsTemplate(QStringLiteral("Drücker"), "Daten", "Feld", western), "Daten",
                "Feld", &shownPrinter, &why);
    ASSERT_TRUE(qel::ansi::setCodePage("CP936"));
    EXPECT_EQ(cells.value(1), western + QStringLiteral("Crème")) << why.toStdString();
    EXPECT_EQ(shownPrinter, QStringLiteral("Drücker"));

    // Saved back, the template is valid UTF-8 and reads the same.
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromText(plain, QStringLiteral("windows.fr3"), &why)) << why.toStdString();
    const QString file = qeltest::tempDir() + "/saved.fr3";
    ASSERT_TRUE(report.SaveToFile(file, &why)) << why.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    QStringDecoder strict(QStringDecoder::Utf8);
    const QString savedText = strict.decode(saved);
    Q_UNUSED(savedText);
    EXPECT_FALSE(strict.hasError());
    EXPECT_TRUE(saved.contains(literal.toUtf8()));
    EXPECT_EQ(cellsOf(saved, set, field, &shownPrinter, &why).value(0),
              literal + QStringLiteral("挂号费"))
        << why.toStdString();
    EXPECT_EQ(shownPrinter, printer);
}

namespace
{

// A cell reference ("B12") as 0-based row and column.
std::pair<int, int> cellOf(const QString &ref)
{
    // Letters are taken as base-26 digits starting from A = 1, so "B12" gives row 11, column 1 and
    // "AA1" gives column 26. Capital letters are assumed.
    int col = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        col = col * 26 + (ref[i].unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, col - 1};
}

// A merged block with inclusive bounds, 0-based as cellOf returns them.
struct Range {
    int r0, c0, r1, c1;
    bool contains(std::pair<int, int> c) const
    {
        return c.first >= r0 && c.first <= r1 && c.second >= c0 && c.second <= c1;
    }
};

} // namespace

// Frames drawn around groups of memos overlap them; merged ranges never may (the workbook is
// then damaged), and every memo's text lands in a cell no other merge hides.
TEST(ReportExport, OverlappingObjectsGiveDisjointMerges)
{
    TfrxReport report;
    // A and B overlap each other, Box covers all of them with no text, and C lies inside Box.
    const QByteArray tpl =
        "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"200\">"
        "<TfrxMemoView Name=\"A\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"60\" Text=\"甲\"/>"
        "<TfrxMemoView Name=\"B\" Left=\"100\" Top=\"20\" Width=\"300\" Height=\"60\" Text=\"乙\"/>"
        "<TfrxMemoView Name=\"Box\" Left=\"0\" Top=\"0\" Width=\"500\" Height=\"150\"/>"
        "<TfrxMemoView Name=\"C\" Left=\"0\" Top=\"100\" Width=\"500\" Height=\"40\" Text=\"丙\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    QString why;
    ASSERT_TRUE(report.LoadFromText(tpl, "overlap.fr3", &why)) << why.toStdString();
    const QString file = qeltest::tempDir() + "/overlap.xlsx";
    ASSERT_TRUE(report.ExportToXlsx(file, &why)) << why.toStdString();

    std::vector<Range> merges;
    std::map<QString, std::pair<int, int>> textCell; // text -> its cell
    QStringList strings;
    // Shared strings are collected in order, so a cell's index picks its text.
    QXmlStreamReader ss(qeltest::zipPart(file, "xl/sharedStrings.xml"));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("t"))
            strings << ss.readElementText();
    QXmlStreamReader sheet(qeltest::zipPart(file, "xl/worksheets/sheet1.xml"));
    QString cell;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = sheet.attributes();
        if (sheet.name() == QLatin1String("mergeCell")) {
            const QStringList ends = a.value("ref").toString().split(':');
            const auto [r0, c0] = cellOf(ends.value(0));
            const auto [r1, c1] = cellOf(ends.value(1));
            merges.push_back({r0, c0, r1, c1});
        } else if (sheet.name() == QLatin1String("c")) {
            // Only cells of type "s" (shared string) are tracked. cell is reset for every other
            // cell so their <v> values are ignored.
            cell = a.value("t") == QLatin1String("s") ? a.value("r").toString() : QString();
        } else if (sheet.name() == QLatin1String("v") && !cell.isEmpty()) {
            textCell[strings.value(sheet.readElementText().toInt())] = cellOf(cell);
        }
    }
    ASSERT_GE(merges.size(), 2u);
    for (size_t i = 0; i < merges.size(); ++i)
        for (size_t j = i + 1; j < merges.size(); ++j) {
            const Range &a = merges[i], &b = merges[j];
            // Two ranges are disjoint when one ends above the other or to the left of it.
            EXPECT_TRUE(a.r1 < b.r0 || b.r1 < a.r0 || a.c1 < b.c0 || b.c1 < a.c0)
                << "merges " << i << " and " << j << " overlap";
        }
    for (const char *text : {"甲", "乙", "丙"}) {
        const auto it = textCell.find(QString::fromUtf8(text));
        ASSERT_NE(it, textCell.end()) << text;
        for (const Range &m : merges)
            EXPECT_TRUE(!m.contains(it->second) ||
                        (it->second.first == m.r0 && it->second.second == m.c0))
                << text << " is hidden inside a merge";
    }
}

namespace
{

// Five days of income and five fee classes, each chart on its own data set.
struct ChartReport {
    TfrxReport report;
    TfrxTableDataSet days, classes;
    static constexpr TColor LineColor = 0x0000C0; // red in blue-green-red
    ChartReport()
    {
        // SeriesColor 192 is 0x0000C0, the same as LineColor. Daily amounts rise from 100 to 500,
        // and the five classes sum to 1000 with the first holding 500.
        const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.7"><TfrxReportPage Name="Page1" PaperWidth="150" PaperHeight="190" LeftMargin="5" RightMargin="5" TopMargin="5" BottomMargin="5">
<TfrxReportTitle Name="T" Left="0" Top="0" Width="529" Height="640">
<TfrxChartView Name="Line" Left="0" Top="0" Width="500" Height="280" ChartType="ctLine" DataSetName="C0" CategoryField="日期" ValueField="金额" Title="每日收入" SeriesColor="192"/>
<TfrxChartView Name="Pie" Left="0" Top="300" Width="500" Height="280" ChartType="ctPie" DataSetName="C1" CategoryField="类别" ValueField="金额" Title="收入构成"/>
</TfrxReportTitle></TfrxReportPage></TfrxReport>)";
        QString why;
        EXPECT_TRUE(report.LoadFromText(xml, "charts.fr3", &why)) << why.toStdString();
        days.UserName = "C0";
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back({QStringLiteral("12-0%1").arg(i + 1), 100.0 * (i + 1)});
        days.SetRecords({"日期", "金额"}, rows);
        classes.UserName = "C1";
        classes.SetRecords({"类别", "金额"}, {{"西药费", 500.0},
                                              {"检查费", 200.0},
                                              {"治疗费", 150.0},
                                              {"床位费", 100.0},
                                              {"材料费", 50.0}});
        report.AddDataSet(&days);
        report.AddDataSet(&classes);
    }
};

// Pixels of the rectangle close to the colour.
int chartPixels(const QImage &img, const QRectF &r, const QColor &c)
{
    // A pixel counts when its red, green and blue differences add up to less than 30. The
    // rectangle is widened to whole pixels and clipped to the image.
    int n = 0;
    const QRect box = r.toAlignedRect().intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                     std::abs(p.blue() - c.blue()) <
                 30;
        }
    return n;
}

TEST(ReportCharts, LineAndPieChartsDrawTheirDataSet)
{
    ChartReport cr;
    QString why;
    ASSERT_TRUE(cr.report.PrepareReport(&why)) << why.toStdString();
    const auto pages = cr.report.PreparedPages();
    ASSERT_EQ(pages->Count(), 1);
    const TfrxPreparedItem *line = itemOf(pages->Pages[0], "Line");
    const TfrxPreparedItem *pie = itemOf(pages->Pages[0], "Pie");
    ASSERT_TRUE(line && pie);
    // One point per record of C0, in order; the fifth is 12-05 with 500.
    ASSERT_EQ(line->Points.size(), 5u);
    EXPECT_EQ(line->Points[4].Category, "12-05");
    EXPECT_EQ(line->Points[4].Value, 500);
    const QImage img = pages->PageImage(0);

    // The line rises: its pixels in the left fifth lie lower than in the right fifth.
    const QColor red(0xC0, 0, 0);
    const QRectF r = line->Rect;
    const QRectF leftPart(r.left(), r.top(), r.width() / 5, r.height());
    const QRectF rightPart(r.right() - r.width() / 5, r.top(), r.width() / 5, r.height());
    // Image y grows downward, so a rising line has a larger mean y on the left. Each pixel is
    // tested through chartPixels on a 1 × 1 rectangle; -1 when no pixel matches.
    auto meanY = [&](const QRectF &part) {
        double sum = 0;
        int n = 0;
        const QRect box = part.toAlignedRect().intersected(img.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (chartPixels(img, QRectF(x, y, 1, 1), red)) {
                    sum += y;
                    ++n;
                }
        return n ? sum / n : -1.0;
    };
    // Both fifths must contain some line pixels, or the comparison of means below would mean
    // nothing.
    ASSERT_GT(chartPixels(img, leftPart, red), 10);
    ASSERT_GT(chartPixels(img, rightPart, red), 10);
    EXPECT_GT(meanY(leftPart), meanY(rightPart) + 50);

    // Every class has its slice; the largest (half of the total) covers the most.
    const QColor first(0x44, 0x72, 0xC4), fifth(0x5B, 0x9B, 0xD5), second(0xED, 0x7D, 0x31);
    const int biggest = chartPixels(img, pie->Rect, first);
    // The margins are loose: the largest slice must beat twice the second colour's count less 200
    // pixels of slack for edges, and eight times the fifth's.
    EXPECT_GT(biggest, 2 * chartPixels(img, pie->Rect, second) - 200);
    EXPECT_GT(chartPixels(img, pie->Rect, fifth), 20);
    EXPECT_GT(biggest, 8 * chartPixels(img, pie->Rect, fifth));
    // Nothing of the line's colour in the pie.
    EXPECT_EQ(chartPixels(img, pie->Rect, red), 0);
}

TEST(ReportCharts, ChartsGoIntoPdfAndWorkbooks)
{
    ChartReport cr;
    QString why;
    const QString pdf = qeltest::tempDir() + "/charts.pdf";
    ASSERT_TRUE(cr.report.ExportToPdf(pdf, &why)) << why.toStdString();
    // Files of 1000 bytes or less are taken as failed exports. The text check runs only when
    // pdftotext is installed.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (!pdftotext.isEmpty()) {
        const QString text = run(pdftotext, {pdf, "-"});
        EXPECT_TRUE(text.contains("每日收入")) << text.toStdString();
        EXPECT_TRUE(text.contains("西药费")) << text.toStdString();
    }
    const QString xlsx = qeltest::tempDir() + "/charts.xlsx";
    ASSERT_TRUE(cr.report.ExportToXlsx(xlsx, &why)) << why.toStdString();
    // One image per chart is embedded in the workbook's media folder.
    EXPECT_FALSE(qeltest::zipPart(xlsx, "xl/media/image1.png").isEmpty());
    EXPECT_FALSE(qeltest::zipPart(xlsx, "xl/media/image2.png").isEmpty());
}

TEST(ReportCharts, ChartSettingsSurviveASave)
{
    ChartReport cr;
    const QString file = qeltest::tempDir() + "/charts.fr3";
    QString why;
    ASSERT_TRUE(cr.report.SaveToFile(file, &why)) << why.toStdString();
    TfrxReport back;
    ASSERT_TRUE(back.LoadFromFile(file, &why)) << why.toStdString();
    // No warnings means the chart class is known on reload. Kind, fields, title and the series
    // colour must all come back as saved.
    EXPECT_TRUE(back.Warnings().isEmpty());
    const auto *pie = dynamic_cast<const TfrxChartView *>(back.FindObject("Pie"));
    ASSERT_TRUE(pie);
    EXPECT_EQ(pie->ChartKind, TfrxChartKind::ctPie);
    EXPECT_EQ(pie->CategoryField, "类别");
    EXPECT_EQ(pie->Title, "收入构成");
    const auto *line = dynamic_cast<const TfrxChartView *>(back.FindObject("Line"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->SeriesColor, ChartReport::LineColor);
}

} // namespace
