// Reads arbitrary bytes as a navigation flow file, writes the records back and reads them
// again: the second reading must give the same records.
#include "controls/skin/image_flow.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<TkivImageFLow> records;
    ReadImageFlow(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)),
                  records);
    if (records.size() > static_cast<size_t>(kImageFlowMaxRecords))
        std::abort();
    const QByteArray written = WriteImageFlow(records);
    std::vector<TkivImageFLow> again;
    if (!ReadImageFlow(written, again) || again.size() != records.size())
        std::abort();
    if (WriteImageFlow(again) != written)
        std::abort();
    return 0;
}
