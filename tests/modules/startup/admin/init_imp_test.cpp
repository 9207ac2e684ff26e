// The data import window and the go-live switch against the in-process stand-in server on
// the demo database, driven offscreen with mouse and key events; modal dialogs are answered
// from inside their loops, timers run only when a test fires them.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/folder.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "modules/startup/admin/ini_enabled.h"
#include "modules/startup/admin/init_imp.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/demo_server.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_support.h"
#include "tests/support/when_shown.h"
#include "tests/support/zip_builder.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace qel::startup;
using qeltest::WhenShown;

namespace
{

// The fields of one switch message sent to the host, kept so the test can check its type, id and
// value after the window closes.
struct ImportHostMessage {
    int type;
    qint64 id;
    QString value;
};

// The server and its seeded table and import types are shared by every test in the suite. The
// session, client, message hooks and windows are rebuilt for each test.
class ImportWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qel::appserver::QelAppServerOptions o;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        QString error;
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
        // Seeding happens once per suite, so rows saved by one test stay for the next. That is why
        // each test counts only rows with its own name prefix ('b%', 'f%', 'busy%').
        seed();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static void exec(const QString &sql)
    {
        QString error;
        // On failure the statement is printed with the server's error, and the test stops.
        ASSERT_TRUE(server->execSql(sql, &error)) << error.toStdString() << "\n"
                                                  << sql.toStdString();
    }
    static QString scalar(const QString &sql)
    {
        // A fresh connection per call, so counts are read independently of the client the window
        // uses.
        auto c = qeltest::connectClient(*server);
        TADOQuery q;
        if (!c->TCPOpenSQL(sql, &q, QString(), false) || q.IsEmpty())
            return QStringLiteral("<none>");
        q.First();
        return q.Fields(0)->AsString();
    }
    static void addType(const QString &code, const QString &name, int order, const QString &rule)
    {
        QString content = rule;
        // Quotes in the rule are doubled because the rule goes into an SQL string literal. The
        // code and name are inserted as given.
        content.replace(QLatin1Char('\''), QStringLiteral("''"));
        exec(QStringLiteral("insert into t_sys_app_detail(id, code, appCode, name, content, "
                            "orderno) values('fInitImp_%1', '%1', 'fInitImp', '%2', '%3', %4)")
                 .arg(code, name, content)
                 .arg(order));
    }
    static void addDict(const QString &dict, const QStringList &fields)
    {
        int order = 0;
        for (const QString &f : fields) {
            // Each entry is "name|display name|data type|length|upFlag". Show order counts up from
            // 1 through `order`, and show length and use state are fixed at 80 and 1.
            const QStringList p = f.split(QLatin1Char('|'));
            exec(QStringLiteral("insert into t_sys_DataDict(t_Name, t_DisplayName, f_ShowOrder, "
                                "f_Name, f_DisplayName, f_DataType, f_Length, f_ShowLen, "
                                "f_UseState, upFlag) values('%1', '%1', %2, '%3', '%4', '%5', "
                                "'%6', '80', '1', '%7')")
                     .arg(dict)
                     .arg(++order)
                     .arg(p[0], p[1], p[2], p[3], p[4]));
        }
    }
    static void seed()
    {
        exec(QStringLiteral("create table t_imp_rows(id bigint, name varchar(40), "
                            "code varchar(20))"));
        addDict(QStringLiteral("t_imp_rows"), {"id|编号|int|10|1", "name|名称|varchar|40|1",
                                               "code|代码|varchar|20|1"});
        // Order 10 and 11 put these two after the demo's 科室 and 人员 in the type list, as
        // GateRowKeepsTheWindowShut expects. Type "1" has no saving configured, which
        // UnconfiguredTypeIsNotSaved relies on.
        addType(QStringLiteral("Later"), QStringLiteral("未配置类型"), 10,
                QStringLiteral("<i><main type=\"1\" table=\"t_imp_rows\" sheetname=\"s\" "
                               "dictname=\"t_imp_rows\"/></i>"));
        // keyIDFName="code" makes a row with a code an update keyed on that code, and a row
        // without one an insert.
        addType(QStringLiteral("Rows"), QStringLiteral("测试行"), 11,
                QStringLiteral("<i><main type=\"0\" table=\"t_imp_rows\" sheetname=\"s\" "
                               "dictname=\"t_imp_rows\" keyIDFName=\"code\"/></i>"));
    }

