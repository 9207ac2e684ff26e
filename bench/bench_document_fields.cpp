// Listing the fields of the 2,000-page document (5,000 text fields, 500 tables) and checking
// its field structure without repairs, against a plain walk of the same three parts' blocks
// and fragments that reads each fragment's tag, in the same run. Goal: ratio_vs_walk at
// most 3.
#include "bench/big_document.h"
#include "bench/bench_widgets.h"
#include "modules/startup/documents/doc_field_ops.h"

#include <QTextBlock>
#include <QTextDocument>

namespace
{

void BM_ListAndCheckFields(benchmark::State &state)
{
    TQelDocument doc;
    qelbench::BuildBigDocument(doc);
    size_t fields = 0;
    int result = 0;
    auto ours = [&] {
        fields = ListFieldObject(doc).size();
        result = CheckDocFormat(doc, false);
    };
    qsizetype tagged = 0;
    auto walk = [&] {
        tagged = 0;
        for (TDocPartKind part : QelDocParts)
            for (QTextBlock b = doc.document(part)->begin(); b.isValid(); b = b.next())
                for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
                    if (!it.fragment().charFormat().stringProperty(qeldoc::Tag).isEmpty())
                        ++tagged;
    };
    for (auto _ : state)
        ours();
    const double oursMs = qelbench::bestMs(ours, 3);
    const double walkMs = qelbench::bestMs(walk, 3);
    state.counters["fields"] = static_cast<double>(fields);
    state.counters["check"] = result;
    state.counters["tagged_runs"] = static_cast<double>(tagged);
    state.counters["ours_ms"] = oursMs;
    state.counters["walk_ms"] = walkMs;
    state.counters["ratio_vs_walk"] = oursMs / walkMs;  // goal: <= 3
}

BENCHMARK(BM_ListAndCheckFields)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
