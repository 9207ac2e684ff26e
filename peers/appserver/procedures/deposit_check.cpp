/*
 * Holds two guards that both answer through unit::RefuseOrAnswer: p_Ihp_CheckDeposit and
 * p_Ihp_ScanPayRowsGuard. The deposit check parses the stay id, total and direction, then reads
 * the stay's state and usable deposit in a single query. The scan-pay guard rebuilds the receipt's
 * WeChat and Alipay rows in the same "id:payflag:amount" form as the caller's list, sorts both and
 * compares them.
 */
#include "peers/appserver/procedures/deposit_check.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

#include <QStringList>
#include <optional>

namespace qel::appserver
{

namespace
{

ProcResult checkDeposit(ProcContext &ctx, const ProcedureCall &call)
{
    bool idOk = false;
    // The id is parsed from text, so a number or a numeric string both work; zero, negative and
    // unreadable ids refuse.
    const qint64 inid = call.args.value(0).toString().trimmed().toLongLong(&idOk);
    if (!idOk || inid <= 0)
        return unit::RefuseOrAnswer(ctx, QStringLiteral("病人住院ID为空，无法继续"));
    // A literal such as 1000000.00 may arrive as a double; its text then reads "1e+06".
    const QVariant totalArg = call.args.value(1);
    // Formatting a double with four fixed decimals keeps Currency::tryParse away from exponent
    // text.
    const QString totalText = totalArg.typeId() == QMetaType::Double
                                  ? QString::number(totalArg.toDouble(), 'f', 4)
                                  : totalArg.toString().trimmed();
    Currency total;
    // The total must parse and be above zero for both directions.
    if (!Currency::tryParse(totalText, total) ||
        total <= Currency())
        return unit::RefuseOrAnswer(ctx, QStringLiteral("请输入付款金额"));
    bool dirOk = false;
    // Direction 0 pays a deposit in and 1 refunds one; any other value refuses.
    const int direction = call.args.value(2).toString().trimmed().toInt(&dirOk);
    if (!dirOk || (direction != 0 && direction != 1))
        return unit::RefuseOrAnswer(ctx, QStringLiteral("押金方向不正确"));
    const SqlOutcome r = ctx.session.run(
        QStringLiteral("select state, cast(useamt as varchar(30)) from T_Ihp_Inhospital "
                       "where id = ") +
        QString::number(inid));
    if (!r.ok)
        return ProcResult::Fail(r.error);
    // A missing stay row, or one with fewer than two cells, refuses rather than failing.
    if (!r.rows || r.rows->rows.empty() || r.rows->rows.front().size() < 2)
        return unit::RefuseOrAnswer(ctx, QStringLiteral("找不到该病人的在院信息"));
    const auto &row = r.rows->rows.front();
    bool stateOk = false;
    const int state = row.at(0).toString().trimmed().toInt(&stateOk);
    // Only state 0 (waiting for a bed) and state 1 (in bed) may pay or refund.
    if (!stateOk || (state != 0 && state != 1))
        return unit::RefuseOrAnswer(ctx, QStringLiteral("病人不是在院状态，不能交退押金"));
    if (direction == 1) {
        Currency usable;
        Currency::tryParse(row.at(1).toString().trimmed(), usable);
        // A refund equal to the usable deposit passes; only a larger one refuses, and the refusal
        // shows the usable amount.
        if (total > usable)
            return unit::RefuseOrAnswer(ctx, QStringLiteral("退款金额不能大于可用押金：") +
                                                 usable.toString());
    }
    return unit::Done();
}

// "id:payflag:amount" of each scan-code row, sorted; nothing when a piece does not read.
std::optional<QStringList> scanRowList(const QString &text)
{
    // Each comma-separated piece must have exactly three colon-separated fields with a positive
    // integer id and an amount that parses. The payflag is kept trimmed but is not checked, and
    // empty pieces are skipped, so empty text gives an empty list.
    QStringList out;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList f = piece.split(QLatin1Char(':'));
        bool ok = false;
        const qint64 id = f.value(0).trimmed().toLongLong(&ok);
        Currency amount;
        if (f.size() != 3 || !ok || id <= 0 || !Currency::tryParse(f.at(2).trimmed(), amount))
            return std::nullopt;
        out << QString::number(id) + QLatin1Char(':') + f.at(1).trimmed() + QLatin1Char(':') +
                   amount.toString();
    }
    // Sorting makes the order of the listed rows irrelevant, while duplicates are kept and must
    // match one for one.
    out.sort();
    return out;
}

ProcResult scanPayRowsGuard(ProcContext &ctx, const ProcedureCall &call)
{
    const QString receipt = call.args.value(0).toString().trimmed();
    const auto expected = scanRowList(call.args.value(1).toString());
    // An empty receipt code or an unreadable row list refuses before any query runs.
    if (receipt.isEmpty() || !expected)
        return unit::RefuseOrAnswer(ctx, QStringLiteral("收据单参数不正确"));
    QString error;
    const auto rows = unit::QueryRows(
        ctx,
        QStringLiteral("select id, payflag, cast(amount as varchar(40)) from "
                       "t_cli_patient_payment where sflag = 1 and code = ") +
            unit::Quoted(receipt) + QStringLiteral(" and payflag in ('101', '102')"),
        &error);
    if (!rows)
        return ProcResult::Fail(error);
    QStringList found;
    // Found rows are rebuilt in the same "id:payflag:amount" form, with the amount formatted
    // through unit::Money and Currency, so they can be compared as text with the parsed list.
    for (const auto &r : *rows)
        found << QString::number(r.at(0).toLongLong()) + QLatin1Char(':') +
                     r.at(1).toString().trimmed() + QLatin1Char(':') +
                     unit::Money(r.at(2)).toString();
    found.sort();
    // Rows added, removed or changed in payflag or amount all refuse. If the list is empty, the
    // receipt must have no scan-code rows at all.
    if (found != *expected)
        return unit::RefuseOrAnswer(ctx, QStringLiteral("扫码支付的付款方式和金额不能修改"));
    return unit::Done();
}

} // namespace

void RegisterDepositCheck(ProcedureRegistry &registry)
{
    // These parameter names let the procedure be called with named arguments as well as by
    // position.
    registry.addProcedure(QStringLiteral("p_Ihp_CheckDeposit"),
                          {QStringLiteral("inid"), QStringLiteral("total"),
                           QStringLiteral("direction"), QStringLiteral("opterid"),
                           QStringLiteral("key")},
                          checkDeposit);
    registry.addProcedure(QStringLiteral("p_Ihp_ScanPayRowsGuard"),
                          {QStringLiteral("code"), QStringLiteral("rows")}, scanPayRowsGuard);
}

} // namespace qel::appserver
