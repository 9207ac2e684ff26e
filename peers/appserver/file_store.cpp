/*
 * Serves a folder of files to remote clients by relative name, with an optional byte quota, cached
 * MD5 hashes and staged uploads that land together. resolve turns a client name with either slash
 * into a path confined to the root, refuses the staging folder, and runs before every operation.
 * Writes reserve quota through takeQuota before touching disk and drop the count after a failure.
 * m_quotaLock guards the quota, and m_lock guards the hash cache and the staging table. An upload
 * starts with beginStaging, adds files with stage into a per-owner folder under .qelstaging, and
 * ends with commitStaging, which moves every file into place or undoes every move, or with
 * cancelStaging.
 */
#include "peers/appserver/file_store.h"

#include "core/text/md5_digest.h"

#include "core/transport/mess_head.h"
#include "platform/vcl/safe_path.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

namespace qel::appserver
{

namespace
{

// This top-level folder under the root holds staged uploads. resolve refuses names inside it, and
// list hides it.
const QString kStagingName = QStringLiteral(".qelstaging");

QString fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return QString();
}

TDateTime toDateTime(const QDateTime &dt)
{
    // An invalid time becomes 0, which write and commitStaging treat as no time to set.
    return dt.isValid() ? QDateTimeToDateTime(dt.toLocalTime()) : 0;
}

} // namespace

FileStore::FileStore(const QString &root)
{
    // The root is created first because canonicalFilePath is empty for a path that does not exist.
    // The cleaned absolute path is the fallback.
    QDir().mkpath(root);
    m_root = QFileInfo(root).canonicalFilePath();
    if (m_root.isEmpty())
        m_root = QDir::cleanPath(QDir(root).absolutePath());
}

bool FileStore::resolve(const QString &remote, QString &local, QString *error) const
{
    QString name = remote.trimmed();
    // "/a/b.txt" becomes "\a\b.txt" and then "a\b.txt" once the single leading backslash is
    // dropped. "\\server\x" keeps both backslashes and is passed on as it is.
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // One leading "\" names the folder itself; two start a network name.
    if (name.startsWith(QLatin1Char('\\')) && !name.startsWith(QLatin1String("\\\\")))
        name.remove(0, 1);
    QStringList parts;
    // The first part is compared with .qelstaging without case, so ".QelStaging\1\0" is refused.
    // An empty result from either step means refusal.
    const QString path = qel::path::SplitRelative(name, parts) &&
                                 !(parts.value(0).compare(kStagingName, Qt::CaseInsensitive) == 0)
                             ? qel::path::ConfinedPath(m_root, name)
                             : QString();
    if (path.isEmpty()) {
        fail(error, QStringLiteral("文件名不允许：%1").arg(remote));
        return false;
    }
    local = path;
    return true;
}

bool FileStore::resolveFile(const QString &remote, QString &local, QString *error) const
{
    if (!resolve(remote, local, error))
        return false;
    // A directory or a missing path fails here, even though the name itself passed resolve.
    if (!QFileInfo(local).isFile()) {
        fail(error, QStringLiteral("文件不存在：%1").arg(remote));
        return false;
    }
    return true;
}

bool FileStore::read(const QString &remote, QByteArray &data, QString *error) const
{
    FileTimes t;
    // A maxAgeHours of 0 turns the age check off.
    return readWithTimes(remote, 0, data, t, error);
}

bool FileStore::readWithTimes(const QString &remote, int maxAgeHours, QByteArray &data,
                              FileTimes &times, QString *error) const
{
    QString path;
    if (!resolveFile(remote, path, error))
        return false;
    QFileInfo fi(path);
    const QDateTime modified = fi.lastModified();
    // Refuses files changed too recently. With 24 hours, a file modified 3 hours ago fails and one
    // modified 30 hours ago is read.
    if (maxAgeHours > 0 &&
        modified.secsTo(QDateTime::currentDateTime()) < qint64(maxAgeHours) * 3600) {
        fail(error, QStringLiteral("文件未超过%1小时：%2").arg(maxAgeHours).arg(remote));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("读取文件失败：%1(%2)").arg(remote, f.errorString()));
        return false;
    }
    data = f.readAll();
    times.modified = toDateTime(modified);
    const QDateTime born = fi.birthTime();
    // Where the file system records no birth time, the creation time repeats the modification
    // time.
    times.created = born.isValid() ? toDateTime(born) : times.modified;
    return true;
}

void FileStore::setQuota(qint64 bytes)
{
    QMutexLocker lock(&m_quotaLock);
    m_quota = bytes;
}