    void SetUp() override
    {
        // Timers fire only when a test fires them. The application always reports itself active.
        TimerControl::SetManual(true);
        SetApplicationActiveSource([] { return true; });
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        para->ATCPClient = client.get();
        client->QelShowWaitForm = false;
        SetAppPara(para.get());
        TkivTCPClient *c = client.get();
        // Every batch the window sends is recorded: its size, plus at most its first five
        // statements. It is then sent on to the server, so the data really changes.
        client->TransSQL = [this, c](const TStringList &sqls, const QString &memo) {
            batches << sqls.Count();
            for (int i = 0; i < sqls.Count() && i < 5; ++i)
                written << sqls[i];
            return c->TCPTransSQL(sqls, memo);
        };
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        session = GetQelParam();
        // The session's ini file is pointed into the temp directory for the test, and the old name
        // is restored in TearDown.
        savedIniName = session->qelIni()->IniFileName();
        session->qelIni()->setIniFileName(qeltest::tempDir() + QStringLiteral("/qelclient3.conf"));
        session->m_sysCode = QStringLiteral("HIS");
        ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
            << session->getErrMsg().toStdString();
        ASSERT_TRUE(session->LoadApp_detail());
        // Ids below 700 are always granted. Others are granted only when the host parameter
        // "pri_<id>" starts with "I:1".
        session->onGetPrivilege = [this](qint64 id) {
            const QString row =
                para->m_ParamMap.getValue(QStringLiteral("pri_") + QString::number(id));
            return id < 700 || row.startsWith(QLatin1String("I:1")) ? 1 : 0;
        };
        session->OnSendFormMess = [this](QObject *, TQelfmMess &m) {
            // Only the switch's own message; the host's enabling messages are not asked.
            if (m.iMessType == TfIniEnabled::SwitchedMessage)
                host << ImportHostMessage{m.iMessType, m.iPrivilegeID, m.sValue};
            return 1;
        };
        // Every message box is answered with `answer`, IDYES unless a test changes it, and its
        // text is kept in `asked`.
        SetMessageBoxAnswer([this](const QString &, const QString &text, int) {
            asked << text;
            return answer;
        });
        // The file dialog returns `chosenFile` without opening. It is empty unless a test sets it.
        TQelImpData::OpenFileDialog = [this](const QString &, const QString &, const QString &) {
            return chosenFile;
        };
    }
    void TearDown() override
    {
        // Windows are destroyed first, while the session hooks, data module and app parameters
        // they were opened with are still in place. The rest is undone in reverse order of SetUp.
        forms.clear();
        TQelImpData::OpenFileDialog = nullptr;
        SetMessageBoxAnswer(nullptr);
        session->qelIni()->setIniFileName(savedIniName);
        session->onGetPrivilege = nullptr;
        session->OnSendFormMess = nullptr;
        SetDM(nullptr);
        dm.reset();
        SetAppPara(nullptr);
        client.reset();
        para.reset();
        SetApplicationActiveSource(nullptr);
        TimerControl::SetManual(false);
    }

