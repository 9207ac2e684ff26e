#include "platform/win/file_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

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

// Reads a small /proc file whole (maps of a process: some KB); empty when unreadable.
std::string readProcFile(const char *path)
{
    std::string out;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buf[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got <= 0)
            break;
        out.append(buf, size_t(got));
    }
    ::close(fd);
    return out;
}

// The next blank-separated field of a maps line from p (p moves past it); false at the end
// of the line.
bool mapsField(const char *&p, const char *end, const char *&from, const char *&to)
{
    while (p < end && *p == ' ')
        ++p;
    from = p;
    while (p < end && *p != ' ')
        ++p;
    to = p;
    return to > from;
}

// Each process's open descriptors and mapped files, as far as /proc shows them to this
// user. onFile gets the process id and the file; returning true skips the rest of that
// process. Read with the plain directory and file calls: a desktop runs hundreds of
// processes with thousands of descriptors, and this runs while a user waits.
void scanProcesses(const std::function<bool(qint64, const FileId &)> &onFile,
                   const std::vector<FileId> &wanted = {})
{
    // With a few files wanted, a process's maps are parsed only when one of their inode
    // numbers shows in them at all (many files: each line is parsed once instead).
    std::vector<std::string> needles;
    if (wanted.size() <= 16)
        for (const FileId &f : wanted)
            needles.push_back(' ' + std::to_string(static_cast<unsigned long long>(f.ino)) + ' ');
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return;
    while (dirent *pe = ::readdir(proc)) {
        char *endp = nullptr;
        const long long id = std::strtoll(pe->d_name, &endp, 10);
        if (!endp || *endp != '\0' || id <= 0)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%lld/fd", id);
        bool done = false;
        // Other users' processes are not readable; they are left out.
        if (DIR *fds = ::opendir(path)) {
            const int dfd = ::dirfd(fds);
            while (dirent *fe = ::readdir(fds)) {
                if (fe->d_name[0] == '.')
                    continue;
                struct stat held {
                };
                if (::fstatat(dfd, fe->d_name, &held, 0) == 0 &&
                    onFile(id, {held.st_dev, held.st_ino})) {
                    done = true;
                    break;
                }
            }
            ::closedir(fds);
        }
        if (done)
            continue;
        // A mapped file (a loaded library, a mapped data file) stays in use after its
        // descriptor is closed. Lines: address perms offset major:minor inode [path].
        std::snprintf(path, sizeof path, "/proc/%lld/maps", id);
        const std::string maps = readProcFile(path);
        // memmem, not std::string::find: the needles start with a blank, which the
        // character-wise search stops at all over a maps text.
        if (!needles.empty() &&
            std::none_of(needles.begin(), needles.end(), [&maps](const std::string &n) {
                return ::memmem(maps.data(), maps.size(), n.data(), n.size()) != nullptr;
            }))
            continue;
        const char *p = maps.data();
        const char *const end = p + maps.size();
        while (p < end) {
            const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!eol)
                eol = end;
            const char *f[5][2];
            const char *q = p;
            bool whole = true;
            for (auto &field : f)
                whole = whole && mapsField(q, eol, field[0], field[1]);
            p = eol + 1;
            if (!whole)
                continue;
            const std::string dev(f[3][0], size_t(f[3][1] - f[3][0]));
            const std::string ino(f[4][0], size_t(f[4][1] - f[4][0]));
            const unsigned long long inode = std::strtoull(ino.c_str(), nullptr, 10);
            unsigned int major = 0, minor = 0;
            if (inode == 0 || std::sscanf(dev.c_str(), "%x:%x", &major, &minor) != 2)
                continue;
            if (onFile(id, {makedev(major, minor), static_cast<ino_t>(inode)}))
                break;
        }
    }
    ::closedir(proc);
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
    scanProcesses(
        [&](qint64 pid, const FileId &file) {
            if (file.dev != wanted.dev || file.ino != wanted.ino)
                return false;
            result << pid;
            return true;
        },
        {wanted});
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
        std::vector<FileId> wanted;
        for (const auto &f : files)
            wanted.push_back(f.first);
        scanProcesses(
            [&](qint64, const FileId &file) {
                const auto it = files.find(file);
                if (it != files.end())
                    it->second = true;
                return false;
            },
            wanted);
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
