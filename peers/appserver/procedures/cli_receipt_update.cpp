/*
 * Implements p_cli_Update_receipt. It checks that a receipt's real amount equals the sum of its
 * payments, then stores the payment and detail totals and sets rtstate to 1. Amounts are read as
 * varchar text and summed in the Currency money type rather than as floating point. A malformed
 * id, a missing receipt or a mismatch is refused through unit::RefuseOrAnswer, and SQL errors fail
 * the call.
 */
#include "peers/appserver/procedures/cli_receipt_update.h"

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

// The sum of one money column over the rows a query answers, in the money type.
bool cliReceiptSum(ProcContext &ctx, const QString &sql, Currency &out, QString &error)
{
    // Rows whose first cell does not parse as money are skipped. No rows gives the empty sum.
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        error = r.error;
        return false;
    }
    // Resetting first keeps any earlier value of out from entering the sum.
    out = Currency();
    if (!r.rows)
        return true;
    for (const auto &row : r.rows->rows) {
        Currency c;
        if (!row.empty() && Currency::tryParse(row.front().toString().trimmed(), c))
            out += c;
    }
    return true;
}

ProcResult updateCliReceipt(ProcContext &ctx, const ProcedureCall &call)
{
    bool ok = false;
    // The id is parsed and printed again, so key holds only the integer's digits when it is built
    // into the SQL.
    const qint64 id = call.args.value(0).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return unit::RefuseOrAnswer(ctx, QStringLiteral("收据编号不正确"));
    const QString key = QString::number(id);
    const SqlOutcome receipt = ctx.session.run(
        QStringLiteral("select cast(realAmount as varchar(30)) from t_cli_receipt where id = ") +
        key);
    if (!receipt.ok)
        return ProcResult::Fail(receipt.error);
    if (!receipt.rows || receipt.rows->rows.empty())
        return unit::RefuseOrAnswer(ctx, QStringLiteral("找不到收据：") + key);
    Currency real;
    // The parse result is not checked; a NULL or unparsable realAmount leaves real at its default
    // value.
    Currency::tryParse(receipt.rows->rows.front().at(0).toString().trimmed(), real);
    Currency paid, detail;
    QString error;
    // Payments are matched by code as quoted text ('123'), and detail lines by qelID as a number.
    if (!cliReceiptSum(ctx,
                       QStringLiteral("select cast(amount as varchar(30)) from "
                                      "t_cli_patient_payment where code = '") +
                           key + QLatin1Char('\''),
                       paid, error) ||
        !cliReceiptSum(ctx,
                       QStringLiteral("select cast(realAmt as varchar(30)) from "
                                      "t_cli_recipe_detail where qelID = ") +
                           key,
                       detail, error))
        return ProcResult::Fail(error);
    // The match is exact in money: payments of 60.00 and 40.00 pass a real amount of 100.00, while
    // 60.00 and 39.99 refuse, reporting the real and paid amounts separated by a slash.
    if (paid != real)
        return unit::RefuseOrAnswer(ctx, QStringLiteral("收据金额与付款不符：") + real.toString() +
                                             QLatin1Char('/') + paid.toString());
    // The detail total is only stored; it is never compared with the real amount.
    const SqlOutcome done = ctx.session.run(
        QStringLiteral("update t_cli_receipt set payamt = ") + paid.toString() +
        QStringLiteral(", detailamt = ") + detail.toString() +
        QStringLiteral(", rtstate = 1 where id = ") + key);
    if (!done.ok)
        return ProcResult::Fail(done.error);
    return unit::Done();
}

} // namespace

void RegisterCliReceiptUpdate(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_cli_Update_receipt"),
                          {QStringLiteral("receiptid"), QStringLiteral("opterid"),
                           QStringLiteral("keyid")},
                          updateCliReceipt);
}

} // namespace qel::appserver
