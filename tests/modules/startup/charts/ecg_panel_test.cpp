// The ECG panel: lead layout, value lists drawn in add order, its clear styles, files and
// measurements; the HL7 annotated-ECG reader against hand-made fixtures; the picture
// control rendering .Qelecg files while QelStartup is entered.

#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "framework/module_api.h"
#include "modules/startup/charts/ecg_panel.h"
#include "modules/startup/charts/ecg_xml.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/widgets/qt_color.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <set>

namespace
{

// Graph area G1 (printed) over (40, 40) .. (1441, 640), a pixel a unit of x 0..1401, y 0..600;
// group I in red; point styles "1" to "12" (but the left-out ones) without markers.
void SetUpEcg(TkivECG &ecg, const std::set<int> &without = {})
{
    ecg.setDesignMode(false);
    ecg.SetPageSize(1500, 700);
    TSelectArea g = DefaultArea();
    g.SelectType = stGraph;
    g.sName = QStringLiteral("G1");
    g.rRect = {40, 40, 1441, 640};
    g.isPrintArea = true;
    ecg.AddArea(g);
    TGraphGroup group = DefaultGroup();
    group.Name = QStringLiteral("I");
    group.GraphAreaName = QStringLiteral("G1");
    group.rMinXValue = 0;
    group.rMaxXValue = 1401;
    group.rMinYValue = 0;
    group.rMaxYValue = 600;
    group.LineColor = clRed;
    group.PenWidth = 1;
    group.PenStyle = psSolid;
    ecg.AddGroup(group);
    for (int n = 1; n <= 12; ++n) {
        if (without.count(n))
            continue;
        TGraphPoint p = DefaultPoint();
        p.Name = QString::number(n);
        p.GroupName = QStringLiteral("I");
        p.GraphAreaName = QStringLiteral("G1");
        p.ShowPoint = false;
        ecg.AddPoint(p);
    }
}

// The values of lead style n in list order.
std::vector<const TGraphValue *> Lead(TkivECG &ecg, int n)
{
    std::vector<const TGraphValue *> out;
    if (TList *list = ecg.QelValueListPool().GetListByName(QStringLiteral("G1_I_%1").arg(n)))
        for (void *p : *list)
            out.push_back(static_cast<const TGraphValue *>(p));
    return out;
}

bool IsRed(const TGraphImage &panel, int x, int y)
{
    return panel.Image()->Bitmap().pixelColor(x, y) == ToQColor(clRed);
}

QByteArray EcgFixture(const char *name)
{
    QFile f(qeltest::dataPath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QString WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = qeltest::tempDir() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST(EcgPanel, LeadsArePlacedByTheirNumber)
{
    const QString sixThousand = QStringLiteral("0 ").repeated(5999) + QStringLiteral("0");
    struct Case {
        const char *name;
        int lead;
        QString text;
        size_t count;
        double firstX, firstY, lastX;
    } cases[] = {
        {"three samples of lead 1", 1, QStringLiteral("8 16 24"), 3, 0.14, 551, 0.42},
        {"a double blank ends the lead", 1, QStringLiteral("8 16  24"), 2, 0.14, 551, 0.28},
        {"5000 of 6000 samples", 1, sixThousand, 5000, 0.14, 550, 700},
        {"400 in lead 11", 11, QStringLiteral("400"), 1, 0.14, 100, 0.14},
        {"400 in lead 1", 1, QStringLiteral("400"), 1, 0.14, 600, 0.14},
        {"lead 12 on the right", 12, QStringLiteral("-400 8"), 2, 701.14, 0, 701.28},
        {"no number counts as 0", 2, QStringLiteral("x 1,5"), 2, 701.14, 550, 701.28},
    };
    for (const Case &c : cases) {
        TkivECG ecg;
        SetUpEcg(ecg);
        ecg.ECGDraw(c.lead, c.text);
        const auto values = Lead(ecg, c.lead);
        ASSERT_EQ(values.size(), c.count) << c.name;
        EXPECT_EQ(ecg.GraphValueList().size(), c.count) << c.name;
        EXPECT_NEAR(values.front()->xValue, c.firstX, 1e-9) << c.name;
        EXPECT_NEAR(values.front()->yValue, c.firstY, 1e-9) << c.name;
        EXPECT_NEAR(values.back()->xValue, c.lastX, 1e-9) << c.name;
        EXPECT_EQ(values.back()->PointName, QString::number(c.lead)) << c.name;
        EXPECT_EQ(ecg.CurrentValue(), values.back()) << c.name;
    }
    // Without the lead's point style nothing is stored, handlers or not.
    for (bool handled : {false, true}) {
        TkivECG ecg;
        SetUpEcg(ecg, {3});
        int added = 0;
        if (handled)
            ecg.OnQelAddedValue = [&added](QObject *, const TGraphValue &) { ++added; };
        ecg.ECGDraw(3, QStringLiteral("1 2 3"));
        ecg.ECGDraw(1, QStringLiteral("1 2"));
        EXPECT_EQ(ecg.GraphValueList().size(), 2u) << handled;
        EXPECT_EQ(added, handled ? 2 : 0);
        EXPECT_EQ(Lead(ecg, 1).size(), 2u) << handled;
    }
}

TEST(EcgPanel, ListsAreDrawnInTheOrderTheirValuesWereAdded)
{
    const auto draw = [](TGraphImage &panel) {
        for (const auto &[x, y] : {std::pair{0.0, 0.0}, {100.0, 100.0}, {50.0, 0.0}}) {
            TGraphValue v = DefaultValue();
            v.GroupName = QStringLiteral("I");
            v.PointName = QStringLiteral("1");
            v.xValue = x;
            v.yValue = y;
            panel.AddValue(v);
        }
    };
    TkivECG ecg;
    SetUpEcg(ecg);
    draw(ecg);
    // (0, 0) to (100, 100) to (50, 0): no line along the bottom from x 0 to 50.
    EXPECT_TRUE(IsRed(ecg, 65, 615));
    EXPECT_FALSE(IsRed(ecg, 65, 640));
    EXPECT_TRUE(IsRed(ecg, 115, 590));
    // The graph panel joins its values by x instead.
    TGraphImage graph;
    graph.setDesignMode(false);
    graph.SetPageSize(1500, 700);
    TkivECG config;
    SetUpEcg(config);
    graph.LoadConfigBytes(config.ConfigBytes());
    draw(graph);
    EXPECT_TRUE(IsRed(graph, 65, 640));
}

TEST(EcgPanel, ListsDrawTheSamePixelsWithOrWithoutASegmentHandler)
{
    TkivECG ecg;
    SetUpEcg(ecg);
    for (int lead = 1; lead <= 12; ++lead) {
        QStringList samples;
        for (int i = 0; i < 1200; ++i)
            samples << QString::number(int(390 * std::sin(i * 0.05 * lead) * std::cos(i * 0.011)));
        ecg.ECGDraw(lead, samples.join(QLatin1Char(' ')));
    }
    const QImage polylines = ecg.Image()->Bitmap().copy();
    int segments = 0;
    ecg.OnQelDrawGridLine = [&segments](QObject *, const TGraphGroup &, const TGraphValue &, QPoint,
                                        QPoint, QPainter &, bool &) { ++segments; };
    ecg.InitImage();
    EXPECT_EQ(segments, 12 * 1199);
    EXPECT_TRUE(ecg.Image()->Bitmap() == polylines);
}

TEST(EcgPanel, ClearStylesAndUpdatesDifferFromTheGraphPanel)
{
    TkivECG ecg;
    SetUpEcg(ecg);
    TSelectArea option = DefaultArea();
    option.sName = QStringLiteral("O");
    option.rRect = {0, 650, 40, 690};
    option.CanEdit = true;
    option.GroupIndex = 1;
    option.GroupSelected = true;
    option.sValue = QStringLiteral("是");
    const PSelectArea o = ecg.AddArea(option);
    ecg.InitImage(csData);
    EXPECT_TRUE(o->sValue.isEmpty());
    EXPECT_TRUE(o->GroupSelected);

    // Values leave every list, also those of other pages.
    ecg.ECGDraw(1, QStringLiteral("8 16 24"));
    ecg.AppendPage();
    ecg.InitImage(csValue);
    EXPECT_EQ(ecg.GraphValueList().size(), 3u);
    EXPECT_TRUE(Lead(ecg, 1).empty());

    // Nothing is drawn inside an update bracket, whatever is cleared.
    ecg.FirstPage();
    ecg.InitImage(csAll);
    ecg.BeginAllPage();
    ecg.InitImage(csAll);
    ecg.EndAllPage();
    EXPECT_EQ(ecg.PageCount(), 1);
    SetUpEcg(ecg);
    ecg.ECGDraw(1, QStringLiteral("8 16 24")); // y 551 .. 553: rows 89 .. 87
    ASSERT_TRUE(IsRed(ecg, 40, 88));
    ecg.BeginUpdate();
    ecg.InitImage(csValue);
    EXPECT_TRUE(IsRed(ecg, 40, 88));
    ecg.EndUpdate();
    EXPECT_FALSE(IsRed(ecg, 40, 88));
}

TEST(EcgPanel, ValuesDeletedOneByOneLeaveTheirList)
{
    TkivECG ecg;
    SetUpEcg(ecg);
    ecg.ECGDraw(1, QStringLiteral("8 16 24"));
    const PGraphValue middle = ecg.GraphValueList()[1].get();
    ecg.DeleteValue(middle);
    const auto left = Lead(ecg, 1);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], ecg.GraphValueList()[0].get());
    EXPECT_EQ(left[1], ecg.GraphValueList()[1].get());
    // Deleting the graph area's page frees its values one by one too.
    ecg.AppendPage();
    ecg.DeletePage(0);
    EXPECT_TRUE(ecg.GraphValueList().empty());
    EXPECT_TRUE(Lead(ecg, 1).empty());
}

TEST(EcgPanel, FilesAndParameters)
{
    struct Name {
        const char *given, *expected;
    } names[] = {{"c:\\a\\b.xml", "c:\\a\\b.Qelecg"},
                 {"/tmp/x/y", "/tmp/x/y.Qelecg"},
                 {"a.b\\c", "a.b\\c.Qelecg"},
                 {"d.e.f", "d.e.Qelecg"}};
    for (const Name &n : names)
        EXPECT_EQ(EcgFileName(QLatin1String(n.given)), QLatin1String(n.expected));

    TkivECG ecg;
    SetUpEcg(ecg);
    ecg.ECGDraw(1, QStringLiteral("8 16 24"));
    ecg.ECGDraw(12, QStringLiteral("-8 0 8"));
    EXPECT_TRUE(ecg.GetEcgPara(QStringLiteral("HR")).isEmpty());
    ecg.SetStrData(QStringLiteral("{\"HR\":\"72\",\"n\":5}"));
    EXPECT_EQ(ecg.GetEcgPara(QStringLiteral("HR")), QStringLiteral("72"));
    EXPECT_TRUE(ecg.GetEcgPara(QStringLiteral("QT")).isEmpty());
    EXPECT_TRUE(ecg.GetEcgPara(QStringLiteral("n")).isEmpty());
    const QString dir = qeltest::tempDir();
    ASSERT_TRUE(ecg.SaveECGFile(dir + QStringLiteral("/b.xml")));
    ASSERT_TRUE(QFile::exists(dir + QStringLiteral("/b.Qelecg")));

    // A round trip: the values come back into their lists and draw the same page.
    TkivECG back;
    back.setDesignMode(false);
    EXPECT_EQ(back.LoadConfig(dir + QStringLiteral("/missing.Qelecg")), -1);
    ASSERT_EQ(back.LoadConfig(dir + QStringLiteral("/b.Qelecg")), 0);
    EXPECT_EQ(Lead(back, 1).size(), 3u);
    EXPECT_EQ(Lead(back, 12).size(), 3u);
    EXPECT_EQ(back.GetEcgPara(QStringLiteral("HR")), QStringLiteral("72"));
    EXPECT_TRUE(back.Image()->Bitmap() == ecg.Image()->Bitmap());

    TMemoryStream stream;
    back.ECGSaveStream(stream);
    EXPECT_EQ(stream.Position(), 0);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(stream.Bytes(), "BMP"));
    EXPECT_EQ(decoded.size(), QSize(1500, 700));
    EXPECT_EQ(decoded.pixelColor(40, 88), ToQColor(clRed));
}

