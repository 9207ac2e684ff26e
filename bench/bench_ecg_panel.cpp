// ECG panel: a twelve-lead resting ECG of 10 s at 500 Hz (60,000 samples) read from an HL7
// annotated-ECG file and drawn by the panel, against splitting the same digits with
// QString::split and drawing twelve polylines with QPainter on a page of the same size.
// The ratio counter is the panel's time over the plain drawing's; goal: at most 2.
//
// Hostile files near the reader's 64 MiB cap, each read by a panel: one lead of 60 MB, 2,400
// sequences of one lead of 5,000 samples, 300,000 measurements, and 100,000 references to an
// entity in a document type declaration (refused). Goal: each at most 1,000 ms (they took
// 8.5 s, 15 s, 21 s and 42 s).
#include "bench/bench_widgets.h"
#include "modules/startup/charts/ecg_panel.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr int kSamples = 5000;
const char *const kLeads[12] = {"I",   "II", "III", "aVR", "aVL", "aVF",
                                "V1",  "V2", "V3",  "V4",  "V5",  "V6"};
// The panel's lead number of each lead in document order.
const int kLeadNumber[12] = {1, 3, 5, 7, 9, 11, 2, 4, 6, 8, 10, 12};
const TRectL kG1{40, 40, 1441, 640};

QString Digits(int lead)
{
    QStringList samples;
    samples.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double t = i / 500.0;
        const double beat = std::exp(-std::pow(std::fmod(t, 0.8) - 0.3, 2) * 2000);
        samples << QString::number(int(350 * beat * (lead % 3 ? 1 : -1) + 20 * std::sin(t * 7)));
    }
    return samples.join(QLatin1Char(' '));
}

QByteArray Document(const std::vector<QString> &digits)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<AnnotatedECG xmlns=\"urn:hl7-org:v3\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                     "<component><series><code code=\"RHYTHM\"/><component><sequenceSet>\n"
                     "<component><sequence><code code=\"TIME_ABSOLUTE\"/>"
                     "<value xsi:type=\"GLIST_TS\"><head value=\"20240102030405\"/>"
                     "<increment value=\"0.002\" unit=\"s\"/></value></sequence></component>\n";
    for (int l = 0; l < 12; ++l)
        xml += "<component><sequence><code code=\"MDC_ECG_LEAD_" + QByteArray(kLeads[l]) +
               "\"/><value xsi:type=\"SLIST_PQ\"><origin value=\"0\" unit=\"uV\"/>"
               "<scale value=\"1\" unit=\"uV\"/><digits>" +
               digits[size_t(l)].toUtf8() + "</digits></value></sequence></component>\n";
    xml += "</sequenceSet></component></series></component>\n</AnnotatedECG>\n";
    return xml;
}

void SetUpPanel(TkivECG &ecg)
{
    ecg.setDesignMode(false);
    ecg.SetPageSize(1500, 700);
    TSelectArea g = DefaultArea();
    g.SelectType = stGraph;
    g.sName = QStringLiteral("G1");
    g.rRect = kG1;
    ecg.AddArea(g);
    TGraphGroup group = DefaultGroup();
    group.Name = QStringLiteral("I");
    group.GraphAreaName = g.sName;
    group.rMinXValue = 0;
    group.rMaxXValue = 1401;
    group.rMinYValue = 0;
    group.rMaxYValue = 600;
    group.LineColor = clBlack;
    group.PenWidth = 1;
    ecg.AddGroup(group);
    for (int n = 1; n <= 12; ++n) {
        TGraphPoint p = DefaultPoint();
        p.Name = QString::number(n);
        p.GroupName = group.Name;
        p.GraphAreaName = g.sName;
        p.ShowPoint = false;
        ecg.AddPoint(p);
    }
}

