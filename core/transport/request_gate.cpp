#include "core/transport/request_gate.h"

#include <chrono>

void TRequestGate::Arm(quint32 number)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_ticket = number;
    m_awaiting = number != 0;
    m_released = false;
}

void TRequestGate::Disarm()
{
    Arm(0);
}

bool TRequestGate::Wait(int ms)
{
    std::unique_lock<std::mutex> g(m_lock);
    m_cond.wait_for(g, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                    [this] { return m_released; });
    return m_released;
}

bool TRequestGate::Released() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_released;
}

quint32 TRequestGate::WaitNumber() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_awaiting ? m_ticket : 0;
}

bool TRequestGate::Complete(quint32 number, const std::function<void()> &fill)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_awaiting || number == 0 || number != m_ticket)
            return false;
        m_awaiting = false;
        if (fill)
            fill();
        m_released = true;
    }
    m_cond.notify_all();
    return true;
}

bool TRequestGate::FailWaiting(const std::function<void()> &fail)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_awaiting)
            return false;
        m_awaiting = false;
        if (fail)
            fail();
        m_released = true;
    }
    m_cond.notify_all();
    return true;
}

quint32 TRequestGate::Ticket() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_ticket;
}
