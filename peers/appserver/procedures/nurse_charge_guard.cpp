/*
 * Guards the void of a nurse charge group. It counts the group's executed nurse charge lines and
 * refuses while any exists, so the transaction calling it rolls back; otherwise it returns the
 * plain done status. It is registered as p_Ihp_NurChargeGuard with one named argument, groupno.
 */
#include "peers/appserver/procedures/nurse_charge_guard.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

ProcResult nurseChargeGuard(ProcContext &ctx, const ProcedureCall &call)
{
    // ArgId yields nothing for an argument that is no integer, so a blank or textual group number
    // refuses before any query runs.
    const auto group = unit::ArgId(call, 0);
    if (!group)
        return unit::Refuse(QStringLiteral("医嘱组号为空，无法计价"));
    QString error;
    // Joins execution rows to their order lines. Every execution row not in state 0 or 2 counts
    // when its line is charged, has seqno 999 and is not in state 5. One row in state 1 gives a
    // count of 1 and the refusal.
    const auto executed = unit::QueryCount(
        ctx,
        QStringLiteral("select count(*) from T_Ihp_Advice_Exe e join T_Ihp_Advice_Detail d on "
                       "d.id = e.advicedetailid where d.groupno = ") +
            QString::number(*group) +
            QStringLiteral(" and d.ischarged = 1 and d.seqno = 999 and d.state <> 5 and "
                           "e.state not in (0, 2)"),
        &error);
    // A failed query returns a failure carrying the engine's error, not a refusal.
    if (!executed)
        return ProcResult::Fail(error);
    if (*executed > 0)
        return unit::Refuse(QStringLiteral("计价项目已执行，不能重新计价，请刷新后再试"));
    return unit::Done();
}

} // namespace

void RegisterNurseChargeGuard(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_Ihp_NurChargeGuard"), {QStringLiteral("groupno")},
                          nurseChargeGuard);
}

} // namespace qel::appserver
