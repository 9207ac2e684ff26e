// Loads arbitrary bytes as a grid snapshot, with and without its dictionary, and reads
// them as a list-block stream.
#include "controls/grids/inputgrid/input_grid.h"
#include "core/transport/list_block.h"
#include "platform/vcl/memory_stream.h"

#include <QApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_grid_snapshot";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app);
    static TkivInputGrid grid;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    TMemoryStream blocks(bytes);
    TStringList list;
    while (ReadListBlock(blocks, list)) {
    }
    TMemoryStream m(bytes);
    grid.LoadFromStream(m, (size & 1) != 0);
    return 0;
}
