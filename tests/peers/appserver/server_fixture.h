#pragma once
// An in-process server on a free port with a fresh temporary database and the demo
// content; its log lines are kept for checks.

#include "peers/appserver/app_server.h"
#include "tests/peers/appserver/test_client.h"
#include "tests/support/source_paths.h"

#include <QDir>
#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>

inline QString DemoDir()
{
    // Cleaned as text: the data folder itself need not exist for ".." to resolve.
    return qeltest::sourcePath(QStringLiteral("peers/appserver/demo"));
}

class ServerFixture : public ::testing::Test
{
protected:
    void SetUp() override { startServer({}); }
    void TearDown() override
    {
        server.reset();
        // The server's side of a failure.
        if (HasFailure()) {
            QMutexLocker lock(&m_logLock);
            for (const QString &l : m_log.mid(std::max<qsizetype>(0, m_log.size() - 40)))
                std::fprintf(stderr, "server: %s\n", qPrintable(l.left(300)));
        }
    }

    void startServer(qel::appserver::QelAppServerOptions o)
    {
        o.port = 0;
        o.demoDir = DemoDir();
        o.logLevel = qel::appserver::ServerLogLevel::Debug;
        o.log = [this](qel::appserver::ServerLogLevel, const QString &line) {
            QMutexLocker lock(&m_logLock);
            m_log << line;
        };
        server = std::make_unique<qel::appserver::QelAppServer>(o);
        beforeStart();
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
    }

    virtual void beforeStart() {}

    std::unique_ptr<TestClient> client()
    {
        auto c = std::make_unique<TestClient>();
        EXPECT_TRUE(c->connect(server->port()));
        return c;
    }

    bool logged(const QString &part) const { return loggedCount(part) > 0; }
    int loggedCount(const QString &part) const
    {
        QMutexLocker lock(&m_logLock);
        int n = 0;
        for (const QString &l : m_log)
            n += l.contains(part) ? 1 : 0;
        return n;
    }

    std::unique_ptr<qel::appserver::QelAppServer> server;

private:
    mutable QMutex m_logLock;
    QStringList m_log;
};
