// Reads arbitrary bytes as a header stream (one part in the fragment format): never crash and
// stay within the reader's bounds. Bytes that do not load leave the header as it was; a
// header that loaded writes itself back in a form that loads to the same header.
#include "fuzz/offscreen_gui_app.h"
#include "modules/startup/documents/doc_body.h"

#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureOffscreenGuiApplication("fuzz_header_stream");
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TQelDocument doc;
    QTextCursor c(doc.document(TDocPartKind::Header));
    doc.insertText(c, QStringLiteral("某某医院"), 0);
    const QByteArray before = WritePart(doc, TDocPartKind::Header);
    QString error;
    if (!ReadPart(doc, TDocPartKind::Header, bytes, &error)) {
        if (WritePart(doc, TDocPartKind::Header) != before || error.isEmpty())
            std::abort();
        return 0;
    }
    const QString text = doc.document(TDocPartKind::Header)->toPlainText();
    const QByteArray again = WritePart(doc, TDocPartKind::Header);
    TQelDocument other;
    if (!ReadPart(other, TDocPartKind::Header, again, &error) ||
        other.document(TDocPartKind::Header)->toPlainText() != text)
        std::abort();
    return 0;
}
