#include "platform/excel/workbook.h"

#include "platform/vcl/ansi_codec.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtEndian>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <freexl.h>
#include <lzma.h>
#include <optional>
#include <set>
#include <xlsxwriter.h>
#include <zlib.h>

namespace
{

// Caps on what a package may make the reader hold (XML parts and pictures).
constexpr qint64 MaxPartBytes = 64LL * 1024 * 1024;
constexpr qint64 MaxPackageBytes = 256LL * 1024 * 1024;
constexpr int MaxEntries = 20000;
// The central directory: room for MaxEntries entries with long names, far above what a real
// workbook's takes.
constexpr qint64 MaxDirectoryBytes = qint64(MaxEntries) * 512;
constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;
constexpr int EmuPerPixel = 9525;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// "AB12" -> (12, 28); false for anything else.
bool parseCellRef(QStringView ref, int &row, int &col)
{
    qsizetype i = 0;
    qint64 c = 0, r = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > TWorksheet::MaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit() || ref[i].unicode() >= 128)
            return false;
        r = r * 10 + (ref[i].unicode() - '0');
        if (r > TWorksheet::MaxRows)
            return false;
    }
    if (r < 1)
        return false;
    row = static_cast<int>(r);
    col = static_cast<int>(c);
    return true;
}

bool validCell(int row, int col)
{
    return row >= 1 && row <= TWorksheet::MaxRows && col >= 1 && col <= TWorksheet::MaxColumns;
}

// "xl/worksheets/" + "../drawings/d1.xml" -> "xl/drawings/d1.xml"; "/xl/a" -> "xl/a".
QString resolvePart(const QString &baseDir, const QString &target)
{
    QStringList parts;
    if (!target.startsWith(QLatin1Char('/')))
        parts = baseDir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != QLatin1String(".")) {
            parts << p;
        }
    }
    return parts.join(QLatin1Char('/'));
}

QString dirOf(const QString &part)
{
    const qsizetype at = part.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : part.left(at);
}

QString relsOf(const QString &part)
{
    return dirOf(part) + QStringLiteral("/_rels/") + part.mid(part.lastIndexOf('/') + 1) +
           QStringLiteral(".rels");
}

// A little-endian field of `size` bytes at `at`; the caller has checked that they are there.
quint64 littleEndian(const QByteArray &bytes, qint64 at, int size)
{
    quint64 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(bytes[at + i]);
    return v;
}

// Signatures and fixed sizes of the zip records the reader looks at.
constexpr quint64 LocalSignature = 0x04034b50, CentralSignature = 0x02014b50,
                  EndSignature = 0x06054b50, Zip64EndSignature = 0x06064b50,
                  Zip64LocatorSignature = 0x07064b50, DescriptorSignature = 0x08074b50;
constexpr qint64 LocalHeader = 30, CentralHeader = 46, EndRecord = 22, Zip64Locator = 20,
                 Zip64Record = 56;

QString tooManyParts()
{
    return QStringLiteral("工作簿的部件超过%1个，不能读取").arg(MaxEntries);
}

// A part as the central directory lists it.
struct ZipEntry {
    qint64 local = 0;   // offset of its local header
    qint64 data = 0;    // offset of its packed bytes, after the local header
    quint64 packed = 0; // their count
    quint64 size = 0;   // its bytes unpacked
    quint32 crc = 0;
    int method = 0;
    int flags = 0;
    qint64 nameAt = 0; // its name in the directory
    int nameSize = 0;
};

