/*
 * Guards the re-pricing of one advice group: p_Ihp_NurChargeGuard takes a group number and counts
 * the group's execution rows that block it. A group with at least one charged detail line (seqno
 * 999, detail state not 5) whose execution row is in a state other than 0 or 2 is refused, and any
 * other group answers status 0.
 */
#include "platform/appserver/procedures/nurse_charge_guard.h"

#include "platform/ado/ado_types.h"
#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

ProcResult nurseChargeGuard(ProcContext &ctx, const ProcedureCall &call)
{
    bool ok = false;
    // toLongLong fails on empty or non-numeric text, so a blank or missing argument is refused
    // before any query runs.
    const qint64 group = call.args.value(0).toString().trimmed().toLongLong(&ok);
    if (!ok) {
        const QString text = QStringLiteral("医嘱组号为空，无法计价");
        return ProcResult::Refuse(StatusRow(1, text), text);
    }
    const SqlOutcome r = ctx.session.run(
        QStringLiteral("select count(*) from T_Ihp_Advice_Exe e join T_Ihp_Advice_Detail d on "
                       "d.id = e.advicedetailid where d.groupno = ") +
        QString::number(group) +
        QStringLiteral(" and d.ischarged = 1 and d.seqno = 999 and d.state <> 5 and "
                       "e.state not in (0, 2)"));
    if (!r.ok)
        return ProcResult::Fail(r.error);
    // A missing result set, an empty one or a count of 0 all count as not executed; only a count
    // above 0 refuses.
    const bool executed = r.rows && !r.rows->rows.empty() && !r.rows->rows.front().empty() &&
                          r.rows->rows.front().at(0).toLongLong() > 0;
    if (executed) {
        const QString text = QStringLiteral("计价项目已执行，不能重新计价，请刷新后再试");
        return ProcResult::Refuse(StatusRow(1, text), text);
    }
    return ProcResult::Rows(StatusRow(0, QString()));
}

} // namespace

void RegisterNurseChargeGuard(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_Ihp_NurChargeGuard"), {QStringLiteral("groupno")},
                          nurseChargeGuard);
}

} // namespace qel::appserver
