/*
 * Registers the bed-number check as a procedure that only reads T_Ihp_Bed and never writes. It
 * parses its arguments first. When a bed is being edited (id above 0), it confirms that bed is
 * still free (state 0). Last, it searches the ward for another live bed with the same number, and
 * it refuses at the first check that fails.
 */
#include "peers/appserver/procedures/bed_guard.h"

#include "core/text/text_utils.h"
#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

ProcResult bedNoGuard(ProcContext &ctx, const ProcedureCall &call)
{
    bool wardOk = false, bedOk = false;
    const qint64 ward = call.args.value(0).toString().trimmed().toLongLong(&wardOk);
    const QString bedno = call.args.value(1).toString().trimmed();
    const qint64 bed = call.args.value(2).toString().trimmed().toLongLong(&bedOk);
    // A ward or bed id that is not an integer, or an empty bed number, refuses before any query
    // runs; a bed id of 0 is valid and stands for a new bed.
    if (!wardOk || !bedOk || bedno.isEmpty())
        return unit::Refuse(QStringLiteral("床位信息不完整"));
    if (bed > 0) {
        const SqlOutcome own = ctx.session.run(
            QStringLiteral("select count(*) from T_Ihp_Bed where state = 0 and id = ") +
            QString::number(bed));
        if (!own.ok)
            return ProcResult::Fail(own.error);
        // Exactly one free row with that id must exist; a missing result, an empty row or a count
        // of 0 all refuse as changed data.
        if (!own.rows || own.rows->rows.empty() || own.rows->rows.front().empty() ||
            own.rows->rows.front().at(0).toString().trimmed().toLongLong() != 1)
            return unit::Refuse(QStringLiteral("数据有变动请刷新后再试"));
    }
    // The clause id <> bed keeps the edited bed out of its own search, and the bed number goes in
    // through SqlQuoted.
    const SqlOutcome r =
        ctx.session.run(QStringLiteral("select count(*) from T_Ihp_Bed where wardid = ") +
                        QString::number(ward) + QStringLiteral(" and bedno = ") + SqlQuoted(bedno) +
                        QStringLiteral(" and state <> 3 and id <> ") + QString::number(bed));
    if (!r.ok)
        return ProcResult::Fail(r.error);
    // A missing result row counts as not taken, so the save is allowed to go on.
    const bool taken = r.rows && !r.rows->rows.empty() && !r.rows->rows.front().empty() &&
                       r.rows->rows.front().at(0).toString().trimmed().toLongLong() > 0;
    if (taken)
        return unit::Refuse(QStringLiteral("该病区已经存在床位【") + bedno + QStringLiteral("】"));
    return unit::Done();
}

} // namespace

void RegisterBedGuard(ProcedureRegistry &registry)
{
    registry.addProcedure(
        QStringLiteral("p_Ihp_BedNoGuard"),
        {QStringLiteral("wardid"), QStringLiteral("bedno"), QStringLiteral("bedid")}, bedNoGuard);
}

} // namespace qel::appserver
