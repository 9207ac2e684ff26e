/*
 * Registers three settlement units that compare a stay's current data with what the caller passed.
 * checkBalance and outCheck answer with a status row and write nothing, while balanceGuard returns
 * a refusal so it can head a settlement transaction. All three read single values through
 * settleScalar. checkBalance and balanceGuard share the lastBalance query, so the time they
 * compare is the same 19-character text.
 */
#include "peers/appserver/procedures/settlement_procedures.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

// The first value of a one-value query as text; nullopt with the error on failure.
std::optional<QString> settleScalar(ProcContext &ctx, const QString &sql, QString *error)
{
    // A failed query gives nullopt. No row or no cell gives empty text, which callers read as "no
    // record".
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        *error = r.error;
        return std::nullopt;
    }
    if (!r.rows || r.rows->rows.empty() || r.rows->rows.front().empty())
        return QString();
    // The value is cut to 19 characters so it compares as text with a caller's time cut the same
    // way.
    return r.rows->rows.front().at(0).toString().trimmed().left(19);
}

// max over no valid settlement gives null, which settleScalar returns as empty text, meaning the
// stay was never settled.
QString lastBalance(qint64 inid)
{
    return QStringLiteral("select convert(varchar(19), max(balancetime), 120) from T_Ihp_Balance "
                          "where state = 0 and inid = ") +
           QString::number(inid);
}

ProcResult checkBalance(ProcContext &ctx, const ProcedureCall &call)
{
    bool idOk = false, kindOk = false;
    const qint64 inid = call.args.value(0).toString().trimmed().toLongLong(&idOk);
    const QString time = call.args.value(1).toString().trimmed();
    const int kind = call.args.value(2).toString().trimmed().toInt(&kindOk);
    // The id must parse and be positive, and kind must be 0 or 1, before any query runs.
    if (!idOk || inid <= 0)
        return ProcResult::Rows(StatusRow(1, QStringLiteral("请选择结账病人")));
    if (!kindOk || (kind != 0 && kind != 1))
        return ProcResult::Rows(StatusRow(1, QStringLiteral("结算方式不正确")));
    QString error;
    const auto state = settleScalar(
        ctx, QStringLiteral("select state from T_Ihp_Inhospital where id = ") + QString::number(inid),
        &error);
    if (!state)
        return ProcResult::Fail(error);
    if (state->isEmpty())
        return ProcResult::Rows(StatusRow(1, QStringLiteral("找不到该病人的在院信息")));
    if (kind == 0 && *state != u"1")
        return ProcResult::Rows(StatusRow(1, QStringLiteral("病人不是在院状态，不能中途结算")));
    if (kind == 1 && *state != u"1" && *state != u"2")
        return ProcResult::Rows(StatusRow(1, QStringLiteral("请确认该病人是否已经出院")));
    const auto last = settleScalar(ctx, lastBalance(inid), &error);
    if (!last)
        return ProcResult::Fail(error);
    // The times compare as text, which orders correctly only while both have the same fixed
    // layout. A time equal to the last settlement also refuses, because of the <=.
    if (!last->isEmpty() && time.left(19) <= *last)
        return ProcResult::Rows(
            StatusRow(1, QStringLiteral("本次结算时间必须晚于上次结算时间：") + *last));
    return unit::Done();
}

ProcResult outCheck(ProcContext &ctx, const ProcedureCall &call)
{
    const QString time = call.args.value(0).toString().trimmed().left(19);
    bool idOk = false;
    const qint64 inid = call.args.value(1).toString().trimmed().toLongLong(&idOk);
    // A time shorter than 10 characters cannot hold a full date, so it is treated like a missing
    // patient.
    if (!idOk || inid <= 0 || time.size() < 10)
        return ProcResult::Rows(StatusRow(1, QStringLiteral("未检测到病人信息")));
    QString error;
    const auto lastCharge = settleScalar(
        ctx,
        QStringLiteral("select convert(varchar(19), max(coalesce(chargetime, opttime)), 120) "
                       "from T_Ihp_Advice_Exe where state = 1 and inid = ") +
            QString::number(inid),
        &error);
    if (!lastCharge)
        return ProcResult::Fail(error);
    // A discharge time equal to the last charge passes; only an earlier one refuses. A stay with
    // no charge line passes.
    if (!lastCharge->isEmpty() && time < *lastCharge)
        return ProcResult::Rows(
            StatusRow(1, QStringLiteral("出院时间不能早于最后计费时间：") + *lastCharge));
    return unit::Done();
}

ProcResult balanceGuard(ProcContext &ctx, const ProcedureCall &call)
{
    bool idOk = false;
    const qint64 inid = call.args.value(0).toString().trimmed().toLongLong(&idOk);
    // An empty expected value matches a stay with no valid settlement, since lastBalance then
    // gives empty text.
    const QString expected = call.args.value(1).toString().trimmed().left(19);
    const QString changed = QStringLiteral("该病人已有新的结算记录，请刷新后再试");
    if (!idOk || inid <= 0)
        return ProcResult::Refuse(StatusRow(1, changed), changed);
    QString error;
    const auto last = settleScalar(ctx, lastBalance(inid), &error);
    if (!last)
        return ProcResult::Fail(error);
    // Any difference refuses, earlier or later. For example, the window read empty and a
    // settlement was written since, so last now holds that settlement's time.
    if (*last != expected)
        return ProcResult::Refuse(StatusRow(1, changed), changed);
    return unit::Done();
}

} // namespace

void RegisterSettlementProcedures(ProcedureRegistry &registry)
{
    // opterid and key are registered as arguments, but checkBalance reads only arguments 0 to 2.
    registry.addProcedure(QStringLiteral("p_Ihp_CheckBalance"),
                          {QStringLiteral("inid"), QStringLiteral("time"), QStringLiteral("kind"),
                           QStringLiteral("opterid"), QStringLiteral("key")},
                          checkBalance);
    registry.addProcedure(QStringLiteral("p_Ihp_OutCheck"),
                          {QStringLiteral("time"), QStringLiteral("inid")}, outCheck);
    registry.addProcedure(QStringLiteral("p_Ihp_BalanceGuard"),
                          {QStringLiteral("inid"), QStringLiteral("lasttime")}, balanceGuard);
}

} // namespace qel::appserver
