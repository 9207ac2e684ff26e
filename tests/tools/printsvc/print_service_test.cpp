// The print service in this process, against the in-process stand-in server: datagrams in
// over UDP, prints out as PDF files (no printers here), log lines as the window gets them.
#include "core/transport/log_thread.h"
#include "platform/report/report.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/safe_path.h"
#include "tests/support/demo_suite.h"
#include "tests/support/foreign_socket.h"
#include "tests/support/test_support.h"
#include "tests/support/hang_up_server.h"
#include "tests/tools/ports.h"
#include "tools/printsvc/print_service.h"
#include "tools/printsvc/widgets/main_window.h"

#include "platform/ado/ado_query.h"

#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace qel::printsvc;

namespace
{

QString json(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A line without its time stamp.
QString bare(const QString &line)
{
    // Only the first "->" counts, so a line "T->a->b" gives "a->b", and a line with no "->" is
    // returned unchanged.
    const qsizetype at = line.indexOf(QStringLiteral("->"));
    return at < 0 ? line : line.mid(at + 2);
}

// The rows of record set A0 in receipt(). VariablesStayUntilATaskBringsItsOwn expects one of these
// rows in the printed text.
const QString kItems = QStringLiteral(
    "select itemname 项目, qty 数量, amount 金额 from t_inp_charge where pid = 'Z2026001' order by id");

// Each test gets the demo server from DemoServerTest, a UDP socket `sender` that receives the
// service's announce and answers, and its own PDF folder. start() creates the service, and
// TearDown destroys it before the base class tears down.
class PrintService : public qeltest::DemoServerTest
{
protected:
    void SetUp() override
    {
        DemoServerTest::SetUp();
        // The socket is bound to an ephemeral local port. start() passes this port to the service
        // as its announce port, and read() collects whatever arrives into `answers`.
        ASSERT_TRUE(sender.bind(QHostAddress::LocalHost, 0));
        QObject::connect(&sender, &QUdpSocket::readyRead, [this] { read(); });
        pdfDir = qeltest::tempDir();
    }
    void TearDown() override
    {
        // The service is destroyed before the base class's teardown runs.
        service.reset();
        DemoServerTest::TearDown();
    }

    // A service on a free port that announces to `sender`, printing into pdfDir.
    void start(TPrintServiceSettings settings = {}, bool run = true)
    {
        TReportServiceOptions o;
        // The port comes from binding a probe socket and releasing it, so it is only known to be
        // free at the moment of asking.
        o.port = qelsvctest::freeUdpPort();
        o.announcePort = sender.localPort();
        o.settings = settings;
        // pdfFolder is set after the caller's settings are copied, so every test prints into its
        // own folder whatever it passes.
        o.settings.pdfFolder = pdfDir;
        // The lambda holds its own copy of the shared_ptr, so the counter stays alive for the
        // service. Tests move time by adding to *clock instead of sleeping.
        o.clock = [c = clock] { return c->load(); };
        service = std::make_unique<TQelReportService>(o);
        service->setDebug(true);
        const TPrintThread::TPrintHook pdf = PdfPrintHook(pdfDir);
        // The hook records each report as its file name plus the texts of its memo items joined by
        // '|', for example "收据.fr3: a|b". It then hands the report to the PDF hook, which writes
        // the files that pdfFiles() lists.
        service->OnPrintReport = [this, pdf](TfrxReport &r, const QString &p, bool d, QString *e) {
            QStringList texts;
            for (const TfrxPreparedPage &page : r.PreparedPages()->Pages)
                for (const TfrxPreparedItem &item : page.Items)
                    if (item.ItemKind == TfrxPreparedItem::Memo)
                        texts << item.Text;
            {
                // The hook can run on the worker thread, so `printed` is guarded by the same mutex
                // that prints() takes.
                std::lock_guard lock(printLock);
                printed << QFileInfo(r.FileName()).fileName() + QStringLiteral(": ") +
                               texts.join(QLatin1Char('|'));
            }
            return pdf(r, p, d, e);
        };
        // With run false the service is never started. Tests then call HandleDatagram or ShowLog
        // directly, and no task is taken from the queue.
        if (run) {
            ASSERT_TRUE(service->Start());
        }
    }

    void send(qint32 code, const QString &body = QString())
    {
        // A datagram is a 4-byte little-endian code followed by the body in the ANSI codec. Code
        // 1000 with no body, for example, is the four bytes e8 03 00 00.
        QByteArray d(4, '\0');
        qToLittleEndian<qint32>(code, d.data());
        d += qel::ansi::encode(body);
        // The whole datagram must be written, so a short write fails the test.
        ASSERT_EQ(sender.writeDatagram(d, QHostAddress::LocalHost, service->Options().port),
                  d.size());
    }
    void read()
    {
        // All pending datagrams are drained in one call, because one readyRead can stand for
        // several.
        while (sender.hasPendingDatagrams()) {
            QByteArray d(int(sender.pendingDatagramSize()), '\0');
            sender.readDatagram(d.data(), d.size());
            answers << d;
        }
    }

    QStringList lines() const
    {
        QStringList out;
        for (const QString &l : service->Log().Lines())
            out << bare(l);
        return out;
    }
    int count(const QString &line) const { return int(lines().count(line)); }
    bool waitFor(const std::function<bool()> &done, int ms = 20000)
    {
        return QTest::qWaitFor(done, ms);
    }
    // Sends a task and waits until the worker says how it went; the lines it made.
    QStringList runTask(const QString &task, bool *ok = nullptr)
    {
        // The line count and the number of end lines are both taken before sending. Lines from
        // earlier tasks therefore neither end the wait nor appear in the result.
        const int before = int(lines().size());
        const int ends = count(QStringLiteral("任务执行成功。")) + count(QStringLiteral("任务执行失败！"));
        send(smTask, task);
        EXPECT_TRUE(waitFor([&] {
            return count(QStringLiteral("任务执行成功。")) + count(QStringLiteral("任务执行失败！")) >
                   ends;
        })) << "the task never ended";
        // These are all lines logged since the send, which can include lines logged after the end
        // line and before this call.
        const QStringList made = lines().mid(before);
        if (ok)
            *ok = made.contains(QStringLiteral("任务执行成功。"));
        return made;
    }
    QStringList prints()
    {
        std::lock_guard lock(printLock);
        // A copy is returned under the lock, so callers can index it while the worker keeps
        // appending.
        return printed;
    }
    QStringList pdfFiles() const
    {
        // Names come sorted, so an empty list means no PDF was written.
        return QDir(pdfDir).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    // This is a print task for the receipt template. TCPHost and TCPPort point to the demo server,
    // Data_D holds the variables (including the name), and Data_A0 holds the kItems query.
    QJsonObject receipt(const QString &name = QStringLiteral("张三")) const
    {
        QJsonObject o;
        o.insert("printName", QStringLiteral("收据.fr3"));
        o.insert("TCPHost", QStringLiteral("127.0.0.1"));
        o.insert("TCPPort", int(server->port()));
        o.insert("Data_D", QJsonObject{{"医院名称", "演示医院"},
                                       {"姓名", name},
                                       {"票号", "P0001"},
                                       {"日期", "2026-12-01"},
                                       {"打印人", "管理员"},
                                       {"打印时间", "2026-12-01 08:00:00"}});
        o.insert("Data_A0", QJsonObject{{"sql", kItems}, {"IsField", true}});
        return o;
    }

    // The tests treat the units as milliseconds: they reach the 5 s and 10 s limits by adding 5000
    // and 10000. The start value is not zero.
    std::shared_ptr<std::atomic<qint64>> clock = std::make_shared<std::atomic<qint64>>(1000000);
    QUdpSocket sender;
    QList<QByteArray> answers;
    QString pdfDir;
    std::unique_ptr<TQelReportService> service;
    std::mutex printLock;
    QStringList printed;
};

} // namespace

TEST_F(PrintService, PingsAreAnsweredAliveOnTheSendersPort)
{
    start();
    // The first datagram the sender gets is the service's announce.
    ASSERT_TRUE(waitFor([&] { return !answers.isEmpty(); })) << "no announce";
    EXPECT_EQ(answers.takeFirst(), QByteArray(4, '\0')) << "the announce: code 0, no text";
    // Pings from another port than the one the service announces to.
    QUdpSocket pinger;
    ASSERT_TRUE(pinger.bind(QHostAddress::LocalHost, 0));
    // The codes include negative and unknown ones. Each is echoed back with "Alive" appended, to
    // the port it came from.
    for (const qint32 code : {0, 7, -5, 122, 119, 1000}) {
        QByteArray ping(4, '\0');
        qToLittleEndian<qint32>(code, ping.data());
        pinger.writeDatagram(ping, QHostAddress::LocalHost, service->Options().port);
        ASSERT_TRUE(waitFor([&] { return pinger.hasPendingDatagrams(); })) << code;
        QByteArray answer(int(pinger.pendingDatagramSize()), '\0');
        pinger.readDatagram(answer.data(), answer.size());
        EXPECT_EQ(answer, ping + "Alive") << code;
    }
    // Stray datagrams to the announce port get a chance to arrive before the test checks that none
    // came.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.isEmpty()) << "answered to the announce port";
}

// Another user's datagrams are dropped as they are read: a job is not queued and a ping is
// not answered, so that user's sender hears nothing and says its job was not sent.
TEST_F(PrintService, AnotherUsersJobAndPingAreDroppedUnanswered)
{
    start();
    ASSERT_TRUE(waitFor([&] { return !answers.isEmpty(); })) << "no announce";
    answers.clear();
    const quint16 port = service->Options().port;
    QByteArray job(4, '\0');
    qToLittleEndian<qint32>(smTask, job.data());
    // ForeignUdpSocket sends from a socket of another user. When it cannot be made without root,
    // valid() is false and the test is skipped.
    qeltest::ForeignUdpSocket foreignJob(0, port, job + qel::ansi::encode(json(receipt())));
    QByteArray ping(4, '\0');
    qToLittleEndian<qint32>(1000, ping.data());
    qeltest::ForeignUdpSocket foreignPing(0, port, ping);
    if (!foreignJob.valid() || !foreignPing.valid())
        GTEST_SKIP() << "a socket of another user needs root";
    // Once this user's own ping is answered, the service has read both.
    send(1000);
    ASSERT_TRUE(waitFor([&] { return answers.contains(ping + "Alive"); }));
    EXPECT_EQ(foreignPing.finish(), 0) << "answered another user";
    EXPECT_EQ(service->Worker().WaitingCount(), 0) << "queued another user's job";
    EXPECT_FALSE(lines().contains(QStringLiteral("取到任务，正在准备执行...")));
    // Each dropped datagram is logged exactly once, with the port of the foreign socket.
    EXPECT_EQ(count(QStringLiteral("UDP丢弃其他用户的数据：端口%1").arg(foreignJob.port())), 1);
    EXPECT_EQ(count(QStringLiteral("UDP丢弃其他用户的数据：端口%1").arg(foreignPing.port())), 1);
}

// Message 120 names the server; a task that names none prints from it.
TEST_F(PrintService, ServerMessageThenTaskGivesOnePdf)
{
    start();
    // The server message sets the host and port that later tasks without TCPHost and TCPPort use.
    send(smServer, json({{"Host", "127.0.0.1"}, {"Port", int(server->port())}}));
    QJsonObject task = receipt();
    // Host and port are removed so that the print can only succeed through the server message.
    task.remove("TCPHost");
    task.remove("TCPPort");
    bool ok = false;
    const QStringList made = runTask(json(task), &ok);
    EXPECT_TRUE(ok) << made.join('\n').toStdString();
    EXPECT_TRUE(made.contains(QStringLiteral("打印[收据.fr3]成功。")));
    const QStringList files = pdfFiles();
    ASSERT_EQ(files.size(), 1);
    QFile pdf(QDir(pdfDir).filePath(files.first()));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The file must begin with the PDF header bytes.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // No *.part file may be left in the folder after the print.
    EXPECT_TRUE(QDir(pdfDir).entryList({QStringLiteral("*.part")}).isEmpty());
}

TEST_F(PrintService, TasksSentBackToBackPrintInArrivalOrder)
{
    start();
    send(smTask, json(receipt(QStringLiteral("甲"))));
    send(smTask, json(receipt(QStringLiteral("乙"))));
    // The test waits for two PDFs rather than two end lines, because it sends the tasks directly
    // and not through runTask.
    ASSERT_TRUE(waitFor([&] { return pdfFiles().size() == 2; }));
    // prints() is in print order, so index 0 must hold the first task's name.
    EXPECT_TRUE(prints()[0].contains(QStringLiteral("姓名：甲")));
    EXPECT_TRUE(prints()[1].contains(QStringLiteral("姓名：乙")));
    const QStringList l = lines();
    // Searching from one past the first "took task" line finds the second one. The first success
    // line must come before it.
    EXPECT_LT(l.indexOf(QStringLiteral("任务执行成功。")),
              l.indexOf(QStringLiteral("取到任务，正在准备执行..."),
                        l.indexOf(QStringLiteral("取到任务，正在准备执行...")) + 1))
        << "the second starts only after the first ended";
}

// One task each: what it logs, whether it prints and how it ends.
TEST_F(PrintService, TaskOutcomes)
{
    // This folder lies under the program folder. outside is the system temp folder, which is
    // assumed to lie outside it.
    const QString inside = qel::path::ProgramDir() + QStringLiteral("/reports/");
    const QString outside = QDir::tempPath() + QStringLiteral("/");
    // Each case starts from a fresh receipt and applies its own change to it.
    auto with = [&](std::function<void(QJsonObject &)> change) {
        QJsonObject o = receipt();
        change(o);
        return json(o);
    };
    const QJsonObject noRows{{"sql", "select itemname 项目 from t_inp_charge where 1 = 0"},
                             {"IsField", true}};
    const QJsonObject rows{{"sql", kItems}, {"IsField", true}};
    struct Case {
        const char *name;
        QString task;
        bool ok;
        int prints;
        QString line;  // a line the task must make ("" none)
    } cases[] = {
        {"without TaskType a print", with([](QJsonObject &) {}), true, 1,
         QStringLiteral("打印[收据.fr3]成功。")},
        {"TaskType 0", with([](QJsonObject &o) { o.insert("TaskType", 0); }), true, 1,
         QStringLiteral("打印[收据.fr3]成功。")},
        {"empty printName", with([](QJsonObject &o) { o.insert("printName", ""); }), true, 0,
         QStringLiteral("正在打印：...")},
        {"first record set without rows",
         with([&](QJsonObject &o) { o.insert("Data_A0", noRows); }), true, 0,
         QStringLiteral("票据类型不涉及，打印跳过。")},
        {"later record set without rows",
         with([&](QJsonObject &o) { o.insert("Data_A1", noRows); }), true, 1,
         QStringLiteral("打印[收据.fr3]成功。")},
        {"third record set without sql",
         with([&](QJsonObject &o) {
             // A1 has rows and A2 has no sql, so A0 and A1 are queried before A2 ends the task.
             // The check below counts two query lines.
             o.insert("Data_A1", rows);
             o.insert("Data_A2", QJsonObject{{"IsField", true}});
         }),
         false, 0, QStringLiteral("查询失败，打印跳过。")},
        {"record set whose query fails",
         with([&](QJsonObject &o) { o.insert("Data_A1", QJsonObject{{"sql", "select * from no_table"}}); }),
         false, 0, QStringLiteral("查询失败，打印跳过。")},
        {"Data_A5 is not read",
         with([&](QJsonObject &o) { o.insert("Data_A5", QJsonObject{{"sql", "select * from no_table"}}); }),
         true, 1, QStringLiteral("打印[收据.fr3]成功。")},
        {"name in another letter case", with([](QJsonObject &o) { o.insert("printName", "收据.FR3"); }),
         true, 1, QStringLiteral("打印[收据.FR3]成功。")},
        {"path inside the program folder", with([&](QJsonObject &o) { o.insert("path", inside); }),
         true, 1, QStringLiteral("打印[收据.fr3]成功。")},
        {"path outside the program folder",
         with([&](QJsonObject &o) { o.insert("path", outside); }), false, 0,
         QStringLiteral("模板目录不在程序目录内，打印跳过：") + outside},
        {"path leaving the program folder",
         with([&](QJsonObject &o) { o.insert("path", inside + "../../"); }), false, 0,
         QStringLiteral("模板目录不在程序目录内，打印跳过：") + inside + "../../"},
        {"printName with a folder",
         with([](QJsonObject &o) { o.insert("printName", "../reports/收据.fr3"); }), false, 0,
         QStringLiteral("打印文件名不是单纯的文件名，打印跳过：../reports/收据.fr3")},
        {"missing template", with([](QJsonObject &o) { o.insert("printName", "没有.fr3"); }),
         false, 0, QString()},
        {"TaskType 2", with([](QJsonObject &o) { o.insert("TaskType", 2); }), false, 0, QString()},
        {"not JSON", QStringLiteral("{\"printName\":"), false, 0,
         QStringLiteral("执行任务出错：任务不是JSON对象")},
    };
    // One service runs every case in turn, so the cases share its state, such as the kept
    // variables and the open connection.
    start();
    for (const Case &c : cases) {
        // printed only grows, so each case is measured as the difference from the count before it.
        const int before = int(prints().size());
        bool ok = false;
        const QStringList made = runTask(c.task, &ok);
        EXPECT_EQ(ok, c.ok) << c.name << "\n" << made.join('\n').toStdString();
        EXPECT_EQ(prints().size() - before, c.prints) << c.name;
        if (QString(c.name) == QLatin1String("third record set without sql")) {
            EXPECT_EQ(made.filter(QStringLiteral("SQL查询：")).size(), 2) << "A0 and A1 ran first";
        }
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(made.contains(c.line)) << c.name << "\n" << made.join('\n').toStdString();
        }
    }
}

// A task that fails silently makes debug lines only.
TEST_F(PrintService, UnknownTaskTypeFailsWithoutALogLine)
{
    start();
    // With debug off, only the lines logged in normal mode remain.
    service->setDebug(false);
    send(smServer, json({{"Host", "127.0.0.1"}, {"Port", int(server->port())}}));
    QJsonObject task = receipt();
    task.insert("TaskType", 2);
    send(smTask, json(task));
    // The second task's success line shows that the TaskType 2 task before it has already ended.
    send(smTask, json(receipt()));  // a marker behind it
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("打印[收据.fr3]成功。")) == 1; }));
    QStringList l = lines();
    // The connection line is left out, so the comparison holds whether or not it was logged.
    l.removeAll(QStringLiteral("服务器连接成功！"));
    // Exactly three lines are expected: the bind line, and the second task's printing and success
    // lines. The TaskType 2 task adds nothing in normal mode.
    EXPECT_EQ(l, QStringList({QStringLiteral("UDP绑定成功：%1").arg(service->Options().port),
                              QStringLiteral("正在打印：收据.fr3..."),
                              QStringLiteral("打印[收据.fr3]成功。")}));
}

