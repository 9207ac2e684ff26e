#pragma once
// A byte device over the fuzzer's input: reads hand out at most `piece` bytes at a time,
// then report a closed connection; writes are dropped.

#include "core/transport/byte_device.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

class FuzzBytesDevice : public IByteDevice
{
public:
    FuzzBytesDevice(const uint8_t *d, size_t n, qint64 piece = 1 << 30)
        : m_d(d), m_n(n), m_piece(piece) {}
    qint64 readSome(char *dst, qint64 n, int) override
    {
        if (m_pos >= m_n)
            return -1;
        qint64 k = std::min<qint64>({n, static_cast<qint64>(m_n - m_pos), m_piece});
        std::memcpy(dst, m_d + m_pos, k);
        m_pos += k;
        return k;
    }
    bool writeAll(const char *, qint64) override { return true; }

private:
    const uint8_t *m_d;
    size_t m_n;
    qint64 m_piece;
    size_t m_pos = 0;
};
