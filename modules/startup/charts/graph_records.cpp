/*
 * Converts the five graph record types to and from fixed packed byte layouts, and keeps one
 * starting template of each. Each layout is written once, as a field-list template such as
 * AreaFields. That list runs with a FieldWriter to encode a record and with a FieldReader to
 * decode one, so offsets cannot drift apart between the two directions. Decoding first encodes the
 * target record, lays the stored bytes over the start of that buffer and reads every field back.
 * The templates live in one function-local static, built on first use and replaceable as a whole
 * by InitGraphTemplates.
 */
#include "modules/startup/charts/graph_records.h"

#include "core/text/short_string.h"

#include <QDateTime>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// One record's bytes: the writer takes each field from the record, the reader puts it back,
// both from the same field list (Fields below), so the two directions cannot disagree.
class FieldWriter
{
public:
    // The buffer starts zero-filled at the record's full size, so every field write lands inside
    // it and any byte no field covers stays 0.
    explicit FieldWriter(int size) : m_bytes(size, '\0') {}
    void int32(int at, qint32 v) { qToLittleEndian<qint32>(v, m_bytes.data() + at); }
    void byte(int at, quint8 v) { m_bytes[at] = static_cast<char>(v); }
    void boolean(int at, bool v) { byte(at, v ? 1 : 0); }
    // The double's bit pattern is copied into an integer with memcpy and then stored
    // little-endian, which gives the 8-byte IEEE form whatever the host byte order.
    void real(int at, double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian<quint64>(bits, m_bytes.data() + at);
    }
    void text(int at, int capacity, const QString &v)
    {
        WriteShortString(m_bytes.data() + at, v, capacity);
    }
    void rect(int at, const TRectL &r)
    {
        int32(at, r.Left);
        int32(at + 4, r.Top);
        int32(at + 8, r.Right);
        int32(at + 12, r.Bottom);
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Mirrors FieldWriter but takes references to fill. p() does no bounds check, so the buffer must
// hold the full layout size; Overlay provides that by starting from an encoded record.
class FieldReader
{
public:
    explicit FieldReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    void int32(int at, qint32 &v) const { v = qFromLittleEndian<qint32>(p(at)); }
    void byte(int at, quint8 &v) const { v = static_cast<quint8>(*p(at)); }
    void boolean(int at, bool &v) const { v = *p(at) != 0; }
    void real(int at, double &v) const
    {
        const quint64 bits = qFromLittleEndian<quint64>(p(at));
        std::memcpy(&v, &bits, sizeof v);
    }
    void text(int at, int capacity, QString &v) const { v = ReadShortString(p(at), capacity); }
    void rect(int at, TRectL &r) const
    {
        int32(at, r.Left);
        int32(at + 4, r.Top);
        int32(at + 8, r.Right);
        int32(at + 12, r.Bottom);
    }

private:
    const char *p(int at) const { return m_bytes.constData() + at; }
    QByteArray m_bytes;
};

// The stored layouts: offset, then capacity for texts.
template <typename Io, typename R> void AreaFields(Io &io, R &r)
{
    // Each text takes its capacity plus one length byte, so text(17, 40) covers bytes 17..57 and
    // FontSize starts at 58. The last field, isPrintArea at 394, ends the 395 bytes of
    // kSelectAreaSize. Moving or resizing a field here changes both directions and the stored
    // layout at once.
    io.byte(0, r.SelectType);
    io.rect(1, r.rRect);
    io.text(17, 40, r.FontName);
    io.int32(58, r.FontSize);
    io.int32(62, r.FontColor);
    io.byte(66, r.FontStyles);
    io.text(67, 40, r.sName);
    io.byte(108, r.DrawType);
    io.text(109, 200, r.sValue);
    io.boolean(310, r.Center);
    io.int32(311, r.RowCount);
    io.int32(315, r.ColCount);
    io.boolean(319, r.LineShow);
    io.int32(320, r.PenWidth);
    io.int32(324, r.PenColor);
    io.byte(328, r.TextDirection);
    io.boolean(329, r.CanEdit);
    io.int32(330, r.PageNo);
    io.int32(334, r.TabOrder);
    io.boolean(338, r.Line_Top);
    io.boolean(339, r.Line_Bottom);
    io.boolean(340, r.Line_Left);
    io.boolean(341, r.Line_Right);
    io.boolean(342, r.VCenter);
    io.boolean(343, r.WordBreak);
    io.text(344, 40, r.GraphAreaName);
    io.int32(385, r.GroupIndex);
    io.boolean(389, r.GroupSelected);
    io.byte(390, r.Left_Style);
    io.byte(391, r.Right_Style);
    io.byte(392, r.Top_Style);
    io.byte(393, r.Bottom_Style);
    io.boolean(394, r.isPrintArea);
}

template <typename Io, typename R> void PointFields(Io &io, R &r)
{
    // The same rule holds in every list: the final field's offset plus its width equals the size
    // constant (262 + 1 = 263 here), so a new field needs its constant raised too.
    io.text(0, 60, r.Name);
    io.byte(61, r.PointType);
    io.text(62, 80, r.sBmpName);
    io.int32(143, r.PointColor);
    io.int32(147, r.BrushColor);
    io.int32(151, r.PenWidth);
    io.int32(155, r.PageNo);
    io.text(159, 60, r.GroupName);
    io.boolean(220, r.isError);
    io.text(221, 40, r.GraphAreaName);
    io.boolean(262, r.ShowPoint);
}

template <typename Io, typename R> void GroupFields(Io &io, R &r)
{
    io.text(0, 60, r.Name);
    io.int32(61, r.LineColor);
    io.int32(65, r.PenWidth);
    io.byte(69, r.PenStyle);
    io.boolean(70, r.DrawLine);
    // Doubles take 8 bytes each: 71, 79, 87 and 95, then PageNo at 103.
    io.real(71, r.rMinXValue);
    io.real(79, r.rMaxXValue);
    io.real(87, r.rMinYValue);
    io.real(95, r.rMaxYValue);
    io.int32(103, r.PageNo);
    io.int32(107, r.ErrorPenWidth);
    io.int32(111, r.ErrorPenColor);
    io.byte(115, r.ErrorPenStyle);
    io.text(116, 40, r.GraphAreaName);
}

template <typename Io, typename R> void ValueFields(Io &io, R &r)
{
    io.real(0, r.xValue);
    io.real(8, r.yValue);
    io.text(16, 60, r.GroupName);
    io.text(77, 60, r.PointName);
    io.int32(138, r.PageNo);
    io.boolean(142, r.isError);
    io.text(143, 40, r.GraphAreaName);
}

template <typename Io, typename R> void GridFields(Io &io, R &r)
{
    io.text(0, 60, r.GroupName);
    io.byte(61, r.PenStyle);
    io.int32(62, r.PenWidth);
    io.int32(66, r.PenColor);
    io.real(70, r.fromValue);
    io.real(78, r.ToValue);
    io.real(86, r.DeltaValue);
    io.boolean(94, r.isXLine);
    io.int32(95, r.PageNo);
    io.text(99, 40, r.GraphAreaName);
}

// The record as encoded now with the stored bytes laid over its start, read back.
template <typename R, typename F> void Overlay(R &into, const char *data, int size, F fields)
{
    // Encoding into first gives a buffer of the full current size holding into's own values. For a
    // stored area of 300 bytes, bytes 0..299 come from data and 300..394 keep the encoding, so
    // PenWidth at 320 and later fields keep into's content. sValue (109..309) crosses the cut and
    // is read from stored bytes up to 299 and from into's bytes after that.
    QByteArray bytes = EncodeRecord(into);
    // The clamp also stops a stored record longer than the current layout from writing past the
    // buffer; its extra bytes are not read. A negative size gives n = 0, and into is only read
    // back from its own encoding.
    const int n = std::clamp(size, 0, static_cast<int>(bytes.size()));
    if (n > 0)
        std::memcpy(bytes.data(), data, static_cast<size_t>(n));
    FieldReader reader(std::move(bytes));
    fields(reader, into);
}

// The field lists are passed as generic lambdas, so one function body serves a writer given a
// const record and a reader given a mutable one.
template <typename R, typename F> QByteArray Encode(const R &record, int size, F fields)
{
    FieldWriter writer(size);
    fields(writer, record);
    return writer.bytes();
}

// One starting record of each type, held together so InitGraphTemplates can replace all five in
// one assignment.
struct GraphTemplates {
    TSelectArea area;
    TGraphGroup group;
    TGraphPoint point;
    TGraphValue value;
    TGridLine gridLine;
};

// Fields not set here keep the structs' own defaults. Each random colour is drawn once per
// template, so every record copied from that template shares it; the point's pen and brush get the
// same colour. The bounds passed for the value's x and y, 168 and 100, match the maxima of the
// group template's ranges.
GraphTemplates MakeTemplates(const TRandomSource &random)
{
    GraphTemplates t;
    TSelectArea &a = t.area;
    a.SelectType = stData;
    a.rRect = {0, 0, 10, 10};
    a.FontName = QStringLiteral("Tahoma");
    a.FontSize = 10;
    a.DrawType = dtText;
    a.Center = true;
    a.RowCount = 1;
    a.ColCount = 1;
    a.TextDirection = tdHorz;
    a.Line_Top = a.Line_Bottom = a.Line_Left = a.Line_Right = true;
    a.isPrintArea = false;

    TGraphGroup &g = t.group;
    g.Name = QStringLiteral("NoName");
    g.LineColor = random(0xFFFFFF);
    g.PenWidth = 2;
    g.PenStyle = psSolid;
    g.DrawLine = true;
    g.rMinXValue = 0;
    g.rMaxXValue = 168;
    g.rMinYValue = 0;
    g.rMaxYValue = 100;
    g.ErrorPenWidth = 1;
    g.ErrorPenColor = clRed;
    g.ErrorPenStyle = psDot;

    TGraphPoint &p = t.point;
    p.Name = QStringLiteral("NoName");
    p.PointType = ptyx;
    p.PointColor = p.BrushColor = random(0xFFFFFF);
    p.PenWidth = 2;
    p.ShowPoint = true;

    TGraphValue &v = t.value;
    v.xValue = random(168);
    v.yValue = random(100);
    v.GroupName = v.PointName = QStringLiteral("NoName");

    TGridLine &l = t.gridLine;
    l.GroupName = QStringLiteral("NoName");
    l.PenStyle = psSolid;
    l.PenWidth = 1;
    l.PenColor = 0;
    l.fromValue = -1;
    l.ToValue = -1;
    l.DeltaValue = 10;
    l.isXLine = true;
    return t;
}

GraphTemplates &Templates()
{
    // Built on the first call only, seeded from the clock's milliseconds cut to 32 bits.
    // InitGraphTemplates assigns over this same object, so references already returned by the
    // Default functions stay valid but see the new content.
    static GraphTemplates templates = MakeTemplates(
        SeededRandomSource(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch())));
    return templates;
}

} // namespace

