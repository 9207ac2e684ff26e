// Making a batch of 10,000 member cards through the batch dialog's save (its question
// answered, every chunk checked for duplicates, all cards in one transaction through the
// in-process stand-in server), against inserting the same rows straight into SQLite in one
// transaction. One figure: the ratio of the two times; goal: at most 5.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "modules/master/people/cards/card_batch.h"
#include "modules/master/people/cards/vip_card.h"
#include "platform/sqldialect/sqlite_functions.h"

#include <QCheckBox>
#include <sqlite3.h>

// The module entry linked with the dialogs wants a window table; this program has none.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    isFind = false;
    return nullptr;
}

namespace
{

constexpr int kCards = 10000;

// The same rows (in another card class), each its own statement bound by SQLite, in one
// transaction on the same table, its indexes and collation.
bool insertStraight(const QString &dbPath, const QString &prefix, double &ms)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbPath.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db, 5000);
    bool ok = qel::sqldialect::registerFunctions(db);
    const QStringList numbers = qel::people::cards::BatchNumbers(prefix, QStringLiteral("00001"),
                                                                 QString::number(kCards));
    ms = qelbench::msOf([&] {
        sqlite3_stmt *st = nullptr;
        ok = ok && sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db,
                                "insert into T_Bas_Card(cardno, CardClassID, typeid, groupno, "
                                "amount, cashmt, disamt, opterid, selfflag, validity, startdate, "
                                "enddate, limitType) values (?, '3', '9021', 1, '0', '0', '0', "
                                "'1', '0', '0', null, null, '0')",
                                -1, &st, nullptr) == SQLITE_OK;
        for (const QString &n : numbers) {
            if (!ok)
                break;
            const QByteArray b = n.toUtf8();
            sqlite3_bind_text(st, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        ok = ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    });
    sqlite3_close(db);
    return ok;
}

void BM_VipCardBatch(benchmark::State &state)
{
    static qelbench::DemoHost h;
    static const bool ready = h.startServer(6) && h.logIn();
    if (!ready) {
        state.SkipWithError("the host did not come up");
        return;
    }
    int run = 0;
    double dialogMs = 0, straightMs = 0;
    for (auto _ : state) {
        const QString prefix = QStringLiteral("BZ%1-").arg(run++);
        TfVIPCard d;
        d.cbbClassID->OpenData(QStringLiteral("select code,name from t_bas_code_detail where "
                                              "classid = 93 and state =0"),
                               false);
        d.cbbClassID->setQelValue(QStringLiteral("2"));
        if (!d.initFm(1, QString(), 80120001)) {
            state.SkipWithError("the dialog did not open");
            return;
        }
        d.chkSeries->setChecked(true);
        d.edtCardno->setText(prefix);
        d.edtStartCard->setText(QStringLiteral("00001"));
        d.edtEndCard->setText(QString::number(kCards));
        const double one = qelbench::msOf([&] { d.act_SaveExecute(); });
        double straight = 0;
        if (!d.m_isOK || !insertStraight(h.server->dbPath(), prefix, straight)) {
            state.SkipWithError("a batch was not made");
            return;
        }
        dialogMs += one;
        straightMs += straight;
    }
    state.counters["dialog_ms"] = dialogMs / run;
    state.counters["sqlite_ms"] = straightMs / run;
    state.counters["dialog_x_sqlite"] = dialogMs / straightMs;
}
BENCHMARK(BM_VipCardBatch)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
