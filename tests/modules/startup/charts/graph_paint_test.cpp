// The graph panel's rendering, probed pixel by pixel in the rendered page: zoom, value
// placement, grid lines, series joins, error values, legends, the filled band, printing.

#include "modules/startup/charts/graph_image.h"
#include "modules/startup/charts/graph_stream.h"
#include "platform/vcl/widgets/qt_color.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <gtest/gtest.h>
#include <set>

namespace
{

constexpr TColor kLine = clRed;
constexpr TColor kError = clBlue;

bool Is(const TGraphImage &panel, int x, int y, TColor color)
{
    const QImage &bmp = panel.Image()->Bitmap();
    return bmp.valid(x, y) && bmp.pixelColor(x, y) == ToQColor(color);
}

// The columns between y0 and y1 that hold a pixel of the colour.
std::set<int> ColumnsOf(const TGraphImage &panel, TColor color, int y0, int y1)
{
    std::set<int> columns;
    const QImage &bmp = panel.Image()->Bitmap();
    for (int x = 0; x < bmp.width(); ++x)
        for (int y = y0; y <= y1; ++y)
            if (bmp.pixelColor(x, y) == ToQColor(color))
                columns.insert(x);
    return columns;
}

// The rows between x0 and x1 that hold a pixel of the colour.
std::set<int> RowsOf(const TGraphImage &panel, TColor color, int x0, int x1)
{
    std::set<int> rows;
    const QImage &bmp = panel.Image()->Bitmap();
    for (int y = 0; y < bmp.height(); ++y)
        for (int x = x0; x <= x1; ++x)
            if (bmp.pixelColor(x, y) == ToQColor(color))
                rows.insert(y);
    return rows;
}

// Run mode, a 300 x 150 page, graph area G over `rect`, group S with the ranges and its
// line in kLine, error line solid kError, point style P without markers.
void SetUpChart(TGraphImage &panel, TRectL rect, double x0, double x1, double y0, double y1)
{
    panel.setDesignMode(false);
    panel.SetPageSize(300, 150);
    TSelectArea g = DefaultArea();
    g.SelectType = stGraph;
    g.sName = QStringLiteral("G");
    g.rRect = rect;
    panel.AddArea(g);
    TGraphGroup s = DefaultGroup();
    s.Name = QStringLiteral("S");
    s.GraphAreaName = QStringLiteral("G");
    s.rMinXValue = x0;
    s.rMaxXValue = x1;
    s.rMinYValue = y0;
    s.rMaxYValue = y1;
    s.LineColor = kLine;
    s.PenWidth = 1;
    s.ErrorPenColor = kError;
    s.ErrorPenStyle = psSolid;
    panel.AddGroup(s);
    TGraphPoint p = DefaultPoint();
    p.Name = QStringLiteral("P");
    p.ShowPoint = false;
    panel.AddPoint(p);
}

TGraphValue ChartValue(double x, double y)
{
    TGraphValue v = DefaultValue();
    v.GroupName = QStringLiteral("S");
    v.PointName = QStringLiteral("P");
    v.xValue = x;
    v.yValue = y;
    return v;
}

TGraphPoint Marker(const QString &name, TColor color, const QString &graphArea)
{
    TGraphPoint p = DefaultPoint();
    p.Name = name;
    p.PointType = ptzfx;
    p.PointColor = p.BrushColor = color;
    p.PenWidth = 1;
    p.GraphAreaName = graphArea;
    return p;
}

} // namespace

TEST(GraphPaint, ZoomScalesStoredRectanglesHalvesUp)
{
    TGraphImage panel;
    panel.SetPageSize(100, 60);
    TSelectArea cell = DefaultArea();
    cell.sName = QStringLiteral("C");
    cell.sValue = QStringLiteral(" ");
    cell.rRect = {10, 10, 21, 21};
    panel.AddArea(cell);
    ASSERT_TRUE(panel.setQelZoomValue(150));
    EXPECT_EQ(panel.ScaleRectL(cell.rRect), (TRectL{15, 15, 32, 32}));
    EXPECT_EQ(panel.ScaleLine(32, false), 21);
    // The design frame in lime covers 15 .. 31.
    EXPECT_TRUE(Is(panel, 15, 20, clLime));
    EXPECT_TRUE(Is(panel, 31, 20, clLime));
    EXPECT_TRUE(Is(panel, 20, 31, clLime));
    EXPECT_TRUE(Is(panel, 32, 20, clWhite));
    EXPECT_TRUE(Is(panel, 14, 20, clWhite));
}

