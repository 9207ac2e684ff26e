/*
 * Implements the inpatient prescription, refund and dispensing procedures over T_Ihp_Advice
 * (heads), T_Ihp_Advice_Detail (lines), T_Ihp_Advice_Exe (charged lines and, with sflag 4, return
 * lines) and T_Stk_Stock. Each operation checks its preconditions by query, then moves rows with
 * updates guarded by state, and uses the affected-row counts to catch a repeated or concurrent
 * action, refusing when a count is off. The two audit procedures dispatch on an operation number
 * in argument 1: to charge, delete, void or release a prescription, or to submit, refund, delete
 * or reverse a return document. Charging, voiding and refunding end by running p_Ihp_setAccount
 * for the stay; dispensing books stock out batch by batch under one dispensing key.
 */
#include "peers/appserver/procedures/charge_procedures.h"

#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

#include <optional>

namespace qel::appserver
{

namespace
{

using unit::Money;
using unit::QueryRows;
using unit::Refuse;

// Money as SQL text.
QString sqlMoney(Currency c)
{
    // Currency's own text form is used directly as a SQL numeric literal.
    return c.toString();
}

// Returns false only when the query fails, with error set; otherwise it sets inBed, which is true
// only when the stay exists and its state is exactly 1.
bool stayInBed(ProcContext &ctx, qint64 inid, QString *error, bool *inBed)
{
    const auto rows = QueryRows(ctx,
                                QStringLiteral("select state from T_Ihp_Inhospital where id = ") +
                                    QString::number(inid),
                                error);
    if (!rows)
        return false;
    *inBed = !rows->empty() && !rows->front().empty() &&
             rows->front().at(0).toString().trimmed() == QLatin1String("1");
    return true;
}

ProcResult setAccount(ProcContext &ctx, qint64 inid)
{
    // Recomputes the stay's account; a failure here fails the whole procedure.
    const SqlOutcome r =
        ctx.session.run(QStringLiteral("exec p_Ihp_setAccount ") + QString::number(inid));
    if (!r.ok)
        return ProcResult::Fail(r.error);
    return unit::Done();
}

// ---- prescriptions ----

struct RecipeHead {
    // The stay the prescription belongs to, used for the in-bed check and for the account refresh.
    qint64 inid = 0;
    qint64 patientid = 0;
    // 0 while the prescription is open; charging moves it to 1 and voiding moves it to 2.
    int state = 0;
    QString code;
    QString type;
};

// Reads one prescription head, with sflag 2 only. Returns nullopt when the query fails; otherwise
// returns a head, left at its defaults when found is false, so callers must check found before
// using it.
std::optional<RecipeHead> readHead(ProcContext &ctx, qint64 id, QString *error, bool *found)
{
    const auto rows = QueryRows(
        ctx,
        QStringLiteral("select inid, patientid, state, code, type from T_Ihp_Advice where id = ") +
            QString::number(id) + QStringLiteral(" and sflag = 2"),
        error);
    if (!rows)
        return std::nullopt;
    *found = !rows->empty();
    RecipeHead h;
    if (*found) {
        const auto &r = rows->front();
        h.inid = r.at(0).toLongLong();
        h.patientid = r.at(1).toLongLong();
        h.state = r.at(2).toString().trimmed().toInt();
        h.code = r.at(3).toString();
        h.type = r.at(4).toString();
    }
    return h;
}

// A check to run before charging that writes nothing: the head must be open, the patient must be
// in bed, and the head must have at least one detail line.
ProcResult checkRecipe(ProcContext &ctx, const ProcedureCall &call)
{
    const auto id = unit::ArgId(call, 0);
    if (!id)
        return Refuse(QStringLiteral("处方单号不正确"));
    QString error;
    bool found = false;
    const auto head = readHead(ctx, *id, &error, &found);
    if (!head)
        return ProcResult::Fail(error);
    // A missing head and a head that has already moved on share one refusal.
    if (!found || head->state != 0)
        return Refuse(QStringLiteral("该处方已扣费或已被删除"));
    bool inBed = false;
    if (!stayInBed(ctx, head->inid, &error, &inBed))
        return ProcResult::Fail(error);
    if (!inBed)
        return Refuse(QStringLiteral("非在院病人无法扣费"));
    const auto lines =
        QueryRows(ctx,
                  QStringLiteral("select count(1) from T_Ihp_Advice_Detail where adviceid = ") +
                      QString::number(*id),
                  &error);
    if (!lines)
        return ProcResult::Fail(error);
    // Counts all detail lines of the head whatever their state, whereas chargeRecipe reads only
    // lines in state 0.
    if (lines->empty() || lines->front().at(0).toLongLong() == 0)
        return Refuse(QStringLiteral("该处方没有明细"));
    return unit::Done();
}

ProcResult chargeRecipe(ProcContext &ctx, qint64 id, const ProcedureCall &call)
{
    // Argument 3 is the operator and argument 4 the charge document number; the document number
    // must be above 0, while the operator only has to be an integer.
    const auto opter = unit::ArgId(call, 3);
    const auto doc = unit::ArgId(call, 4);
    if (!opter || !doc || *doc <= 0)
        return Refuse(QStringLiteral("扣费参数不完整"));
    QString error;
    bool found = false;
    const auto head = readHead(ctx, id, &error, &found);
    if (!head)
        return ProcResult::Fail(error);
    const QString taken = QStringLiteral("该处方已扣费或已被删除，无法扣费");
    if (!found || head->state != 0)
        return Refuse(taken);
    bool inBed = false;
    if (!stayInBed(ctx, head->inid, &error, &inBed))
        return ProcResult::Fail(error);
    if (!inBed)
        return Refuse(QStringLiteral("非在院病人无法扣费"));
    // The state-checked move: a second charge of the same head touches nothing.
    const SqlOutcome moved = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice set state = 1 where id = ") + QString::number(id) +
        QStringLiteral(" and state = 0"));
    if (!moved.ok)
        return ProcResult::Fail(moved.error);
    // A count other than 1 means another call moved the head between the read above and this
    // update.
    if (moved.rowsAffected != 1)
        return Refuse(taken);
    // The document number must not appear yet on any row of T_Ihp_Advice_Exe; this check runs
    // after the head has already been set to state 1.
    const auto used =
        QueryRows(ctx,
                  QStringLiteral("select count(1) from T_Ihp_Advice_Exe where advexeid = ") +
                      QString::number(*doc),
                  &error);
    if (!used)
        return ProcResult::Fail(error);
    if (!used->empty() && used->front().at(0).toLongLong() > 0)
        return Refuse(QStringLiteral("扣费单号重复"));
    // Numbers are cast to varchar so that Money reads them as decimal text; ordering by seqno, id
    // makes the inserted rows follow the prescription's order.
    const auto lines = QueryRows(
        ctx,
        QStringLiteral("select id, seqno, AdviceType, type, itemid, feeclassid, "
                       "cast(qt as varchar(40)), unit, cast(packingRatio as varchar(40)), "
                       "cast(uprice as varchar(40)), dwhid, deptid from T_Ihp_Advice_Detail "
                       "where adviceid = ") +
            QString::number(id) + QStringLiteral(" and state = 0 order by seqno, id"),
        &error);
    if (!lines)
        return ProcResult::Fail(error);
    if (lines->empty())
        return Refuse(QStringLiteral("该处方没有明细"));
    Currency total;
    for (const auto &l : *lines) {
        const Currency qt = Money(l.at(6));
        // Each line's amount is qt times uprice rounded to two places on its own, for example qt 3
        // at 1.25 gives 3.75.
        const Currency amt = (qt * Money(l.at(9))).rounded(2);
        total += amt;
        // Null ids are written as the SQL word null, the others as integers.
        auto num = [](const QVariant &v) {
            return v.isNull() ? QStringLiteral("null") : QString::number(v.toLongLong());
        };
        // Each line becomes a charged row (state 1, sflag 1) with a fresh key and the document
        // number. It carries the line amount as both rtamt and realamt, discount 1, disamt 0,
        // owner 0 and dispenseid 0, so outStockDocument can hand it out later.
        const QString sql =
            QStringLiteral(
                "insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid, "
                "advicedetailid, seqno, AdviceType, type, itemid, feeclassid, qt, unit, "
                "packingratio, uprice, rtamt, realamt, discount, disamt, dwhid, deptid, state, "
                "sflag, ownerid, executeflag, dispenseid, chargetime, opttime, opterid) values (") +
            QString::number(unit::NewKey()) + QLatin1Char(',') + QString::number(*doc) +
            QLatin1Char(',') + unit::Quoted(head->code) + QLatin1Char(',') +
            QString::number(head->inid) + QLatin1Char(',') + QString::number(head->patientid) +
            QLatin1Char(',') + QString::number(id) + QLatin1Char(',') + num(l.at(0)) +
            QLatin1Char(',') + num(l.at(1)) + QLatin1Char(',') + num(l.at(2)) + QLatin1Char(',') +
            num(l.at(3)) + QLatin1Char(',') + num(l.at(4)) + QLatin1Char(',') + num(l.at(5)) +
            QLatin1Char(',') + sqlMoney(qt) + QLatin1Char(',') + unit::Quoted(l.at(7).toString()) +
            QLatin1Char(',') + sqlMoney(Money(l.at(8))) + QLatin1Char(',') +
            sqlMoney(Money(l.at(9))) + QLatin1Char(',') + sqlMoney(amt) + QLatin1Char(',') +
            sqlMoney(amt) + QStringLiteral(",1,0,") + num(l.at(10)) + QLatin1Char(',') +
            num(l.at(11)) + QStringLiteral(",1,1,0,0,0,getdate(),getdate(),") +
            QString::number(*opter) + QLatin1Char(')');
        const SqlOutcome ins = ctx.session.run(sql);
        if (!ins.ok)
            return ProcResult::Fail(ins.error);
    }
    // The open lines are marked charged only after every insert has succeeded.
    const SqlOutcome mark = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice_Detail set state = 1 where adviceid = ") +
        QString::number(id) + QStringLiteral(" and state = 0"));
    if (!mark.ok)
        return ProcResult::Fail(mark.error);
    // The procedure's result is the result of the account refresh.
    return setAccount(ctx, head->inid);
}

