#include "core/data/query_cache.h"
#include "platform/ado/ado_query.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

// An open query of (code text, amount numeric(10,2), name text) rows.
void openRows(TADOQuery &query, const std::vector<QVariantList> &rows)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("code", adVarChar, 20), MakeFieldDef("amount", adNumeric, 0, true, 10, 2),
        MakeFieldDef("name", adVarWChar, 20)});
    for (const QVariantList &r : rows)
        rs->AppendRecord(r);
    query.setRecordset(rs);
    ASSERT_TRUE(query.Active());
}

int mode(const QString &path)
{
    struct stat st {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

struct FileCacheFixture : ::testing::Test {
    QString base = qeltest::tempDir();
    TQelSQLFileCache cache{base};
    QStringList log;
    TADOQuery query;

    void SetUp() override
    {
        cache.ServerKey = "10.0.0.5:6608";
        cache.UserKey = "1001";
        cache.OnLog = [this](const QString &line) { log << line; };
        openRows(query, {{"A", "1.5", QStringLiteral("张三")}});
    }
};

} // namespace

TEST_F(FileCacheFixture, NamesDependOnSqlServerAndUser)
{
    const QString sql = "select * from t";
    const QString name = cache.CacheFileName(sql);
    EXPECT_EQ(QFileInfo(name).dir().path(), QDir(base).filePath("SQLCache"));
    EXPECT_TRUE(QFileInfo(name).fileName().contains(QRegularExpression("^[0-9A-F]{32}\\.scd$")));
    EXPECT_NE(cache.CacheFileName("SELECT * from t"), name);
    EXPECT_NE(cache.CacheFileName("select *  from t"), name);

    cache.SaveCacheFile(sql, &query);
    ASSERT_EQ(log.value(0), "Save CacheFile Success:" + name);
    QString file;
    EXPECT_TRUE(cache.ValidCacheFile(sql, file));
    cache.UserKey = "1002";
    EXPECT_FALSE(cache.ValidCacheFile(sql, file)); // another user's answer is not served
    cache.UserKey = "1001";
    cache.ServerKey = "10.0.0.6:6608";
    EXPECT_FALSE(cache.ValidCacheFile(sql, file));
}

TEST_F(FileCacheFixture, SavedAnswerLoadsIntoQueryAndStaysPrivate)
{
    const QString sql = "select 1";
    cache.SaveCacheFile(sql, &query);
    EXPECT_EQ(mode(cache.Folder()), 0700);
    EXPECT_EQ(mode(cache.CacheFileName(sql)), 0600);

    TADOQuery back;
    QString file;
    ASSERT_TRUE(cache.LoadCacheFile(sql, &back, file));
    EXPECT_EQ(file, cache.CacheFileName(sql));
    EXPECT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName("name")->AsString(), QStringLiteral("张三"));

    // A damaged file is dropped, and the query goes to the server.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a recordset");
    f.close();
    TADOQuery again;
    EXPECT_FALSE(cache.LoadCacheFile(sql, &again, file));
    EXPECT_FALSE(QFile::exists(file));

    TADOQuery closed;
    cache.SaveCacheFile("select 2", &closed);
    EXPECT_FALSE(QFile::exists(cache.CacheFileName("select 2")));
}

TEST_F(FileCacheFixture, AgeRuleUsesWholeHours)
{
    const QString sql = "select 1";
    cache.SaveCacheFile(sql, &query);
    const QDateTime made = TQelSQLFileCache::FileTime(cache.CacheFileName(sql));
    ASSERT_TRUE(made.isValid());
    struct Case {
        int hoursLimit;
        qint64 ageSeconds;
        bool valid;
    } cases[] = {
        {2, 0, true},         {2, 2 * 3600 + 59 * 60, true},
        {2, 3 * 3600, false}, {0, 1000 * 3600, true},
        {1, -3600, true},
    };
    for (const Case &c : cases) {
        cache.SQLCacheHours = static_cast<quint16>(c.hoursLimit);
        cache.Now = [&] { return made.addSecs(c.ageSeconds); };
        QString file;
        EXPECT_EQ(cache.ValidCacheFile(sql, file), c.valid)
            << c.hoursLimit << " h limit, age " << c.ageSeconds << " s";
    }
}

