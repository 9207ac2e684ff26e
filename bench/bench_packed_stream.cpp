// Pack/unpack throughput against plain zlib compress2/uncompress on the same bytes,
// and one 512-byte frame written and read back.
#include "core/transport/mess_head.h"
#include "core/transport/qel_stream.h"

#include <benchmark/benchmark.h>
#include <random>
#include <zlib.h>

namespace {

// Text that compresses like SQL results do (about 4:1).
QByteArray sample(qsizetype size)
{
    // A fixed seed makes each call with the same size return identical bytes, so pack and zlib
    // runs compress the same input.
    std::mt19937 rng(42);
    const char *words[] = {"select ", "from ", "t_ihp_patient ", "where ", "f_id=", "'张三'",
                           "2024-01-02 ", "100.50,", "内科", "\r\n"};
    QByteArray out;
    // Each piece is a word followed by a number below 100000; `resize` then cuts the text to
    // exactly `size` bytes.
    while (out.size() < size) {
        out += words[rng() % 10];
        out += QByteArray::number(static_cast<int>(rng() % 100000));
    }
    out.resize(size);
    return out;
}

void BM_PackStream(benchmark::State &state)
{
    QByteArray data = sample(state.range(0));
    for (auto _ : state) {
        QByteArray out;
        PackBytes(data, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_ZlibCompress2(benchmark::State &state)
{
    QByteArray data = sample(state.range(0));
    // Sized once with `compressBound`, so `compress2` at level 6 always has room and the buffer is
    // not reallocated inside the loop.
    QByteArray out(compressBound(data.size()), '\0');
    for (auto _ : state) {
        uLongf len = out.size();
        compress2(reinterpret_cast<Bytef *>(out.data()), &len,
                  reinterpret_cast<const Bytef *>(data.constData()), data.size(), 6);
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_UnpackStream(benchmark::State &state)
{
    QByteArray data = sample(state.range(0));
    QByteArray packed;
    PackBytes(data, packed);
    for (auto _ : state) {
        QByteArray out;
        UnpackBytes(packed, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_ZlibUncompress(benchmark::State &state)
{
    QByteArray data = sample(state.range(0));
    QByteArray packed;
    PackBytes(data, packed);
    // Drops the first four bytes of the packed form and hands the rest to `uncompress`, which
    // relies on `PackBytes` writing a four-byte prefix before a zlib stream.
    QByteArray z = packed.mid(4);
    QByteArray out(data.size(), '\0');
    for (auto _ : state) {
        uLongf len = out.size();
        uncompress(reinterpret_cast<Bytef *>(out.data()), &len,
                   reinterpret_cast<const Bytef *>(z.constData()), z.size());
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

class LoopDevice : public IByteDevice
{
public:
    qint64 readSome(char *dst, qint64 n, int) override
    {
        // Returns -1 once every written byte has been read, and otherwise at most `n` bytes from
        // the current position.
        qint64 k = std::min<qint64>(n, buf.size() - pos);
        if (k <= 0)
            return -1;
        memcpy(dst, buf.constData() + pos, k);
        pos += k;
        return k;
    }
    bool writeAll(const char *src, qint64 n) override
    {
        buf.append(src, n);
        return true;
    }
    QByteArray buf;
    qint64 pos = 0;
};

void BM_Frame512WriteRead(benchmark::State &state)
{
    QByteArray body = sample(512);
    TQelFrameWriter writer;
    LoopDevice dev;
    TQelMess mess;
    QByteArray got;
    for (auto _ : state) {
        // Resetting the buffer and position makes each read start at the frame just written,
        // instead of at earlier ones.
        dev.buf.clear();
        dev.pos = 0;
        TQelMessHead h;
        h.MessType = mtTransSQL;
        h.bCompress = true;
        writer.write(dev, h, &body);
        ReadFrame(dev, mess, got, {});
        benchmark::DoNotOptimize(got);
    }
}

}  // namespace

// 512 bytes and 1 MiB (1,048,576 bytes), to show per-call overhead against bulk throughput.
BENCHMARK(BM_PackStream)->Arg(512)->Arg(1 << 20);
BENCHMARK(BM_ZlibCompress2)->Arg(512)->Arg(1 << 20);
BENCHMARK(BM_UnpackStream)->Arg(512)->Arg(1 << 20);
BENCHMARK(BM_ZlibUncompress)->Arg(512)->Arg(1 << 20);
BENCHMARK(BM_Frame512WriteRead);
BENCHMARK_MAIN();
