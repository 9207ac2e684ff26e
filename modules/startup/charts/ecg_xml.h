#pragma once
// What the ECG panel reads from an HL7 version 3 annotated ECG (aECG) document: the twelve
// lead waveforms as sample texts and the global measurements and interpretation as a JSON
// object. Paths are taken from the document element ("AnnotatedECG"), element names as the
// schema writes them:
//   leads:        component/series/component/sequenceSet/component/sequence
//                 (code@code, value/digits)
//   measurements: component/series/derivation/derivedSeries/subjectOf/annotationSet/
//                 component/annotation/component/annotation (code@code or methodCode@code,
//                 value@value, value@unit)
// Origins, scales and increments are not read: samples are the numbers as written.
//
// The document is outside input (electrocardiographs, shared folders) and is read in one
// streaming pass: a document type declaration is refused (an aECG file never needs one, and
// its entities are how a small file grows without bound), so is an entity reference. Only
// the first sequence of each of the twelve leads is kept and at most kMaxEcgMeasurements
// measurements are read; what a file asks for beyond that is left out with one log line.
// Attribute texts are kept to 256 characters, the interpretation to 4096, each sample to 64.
// Budget: the 64 MiB a file may have (TkivECG::kMaxEcgXmlFile) reads in about 1 s on the
// development machine (8 cores, one used), with memory of about three times the file (the
// bytes, the reader's text) plus 12 leads of at most maxSamples samples.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <utility>
#include <vector>

// Documents nested deeper than this are refused.
constexpr int kMaxEcgXmlDepth = 256;
// Measurements read from one document; a real file has a few dozen.
constexpr int kMaxEcgMeasurements = 1000;

struct TAnnotatedEcg {
    bool hasSequenceSet = false;
    // The lead number of ECGDraw and the lead's samples separated by single blanks, in
    // document order; sequences of other codes are left out.
    std::vector<std::pair<int, QString>> leads;
    // Measurement name = rounded value and name + "_unit" = unit, as strings.
    QJsonObject measurements;
    // What the reader left out (repeated leads, measurements past the bound), for the log.
    QString leftOut;
};

// Reads a whole document. False, with the reason, for text that is no well-formed XML,
// carries a document type declaration or an entity reference, or nests deeper than
// kMaxEcgXmlDepth. Each lead keeps at most maxSamples samples.
bool ReadAnnotatedEcg(const QByteArray &document, int maxSamples, TAnnotatedEcg &out,
                      QString *error = nullptr);

// The ECGDraw lead number (1 .. 12) of a lead code, without letter case; 0 for others.
int EcgLeadNumber(const QString &code);
// The member name of a measurement code (without letter case); other codes name
// themselves.
QString EcgMeasurementName(const QString &code);
// A measurement value: read as a number (0 when it is none), rounded halves to even,
// written as decimal digits.
QString EcgMeasurementValue(const QString &text);
// Whitespace runs as single blanks, none at either end; at most maxSamples samples kept.
QString EcgSampleText(const QString &digits, int maxSamples);
