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
//
// Budget (doc_limits.h): one pass over at most QelRtfMaxBytes, styles looked up by hash; the
// characters, runs and paragraphs it makes count against the body's limits (refused past
// them). Inserting what it read is the fragment insertion's (linear; long unbreakable lines
// wrap anywhere): 512 KB of RTF text loads in well under a second.

#include "modules/startup/documents/doc_body.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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
