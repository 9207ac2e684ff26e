#pragma once
// The workbook fuzz target's text inputs: inputs starting with '<' are the XML parts of a
// package, separated by lines "#part" in the order of kWorkbookPartNames, zipped here with
// correct checksums so that mutations reach the part readers (a mutated zip entry fails its
// checksum and never gets that far). The target and the test of its seeds share this.
#include <QByteArray>
#include <QList>
#include <archive.h>
#include <archive_entry.h>
#include <iterator>

inline const char *const kWorkbookPartNames[] = {
    "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels",
    "xl/sharedStrings.xml",
    "xl/worksheets/sheet1.xml",
    "xl/worksheets/_rels/sheet1.xml.rels",
    "xl/drawings/drawing1.xml",
    "xl/worksheets/sheet2.xml",
    "xl/styles.xml",
    "xl/drawings/vmlDrawing1.vml",
    "xl/comments1.xml",
};

inline QByteArray ZipWorkbookParts(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    QList<QByteArray> joined{QByteArray()};
    for (const QByteArray &line : lines) {
        if (line == "#part" && joined.size() < int(std::size(kWorkbookPartNames)))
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
            archive_entry_set_pathname(e, kWorkbookPartNames[i]);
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
