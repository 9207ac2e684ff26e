/*
 * Registers three procedures that store a daily task, set the automatic inpatient charging switch
 * and log a run of the advice-execution task, each as plain SQL on the caller's session. The task
 * and switch writes share upsert, which runs an update and falls back to an insert only when the
 * update succeeded but matched no row, so a repeated call replaces the row instead of adding
 * another. Arguments are checked before any SQL runs, so a bad name, time or flag refuses without
 * touching a table.
 */
#include "peers/appserver/procedures/auto_tasks.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

#include <QRegularExpression>

namespace qel::appserver
{

namespace
{

// Replaces the row the update finds, else inserts it (inside the caller's transaction).
SqlOutcome upsert(ProcContext &ctx, const QString &update, const QString &insert,
                  const QStringList &args)
{
    // One pass over the placeholders: a "%2" inside a value is never filled in again.
    auto fill = [&args](const QString &sql) {
        // Callers pass exactly two or three values: three for the task row (name, sql, time), two
        // for the switch (name, value).
        return args.size() == 3 ? sql.arg(args[0], args[1], args[2]) : sql.arg(args[0], args[1]);
    };
    SqlOutcome done = ctx.session.run(fill(update));
    // A failed update is returned as is; the insert runs only after a successful update that
    // matched nothing, such as the first p_AddTask for a new task name.
    if (done.ok && done.rowsAffected == 0)
        done = ctx.session.run(fill(insert));
    return done;
}

// Accepts exactly six digits read as HHmmss within one day: 235959 passes, while 240000, 086000
// and an unpadded 80000 fail.
bool isTimeOfDay(const QString &t)
{
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    if (!sixDigits.match(t).hasMatch())
        return false;
    return t.left(2).toInt() < 24 && t.mid(2, 2).toInt() < 60 && t.right(2).toInt() < 60;
}

ProcResult addTask(ProcContext &ctx, const ProcedureCall &call)
{
    const QString name = call.args.value(0).toString().trimmed();
    const QString sql = call.args.value(1).toString();
    // The caller writes the time as a bare number: 080000 arrives as 80000.
    QString time = call.args.value(2).toString().trimmed();
    // Only a shorter value that starts with a digit is padded: 80000 becomes 080000, while a
    // seven-digit or non-numeric time is left as it is and then fails isTimeOfDay.
    if (!time.isEmpty() && time.size() < 6 && time.at(0).isDigit())
        time = time.rightJustified(6, QLatin1Char('0'));
    if (name.isEmpty())
        return unit::Refuse(QStringLiteral("p_AddTask: 任务名为空"));
    if (!isTimeOfDay(time))
        return unit::Refuse(QStringLiteral("p_AddTask: 时间【%1】不正确").arg(time));
    // All three values go in quoted, so the time is stored as text, not as a number.
    const SqlOutcome put = upsert(
        ctx, QStringLiteral("update T_Sys_Task set sqltext = %2, runtime = %3 where taskname = %1"),
        QStringLiteral("insert into T_Sys_Task(taskname, sqltext, runtime) values (%1, %2, %3)"),
        {unit::Quoted(name), unit::Quoted(sql), unit::Quoted(time)});
    if (!put.ok)
        return ProcResult::Fail(put.error);
    return unit::Done();
}

ProcResult isAutoFee(ProcContext &ctx, const ProcedureCall &call)
{
    const QString flag = call.args.value(0).toString().trimmed();
    // Only the exact strings 0 and 1 pass, after trimming; the switch name itself is a fixed
    // quoted literal.
    if (flag != QLatin1String("0") && flag != QLatin1String("1"))
        return unit::Refuse(QStringLiteral("P_Ihp_isAutoFee: 参数只能是0或1"));
    const SqlOutcome put =
        upsert(ctx, QStringLiteral("update T_Sys_Switch set value = %2 where name = %1"),
               QStringLiteral("insert into T_Sys_Switch(name, value) values (%1, %2)"),
               {QStringLiteral("'IhpAutoFee'"), unit::Quoted(flag)});
    if (!put.ok)
        return ProcResult::Fail(put.error);
    return unit::Done();
}

ProcResult autoExeAdvice(ProcContext &ctx, const ProcedureCall &)
{
    // Adds one row on every call, stamped with the server's current time; earlier runs are not
    // looked at.
    const SqlOutcome put =
        ctx.session.run(QStringLiteral("insert into T_Sys_Task_Run(taskname, rundate) values "
                                       "('P_Ihp_AutoExeAdvice', getdate())"));
    if (!put.ok)
        return ProcResult::Fail(put.error);
    return unit::Done();
}

} // namespace

// Each name list gives a procedure's parameter names in argument order; P_Ihp_AutoExeAdvice takes
// no parameters.
void RegisterAutoTasks(ProcedureRegistry &registry)
{
    registry.addProcedure(
        QStringLiteral("p_AddTask"),
        {QStringLiteral("taskname"), QStringLiteral("sql"), QStringLiteral("time")}, addTask);
    registry.addProcedure(QStringLiteral("P_Ihp_isAutoFee"), {QStringLiteral("flag")}, isAutoFee);
    registry.addProcedure(QStringLiteral("P_Ihp_AutoExeAdvice"), QStringList(), autoExeAdvice);
}

} // namespace qel::appserver