// The package's parts by name, from its central directory; empty when the directory is sound,
// else the reason. The directory is walked here, once, and never by the zip library, so no
// size or offset a file declares makes the reader walk more than MaxEntries entries in
// MaxDirectoryBytes. The end record is the last one in the file's tail whose comment ends the
// file, else the last one (a stored picture or the comment may hold its signature). A zip64
// locator before it leads to the zip64 record, whose fields then count (writers leave the
// classic ones saturated). The directory fills the bytes from its offset to the record
// exactly, as its size says. A name listed twice (an appending writer updating a part) means
// its last copy: the entry whose local header comes later.
// Each part owns the bytes from its local header to the end of its packed data (and of its
// data descriptor), before the directory; parts whose bytes overlap are damage. So unpacking
// every part reads each byte of the file at most once, and a part is unpacked from its own
// bytes with the directory's sizes, whatever its local header says.
QString readDirectory(const QByteArray &b, std::map<QString, ZipEntry> &entries)
{
    const QString damaged = QStringLiteral("工作簿文件已损坏");
    const qint64 size = b.size();
    qint64 end = -1;
    for (qint64 at = size - EndRecord; at >= std::max<qint64>(0, size - EndRecord - 0xFFFF); --at)
        if (b[at] == 'P' && littleEndian(b, at, 4) == EndSignature) {
            end = end < 0 ? at : end;
            // The record whose comment ends the file, when one does.
            if (at + EndRecord + qint64(littleEndian(b, at + 20, 2)) == size) {
                end = at;
                break;
            }
        }
    if (end < 0)
        return QStringLiteral("文件不是工作簿（无法按压缩包读取）");
    qint64 dirEnd = end;
    quint64 offset = littleEndian(b, end + 16, 4), bytes = littleEndian(b, end + 12, 4);
    const qint64 locator = end - Zip64Locator;
    if (locator >= 0 && littleEndian(b, locator, 4) == Zip64LocatorSignature) {
        const quint64 record = littleEndian(b, locator + 8, 8);
        if (locator < Zip64Record || record > quint64(locator - Zip64Record) ||
            littleEndian(b, qint64(record), 4) != Zip64EndSignature)
            return damaged;
        dirEnd = qint64(record);
        bytes = littleEndian(b, dirEnd + 40, 8);
        offset = littleEndian(b, dirEnd + 48, 8);
    }
    if (offset > quint64(dirEnd) || bytes != quint64(dirEnd) - offset)
        return damaged;
    if (bytes > quint64(MaxDirectoryBytes))
        return QStringLiteral("工作簿的部件目录过大，不能读取");
    int count = 0;
    for (qint64 at = qint64(offset); at < dirEnd;) {
        if (dirEnd - at < CentralHeader || littleEndian(b, at, 4) != CentralSignature)
            return damaged;
        const int nameSize = int(littleEndian(b, at + 28, 2));
        const int extraSize = int(littleEndian(b, at + 30, 2));
        const qint64 next =
            at + CentralHeader + nameSize + extraSize + qint64(littleEndian(b, at + 32, 2));
        if (next > dirEnd)
            return damaged;
        if (++count > MaxEntries)
            return tooManyParts();
        ZipEntry e;
        e.flags = int(littleEndian(b, at + 8, 2));
        e.method = int(littleEndian(b, at + 10, 2));
        e.crc = quint32(littleEndian(b, at + 16, 4));
        e.size = littleEndian(b, at + 24, 4);
        e.packed = littleEndian(b, at + 20, 4);
        quint64 local = littleEndian(b, at + 42, 4);
        // Fields too large for the classic entry are in its zip64 field, in this order.
        const qint64 extraEnd = at + CentralHeader + nameSize + extraSize;
        for (qint64 x = at + CentralHeader + nameSize; x + 4 <= extraEnd;) {
            const qint64 fieldEnd = std::min(extraEnd, x + 4 + qint64(littleEndian(b, x + 2, 2)));
            if (littleEndian(b, x, 2) == 0x0001) {
                qint64 v = x + 4;
                for (quint64 *field : {&e.size, &e.packed, &local})
                    if (*field == 0xFFFFFFFF && v + 8 <= fieldEnd) {
                        *field = littleEndian(b, v, 8);
                        v += 8;
                    }
                break;
            }
            x = fieldEnd;
        }
        if (local > offset || offset - local < quint64(LocalHeader))
            return damaged;
        e.local = qint64(local);
        e.nameAt = at + CentralHeader;
        e.nameSize = nameSize;
        const auto [it, fresh] =
            entries.try_emplace(QString::fromUtf8(b.constData() + e.nameAt, nameSize), e);
        if (!fresh && it->second.local < e.local)
            it->second = e;
        at = next;
    }
    // The bytes each part owns: [local header, end of its data or descriptor).
    std::vector<std::pair<qint64, qint64>> spans;
    spans.reserve(entries.size());
    for (auto &[name, e] : entries) {
        e.data = e.local + LocalHeader + qint64(littleEndian(b, e.local + 26, 2)) +
                 qint64(littleEndian(b, e.local + 28, 2));
        if (e.data > qint64(offset) || e.packed > quint64(qint64(offset) - e.data))
            return damaged;
        qint64 partEnd = e.data + qint64(e.packed);
        // A descriptor after the data takes 12 bytes at least, 16 with its signature.
        if (littleEndian(b, e.local + 6, 2) & 0x08)
            partEnd += partEnd + 4 <= qint64(offset) &&
                               littleEndian(b, partEnd, 4) == DescriptorSignature
                           ? 16
                           : 12;
        if (partEnd > qint64(offset))
            return damaged;
        spans.emplace_back(e.local, partEnd);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return damaged;
    return {};
}

// Unpacks one part's `packed` bytes at `in` by its zip method (stored, deflate, bzip2 or
// LZMA) into `out`, which must come to `size` bytes exactly with the given CRC. Reads those
// bytes only and never makes more than `size`; false for damage or another method.
bool unpack(const char *in, quint64 packed, int method, quint64 size, quint32 crc,
            QByteArray &out)
{
    out.clear();
    char buf[65536];
    // Keeps what a step made; false once the part would pass its size.
    const auto keep = [&](size_t made) {
        if (quint64(out.size()) + made > size)
            return false;
        out.append(buf, qsizetype(made));
        return true;
    };
    bool ended = false;
    switch (method) {
    case 0:
        if (packed != size)
            return false;
        out = QByteArray(in, qsizetype(packed));
        ended = true;
        break;
    case 8: {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return false;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
        z.avail_in = uInt(packed);
        int rc = Z_OK;
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef *>(buf);
            z.avail_out = sizeof buf;
            rc = inflate(&z, Z_NO_FLUSH);
            if ((rc == Z_OK || rc == Z_STREAM_END) && !keep(sizeof buf - z.avail_out))
                rc = Z_DATA_ERROR;
        }
        inflateEnd(&z);
        ended = rc == Z_STREAM_END;
        break;
    }
    case 12: {
        bz_stream z{};
        if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK)
            return false;
        z.next_in = const_cast<char *>(in);
        z.avail_in = unsigned(packed);
        int rc = BZ_OK;
        while (rc == BZ_OK) {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            const unsigned before = z.avail_in;
            rc = BZ2_bzDecompress(&z);
            const size_t made = sizeof buf - z.avail_out;
            if ((rc == BZ_OK || rc == BZ_STREAM_END) && !keep(made))
                rc = BZ_DATA_ERROR;
            else if (rc == BZ_OK && made == 0 && z.avail_in == before)
                break; // the input ended before the stream
        }
        BZ2_bzDecompressEnd(&z);
        ended = rc == BZ_STREAM_END;
        break;
    }
    case 14: {
        // A version (2 bytes), the size of the properties (2) and the properties (5), then
        // the LZMA data, which may or may not close with an end marker.
        if (packed < 9 || in[2] != 5 || in[3] != 0)
            return false;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_properties_decode(&filters[0], nullptr,
                                   reinterpret_cast<const uint8_t *>(in) + 4, 5) != LZMA_OK)
            return false;
        auto *options = static_cast<lzma_options_lzma *>(filters[0].options);
        // The part's size bounds the dictionary it needs, whatever the properties ask for.
        const quint64 needed = std::max<quint64>(size, LZMA_DICT_SIZE_MIN);
        if (options->dict_size > needed)
            options->dict_size = uint32_t(needed);
        filters[0].id = LZMA_FILTER_LZMA1EXT;
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        options->ext_size_low = uint32_t(size);
        options->ext_size_high = uint32_t(size >> 32);
        lzma_stream z = LZMA_STREAM_INIT;
        lzma_ret rc = lzma_raw_decoder(&z, filters);
        free(options);
        z.next_in = reinterpret_cast<const uint8_t *>(in) + 9;
        z.avail_in = size_t(packed - 9);
        while (rc == LZMA_OK) {
            z.next_out = reinterpret_cast<uint8_t *>(buf);
            z.avail_out = sizeof buf;
            const size_t before = z.avail_in;
            rc = lzma_code(&z, LZMA_RUN);
            const size_t made = sizeof buf - z.avail_out;
            if ((rc == LZMA_OK || rc == LZMA_STREAM_END) && !keep(made))
                rc = LZMA_DATA_ERROR;
            else if (rc == LZMA_OK && made == 0 && z.avail_in == before)
                break;
        }
        lzma_end(&z);
        ended = rc == LZMA_STREAM_END;
        break;
    }
    default:
        return false;
    }
    return ended && quint64(out.size()) == size &&
           quint32(crc32_z(0, reinterpret_cast<const Bytef *>(out.constData()),
                           size_t(out.size()))) == crc;
}

// The parts of a package. Parts are found through the central directory, read once, so a
// read decompresses only the parts asked for and passes over the others whatever their size
// (a pivot cache, external links, custom XML, printer settings). The caps bound every part
// read and their sum.
class Package
{
public:
    explicit Package(const QByteArray &bytes) : m_bytes(bytes) {}

    // Reads the named parts not read yet; a name the package lacks is no error. readAll
    // reads every part and lists the names in the order of their bytes in the file. False
    // with the reason for a file that is no package, a damaged one or a part past the caps.
    bool read(const std::set<QString> &names, QString *error)
    {
        if (!indexed(error))
            return false;
        for (const QString &name : names)
            if (const auto it = m_entries.find(name);
                it != m_entries.end() && !m_parts.count(name) && !readPart(name, it->second, error))
                return false;
        return true;
    }
    bool readAll(std::vector<QString> &order, QString *error)
    {
        if (!indexed(error))
            return false;
        std::vector<std::pair<qint64, QString>> byPlace;
        for (const auto &[name, entry] : m_entries)
            byPlace.emplace_back(entry.local, name);
        std::sort(byPlace.begin(), byPlace.end());
        for (const auto &[local, name] : byPlace) {
            if (!m_parts.count(name) && !readPart(name, m_entries.at(name), error))
                return false;
            order.push_back(name);
        }
        return true;
    }

    // A part read; nullptr when the package lacks it or it was not asked for.
    const QByteArray *part(const QString &name) const
    {
        const auto it = m_parts.find(name);
        return it == m_parts.end() ? nullptr : &it->second;
    }
    QByteArray &operator[](const QString &name) { return m_parts[name]; }
    // True when the package has a part of that name (known after the first read).
    bool has(const QString &name) const { return m_entries.count(name) > 0; }
    // Lets a part go once it is read.
    void drop(const QString &name) { m_parts.erase(name); }

private:
    bool indexed(QString *error)
    {
        if (!m_indexed) {
            m_indexed = true;
            m_indexError = readDirectory(m_bytes, m_entries);
            if (!m_indexError.isEmpty())
                m_entries.clear();
        }
        if (!m_indexError.isEmpty())
            setError(error, m_indexError);
        return m_indexError.isEmpty();
    }

