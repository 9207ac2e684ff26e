#include "platform/win/file_state.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::win
{

namespace
{

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

timespec toTimespec(const QDateTime &t)
{
    const qint64 ms = t.toMSecsSinceEpoch();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000;
        --ts.tv_sec;
    }
    return ts;
}

} // namespace

QList<qint64> processesHoldingFile(const QString &path)
{
    QList<qint64> result;
    struct stat target {
    };
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return result;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool isPid = false;
        const qint64 id = pid.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString fdDir = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
        // Other users' processes are not readable; they are left out.
        const QStringList fds = QDir(fdDir).entryList(QDir::Files | QDir::System);
        for (const QString &fd : fds) {
            struct stat held {
            };
            const QByteArray link = QFile::encodeName(fdDir + QLatin1Char('/') + fd);
            if (::stat(link.constData(), &held) == 0 && sameFile(held, target)) {
                result << id;
                break;
            }
        }
    }
    return result;
}

bool isFileInUse(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {
    };
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    ::close(fd);
    // Linux has no share modes: a holder is found by its open descriptors instead.
    return !processesHoldingFile(path).isEmpty();
}

bool readFileTimes(const QString &path, FileTimes &times)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    times.created = info.birthTime().toLocalTime();
    times.modified = info.lastModified().toLocalTime();
    times.accessed = info.lastRead().toLocalTime();
    return true;
}

bool writeFileTimes(const QString &path, const QDateTime &accessed, const QDateTime &modified,
                    QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!accessed.isValid() || !modified.isValid())
        return fail(QStringLiteral("invalid time"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const timespec ts[2] = {toTimespec(accessed), toTimespec(modified)};
    const int rc = ::futimens(fd, ts);
    const int savedErrno = errno;
    ::close(fd);
    if (rc != 0)
        return fail(QString::fromLocal8Bit(std::strerror(savedErrno)));
    return true;
}

} // namespace qel::win
