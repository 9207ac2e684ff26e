#include "core/system/event_ex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

TQelEventClock TQelEventClock::System()
{
    TQelEventClock clock;
    clock.nowMs = [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
    clock.sleepMs = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    return clock;
}

TQelEventEx::TQelEventEx() : TQelEventEx(TQelEventClock::System()) {}

TQelEventEx::TQelEventEx(TQelEventClock clock)
    : m_clock(std::move(clock)), m_timer(std::make_unique<QTimer>()),
      m_alive(std::make_shared<bool>(true))
{
    m_timer->setInterval(TickMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Tick(); });
}

TQelEventEx::~TQelEventEx()
{
    *m_alive = false;
    m_timer->stop();
}

void TQelEventEx::Execute(QObject *sender)
{
    if (!OnQelEvent)
        return;
    m_sender = sender;
    m_lastRequestMs = m_clock.nowMs();
    ++m_requests;
    m_timer->start();
}

bool TQelEventEx::isPending() const
{
    return m_timer->isActive();
}

void TQelEventEx::runHandler()
{
    if (!OnQelEvent)
        return;
    // The handler's own faults must not leave the timer or the caller's loop.
    try {
        OnQelEvent(m_sender);
    } catch (...) {
    }
}

void TQelEventEx::Tick()
{
    if (m_locked || !m_timer->isActive())
        return;
    if (m_clock.nowMs() - m_lastRequestMs < m_eventWaitMs)
        return;
    fire();
}

void TQelEventEx::RunNow()
{
    if (!m_locked && m_timer->isActive())
        fire();
}

void TQelEventEx::fire()
{
    m_timer->stop();
    m_locked = true;
    const std::shared_ptr<bool> alive = m_alive;
    runHandler();
    if (!*alive)
        return; // the handler freed this event
    m_locked = false;
    m_requests = 0;
}

bool TQelEventEx::CanEvent()
{
    const int mine = ++m_requests;
    const std::shared_ptr<bool> alive = m_alive;
    const qint64 start = m_clock.nowMs();
    while (m_clock.nowMs() - start < m_eventWaitMs) {
        if (m_requests != mine)
            return false;
        // Later requests come in from here: a nested caller overtakes this one.
        QCoreApplication::processEvents();
        if (!*alive)
            return false;
        if (m_requests != mine)
            return false;
        m_clock.sleepMs(TickMs);
        if (!*alive)
            return false;
    }
    return m_requests == mine;
}

void TQelEventEx::CallBackByThread()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (!CanEvent())
        return;
    runHandler();
    if (*alive)
        EndEvent();
}

TQelEventList::TQelEventList() : TQelEventList(TQelEventClock::System()) {}

TQelEventList::TQelEventList(TQelEventClock clock) : m_clock(std::move(clock)) {}

TQelEventList::~TQelEventList() = default;

TQelEventEx *TQelEventList::add(std::unique_ptr<TQelEventEx> event)
{
    if (!event)
        return nullptr;
    event->setQelName(event->QelName().toLower());
    for (auto &held : m_events) {
        if (held->QelName() == event->QelName()) {
            held = std::move(event);
            return held.get();
        }
    }
    m_events.push_back(std::move(event));
    return m_events.back().get();
}

TQelEventEx *TQelEventList::addEventEx(const QString &keyName, TQelNotify onEvent, int eventWaitMs)
{
    const int wait = eventWaitMs < 0 ? m_eventWaitMs : eventWaitMs;
    if (TQelEventEx *event = GetEventEx(keyName)) {
        event->OnQelEvent = std::move(onEvent);
        event->setQelEventWaitMs(wait);
        return event;
    }
    auto event = std::make_unique<TQelEventEx>(m_clock);
    event->setQelName(keyName);
    event->OnQelEvent = std::move(onEvent);
    event->setQelEventWaitMs(wait);
    return add(std::move(event));
}

void TQelEventList::Execute(QObject *sender, const QString &name)
{
    if (TQelEventEx *event = GetEventEx(name))
        event->Execute(sender);
}

bool TQelEventList::CanEvent(const QString &name)
{
    TQelEventEx *event = GetEventEx(name);
    if (!event)
        event = addEventEx(name, TQelNotify(), m_eventWaitMs);
    return event->CanEvent();
}

TQelEventEx *TQelEventList::GetEventEx(const QString &name) const
{
    const QString key = name.toLower();
    for (const auto &event : m_events) {
        if (event->QelName() == key)
            return event.get();
    }
    return nullptr;
}

void TQelEventList::Clear()
{
    m_events.clear();
}

void TQelEventList::RunPending()
{
    QStringList names;
    for (const auto &e : m_events)
        if (e->isPending())
            names << e->QelName();
    for (const QString &name : std::as_const(names))
        if (TQelEventEx *e = GetEventEx(name))
            e->RunNow();
}
