// Shapes that once made the editor's loading quadratic (a long line without a break, RTF and
// header paragraphs of formatted runs without a break, a pasted fragment of many styles, many
// tables with cell widths and locked rows) or exponential (text in a cell of tables nested 8
// deep), each loaded the way users load it, against a control: an input of the same size whose
// lines can break (for the paste, the same shape a tenth the size; for the tables, the same
// tables without widths and locks; for the nested text, the same paragraphs outside tables).
// RTF of 512 KB whose runs alternate among 40 fonts, each naming its own code page (\cpg),
// against the same runs in one of them: the code pages are resolved once per font.
// Goal: every ratio at most 5 (the paste at most 30, it is ten times the control's size).
// Last, bodies at the cell cap in one-cell tables (plain, and with widths and locked rows as
// table fields have them) against one at the paragraph cap: the caps are meant to cost about
// the same (doc_limits.h). Goal: about 1, and about 1.5 with locked rows (measuring them takes
// a layout of its own).
#include "bench/bench_widgets.h"
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_stream.h"
#include "modules/startup/documents/widgets/richview.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

namespace
{

QByteArray bodyOf(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><qeldoc version=\"1\"><body><items>" + items +
           "</items></body></qeldoc>\n";
}

QByteArray fragmentOf(const QByteArray &styles, const QByteArray &items)
{
    return "<qelfrag version=\"1\"><textstyles>" + styles + "</textstyles><items>" + items +
           "</items></qelfrag>";
}

struct Shape {
    const char *name;
    std::function<void(TkivRichview &)> hostile, control;
};

std::vector<Shape> shapes()
{
    auto body = [](QByteArray items) {
        return [items = bodyOf(items)](TkivRichview &v) {
            TMemoryStream s(items);
            v.QelLoadDoc(s);
        };
    };
    auto rtf = [](QByteArray bytes) {
        return [bytes](TkivRichview &v) {
            TMemoryStream s(bytes);
            v.QelLoadRTF(s);
        };
    };
    auto header = [](QByteArray bytes) {
        return [bytes](TkivRichview &v) {
            TMemoryStream s(bytes);
            v.LoadHeader(s);
        };
    };
    // Pasted with Ctrl+V into an empty editor, as a user pastes.
    auto paste = [](QByteArray fragment) {
        return [fragment](TkivRichview &v) {
            v.Clear();
            auto *mime = new QMimeData;
            mime->setData(QLatin1String(QelFragmentMime), fragment);
            QApplication::clipboard()->setMimeData(mime);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget()
                                                                : static_cast<QWidget *>(&v),
                                    &press);
        };
    };
    const int runs = QelPartMaxItems / 2;
    const QByteArray twoStyles = "<ts font=\"A\"/><ts font=\"A\" style=\"1\"/>";
    QByteArray manyStyles, manyRuns, fewStyles, fewRuns;
    for (int i = 0; i < 20000; ++i) {
        manyStyles += "<ts color=\"" + QByteArray::number(i, 16) + "\"/>";
        manyRuns += "<t s=\"" + QByteArray::number(i) + "\">a </t>";
        if (i == 1999) {
            fewStyles = manyStyles;
            fewRuns = manyRuns;
        }
    }
    // Tables of two cells, each with a paragraph after it.
    auto tables = [](int count, const QByteArray &first, const QByteArray &second) {
        return ("<table rows=\"1\" cols=\"2\"><tr><td " + first + "><p><t>a</t></p></td><td " +
                second + "><p><t>b</t></p></td></tr></table><p><t>x</t></p>")
            .repeated(count);
    };
    const QByteArray paragraphs = QByteArray("<p><t>a</t></p>").repeated(2000);
    QByteArray nested = paragraphs;
    for (int level = 0; level < QelMaxTableDepth; ++level)
        nested = "<table rows=\"1\" cols=\"1\"><tr><td>" + nested + "</td></tr></table>";
    auto oneCellTables = [](const QByteArray &cell) {
        return ("<table rows=\"1\" cols=\"1\"><tr><td " + cell +
                "><p><t>a</t></p></td></tr></table>")
            .repeated(QelBodyMaxCells);
    };
    const QByteArray paragraphsAtCap = QByteArray("<p><t>a</t></p>").repeated(QelBodyMaxParagraphs);
    // 40 fonts of one name, each in its own code page; runs of two bytes that are no ASCII.
    const int codePages[40] = {437,  737,  775,   850,  852,  855,  857,  858,  860,  861,
                               862,  863,  864,   865,  866,  869,  874,  932,  936,  949,
                               950,  1125, 1250,  1251, 1252, 1253, 1254, 1255, 1256, 1257,
                               1258, 1361, 10007, 851,  856,  868,  1129, 1133, 1161, 1163};
    QByteArray fontTable = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl";
    for (int i = 0; i < 40; ++i)
        fontTable += "{\\f" + QByteArray::number(10 + i) + "\\cpg" +
                     QByteArray::number(codePages[i]) + " Arial;}";
    fontTable += "}";
    QByteArray manyPages = fontTable, onePage = fontTable;
    for (int i = 0; manyPages.size() < 512 * 1024; ++i) {
        manyPages += "\\f" + QByteArray::number(10 + i % 40) + " \\'e0\\'c1";
        onePage += "\\f10 \\'e0\\'c1";
    }
    return {
        {"long_run", body("<p><t>" + QByteArray(512 * 1024, 'a') + "</t></p>"),
         body("<p><t>" + QByteArray("aaaaaaa ").repeated(64 * 1024) + "</t></p>")},
        {"rtf_long_run", rtf("{\\rtf1 " + QByteArray(512 * 1024, 'a') + "}"),
         rtf("{\\rtf1 " + QByteArray("aaaaaaa ").repeated(64 * 1024) + "}")},
        {"rtf_runs", rtf("{\\rtf1 " + QByteArray("{\\b a}a").repeated(50000) + "}"),
         rtf("{\\rtf1 " + QByteArray("{\\b a }a ").repeated(50000) + "}")},
        {"header_runs",
         header(fragmentOf(
             twoStyles,
             "<p>" + QByteArray("<t s=\"0\">a</t><t s=\"1\">a</t>").repeated(runs / 2) + "</p>")),
         header(fragmentOf(twoStyles,
                           "<p>" +
                               QByteArray("<t s=\"0\">a </t><t s=\"1\">a </t>").repeated(runs / 2) +
                               "</p>"))},
        {"paste_styles", paste(fragmentOf(manyStyles, "<p>" + manyRuns + "</p>")),
         paste(fragmentOf(fewStyles, "<p>" + fewRuns + "</p>"))},
        {"table_widths", body(tables(1000, "bw=\"120\" bh=\"40\"", "bw=\"200\"")),
         body(tables(1000, {}, {}))},
        {"nested_cell_text", body(nested), body(paragraphs)},
        {"cells_at_cap", body(oneCellTables({})), body(paragraphsAtCap)},
        {"locked_cells_at_cap", body(oneCellTables("bw=\"200\" bh=\"40\"")), body(paragraphsAtCap)},
        {"rtf_code_pages", rtf(manyPages + "}"), rtf(onePage + "}")},
    };
}

void BM_HostileShapeAgainstControl(benchmark::State &state)
{
    const Shape shape = shapes().at(size_t(state.range(0)));
    state.SetLabel(shape.name);
    TkivRichview view;
    view.resize(900, 700);
    view.Loaded();
    view.show();
    view.setFocus();
    std::vector<double> hostile, control;
    for (auto _ : state) {
        control.push_back(qelbench::msOf([&] { shape.control(view); }));
        hostile.push_back(qelbench::msOf([&] { shape.hostile(view); }));
    }
    state.counters["hostile_ms"] = qelbench::median(hostile);
    state.counters["control_ms"] = qelbench::median(control);
    state.counters["ratio"] = qelbench::median(hostile) / qelbench::median(control);
}
BENCHMARK(BM_HostileShapeAgainstControl)
    ->DenseRange(0, 9)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
