// Opening small .xlsx files of hostile shape with TWorkbook (the call the data import window
// and the grids' Excel import make), each against a control: the same workbook without the
// hostile part. Shapes: 1,000 relationships to one drawing of 1,000 pictures (20 KB on disk),
// 20,000 relationships to one of 2,000, 4,096 sheet entries naming one sheet part of 1 MiB
// without cells, a pivot cache of 70 MiB (a few hundred KB on disk), a central directory
// of 128 MiB whose entries all name one part (refused): plain, in zip64 form with its size
// given, and in zip64 form whose zip64 and end records both give it as 0 bytes; and 400 and
// 4,000 sheets whose parts overlap, each one's deflated bytes running over all the parts
// after it into one shared kernel of 1.6 million empty blocks (2 MB) that makes no output
// (refused).
// Saving what was opened (the grids' export into an existing workbook): 12 sheets sharing a
// drawing of 10,000 anchors on one small picture (the reader's shared-picture cap), 3 sheets
// sharing a drawing of 1,000 anchors on a 1 MB picture (both refused), and the largest the
// save takes: one sheet of 10,000 anchors on the small picture, and the 1 MB picture placed
// 60 times; against a control of one sheet placing the small picture once.
// Counters: hostile_ms and control_ms (best of three; -1 when the file did not open with its
// cells, or did not end as the shape should), file_kb, and peak_mb, the growth of the peak
// memory of a child process while it opens (and saves) the hostile file; saved tells whether
// the save wrote the file (1) or refused it (0).
// Goal (workbook.h): every file here but the directories is under 3 MB, so hostile_ms under
// 1000 and peak_mb under 200; the directories, under the 256 MiB file cap, are refused within
// the same bounds whatever their records declare.
#include "platform/excel/workbook.h"
#include "tests/support/zip_builder.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Parts = QList<QPair<QByteArray, QByteArray>>;

const QByteArray kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

QByteArray rel(const QByteArray &id, const QByteArray &type, const QByteArray &target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelType + type + "\" Target=\"" + target +
           "\"/>";
}

QByteArray rels(const QByteArray &inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
           "openxmlformats.org/package/2006/relationships\">" +
           inner + "</Relationships>";
}

QByteArray workbookXml(int sheetEntries)
{
    QByteArray sheets;
    for (int i = 0; i < sheetEntries; ++i)
        sheets += "<sheet name=\"S" + QByteArray::number(i) + "\" sheetId=\"" +
                  QByteArray::number(i + 1) + "\" r:id=\"rId1\"/>";
    return "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheets>" +
           sheets + "</sheets></workbook>";
}

QByteArray cells()
{
    QByteArray rows;
    for (int r = 1; r <= 100; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\" t=\"inlineStr\"><is><t>项目" + QByteArray::number(r) + "</t></is></c><c r=\"B" +
                QByteArray::number(r) + "\"><v>" + QByteArray::number(r * 2.5) + "</v></c></row>";
    return rows;
}

QByteArray sheetXml(const QByteArray &rows, const QByteArray &after = {})
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData>" + after + "</worksheet>";
}

QByteArray drawingXml(int anchors)
{
    QByteArray xml = "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
                     "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/"
                     "2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships\">";
    for (int i = 0; i < anchors; ++i) {
        const QByteArray row = QByteArray::number(i % 1000);
        xml += "<xdr:oneCellAnchor><xdr:from><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff>"
               "<xdr:row>" +
               row +
               "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"381000\" "
               "cy=\"190500\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" +
               QByteArray::number(i + 2) +
               "\" name=\"Picture\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip "
               "r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>"
               "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>"
               "<xdr:clientData/></xdr:oneCellAnchor>";
    }
    return xml + "</xdr:wsDr>";
}