qint64 FileStore::folderBytes() const
{
    qint64 total = 0;
    // Walks every file under the root, hidden files and staged uploads included, leaving out
    // symbolic links.
    QDirIterator it(m_root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

bool FileStore::takeQuota(qint64 growth, const QString &remote, QString *error)
{
    QMutexLocker lock(&m_quotaLock);
    // A quota of zero or less means no limit, and then m_used is not kept up.
    if (m_quota <= 0)
        return true;
    // Files may also change outside the server: a write that seems not to fit counts again.
    if (m_used < 0 || m_used + growth > m_quota)
        m_used = folderBytes();
    // Example: with a quota of 100 MB, 90 MB counted and 15 MB of growth, the folder is recounted
    // first. If it still holds 90 MB, the write is refused.
    if (m_used + growth > m_quota) {
        fail(error, QStringLiteral("文件存储已满(上限%1 MB)，拒绝写入：%2")
                        .arg(m_quota / (1024 * 1024))
                        .arg(remote));
        return false;
    }
    // The growth is reserved before anything is written. Callers recount the folder when the write
    // then fails.
    m_used += growth;
    return true;
}

void FileStore::giveBackQuota(qint64 bytes)
{
    QMutexLocker lock(&m_quotaLock);
    // Ignored while the count is unknown (-1), and the count never drops below zero.
    if (m_used >= 0)
        m_used = std::max<qint64>(0, m_used - bytes);
}

void FileStore::recountQuota()
{
    QMutexLocker lock(&m_quotaLock);
    // -1 marks the count unknown, so the next takeQuota walks the folder.
    m_used = -1;
}

bool FileStore::write(const QString &remote, const QByteArray &data, bool backup,
                      const FileTimes *times, QString *error)
{
    QString path;
    if (!resolve(remote, path, error))
        return false;
    if (QFileInfo(path).isDir()) {
        fail(error, QStringLiteral("同名目录已存在：%1").arg(remote));
        return false;
    }
    // What the folder holds afterwards: the new file instead of the old one, and with a
    // backup the old one instead of its previous backup.
    const QFileInfo before(path);
    const qint64 oldSize = before.isFile() ? before.size() : 0;
    const qint64 oldBackup = backup ? QFileInfo(path + QStringLiteral(".bak")).size() : 0;
    // Example with backup: old file 10, old .bak 4, new data 7 gives change = 7 - 10 + (10 - 4) =
    // 3.
    const qint64 change = data.size() - oldSize + (backup ? oldSize - oldBackup : 0);
    // Only growth is reserved, and a shrink is given back after success.
    if (!takeQuota(std::max<qint64>(0, change), remote, error))
        return false;
    if (!writeWithinQuota(path, remote, data, backup, times, error)) {
        // The count is dropped and redone from disk rather than adjusted, since the backup copy
        // may already exist.
        recountQuota();
        return false;
    }
    if (change < 0)
        giveBackQuota(-change);
    return true;
}

bool FileStore::writeWithinQuota(const QString &path, const QString &remote, const QByteArray &data,
                                 bool backup, const FileTimes *times, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        fail(error, QStringLiteral("无法创建目录：%1").arg(remote));
        return false;
    }
    // The old backup is removed first because QFile::copy does not overwrite. A failed copy stops
    // before the target is touched.
    if (backup && QFileInfo::exists(path)) {
        const QString bak = path + QStringLiteral(".bak");
        QFile::remove(bak);
        if (!QFile::copy(path, bak)) {
            fail(error, QStringLiteral("备份文件失败：%1").arg(remote));
            return false;
        }
    }
    // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves the old
    // file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        fail(error, QStringLiteral("写入文件失败：%1(%2)").arg(remote, f.errorString()));
        return false;
    }
    // Only the modification time is applied; the created time in times is not set.
    if (times && times->modified > 0) {
        QFile done(path);
        if (done.open(QIODevice::ReadWrite))
            done.setFileTime(DateTimeToQDateTime(times->modified),
                             QFileDevice::FileModificationTime);
    }
    return true;
}

bool FileStore::remove(const QString &remote, QString *error)
{
    QString path;
    if (!resolveFile(remote, path, error))
        return false;
    // The size is taken before removal so the quota can get it back.
    const qint64 size = QFileInfo(path).size();
    if (!QFile::remove(path)) {
        fail(error, QStringLiteral("删除文件失败：%1").arg(remote));
        return false;
    }
    giveBackQuota(size);
    return true;
}

