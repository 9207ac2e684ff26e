/*
 * Registers two inpatient billing procedures: one checks a saved fee-return document against the
 * charge lines it returns, and one charges a stay's daily fees for one day. Both read through
 * unit::QueryRows and refuse through unit::Refuse, and any failed statement returns
 * ProcResult::Fail. The daily charge runs in a fixed order: it checks its arguments, then the
 * stay, then the day's window, then that the day is not charged yet, then reads the fee items.
 * After that it writes the head and its detail lines, audits them through P_Ihp_Audit_InRecipe and
 * finally marks the head, so a refusal at any step leaves the earlier writes to the caller's
 * rollback.
 */
#include "peers/appserver/procedures/daily_fee_procedures.h"

#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

#include <QDate>
#include <optional>

namespace qel::appserver
{

namespace
{

using unit::ArgId;
using unit::QueryRows;
using unit::Refuse;

ProcResult checkReturnApplication(ProcContext &ctx, const ProcedureCall &call)
{
    // ArgId yields nothing for a missing or non-integer argument, and zero or negative numbers are
    // refused as well.
    const auto doc = ArgId(call, 0);
    if (!doc || *doc <= 0)
        return Refuse(QStringLiteral("退费单号不正确"));
    QString error;
    // Each return line (sflag 4) of the document is left-joined to its owner through ownerid, so a
    // missing owner shows up as a null o.id in column 2 rather than dropping the row.
    const auto rows = QueryRows(
        ctx,
        QStringLiteral("select r.id, r.inid, o.id, o.inid, o.state, o.sflag, "
                       "cast(o.qt + o.returnqt as varchar(40)) from T_Ihp_Advice_Exe r left join "
                       "T_Ihp_Advice_Exe o on o.id = r.ownerid where r.sflag = 4 and "
                       "r.advexeid = ") +
            QString::number(*doc),
        &error);
    if (!rows)
        return ProcResult::Fail(error);
    if (rows->empty())
        return Refuse(QStringLiteral("退费单没有明细"));
    for (const auto &r : *rows) {
        // Columns 1 and 3 are the two stays, column 4 is the owner's state and column 5 is the
        // owner's sflag. The line is refused when its owner is missing, belongs to another stay,
        // is not charged (state 1), or is itself a return line.
        if (r.at(2).isNull() || r.at(1).toLongLong() != r.at(3).toLongLong() ||
            r.at(4).toString().trimmed() != QLatin1String("1") ||
            r.at(5).toString().trimmed() == QLatin1String("4"))
            return Refuse(QStringLiteral("退费明细与原收费明细不符"));
        // Column 6 is qt + returnqt as text, and the small tolerance lets rounding noise pass. For
        // example, qt 2 with returnqt -3 gives -1 and refuses, while returnqt -2 gives 0 and
        // passes.
        if (r.at(6).toString().trimmed().toDouble() < -0.00005)
            return Refuse(QStringLiteral("退费数量超过可退数量"));
    }
    return unit::Done();
}

ProcResult chargeDailyFee(ProcContext &ctx, const ProcedureCall &call)
{
    const auto inid = ArgId(call, 0);
    // Only the first ten characters are read, so a value with a time part after the date still
    // parses; anything else gives an invalid date, which is refused below.
    const QDate day = QDate::fromString(call.args.value(1).toString().trimmed().left(10),
                                        QStringLiteral("yyyy-MM-dd"));
    const auto opter = ArgId(call, 2);
    const auto key = ArgId(call, 3);
    // The stay and the operator only need to be integers, while the document key must also be
    // positive because it is used in the head's code and passed to the audit.
    if (!inid || !day.isValid() || !opter || !key || *key <= 0)
        return Refuse(QStringLiteral("补扣参数不正确"));
    const QString sInid = QString::number(*inid);
    const QString sDay = day.toString(QStringLiteral("yyyy-MM-dd"));
    QString error;
    // Reads the stay's state, patient, bed rank (0 when there is no bed), department, admission
    // day, the database server's current day and nursing fee id (0 when none). Both days come back
    // as yyyy-MM-dd text.
    const auto stay = QueryRows(
        ctx,
        QStringLiteral("select inh.state, inh.patientid, isnull(b.bedrankid, 0), inh.deptid, "
                       "convert(varchar(10), inh.indate, 120), convert(varchar(10), "
                       "getdate(), 120), isnull(inh.feeid, 0) from T_Ihp_Inhospital inh "
                       "left join T_Ihp_Bed b on b.id = inh.bedid where inh.id = ") +
            sInid,
        &error);
    if (!stay)
        return ProcResult::Fail(error);
    // A missing stay row and any state other than 1 (in bed) both refuse.
    if (stay->empty() || stay->front().at(0).toString().trimmed() != QLatin1String("1"))
        return Refuse(QStringLiteral("非在院病人无法扣费"));
    const auto &s = stay->front();
    // Only days of the stay: from the admission day to today.
    const QDate admitted = QDate::fromString(s.at(4).toString(), QStringLiteral("yyyy-MM-dd"));
    const QDate today = QDate::fromString(s.at(5).toString(), QStringLiteral("yyyy-MM-dd"));
    // Both ends are inclusive, so the admission day and today can be charged. Today comes from the
    // server's getdate, not from the client's clock.
    if (!admitted.isValid() || !today.isValid() || day < admitted || day > today)
        return Refuse(sDay + QStringLiteral(" 不在住院期间，不能扣费"));
    // Counts the stay's daily-fee heads for this day that are already marked (sflag 3) and still
    // have a charged line (state 1, not a return line). A head whose lines were all voided
    // therefore does not block a new charge.
    const auto charged =
        QueryRows(ctx,
                  QStringLiteral("select count(1) from T_Ihp_Advice a join T_Ihp_Advice_Exe ex on "
                                 "ex.adviceid = a.id and ex.state = 1 and ex.sflag <> 4 where "
                                 "a.sflag = 3 and a.inid = ") +
                      sInid + QStringLiteral(" and a.autofeedate = '") + sDay + QLatin1Char('\''),
                  &error);
    if (!charged)
        return ProcResult::Fail(error);
    if (!charged->empty() && charged->front().at(0).toLongLong() > 0)
        return Refuse(sDay + QStringLiteral(" 床位费已扣，不能重复扣费"));
    // A rank of 0 (no bed) and a grade of 0 (no nursing fee) are still passed into the fee query
    // as plain numbers.
    const QString rank = QString::number(s.at(2).toLongLong());
    const QString grade = QString::number(s.at(6).toLongLong());
    // The fee items of the bed's grade, then the stay's nursing grade (a nursing fee item)
    // unless the bed's grade carries that item already.
    const auto fees = QueryRows(
        ctx,
        QStringLiteral("select p.freeid, isnull(f.feeclassid, 0), cast(p.num as varchar(40)), "
                       "cast(p.uprice as varchar(40)), isnull(f.spec, '') from T_Ihp_Bed_Price p "
                       "left join T_Ihp_Bed_Rank r on r.id = ") +
            rank +
            QStringLiteral(" left join T_Bas_Fee_Dict f on f.id = p.freeid where p.bedrankid = ") +
            rank +
            QStringLiteral(" or (p.bedrankid = 0 and p.Groupboxid = r.Groupboxid) "
                           "union all select f.id, f.feeclassid, '1', cast(f.uprice as "
                           "varchar(40)), isnull(f.spec, '') from T_Bas_Fee_Dict f where "
                           "f.id = ") +
            grade +
            QStringLiteral(" and f.state = 0 and not exists (select 1 from "
                           "T_Ihp_Bed_Price p where p.bedrankid = ") +
            rank + QStringLiteral(" and p.freeid = f.id)"),
        &error);
    // Each fee row holds the fee item, fee class, quantity text, unit price text and spec.
    // Bed-price rows match the rank itself or rank-0 rows of the rank's Groupboxid, and the
    // nursing item is added only when it is active (state 0) and not priced on the rank.
    if (!fees)
        return ProcResult::Fail(error);
    if (fees->empty())
        return Refuse(QStringLiteral("该病人床位没有每日费用"));
    // The head id comes from unit::NewKey and links every detail line and the audit call to this
    // charge.
    const qint64 head = unit::NewKey();
    // Nullable cells such as the patient or department are written as SQL null instead of 0.
    auto num = [](const QVariant &v) {
        return v.isNull() ? QStringLiteral("null") : QString::number(v.toLongLong());
    };
    // The head starts with sflag 2 and state 0, so the already-charged count above does not see it
    // until it is marked at the end. Its code is 'AF' followed by the key, and autofeedate holds
    // the charged day.
    const SqlOutcome h = ctx.session.run(
        QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, inid, sflag, type, deptid, "
                       "state, opterid, optdate, memo, autofeedate) values (") +
        QString::number(head) + QStringLiteral(", 'AF") + QString::number(*key) +
        QStringLiteral("', ") + num(s.at(1)) + QStringLiteral(", ") + sInid +
        QStringLiteral(", 2, 1, ") + num(s.at(3)) + QStringLiteral(", 0, ") +
        QString::number(*opter) + QStringLiteral(", getdate(), '") + sDay +
        QStringLiteral(" 床位费', '") + sDay + QStringLiteral("')"));
    if (!h.ok)
        return ProcResult::Fail(h.error);
    // Detail lines are numbered from 1 in the order the fee query returned them.
    int seq = 0;
    for (const auto &f : *fees) {
        // Each line takes its quantity and unit price through unit::Money, uses the quoted spec as
        // its unit, packing ratio 1 and the stay's department, and records the fee item as itemid.
        const SqlOutcome d = ctx.session.run(
            QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, type, "
                           "feeclassid, AdviceType, qt, unit, packingRatio, uprice, deptid, "
                           "state, opterid, optdatetime, itemid) values (") +
            QString::number(unit::NewKey()) + QStringLiteral(", ") + QString::number(head) +
            QStringLiteral(", ") + QString::number(++seq) + QStringLiteral(", 1, ") + num(f.at(1)) +
            QStringLiteral(", 1, ") + unit::Money(f.at(2)).toString() + QStringLiteral(", ") +
            unit::Quoted(f.at(4).toString()) + QStringLiteral(", 1, ") +
            unit::Money(f.at(3)).toString() + QStringLiteral(", ") + num(s.at(3)) +
            QStringLiteral(", 0, ") + QString::number(*opter) + QStringLiteral(", getdate(), ") +
            num(f.at(0)) + QLatin1Char(')'));
        if (!d.ok)
            return ProcResult::Fail(d.error);
    }
    // The audit gets the head, the flags 0 and 1, the operator and the document key as positional
    // arguments.
    const SqlOutcome c = ctx.session.run(QStringLiteral("exec P_Ihp_Audit_InRecipe ") +
                                         QString::number(head) + QStringLiteral(",0,1,") +
                                         QString::number(*opter) + QLatin1Char(',') +
                                         QString::number(*key));
    if (!c.ok)
        return ProcResult::Fail(c.error);
    // Charged as a prescription, kept as the day's daily-fee head.
    const SqlOutcome mark = ctx.session.run(
        QStringLiteral("update T_Ihp_Advice set sflag = 3, ischarged = 1 where id = ") +
        QString::number(head) + QStringLiteral(" and state = 1"));
    if (!mark.ok)
        return ProcResult::Fail(mark.error);
    // The update matches only while the head is at state 1, so the head is marked only if the
    // audit left it charged. Any other outcome refuses and rolls the charge back.
    if (mark.rowsAffected != 1)
        return Refuse(QStringLiteral("床位费扣费失败"));
    return unit::Done();
}

} // namespace

void RegisterDailyFeeProcedures(ProcedureRegistry &registry)
{
    // The procedure name is the one callers use; the handler takes its arguments by position.
    registry.addProcedure(QStringLiteral("P_Ihp_ChkAdvexeRturn"), checkReturnApplication);
    registry.addProcedure(QStringLiteral("P_Ihp_AutoFee"), chargeDailyFee);
}

} // namespace qel::appserver
