#include "peers/appserver/procedures/deposit_check.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

namespace qel::appserver
{

namespace
{

ProcResult checkDeposit(ProcContext &ctx, const ProcedureCall &call)
{
    bool idOk = false;
    const qint64 inid = call.args.value(0).toString().trimmed().toLongLong(&idOk);
    if (!idOk || inid <= 0)
        return unit::RefuseOrAnswer(ctx, QStringLiteral("病人住院ID为空，无法继续"));
    // A literal such as 1000000.00 may arrive as a double; its text then reads "1e+06".
    const QVariant totalArg = call.args.value(1);
    const QString totalText = totalArg.typeId() == QMetaType::Double
                                  ? QString::number(totalArg.toDouble(), 'f', 4)
                                  : totalArg.toString().trimmed();
    Currency total;
    if (!Currency::tryParse(totalText, total) ||
        total <= Currency())
        return unit::RefuseOrAnswer(ctx, QStringLiteral("请输入付款金额"));
    bool dirOk = false;
    const int direction = call.args.value(2).toString().trimmed().toInt(&dirOk);
    if (!dirOk || (direction != 0 && direction != 1))
        return unit::RefuseOrAnswer(ctx, QStringLiteral("押金方向不正确"));
    const SqlOutcome r = ctx.session.run(
        QStringLiteral("select state, cast(useamt as varchar(30)) from T_Ihp_Inhospital "
                       "where id = ") +
        QString::number(inid));
    if (!r.ok)
        return ProcResult::Fail(r.error);
    if (!r.rows || r.rows->rows.empty() || r.rows->rows.front().size() < 2)
        return unit::RefuseOrAnswer(ctx, QStringLiteral("找不到该病人的在院信息"));
    const auto &row = r.rows->rows.front();
    bool stateOk = false;
    const int state = row.at(0).toString().trimmed().toInt(&stateOk);
    if (!stateOk || (state != 0 && state != 1))
        return unit::RefuseOrAnswer(ctx, QStringLiteral("病人不是在院状态，不能交退押金"));
    if (direction == 1) {
        Currency usable;
        Currency::tryParse(row.at(1).toString().trimmed(), usable);
        if (total > usable)
            return unit::RefuseOrAnswer(ctx, QStringLiteral("退款金额不能大于可用押金：") +
                                                 usable.toString());
    }
    return unit::Done();
}

} // namespace

void RegisterDepositCheck(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_Ihp_CheckDeposit"),
                          {QStringLiteral("inid"), QStringLiteral("total"),
                           QStringLiteral("direction"), QStringLiteral("opterid"),
                           QStringLiteral("key")},
                          checkDeposit);
}

} // namespace qel::appserver