    // The window as the host opens it; nullptr when it refuses.
    TfInitImp *open()
    {
        auto f = std::make_unique<TfInitImp>();
        f->QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
            hints << text;
        };
        // A refused initFm drops the window here, since the unique_ptr still owns it.
        if (!f->initFm(0, QString(), int(TfInitImp::PrivilegeID)))
            return nullptr;
        f->resize(1100, 700);
        f->show();
        // The window must be exposed and active before simulated mouse and key events are sent to
        // it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        QApplication::setActiveWindow(f.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        // Ownership moves to `forms`, which keeps every window open until TearDown.
        forms.push_back(std::move(f));
        return static_cast<TfInitImp *>(forms.back().get());
    }
    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        // A hidden or disabled target fails the test rather than letting the click go nowhere.
        ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
        // The click lands 6 pixels in from the left edge at mid height.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    }
    static void clickAction(TfInitImp *f, QAction *a) { click(f->tbMain->widgetForAction(a)); }
    // Double-clicks the type of that name in the type list.
    static void chooseType(TfInitImp *f, const QString &name)
    {
        // Row 0 is the header, and column 1 holds the type names.
        for (int r = 1; r < f->SGDateType->RowCount(); ++r) {
            if (f->SGDateType->Cells(1, r) != name)
                continue;
            const QPoint at = f->SGDateType->CellRect(1, r).center();
            QTest::mouseDClick(f->SGDateType->viewport(), Qt::LeftButton, {}, at);
            // The window's chosen-type row must follow the double-click. Otherwise the steps after
            // it would work on the wrong type.
            ASSERT_EQ(f->m_SGDRow, r);
            return;
        }
        FAIL() << "no type " << name.toStdString();
    }
    static void fillRows(TfInitImp *f, int count, const std::function<QStringList(int)> &row)
    {
        TkivInputGrid *g = f->SG;
        // count + 1 rows, because row 0 is the header.
        g->ClearGrid(count + 1);
        // UpdateScope covers the whole fill, which matters for the 4500-row saves.
        TkivInputGrid::UpdateScope scope(g);
        for (int r = 1; r <= count; ++r) {
            // Values go to id, name and code in that order. A missing entry leaves the cell empty.
            const QStringList v = row(r);
            g->SetValue(QStringLiteral("id"), v.value(0), r);
            g->SetValue(QStringLiteral("name"), v.value(1), r);
            g->SetValue(QStringLiteral("code"), v.value(2), r);
        }
    }
    // Panel 4 is where the window reports the outcome of a save.
    QString status(TfInitImp *f) const { return f->SB->Panel(4).Text; }

    static qel::appserver::QelAppServer *server;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    TqelParam *session = nullptr;
    QString savedIniName;
    std::vector<std::unique_ptr<TQelForm>> forms;
    QList<int> batches;
    QStringList written, hints, asked;
    QList<ImportHostMessage> host;
    QString chosenFile;
    // Message boxes answer "yes" unless a test sets IDNO.
    int answer = IDYES;
};

qel::appserver::QelAppServer *ImportWindow::server = nullptr;

TEST_F(ImportWindow, GateRowKeepsTheWindowShut)
{
    // The lock row InitImpLock in the code table keeps the window from opening.
    exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value, state) "
                        "values(1, 'InitImpLock', '初始数据已导入完毕', '', 0)"));
    QString shown;
    {
        // The error window is modal, so it is read and closed from inside its own loop.
        WhenShown<TfError> close([&](TfError *e) {
            shown = e->edtLog->toPlainText();
            e->btExitClick();
        });
        EXPECT_EQ(open(), nullptr);
        EXPECT_EQ(close.shown, 1);
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("初始数据已导入完毕"))) << shown.toStdString();
    // The lock row is removed again so the later opens in this test and suite succeed.
    exec(QStringLiteral("delete from T_Bas_code_detail where code = 'InitImpLock'"));

    TfInitImp *f = open();
    ASSERT_NE(f, nullptr);
    QStringList types;
    for (int r = 1; r < f->SGDateType->RowCount(); ++r)
        types << f->SGDateType->Cells(1, r);
    // The two demo types come first, then the two seeded by order number.
    EXPECT_EQ(types, (QStringList{"科室", "人员", "未配置类型", "测试行"}));
    // The first type is chosen on opening, and import is available at once.
    EXPECT_EQ(f->m_SGDRow, 1);
    EXPECT_TRUE(f->ac_import->isEnabled());
}

TEST_F(ImportWindow, UnconfiguredTypeIsNotSaved)
{
    TfInitImp *f = open();
    ASSERT_NE(f, nullptr);
    chooseType(f, QStringLiteral("未配置类型"));
    fillRows(f, 2, [](int r) { return QStringList{QString::number(r), "n", "c"}; });
    clickAction(f, f->act_Save);
    // Type "1" is refused at save time with the configuration hint.
    EXPECT_TRUE(hints.contains(QStringLiteral("该类型在程序中没有配置,请联系管理员")));
    // No batch reached the client, and the window is not left disabled.
    EXPECT_TRUE(batches.isEmpty());
    EXPECT_TRUE(f->isEnabled());
}