// Record sets "A1".."A2" and the variables; "Data_D" replaces the variables, and a task
// without it keeps those of the task before.
TEST_F(PrintService, VariablesStayUntilATaskBringsItsOwn)
{
    start();
    QJsonObject first = receipt(QStringLiteral("张三"));
    QJsonObject second = receipt();
    // The second task has no Data_D, so its print shows the name from the first task.
    second.remove("Data_D");
    QJsonObject third = receipt(QStringLiteral("李四"));
    // runTask waits for each task to end before the next is sent, which keeps the three prints in
    // order.
    for (const QJsonObject &t : {first, second, third})
        runTask(json(t));
    const QStringList p = prints();
    ASSERT_EQ(p.size(), 3);
    EXPECT_TRUE(p[0].contains(QStringLiteral("姓名：张三")));
    EXPECT_TRUE(p[1].contains(QStringLiteral("姓名：张三"))) << p[1].toStdString();
    EXPECT_TRUE(p[2].contains(QStringLiteral("姓名：李四")));
    // The third task brings new variables, yet its A0 rows still print.
    EXPECT_TRUE(p[2].contains(QStringLiteral("头孢呋辛钠注射液"))) << "rows of A0";
}

// The batch runs any statements: refused unless the settings turn it on; then one
// transaction that a failing statement rolls back whole.
TEST_F(PrintService, SqlBatchTasks)
{
    // Counts the two test rows through the fixture's client. It is called after each case to see
    // what the batch left.
    auto rows = [&] {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(
            "select count(*) n from T_Bas_Dept where code in ('B91', 'B92')", &q, "", false));
        return q.Fields(0)->AsString().toInt();
    };
    // The batch names its statements sql0 and sql1, and sqlCount says how many there are. Each
    // case overrides sqlCount.
    QJsonObject batch{{"TaskType", 1},
                      {"sqlCount", 2},
                      {"sql0", "insert into T_Bas_Dept(id, code, name) values(9191, 'B91', '批一')"},
                      {"sql1", "insert into T_Bas_Dept(id, code, name) values(9192, 'B92', '批二')"}};
    struct Case {
        const char *name;
        bool enabled;
        int sqlCount;
        const char *fault;  // statement made to fail ("" none)
        bool ok;
        int rows;
        QString line;
    } cases[] = {
        {"off by default", false, 2, "", false, 0,
         QStringLiteral("SQL批处理任务未在设置中开启，已拒绝。")},
        {"a failing statement rolls back", true, 2, "批二", false, 0, QString()},
        {"count beyond the members", true, 100000000, "", false, 0,
         QStringLiteral("SQL批处理的语句数与内容不符，已拒绝。")},
        {"on: one transaction", true, 2, "", true, 2, QString()},
    };
    const QString clean = QStringLiteral("delete from T_Bas_Dept where code in ('B91', 'B92')");
    for (const Case &c : cases) {
        // The rows are deleted before each case, so every count starts at 0.
        ASSERT_TRUE(client->TCPExecSQL(clean, QString()));
        TPrintServiceSettings s;
        s.sqlBatch = c.enabled;
        // Each case gets a fresh service with its own settings, and it is destroyed at the end of
        // the case.
        start(s);
        // The batch task carries no host, so the server message comes first.
        send(smServer, json({{"Host", "127.0.0.1"}, {"Port", int(server->port())}}));
        QJsonObject task = batch;
        task.insert("sqlCount", c.sqlCount);
        std::unique_ptr<qeltest::StatementFault> fault;
        // A fault is set only when the case gives text. Its hits() must then show the statement
        // was reached exactly once.
        if (*c.fault)
            fault = std::make_unique<qeltest::StatementFault>(*server, c.fault);
        bool ok = false;
        const QStringList made = runTask(json(task), &ok);
        EXPECT_EQ(ok, c.ok) << c.name << "\n" << made.join('\n').toStdString();
        // The rollback case expects 0 rows, so sql0 must be undone when sql1 fails.
        EXPECT_EQ(rows(), c.rows) << c.name;
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(made.contains(c.line)) << c.name;
        }
        if (fault) {
            EXPECT_EQ(fault->hits(), 1) << c.name;
        }
        // The next case binds a new service, with new settings, on another free port.
        service.reset();
    }
    // Cleanup runs outside any assertion, so a failed case does not leave rows for later tests.
    client->TCPExecSQL(clean, QString());
}

