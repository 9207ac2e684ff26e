// The client against the in-process stand-in server: forms open, execute and commit
// through it, in both wait modes.
#include "scripted_server.h"
#include "tests/support/test_support.h"

#include "core/transport/tcp_client.h"
#include "platform/ado/ado_connection.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/string_list.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

using qel::appserver::QelAppServer;
using qel::appserver::QelAppServerOptions;

namespace {

QelAppServerOptions quietOptions(quint16 port = 0, const QString &db = {})
{
    QelAppServerOptions o;
    o.port = port;
    o.dbPath = db;
    o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
    return o;
}

class TcpClientServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A database file of its own, so that a restarted server finds the same rows.
        server = std::make_unique<QelAppServer>(
            quietOptions(0, qeltest::tempDir() + QStringLiteral("/his.db")));
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        ASSERT_TRUE(server->execSql(
            QStringLiteral("create table t_patient (f_id integer primary key, "
                           "f_name varchar(20), f_fee money)")));
        client = std::make_unique<TkivTCPClient>();
        client->OnLogging = [this](TkivTCPClient *, const QString &s) { logs << s; };
        client->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
        ASSERT_TRUE(client->SyncConnected(5000));
    }

    int countRows(const QString &where)
    {
        TADOQuery q;
        EXPECT_TRUE(client->OpenSQL(
            QStringLiteral("select count(*) as n from t_patient where ") + where, &q, QString(),
            false))
            << client->LastError().toStdString();
        // An inactive query yields -1, so a failed count can't pass for zero matching rows.
        return q.Active() ? q.FieldByName(QStringLiteral("n"))->AsInteger() : -1;
    }

    std::unique_ptr<QelAppServer> server;
    std::unique_ptr<TkivTCPClient> client;
    QStringList logs;
};

}  // namespace

TEST_F(TcpClientServer, OpenExecuteAndCommitInBothWaitModes)
{
    for (bool loopMode : {false, true}) {
        SCOPED_TRACE(loopMode ? "event loop" : "semaphore");
        // The same steps run first with QelNewSync off and then on, covering both wait modes named
        // in the trace.
        client->QelNewSync = loopMode;
        // Emptying the table first lets the second pass reuse ids 1 and 2 without key clashes.
        ASSERT_TRUE(client->ExecSQL(QStringLiteral("delete from t_patient"), QString()));
        ASSERT_TRUE(client->ExecSQL(
            QStringLiteral("insert into t_patient values (1, '张三', 12.5)"), QStringLiteral("登记")))
            << client->LastError().toStdString();
        TStringList sqls;
        sqls.Add(QStringLiteral("insert into t_patient values (2, '李四', 3)"));
        sqls.Add(QStringLiteral("update t_patient set f_fee = f_fee + 1 where f_id = 1"));
        ASSERT_TRUE(client->TransSQL(sqls, QStringLiteral("入院")))
            << client->LastError().toStdString() << logs.join("\n").toStdString();

        TADOQuery q;
        ASSERT_TRUE(client->OpenSQL(QStringLiteral("select * from t_patient order by f_id"), &q,
                                    QStringLiteral("病人列表"), false))
            << client->LastError().toStdString();
        ASSERT_TRUE(q.Active());
        EXPECT_EQ(q.SQL(), QStringLiteral("select * from t_patient order by f_id"));
        ASSERT_EQ(q.RecordCount(), 2);
        EXPECT_EQ(q.FieldByName(QStringLiteral("f_name"))->AsString(), QStringLiteral("张三"));
        // 12.5 from the insert plus 1 from the update inside the transaction gives 13.5, showing
        // that both statements of TransSQL were applied.
        EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("f_fee"))->AsFloat(), 13.5);
        // After a successful OpenSQL, LastError holds the record count of the result rather than
        // an error.
        EXPECT_EQ(client->LastError(), QStringLiteral("RecordCount：2"));
        // No row has f_id 0, so ReturnSQL reports 0 for the empty result.
        EXPECT_EQ(client->ReturnSQL(QStringLiteral("select * from t_patient where f_id = 0"), &q,
                                    QString(), false),
                  0);
        // Busy is back to false once each synchronous call has returned.
        EXPECT_FALSE(client->Busy());
    }
}

