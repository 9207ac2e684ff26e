// The general report against the in-process stand-in server on the demo database: the demo
// report 8039101 and a few small reports the suite adds, driven offscreen with mouse and key
// events; printing goes to a PDF file.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/folder.h"
#include "controls/skin/hint_form.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/condition.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "framework/frx_rep_ex.h"
#include "framework/pop_condition.h"
#include "framework/rp_preview.h"
#include "modules/startup/reports/general_report.h"
#include "modules/startup/reports/pop_condition_dialog.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/excel/workbook.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/demo_server.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_support.h"
#include "tests/support/when_shown.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace qel::startup;

namespace
{

// One message the window sent to the host through OnSendFormMess, holding copies of its iMessType
// and iPrivilegeID. Tests compare the recorded pairs against fixed values.
struct HostMessage {
    int type;
    qint64 id;
};

using qeltest::WhenShown;

// The default query range is two whole days. dates() applies it, and the angle-switch test expects
// these exact strings back from the sdate and edate conditions.
const QString kFrom = QStringLiteral("2026-12-01 00:00:00");
const QString kTo = QStringLiteral("2026-12-02 23:59:59");

// The fixture shares one in-process server across the suite. Each test gets a fresh client,
// parameters, data module and session login. Every window a test opens stays alive in forms until
// TearDown, or until a test clears forms itself.
class GeneralReport : public ::testing::Test
{
protected:
    // Runs once per suite, so every test sees the same seeded tables and reports. The server log
    // callback discards all output. release() hands ownership to the static pointer, which
    // TearDownTestSuite deletes. If the server fails to start, the ASSERT returns before seed()
    // runs.
    static void SetUpTestSuite()
    {
        qel::appserver::QelAppServerOptions o;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        QString error;
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
        seed();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Runs one statement on the server directly, bypassing the client. Because ASSERT_TRUE inside
    // a void helper only returns from the helper, a failed statement marks the test failed while
    // the caller goes on. The message carries both the server error and the SQL text.
    static void exec(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(server->execSql(sql, &error)) << error.toStdString() << "\n"
                                                  << sql.toStdString();
    }
    // Registers a report under the parent 8039000 with appcode 'RPT' and grants it to role 1. The
    // same id is used as both id and code; for example 8039190 becomes code 8039190. The name is
    // spliced in unescaped.
    static void addReport(qint64 id, const QString &name)
    {
        exec(QStringLiteral("insert into t_sys_privilege(id, code, name, parentid, appcode, "
                            "orderno, rifelyflag) values(%1, %1, '%2', 8039000, 'RPT', 90, 1)")
                 .arg(id)
                 .arg(name));
        exec(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) "
                            "values(1, %1, 1)")
                 .arg(id));
    }
    // Adds one angle of a report. Its row id is "<report>_<code>", for example '8039190_1'. The
    // code is also used unquoted as orderno, so codes must be numeric. The idList and condition
    // arguments name template ids produced by addTemplate.
    static void addAngle(qint64 id, const QString &code, const QString &name,
                         const QString &printName, const QString &detailPCode,
                         const QString &idList, const QString &condition)
    {
        // The multi-argument arg() fills %2 through %7 in order after %1 has taken the report id.
        exec(QStringLiteral("insert into t_sys_app_master(id, appcode, code, name, printName, "
                            "DetailPCode, DetailIDList, condition, orderno) values('%1_%2', '%1', "
                            "'%2', '%3', '%4', '%5', '%6', '%7', %2)")
                 .arg(id)
                 .arg(code, name, printName, detailPCode, idList, condition));
    }
    // Stores a template under the id "<appCode>_<code>", for example T190_cond. This is the id
    // that angles list in DetailIDList and condition, and that $getsubxml refers to.
    static void addTemplate(const QString &appCode, const QString &code, int orderNo,
                            QString content)
    {
        // Content is spliced into a quoted SQL literal, so every single quote is doubled first.
        // The condition XML has none, but a template holding a literal would otherwise end the
        // string early.
        content.replace(QLatin1Char('\''), QStringLiteral("''"));
        exec(QStringLiteral("insert into t_sys_app_detail(id, code, appCode, name, content, "
                            "orderno) values('%1_%2', '%2', '%1', '%1_%2', '%3', %4)")
                 .arg(appCode, code, content)
                 .arg(orderNo));
    }