TEST_F(FileCacheFixture, FolderMustBeOurOwnAndClosed)
{
    const QString folder = cache.Folder();
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    cache.SaveCacheFile("select 1", &query);
    EXPECT_EQ(mode(folder), 0700);

    // A folder replaced by a link to somewhere else is not used.
    const QString elsewhere = qeltest::tempDir();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    log.clear();
    cache.SaveCacheFile("select 1", &query);
    EXPECT_TRUE(log.value(0).startsWith("Save CacheFile Fail:"));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    QFile::remove(folder);

    cache.ClearSQLCacheFile(); // no folder: nothing happens
    cache.SaveCacheFile("select 1", &query);
    cache.SaveCacheFile("select 2", &query);
    cache.DeleteSQLCacheFile("select 1");
    EXPECT_FALSE(QFile::exists(cache.CacheFileName("select 1")));
    EXPECT_TRUE(QFile::exists(cache.CacheFileName("select 2")));
    cache.ClearSQLCacheFile();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Clear and delete never reach through a link standing in place of the folder, and a
// new folder is closed from the start, whatever the umask.
TEST_F(FileCacheFixture, ClearAndDeleteFollowNoLink)
{
    const QString folder = cache.Folder();
    const QString precious = QDir(qeltest::tempDir()).filePath("precious");
    ASSERT_TRUE(QDir().mkpath(precious));
    ::chmod(QFile::encodeName(precious).constData(), 0700);
    // A file of the very name the cache would delete, and another.
    const QString victim =
        QDir(precious).filePath(QFileInfo(cache.CacheFileName("select 1")).fileName());
    for (const QString &f : {victim, QDir(precious).filePath("important.txt")}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    ASSERT_TRUE(QFile::link(precious, folder));

    cache.DeleteSQLCacheFile("select 1");
    EXPECT_TRUE(QFile::exists(victim));
    cache.ClearSQLCacheFile();
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QFile::exists(QDir(precious).filePath("important.txt")));
    EXPECT_FALSE(QFileInfo(folder).isSymLink()) << "the link itself goes";
    EXPECT_FALSE(QFileInfo::exists(folder));

    const mode_t old = ::umask(0);
    cache.SaveCacheFile("select 1", &query);
    ::umask(old);
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(cache.CacheFileName("select 1")), 0600);
}

