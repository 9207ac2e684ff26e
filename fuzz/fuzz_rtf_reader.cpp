// Reads arbitrary bytes as RTF: never crash and stay within the caps. Input that parses must
// give its text and import into a document body; input that does not must leave the
// document as it was. Seeds reach the tables (nested, merged, rows past their definition),
// the pictures (hexadecimal and \bin data, metafile stand-ins) and fonts of several code
// pages.
#include "fuzz/offscreen_gui_app.h"
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_rtf.h"

#include <QTextCursor>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureOffscreenGuiApplication("fuzz_rtf_reader");
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TBodyTree tree;
    QString error;
    const bool parsed = ParseRtf(bytes, tree, nullptr, &error);
    QString text;
    if (RtfToText(bytes, text) != parsed)
        std::abort();
    TQelDocument doc;
    QTextCursor c(doc.document(TDocPartKind::Body));
    doc.insertText(c, QStringLiteral("before"), 0);
    const QByteArray before = WriteBody(doc);
    if (LoadRtfBody(doc, bytes) != parsed)
        std::abort();
    if (!parsed && WriteBody(doc) != before)
        std::abort();
    if (parsed && text.size() > bytes.size())
        std::abort();  // every character of text comes from at least one byte
    return 0;
}
