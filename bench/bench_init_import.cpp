// The import of a 20,000-row .xls: read into the grid, the four checks run and the INSERT
// statements built (as the import window builds them), against TWorkbook::Open reading the
// same file and taking every cell's text. One figure: the ratio of the two times.
// Goal: at most 3.
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/sql/res_sql.h"
#include "modules/startup/admin/imp_data.h"
#include "modules/startup/startup_table.h"
#include "platform/excel/biff2_writer.h"
#include "platform/excel/workbook.h"

#include <QDir>
#include <QTemporaryDir>

// This program is no module library; its table is the report module's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int kRows = 20000;
const char *const kFields[] = {"code", "name", "qty", "dept"};

QString writeWorkbook(const QString &dir)
{
    const QString file = dir + QStringLiteral("/import.xls");
    TXlsWriter w;
    w.XlsCreate(file);
    const char *titles[] = {"*编码", "名称", "数量", "科室"};
    for (int c = 0; c < 4; ++c)
        w.XlsWriteLabel(0, c, QString::fromUtf8(titles[c]));
    for (int r = 1; r <= kRows; ++r) {
        w.XlsWriteLabel(r, 0, QStringLiteral("C%1").arg(r, 6, 10, QLatin1Char('0')));
        w.XlsWriteLabel(r, 1, QStringLiteral("项目名称%1").arg(r));
        w.XlsWriteNumber(r, 2, r % 977 + 0.5);
        w.XlsWriteLabel(r, 3, QStringLiteral("科室%1").arg(r % 40));
    }
    w.XlsClose();
    return file;
}

double readReference(const QString &file)
{
    TWorkbook book;
    book.Open(file);
    const TWorksheet *ws = book.Sheet(1);
    qint64 chars = 0;
    const int rows = ws->UsedRows(), cols = ws->UsedColumns();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            chars += ws->Text(r, c).size();
    return double(chars);
}

void importAll(const QString &file)
{
    TkivInputGrid grid;
    TStringList dict;
    dict.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_Length|upFlag");
    dict.Add("id|ID|0|0|80|bigint|20|1");
    dict.Add("code|编码|1|1|80|varchar|20|1");
    dict.Add("name|名称|1|2|120|nvarchar|50|1");
    dict.Add("qty|数量|1|3|80|decimal(18,2)|8|1");
    dict.Add("dept|科室|1|4|80|varchar|20|1");
    grid.InitDict(dict);
    qel::startup::TQelImpData engine;
    engine.setQelSG(&grid);
    engine.OnQelOpenData = [](QObject *, TADOQuery *) { return true; };
    engine.qelKeyId = 1000000;
    engine.ResolveXml(QStringLiteral(
        "<i><main type=\"0\" table=\"t_x\" sheetname=\"sheet1\" dictname=\"d\"/>"
        "<setKeyID><k SGFNameByID=\"id\" SGValueByID=\"$KEYID$\"/></setKeyID>"
        "<CheckEmpty><e SGFNameList=\"code\" errHit=\"空\"/></CheckEmpty>"
        "<CheckRepeat><r SGFNameList=\"code\" errHit=\"重\"/></CheckRepeat></i>"));
    engine.LoadXLS(file);
    engine.initErrTimes();
    engine.SetXMLToSGParamByID();
    engine.CheckValueToDict();
    engine.CheckXMLEmpty();
    engine.CheckXMLRepeat();
    TStringList sqls;
    engine.getInsertXMLValue(sqls);
    TResSql res;
    for (int r = 1; r < grid.GetUseRowCount(); ++r) {
        res.setTable(QStringLiteral("t_x"), QString(), true);
        res.AddParam(QStringLiteral("id"), grid.GetValue(QStringLiteral("id"), QString(), r), 0);
        for (const char *f : kFields)
            res.AddParam(QString::fromLatin1(f), grid.GetValue(QString::fromLatin1(f), QString(), r),
                         0);
        sqls.Add(res.getInsert(false));
        engine.getInsertSubTable(sqls, r);
    }
    if (sqls.Count() != kRows)
        qFatal("built %d statements", sqls.Count());
}

void BM_ImportRatio(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = writeWorkbook(dir.path());
    for (auto _ : state) {
        // Best of five: the machine is shared, the best run is the one least disturbed.
        const double reference = qelbench::bestMs([&] { readReference(file); }, 5);
        const double import = qelbench::bestMs([&] { importAll(file); }, 5);
        state.counters["reference_ms"] = reference;
        state.counters["import_ms"] = import;
        state.counters["ratio"] = import / reference;
    }
}
BENCHMARK(BM_ImportRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
