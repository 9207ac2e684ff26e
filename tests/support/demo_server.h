#pragma once
// The stand-in application server in this process, on port 0 with a fresh demo
// database, and a client connected to it. Suites start one server in SetUpTestSuite and
// one client per test.
#include "core/transport/tcp_client.h"
#include "platform/appserver/app_server.h"

#include <QString>
#include <memory>

namespace qeltest
{

// Starts a server with the given options (port and demo folder are filled in);
// nullptr with the reason in error when it does not start.
std::unique_ptr<qel::appserver::QelAppServer>
startDemoServer(qel::appserver::QelAppServerOptions options = {}, QString *error = nullptr);

// A client connected to the server; nullptr when it does not connect within 5 s.
std::unique_ptr<TkivTCPClient> connectClient(const qel::appserver::QelAppServer &server);

} // namespace qeltest
