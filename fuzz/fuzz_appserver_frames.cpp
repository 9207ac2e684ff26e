// Feeds arbitrary bytes to the server's frame handler as one client connection.
#include "fuzz/bytes_device.h"
#include "peers/appserver/app_server.h"

#include <cstring>
#include <memory>

namespace
{

qel::appserver::QelAppServer &server()
{
    static std::unique_ptr<qel::appserver::QelAppServer> s = [] {
        qel::appserver::QelAppServerOptions o;
        o.applyDemo = false;
        o.idleMs = 0;
        o.sqlTimeoutSeconds = 1;
        o.busyTimeoutMs = 100;
        o.maxBodyBytes = 1 << 20;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        auto p = std::make_unique<qel::appserver::QelAppServer>(o);
        p->openDatabase();
        return p;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzBytesDevice dev(data, size);
    server().serveDevice(dev);
    return 0;
}