// The connection wait runs on the service's clock: nothing is given up while the clock
// stands, and the failure is logged once 5 s have passed on it.
TEST_F(PrintService, UnreachableServerIsLoggedAfterFiveSecondsOnTheClock)
{
    start();
    // The port belonged to a server that listened briefly and closed when closedTcpPort returned,
    // so connecting to it should fail.
    const quint16 closed = qelsvctest::closedTcpPort();
    QJsonObject task = receipt();
    // Here the port is given as text, not as a number.
    task.insert("TCPPort", QString::number(closed));
    send(smTask, json(task));
    // At least three connection waits pass while the clock stands still.
    ASSERT_TRUE(waitFor([&] { return service->Worker().ConnectWaits() >= 3; }));
    const QString failed = QStringLiteral("服务器连接不上：127.0.0.1:%1").arg(closed);
    EXPECT_EQ(count(failed), 0) << "gave up while the clock stood";
    *clock += 4999;
    // Two more waits after the 4999 advance show that the worker has looked at the new time.
    const int waits = service->Worker().ConnectWaits();
    ASSERT_TRUE(waitFor([&] { return service->Worker().ConnectWaits() >= waits + 2; }));
    EXPECT_EQ(count(failed), 0) << "gave up before 5 s";
    *clock += 1;
    // Well below the 5 s a wait on the real clock would take.
    EXPECT_TRUE(waitFor([&] { return count(failed) == 1; }, 3000));
    // A task whose server never answers must not print.
    EXPECT_TRUE(prints().isEmpty());
}

