#pragma once
// Debounced named events: a handler that runs once after a quiet period. Every request
// restarts the wait, so of a burst only the last request is served, with its sender.
// Main thread only: the timer and the message processing of CanEvent run there.

#include "platform/vcl/object.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

using TQelNotify = std::function<void(QObject *sender)>;

// Time source of the events: a monotonic clock in ms and the pause CanEvent takes
// between rounds of message processing. Tests replace both.
struct TQelEventClock {
    std::function<qint64()> nowMs;
    std::function<void(int ms)> sleepMs;

    static TQelEventClock System();
};

class TQelEventEx : public TObject
{
public:
    static constexpr int TickMs = 10;

    TQelEventEx();
    explicit TQelEventEx(TQelEventClock clock);
    ~TQelEventEx() override;
    TQelEventEx(const TQelEventEx &) = delete;
    TQelEventEx &operator=(const TQelEventEx &) = delete;

    QString QelName() const { return m_name; }
    void setQelName(const QString &name) { m_name = name; }
    int QelEventWaitMs() const { return m_eventWaitMs; }
    void setQelEventWaitMs(int ms) { m_eventWaitMs = ms; }
    TQelNotify OnQelEvent;

    // Asynchronous request: remembers the sender and restarts the wait; the handler runs
    // from the timer once the quiet period has passed. Ignored without a handler.
    void Execute(QObject *sender);
    // Synchronous request: waits the quiet period while processing messages; True only
    // when no later request (Execute or CanEvent) came meanwhile.
    bool CanEvent();
    // CanEvent, and when it passes runs the handler with the last sender, then EndEvent.
    void CallBackByThread();
    void EndEvent() { m_requests = 0; }

    // The timer's handler, public so that a test can step it with an injected clock.
    void Tick();
    // Serves a pending request now, as if its quiet period had passed.
    void RunNow();
    bool isPending() const; // a request waits for its quiet period to pass
    int requestCount() const { return m_requests; }

private:
    void runHandler();
    void fire();

    TQelEventClock m_clock;
    QString m_name;
    QPointer<QObject> m_sender; // a control freed during the quiet period reads as null
    std::unique_ptr<QTimer> m_timer;
    int m_eventWaitMs = 0;
    int m_requests = 0;
    qint64 m_lastRequestMs = 0;
    bool m_locked = false;
    std::shared_ptr<bool> m_alive; // cleared on destruction; a handler may free us
};

// Events by name (compared without regard to case), owned, in insertion order.
class TQelEventList
{
public:
    TQelEventList();
    explicit TQelEventList(TQelEventClock clock);
    ~TQelEventList();

    // Wait given to events the list creates, and to negative waits.
    int QelEventWaitMs() const { return m_eventWaitMs; }
    void setQelEventWaitMs(int ms) { m_eventWaitMs = ms; }

    // Lower-cases the event's name; replaces (destroys) an event of that name in place or
    // appends. Answers the event kept.
    TQelEventEx *add(std::unique_ptr<TQelEventEx> event);
    // Updates the handler and wait of the named event, or creates it with them.
    TQelEventEx *addEventEx(const QString &keyName, TQelNotify onEvent, int eventWaitMs);
    // Requests the named event; unknown names do nothing.
    void Execute(QObject *sender, const QString &name);
    // CanEvent of the named event, creating it (no handler, the list's wait) when unknown.
    bool CanEvent(const QString &name);
    TQelEventEx *GetEventEx(const QString &name) const;
    int Count() const { return static_cast<int>(m_events.size()); }
    void Clear();
    // Serves every pending request now (a picture of a window as it will look once its
    // debounced queries ran). A handler may add or remove events: names are read first.
    void RunPending();

private:
    TQelEventClock m_clock;
    std::vector<std::unique_ptr<TQelEventEx>> m_events;
    int m_eventWaitMs = 200;
};
