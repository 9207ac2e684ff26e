// Discounts of a stay with 5,000 charge lines: a 10 per cent lump sum typed into the settlement
// dialog, confirmed ("确认优惠") and cancelled ("取消优惠"), against the same confirm and cancel
// statements sent in one transaction each. One figure: the ratio; goal: at most 2.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "modules/inpatient/billing/check_out_hospital.h"
#include "modules/inpatient/billing/settlement_discount.h"
#include "modules/inpatient/form_table.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QLineEdit>

// This program is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int SdbLines = 5000;
constexpr qint64 SdbStay = 950001;

struct DiscountHost : qelbench::DemoHost {
    DiscountHost()
    {
        if (!startServer(IDYES))
            return;
        for (int from = 0; from < SdbLines; from += 500) {
            QStringList rows;
            for (int i = from; i < from + 500; ++i)
                rows << QStringLiteral("(%1, 95001, 'CF950001', %2, 7001, 100, 1, %3, 1, '次', 1, "
                                       "%4, %4, %4, 3, 1, 1, '2026-12-07 08:00:00', "
                                       "'2026-12-07 08:00:00', 1)")
                            .arg(951000000 + i)
                            .arg(SdbStay)
                            .arg(1 + i % 9)
                            .arg(QString::number(1 + i % 97) + QStringLiteral(".25"));
            server->execSql(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, "
                                           "patientid, itemid, type, feeclassid, qt, unit, "
                                           "packingratio, uprice, rtamt, realamt, deptid, state, "
                                           "sflag, chargetime, opttime, opterid) values ") +
                            rows.join(QLatin1Char(',')));
        }
        if (logIn(false)) {
            dm->LoadSQLCache(QStringLiteral("DataDict"), QString());
            dm->LoadSQLCache(QStringLiteral("CodeDetail"), QString());
        }
    }
};

DiscountHost &host()
{
    static DiscountHost h;
    return h;
}

void BM_DiscountConfirmCancel5000Lines(benchmark::State &state)
{
    DiscountHost &h = host();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    for (auto _ : state) {
        auto d = std::make_unique<TfCheckOutHospital>();
        if (!d->initFm(1, QString::number(SdbStay), int(TfCheckOutHospital::kPrivilegeID))) {
            state.SkipWithError("the settlement did not open");
            return;
        }
        d->show();
        d->chkBG->click();
        Currency total = d->m_listRtTotal;
        d->edtBG->setText((total - Currency::fromRaw(total.raw() / 10)).rounded(2).toString());
        emit d->edtBG->editingFinished();
        bool confirmed = false, cancelled = false;
        const double window = qelbench::msOf([&] {
            confirmed = d->ConfirmDiscount();
            d->act_FavorCancel->trigger();
            cancelled = d->m_bdisflag == 1;
        });
        // The same statements, each list in one transaction.
        QList<qel::inpatient::DiscountRowWrite> rows;
        for (int r = d->SGList->FixedRows(); r < d->SGList->GetUseRowCount(); ++r) {
            qel::inpatient::DiscountRowWrite w;
            w.id = d->SGList->GetValue(QStringLiteral("id"), QString(), r);
            Currency::tryParse(d->SGList->GetValue(QStringLiteral("rtamt"), QString(), r), w.full);
            w.real = qel::inpatient::DiscountRate{9, 10}.apply(w.full);
            w.discount = w.full - w.real;
            w.rate = QStringLiteral("0.9");
            rows.append(w);
        }
        const QStringList confirm = qel::inpatient::DiscountConfirmStatements(
            SdbStay, d->m_lines, rows, false, QStringLiteral("7001"), QStringLiteral("1"),
            [] { return qint64(0); });
        const QStringList cancel =
            qel::inpatient::DiscountCancelStatements(SdbStay, d->m_lines, false);
        TStringList a, b;
        for (const QString &s : confirm.mid(2)) // the same writes without the two guards
            a.Add(s);
        for (const QString &s : cancel.mid(2))
            b.Add(s);
        bool direct = false;
        const double plain = qelbench::msOf(
            [&] { direct = h.client->TransSQL(a, QString()) && h.client->TransSQL(b, QString()); });
        if (!confirmed || !cancelled || !direct || rows.size() < SdbLines) {
            state.SkipWithError("confirm or cancel did not go through");
            return;
        }
        state.SetIterationTime(window / 1000.0);
        state.counters["dialog_ms"] = window;
        state.counters["plain_ms"] = plain;
        state.counters["ratio"] = window / plain;
    }
}
BENCHMARK(BM_DiscountConfirmCancel5000Lines)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