TEST(MemoryCache, SlicesFollowRunsOfTheFilterColumn)
{
    TADOQuery query;
    openRows(query, {{"", "1", "a"},
                     {QVariant(), "2", "b"},
                     {"K1", ".5", "c"},
                     {"K1", "3", "d"},
                     {"K2", "4", "e"},
                     {"", "5", "f"},
                     {"k1", "6", "g"}});
    TQelCacheData cache("DataDict", "code", "select ...");
    ASSERT_TRUE(cache.BuildDataList(&query));
    ASSERT_EQ(cache.DataList().size(), 8u);
    EXPECT_EQ(cache.DataList()[0]->AValues.Text(), "code\r\namount\r\nname\r\n");
    EXPECT_EQ(cache.DataList()[3]->AValues.Strings(1), "0.50");

    struct Slice {
        const char *value;
        int start, end;
    } expected[] = {{"K1", 3, 4}, {"K2", 5, 5}, {"", 6, 6}, {"k1", 7, 7}};
    ASSERT_EQ(cache.CacheParamCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const TQelCacheParam *p = cache.CacheParam(i);
        EXPECT_EQ(p->FilterValue, expected[i].value);
        EXPECT_EQ(p->StartNo, expected[i].start);
        EXPECT_EQ(p->EndNo, expected[i].end);
        EXPECT_EQ(p->FilterField, "code");
        EXPECT_EQ(p->CacheData, &cache);
        EXPECT_TRUE(p->UseCacheData);
    }
    EXPECT_EQ(cache.GetCacheParam("k1"), cache.CacheParam(0));
    EXPECT_EQ(cache.GetCacheParam("none"), nullptr);
    EXPECT_EQ(query.RecNo(), 1); // the query's cursor did not move

    TADOQuery copy;
    ASSERT_TRUE(cache.OpenData(&copy));
    EXPECT_EQ(copy.RecordCount(), 7);

    const QJsonObject json = cache.ToJson();
    EXPECT_EQ(json["FCacheName"].toString(), "DataDict");
    EXPECT_EQ(json["FCacheData"].toArray()[7].toArray()[2].toString(), "g");
    EXPECT_EQ(json["FCacheParamList"].toArray()[1].toObject()["FilterValue"].toString(), "K2");

    TQelCacheData noColumn("x", "missing", "");
    ASSERT_TRUE(noColumn.BuildDataList(&query));
    EXPECT_EQ(noColumn.CacheParamCount(), 0);
    TADOQuery closed;
    ASSERT_TRUE(noColumn.BuildDataList(&closed));
    EXPECT_TRUE(noColumn.DataList().empty());

    TQelCacheParam mine;
    EXPECT_FALSE(mine.UseCacheData);
    mine.Assign(nullptr);
    EXPECT_FALSE(mine.UseCacheData);
    mine.Assign(cache.GetCacheParam("K2"));
    EXPECT_EQ(mine.StartNo, 5);
    EXPECT_EQ(mine.RefreshTS, cache.RefreshTS());
}

TEST(MemoryCache, NamedCachesFillOnceAndRefreshOnForce)
{
    TQelCacheDataList list;
    QDateTime clock(QDate(2026, 1, 2), QTime(8, 0, 0));
    list.Clock = [&] { return clock; };
    int runs = 0;
    bool fail = false;
    TQelCacheOpenSQL open = [&](const QString &sql, TADOQuery *q, const QString &memo,
                                bool useCache) {
        ++runs;
        EXPECT_EQ(memo, QStringLiteral("【缓存数据】"));
        EXPECT_FALSE(useCache);
        if (fail || sql != "select dict")
            return false;
        openRows(*q, {{"D1", "1", "x"}, {"D2", "2", "y"}});
        return true;
    };

    EXPECT_EQ(list.GetCacheData("DataDict"), nullptr);
    TQelCacheData *c = list.GetCacheData("DataDict", "code", "select dict", false, open);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(c->RefreshTS(), "2026-01-02 08:00:00");
    EXPECT_EQ(c->CacheParamCount(), 2);
    EXPECT_EQ(list.GetCacheData("datadict", "code", "select dict", false, open), c);
    EXPECT_EQ(runs, 1); // an existing cache runs no SQL
    EXPECT_EQ(list.GetCacheData("DATADICT"), c);
    EXPECT_EQ(list.GetCacheSQL("DataDict"), "select dict");
    EXPECT_EQ(list.GetCacheSQL("none"), "");

    clock = clock.addSecs(60);
    fail = true;
    EXPECT_EQ(list.GetCacheData("DataDict", "code", "select dict", true, open), c);
    EXPECT_EQ(c->CacheParamCount(), 2); // a failed refresh keeps the old rows
    EXPECT_EQ(c->RefreshTS(), "2026-01-02 08:00:00");
    fail = false;
    list.GetCacheData("DataDict", "code", "select dict", true, open);
    EXPECT_EQ(c->RefreshTS(), "2026-01-02 08:01:00");
    EXPECT_EQ(runs, 3);

    TQelCacheData *broken = list.GetCacheData("Other", "code", "select nothing", false, open);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->DataList().empty());
    EXPECT_EQ(list.Count(), 2);
}
