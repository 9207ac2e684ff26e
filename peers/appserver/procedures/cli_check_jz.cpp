/*
 * Implements p_cli_CheckJz. checkCliJz parses the settlement id, kind and optional mode, and
 * chooses the refusal text before any other check. Mode 0 compares the number of rows that now
 * carry the settlement id with the client's count. When a payer and period are given, it also
 * requires that none of that payer's unsettled rows falls in the period. Mode 1 looks up the
 * settlement's payer and requires this id to be that payer's newest settlement of the kind. Every
 * refusal goes through unit::RefuseOrAnswer, and SQL errors fail the call.
 */
#include "peers/appserver/procedures/cli_check_jz.h"

#include "core/text/text_utils.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

const char *const kCliJzChanged = "结账数据已变化，请重新计算";
const char *const kCliJzNotLatest = "请选择最后一次结账单进行反结账！";

// Reads any variant as trimmed text: " 42 " gives 42, while "4.2" or an empty value gives false.
bool cliJzInteger(const QVariant &v, qint64 &out)
{
    bool ok = false;
    out = v.toString().trimmed().toLongLong(&ok);
    return ok;
}

// The first cell of the first row as text; empty when there is no row.
bool cliJzCell(ProcContext &ctx, const QString &sql, QString &cell, QString &error)
{
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        error = r.error;
        return false;
    }
    cell.clear();
    if (r.rows && !r.rows->rows.empty() && !r.rows->rows.front().empty())
        cell = r.rows->rows.front().at(0).toString().trimmed();
    return true;
}

ProcResult checkCliJz(ProcContext &ctx, const ProcedureCall &call)
{
    qint64 id = 0, kind = 0, count = 0, mode = 0;
    const QString changed = QString::fromUtf8(kCliJzChanged);
    const QString notLatest = QString::fromUtf8(kCliJzNotLatest);
    // A mode that is present but not an integer becomes -1, which the check below refuses with the
    // "changed" text. An absent mode stays 0.
    if (call.args.size() > 3 && !cliJzInteger(call.args.value(3), mode))
        mode = -1;
    // The text is chosen before validation, so malformed arguments in reversal mode still get the
    // reversal message.
    const QString refusal = mode == 1 ? notLatest : changed;
    if (!cliJzInteger(call.args.value(0), id) || id <= 0 ||
        !cliJzInteger(call.args.value(1), kind) || kind < 1 || kind > 3 || (mode != 0 && mode != 1))
        return unit::RefuseOrAnswer(ctx, refusal);
    QString cell, error;
    if (mode == 0) {
        if (!cliJzInteger(call.args.value(2), count) || count <= 0)
            return unit::RefuseOrAnswer(ctx, refusal);
        // Kind 1 counts receipts. Kinds 2 and 3 count payments with sflag 1 or 3 respectively.
        const QString sql =
            kind == 1
                ? QStringLiteral("select count(*) from t_cli_receipt where checkoutid = ") +
                      QString::number(id)
                : QStringLiteral("select count(*) from t_cli_patient_payment where sflag = ") +
                      (kind == 2 ? QStringLiteral("1") : QStringLiteral("3")) +
                      QStringLiteral(" and checkoutid = ") + QString::number(id);
        if (!cliJzCell(ctx, sql, cell, error))
            return ProcResult::Fail(error);
        // A missing cell reads as 0, which never equals a count above 0. A client count of 5
        // against 4 rows now settled refuses.
        if (cell.toLongLong() != count)
            return unit::RefuseOrAnswer(ctx, refusal);
        // With the payer and the period: no unsettled row of the payer may be left in it (one
        // taken meanwhile would sit in a settled period, in no settlement).
        if (call.args.size() > 4) {
            qint64 payer = 0;
            const QString start = call.args.value(5).toString().trimmed();
            const QString end = call.args.value(6).toString().trimmed();
            if (!cliJzInteger(call.args.value(4), payer) || start.isEmpty() || end.isEmpty())
                return unit::RefuseOrAnswer(ctx, refusal);
            // Unsettled rows are those with checkoutid 0 for opterId = payer and an optdate inside
            // the inclusive range. Receipts must also have state 0; payments are selected by sflag
            // only.
            const QString open =
                (kind == 1 ? QStringLiteral("select count(*) from t_cli_receipt where state = 0")
                           : QStringLiteral("select count(*) from t_cli_patient_payment where "
                                            "sflag = ") +
                                 (kind == 2 ? QStringLiteral("1") : QStringLiteral("3"))) +
                QStringLiteral(" and checkoutid = 0 and opterId = ") + QString::number(payer) +
                QStringLiteral(" and optdate between ") + SqlQuoted(start) +
                QStringLiteral(" and ") + SqlQuoted(end);
            if (!cliJzCell(ctx, open, cell, error))
                return ProcResult::Fail(error);
            if (cell.toLongLong() != 0)
                return unit::RefuseOrAnswer(ctx, refusal);
        }
        return unit::Done();
    }
    // Reading the payer also checks that the settlement exists with this kind; no row leaves the
    // cell empty and refuses.
    if (!cliJzCell(ctx,
                   QStringLiteral("select payerid from t_cli_recipe_jz where id = ") +
                       QString::number(id) + QStringLiteral(" and type = ") + QString::number(kind),
                   cell, error))
        return ProcResult::Fail(error);
    qint64 payer = 0;
    if (cell.isEmpty() || !cliJzInteger(cell, payer))
        return unit::RefuseOrAnswer(ctx, refusal);
    // Newest means latest jzDateTime, with the larger id breaking ties: settlements 40 and 41 at
    // the same time make 41 the latest, so reversing 40 refuses.
    if (!cliJzCell(ctx,
                   QStringLiteral("select top 1 id from t_cli_recipe_jz where type = ") +
                       QString::number(kind) + QStringLiteral(" and payerid = ") +
                       QString::number(payer) +
                       QStringLiteral(" order by jzDateTime desc, id desc"),
                   cell, error))
        return ProcResult::Fail(error);
    if (cell.toLongLong() != id)
        return unit::RefuseOrAnswer(ctx, refusal);
    return unit::Done();
}

} // namespace

// The parameter names follow the positional order that checkCliJz reads: id, kind, count, mode,
// payer, start, end.
void RegisterCliCheckJz(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_cli_CheckJz"),
                          {QStringLiteral("id"), QStringLiteral("kind"), QStringLiteral("count"),
                           QStringLiteral("mode"), QStringLiteral("payer"), QStringLiteral("start"),
                           QStringLiteral("end")},
                          checkCliJz);
}

} // namespace qel::appserver
