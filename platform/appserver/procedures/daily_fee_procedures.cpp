/*
 * Two inpatient charge procedures: one checks a refund document against the charge lines it
 * returns, and one charges the daily bed fee for one stay and day. chargeDailyFee reads the stay,
 * refuses a day that is already charged, and reads the bed's price lines. It then writes a
 * T_Ihp_Advice head and one T_Ihp_Advice_Detail line per price, with ids after the current
 * maximum, runs P_Ihp_Audit_InRecipe on the head, and finally marks the head with sflag 3. A
 * repeat call is detected through sflag 3 and autofeedate, so only that final mark makes a second
 * charge for the same day refuse.
 */
#include "platform/appserver/procedures/daily_fee_procedures.h"

#include "platform/ado/ado_types.h"
#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/sql_engine.h"

#include <QDate>
#include <optional>

namespace qel::appserver
{

namespace
{

ProcResult refuseDailyFee(const QString &text)
{
    return ProcResult::Refuse(StatusRow(1, text), text);
}

std::optional<qint64> dailyFeeArgId(const ProcedureCall &call, int i)
{
    bool ok = false;
    const qint64 id = call.args.value(i).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

std::optional<std::vector<std::vector<QVariant>>> dailyFeeRows(ProcContext &ctx,
                                                                const QString &sql,
                                                                QString *error)
{
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        *error = r.error;
        return std::nullopt;
    }
    // A statement without a row set gives an empty list, the same as a query that found no rows.
    return r.rows ? r.rows->rows : std::vector<std::vector<QVariant>>{};
}

ProcResult checkReturnApplication(ProcContext &ctx, const ProcedureCall &call)
{
    const auto doc = dailyFeeArgId(call, 0);
    if (!doc || *doc <= 0)
        return refuseDailyFee(QStringLiteral("退费单号不正确"));
    QString error;
    // Each refund line (sflag 4) of the document is joined to its original line through ownerid.
    // qt + returnqt is cast to text and read back as a number.
    const auto rows = dailyFeeRows(
        ctx,
        QStringLiteral("select r.id, r.inid, o.id, o.inid, o.state, o.sflag, "
                       "cast(o.qt + o.returnqt as varchar(40)) from T_Ihp_Advice_Exe r left join "
                       "T_Ihp_Advice_Exe o on o.id = r.ownerid where r.sflag = 4 and "
                       "r.advexeid = ") + QString::number(*doc),
        &error);
    if (!rows)
        return ProcResult::Fail(error);
    if (rows->empty())
        return refuseDailyFee(QStringLiteral("退费单没有明细"));
    for (const auto &r : *rows) {
        // A line is refused when its original is missing, belongs to another stay (inid), is not
        // in state 1, or is itself a refund line.
        if (r.at(2).isNull() || r.at(1).toLongLong() != r.at(3).toLongLong() ||
            r.at(4).toString().trimmed() != QLatin1String("1") ||
            r.at(5).toString().trimmed() == QLatin1String("4"))
            return refuseDailyFee(QStringLiteral("退费明细与原收费明细不符"));
        // A remaining quantity below zero, with a tolerance of 0.00005, means more is returned
        // than was charged. For example, qt 2 with returnqt -3 gives -1 and is refused.
        if (r.at(6).toString().trimmed().toDouble() < -0.00005)
            return refuseDailyFee(QStringLiteral("退费数量超过可退数量"));
    }
    return ProcResult::Rows(StatusRow(0, QString()));
}

ProcResult chargeDailyFee(ProcContext &ctx, const ProcedureCall &call)
{
    const auto inid = dailyFeeArgId(call, 0);
    // Only the first ten characters are parsed, so a trailing time part is ignored; argument 3 is
    // the key, which must be positive.
    const QDate day = QDate::fromString(call.args.value(1).toString().trimmed().left(10),
                                        QStringLiteral("yyyy-MM-dd"));
    const auto opter = dailyFeeArgId(call, 2);
    const auto key = dailyFeeArgId(call, 3);
    if (!inid || !day.isValid() || !opter || !key || *key <= 0)
        return refuseDailyFee(QStringLiteral("补扣参数不正确"));
    const QString sInid = QString::number(*inid);
    const QString sDay = day.toString(QStringLiteral("yyyy-MM-dd"));
    QString error;
    const auto stay = dailyFeeRows(
        ctx, QStringLiteral("select inh.state, inh.patientid, isnull(b.bedrankid, 0), inh.deptid "
                            "from T_Ihp_Inhospital inh left join T_Ihp_Bed b on b.id = inh.bedid "
                            "where inh.id = ") + sInid,
        &error);
    if (!stay)
        return ProcResult::Fail(error);
    // A missing stay also refuses, because only a state of "1" passes.
    if (stay->empty() || stay->front().at(0).toString().trimmed() != QLatin1String("1"))
        return refuseDailyFee(QStringLiteral("非在院病人无法扣费"));
    const auto &s = stay->front();
    // Counts executed, non-refund lines under a sflag-3 head of this stay whose autofeedate is
    // this day.
    const auto charged = dailyFeeRows(
        ctx, QStringLiteral("select count(1) from T_Ihp_Advice a join T_Ihp_Advice_Exe ex on "
                            "ex.adviceid = a.id and ex.state = 1 and ex.sflag <> 4 where "
                            "a.sflag = 3 and a.inid = ") + sInid +
                 QStringLiteral(" and a.autofeedate = '") + sDay + QLatin1Char('\''),
        &error);
    if (!charged)
        return ProcResult::Fail(error);
    if (!charged->empty() && charged->front().at(0).toLongLong() > 0)
        return refuseDailyFee(sDay + QStringLiteral(" 床位费已扣，不能重复扣费"));
    // With no bed, isnull gives rank 0. The price lines are those of the rank plus the rank-0
    // lines of the rank's Groupboxid, ordered by id so seqno follows that order.
    const QString rank = QString::number(s.at(2).toLongLong());
    const auto fees = dailyFeeRows(
        ctx,
        QStringLiteral("select p.freeid, isnull(f.feeclassid, 0), cast(p.num as varchar(40)), "
                       "cast(p.uprice as varchar(40)), isnull(f.spec, '') from T_Ihp_Bed_Price p "
                       "left join T_Ihp_Bed_Rank r on r.id = ") + rank +
            QStringLiteral(" left join T_Bas_Fee_Dict f on f.id = p.freeid where p.bedrankid = ") +
            rank + QStringLiteral(" or (p.bedrankid = 0 and p.Groupboxid = r.Groupboxid) "
                                  "order by p.id"),
        &error);
    if (!fees)
        return ProcResult::Fail(error);
    if (fees->empty())
        return refuseDailyFee(QStringLiteral("该病人床位没有每日费用"));
    // The head and its lines take ids after the largest in use, inside the writer's lock.
    const auto maxIds = dailyFeeRows(
        ctx, QStringLiteral("select (select isnull(max(id), 0) from T_Ihp_Advice), "
                            "(select isnull(max(id), 0) from T_Ihp_Advice_Detail)"),
        &error);
    if (!maxIds)
        return ProcResult::Fail(error);
    // The head takes the head maximum plus 1, and the lines continue from the line maximum. For
    // example, a line maximum of 500 and three prices give 501, 502 and 503.
    const qint64 head = maxIds->front().at(0).toLongLong() + 1;
    qint64 detail = maxIds->front().at(1).toLongLong();
    // Writes SQL null for a null column, otherwise the value as an integer.
    auto num = [](const QVariant &v) {
        return v.isNull() ? QStringLiteral("null") : QString::number(v.toLongLong());
    };
    // The head starts with sflag 2 and state 0 and keeps them until the final update; its code is
    // "AF" followed by the key.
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
    int seq = 0;
    for (const auto &f : *fees) {
        // The quantity and price are inserted as the text read from the cast, and quotes in spec
        // are doubled.
        const SqlOutcome d = ctx.session.run(
            QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, type, "
                           "feeclassid, AdviceType, qt, unit, packingRatio, uprice, deptid, "
                           "state, opterid, optdatetime, itemid) values (") +
            QString::number(++detail) + QStringLiteral(", ") + QString::number(head) +
            QStringLiteral(", ") + QString::number(++seq) + QStringLiteral(", 1, ") +
            num(f.at(1)) + QStringLiteral(", 1, ") + f.at(2).toString().trimmed() +
            QStringLiteral(", '") + f.at(4).toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
            QStringLiteral("', 1, ") + f.at(3).toString().trimmed() + QStringLiteral(", ") +
            num(s.at(3)) + QStringLiteral(", 0, ") + QString::number(*opter) +
            QStringLiteral(", getdate(), ") + num(f.at(0)) + QLatin1Char(')'));
        if (!d.ok)
            return ProcResult::Fail(d.error);
    }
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
    if (mark.rowsAffected != 1)
        return refuseDailyFee(QStringLiteral("床位费扣费失败"));
    return ProcResult::Rows(StatusRow(0, QString()));
}

} // namespace

void RegisterDailyFeeProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_Ihp_ChkAdvexeRturn"), checkReturnApplication);
    registry.addProcedure(QStringLiteral("P_Ihp_AutoFee"), chargeDailyFee);
}

} // namespace qel::appserver