TEST_F(TcpClientServer, FailingStatementRollsTheTransactionBack)
{
    TStringList sqls;
    sqls.Add(QStringLiteral("insert into t_patient values (7, '王五', 1)"));
    sqls.Add(QStringLiteral("insert into t_missing values (1)"));
    int errors = 0;
    client->OnTCPError = [&](TkivTCPClient *, const QString &, const QString &detail, int id) {
        ++errors;
        // The handler checks that the server's failure reaches OnTCPError exactly once, with id 0
        // and the missing table named in the detail.
        EXPECT_EQ(id, 0);
        EXPECT_TRUE(detail.contains(QStringLiteral("t_missing"))) << detail.toStdString();
    };
    EXPECT_FALSE(client->TransSQL(sqls, QStringLiteral("入院")));
    EXPECT_FALSE(client->LastError().isEmpty());
    EXPECT_EQ(errors, 1);
    // Row 7 is absent, so the first insert was undone along with the failed one.
    EXPECT_EQ(countRows(QStringLiteral("f_id = 7")), 0);
    // A batch runs as one transaction too.
    client->OnTCPError = nullptr;
    EXPECT_FALSE(client->BatchSQL(sqls, QStringLiteral("批量")));
    EXPECT_EQ(countRows(QStringLiteral("f_id = 7")), 0);
    // Removing the failing statement leaves only the insert of row 7, which then commits.
    sqls.Delete(1);
    EXPECT_TRUE(client->BatchSQL(sqls, QStringLiteral("批量"))) << client->LastError().toStdString();
    EXPECT_EQ(countRows(QStringLiteral("f_id = 7")), 1);
    // A query the server refuses comes back as its text, not as a broken recordset.
    TADOQuery q;
    EXPECT_FALSE(client->OpenSQL(QStringLiteral("select * from t_nowhere"), &q, QString(), false));
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(client->LastError().startsWith(QStringLiteral("【本地】")));
}

TEST_F(TcpClientServer, TimeOutTextAndBusyRefusal)
{
    Latch release;
    server->procedures().addProcedure(
        QStringLiteral("p_test_hold"),
        [&](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &) {
            // The procedure holds the request for up to 10 s on the latch, far past the 1 s SQL
            // time-out set below.
            release.Wait(10000);
            return qel::appserver::ProcResult::Fail(QStringLiteral("held"));
        });
    client->setSQLTimeOut(1);
    bool nested = true;
    client->OnWaiting = [&](TkivTCPClient *c, int) {
        // The hook clears itself so it runs once, then tries a second request while the first
        // still waits; that one is refused as busy.
        c->OnWaiting = nullptr;
        nested = c->ExecSQL(QStringLiteral("select 1"), QString());
    };
    EXPECT_FALSE(client->ExecSQL(QStringLiteral("exec p_test_hold"), QString()));
    EXPECT_EQ(client->LastError(), QStringLiteral("等待超时[1秒]！"));
    EXPECT_FALSE(nested);
    EXPECT_TRUE(logs.contains(QStringLiteral("[TCPExecSQL]状态忙！")));
    // Releasing the latch lets the held procedure send its late failure after the client has
    // already given up on it.
    release.Set();
    client->setSQLTimeOut(30);
    // The late refusal of the held request never answers the next one.
    EXPECT_EQ(countRows(QStringLiteral("1 = 1")), 0);
}

TEST_F(TcpClientServer, ReconnectsAfterTheServerRestarts)
{
    // Port and database path are kept so the new server listens where the client redials and still
    // holds the row inserted below.
    const quint16 port = server->port();
    const QString db = server->dbPath();
    ASSERT_TRUE(client->ExecSQL(QStringLiteral("insert into t_patient values (1, 'a', 0)"),
                                QString()));
    server->stop();
    server.reset();
    // The next request fails (the connection is gone) instead of hanging.
    EXPECT_FALSE(client->ExecSQL(QStringLiteral("select 1"), QString()));
    server = std::make_unique<QelAppServer>(quietOptions(port, db));
    ASSERT_TRUE(server->start()) << server->errorString().toStdString();
    // The longer bound gives the client's worker time to dial the restarted server again.
    ASSERT_TRUE(client->SyncConnected(10000));
    EXPECT_EQ(countRows(QStringLiteral("f_id = 1")), 1);
}