TEST_F(ImportWindow, StatementsGoInBatchesAndAFailedBatchNamesItself)
{
    TfInitImp *f = open();
    ASSERT_NE(f, nullptr);
    chooseType(f, QStringLiteral("测试行"));
    // Rows without a key value are inserted.
    fillRows(f, 4500, [](int r) { return QStringList{QString::number(r), QStringLiteral("b%1").arg(r), ""}; });
    clickAction(f, f->act_Save);
    // 4500 statements are sent in batches of 2000: 2000, 2000, then the remaining 500.
    EXPECT_EQ(batches, (QList<int>{2000, 2000, 500})) << hints.join('\n').toStdString();
    EXPECT_EQ(scalar("select count(*) from t_imp_rows where name like 'b%'"), "4500");
    EXPECT_EQ(status(f), QStringLiteral("保存【测试行】数据成功"));
    // After a full save the grid leaves edit mode.
    EXPECT_FALSE(f->SG->QelEdit());

    batches.clear();
    fillRows(f, 4500, [](int r) { return QStringList{QString::number(r), QStringLiteral("f%1").arg(r), ""}; });
    {
        // Any statement containing 'f2500' fails on the server. Row 2500 is in the second batch
        // (rows 2001 to 4000), so only that batch fails.
        qeltest::StatementFault fault(*server, QStringLiteral("'f2500'"));
        clickAction(f, f->act_Save);
        EXPECT_EQ(fault.hits(), 1);
    }
    // The third batch is never sent once the second fails.
    EXPECT_EQ(batches, (QList<int>{2000, 2000}));
    // The first batch stays written. The failure does not roll back rows already saved.
    EXPECT_EQ(scalar("select count(*) from t_imp_rows where name like 'f%'"), "2000");
    ASSERT_FALSE(hints.isEmpty());
    // The hint gives the rows saved out of the total, 2000/4500, and the failing batch, 第2批.
    EXPECT_TRUE(hints.last().startsWith(QStringLiteral("数据在保存【2000/4500】时失败")))
        << hints.last().toStdString();
    EXPECT_TRUE(hints.last().contains(QStringLiteral("第2批"))) << hints.last().toStdString();
    // The grid stays in edit mode so the unsaved rows can be saved again.
    EXPECT_TRUE(f->SG->QelEdit());
    EXPECT_TRUE(f->isEnabled());
}

TEST_F(ImportWindow, BusyWhileSavingAndTheDelayAfterwards)
{
    TfInitImp *f = open();
    ASSERT_NE(f, nullptr);
    chooseType(f, QStringLiteral("测试行"));
    fillRows(f, 2, [](int r) { return QStringList{QString::number(r), QStringLiteral("busy%1").arg(r), ""}; });
    qint64 now = 10000;
    // The clock stays at 10000 until the transfer below moves it.
    SetTickSource([&now] { return now; });
    bool enabledInside = true, timerInside = false;
    TkivTCPClient *c = client.get();
    // This replaces SetUp's recording hook for this test. It records the window's state during the
    // transfer and adds 1500 ticks to the clock.
    client->TransSQL = [&](const TStringList &sqls, const QString &memo) {
        enabledInside = f->isEnabled();
        timerInside = f->Timer1->Enabled();
        now += 1500;
        return c->TCPTransSQL(sqls, memo);
    };
    clickAction(f, f->act_Save);
    SetTickSource(nullptr);
    // While saving, the window is disabled and Timer1 runs. Afterwards the timer is stopped and
    // the window enabled again.
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(timerInside);
    EXPECT_FALSE(f->Timer1->Enabled());
    EXPECT_TRUE(f->isEnabled());
    // The 1500 ticks spent in the transfer are shown as seconds: 1500 / 1000 = 1.5.
    EXPECT_EQ(f->SB->Panel(1).Text, QStringLiteral("时延:1.5秒"));
    EXPECT_EQ(scalar("select count(*) from t_imp_rows where name like 'busy%'"), "2");
}

