/*
 * Implements the order-line procedures that are registered by name. They change the state of order
 * lines (T_Ihp_Advice_Detail) for an operation code, mark staged charge lines as executed, delete
 * draft lines, and refuse edits to a sheet that was submitted. Each procedure first reads the
 * current states and refuses when a line is missing or is not in an accepted state. It then writes
 * with the same state condition in its WHERE clause and compares rowsAffected with the count it
 * expects, so a line changed between the read and the write ends in a refusal. Refusals carry
 * status 1 and a message; success is a status row 0.
 */
#include "platform/appserver/procedures/advice_procedures.h"

#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/sql_engine.h"

#include <QSet>
#include <optional>

namespace qel::appserver
{

namespace
{

ProcResult refuseAdvice(const QString &text)
{
    // The message goes both into the status row and into the refusal text.
    return ProcResult::Refuse(StatusRow(1, text), text);
}

// "1,2,3" as ids; nothing when a piece is no positive 64-bit integer or none is given.
std::optional<QList<qint64>> parseAdviceIds(const QString &text)
{
    QList<qint64> ids;
    // An empty argument splits into one empty piece, which fails toLongLong, so "" gives nothing.
    // "1,,2" fails the same way. Spaces around pieces are trimmed, and duplicates are kept: "3,3"
    // gives two entries.
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            return std::nullopt;
        ids << id;
    }
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

QString joinIds(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The first column of every row of a query, as integers.
std::optional<QList<qint64>> idColumn(ProcContext &ctx, const QString &sql, QString *error)
{
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        *error = r.error;
        return std::nullopt;
    }
    QList<qint64> out;
    // A statement without a row set gives an empty list, and a row with no columns gives 0.
    if (r.rows)
        for (const auto &row : r.rows->rows)
            out << (row.empty() ? 0 : row.at(0).toLongLong());
    return out;
}

// A flow parameter's value; def when the site has none.
int flowParam(ProcContext &ctx, int code, int def)
{
    // A failed query, a missing row or non-integer text falls back to def. For example, the value
    // " 0 " gives 0 after trimming, and "yes" gives def.
    const SqlOutcome r = ctx.session.run(
        QStringLiteral("select value from T_Bas_code_detail where classid = 36 and state = 0 "
                       "and code = '%1'")
            .arg(code));
    if (!r.ok || !r.rows || r.rows->rows.empty() || r.rows->rows.front().empty())
        return def;
    bool ok = false;
    const int v = r.rows->rows.front().at(0).toString().trimmed().toInt(&ok);
    return ok ? v : def;
}

// The from rule decides which current states a move accepts, and to is the state written.
struct StateMove {
    QSet<int> from; // accepted states; empty: any but `except`
    QSet<int> except;
    int to = 0;
};

std::optional<StateMove> moveOf(ProcContext &ctx, int op)
{
    // For example, op 5 moves state 0 to 7, and op 8 moves 1 back to 0. Op 2 is not listed because
    // docNurAdvice handles it before this call. Any other unknown op gives nothing, which leads to
    // a refusal.
    switch (op) {
    case 5:
        return StateMove{{0}, {}, 7};
    case 0:
        // Flow parameter 3 defaults to 1, so a site without it accepts both 0 and 7; only an
        // explicit 0 limits the move to state 7.
        return flowParam(ctx, 3, 1) == 0 ? StateMove{{7}, {}, 1} : StateMove{{0, 7}, {}, 1};
    case 8:
        return StateMove{{1}, {}, 0};
    case 4:
        return StateMove{{1}, {}, 6};
    case 3:
        // When flow parameter 2 is 0, state 1 joins the excluded states; with the default 1, any
        // state except 2 and 5 can move to 5.
        return flowParam(ctx, 2, 1) == 0 ? StateMove{{}, {1, 2, 5}, 5}
                                         : StateMove{{}, {2, 5}, 5};
    case 7:
        return StateMove{{5, 6}, {}, 1};
    case 6:
        return StateMove{{7}, {}, 0};
    default:
        return std::nullopt;
    }
}

QString inList(const QSet<int> &states)
{
    // Sorting makes the SQL text the same for equal sets, since QSet order is unspecified; {5,2}
    // gives "2,5".
    QList<int> sorted(states.begin(), states.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int s : sorted)
        parts << QString::number(s);
    return parts.join(QLatin1Char(','));
}

// One static instance is shared by the two refusals for a changed state.
const QString &changedText()
{
    static const QString text = QStringLiteral("医嘱状态已被他人修改，请刷新后再试");
    return text;
}

// Charge lines of a staged batch 0 -> 1. An idtype-1 id names a charge line, or an
// execution sheet whose lines of the batch's order lines (idtype 0) are meant.
ProcResult executeBatch(ProcContext &ctx, qint64 batch, qint64 opterId)
{
    QString err;
    // The query ends in "idtype = ", so appending '1' or '0' yields the two sub-queries for charge
    // ids and order-line ids.
    const QString staged =
        QStringLiteral("select id from T_ihp_temp_listID where optseqid = %1 and idtype = ")
            .arg(batch);
    const auto charges = idColumn(ctx, staged + QLatin1Char('1'), &err);
    if (!charges)
        return ProcResult::Fail(err);
    if (charges->isEmpty())
        return refuseAdvice(QStringLiteral("没有找到要执行的费用明细"));
    // An execution row matches directly by its id, or as a line of a named sheet (advexeid) that
    // belongs to a staged order line. For example, with staged idtype-1 {100} and idtype-0 {20},
    // row 100 matches, and so do rows with advexeid 100 and advicedetailid 20.
    const QString named = QStringLiteral("(id in (%1) or (advexeid in (%1) and advicedetailid in "
                                         "(%2)))")
                              .arg(staged + QLatin1Char('1'), staged + QLatin1Char('0'));
    const SqlOutcome found = ctx.session.run(
        QStringLiteral("select id, advexeid, state from T_Ihp_Advice_Exe where ") + named);
    if (!found.ok)
        return ProcResult::Fail(found.error);
    QSet<qint64> matched;
    int lines = 0;
    if (found.rows)
        for (const auto &row : found.rows->rows) {
            if (row.at(2).toInt() != 0)
                return refuseAdvice(QStringLiteral("费用明细已被执行或删除，请刷新后再试"));
            // Both the row id and its advexeid are collected, so a staged id counts as found
            // whether it names a line or a sheet.
            matched << row.at(0).toLongLong() << row.at(1).toLongLong();
            ++lines;
        }
    for (qint64 id : *charges)
        if (!matched.contains(id))
            return refuseAdvice(QStringLiteral("费用明细已被执行或删除，请刷新后再试"));
    // Adds state = 0 to the same condition, so rowsAffected reaches lines only if no matched row
    // changed after the read.
    const SqlOutcome u = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice_Exe set state = 1, chargetime = getdate(), "
                       "opterid = %1 where state = 0 and ")
            .arg(opterId) +
        named);
    if (!u.ok)
        return ProcResult::Fail(u.error);
    if (u.rowsAffected != lines)
        return refuseAdvice(QStringLiteral("费用明细已被执行或删除，请刷新后再试"));
    return ProcResult::Rows(StatusRow(0, QString()));
}