// A one-sheet workbook with cells, `sheetEntries` entries naming its part, `drawingRels`
// relationships from the sheet to one drawing of `anchors` pictures, the sheet part padded
// after its cells, and further parts.
QByteArray workbook(int sheetEntries, int drawingRels, int anchors, const QByteArray &padding,
                    const QList<qeltest::RepeatedPart> &more = {})
{
    QByteArray sheetRels;
    for (int i = 0; i < drawingRels; ++i)
        sheetRels += rel("rId" + QByteArray::number(i + 1), "drawing", "../drawings/drawing1.xml");
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const Parts parts{
        {"xl/workbook.xml", workbookXml(sheetEntries)},
        {"xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", "worksheets/sheet1.xml"))},
        {"xl/worksheets/sheet1.xml", sheetXml(cells(), padding)},
        {"xl/worksheets/_rels/sheet1.xml.rels", rels(sheetRels)},
        {"xl/drawings/drawing1.xml", drawingXml(anchors)},
        {"xl/drawings/_rels/drawing1.xml.rels", rels(rel("rId1", "image", "../media/image1.png"))},
        {"xl/media/image1.png", PngBytes(picture)},
    };
    return qeltest::zipPackage(parts, more);
}

// The package with its first directory entry repeated until the directory holds `bytes`:
// entries that all name one part, which the zip library walks into memory whole.
QByteArray withDirectory(QByteArray zip, qint64 bytes)
{
    const auto le = [&zip](qsizetype at, int size) {
        quint64 v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | quint8(zip[at + i]);
        return v;
    };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const qsizetype offset = qsizetype(le(end + 16, 4)), size = qsizetype(le(end + 12, 4));
    const qsizetype first = 46 + qsizetype(le(offset + 28, 2) + le(offset + 30, 2) +
                                           le(offset + 32, 2));
    const QByteArray entry = zip.mid(offset, first);
    QByteArray out = zip.left(offset + size) + entry.repeated((bytes - size) / first);
    const quint64 grown = quint64(out.size() - offset);
    QByteArray record = zip.mid(end);
    for (int i = 0; i < 4; ++i)
        record[12 + i] = char((grown >> (8 * i)) & 0xff);
    return out + record;
}

struct Shape {
    const char *name;
    QByteArray hostile, control;
    bool refused = false; // the hostile file is to be refused, not opened
};

// Shape i; each is made only when its benchmark runs, the directories being large.
Shape shape(int i)
{
    const QByteArray control = workbook(1, 1, 1, {});
    const auto directory = [&] { return withDirectory(control, 128LL << 20); };
    switch (i) {
    case 0:
        return {"rels_1k", workbook(1, 1000, 1000, {}), workbook(1, 1, 1000, {})};
    case 1:
        return {"rels_20k", workbook(1, 20000, 2000, {}), workbook(1, 1, 2000, {})};
    case 2: {
        const QByteArray noCells = QByteArray("<ext uri=\"x\"/>").repeated((1 << 20) / 14);
        return {"sheets_4096", workbook(4096, 1, 1, noCells), workbook(1, 1, 1, noCells)};
    }
    case 3:
        return {"pivot_70m", workbook(1, 1, 1, {}, {qeltest::pivotCacheRecords(70LL << 20)}),
                control};
    case 4:
        return {"directory_128m", directory(), control, true};
    case 5:
        return {"directory_128m_zip64", qeltest::asZip64(directory()), control, true};
    case 6:
        return {"directory_128m_zip64_size0", qeltest::asZip64(directory(), 0), control, true};
    case 7:
        return {"overlap_400", qeltest::overlappingSheets(400, 1600000), control, true};
    default:
        return {"overlap_4000", qeltest::overlappingSheets(4000, 1600000), control, true};
    }
}

// Whether the bytes open with their cells (refused: whether they are refused).
bool open(const QByteArray &bytes, bool refused = false)
{
    TWorkbook wb;
    const bool opened =
        wb.OpenXlsx(bytes) && wb.Sheet(1)->Text(100, 2) == QLatin1String("250");
    return opened != refused;
}

// The shortest of three runs in milliseconds (the machine is shared); -1 when one did not
// end as it should.
double bestMs(const std::function<bool()> &run)
{
    double best = 1e18;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run())
            return -1;
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                      .count());
    }
    return best;
}

double bestMs(const QByteArray &bytes, bool refused = false)
{
    return bestMs([&] { return open(bytes, refused); });
}

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The growth of a child's peak memory while it runs, in MB (-1 when the child could not
// tell).
double peakMb(const std::function<void()> &run)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Gives back the free memory the parent's fixtures left, so that what the run takes
        // shows, and starts the peak afresh at what the child holds now.
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const qint64 before = statusKb("VmRSS:");
        run();
        const double mb = (statusKb("VmHWM:") - before) / 1024.0;
        const ssize_t written = write(fds[1], &mb, sizeof mb);
        _exit(written == sizeof mb ? 0 : 1);
    }
    close(fds[1]);
    double mb = -1;
    if (pid < 0 || read(fds[0], &mb, sizeof mb) != sizeof mb)
        mb = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return mb;
}

