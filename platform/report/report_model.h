#pragma once
// The report template model: pages, bands and the objects on them, as a .fr3 template
// describes them. Geometry is in report units (96 per inch, so 1 unit is one pixel of a
// 96-dpi screen); paper sizes and margins are in millimetres. Nothing here touches a
// widget, so a worker thread may load, prepare and print.

#include "platform/vcl/color.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

constexpr double frxUnitsPerMm = 96.0 / 25.4;

enum class TfrxHAlign { haLeft, haRight, haCenter, haBlock };
enum class TfrxVAlign { vaTop, vaBottom, vaCenter };
enum class TfrxStretchMode { smDontStretch, smActualHeight, smMaxHeight };
enum class TfrxFormatKind { fkText, fkNumeric, fkDateTime, fkBoolean };
enum class TfrxShapeKind {
    skRectangle,
    skRoundRectangle,
    skEllipse,
    skTriangle,
    skDiamond,
    skDiagonal1,
    skDiagonal2
};

// Frame sides, as the template's bit set.
enum TfrxFrameSide { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };
enum class TfrxFrameStyle { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble };

struct TfrxFrame {
    int Typ = 0; // TfrxFrameSide bits
    double Width = 1;
    TColor Color = clBlack;
    TfrxFrameStyle Style = TfrxFrameStyle::fsSolid;
};

// Height is in pixels of a 96-dpi screen, negative as the template writes it.
struct TfrxFont {
    QString Name = QStringLiteral("宋体");
    int Height = -13;
    int Style = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    TColor Color = clBlack;
};

struct TfrxDisplayFormat {
    TfrxFormatKind Kind = TfrxFormatKind::fkText;
    QString FormatStr;
    QString DecimalSeparator = QStringLiteral(".");
};

class TfrxBand;

class TfrxComponent
{
public:
    virtual ~TfrxComponent() = default;
    // The template's class name ("TfrxMemoView"); an object the engine does not draw
    // keeps its own class name here.
    QString ClassName;
    QString Name;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
};

class TfrxView : public TfrxComponent
{
public:
    bool Printable = true;
    TfrxFrame Frame;
    TColor Color = clNone; // fill
    QString DataSetName, DataField;
    TfrxBand *Parent = nullptr;
};

class TfrxMemoView : public TfrxView
{
public:
    QString Text;
    TfrxFont Font;
    TfrxHAlign HAlign = TfrxHAlign::haLeft;
    TfrxVAlign VAlign = TfrxVAlign::vaTop;
    bool WordWrap = true;
    bool AutoWidth = false;
    bool AllowExpressions = true;
    bool HideZeros = false;
    QString ExpressionDelimiters = QStringLiteral("[,]");
    TfrxStretchMode StretchMode = TfrxStretchMode::smDontStretch;
    TfrxDisplayFormat DisplayFormat;
    double GapX = 2, GapY = 1;
    double LineSpacing = 2;
};

class TfrxLineView : public TfrxView
{
public:
    bool Diagonal = false;
};

class TfrxShapeView : public TfrxView
{
public:
    TfrxShapeKind Shape = TfrxShapeKind::skRectangle;
    double Curve = 2;
};

class TfrxPictureView : public TfrxView
{
public:
    QImage Picture;   // embedded, or loaded from FileLink at load time
    QString FileLink; // relative to the template folder
    bool Stretched = true;
    bool KeepAspectRatio = true;
    bool Center = false;
};

// A chart bound to a data set: one point per record, the category field's text on the axis
// (or beside its slice) and the value field's number. Drawn by the report layer itself.
enum class TfrxChartKind { ctLine, ctPie };

class TfrxChartView : public TfrxView
{
public:
    TfrxChartKind ChartKind = TfrxChartKind::ctLine;
    QString CategoryField, ValueField;
    QString Title;
    TColor SeriesColor = clNone; // line charts; none: the first palette colour
};

enum class TfrxBandType {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    Header,
    Footer,
    MasterData,
    DetailData,
    SubdetailData,
    GroupHeader,
    GroupFooter,
    Child,
    Overlay
};

class TfrxBand : public TfrxComponent
{
public:
    TfrxBandType BandType = TfrxBandType::MasterData;
    std::vector<std::unique_ptr<TfrxView>> Objects;
    // Data bands.
    QString DataSetName;
    int RowCount = 0; // rows to print without a data set
    bool PrintIfDetailEmpty = false;
    // Group headers.
    QString Condition;
    bool ReprintOnNewPage = false;
    // Every band.
    bool StartNewPage = false;
    bool Stretched = false;
    bool PrintOnFirstPage = true;
    bool PrintOnLastPage = true;
    bool PrintChildIfInvisible = false;
    QString Child; // name of the child band printed right after this one

    bool IsDataBand() const
    {
        return BandType == TfrxBandType::MasterData || BandType == TfrxBandType::DetailData ||
               BandType == TfrxBandType::SubdetailData;
    }
};

class TfrxReportPage : public TfrxComponent
{
public:
    TfrxReportPage() { ClassName = QStringLiteral("TfrxReportPage"); }
    double PaperWidth = 210, PaperHeight = 297;
    double LeftMargin = 10, RightMargin = 10, TopMargin = 10, BottomMargin = 10;
    bool Landscape = false;
    bool EndlessHeight = false, EndlessWidth = false;
    TColor Color = clNone;
    std::vector<std::unique_ptr<TfrxBand>> Bands;

    // Paper size in units, with the orientation applied.
    double PaperWidthUnits() const;
    double PaperHeightUnits() const;
    TfrxBand *FindBand(const QString &name) const;
};

// A named set of records or variables the report reads "<Name."Field">" from. Callers own
// their data sets and register them with the report for the run. Records are numbered
// from 0; the engine moves RecNo and asks values by field name.
class TfrxDataSet
{
public:
    virtual ~TfrxDataSet() = default;
    QString UserName;
    bool Enabled = true;
    virtual int RecordCount() const = 0;
    virtual QStringList Fields() const = 0;
    // Value of a field in the current record; invalid for an unknown field.
    virtual QVariant Value(const QString &field) const = 0;
    int RecNo = 0;
};

// A data set whose values come from the caller: RangeEndCount records, Fields names and
// OnGetValue answering a field of record RecNo (as the engine's user data set).
class TfrxUserDataSet : public TfrxDataSet
{
public:
    int RangeEndCount = 1;
    QStringList FieldNames;
    std::function<QVariant(const TfrxUserDataSet &, const QString &field)> OnGetValue;

    int RecordCount() const override { return RangeEndCount; }
    QStringList Fields() const override { return FieldNames; }
    QVariant Value(const QString &field) const override;
};

// Rows held in memory: records (one per row) or variables (one record, a field per row of
// name and value).
class TfrxTableDataSet : public TfrxDataSet
{
public:
    void SetRecords(QStringList columns, std::vector<std::vector<QVariant>> rows);
    void SetVariables(const std::vector<std::pair<QString, QVariant>> &pairs);
    int RecordCount() const override { return static_cast<int>(m_rows.size()); }
    QStringList Fields() const override { return m_columns; }
    QVariant Value(const QString &field) const override;

private:
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
};
