#pragma once
// Which merchant a TLS client's certificate stands for: the commonName of a client
// certificate that chains to one of the trusted CAs, checked with libcrypto.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <memory>

struct x509_store_st;

namespace qel::paypeer
{

class ClientCertificateCheck
{
public:
    // caPem: one or more CA certificates; none trusts no client.
    explicit ClientCertificateCheck(const QByteArray &caPem);
    int caCount() const { return m_caCount; }
    // The commonName of chain's first certificate when it is valid now, made for client
    // authentication and issued (through the rest of the chain) by a trusted CA; empty
    // otherwise.
    QString merchantOf(const QList<QSslCertificate> &chain) const;

private:
    std::shared_ptr<x509_store_st> m_store;
    int m_caCount = 0;
};

} // namespace qel::paypeer
