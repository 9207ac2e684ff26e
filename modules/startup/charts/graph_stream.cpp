/*
 * Reads and writes the graph configuration stream. The stream holds a size-prefixed header, then
 * group, point-style, grid-line, area and value records in that order, then a block of text bytes.
 * GraphStreamReader walks a position over the borrowed bytes and checks each read against what is
 * left. Records are decoded over copies of the templates with the record sizes the header states,
 * so shorter or longer stored layouts still load. Writing always emits the current header and
 * record sizes.
 */
#include "modules/startup/charts/graph_stream.h"

#include <QtEndian>

namespace
{

// Header fields: offsets after the size field.
enum GraphHeaderField {
    // Offsets count from the first byte after the size field. The writer fills the 81 bytes before
    // ghWidth with zeros, then writes these fields in this order, 4 bytes each, ending at 137.
    ghWidth = 81,
    ghHeight = 85,
    ghGroupCount = 89,
    ghPointCount = 93,
    ghGridCount = 97,
    ghAreaCount = 101,
    ghGroupSize = 105,
    ghPointSize = 109,
    ghGridSize = 113,
    ghAreaSize = 117,
    ghPageCount = 121,
    ghValueCount = 125,
    ghValueSize = 129,
    ghTextLength = 133,
};

// Holds a reference to the bytes, so the array must outlive the reader. skip() does not check
// bounds, so each caller checks left() first.
class GraphStreamReader
{
public:
    GraphStreamReader(const QByteArray &bytes, QString *error) : m_bytes(bytes), m_error(error) {}

    qint64 left() const { return m_bytes.size() - m_pos; }
    const char *at() const { return m_bytes.constData() + m_pos; }
    void skip(qint64 n) { m_pos += n; }

    bool int32(qint32 &v)
    {
        if (left() < 4)
            return fail(QStringLiteral("the stream ends inside the header size"));
        v = qFromLittleEndian<qint32>(at());
        m_pos += 4;
        return true;
    }

    // count records of the stated size into out, each starting from the template.
    template <typename Record>
    bool records(const char *what, qint32 count, qint32 size, const Record &tmpl,
                 std::vector<Record> &out)
    {
        // A zero count succeeds before any size check. An empty list with a size of 0, as a header
        // cut before its size field yields, therefore still loads.
        if (count == 0)
            return true;
        if (count < 0 || size < 0)
            return fail(QStringLiteral("negative %1 count or size").arg(QLatin1String(what)));
        if (size == 0)
            return fail(QStringLiteral("%1 records of size 0").arg(QLatin1String(what)));
        // The product is taken in 64 bits because count and size near 2^31 would overflow 32.
        // Since size is at least 1 past this point, count is at most left(), which also bounds the
        // reserve.
        if (qint64(count) * size > left())
            return fail(QStringLiteral("%1 %2 records of %3 bytes, %4 bytes left")
                            .arg(count)
                            .arg(QLatin1String(what))
                            .arg(size)
                            .arg(left()));
        out.reserve(static_cast<size_t>(count));
        for (qint32 i = 0; i < count; ++i) {
            Record r = tmpl;
            // DecodeRecord uses at most the current layout size, but skip moves over the whole
            // stated size. A longer stored record's extra bytes are therefore passed over, and a
            // shorter one keeps the template in the rest.
            DecodeRecord(at(), size, r);
            skip(size);
            out.push_back(std::move(r));
        }
        return true;
    }

