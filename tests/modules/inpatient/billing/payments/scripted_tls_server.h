#pragma once
// An HTTPS server of this thread on 127.0.0.1 with the test PKI's server certificate that
// answers each request as the test scripts it: the reply's body for the request's body,
// sent with a Content-Length, or with none (the connection closing ends it), or with a
// declared length larger than what is sent. For replies no real peer would give.

#include "tests/support/payment_pki.h"

#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <functional>

struct ScriptedReply {
    QByteArray body;
    QByteArray contentType = "application/json;charset=utf-8";
    enum class Length { Exact, None, Declared } length = Length::Exact;
    qint64 declared = 0; // Length::Declared: the Content-Length claimed
};

class ScriptedTlsServer : public QTcpServer
{
public:
    explicit ScriptedTlsServer(std::function<ScriptedReply(const QByteArray &body)> script)
        : m_script(std::move(script))
    {
        listen(QHostAddress::LocalHost, 0);
    }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }
    int requests = 0;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(handle)) {
            delete s;
            return;
        }
        const auto &pki = qeltest::paymentPki();
        s->setLocalCertificate(QSslCertificate(pki.server.certificatePem));
        QSslKey key(pki.server.privateKeyPem, QSsl::Ec);
        if (key.isNull())
            key = QSslKey(pki.server.privateKeyPem, QSsl::Rsa);
        s->setPrivateKey(key);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QSslSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qint64 length = 0;
            for (const QByteArray &line : buffer->left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            const QByteArray body = buffer->mid(end + 4, length);
            buffer->clear();
            ++requests;
            const ScriptedReply r = m_script(body);
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + r.contentType + "\r\n";
            if (r.length == ScriptedReply::Length::Exact)
                head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
            else if (r.length == ScriptedReply::Length::Declared)
                head += "Content-Length: " + QByteArray::number(r.declared) + "\r\n";
            head += "Connection: close\r\n\r\n";
            s->write(head + r.body);
            if (r.length != ScriptedReply::Length::Declared)
                s->disconnectFromHost();
        });
        s->startServerEncryption();
    }

private:
    std::function<ScriptedReply(const QByteArray &body)> m_script;
};