QString FileStore::fileMd5(const QString &path, bool useCache)
{
    QFileInfo fi(path);
    const qint64 mtime = fi.lastModified().toMSecsSinceEpoch();
    // A cached hash is kept only while both size and modification time in milliseconds still
    // match. With useCache false the hash is recomputed and the entry refreshed.
    if (useCache) {
        QMutexLocker lock(&m_lock);
        auto it = m_hashCache.constFind(path);
        if (it != m_hashCache.constEnd() && it->size == fi.size() && it->mtimeMs == mtime)
            return it->md5;
    }
    // Hashing runs without m_lock held, so two callers may hash the same file at once and the
    // later insert wins. An empty result is returned and not cached.
    const QString md5 = GetFileMD5(path);
    if (md5.isEmpty())
        return QString();
    QMutexLocker lock(&m_lock);
    m_hashCache.insert(path, CachedHash{fi.size(), mtime, md5});
    return md5;
}

bool FileStore::list(const QString &remoteDir, int mode, QString &text, QString *error)
{
    QString dir;
    if (!resolve(remoteDir, dir, error))
        return false;
    if (!QFileInfo(dir).isDir()) {
        fail(error, QStringLiteral("目录不存在：%1").arg(remoteDir));
        return false;
    }
    QStringList lines;
    // Modes 1 and 2 walk subfolders and add hashes, mode 1 through the cache and mode 2
    // recomputed. Any other mode lists only direct entries, without hashes.
    const bool tree = mode == 1 || mode == 2;
    const QDir base(dir);
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    tree ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // Entries no request could reach are not listed: links, and names with control
        // characters that would forge lines of the listing.
        if (fi.isSymLink())
            continue;
        QStringList ignored;
        if (!qel::path::SplitRelative(base.relativeFilePath(fi.filePath()), ignored))
            continue;
        // Hides the staging folder and everything in it when the root is listed.
        if (base.relativeFilePath(fi.filePath()).startsWith(kStagingName))
            continue;
        TListEntry e;
        e.isDir = fi.isDir();
        e.name = base.relativeFilePath(fi.filePath()).replace(QLatin1Char('/'), QLatin1Char('\\'));
        e.size = e.isDir ? 0 : fi.size();
        e.time = toDateTime(fi.lastModified());
        if (tree && !e.isDir)
            e.hash = fileMd5(fi.filePath(), mode == 1);
        lines << FormatListLine(e);
    }
    // Lines are sorted without case, since the iterator order is not fixed. They are joined with
    // CRLF, with no trailing break.
    lines.sort(Qt::CaseInsensitive);
    text = lines.join(QStringLiteral("\r\n"));
    return true;
}

bool FileStore::hash(const QString &remote, QString &md5, QString *error)
{
    QString path;
    if (!resolveFile(remote, path, error))
        return false;
    md5 = fileMd5(path, true);
    if (md5.isEmpty()) {
        fail(error, QStringLiteral("读取文件失败：%1").arg(remote));
        return false;
    }
    return true;
}

void FileStore::clearHashCache()
{
    QMutexLocker lock(&m_lock);
    m_hashCache.clear();
}

QString FileStore::stagingDir(quint32 owner) const
{
    // Gives root/.qelstaging/<owner>, with "/" separators on every platform.
    return m_root + QLatin1Char('/') + kStagingName + QLatin1Char('/') + QString::number(owner);
}

bool FileStore::beginStaging(quint32 owner, QString *error)
{
    // Starting again drops any unfinished upload of the same owner, its files included.
    cancelStaging(owner);
    if (!QDir().mkpath(stagingDir(owner))) {
        fail(error, QStringLiteral("无法创建缓存目录"));
        return false;
    }
    QMutexLocker lock(&m_lock);
    m_staging.insert(owner, {});
    return true;
}

bool FileStore::isStaging(quint32 owner) const
{
    QMutexLocker lock(&m_lock);
    return m_staging.contains(owner);
}

bool FileStore::stage(quint32 owner, const QString &remote, const QByteArray &data, bool backup,
                      const FileTimes *times, QString *error)
{
    QString target;
    if (!resolve(remote, target, error))
        return false;
    QMutexLocker lock(&m_lock);
    auto it = m_staging.find(owner);
    if (it == m_staging.end()) {
        fail(error, QStringLiteral("没有进行中的缓存上传"));
        return false;
    }
    // Temp files are named by their position in the list (0, 1, 2), so two stages of the same
    // remote name keep separate files.
    const QString temp = stagingDir(owner) + QLatin1Char('/') + QString::number(it->size());
    // A staged file counts until the end of the upload moves or drops it.
    if (!takeQuota(data.size(), remote, error))
        return false;
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
        // The quota was already reserved, so after a failed write the count is dropped and
        // recounted.
        recountQuota();
        fail(error, QStringLiteral("写入缓存文件失败：%1").arg(remote));
        return false;
    }
    Staged s;
    s.remote = remote;
    s.tempPath = temp;
    s.backup = backup;
    s.hasTimes = times != nullptr;
    if (times)
        s.times = *times;
    it->push_back(s);
    return true;
}

