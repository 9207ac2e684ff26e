// Reads arbitrary bytes as an .xlsx package and as a BIFF2 worksheet stream.
#include "platform/excel/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TWorkbook wb;
    wb.OpenXlsx(bytes);
    for (int i = 1; i <= wb.Count(); ++i) {
        const TWorksheet *ws = wb.Sheet(i);
        ws->UsedRows();
        ws->UsedColumns();
    }
    TWorkbook xls;
    xls.OpenBiff2(bytes);
    return 0;
}