// Deletes an open head and then its lines; because the delete is guarded by sflag and state, a
// charged or already deleted head refuses before any line is touched.
ProcResult deleteRecipe(ProcContext &ctx, qint64 id)
{
    const QString sid = QString::number(id);
    const SqlOutcome head = ctx.session.run(
        QStringLiteral("delete from T_Ihp_Advice where id = ") + sid +
        QStringLiteral(" and sflag = 2 and state = 0"));
    if (!head.ok)
        return ProcResult::Fail(head.error);
    if (head.rowsAffected != 1)
        return Refuse(QStringLiteral("该处方已扣费或已被删除，无法删除"));
    // Every line of the head is deleted, whatever its state.
    const SqlOutcome lines =
        ctx.session.run(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid = ") + sid);
    if (!lines.ok)
        return ProcResult::Fail(lines.error);
    return unit::Done();
}

// Writes nothing; it only confirms that the head still exists and is open, so that it may be
// edited.
ProcResult releaseRecipe(ProcContext &ctx, qint64 id)
{
    QString error;
    bool found = false;
    const auto head = readHead(ctx, id, &error, &found);
    if (!head)
        return ProcResult::Fail(error);
    if (!found)
        return Refuse(QStringLiteral("该处方已被删除"));
    if (head->state != 0)
        return Refuse(QStringLiteral("该处方已扣费，无法修改"));
    return unit::Done();
}

// The stay of a document's own lines (not its return lines); 0 when it has none.
std::optional<qint64> documentStay(ProcContext &ctx, qint64 doc, QString *error)
{
    // Rows with sflag 4 are return lines and are left out; when several rows match, the first
    // one's inid is used.
    const auto rows = QueryRows(
        ctx,
        QStringLiteral("select inid from T_Ihp_Advice_Exe where sflag <> 4 and advexeid = ") +
            QString::number(doc),
        error);
    if (!rows)
        return std::nullopt;
    return rows->empty() ? 0 : rows->front().at(0).toLongLong();
}

// Voids a whole charge document. It refuses when the stay is no longer in bed, when any drug line
// has been dispensed, or when a return against its lines is pending or charged.
ProcResult voidDocument(ProcContext &ctx, qint64 doc)
{
    const QString sdoc = QString::number(doc);
    QString error;
    const auto inid = documentStay(ctx, doc, &error);
    if (!inid)
        return ProcResult::Fail(error);
    if (*inid == 0)
        return Refuse(QStringLiteral("获取处方信息出错"));
    bool inBed = false;
    if (!stayInBed(ctx, *inid, &error, &inBed))
        return ProcResult::Fail(error);
    if (!inBed)
        return Refuse(QStringLiteral("非在院病人的处方无法作废"));
    const auto dispensed = QueryRows(
        ctx,
        QStringLiteral("select count(1) from T_Ihp_Advice_Exe where state = 1 and dispenseid > 0 "
                       "and type = 0 and advexeid = ") +
            sdoc,
        &error);
    if (!dispensed)
        return ProcResult::Fail(error);
    // count(1) always yields exactly one row, so front() exists whenever the query succeeds.
    if (dispensed->front().at(0).toLongLong() > 0)
        return Refuse(QStringLiteral("该处方药品已发药不能作废!请选择退费流程!"));
    const auto returns = QueryRows(
        ctx,
        QStringLiteral("select count(1) from T_Ihp_Advice_Exe where state in (0, 1) and sflag = 4 "
                       "and ownerid in (select id from T_Ihp_Advice_Exe where sflag <> 4 and "
                       "advexeid = ") +
            sdoc + QLatin1Char(')'),
        &error);
    if (!returns)
        return ProcResult::Fail(error);
    if (returns->front().at(0).toLongLong() > 0)
        return Refuse(QStringLiteral("该处方已经申请过退费，无法撤消!若要继续,请删除退费申请单，"
                                     "或者撤消已扣费退费单"));
    // Only charged lines (state 1) move to void (state 2); zero rows means the document was
    // already voided.
    const SqlOutcome lines = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice_Exe set state = 2 where state = 1 and sflag <> 4 and "
                       "advexeid = ") + sdoc);
    if (!lines.ok)
        return ProcResult::Fail(lines.error);
    if (lines.rowsAffected == 0)
        return Refuse(QStringLiteral("该处方已作废"));
    // The heads reached through the document's lines follow to state 2, but only those still
    // charged.
    const SqlOutcome heads = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice set state = 2 where state = 1 and sflag = 2 and id in "
                       "(select adviceid from T_Ihp_Advice_Exe where advexeid = ") + sdoc +
        QLatin1Char(')'));
    if (!heads.ok)
        return ProcResult::Fail(heads.error);
    return setAccount(ctx, *inid);
}

