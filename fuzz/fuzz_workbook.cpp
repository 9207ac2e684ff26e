// Reads arbitrary bytes as an .xlsx package and as a BIFF2 worksheet stream. Inputs starting
// with '<' are the XML parts of a package instead, separated by lines "#part" in the order of
// kPartNames: they are zipped here with correct checksums, so mutations reach the workbook,
// relationship, shared-string, sheet and drawing readers (a mutated zip entry fails its
// checksum and never gets that far). The seeds carry the hostile shapes: elements nested past
// the reader's depth bound in an inline string, a shared string and a sheet, a sheet broken
// halfway, a cut shared-string part and entity declarations.
#include "platform/excel/workbook.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstdint>

namespace
{

const char *const kPartNames[] = {
    "xl/workbook.xml",          "xl/_rels/workbook.xml.rels",          "xl/sharedStrings.xml",
    "xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/drawings/drawing1.xml",
    "xl/worksheets/sheet2.xml", "xl/styles.xml",
};

QByteArray zipParts(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split('\n');
    QList<QByteArray> joined{QByteArray()};
    for (const QByteArray &line : parts) {
        if (line == "#part" && joined.size() < int(std::size(kPartNames)))
            joined.push_back(QByteArray());
        else
            joined.back() += line + '\n';
    }
    QByteArray out(64 * 1024 + 2 * text.size() + 4096 * joined.size(), '\0');
    size_t used = 0;
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_zip_set_compression_store(a);
    if (archive_write_open_memory(a, out.data(), size_t(out.size()), &used) == ARCHIVE_OK) {
        for (qsizetype i = 0; i < joined.size(); ++i) {
            archive_entry *e = archive_entry_new();
            archive_entry_set_pathname(e, kPartNames[i]);
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, joined[i].size());
            if (archive_write_header(a, e) == ARCHIVE_OK)
                archive_write_data(a, joined[i].constData(), size_t(joined[i].size()));
            archive_entry_free(e);
        }
        archive_write_close(a);
    }
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (bytes.startsWith('<'))
        bytes = zipParts(bytes);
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