TEST_F(TcpClientServer, DirectModeRunsLocallyButBatchesStillGoToTheServer)
{
    TADOConnection direct;
    // The direct connection opens the server's own SQLite file, so rows written either way are
    // visible to both paths.
    client->setConnectString(QStringLiteral("Provider=SQLite;Data Source=") + server->dbPath());
    client->setConnection(&direct);
    client->setDBMethod(dbmADO);
    QStringList kinds;
    // Every message type announced through OnWaiting is recorded as a number; the list is checked
    // after the batch.
    client->OnWaiting = [&](TkivTCPClient *, int mt) { kinds << QString::number(mt); };
    ASSERT_TRUE(client->ExecSQL(QStringLiteral("insert into t_patient values (1, '甲', 1)"),
                                QString()))
        << client->LastError().toStdString();
    TStringList sqls;
    sqls.Add(QStringLiteral("insert into t_patient values (2, '乙', 1)"));
    sqls.Add(QStringLiteral("insert into t_nowhere values (1)"));
    int errorId = 0;
    client->OnTCPError = [&](TkivTCPClient *, const QString &, const QString &, int id) {
        errorId = id;
    };
    // The second statement targets a missing table, so the transaction fails and reports through
    // OnTCPError.
    EXPECT_FALSE(client->TransSQL(sqls, QString()));
    EXPECT_EQ(errorId, 1000);
    TADOQuery q;
    ASSERT_TRUE(client->OpenSQL(QStringLiteral("select * from t_patient"), &q, QString(), false));
    EXPECT_EQ(q.RecordCount(), 1);  // the failed transaction left nothing
    sqls.Delete(1);
    // With the bad statement removed, the batch holds only the insert of row 2.
    ASSERT_TRUE(client->BatchSQL(sqls, QString())) << client->LastError().toStdString();
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("2"),
                                  QStringLiteral("37")}));
    client->setDBMethod(dbmTCP);
    // Back on the server path, the row written by the batch is found through the server.
    EXPECT_EQ(countRows(QStringLiteral("f_id = 2")), 1);
}

TEST_F(TcpClientServer, CachedQueriesAreAnsweredFromTheCacheFolder)
{
    const QString base = qeltest::tempDir();
    client->SQLFileCache().setBaseFolder(base);
    // The file cache answers only OpenSQL calls whose last argument is true, as the fresh query
    // below shows.
    client->SQLCache = true;
    ASSERT_TRUE(server->execSql(QStringLiteral("insert into t_patient values (1, '张三', 1)")));
    const QString sql = QStringLiteral("select f_name from t_patient");
    TADOQuery q;
    ASSERT_TRUE(client->OpenSQL(sql, &q, QString(), true)) << client->LastError().toStdString();
    EXPECT_TRUE(logs.join('\n').contains(QStringLiteral("Save CacheFile Success:")));

    // The server's rows change; a cached query still answers from its file.
    ASSERT_TRUE(server->execSql(QStringLiteral("update t_patient set f_name = '李四'")));
    logs.clear();
    TADOQuery cached;
    // The server now holds '李四', yet this cached call still returns '张三' from the saved file.
    ASSERT_TRUE(client->OpenSQL(sql, &cached, QString(), true));
    EXPECT_EQ(cached.FieldByName(QStringLiteral("f_name"))->AsString(), QStringLiteral("张三"));
    EXPECT_TRUE(logs.join('\n').contains(QStringLiteral("[TCPOpenSQL]Load SQLCacheFile：")))
        << logs.join('\n').toStdString();
    TADOQuery fresh;
    // Passing false skips the cache and reads the updated row from the server.
    ASSERT_TRUE(client->OpenSQL(sql, &fresh, QString(), false));
    EXPECT_EQ(fresh.FieldByName(QStringLiteral("f_name"))->AsString(), QStringLiteral("李四"));

    // Named caches are filled through the same entry point, once.
    TQelCacheData *names = client->GetCacheData(QStringLiteral("Pat"), QStringLiteral("f_name"),
                                                sql, false);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->DataList().size(), 2u);
    // Lookups by 'PAT' and 'pat' find the entry registered as 'Pat', so names match without regard
    // to case.
    EXPECT_EQ(client->GetCacheData(QStringLiteral("PAT")), names);
    EXPECT_EQ(client->GetCacheSQL(QStringLiteral("pat")), sql);

    // A client loaded with AutoClearCache empties the folder.
    QObject owner;
    // The owner deletes the client when it goes out of scope.
    auto *late = new TkivTCPClient(&owner);
    late->SQLFileCache().setBaseFolder(base);
    // The folder must exist beforehand, so its absence after Loaded shows that it was removed.
    ASSERT_TRUE(QFileInfo::exists(base + QStringLiteral("/SQLCache")));
    late->Loaded();
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/SQLCache")));
}
