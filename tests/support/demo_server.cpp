#include "tests/support/demo_server.h"
#include "tests/support/source_paths.h"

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