bool FileStore::commitStaging(quint32 owner, QString *error)
{
    std::vector<Staged> staged;
    {
        QMutexLocker lock(&m_lock);
        auto it = m_staging.find(owner);
        if (it == m_staging.end()) {
            fail(error, QStringLiteral("没有进行中的缓存上传"));
            return false;
        }
        // The list leaves the table while the lock is held, so a second commit or a stage for this
        // owner now finds no upload.
        staged = std::move(*it);
        m_staging.erase(it);
    }
    const QString dir = stagingDir(owner);
    // All files or none: every target is checked first; each file replaced keeps its old
    // content aside until every rename has worked, and gets it back when one fails.
    struct Move {
        const Staged *s;
        QString target;
        QString old; // the previous file, moved aside; empty when there was none
    };
    std::vector<Move> moves;
    bool ok = true;
    // This first pass only checks targets and creates their folders. No file is moved yet, so a
    // failure here leaves existing files untouched.
    for (const Staged &st : staged) {
        QString target;
        if (!resolve(st.remote, target, error) || QFileInfo(target).isDir() ||
            !QDir().mkpath(QFileInfo(target).path())) {
            if (error && QFileInfo(target).isDir())
                *error = QStringLiteral("同名目录已存在：%1").arg(st.remote);
            else if (error && error->isEmpty())
                *error = QStringLiteral("无法创建目录：%1").arg(st.remote);
            ok = false;
            break;
        }
        moves.push_back({&st, target, QString()});
    }
    size_t done = 0;
    // Records whether the checks passed. When they failed, error already holds the reason and is
    // not overwritten below.
    const bool checked = ok;
    for (; ok && done < moves.size(); ++done) {
        Move &m = moves[done];
        if (QFileInfo::exists(m.target)) {
            // Names old0, old1 and so on inside the staging folder, numbered by move position so
            // they never collide.
            m.old = dir + QStringLiteral("/old") + QString::number(done);
            if (::rename(QFile::encodeName(m.target).constData(),
                         QFile::encodeName(m.old).constData()) != 0) {
                m.old.clear();
                ok = false;
                break;
            }
        }
        if (::rename(QFile::encodeName(m.s->tempPath).constData(),
                     QFile::encodeName(m.target).constData()) != 0) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        if (checked)
            fail(error, QStringLiteral("写入文件失败：%1").arg(moves[done].s->remote));
        // Put back what was there, in reverse order; new files go again.
        for (size_t k = std::min(done + 1, moves.size()); k-- > 0;) {
            const Move &m = moves[k];
            if (k < done)
                QFile::remove(m.target);
            if (!m.old.isEmpty())
                ::rename(QFile::encodeName(m.old).constData(),
                         QFile::encodeName(m.target).constData());
        }
        // Removing the staging folder deletes the temps that were never moved.
        QDir(dir).removeRecursively();
        return false;
    }
    for (const Move &m : moves) {
        // With backup, the moved-aside file becomes target.bak and replaces any earlier backup.
        // Without backup it stays in the staging folder and is removed with it.
        if (m.s->backup && !m.old.isEmpty()) {
            const QString bak = m.target + QStringLiteral(".bak");
            QFile::remove(bak);
            ::rename(QFile::encodeName(m.old).constData(), QFile::encodeName(bak).constData());
        }
        if (m.s->hasTimes && m.s->times.modified > 0) {
            QFile f(m.target);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(DateTimeToQDateTime(m.s->times.modified),
                              QFileDevice::FileModificationTime);
        }
    }
    QDir(dir).removeRecursively();
    // Reservations covered the staged sizes, not the net change of each replaced file, so the
    // count is redone.
    recountQuota();
    return true;
}

void FileStore::cancelStaging(quint32 owner)
{
    {
        QMutexLocker lock(&m_lock);
        m_staging.remove(owner);
    }
    // The quota is recounted only when a staging folder existed on disk.
    if (QDir(stagingDir(owner)).exists()) {
        QDir(stagingDir(owner)).removeRecursively();
        recountQuota();
    }
}

} // namespace qel::appserver
