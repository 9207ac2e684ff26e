#include "platform/win/file_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qel::win
{

namespace
{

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

namespace
{

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileId &o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// Each process's open descriptors and mapped files, as far as /proc shows them to this
// user. onFile gets the process id and the file; returning true skips the rest of that
// process.
void scanProcesses(const std::function<bool(qint64, const FileId &)> &onFile)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool isPid = false;
        const qint64 id = pid.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString base = QStringLiteral("/proc/") + pid;
        bool done = false;
        // Other users' processes are not readable; they are left out.
        const QStringList fds =
            QDir(base + QStringLiteral("/fd")).entryList(QDir::Files | QDir::System);
        for (const QString &fd : fds) {
            struct stat held {
            };
            const QByteArray link = QFile::encodeName(base + QStringLiteral("/fd/") + fd);
            if (::stat(link.constData(), &held) == 0 && onFile(id, {held.st_dev, held.st_ino})) {
                done = true;
                break;
            }
        }
        if (done)
            continue;
        // A mapped file (a loaded library, a mapped data file) stays in use after its
        // descriptor is closed. Lines: address perms offset major:minor inode [path].
        QFile maps(base + QStringLiteral("/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = maps.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 6)
                continue;
            const QList<QByteArray> dev = f[3].split(':');
            bool okIno = false, okMajor = false, okMinor = false;
            const qulonglong ino = f[4].toULongLong(&okIno);
            if (dev.size() != 2 || !okIno || ino == 0)
                continue;
            const uint major = dev[0].toUInt(&okMajor, 16), minor = dev[1].toUInt(&okMinor, 16);
            if (okMajor && okMinor && onFile(id, {makedev(major, minor), static_cast<ino_t>(ino)}))
                break;
        }
    }
}

bool statFile(const QString &path, struct stat &st)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           !S_ISDIR(st.st_mode);
}

// True when the file cannot be opened for reading and writing. A file without any write
// permission is read-only for every user, root included, as the read-only attribute is.
bool notWritable(const QString &path, const struct stat &st)
{
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

} // namespace

QList<qint64> processesHoldingFile(const QString &path)
{
    QList<qint64> result;
    struct stat target {
    };
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return result;
    const FileId wanted{target.st_dev, target.st_ino};
    scanProcesses([&](qint64 pid, const FileId &file) {
        if (file.dev != wanted.dev || file.ino != wanted.ino)
            return false;
        result << pid;
        return true;
    });
    return result;
}

bool isFileInUse(const QString &path)
{
    struct stat st {
    };
    if (!statFile(path, st))
        return false;
    if (notWritable(path, st))
        return true;
    // Linux has no share modes: a holder is found by its descriptors and mappings.
    return !processesHoldingFile(path).isEmpty();
}

QStringList filesInUse(const QStringList &paths)
{
    std::map<FileId, bool> files; // true: in use
    for (const QString &path : paths) {
        struct stat st {
        };
        if (statFile(path, st))
            files.emplace(FileId{st.st_dev, st.st_ino}, notWritable(path, st));
    }
    // One scan of the processes for all the files.
    const bool anyOpen = std::any_of(files.begin(), files.end(), [](auto &f) { return !f.second; });
    if (anyOpen) {
        scanProcesses([&](qint64, const FileId &file) {
            const auto it = files.find(file);
            if (it != files.end())
                it->second = true;
            return false;
        });
    }
    QStringList inUse;
    for (const QString &path : paths) {
        struct stat st {
        };
        if (statFile(path, st) && files[{st.st_dev, st.st_ino}])
            inUse << path;
    }
    return inUse;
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
