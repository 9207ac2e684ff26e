#pragma once
// The two caches of query results the application-server client keeps:
//
// TQelSQLFileCache - recordsets persisted (ADTG) in the folder "SQLCache" under a base
//   folder, one file per query named after the MD5 of server, user and SQL text, so an
//   answer is never served to another server or user. The folder is private to the
//   user (mode 0700) and a folder that is not (or not ours) is not used. A file is
//   valid while its age in whole hours is at most SQLCacheHours (0: no limit).
//   The client binds its LoadSQLCache/SaveSQLCache seam to LoadCacheFile/SaveCacheFile
//   and sets ServerKey when it connects and UserKey when a user logs in.
//
// TQelCacheDataList - named result sets kept in memory (TQelCacheData), each with its
//   rows as text and slices (TQelCacheParam) of rows sharing one value of a filter
//   column. Caches are owned by the list and live as long as it does.
//
// Main thread only.

#include "core/text/hash_object.h"
#include "platform/vcl/memory_stream.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TADOQuery;
class TQelCacheData;

using TQelClock = std::function<QDateTime()>;
using TQelCacheLog = std::function<void(const QString &line)>;
// The client's query entry point: runs sql into Query; true when it is open.
using TQelCacheOpenSQL =
    std::function<bool(const QString &sql, TADOQuery *Query, const QString &AMemo, bool SQLCache)>;

class TQelSQLFileCache
{
public:
    // baseFolder is the program folder; the cache folder is baseFolder/SQLCache.
    explicit TQelSQLFileCache(const QString &baseFolder = QString());

    QString Folder() const { return m_folder; }
    void setBaseFolder(const QString &baseFolder);
    quint16 SQLCacheHours = 0;
    QString ServerKey; // "host:port" of the application server
    QString UserKey;   // the logged-in user's id or code
    TQelClock Now;     // empty: the machine clock
    TQelCacheLog OnLog;

    // Full path of the file of this query (for the current server and user).
    QString CacheFileName(const QString &sql) const;
    // True and the path when the file exists in a private folder and is young enough
    // (or its times cannot be read).
    bool ValidCacheFile(const QString &sql, QString &fileName) const;
    // Opens Query from a valid file. A file that cannot be read is deleted; false.
    bool LoadCacheFile(const QString &sql, TADOQuery *Query, QString &fileName);
    // Stores an open query's recordset; errors are logged and swallowed.
    void SaveCacheFile(const QString &sql, TADOQuery *Query);
    // Both go through the private-folder check; a link standing in place of the folder
    // is unlinked and never followed.
    void DeleteSQLCacheFile(const QString &sql);
    // Removes the folder with everything in it; nothing when it does not exist.
    void ClearSQLCacheFile();

    // Age stamp of a file: its creation time, else its last write; invalid when
    // neither can be read.
    static QDateTime FileTime(const QString &fileName);

private:
    QString m_folder;

    QDateTime now() const;
    void log(const QString &line) const;
    // The folder exists, is a real folder owned by this user and is closed to others
    // (made so when create is set).
    bool privateFolder(bool create) const;
};

// One slice of a cache: the rows StartNo..EndNo (1-based indexes into DataList) that
// share FilterValue. Controls keep their own copies through Assign.
class TQelCacheParam
{
public:
    explicit TQelCacheParam(TQelCacheData *ACacheData = nullptr);

    bool UseCacheData = false;
    TQelCacheData *CacheData = nullptr;
    QString FilterField;
    QString FilterValue;
    int StartNo = 0;
    int EndNo = 0;
    QString RefreshTS;

    void Assign(const TQelCacheParam *From);
    QJsonObject ToJson() const;
};

class TQelCacheData
{
public:
    TQelCacheData(const QString &ACacheName, const QString &AFilterField, const QString &ASql,
                  TQelClock clock = TQelClock());
    ~TQelCacheData();
    TQelCacheData(const TQelCacheData &) = delete;
    TQelCacheData &operator=(const TQelCacheData &) = delete;

    QString CacheName() const { return FCacheName; }
    QString FilterField() const { return FFilterField; }
    void setFilterField(const QString &field) { FFilterField = field; }
    QString sql() const { return Fsql; }
    QString RefreshTS() const { return FRefreshTS; }
    void setRefreshTS(const QString &ts) { FRefreshTS = ts; }
    // One item per run of equal filter values, in row order (values may repeat).
    int CacheParamCount() const { return static_cast<int>(FCacheParamList.size()); }
    const TQelCacheParam *CacheParam(int index) const;
    // Item 0: column names; items 1..N: the rows' values as text, in column order
    // (each in AValues).
    const std::vector<std::unique_ptr<THashObject>> &DataList() const { return FCacheData; }
    // The whole result as an ADTG stream.
    const TMemoryStream &Data() const { return FData; }

    // Refills the cache from an open query (an unopened one leaves it empty). Answers
    // false with the reason when the recordset could not be stored.
    bool BuildDataList(TADOQuery *DataSet, QString *error = nullptr);
    // The slice of the first run whose value equals AFilterValue (letter case
    // ignored); nullptr when there is none.
    const TQelCacheParam *GetCacheParam(const QString &AFilterValue) const;
    // Opens the stored result into Query; false when there is none or it is unreadable.
    bool OpenData(TADOQuery *Query, QString *error = nullptr) const;

    // {"FCacheName", "FFilterField", "Fsql", "FCacheParamList": [...],
    //  "FCacheData": [[names], [row values]...], "FData": base64, "FRefreshTS"}.
    QJsonObject ToJson() const;

private:
    QString FCacheName;
    QString FFilterField;
    QString Fsql;
    std::vector<std::pair<QString, std::unique_ptr<TQelCacheParam>>> FCacheParamList;
    std::vector<std::unique_ptr<THashObject>> FCacheData;
    TMemoryStream FData;
    QString FRefreshTS;
    TQelClock FClock;

    QString stamp() const;
};

class TQelCacheDataList
{
public:
    TQelCacheDataList() = default;

    TQelClock Clock; // empty: the machine clock

    // The newest cache of that name (letter case ignored), or nullptr.
    TQelCacheData *GetCacheData(const QString &AName) const;
    // Creates the cache when missing; a new cache, or any with Force, is filled by
    // running ASql through openSQL (memo "【缓存数据】", result cache off). A failed
    // query leaves a new cache empty and a forced one as it was.
    TQelCacheData *GetCacheData(const QString &AName, const QString &AFilterField,
                                const QString &ASql, bool Force, const TQelCacheOpenSQL &openSQL);
    QString GetCacheSQL(const QString &AName) const;
    int Count() const { return static_cast<int>(FCacheDataList.size()); }

private:
    std::vector<std::unique_ptr<TQelCacheData>> FCacheDataList;
};

// "yyyy-mm-dd hh:nn:ss"
QString QelCacheStamp(const QDateTime &time);
