#pragma once
// The document stream: a 14-byte tag record ('kiv127127' + format version, head size), a
// 145-byte head (page-number text, field colours, section sizes and list counts), up to
// three packed sections (ListData: the two text lists; RVImageData: picture controls'
// bitmap file images by name; RVControlPara: control sizes as {"w":..,"h":..} by name), then
// the body in our XML format (doc_body.h). Integers little-endian; texts in the ANSI code
// page. A stream without the tag is a plain body; an empty stream an empty document.
//
// Loading is all-or-nothing: head, sections and body are read and checked into temporaries
// and the document changes only when everything was read. A failed load answers false and
// leaves the reason in the document's lastError(). A tagged stream without a body is cut
// short and refused ("文档数据不完整").
//
// Budget (doc_limits.h): streams up to QelDocMaxBytes. The sizes the three sections declare
// unpacked are checked together, against the bytes present, QelDocMaxListData and
// QelDocMaxSections, before any is unpacked; entries are counted against
// QelDocMaxPoolEntries. The body then has the body reader's budget.

#include "modules/startup/documents/doc_limits.h"
#include "modules/startup/documents/doc_model.h"
#include "platform/vcl/memory_stream.h"

#include <QByteArray>
#include <QString>

constexpr int QelDocFormatVersion = 81;
constexpr int QelDocHeadTagSize = 14;
constexpr int QelDocHeadSize = 145;
constexpr int QelPageNoCapacity = 100; // bytes of the page-number text

struct TkivHead {
    QString pageNoString;
    TColor fieldColor = 0;
    TColor fieldFontColor = 0;
    TColor activeFieldColor = 0;
    TColor activeFieldFontColor = 0;
    qint64 listDataSize = 0;
    quint16 paraListSize = 0;
    quint16 historyListSize = 0;
    qint64 imageDataSize = 0;
    qint64 controlParaSize = 0;
};

// The 145 head bytes; the page-number text is cut to 100 bytes on a character boundary.
QByteArray HeadBytes(const TkivHead &head);
// Reads the fields of 145 head bytes.
TkivHead HeadFromBytes(const QByteArray &bytes);

// Writes the document into the stream, replacing its content; sets the version to 81.
bool QelSaveDoc(TQelDocument &doc, TMemoryStream &stream);
// Writes the stream into a file and clears the body's modified flag; false (the reason in
// lastError()) when the file cannot be written, the flag then stays.
bool QelSaveDoc(TQelDocument &doc, const QString &fileName);
// Replaces the document with the one in the stream (see above). Documents of versions 1 to
// 78 are upgraded (UpgradeDocument).
bool QelLoadDoc(TQelDocument &doc, TMemoryStream &stream);
// Refuses, before reading anything, a file larger than QelDocMaxBytes.
bool QelLoadDoc(TQelDocument &doc, const QString &fileName);
// Reads a whole file into the stream when it is at most maxBytes long (checked before
// reading); false with the reason otherwise.
bool ReadDocFile(const QString &fileName, qint64 maxBytes, TMemoryStream &stream, QString *error);

// Brings a document of an old format version up to date: the active field's font colour
// becomes blue; every table row whose cell has a best height is locked at it, a cell hint
// "/" or "\" gains a "Diagonal" line, a cell's only text field whose text is blank becomes one
// space; text fields' content styles lose protection and background, table fields get the
// field colour, a lock of row 0 at the best height and transparent text backgrounds, check
// boxes and radio buttons the document colour.
void UpgradeDocument(TQelDocument &doc);
