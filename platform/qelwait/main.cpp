// qelwait: the wait window of a program whose own thread is blocked (see
// platform/win/wait_program.h for the command line and the messages).
#include "platform/vcl/ansi_codec.h"
#include "platform/win/local_message.h"
#include "platform/win/wait_program.h"
#include "platform/win/widgets/wait_picture_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <csignal>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString name = qel::waitprogram::DefaultName, ready, picture;
    qint64 parent = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--name") && i + 1 < args.size())
            name = args[++i];
        else if (args[i] == QLatin1String("--ready") && i + 1 < args.size())
            ready = args[++i];
        else if (args[i] == QLatin1String("--parent") && i + 1 < args.size())
            parent = args[++i].toLongLong();
        else
            picture = args[i];
    }
    const QString caption = QStringLiteral("正在处理，请稍候……");
    qel::win::TWaitPictureWindow window;
    window.setPicture(picture);
    window.setText(caption);
    qel::win::TLocalMessageServer server;
    server.OnCopyData = [&](quint32 kind, const QByteArray &data) -> qint64 {
        if (kind == qel::waitprogram::KindProgram) {
            const qsizetype end = data.indexOf('\0');
            const QString program = qel::ansi::decode(end < 0 ? data : data.left(end));
            window.setText(program.isEmpty()
                               ? caption
                               : QFileInfo(program).fileName() + QLatin1Char('\n') + caption);
        } else if (kind == qel::waitprogram::KindShow) {
            if (data == "1")
                window.showCentred();
            else
                window.hideWindow();
        } else if (kind == qel::waitprogram::KindState) {
            return window.isVisible() ? 1 : 0;
        }
        return 1;
    };
    // One wait program per user and name: a second start leaves at once, and either way
    // the starter may now send.
    const bool listening = server.listen(name);
    if (!ready.isEmpty()) {
        QLocalSocket s;
        s.connectToServer(ready);
        if (s.waitForConnected(qel::waitprogram::AnswerTimeoutMs))
            s.disconnectFromServer();
    }
    // Once the starter has ended and nothing is shown, nobody needs the program: the next
    // show of any client starts it again.
    QTimer watch;
    if (parent > 0) {
        QObject::connect(&watch, &QTimer::timeout, &app, [&] {
            const bool gone = ::kill(pid_t(parent), 0) != 0 && errno == ESRCH;
            if (gone && !window.isVisible())
                app.quit();
        });
        watch.start(1000);
    }
    return listening ? app.exec() : 0;
}
