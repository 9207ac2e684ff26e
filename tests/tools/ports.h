#pragma once
// Local ports for the tools under test: a UDP port free at the moment of asking (for a
// service to listen on) and a TCP port nobody listens on (an unreachable server).
#include <QTcpServer>
#include <QUdpSocket>

namespace qelsvctest
{
inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
}

inline quint16 closedTcpPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
} // namespace qelsvctest
