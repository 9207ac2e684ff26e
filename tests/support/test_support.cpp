/*
 * Fixture helpers for the test binaries: paths into the area's data folder, hex text turned into
 * bytes, temporary folders that live until the process exits, zip packages read with libarchive or
 * built through zipPackage, and a one-sheet workbook written by libxlsxwriter. zipPart reads a
 * file and hands its bytes to zipParts. commentedWorkbook writes into a fresh folder from tempDir
 * and then reads the written file back.
 */
#include "tests/support/test_support.h"
#include "tests/support/source_paths.h"
#include "tests/support/zip_builder.h"

#include <QDir>
#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <QTemporaryDir>
#include <xlsxwriter.h>
#include <memory>
#include <vector>

namespace qeltest {

QString dataPath(const QString &name)
{
    return QDir(areaDataDir()).filePath(name);
}

QByteArray fromHex(const char *hex)
{
    QByteArray text(hex);
    // Spaces and newlines are removed before decoding, so "01 0a\nff" becomes "010aff", which is
    // three bytes.
    text.replace(' ', "").replace('\n', "");
    return QByteArray::fromHex(text);
}

QString tempDir()
{
    // The static list keeps each QTemporaryDir alive after the call returns, so the folder exists
    // until the list is destroyed at process exit. Every call adds a new folder and never reuses
    // one.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path();
}

QList<QPair<QByteArray, QByteArray>> zipParts(const QByteArray &zip)
{
    QList<QPair<QByteArray, QByteArray>> parts;
    archive *a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_open_memory(a, zip.constData(), static_cast<size_t>(zip.size()));
    archive_entry *e = nullptr;
    // The loop ends at the archive's end or at the first header error, so bytes that are not a zip
    // give an empty list.
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        QByteArray data;
        char buf[65536];
        la_ssize_t n;
        // A part is read in 64 KiB pieces until archive_read_data returns 0 at the part's end or a
        // negative error. A part larger than the buffer is therefore joined whole.
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            data.append(buf, n);
        parts.append({QByteArray(archive_entry_pathname(e)), data});
    }
    archive_read_free(a);
    return parts;
}

QByteArray zipPart(const QString &file, const QByteArray &part)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The whole file is unpacked first, and the first part whose name matches exactly is returned.
    for (const auto &[name, data] : zipParts(f.readAll()))
        if (name == part)
            return data;
    return {};
}

QByteArray commentedWorkbook(const QString &sheet, const QList<QStringList> &rows,
                             const QString &comment)
{
    // Each call gets a new folder, so the fixed file name cannot clash with an earlier workbook.
    const QString file = tempDir() + QStringLiteral("/commented.xlsx");
    lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheet.toUtf8().constData());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(),
                                   nullptr);
    // The comment always goes on A1 (row 0, column 0), even when rows is empty.
    worksheet_write_comment(ws, 0, 0, comment.toUtf8().constData());
    if (workbook_close(wb) != LXW_NO_ERROR)
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray zipBytes(const QList<QPair<QByteArray, QByteArray>> &parts)
{
    return zipPackage(parts);
}

}  // namespace qeltest
