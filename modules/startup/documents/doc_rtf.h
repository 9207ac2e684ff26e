#pragma once
// A small reader of rich text (RTF) for importing documents and for field values: groups,
// paragraphs (\par, \line), bold, italic, underline, font size, the font and colour tables
// with \f and \cf, alignment, \tab, \'hh bytes in the ANSI code page and \uN with its
// fallback (\uc). Tables, pictures and objects are left out and named; other destinations
// ({\*...}, style sheet, info, headers, footnotes) are skipped. There is no writer: copies
// and rich field values use the fragment format (doc_body.h).
//
// RTF is outside input: group depth, input size, font and colour table entries and styles
// are capped, and malformed input (no "{\rtf" start, unbalanced groups) answers false.

#include "modules/startup/documents/doc_body.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

constexpr int QelRtfMaxDepth = 100;
constexpr qint64 QelRtfMaxBytes = 64LL * 1024 * 1024;
constexpr int QelRtfMaxTableEntries = 4096;  // fonts, colours
constexpr int QelRtfMaxStyles = 4096;        // distinct text styles of one import

// Parses RTF into a fragment tree (parts[0]: styles and paragraphs). leftOut receives the
// names of what was left out ("表格", "图片", "对象"), each once. False with the reason.
bool ParseRtf(const QByteArray &bytes, TBodyTree &fragment, QStringList *leftOut,
              QString *error);
// The plain text of RTF: paragraphs joined by CR LF. False for malformed input.
bool RtfToText(const QByteArray &bytes, QString &text, QString *error = nullptr);
// Replaces the body of a document with the RTF (header, footer and their styles stay), as
// one step without undo; one log line names what was left out. False (the reason in
// lastError()) and no change for malformed input.
bool LoadRtfBody(TQelDocument &doc, const QByteArray &bytes);
