// The service program as users get it: started by the print dialog in queue mode, and a
// second copy started by hand.
#include "controls/skin/hint_form.h"
#include "framework/qel_print.h"
#include "platform/vcl/ini_file.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "platform/win/single_instance.h"
#include "tests/framework/form_fixture.h"
#include "tests/support/test_support.h"
#include "tests/tools/ports.h"
#include "core/transport/udp_mess.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QPushButton>
#include <QThread>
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
            ::kill(pid_t(p), SIGCONT);  // a test may have left it stopped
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

// The state letter of a process ('T' once a stop signal has stopped it).
char processState(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    const QByteArray stat = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const qsizetype name = stat.lastIndexOf(')');
    return name > 0 && name + 2 < stat.size() ? stat[name + 2] : '?';
}

// Stops the process and returns once it is stopped, so it reads nothing more.
void holdStopped(qint64 pid)
{
    ::kill(pid_t(pid), SIGSTOP);
    while (processState(pid) != 'T')
        QThread::yieldCurrentThread();
}

QStringList pdfs(const QString &folder, const QString &base)
{
    return QDir(folder).entryList({QStringLiteral("*-") + base + QStringLiteral(".pdf")},
                                  QDir::Files);
}

class QueueProgram : public qelformtest::FormServer
{
protected:
    // Queue mode on for the admin; the service this user starts reads its own settings,
    // so its prints become PDF files in `pdf`.
    void SetUp() override
    {
        FormServer::SetUp();
        const QString config = qeltest::tempDir();
        pdf = config + QStringLiteral("/pdf");
        ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/qelhis")));
        ASSERT_TRUE(TIniFile(config + QStringLiteral("/qelhis/qelreportsvc.conf"))
                        .WriteString(QStringLiteral("Print"), QStringLiteral("PdfFolder"), pdf));
        xdg = std::make_unique<EnvVar>("XDG_CONFIG_HOME", config);
        ASSERT_TRUE(client->TCPExecSQL(QStringLiteral("update T_Bas_code_detail set value='1' "
                                                      "where classid=36 and code='105'"),
                                       QString()));
        login(QStringLiteral("admin"), QStringLiteral("admin123"));
    }
    void TearDown() override
    {
        TimerControl::SetManual(false);
        QList<QPointer<QWidget>> dialogs;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<TfQelPrint *>(w))
                dialogs << w;
        for (const QPointer<QWidget> &w : dialogs)
            delete w.data();
        client->TCPExecSQL(QStringLiteral("update T_Bas_code_detail set value='0' where "
                                          "classid=36 and code='105'"),
                           QString());
        xdg.reset();
        FormServer::TearDown();
    }
    // The dialog as a business form sets it up, its service on `port`.
    TfQelPrint *dialog(quint16 port)
    {
        TfQelPrint *f = GetPrintStyleForm();
        f->m_appPath = qel::path::ProgramDir() + QStringLiteral("/");
        f->um->setQelLocalPort(0);
        f->um->setQelUDPPort(port);
        f->m_startWait = 30;  // a loaded machine may take longer than 5 s to start a program
        EXPECT_TRUE(f->setAPPCode(QStringLiteral("IhpChargePrint")));
        f->AddParam(QStringLiteral("pid"), QStringLiteral("Z2026001"), false);
        f->OnPrintReport = [](TfrxReport &, const QString &, bool, QString *) {
            ADD_FAILURE() << "printed in process instead of the queue";
            return true;
        };
        return f;
    }
    QString hint() const
    {
        return dm->m_fHintForm ? dm->m_fHintForm->QelHintText().Text().trimmed() : QString();
    }
    QString pdf;
    std::unique_ptr<EnvVar> xdg;
};

} // namespace

