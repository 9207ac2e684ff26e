#pragma once
// A minimal HTTPS client for the payment peer's tests: one QNetworkAccessManager with one
// TLS set-up (trusted CA, optional client certificate), posting a body and waiting for the
// reply (bounded by the client's own transfer time-out).

#include "peers/paypeer/pki.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslKey>
#include <QUrl>

struct WireReply {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    int status = 0;
    QByteArray contentEncoding;
    QByteArray body; // as it came: a gzip body stays packed
};

class PeerClient
{
public:
    explicit PeerClient(const QByteArray &trustedCaPem, int timeoutMs = 10000)
        : m_timeoutMs(timeoutMs)
    {
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setCaCertificates(QSslCertificate::fromData(trustedCaPem));
        m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    }
    void setClientCertificate(const qel::paypeer::Credential &c)
    {
        m_tls.setLocalCertificate(QSslCertificate(c.certificatePem));
        m_tls.setPrivateKey(QSslKey(c.privateKeyPem, QSsl::Rsa));
    }
    WireReply post(const QString &url, const QByteArray &body,
                   const QByteArray &contentType = "application/x-www-form-urlencoded")
    {
        QNetworkRequest request{QUrl(url)};
        request.setSslConfiguration(m_tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        // Named by hand, so the manager hands over bodies as they came.
        request.setRawHeader("Accept-Encoding", "gzip, deflate");
        request.setTransferTimeout(m_timeoutMs);
        QNetworkReply *reply = m_nam.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        WireReply out;
        out.error = reply->error();
        out.errorText = reply->errorString();
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.contentEncoding = reply->rawHeader("Content-Encoding");
        if (reply->isOpen())
            out.body = reply->readAll();
        reply->deleteLater();
        return out;
    }

private:
    QNetworkAccessManager m_nam;
    QSslConfiguration m_tls;
    int m_timeoutMs;
};
