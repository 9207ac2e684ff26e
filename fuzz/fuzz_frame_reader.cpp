// Feeds arbitrary bytes to the frame reader as if they came from the server.
#include "core/transport/mess_head.h"

#include <cstring>

namespace {
class BytesDevice : public IByteDevice
{
public:
    BytesDevice(const uint8_t *d, size_t n) : m_d(d), m_n(n) {}
    qint64 readSome(char *dst, qint64 n, int) override
    {
        if (m_pos >= m_n)
            return -1;
        qint64 k = std::min<qint64>(n, static_cast<qint64>(m_n - m_pos));
        k = std::min<qint64>(k, 7);  // arrive in small pieces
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BytesDevice dev(data, size);
    TQelMess mess;
    QByteArray body;
    FrameReadOptions o;
    o.pieceSize = size % 2 ? 64 : 0;
    for (int i = 0; i < 4; ++i)
        if (ReadFrame(dev, mess, body, o).status != FrameStatus::Frame)
            break;
    return 0;
}
