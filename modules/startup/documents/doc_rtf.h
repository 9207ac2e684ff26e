#pragma once
// A small reader of rich text (RTF) for importing documents and for field values: groups,
// paragraphs (\par, \line), bold, italic, underline, font size, the font and colour tables
// with \f and \cf, alignment, \tab, \uN with its fallback (\uc), and \'hh bytes in the code
// page of the current font (\cpg, else \fcharset; 0 and 1 mean the document's \ansicpg, else
// the system's). Tables become the body's tables (rows and cells by \trowd, \cellx, \cell,
// \row; nested ones by \itap, \nestcell, \nestrow and {\*\nesttableprops}; merged cells,
// cell widths, borders, shading and vertical alignment), PNG and JPEG pictures (\pngblip,
// \jpegblip) become pictures at their shown size. Metafile pictures and objects are left out and
// named; other destinations ({\*...}, style sheet, info, headers, footnotes) are skipped.
// There is no writer: copies and rich field values use the fragment format (doc_body.h).
//
// RTF is outside input: group depth, input size, font and colour table entries, styles,
// table nesting (QelMaxTableDepth), rows, cells and columns (the body's table caps),
// picture bytes (QelRtfMaxPictureBytes) and pixels (doc_bitmap.h) are capped, and malformed
// input (no "{\rtf" start, unbalanced groups, \bin past the end) answers false.
//
// Budget (doc_limits.h): one pass over at most QelRtfMaxBytes, styles looked up by hash, each
// font's code page resolved once when its table entry ends (one converter per code page); the
// characters, runs, paragraphs and table cells it makes count against the body's limits,
// those in nested tables' cells as often as they are laid out (QelNestingWeight; refused
// past them). Inserting what it read is the fragment insertion's (linear; long
// unbreakable lines wrap anywhere): 512 KB of RTF text loads in well under a second.

#include "modules/startup/documents/doc_body.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Parses RTF into a fragment tree (parts[0]: styles, paragraphs and tables). leftOut receives
// the names of what was left out ("图片", "对象", and "表格" for tables nested past the cap),
// each once. False with the reason.
bool ParseRtf(const QByteArray &bytes, TBodyTree &fragment, QStringList *leftOut,
              QString *error);
// The plain text of RTF: paragraphs and table rows joined by CR LF, the cells of a row by
// tabs. False for malformed input.
bool RtfToText(const QByteArray &bytes, QString &text, QString *error = nullptr);
// Replaces the body of a document with the RTF (header, footer and their styles stay), as
// one step without undo; one log line names what was left out. False (the reason in
// lastError()) and no change for malformed input.
bool LoadRtfBody(TQelDocument &doc, const QByteArray &bytes);
