// The client's wait window in its two modes: a window of this process while the event
// loop runs (message-loop mode), or the wait program in another process while this thread
// blocks (semaphore mode).
#include "platform/vcl/ansi_codec.h"
#include "core/transport/tcp_client.h"
#include "platform/vcl/safe_path.h"
#include "platform/win/local_message.h"
#include "platform/win/wait_program.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>

void TkivTCPClient::ShowWaitForm(bool isShow, bool isForce)
{
    if (QelNewSync) {
        if (isShow) {
            if (!QelShowWaitForm)
                return;
            if (FShowWaitCount < 0)
                FShowWaitCount = 0;
            if (FShowWaitCount++ > 0)
                return;
            QObject *form = nullptr;
            if (OnShowWaitForm)
                OnShowWaitForm(this, form);
            if (form) {
                m_hostWaitForm = form;
                QMetaObject::invokeMethod(form, "show", Qt::QueuedConnection);
                return;
            }
            if (!m_waitWindow)
                m_waitWindow = CreateWaitWindow();
            if (m_waitWindow)
                m_waitWindow->ShowWait(m_memo);
            return;
        }
        FShowWaitCount = isForce ? 0 : FShowWaitCount - 1;
        if (FShowWaitCount > 0)
            return;
        if (m_hostWaitForm)
            QMetaObject::invokeMethod(m_hostWaitForm, "close", Qt::QueuedConnection);
        m_hostWaitForm = nullptr;
        if (m_waitWindow)
            m_waitWindow->HideWait();
        if (OnHideWaitForm)
            OnHideWaitForm(this);
        return;
    }

    if (!QelShowWaitForm)
        return;
    // A hide with nothing shown (every request that answered in time) costs nothing: the
    // program's path is looked up only for a message.
    if (!isShow && !m_waitProgramShown) {
        FShowWaitCount = isForce ? 0 : FShowWaitCount - 1;
        return;
    }
    const QString self =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QByteArray name = qel::ansi::encode(self) + '\0';
    if (isShow) {
        // The first show of a wait starts the program when it is not running.
        m_waitProgramShown = sendToWaitProgram(qel::waitprogram::KindShow, "1", true) &&
                             sendToWaitProgram(qel::waitprogram::KindProgram, name, false);
        FShowWaitCount = std::max(FShowWaitCount, 0) + 1;
        return;
    }
    FShowWaitCount = isForce ? 0 : FShowWaitCount - 1;
    // A hide never starts the program, and nothing is sent when this client showed nothing.
    if (!m_waitProgramShown)
        return;
    sendToWaitProgram(qel::waitprogram::KindProgram, name, false);
    if (FShowWaitCount <= 0) {
        sendToWaitProgram(qel::waitprogram::KindShow, "0", false);
        m_waitProgramShown = false;
    }
}

bool TkivTCPClient::WaitFormVisible() const
{
    if (!QelNewSync)
        return m_waitProgramShown;
    if (m_hostWaitForm)
        return m_hostWaitForm->property("visible").toBool();
    return m_waitWindow && m_waitWindow->Visible();
}

bool TkivTCPClient::sendToWaitProgram(quint32 kind, const QByteArray &data, bool startWhenAbsent)
{
    using qel::win::sendLocalMessage;
    const int ms = qel::waitprogram::AnswerTimeoutMs;
    if (sendLocalMessage(WaitProgramName, kind, data, nullptr, ms))
        return true;
    if (!startWhenAbsent)
        return false;
    // A missing program leaves the wait without a window; nothing is reported.
    const QString program = FAppPath + qel::waitprogram::ProgramFile;
    if (!QFileInfo(program).isFile() && !StartDetached)
        return false;
    QStringList args{QStringLiteral("--name"), WaitProgramName, QStringLiteral("--parent"),
                     QString::number(QCoreApplication::applicationPid())};
    // The program says when it listens, so the first message is not lost.
    QLocalServer ready;
    const QString readyName = WaitProgramName + QStringLiteral("-ready-") +
                              QString::number(QCoreApplication::applicationPid());
    QLocalServer::removeServer(qel::win::localMessageSocketPath(readyName));
    ready.setSocketOptions(QLocalServer::UserAccessOption);
    if (ready.listen(qel::win::localMessageSocketPath(readyName)))
        args << QStringLiteral("--ready") << ready.fullServerName();
    if (!WaitingGif.trimmed().isEmpty()) {
        const QString gif = qel::path::ResolveUnder(
            FAppPath, QStringLiteral("Images\\") + WaitingGif.trimmed() + QStringLiteral(".gif"));
        if (!gif.isEmpty())
            args << gif;
    }
    const bool started = StartDetached ? StartDetached(program, args, FAppPath)
                                       : qel::waitprogram::StartDetached(program, args, FAppPath);
    if (!started) {
        Log(QStringLiteral("等待程序无法启动：") + program);
        return false;
    }
    if (ready.isListening() && !ready.waitForNewConnection(ms))
        return false;
    return sendLocalMessage(WaitProgramName, kind, data, nullptr, ms);
}