    // Unpacks one part from its own bytes with the directory's sizes; its local header must
    // carry the directory's name and method. Its size must be within the caps before a byte
    // is unpacked.
    bool readPart(const QString &name, const ZipEntry &e, QString *error)
    {
        const auto damaged = [&] {
            setError(error, QStringLiteral("工作簿部件%1已损坏").arg(name));
            return false;
        };
        if (e.size > quint64(MaxPartBytes) || m_total + qint64(e.size) > MaxPackageBytes) {
            setError(error, QStringLiteral("工作簿部件%1过大，不能读取").arg(name));
            return false;
        }
        const int localFlags = int(littleEndian(m_bytes, e.local + 6, 2));
        if (littleEndian(m_bytes, e.local, 4) != LocalSignature ||
            qint64(littleEndian(m_bytes, e.local + 26, 2)) != e.nameSize ||
            memcmp(m_bytes.constData() + e.local + LocalHeader, m_bytes.constData() + e.nameAt,
                   size_t(e.nameSize)) != 0 ||
            int(littleEndian(m_bytes, e.local + 8, 2)) != e.method || ((e.flags | localFlags) & 1))
            return damaged();
        QByteArray data;
        if (!unpack(m_bytes.constData() + e.data, e.packed, e.method, e.size, e.crc, data))
            return damaged();
        m_total += data.size();
        m_parts[name] = std::move(data);
        return true;
    }

    QByteArray m_bytes;
    std::map<QString, ZipEntry> m_entries;
    bool m_indexed = false;
    QString m_indexError;
    std::map<QString, QByteArray> m_parts;
    qint64 m_total = 0; // bytes of every part read
};

// Deepest element nesting a part may have; the parts of real workbooks stay below 12.
constexpr int MaxXmlDepth = 64;

// A token reader over one XML part. It keeps the element depth, refuses nesting deeper than
// MaxXmlDepth and any document type declaration (workbook parts have none; entity
// definitions only serve to blow text up), and words a malformed part with its name and
// position. The readers below walk tokens through it and never recurse, so the depth a
// file may claim costs nothing on the stack.
class PartReader
{
public:
    PartReader(const QByteArray &xml, const QString &part) : m_r(xml), m_part(part)
    {
        // Prefixes are not resolved: the readers match local names only, and parts whose
        // writer forgot to declare a prefix ("r:id" without xmlns:r) are read all the same.
        m_r.setNamespaceProcessing(false);
    }

    // The next token; false at the end of the part or at the first fault (see failed()).
    // depth() counts the open elements, the one a start or end token names included.
    bool next()
    {
        if (m_popPending) {
            --m_depth;
            m_popPending = false;
        }
        if (!m_error.isEmpty() || m_r.atEnd())
            return false;
        switch (m_r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++m_depth > MaxXmlDepth) {
                m_error = QStringLiteral("工作簿部件%1的层次超过%2层，不能读取")
                              .arg(m_part)
                              .arg(MaxXmlDepth);
                return false;
            }
            return true;
        case QXmlStreamReader::EndElement:
            m_popPending = true;
            return true;
        case QXmlStreamReader::DTD:
            m_error = QStringLiteral("工作簿部件%1含有文档类型声明，不能读取").arg(m_part);
            return false;
        case QXmlStreamReader::Invalid:
            return false;
        default:
            return true;
        }
    }

    QXmlStreamReader &r() { return m_r; }
    int depth() const { return m_depth; }
    bool isStart(QLatin1String name) const { return m_r.isStartElement() && m_r.name() == name; }
    bool isEnd(QLatin1String name) const { return m_r.isEndElement() && m_r.name() == name; }
    bool failed() const { return !m_error.isEmpty() || m_r.hasError(); }
    // Call after next() answered false: true when the part was read whole, else false with
    // the reason.
    bool finish(QString *error) const
    {
        if (!failed())
            return true;
        setError(error, !m_error.isEmpty()
                            ? m_error
                            : QStringLiteral("工作簿部件%1的内容有误（第%2行第%3列），不能读取")
                                  .arg(m_part)
                                  .arg(m_r.lineNumber())
                                  .arg(m_r.columnNumber()));
        return false;
    }

private:
    QXmlStreamReader m_r;
    QString m_part;
    QString m_error;
    int m_depth = 0;
    bool m_popPending = false;
};

// One relationship: the target part (resolved against the source's folder) and its type,
// empty when the writer left it out.
struct Rel {
    QString target;
    QString type;
    // A type names what the target is by its last path segment ("/worksheet").
    bool isType(QLatin1String last) const
    {
        return type.size() > last.size() && type.endsWith(last) &&
               type.at(type.size() - last.size() - 1) == QLatin1Char('/');
    }
};
using Rels = std::map<QString, Rel>;

// Id -> relationship of a relationships part.
bool readRels(const QByteArray &xml, const QString &part, const QString &baseDir, Rels &out,
              QString *error)
{
    PartReader pr(xml, part);
    while (pr.next()) {
        const auto a = pr.r().attributes();
        if (pr.isStart(QLatin1String("Relationship")) && out.size() < 100000 &&
            a.value(QLatin1String("TargetMode")) != QLatin1String("External"))
            out[a.value(QLatin1String("Id")).toString()] = {
                resolvePart(baseDir, a.value(QLatin1String("Target")).toString()),
                a.value(QLatin1String("Type")).toString()};
    }
    return pr.finish(error);
}

// A sheet of workbook.xml whose part holds cells. Chart, macro and dialog sheets are not
// worksheets; a relationship without a type is judged by the target's folder.
bool isWorksheet(const Rel &rel)
{
    if (rel.target.isEmpty())
        return false;
    if (!rel.type.isEmpty())
        return rel.isType(QLatin1String("worksheet"));
    for (const char *folder : {"chartsheets/", "macrosheets/", "dialogsheets/"})
        if (rel.target.contains(QLatin1String(folder)))
            return false;
    return true;
}

// A DrawingML drawing (the part that anchors pictures). Comments come with a legacy VML
// drawing of their own, which is not read (and often not even well-formed XML).
bool isDrawing(const Rel &rel)
{
    if (!rel.type.isEmpty())
        return rel.isType(QLatin1String("drawing"));
    return rel.target.contains(QLatin1String("drawings/")) &&
           rel.target.endsWith(QLatin1String(".xml")) && !rel.target.contains("/_rels/");
}

// The texts of a shared-string part: every <t> of an <si>, phonetic runs left out.
bool readSharedStrings(const QByteArray &xml, const QString &part, QStringList &out, QString *error)
{
    PartReader pr(xml, part);
    QString current;
    int inSi = 0, inT = 0, inPhonetic = 0;
    while (pr.next()) {
        QXmlStreamReader &r = pr.r();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("si")) {
                if (inSi++ == 0)
                    current.clear();
            } else if (inSi && r.name() == QLatin1String("rPh")) {
                ++inPhonetic;
            } else if (inSi && r.name() == QLatin1String("t")) {
                ++inT;
            }
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("si") && inSi > 0) {
                if (--inSi == 0) {
                    out << current;
                    if (out.size() > TWorkbook::MaxCells) {
                        setError(error, QStringLiteral("工作簿的共享文本超过%1条，不能读取")
                                            .arg(TWorkbook::MaxCells));
                        return false;
                    }
                }
            } else if (r.name() == QLatin1String("rPh") && inPhonetic > 0) {
                --inPhonetic;
            } else if (r.name() == QLatin1String("t") && inT > 0) {
                --inT;
            }
        } else if (r.isCharacters() && inSi && inT && !inPhonetic) {
            current += r.text();
        }
    }
    return pr.finish(error);
}