// Argument 0 is the head id for operations 0, 1 and 3, but the charge document number for
// operation 2; any operation number outside 0 to 3 refuses.
ProcResult auditRecipe(ProcContext &ctx, const ProcedureCall &call)
{
    const auto id = unit::ArgId(call, 0);
    if (!id || *id <= 0)
        return Refuse(QStringLiteral("处方单号不正确"));
    switch (unit::ArgInt(call, 1, -1)) {
    case 0:
        return chargeRecipe(ctx, *id, call);
    case 1:
        return deleteRecipe(ctx, *id);
    case 2:
        return voidDocument(ctx, *id);
    case 3:
        return releaseRecipe(ctx, *id);
    default:
        return Refuse(QStringLiteral("操作类型不正确"));
    }
}

// ---- return applications ----

ProcResult submitReturn(ProcContext &ctx, qint64 doc)
{
    QString error;
    // Joins each open return line (sflag 4, state 0) to its owner, the charged line it returns
    // from.
    const auto lines = QueryRows(
        ctx,
        QStringLiteral("select r.id, cast(r.qt as varchar(40)), o.id, cast(o.qt as varchar(40)), "
                       "cast(o.returnqt as varchar(40)), o.state from T_Ihp_Advice_Exe r left join "
                       "T_Ihp_Advice_Exe o on o.id = r.ownerid where r.sflag = 4 and r.state = 0 "
                       "and r.advexeid = ") +
            QString::number(doc),
        &error);
    if (!lines)
        return ProcResult::Fail(error);
    if (lines->empty())
        return Refuse(QStringLiteral("没有可提交的退费明细"));
    for (const auto &l : *lines) {
        const Currency qt = Money(l.at(1));
        // The owner must exist and be charged (state 1), and the return quantity must be negative.
        if (l.at(2).isNull() || l.at(5).toString().trimmed() != QLatin1String("1") ||
            qt >= Currency())
            return Refuse(QStringLiteral("退费明细不正确"));
        // returnqt is a negative sum: what is left is qt + returnqt.
        if (Money(l.at(3)) + Money(l.at(4)) + qt < Currency())
            return Refuse(QStringLiteral("退费数量超过可退数量"));
        // Adds the negative quantity to the owner's returnqt: with owner qt 5 and returnqt -2, a
        // line of -3 leaves 0 and passes, while a line of -4 would leave -1 and refuse. A refusal
        // here can come after earlier lines of the document were already updated.
        const SqlOutcome u = ctx.session.run(
            QStringLiteral("update T_Ihp_Advice_Exe set returnqt = returnqt + (") + sqlMoney(qt) +
            QStringLiteral(") where id = ") + QString::number(l.at(2).toLongLong()));
        if (!u.ok)
            return ProcResult::Fail(u.error);
    }
    return unit::Done();
}

