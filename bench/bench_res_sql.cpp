// Template building against the plain reference of the same work: one case-insensitive
// QString::replace per placeholder over the built text. Also the whole load-and-build
// a form does for every query.
#include "core/sql/res_sql.h"

#include <benchmark/benchmark.h>

namespace
{

const int kParams = 12;

QString templateText()
{
    QString xml = QStringLiteral("<sql><title>住院病人</title><value>select a.f_id, a.f_name, "
                                 "b.f_bedno from T_Ihp_Patient a join T_Ihp_Bed b on "
                                 "b.f_patid=a.f_id</value><dynamic prepend=\"where\">");
    for (int i = 0; i < kParams; ++i)
        xml += QStringLiteral("<param property=\"p%1!=@null\" prepend=\"and\">a.f_c%1='#p%1#' "
                              "and a.f_n%1=$p%1$</param>")
                   .arg(i);
    xml += QStringLiteral("</dynamic><value>order by a.f_id</value></sql>");
    return xml;
}

void fill(TResSql &res)
{
    for (int i = 0; i < kParams; ++i)
        res.AddParam(QStringLiteral("p%1").arg(i), QString::number(1000 + i), 0);
}

void BM_LoadAndBuild(benchmark::State &state)
{
    const QString xml = templateText();
    TResSql res;
    for (auto _ : state) {
        res.setValue(xml, true, false);
        fill(res);
        benchmark::DoNotOptimize(res.getsql());
    }
}

// The text a walk of the template gives before substitution.
QString walkedText()
{
    QString s = QStringLiteral("  select a.f_id, a.f_name, b.f_bedno from T_Ihp_Patient a join "
                               "T_Ihp_Bed b on b.f_patid=a.f_id where");
    for (int i = 0; i < kParams; ++i)
        s += QStringLiteral(" and a.f_c%1='#p%1#' and a.f_n%1=$p%1$").arg(i);
    return s + QStringLiteral("  order by a.f_id");
}

void BM_Substitute(benchmark::State &state)
{
    TResSql res;
    fill(res);
    const QString text = walkedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(res.ReplaceByParamSeq(text));
}

// Reference: a replace per placeholder over the same text.
void BM_ReplaceChainReference(benchmark::State &state)
{
    TResSql res;
    fill(res);
    const TqelDataSeq seq = res.GetParamSeq();
    const QString text = walkedText();
    for (auto _ : state) {
        QString s = text;
        for (const TqelData &d : seq) {
            s.replace(QLatin1Char('$') + d.name + QLatin1Char('$'), d.value, Qt::CaseInsensitive);
            s.replace(QLatin1Char('#') + d.name + QLatin1Char('#'), d.value, Qt::CaseInsensitive);
        }
        benchmark::DoNotOptimize(s);
    }
}

} // namespace

BENCHMARK(BM_LoadAndBuild);
BENCHMARK(BM_Substitute);
BENCHMARK(BM_ReplaceChainReference);
BENCHMARK_MAIN();
