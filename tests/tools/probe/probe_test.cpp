// The connectivity check's window against the in-process stand-in server, with check files
// made here (and the demo one beside the programs). Timers are fired by hand; only the TCP
// connection takes real time, waited for on a condition.
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "tests/support/demo_suite.h"
#include "tests/tools/ports.h"
#include "tests/support/test_support.h"
#include "tools/probe/widgets/probe_window.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace qel::probe;

namespace
{

const QString kFirstHint = QStringLiteral("输入服务器IP跟端口然后点【检测】");

// A check file with these rows (file, or name and sql).
void makeCheckFile(const QString &folder, const QStringList &files,
                   const QList<QPair<QString, QString>> &queries)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder + "/" + CheckFileName).constData(), &db),
              SQLITE_OK);
    QString sql = "create table t_fileCheck(file text, memo text);"
                  "create table t_dataCheck(name text, sql text);";
    auto quoted = [](QString s) { return "'" + s.replace("'", "''") + "'"; };
    for (const QString &f : files)
        sql += "insert into t_fileCheck values(" + quoted(f) + ", '');";
    for (const auto &q : queries)
        sql += "insert into t_dataCheck values(" + quoted(q.first) + ", " + quoted(q.second) + ");";
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

class Probe : public qeltest::DemoServerTest
{
protected:
    void SetUp() override
    {
        DemoServerTest::SetUp();
        TimerControl::SetManual(true);
        folder = qeltest::tempDir();
    }
    void TearDown() override
    {
        TimerControl::SetManual(false);
        DemoServerTest::TearDown();
    }

    std::unique_ptr<TfMain> window(quint16 port, const QString &dir = QString())
    {
        auto w = std::make_unique<TfMain>(dir.isEmpty() ? folder : dir,
                                          QStringLiteral(" IP:127.0.0.1,端口:%1,").arg(port));
        w->show();
        return w;
    }
    // Clicks "检测" and runs the checks to their end.
    QStringList check(TfMain &w)
    {
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        EXPECT_FALSE(w.btnAdd->isEnabled()) << "a second click while it runs";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                w.Run().StepTimer()->Fire();
                return !w.Run().Running();
            },
            20000))
            << "the checks never ended";
        EXPECT_EQ(w.lblHint->text(), kFirstHint);
        EXPECT_TRUE(w.btnAdd->isEnabled());
        const QString text = w.mmoHint->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    QString folder;
};

} // namespace

TEST(ProbeArgument, AddressAndPortOfTheFirstArgument)
{
    const struct {
        const char *argument;
        const char *ip, *port;
    } cases[] = {
        {" IP:192.168.1.20,端口:6609,", "192.168.1.20", "6609"},  // as the client writes it
        {"ip:his.example,端口:7000,", "his.example", "7000"},
        {"iP:10.0.0.5,端口:6609", "10.0.0.5", "6609"},  // no final comma
        {"端口:6609,IP:10.0.0.6,", "10.0.0.6", "6609"},
        {"", "", ""},
        {"somewhere", "", ""},
    };
    for (const auto &c : cases) {
        const TProbeArgument a = ParseProbeArgument(QString::fromUtf8(c.argument));
        EXPECT_EQ(a.ip, QString::fromUtf8(c.ip)) << c.argument;
        EXPECT_EQ(a.port, QString::fromUtf8(c.port)) << c.argument;
    }
    TfMain given(qeltest::tempDir(), QStringLiteral(" IP:192.168.1.20,端口:6609,"));
    EXPECT_EQ(given.edtIP->text(), "192.168.1.20");
    EXPECT_EQ(given.edtPort->text(), "6609");
    EXPECT_EQ(given.lblHint->text(), kFirstHint);
    TfMain none(qeltest::tempDir(), QString());
    EXPECT_TRUE(none.edtIP->text().isEmpty());
    EXPECT_TRUE(none.edtPort->text().isEmpty());
}

// Without a check file: one line, no file made, the server still tested.
TEST_F(Probe, MissingCheckFileIsReportedAndNotCreated)
{
    auto w = window(server->port());
    EXPECT_EQ(check(*w), QStringList{QStringLiteral("QelProbe.rDB 文件不存在,无法检查,请联系供应商")});
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + CheckFileName));
    auto unreachable = window(qelsvctest::closedTcpPort());
    unreachable->Run().ConnectTimeoutMs = 0;
    EXPECT_EQ(check(*unreachable).size(), 2) << "the connection failure follows";
}

