/*
 * Registers two go-live procedures that ignore their arguments and differ only in the state, 0 or
 * 1, that they ask switchGoLive to write. switchGoLive reads the state of the MD_XTCSH rows and
 * inserts the row when none exists. When the first row already holds the target it answers a
 * question row. Otherwise it updates only the rows that still carry the state it read.
 */
#include "peers/appserver/procedures/go_live.h"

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

// The read and the guarded update share this filter so that both address the same rows.
const char *const kGoLiveWhere = " where classid = 1 and value = 'MD_XTCSH'";

ProcResult switchGoLive(ProcContext &ctx, int target)
{
    const QString where = QString::fromLatin1(kGoLiveWhere);
    const SqlOutcome read =
        ctx.session.run(QStringLiteral("select state from T_Bas_code_detail") + where +
                        QStringLiteral(" order by orderno, code"));
    if (!read.ok)
        return ProcResult::Fail(read.error);
    const bool live = target == 0;
    // A missing row is created directly in the target state, without any guard.
    if (!read.rows || read.rows->rows.empty()) {
        const SqlOutcome add = ctx.session.run(
            QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value, memo, "
                           "orderno, state) values (1, 'MD_XTCSH', '系统启用', 'MD_XTCSH', '', 1, %1)")
                .arg(target));
        if (!add.ok)
            return ProcResult::Fail(add.error);
        return unit::Done();
    }
    const auto &first = read.rows->rows.front();
    // Only the first row in orderno, code order counts; a null cell becomes an empty state.
    const QString state = first.empty() ? QString() : first.at(0).toString().trimmed();
    // Compared as trimmed text, so a stored "00" does not match target 0 and goes on to the
    // update.
    if (state == QString::number(target))
        return ProcResult::Rows(StatusRow(
            2, live ? QStringLiteral("系统已经启用,不需要再次启用。是否继续?")
                    : QStringLiteral("系统已经处于反启用状态,不需要再次反启用。是否继续?")));
    // Guarded by the state read: a switch made meanwhile by another client changes nothing.
    const SqlOutcome write = ctx.session.run(
        QStringLiteral("update T_Bas_code_detail set state = %1").arg(target) + where +
        QStringLiteral(" and state = ") + QString::number(state.toInt()));
    if (!write.ok)
        return ProcResult::Fail(write.error);
    // No row changed, which means the state moved between the read and the write.
    if (write.rowsAffected == 0)
        return ProcResult::Rows(StatusRow(1, QStringLiteral("系统状态已被其他用户修改,请重新打开后再试")));
    return unit::Done();
}

} // namespace

void RegisterGoLive(ProcedureRegistry &registry)
{
    const QStringList params = {QStringLiteral("text"), QStringLiteral("opterid"),
                                QStringLiteral("keyid")};
    registry.addProcedure(QStringLiteral("p_sys_Enabled"), params,
                          [](ProcContext &ctx, const ProcedureCall &) {
                              return switchGoLive(ctx, 0);
                          });
    registry.addProcedure(QStringLiteral("p_sys_unEnabled"), params,
                          [](ProcContext &ctx, const ProcedureCall &) {
                              return switchGoLive(ctx, 1);
                          });
}

} // namespace qel::appserver