// ---- The HL7 reader ----------------------------------------------------------------------

namespace
{

// Document order of the fixture's leads (I, II, III, aVR, aVL, aVF, V1 .. V6) by style.
const int kDocumentOrder[13] = {0, 1, 7, 2, 8, 3, 9, 4, 10, 5, 11, 6, 12};

// Loads a variant of the rest fixture; answers ECGLoadXML's result.
bool LoadVariant(TkivECG &ecg, const char *from, const char *to, QString *error = nullptr)
{
    QByteArray text = EcgFixture("ecg_rest.xml");
    if (from)
        text.replace(from, to);
    return ecg.ECGLoadXML(WriteFile(QStringLiteral("variant.xml"), text), error);
}

} // namespace

TEST(EcgXml, TwelveLeadsFillTheColumnsAndMeasurementsTheJson)
{
    TkivECG ecg;
    SetUpEcg(ecg);
    ASSERT_TRUE(ecg.ECGLoadXML(qeltest::dataPath(QStringLiteral("ecg_rest.xml"))));
    for (int n = 1; n <= 12; ++n) {
        const auto values = Lead(ecg, n);
        ASSERT_EQ(values.size(), 3u) << n;
        const int docIndex = kDocumentOrder[n];
        const double baseline = (5 - (n - 1) / 2) * 100;
        EXPECT_NEAR(values[0]->xValue, 0.14 + (n % 2 == 0 ? 701 : 0), 1e-9) << n;
        EXPECT_NEAR(values[0]->yValue, docIndex + 50 + baseline, 1e-9) << n;
        EXPECT_NEAR(values[2]->yValue, -docIndex + 50 + baseline, 1e-9) << n;
    }
    struct Member {
        const char *name, *value;
    } members[] = {
        {"HR", "72"},
        {"HR_unit", "/min"},
        {"PR", "160"},
        {"QRS", "88"},
        {"QTc", "412"},
        {"QRS轴", "45"},
        {"RV5", "1"},
        {"RV5_unit", "mV"},
        {"MDC_ECG_TIME_PD_PP", "830"},
        {"SV1", "1"},
        {"诊断", "窦性心律 正常心电图"},
        {"诊断_unit", ""},
    };
    for (const Member &m : members)
        EXPECT_EQ(ecg.GetEcgPara(QString::fromUtf8(m.name)), QString::fromUtf8(m.value)) << m.name;
    // Compact JSON with the Chinese as it is, kept as ANSI text.
    const QString json = ecg.GetStrData();
    EXPECT_FALSE(json.contains(QStringLiteral("\\u")));
    EXPECT_FALSE(json.contains(QLatin1Char('\n')));
    EXPECT_EQ(ecg.QelStrData(), qel::ansi::encode(json));
    EXPECT_TRUE(json.contains(QStringLiteral("\"诊断\":\"窦性心律 正常心电图\"")));
}

