// The client's wait window in both modes: nesting of show and hide requests, the window of
// this process in message-loop mode, the wait program in semaphore mode (a stand-in that
// records what it is told, and the real program).
#include "platform/vcl/ansi_codec.h"
#include "core/transport/tcp_client.h"
#include "platform/win/wait_program.h"
#include "platform/win/local_message.h"
#include "core/transport/widgets/picture_upload.h"
#include "core/transport/widgets/wait_form.h"
#include "fake_wait_program.h"
#include "spin_until.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// Makes a client switched off with setActive(false) whose program folder is app; the tests below
// expect the wait program and the Images pictures to be looked up under that folder.
std::unique_ptr<TkivTCPClient> idleClient(const QString &app)
{
    auto c = std::make_unique<TkivTCPClient>();
    c->setActive(false);
    c->setAppPath(app);
    return c;
}

// Returns the first visible TfWaitForm among the top-level widgets, or nullptr; a form that still
// exists but is hidden counts as not shown.
TfWaitForm *shownWaitForm()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = dynamic_cast<TfWaitForm *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// A one-frame GIF at app/Images/<name>.gif.
void writeGif(const QString &app, const QString &name)
{
    // ASSERT_TRUE inside this void helper ends only the helper, so a failed write marks the
    // calling test failed while it carries on.
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    QDir().mkpath(app + QStringLiteral("Images"));
    ASSERT_TRUE(SaveBitmapAs(img, app + QStringLiteral("Images/") + name + QStringLiteral(".gif")));
}

} // namespace

TEST(WaitModes, NestingInBothModes)
{
    const QString app = qeltest::tempDir() + QLatin1Char('/');
    InstallWaitWindow();
    // The same sequence runs once per mode; QelNewSync true selects message-loop mode, false
    // selects semaphore mode.
    for (bool loopMode : {true, false}) {
        SCOPED_TRACE(loopMode ? "message loop" : "semaphore");
        FakeWaitProgram fake;
        int hides = 0;
        auto c = idleClient(app);
        c->QelNewSync = loopMode;
        c->WaitProgramName = fake.name;
        c->StartDetached = fake.launcher();
        c->OnHideWaitForm = [&](TkivTCPClient *) { ++hides; };
        // What the user sees: the form of this process, or the wait program's window.
        const auto shown = [&] { return loopMode ? shownWaitForm() != nullptr : fake.visible(); };

        c->ShowWaitForm(true);
        c->ShowWaitForm(true);
        c->ShowWaitForm(false);
        EXPECT_TRUE(shown()) << "two shows and one hide keep it open";
        EXPECT_TRUE(c->WaitFormVisible());
        // The second argument forces the hide: the window closes and the count drops straight to 0
        // rather than to 0 by counting.
        c->ShowWaitForm(false, true);
        EXPECT_FALSE(shown()) << "a forced hide closes it";
        EXPECT_EQ(c->WaitFormCount(), 0);

        c->ShowWaitForm(false);
        c->ShowWaitForm(false);
        EXPECT_EQ(c->WaitFormCount(), -2);
        // Two unforced hides left the count at -2; the show restarts from 0, so the count becomes
        // 1 and the window opens at once.
        c->ShowWaitForm(true);
        EXPECT_EQ(c->WaitFormCount(), 1) << "a negative count restarts at 0";
        EXPECT_TRUE(shown());
        c->ShowWaitForm(false);
        EXPECT_FALSE(shown());

        c->QelShowWaitForm = false;
        c->ShowWaitForm(true);
        EXPECT_FALSE(shown()) << "no wait window while QelShowWaitForm is off";
        EXPECT_EQ(c->WaitFormCount(), 0);
        if (loopMode) {
            // The four reported hides are the forced one and those taking the count to -1, -2 and
            // 0; the hide that left it at 1 is not reported.
            EXPECT_EQ(hides, 4) << "every hide that leaves the count at 0 or below";
            // Message-loop mode never launches the wait program.
            EXPECT_EQ(fake.starts, 0);
        } else {
            EXPECT_EQ(fake.starts, 1) << "started once, then found";
        }
    }
    SetWaitWindowFactory(nullptr);
}

TEST(WaitModes, MessageLoopTakesTheHostsWindowOrMakesTfWaitForm)
{
    const QString app = qeltest::tempDir() + QLatin1Char('/');
    writeGif(app, QStringLiteral("Waiting"));
    SetWaitWindowFactory([app] { return std::make_unique<TfWaitForm>(app); });
    auto c = idleClient(app);
    c->QelNewSync = true;

    QWidget host;
    QObject *given = &host;
    // OnShowWaitForm can hand back a window through its reference parameter; a non-null one is
    // shown in place of a TfWaitForm.
    c->OnShowWaitForm = [&](TkivTCPClient *, QObject *&form) { form = given; };
    c->ShowWaitForm(true);
    EXPECT_FALSE(host.isVisible()) << "shown through a queued call";
    // SpinUntil runs the event loop until the queued show has made the host window visible.
    EXPECT_TRUE(SpinUntil([&] { return host.isVisible(); }));
    EXPECT_EQ(shownWaitForm(), nullptr);
    c->ShowWaitForm(false);
    EXPECT_TRUE(SpinUntil([&] { return !host.isVisible(); }));

    given = nullptr;
    c->ShowWaitForm(true);
    // Unlike the host window, the form made by the factory is expected visible straight after the
    // call, without spinning the event loop.
    TfWaitForm *form = shownWaitForm();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->Movie(), nullptr) << "Images/Waiting.gif of the program folder";
    EXPECT_EQ(form->Image1()->movie(), form->Movie());
    EXPECT_EQ(form->Movie()->state(), QMovie::Running);
    EXPECT_EQ(form->size(), QSize(419, 194));
    c->ShowWaitForm(false);
    EXPECT_EQ(shownWaitForm(), nullptr);
    SetWaitWindowFactory(nullptr);
}

