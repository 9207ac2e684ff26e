#pragma once
// The owner that module windows are to lookup edits and input grids, for tests: answers
// their OnQelOpenData requests over a client (dictionary requests from the "DataDict"
// memory cache, everything else through the client's OpenSQL) and points lookup edits at
// the memory caches. The module base form takes this job over later.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TADOQuery;
class TkivButtonedEdit;
class TkivTCPClient;

namespace qeltest
{

class TestOwner
{
public:
    // The client is borrowed and must outlive the owner.
    explicit TestOwner(TkivTCPClient *client);

    // The OnQelOpenData contract: Tag 65535 from a grid or lookup edit is served from
    // the "DataDict" cache (the first line of the SQL names the block); any other query
    // runs through the client, its result cache allowed for Tag 65534 and 65535.
    bool OpenData(QObject *Sender, TADOQuery *DataSet);
    // Hooks OpenData to the edit.
    void Own(TkivButtonedEdit *edit);

    // Builds (or rebuilds) the named cache with its own SQL and slice column; only
    // "DataDict" and "CodeDetail" are known. False for another name or a failed query.
    bool LoadSQLCache(const QString &ACacheName);
    // Points the edit at the block AFilter of a memory cache and opens the whole cache
    // into its DataSet; nothing when the cache is missing. Answers whether DataSet is open.
    bool LoadCacheData(TkivButtonedEdit *Ctrl, const QString &ACacheName, const QString &AFilter);
    // The code list of one class, shown by name and searched by name, pinyin and wb.
    bool LoadCodeDetail(TkivButtonedEdit *Ctrl, const QString &ClassID);

    // What the owner did: every SQL it ran with the query's Tag, and the error hints.
    QStringList Sent;
    QList<qint64> Tags;
    QStringList Hints;

private:
    TkivTCPClient *m_client;
};

} // namespace qeltest
