// Data set file reader on untrusted bytes: never crash; what loads saves and reloads
// to the same shape.
#include "core/data/qel_data_set.h"
#include "platform/vcl/memory_stream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char *>(data),
                                    static_cast<qsizetype>(size)));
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