ProcResult docNurAdvice(ProcContext &ctx, const ProcedureCall &call)
{
    bool opOk = false;
    // Argument 1 is the operation code and argument 2 the operator id; both must be integers.
    const int op = call.args.value(1).toString().trimmed().toInt(&opOk);
    bool opterOk = false;
    const qint64 opterId = call.args.value(2).toString().trimmed().toLongLong(&opterOk);
    if (!opOk || !opterOk)
        return refuseAdvice(QStringLiteral("医嘱操作参数不正确"));

    // A quoted argument names the lines; a bare number is a staged batch.
    const QVariant &first = call.args.value(0);
    const bool isBatch = first.typeId() != QMetaType::QString;
    QList<qint64> lines;
    qint64 batch = 0;
    if (isBatch) {
        bool ok = false;
        batch = first.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return refuseAdvice(QStringLiteral("医嘱操作参数不正确"));
        // Op 2 in batch form goes to executeBatch and does not use moveOf. For a list of ids, op 2
        // is refused.
        if (op == 2)
            return executeBatch(ctx, batch, opterId);
        QString err;
        // For the other operations, the batch's idtype-0 rows are the order lines to move.
        const auto staged = idColumn(
            ctx,
            QStringLiteral("select id from T_ihp_temp_listID where optseqid = %1 and idtype = 0")
                .arg(batch),
            &err);
        if (!staged)
            return ProcResult::Fail(err);
        lines = *staged;
    } else {
        if (op == 2)
            return refuseAdvice(QStringLiteral("医嘱操作参数不正确"));
        const auto parsed = parseAdviceIds(first.toString());
        if (!parsed)
            return refuseAdvice(QStringLiteral("医嘱ID不正确"));
        lines = *parsed;
    }
    // This is reached, for example, by a batch that has no staged order lines.
    if (lines.isEmpty())
        return refuseAdvice(QStringLiteral("没有找到要处理的医嘱"));
    const auto move = moveOf(ctx, op);
    if (!move)
        return refuseAdvice(QStringLiteral("医嘱操作参数不正确"));

    // Duplicates collapse here, so "3,3,4" expects two distinct lines, and found must reach that
    // size.
    const QSet<qint64> wanted(lines.begin(), lines.end());
    const QString ids = joinIds(lines);
    const SqlOutcome states = ctx.session.run(
        QStringLiteral("select id, state from T_Ihp_Advice_Detail where id in (%1)").arg(ids));
    if (!states.ok)
        return ProcResult::Fail(states.error);
    QSet<qint64> found;
    if (states.rows)
        for (const auto &row : states.rows->rows) {
            found.insert(row.at(0).toLongLong());
            const int state = row.at(1).toInt();
            // An empty from set switches to the except rule, as in op 3.
            const bool accepted = move->from.isEmpty() ? !move->except.contains(state)
                                                       : move->from.contains(state);
            if (!accepted)
                return refuseAdvice(changedText());
        }
    if (found.size() != wanted.size())
        return refuseAdvice(QStringLiteral("医嘱已被他人删除，请刷新后再试"));

    // Undoing a check (op 8) is refused while any execution row of these lines is in state 0 or 1.
    if (op == 8) {
        QString err;
        const auto charged = idColumn(
            ctx,
            QStringLiteral("select count(*) from T_Ihp_Advice_Exe where state in (0,1) "
                           "and advicedetailid in (%1)")
                .arg(ids),
            &err);
        if (!charged)
            return ProcResult::Fail(err);
        if (!charged->isEmpty() && charged->front() > 0)
            return refuseAdvice(QStringLiteral("医嘱已经生成费用，无法撤销校对"));
    }

    // The accepted-state test is repeated in SQL, so a row that changed after the read is not
    // updated, and rowsAffected falls short of wanted.
    const QString guard = move->from.isEmpty()
                              ? QStringLiteral("state not in (%1)").arg(inList(move->except))
                              : QStringLiteral("state in (%1)").arg(inList(move->from));
    const SqlOutcome u = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice_Detail set state = %1, opterid = %2, "
                       "optdatetime = getdate() where id in (%3) and %4")
            .arg(move->to)
            .arg(opterId)
            .arg(ids, guard));
    if (!u.ok)
        return ProcResult::Fail(u.error);
    if (u.rowsAffected != wanted.size())
        return refuseAdvice(changedText());
    return ProcResult::Rows(StatusRow(0, QString()));
}

