/*
 * Registers the stay guard. It reads one stay's state and either passes with a success row or
 * refuses, so the transaction it heads rolls back. The refusal text depends only on whether
 * allowed is -1.
 */
#include "peers/appserver/procedures/stay_guard.h"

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

ProcResult stayGuard(ProcContext &ctx, const ProcedureCall &call)
{
    bool idOk = false;
    const qint64 inid = call.args.value(0).toString().trimmed().toLongLong(&idOk);
    if (!idOk)
        return unit::Refuse(QStringLiteral("病人住院ID为空，无法继续"));
    bool allowedOk = false;
    const int allowed = call.args.value(1).toString().trimmed().toInt(&allowedOk);
    const QString notInBed = QStringLiteral("病人已经不是在院状态，无法继续");
    const QString notAllowed = QStringLiteral("请确认该病人是否已经出院");
    // An allowed value that does not parse, or lies outside -1..255, refuses with the generic text
    // before any query.
    if (!allowedOk || allowed < -1 || allowed > 255)
        return unit::Refuse(notAllowed);
    const SqlOutcome r = ctx.session.run(
        QStringLiteral("select state from T_Ihp_Inhospital where id = ") + QString::number(inid));
    if (!r.ok)
        return ProcResult::Fail(r.error);
    // A missing stay refuses with the same text as a stay in a wrong state.
    if (!r.rows || r.rows->rows.empty())
        return unit::Refuse(allowed == -1 ? notInBed : notAllowed);
    const auto &row = r.rows->rows.front();
    bool stateOk = false;
    // A row with no cell, or a state that does not parse, leaves stateOk false, so the stay is
    // refused.
    const int state = row.empty() ? 0 : row.at(0).toString().trimmed().toInt(&stateOk);
    // State 1 always passes. For example, allowed 2 also passes state 2, while allowed -1 passes
    // state 1 only.
    if (stateOk && (state == 1 || (allowed != -1 && state == allowed)))
        return unit::Done();
    return unit::Refuse(allowed == -1 ? notInBed : notAllowed);
}

} // namespace

void RegisterStayGuard(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_Ihp_StayGuard"),
                          {QStringLiteral("inid"), QStringLiteral("allowed")}, stayGuard);
}

} // namespace qel::appserver
