/*
 * Registers three dispensary procedures that work on charge lines: dispensing under a consolidated
 * list, checking that a prescription has drugs left to return, and booking a return document.
 * Dispensing reuses DispenseDocumentsOut and then files the document under the list. Booking a
 * return raises each line's drugreturnqt only while it stays within the returned quantity.
 * Refusals from these procedures rely on the caller's transaction to undo any earlier writes.
 */
#include "peers/appserver/procedures/dispensary_procedures.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/charge_procedures.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

#include <optional>

namespace qel::appserver
{

namespace
{

using unit::ArgKey;
using unit::Refuse;

ProcResult outStockByList(ProcContext &ctx, const ProcedureCall &call)
{
    const auto docs = DispenseDocuments(call.args.value(0).toString());
    const auto dwh = ArgKey(call, 2);
    const auto key = ArgKey(call, 4);
    const auto listKey = ArgKey(call, 5);
    // The documents, warehouse, key and list key are all required; the operator (argument 3)
    // defaults to 0.
    if (!docs || !dwh || !key || !listKey)
        return Refuse(QStringLiteral("配药参数不完整"));
    ProcResult r = DispenseDocumentsOut(ctx, *docs, *dwh, *key, ArgKey(call, 3).value_or(0));
    if (!r.ok)
        return r;
    // Runs only after a successful dispense; it stores the list key as the code of the outstock
    // row under `key`.
    const SqlOutcome u = ctx.session.run(
        QStringLiteral("update t_cli_clin_outstock set code = '") + QString::number(*listKey) +
        QStringLiteral("' where id = ") + QString::number(*key));
    if (!u.ok)
        return ProcResult::Fail(u.error);
    // The dispensing result is returned, not the update's.
    return r;
}

ProcResult checkDrugReturn(ProcContext &ctx, const ProcedureCall &call)
{
    const auto doc = ArgKey(call, 0);
    if (!doc)
        return Refuse(QStringLiteral("处方单号不正确"));
    // Counts dispensed drug lines (type 0, not return lines) that still have more than 0.001 to go
    // back. For example, returnqt -2 with drugreturnqt 1.5 leaves 0.5 and counts.
    const SqlOutcome r = ctx.session.run(
        QStringLiteral("select count(1) from T_Ihp_Advice_Exe where type = 0 and sflag <> 4 and "
                       "dispenseid > 0 and -returnqt - drugreturnqt > 0.001 and advexeid = ") +
        QString::number(*doc));
    if (!r.ok)
        return ProcResult::Fail(r.error);
    if (!r.rows || r.rows->rows.empty() || r.rows->rows.front().at(0).toLongLong() == 0)
        return Refuse(QStringLiteral("该处方单没有需要退药的药品"));
    return unit::Done();
}

ProcResult returnStock(ProcContext &ctx, const ProcedureCall &call)
{
    const auto key = ArgKey(call, 0);
    if (!key)
        return Refuse(QStringLiteral("退药单号不正确"));
    // The return's record rows are grouped per charge line, and their quantities are summed and
    // negated into a positive amount of units.
    const SqlOutcome rows = ctx.session.run(
        QStringLiteral("select r.raId, cast(-sum(r.qt) as varchar(40)), cast(max(e.packingratio) "
                       "as varchar(40)) from t_cli_clin_outstock_record r join T_Ihp_Advice_Exe "
                       "e on e.id = r.raId where r.type = 1 and r.dispenseId = ") +
        QString::number(*key) + QStringLiteral(" group by r.raId"));
    if (!rows.ok)
        return ProcResult::Fail(rows.error);
    if (!rows.rows || rows.rows->rows.empty())
        return Refuse(QStringLiteral("没有找到退药记录"));
    for (const auto &l : rows.rows->rows) {
        Currency ratio = unit::Money(l.at(2));
        // A missing or non-positive packing ratio counts as 1, so units are then taken as packs.
        if (ratio <= Currency())
            ratio = Currency::fromInt(1);
        // Units are turned into packs; for example, 20 units with ratio 10 book 2 packs.
        const QString packs = (unit::Money(l.at(1)) / ratio).toString();
        // What was returned on the charge line (applied for or refunded, kept negative in
        // returnqt) less what went back to the shelf already bounds every drug return: a
        // second pharmacist returning the same box finds nothing left.
        const SqlOutcome u = ctx.session.run(
            QStringLiteral("update T_Ihp_Advice_Exe set drugreturnqt = drugreturnqt + ") + packs +
            QStringLiteral(" where id = ") + QString::number(l.at(0).toLongLong()) +
            QStringLiteral(" and dispenseid > 0 and drugreturnqt + ") + packs +
            QStringLiteral(" <= -returnqt + 0.0001 and drugreturnqt + ") + packs +
            QStringLiteral(" <= qt + 0.0001"));
        if (!u.ok)
            return ProcResult::Fail(u.error);
        // If the line is missing, undispensed, or would go over either bound, no row is updated
        // and the whole return refuses. Lines already booked in this loop are left for the
        // rollback.
        if (u.rowsAffected != 1)
            return Refuse(QStringLiteral("退药数量超过可退数量"));
    }
    return unit::Done();
}

} // namespace

void RegisterDispensaryProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_Ihp_OutStock_tlcode"), outStockByList);
    registry.addProcedure(QStringLiteral("p_Ihp_CkDrugReturn"), checkDrugReturn);
    registry.addProcedure(QStringLiteral("P_Ihp_ReturnStock"), returnStock);
}

} // namespace qel::appserver