struct Reading {
    qint64 cells = 0;
};

QString tooManyCells()
{
    return QStringLiteral("工作簿的单元格超过%1个，不能读取").arg(TWorkbook::MaxCells);
}

// One cell of a sheet part while its element is open.
struct CellReading {
    int depth = 0; // depth of the <c> element; 0 outside a cell
    int row = 0, col = 0;
    bool valid = false;
    QString type;
    QString text;
    bool hasValue = false;
    int inV = 0, inInline = 0, inT = 0, inPhonetic = 0;
};

void storeCell(const CellReading &c, const QStringList &strings, TWorksheet &ws)
{
    const QString &v = c.text;
    if (c.type == QLatin1String("s")) {
        bool ok = false;
        const int i = v.toInt(&ok);
        if (ok && i >= 0 && i < strings.size())
            ws.SetValue(c.row, c.col, strings[i]);
    } else if (c.type == QLatin1String("str") || c.type == QLatin1String("inlineStr") ||
               c.type == QLatin1String("e")) {
        ws.SetValue(c.row, c.col, v);
    } else if (c.type == QLatin1String("b")) {
        ws.SetValue(c.row, c.col,
                    v == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    } else {
        bool ok = false;
        const double d = v.toDouble(&ok);
        ws.SetValue(c.row, c.col, ok && std::isfinite(d) ? QVariant(d) : QVariant(v));
    }
}

bool readSheet(const QByteArray &xml, const QString &part, const QStringList &strings,
               TWorksheet &ws, Reading &rd, QString *error)
{
    PartReader pr(xml, part);
    int curRow = 0, nextCol = 1;
    CellReading cell;
    while (pr.next()) {
        QXmlStreamReader &x = pr.r();
        if (cell.depth > 0) {
            // Inside a cell: the value is the text of <v>, or of the <t>s of an inline
            // string (phonetic runs left out); formulas and the rest are not read.
            const QStringView name = x.name();
            if (x.isStartElement()) {
                if (name == QLatin1String("v")) {
                    ++cell.inV;
                    cell.hasValue = true;
                } else if (name == QLatin1String("is")) {
                    ++cell.inInline;
                    cell.hasValue = true;
                } else if (name == QLatin1String("t")) {
                    ++cell.inT;
                } else if (name == QLatin1String("rPh")) {
                    ++cell.inPhonetic;
                }
            } else if (x.isEndElement()) {
                if (pr.depth() == cell.depth) {
                    if (cell.hasValue && cell.valid) {
                        if (++rd.cells > TWorkbook::MaxCells) {
                            setError(error, tooManyCells());
                            return false;
                        }
                        storeCell(cell, strings, ws);
                    }
                    cell = CellReading();
                } else if (name == QLatin1String("v")) {
                    cell.inV = std::max(0, cell.inV - 1);
                } else if (name == QLatin1String("is")) {
                    cell.inInline = std::max(0, cell.inInline - 1);
                } else if (name == QLatin1String("t")) {
                    cell.inT = std::max(0, cell.inT - 1);
                } else if (name == QLatin1String("rPh")) {
                    cell.inPhonetic = std::max(0, cell.inPhonetic - 1);
                }
            } else if (x.isCharacters() &&
                       (cell.inV || (cell.inInline && cell.inT && !cell.inPhonetic))) {
                cell.text += x.text();
            }
            continue;
        }
        if (!x.isStartElement())
            continue;
        const auto a = x.attributes();
        const QStringView name = x.name();
        if (name == QLatin1String("row")) {
            bool ok = false;
            const int row = a.value(QLatin1String("r")).toInt(&ok);
            curRow = ok ? row : curRow + 1;
            nextCol = 1;
            const double ht = a.value(QLatin1String("ht")).toDouble(&ok);
            if (ok && std::isfinite(ht))
                ws.SetRowHeight(curRow, ht);
        } else if (name == QLatin1String("col")) {
            bool okMin = false, okMax = false, okW = false;
            const int mn = a.value(QLatin1String("min")).toInt(&okMin);
            const int mx = a.value(QLatin1String("max")).toInt(&okMax);
            const double w = a.value(QLatin1String("width")).toDouble(&okW);
            if (okMin && okMax && okW && std::isfinite(w) && mn >= 1 && mx >= mn) {
                // Stored widths include the cell padding: 5 pixels of 7 per character.
                const double px = std::round(std::clamp(w, 0.0, 255.0) * 7);
                const double chars = px > 12 ? (px - 5) / 7 : px / 12;
                // A range usually spans the rest of the sheet: keep the first columns only.
                for (int c = mn; c <= std::min({mx, mn + 255, TWorksheet::MaxColumns}); ++c)
                    ws.SetColumnWidth(c, chars);
            }
        } else if (name == QLatin1String("c")) {
            cell.depth = pr.depth();
            cell.row = curRow;
            cell.col = nextCol;
            const QString ref = a.value(QLatin1String("r")).toString();
            cell.valid = ref.isEmpty() || parseCellRef(ref, cell.row, cell.col);
            if (cell.valid)
                nextCol = cell.col + 1;
            cell.valid = cell.valid && validCell(cell.row, cell.col);
            cell.type = a.value(QLatin1String("t")).toString();
        } else if (name == QLatin1String("mergeCell")) {
            const QStringList ends = a.value(QLatin1String("ref")).toString().split(':');
            TSheetMerge m;
            if (ends.size() == 2 && parseCellRef(ends[0], m.Top, m.Left) &&
                parseCellRef(ends[1], m.Bottom, m.Right) && m.Bottom >= m.Top &&
                m.Right >= m.Left && ws.Merges().size() < 100000)
                ws.Merge(m);
        }
    }
    return pr.finish(error);
}

// Picture anchors of a drawing part, each with the package name of its picture in FileName
// (its bytes are read later); a picture the package lacks is left out. Reading stops at
// `room` pictures.
bool readDrawing(const QByteArray &xml, const QString &part, const Rels &rels, const Package &pkg,
                 std::vector<TSheetPicture> &out, size_t room, QString *error)
{
    if (out.size() >= room)
        return true;
    PartReader pr(xml, part);
    TSheetPicture pic;
    bool inAnchor = false, inFrom = false, isPic = false, haveExt = false;
    // The position element of <from> being read, its depth and text.
    QString field, fieldText;
    int fieldDepth = 0;
    while (pr.next()) {
        QXmlStreamReader &r = pr.r();
        const QStringView name = r.name();
        if (r.isCharacters()) {
            if (fieldDepth > 0 && fieldText.size() < 64)
                fieldText += r.text();
        } else if (r.isStartElement()) {
            if (name == QLatin1String("twoCellAnchor") || name == QLatin1String("oneCellAnchor")) {
                pic = TSheetPicture();
                inAnchor = true;
                isPic = haveExt = false;
            } else if (inAnchor && name == QLatin1String("from")) {
                inFrom = true;
            } else if (inFrom && fieldDepth == 0 &&
                       (name == QLatin1String("col") || name == QLatin1String("row") ||
                        name == QLatin1String("colOff") || name == QLatin1String("rowOff"))) {
                field = name.toString();
                fieldText.clear();
                fieldDepth = pr.depth();
            } else if (inAnchor && name == QLatin1String("pic")) {
                isPic = true;
            } else if (inAnchor && name == QLatin1String("ext") && !haveExt) {
                const auto a = r.attributes();
                auto pixels = [](qint64 emu) {
                    return static_cast<int>(std::min<qint64>(
                        (std::clamp<qint64>(emu, 0, 1LL << 40) + EmuPerPixel / 2) / EmuPerPixel,
                        1 << 20));
                };
                pic.Width = pixels(a.value(QLatin1String("cx")).toLongLong());
                pic.Height = pixels(a.value(QLatin1String("cy")).toLongLong());
                haveExt = true;
            } else if (inAnchor && name == QLatin1String("blip")) {
                for (const auto &attr : r.attributes())
                    if (attr.name() == QLatin1String("embed")) {
                        const auto it = rels.find(attr.value().toString());
                        if (it != rels.end() && pkg.has(it->second.target))
                            pic.FileName = it->second.target;
                    }
            }
        } else if (r.isEndElement()) {
            if (fieldDepth > 0 && pr.depth() == fieldDepth) {
                fieldDepth = 0;
                const qint64 v = fieldText.trimmed().toLongLong();
                const qint64 px =
                    (std::clamp<qint64>(v, 0, 1LL << 40) + EmuPerPixel / 2) / EmuPerPixel;
                if (field == QLatin1String("col"))
                    pic.Col =
                        static_cast<int>(std::clamp<qint64>(v, 0, TWorksheet::MaxColumns - 1)) + 1;
                else if (field == QLatin1String("row"))
                    pic.Row =
                        static_cast<int>(std::clamp<qint64>(v, 0, TWorksheet::MaxRows - 1)) + 1;
                else if (field == QLatin1String("colOff"))
                    pic.OffsetX = static_cast<int>(std::min<qint64>(px, 1 << 20));
                else
                    pic.OffsetY = static_cast<int>(std::min<qint64>(px, 1 << 20));
            } else if (name == QLatin1String("from")) {
                inFrom = false;
            } else if (name == QLatin1String("twoCellAnchor") ||
                       name == QLatin1String("oneCellAnchor")) {
                if (isPic && !pic.FileName.isEmpty()) {
                    out.push_back(pic);
                    if (out.size() >= room)
                        return true;
                }
                inAnchor = false;
            }
        }
    }
    return pr.finish(error);
}

// Pictures of the sheets: sheet -> drawing -> media. They are all a sheet's relationships
// are read for, so a relationships or drawing part that is missing or broken costs that
// part's pictures and never the workbook; the reader's bounds apply to these parts all the
// same. Each drawing and picture is read once however often it is named, and every sheet
// naming a drawing gets its pictures, the bytes shared. A sheet takes pictures until it
// holds MaxPictures; those a drawing gives to sheets after the first stop at
// MaxSharedPictures in all, so sharing never multiplies what a file holds without bound.
// `leftOut` tells whether a cap kept pictures the file places from a sheet.
bool readPictures(const std::vector<QString> &sheetParts, Package &pkg,
                  std::vector<std::unique_ptr<TWorksheet>> &sheets, bool &leftOut,
                  QString *error)
{
    constexpr size_t MaxPictures = 10000;
    constexpr size_t MaxSharedPictures = 100000;
    leftOut = false;
    const auto readRelsOf = [&](const QString &part, Rels &out) {
        const QString name = relsOf(part);
        const QByteArray *xml = pkg.part(name);
        return xml && readRels(*xml, name, dirOf(part), out, nullptr);
    };
    std::vector<std::vector<QString>> drawings(sheetParts.size());
    std::set<QString> wanted;
    for (size_t i = 0; i < sheetParts.size(); ++i) {
        Rels sheetRels;
        if (!readRelsOf(sheetParts[i], sheetRels))
            continue;
        std::set<QString> named;
        for (const auto &[id, rel] : sheetRels)
            if (isDrawing(rel) && named.insert(rel.target).second) {
                drawings[i].push_back(rel.target);
                wanted.insert({rel.target, relsOf(rel.target)});
            }
    }
    for (const QString &part : sheetParts)
        pkg.drop(relsOf(part));
    if (!pkg.read(wanted, error))
        return false;
    std::map<QString, std::vector<TSheetPicture>> ofDrawing;
    std::set<QString> media;
    for (const std::vector<QString> &named : drawings)
        for (const QString &drawing : named) {
            if (ofDrawing.count(drawing))
                continue;
            std::vector<TSheetPicture> &pictures = ofDrawing[drawing];
            Rels drawingRels;
            const QByteArray *xml = pkg.part(drawing);
            // One picture past the cap shows that the drawing has more.
            if (!xml || !readRelsOf(drawing, drawingRels) ||
                !readDrawing(*xml, drawing, drawingRels, pkg, pictures, MaxPictures + 1,
                             nullptr)) {
                pictures.clear();
                continue;
            }
            for (const TSheetPicture &p : pictures)
                media.insert(p.FileName);
        }
    for (const QString &part : wanted)
        pkg.drop(part);
    if (!pkg.read(media, error))
        return false;
    std::set<QString> given;
    size_t shared = 0;
    for (size_t i = 0; i < sheetParts.size(); ++i) {
        size_t placed = 0;
        for (const QString &drawing : drawings[i]) {
            const bool again = !given.insert(drawing).second;
            for (const TSheetPicture &p : ofDrawing[drawing]) {
                const QByteArray *bytes = pkg.part(p.FileName);
                if (!bytes || bytes->isEmpty())
                    continue;
                if (placed >= MaxPictures || (again && shared >= MaxSharedPictures)) {
                    leftOut = true;
                    break;
                }
                TSheetPicture picture = p;
                picture.Data = *bytes;
                sheets[i]->AddPicture(picture);
                ++placed;
                shared += again ? 1 : 0;
            }
        }
    }
    return true;
}

// Cell values of a plain BIFF2 worksheet stream (as this system's direct export writes
// it); FreeXL reads the compound-file workbooks of later versions.
bool readBiff2(const QByteArray &b, TWorksheet &ws, QString *error)
{
    qint64 cells = 0;
    for (qsizetype at = 0; at + 4 <= b.size();) {
        const quint16 type = qFromLittleEndian<quint16>(b.constData() + at);
        const quint16 len = qFromLittleEndian<quint16>(b.constData() + at + 2);
        const char *d = b.constData() + at + 4;
        if (at + 4 + len > b.size()) {
            setError(error, QStringLiteral("工作表数据在第%1字节处不完整").arg(at));
            return false;
        }
        at += 4 + len;
        if (type == 0x000A)
            break;
        if ((type < 0x0002 || type > 0x0004) || len < 7)
            continue;
        if (++cells > TWorkbook::MaxCells) {
            setError(error, tooManyCells());
            return false;
        }
        const int row = qFromLittleEndian<quint16>(d) + 1;
        const int col = qFromLittleEndian<quint16>(d + 2) + 1;
        if (type == 0x0002 && len >= 9)
            ws.SetValue(row, col, static_cast<double>(qFromLittleEndian<quint16>(d + 7)));
        else if (type == 0x0003 && len >= 15)
            ws.SetValue(row, col, qFromLittleEndian<double>(d + 7));
        else if (type == 0x0004 && len >= 8 && 8 + quint8(d[7]) <= len)
            ws.SetValue(row, col, qel::ansi::decode(d + 8, quint8(d[7])));
    }
    return true;
}

QString numberText(double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15);
}