ProcResult refundReturn(ProcContext &ctx, qint64 doc)
{
    QString error;
    // The stay is read before the update; when the document has no lines, the refusal comes after
    // the update has matched nothing.
    const auto inid = QueryRows(
        ctx,
        QStringLiteral("select inid from T_Ihp_Advice_Exe where sflag = 4 and advexeid = ") +
            QString::number(doc),
        &error);
    if (!inid)
        return ProcResult::Fail(error);
    // Charges all open return lines of the document in one update; zero rows means the document
    // was already refunded or deleted.
    const SqlOutcome u = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice_Exe set state = 1, chargetime = getdate() where "
                       "sflag = 4 and state = 0 and advexeid = ") + QString::number(doc));
    if (!u.ok)
        return ProcResult::Fail(u.error);
    if (u.rowsAffected == 0 || inid->empty())
        return Refuse(QStringLiteral("该退费单已退费或已被删除"));
    return setAccount(ctx, inid->front().at(0).toLongLong());
}

ProcResult deleteReturn(ProcContext &ctx, qint64 doc)
{
    QString error;
    // Only open return lines can be deleted; their ownerid and negative qt drive the release
    // below.
    const auto lines = QueryRows(
        ctx,
        QStringLiteral("select ownerid, cast(qt as varchar(40)) from T_Ihp_Advice_Exe where "
                       "sflag = 4 and state = 0 and advexeid = ") +
            QString::number(doc),
        &error);
    if (!lines)
        return ProcResult::Fail(error);
    if (lines->empty())
        return Refuse(QStringLiteral("该退费单已退费或已被删除"));
    for (const auto &l : *lines) {
        // The release gives back no more than the line holds reserved, and the pharmacy may
        // have taken the drug back against this application already: what stays applied for
        // must cover what went back to the shelf, or the patient would pay for stock the
        // pharmacy holds again.
        const QString after =
            QStringLiteral("returnqt - (") + sqlMoney(Money(l.at(1))) + QLatin1Char(')');
        // returnqt - (qt) with a negative qt raises returnqt toward 0, and the case clamps it at
        // 0: from returnqt -3, a line of -2 gives -1 and a line of -5 gives 0.
        const QString released = QStringLiteral("(case when ") + after +
                                 QStringLiteral(" > 0 then 0 else ") + after +
                                 QStringLiteral(" end)");
        // The guard lets drugreturnqt be at most minus the new returnqt, plus 0.0001: if returnqt
        // becomes -1, a drugreturnqt of 1 passes and 2 refuses.
        const SqlOutcome u = ctx.session.run(
            QStringLiteral("update T_Ihp_Advice_Exe set returnqt = ") + released +
            QStringLiteral(" where id = ") + QString::number(l.at(0).toLongLong()) +
            QStringLiteral(" and drugreturnqt <= -(") + released + QStringLiteral(") + 0.0001"));
        if (!u.ok)
            return ProcResult::Fail(u.error);
        if (u.rowsAffected != 1)
            return Refuse(QStringLiteral("该退费单的药品已退回药房，不能删除，请退费"));
    }
    // The lines are deleted only after every owner has been released.
    const SqlOutcome d = ctx.session.run(
        QStringLiteral("delete from T_Ihp_Advice_Exe where sflag = 4 and state = 0 and advexeid = ") +
        QString::number(doc));
    if (!d.ok)
        return ProcResult::Fail(d.error);
    return unit::Done();
}

