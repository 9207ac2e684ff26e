/*
 * Implements the inpatient order procedures: state moves of order lines, execution of a staged
 * charge batch, deletion of draft lines and the edit lock of a sheet. Every read and write goes
 * through the caller's session, so all of them share its transaction. docNurAdvice and
 * executeBatch first check current states, then issue an update guarded by the same states, and
 * compare rowsAffected with the number of distinct ids asked for. A shortfall is refused, so the
 * surrounding transaction rolls back. moveOf maps an op code to its accepted states and target,
 * and reads site flow parameters for two of the ops.
 */
#include "peers/appserver/procedures/advice_procedures.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

#include <QSet>
#include <optional>

namespace qel::appserver
{

namespace
{

using unit::IdList;
using unit::Refuse;

// The first column of every row of a query, as integers.
std::optional<QList<qint64>> idColumn(ProcContext &ctx, const QString &sql, QString *error)
{
    // Returns nullopt on a failed query, with the message in *error; a row with no cells adds 0.
    const auto rows = unit::QueryRows(ctx, sql, error);
    if (!rows)
        return std::nullopt;
    QList<qint64> out;
    for (const auto &row : *rows)
        out << (row.empty() ? 0 : row.at(0).toLongLong());
    return out;
}

// A flow parameter's value; def when the site has none.
int flowParam(ProcContext &ctx, int code, int def)
{
    // Flow parameters are rows of code class 36 in state 0, and the code is matched as quoted
    // text.
    const SqlOutcome r = ctx.session.run(
        QStringLiteral("select value from T_Bas_code_detail where classid = 36 and state = 0 "
                       "and code = '%1'")
            .arg(code));
    // A failed query, no row or a non-integer value all fall back to def, so a site without the
    // parameter behaves as if it held the default.
    if (!r.ok || !r.rows || r.rows->rows.empty() || r.rows->rows.front().empty())
        return def;
    bool ok = false;
    const int v = r.rows->rows.front().at(0).toString().trimmed().toInt(&ok);
    return ok ? v : def;
}

struct StateMove {
    // Example: op 3 with flow parameter 2 not 0 has an empty set here and except {2,5}, so lines
    // in 0, 1, 6 or 7 can be stopped.
    QSet<int> from; // accepted states; empty: any but `except`
    QSet<int> except;
    int to = 0;
};

std::optional<StateMove> moveOf(ProcContext &ctx, int op)
{
    // Op 2 has no entry here because docNurAdvice handles execution before this; any other
    // unlisted op gives nullopt and refuses.
    switch (op) {
    case 5:
        return StateMove{{0}, {}, 7};
    case 0:
        // With parameter 3 at 0 only submitted lines (7) can be checked; otherwise drafts (0) can
        // be checked as well. An unset parameter counts as 1.
        return flowParam(ctx, 3, 1) == 0 ? StateMove{{7}, {}, 1} : StateMove{{0, 7}, {}, 1};
    case 8:
        return StateMove{{1}, {}, 0};
    case 4:
        return StateMove{{1}, {}, 6};
    case 3:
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
    // QSet order is unspecified, so sorting makes the same set always produce the same SQL text.
    QList<int> sorted(states.begin(), states.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int s : sorted)
        parts << QString::number(s);
    return parts.join(QLatin1Char(','));
}

const QString &changedText()
{
    // Built once on first call and shared by every caller.
    static const QString text = QStringLiteral("医嘱状态已被他人修改，请刷新后再试");
    return text;
}

// Charge lines of a staged batch 0 -> 1, all or none. The batch names each charge line
// (idtype 1) and the order line it was copied from (idtype 0); exactly the named charge
// lines are executed. A line no longer pending, an order line stopped (for good, or asked by
// the doctor and awaiting the nurse) or voided since the copy, or a stay no longer in hospital
// refuses the whole batch.
ProcResult executeBatch(ProcContext &ctx, qint64 batch, qint64 opterId)
{
    QString err;
    // The prefix lacks the idtype value: '1' or '0' is appended for the reads, and "1)" closes it
    // as a subquery, so the lookup and update cover exactly the staged charge lines.
    const QString staged =
        QStringLiteral("select id from T_ihp_temp_listID where optseqid = %1 and idtype = ")
            .arg(batch);
    const auto charges = idColumn(ctx, staged + QLatin1Char('1'), &err);
    const auto lines = idColumn(ctx, staged + QLatin1Char('0'), &err);
    // Both reads write to the same err, so either failure ends the call with its message.
    if (!charges || !lines)
        return ProcResult::Fail(err);
    if (charges->isEmpty())
        return Refuse(QStringLiteral("没有找到要执行的费用明细"));
    const QString changed = QStringLiteral("费用明细已被执行或删除，请刷新后再试");
    // Sets drop duplicate staged ids, so a charge staged twice counts once against the rows found.
    const QSet<qint64> wanted(charges->begin(), charges->end());
    const QSet<qint64> ordered(lines->begin(), lines->end());
    const auto found = unit::QueryRows(
        ctx,
        QStringLiteral("select e.id, e.state, e.advicedetailid, e.inid, d.state from "
                       "T_Ihp_Advice_Exe e left join T_Ihp_Advice_Detail d on d.id = "
                       "e.advicedetailid where e.id in (") +
            staged + QStringLiteral("1)"),
        &err);
    if (!found)
        return ProcResult::Fail(err);
    QList<qint64> stays;
    for (const auto &row : *found) {
        // Each charge must still be pending (0) and come from one of the batch's staged order
        // lines; otherwise the batch has changed since staging.
        if (row.at(1).toInt() != 0 || !ordered.contains(row.at(2).toLongLong()))
            return Refuse(changed);
        // A charge whose order line is gone gets -1 from the null join and passes this check.
        const int lineState = row.at(4).isNull() ? -1 : row.at(4).toInt();
        // A stop the doctor asked for (6) holds the line until the nurse answers it.
        if (lineState == 5 || lineState == 6 || lineState == 8)
            return Refuse(QStringLiteral("医嘱已停止或作废，不能执行，请刷新后再试"));
        const qint64 inid = row.at(3).toLongLong();
        if (!stays.contains(inid))
            stays << inid;
    }
    // Fewer rows than distinct staged charge ids means a staged charge line no longer exists.
    if (found->size() != std::size_t(wanted.size()))
        return Refuse(changed);
    // The stay guard of every money write: each stay must still be in hospital.
    for (qint64 inid : stays) {
        // The guard runs once per distinct stay. Its error becomes a refusal row, not a fault, so
        // the caller sees the guard's own text.
        const SqlOutcome g =
            ctx.session.run(QStringLiteral("exec p_Ihp_StayGuard %1, -1").arg(inid));
        if (!g.ok)
            return Refuse(g.error);
    }
    // Repeating state = 0 here means a line executed by another session after the read is not
    // updated, and the rowsAffected check below catches it.
    const SqlOutcome u = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice_Exe set state = 1, chargetime = getdate(), "
                       "opterid = %1 where state = 0 and id in (")
            .arg(opterId) +
        staged + QStringLiteral("1)"));
    if (!u.ok)
        return ProcResult::Fail(u.error);
    if (u.rowsAffected != wanted.size())
        return Refuse(changed);
    return unit::Done();
}

ProcResult docNurAdvice(ProcContext &ctx, const ProcedureCall &call)
{
    bool opOk = false;
    // Positions: 0 lines or batch, 1 op, 2 opter id. A blank or non-integer op or opter id
    // refuses.
    const int op = call.args.value(1).toString().trimmed().toInt(&opOk);
    bool opterOk = false;
    const qint64 opterId = call.args.value(2).toString().trimmed().toLongLong(&opterOk);
    if (!opOk || !opterOk)
        return Refuse(QStringLiteral("医嘱操作参数不正确"));

    // A quoted argument names the lines; a bare number is a staged batch.
    const QVariant &first = call.args.value(0);
    // The value's type decides the form: a quoted literal arrives as a QString, and any other type
    // is read as a batch id.
    const bool isBatch = first.typeId() != QMetaType::QString;
    QList<qint64> lines;
    qint64 batch = 0;
    if (isBatch) {
        bool ok = false;
        batch = first.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return Refuse(QStringLiteral("医嘱操作参数不正确"));
        // Execution works on charge lines, so it skips the order-line state checks below.
        if (op == 2)
            return executeBatch(ctx, batch, opterId);
        QString err;
        const auto staged = idColumn(
            ctx,
            QStringLiteral("select id from T_ihp_temp_listID where optseqid = %1 and idtype = 0")
                .arg(batch),
            &err);
        if (!staged)
            return ProcResult::Fail(err);
        lines = *staged;
    } else {
        // Execution needs a staged batch, so a quoted list refuses.
        if (op == 2)
            return Refuse(QStringLiteral("医嘱操作参数不正确"));
        const auto parsed = unit::ParseIdList(first.toString());
        if (!parsed)
            return Refuse(QStringLiteral("医嘱ID不正确"));
        lines = *parsed;
    }
    if (lines.isEmpty())
        return Refuse(QStringLiteral("没有找到要处理的医嘱"));
    // The flow parameters are read here, inside the caller's transaction.
    const auto move = moveOf(ctx, op);
    if (!move)
        return Refuse(QStringLiteral("医嘱操作参数不正确"));

    const QSet<qint64> wanted(lines.begin(), lines.end());
    const QString ids = IdList(lines);
    const SqlOutcome states = ctx.session.run(
        QStringLiteral("select id, state from T_Ihp_Advice_Detail where id in (%1)").arg(ids));
    if (!states.ok)
        return ProcResult::Fail(states.error);
    // Collects the ids that exist. The first line whose state the move does not accept refuses at
    // once.
    QSet<qint64> found;
    if (states.rows)
        for (const auto &row : states.rows->rows) {
            found.insert(row.at(0).toLongLong());
            const int state = row.at(1).toInt();
            const bool accepted = move->from.isEmpty() ? !move->except.contains(state)
                                                       : move->from.contains(state);
            if (!accepted)
                return Refuse(changedText());
        }
    // Unknown ids are missing from the answer; duplicates in the request collapse in both sets.
    if (found.size() != wanted.size())
        return Refuse(QStringLiteral("医嘱已被他人删除，请刷新后再试"));

    if (op == 8) {
        QString err;
        // Reads the single count cell; an empty answer is taken as no charges.
        const auto charged = idColumn(
            ctx,
            QStringLiteral("select count(*) from T_Ihp_Advice_Exe where state in (0,1) "
                           "and advicedetailid in (%1)")
                .arg(ids),
            &err);
        if (!charged)
            return ProcResult::Fail(err);
        if (!charged->isEmpty() && charged->front() > 0)
            return Refuse(QStringLiteral("医嘱已经生成费用，无法撤销校对"));
    }

    // Example: op 4 gives "state in (1)", and op 3 with parameter 2 at 0 gives "state not in
    // (1,2,5)". A line moved by another session after the read is then not changed.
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
    // A shortfall means some line changed between the read and the update. The refusal rolls back
    // the lines already updated along with the rest of the transaction.
    if (u.rowsAffected != wanted.size())
        return Refuse(changedText());
    return unit::Done();
}

ProcResult deleteDrafts(ProcContext &ctx, const ProcedureCall &call)
{
    const auto parsed = unit::ParseIdList(call.args.value(0).toString());
    if (!parsed)
        return Refuse(QStringLiteral("医嘱ID不正确"));
    const QString ids = IdList(*parsed);
    const QSet<qint64> wanted(parsed->begin(), parsed->end());
    QString err;
    const auto drafts = idColumn(
        ctx,
        QStringLiteral("select id from T_Ihp_Advice_Detail where state = 0 and id in (%1)")
            .arg(ids),
        &err);
    if (!drafts)
        return ProcResult::Fail(err);
    // Distinct drafts are compared with distinct requested ids, so any non-draft or unknown id
    // refuses before anything is deleted.
    if (QSet<qint64>(drafts->begin(), drafts->end()).size() != wanted.size())
        return Refuse(QStringLiteral("只能删除草稿状态的医嘱，请刷新后再试"));
    // The sheets are read before the delete, because afterwards their lines are gone.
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
        // Deletes only sheets left with no lines at all; sheets still holding other lines stay.
        const SqlOutcome empty = ctx.session.run(
            QStringLiteral("delete from T_Ihp_Advice where id in (%1) and not exists (select 1 "
                           "from T_Ihp_Advice_Detail d where d.adviceid = T_Ihp_Advice.id)")
                .arg(IdList(*sheets)));
        if (!empty.ok)
            return ProcResult::Fail(empty.error);
    }
    return unit::Done();
}

