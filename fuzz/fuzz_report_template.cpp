// Reads arbitrary bytes as a report template, prepares it against a small record set and
// paints its first pages small.
#include "platform/report/report.h"

#include <QGuiApplication>
#include <QPainter>

namespace
{
QGuiApplication *app()
{
    static int argc = 1;
    static char name[] = "fuzz_report_template";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication a(argc, argv);
    return &a;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    app();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TfrxReport report;
    if (!report.LoadFromText(bytes, QStringLiteral("/nonexistent/fuzz.fr3")))
        return 0;
    TfrxTableDataSet a0, d;
    a0.UserName = QStringLiteral("A0");
    a0.SetRecords({QStringLiteral("x"), QStringLiteral("y")},
                  {{1, QStringLiteral("a")}, {2.5, QStringLiteral("b")}, {QString(), QVariant()}});
    d.UserName = QStringLiteral("D");
    d.SetVariables({{QStringLiteral("v"), QStringLiteral("1")}});
    report.AddDataSet(&a0);
    report.AddDataSet(&d);
    if (!report.PrepareReport())
        return 0;
    const auto pages = report.PreparedPages();
    QImage img(64, 64, QImage::Format_RGB32);
    QPainter p(&img);
    for (int i = 0; i < pages->Count() && i < 3; ++i)
        pages->PaintPage(i, p, 0.05);
    return 0;
}
