// The class report against the in-process stand-in server on the demo database: the demo
// scene 8039020 and a few broken scenes the suite adds; named events are stepped with an
// injected tick, cells are clicked with the mouse.

#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/system/event_ex.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/startup/reports/class_report.h"
#include "modules/startup/reports/relation_dialog.h"
#include "modules/startup/reports/report_grid.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/widgets/message_box.h"
#include "platform/appserver/app_server.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

class ClassReport : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qel::appserver::QelAppServerOptions o;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        QString error;
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
        const struct {
            const char *id, *content;
        } scenes[] = {
            {"classReport_8039022", "not json"},
            {"classReport_8039023", R"({"Name":"x"})"},
            {"classReport_8039024", R"({"Name":"x","Angle":[]})"},
            {"classReport_8039025",
             R"({"Name":"单角度","Angle":[{"Name":"唯一","DateSet":"ClassReport8039020_sum",)"
             R"("Style":"ClassReport8039020_style"}]})"},
            {"classReport_8039026",
             R"({"Name":"坏角度","Angle":[{"Name":"好"},{"Name":"缺数据源","Style":"s"},)"
             R"({"Name":"缺格式","DateSet":"ClassReport8039020_sum"},)"
             R"({"Name":"空数据源","DateSet":"","Style":"s"},)"
             R"({"Name":"无格式模板","DateSet":"a","Style":"ClassReport_none"}]})"},
        };
        // Sixteen reports the administrator may relate to the demo report.
        for (int i = 0; i < 16; ++i) {
            exec(QStringLiteral("insert into t_sys_privilege(id, code, name, parentid, appcode, "
                                "orderno, rifelyflag) values(%1, %1, '关联报表%2', 8039000, "
                                "'RPT', 90, 1)")
                     .arg(8039300 + i)
                     .arg(i, 2, 10, QLatin1Char('0')));
            exec(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) "
                                "values(1, %1, 1)")
                     .arg(8039300 + i));
        }
        for (const auto &s : scenes)
            exec(QStringLiteral("insert into t_sys_app_detail(id, code, appCode, name, content, "
                                "orderno) values('%1', 'x', 'classReport', 'x', '%2', 1)")
                     .arg(QLatin1String(s.id), QString::fromUtf8(s.content)));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static void exec(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(server->execSql(sql, &error)) << error.toStdString();
    }

    void SetUp() override
    {
        SetApplicationActiveSource([] { return true; });
        SetTickSource([this] { return now; });
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        para->ATCPClient = client.get();
        client->QelShowWaitForm = false;
        SetAppPara(para.get());
        TkivTCPClient *c = client.get();
        client->OpenSQL = [this, c](const QString &sql, TADOQuery *q, const QString &memo,
                                    bool cache) {
            opened << sql;
            return c->TCPOpenSQL(sql, q, memo, cache);
        };
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        session = GetQelParam();
        savedIniName = session->qelIni()->IniFileName();
        session->qelIni()->setIniFileName(qeltest::tempDir() + QStringLiteral("/qelclient3.conf"));
        session->m_sysCode = QStringLiteral("HIS");
        ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
            << session->getErrMsg().toStdString();
        ASSERT_TRUE(session->LoadApp_detail());
        // The host grants every control without a right of its own.
        session->onGetPrivilege = [](qint64 id) { return id == 0 ? 1 : 0; };
    }
    void TearDown() override
    {
        forms.clear();
        session->onGetPrivilege = nullptr;
        session->qelIni()->setIniFileName(savedIniName);
        SetDM(nullptr);
        dm.reset();
        SetAppPara(nullptr);
        client.reset();
        para.reset();
        SetTickSource(nullptr);
        SetApplicationActiveSource(nullptr);
    }

    // The window as the host opens it, shown, its first angle applied; nullptr on refusal.
    TfClassReportMain *open(qint64 id = 8039020)
    {
        auto f = std::make_unique<TfClassReportMain>();
        f->QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
            hints << text;
        };
        if (!f->initFm(0, QString(), static_cast<int>(id)))
            return nullptr;
        f->resize(1200, 600);
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        forms.push_back(std::move(f));
        // The first angle is applied once the window has been shown.
        QCoreApplication::sendPostedEvents(forms.back().get(), QEvent::MetaCall);
        return forms.back().get();
    }
    // Lets the named event's wait pass and steps its timer.
    void fire(TfClassReportMain *f, const char *name)
    {
        TQelEventEx *e = f->QelFormEx1->QelEventList().GetEventEx(QLatin1String(name));
        ASSERT_NE(e, nullptr) << name;
        now += TfClassReportMain::EventWaitMs;
        e->Tick();
    }
    bool hinted(const QString &part) const
    {
        return std::any_of(hints.begin(), hints.end(),
                           [&](const QString &h) { return h.contains(part); });
    }
    static QStringList tabs(TfClassReportMain *f)
    {
        QStringList out;
        for (int i = 0; i < f->PC->count(); ++i)
            out << f->PC->tabText(i);
        return out;
    }
    static TStringGrid *grid(TfClassReportMain *f, int tab)
    {
        auto *t = qobject_cast<TfClassReportTag *>(f->PC->widget(tab));
        auto *g = t ? qobject_cast<TfrClassReportGrid *>(t->FrClient) : nullptr;
        return g ? g->SG : nullptr;
    }
    static QStringList row(TStringGrid *g, int r)
    {
        QStringList out;
        for (int c = 0; c < g->ColCount(); ++c)
            out << g->Cells(c, r);
        return out;
    }

    static inline qel::appserver::QelAppServer *server = nullptr;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    TqelParam *session = nullptr;
    QString savedIniName;
    std::vector<std::unique_ptr<TfClassReportMain>> forms;
    QStringList opened, hints;
    qint64 now = 100000;
};

} // namespace

