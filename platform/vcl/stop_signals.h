#pragma once
// Programs that run a server in threads of their own stop on SIGINT or SIGTERM: the signals
// are blocked in every thread (so create this before starting any) and waited for by the
// main thread.

#include <csignal>
#include <pthread.h>

namespace qel {

class StopSignals
{
public:
    StopSignals()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
    }
    // Blocks until one of them arrives; answers it.
    int wait()
    {
        int sig = 0;
        sigwait(&m_set, &sig);
        return sig;
    }

private:
    sigset_t m_set;
};

} // namespace qel
