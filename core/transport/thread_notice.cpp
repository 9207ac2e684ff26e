/*
 * Implements the client's notice queue. Post appends a notice under m_lock and schedules one
 * queued Dispatch into the receiver's thread, but only when none is already pending. Dispatch then
 * drains the queue one notice at a time. Close drops whatever is queued along with the handler,
 * and after that Post discards every notice.
 */
#include "core/transport/thread_notice.h"

#include <QMetaObject>

TThreadNoticeQueue::TThreadNoticeQueue(QObject *receiver, Handler handler)
    : m_receiver(receiver), m_handler(std::move(handler))
{
}

void TThreadNoticeQueue::setOnPosted(std::function<void()> f)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_onPosted = std::move(f);
}

void TThreadNoticeQueue::Post(TThreadNotice notice)
{
    std::function<void()> onPosted;
    bool schedule = false;
    QPointer<QObject> receiver;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_closed)
            return;
        m_queue.push_back(std::move(notice));
        if (!m_scheduled) {
            m_scheduled = true;
            schedule = true;
            receiver = m_receiver;
        }
        onPosted = m_onPosted;
    }
    // The queued call is made outside m_lock, so a Post from the receiver's own thread cannot
    // block on it.
    if (schedule && receiver)
        QMetaObject::invokeMethod(receiver, [this] { Dispatch(); }, Qt::QueuedConnection);
    if (onPosted)
        onPosted();
}

int TThreadNoticeQueue::Dispatch()
{
    std::unique_lock<std::mutex> order(m_dispatchLock, std::try_to_lock);
    if (!order.owns_lock())
        return 0;  // a handler that waits re-entered; the outer dispatch goes on
    int count = 0;
    for (;;) {
        TThreadNotice n;
        Handler handler;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_queue.empty()) {
                // The flag is cleared under the same lock that Post checks, so a notice queued
                // after this point schedules a fresh call and is never stranded.
                m_scheduled = false;
                return count;
            }
            n = std::move(m_queue.front());
            m_queue.pop_front();
            // The handler is copied and run outside m_lock, so a handler that posts or closes does
            // not deadlock.
            handler = m_handler;
        }
        ++count;
        if (handler)
            handler(n);
    }
}

void TThreadNoticeQueue::Close()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_closed = true;
    m_queue.clear();
    m_handler = nullptr;
}