TEST_F(ClassReport, ScenesThatCannotBeUsedAreRefusedWithTheirMessage)
{
    const struct {
        qint64 id;
        const char *hint;
    } cases[] = {
        {8039021, "没找到 场景classReport_8039021, 请联系供应商"},
        {8039022, "场景classReport_8039022格式不正确, 请联系供应商"},
        {8039023, "场景classReport_8039023格式 没有相关角度, 请联系供应商"},
        {8039024, "没找到 classReport_8039024相关角度, 请联系供应商"},
    };
    for (const auto &c : cases) {
        hints.clear();
        EXPECT_EQ(open(c.id), nullptr) << c.id;
        EXPECT_TRUE(hinted(QString::fromUtf8(c.hint))) << hints.join('|').toStdString();
    }
}

TEST_F(ClassReport, OneAngleHidesTheListTwoShowIt)
{
    TfClassReportMain *one = open(8039025);
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->cbeAngle->isVisible());
    TfClassReportMain *two = open(8039020);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->cbeAngle->isVisible());
    EXPECT_EQ(two->cbeAngle->count(), 2);
    EXPECT_EQ(two->windowTitle(), QStringLiteral("住院收入分类报表"));
}

TEST_F(ClassReport, AnglesWithoutTheirPiecesAreRefusedByName)
{
    TfClassReportMain *f = open(8039026);
    ASSERT_NE(f, nullptr);
    const struct {
        int index;
        const char *hint;
    } cases[] = {
        {0, "好 js格式 没找到DateSet"},
        {1, "缺数据源 js格式 没找到DateSet"},
        {2, "缺格式 js格式 没找到Style"},
        {3, "空数据源 js格式 没有数据源"},
        {4, "找不到场景ClassReport_none"},
    };
    for (const auto &c : cases) {
        hints.clear();
        if (c.index == 0) {
            f->AngleChange(); // already current: no change event
        } else {
            f->cbeAngle->setCurrentIndex(c.index);
            fire(f, "AngleChange");
        }
        EXPECT_TRUE(hinted(QString::fromUtf8(c.hint))) << c.index << hints.join('|').toStdString();
        EXPECT_EQ(f->PC->count(), 0);
    }
}

TEST(ClassReportCross, KeysRowsCrossValuesColumnsAndATotal)
{
    TCrossTable t;
    t.Add({QStringLiteral("A")}, QStringLiteral("x"), QStringLiteral("1"));
    t.Add({QStringLiteral("A")}, QStringLiteral("y"), QStringLiteral("2"));
    t.Add({QStringLiteral("B")}, QStringLiteral("x"), QStringLiteral("3"));
    t.Add({QStringLiteral("B")}, QStringLiteral("x"), QStringLiteral("n/a")); // counts 0
    TStringGrid g;
    t.Fill(g, {QStringLiteral("键")});
    ASSERT_EQ(g.RowCount(), 3);
    const std::vector<QStringList> expect = {
        {"键", "x", "y", "合计"}, {"A", "1", "2", "3"}, {"B", "3", "", "3"}};
    for (int r = 0; r < 3; ++r) {
        QStringList got;
        for (int c = 0; c < g.ColCount(); ++c)
            got << g.Cells(c, r);
        EXPECT_EQ(got, expect[size_t(r)]) << r;
    }
}

