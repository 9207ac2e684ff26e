#pragma once
// The wait of one request for its own reply. The caller arms the gate with the message
// number of its request while the frame writer holds its lock (so no reply can be read
// before the number is known); the worker completes it only for a reply with that number,
// and a lost connection fails only a request that is still armed. A release therefore
// always belongs to the request that is waiting, and a late reply or a release with
// nobody waiting can never end a later request's wait.

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>

class TRequestGate
{
public:
    // Caller: a new request numbered `number` now waits (0 disarms).
    void Arm(quint32 number);
    // Caller: the wait is over (answered or given up); later replies no longer match.
    void Disarm();
    // Caller: waits up to ms for the release of the armed request; true when released.
    bool Wait(int ms);
    bool Released() const;
    // Worker: the number of the reply awaited, 0 when none (FWaitMessNumber).
    quint32 WaitNumber() const;
    // The number of the request in flight, answered or not (0 when none).
    quint32 Ticket() const;
    // Worker: when `number` is the awaited reply, runs fill under the gate's lock (the
    // caller never reads the records at the same time), stops matching and releases the
    // caller. Answers false, without running fill, for any other number.
    bool Complete(quint32 number, const std::function<void()> &fill);
    // Worker: the connection is lost. When a request waits, runs fail under the lock and
    // releases it; answers whether one waited.
    bool FailWaiting(const std::function<void()> &fail);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_cond;
    quint32 m_ticket = 0;     // number of the request in flight
    bool m_awaiting = false;  // its reply has not been taken yet
    bool m_released = false;
};
