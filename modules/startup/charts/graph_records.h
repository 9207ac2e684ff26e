#pragma once
// The five records of the graph panel (areas, point styles, groups, values, grid lines) as
// they live in memory, and their fixed byte layouts in configuration streams and on the
// clipboard. Layouts are packed and little-endian: Int32 integers and colours (0x00BBGGRR),
// 8-byte IEEE doubles, one byte for Booleans, enumerations and pen styles, and texts of
// fixed capacity N stored as a length byte and N bytes in the workstation's ANSI code page.
// Texts longer than their capacity are cut at a character when written.
//
// The five templates are the starting content of new records and of records read from a
// stream: a shorter (older) record keeps the template's content in the fields it lacks.

#include "charts/bitmap_filters.h" // TRandomSource
#include "platform/vcl/color.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

enum TSelectType : quint8 { stData = 0, stGraph = 1, stPoint = 2 };
enum TDrawType : quint8 { dtText = 0, dtBmpFile = 1 };
enum TTextDirection : quint8 { tdHorz = 0, tdVert = 1 };
enum TPointType : quint8 { ptBmpFile = 0, ptBmpRes = 1, ptzfx = 2, ptyx = 3, ptSjx = 4, ptx = 5 };
// The platform's pen styles as stored.
enum TPenStyle : quint8 {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,
    psInsideFrame = 6,
    psUserStyle = 7,
    psAlternate = 8
};
// Font style bits of TSelectArea::FontStyles.
enum TFontStyleBit : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Left, Top, Right, Bottom with the right and bottom edges outside, as stored.
struct TRectL {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    qint32 Width() const { return Right - Left; }
    qint32 Height() const { return Bottom - Top; }
    bool operator==(const TRectL &) const = default;
};

struct TSelectArea {
    quint8 SelectType = stData;
    TRectL rRect;
    QString FontName;
    qint32 FontSize = 0;
    TColor FontColor = 0;
    quint8 FontStyles = 0;
    QString sName;
    quint8 DrawType = dtText;
    QString sValue;
    bool Center = false;
    qint32 RowCount = 0;
    qint32 ColCount = 0;
    bool LineShow = false;
    qint32 PenWidth = 0;
    TColor PenColor = 0;
    quint8 TextDirection = tdHorz;
    bool CanEdit = false;
    qint32 PageNo = 0;
    qint32 TabOrder = 0;
    bool Line_Top = false;
    bool Line_Bottom = false;
    bool Line_Left = false;
    bool Line_Right = false;
    bool VCenter = false;
    bool WordBreak = false;
    QString GraphAreaName;
    qint32 GroupIndex = 0;
    bool GroupSelected = false;
    quint8 Left_Style = psSolid;
    quint8 Right_Style = psSolid;
    quint8 Top_Style = psSolid;
    quint8 Bottom_Style = psSolid;
    bool isPrintArea = false;
};

struct TGraphPoint {
    QString Name;
    quint8 PointType = ptBmpFile;
    QString sBmpName;
    TColor PointColor = 0;
    TColor BrushColor = 0;
    qint32 PenWidth = 0;
    qint32 PageNo = 0;
    QString GroupName;
    bool isError = false;
    QString GraphAreaName;
    bool ShowPoint = false;
};

struct TGraphGroup {
    QString Name;
    TColor LineColor = 0;
    qint32 PenWidth = 0;
    quint8 PenStyle = psSolid;
    bool DrawLine = false; // kept; the drawing does not consult it
    double rMinXValue = 0;
    double rMaxXValue = 0;
    double rMinYValue = 0;
    double rMaxYValue = 0;
    qint32 PageNo = 0;
    qint32 ErrorPenWidth = 0;
    TColor ErrorPenColor = 0;
    quint8 ErrorPenStyle = psSolid;
    QString GraphAreaName;
};

struct TGraphValue {
    double xValue = 0;
    double yValue = 0;
    QString GroupName;
    QString PointName;
    qint32 PageNo = 0;
    bool isError = false;
    QString GraphAreaName;
};

struct TGridLine {
    QString GroupName;
    quint8 PenStyle = psSolid;
    qint32 PenWidth = 0;
    TColor PenColor = 0;
    double fromValue = 0;
    double ToValue = 0;
    double DeltaValue = 0;
    bool isXLine = false;
    qint32 PageNo = 0;
    QString GraphAreaName;
};

// Record sizes of the current layout.
constexpr int kSelectAreaSize = 395;
constexpr int kGraphPointSize = 263;
constexpr int kGraphGroupSize = 157;
constexpr int kGraphValueSize = 184;
constexpr int kGridLineSize = 140;

// Each record's bytes in the current layout (exactly its size).
QByteArray EncodeRecord(const TSelectArea &r);
QByteArray EncodeRecord(const TGraphPoint &r);
QByteArray EncodeRecord(const TGraphGroup &r);
QByteArray EncodeRecord(const TGraphValue &r);
QByteArray EncodeRecord(const TGridLine &r);

// Reads `size` stored bytes over `into` (normally a copy of the template): bytes the stored
// record lacks keep into's content, bytes beyond the current size are not read. A stored
// text length above the field's capacity reads the whole field.
void DecodeRecord(const char *data, int size, TSelectArea &into);
void DecodeRecord(const char *data, int size, TGraphPoint &into);
void DecodeRecord(const char *data, int size, TGraphGroup &into);
void DecodeRecord(const char *data, int size, TGraphValue &into);
void DecodeRecord(const char *data, int size, TGridLine &into);

// The font size (points; a negative one a pixel height) and border pen width an area read
// from outside bytes may keep: drawing holds them to less, so nothing larger means anything.
constexpr int kMaxAreaFontSize = 500;
constexpr int kMaxAreaPenWidth = 64;
// Holds an area's font size to +-kMaxAreaFontSize and its pen width to 0..kMaxAreaPenWidth.
void BoundAreaLooks(TSelectArea &area);

// The templates, set on first use from a clock-seeded source unless set before.
const TSelectArea &DefaultArea();
const TGraphGroup &DefaultGroup();
const TGraphPoint &DefaultPoint();
const TGraphValue &DefaultValue();
const TGridLine &DefaultGridLine();
// Sets the templates afresh, their random colours and values drawn from `random`
// (colours below $FFFFFF, x 0..167, y 0..99). Main thread.
void InitGraphTemplates(const TRandomSource &random);

// Truncation toward zero plus one when the fraction is at least 0.5; a negative number is
// only truncated (-2.5 gives -2). Not-a-number gives 0; results are held to +-2^30 so that
// coordinates stay far from integer overflow.
int RoundHalfUp(double value);