// The client's own lines reach the log before the lines of the task step that follows.
TEST_F(PrintService, TheClientsLinesComeInTheOrderOfEvents)
{
    start();
    bool ok = false;
    const QStringList made = runTask(json(receipt()), &ok);
    ASSERT_TRUE(ok) << made.join('\n').toStdString();
    // Both indexes are taken in the lines of this one task, so their order is the order of
    // logging.
    const qsizetype connected = made.indexOf(QStringLiteral("服务器连接成功！"));
    ASSERT_GE(connected, 0) << made.join('\n').toStdString();
    EXPECT_LT(connected, made.indexOf(QStringLiteral("正在打印：收据.fr3...")))
        << made.join('\n').toStdString();
}

// A server that accepts and hangs up at once: the client dials it again after growing
// pauses, so a few lines stand for the attempts and the task's own lines stay in the log.
TEST_F(PrintService, AServerThatHangsUpAtOnceIsNotDialledInATightLoop)
{
    qeltest::HangUpServer hangUp;
    ASSERT_TRUE(hangUp.isListening());
    // A reference is kept so that waitFor sees the counter as the server updates it.
    const int &accepted = hangUp.accepted;
    start();
    QJsonObject task = receipt();
    task.insert("TCPPort", int(hangUp.serverPort()));
    send(smTask, json(task));
    // Four connections: at once, at once again, then after 250 and 500 ms.
    ASSERT_TRUE(waitFor([&] { return accepted >= 4; }, 10000));
    // The task gives up (on the service's clock); the client's lines come with its end.
    *clock += 5000;
    // Advancing 5000 ends the task on the service's clock without a real wait.
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("任务执行失败！")) == 1; }));
    // Each logged pause stands for one redial after a wait. A tight loop would push accepted far
    // above this count.
    const qsizetype pauses = lines().filter(QStringLiteral("毫秒后再连接")).size();
    EXPECT_GE(pauses, 2);
    EXPECT_LE(accepted, pauses + 3);
    EXPECT_LT(lines().size(), 100);
    // The task was taken once, so the redials happen inside one task and are not retries of it.
    EXPECT_EQ(count(QStringLiteral("取到任务，正在准备执行...")), 1);
}

