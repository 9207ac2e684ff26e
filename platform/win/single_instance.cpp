#include "platform/win/single_instance.h"

#include "platform/win/runtime_path.h"

#include <QLockFile>

namespace qel::win
{

TSingleInstanceLock::TSingleInstanceLock(const QString &name)
    : m_path(runtimeFilePath(QStringLiteral("lock"), name, QStringLiteral(".lock"))),
      m_lock(std::make_unique<QLockFile>(m_path))
{
    // A live holder never goes stale; only a dead one's file is taken over.
    m_lock->setStaleLockTime(0);
}

TSingleInstanceLock::~TSingleInstanceLock()
{
    unlock();
}

bool TSingleInstanceLock::tryLock(int timeoutMs)
{
    if (m_locked)
        return true;
    m_locked = m_lock->tryLock(timeoutMs < 0 ? 0 : timeoutMs);
    return m_locked;
}

void TSingleInstanceLock::unlock()
{
    if (m_locked)
        m_lock->unlock();
    m_locked = false;
}

qint64 TSingleInstanceLock::holderPid() const
{
    qint64 pid = 0;
    QString host, app;
    if (m_locked || !m_lock->getLockInfo(&pid, &host, &app))
        return 0;
    return pid;
}

} // namespace qel::win
