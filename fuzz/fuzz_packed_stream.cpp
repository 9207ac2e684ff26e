// Unpacks arbitrary bytes and reads string-list records from them.
#include "core/transport/qel_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TMemoryStream s(bytes);
    UnpackStream(s);
    TStringList list;
    TMemoryStream raw(bytes);
    try {
        TQelStream().Stream2StrList(list, raw, 0, 0);
    } catch (const EReadError &) {
    }
    TMemoryStream packed(bytes);
    try {
        TQelStream().DecodeStream(packed, "k");
    } catch (const EZlibError &) {
    }
    return 0;
}
