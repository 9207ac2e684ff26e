/*
 * Implements the on-disk query cache and the in-memory named result caches. The file cache derives
 * one file name per server, user and SQL text, checks the folder's ownership and mode before each
 * read, write and delete, and writes through QSaveFile so a half-written file never replaces a
 * complete one. A memory cache holds its result twice: as an ADTG stream that OpenData reloads
 * into a query, and as text rows cut into slices by runs of equal filter values. Slices point back
 * at their cache and take its refresh stamp.
 */
#include "core/data/query_cache.h"

#include "core/text/md5_digest.h"

#include "core/data/recordset_row_field.h"
#include "platform/vcl/ansi_codec.h"
#include "core/text/field_text.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString QelCacheStamp(const QDateTime &time)
{
    // Second precision: two stamps made within the same second are equal.
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// ---------------------------------------------------------------------------------------
// File cache

TQelSQLFileCache::TQelSQLFileCache(const QString &baseFolder)
{
    setBaseFolder(baseFolder);
}

void TQelSQLFileCache::setBaseFolder(const QString &baseFolder)
{
    // An empty base leaves m_folder empty, which privateFolder and ClearSQLCacheFile treat as no
    // cache at all; a base "/opt/app" gives "/opt/app/SQLCache".
    m_folder = baseFolder.isEmpty() ? QString() : QDir(baseFolder).filePath("SQLCache");
}

QDateTime TQelSQLFileCache::now() const
{
    return Now ? Now() : QDateTime::currentDateTime();
}

void TQelSQLFileCache::log(const QString &line) const
{
    if (OnLog)
        OnLog(line);
}

QString TQelSQLFileCache::CacheFileName(const QString &sql) const
{
    // Unit separators keep ("a", "bc") and ("ab", "c") apart.
    const QString key = ServerKey + QChar(0x1F) + UserKey + QChar(0x1F) + sql;
    // Changing ServerKey or UserKey changes every name, so files written for another server or
    // user are simply never found.
    return QDir(m_folder).filePath(GetStringMD5(key) + ".scd");
}

QDateTime TQelSQLFileCache::FileTime(const QString &fileName)
{
    const QFileInfo fi(fileName);
    const QDateTime born = fi.birthTime();
    // On file systems that record no creation time birthTime is invalid, and the last write time
    // is used instead.
    return born.isValid() ? born : fi.lastModified();
}

bool TQelSQLFileCache::privateFolder(bool create) const
{
    if (m_folder.isEmpty())
        return false;
    // lstat examines the path itself rather than a link's target, so a symbolic link fails the
    // S_ISDIR test below.
    const QByteArray path = QFile::encodeName(m_folder);
    struct stat st {
    };
    // A missing folder is made only when create is set: the parent path first, then mkdir with
    // mode 0700; EEXIST tolerates a folder made meanwhile, and the second lstat reads whatever
    // actually stands there.
    if (::lstat(path.constData(), &st) != 0) {
        // Made closed from the start: no moment in which others may enter it.
        if (!create || !QDir().mkpath(QFileInfo(m_folder).absolutePath()) ||
            (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) ||
            ::lstat(path.constData(), &st) != 0)
            return false;
    }
    // Anything but a directory owned by the effective user, such as a link or another user's
    // folder, is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Group or other bits, as in mode 0755, are removed; when chmod fails the folder is refused
    // rather than used open.
    if ((st.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

bool TQelSQLFileCache::ValidCacheFile(const QString &sql, QString &fileName) const
{
    fileName = CacheFileName(sql);
    // Checked without create, so a lookup never makes the folder.
    if (!privateFolder(false) || !QFileInfo(fileName).isFile())
        return false;
    const QDateTime made = FileTime(fileName);
    // Zero hours means no limit, and a file whose time cannot be read counts as valid.
    if (SQLCacheHours == 0 || !made.isValid())
        return true;
    // Integer division truncates to whole hours: with a limit of 2, a file 2 h 59 min old gives 2
    // and is valid, one 3 h old gives 3 and is not.
    const qint64 hours = made.secsTo(now()) / 3600;
    return hours <= SQLCacheHours;
}

bool TQelSQLFileCache::LoadCacheFile(const QString &sql, TADOQuery *Query, QString &fileName)
{
    if (!Query || !ValidCacheFile(sql, fileName))
        return false;
    TMemoryStream stream;
    QString error;
    TRecordsetPtr rs;
    if (stream.LoadFromFile(fileName))
        LoadRecordsetFromStream(stream, error, rs);
    else
        error = QStringLiteral("cannot read");
    // A failed read and an undecodable stream both end here; removing the file means the next run
    // of the query can store a fresh one.
    if (!rs) {
        log(QStringLiteral("Load CacheFile Fail:") + fileName + QStringLiteral("(") + error +
            QStringLiteral(")"));
        QFile::remove(fileName);
        return false;
    }
    // The answer is the query's own state after it takes the recordset.
    Query->setRecordset(rs);
    return Query->Active();
}

void TQelSQLFileCache::SaveCacheFile(const QString &sql, TADOQuery *Query)
{
    if (!Query || !Query->Active())
        return;
    const QString fileName = CacheFileName(sql);
    TMemoryStream stream;
    QString error;
    // The folder is made or tightened before any file is written, and the stream is built fully in
    // memory, so a failed serialisation leaves an earlier file untouched.
    bool ok = privateFolder(true) && SaveRecordsetToStream(Query->Recordset(), stream, error);
    if (ok) {
        QSaveFile file(fileName);
        // A short write skips commit, and QSaveFile then discards its temporary file, leaving the
        // previous cache file in place.
        ok = file.open(QIODevice::WriteOnly) && file.write(stream.Bytes()) == stream.Size() &&
             file.commit();
        // Owner-only read and write on the file itself, on top of the private folder.
        ok = ok && QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
    }
    log((ok ? QStringLiteral("Save CacheFile Success:") : QStringLiteral("Save CacheFile Fail:")) +
        fileName);
}

void TQelSQLFileCache::DeleteSQLCacheFile(const QString &sql)
{
    // remove() unlinks a link itself, never its target.
    if (privateFolder(false))
        QFile::remove(CacheFileName(sql));
}

void TQelSQLFileCache::ClearSQLCacheFile()
{
    if (m_folder.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(m_folder);
    struct stat st {
    };
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        // A link put in place of the folder goes; what it points to stays.
        if (::unlink(path.constData()) != 0)
            log(QStringLiteral("Clear SQLCache Fail:") + m_folder);
        return;
    }
    // removeRecursively removes links inside the folder without following them.
    if (!privateFolder(false) || !QDir(m_folder).removeRecursively())
        log(QStringLiteral("Clear SQLCache Fail:") + m_folder);
}

// ---------------------------------------------------------------------------------------
// Memory caches

namespace {
// The stamp of the current second, made once a second: every edit and grid keeps slices
// stamped at their creation, and each local time asks the system for the time zone.
QString currentSecondStamp()
{
    // Kept per thread, so each thread has its own cached second and string without locking.
    thread_local qint64 second = -1;
    thread_local QString stamp;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        stamp = QelCacheStamp(QDateTime::fromSecsSinceEpoch(now));
        second = now;
    }
    return stamp;
}
} // namespace

// A slice made for a cache takes that cache's refresh stamp; one made without a cache takes the
// current second.
TQelCacheParam::TQelCacheParam(TQelCacheData *ACacheData)
    : UseCacheData(ACacheData != nullptr), CacheData(ACacheData),
      RefreshTS(ACacheData ? ACacheData->RefreshTS() : currentSecondStamp())
{
}

// The copy shares the CacheData pointer, not the cache, so it points at the same cache object.
void TQelCacheParam::Assign(const TQelCacheParam *From)
{
    if (!From)
        return;
    UseCacheData = From->UseCacheData;
    CacheData = From->CacheData;
    FilterField = From->FilterField;
    FilterValue = From->FilterValue;
    StartNo = From->StartNo;
    EndNo = From->EndNo;
    RefreshTS = From->RefreshTS;
}

QJsonObject TQelCacheParam::ToJson() const
{
    return QJsonObject{
        {"UseCacheData", UseCacheData},
        {"CacheData", CacheData ? QJsonValue(CacheData->CacheName()) : QJsonValue()},
        {"FilterField", FilterField},
        {"FilterValue", FilterValue},
        {"StartNo", StartNo},
        {"EndNo", EndNo},
        {"RefreshTS", RefreshTS},
    };
}

TQelCacheData::TQelCacheData(const QString &ACacheName, const QString &AFilterField,
                             const QString &ASql, TQelClock clock)
    : FCacheName(ACacheName), FFilterField(AFilterField), Fsql(ASql), FClock(std::move(clock))
{
    FRefreshTS = stamp();
}

TQelCacheData::~TQelCacheData() = default;

QString TQelCacheData::stamp() const
{
    return QelCacheStamp(FClock ? FClock() : QDateTime::currentDateTime());
}

const TQelCacheParam *TQelCacheData::CacheParam(int index) const
{
    if (index < 0 || index >= CacheParamCount())
        return nullptr;
    return FCacheParamList[static_cast<size_t>(index)].second.get();
}

bool TQelCacheData::BuildDataList(TADOQuery *DataSet, QString *error)
{
    // Everything is cleared and restamped first, so a query that is not open leaves an empty cache
    // and still answers true.
    FCacheParamList.clear();
    FCacheData.clear();
    FData.Clear();
    FRefreshTS = stamp();
    if (!DataSet || !DataSet->Active() || !DataSet->Recordset())
        return true;
    const TRecordset &rs = *DataSet->Recordset();
    QString saveError;
    // On failure the lists are already cleared, so the cache stays empty with the reason handed
    // back.
    if (!SaveRecordsetToStream(DataSet->Recordset(), FData, saveError)) {
        FData.Clear();
        if (error)
            *error = saveError;
        return false;
    }

    auto header = std::make_unique<THashObject>();
    for (int col = 0; col < rs.FieldCount(); ++col)
        header->AValues.Add(rs.FieldDef(col).Name);
    FCacheData.push_back(std::move(header));

    // If filterCol equals no column index, value stays empty for every row.
    const int filterCol = rs.FieldIndex(FFilterField);
    const int rows = rs.RecordCount();
    QString previous;
    TQelCacheParam *open = nullptr;
    // n is 1-based so it indexes DataList directly past the header item; PhysicalRow maps the
    // visible position n-1 to the stored row.
    for (int n = 1; n <= rows; ++n) {
        const int row = rs.PhysicalRow(n - 1);
        auto item = std::make_unique<THashObject>();
        QString value;
        for (int col = 0; col < rs.FieldCount(); ++col) {
            const QString text = ADOFieldValueToText(TRecordsetRowField(rs, row, col));
            item->AValues.Add(text);
            if (col == filterCol)
                value = text;
        }
        FCacheData.push_back(std::move(item));
        // Slices are cut at each change of value, not per distinct value: filter values A, A, B, A
        // give slices A 1..2, B 3..3 and A 4..4.
        if (value != previous) {
            if (open)
                open->EndNo = n - 1;
            auto slice = std::make_unique<TQelCacheParam>(this);
            slice->FilterField = FFilterField;
            slice->FilterValue = value;
            slice->StartNo = n;
            open = slice.get();
            FCacheParamList.emplace_back(value, std::move(slice));
            previous = value;
        }
    }
    // The last run ends at the final row; with no rows there is no slice at all.
    if (open)
        open->EndNo = rows;
    return true;
}

const TQelCacheParam *TQelCacheData::GetCacheParam(const QString &AFilterValue) const
{
    // Linear search in row order, so a value that recurs in several runs answers with its first
    // run.
    for (const auto &[value, param] : FCacheParamList)
        if (QString::compare(value, AFilterValue, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

bool TQelCacheData::OpenData(TADOQuery *Query, QString *error) const
{
    if (!Query)
        return false;
    // Reads through a separate stream built from FData's bytes, so reading never moves FData
    // itself and the cache can be opened repeatedly.
    TMemoryStream copy(FData.Bytes());
    QString loadError;
    TRecordsetPtr rs;
    LoadRecordsetFromStream(copy, loadError, rs);
    if (!rs) {
        if (error)
            *error = loadError;
        return false;
    }
    Query->setRecordset(rs);
    return Query->Active();
}

QJsonObject TQelCacheData::ToJson() const
{
    QJsonArray params;
    for (const auto &entry : FCacheParamList)
        params.append(entry.second->ToJson());
    QJsonArray rows;
    for (const auto &item : FCacheData)
        rows.append(QJsonArray::fromStringList(item->AValues.toQStringList()));
    return QJsonObject{
        {"FCacheName", FCacheName},
        {"FFilterField", FFilterField},
        {"Fsql", Fsql},
        {"FCacheParamList", params},
        {"FCacheData", rows},
        {"FData", QString::fromLatin1(FData.Bytes().toBase64())},
        {"FRefreshTS", FRefreshTS},
    };
}

TQelCacheData *TQelCacheDataList::GetCacheData(const QString &AName) const
{
    // Searched from the newest end, so among names equal but for letter case the latest added
    // wins.
    for (auto it = FCacheDataList.rbegin(); it != FCacheDataList.rend(); ++it)
        if (QString::compare((*it)->CacheName(), AName, Qt::CaseInsensitive) == 0)
            return it->get();
    return nullptr;
}

TQelCacheData *TQelCacheDataList::GetCacheData(const QString &AName, const QString &AFilterField,
                                               const QString &ASql, bool Force,
                                               const TQelCacheOpenSQL &openSQL)
{
    TQelCacheData *cache = GetCacheData(AName);
    if (cache && !Force)
        return cache;
    // A forced refresh refills the existing object in place, so pointers held by slices and
    // controls stay valid.
    if (!cache) {
        FCacheDataList.push_back(std::make_unique<TQelCacheData>(AName, AFilterField, ASql, Clock));
        cache = FCacheDataList.back().get();
    }
    TADOQuery query;
    // Only an open query rebuilds the cache; otherwise a forced cache keeps its old rows and
    // stamp, and a new one stays empty with its creation stamp.
    if (openSQL && openSQL(cache->sql(), &query, QStringLiteral("【缓存数据】"), false) &&
        query.Active())
        cache->BuildDataList(&query);
    return cache;
}

QString TQelCacheDataList::GetCacheSQL(const QString &AName) const
{
    const TQelCacheData *cache = GetCacheData(AName);
    // An unknown name gives an empty string, the same as a cache whose SQL is empty.
    return cache ? cache->sql() : QString();
}
