#pragma once
// Zip packages made in memory by tests and benchmarks of the package readers (links
// libarchive). Large parts are given as a piece repeated: they are deflated piece by piece,
// so a 70 MiB part costs its few hundred compressed kilobytes and never its size.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>

namespace qeltest
{

// A part of head, `count` copies of piece, then tail.
struct RepeatedPart {
    QByteArray name;
    QByteArray head, piece, tail;
    qint64 count = 0;
};

// A zip package holding the parts (name, bytes) in order, deflated, then the repeated ones.
inline QByteArray zipPackage(const QList<QPair<QByteArray, QByteArray>> &parts,
                             const QList<RepeatedPart> &repeated = {})
{
    qsizetype total = 4096;
    for (const auto &p : parts)
        total += p.first.size() + p.second.size() + 256;
    for (const RepeatedPart &p : repeated)
        total += p.head.size() + p.tail.size() + 256 +
                 qsizetype(std::min<qint64>(p.piece.size() * p.count, 16LL << 20));
    QByteArray out(total, '\0');
    size_t used = 0;
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    const auto header = [a](const QByteArray &name, qint64 size) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, size);
        archive_write_header(a, e);
        archive_entry_free(e);
    };
    const auto write = [a](const QByteArray &bytes) {
        archive_write_data(a, bytes.constData(), size_t(bytes.size()));
    };
    for (const auto &[name, data] : parts) {
        header(name, data.size());
        write(data);
    }
    for (const RepeatedPart &p : repeated) {
        header(p.name, p.head.size() + p.piece.size() * p.count + p.tail.size());
        write(p.head);
        // About a mebibyte a call.
        const qint64 perChunk =
            std::max<qint64>(1, (1 << 20) / std::max<qsizetype>(1, p.piece.size()));
        const QByteArray chunk = p.piece.repeated(qsizetype(std::min(perChunk, p.count)));
        qint64 left = p.count;
        for (; left >= perChunk; left -= perChunk)
            write(chunk);
        write(p.piece.repeated(qsizetype(left)));
        write(p.tail);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

// The records part of a workbook's pivot cache, of more than `bytes` bytes, in the shape a
// spreadsheet program writes it.
inline RepeatedPart pivotCacheRecords(qint64 bytes)
{
    const QByteArray record = "<r><x v=\"3\"/><n v=\"12.5\"/><s v=\"内科门诊\"/><x v=\"1\"/></r>";
    const qint64 count = bytes / record.size() + 1;
    return {"xl/pivotCache/pivotCacheRecords1.xml",
            "<pivotCacheRecords xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
            "main\" count=\"" +
                QByteArray::number(count) + "\">",
            record, "</pivotCacheRecords>", count};
}

} // namespace qeltest
