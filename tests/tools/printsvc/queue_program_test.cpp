// The service program as users get it: started by the print dialog in queue mode, and a
// second copy started by hand.
#include "framework/qel_print.h"
#include "platform/vcl/ini_file.h"
#include "platform/vcl/safe_path.h"
#include "platform/win/single_instance.h"
#include "tests/framework/form_fixture.h"
#include "tests/support/test_support.h"
#include "tests/tools/ports.h"
#include "core/transport/udp_mess.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>
#include <csignal>

namespace
{

// Ends the service holding the instance lock of a port when the test is over.
struct ServiceOnPort {
    quint16 port;
    qint64 pid() const
    {
        return qel::win::TSingleInstanceLock(QStringLiteral("QelHisPrinter-%1").arg(port))
            .holderPid();
    }
    ~ServiceOnPort()
    {
        const qint64 p = pid();
        if (p > 0) {
            ::kill(pid_t(p), SIGTERM);
            (void)QTest::qWaitFor([&] { return ::kill(pid_t(p), 0) != 0; }, 10000);
        }
    }
};

// An environment variable for the programs started while it lives.
struct EnvVar {
    QByteArray name, old;
    bool had;
    EnvVar(const char *n, const QString &value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        qputenv(n, QFile::encodeName(value));
    }
    ~EnvVar()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
};

class QueueProgram : public qelformtest::FormServer
{
protected:
    void TearDown() override
    {
        QList<QPointer<QWidget>> dialogs;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<TfQelPrint *>(w))
                dialogs << w;
        for (const QPointer<QWidget> &w : dialogs)
            delete w.data();
        client->TCPExecSQL(QStringLiteral("update T_Bas_code_detail set value='0' where "
                                          "classid=36 and code='105'"),
                           QString());
        FormServer::TearDown();
    }
};

} // namespace

TEST_F(QueueProgram, PrintDialogStartsTheServiceAndItsPrintComesOutAsPdf)
{
    // The service this user starts reads its own settings: prints become PDF files here.
    const QString config = qeltest::tempDir();
    const QString pdf = config + QStringLiteral("/pdf");
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/qelhis")));
    ASSERT_TRUE(TIniFile(config + QStringLiteral("/qelhis/qelreportsvc.conf"))
                    .WriteString(QStringLiteral("Print"), QStringLiteral("PdfFolder"), pdf));
    EnvVar xdg("XDG_CONFIG_HOME", config);

    ASSERT_TRUE(client->TCPExecSQL(QStringLiteral("update T_Bas_code_detail set value='1' where "
                                                  "classid=36 and code='105'"),
                                   QString()));
    login(QStringLiteral("admin"), QStringLiteral("admin123"));
    ServiceOnPort service{qelsvctest::freeUdpPort()};
    TfQelPrint *f = GetPrintStyleForm();
    f->m_appPath = qel::path::ProgramDir() + QStringLiteral("/");
    f->um->setQelLocalPort(0);
    f->um->setQelUDPPort(service.port);
    f->m_startWait = 30;  // a loaded machine may take longer than 5 s to start a program
    ASSERT_TRUE(f->setAPPCode(QStringLiteral("IhpChargePrint")));
    f->AddParam(QStringLiteral("pid"), QStringLiteral("Z2026001"), false);
    int inProcess = 0;
    f->OnPrintReport = [&](TfrxReport &, const QString &, bool, QString *) { return ++inProcess, true; };
    f->show();  // no service answers: the dialog starts this user's own
    ASSERT_GT(service.pid(), 0) << "the dialog started no service";
    f->act_PrintExecute();
    EXPECT_EQ(inProcess, 0) << "printed in process instead of the queue";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QDir(pdf).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty(); },
        30000))
        << "no PDF from the service";
    const QStringList files = QDir(pdf).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    EXPECT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().endsWith(QStringLiteral("-住院费用清单.pdf"))) << files.first().toStdString();
}

TEST(QueueProgramInstance, ASecondServiceOnThePortEndsAtOnce)
{
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    const QString program = qel::path::ProgramDir() + QStringLiteral("/qelreportsvc");
    const QStringList args{QStringLiteral("--port"), QString::number(qelsvctest::freeUdpPort()),
                           QStringLiteral("--announce-port"), QString::number(listener.localPort()),
                           QStringLiteral("--settings"), qeltest::tempDir() + QStringLiteral("/none.conf")};
    QProcess first;
    first.start(program, args);
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingDatagrams(); }, 20000))
        << "the first never announced itself";
    QProcess second;
    second.start(program, args);
    EXPECT_TRUE(second.waitForFinished(20000)) << "the second kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(10000);
}