TEST_F(ImportWindow, KeyValueMakesAnUpdateWithAQuotedCondition)
{
    // The stored code K'1 contains a quote, so the update's condition must quote it.
    exec(QStringLiteral("insert into t_imp_rows(id, name, code) values(1, 'old', 'K''1')"));
    TfInitImp *f = open();
    ASSERT_NE(f, nullptr);
    chooseType(f, QStringLiteral("测试行"));
    fillRows(f, 2, [](int r) {
        return r == 1 ? QStringList{"1", "new", "K'1"} : QStringList{"2", "plain", ""};
    });
    clickAction(f, f->act_Save);
    // Both statements go out together: an update for the row with a code and an insert for the row
    // without one.
    ASSERT_EQ(written.size(), 2) << hints.join('\n').toStdString();
    EXPECT_TRUE(written[0].startsWith(QStringLiteral("update t_imp_rows set ")));
    // The key value is quoted with its inner quote doubled, so the condition matches the stored
    // code K'1.
    EXPECT_TRUE(written[0].endsWith(QStringLiteral(" where code='K''1'"))) << written[0].toStdString();
    EXPECT_TRUE(written[1].startsWith(QStringLiteral("insert into t_imp_rows"))) << written[1].toStdString();
    EXPECT_EQ(scalar("select name from t_imp_rows where code = 'K''1'"), "new");
}

TEST_F(ImportWindow, DemoTypesImportAndSaveEndToEnd)
{
    TfInitImp *f = open();
    ASSERT_NE(f, nullptr);
    chosenFile = qeltest::sourcePath(QStringLiteral("data/import/init_demo.xls"));

    // Departments.
    chooseType(f, QStringLiteral("科室"));
    clickAction(f, f->ac_import);
    // Three used rows: the header and two departments.
    ASSERT_EQ(f->SG->GetUseRowCount(), 3) << hints.join('\n').toStdString();
    // Importing leaves the grid in edit mode, ready to save.
    EXPECT_TRUE(f->SG->QelEdit());
    clickAction(f, f->act_Save);
    EXPECT_EQ(scalar("select count(*) from T_Bas_Dept where name in ('骨科', '眼科')"), "2")
        << hints.join('\n').toStdString() << f->edtLog->toPlainText().toStdString();
    // Saving again finds the codes in the database.
    clickAction(f, f->act_Save);
    // The second save finds both codes already in the table. It logs the duplicate and enables the
    // log action instead of writing.
    EXPECT_TRUE(f->edtLog->toPlainText().contains(QStringLiteral("科室编码重复 数据库里己存在")));
    EXPECT_TRUE(f->ac_Log->isEnabled());

    // Staff: one department is new; declining the question writes nothing.
    chooseType(f, QStringLiteral("人员"));
    clickAction(f, f->ac_import);
    // Four used rows: the header and three staff.
    ASSERT_EQ(f->SG->GetUseRowCount(), 4);
    batches.clear();
    QString question;
    {
        // The question is shown in the error window. Closing it with "exit" declines.
        WhenShown<TfError> no([&](TfError *e) {
            question = e->edtLog->toPlainText();
            e->btExitClick();
        });
        clickAction(f, f->act_Save);
        EXPECT_EQ(no.shown, 1);
    }
    EXPECT_TRUE(question.contains(QStringLiteral("口腔科"))) << question.toStdString();
    // Declining sends nothing, keeps the grid editable and leaves the new department unsaved.
    EXPECT_TRUE(batches.isEmpty());
    EXPECT_TRUE(f->SG->QelEdit());
    EXPECT_EQ(scalar("select count(*) from T_Bas_Dept where name = '口腔科'"), "0");

    // Agreeing saves the department; the next save writes the staff with their departments.
    {
        // btYesClick agrees, which saves only the new department on this save.
        WhenShown<TfError> yes([](TfError *e) { e->btYesClick(); });
        clickAction(f, f->act_Save);
        EXPECT_EQ(yes.shown, 1);
    }
    EXPECT_EQ(scalar("select count(*) from T_Bas_Dept where name = '口腔科'"), "1");
    // The status asks for another save, which then writes the staff.
    EXPECT_EQ(status(f), QStringLiteral("保存参数数据,请重新点【保存】"));
    clickAction(f, f->act_Save);
    // Department names in the staff rows are resolved to ids on the final save.
    EXPECT_EQ(scalar("select d.name from T_Bas_Personnel_Files p join T_Bas_Dept d on d.id = "
                     "p.deptid where p.code = 'S002'"),
              "口腔科");
    EXPECT_EQ(scalar("select d.name from T_Bas_Personnel_Files p join T_Bas_Dept d on d.id = "
                     "p.deptid where p.code = 'S003'"),
              "内科");
}