TEST_F(ClassReport, DemoOverviewCrossTabAndDrillDownOnce)
{
    TfClassReportMain *f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(tabs(f), (QStringList{"科室项目交叉", "收入明细", "报表格式"}));
    EXPECT_EQ(f->ReportGrid->Cells(1, 1), QStringLiteral("1136.90"));
    EXPECT_EQ(f->ReportGrid->Cells(1, 3), QStringLiteral("3"));
    // The conditions reach the template as quoted values.
    EXPECT_TRUE(std::any_of(opened.begin(), opened.end(), [](const QString &s) {
        return s.contains(QStringLiteral("between left('")) && s.contains("t_rep_class_income");
    }));
    TStringGrid *cross = grid(f, 0);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(row(cross, 0), (QStringList{"科室", "床位费", "一级护理", "西药费", "手术费", "合计"}));
    EXPECT_EQ(row(cross, 2), (QStringList{"外科", "50", "", "", "860", "910"}));

    // The linked cell, clicked twice, opens its drill-down tabs once; the tab without a main
    // frame is not opened.
    const QPoint cell = f->ReportGrid->CellRect(1, 1).center();
    QTest::mouseClick(f->ReportGrid->viewport(), Qt::LeftButton, {}, cell);
    const QPointer<QWidget> drilled = f->PC->widget(3);
    QTest::mouseClick(f->ReportGrid->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(tabs(f), (QStringList{"科室项目交叉", "收入明细", "报表格式", "科室汇总"}));
    EXPECT_TRUE(drilled && f->PC->widget(3) == drilled); // not closed and opened again
    f->PC->setCurrentIndex(3);
    auto *tag = qobject_cast<TfClassReportTag *>(f->PC->widget(3));
    ASSERT_NE(tag, nullptr);
    ASSERT_NE(tag->frTop, nullptr);
    EXPECT_EQ(row(static_cast<TfrClassReportGrid *>(tag->frTop)->SG, 1),
              (QStringList{"儿科", "72.5"}));

    // Another angle closes every tab of the old one.
    f->cbeAngle->setCurrentIndex(1);
    fire(f, "AngleChange");
    EXPECT_EQ(tabs(f), QStringList{"项目科室交叉"});
    EXPECT_EQ(row(grid(f, 0), 0), (QStringList{"项目", "内科", "外科", "儿科", "合计"}));
}

TEST_F(ClassReport, RelationsKeepFifteenAfterYesAndNothingChangesAfterNo)
{
    QStringList asked;
    int answer = IDYES;
    SetMessageBoxAnswer([&](const QString &, const QString &text, int) {
        asked << text;
        return answer;
    });
    auto checkedCodes = [] {
        TfRelation d;
        EXPECT_TRUE(d.initFm(0, QString(), 8039101));
        QStringList codes;
        for (int r = 0; r < d.SG->rowCount(); ++r)
            if (d.SG->item(r, 0)->checkState() == Qt::Checked)
                codes << d.SG->item(r, 1)->text();
        return codes;
    };
    const QStringList before = checkedCodes();
    {
        TfRelation d;
        ASSERT_TRUE(d.initFm(0, QString(), 8039101));
        ASSERT_GE(d.SG->rowCount(), 16);
        for (int r = 0; r < d.SG->rowCount(); ++r)
            d.SG->item(r, 0)->setCheckState(Qt::Checked);
        answer = IDNO;
        EXPECT_FALSE(d.Save());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], QStringLiteral("相关报表己超出【15】是否只取前面几条\n"));
        EXPECT_EQ(checkedCodes(), before);
        answer = IDYES;
        EXPECT_TRUE(d.Save());
        EXPECT_TRUE(d.IsOK());
    }
    const QStringList after = checkedCodes();
    EXPECT_EQ(after.size(), 15);
    // The first fifteen in grid order, found again by name with Enter and F3.
    TfRelation d;
    ASSERT_TRUE(d.initFm(0, QString(), 8039101));
    EXPECT_EQ(after.first(), d.SG->item(0, 1)->text());
    d.edName->setText(QStringLiteral("关联报表"));
    QTest::keyClick(d.edName, Qt::Key_Return);
    const int first = d.SG->currentRow();
    EXPECT_TRUE(d.SG->item(first, 0)->text().startsWith(QStringLiteral("关联报表")));
    QTest::keyClick(d.SG, Qt::Key_F3);
    EXPECT_EQ(d.SG->currentRow(), first + 1);
    SetMessageBoxAnswer(nullptr);
}
