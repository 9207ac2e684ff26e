// The operation-log viewer with its month import, the SMS templates and the queued SMS list
// on the stand-in server, under a fixed clock (2026-03-15 10:00).

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/transport/tcp_client.h"
#include "framework/form_ex.h"
#include "modules/master/logs/message_template.h"
#include "modules/master/logs/optlog_view.h"
#include "modules/master/logs/short_message_view.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace qelmastertest;

namespace
{
// The fixed "now" that the now source returns in every test; the queue test checks its date range
// against it, opening a week before it and ending at it.
const QDateTime kNow(QDate(2026, 3, 15), QTime(10, 0, 0));

// SetUp runs the base fixture first and stops if that failed fatally, because every later step
// needs its client. It then installs the clock sources and empties the business log, the queued
// messages and the templates. Five templates are written: ids 1 and 2 of class 5, with flags 1 and
// 0, then ids 3, 4 and 5 of classes 7, 8 and 1, each flagged 1.
class LogsAndSms : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        SetNowSource([] { return kNow; });
        // The tick source reads m_tick, so fire() can move time forward by a known amount instead
        // of waiting on a real timer.
        SetTickSource([this] { return m_tick; });
        // Emptying the business log leaves logRow's rows as the only ones an import can bring in.
        exec(QStringLiteral("delete from t_qel_business_log"));
        exec(QStringLiteral("delete from t_bas_ShortMessage"));
        exec(QStringLiteral("delete from T_Bas_SMS_Template"));
        exec(QString::fromUtf8(
            "insert into T_Bas_SMS_Template(id, name, classid, memo, flag, state) values "
            "(1, '入院通知', 5, '[姓名]您好，住院号[住院号]。', 1, 0), "
            "(2, '入院提醒(简)', 5, '[姓名]请到病区。', 0, 0), "
            "(3, '出院通知', 7, '[姓名]您好，出院手续已办完。', 1, 0), "
            "(4, '欠费提醒', 8, '[姓名]请缴费。', 1, 0), (5, '预存到账', 1, '[姓名]预存成功。', 1, "
            "0)"));
    }
    // The suite's server answers this version (the client fixture's answers 1.0.23.9).
    static void startServerAnswering(const QString &version)
    {
        qel::appserver::QelAppServerOptions o;
        o.serverVersion = version;
        // The server's log callback drops every line, so the suite's output stays quiet.
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        QString error;
        // release() moves the started server out of its unique_ptr into the suite-wide server
        // pointer that the tests' StatementFault uses.
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
        menuTableMade = false;
    }
    void TearDown() override
    {
        // Both clock sources are cleared before the base TearDown runs, because the tick lambda
        // captures this fixture and must not be called after it is gone.
        SetNowSource(nullptr);
        SetTickSource(nullptr);
        MasterWindowTest::TearDown();
    }
    // A log row as a window writes it, in the table and (logged) in the server's log.
    void logRow(const QString &when, qint64 code, const QString &message, bool inTable = true)
    {
        // Single quotes in the message are doubled so they stay inside the SQL literal; a message
        // a'b is written as a''b.
        const QString insert =
            QStringLiteral("insert into T_Sys_Opt_Log(optdate,optcode, opterid, message, mcode, "
                           "loglevel, dblog)values('%1',%2,1,'%3','HIS',0,'k')")
                .arg(when)
                .arg(code)
                .arg(QString(message).replace(QLatin1Char('\''), QStringLiteral("''")));
        // With inTable false, only the server's business-log row is written. This models a row
        // that exists only in the log and that an import has to bring into the table.
        if (inTable) {
            ASSERT_TRUE(exec(insert));
        }
        // The whole insert statement becomes the log text. Its quotes are doubled again because it
        // sits inside a second literal.
        QString logged = insert;
        logged.replace(QLatin1Char('\''), QStringLiteral("''"));
        // log_month takes the first seven characters of when and removes the dash, so "2025-12-10
        // 08:00:00" gives "202512".
        ASSERT_TRUE(exec(QStringLiteral("insert into t_qel_business_log(log_time, log_month, "
                                        "client, log_text) values ('%1', '%2', 't', '%3')")
                             .arg(when, when.left(7).remove(QLatin1Char('-')), logged)));
    }
    // Style 112 gives the date as yyyymmdd, so its first six characters match yyyymm. The messages
    // come back sorted and joined with commas, and a month with no rows gives an empty string.
    QString monthRows(const QString &yyyymm)
    {
        return column(QStringLiteral("select message from T_Sys_Opt_Log where "
                                     "convert(varchar(6),optdate,112) = '%1' order by message")
                          .arg(yyyymm))
            .join(u',');
    }
    // Lets a tree list's query wait pass and fires it.
    void fire(TfTreeBase *w)
    {
        // Adding 1000 to the tick counter lets the query's wait pass. The query event is then
        // ticked directly; if the form has no such event, only settle() runs.
        m_tick += 1000;
        if (TQelEventEx *e =
                w->QelFormEx1->QelEventList().GetEventEx(QLatin1String(TfTreeBase::kQueryEvent)))
            e->Tick();
        settle();
    }
    // The counter starts at a large value, so later additions to it never take it near zero.
    qint64 m_tick = 1000000;
    // The first column of every row.
    QStringList column(const QString &sql)
    {
        TADOQuery q;
        // A failed open is recorded as a test failure, but it still returns an empty list, because
        // the loop checks Active() before reading any row.
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList out;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out;
    }
};