TEST(GraphPaint, ValuesArePlacedByTheirGroupsRanges)
{
    TGraphImage panel;
    SetUpChart(panel, {0, 20, 200, 120}, 0, 100, 0, 10);
    const TGraphGroup &s = *panel.GraphGroupList()[0];
    EXPECT_EQ(panel.ValueToPoint(s, 25, 5), QPoint(50, 70));
    // An empty range puts values on the left (top) edge.
    TGraphGroup empty = s;
    empty.rMaxXValue = empty.rMinXValue;
    empty.rMaxYValue = empty.rMinYValue;
    EXPECT_EQ(panel.ValueToPoint(empty, 25, 5), QPoint(0, 20));
    empty.GraphAreaName = QStringLiteral("none");
    EXPECT_EQ(panel.ValueToPoint(empty, 25, 5), QPoint(0, 0));
    panel.setQelZoomValue(200);
    EXPECT_EQ(panel.ValueToPoint(s, 25, 5), QPoint(100, 140));

    // A marker at x 25 is centred on pixel 50; half-size 5.
    panel.setQelZoomValue(100);
    panel.AddPoint(Marker(QStringLiteral("M"), clGreen, QString()));
    TGraphValue v = ChartValue(25, 5);
    v.PointName = QStringLiteral("M");
    panel.AddValue(v);
    EXPECT_TRUE(Is(panel, 45, 70, clGreen));
    EXPECT_TRUE(Is(panel, 54, 70, clGreen));
    EXPECT_FALSE(Is(panel, 44, 70, clGreen));
    EXPECT_FALSE(Is(panel, 55, 70, clGreen));
}

