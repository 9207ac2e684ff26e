// Reads arbitrary bytes as a report grid's stored layout, writes it back and reads the
// written text again: a layout from the database may ask for anything, the grid must
// neither crash nor grow beyond its caps, and what it writes must read back the same. A seed
// carries a hundred large blocks below the rows in view (each once cost a paint seconds).
#include "modules/startup/startup_table.h"
#include "modules/startup/reports/report_grid.h"

#include "offscreen_app.h"

#include <cstdlib>

// This program is no module library; its table is the report module's. Weak: the replay
// program holds several targets that define it alike.
__attribute__((weak)) TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind,
                                                  qint64 iPrivilegeID)
{
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureOffscreenApplication("fuzz_report_grid_layout");
    using qel::startup::TQelReportGrid;
    TQelReportGrid grid;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!grid.SetLayout(text))
        return 0;
    if (grid.ColCount() > TQelReportGrid::MaxColCount ||
        grid.RowCount() > TQelReportGrid::MaxRowCount ||
        grid.MergeInfos().Count() > TQelReportGrid::MaxMergeBlocks)
        std::abort();
    grid.resize(300, 200);
    grid.viewport()->grab(); // draws blocks and cells
    const QString written = grid.asJsStr();
    TQelReportGrid again;
    if (!again.SetLayout(written) || again.asJsStr() != written)
        std::abort();
    return 0;
}
