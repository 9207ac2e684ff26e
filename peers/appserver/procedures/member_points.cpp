/*
 * Books member points for a payment. bookPoints parses the amount and resolves the patient through
 * ReadMemberBalance, then reads the score rate of the member's type. It adds amount times rate,
 * rounded to two places, to the card or the patient row, wherever ReadMemberBalance says the
 * points live, and journals the booking in T_Bas_Jifen_Record. A zero result writes nothing. The
 * answer is one row (type, err, jifen) with the points booked, or type 1 and the text when
 * refused.
 */
#include "peers/appserver/procedures/member_points.h"

#include "core/text/text_utils.h"
#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/member_balance.h"
#include "peers/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

ResultSet pointsRow(int type, const QString &text, const Currency &points)
{
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("type"), adInteger, 4, 10, 0, false},
                  ResultColumn{QStringLiteral("err"), adVarWChar, 200, 0, 0, true},
                  ResultColumn{QStringLiteral("jifen"), adVarWChar, 30, 0, 0, true}};
    rs.rows.push_back({QVariant(qint64(type)), QVariant(text), QVariant(points.toString())});
    return rs;
}

ProcResult bookPoints(ProcContext &ctx, const ProcedureCall &call)
{
    const QString patientId = call.args.value(0).toString().trimmed();
    // A non-numeric id is not refused here; the balance read is skipped and the call ends as
    // "patient not found".
    bool idOk = false;
    const qint64 patient = patientId.toLongLong(&idOk);
    Currency amount;
    // The sign is not checked: a negative amount books negative points, because the sign travels
    // through signedPoints into the update.
    if (!Currency::tryParse(call.args.value(1).toString().trimmed(), amount)) {
        const QString text = QStringLiteral("积分金额不正确：") + call.args.value(1).toString();
        return ProcResult::Refuse(pointsRow(1, text, Currency()), text);
    }
    const QString kind = call.args.value(2).toString().trimmed();
    QString memo = call.args.value(3).toString().trimmed();
    // Kind "2" gets the inpatient-settlement memo; any other kind gets the pre-deposit memo.
    if (memo.isEmpty())
        memo = kind == u"2" ? QStringLiteral("住院结账") : QStringLiteral("预存积分");
    QString error;
    const std::optional<MemberBalance> member =
        idOk ? ReadMemberBalance(ctx.session, QString::number(patient), QString(), &error)
             : std::nullopt;
    // A card-only result has no patient id and is refused, since the update and the journal both
    // need the patient.
    if (!member || member->patientId.isEmpty()) {
        const QString text = error.isEmpty() ? QStringLiteral("找不到病人：") + patientId : error;
        return ProcResult::Refuse(pointsRow(1, text, Currency()), text);
    }
    bool typeOk = false;
    const qint64 typeId = member->typeId.toLongLong(&typeOk);
    // rate stays zero when the type id is not numeric, the type has no row or the text does not
    // parse; the points are then zero and nothing is written.
    Currency rate;
    if (typeOk) {
        const SqlOutcome r = ctx.session.run(
            QStringLiteral("select cast(scorerate as varchar(30)) from T_Bas_Member_Type_Score "
                           "where id = ") +
            QString::number(typeId));
        if (!r.ok)
            return ProcResult::Fail(r.error);
        if (r.rows && !r.rows->rows.empty())
            Currency::tryParse(r.rows->rows.front().at(0).toString().trimmed(), rate);
    }
    // Example: amount 200 at rate 0.05 gives 10.00 points.
    const Currency points = (amount * rate).rounded(2);
    if (points == Currency())
        return ProcResult::Rows(pointsRow(0, QString(), points));
    const QString signedPoints = points.toString();
    const SqlOutcome moved =
        member->pointsOnCard
            ? ctx.session.run(QStringLiteral("update T_Bas_Card set score = score + ") +
                              signedPoints + QStringLiteral(" where cardno = ") +
                              SqlQuoted(member->cardNo) + QStringLiteral(" and CardClassID = ") +
                              SqlQuoted(member->cardClass))
            : ctx.session.run(QStringLiteral("update t_cli_patient set score = score + ") +
                              signedPoints + QStringLiteral(" where id = ") +
                              QString::number(patient));
    if (!moved.ok)
        return ProcResult::Fail(moved.error);
    const SqlOutcome journal = ctx.session.run(
        QStringLiteral("insert into T_Bas_Jifen_Record(PatientID, cardno, Type, jfRate, amount, "
                       "jifen, Memo, optdate) values (") +
        SqlQuoted(QString::number(patient)) + u',' + SqlQuoted(member->cardNo) + u',' +
        SqlQuoted(member->typeId) + u',' + rate.toString() + u',' + amount.toString() + u',' +
        signedPoints + u',' + SqlQuoted(memo) + QStringLiteral(", getdate())"));
    if (!journal.ok)
        return ProcResult::Fail(journal.error);
    return ProcResult::Rows(pointsRow(0, QString(), points));
}

} // namespace

void RegisterMemberPoints(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_BAS_Integral"),
                          {QStringLiteral("patientId"), QStringLiteral("amount"),
                           QStringLiteral("kind"), QStringLiteral("memo")},
                          bookPoints);
}

} // namespace qel::appserver
