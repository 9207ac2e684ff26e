#pragma once
// A local server that accepts every connection and hangs up at once, counting them: the
// shape of a peer that would draw a client into redialling in a tight loop.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace qeltest
{

class HangUpServer : public QTcpServer
{
public:
    HangUpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                ++accepted;
                s->abort();
                s->deleteLater();
            }
        });
    }

    int accepted = 0;
};

} // namespace qeltest
