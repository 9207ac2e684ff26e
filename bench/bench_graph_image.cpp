// Graph panel: a seven-day temperature chart (four series of 168 values, grid lines every
// unit, a legend) redrawn by the panel, against drawing the same lines and markers straight
// onto a QImage with QPainter from points computed beforehand. The ratio counter is the
// panel's time over the plain drawing's time per redraw; goal: at most 2.
//
// Hostile configurations within the stream reader's limits, each loaded and drawn once by a
// panel: 5,000 data areas that claim 100 x 100 cells, 100,000 page-sized text areas of 100
// wrapped characters, 100,000 page-sized areas with 64-pixel borders, and 2,000 grid lines a
// billionth of a unit apart. Goal: each load and each redraw at most 1,000 ms (the cells, text
// areas and grid lines took 8 s, 126 s with 113 s a redraw, and 4.4 s).
#include "bench/bench_widgets.h"
#include "modules/startup/charts/graph_image.h"
#include "modules/startup/charts/graph_stream.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Each timed sample runs 100 redraws; the per-redraw counters divide by this.
constexpr int kRedraws = 100;
// The x range of every series is 0 to this count, and each series has this many values.
constexpr int kValues = 168;
const TRectL kChart{40, 100, 760, 900};

// One series' name, y range, colour and marker, read by both the panel build and the plain drawing
// so the two pictures match.
struct SeriesSpec {
    const char *name;
    double minY, maxY;
    TColor color;
    TPointType marker;
};
// The loops below use a literal 4, so adding a series means changing them as well.
const SeriesSpec kSeries[] = {
    {"体温", 35, 42, clRed, ptx},
    {"脉搏", 40, 180, clBlue, ptyx},
    {"呼吸", 0, 50, clGreen, ptzfx},
    {"血压", 0, 200, clPurple, ptSjx},
};

// A sine around the middle of the range with an amplitude of a third of its width, so values stay
// in its inner two thirds; series 0 at i = 0 gives 38.5. The series index shifts the phase, so the
// four lines are out of step with one another.
double SampleY(int series, int i)
{
    const SeriesSpec &s = kSeries[series];
    const double mid = (s.minY + s.maxY) / 2, span = (s.maxY - s.minY) / 3;
    return mid + span * std::sin(i * 0.3 + series);
}

// Records link to one another by name: the legend, groups, points and grid lines name the chart
// area, and each value names its group and point. Everything is added between BeginUpdate and
// EndUpdate.
void BuildChart(TGraphImage &panel)
{
    panel.setDesignMode(false);
    panel.SetPageSize(798, 1128);
    panel.BeginUpdate();
    TSelectArea chart = DefaultArea();
    chart.SelectType = stGraph;
    chart.sName = QStringLiteral("体温单");
    chart.rRect = kChart;
    panel.AddArea(chart);
    TSelectArea legend = DefaultArea();
    legend.SelectType = stPoint;
    legend.sName = QStringLiteral("图例");
    legend.GraphAreaName = chart.sName;
    legend.rRect = {560, 920, 760, 1000};
    legend.TextDirection = tdVert;
    panel.AddArea(legend);
    // Each series gets a group for its ranges and line colour, and a point of the same name for
    // its marker.
    for (int s = 0; s < 4; ++s) {
        TGraphGroup g = DefaultGroup();
        g.Name = QString::fromUtf8(kSeries[s].name);
        g.GraphAreaName = chart.sName;
        g.rMinXValue = 0;
        g.rMaxXValue = kValues;
        g.rMinYValue = kSeries[s].minY;
        g.rMaxYValue = kSeries[s].maxY;
        g.LineColor = kSeries[s].color;
        g.PenWidth = 1;
        panel.AddGroup(g);
        TGraphPoint p = DefaultPoint();
        p.Name = g.Name;
        p.PointType = kSeries[s].marker;
        // The chained assignment gives the marker the same outline and fill colour.
        p.PointColor = p.BrushColor = kSeries[s].color;
        p.PenWidth = 1;
        p.GraphAreaName = chart.sName;
        panel.AddPoint(p);
    }
    // One grid record per axis. Both hang off the first series, so with a step of 1 its range
    // 35–42 gives 8 rows, and the x range 0–168 gives 169 columns, the same counts PlainChart
    // draws.
    for (bool xLine : {true, false}) {
        TGridLine l = DefaultGridLine();
        l.GroupName = QString::fromUtf8(kSeries[0].name);
        l.GraphAreaName = chart.sName;
        l.DeltaValue = 1;
        l.isXLine = xLine;
        l.PenColor = clSilver;
        panel.AddGrid(l);
    }
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < kValues; ++i) {
            TGraphValue v = DefaultValue();
            // Naming both the group and the point puts the value on that series' line and gives it
            // that series' marker.
            v.GroupName = v.PointName = QString::fromUtf8(kSeries[s].name);
            v.xValue = i;
            v.yValue = SampleY(s, i);
            panel.AddValue(v);
        }
    panel.EndUpdate();
}

