#pragma once
// The editor's limits on documents, in one place. Documents, header and footer templates,
// copied fragments and RTF come from the database, the knowledge base, files and the
// clipboard: every reader counts what an input makes it build against these caps before the
// document changes, and refuses an input past them with a message. Time is the point: Qt lays
// out tables at about 0.1 ms a cell and lines of text in time linear in their length (see
// TQelDocument::wrapLongWords for unbreakable stretches), so a document at the caps loads and
// lays out in about two seconds on the development machine (8 cores, busy), and anything a
// few kilobytes long in well under a second.
//
// Budget of each reader (time on the development machine at its caps, memory):
// - document stream (doc_stream.h): QelDocMaxBytes of input; sections unpacked only after
//   their declared sizes passed QelDocMaxSections and QelDocMaxListData, so at most about
//   80 MiB of section bytes; then the body's budget.
// - body and fragments (doc_body.h): the QelBody* caps below, what nested tables' cells hold
//   weighed by QelNestingWeight; about 2 s and 400 MB for a body at every cap at once (8 M
//   characters, 500,000 items, 20,000 cells). Locked rows (TQelDocument::applyTableLocks) are
//   measured in a layout of their own: 20,000 locked one-cell tables take about 1.5 times as
//   long as 200,000 paragraphs (bench_document_limits).
// - header and footer parts read alone (ReadPart): the QelPart* caps; well under a second.
// - RTF (doc_rtf.h): QelRtfMaxBytes of input read in one pass; what it makes counts against
//   the body's caps (tables against the table caps, pictures against the picture caps).
// - pictures (doc_bitmap.h): sizes from the picture's header checked against the pixel caps
//   before decoding.

#include <QtGlobal>

// --- The stream -------------------------------------------------------------------------------
// Largest stream (or file, checked before it is read) a document may be.
constexpr qint64 QelDocMaxBytes = 64LL * 1024 * 1024;
// Largest section, packed or unpacked; and all three sections unpacked together.
constexpr qint64 QelDocMaxSection = 64LL * 1024 * 1024;
constexpr qint64 QelDocMaxSections = 64LL * 1024 * 1024;
// The ListData section unpacked (the host's two text lists).
constexpr qint64 QelDocMaxListData = 16LL * 1024 * 1024;
// Entries of the picture and size sections together (one of each per control at most).
constexpr qint64 QelDocMaxPoolEntries = 200000;

// --- Tables in tables -------------------------------------------------------------------------
// Qt lays a table's cells out twice (once to size its columns), so what is in a cell of a table
// nested d levels deep (a table in the text is level 1) is laid out about 2^d times, 2^(d-1)
// times as often as in a table of the text: a 40 KB body of 2,000 paragraphs in a cell 8 levels
// deep took 4 s to load. Every reader counts the cells, paragraphs, items and characters in a
// cell d levels deep 2^(d-1) times against the caps (QelNestingWeight; at the deepest level 128
// times) and builds tables at most QelMaxTableDepth levels deep: the content of tables nested
// deeper joins the deepest level's cell.
constexpr int QelMaxTableDepth = 8;
// How many times what is built in a cell of a table at that nesting level counts against the
// caps; level 0 (the text outside tables) counts once.
constexpr qint64 QelNestingWeight(int level)
{
    return qint64(1) << (level <= 1                  ? 0
                         : level >= QelMaxTableDepth ? QelMaxTableDepth - 1
                                                     : level - 1);
}

// --- Body, fragments and parts ----------------------------------------------------------------
// Elements nested in one another (a table in a cell counts three: table, row, cell).
constexpr int QelBodyMaxDepth = 64;
constexpr int QelBodyMaxTableRows = 10000;
constexpr int QelBodyMaxTableCols = 256;
// Cells of one table and of all tables of one read. Every cell a table declares must be in
// the bytes (a merged cell covers its span), so a few bytes cannot declare many cells.
constexpr qint64 QelBodyMaxTableCells = 10000;
constexpr qint64 QelBodyMaxCells = 20000;
constexpr int QelBodyMaxStyles = 100000;
// Distinct fonts (face, size, bold, italic) of one read: each is a font engine Qt keeps and
// walks whenever its font cache is over size, so thousands of them stall the whole client.
constexpr int QelBodyMaxFonts = 128;
// Characters of text, items (runs, pictures, controls) and paragraphs of one read.
constexpr qint64 QelBodyMaxChars = 8LL * 1024 * 1024;
constexpr qint64 QelBodyMaxItems = 500000;
constexpr qint64 QelBodyMaxParagraphs = 200000;

// A header or footer read alone is one page's header: far lower caps.
constexpr qint64 QelPartMaxCells = 2000;
constexpr qint64 QelPartMaxChars = 256LL * 1024;
constexpr qint64 QelPartMaxItems = 20000;
constexpr qint64 QelPartMaxParagraphs = 2000;

// What one read may build.
struct TDocLimits {
    qint64 cells = QelBodyMaxCells;
    qint64 chars = QelBodyMaxChars;
    qint64 items = QelBodyMaxItems;
    qint64 paragraphs = QelBodyMaxParagraphs;
};
constexpr TDocLimits QelBodyLimits{};
constexpr TDocLimits QelPartLimits{QelPartMaxCells, QelPartMaxChars, QelPartMaxItems,
                                   QelPartMaxParagraphs};

// --- RTF ----------------------------------------------------------------------------------------
constexpr int QelRtfMaxDepth = 100;
constexpr qint64 QelRtfMaxBytes = 64LL * 1024 * 1024;
constexpr int QelRtfMaxTableEntries = 4096; // fonts, colours
constexpr int QelRtfMaxStyles = 4096;       // distinct text styles of one import
// Data bytes of one picture; a larger one is left out (its pixels also count against the
// picture caps below).
constexpr qint64 QelRtfMaxPictureBytes = 16LL * 1024 * 1024;

// --- Pictures -----------------------------------------------------------------------------------
// Each side, each picture, and all pictures of one load together (pixels).
constexpr int QelMaxPictureSide = 16384;
constexpr qint64 QelMaxPicturePixels = 32LL * 1024 * 1024;
constexpr qint64 QelMaxLoadPixels = 64LL * 1024 * 1024;

// A line of text longer than this without a place to break is laid out by breaking anywhere:
// Qt looks for the end of an unbreakable word once per line, which costs the square of its
// length.
constexpr int QelLongWordChars = 4096;
