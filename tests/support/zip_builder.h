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

// A zip package holding the parts (name, bytes) in order, deflated (`stored`: kept as they
// are, as some writers keep pictures), then the repeated ones.
inline QByteArray zipPackage(const QList<QPair<QByteArray, QByteArray>> &parts,
                             const QList<RepeatedPart> &repeated = {}, bool stored = false)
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
    if (stored)
        archive_write_zip_set_compression_store(a);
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

// A little-endian record field of `size` bytes.
inline QByteArray zipField(quint64 value, int size)
{
    QByteArray out;
    for (int i = 0; i < size; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

// The package in zip64 form: a zip64 end record and its locator put before the end record.
// The zip64 record gives the directory's size as `declared` (-1: its real size), and so does
// the end record, whose offset field is saturated; `saturated` saturates every field of the
// end record instead, as some writers leave it once they switch to zip64.
inline QByteArray asZip64(const QByteArray &zip, qint64 declared = -1, bool saturated = false)
{
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const auto le = [&zip](qsizetype at, int size) {
        quint64 v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | quint8(zip[at + i]);
        return v;
    };
    const quint64 entries = le(end + 10, 2), offset = le(end + 16, 4);
    const quint64 size = declared < 0 ? le(end + 12, 4) : quint64(declared);
    const QByteArray record = zipField(0x06064b50, 4) + zipField(44, 8) + zipField(45, 2) +
                              zipField(45, 2) + zipField(0, 4) + zipField(0, 4) +
                              zipField(entries, 8) + zipField(entries, 8) + zipField(size, 8) +
                              zipField(offset, 8);
    const QByteArray locator =
        zipField(0x07064b50, 4) + zipField(0, 4) + zipField(quint64(end), 8) + zipField(1, 4);
    QByteArray tail = zip.mid(end);
    if (saturated)
        tail.replace(8, 12,
                     zipField(0xffff, 2) + zipField(0xffff, 2) + zipField(0xffffffff, 4) +
                         zipField(0xffffffff, 4));
    else
        tail.replace(12, 8,
                     zipField(std::min<quint64>(size, 0xffffffff), 4) + zipField(0xffffffff, 4));
    return zip.left(end) + record + locator + tail;
}

// A file of `size` bytes (up to 64) that starts with `signature` and ends, as far as it
// reaches, with a zip64 locator naming a record far past the file's end and an empty end
// record: the tiny hostile shape (at 42 bytes the locator is the whole head).
inline QByteArray tinyZip(int size, const QByteArray &signature)
{
    const QByteArray tail = zipField(0x07064b50, 4) + zipField(0, 4) + zipField(1ULL << 62, 8) +
                            zipField(1, 4) + zipField(0x06054b50, 4) + QByteArray(18, '\0');
    QByteArray bytes = (QByteArray(64, '\0') + tail).right(size);
    const int head = std::min(size, int(signature.size()));
    return bytes.replace(0, head, signature.left(head));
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