ProcResult adviceEditGuard(ProcContext &ctx, const ProcedureCall &call)
{
    const QString locked = QStringLiteral("该医嘱单已提交,无法再修改");
    bool ok = false;
    // A non-integer sheet id refuses with the same locked text.
    const qint64 sheet = call.args.value(0).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return Refuse(locked);
    QString err;
    // Lines in state 0 or 4 leave the sheet editable; a line in any other state locks it.
    const auto n = idColumn(ctx,
                            QStringLiteral("select count(*) from T_Ihp_Advice_Detail where "
                                           "adviceid = %1 and state not in (0,4)")
                                .arg(sheet),
                            &err);
    if (!n)
        return ProcResult::Fail(err);
    if (!n->isEmpty() && n->front() > 0)
        return Refuse(locked);
    return unit::Done();
}

} // namespace

void RegisterAdviceProcedures(ProcedureRegistry &registry)
{
    // Registered without parameter names, so its arguments reach it only by position.
    registry.addProcedure(QStringLiteral("P_Ihp_DocNur_Advice"), docNurAdvice);
    registry.addProcedure(QStringLiteral("P_Ihp_DocNDelete_AdviceCheckDone"), deleteDrafts);
    registry.addProcedure(QStringLiteral("P_Ihp_AdviceEditGuard"), {QStringLiteral("adviceid")},
                          adviceEditGuard);
}

} // namespace qel::appserver