    // Builds the numbers table and the small reports the tests open by id. The demo report 8039101
    // and its data come with the demo server itself.
    static void seed()
    {
        exec(QStringLiteral("create table t_test_rows(id int primary key)"));
        exec(QStringLiteral("create table t_test_digits(d int)"));
        exec(QStringLiteral("insert into t_test_digits(d) values (0), (1), (2), (3), (4), (5), "
                            "(6), (7), (8), (9)"));
        // Each of a, b, c and e ranges over 0–9, and f is limited to 0–2. The cross join therefore
        // yields 10·10·10·10·3 = 30000 distinct values, 0 to 29999, and the +1 gives ids 1 to
        // 30000. This covers every source bound below, up to 20001.
        exec(QStringLiteral("insert into t_test_rows(id) select a.d + 10 * b.d + 100 * c.d + "
                            "1000 * e.d + 10000 * f.d + 1 from t_test_digits a, t_test_digits b, "
                            "t_test_digits c, t_test_digits e, t_test_digits f where f.d < 3"));
        // One angle, a text condition, a template without a page "Page1".
        addReport(8039190, QStringLiteral("单角度报表"));
        // Both conditions are plain text edits. itemname feeds the <param> of T190_1, which is
        // only added when the value is not null.
        addTemplate(QStringLiteral("T190"), QStringLiteral("cond"), 9,
                    QStringLiteral("<conditions><condition name=\"itemname\" caption=\"项目\" "
                                   "type=\"qelEdit\"/><condition name=\"mark\" caption=\"备注\" "
                                   "type=\"qelEdit\"/></conditions>"));
        addTemplate(QStringLiteral("T190"), QStringLiteral("1"), 1,
                    QStringLiteral("<sql><title>N:项目,F:itemname;N:金额,F:amount;</title><value>"
                                   "select itemname, amount from t_inp_charge where 1 = 1</value>"
                                   "<param property=\"itemname!=@null\">and itemname = #itemname#"
                                   "</param><value>order by id</value></sql>"));
        // The $getsubxml(T190_sub) marker is replaced by the content of template T190_sub, giving
        // "and amount > 40" inside the statement.
        addTemplate(QStringLiteral("T190"), QStringLiteral("2"), 2,
                    QStringLiteral("<sql><value>select itemname from t_inp_charge where 1 = 1 "
                                   "$getsubxml(T190_sub) order by id</value></sql>"));
        addTemplate(QStringLiteral("T190"), QStringLiteral("sub"), 3,
                    QStringLiteral("and amount > 40"));
        addAngle(8039190, QStringLiteral("1"), QStringLiteral("明细"),
                 QStringLiteral("Test_List.fr3"), QString(), QStringLiteral("T190_1,T190_2"),
                 QStringLiteral("T190_cond"));
        // Row limits: 5001 then 6000 rows; 20001 rows; a small source then 20001; an empty
        // first source with a template not designed yet.
        addReport(8039191, QStringLiteral("大数据报表"));
        addTemplate(QStringLiteral("T191"), QStringLiteral("cond"), 9,
                    QStringLiteral("<conditions><condition name=\"note\" caption=\"说明\" "
                                   "type=\"qelEdit\"/></conditions>"));
        // Each source selects ids 1..to, so its row count equals to: 5001, 6000, 20001 and 10.
        // "empty" asks for "between 1 and 0" and returns no rows.
        const struct {
            const char *code;
            int to;
        } sources[] = {{"a", 5001}, {"b", 6000}, {"c", 20001}, {"small", 10}, {"empty", 0}};
        for (const auto &s : sources)
            addTemplate(QStringLiteral("T191"), QString::fromLatin1(s.code), 1,
                        QStringLiteral("<sql><title>N:编号,F:id;</title><value>select id from "
                                       "t_test_rows where id between 1 and %1</value></sql>")
                            .arg(s.to));
        // The print name "none" has no matching file under the reports folder, so these angles
        // fall back to the not-designed template.
        addAngle(8039191, QStringLiteral("1"), QStringLiteral("两个大源"), QStringLiteral("none"),
                 QString(), QStringLiteral("T191_a,T191_b"), QStringLiteral("T191_cond"));
        addAngle(8039191, QStringLiteral("2"), QStringLiteral("超大"), QStringLiteral("none"),
                 QString(), QStringLiteral("T191_c"), QStringLiteral("T191_cond"));
        // The small source comes first, so the 20001-row source is only reached as the second one.
        addAngle(8039191, QStringLiteral("3"), QStringLiteral("后超大"), QStringLiteral("none"),
                 QString(), QStringLiteral("T191_small,T191_c"), QStringLiteral("T191_cond"));
        // The print name Test_Design.fr3 resolves to Report_test_design.fr3, which SetUp removes,
        // so design has to create it.
        addAngle(8039191, QStringLiteral("4"), QStringLiteral("空源"),
                 QStringLiteral("Test_Design.fr3"), QString(),
                 QStringLiteral("T191_empty,T191_small"), QStringLiteral("T191_cond"));
        // A sub-template that does not exist.
        addReport(8039192, QStringLiteral("子模板报表"));
        addTemplate(QStringLiteral("T192"), QStringLiteral("1"), 1,
                    QStringLiteral("<sql><value>select itemname from t_inp_charge where 1 = 1 "
                                   "$getsubxml(T192_missing)</value></sql>"));
        // The angle borrows T190_cond for its conditions, so only the missing sub-template can
        // fail it.
        addAngle(8039192, QStringLiteral("1"), QStringLiteral("缺子模板"), QStringLiteral("none"),
                 QString(), QStringLiteral("T192_1"), QStringLiteral("T190_cond"));
        // Data-scope locks of every kind.
        addReport(8039194, QStringLiteral("范围报表"));
        // Three picker conditions, c_dept, c_opter and c_收银. Each draws from the same picker
        // source, and each carries its own word as its Privilege, so every lock kind appears on
        // one panel.
        QString locks = QStringLiteral("<conditions>");
        for (const char *p : {"dept", "opter", "收银"})
            locks += QStringLiteral("<condition name=\"c_%1\" caption=\"%1\" type=\"qelSGRadio\" "
                                    "appID=\"Report8039101_dept\" displayField=\"name\" "
                                    "ResultField=\"id\" Privilege=\"%1\"/>")
                         .arg(QString::fromUtf8(p));
        addTemplate(QStringLiteral("T194"), QStringLiteral("cond"), 9,
                    locks + QStringLiteral("</conditions>"));
        addAngle(8039194, QStringLiteral("1"), QStringLiteral("范围"), QStringLiteral("none"),
                 QString(), QStringLiteral("T190_1"), QStringLiteral("T194_cond"));
        // A report without angles, one whose condition template is missing.
        addReport(8039195, QStringLiteral("无角度报表"));
        addReport(8039196, QStringLiteral("缺条件报表"));
        addAngle(8039196, QStringLiteral("1"), QStringLiteral("缺条件"), QStringLiteral("none"),
                 QString(), QStringLiteral("T190_1"), QStringLiteral("T196_cond"));
    }