TEST_F(QueueProgram, PrintDialogStartsTheServiceAndItsPrintComesOutAsPdf)
{
    ServiceOnPort service{qelsvctest::freeUdpPort()};
    TfQelPrint *f = dialog(service.port);
    f->show();  // no service answers: the dialog starts this user's own
    ASSERT_GT(service.pid(), 0) << "the dialog started no service";
    f->act_PrintExecute();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QDir(pdf).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty(); },
        30000))
        << "no PDF from the service";
    const QStringList files = QDir(pdf).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    EXPECT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().endsWith(QStringLiteral("-住院费用清单.pdf"))) << files.first().toStdString();
}

// The service held stopped from the moment the dialog sends a job: let go while the dialog
// waits, the job prints and the dialog says it reached the queue; held past the dialog's
// wait, the dialog says it did not, and the job never prints. Never "sent" and nothing.
TEST_F(QueueProgram, AServiceHeldStoppedPrintsTheJobOrTheDialogSaysNotSent)
{
    ServiceOnPort service{qelsvctest::freeUdpPort()};
    const QString sent = QStringLiteral("数据已经成功发送到打印服务队列。");
    const QString notSent = QStringLiteral("打印数据没有发送到打印服务队列。");
    const QString list = QStringLiteral("住院费用清单"), receipt = QStringLiteral("住院费用收据");
    {
        QPointer<TfQelPrint> first = dialog(service.port);
        first->show();  // no service answers: the dialog starts this user's own
        ASSERT_GT(service.pid(), 0) << "the dialog started no service";
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const qint64 pid = service.pid();
    // From here on the dialog's waits end only by the service's answer or as the test says.
    TimerControl::SetManual(true);

    const struct {
        const char *name;
        bool letGoWhileWaiting;
    } cases[] = {
        {"let go while the dialog waits", true},
        {"held past the dialog's wait", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (dm->m_fHintForm)
            dm->m_fHintForm->QelShowHint(QString(), false, 0);
        const int before = pdfs(pdf, list).size();
        QPointer<TfQelPrint> f = dialog(service.port);
        f->show();
        bool jobSent = false;
        f->um->OnQelSendMess = [&](TkivUDPMess *, qint32 code, bool &) {
            if (code == psmJob) {
                holdStopped(pid);
                jobSent = true;
            } else if (jobSent && c.letGoWhileWaiting) {
                ::kill(pid_t(pid), SIGCONT);  // a ping after the job: the dialog waits
            } else if (jobSent) {
                // The wait after this ping runs out, as its time would.
                QMetaObject::invokeMethod(
                    f, [f] {
                        for (TTimer *t : TimerControl::EnabledTimers())
                            if (f && t->parent() == f->um)
                                t->Fire();
                    },
                    Qt::QueuedConnection);
            }
        };
        QTest::mouseClick(f->btnPrint, Qt::LeftButton);
        ASSERT_TRUE(jobSent);
        // What the dialog let go of is gone before the service goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ::kill(pid_t(pid), SIGCONT);
        if (c.letGoWhileWaiting) {
            ASSERT_EQ(hint().toStdString(), sent.toStdString());
            EXPECT_TRUE(QTest::qWaitFor([&] { return pdfs(pdf, list).size() == before + 1; }, 30000))
                << "said sent, and no PDF from the service";
            continue;
        }
        EXPECT_EQ(hint().toStdString(), notSent.toStdString());
        ASSERT_FALSE(f.isNull());
        f->um->OnQelSendMess = nullptr;
        // Once the service answers this test's own ping, it has read the held job.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        probe.writeDatagram(QByteArray(4, '\0'), QHostAddress::LocalHost, service.port);
        ASSERT_TRUE(probe.waitForReadyRead(30000)) << "the service never answered";
        // Tasks print in order: once a receipt sent now is out, the held list would be too.
        f->SG->SetChecked(true, 2, false);
        QTest::mouseClick(f->btnPrint, Qt::LeftButton);
        EXPECT_EQ(hint().toStdString(), sent.toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return pdfs(pdf, receipt).size() == 1; }, 30000))
            << "no PDF from the service";
        EXPECT_EQ(pdfs(pdf, list).size(), before) << "printed what the dialog said was not sent";
    }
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