bool validSheetName(const QString &name)
{
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) ||
        name.endsWith(QLatin1Char('\'')))
        return false;
    for (QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return false;
    return true;
}

} // namespace

// ---- sheet ----

QVariant TWorksheet::Value(int row, int col) const
{
    const auto it = m_cells.find({row, col});
    return it == m_cells.end() ? QVariant() : it->second;
}

void TWorksheet::SetValue(int row, int col, const QVariant &value)
{
    if (!validCell(row, col))
        return;
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        m_cells.erase({row, col});
    else
        m_cells[{row, col}] = value;
}

void TWorksheet::SetText(int row, int col, const QString &text)
{
    if (text.startsWith(QLatin1Char('\''))) {
        SetValue(row, col, text.mid(1));
        return;
    }
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(d))
        SetValue(row, col, d);
    else
        SetValue(row, col, text);
}

QString TWorksheet::Text(int row, int col) const
{
    const QVariant v = Value(row, col);
    if (v.typeId() == QMetaType::Double)
        return numberText(v.toDouble());
    return v.toString();
}

double TWorksheet::RowHeight(int row) const
{
    const auto it = m_rowHeights.find(row);
    return it == m_rowHeights.end() ? 0 : it->second;
}

void TWorksheet::SetRowHeight(int row, double points)
{
    if (row >= 1 && row <= MaxRows)
        m_rowHeights[row] = std::clamp(points, 0.0, 409.0);
}

