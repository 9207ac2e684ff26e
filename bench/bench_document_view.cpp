// The document editor's page view on a 2,000-page document (100,000 paragraphs, 5,000 text
// fields, 500 tables): laying the body out in pages and painting page 1, against laying the
// same body out in a plain QTextEdit of the page's text width and painting its first screen,
// in the same run. Both start from a layout that is out of date. Goal: ratio_vs_textedit at
// most 2.
#include "bench/big_document.h"
#include "bench/bench_widgets.h"
#include "modules/startup/documents/widgets/richview.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace
{

// The editor set up as a form sets it up, holding the large document, shown offscreen.
void showBigDocument(TkivRichview &view)
{
    view.resize(900, 1200);
    view.Loaded();
    qelbench::BuildBigDocument(view.document());
    view.show();
    view.pageSetupChanged();
}

// The shortest of times runs, each after an untimed prepare().
template <typename Prepare, typename Run> double bestMsAfter(Prepare prepare, Run run, int times = 3)
{
    double best = 1e18;
    for (int i = 0; i < times; ++i) {
        prepare();
        best = std::min(best, qelbench::msOf(run));
    }
    return best;
}

void BM_PaginateAndPaintFirstPage(benchmark::State &state)
{
    TkivRichview view;
    showBigDocument(view);
    QTextDocument *body = view.document().document(TDocPartKind::Body);
    const QSizeF pageSize = body->pageSize();
    const TPageSetup &ps = view.document().pageSetup();
    QImage page(qRound(ps.width * QelPixelsPerMm), qRound(ps.height * QelPixelsPerMm),
                QImage::Format_RGB32);
    int pages = 0;
    auto ours = [&] {
        view.pageSetupChanged();
        pages = view.pageCount();
        QPainter p(&page);
        view.paintPage(p, 1, 1.0);
    };
    auto invalidateOurs = [&] { body->setPageSize(pageSize - QSizeF(7, 0)); };

    std::unique_ptr<QTextDocument> copy(body->clone());
    QTextEdit edit;
    edit.setFrameStyle(QFrame::NoFrame);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.resize(qCeil(pageSize.width()) + edit.verticalScrollBar()->sizeHint().width(),
                page.height());
    edit.show();
    edit.setDocument(copy.get());
    QImage screen(edit.viewport()->size(), QImage::Format_RGB32);
    auto reference = [&] {
        copy->setTextWidth(edit.viewport()->width());
        copy->documentLayout()->documentSize();
        edit.viewport()->render(&screen);
    };
    auto invalidateReference = [&] { copy->setTextWidth(edit.viewport()->width() - 7); };

    for (auto _ : state) {
        invalidateOurs();
        ours();
    }
    const double oursMs = bestMsAfter(invalidateOurs, ours);
    const double referenceMs = bestMsAfter(invalidateReference, reference);
    state.counters["pages"] = pages;
    state.counters["ours_ms"] = oursMs;
    state.counters["textedit_ms"] = referenceMs;
    state.counters["ratio_vs_textedit"] = oursMs / referenceMs;  // goal: <= 2
}

BENCHMARK(BM_PaginateAndPaintFirstPage)->Unit(benchmark::kMillisecond)->Iterations(1);

// One caret move by a key near the end of the same document in input mode (the caret
// handler's work: the place at the markers, the field, its activation); for information.
void BM_CaretMoveNearTheEnd(benchmark::State &state)
{
    TkivRichview view;
    showBigDocument(view);
    view.setQelEditMode(emInput);
    QTextDocument *body = view.document().document(TDocPartKind::Body);
    const int field = body->find(QStringLiteral("体温"), body->characterCount() - 20000).position();
    QTextCursor c(body);
    c.setPosition(field);
    view.setTextCursor(c);
    bool right = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, right ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, right ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(&view, &release);
        right = !right;
    }
}

BENCHMARK(BM_CaretMoveNearTheEnd)->Unit(benchmark::kMillisecond)->Iterations(20);

// One character typed on page 1 of the same document in design mode: the edit, laying the
// pages out again and the scroll range; for information.
void BM_TypeOnTheFirstPage(benchmark::State &state)
{
    TkivRichview view;
    showBigDocument(view);
    view.JumpDocHead();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &release);
    }
    state.counters["pages"] = view.pageCount();
}

BENCHMARK(BM_TypeOnTheFirstPage)->Unit(benchmark::kMillisecond)->Iterations(10);

// Tab to the next field of the same document in input mode (lists the body's fields); for
// information.
void BM_TabToTheNextField(benchmark::State &state)
{
    TkivRichview view;
    showBigDocument(view);
    view.setQelEditMode(emInput);
    view.EnterTextField(QStringLiteral("field2500"), true);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(&view, &release);
    }
    state.counters["field"] = view.ActiveFieldName().mid(6).toInt();
}

BENCHMARK(BM_TabToTheNextField)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
