// qelwait: the wait window of a program whose own thread is blocked (see
// platform/win/wait_program.h for the command line and the messages).
#include "core/text/ansi_codec.h"
#include "platform/win/local_message.h"
#include "platform/win/wait_program.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocalSocket>
#include <QMovie>
#include <QScreen>

namespace
{

class TWaitProgramWindow : public QWidget
{
public:
    explicit TWaitProgramWindow(const QString &picture)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          m_picture(new QLabel(this)), m_text(new QLabel(this))
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(419, 194);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
        p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
        setPalette(p);
        m_picture->setGeometry(14, 8, 100, 88);
        m_picture->setAlignment(Qt::AlignCenter);
        m_text->setGeometry(124, 8, 419 - 124 - 14, 194 - 16);
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setWordWrap(true);
        m_text->setText(QStringLiteral("正在处理，请稍候……"));
        if (!picture.isEmpty() && QFileInfo(picture).isFile()) {
            m_movie = new QMovie(picture, QByteArray(), this);
            if (m_movie->isValid())
                m_picture->setMovie(m_movie);
        }
    }
    void setProgram(const QString &name)
    {
        const QString caption = QStringLiteral("正在处理，请稍候……");
        m_text->setText(name.isEmpty() ? caption
                                       : QFileInfo(name).fileName() + QLatin1Char('\n') + caption);
    }
    void showCentred()
    {
        if (const QScreen *s = QGuiApplication::primaryScreen()) {
            const QRect area = s->availableGeometry();
            move(area.left() + (area.width() - width()) / 2,
                 area.top() + (area.height() - height()) / 2);
        }
        show();
        raise();
        if (m_movie && m_movie->isValid())
            m_movie->start();
    }
    void hideWindow()
    {
        if (m_movie)
            m_movie->stop();
        hide();
    }

private:
    QLabel *m_picture;
    QLabel *m_text;
    QMovie *m_movie = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString name = qel::waitprogram::DefaultName, ready, picture;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--name") && i + 1 < args.size())
            name = args[++i];
        else if (args[i] == QLatin1String("--ready") && i + 1 < args.size())
            ready = args[++i];
        else
            picture = args[i];
    }
    TWaitProgramWindow window(picture);
    qel::win::TLocalMessageServer server;
    server.OnCopyData = [&](quint32 kind, const QByteArray &data) -> qint64 {
        if (kind == qel::waitprogram::KindProgram) {
            const qsizetype end = data.indexOf('\0');
            window.setProgram(qel::ansi::decode(end < 0 ? data : data.left(end)));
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
    return listening ? app.exec() : 0;
}
