#include "tests/support/demo_server.h"

#include "tests/support/source_paths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qeltest
{

std::unique_ptr<qel::appserver::QelAppServer>
startDemoServer(qel::appserver::QelAppServerOptions options, QString *error)
{
    options.port = 0;
    options.demoDir = qeltest::sourcePath(QStringLiteral("peers/appserver/demo"));
    auto server = std::make_unique<qel::appserver::QelAppServer>(options);
    if (!server->start()) {
        if (error)
            *error = server->errorString();
        return nullptr;
    }
    return server;
}

std::unique_ptr<TkivTCPClient> connectClient(const qel::appserver::QelAppServer &server)
{
    auto client = std::make_unique<TkivTCPClient>();
    client->SetHostPort(QStringLiteral("127.0.0.1"), server.port());
    if (!client->SyncConnected(5000))
        return nullptr;
    return client;
}

QString storedValue(const qel::appserver::QelAppServer &server, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    QString value;
    int rc =
        sqlite3_open_v2(server.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                  sqlite3_column_bytes(st, 0));
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

StatementFault::StatementFault(qel::appserver::QelAppServer &server, const QString &match,
                               const QString &error)
    : m_server(server)
{
    server.procedures().setStatementFilter(
        [hits = m_hits, match, error](const QString &statement) {
            if (!statement.contains(match, Qt::CaseInsensitive))
                return QString();
            ++*hits;
            return error;
        });
}

StatementFault::~StatementFault()
{
    m_server.procedures().setStatementFilter({});
}

} // namespace qeltest