// Flags the document's voided charge lines (state 2) as reversed, once only: lines already flagged
// are not matched again, and zero rows refuses.
ProcResult reverseVoided(ProcContext &ctx, qint64 doc)
{
    const SqlOutcome u = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice_Exe set returnflag = 1 where state = 2 and "
                       "sflag <> 4 and returnflag = 0 and advexeid = ") + QString::number(doc));
    if (!u.ok)
        return ProcResult::Fail(u.error);
    if (u.rowsAffected == 0)
        return Refuse(QStringLiteral("该处方未作废，无法冲销"));
    return unit::Done();
}

// Argument 0 is the return document number; argument 1 chooses submit, refund, delete or reverse.
ProcResult auditReturn(ProcContext &ctx, const ProcedureCall &call)
{
    const auto doc = unit::ArgId(call, 0);
    if (!doc || *doc <= 0)
        return Refuse(QStringLiteral("退费单号不正确"));
    switch (unit::ArgInt(call, 1, -1)) {
    case 0:
        return submitReturn(ctx, *doc);
    case 1:
        return refundReturn(ctx, *doc);
    case 2:
        return deleteReturn(ctx, *doc);
    case 3:
        return reverseVoided(ctx, *doc);
    default:
        return Refuse(QStringLiteral("操作类型不正确"));
    }
}

// ---- stock ----