double TWorksheet::ColumnWidth(int col) const
{
    const auto it = m_colWidths.find(col);
    return it == m_colWidths.end() ? 0 : it->second;
}

void TWorksheet::SetColumnWidth(int col, double chars)
{
    if (col >= 1 && col <= MaxColumns)
        m_colWidths[col] = std::clamp(chars, 0.0, 255.0);
}

void TWorksheet::Merge(const TSheetMerge &m)
{
    if (validCell(m.Top, m.Left) && validCell(m.Bottom, m.Right) && m.Bottom >= m.Top &&
        m.Right >= m.Left)
        m_merges.push_back(m);
}

void TWorksheet::ClearCells()
{
    m_cells.clear();
    m_rowHeights.clear();
    m_colWidths.clear();
    m_merges.clear();
    m_pictures.clear();
}

void TWorksheet::InsertRow(int row)
{
    std::map<std::pair<int, int>, QVariant> cells;
    for (auto &[key, v] : m_cells) {
        const int r = key.first >= row ? key.first + 1 : key.first;
        if (r <= MaxRows)
            cells[{r, key.second}] = v;
    }
    m_cells.swap(cells);
    std::map<int, double> heights;
    for (auto [r, h] : m_rowHeights)
        if ((r >= row ? r + 1 : r) <= MaxRows)
            heights[r >= row ? r + 1 : r] = h;
    m_rowHeights.swap(heights);
    for (TSheetMerge &m : m_merges) {
        if (m.Top >= row)
            ++m.Top;
        if (m.Bottom >= row)
            ++m.Bottom;
    }
    for (TSheetPicture &p : m_pictures)
        if (p.Row >= row)
            ++p.Row;
}

int TWorksheet::UsedRows() const
{
    int n = 0;
    for (const auto &kv : m_cells)
        n = std::max(n, kv.first.first);
    return n;
}

int TWorksheet::UsedColumns() const
{
    int n = 0;
    for (const auto &kv : m_cells)
        n = std::max(n, kv.first.second);
    return n;
}

// ---- workbook ----

TWorkbook::TWorkbook()
{
    New();
}

TWorkbook::~TWorkbook() = default;
TWorkbook::TWorkbook(TWorkbook &&) noexcept = default;
TWorkbook &TWorkbook::operator=(TWorkbook &&) noexcept = default;

void TWorkbook::New()
{
    m_folded.clear();
    m_picturesLeftOut = false;
    m_sheets.clear();
    m_sheets.push_back(std::make_unique<TWorksheet>(QStringLiteral("Sheet1")));
}

TWorksheet *TWorkbook::Sheet(int index) const
{
    return index >= 1 && index <= Count() ? m_sheets[index - 1].get() : nullptr;
}

