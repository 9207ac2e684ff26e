#pragma once
// One running instance per name (a named mutex on Windows): a lock file in the user's
// runtime folder (runtime_path.h). A lock left by a process that died is taken over.

#include <QString>
#include <memory>

class QLockFile;

namespace qel::win
{

class TSingleInstanceLock
{
public:
    // Any text serves as a name (for example a program name with server and port).
    explicit TSingleInstanceLock(const QString &name);
    ~TSingleInstanceLock(); // releases a held lock

    // Waits at most timeoutMs (0: one try) for the lock; true when this object holds it.
    bool tryLock(int timeoutMs = 0);
    void unlock();
    bool isLocked() const { return m_locked; }
    // Process id of the holder when another process holds the lock, else 0.
    qint64 holderPid() const;
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_locked = false;
};

} // namespace qel::win