TEST(EcgXml, VariantsOfTheRestFile)
{
    struct Case {
        const char *name, *from, *to;
        int lead;
        size_t samples;
        const char *hr;
    } cases[] = {
        {"as written", nullptr, nullptr, 12, 3, "72"},
        {"lower-case lead codes", "MDC_ECG_LEAD_V6", "mdc_ecg_lead_v6", 12, 3, "72"},
        {"aVR in lower case", "MDC_ECG_LEAD_aVR", "mdc_ecg_lead_avr", 7, 3, "72"},
        {"an unknown lead is skipped", "MDC_ECG_LEAD_V6", "MDC_ECG_LEAD_V7", 12, 0, "72"},
        {"73.5 rounds to 74", "\"72.5\"", "\"73.5\"", 1, 3, "74"},
        {"a rate that is no number", "\"72.5\"", "\"72,5\"", 1, 3, "0"},
        {"digits wrapped over lines", "<digits>8 0 -8</digits>",
         "<digits>\n          8\n          0\t\t-8\n        </digits>", 1, 3, "72"},
    };
    for (const Case &c : cases) {
        TkivECG ecg;
        SetUpEcg(ecg);
        ASSERT_TRUE(LoadVariant(ecg, c.from, c.to)) << c.name;
        const auto values = Lead(ecg, c.lead);
        ASSERT_EQ(values.size(), c.samples) << c.name;
        if (c.samples == 3) {
            EXPECT_NEAR(values[2]->yValue - values[0]->yValue, -2.0 * kDocumentOrder[c.lead], 1e-9)
                << c.name;
        }
        EXPECT_EQ(ecg.GetEcgPara(QStringLiteral("HR")), QLatin1String(c.hr)) << c.name;
    }
}

