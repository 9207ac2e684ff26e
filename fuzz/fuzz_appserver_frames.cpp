// Feeds arbitrary bytes to the server's frame handler as one client connection.
#include "core/transport/byte_device.h"
#include "platform/appserver/app_server.h"

#include <cstring>
#include <memory>

namespace
{

class BytesDevice : public IByteDevice
{
public:
    BytesDevice(const uint8_t *d, size_t n) : m_d(d), m_n(n) {}
    qint64 readSome(char *dst, qint64 n, int) override
    {
        if (m_pos >= m_n)
            return -1;
        qint64 k = std::min<qint64>(n, static_cast<qint64>(m_n - m_pos));
        std::memcpy(dst, m_d + m_pos, k);
        m_pos += k;
        return k;
    }
    bool writeAll(const char *, qint64) override { return true; }

private:
    const uint8_t *m_d;
    size_t m_n;
    size_t m_pos = 0;
};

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
    BytesDevice dev(data, size);
    server().serveDevice(dev);
    return 0;
}