// The same picture from precomputed points: grid rows and columns, four polylines, markers
// and the legend's markers and names.
struct PlainChart {
    // Pixel positions computed once: rows for the first series' whole units, columns for each x
    // value, and one point list per series, all scaled the way the panel's ranges map onto the
    // chart.
    std::vector<int> rows, columns;
    std::vector<std::vector<QPoint>> series;

    PlainChart()
    {
        const int w = kChart.Width(), h = kChart.Height();
        for (int y = 35; y <= 42; ++y)
            rows.push_back(kChart.Bottom - int(std::lround((y - 35.0) * h / 7)));
        for (int x = 0; x <= kValues; ++x)
            columns.push_back(kChart.Left + int(std::lround(double(x) * w / kValues)));
        for (int s = 0; s < 4; ++s) {
            std::vector<QPoint> points;
            const SeriesSpec &spec = kSeries[s];
            for (int i = 0; i < kValues; ++i)
                points.emplace_back(kChart.Left + int(std::lround(double(i) * w / kValues)),
                                    kChart.Bottom - int(std::lround((SampleY(s, i) - spec.minY) *
                                                                    h / (spec.maxY - spec.minY))));
            series.push_back(std::move(points));
        }
    }

    // The default branch draws the triangle, which is what the fourth series' marker (ptSjx) gets.
    static void mark(QPainter &p, TPointType type, QPoint c)
    {
        const QRect square(c.x() - 5, c.y() - 5, 9, 9);
        switch (type) {
        case ptx:
            p.drawLine(c.x() - 4, c.y() - 4, c.x() + 4, c.y() + 4);
            p.drawLine(c.x() + 4, c.y() - 4, c.x() - 4, c.y() + 4);
            break;
        case ptyx:
            p.drawEllipse(square);
            break;
        case ptzfx:
            p.drawRect(square);
            break;
        default: {
            const QPoint t[3] = {QPoint(c.x(), c.y() - 4), QPoint(c.x() - 4, c.y() + 4),
                                 QPoint(c.x() + 4, c.y() + 4)};
            p.drawPolygon(t, 3);
        }
        }
    }

    // Filling white first keeps repeated redraws from piling up on the same image. The pen turns
    // black for the legend text, so each series sets its own colour again before drawing.
    void draw(QImage &image) const
    {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(ToQColor(clSilver));
        for (int y : rows)
            p.drawLine(kChart.Left + 1, y, kChart.Right - 1, y);
        for (int x : columns)
            p.drawLine(x, kChart.Top, x, kChart.Bottom);
        for (int s = 0; s < 4; ++s) {
            const QColor color = ToQColor(kSeries[s].color);
            p.setPen(color);
            p.setBrush(color);
            p.drawPolyline(series[size_t(s)].data(), int(series[size_t(s)].size()));
            for (const QPoint &c : series[size_t(s)])
                mark(p, kSeries[s].marker, c);
            // The legend marker for series s sits at y = 930 + 20 s, with its name in the 170 × 20
            // box to its right.
            mark(p, kSeries[s].marker, QPoint(567, 930 + 20 * s));
            p.setPen(Qt::black);
            p.drawText(QRect(582, 920 + 20 * s, 170, 20), Qt::AlignVCenter,
                       QString::fromUtf8(kSeries[s].name));
        }
    }
};

void BM_GraphImageRedraw(benchmark::State &state)
{
    TGraphImage panel;
    BuildChart(panel);
    // 4 × 168 = 672 values are expected, one for each added value.
    if (panel.GraphValueList().size() != 4u * kValues)
        state.SkipWithError("the chart was not built");
    PlainChart plain;
    // The image has the same 798 × 1128 size as the panel's page.
    QImage image(798, 1128, QImage::Format_RGB32);
    // Starting at 1e9 makes the first measurement become the minimum.
    double oursMs = 1e9, plainMs = 1e9; // the best of the iterations, each of 100 redraws
    for (auto _ : state) {
        oursMs = std::min(oursMs, qelbench::msOf([&panel] {
                              for (int i = 0; i < kRedraws; ++i)
                                  panel.InitImage();
                          }));
        plainMs = std::min(plainMs, qelbench::msOf([&plain, &image] {
                               for (int i = 0; i < kRedraws; ++i)
                                   plain.draw(image);
                           }));
    }
    state.counters["panel_ms"] = oursMs / kRedraws;
    state.counters["plain_ms"] = plainMs / kRedraws;
    // The 100 redraws cancel in this ratio; 400 ms over 250 ms gives 1.6.
    state.counters["ratio_vs_plain"] = oursMs / plainMs; // goal: <= 2
}