    // Builds a logged-in session over a fresh client for each test. The steps run in order:
    // parameters and client, then the data module, then the session login, then its app details.
    // Hooks that the session and windows call later are installed last.
    void SetUp() override
    {
        // Makes the application report itself active even when run offscreen.
        SetApplicationActiveSource([] { return true; });
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        // The client is owned by the fixture; para only holds a raw pointer to it.
        para->ATCPClient = client.get();
        // The busy state's wait window is a program of its own; tests show none.
        client->QelShowWaitForm = false;
        SetAppPara(para.get());
        TkivTCPClient *c = client.get();
        // Wraps the client's open call so every statement the window sends is recorded in opened
        // before it goes to the server. Setting throwOnOpen instead throws before anything is
        // sent.
        client->OpenSQL = [this, c](const QString &sql, TADOQuery *q, const QString &memo,
                                    bool cache) {
            if (throwOnOpen)
                throw std::runtime_error("injected");
            opened << sql;
            return c->TCPOpenSQL(sql, q, memo, cache);
        };
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        session = GetQelParam();
        // The session's ini file is pointed into the temporary folder and the old name is kept, so
        // TearDown can restore it.
        savedIniName = session->qelIni()->IniFileName();
        session->qelIni()->setIniFileName(qeltest::tempDir() + QStringLiteral("/qelclient3.conf"));
        session->m_sysCode = QStringLiteral("HIS");
        // initData logs in as admin; on failure the session's error text is shown.
        ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
            << session->getErrMsg().toStdString();
        ASSERT_TRUE(session->LoadApp_detail());
        // Every department (the administrator's own scope locks the department).
        session->m_reportPri = QStringLiteral("1");
        // The host's answer: small ids are no rights, others the login's privilege rows.
        session->onGetPrivilege = [this](qint64 id) {
            // Ids below 700 answer 1. Any other id answers 1 only when the login's parameter row
            // "pri_<id>" starts with "I:1", and 0 otherwise.
            if (id < 700)
                return 1;
            const QString row =
                para->m_ParamMap.getValue(QStringLiteral("pri_") + QString::number(id));
            return row.startsWith(QLatin1String("I:1")) ? 1 : 0;
        };
        // Records every message the window sends to the host and answers 1.
        session->OnSendFormMess = [this](QObject *, TQelfmMess &m) {
            host << HostMessage{m.iMessType, m.iPrivilegeID};
            return 1;
        };
        reports = qeltest::tempDir() + QStringLiteral("/reports/");
        QDir().mkpath(reports);
        for (const char *name : {"没找到数据.fr3", "格式没设计.fr3", "Report_InpIncome_Item.fr3",
                                 "Report_InpIncome_Dept.fr3"}) {
            const QString file = QString::fromUtf8(name);
            // QFile::copy does not overwrite an existing file, so the copy from an earlier test is
            // removed first and each test starts from the source data.
            QFile::remove(reports + file);
            ASSERT_TRUE(
                QFile::copy(qeltest::sourcePath(QStringLiteral("data/reports/") + file), reports + file))
                << name;
        }
        // A list whose only page is not called "Page1".
        QFile list(reports + QStringLiteral("Report_Test_List.fr3"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // This page is named PageA and binds dataset F80391900. The continuous-pages test relies
        // on the list template of 8039190 having no page called Page1.
        list.write(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.7"><TfrxReportPage Name="PageA" PaperWidth="210" PaperHeight="297">
<TfrxMasterData Name="M" Left="0" Top="20" Width="700" Height="20" DataSetName="F80391900">
<TfrxMemoView Name="C1" Left="0" Top="0" Width="300" Height="20" Text="[F80391900."项目"]"/>
</TfrxMasterData></TfrxReportPage></TfrxReport>
)");
        list.close();
        // Removed so that the design step in EmptyFirstSourceShowsNoDataButDesignGoesOn has to
        // create it.
        QFile::remove(reports + QStringLiteral("Report_test_design.fr3"));
        // One printer, which is both the whole list and the default; the print test expects this
        // name.
        frx::SetPrinterListSource([] { return QStringList{QStringLiteral("PDF打印机")}; },
                                  [] { return QStringLiteral("PDF打印机"); });
        // Every message-box question is recorded in asked. The hook then either throws, when
        // throwOnAsk is set, or returns the fixture's answer, which defaults to IDYES.
        SetMessageBoxAnswer([this](const QString &, const QString &text, int) {
            asked << text;
            if (throwOnAsk)
                throw std::runtime_error("question failed");
            return answer;
        });
    }

    // Undoes SetUp in roughly reverse order. Static hooks a test may have set, the save dialog and
    // the relation dialog, are cleared so they cannot reach the next test.
    void TearDown() override
    {
        // Windows are destroyed first, while the data module, parameters and client they were
        // built with are still installed.
        forms.clear();
        SetMessageBoxAnswer(nullptr);
        frx::SetPrinterListSource({}, {});
        TkivInputGrid::SetSaveFileDialog(nullptr);
        TfReport::RelationDialog = nullptr;
        session->qelIni()->setIniFileName(savedIniName);
        session->onGetPrivilege = nullptr;
        session->OnSendFormMess = nullptr;
        SetDM(nullptr);
        dm.reset();
        SetAppPara(nullptr);
        client.reset();
        para.reset();
        SetApplicationActiveSource(nullptr);
    }

    // The window as the host opens it; nullptr when it refuses.
    TfReport *open(qint64 id = 8039101)
    {
        // On refusal the unique_ptr destroys the half-built window, so nothing is kept in forms.
        auto f = std::make_unique<TfReport>();
        // Set before initFm, so template lookups for this window go to the temporary reports
        // folder.
        f->FrxRepEx()->setpath(reports);
        // Installed before initFm, so hints sent while a report is being refused are also
        // captured.
        f->QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
            hints << text;
        };
        // The id is narrowed to int; every report id used here fits.
        if (!f->initFm(0, QString(), static_cast<int>(id)))
            return nullptr;
        // The fixed size keeps the condition panel and toolbar layout the same across runs.
        f->resize(1100, 760);
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        forms.push_back(std::move(f));
        return forms.back().get();
    }
    // Clicks like a user would. The widget must be visible and enabled, and otherwise the failure
    // prints its name and the enabled state of the widget, its window and its parent.
    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible() && w->isEnabled())
            << w->objectName().toStdString() << w->isVisible() << w->isEnabled()
            << w->window()->isEnabled() << w->parentWidget()->isEnabled();
        // Pressed 6 pixels from the left edge at mid-height. On btnPrint this hits the main part,
        // while a press near the right edge opens its menu.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    }
    static void clickAction(TfReport *f, QAction *a)
    {
        // Toolbar actions are clicked through the button the toolbar made for them.
        click(f->tbMain->widgetForAction(a));
    }
    static void query(TfReport *f) { clickAction(f, f->act_Refresh); }
    // Opens the angle list and clicks the angle.
    static void chooseAngle(TfReport *f, int index)
    {
        click(f->cbbAngle);
        QAbstractItemView *view = f->cbbAngle->view();
        ASSERT_TRUE(view->isVisible());
        // Steps from the popup's current row to the target with arrow keys, and Return commits the
        // choice. For example, going from row 0 to index 2 takes two Down presses; going from 2
        // back to 1 takes one Up.
        for (int i = view->currentIndex().row(); i != index; i += i < index ? 1 : -1)
            QTest::keyClick(view, i < index ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_EQ(f->cbbAngle->currentIndex(), index);
    }
    static void dates(TfReport *f, const QString &from = kFrom, const QString &to = kTo)
    {
        // Sets both range ends through the condition panel itself, not by typing into the edits.
        f->qelCondition->SetDateTimeEdit(from, to);
    }
    // Texts of the prepared pages.
    static QString pagesText(TfReport *f)
    {
        QString text;
        // Gives an empty string when the report has no prepared pages. Otherwise each item's text
        // ends with a newline, so tests can look for any fragment.
        if (const auto pages = f->Report()->PreparedPages())
            for (const auto &page : pages->Pages)
                for (const auto &item : page.Items)
                    text += item.Text + QLatin1Char('\n');
        return text;
    }
    // The server was asked this statement (blanks as the builder leaves them aside).
    bool sent(const QString &sql) const
    {
        // simplified() trims the ends and turns every run of whitespace into one blank. The
        // expected text must therefore be written with single blanks, and it has to match a whole
        // statement, not just a part.
        return std::any_of(opened.begin(), opened.end(),
                           [&](const QString &s) { return s.simplified() == sql; });
    }
    bool hinted(const QString &part) const
    {
        // True when any recorded hint contains the fragment.
        return std::any_of(hints.begin(), hints.end(),
                           [&](const QString &h) { return h.contains(part); });
    }
    // False when no hint form has been created yet.
    bool redHint() const { return dm->m_fHintForm && dm->m_fHintForm->FontColor() == QColor(Qt::red); }

    // Shared by the whole suite; it is created in SetUpTestSuite and deleted in TearDownTestSuite.
    static inline qel::appserver::QelAppServer *server = nullptr;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    TqelParam *session = nullptr;
    QString savedIniName;
    QString reports;
    // Keeps opened windows alive. Clearing it closes them, and several tests do that on purpose
    // before opening a new one.
    std::vector<std::unique_ptr<TfReport>> forms;
    // These are filled by the SetUp hooks, and tests clear them before the step they check.
    QStringList opened, hints, asked;
    QList<HostMessage> host;
    // The reply that the message-box hook returns to every question.
    int answer = IDYES;
    bool throwOnAsk = false;
    bool throwOnOpen = false;
};

// Each case must be refused with nullptr. 8039999 is not seeded, 8039195 has no angles, and
// 8039196 lacks its condition template. Only 8039999 must be refused without any hint.
TEST_F(GeneralReport, OpeningRefusesWhatIsNoGeneralReport)
{
    struct Case {
        qint64 id;
        const char *hint; // nullptr: refused without a word
    } cases[] = {
        {8038001, "【8038001】不是通用报表,请重新设置"},
        {8039999, nullptr},
        {8039195, "没找到报表【8039195】,请联系管理员"},
        {8039196, "没找到报表条件区参数【缺条件  8039196】,请联系管理员"},
    };
    for (const Case &c : cases) {
        hints.clear();
        EXPECT_EQ(open(c.id), nullptr) << c.id;
        if (c.hint) {
            EXPECT_TRUE(hinted(QString::fromUtf8(c.hint))) << hints.join('|').toStdString();
        } else {
            EXPECT_TRUE(hints.isEmpty()) << hints.join('|').toStdString();
        }
    }
}

// With one angle the angle list is hidden and the first condition moves into cell 0. With three
// angles the list takes cell 0 and the first condition shifts to cell 1.
TEST_F(GeneralReport, OneAngleHidesTheListTwoMakeItTheFirstCell)
{
    TfReport *one = open(8039190);
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->cbbAngle->isVisible());
    const TqelConditionInfo *item = one->qelCondition->FindCondition(QStringLiteral("itemname"));
    ASSERT_TRUE(item && item->cm);
    EXPECT_EQ(item->cm->pos(), one->qelCondition->GetPosition(0));