// Books one charge document's undispensed drug lines out of the warehouse under the
// dispensing key, oldest stock number first, and records each batch taken. A line hands
// out what is still charged: its quantity less what was refunded already (charged return
// lines); the refunded part never leaves the shelf and counts as back there. A document
// refunded whole hands out nothing and is refused.
ProcResult outStockDocument(ProcContext &ctx, qint64 doc, qint64 dwh, qint64 dispense)
{
    QString error;
    // Reads each charged drug line (type 0, state 1) of the document with its commodity's base
    // unit, plus the quantity already refunded, which is summed from charged return lines and
    // negated into a positive number.
    const auto lines = QueryRows(
        ctx,
        QStringLiteral("select e.id, e.itemid, cast(e.qt as varchar(40)), cast(e.packingratio "
                       "as varchar(40)), e.dispenseid, cast(e.uprice as varchar(40)), "
                       "cast(e.discount as varchar(40)), e.unit, c.baseunitcode, "
                       "cast(isnull((select -sum(r.qt) from T_Ihp_Advice_Exe r where r.sflag = 4 "
                       "and r.state = 1 and r.ownerid = e.id), 0) as varchar(40)) from "
                       "T_Ihp_Advice_Exe e left join T_Bas_Commodities_Dict c on c.id = "
                       "e.itemid where e.type = 0 and e.state = 1 and e.sflag <> 4 and "
                       "e.advexeid = ") +
            QString::number(doc),
        &error);
    if (!lines)
        return ProcResult::Fail(error);
    if (lines->empty())
        return Refuse(QStringLiteral("该处方没有可发的药品"));
    bool handsOut = false;
    for (const auto &l : *lines) {
        // A single line that already carries a dispense key refuses the whole document.
        if (l.at(4).toLongLong() > 0)
            return Refuse(QStringLiteral("该处方药品已发药"));
        // A missing or non-positive packing ratio counts as 1.
        Currency ratio = Money(l.at(3));
        if (ratio <= Currency())
            ratio = Currency::fromInt(1);
        // The refunded quantity is clamped to the range 0 to qt: qt 4 with 6 refunded gives 4, and
        // nothing refunded gives 0.
        const Currency refunded = std::min(std::max(Money(l.at(9)), Currency()), Money(l.at(2)));
        // The need is counted in base units: qt 4 with 1 refunded and ratio 10 gives 30.
        Currency need = (Money(l.at(2)) - refunded) * ratio;
        handsOut = handsOut || need > Currency();
        // The batches of the line's drug in this warehouse, oldest stock number first, with id
        // breaking ties.
        const auto stock = QueryRows(
            ctx,
            QStringLiteral("select id, cast(stocknum as varchar(40)), stockno, lotno, "
                           "cast(realcPrice as varchar(40)) from T_Stk_Stock where dwhId = ") +
                QString::number(dwh) + QStringLiteral(" and goodsid = ") +
                QString::number(l.at(1).toLongLong()) +
                QStringLiteral(" and stocknum > 0 order by stockno, id"),
            &error);
        if (!stock)
            return ProcResult::Fail(error);
        for (const auto &s : *stock) {
            if (need <= Currency())
                break;
            // Takes from each batch until the need is met: a need of 30 against batches of 20 and
            // 15 takes 20 and then 10.
            const Currency take = std::min(need, Money(s.at(1)));
            // The stock row must still hold what is taken: never below zero.
            const SqlOutcome u = ctx.session.run(
                QStringLiteral("update T_Stk_Stock set stocknum = stocknum - ") + sqlMoney(take) +
                QStringLiteral(" where id = ") + QString::number(s.at(0).toLongLong()) +
                QStringLiteral(" and stocknum >= ") + sqlMoney(take));
            if (!u.ok)
                return ProcResult::Fail(u.error);
            // The guarded update refuses when another dispense has drawn the batch down since it
            // was read.
            if (u.rowsAffected != 1)
                return Refuse(QStringLiteral("库存不足，无法配药"));
            // The price per base unit: a pack price of 12 with ratio 10 gives 1.2.
            const Currency uprice = Money(l.at(5)) / ratio;
            // One outstock record per batch taken, linking the charge line (raId and rdid), the
            // dispense key, the batch and lot numbers and the batch's cost price.
            const SqlOutcome r = ctx.session.run(
                QStringLiteral("insert into t_cli_clin_outstock_record(id, type, raId, rdid, "
                               "dispenseId, dwhId, drugid, qt, uprice, cprice, discount, "
                               "realamt, lotno, stockno, baseunitcode, packingunit, "
                               "packingratio) values (") +
                QString::number(unit::NewKey()) + QStringLiteral(", 0, ") +
                QString::number(l.at(0).toLongLong()) + QLatin1Char(',') +
                QString::number(l.at(0).toLongLong()) + QLatin1Char(',') +
                QString::number(dispense) + QLatin1Char(',') + QString::number(dwh) +
                QLatin1Char(',') + QString::number(l.at(1).toLongLong()) + QLatin1Char(',') +
                sqlMoney(take) + QLatin1Char(',') + sqlMoney(uprice) + QLatin1Char(',') +
                sqlMoney(Money(s.at(4))) + QLatin1Char(',') + sqlMoney(Money(l.at(6))) +
                QLatin1Char(',') + sqlMoney((uprice * take).rounded(2)) + QLatin1Char(',') +
                unit::Quoted(s.at(3).toString()) + QLatin1Char(',') +
                unit::Quoted(s.at(2).toString()) + QLatin1Char(',') +
                unit::Quoted(l.at(8).toString()) + QLatin1Char(',') +
                unit::Quoted(l.at(7).toString()) + QLatin1Char(',') + sqlMoney(ratio) +
                QLatin1Char(')'));
            if (!r.ok)
                return ProcResult::Fail(r.error);
            need -= take;
        }
        // The batches ran out before the need was met.
        if (need > Currency())
            return Refuse(QStringLiteral("库存不足，无法配药"));
        // Marks the line dispensed and records the refunded part in drugreturnqt; the dispenseid =
        // 0 guard stops a second dispense of the same line.
        const SqlOutcome d = ctx.session.run(
            QStringLiteral("update T_Ihp_Advice_Exe set dispenseid = ") +
            QString::number(dispense) + QStringLiteral(", drugreturnqt = ") + sqlMoney(refunded) +
            QStringLiteral(" where id = ") + QString::number(l.at(0).toLongLong()) +
            QStringLiteral(" and dispenseid = 0"));
        if (!d.ok)
            return ProcResult::Fail(d.error);
        if (d.rowsAffected != 1)
            return Refuse(QStringLiteral("该处方药品已发药"));
    }
    // Refunded whole: nothing leaves the shelf, and the refusal undoes the marks above.
    if (!handsOut)
        return Refuse(QStringLiteral("该处方药品已全部退费，没有可发的药品"));
    return unit::Done();
}

} // namespace

