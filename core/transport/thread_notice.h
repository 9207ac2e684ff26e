#pragma once
// What the worker reports to its client: a code (the WP_THREAD_* values), a number and
// a text, kept in a locked queue. The first notice after the queue was emptied schedules
// one queued call into the receiver's thread; a waiting client may also empty the queue
// itself, which dispatches only its own notices.

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

constexpr int WM_TCPTHREAD = 7632;

enum TThreadCode : int {
    WP_THREAD_EXIT = -2,
    WP_THREAD_START = -1,
    WP_THREAD_CONNECTION = 0,
    WP_THREAD_OPENSQL = 1,
    WP_THREAD_EXECSQL = 2,
    WP_THREAD_HEARTBEAT = 4,
    WP_THREAD_LOG = 9,
    WP_THREAD_GETFILE = 10,
    WP_THREAD_PUTFILE = 11,
    WP_THREAD_RELAY = 12,
    WP_THREAD_BROADCAST = 13,
    WP_THREAD_RECVPROCESS = 14,
    WP_THREAD_CONNECTSTRING = 16,
    WP_THREAD_IDLE = 17,
    WP_THREAD_TCPERROR = 18,
    WP_THREAD_READWORK = 19,
    WP_THREAD_WRITEWORK = 20,
    WP_THREAD_CHANGESERVER = 21,
};

struct TThreadNotice {
    int code = 0;
    qint64 value = 0;   // percent, Reverse, connection state
    QString text;       // log line, broadcast, "host|port"
};

class TThreadNoticeQueue
{
public:
    using Handler = std::function<void(const TThreadNotice &)>;

    // receiver: the object in the client's thread that the queued call goes to;
    // handler: runs there for every notice.
    TThreadNoticeQueue(QObject *receiver, Handler handler);

    void Post(TThreadNotice notice);  // any thread
    // Client thread: handles every queued notice now; answers how many.
    int Dispatch();
    // Detaches the handler (the client is going away); later notices are dropped.
    void Close();
    // Called by Post after queueing; the waiting client uses it to stop early.
    void setOnPosted(std::function<void()> f);

private:
    std::mutex m_lock;
    std::deque<TThreadNotice> m_queue;
    bool m_scheduled = false;
    bool m_closed = false;
    QPointer<QObject> m_receiver;
    Handler m_handler;
    std::function<void()> m_onPosted;
    std::mutex m_dispatchLock;  // one dispatcher at a time, in order
};