TEST_F(PrintService, TheThousandAndFirstWaitingTaskIsDropped)
{
    // Nothing takes tasks from the queue, so every datagram adds to the waiting count.
    start({}, false);  // no worker: every task waits
    const QString task = json(receipt());
    // Datagrams are fed straight to HandleDatagram from a made-up local sender on port 1, with no
    // socket involved.
    for (int i = 0; i < 1001; ++i)
        service->HandleDatagram(smTask, qel::ansi::encode(task), {QHostAddress::LocalHost, 1});
    // The queue stops at 1000. The 1001st task is dropped and logged once.
    EXPECT_EQ(service->Worker().WaitingCount(), 1000);
    EXPECT_EQ(count(QStringLiteral("等待打印的任务已有1000个，新任务被丢弃。")), 1);
}

TEST_F(PrintService, ConnectionDropsAfterTenIdleSecondsAndReturnsWithTheNextTask)
{
    start();
    // The first task opens the connection whose idle drop is tested.
    runTask(json(receipt()));
    TPrintThread &worker = service->Worker();
    ASSERT_TRUE(worker.ConnectionActive());
    // The server's client count is taken while connected, so a drop shows as one fewer.
    const int clients = server->clientCount();
    // Each call advances the clock, wakes the worker and waits until it has run one more idle
    // check. The check then sees the new time.
    auto idleAfter = [&](qint64 ms) {
        *clock += ms;
        const int checks = worker.IdleChecks();
        worker.Wake();
        EXPECT_TRUE(waitFor([&] { return worker.IdleChecks() > checks; }));
    };
    // After 9999 the connection must still be open. One more unit brings it to 10000 and drops it.
    idleAfter(9999);
    EXPECT_TRUE(worker.ConnectionActive()) << "dropped before 10 s";
    idleAfter(1);
    EXPECT_FALSE(worker.ConnectionActive());
    EXPECT_TRUE(waitFor([&] { return count(QStringLiteral("服务器连接断开！")) == 1; }));
    EXPECT_TRUE(waitFor([&] { return server->clientCount() == clients - 1; }))
        << "the server holds it still";
    bool ok = false;
    // The next task reconnects on its own. A second connection line and a single cut line follow.
    runTask(json(receipt()), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(worker.ConnectionActive());
    EXPECT_TRUE(waitFor([&] { return count(QStringLiteral("服务器连接成功！")) == 2; }));
    EXPECT_EQ(count(QStringLiteral("服务器连接断开！")), 1) << "the cut is logged once";
}

// The window: lines in order, the last 5,000 kept; closing hides it, exit ends it.
TEST_F(PrintService, WindowKeepsTheLastLinesAndClosingOnlyHides)
{
    start({}, false);
    TfMain window(*service);
    for (int i = 1; i <= TServiceLog::MaxLines + 3; ++i) {
        service->ShowLog(QStringLiteral("第%1行").arg(i));
        // The window receives the first three lines before the rest, so trimming must also remove
        // lines it already shows.
        if (i == 3)
            QCoreApplication::processEvents();  // the window holds these three already
    }
    QCoreApplication::processEvents();
    // Both the window and the service's log hold exactly MaxLines lines.
    ASSERT_EQ(window.smo_Log->blockCount(), TServiceLog::MaxLines);
    EXPECT_TRUE(window.smo_Log->document()->firstBlock().text().endsWith(QStringLiteral("->第4行")));
    EXPECT_TRUE(window.smo_Log->document()->lastBlock().text().endsWith(QStringLiteral("->第5003行")));
    EXPECT_EQ(service->Log().Lines().size(), TServiceLog::MaxLines);

    // Showing the window hides the Show action, and closing the window brings it back.
    window.act_Show->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.act_Show->isVisible());
    // Closing only hides the window. Exiting() stays false.
    window.close();
    EXPECT_FALSE(window.isVisible()) << "closing hides";
    EXPECT_FALSE(window.Exiting());
    EXPECT_TRUE(window.act_Show->isVisible());
    // Each trigger flips the service's debug flag.
    window.act_Debug->trigger();
    EXPECT_TRUE(service->Debug());
    window.act_Debug->trigger();
    EXPECT_FALSE(service->Debug());
}