TEST(EcgXml, ReReadingReplacesTheValuesAndAFileWithoutSequencesKeepsTheMeasurements)
{
    TkivECG ecg;
    SetUpEcg(ecg);
    const QString rest = qeltest::dataPath(QStringLiteral("ecg_rest.xml"));
    ASSERT_TRUE(ecg.ECGLoadXML(rest));
    ASSERT_TRUE(ecg.ECGLoadXML(rest));
    EXPECT_EQ(ecg.GraphValueList().size(), 36u);
    EXPECT_EQ(Lead(ecg, 1).size(), 3u);

    // Fewer samples per lead: the file is read again and each lead spreads over 700.
    ecg.setQelECGSampleCount(2);
    EXPECT_EQ(ecg.GraphValueList().size(), 24u);
    EXPECT_NEAR(Lead(ecg, 1).back()->xValue, 700, 1e-9);
    EXPECT_NEAR(Lead(ecg, 2).back()->xValue, 1401, 1e-9);
    ecg.setQelECGMaxYValue(200);
    EXPECT_NEAR(Lead(ecg, 1).front()->yValue, 2 + 50 + 500, 1e-9);

    // No sequence set: the curves go, the measurements stay.
    EXPECT_FALSE(ecg.ECGLoadXML(qeltest::dataPath(QStringLiteral("ecg_no_sequence_set.xml"))));
    EXPECT_TRUE(ecg.GraphValueList().empty());
    EXPECT_EQ(ecg.GetEcgPara(QStringLiteral("HR")), QStringLiteral("72"));
}