int TWorkbook::FindSheet(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_sheets[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

TWorksheet *TWorkbook::AddSheet(int after)
{
    after = std::clamp(after, 0, Count());
    int n = 1;
    while (FindSheet(QStringLiteral("Sheet%1").arg(n)))
        ++n;
    auto sheet = std::make_unique<TWorksheet>(QStringLiteral("Sheet%1").arg(n));
    TWorksheet *p = sheet.get();
    m_sheets.insert(m_sheets.begin() + after, std::move(sheet));
    return p;
}

bool TWorkbook::DeleteSheet(int index)
{
    // A workbook keeps at least one sheet.
    if (!Sheet(index) || Count() <= 1)
        return false;
    m_sheets.erase(m_sheets.begin() + (index - 1));
    return true;
}

bool TWorkbook::RenameSheet(int index, const QString &name, QString *error)
{
    TWorksheet *ws = Sheet(index);
    if (!ws)
        return false;
    const int other = FindSheet(name);
    if (!validSheetName(name) || (other && other != index)) {
        setError(error, QStringLiteral("工作表名称无效：%1").arg(name));
        return false;
    }
    ws->setName(name);
    return true;
}

bool TWorkbook::Open(const QString &fileName, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法打开工作簿%1：%2").arg(fileName, f.errorString()));
        return false;
    }
    if (f.size() > MaxFileBytes) {
        setError(error, QStringLiteral("工作簿文件过大，不能读取"));
        return false;
    }
    const QByteArray head = f.peek(8);
    if (head.startsWith("PK"))
        return OpenXlsx(f.readAll(), error);
    f.close();
    return openXls(fileName, error);
}

bool TWorkbook::OpenXlsx(const QByteArray &bytes, QString *error)
{
    // Read in steps, each asking the package only for the parts the one before names.
    Package pkg(bytes);
    const QString wbName = QStringLiteral("xl/workbook.xml");
    const QString wbRelsName = QStringLiteral("xl/_rels/workbook.xml.rels");
    const QString sstName = QStringLiteral("xl/sharedStrings.xml");
    if (!pkg.read({wbName, wbRelsName, sstName}, error))
        return false;
    const QByteArray *wbXml = pkg.part(wbName);
    if (!wbXml) {
        setError(error, QStringLiteral("文件中没有工作簿"));
        return false;
    }
    // A part that is absent reads as empty; one that is present must read whole.
    Rels wbRels;
    if (const QByteArray *xml = pkg.part(wbRelsName);
        xml && !readRels(*xml, wbRelsName, QStringLiteral("xl"), wbRels, error))
        return false;
    QStringList strings;
    if (const QByteArray *xml = pkg.part(sstName);
        xml && !readSharedStrings(*xml, sstName, strings, error))
        return false;

    // Sheets in the workbook's order; one without a worksheet part (no relationship, a chart,
    // macro or dialog sheet) holds no cells and is passed over, as is one whose part an
    // earlier sheet has: a part is read once. The latter are named in FoldedSheets().
    std::vector<std::pair<QString, QString>> order; // name, part
    std::set<QString> sheetParts;
    QStringList folded;
    PartReader pr(*wbXml, wbName);
    while (pr.next()) {
        if (!pr.isStart(QLatin1String("sheet")) || order.size() >= 4096)
            continue;
        QString id;
        for (const auto &attr : pr.r().attributes())
            if (attr.name() == QLatin1String("id") && attr.prefix() != QLatin1String("xmlns"))
                id = attr.value().toString();
        const auto it = id.isEmpty() ? wbRels.end() : wbRels.find(id);
        if (it == wbRels.end() || !isWorksheet(it->second))
            continue;
        const QString name = pr.r().attributes().value(QLatin1String("name")).toString();
        if (sheetParts.insert(it->second.target).second)
            order.emplace_back(name, it->second.target);
        else if (folded.size() < 4096)
            folded << name;
    }
    if (!pr.finish(error))
        return false;
    if (order.empty()) {
        setError(error, QStringLiteral("工作簿中没有工作表"));
        return false;
    }
    for (const QString &name : {wbName, wbRelsName, sstName})
        pkg.drop(name);
    std::set<QString> wanted;
    for (const auto &[name, partName] : order)
        wanted.insert({partName, relsOf(partName)});
    if (!pkg.read(wanted, error))
        return false;
    std::vector<std::unique_ptr<TWorksheet>> sheets;
    std::vector<QString> parts;
    Reading rd;
    for (const auto &[name, partName] : order) {
        auto ws = std::make_unique<TWorksheet>(name);
        const QByteArray *sheetXml = pkg.part(partName);
        if (!sheetXml) {
            setError(error, QStringLiteral("工作簿缺少部件%1，不能读取").arg(partName));
            return false;
        }
        if (!readSheet(*sheetXml, partName, strings, *ws, rd, error))
            return false;
        pkg.drop(partName);
        sheets.push_back(std::move(ws));
        parts.push_back(partName);
    }
    bool leftOut = false;
    if (!readPictures(parts, pkg, sheets, leftOut, error))
        return false;
    m_sheets = std::move(sheets);
    m_folded = folded;
    m_picturesLeftOut = leftOut;
    return true;
}

bool TWorkbook::OpenBiff2(const QByteArray &bytes, QString *error)
{
    auto ws = std::make_unique<TWorksheet>(QStringLiteral("Sheet1"));
    if (!readBiff2(bytes, *ws, error))
        return false;
    m_sheets.clear();
    m_sheets.push_back(std::move(ws));
    m_folded.clear();
    m_picturesLeftOut = false;
    return true;
}

bool TWorkbook::openXls(const QString &fileName, QString *error)
{
    {
        QFile f(fileName);
        // Open() checked the size; reading what is there reserves no more than that.
        if (f.open(QIODevice::ReadOnly) && f.peek(4) == QByteArray("\x09\x00\x04\x00", 4))
            return OpenBiff2(f.readAll(), error);
    }
    const void *h = nullptr;
    if (freexl_open(fileName.toLocal8Bit().constData(), &h) != FREEXL_OK) {
        if (h)
            freexl_close(h);
        setError(error, QStringLiteral("无法读取工作簿%1").arg(fileName));
        return false;
    }
    struct Closer {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{h};
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
        setError(error, QStringLiteral("工作簿中没有工作表"));
        return false;
    }
    std::vector<std::unique_ptr<TWorksheet>> sheets;
    qint64 cells = 0;
    for (unsigned short i = 0; i < std::min(count, 4096u); ++i) {
        const char *name = nullptr;
        freexl_get_worksheet_name(h, i, &name);
        auto ws = std::make_unique<TWorksheet>(name ? QString::fromUtf8(name)
                                                    : QStringLiteral("Sheet%1").arg(i + 1));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(h, i) == FREEXL_OK &&
            freexl_worksheet_dimensions(h, &rows, &cols) == FREEXL_OK) {
            for (unsigned int r = 0; r < rows && r < TWorksheet::MaxRows; ++r) {
                for (unsigned short c = 0; c < cols; ++c) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                        continue;
                    if (++cells > MaxCells) {
                        setError(error, tooManyCells());
                        return false;
                    }
                    switch (v.type) {
                    case FREEXL_CELL_INT:
                        ws->SetValue(r + 1, c + 1, static_cast<double>(v.value.int_value));
                        break;
                    case FREEXL_CELL_DOUBLE:
                        ws->SetValue(r + 1, c + 1, v.value.double_value);
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        ws->SetValue(r + 1, c + 1, QString::fromUtf8(v.value.text_value));
                        break;
                    default:
                        break;
                    }
                }
            }
        }
        sheets.push_back(std::move(ws));
    }
    m_sheets = std::move(sheets);
    m_folded.clear();
    m_picturesLeftOut = false;
    return true;
}

QByteArray PngBytes(const QImage &img)
{
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

bool WriteXlsxReplacing(const QString &fileName,
                        const std::function<bool(lxw_workbook *, QString *)> &fill, QString *error)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = nullptr;
    // Written beside the target and renamed over it, so a failure keeps the old file.
    QString tempName;
    {
        QTemporaryFile temp(fileName + QStringLiteral(".XXXXXX"));
        if (!temp.open()) {
            setError(error, QStringLiteral("无法创建%1：%2").arg(fileName, temp.errorString()));
            return false;
        }
        temp.setAutoRemove(false);
        tempName = temp.fileName();
    }
    lxw_workbook *wb = workbook_new_opt(tempName.toLocal8Bit().constData(), &options);
    if (!wb) {
        QFile::remove(tempName);
        setError(error, QStringLiteral("无法创建%1").arg(fileName));
        return false;
    }
    QString failure;
    fill(wb, &failure);
    const lxw_error rc = workbook_close(wb);
    if (failure.isEmpty() && rc != LXW_NO_ERROR)
        failure =
            QStringLiteral("无法写入%1（%2）").arg(fileName, QString::fromUtf8(lxw_strerror(rc)));
    if (failure.isEmpty() && std::rename(QFile::encodeName(tempName).constData(),
                                         QFile::encodeName(fileName).constData()) != 0)
        failure = QStringLiteral("无法替换%1").arg(fileName);
    if (!failure.isEmpty()) {
        QFile::remove(tempName);
        setError(error, failure);
        return false;
    }
    return true;
}