    // Returns false so callers can return its result directly; each call overwrites the message,
    // and reading stops at the first failure.
    bool fail(const QString &reason)
    {
        if (m_error)
            *m_error = reason;
        return false;
    }

private:
    const QByteArray &m_bytes;
    QString *m_error;
    qint64 m_pos = 0;
};

qint32 HeaderInt(const QByteArray &header, int at)
{
    return qFromLittleEndian<qint32>(header.constData() + at);
}

void PutInt(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

} // namespace

bool ReadGraphConfig(const QByteArray &stream, TGraphConfig &out, QString *error)
{
    // out is reset first, so on failure it holds whatever lists were read before the failing step.
    out = TGraphConfig();
    GraphStreamReader in(stream, error);
    qint32 headerSize = 0;
    if (!in.int32(headerSize))
        return false;
    if (headerSize < 0 || headerSize > in.left())
        return in.fail(
            QStringLiteral("header of %1 bytes, %2 bytes left").arg(headerSize).arg(in.left()));
    // Fields the stored header stops before read 0.
    QByteArray header(kGraphHeaderSize, '\0');
    // A stored header of 93 bytes, for example, gives the real group count and leaves every later
    // field 0. Skipping headerSize rather than kGraphHeaderSize passes over any extra bytes of a
    // longer header.
    std::copy(in.at(), in.at() + qMin(headerSize, kGraphHeaderSize), header.data());
    in.skip(headerSize);

    const qint32 groups = HeaderInt(header, ghGroupCount);
    const qint32 points = HeaderInt(header, ghPointCount);
    const qint32 grids = HeaderInt(header, ghGridCount);
    const qint32 areas = HeaderInt(header, ghAreaCount);
    const qint32 values = HeaderInt(header, ghValueCount);
    const qint32 groupSize = HeaderInt(header, ghGroupSize);
    const qint32 pointSize = HeaderInt(header, ghPointSize);
    const qint32 gridSize = HeaderInt(header, ghGridSize);
    const qint32 areaSize = HeaderInt(header, ghAreaSize);
    // True only when the header size and all four of these record sizes match the current ones;
    // the value size is not part of the test.
    out.currentLayout = headerSize == kGraphHeaderSize && groupSize == kGraphGroupSize &&
                        pointSize == kGraphPointSize && gridSize == kGridLineSize &&
                        areaSize == kSelectAreaSize;

    out.origWidth = HeaderInt(header, ghWidth);
    out.origHeight = HeaderInt(header, ghHeight);
    if (out.origWidth < 0 || out.origWidth > kMaxGraphPageSide || out.origHeight < 0 ||
        out.origHeight > kMaxGraphPageSide)
        return in.fail(QStringLiteral("page size %1 x %2").arg(out.origWidth).arg(out.origHeight));
    const qint32 pages = HeaderInt(header, ghPageCount);
    if (pages > kMaxGraphPages)
        return in.fail(QStringLiteral("%1 pages").arg(pages));
    // A stored page count of zero or below becomes 1.
    out.pageCount = qMax(1, pages);
    // Negative counts are refused below, one list at a time.
    const qint64 total = qint64(qMax(0, groups)) + qMax(0, points) + qMax(0, grids) +
                         qMax(0, areas) + qMax(0, values);
    if (total > kMaxGraphRecords)
        return in.fail(QStringLiteral("%1 records").arg(total));

    // The lists are read in the stream's fixed order, and the chain stops at the first failure,
    // leaving later lists empty.
    if (!in.records("group", groups, groupSize, DefaultGroup(), out.groups) ||
        !in.records("point style", points, pointSize, DefaultPoint(), out.points) ||
        !in.records("grid line", grids, gridSize, DefaultGridLine(), out.gridLines) ||
        !in.records("area", areas, areaSize, DefaultArea(), out.areas) ||
        !in.records("value", values, HeaderInt(header, ghValueSize), DefaultValue(), out.values))
        return false;
    // Areas are bounded after reading, so values from stored bytes and from the template are both
    // held in range.
    for (TSelectArea &a : out.areas)
        BoundAreaLooks(a);

    const qint32 textLength = HeaderInt(header, ghTextLength);
    if (textLength < 0 || textLength > in.left())
        return in.fail(
            QStringLiteral("text data of %1 bytes, %2 bytes left").arg(textLength).arg(in.left()));
    // strData takes exactly textLength bytes; anything after it in the stream is ignored.
    out.strData = QByteArray(in.at(), textLength);
    return true;
}

// Always writes the current record and header sizes, so a stream read from another layout is
// rewritten in the current one. List and text sizes are narrowed to qint32.
QByteArray WriteGraphConfig(const TGraphConfig &config)
{
    QByteArray out;
    out.reserve(4 + kGraphHeaderSize + qsizetype(config.groups.size()) * kGraphGroupSize +
                qsizetype(config.points.size()) * kGraphPointSize +
                qsizetype(config.gridLines.size()) * kGridLineSize +
                qsizetype(config.areas.size()) * kSelectAreaSize +
                qsizetype(config.values.size()) * kGraphValueSize + config.strData.size());
    PutInt(out, kGraphHeaderSize);
    // These 81 zero bytes and the fourteen 4-byte fields after them make 137 header bytes. The
    // reader skips the stated size, so kGraphHeaderSize and this byte count must agree.
    out.append(81, '\0'); // empty header text
    PutInt(out, config.origWidth);
    PutInt(out, config.origHeight);
    PutInt(out, qint32(config.groups.size()));
    PutInt(out, qint32(config.points.size()));
    PutInt(out, qint32(config.gridLines.size()));
    PutInt(out, qint32(config.areas.size()));
    PutInt(out, kGraphGroupSize);
    PutInt(out, kGraphPointSize);
    PutInt(out, kGridLineSize);
    PutInt(out, kSelectAreaSize);
    PutInt(out, config.pageCount);
    PutInt(out, qint32(config.values.size()));
    PutInt(out, kGraphValueSize);
    PutInt(out, qint32(config.strData.size()));
    // The body order must match the order of the reader's records calls: groups, point styles,
    // grid lines, areas, values, then text.
    for (const auto &r : config.groups)
        out.append(EncodeRecord(r));
    for (const auto &r : config.points)
        out.append(EncodeRecord(r));
    for (const auto &r : config.gridLines)
        out.append(EncodeRecord(r));
    for (const auto &r : config.areas)
        out.append(EncodeRecord(r));
    for (const auto &r : config.values)
        out.append(EncodeRecord(r));
    out.append(config.strData);
    return out;
}
