#include "modules/startup/charts/ecg_xml.h"

#include "platform/vcl/sysutils.h"

#include <QXmlStreamReader>
#include <cmath>
#include <optional>

namespace
{

// The two element paths the reader follows, as a tree: from the document element, the
// first child of each name in turn. A node's children are the names that may follow it.
enum EcgNode : int {
    nDocument,
    nComponent,     // component
    nSeries,        // component/series
    nSeriesComp,    // .../series/component
    nSequenceSet,   // .../series/component/sequenceSet
    nDerivation,    // .../series/derivation
    nDerived,       // .../derivation/derivedSeries
    nSubjectOf,     // .../derivedSeries/subjectOf
    nAnnotationSet, // .../subjectOf/annotationSet
    nSetComponent,  // .../annotationSet/component
    nAnnotation,    // .../annotationSet/component/annotation
    nNodes
};

struct EcgEdge {
    EcgNode from;
    const char *name;
    EcgNode to;
};

constexpr EcgEdge kEdges[] = {
    {nDocument, "component", nComponent},         {nComponent, "series", nSeries},
    {nSeries, "component", nSeriesComp},          {nSeriesComp, "sequenceSet", nSequenceSet},
    {nSeries, "derivation", nDerivation},         {nDerivation, "derivedSeries", nDerived},
    {nDerived, "subjectOf", nSubjectOf},          {nSubjectOf, "annotationSet", nAnnotationSet},
    {nAnnotationSet, "component", nSetComponent}, {nSetComponent, "annotation", nAnnotation},
};

// What an open element is to the reader. Elements inside a lead or a measurement are told
// apart by their role; everything else is skipped (Other).
enum EcgRole : int {
    rOther,
    rPath,          // on one of the two paths (node says where)
    rLead,          // a "component" of the sequence set
    rSequence,      // its first "sequence"
    rSeqCode,       // the sequence's first "code"
    rSeqValue,      // the sequence's first "value"
    rDigits,        // that value's first "digits": its text is the samples
    rMeasure,       // a "component" of the annotation
    rItem,          // its first "annotation"
    rItemCode,      // the item's first "code"
    rItemMethod,    // the item's first "methodCode"
    rItemValue,     // the item's first "value"
    rItemComp,      // the item's first "component"
    rItemCompAnn,   // that component's first "annotation"
    rInterpretation // that annotation's first "value": its text is the interpretation
};

struct EcgOpen {
    EcgRole role = rOther;
    EcgNode node = nDocument;
    quint32 seen = 0; // children already met, by bit (path nodes or roles)
};

// Attribute texts and the interpretation are kept to these lengths; a sample to this many
// characters (no number is longer).
constexpr int kMaxEcgAttribute = 256;
constexpr int kMaxEcgInterpretation = 4096;
constexpr int kMaxEcgSampleChars = 64;

QString Bounded(QStringView text, int max)
{
    return text.left(max).toString();
}

// Samples collected from text pieces as they come: whitespace runs become single blanks, at
// most maxSamples samples of at most kMaxEcgSampleChars characters each.
class SampleCollector
{
public:
    explicit SampleCollector(int maxSamples) : m_max(qMax(maxSamples, 0)) {}
    void add(QStringView piece)
    {
        for (const QChar c : piece) {
            if (c.isSpace()) {
                m_inSample = false;
                continue;
            }
            if (!m_inSample) {
                if (m_samples == m_max) {
                    m_full = true;
                    return;
                }
                if (m_samples++ > 0)
                    m_text += QLatin1Char(' ');
                m_inSample = true;
                m_sampleChars = 0;
            }
            if (m_sampleChars++ < kMaxEcgSampleChars)
                m_text += c;
        }
    }
    bool full() const { return m_full; }
    QString take() { return std::move(m_text); }

private:
    int m_max;
    int m_samples = 0;
    int m_sampleChars = 0;
    bool m_inSample = false;
    bool m_full = false;
    QString m_text;
};

// One measurement as it is read; decided at its end, since its parts may come in any order.
struct Measurement {
    QString code, methodCode, value, unit, interpretation;
};

bool Fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

int EcgLeadNumber(const QString &code)
{
    static const std::pair<const char *, int> kLeads[] = {
        {"MDC_ECG_LEAD_I", 1},   {"MDC_ECG_LEAD_V1", 2},   {"MDC_ECG_LEAD_II", 3},
        {"MDC_ECG_LEAD_V2", 4},  {"MDC_ECG_LEAD_III", 5},  {"MDC_ECG_LEAD_V3", 6},
        {"MDC_ECG_LEAD_AVR", 7}, {"MDC_ECG_LEAD_V4", 8},   {"MDC_ECG_LEAD_AVL", 9},
        {"MDC_ECG_LEAD_V5", 10}, {"MDC_ECG_LEAD_AVF", 11}, {"MDC_ECG_LEAD_V6", 12},
    };
    for (const auto &[name, number] : kLeads)
        if (code.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return number;
    return 0;
}

QString EcgMeasurementName(const QString &code)
{
    static const std::pair<const char *, const char *> kNames[] = {
        {"MDC_ECG_HEART_RATE", "HR"},
        {"MDC_ECG_TIME_PD_PR", "PR"},
        {"MDC_ECG_TIME_PD_QRS", "QRS"},
        {"MDC_ECG_TIME_PD_QT", "QT"},
        {"MDC_ECG_TIME_PD_QTc", "QTc"},
        {"MDC_ECG_ANGLE_QRS_FRONT", "QRS轴"},
        {"MDC_ECG_TIME_PD_P", "P"},
        {"MDC_ECG_TIME_PD_T", "T"},
        {"EDAN_RV5", "RV5"},
        {"EDAN_SV1", "SV1"},
        {"MDC_ECG_INTERPRETATION", "诊断"},
    };
    for (const auto &[from, to] : kNames)
        if (code.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(to);
    return code;
}

QString EcgMeasurementValue(const QString &text)
{
    const double rounded = std::nearbyint(StrToFloatDef(text, 0)) + 0.0; // no "-0"
    if (std::fabs(rounded) < 9e18)
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 0);
}

QString EcgSampleText(const QString &digits, int maxSamples)
{
    SampleCollector samples(maxSamples);
    samples.add(digits);
    return samples.take();
}

bool ReadAnnotatedEcg(const QByteArray &document, int maxSamples, TAnnotatedEcg &out,
                      QString *error)
{
    out = TAnnotatedEcg();
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false);
    std::vector<EcgOpen> open;
    open.reserve(64);
    bool seqSetFound = false;
    int measuresSeen = 0;
    // Lead numbers already read: a later sequence of the same lead is left out.
    quint32 leadsRead = 0;
    int leadsLeftOut = 0;
    int measuresLeftOut = 0;
    // The lead being read.
    QString leadCode;
    std::optional<SampleCollector> samples;
    bool haveDigits = false;
    // The measurement being read.
    Measurement m;

    const auto childOnce = [](EcgOpen &parent, int bit) {
        const quint32 mask = 1u << bit;
        const bool first = !(parent.seen & mask);
        parent.seen |= mask;
        return first;
    };
    const auto endLead = [&] {
        const int lead = EcgLeadNumber(leadCode);
        if (leadCode.isEmpty() || lead == 0 || !haveDigits)
            return;
        if (leadsRead & (1u << lead)) {
            ++leadsLeftOut;
            return;
        }
        leadsRead |= 1u << lead;
        out.leads.emplace_back(lead, samples->take());
    };
    const auto endMeasure = [&] {
        const QString code = m.code.isEmpty() ? m.methodCode : m.code;
        const QString name = EcgMeasurementName(code);
        QString value;
        QString unit;
        if (code.compare(QLatin1String("MDC_ECG_INTERPRETATION"), Qt::CaseInsensitive) == 0) {
            value = m.interpretation;
        } else {
            value = m.value;
            unit = m.unit;
            if (!value.isEmpty())
                value = EcgMeasurementValue(value);
        }
        if (name.isEmpty() || value.isEmpty())
            return;
        out.measurements.insert(name, value);
        out.measurements.insert(name + QStringLiteral("_unit"), unit);
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // aECG files never carry one; refused before any entity it declares is used.
            return Fail(error, QStringLiteral("the document carries a document type "
                                              "declaration, which an ECG file never needs"));
        case QXmlStreamReader::EntityReference:
            return Fail(error, QStringLiteral("the document refers to an entity (&%1;)")
                                   .arg(reader.name().left(kMaxEcgAttribute)));
        case QXmlStreamReader::StartElement: {
            if (int(open.size()) >= kMaxEcgXmlDepth)
                return Fail(error, QStringLiteral("the document nests deeper than %1 elements")
                                       .arg(kMaxEcgXmlDepth));
            const QStringView name = reader.qualifiedName();
            EcgOpen child;
            if (open.empty()) {
                child = {rPath, nDocument, 0};
            } else {
                EcgOpen &parent = open.back();
                const auto is = [&](const char *n) { return name == QLatin1String(n); };
                const auto attribute = [&](const char *n) {
                    return Bounded(reader.attributes().value(QLatin1String(n)), kMaxEcgAttribute);
                };
                switch (parent.role) {
                case rPath:
                    if (parent.node == nSequenceSet && is("component")) {
                        child.role = rLead;
                        leadCode.clear();
                        samples.emplace(maxSamples);
                        haveDigits = false;
                        break;
                    }
                    if (parent.node == nAnnotation && is("component")) {
                        if (++measuresSeen > kMaxEcgMeasurements) {
                            ++measuresLeftOut;
                            break;
                        }
                        child.role = rMeasure;
                        m = Measurement();
                        break;
                    }
                    for (const EcgEdge &e : kEdges)
                        if (e.from == parent.node && is(e.name)) {
                            if (childOnce(parent, e.to))
                                child = {rPath, e.to, 0};
                            break;
                        }
                    break;
                case rLead:
                    if (is("sequence") && childOnce(parent, rSequence))
                        child.role = rSequence;
                    break;
                case rSequence:
                    if (is("code") && childOnce(parent, rSeqCode)) {
                        child.role = rSeqCode;
                        leadCode = attribute("code");
                    } else if (is("value") && childOnce(parent, rSeqValue)) {
                        child.role = rSeqValue;
                    }
                    break;
                case rSeqValue:
                    if (is("digits") && childOnce(parent, rDigits)) {
                        child.role = rDigits;
                        haveDigits = true;
                    }
                    break;
                case rDigits:
                case rInterpretation:
                    child.role = parent.role; // the text of descendants counts too
                    break;
                case rMeasure:
                    if (is("annotation") && childOnce(parent, rItem))
                        child.role = rItem;
                    break;
                case rItem:
                    if (is("code") && childOnce(parent, rItemCode)) {
                        child.role = rItemCode;
                        m.code = attribute("code");
                    } else if (is("methodCode") && childOnce(parent, rItemMethod)) {
                        child.role = rItemMethod;
                        m.methodCode = attribute("code");
                    } else if (is("value") && childOnce(parent, rItemValue)) {
                        child.role = rItemValue;
                        m.value = attribute("value");
                        m.unit = attribute("unit");
                    } else if (is("component") && childOnce(parent, rItemComp)) {
                        child.role = rItemComp;
                    }
                    break;
                case rItemComp:
                    if (is("annotation") && childOnce(parent, rItemCompAnn))
                        child.role = rItemCompAnn;
                    break;
                case rItemCompAnn:
                    if (is("value") && childOnce(parent, rInterpretation))
                        child.role = rInterpretation;
                    break;
                default:
                    break;
                }
            }
            if (child.role == rPath && child.node == nSequenceSet)
                seqSetFound = true;
            open.push_back(child);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                const EcgRole role = open.back().role;
                open.pop_back();
                if (role == rLead)
                    endLead();
                else if (role == rMeasure)
                    endMeasure();
            }
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                const EcgRole role = open.back().role;
                if (role == rDigits && !samples->full())
                    samples->add(reader.text());
                else if (role == rInterpretation && m.interpretation.size() < kMaxEcgInterpretation)
                    m.interpretation +=
                        reader.text().left(kMaxEcgInterpretation - m.interpretation.size());
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return Fail(error, QStringLiteral("line %1, column %2: %3")
                               .arg(reader.lineNumber())
                               .arg(reader.columnNumber())
                               .arg(reader.errorString()));
    out.hasSequenceSet = seqSetFound;
    if (!seqSetFound) {
        out.measurements = QJsonObject();
        return true;
    }
    QStringList leftOut;
    if (leadsLeftOut > 0)
        leftOut << QStringLiteral("%1 further sequences of leads already read").arg(leadsLeftOut);
    if (measuresLeftOut > 0)
        leftOut << QStringLiteral("%1 measurements beyond the first %2")
                       .arg(measuresLeftOut)
                       .arg(kMaxEcgMeasurements);
    if (!leftOut.isEmpty()) {
        out.leftOut = leftOut.join(QStringLiteral("; "));
        qInfo().noquote() << QStringLiteral("ECG file: left out ") + out.leftOut;
    }
    return true;
}