BENCHMARK(BM_GraphImageRedraw)->Unit(benchmark::kMillisecond)->Iterations(3);

// A page of n page-sized data areas named prefix + number, each given its looks by `look`.
QByteArray PageAreasStream(int n, const QString &prefix,
                           const std::function<void(TSelectArea &)> &look)
{
    TGraphConfig config;
    config.origWidth = 798;
    config.origHeight = 1128;
    for (int i = 0; i < n; ++i) {
        TSelectArea a = DefaultArea();
        // The index keeps each area's name distinct.
        a.sName = prefix + QString::number(i);
        a.rRect = {0, 0, 798, 1128};
        look(a);
        config.areas.push_back(a);
    }
    return WriteGraphConfig(config);
}

// 5,000 areas of 100 × 100 each claim 50 million cells in all.
QByteArray CellsStream()
{
    return PageAreasStream(5000, QStringLiteral("格"),
                           [](TSelectArea &a) { a.RowCount = a.ColCount = 100; });
}

QByteArray TextAreasStream()
{
    // Each area wraps 100 characters at size 72 inside a page-sized box.
    const QString text = QString(100, QChar(0x5B57)); // 字
    return PageAreasStream(100000, QStringLiteral("文"), [&text](TSelectArea &a) {
        a.sValue = text;
        a.FontSize = 72;
        a.WordBreak = true;
    });
}

QByteArray ThickBordersStream()
{
    return PageAreasStream(100000, QStringLiteral("框"), [](TSelectArea &a) {
        a.LineShow = true;
        a.PenWidth = 64;
    });
}

// 2,000 lines with a step of 1e-9 over 0 to 100 would each need 1e11 steps if stepped literally.
// Even indices are x lines and odd ones y lines, 1,000 of each.
QByteArray FineGridStream()
{
    TGraphConfig config;
    config.origWidth = 798;
    config.origHeight = 1128;
    TSelectArea chart = DefaultArea();
    chart.SelectType = stGraph;
    chart.sName = QStringLiteral("图");
    chart.rRect = kChart;
    config.areas.push_back(chart);
    TGraphGroup g = DefaultGroup();
    g.Name = QStringLiteral("体温");
    g.GraphAreaName = chart.sName;
    config.groups.push_back(g);
    for (int i = 0; i < 2000; ++i) {
        TGridLine l = DefaultGridLine();
        l.GroupName = g.Name;
        l.GraphAreaName = chart.sName;
        l.fromValue = 0;
        l.ToValue = 100;
        l.DeltaValue = 1e-9;
        l.isXLine = i % 2 == 0;
        config.gridLines.push_back(l);
    }
    return WriteGraphConfig(config);
}

void BM_HostileGraphStreams(benchmark::State &state)
{
    // All four streams are built before the loop, so building them is never timed.
    const struct {
        const char *name;
        QByteArray stream;
    } streams[] = {{"cells", CellsStream()},
                   {"text_areas", TextAreasStream()},
                   {"thick_borders", ThickBordersStream()},
                   {"fine_grid", FineGridStream()}};
    for (auto _ : state) {
        for (const auto &s : streams) {
            // Each stream gets a fresh panel, so no stream inherits another's areas or cached
            // drawing.
            TGraphImage panel;
            panel.setDesignMode(false);
            int loaded = -1;
            const double loadMs = qelbench::msOf([&] { loaded = panel.LoadConfigBytes(s.stream); });
            // A negative load result counts as refusal and ends the whole benchmark.
            if (loaded < 0) {
                state.SkipWithError("a stream was refused");
                return;
            }
            const double redrawMs = qelbench::msOf([&panel] { panel.InitImage(); });
            // Each counter is keyed by the stream's name, such as cells_load_ms.
            state.counters[std::string(s.name) + "_load_ms"] = loadMs;     // goal: <= 1000
            state.counters[std::string(s.name) + "_redraw_ms"] = redrawMs; // goal: <= 1000
        }
    }
}

// A single iteration, so each counter is one load or one redraw.
BENCHMARK(BM_HostileGraphStreams)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
