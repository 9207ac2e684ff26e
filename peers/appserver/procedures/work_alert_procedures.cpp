/*
 * Registers the p_sys_alert procedure. It parses a department and a user id from the call's
 * arguments and selects the open work alerts meant for those ids or for 0, ordered by level
 * descending, then time, then id. It returns them as a four-column typed result set.
 */
#include "peers/appserver/procedures/work_alert_procedures.h"

#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

ProcResult workAlerts(ProcContext &ctx, const ProcedureCall &call)
{
    bool deptOk = false, userOk = false;
    // Positions 1 and 2 match the registered names deptId and opterId. Each text is trimmed before
    // parsing, so an empty or non-numeric value fails the call.
    const qint64 dept = call.args.value(1).toString().trimmed().toLongLong(&deptOk);
    const qint64 user = call.args.value(2).toString().trimmed().toLongLong(&userOk);
    if (!deptOk || !userOk)
        return ProcResult::Fail(QStringLiteral("p_sys_alert: bad department or user id"));
    // Only the parsed integers are put into the SQL text, so no argument text reaches the query.
    SqlOutcome rows = ctx.session.run(
        QStringLiteral("select title, content, alertTime, level from T_Sys_WorkAlert "
                       "where state = 0 and deptID in (0, %1) and userID in (0, %2) "
                       "order by level desc, alertTime, id")
            .arg(dept)
            .arg(user));
    if (!rows.ok)
        return ProcResult::Fail(rows.error);
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("title"), adVarWChar, 100, 0, 0, true},
                  ResultColumn{QStringLiteral("content"), adVarWChar, 500, 0, 0, true},
                  ResultColumn{QStringLiteral("alertTime"), adDBTimeStamp, 16, 0, 0, true},
                  ResultColumn{QStringLiteral("level"), adInteger, 4, 10, 0, true}};
    // A missing rows pointer leaves the result with its columns and no rows.
    if (rows.rows)
        for (const auto &row : rows.rows->rows)
            // The time stays a date (a TDateTime number): as text it would read as that number.
            rs.rows.push_back({row.at(0).toString(), row.at(1).toString(), row.at(2),
                               QVariant(row.at(3).toLongLong())});
    // The row values keep the column order declared above: two texts, the raw time value, then the
    // level as qint64.
    return ProcResult::Rows(rs);
}

} // namespace

void RegisterWorkAlertProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_sys_alert"),
                          {QStringLiteral("type"), QStringLiteral("deptId"),
                           QStringLiteral("opterId"), QStringLiteral("key")},
                          workAlerts);
}

} // namespace qel::appserver