// The documents of a quoted comma list, each an integer; nothing when one is not.
std::optional<QList<qint64>> DispenseDocuments(const QString &list)
{
    // Each part is trimmed and empty parts are skipped, but one non-integer or non-positive id
    // rejects the whole list: "12, 15" gives two documents, "12,x" gives none.
    QList<qint64> docs;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            return std::nullopt;
        docs.append(id);
    }
    // A list with no documents at all, such as an empty string, is rejected as well.
    if (docs.isEmpty())
        return std::nullopt;
    return docs;
}

// Creates the outstock head under the dispensing key only when none exists yet, so several calls
// can share one key. It then dispenses each document in order and stops at the first result that
// is not ok.
ProcResult DispenseDocumentsOut(ProcContext &ctx, const QList<qint64> &docs, qint64 dwh,
                                qint64 dispense, qint64 opter)
{
    const QString key = QString::number(dispense);
    // The key is also used as the head's code.
    const SqlOutcome h = ctx.session.run(
        QStringLiteral("insert into t_cli_clin_outstock(id, type, code, dwhId, opter) select ") +
        key + QStringLiteral(", 0, '") + key + QStringLiteral("', ") + QString::number(dwh) +
        QStringLiteral(", ") + QString::number(opter) +
        QStringLiteral(" where not exists (select 1 from t_cli_clin_outstock where id = ") + key +
        QLatin1Char(')'));
    if (!h.ok)
        return ProcResult::Fail(h.error);
    for (qint64 doc : docs) {
        ProcResult r = outStockDocument(ctx, doc, dwh, dispense);
        if (!r.ok)
            return r;
    }
    return unit::Done();
}