TEST(EcgXml, BrokenDeepMissingAndOversizedFiles)
{
    TkivECG ecg;
    SetUpEcg(ecg);
    const QString rest = qeltest::dataPath(QStringLiteral("ecg_rest.xml"));
    ASSERT_TRUE(ecg.ECGLoadXML(rest));
    // Missing and oversized files change nothing.
    EXPECT_FALSE(ecg.ECGLoadXML(qeltest::tempDir() + QStringLiteral("/missing.xml")));
    const QString big = WriteFile(QStringLiteral("big.xml"), "<a/>");
    QFile(big).resize(TkivECG::kMaxEcgXmlFile + 1);
    QString error;
    EXPECT_FALSE(ecg.ECGLoadXML(big, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ecg.GraphValueList().size(), 36u);
    EXPECT_EQ(ecg.ECGXMLFile(), rest);

    // Text that is no document, or one nested too deep, clears the curves and says why.
    const QByteArray deep = QByteArray("<a>").repeated(kMaxEcgXmlDepth + 1) +
                            QByteArray("</a>").repeated(kMaxEcgXmlDepth + 1);
    for (const QByteArray &bad : {QByteArray("<AnnotatedECG><component>"), deep}) {
        error.clear();
        EXPECT_FALSE(ecg.ECGLoadXMLData(bad, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(ecg.GraphValueList().empty());
        ASSERT_TRUE(ecg.ECGLoadXML(rest));
    }
    const QByteArray fits =
        QByteArray("<a>").repeated(kMaxEcgXmlDepth) + QByteArray("</a>").repeated(kMaxEcgXmlDepth);
    TAnnotatedEcg read;
    EXPECT_TRUE(ReadAnnotatedEcg(fits, 10, read));
    EXPECT_FALSE(read.hasSequenceSet);
}

// A document with the given lead sequences (code, digits) and measurements (code, value).
static QByteArray EcgDocument(const QList<QPair<QByteArray, QByteArray>> &leads,
                              const QList<QPair<QByteArray, QByteArray>> &measures = {})
{
    QByteArray doc = "<AnnotatedECG><component><series><component><sequenceSet>";
    for (const auto &[code, digits] : leads)
        doc += "<component><sequence><code code=\"" + code + "\"/><value><digits>" + digits +
               "</digits></value></sequence></component>";
    doc += "</sequenceSet></component><derivation><derivedSeries><subjectOf><annotationSet>"
           "<component><annotation>";
    for (const auto &[code, value] : measures)
        doc += "<component><annotation><code code=\"" + code + "\"/><value value=\"" + value +
               "\" unit=\"ms\"/></annotation></component>";
    return doc + "</annotation></component></annotationSet></subjectOf></derivedSeries>"
                 "</derivation></series></component></AnnotatedECG>";
}

// Files that declare a document type are refused whole, however they use it: entities
// repeated in the samples or in an attribute, a declaration alone, an outside file.
TEST(EcgXml, ADocumentTypeDeclarationIsRefusedBeforeAnyEntityGrows)
{
    const QByteArray ones = QByteArray("1 ").repeated(2000);
    const QByteArray rest = EcgFixture("ecg_rest.xml");
    const auto withDoctype = [&](const QByteArray &doctype, const QByteArray &from,
                                 const QByteArray &to) {
        QByteArray text = rest;
        if (!from.isEmpty())
            text.replace(from, to);
        return text.replace("<AnnotatedECG ", doctype + "<AnnotatedECG ");
    };
    const struct {
        const char *name;
        QByteArray document;
    } cases[] = {
        {"an entity repeated in the samples",
         withDoctype("<!DOCTYPE AnnotatedECG [<!ENTITY s \"" + ones + "\">]>",
                     "<digits>8 0 -8</digits>",
                     "<digits>" + QByteArray("&s;").repeated(10000) + "</digits>")},
        {"an entity repeated in an attribute",
         withDoctype("<!DOCTYPE AnnotatedECG [<!ENTITY u \"" + QByteArray("m").repeated(2000) +
                         "\">]>",
                     "unit=\"/min\"", "unit=\"" + QByteArray("&u;").repeated(20000) + "\"")},
        {"a declaration alone", withDoctype("<!DOCTYPE AnnotatedECG>", "", "")},
        {"an outside entity",
         withDoctype("<!DOCTYPE AnnotatedECG [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>",
                     "<digits>8 0 -8</digits>", "<digits>&x;</digits>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TkivECG ecg;
        SetUpEcg(ecg);
        ASSERT_TRUE(ecg.ECGLoadXML(qeltest::dataPath(QStringLiteral("ecg_rest.xml"))));
        QString error;
        EXPECT_FALSE(ecg.ECGLoadXMLData(c.document, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("document type declaration")))
            << error.toStdString();
        EXPECT_TRUE(ecg.GraphValueList().empty());
    }
    // An entity nobody declared is no sample either.
    TAnnotatedEcg read;
    QString error;
    EXPECT_FALSE(ReadAnnotatedEcg(EcgDocument({{"MDC_ECG_LEAD_I", "&x;"}}), 10, read, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A file that repeats a lead 2,400 times draws that lead once; measurements past the bound
// are left out; both with a note for the log.
TEST(EcgXml, RepeatedLeadsAndMeasurementsPastTheBoundAreLeftOut)
{
    QList<QPair<QByteArray, QByteArray>> leads;
    const QByteArray samples = QByteArray("5 ").repeated(100);
    for (int i = 0; i < 2400; ++i)
        leads.append(qMakePair(QByteArray("MDC_ECG_LEAD_I"), samples));
    leads.append(qMakePair(QByteArray("mdc_ecg_lead_ii"), QByteArray("7 7")));
    QList<QPair<QByteArray, QByteArray>> measures;
    for (int i = 0; i < kMaxEcgMeasurements + 500; ++i)
        measures.append(qMakePair("C" + QByteArray::number(i), QByteArray::number(i)));
    const QByteArray doc = EcgDocument(leads, measures);

    TAnnotatedEcg read;
    ASSERT_TRUE(ReadAnnotatedEcg(doc, 5000, read));
    ASSERT_EQ(read.leads.size(), 2u);
    EXPECT_EQ(read.leads[0].first, 1);
    EXPECT_EQ(read.leads[1].first, 3);
    EXPECT_EQ(read.measurements.size(), 2 * kMaxEcgMeasurements);
    EXPECT_EQ(read.measurements.value(QStringLiteral("C999")).toString(), QStringLiteral("999"));
    EXPECT_FALSE(read.measurements.contains(QStringLiteral("C1000")));
    EXPECT_EQ(read.leftOut, QStringLiteral("2399 further sequences of leads already read; 500 "
                                           "measurements beyond the first 1000"));

    TkivECG ecg;
    SetUpEcg(ecg);
    ASSERT_TRUE(ecg.ECGLoadXMLData(doc));
    EXPECT_EQ(Lead(ecg, 1).size(), 100u);
    EXPECT_EQ(Lead(ecg, 3).size(), 2u);
    EXPECT_EQ(ecg.GraphValueList().size(), 102u);
}

// ---- The picture control and QelStartup ---------------------------------------------------

TEST(EcgPicture, ThePictureControlDrawsQelecgFilesWhileQelStartupIsEntered)
{
    TkivECG ecg;
    SetUpEcg(ecg);
    ecg.ECGDraw(1, QStringLiteral("8 16 24"));
    const QString file = qeltest::tempDir() + QStringLiteral("/trace.Qelecg");
    ASSERT_TRUE(ecg.SaveECGFile(file));

    void *module =
        dlopen((QCoreApplication::applicationDirPath() + QStringLiteral("/libQelStartup.so"))
                   .toLocal8Bit()
                   .constData(),
               RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto enter = reinterpret_cast<TDLLEnterFn>(dlsym(module, kQelModuleSymEnter));
    auto leave = reinterpret_cast<TDLLLeaveFn>(dlsym(module, kQelModuleSymLeave));
    ASSERT_TRUE(enter && leave);

    TkivImage image;
    EXPECT_FALSE(image.QelLoadPicture(file)); // nobody renders .Qelecg yet
    TAppPara host(qeltest::tempDir() + QStringLiteral("/host"), false);
    TDM dm;
    TqelParam session;
    host.m_ParamMap.setItem(QStringLiteral("obj_DM"), &dm);
    host.m_ParamMap.setItem(QStringLiteral("obj_qelParam"), &session);
    ASSERT_TRUE(enter(nullptr, &host));
    ASSERT_TRUE(image.QelLoadPicture(file));
    EXPECT_EQ(image.Picture().size(), QSize(1500, 700));
    EXPECT_EQ(image.Picture().pixelColor(40, 88), ToQColor(clRed));
    EXPECT_TRUE(leave());
    EXPECT_FALSE(image.QelLoadPicture(file));
    SetQelParam(nullptr);
    // Left loaded: Qt may still hold objects of the module's code.
}