bool TWorkbook::SaveAs(const QString &fileName, QString *error) const
{
    // Pictures read from a workbook are outside input: a file whose sheets share one drawing
    // places them many times, and the writer spends time on every placement and its bytes.
    qint64 readPlacements = 0;
    for (const auto &sheet : m_sheets)
        for (const TSheetPicture &p : sheet->Pictures())
            readPlacements += !p.Data.isEmpty() && p.Width > 0 && p.Height > 0 ? 1 : 0;
    if (readPlacements > MaxSavedPictures) {
        setError(error, QStringLiteral("工作簿中读入的图片有%1张，超过%2张，不能保存")
                            .arg(readPlacements)
                            .arg(MaxSavedPictures));
        return false;
    }
    // Each picture as a PNG file at 96 dpi (so the scale is plain pixels), made once however
    // often it is placed: the writer keeps a placement's file name, not a copy of its bytes,
    // and stores the bytes once in the package.
    struct Encoded {
        QByteArray file; // empty when it is no picture
        QSize size;
        qint64 bytes = 0;
        bool placed = false;
    };
    using Key = std::pair<const char *, QString>; // read bytes, or a picture file
    const auto keyOf = [](const TSheetPicture &p) {
        return p.Data.isEmpty() ? Key{nullptr, p.FileName} : Key{p.Data.constData(), {}};
    };
    std::map<Key, Encoded> encoded;
    std::optional<QTemporaryDir> media; // lives until the workbook is closed
    qint64 repeated = 0;
    for (const auto &sheet : m_sheets)
        for (const TSheetPicture &p : sheet->Pictures()) {
            if (p.Width <= 0 || p.Height <= 0)
                continue;
            const auto [it, fresh] = encoded.try_emplace(keyOf(p));
            Encoded &e = it->second;
            if (fresh) {
                QImage img;
                if (!p.Data.isEmpty())
                    img.loadFromData(p.Data);
                else
                    img.load(p.FileName);
                if (img.isNull())
                    continue;
                img.setDotsPerMeterX(3780);
                img.setDotsPerMeterY(3780);
                const QByteArray bytes = PngBytes(img);
                if (!media)
                    media.emplace();
                const QString path =
                    media->filePath(QStringLiteral("image%1.png").arg(encoded.size()));
                QFile out(path);
                if (!media->isValid() || !out.open(QIODevice::WriteOnly) ||
                    out.write(bytes) != bytes.size()) {
                    setError(error, QStringLiteral("无法写入图片的临时文件%1").arg(path));
                    return false;
                }
                e = {QFile::encodeName(path), img.size(), bytes.size(), false};
            }
            if (p.Data.isEmpty() || e.file.isEmpty())
                continue;
            repeated += e.placed ? e.bytes : 0;
            e.placed = true;
            if (repeated > MaxRepeatedPictureBytes) {
                setError(error, QStringLiteral("工作簿中重复放置的图片超过%1MB，不能保存")
                                    .arg(MaxRepeatedPictureBytes >> 20));
                return false;
            }
        }
    return WriteXlsxReplacing(
        fileName,
        [&](lxw_workbook *wb, QString *failurePtr) {
            QString &failure = *failurePtr;
            for (const auto &sheet : m_sheets) {
                lxw_worksheet *ws = workbook_add_worksheet(wb, sheet->Name().toUtf8().constData());
                if (!ws) {
                    failure = QStringLiteral("工作表名称无效：%1").arg(sheet->Name());
                    break;
                }
                for (const auto &[r, h] : sheet->RowHeights())
                    if (h > 0)
                        worksheet_set_row(ws, r - 1, h, nullptr);
                for (const auto &[c, w] : sheet->ColumnWidths())
                    if (w > 0)
                        worksheet_set_column(ws, c - 1, c - 1, w, nullptr);
                for (const TSheetMerge &m : sheet->Merges())
                    if (m.Bottom > m.Top || m.Right > m.Left)
                        worksheet_merge_range(ws, m.Top - 1, m.Left - 1, m.Bottom - 1, m.Right - 1,
                                              "", nullptr);
                lxw_format *fmt = nullptr;
                QByteArray fontName;
                if (const TSheetStyle *st = sheet->CellStyle()) {
                    fmt = workbook_add_format(wb);
                    fontName = st->FontName.toUtf8();
                    if (!fontName.isEmpty())
                        format_set_font_name(fmt, fontName.constData());
                    if (st->FontSize > 0)
                        format_set_font_size(fmt, st->FontSize);
                    if (st->Bold)
                        format_set_bold(fmt);
                    if (st->Italic)
                        format_set_italic(fmt);
                    if (st->Underline)
                        format_set_underline(fmt, LXW_UNDERLINE_SINGLE);
                    format_set_font_color(fmt, lxw_color_t(st->FontColor & 0xFFFFFF));
                }
                for (const auto &[key, v] : sheet->Cells()) {
                    const lxw_row_t r = key.first - 1;
                    const lxw_col_t c = key.second - 1;
                    if (v.typeId() == QMetaType::Double)
                        worksheet_write_number(ws, r, c, v.toDouble(), fmt);
                    else
                        worksheet_write_string(ws, r, c,
                                               v.toString().left(32767).toUtf8().constData(), fmt);
                }
                for (const TSheetPicture &p : sheet->Pictures()) {
                    if (p.Width <= 0 || p.Height <= 0)
                        continue;
                    const Encoded &e = encoded.at(keyOf(p));
                    if (e.file.isEmpty())
                        continue;
                    lxw_image_options io{};
                    io.x_offset = p.OffsetX;
                    io.y_offset = p.OffsetY;
                    // The package keeps sizes at 96 dpi; the stored density is 96.012.
                    constexpr double dpiRatio = 3780 * 0.0254 / 96.0;
                    io.x_scale = p.Width * dpiRatio / e.size.width();
                    io.y_scale = p.Height * dpiRatio / e.size.height();
                    worksheet_insert_image_opt(ws, p.Row - 1, p.Col - 1, e.file.constData(), &io);
                }
            }
            return failure.isEmpty();
        },
        error);
}

// ---- grid lines of a saved workbook ----

namespace
{

// The sheet part with its views showing or hiding grid lines.
QByteArray withGridLines(QByteArray xml, bool show)
{
    const QByteArray value = show ? "1" : "0";
    const qsizetype view = xml.indexOf("<sheetView ");
    if (view >= 0) {
        const qsizetype end = xml.indexOf('>', view);
        const qsizetype attr = xml.indexOf("showGridLines=\"", view);
        if (attr >= 0 && attr < end) {
            const qsizetype v = attr + qsizetype(sizeof("showGridLines=\"")) - 1;
            const qsizetype close = xml.indexOf('"', v);
            return xml.replace(v, close - v, value);
        }
        return xml.insert(view + qsizetype(sizeof("<sheetView")) - 1,
                          " showGridLines=\"" + value + "\"");
    }
    const QByteArray views = "<sheetViews><sheetView showGridLines=\"" + value +
                             "\" workbookViewId=\"0\"/></sheetViews>";
    for (const char *before : {"<sheetFormatPr", "<cols>", "<sheetData"}) {
        const qsizetype at = xml.indexOf(before);
        if (at >= 0)
            return xml.insert(at, views);
    }
    return xml;
}

QString writeFailed(const QString &fileName, archive *a)
{
    return QStringLiteral("无法写入%1（%2）")
        .arg(fileName, QString::fromUtf8(archive_error_string(a)));
}

} // namespace

bool SetXlsxGridLines(const QString &fileName, bool show, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxFileBytes)
        return setError(error,
                        QStringLiteral("无法打开工作簿%1：%2").arg(fileName, f.errorString())),
               false;
    Package parts(f.readAll());
    std::vector<QString> order;
    if (!parts.readAll(order, error))
        return false;
    f.close();
    for (const QString &name : order)
        if (name.startsWith(QLatin1String("xl/worksheets/sheet")) &&
            name.endsWith(QLatin1String(".xml")))
            parts[name] = withGridLines(parts[name], show);

    QTemporaryFile out(fileName + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return setError(error, QStringLiteral("无法创建%1：%2").arg(fileName, out.errorString())),
               false;
    struct WriteGuard {
        archive *a = archive_write_new();
        ~WriteGuard() { archive_write_free(a); }
    } w;
    archive_write_set_format_zip(w.a);
    if (archive_write_open_fd(w.a, out.handle()) != ARCHIVE_OK)
        return setError(error, writeFailed(fileName, w.a)), false;
    for (const QString &name : order) {
        const QByteArray &data = parts[name];
        archive_entry *e = archive_entry_new();
        const QByteArray path = name.toUtf8();
        archive_entry_set_pathname(e, path.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, data.size());
        const bool ok = archive_write_header(w.a, e) == ARCHIVE_OK &&
                        archive_write_data(w.a, data.constData(), size_t(data.size())) ==
                            la_ssize_t(data.size());
        archive_entry_free(e);
        if (!ok)
            return setError(error, writeFailed(fileName, w.a)), false;
    }
    if (archive_write_close(w.a) != ARCHIVE_OK)
        return setError(error, writeFailed(fileName, w.a)), false;
    // Replaces the old file in one step, so a failure keeps it.
    out.close();
    if (std::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(fileName).constData()) != 0)
        return setError(error, QStringLiteral("无法替换%1").arg(fileName)), false;
    out.setAutoRemove(false);
    return true;
}
