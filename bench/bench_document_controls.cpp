// Loading a document with 1,000 embedded controls (check boxes, formulas, pictures) into the
// editor and painting its first page, against the same document without the controls, in the
// same run. One figure: ratio_vs_plain, goal at most 3.
#include "bench/bench_widgets.h"
#include "modules/startup/documents/doc_stream.h"
#include "modules/startup/documents/widgets/richview.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace
{

QByteArray controlsDocument(bool withControls)
{
    TQelDocument doc;
    QTextCursor c(doc.document(TDocPartKind::Body));
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    for (int i = 0; i < 1000; ++i) {
        doc.insertText(c, QStringLiteral("第%1项 检查结果 ").arg(i), 0);
        if (withControls) {
            const QString n = QString::number(i);
            switch (i % 3) {
            case 0: doc.insertControl(c, QStringLiteral("Cc") + n, QStringLiteral("1")); break;
            case 1:
                doc.insertControl(c, QStringLiteral("Ff") + n,
                                  QStringLiteral("Style=分数|FontSize=9|TopStr=120|BottomStr=80"));
                break;
            default:
                doc.insertControl(c, QStringLiteral("Ii") + n, QString(), QSize(80, 40), picture);
            }
        }
        doc.insertParagraph(c, 0);
    }
    TMemoryStream s;
    QelSaveDoc(doc, s);
    return s.Bytes();
}

double loadAndPaintMs(const QByteArray &bytes, QImage &page)
{
    TkivRichview view;
    view.resize(900, 1200);
    view.Loaded();
    view.show();
    return qelbench::msOf([&] {
        TMemoryStream s(bytes);
        view.QelLoadDoc(s);
        view.pageSetupChanged();
        QPainter p(&page);
        view.paintPage(p, 1, 1.0);
    });
}

void BM_LoadAndPaintControls(benchmark::State &state)
{
    const QByteArray with = controlsDocument(true);
    const QByteArray without = controlsDocument(false);
    QImage page(800, 1130, QImage::Format_RGB32);
    double withMs = 1e18, withoutMs = 1e18;
    for (auto _ : state) {
        withMs = std::min(withMs, loadAndPaintMs(with, page));
        withoutMs = std::min(withoutMs, loadAndPaintMs(without, page));
    }
    state.counters["controls_ms"] = withMs;
    state.counters["plain_ms"] = withoutMs;
    state.counters["ratio_vs_plain"] = withMs / withoutMs;  // goal: <= 3
}

BENCHMARK(BM_LoadAndPaintControls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
