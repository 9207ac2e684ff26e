// Reads arbitrary bytes as an .xlsx package and as a BIFF2 worksheet stream. Inputs starting
// with '<' are the XML parts of a package instead (workbook_parts.h), so mutations reach the
// workbook, relationship, shared-string, sheet and drawing readers. The seeds carry the
// hostile shapes: elements nested past the reader's depth bound in an inline string, a shared
// string and a sheet, a sheet broken halfway, a cut shared-string part and entity
// declarations, a 42-byte file of a zip64 locator naming a record far past its end, a
// package whose zip64 and end records declare an empty directory, and one whose sheets'
// parts overlap; and the lenient ones: a comment's VML drawing that is no XML, prefixes used
// without their declaration, parts packed with bzip2 and LZMA whose sizes follow their data.
#include "fuzz/workbook_parts.h"
#include "platform/excel/workbook.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (bytes.startsWith('<'))
        bytes = ZipWorkbookParts(bytes);
    TWorkbook wb;
    QString error;
    // A refusal always carries its reason and leaves the workbook as it was.
    if (!wb.OpenXlsx(bytes, &error) && (error.isEmpty() || wb.Count() != 1))
        __builtin_trap();
    for (int i = 1; i <= wb.Count(); ++i) {
        const TWorksheet *ws = wb.Sheet(i);
        ws->UsedRows();
        ws->UsedColumns();
    }
    TWorkbook xls;
    xls.OpenBiff2(bytes);
    return 0;
}