QByteArray EncodeRecord(const TSelectArea &r)
{
    return Encode(r, kSelectAreaSize, [](auto &io, auto &x) { AreaFields(io, x); });
}
QByteArray EncodeRecord(const TGraphPoint &r)
{
    return Encode(r, kGraphPointSize, [](auto &io, auto &x) { PointFields(io, x); });
}
QByteArray EncodeRecord(const TGraphGroup &r)
{
    return Encode(r, kGraphGroupSize, [](auto &io, auto &x) { GroupFields(io, x); });
}
QByteArray EncodeRecord(const TGraphValue &r)
{
    return Encode(r, kGraphValueSize, [](auto &io, auto &x) { ValueFields(io, x); });
}
QByteArray EncodeRecord(const TGridLine &r)
{
    return Encode(r, kGridLineSize, [](auto &io, auto &x) { GridFields(io, x); });
}

void DecodeRecord(const char *data, int size, TSelectArea &into)
{
    Overlay(into, data, size, [](auto &io, auto &x) { AreaFields(io, x); });
}
void DecodeRecord(const char *data, int size, TGraphPoint &into)
{
    Overlay(into, data, size, [](auto &io, auto &x) { PointFields(io, x); });
}
void DecodeRecord(const char *data, int size, TGraphGroup &into)
{
    Overlay(into, data, size, [](auto &io, auto &x) { GroupFields(io, x); });
}
void DecodeRecord(const char *data, int size, TGraphValue &into)
{
    Overlay(into, data, size, [](auto &io, auto &x) { ValueFields(io, x); });
}
void DecodeRecord(const char *data, int size, TGridLine &into)
{
    Overlay(into, data, size, [](auto &io, auto &x) { GridFields(io, x); });
}

