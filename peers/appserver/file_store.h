#pragma once
// The server's files folder. Remote names use "\" (or "/") and any letter case; they
// are resolved inside the folder only: drive letters, "..", and links that lead out are
// refused. A leading "\" means the folder itself.

#include "platform/vcl/date_time.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

namespace qel::appserver
{

struct FileTimes {
    TDateTime created = 0;
    TDateTime modified = 0;
};

class FileStore
{
public:
    explicit FileStore(const QString &root);

    const QString &root() const { return m_root; }
    // Total bytes the folder may hold (0: no limit): a write or staged upload that would
    // pass it is refused with an error naming the limit.
    void setQuota(qint64 bytes);

    // Local path of a remote name; existing components are matched without letter case.
    bool resolve(const QString &remote, QString &local, QString *error) const;

    bool read(const QString &remote, QByteArray &data, QString *error) const;
    // maxAgeHours > 0 refuses a file modified less than that many hours ago.
    bool readWithTimes(const QString &remote, int maxAgeHours, QByteArray &data, FileTimes &times,
                       QString *error) const;
    // Writes through a temporary file and a rename. backup keeps a same-named file as
    // name + ".bak". times (when given) set the modification time.
    bool write(const QString &remote, const QByteArray &data, bool backup, const FileTimes *times,
               QString *error);
    bool remove(const QString &remote, QString *error);
    // Listing text (lines separated by CR LF): mode 0 one folder without hashes, 1 the
    // tree with hashes from the cache, 2 the tree with fresh hashes.
    bool list(const QString &remoteDir, int mode, QString &text, QString *error);
    // MD5 as 32 upper-case hexadecimal digits.
    bool hash(const QString &remote, QString &md5, QString *error);
    void clearHashCache();

    // Uploads between begin and end of a cached upload are staged per owner and moved
    // into place together at the end; cancel drops them.
    bool beginStaging(quint32 owner, QString *error);
    bool isStaging(quint32 owner) const;
    bool stage(quint32 owner, const QString &remote, const QByteArray &data, bool backup,
               const FileTimes *times, QString *error);
    bool commitStaging(quint32 owner, QString *error);
    void cancelStaging(quint32 owner);

private:
    struct CachedHash {
        qint64 size = 0;
        qint64 mtimeMs = 0;
        QString md5;
    };
    struct Staged {
        QString remote;
        QString tempPath;
        bool backup = false;
        bool hasTimes = false;
        FileTimes times;
    };
    bool resolveFile(const QString &remote, QString &local, QString *error) const; // must exist
    QString fileMd5(const QString &path, bool useCache);
    QString stagingDir(quint32 owner) const;
    // Takes what a write may add out of the quota; false, with the error, when the folder
    // would pass it. giveBackQuota returns what the write did not use.
    bool takeQuota(qint64 growth, const QString &remote, QString *error);
    bool writeWithinQuota(const QString &path, const QString &remote, const QByteArray &data,
                          bool backup, const FileTimes *times, QString *error);
    void giveBackQuota(qint64 bytes);
    void recountQuota(); // the folder changed in ways not counted
    qint64 folderBytes() const;

    QString m_root; // canonical, no trailing slash
    mutable QMutex m_lock;
    QHash<QString, CachedHash> m_hashCache;
    QHash<quint32, std::vector<Staged>> m_staging;
    QMutex m_quotaLock;
    qint64 m_quota = 0;
    qint64 m_used = -1; // bytes the folder holds; -1: counted at the next write
};

} // namespace qel::appserver
