#pragma once
// The stand-in application server in this process, on port 0 with a fresh demo
// database, and a client connected to it. Suites start one server in SetUpTestSuite and
// one client per test.
#include "core/transport/tcp_client.h"
#include "peers/appserver/app_server.h"

#include <QString>
#include <atomic>
#include <memory>

namespace qeltest
{

// Starts a server with the given options (port and demo folder are filled in);
// nullptr with the reason in error when it does not start.
std::unique_ptr<qel::appserver::QelAppServer>
startDemoServer(qel::appserver::QelAppServerOptions options = {}, QString *error = nullptr);

// A client connected to the server; nullptr when it does not connect within 5 s.
std::unique_ptr<TkivTCPClient> connectClient(const qel::appserver::QelAppServer &server);

// The first value of the first row of an SQLite query read straight from the server's
// database file, as no connection may read it (stored passwords): checks of what the server
// keeps. Empty when the query answers no row.
QString storedValue(const qel::appserver::QelAppServer &server, const QString &sql);

// A fault armed on the server while it lives: every statement whose text contains match
// (case-insensitive; SQLite's text of the statement, or "exec <name>" for a procedure call)
// fails with error inside its transaction, which rolls back whole. One at a time per
// server; the destructor disarms it.
//   qeltest::StatementFault fault(*server, QStringLiteral("insert into t_cli_patient_payment"));
//   ... run the multi-statement write ... EXPECT_EQ(fault.hits(), 1);
class StatementFault
{
public:
    StatementFault(qel::appserver::QelAppServer &server, const QString &match,
                   const QString &error = QStringLiteral("注入的故障"));
    ~StatementFault();
    StatementFault(const StatementFault &) = delete;
    StatementFault &operator=(const StatementFault &) = delete;
    // Statements failed so far.
    int hits() const { return *m_hits; }

private:
    qel::appserver::QelAppServer &m_server;
    std::shared_ptr<std::atomic<int>> m_hits = std::make_shared<std::atomic<int>>(0);
};

} // namespace qeltest
