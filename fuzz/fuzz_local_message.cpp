// Bytes another local program sends to a listener, and the launcher line of an autostart
// entry read back from disk.
#include "platform/win/autostart.h"
#include "platform/win/local_message.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray buffer = bytes;
    for (;;) {
        quint32 kind = 0;
        QByteArray message;
        const qsizetype before = buffer.size();
        const auto status = qel::win::TakeLocalMessage(buffer, kind, message);
        if (status != qel::win::LocalFrameStatus::Frame)
            break;
        if (buffer.size() >= before || message.size() > qsizetype(qel::win::LocalMessageMaxSize))
            __builtin_trap();
    }
    const QStringList args = qel::win::parseDesktopExecValue(QString::fromUtf8(bytes));
    // What is written must read back unchanged.
    if (qel::win::parseDesktopExecValue(qel::win::desktopExecValue(args)) != args)
        __builtin_trap();
    return 0;
}