TEST(WaitModes, SemaphoreModeStartsTheProgramWithPictureAndName)
{
    const QString app = qeltest::tempDir() + QLatin1Char('/');
    writeGif(app, QStringLiteral("Spin"));
    FakeWaitProgram fake;
    auto c = idleClient(app);
    c->WaitProgramName = fake.name;
    // The name is lower case while the file is Spin.gif; the expected last argument shows the
    // picture is found regardless of letter case.
    c->WaitingGif = QStringLiteral("spin");
    c->StartDetached = fake.launcher();
    c->ShowWaitForm(true);
    ASSERT_EQ(fake.starts, 1);
    EXPECT_EQ(fake.lastProgram, app + QStringLiteral("qelwait"));
    EXPECT_EQ(fake.lastArgs.last(), app + QStringLiteral("Images/Spin.gif"));
    EXPECT_EQ(fake.lastArgs.mid(0, 2), (QStringList{QStringLiteral("--name"), fake.name}));
    const QByteArray name = qel::ansi::encode(QCoreApplication::applicationFilePath()) + '\0';
    EXPECT_EQ(fake.log(), (QStringList{QStringLiteral("1:31"),
                                       QStringLiteral("0:") + QString::fromLatin1(name.toHex())}))
        << "show first, then the program's name";

    // A hide never starts the program; a show without one leaves the wait without a window.
    FakeWaitProgram absent;
    auto d = idleClient(app);
    d->WaitProgramName = absent.name;
    d->ShowWaitForm(false, true);
    d->ShowWaitForm(true);
    // The count rises to 1 although no window appears, so visibility and count are tracked apart.
    EXPECT_FALSE(d->WaitFormVisible());
    EXPECT_EQ(d->WaitFormCount(), 1);
}

TEST(WaitModes, RealWaitProgramShowsAndHides)
{
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    ASSERT_TRUE(QFileInfo::exists(bin + QStringLiteral("qelwait")));
    FakeWaitProgram names; // only for a name of its own
    auto c = idleClient(bin);
    c->WaitProgramName = names.name;
    qint64 pid = 0;
    c->StartDetached = [&](const QString &p, const QStringList &a, const QString &d) {
        return QProcess::startDetached(p, a, d, &pid);
    };
    // Asks the running program for its state over the local message channel; answer stays -1 if no
    // reply arrives.
    const auto state = [&] {
        qint64 answer = -1;
        qel::win::sendLocalMessage(names.name, qel::waitprogram::KindState, {}, &answer);
        return answer;
    };
    c->ShowWaitForm(true);
    ASSERT_GT(pid, 0);
    // The test expects 1 while the window is shown and 0 once the count is back to zero.
    EXPECT_EQ(state(), 1);
    c->ShowWaitForm(true);
    c->ShowWaitForm(false);
    EXPECT_EQ(state(), 1);
    c->ShowWaitForm(false);
    EXPECT_EQ(state(), 0);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // Killed, it leaves its socket and lock file behind.
    const QString socket = qel::win::localMessageSocketPath(names.name);
    QFile::remove(socket);
    QFile::remove(socket + QStringLiteral(".lock"));
}

// The wait program outlives its starter, so it must hold none of the starter's standard
// channels (a test runner waits for them to close), and it ends once its starter has gone
// while nothing is shown.
TEST(WaitModes, WaitProgramHoldsNoPipesAndEndsAfterItsStarter)
{
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    FakeWaitProgram names;
    // A sleep process plays the starter; its pid reaches the wait program through --parent, so
    // killing it makes the starter go away.
    QProcess starter;
    starter.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(starter.waitForStarted());
    qint64 pid = 0;
    ASSERT_TRUE(qel::waitprogram::StartDetached(
        bin + QStringLiteral("qelwait"),
        {QStringLiteral("--name"), names.name, QStringLiteral("--parent"),
         QString::number(starter.processId())},
        bin, &pid));
    ASSERT_GT(pid, 0);
    // pidfd_open gives a descriptor that becomes readable when the process ends, which lets poll
    // wait on a process that is not this test's child.
    const int exited = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    ASSERT_GE(exited, 0);
    for (int fd : {0, 1, 2}) {
        const QString link = QFile::symLinkTarget(
            QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd));
        EXPECT_EQ(link, QStringLiteral("/dev/null")) << "fd " << fd;
    }
    starter.kill();
    starter.waitForFinished();
    pollfd p{exited, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10000), 1) << "the wait program did not end after its starter";
    ::close(exited);
    // revents stays 0 only when poll timed out; then the still-running program is terminated so it
    // does not outlive the test.
    if (p.revents == 0)
        ::kill(pid_t(pid), SIGTERM);
    const QString socket = qel::win::localMessageSocketPath(names.name);
    QFile::remove(socket);
    QFile::remove(socket + QStringLiteral(".lock"));
}
