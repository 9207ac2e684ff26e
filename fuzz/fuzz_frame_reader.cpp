// Feeds arbitrary bytes to the frame reader as if they came from the server.
#include "core/transport/mess_head.h"
#include "fuzz/bytes_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzBytesDevice dev(data, size, 7);  // arrive in small pieces
    TQelMess mess;
    QByteArray body;
    FrameReadOptions o;
    o.pieceSize = size % 2 ? 64 : 0;
    for (int i = 0; i < 4; ++i)
        if (ReadFrame(dev, mess, body, o).status != FrameStatus::Frame)
            break;
    return 0;
}