double peakMb(const QByteArray &bytes)
{
    return peakMb([&] { open(bytes); });
}

void BM_HostileWorkbookAgainstControl(benchmark::State &state)
{
    const Shape shape = ::shape(int(state.range(0)));
    state.SetLabel(shape.name);
    for (auto _ : state) {
        state.counters["control_ms"] = bestMs(shape.control);
        state.counters["hostile_ms"] = bestMs(shape.hostile, shape.refused);
    }
    if (state.counters["control_ms"] < 0 || state.counters["hostile_ms"] < 0)
        state.SkipWithError("a workbook did not open with its cells, or was not refused");
    state.counters["file_kb"] = shape.hostile.size() / 1024.0;
    state.counters["peak_mb"] = peakMb(shape.hostile);
}
BENCHMARK(BM_HostileWorkbookAgainstControl)
    ->DenseRange(0, 8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A workbook of `sheets` sheets with cells, each naming one drawing of `anchors` anchors
// on the picture.
QByteArray sharedDrawing(int sheets, int anchors, const QByteArray &png)
{
    QByteArray names, workbookRels;
    Parts parts;
    for (int i = 1; i <= sheets; ++i) {
        const QByteArray n = QByteArray::number(i);
        names += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        workbookRels += rel("rId" + n, "worksheet", "worksheets/sheet" + n + ".xml");
        parts.append({"xl/worksheets/sheet" + n + ".xml", sheetXml(cells())});
        parts.append({"xl/worksheets/_rels/sheet" + n + ".xml.rels",
                      rels(rel("rId1", "drawing", "../drawings/drawing1.xml"))});
    }
    parts.append(
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets>" +
             names + "</sheets></workbook>"});
    parts.append({"xl/_rels/workbook.xml.rels", rels(workbookRels)});
    parts.append({"xl/drawings/drawing1.xml", drawingXml(anchors)});
    parts.append({"xl/drawings/_rels/drawing1.xml.rels",
                  rels(rel("rId1", "image", "../media/image1.png"))});
    parts.append({"xl/media/image1.png", png});
    return qeltest::zipPackage(parts);
}

// A picture of noise, whose PNG is about 1 MB.
QByteArray noisePng()
{
    QImage img(600, 600, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, QRgb(random()) | 0xff000000u);
    return PngBytes(img);
}

// Opens the bytes and saves the workbook over a file; true when the save wrote it.
bool openAndSave(const QByteArray &bytes, const QString &file)
{
    TWorkbook wb;
    return wb.OpenXlsx(bytes) && wb.SaveAs(file);
}

void BM_SaveHostileWorkbookAgainstControl(benchmark::State &state)
{
    QImage small(40, 20, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QByteArray control = sharedDrawing(1, 1, PngBytes(small));
    const struct {
        const char *name;
        int sheets, anchors;
        bool large;
    } shapes[] = {{"shared_12x10k", 12, 10000, false},
                  {"shared_1mb_3x1k", 3, 1000, true},
                  {"at_bound_1x10k", 1, 10000, false},
                  {"at_bound_1mb_1x60", 1, 60, true}};
    const auto &shape = shapes[state.range(0)];
    const QByteArray hostile =
        sharedDrawing(shape.sheets, shape.anchors, shape.large ? noisePng() : PngBytes(small));
    state.SetLabel(shape.name);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.xlsx"));
    bool saved = false;
    for (auto _ : state) {
        state.counters["control_ms"] = bestMs([&] { return openAndSave(control, file); });
        state.counters["hostile_ms"] = bestMs([&] {
            saved = openAndSave(hostile, file);
            return true;
        });
    }
    if (state.counters["control_ms"] < 0)
        state.SkipWithError("the control was not saved");
    state.counters["saved"] = saved ? 1 : 0;
    state.counters["file_kb"] = hostile.size() / 1024.0;
    state.counters["peak_mb"] = peakMb([&] { openAndSave(hostile, file); });
}
BENCHMARK(BM_SaveHostileWorkbookAgainstControl)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
