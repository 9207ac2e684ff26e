#pragma once
// A test suite on one in-process stand-in server (fresh demo database per suite), with a
// connected client and a test owner per test.
#include "core/transport/tcp_client.h"
#include "peers/appserver/app_server.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_owner.h"

#include <gtest/gtest.h>
#include <memory>

namespace qeltest
{

class DemoServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString error;
        server = startDemoServer({}, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(server, nullptr);
        client = connectClient(*server);
        ASSERT_NE(client, nullptr);
        owner = std::make_unique<TestOwner>(client.get());
    }

    static inline qel::appserver::QelAppServer *server = nullptr;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TestOwner> owner;
};

} // namespace qeltest
