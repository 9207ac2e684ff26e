#pragma once
// The graph panel's configuration stream (the graph file), read and written apart from the
// panel so that a stream is checked whole before anything of a panel changes.
//
// Layout (Int32 little-endian): at 0 the header size H (137 when written), then H header
// bytes: text[80] (not interpreted), page width and height at zoom 100, the counts of
// groups, point styles, grid lines and areas, their record sizes (157, 263, 140, 395), the
// page count, the value count and size (184), the length S of the text data. Then the
// records of each list in that order (groups, point styles, grid lines, areas, values),
// each of its stated size, and S bytes of text data. Older layouts have a shorter header
// (fields it stops before read 0) or other record sizes.

#include "modules/startup/charts/graph_records.h"

#include <QByteArray>
#include <QString>
#include <vector>

constexpr int kGraphHeaderSize = 137;
// Bounds on what a stream may make the reader build: records over all lists, the page
// count and each side of the page (pixels at zoom 100).
constexpr qint64 kMaxGraphRecords = 200000;
constexpr int kMaxGraphPages = 10000;
constexpr int kMaxGraphPageSide = 20000;

struct TGraphConfig {
    int origWidth = 0;
    int origHeight = 0;
    int pageCount = 1;
    std::vector<TGraphGroup> groups;
    std::vector<TGraphPoint> points;
    std::vector<TGridLine> gridLines;
    std::vector<TSelectArea> areas;
    std::vector<TGraphValue> values;
    QByteArray strData;
    // H = 137 with the four record sizes of the current layout.
    bool currentLayout = true;
};

// Reads a whole stream from its start. Every count and size is checked against the bytes
// left: a negative one, one that needs more bytes than remain, a record size of 0 or less
// for a list that has records, more than kMaxGraphRecords records, a page count above
// kMaxGraphPages or a page side outside 0..kMaxGraphPageSide refuse the stream (False,
// with the reason). A header or record larger than the current layout is read for its
// known part and the rest skipped; a shorter record keeps the template's content beyond
// its stored bytes. A page count below 1 reads as 1. Areas keep font sizes and pen widths
// within BoundAreaLooks.
// Budget: a stream at the record cap (200,000 records, about 80 MB) reads in about a second
// on the development machine, into memory of about twice its size; what the panel then
// builds and draws from it is bounded by the panel (graph_image.h).
bool ReadGraphConfig(const QByteArray &stream, TGraphConfig &out, QString *error = nullptr);

// The stream in the current layout; the header text is empty.
QByteArray WriteGraphConfig(const TGraphConfig &config);
