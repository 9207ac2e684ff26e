#pragma once
// Zip packages made in memory by tests and benchmarks of the package readers (links
// libarchive and zlib). Large parts are given as a piece repeated: they are deflated piece by
// piece, so a 70 MiB part costs its few hundred compressed kilobytes and never its size.
// rawZip writes every record field by field, for the forms and shapes no library writes.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <algorithm>
#include <functional>
#include <vector>
#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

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

// A part as rawZip writes it: its bytes as packed by `method`, the size and CRC-32 of the
// bytes unpacked, and how the local header tells them.
struct RawPart {
    QByteArray name;
    QByteArray packed;
    int method = 0; // 0 stored, 8 deflate, 12 bzip2, 14 LZMA
    quint64 size = 0;
    quint32 crc = 0;
    // Sizes and CRC after the data in a descriptor (flag 8), as a writer to a pipe leaves
    // them, and 0 in the local header.
    bool streamed = false;
    // The local header gives sizes 0 without the flag; the directory has them.
    bool localSizesZero = false;
};

inline quint32 crcOf(const QByteArray &bytes)
{
    return quint32(crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData()),
                           size_t(bytes.size())));
}

inline RawPart storedPart(const QByteArray &name, const QByteArray &data)
{
    return {name, data, 0, quint64(data.size()), crcOf(data)};
}

// Raw deflate, as zip parts hold it.
inline RawPart deflatedPart(const QByteArray &name, const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray packed(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(packed.data());
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return {name, packed, 8, quint64(data.size()), crcOf(data)};
}

// Appends a part's local header, packed bytes and descriptor to `out`, and its directory
// entry to `central`.
inline void appendRawPart(const RawPart &p, QByteArray &out, QByteArray &central)
{
    const QByteArray common = zipField(20, 2) + zipField(p.streamed ? 8 : 0, 2) +
                              zipField(quint64(p.method), 2) + zipField(0, 4);
    const QByteArray sizes =
        zipField(p.crc, 4) + zipField(quint64(p.packed.size()), 4) + zipField(p.size, 4);
    central += zipField(0x02014b50, 4) + zipField(20, 2) + common + sizes +
               zipField(quint64(p.name.size()), 2) + zipField(0, 8) + zipField(0, 4) +
               zipField(quint64(out.size()), 4) + p.name;
    out += zipField(0x04034b50, 4) + common +
           (p.streamed || p.localSizesZero ? QByteArray(12, '\0') : sizes) +
           zipField(quint64(p.name.size()), 2) + zipField(0, 2) + p.name + p.packed;
    if (p.streamed)
        out += zipField(0x08074b50, 4) + sizes;
}

// The directory of `count` entries after the parts, and the end record.
inline QByteArray rawDirectory(const QByteArray &parts, const QByteArray &central, int count)
{
    return central + zipField(0x06054b50, 4) + zipField(0, 4) + zipField(quint64(count), 2) +
           zipField(quint64(count), 2) + zipField(quint64(central.size()), 4) +
           zipField(quint64(parts.size()), 4) + zipField(0, 2);
}

// A package of the parts in order, then the directory and the end record.
inline QByteArray rawZip(const QList<RawPart> &parts)
{
    QByteArray out, central;
    for (const RawPart &p : parts)
        appendRawPart(p, out, central);
    return out + rawDirectory(out, central, int(parts.size()));
}

// A workbook of `sheets` sheets whose parts overlap, each one's deflated bytes running over
// all the parts after it: part k is a stored block quoting part k+1's local header, which the
// stream then reads on into part k+1's own blocks, and so on to one shared kernel of
// `emptyBlocks` empty blocks (a multiple of 4) that makes no output. Every sheet unpacks to
// the local headers after its own, with true sizes and CRCs, and re-reads the whole kernel:
// the work grows with sheets x kernel while the file stays the kernel's size.
inline QByteArray overlappingSheets(int sheets, qint64 emptyBlocks)
{
    // Four empty fixed-Huffman blocks (10 bits each) in 5 bytes, then the final empty stored
    // block.
    const QByteArray kernel = QByteArray("\x02\x08\x20\x80\x00", 5).repeated(emptyBlocks / 4) +
                              QByteArray("\x01\x00\x00\xff\xff", 5);
    QByteArray names, rels;
    for (int k = 1; k <= sheets; ++k) {
        const QByteArray n = QByteArray::number(k);
        names += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    }
    QByteArray out, central;
    appendRawPart(deflatedPart("xl/workbook.xml",
                               "<workbook xmlns:r=\"r\"><sheets>" + names + "</sheets></workbook>"),
                  out, central);
    appendRawPart(
        deflatedPart("xl/_rels/workbook.xml.rels", "<Relationships>" + rels + "</Relationships>"),
        out, central);
    // From the last sheet back: each local header gives the sizes and CRC of the stream that
    // starts after it.
    std::vector<QByteArray> locals(size_t(sheets) + 2);
    std::vector<quint64> packed(size_t(sheets) + 2), size(size_t(sheets) + 2);
    std::vector<quint32> crc(size_t(sheets) + 2);
    for (size_t k = size_t(sheets); k >= 1; --k) {
        if (k == size_t(sheets)) {
            packed[k] = quint64(kernel.size());
        } else {
            const QByteArray &next = locals[k + 1];
            packed[k] = 5 + quint64(next.size()) + packed[k + 1];
            size[k] = quint64(next.size()) + size[k + 1];
            crc[k] = quint32(crc32_combine(crcOf(next), crc[k + 1], z_off_t(size[k + 1])));
        }
        const QByteArray name = "xl/worksheets/sheet" + QByteArray::number(qint64(k)) + ".xml";
        locals[k] = zipField(0x04034b50, 4) + zipField(20, 2) + zipField(0, 2) + zipField(8, 2) +
                    zipField(0, 4) + zipField(crc[k], 4) + zipField(packed[k], 4) +
                    zipField(size[k], 4) + zipField(quint64(name.size()), 2) + zipField(0, 2) +
                    name;
    }
    for (size_t k = 1; k <= size_t(sheets); ++k) {
        central += zipField(0x02014b50, 4) + zipField(20, 2) + locals[k].mid(4, 26) +
                   zipField(0, 6) + zipField(0, 4) + zipField(quint64(out.size()), 4) +
                   locals[k].mid(30);
        out += locals[k];
        if (k < size_t(sheets))
            out += zipField(0, 1) + zipField(quint64(locals[k + 1].size()), 2) +
                   zipField(quint64(locals[k + 1].size()) ^ 0xffff, 2);
    }
    out += kernel;
    return out + rawDirectory(out, central, sheets + 2);
}

} // namespace qeltest