TEST_F(Probe, MissingProgramFilesAreListed)
{
    QDir(folder).mkpath("lib");
    QFile(folder + "/lib/Present.so").open(QIODevice::WriteOnly);
    makeCheckFile(folder, {"lib/Present.so", "LIB\\present.SO", "lib/Missing.so", "../outside", ""},
                  {});
    auto w = window(server->port());
    EXPECT_EQ(check(*w), (QStringList{QStringLiteral("【lib/Missing.so】文件不存在"),
                                      QStringLiteral("【../outside】文件不存在"),
                                      QStringLiteral("【】文件不存在")}));
}

// The connection wait is timer-driven against the clock: nothing fails while the clock
// stands, the failure comes once 10 s passed on it, and the queries are skipped.
TEST_F(Probe, UnreachableServerFailsOnTheClock)
{
    makeCheckFile(folder, {}, {{"文本", "select '不该出现'"}});
    auto w = window(qelsvctest::closedTcpPort());
    qint64 now = 5000;
    w->Run().Clock = [&] { return now; };
    QTest::mouseClick(w->btnAdd, Qt::LeftButton);
    for (int i = 0; i < 20; ++i)
        w->Run().StepTimer()->Fire();
    EXPECT_TRUE(w->Run().Running());
    EXPECT_EQ(w->lblHint->text(), QStringLiteral("正在连接服务器【127.0.0.1】,请稍候..."));
    now += 9999;
    w->Run().StepTimer()->Fire();
    EXPECT_TRUE(w->Run().Running()) << "gave up before 10 s";
    now += 1;
    w->Run().StepTimer()->Fire();
    EXPECT_FALSE(w->Run().Running());
    EXPECT_EQ(w->mmoHint->toPlainText(), QStringLiteral("无法联接服务器【127.0.0.1】,请稍候再试"));
    EXPECT_EQ(w->lblHint->text(), kFirstHint);
}

TEST_F(Probe, CheckQueriesReportTheirTextOnly)
{
    makeCheckFile(folder, {},
                  {{"文本", "select '科室未维护'"},
                   {"空文本", "select ''"},
                   {"无行", "select 'x' where 1 = 0"},
                   {"出错", "select * from no_such_table"},
                   {"第二列", "select '', '不读第二列'"},
                   {"数字", "select count(*) from T_Bas_Dept where 1 = 0"}});
    auto w = window(server->port());
    EXPECT_EQ(check(*w), (QStringList{QStringLiteral("科室未维护"), QStringLiteral("0")}));
}

// The demo check file beside the programs on a demo database: all there, nothing to
// report; without departments it says so.
TEST_F(Probe, DemoCheckFileOnTheDemoDatabase)
{
    const QString program = qel::path::ProgramDir();
    ASSERT_TRUE(QFileInfo::exists(program + "/" + CheckFileName));
    QString why;
    auto own = qeltest::startDemoServer({}, &why);
    ASSERT_NE(own, nullptr) << why.toStdString();
    auto w = window(own->port(), program);
    EXPECT_EQ(check(*w), QStringList());
    auto ownClient = qeltest::connectClient(*own);
    ASSERT_TRUE(ownClient->TCPExecSQL("delete from T_Bas_Dept", QString()));
    EXPECT_EQ(check(*w), QStringList{QStringLiteral("没有维护科室，请先在系统设置里添加科室。")});
}

// A cleared address is tried as empty, not as the server of the run before; a cleared port
// is 6608.
TEST_F(Probe, ClearedEditsAreTriedAsTyped)
{
    makeCheckFile(folder, {}, {});
    auto w = window(server->port());
    EXPECT_EQ(check(*w), QStringList());
    w->edtIP->clear();
    w->Run().ConnectTimeoutMs = 0;
    EXPECT_EQ(check(*w), QStringList{QStringLiteral("无法联接服务器【】,请稍候再试")});
    EXPECT_TRUE(w->Run().Client()->TCPHost().isEmpty());
    w->edtPort->clear();
    check(*w);
    EXPECT_EQ(w->Run().Client()->TCPPort(), 6608);
}