TEST(GraphPaint, GridLinesDrawTheirRowsAndColumns)
{
    const struct {
        const char *name;
        double from, to, delta, y0, y1;
        quint8 style;
        int width;
        bool xLine;
        std::set<int> lines; // rows, or columns of vertical lines
    } cases[] = {
        {"dotted width 3 centred", 5, 5, 10, 0, 10, psDot, 3, true, {49, 50, 51}},
        {"dotted width 2 upwards", 5, 5, 10, 0, 10, psDot, 2, true, {49, 50}},
        {"solid width 1", 5, 5, 10, 0, 10, psSolid, 1, true, {50}},
        {"group's range, 45 passes the end", -1, -1, 10, 35, 42, psSolid, 1, true, {100}},
        {"step 0 kept, not drawn", -1, -1, 0, 0, 10, psSolid, 1, true, {}},
        {"negative step", -1, -1, -2, 0, 10, psSolid, 1, true, {}},
        {"vertical lines", -1, -1, 5, 0, 10, psSolid, 1, false, {0, 100, 200}},
        {"dotted vertical width 2", 5, 5, 5, 0, 10, psDot, 2, false, {100, 101}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGraphImage panel;
        SetUpChart(panel, {0, 0, 200, 100}, 0, 10, c.y0, c.y1);
        TGridLine l = DefaultGridLine();
        l.GroupName = QStringLiteral("S");
        l.GraphAreaName = QStringLiteral("G");
        l.fromValue = c.from;
        l.ToValue = c.to;
        l.DeltaValue = c.delta;
        l.PenStyle = c.style;
        l.PenWidth = c.width;
        l.PenColor = clGreen;
        l.isXLine = c.xLine;
        panel.AddGrid(l);
        panel.InitImage();
        EXPECT_EQ(panel.GridLineList().size(), 1u);
        const std::set<int> lines =
            c.xLine ? RowsOf(panel, clGreen, 1, 198) : ColumnsOf(panel, clGreen, 0, 99);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(GraphPaint, SeriesJoinInXOrderWithinTheirArea)
{
    TGraphImage panel;
    SetUpChart(panel, {0, 0, 200, 100}, 0, 4, 0, 10);
    // Entered as x 3, 1, 2: joined 1-2-3, never 3-1 along row 80; x 5 lies outside.
    panel.AddValue(ChartValue(3, 2));
    panel.AddValue(ChartValue(1, 2));
    panel.AddValue(ChartValue(2, 8));
    EXPECT_TRUE(Is(panel, 75, 50, kLine));
    EXPECT_TRUE(Is(panel, 125, 50, kLine));
    EXPECT_FALSE(Is(panel, 100, 80, kLine));

    TGraphPoint shown = Marker(QStringLiteral("P2"), clGreen, QString());
    panel.AddPoint(shown);
    TGraphValue outside = ChartValue(5, 8);
    outside.PointName = QStringLiteral("P2");
    panel.AddValue(outside);
    EXPECT_EQ(RowsOf(panel, clGreen, 0, 299), std::set<int>{});
    EXPECT_FALSE(Is(panel, 175, 65, kLine));
}

TEST(GraphPaint, ErrorValueHangsFromTheNormalValueAtItsX)
{
    TGraphImage panel;
    SetUpChart(panel, {0, 0, 200, 100}, 0, 10, 0, 10);
    TGraphPoint recheck = DefaultPoint();
    recheck.Name = QStringLiteral("E");
    recheck.isError = true;
    recheck.ShowPoint = false;
    panel.AddPoint(recheck);
    panel.AddValue(ChartValue(4, 2));
    panel.AddValue(ChartValue(5, 8));
    TGraphValue error = ChartValue(5, 2);
    error.PointName = QStringLiteral("E"); // values take their style's error flag
    ASSERT_TRUE(panel.AddValue(error)->isError);
    EXPECT_TRUE(Is(panel, 100, 50, kError)); // from (100, 20) down to (100, 80)
    EXPECT_FALSE(Is(panel, 90, 80, kError)); // nothing from x 4
    EXPECT_TRUE(Is(panel, 90, 50, kLine));   // 4 to 5 in the line colour
}

TEST(GraphPaint, LegendCutsItsAreaIntoEqualCells)
{
    TGraphImage panel;
    panel.setDesignMode(false);
    panel.SetPageSize(200, 120);
    const TColor colors[] = {clRed, clGreen, clBlue};
    for (int k = 0; k < 3; ++k)
        panel.AddPoint(Marker(QStringLiteral("P%1").arg(k), colors[k], QStringLiteral("G")));
    panel.AddPoint(Marker(QStringLiteral("Other"), clFuchsia, QStringLiteral("H")));
    TSelectArea legend = DefaultArea();
    legend.SelectType = stPoint;
    legend.sName = QStringLiteral("L");
    legend.GraphAreaName = QStringLiteral("g");
    legend.TextDirection = tdVert;
    legend.rRect = {0, 0, 100, 100};
    panel.AddArea(legend);
    // Cells of 33: markers centred at x 5 + 2, y 16, 49, 82, rows cy - 5 .. cy + 4.
    for (int k = 0; k < 3; ++k) {
        const int cy = 33 * k + 16;
        EXPECT_TRUE(Is(panel, 7, cy - 5, colors[k])) << k;
        EXPECT_TRUE(Is(panel, 7, cy + 4, colors[k])) << k;
        EXPECT_FALSE(Is(panel, 7, cy - 6, colors[k])) << k;
        EXPECT_FALSE(Is(panel, 7, cy + 5, colors[k])) << k;
    }
    EXPECT_EQ(RowsOf(panel, clFuchsia, 0, 199), std::set<int>{});
}

TEST(GraphPaint, FillValueAreaNeedsThreePoints)
{
    TGraphImage panel;
    SetUpChart(panel, {0, 0, 200, 100}, 0, 10, 0, 10);
    panel.AddValue(ChartValue(2, 8));
    panel.AddValue(ChartValue(8, 8));
    const QImage before = panel.Image()->Bitmap();
    EXPECT_FALSE(panel.FillValueArea(QStringLiteral("S"), QStringLiteral("none"), 0, 10, true));
    EXPECT_FALSE(panel.FillValueArea(QStringLiteral("none"), QStringLiteral("S"), 0, 10, true));
    EXPECT_EQ(panel.Image()->Bitmap(), before);
    panel.AddValue(ChartValue(5, 2));
    TGraphPoint recheck = DefaultPoint();
    recheck.Name = QStringLiteral("E");
    recheck.isError = true;
    panel.AddPoint(recheck);
    TGraphValue error = ChartValue(6, 2);
    error.PointName = QStringLiteral("E");
    panel.AddValue(error); // error values stay out of the band
    const auto redPixels = [&panel] {
        int n = 0;
        const QImage &bmp = panel.Image()->Bitmap();
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < bmp.width(); ++x)
                n += bmp.pixelColor(x, y) == ToQColor(clRed);
        return n;
    };
    const int lines = redPixels();
    EXPECT_TRUE(panel.FillValueArea(QStringLiteral("S"), QString(), 0, 10, true));
    EXPECT_GT(redPixels(), lines + 300); // outline and hatch of the triangle
    // By values: the groups of the first ones, x from the first to the second.
    const TGraphValue from = ChartValue(2, 0), to = ChartValue(5, 0);
    EXPECT_TRUE(panel.FillValueArea(from, ChartValue(8, 0), from, to, false));
    TGraphValue none = from;
    none.GroupName = QStringLiteral("none");
    EXPECT_FALSE(panel.FillValueArea(from, to, none, none, false)); // x 2 and 5 only
}

TEST(GraphPaint, OptionCellsShowTheirMarkInRunModeWhenChosen)
{
    const struct {
        bool design, chosen, marked;
    } cases[] = {{false, true, true}, {false, false, false}, {true, true, false}};
    for (const auto &c : cases) {
        TGraphImage panel;
        panel.SetPageSize(100, 60);
        panel.setDesignMode(c.design);
        TSelectArea option = DefaultArea();
        option.sName = QStringLiteral("O");
        option.sValue = QStringLiteral(" ");
        option.rRect = {10, 10, 60, 40};
        option.FontColor = clBlue;
        option.GroupIndex = 1;
        option.GroupSelected = c.chosen;
        panel.AddArea(option);
        EXPECT_EQ(!RowsOf(panel, clBlue, 0, 99).empty(), c.marked) << c.design << c.chosen;
    }
}

TEST(GraphPaint, PrintingToPdfSetsTheBackgroundAsideAndRestoresIt)
{
    const QString dir = qeltest::tempDir();
    QImage blue(40, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(dir + QStringLiteral("/back.bmp"), "BMP"));
    TGraphImage panel;
    panel.SetPageSize(40, 30);
    panel.setBmpPath(dir);
    panel.setBmpFileName(QStringLiteral("BACK.bmp"));
    ASSERT_TRUE(Is(panel, 5, 5, clBlue));

    const QString pdf = dir + QStringLiteral("/page.pdf");
    panel.OnQelPrinterSetup = [&pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    const struct {
        bool background;
        const char *exportName;
        bool printed;
        TColor exported;
    } cases[] = {
        {false, "/without.png", true, clWhite},
        {true, "/with.png", true, clBlue},
        {false, "/missing/folder.png", false, clNone},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exportName);
        QFile::remove(pdf);
        QString why;
        const QString png = dir + QString::fromLatin1(c.exportName);
        EXPECT_EQ(panel.Print(c.background, false, png, &why), c.printed) << why.toStdString();
        EXPECT_EQ(panel.BmpFileName(), QStringLiteral("BACK.bmp"));
        EXPECT_FALSE(panel.Printing());
        EXPECT_TRUE(Is(panel, 5, 5, clBlue));
        EXPECT_EQ(QFile(pdf).size() > 0, c.printed);
        if (c.printed) {
            const QImage page(png);
            ASSERT_FALSE(page.isNull());
            // The page copied 1:1 into the middle of the printer page.
            EXPECT_EQ(page.pixelColor(page.width() / 2, page.height() / 2), ToQColor(c.exported));
        }
    }
    panel.OnQelPrinterSetup = [](QPrinter &) { return false; };
    EXPECT_FALSE(panel.Print(false, true));
    EXPECT_EQ(panel.BmpFileName(), QStringLiteral("BACK.bmp"));
    EXPECT_FALSE(panel.Printing());
}

TEST(GraphPaint, PaintToPlacesThePageByStretchMode)
{
    TGraphImage panel;
    panel.SetPageSize(40, 20);
    panel.setDesignMode(false);
    panel.AddPoint(Marker(QStringLiteral("M"), clGreen, QStringLiteral("G")));
    TSelectArea legend = DefaultArea();
    legend.SelectType = stPoint;
    legend.sName = QStringLiteral("L");
    legend.GraphAreaName = QStringLiteral("G");
    legend.rRect = {0, 0, 20, 20};
    panel.AddArea(legend); // a green square around (7, 10)
    const struct {
        const char *name;
        bool streth;
        TStrethMode mode;
        QPoint green, white;
    } cases[] = {
        {"1:1 centred", false, smBmpStreth, {27, 45}, {15, 45}},
        {"stretched", true, smBmpStreth, {14, 50}, {14, 10}},
        {"scaled", true, smScale, {14, 45}, {14, 10}},
        {"fitted", true, smGDIStreth, {14, 50}, {14, 20}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        panel.setQelStrethMode(c.mode);
        QImage target(80, 100, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter canvas(&target);
        panel.PaintTo(canvas, QRect(0, 0, 80, 100), c.streth);
        canvas.end();
        EXPECT_EQ(target.pixelColor(c.green), ToQColor(clGreen));
        EXPECT_EQ(target.pixelColor(c.white), ToQColor(clWhite));
        EXPECT_EQ(panel.QelZoomValue(), 100);
    }
}

TEST(GraphPaint, ProcessBackGroundWhitensNearWhitePixels)
{
    TGraphImage panel;
    panel.SetPageSize(2, 1);
    QImage &bmp = panel.Image()->Bitmap();
    bmp.setPixelColor(0, 0, QColor(240, 250, 241));
    bmp.setPixelColor(1, 0, QColor(245, 239, 250));
    panel.ProcessBackGround(240);
    EXPECT_EQ(bmp.format(), QImage::Format_RGB888);
    EXPECT_EQ(bmp.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(bmp.pixelColor(1, 0), QColor(245, 239, 250));
}

TEST(GraphPaint, TextCentresVerticallyAndStacksVerticalText)
{
    const struct {
        const char *name;
        quint8 direction;
        bool vcenter;
        int firstRowMin, firstRowMax, lastRowMin;
    } cases[] = {
        {"top", tdHorz, false, 0, 6, 0},
        {"centred", tdHorz, true, 20, 40, 0},
        {"stacked", tdVert, false, 0, 6, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGraphImage panel;
        panel.SetPageSize(100, 100);
        panel.setDesignMode(false);
        TSelectArea cell = DefaultArea();
        cell.sName = QStringLiteral("T");
        cell.sValue = QStringLiteral("一二三");
        cell.rRect = {0, 0, 100, 90};
        cell.FontColor = clBlue;
        cell.TextDirection = c.direction;
        cell.VCenter = c.vcenter;
        panel.AddArea(cell);
        const std::set<int> rows = RowsOf(panel, clBlue, 0, 99);
        ASSERT_FALSE(rows.empty());
        EXPECT_GE(*rows.begin(), c.firstRowMin);
        EXPECT_LE(*rows.begin(), c.firstRowMax);
        EXPECT_GE(*rows.rbegin(), c.lastRowMin); // three characters under each other
        if (c.direction == tdVert) {
            EXPECT_LT(ColumnsOf(panel, clBlue, 0, 99).size(), 20u);
        }
    }
}

// Many areas over one page: a redraw draws what its bound allows and leaves the rest (here
// the blue last area, on top of all) out, instead of taking minutes. Large characters and
// thick borders weigh by their size: fifty areas of a hundred 96-pixel characters or ten
// thousand of 64-pixel borders cost as much as a hundred thousand small characters.
TEST(GraphPaint, ARedrawOfTooManyAreasStopsAtItsBound)
{
    const struct {
        const char *what;
        int count;
        QString text;
        int fontSize;
        int penWidth; // 0: no borders
    } cases[] = {{"characters", 100000, QStringLiteral("字"), 40, 0},
                 {"characters drawn as outlines", 50, QString(100, QChar(0x5B57)), 72, 0},
                 {"thick borders", 10000, QString(), 40, 64}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TGraphConfig config;
        config.origWidth = 100;
        config.origHeight = 100;
        for (int i = 0; i < c.count; ++i) {
            const TColor color = i == c.count - 1 ? clBlue : clBlack;
            TSelectArea a = DefaultArea();
            a.sName = QStringLiteral("t%1").arg(i);
            a.sValue = c.text;
            a.rRect = {0, 0, 100, 100};
            a.FontSize = c.fontSize;
            a.FontColor = a.PenColor = color;
            a.LineShow = c.penWidth > 0;
            a.PenWidth = c.penWidth;
            config.areas.push_back(a);
        }
        TGraphImage panel;
        panel.setDesignMode(false);
        ASSERT_EQ(panel.LoadConfigBytes(WriteGraphConfig(config)), 0);
        ASSERT_EQ(panel.QelAreaList().size(), size_t(c.count));
        panel.InitImage();
        EXPECT_FALSE(RowsOf(panel, clBlack, 0, 99).empty()) << "the first areas are drawn";
        EXPECT_TRUE(RowsOf(panel, clBlue, 0, 99).empty()) << "the last is past the bound";
        // The window says so.
        ASSERT_NE(panel.CutShortLabel(), nullptr);
        EXPECT_TRUE(panel.CutShortLabel()->isVisibleTo(&panel));
        EXPECT_EQ(panel.CutShortLabel()->text(),
                  QStringLiteral("图形页的数据区域过多，超出的部分未绘制"));
    }
}

// What a redraw on screen leaves out, a page on paper or in a file draws; a page past what a
// printout may draw is refused rather than printed in part.
TEST(GraphPaint, PrintingDrawsTheAreasARedrawLeftOut)
{
    const QString dir = qeltest::tempDir();
    const auto load = [](TGraphImage &panel, int count, const QString &text = QStringLiteral("字"),
                         int fontSize = 40) {
        TGraphConfig config;
        config.origWidth = 100;
        config.origHeight = 100;
        for (int i = 0; i < count; ++i) {
            TSelectArea a = DefaultArea();
            a.sName = QStringLiteral("t%1").arg(i);
            a.sValue = text;
            a.rRect = {0, 0, 100, 100};
            a.FontSize = fontSize;
            a.FontColor = a.PenColor = i == count - 1 ? clBlue : clBlack;
            a.isPrintArea = true;
            config.areas.push_back(a);
        }
        panel.setDesignMode(false);
        ASSERT_EQ(panel.LoadConfigBytes(WriteGraphConfig(config)), 0);
        panel.InitImage();
    };
    const auto blueIn = [](const QImage &page) {
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y) == ToQColor(clBlue))
                    return true;
        return false;
    };
    TGraphImage panel;
    load(panel, 12000);
    ASSERT_TRUE(RowsOf(panel, clBlue, 0, 99).empty());
    ASSERT_TRUE(panel.CutShortLabel() && panel.CutShortLabel()->isVisibleTo(&panel));

    const QString png = dir + QStringLiteral("/all-areas.png");
    QString why;
    ASSERT_TRUE(panel.ExportTo(png, &why)) << why.toStdString();
    EXPECT_TRUE(blueIn(QImage(png))) << "exported";
    const QString printed = dir + QStringLiteral("/all-areas-printed.png");
    panel.OnQelPrinterSetup = [&dir](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir + QStringLiteral("/all-areas.pdf"));
        return true;
    };
    ASSERT_TRUE(panel.Print(true, false, printed, &why)) << why.toStdString();
    EXPECT_TRUE(blueIn(QImage(printed))) << "printed";
    // Back on screen: cut short again, and said so.
    EXPECT_TRUE(RowsOf(panel, clBlue, 0, 99).empty());
    EXPECT_TRUE(panel.CutShortLabel()->isVisibleTo(&panel));

    // A page that fits a redraw shows no note.
    load(panel, 10);
    EXPECT_FALSE(RowsOf(panel, clBlue, 0, 99).empty());
    EXPECT_FALSE(panel.CutShortLabel()->isVisibleTo(&panel));

    // Glyphs this large are filled as outlines each time: 700 areas of them would take many
    // seconds.
    TGraphImage hostile;
    load(hostile, 700, QString(100, QChar(0x5B57)), 72);
    EXPECT_FALSE(hostile.ExportTo(dir + QStringLiteral("/too-many.png"), &why));
    EXPECT_EQ(why, QStringLiteral("the page has more data areas than a printout may draw"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/too-many.png")));
}

TEST(GraphPaint, BordersDrawEachSideInItsOwnStyle)
{
    TGraphImage panel;
    panel.SetPageSize(60, 40);
    panel.setDesignMode(false);
    TSelectArea cell = DefaultArea();
    cell.sName = QStringLiteral("B");
    cell.rRect = {10, 10, 50, 30};
    cell.LineShow = true;
    cell.PenColor = clGreen;
    cell.PenWidth = 1;
    cell.Bottom_Style = psDot;
    cell.Line_Right = false;
    panel.AddArea(cell);
    int top = 0, bottom = 0;
    for (int x = 10; x < 50; ++x) {
        top += Is(panel, x, 10, clGreen);
        bottom += Is(panel, x, 30, clGreen);
    }
    EXPECT_EQ(top, 40);    // Left .. Right - 1
    EXPECT_EQ(bottom, 21); // three on, three off
    EXPECT_TRUE(Is(panel, 10, 20, clGreen));
    EXPECT_FALSE(Is(panel, 50, 20, clGreen));
    // The panel shows what it rendered.
    EXPECT_EQ(panel.grab().toImage().pixelColor(10, 20), ToQColor(clGreen));
}

TEST(GraphPaint, PicturesComeFromBmpPathOnly)
{
    const QString outside = qeltest::tempDir();
    const QString dir = outside + QStringLiteral("/page");
    QDir().mkpath(dir + QStringLiteral("/images"));
    QImage red(6, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir + QStringLiteral("/Mark.png")));
    ASSERT_TRUE(red.save(dir + QStringLiteral("/cell.bmp"), "BMP"));
    QImage green(10, 10, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(dir + QStringLiteral("/images/skin.png")));
    ASSERT_TRUE(green.save(outside + QStringLiteral("/escape.png")));

    TGraphImage panel;
    panel.setBmpPath(dir);
    SetUpChart(panel, {0, 0, 200, 100}, 0, 10, 0, 10);
    panel.GraphGroupList()[0]->LineColor = clYellow;
    const struct {
        quint8 type;
        const char *name;
        QPoint at;
        TColor color;
    } markers[] = {
        {ptBmpFile, "mark.PNG", {50, 50}, clRed},        // 6 x 4 fitted around (50, 50)
        {ptBmpRes, "skin", {150, 50}, clLime},           // the images folder
        {ptBmpFile, "../escape.png", {100, 50}, clNone}, // outside BmpPath: nothing
    };
    for (const auto &m : markers) {
        TGraphPoint p = DefaultPoint();
        p.Name = QString::fromLatin1(m.name);
        p.PointType = m.type;
        p.sBmpName = QString::fromLatin1(m.name);
        panel.AddPoint(p);
        TGraphValue v = ChartValue(m.at.x() / 20.0, 10 - m.at.y() / 10.0);
        v.PointName = p.Name;
        panel.AddValue(v);
    }
    EXPECT_TRUE(Is(panel, 47, 48, clRed));
    EXPECT_TRUE(Is(panel, 52, 49, clRed));
    EXPECT_FALSE(Is(panel, 46, 50, clRed));
    EXPECT_FALSE(Is(panel, 50, 47, clRed));
    EXPECT_TRUE(Is(panel, 150, 50, clLime));
    EXPECT_EQ(RowsOf(panel, clLime, 90, 110), std::set<int>{});

    // A picture cell in run mode: a named bitmap file stretched over the cell.
    TSelectArea cell = DefaultArea();
    cell.sName = QStringLiteral("P");
    cell.DrawType = dtBmpFile;
    cell.sValue = QStringLiteral("CELL.bmp");
    cell.rRect = {210, 10, 290, 60};
    panel.AddArea(cell);
    EXPECT_TRUE(Is(panel, 210, 10, clRed));
    EXPECT_TRUE(Is(panel, 289, 59, clRed));
    EXPECT_FALSE(Is(panel, 290, 60, clRed));
}

TEST(GraphPaint, SelectedAreasAreHatchedTheAnchorInGreen)
{
    TGraphImage panel;
    panel.SetPageSize(100, 40);
    PSelectArea a = nullptr, b = nullptr;
    for (int k = 0; k < 2; ++k) {
        TSelectArea cell = DefaultArea();
        cell.sName = QStringLiteral("S%1").arg(k);
        cell.sValue = QStringLiteral(" ");
        cell.rRect = {10 + 40 * k, 5, 40 + 40 * k, 35};
        cell.TabOrder = k;
        (k ? b : a) = panel.AddArea(cell);
    }
    panel.QelSelectAreaList() = {b, a};
    panel.InitImage();
    // Inside the frames (lime for data cells): the anchor b in green, a in lime.
    const std::set<int> green = ColumnsOf(panel, clGreen, 8, 32);
    const std::set<int> lime = ColumnsOf(panel, clLime, 8, 32);
    const auto within = [](const std::set<int> &columns, int from, int to) {
        return std::any_of(columns.begin(), columns.end(),
                           [from, to](int x) { return x >= from && x <= to; });
    };
    EXPECT_TRUE(within(green, 52, 77));
    EXPECT_FALSE(within(green, 0, 49));
    EXPECT_TRUE(within(lime, 12, 37));
    panel.QelSelectAreaList().clear();
    panel.InitImage();
    EXPECT_FALSE(within(ColumnsOf(panel, clLime, 8, 32), 12, 37));
}

TEST(GraphPaint, ExportLeavesOutAreasNotForPrinting)
{
    TGraphImage panel;
    panel.SetPageSize(60, 30);
    panel.setDesignMode(false);
    for (bool printable : {true, false}) {
        TSelectArea cell = DefaultArea();
        cell.sName = printable ? QStringLiteral("P") : QStringLiteral("N");
        cell.rRect = printable ? TRectL{0, 0, 30, 30} : TRectL{35, 0, 60, 30};
        cell.LineShow = true;
        cell.PenColor = clBlue;
        cell.isPrintArea = printable;
        panel.AddArea(cell);
    }
    const QString png = qeltest::tempDir() + QStringLiteral("/page.png");
    QString why;
    ASSERT_TRUE(panel.ExportTo(png, &why)) << why.toStdString();
    const QImage page(png);
    EXPECT_EQ(page.pixelColor(0, 15), ToQColor(clBlue));
    EXPECT_EQ(page.pixelColor(35, 15), ToQColor(clWhite)); // the other cell's left border
    EXPECT_TRUE(Is(panel, 35, 15, clBlue));
    EXPECT_FALSE(panel.Printing());
    EXPECT_FALSE(panel.ExportTo(qeltest::tempDir() + QStringLiteral("/no/page.png"), &why));
}

TEST(GraphPaint, HandlersChangeWhatIsDrawn)
{
    TGraphImage panel;
    SetUpChart(panel, {0, 0, 200, 100}, 0, 10, 0, 10);
    panel.GraphGroupList()[0]->LineColor = clYellow;
    panel.AddPoint(Marker(QStringLiteral("M"), clGreen, QString()));
    TGridLine l = DefaultGridLine();
    l.GroupName = QStringLiteral("S");
    l.GraphAreaName = QStringLiteral("G");
    l.fromValue = l.ToValue = 5;
    panel.AddGrid(l);
    int afterDraw = 0;
    panel.OnQelDrawGrid = [](QObject *, TGridLine &grid, QPainter &) { grid.PenColor = clAqua; };
    panel.OnQelDrawValue = [](QObject *, const TGraphGroup &, const TGraphValue &, QPoint,
                              TGraphPoint &point) { point.BrushColor = clFuchsia; };
    panel.OnQelDrawGridLine = [](QObject *, const TGraphGroup &, const TGraphValue &to, QPoint,
                                 QPoint, QPainter &, bool &cancel) { cancel = to.xValue > 5; };
    TGraphGroup band = *panel.GraphGroupList()[0];
    band.Name = QStringLiteral("B");
    band.LineColor = clSilver;
    panel.AddGroup(band);
    for (const auto &p : {QPointF(6, 1), QPointF(9, 1), QPointF(9, 2)}) {
        TGraphValue v = ChartValue(p.x(), p.y());
        v.GroupName = QStringLiteral("B");
        panel.AddValue(v);
    }
    panel.OnQelAfterDrawGraph = [&panel, &afterDraw](QObject *) {
        ++afterDraw;
        panel.FillValueArea(QStringLiteral("B"), QString(), 0, 10, true);
    };
    const double points[][2] = {{2, 2}, {4, 6}, {8, 3}};
    for (const auto &p : points) {
        TGraphValue v = ChartValue(p[0], p[1]);
        v.PointName = QStringLiteral("M");
        panel.AddValue(v);
    }
    EXPECT_GT(afterDraw, 0);
    EXPECT_EQ(RowsOf(panel, clAqua, 1, 198), std::set<int>{50});
    EXPECT_TRUE(Is(panel, 37, 82, clFuchsia));  // inside the marker at (40, 80)
    EXPECT_TRUE(Is(panel, 60, 60, clYellow));   // 2 to 4 drawn
    EXPECT_FALSE(Is(panel, 120, 55, clYellow)); // 4 to 8 cancelled
    int filled = 0;
    for (int y = 80; y <= 90; ++y)
        filled += int(ColumnsOf(panel, clRed, y, y).size());
    EXPECT_GT(filled, 100); // the band (120, 90) (180, 90) (180, 80) drawn by the handler
}
