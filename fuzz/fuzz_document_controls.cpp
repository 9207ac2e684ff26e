// Rebuilds control items from arbitrary pool entries, sizes and formula data, then draws the
// part on screen and for print: never crash, and every embedded control ends with sides of 1
// to 10,000 pixels (a button may be empty). Input: fields separated by NUL bytes: item name
// (kind letter + name), tag (a formula's data), size entry, picture data, a picture's look
// (scale mode, key colour bytes, border, auto size). Runs with leak detection on
// (lsan_suppressions.cpp lists the font caches that outlive the process).
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_formula.h"
#include "modules/startup/documents/doc_objects.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <cstdlib>

namespace
{
QGuiApplication *controlsApp()
{
    static int argc = 1;
    static char name[] = "fuzz_document_controls";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication a(argc, argv);
    return &a;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    controlsApp();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QList<QByteArray> fields =
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).split('\0');
    auto field = [&](int i) { return i < fields.size() ? fields.at(i) : QByteArray(); };
    const QString name = QString::fromUtf8(field(0)).left(64);
    if (name.isEmpty())
        return 0;
    TBodyTree tree;
    TBodyBlock block;
    TBodyRun run;
    run.kind = TItemKind::Control;
    run.name = name;
    run.tag = QString::fromUtf8(field(1));
    const QByteArray look = field(4);
    auto byte = [&](int i) { return i < look.size() ? static_cast<uchar>(look.at(i)) : 0; };
    run.look.scale = byte(0) % 5;
    run.look.keyColor = TColor(byte(1) | byte(2) << 8 | byte(3) << 16);
    run.look.border = !(byte(4) & 1);
    run.look.autoSize = byte(4) & 2;
    block.runs.push_back(run);
    // The same data as a formula, drawn inline.
    TBodyRun formula = run;
    formula.name = QStringLiteral("Ffuzz");
    block.runs.push_back(formula);
    tree.parts[0].blocks.push_back(std::move(block));
    TPicturePool pool;
    pool.set(name.mid(1) + QStringLiteral("_Para"), field(2));
    pool.set(QStringLiteral("fuzz_Para"), field(2));
    pool.set(name.mid(1), field(3));
    qint64 budget = 4 * 1000 * 1000;
    TQelDocument doc;
    BuildBody(doc, tree, pool, budget);
    doc.forEachItem(TDocPartKind::Body, [&](const TDocItem &item, int, int) {
        if (item.kind != TItemKind::Control)
            return true;
        const TControlKind kind = ControlKindOf(item.name);
        const QSize s = doc.controlSize(item);
        if (kind != TControlKind::Unknown && kind != TControlKind::Button &&
            (s.width() < 1 || s.height() < 1 || s.width() > QelControlMaxSide ||
             s.height() > QelControlMaxSide))
            std::abort();
        return true;
    });
    QImage page(200, 100, QImage::Format_RGB32);
    QPainter p(&page);
    TFormulaData d;
    d.setText(QString::fromUtf8(field(1)));
    QSize want;
    DrawFormulaElement(p, QRect(0, 0, 200, 100), d, FormulaBaseFont(), Qt::black, false, &want);
    doc.document(TDocPartKind::Body)->drawContents(&p, QRectF(0, 0, 200, 100));
    doc.controlHandler().printing = true;
    doc.document(TDocPartKind::Body)->drawContents(&p, QRectF(0, 0, 200, 100));
    return 0;
}