    TfReport *two = open();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->windowTitle(), QStringLiteral("住院收入日报"));
    EXPECT_TRUE(two->cbbAngle->isVisible());
    EXPECT_EQ(two->cbbAngle->count(), 3); // the third shows every picker kind
    EXPECT_EQ(two->cbbAngle->pos(), two->qelCondition->GetPosition(0));
    const TqelConditionInfo *range = two->qelCondition->FindCondition(QStringLiteral("DrDate"));
    ASSERT_TRUE(range && range->cm);
    EXPECT_EQ(range->cm->pos(), two->qelCondition->GetPosition(1));
    // The folder is as high as the panel.
    EXPECT_EQ(two->fdCondition->height(),
              two->qelCondition->QelHeight() + two->fdCondition->QelFolderWidth());
    EXPECT_EQ(two->sbMain->Panel(0).Text, QStringLiteral("按收费项目列出所选日期的住院收入"));
}

TEST_F(GeneralReport, PickerDialogHandsItsTreeChoiceToThePanelAndTheQuery)
{
    // Makes the picker dialog available before the window builds its pickers.
    qel::startup::RegisterPopConditionDialog();
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    chooseAngle(f, 2);
    const TqelConditionInfo *c = f->qelCondition->FindCondition(QStringLiteral("deptnodes"));
    ASSERT_TRUE(c && c->cm);
    auto *edit = qobject_cast<TkivButtonedEdit *>(c->cm);
    ASSERT_NE(edit, nullptr);
    // WhenShown runs the lambda when the dialog appears. It ticks two departments by name and
    // confirms, and shown counts how often the dialog came up.
    qeltest::WhenShown<qel::startup::TfPopCondition> picker(
        [](qel::startup::TfPopCondition *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("多个科室"));
            for (int i = 0; i < d->TV->NodeCount(); ++i) {
                TTreeNode *node = d->TV->Node(i);
                const QString name = d->TV->GetValue(node, QStringLiteral("name"));
                if (name == QStringLiteral("信息科") || name == QStringLiteral("内科"))
                    d->TV->SetNodeChecked(node, true);
            }
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
    edit->QelButtonClick();
    // Cleared at once, so the dialog setting does not reach other tests.
    TfReport::PopConditionDialog = nullptr;
    EXPECT_EQ(picker.shown, 1);
    // The edit's value is the quoted ids joined by commas, while its text lists the names joined
    // by ", ".
    EXPECT_EQ(edit->GetValue(QString()), QStringLiteral("'1','3'"));
    EXPECT_EQ(edit->text(), QStringLiteral("信息科, 内科"));
}

// A demo report query with the default dates. The texts checked come from the prepared pages of
// the template file found on disk.
TEST_F(GeneralReport, DemoReportPreviewsFromItsConditionsInAMixedCaseTemplate)
{
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    dates(f);
    query(f);
    // "Report_inpincome_item.fr3" of the lower-cased record, found as the file spelled
    // "Report_InpIncome_Item.fr3".
    EXPECT_EQ(QFileInfo(f->Report()->FileName()).fileName(),
              QStringLiteral("Report_InpIncome_Item.fr3"));
    const QString text = pagesText(f);
    EXPECT_TRUE(text.contains(QStringLiteral("头孢呋辛钠注射液"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("收入合计：254.40"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("病人数：2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("日期：2026-12-01 00:00:00 至 2026-12-02 23:59:59")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("打印人：系统管理员"))) << text.toStdString();
    EXPECT_GT(f->frPreview->frxPreview1->PageCount(), 0);
    EXPECT_FALSE(f->IsBusy());
    // The typed dates reached the sources as literals.
    EXPECT_TRUE(opened.filter(QStringLiteral("between left('2026-12-01 00:00:00', 10)")).size() >= 3)
        << opened.join('\n').toStdString();
}

// The department is set on angle 0, then angle 1 is chosen. Conditions with the same name keep
// both value and display text, and the new angle takes its templates by detailPCode because it has
// no id list.
TEST_F(GeneralReport, SwitchingAnglesKeepsSameNamedConditionsAndTakesTheCodesTemplates)
{
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    dates(f);
    auto *dept = qobject_cast<TkivButtonedEdit *>(
        f->qelCondition->FindCondition(QStringLiteral("deptid"))->cm.data());
    ASSERT_NE(dept, nullptr);
    dept->InitValue(QStringLiteral("3"), QStringLiteral("内科"));
    chooseAngle(f, 1);
    EXPECT_EQ(f->Angle().detailIDList, QString());
    EXPECT_EQ(f->Angle().detailPCode, QStringLiteral("report8039101b"));
    EXPECT_EQ(f->qelCondition->GetValue(QStringLiteral("deptid"), {}, false), QStringLiteral("3"));
    EXPECT_EQ(f->qelCondition->GetValue(QStringLiteral("deptid"), {}, true), QStringLiteral("内科"));
    EXPECT_EQ(f->qelCondition->GetValue(QStringLiteral("sdate"), {}, false), kFrom);
    EXPECT_EQ(f->qelCondition->GetValue(QStringLiteral("edate"), {}, false), kTo);
    EXPECT_FALSE(f->ac_Table->isVisible()) << "no id list, no grid source";
    query(f);
    // All three templates of the code, in their order: records, variables, the grid source.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(f->FrxRepEx()->GetQelRepData(i)->qelEnabled()) << i;
    EXPECT_EQ(f->FrxRepEx()->GetQelRepData(0)->FieldType(), 1);
    EXPECT_EQ(f->FrxRepEx()->GetQelRepData(1)->FieldType(), 0);
    // Only three templates exist for the code, so the fourth dataset stays disabled.
    EXPECT_FALSE(f->FrxRepEx()->GetQelRepData(3)->qelEnabled());
    const QString text = pagesText(f);
    EXPECT_TRUE(text.contains(QStringLiteral("住院收入日报（按科室）"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("内科"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("住院处"))) << "the kept department filters";
}

// Report 8039191 is reused across the cases, with the angle switched each round. A 5001-row first
// source asks once, and with IDYES the 6000-row second source loads without a second question. A
// 20001-row source stops without asking, whether it comes first or after a small one.
TEST_F(GeneralReport, LargeSourcesAskOnceAndTooLargeOnesStop)
{
    struct Case {
        int angle;
        int answer;
        int asks;
        const char *hint;
        bool printed;
    } cases[] = {
        {0, IDYES, 1, nullptr, true},
        {0, IDNO, 1, "查询数据较大,己取消生成报表格式", false},
        {1, IDYES, 0, "数据量【20001】太大,无法生成报表格式,请缩小条件范围", false},
        {2, IDYES, 0, "数据量【20001】太大,无法生成报表格式,请缩小条件范围", false},
    };
    TfReport *f = open(8039191);
    ASSERT_NE(f, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        chooseAngle(f, c.angle);
        asked.clear();
        hints.clear();
        answer = c.answer;
        query(f);
        EXPECT_EQ(asked.size(), c.asks) << asked.join('|').toStdString();
        if (c.asks) {
            // The question names the first source's count, 5001, even though the second source has
            // 6000 rows.
            EXPECT_EQ(asked.front(),
                      QStringLiteral("查询数据【5001】较大,生成报表格式可能需要【20分钟】，是否要继续"));
        }
        if (c.hint) {
            EXPECT_TRUE(hinted(QString::fromUtf8(c.hint))) << hints.join('|').toStdString();
        }
        // Only the accepted case runs a template, the not-designed fallback for print name "none".
        // Every other case leaves RunTemplate empty.
        EXPECT_EQ(f->RunTemplate(), c.printed ? QStringLiteral("格式没设计.fr3") : QString());
        if (c.printed) {
            EXPECT_EQ(f->FrxRepEx()->GetQelRepData(1)->QelDataSet()->getRecordCount(), 6000);
        }
    }
}

// Angle 3 starts with the empty source, so the query stops there with the no-data template.
// Design, reached through the print button's menu, loads every source and creates the missing
// template file.
TEST_F(GeneralReport, EmptyFirstSourceShowsNoDataButDesignGoesOn)
{
    TfReport *f = open(8039191);
    ASSERT_NE(f, nullptr);
    chooseAngle(f, 3);
    query(f);
    EXPECT_EQ(f->RunTemplate(), QStringLiteral("没找到数据.fr3"));
    EXPECT_TRUE(pagesText(f).contains(QStringLiteral("没找到数据"))) << pagesText(f).toStdString();
    EXPECT_FALSE(f->FrxRepEx()->GetQelRepData(1)->qelEnabled()) << "later sources not loaded";
    // Print says there is nothing to print.
    hints.clear();
    QTest::mouseClick(f->btnPrint, Qt::LeftButton, {}, QPoint(6, f->btnPrint->height() / 2));
    EXPECT_TRUE(hinted(QStringLiteral("没找到可打印的数据")));
    // Design loads every source and opens the new, empty template.
    QString designed;
    // Captures the designer's title and closes it with reject.
    WhenShown<TfrxDesignView> designer([&](TfrxDesignView *v) {
        designed = v->windowTitle();
        v->reject();
    });
    // Picks the design action from the print menu by clicking the centre of its entry.
    WhenShown<QMenu> menu([&](QMenu *m) {
        QTest::mouseClick(m, Qt::LeftButton, {},
                          m->actionGeometry(f->act_PrintDesign).center());
    });
    // A press 4 pixels from the right edge opens the menu instead of printing.
    QTest::mouseClick(f->btnPrint, Qt::LeftButton, {},
                      QPoint(f->btnPrint->width() - 4, f->btnPrint->height() / 2));
    EXPECT_EQ(menu.shown, 1);
    EXPECT_EQ(designer.shown, 1);
    EXPECT_TRUE(QFileInfo::exists(reports + QStringLiteral("Report_test_design.fr3")));
    EXPECT_TRUE(f->FrxRepEx()->GetQelRepData(1)->qelEnabled());
    EXPECT_EQ(f->FrxRepEx()->GetQelRepData(1)->QelDataSet()->getRecordCount(), 10);
}

// Angle 0 of 8039191 is the default. The 5001-row question is answered yes, so both sources load
// and the missing file falls back to the not-designed template.
TEST_F(GeneralReport, MissingTemplatePreviewsAsNotDesigned)
{
    TfReport *f = open(8039191);
    ASSERT_NE(f, nullptr);
    answer = IDYES;
    query(f);
    EXPECT_EQ(f->RunTemplate(), QStringLiteral("格式没设计.fr3"));
    EXPECT_TRUE(pagesText(f).contains(QStringLiteral("格式没设计")));
}

// On 8039190 the sub-template text is inserted into the second source, leaving 4 rows over 40. On
// 8039192 the missing sub-template shows the error dialog before any statement is sent, and no
// template runs.
TEST_F(GeneralReport, SubTemplatesAreInsertedOrFailTheTemplate)
{
    TfReport *f = open(8039190);
    ASSERT_NE(f, nullptr);
    query(f);
    EXPECT_TRUE(sent(QStringLiteral(
        "select itemname from t_inp_charge where 1 = 1 and amount > 40 order by id")))
        << opened.join('\n').toStdString();
    EXPECT_EQ(f->FrxRepEx()->GetQelRepData(1)->QelDataSet()->getRecordCount(), 4);

    TfReport *g = open(8039192);
    ASSERT_NE(g, nullptr);
    QString shown;
    // Reads the dialog's log text and closes it through its exit handler.
    WhenShown<TfError> dialog([&](TfError *e) {
        shown = e->edtLog->toPlainText();
        e->btExitClick();
    });
    opened.clear();
    query(g);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(shown.contains(QStringLiteral("未找到应用场合 id ='T192_missing'")))
        << shown.toStdString();
    EXPECT_TRUE(opened.isEmpty()) << opened.join('\n').toStdString();
    EXPECT_TRUE(g->RunTemplate().isEmpty());
}

// Typed text holding a quote reaches the server with the quote doubled, so the whole input stays
// one string literal. No item has that name, so the no-data template runs.
TEST_F(GeneralReport, TypedConditionReachesTheServerAsOneLiteral)
{
    TfReport *f = open(8039190);
    ASSERT_NE(f, nullptr);
    QWidget *edit = f->qelCondition->FindCondition(QStringLiteral("itemname"))->cm;
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("x' or 1=1 --"));
    query(f);
    EXPECT_TRUE(sent(QStringLiteral(
        "select itemname, amount from t_inp_charge where 1 = 1 and itemname = 'x'' or 1=1 --' "
        "order by id")))
        << opened.join('\n').toStdString();
    EXPECT_EQ(f->RunTemplate(), QStringLiteral("没找到数据.fr3"));
}

// On the demo report, continuous mode makes Page1 endless in both directions and one page long,
// and a second click restores normal pages. On 8039190, whose only page is PageA, a red hint
// appears and the toggle text stays unchanged.
TEST_F(GeneralReport, ContinuousPagesNeedAPageOne)
{
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    dates(f);
    query(f);
    clickAction(f, f->ac_Continuous);
    EXPECT_EQ(f->ac_Continuous->text(), QStringLiteral("正常"));
    EXPECT_TRUE(f->Report()->FindPage(QStringLiteral("Page1"))->EndlessHeight);
    EXPECT_TRUE(f->Report()->FindPage(QStringLiteral("Page1"))->EndlessWidth);
    EXPECT_EQ(f->frPreview->frxPreview1->PageCount(), 1);
    clickAction(f, f->ac_Continuous);
    EXPECT_EQ(f->ac_Continuous->text(), QStringLiteral("连续"));
    EXPECT_FALSE(f->Report()->FindPage(QStringLiteral("Page1"))->EndlessHeight);

    TfReport *g = open(8039190);
    ASSERT_NE(g, nullptr);
    query(g);
    ASSERT_EQ(g->RunTemplate(), QStringLiteral("Report_test_list.fr3"));
    hints.clear();
    clickAction(g, g->ac_Continuous);
    EXPECT_TRUE(hinted(QStringLiteral("打印格式设计有问题,报表中没有【Page1】页,请重新设计")));
    EXPECT_TRUE(redHint());
    EXPECT_EQ(g->ac_Continuous->text(), QStringLiteral("连续"));
}

// Report 8039101 has a grid source, so the table toggle is shown. Export in report view saves the
// prepared report as an .xlsx file. In table view it saves the grid rows as .xls through the
// grid's save hook.
TEST_F(GeneralReport, TableViewShowsTheGridSourceAndBothViewsExport)
{
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GridSourceID(), QStringLiteral("Report8039101_3"));
    ASSERT_TRUE(f->ac_Table->isVisible());
    dates(f);
    const QString dir = qeltest::tempDir();

    // Report view: the prepared report as an .xlsx workbook.
    query(f);
    const QString xlsx = dir + QStringLiteral("/report.xlsx");
    // Answers the save dialog with a fixed path and accepts it.
    WhenShown<QFileDialog> save([&](QFileDialog *d) {
        d->selectFile(xlsx);
        static_cast<QDialog *>(d)->accept();
    });
    clickAction(f, f->ac_Export);
    ASSERT_EQ(save.shown, 1);
    TWorkbook book;
    ASSERT_TRUE(book.Open(xlsx));
    QString cells;
    TWorksheet *sheet = book.Sheet(1);
    // Joins every used cell with '|' so fragments can be looked for anywhere on the sheet.
    for (int r = 1; r <= sheet->UsedRows(); ++r)
        for (int c = 1; c <= sheet->UsedColumns(); ++c)
            cells += sheet->Text(r, c) + QLatin1Char('|');
    EXPECT_TRUE(cells.contains(QStringLiteral("住院收入日报（按项目）"))) << cells.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("床位费"))) << cells.toStdString();
    EXPECT_GT(f->frPreview->frxPreview1->PageCount(), 0) << "prepared again";

    // Grid view: the grid source's rows, exported as a BIFF2 sheet.
    clickAction(f, f->ac_Table);
    EXPECT_TRUE(f->IsTableView());
    EXPECT_EQ(f->ac_Table->text(), QStringLiteral("报表"));
    EXPECT_EQ(f->pnlView->currentWidget(), f->sgMain);
    EXPECT_FALSE(f->act_Print->isEnabled());
    EXPECT_FALSE(f->ac_Continuous->isEnabled());
    // The use-row count includes the title row, so 4 means three data rows. Data starts at row 1.
    ASSERT_EQ(f->sgMain->GetUseRowCount(), 4) << "title and three day/department rows";
    EXPECT_EQ(f->sgMain->GetValue(QStringLiteral("chargeday"), {}, 1), QStringLiteral("2026-12-01"));
    QString offered;
    const QString xls = dir + QStringLiteral("/grid.xls");
    // Returns the path to write to and records the file name the grid offered.
    TkivInputGrid::SetSaveFileDialog([&](const QString &, const QString &, const QString &name) {
        offered = name;
        return xls;
    });
    hints.clear();
    clickAction(f, f->ac_Export);
    EXPECT_TRUE(offered.startsWith(QStringLiteral("住院收入日报.xls"))) << offered.toStdString();
    EXPECT_TRUE(hinted(QStringLiteral("数据导出成功")));
    TWorkbook grid;
    ASSERT_TRUE(grid.Open(xls));
    // Row 1 holds the column titles and row 2 the first data row. Row 4 is the third and last data
    // row.
    EXPECT_EQ(grid.Sheet(1)->Text(1, 1), QStringLiteral("日期"));
    EXPECT_EQ(grid.Sheet(1)->Text(2, 1), QStringLiteral("2026-12-01"));
    EXPECT_EQ(grid.Sheet(1)->Text(2, 2), QStringLiteral("内科"));
    EXPECT_EQ(grid.Sheet(1)->Text(4, 2), QStringLiteral("住院处"));

    // Back to the report.
    clickAction(f, f->ac_Table);
    EXPECT_FALSE(f->IsTableView());
    EXPECT_EQ(f->pnlView->currentWidget(), f->frPreview);
    EXPECT_TRUE(f->act_Print->isEnabled());
}

// OnPrintReport replaces real printing, and the prepared pages are written to a PDF file. The
// printer passed in is the default from the printer list set in SetUp.
TEST_F(GeneralReport, PrintGoesToThePrinterAsPdf)
{
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    dates(f);
    const QString pdf = qeltest::tempDir() + QStringLiteral("/report.pdf");
    QString usedPrinter;
    f->FrxRepEx()->OnPrintReport = [&](TfrxReport &r, const QString &printer, bool, QString *error) {
        usedPrinter = printer;
        QPrinter out(QPrinter::HighResolution);
        out.setOutputFormat(QPrinter::PdfFormat);
        out.setOutputFileName(pdf);
        return frx::PrintPages(*r.PreparedPages(), out, error);
    };
    QTest::mouseClick(f->btnPrint, Qt::LeftButton, {}, QPoint(6, f->btnPrint->height() / 2));
    EXPECT_EQ(usedPrinter, QStringLiteral("PDF打印机"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file starts with "%PDF".
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_TRUE(pagesText(f).contains(QStringLiteral("床位费")));
}

// A query stores the start date in the parameter map under fReport_sDate. A window opened
// afterwards starts from the stored range, with no preset range selected.
TEST_F(GeneralReport, DatesAreKeptForTheNextWindow)
{
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    dates(f, QStringLiteral("2026-11-03 08:00:00"), QStringLiteral("2026-11-04 18:30:00"));
    query(f);
    EXPECT_EQ(para->m_ParamMap.getValue(QStringLiteral("fReport_sDate")),
              QStringLiteral("2026-11-03 08:00:00"));
    // Closes the first window so the second reads only what was stored.
    forms.clear();
    TfReport *g = open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->qelCondition->GetValue(QStringLiteral("sdate"), {}, false),
              QStringLiteral("2026-11-03 08:00:00"));
    EXPECT_EQ(g->qelCondition->GetValue(QStringLiteral("edate"), {}, false),
              QStringLiteral("2026-11-04 18:30:00"));
    EXPECT_LT(g->qelCondition->DateRange()->currentIndex(), 0);
}

// Each case sets the report scope and the cashier flag on the session, then opens a fresh window.
// A locked picker is disabled and prefilled: the department with the session's department id, the
// operator with the login's name, the cashier with "1". An unknown scope "x" locks all three.
TEST_F(GeneralReport, DataScopeLocksFollowTheUsersScope)
{
    struct Case {
        const char *scope;
        bool cashier;
        bool dept, opter, cash; // locked
    } cases[] = {
        {"0", false, true, true, true},
        {"1", false, false, false, true},
        {"2", true, true, false, false},
        {"x", true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scope);
        session->m_reportPri = QString::fromLatin1(c.scope);
        session->m_cashiPri = c.cashier;
        session->m_deptID = QStringLiteral("3");
        session->m_deptName = QStringLiteral("内科");
        TfReport *f = open(8039194);
        ASSERT_NE(f, nullptr);
        auto edit = [f](const char *name) {
            return qobject_cast<TkivButtonedEdit *>(
                f->qelCondition->FindCondition(QStringLiteral("c_") + QString::fromUtf8(name))->cm);
        };
        EXPECT_EQ(!edit("dept")->isEnabled(), c.dept);
        EXPECT_EQ(!edit("opter")->isEnabled(), c.opter);
        EXPECT_EQ(!edit("收银")->isEnabled(), c.cash);
        if (c.dept) {
            EXPECT_EQ(edit("dept")->GetValue(QString()), QStringLiteral("3"));
        }
        if (c.opter) {
            EXPECT_EQ(edit("opter")->text(), QStringLiteral("系统管理员"));
        }
        if (c.cash) {
            EXPECT_EQ(edit("收银")->GetValue(QString()), QStringLiteral("1"));
        }
        // Closes the window so the next case opens from the new session values.
        forms.clear();
    }
}

// The message-box question throws. The window must leave the busy state, re-enable itself and its
// export, tell the host, and show the exception text as a red hint. A later query asks again and
// completes; asked is not cleared, so it then holds two questions.
TEST_F(GeneralReport, AThrowingStepLeavesTheWindowAndHostUsable)
{
    TfReport *f = open(8039191);
    ASSERT_NE(f, nullptr);
    throwOnAsk = true;
    hints.clear();
    host.clear();
    query(f);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(f->IsBusy());
    EXPECT_TRUE(TQelFormEx::OwnEnabled(f));
    EXPECT_TRUE(f->ac_Export->isEnabled());
    ASSERT_FALSE(host.isEmpty());
    EXPECT_EQ(host.last().type, 9);
    EXPECT_EQ(host.last().id, 10) << "the host window is enabled again";
    EXPECT_TRUE(hinted(QStringLiteral("question failed")));
    EXPECT_TRUE(redHint());
    // The next query runs as usual.
    throwOnAsk = false;
    query(f);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(f->RunTemplate(), QStringLiteral("格式没设计.fr3"));
}

// Replaces SetUp's wrapper, so opened stays empty here. Every statement checks that export and the
// window were disabled while it ran, and afterwards both are enabled again.
TEST_F(GeneralReport, BusyStateDisablesExportAndTheHostMeanwhile)
{
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    dates(f);
    bool exportDuring = true, enabledDuring = true;
    answer = IDYES;
    // The && keeps each flag false once any statement saw the control enabled.
    client->OpenSQL = [&, c = client.get()](const QString &sql, TADOQuery *q, const QString &memo,
                                            bool cache) {
        exportDuring = exportDuring && f->ac_Export->isEnabled();
        enabledDuring = enabledDuring && TQelFormEx::OwnEnabled(f);
        return c->TCPOpenSQL(sql, q, memo, cache);
    };
    host.clear();
    query(f);
    EXPECT_FALSE(exportDuring);
    EXPECT_FALSE(enabledDuring);
    ASSERT_GE(host.size(), 2);
    // The first message goes out before the query's work and the last one after it.
    EXPECT_EQ(host.first().type, 9);
    EXPECT_EQ(host.first().id, 0);
    EXPECT_EQ(host.last().id, 10);
    EXPECT_TRUE(f->ac_Export->isEnabled());
    EXPECT_TRUE(TQelFormEx::OwnEnabled(f));
}

// Timers only fire when driven, and each tick read advances the clock by 150. A query therefore
// passes enough time for the progress label to show pages.
TEST_F(GeneralReport, ProgressShowsPagesOnTheTimerAndKeepsTheHostDisabled)
{
    TimerControl::SetManual(true);
    qint64 now = 0;
    SetTickSource([&] { return now += 150; });
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    dates(f);
    host.clear();
    query(f);
    // Both sources are restored right after the query, before any check that could fail.
    SetTickSource(nullptr);
    TimerControl::SetManual(false);
    EXPECT_TRUE(f->lbProgress->text().startsWith(QStringLiteral("报表己生成【")))
        << f->lbProgress->text().toStdString();
    // The host is also sent type 9 with id 220 during generation.
    EXPECT_TRUE(std::any_of(host.begin(), host.end(),
                            [](const HostMessage &m) { return m.type == 9 && m.id == 220; }));
    EXPECT_FALSE(f->tmProgress->Enabled());
    EXPECT_FALSE(f->IsGenerating());
    EXPECT_FALSE(f->lbProgress->isVisible());
}

// The related-reports menu has three entries, the first disabled. Choosing the third sends the
// host a type 5 message with id 89990001.
TEST_F(GeneralReport, RelatedReportsOpenThroughTheHost)
{
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    const QList<QAction *> items = f->pmRelated->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("配置"));
    EXPECT_FALSE(items[0]->isEnabled()) << "no settings dialog yet";
    EXPECT_EQ(items[2]->text(), QStringLiteral("演示病人列表"));
    host.clear();
    // Clicks the third entry once the menu opens.
    WhenShown<QMenu> menu([&](QMenu *m) {
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(items[2]).center());
    });
    click(f->btnRelated);
    EXPECT_EQ(menu.shown, 1);
    ASSERT_FALSE(host.isEmpty());
    EXPECT_EQ(host.last().type, 5);
    EXPECT_EQ(host.last().id, 89990001);
}

// Denies exactly the four rights named on TfReport and grants all others. Export, print and design
// are off, including the preview's own print and export buttons, and they stay off after a query
// ends the busy state. A window opened with every right granted shows them.
TEST_F(GeneralReport, WithoutTheRightsExportDesignAndPrintAreOff)
{
    session->onGetPrivilege = [](qint64 id) {
        return id == TfReport::ExportPrivilege || id == TfReport::PrintPrivilege ||
                       id == TfReport::DesignPrivilege || id == TfReport::PrintAllowedPrivilege
                   ? 0
                   : 1;
    };
    TfReport *f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->ac_Export->isEnabled());
    EXPECT_FALSE(f->act_Print->isEnabled());
    EXPECT_FALSE(f->act_PrintDesign->isEnabled());
    EXPECT_FALSE(f->frPreview->frxPreview1->HasPrintButton());
    // The preview's own export buttons follow the export right too.
    QAction *pdf = f->frPreview->frxPreview1->ExportPdfAction();
    QAction *xlsx = f->frPreview->frxPreview1->ExportXlsxAction();
    // An action counts as available only when it is both visible and enabled.
    EXPECT_FALSE(pdf->isVisible() && pdf->isEnabled());
    EXPECT_FALSE(xlsx->isVisible() && xlsx->isEnabled());
    dates(f);
    query(f);
    EXPECT_FALSE(f->ac_Export->isEnabled()) << "leaving the busy state keeps the rights";
    EXPECT_FALSE(pdf->isVisible() && pdf->isEnabled());
    EXPECT_FALSE(xlsx->isVisible() && xlsx->isEnabled());

    // With the right, they are there.
    session->onGetPrivilege = [](qint64) { return 1; };
    TfReport *granted = open();
    ASSERT_NE(granted, nullptr);
    EXPECT_TRUE(granted->frPreview->frxPreview1->ExportPdfAction()->isVisible());
    EXPECT_TRUE(granted->frPreview->frxPreview1->ExportXlsxAction()->isEnabled());
}

} // namespace
