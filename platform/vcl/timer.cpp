#include "platform/vcl/timer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <mutex>

namespace {
std::mutex g_mutex;
bool g_manual = false;
std::vector<TTimer*> g_timers;  // every live timer, creation order

std::function<qint64()>& tickSource() {
    static std::function<qint64()> source;
    return source;
}
}  // namespace

TTimer::TTimer(QObject* parent) : QObject(parent) {
    std::lock_guard lock(g_mutex);
    g_timers.push_back(this);
}

TTimer::~TTimer() {
    std::lock_guard lock(g_mutex);
    g_timers.erase(std::remove(g_timers.begin(), g_timers.end(), this), g_timers.end());
}

void TTimer::setInterval(int ms) {
    m_interval = std::max(0, ms);
    sync();
}

void TTimer::setEnabled(bool on) {
    m_enabled = on;
    sync();
}

void TTimer::sync() {
    const bool run = m_enabled && m_interval > 0 && !TimerControl::Manual();
    if (!run) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &TTimer::Fire);
    }
    m_timer->start(m_interval);
}

void TTimer::Fire() {
    if (OnTimer) {
        auto handler = OnTimer;  // the handler may replace OnTimer or free this timer
        handler();
    }
}

namespace TimerControl {
void SetManual(bool manual) {
    std::vector<TTimer*> timers;
    {
        std::lock_guard lock(g_mutex);
        g_manual = manual;
        timers = g_timers;
    }
    for (TTimer* t : timers)
        t->setEnabled(t->Enabled());
}

bool Manual() {
    std::lock_guard lock(g_mutex);
    return g_manual;
}

std::vector<TTimer*> EnabledTimers() {
    std::lock_guard lock(g_mutex);
    std::vector<TTimer*> out;
    for (TTimer* t : g_timers)
        if (t->Enabled())
            out.push_back(t);
    return out;
}

int FireAll() {
    std::vector<QPointer<TTimer>> due;
    for (TTimer* t : EnabledTimers())
        due.emplace_back(t);
    int fired = 0;
    for (auto& t : due) {
        if (t && t->Enabled()) {
            t->Fire();
            ++fired;
        }
    }
    return fired;
}
}  // namespace TimerControl

qint64 TickCountMs() {
    if (auto& source = tickSource())
        return source();
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

void SetTickSource(std::function<qint64()> source) {
    tickSource() = std::move(source);
}
