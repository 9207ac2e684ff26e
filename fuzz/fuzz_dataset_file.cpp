// Data set file reader on untrusted bytes: never crash; what loads saves and reloads
// to the same shape. Inputs starting with 'B' are taken as the uncompressed body and
// wrapped in a valid header and zlib stream, so the block parser is reached directly.
#include "core/data/qel_data_set.h"
#include "platform/vcl/memory_stream.h"

#include <cstdint>
#include <cstdlib>
#include <zlib.h>

namespace
{

QByteArray wrapBody(const uint8_t *data, size_t size)
{
    QByteArray image("\x0atzqdataset", 11);
    image.append(30, '\0');
    uLongf packed = compressBound(static_cast<uLong>(size));
    QByteArray z(static_cast<qsizetype>(packed), '\0');
    compress2(reinterpret_cast<Bytef *>(z.data()), &packed, data, static_cast<uLong>(size), 6);
    z.resize(static_cast<qsizetype>(packed));
    return image + z;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray image =
        size > 0 && data[0] == 'B'
            ? wrapBody(data + 1, size - 1)
            : QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TMemoryStream stream(image);
    TQelDataSet ds;
    if (!ds.LoadStream(stream))
        return 0;
    TMemoryStream again(ds.SaveToBytes());
    TQelDataSet back;
    if (!back.LoadStream(again) || back.getFieldCount() != ds.getFieldCount() ||
        back.getRecordCount() != ds.getRecordCount())
        abort();
    return 0;
}