// A workbook from outside that is nested too deep or a tiny file of zip records (each once
// ended the client) or one broken halfway is refused by "导入" with its reason in the user's
// language; no row of it reaches the grid.
TEST_F(ImportWindow, HostileWorkbooksAreRefusedWhole)
{
    TfInitImp *f = open();
    ASSERT_NE(f, nullptr);
    chooseType(f, QStringLiteral("科室"));
    const int emptyRows = f->SG->GetUseRowCount();
    // Builds a minimal workbook in memory: a workbook part listing sheet 科室, its relationship to
    // sheet1.xml, and the given sheet.
    auto book = [](const QByteArray &sheet) {
        return qeltest::zipBytes(
            {{"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"科室\" "
                                 "r:id=\"rId1\"/></sheets></workbook>"},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
              "</Relationships>"},
             {"xl/worksheets/sheet1.xml", sheet}});
    };
    // The header row uses inline strings and marks 科室编码 with "*". Each of rows 2 to 60 then holds
    // its row number in A and "科<row>" in B.
    QByteArray rows = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
                      "<t>*科室编码</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>科室名称</t>"
                      "</is></c></row>";
    // Row 51 alone gets a bare "&", which makes the sheet's XML invalid partway through.
    for (int r = 2; r <= 60; ++r)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\" "
                               "t=\"str\"><v>科%1%2</v></c></row>")
                    .arg(r)
                    .arg(r == 51 ? "&" : "")
                    .toUtf8();
    rows += "</sheetData></worksheet>";
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"deep inline string",
         book("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" +
              QByteArray("<r>").repeated(100000) + "<t>x</t>" +
              QByteArray("</r>").repeated(100000) + "</is></c></row></sheetData></worksheet>"),
         "工作簿部件xl/worksheets/sheet1.xml的层次超过64层，不能读取"},
        {"broken in row 51", book(rows), "工作簿部件xl/worksheets/sheet1.xml的内容有误"},
        {"42 bytes naming a zip64 record far past the end",
         qeltest::tinyZip(42, QByteArray("PK\x06\x07", 4)), "工作簿文件已损坏"},
    };
    for (const auto &c : cases) {
        chosenFile = qeltest::tempDir() + QStringLiteral("/hostile.xlsx");
        QFile out(chosenFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        hints.clear();
        clickAction(f, f->ac_import);
        // A refused workbook leaves the grid exactly as it was before the import, with not even
        // its early valid rows.
        EXPECT_EQ(f->SG->GetUseRowCount(), emptyRows) << c.name;
        EXPECT_EQ(f->SG->GetValue(QStringLiteral("name"), QString(), 1), "") << c.name;
        const QString shown = hints.join('\n');
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << shown.toStdString();
        // The window is enabled again after each refusal.
        EXPECT_TRUE(f->isEnabled()) << c.name;
    }
    // The same sheet whole loads every row.
    QFile out(chosenFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(book(QByteArray(rows).replace("&", "")));
    out.close();
    clickAction(f, f->ac_import);
    // The repaired sheet loads 60 used rows: the header and sheet rows 2 to 60. Grid row 50 is
    // sheet row 51, so it reads "科51".
    EXPECT_EQ(f->SG->GetUseRowCount(), 60) << hints.join('\n').toStdString();
    EXPECT_EQ(f->SG->GetValue(QStringLiteral("name"), QString(), 50), "科51");
}

// A clerk's template with a note on a header cell: libxlsxwriter writes the note as Excel
// does (a comments part and a VML drawing), and "导入" brings its rows all the same.
TEST_F(ImportWindow, TemplateWithACellCommentImports)
{
    TfInitImp *f = open();
    ASSERT_NE(f, nullptr);
    chooseType(f, QStringLiteral("科室"));
    chosenFile = qeltest::tempDir() + QStringLiteral("/commented.xlsx");
    QFile out(chosenFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(qeltest::commentedWorkbook(
        QStringLiteral("科室"), {{"*科室编码", "科室名称"}, {"K01", "骨科"}, {"K02", "眼科"}},
        QStringLiteral("编码不能重复")));
    out.close();
    clickAction(f, f->ac_import);
    // The note on the header cell does not get in the way: the header and both data rows load.
    ASSERT_EQ(f->SG->GetUseRowCount(), 3) << hints.join('\n').toStdString();
    EXPECT_EQ(f->SG->GetValue(QStringLiteral("name"), QString(), 1), "骨科");
    EXPECT_EQ(f->SG->GetValue(QStringLiteral("name"), QString(), 2), "眼科");
}

TEST_F(ImportWindow, SearchDeleteAndErrorLines)
{
    TfInitImp *f = open();
    ASSERT_NE(f, nullptr);
    // Search: from the row after the current one, then from the top.
    f->edtSearch->setFocus();
    // Typing "x" and then clearing the box leaves "a" as the only search text when Return is
    // pressed.
    QTest::keyClicks(f->edtSearch, "x");
    f->edtSearch->clear();
    QTest::keyClick(f->edtSearch, Qt::Key_A); // "a": no type holds it
    QTest::keyClick(f->edtSearch, Qt::Key_Return);
    EXPECT_TRUE(hints.contains(QStringLiteral("未找到包含【a】的数据类型!")));
    // The toast took the activation; the window gets it back as a click would give it.
    QApplication::setActiveWindow(f);
    f->edtSearch->setFocus();
    f->edtSearch->clear();
    // A key press carrying the text 员 with no key code is sent straight to the box.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("员"));
    QApplication::sendEvent(f->edtSearch, &typed);
    QTest::keyClick(f->edtSearch, Qt::Key_Return);
    // 人员, the second type, is found, and the focus stays in the search box.
    EXPECT_EQ(f->SGDateType->Row(), 2);
    EXPECT_EQ(QApplication::focusWidget(), f->edtSearch);

    // Ctrl+Del removes the data grid's current row.
    chooseType(f, QStringLiteral("测试行"));
    fillRows(f, 3, [](int r) { return QStringList{QString::number(r), QStringLiteral("r%1").arg(r), ""}; });
    f->SG->setQelEdit(true);
    f->SG->setFocus();
    f->SG->setRow(2);
    // Ctrl+Del on row 2 removes it. "r3" moves up, leaving the header and two rows.
    QTest::keyClick(f->SG, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(f->SG->GetUseRowCount(), 3);
    EXPECT_EQ(f->SG->GetValue(QStringLiteral("name"), QString(), 2), QStringLiteral("r3"));

    // A bad value: the error list opens, and a double-click on its line goes to the row.
    f->SG->SetValue(QStringLiteral("id"), QStringLiteral("abc"), 2);
    clickAction(f, f->act_Save);
    EXPECT_TRUE(f->ac_Log->isEnabled());
    // After the failed save the log action is enabled, but the right panel stays folded until the
    // log is asked for.
    EXPECT_TRUE(f->fldrRight->QelFoldered());
    clickAction(f, f->ac_Log);
    EXPECT_FALSE(f->fldrRight->QelFoldered());
    f->SG->setRow(1);
    QTextCursor c = f->edtLog->document()->find(QStringLiteral("第【2】行"));
    ASSERT_FALSE(c.isNull()) << f->edtLog->toPlainText().toStdString();
    f->edtLog->setTextCursor(c);
    // A double-click on the log line naming row 2 moves the grid from row 1 to row 2.
    QTest::mouseDClick(f->edtLog->viewport(), Qt::LeftButton, {},
                       f->edtLog->cursorRect(c).center());
    EXPECT_EQ(f->SG->Row(), 2);
}

// ---- the go-live switch ----

class GoLive : public ImportWindow
{
protected:
    // Opens the switch for the id as the window table does and acts inside its modal loop.
    bool openSwitch(qint64 id, const std::function<void(TfIniEnabled *)> &act)
    {
        // Registers the switch windows so FindForm can open them by id.
        RegisterIniEnabledWindows();
        WhenShown<TfIniEnabled> inside([&](TfIniEnabled *w) { act(w); });
        bool isFind = false;
        // The switch runs modally inside FindForm, which gives no form back. The callback above is
        // the only way to act on it.
        TQelForm *f = FindForm(QString(), 0, isFind, id);
        EXPECT_EQ(f, nullptr);
        // True only if the switch was shown exactly once.
        return inside.shown == 1;
    }
    QString state() const
    {
        // The state of the first classid 1 row whose value is MD_XTCSH, ordered by orderno and
        // code.
        return scalar("select state from T_Bas_code_detail where classid = 1 and value = "
                      "'MD_XTCSH' order by orderno, code");
    }
};

TEST_F(GoLive, OtherIdsOpenNothing)
{
    TfIniEnabled w;
    // 80198001 and 80198004 open nothing. 80198003 opens the un-enable form of the switch.
    EXPECT_FALSE(w.initFm(0, QString(), 80198001));
    EXPECT_FALSE(w.initFm(0, QString(), 80198004));
    EXPECT_TRUE(w.initFm(0, QString(), 80198003));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统反启用"));
    EXPECT_EQ(w.btnEnabled->text(), QStringLiteral("反启用"));
    // The statement passes its argument as ''''.
    EXPECT_EQ(w.SwitchStatement(), QStringLiteral("exec p_sys_unEnabled ''''"));
}

TEST_F(GoLive, SwitchesBothWaysAndTellsTheHost)
{
    // Each step of this test starts from the state the previous one left.
    ASSERT_EQ(state(), "0");
    QString explain;
    EXPECT_TRUE(openSwitch(80198003, [&](TfIniEnabled *w) {
        explain = w->edtLog->toPlainText();
        QTest::mouseClick(w->btnEnabled, Qt::LeftButton);
    }));
    EXPECT_TRUE(explain.startsWith(QStringLiteral("系统反启用后"))) << explain.toStdString();
    // Switching with 80198003 turns the state from 0 to 1 and tells the host once. The message has
    // type 8019801, the window's id, and "finienabled" as its value.
    EXPECT_EQ(state(), "1");
    ASSERT_FALSE(host.isEmpty());
    EXPECT_EQ(host.last().type, 8019801);
    EXPECT_EQ(host.last().id, 80198003);
    EXPECT_EQ(host.last().value, QStringLiteral("finienabled"));

    // Already set up: the question answered "否" keeps the window and sends nothing.
    host.clear();
    // Now the state is already 1, so the switch asks first, and this time the answer is "no".
    answer = IDNO;
    bool stillShown = false;
    EXPECT_TRUE(openSwitch(80198003, [&](TfIniEnabled *w) {
        QTest::mouseClick(w->btnEnabled, Qt::LeftButton);
        stillShown = w->isVisible();
        w->close();
    }));
    // The declined switch keeps its window open, asks exactly once, sends the host nothing and
    // leaves the state at 1.
    EXPECT_TRUE(stillShown);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("反启用状态")));
    EXPECT_TRUE(host.isEmpty());
    EXPECT_EQ(state(), "1");

    answer = IDYES;
    // 80198002 with a "yes" answer turns the state back to 0.
    EXPECT_TRUE(openSwitch(80198002, [&](TfIniEnabled *w) {
        QTest::mouseClick(w->btnEnabled, Qt::LeftButton);
    }));
    EXPECT_EQ(state(), "0");
    EXPECT_EQ(host.last().id, 80198002);
}

TEST_F(GoLive, MissingExplanationLeavesTheTextEmpty)
{
    // The explanation row has state 1 only while LoadApp_detail runs, then the table is put back.
    // The window opens after the restore, yet its text is empty.
    exec(QStringLiteral("update t_sys_app_detail set state = 1 where id = 'fIniEnabled_EnExplain'"));
    ASSERT_TRUE(session->LoadApp_detail());
    exec(QStringLiteral("update t_sys_app_detail set state = 0 where id = 'fIniEnabled_EnExplain'"));
    // Starts as "?" so an empty result shows the window's text was read and found empty.
    QString text = QStringLiteral("?");
    EXPECT_TRUE(openSwitch(80198002, [&](TfIniEnabled *w) {
        text = w->edtLog->toPlainText();
        w->close();
    }));
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
