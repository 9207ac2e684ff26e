/*
 * Serves module-window data requests for tests over a borrowed client. OpenData routes by the
 * query's Tag and the sender's type: dictionary requests from a grid or lookup edit get a cache
 * parameter from the "DataDict" memory cache and run no SQL. Every other query is logged in Sent
 * and Tags and run through OpenSQL. The dictionary path and LoadCacheData only look a cache up by
 * name and fail when GetCacheData answers null; LoadSQLCache can build a known cache first.
 */
#include "tests/support/test_owner.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/data/query_cache.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"

namespace qeltest
{

namespace
{

// kSqlCacheTag lets OpenSQL use its result cache. kDictCacheTag does too, and also sends grid and
// edit requests to the dictionary cache.
constexpr qint64 kSqlCacheTag = 65534;
constexpr qint64 kDictCacheTag = 65535;

struct CacheText {
    const char *name;
    const char *filterField;
    const char *sql;
};

// The only caches LoadSQLCache can build, each as its name, the column the cache is sliced by, and
// its SQL.
const CacheText kCaches[] = {
    {"DataDict", "t_DisplayName", "select * from t_sys_DataDict order by t_DisplayName,f_ShowOrder"},
    {"CodeDetail", "classid",
     "select code ,name,classid,pinyin,wb from t_bas_code_detail where state = 0 order by "
     "classid,orderno,code"},
};

} // namespace

TestOwner::TestOwner(TkivTCPClient *client) : m_client(client) {}

void TestOwner::Own(TkivButtonedEdit *edit)
{
    // The lambda captures this, so the owner must outlive any call through the edit's hook.
    edit->OnQelOpenData = [this](QObject *sender, TADOQuery *q) { return OpenData(sender, q); };
}

bool TestOwner::OpenData(QObject *Sender, TADOQuery *DataSet)
{
    if (!DataSet)
        return false;
    // For any other sender both casts are null, so the request takes the SQL path even with the
    // dictionary tag.
    auto *grid = dynamic_cast<TkivInputGrid *>(Sender);
    auto *edit = dynamic_cast<TkivButtonedEdit *>(Sender);
    if (DataSet->Tag() == kDictCacheTag && (grid || edit)) {
        TQelCacheData *cache = m_client->GetCacheData(QStringLiteral("DataDict"));
        if (!cache) {
            Hints << QStringLiteral("找不到字典记录【") + DataSet->SQL() + QStringLiteral("】");
            return false;
        }
        // Only the SQL's first line, trimmed, names the block; e.g. "Sex\nselect ..." looks up
        // block "Sex".
        const QString filter = DataSet->SQL().section(QLatin1Char('\n'), 0, 0).trimmed();
        const TQelCacheParam *param = cache->GetCacheParam(filter);
        (grid ? grid->QelDictCacheParam() : edit->QelDictCacheParam())->Assign(param);
        return true;
    }
    // Logged before running, so failed queries are recorded too.
    Sent << DataSet->SQL();
    Tags << DataSet->Tag();
    const bool sqlCache = DataSet->Tag() == kSqlCacheTag || DataSet->Tag() == kDictCacheTag;
    return m_client->OpenSQL(DataSet->SQL(), DataSet, QStringLiteral("test owner"), sqlCache);
}

bool TestOwner::LoadSQLCache(const QString &ACacheName)
{
    for (const CacheText &c : kCaches) {
        // The match ignores case, but the cache is always built under the table's own spelling of
        // the name.
        if (ACacheName.compare(QLatin1String(c.name), Qt::CaseInsensitive) != 0)
            continue;
        TQelCacheData *cache = m_client->GetCacheData(QLatin1String(c.name), QLatin1String(c.filterField),
                                                      QLatin1String(c.sql), true);
        // A query that returns no rows counts as a failure, just as a null cache does.
        return cache && !cache->DataList().empty();
    }
    return false;
}

bool TestOwner::LoadCacheData(TkivButtonedEdit *Ctrl, const QString &ACacheName, const QString &AFilter)
{
    TQelCacheData *cache = m_client->GetCacheData(ACacheName);
    if (!cache)
        return false;
    Ctrl->QelDataCacheParam()->Assign(cache->GetCacheParam(AFilter));
    Ctrl->QelCacheFilter = AFilter;
    // Fills DataSet with the whole cache; the answer is whether it became active.
    cache->OpenData(Ctrl->DataSet());
    return Ctrl->DataSet()->Active();
}

bool TestOwner::LoadCodeDetail(TkivButtonedEdit *Ctrl, const QString &ClassID)
{
    // The class id goes on the input parameters before the cache is loaded.
    Ctrl->QelInputPara()->setQelTag(ClassID);
    Ctrl->QelShowField = QStringLiteral("name");
    Ctrl->QelShowTitle = false;
    const bool ok = LoadCacheData(Ctrl, QStringLiteral("CodeDetail"), ClassID);
    // Set whether or not loading succeeded.
    Ctrl->QelFilterField = QStringLiteral("Name|pinyin|wb");
    return ok;
}

} // namespace qeltest
