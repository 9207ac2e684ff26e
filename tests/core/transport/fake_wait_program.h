#pragma once
// A stand-in for the wait program: listens under a name of its own in a thread of its own
// (the client blocks while it sends) and records what it is told.
#include "platform/win/local_message.h"
#include "platform/win/wait_program.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QMutex>
#include <QThread>
#include <QUuid>
#include <functional>

class FakeWaitProgram
{
public:
    FakeWaitProgram()
        : name(QStringLiteral("qelwait-test-") +
               QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        m_thread.start();
    }
    ~FakeWaitProgram()
    {
        stop();
        m_thread.quit();
        m_thread.wait();
    }
    // Starts listening (what the program does when started); true once it listens.
    bool listen()
    {
        bool ok = false;
        m_server = new qel::win::TLocalMessageServer;
        m_server->moveToThread(&m_thread);
        m_server->OnCopyData = [this](quint32 kind, const QByteArray &data) -> qint64 {
            QMutexLocker g(&m_lock);
            if (kind == qel::waitprogram::KindShow)
                m_visible = data == "1";
            m_log << QStringLiteral("%1:%2").arg(kind).arg(QString::fromLatin1(data.toHex()));
            if (onMessage)
                onMessage(kind, data);
            return 1;
        };
        QMetaObject::invokeMethod(
            m_server, [&] { ok = m_server->listen(name); }, Qt::BlockingQueuedConnection);
        return ok;
    }
    void stop()
    {
        if (!m_server)
            return;
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_server = nullptr;
    }
    // The client's process-start seam: counts starts, listens and says so on --ready.
    std::function<bool(const QString &, const QStringList &, const QString &)> launcher()
    {
        return [this](const QString &program, const QStringList &args, const QString &) {
            ++starts;
            lastProgram = program;
            lastArgs = args;
            if (!listen())
                return false;
            const int at = args.indexOf(QStringLiteral("--ready"));
            if (at >= 0 && at + 1 < args.size()) {
                QLocalSocket s;
                s.connectToServer(args[at + 1]);
                s.waitForConnected(1000);
            }
            return true;
        };
    }
    bool visible()
    {
        QMutexLocker g(&m_lock);
        return m_visible;
    }
    QStringList log()
    {
        QMutexLocker g(&m_lock);
        return m_log;
    }

    const QString name;
    int starts = 0;
    QString lastProgram;
    QStringList lastArgs;
    std::function<void(quint32, const QByteArray &)> onMessage; // on the listener thread

private:
    QThread m_thread;
    qel::win::TLocalMessageServer *m_server = nullptr;
    QMutex m_lock;
    bool m_visible = false;
    QStringList m_log;
};
