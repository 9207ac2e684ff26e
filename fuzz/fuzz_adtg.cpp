// libFuzzer target for the ADTG reader: any input must decode or fail cleanly; what
// decodes must encode again and decode to the same shape.
#include "platform/ado/adtg.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace
{
// The reader logs notes (ignored trailing bytes, prefix rule); keep the run quiet.
[[maybe_unused]] const bool quiet = [] {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return true;
}();
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TRecordset rs;
    QString error;
    qel::adtg::ReadOptions options;
    options.maxDecodedBytes = 16 << 20;
    if (!qel::adtg::Read(reinterpret_cast<const char *>(data), qsizetype(size), rs, error,
                         options)) {
        if (error.isEmpty() || rs.Active())
            abort();
        return 0;
    }
    QByteArray again;
    if (!qel::adtg::Write(rs, again, error))
        return 0; // e.g. a date the writer cannot express
    TRecordset back;
    if (!qel::adtg::Read(again, back, error) || back.FieldCount() != rs.FieldCount() ||
        back.RecordCount() != rs.RecordCount())
        abort();
    return 0;
}
