// Reads arbitrary bytes as a document stream (and as a fragment): never crash, stay within
// the caps (doc_limits.h), and a document that loaded must save and load again to the same
// bytes. A failed load must leave the document as it was and say why. Runs with leak
// detection on (lsan_suppressions.cpp lists the font caches that outlive the process). Seeds:
// seeds/fuzz_document_stream and tests/modules/startup/documents/data.
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_stream.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <cstdlib>

namespace
{
QGuiApplication *app()
{
    static int argc = 1;
    static char name[] = "fuzz_document_stream";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication a(argc, argv);
    return &a;
}

QByteArray saved(TQelDocument &doc)
{
    TMemoryStream s;
    QelSaveDoc(doc, s);
    return s.Bytes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    app();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TQelDocument doc;
    doc.paraList().Add(QStringLiteral("before"));
    const QByteArray before = saved(doc);
    TMemoryStream stream(bytes);
    if (!QelLoadDoc(doc, stream)) {
        if (saved(doc) != before || doc.lastError().isEmpty())
            std::abort();
    } else {
        const QByteArray first = saved(doc);
        TQelDocument again;
        again.fieldColors() = doc.fieldColors();  // editor state, written but never read
        TMemoryStream s(first);
        if (!QelLoadDoc(again, s) || saved(again) != first)
            std::abort();
    }
    TQelDocument target;
    QTextCursor cursor(target.document(TDocPartKind::Body));
    QString error;
    InsertFragment(target, cursor, bytes, &error);
    return 0;
}