// The import needs a server from 1.0.25 on; 1.0.24 shows the action and says so.
class LogImport : public LogsAndSms
{
public:
    // This version is 1.0.25 or later, so the import is both shown and allowed.
    static void SetUpTestSuite() { startServerAnswering(QStringLiteral("1.0.28.149")); }
};
class LogImportAt1024 : public LogsAndSms
{
public:
    // This version is below 1.0.25 but at least 1.0.24, so the import is shown but refused.
    static void SetUpTestSuite() { startServerAnswering(QStringLiteral("1.0.24.1")); }
};
} // namespace

// The tag picks a span of months that ends at the given day: 0 is the current month only, and 1 is
// the previous month only, crossing the year so January gives "202512". Tag 2 is three months
// ending with the current one, and tag 3 is six.
TEST_F(LogsAndSms, ImportMonthsFollowTheTag)
{
    struct Case {
        int tag;
        QDate today;
        QStringList months;
    };
    const QList<Case> cases{
        {0, QDate(2026, 3, 15), {"202603"}},
        {1, QDate(2026, 1, 31), {"202512"}},
        {2, QDate(2026, 3, 1), {"202601", "202602", "202603"}},
        {3, QDate(2026, 3, 31), {"202510", "202511", "202512", "202601", "202602", "202603"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(TfmOptlogView::ImportMonths(c.tag, c.today), c.months);
    }
}

// Tag 2 covers 202601 to 202603. Row a is in both the table and the log, rows b and c are only in
// the log, and row old is outside the span.
TEST_F(LogImport, ReplacesTheMonthsOnceAndAFailedImportLeavesThem)
{
    logRow(QStringLiteral("2026-03-02 08:00:00"), 80104000, QStringLiteral("a"));
    logRow(QStringLiteral("2026-03-03 08:00:00"), 80104000, QStringLiteral("b"), false);
    logRow(QStringLiteral("2026-02-10 08:00:00"), 80107000, QStringLiteral("c"), false);
    logRow(QStringLiteral("2025-12-10 08:00:00"), 80107000, QStringLiteral("old"));
    TfmOptlogView view;
    show(&view);

    {
        // The fault lasts until the end of this block. hits() being at least one shows that the
        // import reached its insert before it failed.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Sys_Opt_Log"));
        EXPECT_FALSE(view.ImportLog(2));
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_EQ(hintText(), QStringLiteral("日志导入失败！"));
    // Row a survives the failed import, so the month's delete does not stand when the insert after
    // it fails.
    EXPECT_EQ(monthRows(QStringLiteral("202603")), QStringLiteral("a")) << "nothing deleted";
    EXPECT_EQ(monthRows(QStringLiteral("202602")), QString());

    // Running the import twice gives the same rows both times, so an import replaces its months
    // rather than adding to them. 202512 lies outside tag 2's span and is left alone.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_TRUE(view.ImportLog(2));
        EXPECT_EQ(hintText(), QStringLiteral("日志已成功导入，可以查询了！"));
        EXPECT_EQ(monthRows(QStringLiteral("202603")), QStringLiteral("a,b"));
        EXPECT_EQ(monthRows(QStringLiteral("202602")), QStringLiteral("c"));
        EXPECT_EQ(monthRows(QStringLiteral("202512")), QStringLiteral("old"));
    }
    // takeSent also clears the recorded statements, and none of them is a delete from the log
    // table.
    EXPECT_TRUE(takeSent(QStringLiteral("delete from T_Sys_Opt_Log")).isEmpty())
        << "the client deletes nothing itself";
}

// This uses the fixture's default server, not the suite's, and at that version the import button
// is hidden.
TEST_F(LogsAndSms, ImportIsHiddenBeforeServer1024)
{
    TfmOptlogView view;
    show(&view);
    EXPECT_FALSE(view.btnImport->isVisible());
}

TEST_F(LogImportAt1024, ImportIsShownButRefusedWithTheVersionText)
{
    logRow(QStringLiteral("2026-03-03 08:00:00"), 80104000, QStringLiteral("b"), false);
    TfmOptlogView view;
    show(&view);
    EXPECT_TRUE(view.btnImport->isVisible());
    // The refusal imports nothing: b exists only in the log, so its month stays empty.
    EXPECT_FALSE(view.ImportLog(0));
    EXPECT_EQ(hintText(), QStringLiteral("服务器版本不支持日志导入功能：1.0.25以上版本"));
    EXPECT_EQ(monthRows(QStringLiteral("202603")), QString());
}

TEST_F(LogsAndSms, ListFiltersByModuleTimeAndTheChosenSearchKind)
{
    // The first two rows fall under top menu 801 and the third under 804. The fourth row is on
    // another day, so the date range below leaves it out.
    logRow(QStringLiteral("2026-03-15 09:00:00"), 80104001, QStringLiteral("停用科室'内科'"));
    logRow(QStringLiteral("2026-03-15 09:10:00"), 80107002, QStringLiteral("修改频次"));
    logRow(QStringLiteral("2026-03-15 09:20:00"), 80401000, QStringLiteral("入院登记"));
    logRow(QStringLiteral("2026-03-01 09:20:00"), 80104001, QStringLiteral("上月"));
    TfmOptlogView view;
    show(&view);
    view.DateBegin->setDateTime(QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    view.DateEnd->setDateTime(QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59)));

    // A top menu filters by 3 digits, a module by 6.
    TTreeNode *system = nodeById(view.TV, QStringLiteral("80100000"));
    ASSERT_NE(system, nullptr);
    view.TV->setSelected(system);
    settle();
    // The top menu 80100000 matches on "801", which takes both 801xxxxx rows. The later of the two
    // is listed first.
    EXPECT_EQ(listed(view.SG, "message"),
              (QStringList{QStringLiteral("修改频次"), QStringLiteral("停用科室'内科'")}));
    EXPECT_EQ(view.TC->Tabs(), QStringList{QStringLiteral("系统管理")});
    TTreeNode *dept = nodeById(view.TV, QStringLiteral("80104000"));
    ASSERT_NE(dept, nullptr);
    view.TV->setSelected(dept);
    settle();
    // The module 80104000 matches on "801040", which leaves only 80104001.
    EXPECT_EQ(listed(view.SG, "message"), QStringList{QStringLiteral("停用科室'内科'")});
    EXPECT_EQ(view.gbDetial->text(), QStringLiteral("明细信息【科室管理】："));

    // The kind names the parameter; a quote stays text; an empty box adds none.
    view.TV->setSelected(system);
    settle();
    // Kind 5 searches the message, which the like condition on l.message below confirms.
    view.cbeType->setQelValue(QStringLiteral("5"));
    // An empty text matches every statement, so this call just clears the record before the
    // search.
    takeSent(QString());
    view.bteSearch->setText(QStringLiteral("'内科'"));
    // The delayed-change handler is called directly instead of waiting for its delay.
    view.bteSearchQelDelayChange();
    QStringList sql = takeSent(QStringLiteral("T_Sys_Opt_Log"));
    EXPECT_EQ(listed(view.SG, "message"), QStringList{QStringLiteral("停用科室'内科'")});
    ASSERT_FALSE(sql.isEmpty());
    // The typed quotes are doubled inside the like pattern, so they are searched as plain text.
    EXPECT_TRUE(sql[0].contains(QStringLiteral("l.message like '%''内科''%'")));
    view.bteSearch->setText(QString());
    view.bteSearchQelDelayChange();
    sql = takeSent(QStringLiteral("T_Sys_Opt_Log"));
    ASSERT_FALSE(sql.isEmpty());
    EXPECT_FALSE(sql[0].contains(QStringLiteral(" like ")));
    // SearchParamName maps a kind to the name of its query parameter; kind "6" maps to none.
    EXPECT_EQ(TfmOptlogView::SearchParamName(QStringLiteral("3")), QStringLiteral("optername"));
    EXPECT_EQ(TfmOptlogView::SearchParamName(QStringLiteral("6")), QString());
}

// The search starts after the selected node and wraps past the end, but it never tests node 0.
// Searching for the first node's name therefore fails, while the second node's name is found after
// wrapping.
TEST_F(LogsAndSms, TreeSearchWrapsAndNeverTestsTheFirstNode)
{
    TfmOptlogView view;
    show(&view);
    TTreeNode *first = view.TV->GetFirstNode();
    ASSERT_NE(first, nullptr);
    const int count = view.TV->NodeCount();
    TTreeNode *last = view.TV->Node(count - 1);
    view.TV->setSelected(last);
    EXPECT_FALSE(view.SearchTVName(first->Text())) << "only the first node has that name";
    // The selection is set back to the last node, so the second search also starts there.
    view.TV->setSelected(last);
    TTreeNode *second = view.TV->Node(1);
    EXPECT_TRUE(view.SearchTVName(second->Text()));
    EXPECT_EQ(view.TV->Selected(), second) << "wrapped from the last node";
}

TEST_F(LogsAndSms, ANewDefaultUnticksTheOthersOfItsTypeInOneTransaction)
{
    // Gives the flags of one class in id order; for class 5 that starts as "1,0".
    const auto flags = [this](int type) {
        return column(QStringLiteral("select flag from T_Bas_SMS_Template where classid = %1 "
                                     "order by id")
                          .arg(type))
            .join(u',');
    };
    const QString before5 = flags(5), before7 = flags(7);
    ASSERT_TRUE(before5.contains(QLatin1Char('1')));
    const auto addDefault = [this](const QString &name) {
        TfMessageTemplate d;
        // Mode 1 with no id opens a new template; the later test opens mode 2 with an existing id.
        EXPECT_TRUE(d.initFm(1, QString(), 80180001));
        d.cbeType->setQelValue(QStringLiteral("5"));
        show(&d);
        d.edtName->setText(name);
        d.mmoMemo->setPlainText(QStringLiteral("[姓名]请到病区"));
        d.chkDefault->setChecked(true);
        return d.FunSave();
    };
    {
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Bas_SMS_Template"));
        EXPECT_FALSE(addDefault(QStringLiteral("新入院A")));
    }
    // The failed insert leaves class 5's flags as they were. Clearing the other defaults and
    // inserting therefore commit or fail together.
    EXPECT_EQ(flags(5), before5) << "the untick went back with the failed insert";
    EXPECT_TRUE(addDefault(QStringLiteral("新入院B")));
    QString expected = before5;
    expected.replace(QLatin1Char('1'), QLatin1Char('0'));
    // After a successful save, "1,0" becomes "0,0,1": the new template is the only default of
    // class 5, and class 7 is unchanged.
    EXPECT_EQ(flags(5), expected + QStringLiteral(",1"));
    EXPECT_EQ(flags(7), before7);
}

TEST_F(LogsAndSms, TemplateListShowsTheChosenType)
{
    TfMessageTemplateView view;
    show(&view);
    TTreeNode *admission = nodeById(view.TV, QStringLiteral("5"));
    ASSERT_NE(admission, nullptr);
    view.TV->setSelected(admission);
    // Selecting type 5 and then firing the query lists both class-5 templates in id order. The
    // detail caption names the first of them.
    fire(&view);
    EXPECT_EQ(listed(view.SG),
              (QStringList{QStringLiteral("入院通知"), QStringLiteral("入院提醒(简)")}));
    EXPECT_EQ(view.gbDetial->text(), QStringLiteral("明细信息【入院通知】："));
}

TEST_F(LogsAndSms, TemplateNamesPlaceholdersAndTheFilledMessage)
{
    const QString id = scalar(QStringLiteral("select id from T_Bas_SMS_Template where name = "
                                             "'入院通知'"));
    ASSERT_FALSE(id.isEmpty());
    {
        // The loaded name is not asked about; another template's name is.
        TfMessageTemplate d;
        // Opening with the id of a template loads it; the type box then shows its class, 5.
        ASSERT_TRUE(d.initFm(2, id, 80180002));
        show(&d);
        EXPECT_EQ(d.cbeType->QelValue(), QStringLiteral("5"));
        ASSERT_GT(d.TV->NodeCount(), 1);
        EXPECT_EQ(d.TV->Node(0)->Text(), QStringLiteral("所有参数"));
        d.mmoMemo->setPlainText(QStringLiteral("[姓名]，[姓名]：住院号[住院号]"));
        d.chkDefault->setChecked(true);
        // Saving under the loaded template's own name asks nothing. This save stores two name
        // placeholders in the default template, which the message below relies on.
        EXPECT_TRUE(d.FunSave());
        EXPECT_TRUE(boxes.isEmpty());
        d.edtName->setText(QStringLiteral("出院通知"));
        // Answer 7 turns down the duplicate-name question, so FunSave returns false and nothing is
        // saved. Answer 6 is set back afterwards.
        boxAnswer = 7; // IDNO
        EXPECT_FALSE(d.FunSave());
        EXPECT_EQ(boxes, QStringList{QStringLiteral("名称【出院通知】已存在是否继续保存")});
        boxAnswer = 6;

        // A double click puts the placeholder at the caret.
        d.mmoMemo->setPlainText(QStringLiteral("电话："));
        // The caret goes to the end, so the inserted placeholder follows the existing text.
        d.mmoMemo->moveCursor(QTextCursor::End);
        TTreeNode *phone = nullptr;
        for (int i = 0; i < d.TV->NodeCount(); ++i)
            if (d.TV->Node(i)->Text() == QStringLiteral("[联系电话]"))
                phone = d.TV->Node(i);
        ASSERT_NE(phone, nullptr);
        d.TV->setSelected(phone);
        // A double click inserts the selected node's text at the caret.
        d.TVDblClick();
        EXPECT_EQ(d.mmoMemo->toPlainText(), QStringLiteral("电话：[联系电话]"));

        // A type without its query keeps the placeholders shown.
        const int shown = d.TV->NodeCount();
        // Type 8 has no placeholder query. The tree keeps its nodes, and exactly one session error
        // names the query it looked for.
        ASSERT_TRUE(d.cbeType->QelSetText(QStringLiteral("欠费提醒")));
        settle();
        EXPECT_EQ(d.TV->NodeCount(), shown);
        EXPECT_EQ(sessionErrors.size(), 1);
        EXPECT_TRUE(sessionErrors.value(0).contains(QStringLiteral("fMessageTemplate_sql_8")));
        sessionErrors.clear();
    }

    // The default template fills every use of a placeholder; no phone, no message. An
    // admission's message is addressed by the stay.
    TfShortMessageView host;
    // setShortMessage fills the default class-5 template saved above for this stay. That template
    // has the name placeholder twice, so the patient's name appears twice and no bracket is left.
    host.setShortMessage(QStringLiteral("1100201"), QStringLiteral("5"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_bas_ShortMessage")),
              QStringLiteral("1"));
    const QString text = scalar(QStringLiteral("select Content from t_bas_ShortMessage"));
    EXPECT_FALSE(text.contains(QLatin1Char('[')));
    EXPECT_EQ(text.count(scalar(QStringLiteral("select p.name from T_Ihp_Inhospital i join "
                                               "t_cli_patient p on p.id = i.patientid where "
                                               "i.id = 1100201"))),
              2);
    // With both of this patient's phone numbers cleared, the next call adds no message and the
    // count stays at one.
    exec(QStringLiteral("update t_cli_patient set cellphoneno = '', hometelno = '' where id = "
                        "(select patientid from T_Ihp_Inhospital where id = 9001)"));
    host.setShortMessage(QStringLiteral("9001"), QStringLiteral("5"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_bas_ShortMessage")),
              QStringLiteral("1"));
}

TEST_F(LogsAndSms, QueueOpensOnTheLastWeekAndPresetsWaitForTheNextQuery)
{
    // Two queued messages fall within the last week of the fixed now; the third is from the start
    // of the month, earlier than that.
    exec(QStringLiteral("insert into t_bas_ShortMessage(MessType, PatientID, SendNum, Content, "
                        "opterID, PlanTime, state, optDate) values ('5', 'Z1', '1380', '入院', 1, "
                        "'2026-03-14 08:00:00', 0, '2026-03-14 08:00:00'), ('7', 'Z2', '1390', "
                        "'出院', 1, '2026-03-13 08:00:00', 0, '2026-03-13 08:00:00'), ('7', 'Z3', "
                        "'1391', '早', 1, '2026-03-01 08:00:00', 0, '2026-03-01 08:00:00')"));
    TfShortMessageView view;
    show(&view);
    EXPECT_EQ(view.dtDR->currentText(), QStringLiteral("近一周"));
    EXPECT_EQ(view.dtSDate->dateTime(), kNow.addDays(-7));
    EXPECT_EQ(view.dtEDate->dateTime(), kNow);
    EXPECT_EQ(listed(view.SG, "Content"),
              (QStringList{QStringLiteral("入院"), QStringLiteral("出院")}));
    QStringList sql = takeSent(QStringLiteral("t_bas_ShortMessage"));
    ASSERT_FALSE(sql.isEmpty());
    // The opening query has no type filter.
    EXPECT_FALSE(sql[0].contains(QStringLiteral("MessType =")));

    // Choosing preset 0 moves the start to midnight of today but sends no query, so the grid keeps
    // its two rows until a query runs.
    view.dtDR->ChangeIndex(0, true);
    EXPECT_EQ(view.dtSDate->dateTime(), QDateTime(kNow.date(), QTime(0, 0)));
    EXPECT_TRUE(takeSent(QStringLiteral("t_bas_ShortMessage")).isEmpty());
    EXPECT_EQ(listed(view.SG, "Content").size(), 2) << "the list waits";

    view.dtDR->ChangeIndex(3, true);
    view.trcmbType->setQelValue(QStringLiteral("7"));
    // The search handler runs the pending query with preset 3 and type 7, and only one message
    // remains.
    view.bteSearchQelDelayChange();
    EXPECT_EQ(listed(view.SG, "Content"), QStringList{QStringLiteral("出院")});
}