// The same curves from the digits: split, read, placed, twelve polylines.
void PlainDraw(const std::vector<QString> &digits, QImage &page)
{
    page.fill(Qt::white);
    QPainter p(&page);
    p.setPen(QPen(Qt::black, 1));
    for (int l = 0; l < 12; ++l) {
        const int lead = kLeadNumber[l];
        const double baseline = (5 - (lead - 1) / 2) * 100.0;
        const double offset = lead % 2 == 0 ? 701 : 0;
        const QStringList samples = digits[size_t(l)].split(QLatin1Char(' '));
        std::vector<QPoint> points;
        points.reserve(size_t(samples.size()));
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const double x = (i + 1) / (kSamples / 700.0) + offset;
            const double y = samples[i].toDouble() / 8 + 50 + baseline;
            points.emplace_back(kG1.Left + int(std::lround(x)), kG1.Bottom - int(std::lround(y)));
        }
        p.drawPolyline(points.data(), int(points.size()));
    }
}

void BM_EcgLoadAndDraw(benchmark::State &state)
{
    std::vector<QString> digits;
    for (int l = 0; l < 12; ++l)
        digits.push_back(Digits(l));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rest.xml"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(Document(digits)) < 0) {
        state.SkipWithError("the aECG file cannot be written");
        return;
    }
    out.close();
    TkivECG ecg;
    SetUpPanel(ecg);
    QImage page(1500, 700, QImage::Format_RGB32);
    double oursMs = 1e9, plainMs = 1e9; // the best of the iterations
    for (auto _ : state) {
        oursMs = std::min(oursMs, qelbench::msOf([&] { ecg.ECGLoadXML(file); }));
        plainMs = std::min(plainMs, qelbench::msOf([&] { PlainDraw(digits, page); }));
    }
    if (ecg.GraphValueList().size() != 12u * kSamples)
        state.SkipWithError("the leads were not read");
    state.counters["panel_ms"] = oursMs;
    state.counters["plain_ms"] = plainMs;
    state.counters["ratio_vs_plain"] = oursMs / plainMs; // goal: <= 2
}

BENCHMARK(BM_EcgLoadAndDraw)->Unit(benchmark::kMillisecond)->Iterations(5);

QByteArray HostileDocument(const QByteArray &leads, const QByteArray &measures)
{
    return "<AnnotatedECG><component><series><component><sequenceSet>" + leads +
           "</sequenceSet></component><derivation><derivedSeries><subjectOf><annotationSet>"
           "<component><annotation>" +
           measures +
           "</annotation></component></annotationSet></subjectOf></derivedSeries></derivation>"
           "</series></component></AnnotatedECG>";
}

QByteArray LeadXml(const QByteArray &digits)
{
    return "<component><sequence><code code=\"MDC_ECG_LEAD_I\"/><value><digits>" + digits +
           "</digits></value></sequence></component>";
}

void BM_HostileEcgFiles(benchmark::State &state)
{
    const QByteArray fiveThousand = QByteArray("123 ").repeated(kSamples);
    const QByteArray measure =
        "<component><annotation><code code=\"MDC_ECG_TIME_PD_QT\"/><value value=\"400\" "
        "unit=\"ms\"/></annotation></component>";
    const QByteArray entity =
        "<!DOCTYPE AnnotatedECG [<!ENTITY s \"" + QByteArray("1 ").repeated(2000) + "\">]>";
    const struct {
        const char *name;
        QByteArray document;
    } files[] = {
        {"one_lead_60mb", HostileDocument(LeadXml(QByteArray("1 ").repeated(30000000)), {})},
        {"sequences_2400", HostileDocument(LeadXml(fiveThousand).repeated(2400), {})},
        {"measurements_300000", HostileDocument(LeadXml("1"), measure.repeated(300000))},
        {"entity_refs_100000",
         entity + HostileDocument(LeadXml(QByteArray("&s;").repeated(100000)), {})},
    };
    TkivECG ecg;
    SetUpPanel(ecg);
    for (auto _ : state) {
        for (const auto &f : files) {
            const double ms = qelbench::msOf([&] { ecg.ECGLoadXMLData(f.document); });
            state.counters[std::string(f.name) + "_ms"] = ms; // goal: <= 1000
        }
    }
}

BENCHMARK(BM_HostileEcgFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
