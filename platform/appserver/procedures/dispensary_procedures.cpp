/*
 * Dispensary procedures: dispensing a list of documents and stamping the outstock record with a
 * list key, checking that a prescription has drugs to return, and booking returned quantities onto
 * their charge lines. All arguments are read as positive ids. returnStock converts each returned
 * quantity into packs with the line's packing ratio and raises drugreturnqt only while the total
 * stays within the line's quantity.
 */
#include "platform/appserver/procedures/dispensary_procedures.h"

#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/procedures/charge_procedures.h"
#include "platform/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

#include <optional>

namespace qel::appserver
{

namespace
{

ProcResult refuseDispensary(const QString &text)
{
    return ProcResult::Refuse(StatusRow(1, text), text);
}

std::optional<qint64> dispensaryArgId(const ProcedureCall &call, int i)
{
    bool ok = false;
    const qint64 id = call.args.value(i).toString().trimmed().toLongLong(&ok);
    // Zero, negative or non-numeric text gives nothing.
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

Currency dispensaryMoney(const QVariant &v)
{
    Currency c;
    // Text that does not parse gives a default Currency, which returnStock treats as missing for
    // the ratio.
    if (!Currency::tryParse(v.toString().trimmed(), c))
        return Currency();
    return c;
}

ProcResult outStockByList(ProcContext &ctx, const ProcedureCall &call)
{
    // Arguments 0, 2, 4 and 5 are required; argument 3 falls back to 0 when it is missing or not
    // positive.
    const auto docs = DispenseDocuments(call.args.value(0).toString());
    const auto dwh = dispensaryArgId(call, 2);
    const auto key = dispensaryArgId(call, 4);
    const auto listKey = dispensaryArgId(call, 5);
    if (!docs || !dwh || !key || !listKey)
        return refuseDispensary(QStringLiteral("配药参数不完整"));
    ProcResult r =
        DispenseDocumentsOut(ctx, *docs, *dwh, *key, dispensaryArgId(call, 3).value_or(0));
    // The code update runs only after dispensing succeeded, and the dispensing result is what gets
    // returned.
    if (!r.ok)
        return r;
    const SqlOutcome u = ctx.session.run(
        QStringLiteral("update t_cli_clin_outstock set code = '") + QString::number(*listKey) +
        QStringLiteral("' where id = ") + QString::number(*key));
    if (!u.ok)
        return ProcResult::Fail(u.error);
    return r;
}

ProcResult checkDrugReturn(ProcContext &ctx, const ProcedureCall &call)
{
    const auto doc = dispensaryArgId(call, 0);
    if (!doc)
        return refuseDispensary(QStringLiteral("处方单号不正确"));
    const SqlOutcome r = ctx.session.run(
        QStringLiteral("select count(1) from T_Ihp_Advice_Exe where type = 0 and sflag <> 4 and "
                       "dispenseid > 0 and -returnqt - drugreturnqt > 0.001 and advexeid = ") +
        QString::number(*doc));
    if (!r.ok)
        return ProcResult::Fail(r.error);
    if (!r.rows || r.rows->rows.empty() || r.rows->rows.front().at(0).toLongLong() == 0)
        return refuseDispensary(QStringLiteral("该处方单没有需要退药的药品"));
    return ProcResult::Rows(StatusRow(0, QString()));
}

ProcResult returnStock(ProcContext &ctx, const ProcedureCall &call)
{
    const auto key = dispensaryArgId(call, 0);
    if (!key)
        return refuseDispensary(QStringLiteral("退药单号不正确"));
    // Sums the type-1 outstock records of this return per charge line and negates the sum; the
    // line's packing ratio comes along.
    const SqlOutcome rows = ctx.session.run(
        QStringLiteral("select r.raId, cast(-sum(r.qt) as varchar(40)), cast(max(e.packingratio) "
                       "as varchar(40)) from t_cli_clin_outstock_record r join T_Ihp_Advice_Exe "
                       "e on e.id = r.raId where r.type = 1 and r.dispenseId = ") +
        QString::number(*key) + QStringLiteral(" group by r.raId"));
    if (!rows.ok)
        return ProcResult::Fail(rows.error);
    if (!rows.rows || rows.rows->rows.empty())
        return refuseDispensary(QStringLiteral("没有找到退药记录"));
    for (const auto &l : rows.rows->rows) {
        Currency ratio = dispensaryMoney(l.at(2));
        // A zero, negative or unreadable ratio becomes 1, so the division below never divides by
        // zero.
        if (ratio <= Currency())
            ratio = Currency::fromInt(1);
        // For example, a summed quantity of 20 with a ratio of 10 books 2 packs.
        const QString packs = (dispensaryMoney(l.at(1)) / ratio).toString();
        // What was dispensed less what went back already bounds every return.
        const SqlOutcome u = ctx.session.run(
            QStringLiteral("update T_Ihp_Advice_Exe set drugreturnqt = drugreturnqt + ") + packs +
            QStringLiteral(" where id = ") + QString::number(l.at(0).toLongLong()) +
            QStringLiteral(" and dispenseid > 0 and drugreturnqt + ") + packs +
            QStringLiteral(" <= qt + 0.0001"));
        if (!u.ok)
            return ProcResult::Fail(u.error);
        // No row updated means the line is not dispensed or the return would pass its bound.
        if (u.rowsAffected != 1)
            return refuseDispensary(QStringLiteral("退药数量超过可退数量"));
    }
    return ProcResult::Rows(StatusRow(0, QString()));
}

} // namespace

void RegisterDispensaryProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_Ihp_OutStock_tlcode"), outStockByList);
    registry.addProcedure(QStringLiteral("p_Ihp_CkDrugReturn"), checkDrugReturn);
    registry.addProcedure(QStringLiteral("P_Ihp_ReturnStock"), returnStock);
}

} // namespace qel::appserver