const TSelectArea &DefaultArea()
{
    return Templates().area;
}
const TGraphGroup &DefaultGroup()
{
    return Templates().group;
}
const TGraphPoint &DefaultPoint()
{
    return Templates().point;
}
const TGraphValue &DefaultValue()
{
    return Templates().value;
}
const TGridLine &DefaultGridLine()
{
    return Templates().gridLine;
}

void InitGraphTemplates(const TRandomSource &random)
{
    Templates() = MakeTemplates(random);
}

int RoundHalfUp(double value)
{
    // Order matters. NaN compares false against both limits, so it must be caught first or it
    // would reach the cast. Infinities fall into the limit branches. Because the limits sit well
    // inside int range, the cast below never overflows.
    constexpr double kLimit = 1 << 30;
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return 1 << 30;
    if (value <= -kLimit)
        return -(1 << 30);
    const double whole = std::trunc(value);
    int result = static_cast<int>(whole);
    // Only positive numbers round up: 2.5 truncates to 2 and its fraction of 0.5 makes 3, while
    // 2.49 stays 2. -2.7 truncates to -2 and stays there.
    if (value > 0 && value - whole >= 0.5)
        ++result;
    return result;
}

void BoundAreaLooks(TSelectArea &area)
{
    // Font size is clamped symmetrically so negative sizes keep their sign; pen width has no
    // negative range and is held at 0 or above.
    area.FontSize = std::clamp(area.FontSize, -kMaxAreaFontSize, kMaxAreaFontSize);
    area.PenWidth = std::clamp(area.PenWidth, 0, kMaxAreaPenWidth);
}