namespace
{

ProcResult outStock(ProcContext &ctx, const ProcedureCall &call)
{
    const auto docs = DispenseDocuments(call.args.value(0).toString());
    const auto dwh = unit::ArgId(call, 2);
    if (!docs || !dwh)
        return Refuse(QStringLiteral("配药参数不完整"));
    // Argument 2 is the warehouse. The dispense key from argument 4 falls back to the first
    // document number, and the operator from argument 3 falls back to 0.
    return DispenseDocumentsOut(ctx, *docs, *dwh, unit::ArgId(call, 4).value_or(docs->front()),
                                unit::ArgId(call, 3).value_or(0));
}

// Answers whether a quantity fits the warehouse's free stock, in base units: the stock on hand
// less what open prescriptions (sflag 2, state 0) hold for the drug.
ProcResult saveQtCheck(ProcContext &ctx, const ProcedureCall &call)
{
    Currency qt;
    const auto item = unit::ArgId(call, 1);
    const auto dwh = unit::ArgId(call, 2);
    if (!Currency::tryParse(call.args.value(0).toString().trimmed(), qt) || !item || !dwh)
        return Refuse(QStringLiteral("参数不正确"));
    const QString unitName = call.args.value(3).toString().trimmed();
    QString error;
    const QString sitem = QString::number(*item), sdwh = QString::number(*dwh);
    const auto stock = QueryRows(
        ctx,
        QStringLiteral("select cast(isnull(sum(stocknum), 0) as varchar(40)) from T_Stk_Stock "
                       "where dwhId = ") +
            sdwh + QStringLiteral(" and goodsid = ") + sitem,
        &error);
    const auto held = QueryRows(
        ctx,
        QStringLiteral("select cast(isnull(sum(d.qt * d.packingRatio), 0) as varchar(40)) from "
                       "T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where "
                       "a.sflag = 2 and a.state = 0 and d.type = 0 and d.itemid = ") +
            sitem + QStringLiteral(" and d.dwhid = ") + sdwh,
        &error);
    const auto drug =
        QueryRows(ctx,
                  QStringLiteral("select unitcode, cast(packingratio as varchar(40)) from "
                                 "T_Bas_Commodities_Dict where id = ") +
                      sitem,
                  &error);
    // Any failed query fails the procedure.
    if (!stock || !held || !drug)
        return ProcResult::Fail(error);
    // Both sums are aggregates, so each yields one row even with no matching rows, and isnull
    // turns an empty sum into 0.
    const Currency free = Money(stock->front().at(0)) - Money(held->front().at(0));
    Currency base = qt;
    // A quantity given in the drug's unit is converted to base units (2 at a ratio of 10 gives
    // 20); any other unit name is taken as base units already.
    if (!drug->empty() && drug->front().at(0).toString().trimmed() == unitName)
        base = qt * Money(drug->front().at(1));
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("value"), adVarWChar, 10, 0, 0, false},
                  ResultColumn{QStringLiteral("预库存"), adVarWChar, 40, 0, 0, false}};
    // value is 1 when the quantity fits and 0 otherwise; the second column shows the free stock,
    // for example 100 on hand less 30 held gives 70.
    rs.rows.push_back({QVariant(base <= free ? QStringLiteral("1") : QStringLiteral("0")),
                       QVariant(free.toString())});
    return ProcResult::Rows(std::move(rs));
}

// ---- laboratory hand-offs ----

ProcedureFn lisCall(const QString &name)
{
    // Each returned procedure only logs its call: its own name, the first argument cut to 100
    // characters and the second cut to 20.
    return [name](ProcContext &ctx, const ProcedureCall &call) {
        const QString arg = call.args.value(0).toString().left(100);
        const SqlOutcome r = ctx.session.run(
            QStringLiteral("insert into t_lis_call_log(procname, arg, place, optdate) values (") +
            unit::Quoted(name) + QLatin1Char(',') + unit::Quoted(arg) + QLatin1Char(',') +
            unit::Quoted(call.args.value(1).toString().left(20)) + QStringLiteral(", getdate())"));
        if (!r.ok)
            return ProcResult::Fail(r.error);
        return unit::Done();
    };
}

} // namespace

// These procedures are registered without parameter names; the three laboratory procedures share
// one logging body and differ only in the name they record.
void RegisterChargeProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_Ihp_check_Audit_InRecipe"), checkRecipe);
    registry.addProcedure(QStringLiteral("P_Ihp_Audit_InRecipe"), auditRecipe);
    registry.addProcedure(QStringLiteral("P_Ihp_Audit_InRecipe_Return"), auditReturn);
    registry.addProcedure(QStringLiteral("P_Ihp_OutStock"), outStock);
    registry.addProcedure(QStringLiteral("P_inh_SaveQtCheck"), saveQtCheck);
    for (const char *name : {"p_his_to_lis", "p_his_to_lis_return", "p_his_to_lis_cancel"})
        registry.addProcedure(QString::fromLatin1(name), lisCall(QString::fromLatin1(name)));
}

} // namespace qel::appserver