ProcResult deleteDrafts(ProcContext &ctx, const ProcedureCall &call)
{
    // Every distinct id must still be a draft (state 0), or nothing is deleted.
    const auto parsed = parseAdviceIds(call.args.value(0).toString());
    if (!parsed)
        return refuseAdvice(QStringLiteral("医嘱ID不正确"));
    const QString ids = joinIds(*parsed);
    const QSet<qint64> wanted(parsed->begin(), parsed->end());
    QString err;
    const auto drafts = idColumn(
        ctx,
        QStringLiteral("select id from T_Ihp_Advice_Detail where state = 0 and id in (%1)")
            .arg(ids),
        &err);
    if (!drafts)
        return ProcResult::Fail(err);
    if (QSet<qint64>(drafts->begin(), drafts->end()).size() != wanted.size())
        return refuseAdvice(QStringLiteral("只能删除草稿状态的医嘱，请刷新后再试"));
    // The owning sheets are read before the delete, because afterwards the lines are gone and the
    // sheets could no longer be found.
    const auto sheets = idColumn(
        ctx,
        QStringLiteral("select distinct adviceid from T_Ihp_Advice_Detail where id in (%1)")
            .arg(ids),
        &err);
    if (!sheets)
        return ProcResult::Fail(err);
    const SqlOutcome del = ctx.session.run(
        QStringLiteral("delete from T_Ihp_Advice_Detail where state = 0 and id in (%1)").arg(ids));
    if (!del.ok)
        return ProcResult::Fail(del.error);
    if (!sheets->isEmpty()) {
        // Only sheets left without any line are removed; a sheet that still has other lines stays.
        const SqlOutcome empty = ctx.session.run(
            QStringLiteral("delete from T_Ihp_Advice where id in (%1) and not exists (select 1 "
                           "from T_Ihp_Advice_Detail d where d.adviceid = T_Ihp_Advice.id)")
                .arg(joinIds(*sheets)));
        if (!empty.ok)
            return ProcResult::Fail(empty.error);
    }
    return ProcResult::Rows(StatusRow(0, QString()));
}

ProcResult adviceEditGuard(ProcContext &ctx, const ProcedureCall &call)
{
    const QString locked = QStringLiteral("该医嘱单已提交,无法再修改");
    bool ok = false;
    // A non-numeric sheet id is refused with the same "locked" message.
    const qint64 sheet = call.args.value(0).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return refuseAdvice(locked);
    QString err;
    // Any line in a state other than 0 or 4 locks the whole sheet.
    const auto n = idColumn(ctx,
                            QStringLiteral("select count(*) from T_Ihp_Advice_Detail where "
                                           "adviceid = %1 and state not in (0,4)")
                                .arg(sheet),
                            &err);
    if (!n)
        return ProcResult::Fail(err);
    if (!n->isEmpty() && n->front() > 0)
        return refuseAdvice(locked);
    return ProcResult::Rows(StatusRow(0, QString()));
}

} // namespace

void RegisterAdviceProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_Ihp_DocNur_Advice"), docNurAdvice);
    registry.addProcedure(QStringLiteral("P_Ihp_DocNDelete_AdviceCheckDone"), deleteDrafts);
    // Only this procedure is registered with a parameter-name list, {"adviceid"}; the other two
    // pass only the handler.
    registry.addProcedure(QStringLiteral("P_Ihp_AdviceEditGuard"), {QStringLiteral("adviceid")},
                          adviceEditGuard);
}

} // namespace qel::appserver
