/*
 * Implements the three admission checks and registers them by name with their parameter names.
 * Each reads its arguments by position, runs plain queries through the caller's session, so it
 * sees the same connection and transaction, and turns the first cell of an answer into a pass or a
 * refusal. A failed query comes back as a fault (ProcResult::Fail), while a failed rule comes back
 * as a refusal row through unit::Refuse. idArg, firstCell and admissionDate are the parsing
 * helpers they share.
 */
#include "peers/appserver/procedures/admission_guard.h"

#include "core/text/text_utils.h"
#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

#include <QDateTime>
#include <optional>

namespace qel::appserver
{

namespace
{

// An id argument: an integer, 0 for none; nothing when it is no integer.
std::optional<qint64> idArg(const ProcedureCall &call, int index)
{
    // A blank argument (after trimming) counts as 0, meaning none. Text such as "12x" fails
    // toLongLong and gives nullopt, which callers turn into the incomplete-registration refusal.
    const QString s = call.args.value(index).toString().trimmed();
    if (s.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString firstCell(const SqlOutcome &r)
{
    // Gives an empty string when the outcome has no rows, no first row or an empty first row, so a
    // caller's toLongLong of it gives 0 and a count check passes.
    return r.rows && !r.rows->rows.empty() && !r.rows->rows.front().empty()
               ? r.rows->rows.front().at(0).toString()
               : QString();
}

QDateTime admissionDate(const QString &text)
{
    // The patterns are tried in order, and fromString needs the whole text to match. Text with
    // milliseconds fails the first pattern and matches the second, and a bare date parses as
    // midnight of that day.
    for (const char *f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(text, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    // Any other text gives an invalid QDateTime, and callers then skip the date check instead of
    // refusing.
    return {};
}

const QString kIncomplete = QStringLiteral("住院登记信息不完整");

ProcResult isSave(ProcContext &ctx, const ProcedureCall &call)
{
    // Positions follow the registered names: 1 patientid, 2 incode, 3 indate, 4 docid, 5 inid.
    // Position 0 (opt) is not read, and docid is only checked for being an integer.
    const std::optional<qint64> patient = idArg(call, 1), doc = idArg(call, 4),
                                inid = idArg(call, 5);
    if (!patient || !doc || !inid)
        return unit::Refuse(kIncomplete);
    const QString incode = call.args.value(2).toString().trimmed();
    // Leaves out the stay being saved, so saving an existing stay again does not collide with
    // itself.
    const QString notThisStay = QStringLiteral(" and id <> ") + QString::number(*inid);
    // Patient 0 means no patient yet, so the open-stay check is skipped.
    if (*patient > 0) {
        const SqlOutcome open = ctx.session.run(
            QStringLiteral("select p.name from T_Ihp_Inhospital i left join t_cli_patient p on "
                           "p.id = i.patientid where i.state not in (4, 5) and i.patientid = ") +
            QString::number(*patient) + QStringLiteral(" and i.id <> ") + QString::number(*inid));
        if (!open.ok)
            return ProcResult::Fail(open.error);
        // Any row refuses. The name comes from a left join and is blank when the patient row is
        // missing.
        if (open.rows && !open.rows->rows.empty())
            return unit::Refuse(QStringLiteral("病人【") + firstCell(open).trimmed() +
                                QStringLiteral("】已登记或在院"));
    }
    if (!incode.isEmpty()) {
        // isnull maps a stay without a patient to 0, so stays of the same patient are not counted.
        // When patient is 0, this also leaves out stays that have no patient.
        const SqlOutcome used = ctx.session.run(
            QStringLiteral(
                "select count(*) from T_Ihp_Inhospital where state not in (4, 5) and incode = ") +
            SqlQuoted(incode) + QStringLiteral(" and isnull(patientid, 0) <> ") +
            QString::number(*patient) + notThisStay);
        if (!used.ok)
            return ProcResult::Fail(used.error);
        if (firstCell(used).toLongLong() > 0)
            return unit::Refuse(QStringLiteral("住院号【") + incode + QStringLiteral("】已存在！"));
    }
    // An empty or unparsable admission date skips the future-date check.
    const QDateTime indate = admissionDate(call.args.value(3).toString().trimmed());
    if (indate.isValid()) {
        // The database's clock in its 19-character style-120 text is used, which is the first form
        // admissionDate parses.
        const SqlOutcome now =
            ctx.session.run(QStringLiteral("select convert(varchar(19), getdate(), 120)"));
        if (!now.ok)
            return ProcResult::Fail(now.error);
        const QDateTime server = admissionDate(firstCell(now));
        // Only a strictly later date refuses, and an unparsable server answer skips the check.
        if (server.isValid() && indate > server)
            return unit::Refuse(QStringLiteral("入院日期不能大于当前日期"));
    }
    return unit::Done();
}

ProcResult inHospitalGuard(ProcContext &ctx, const ProcedureCall &call)
{
    // Positions: 0 case number, 1 stay id, 2 card number.
    const std::optional<qint64> inid = idArg(call, 1);
    if (!inid)
        return unit::Refuse(kIncomplete);
    const QString patientNo = call.args.value(0).toString().trimmed();
    const QString card = call.args.value(2).toString().trimmed();
    // Counts stays of any state, unlike the admission-number check, which ignores states 4 and 5.
    if (!patientNo.isEmpty()) {
        const SqlOutcome used = ctx.session.run(
            QStringLiteral("select count(*) from T_Ihp_Inhospital where PatientNo = ") +
            SqlQuoted(patientNo) + QStringLiteral(" and id <> ") + QString::number(*inid));
        if (!used.ok)
            return ProcResult::Fail(used.error);
        if (firstCell(used).toLongLong() > 0)
            return unit::Refuse(QStringLiteral("此病案号已被人使用！"));
    }
    if (!card.isEmpty()) {
        // No patient is left out, so a card held by anyone refuses.
        const SqlOutcome held = ctx.session.run(
            QStringLiteral("select count(*) from t_cli_patient where cardno = ") + SqlQuoted(card));
        if (!held.ok)
            return ProcResult::Fail(held.error);
        if (firstCell(held).toLongLong() > 0)
            return unit::Refuse(QStringLiteral("该卡号已属于另一位病人，无法继续添加病人"));
    }
    return unit::Done();
}

ProcResult nextPatientNo(ProcContext &ctx, const ProcedureCall &call)
{
    // Only the first cell of the generator's answer is used, and an empty answer gives an empty
    // value.
    const SqlOutcome preview = ctx.session.run(QStringLiteral("exec p_genListCode ") +
                                               SqlQuoted(call.args.value(0).toString().trimmed()) +
                                               QStringLiteral(", 0, 0"));
    if (!preview.ok)
        return ProcResult::Fail(preview.error);
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("value"), adVarWChar, 50, 0, 0, true}};
    rs.rows.push_back({QVariant(firstCell(preview))});
    return ProcResult::Rows(rs);
}

} // namespace

void RegisterAdmissionGuard(ProcedureRegistry &registry)
{
    // The order of these names fixes the positions the functions read, including for arguments
    // passed by name.
    registry.addProcedure(QStringLiteral("p_Ihp_IsSave"),
                          {QStringLiteral("opt"), QStringLiteral("patientid"),
                           QStringLiteral("incode"), QStringLiteral("indate"),
                           QStringLiteral("docid"), QStringLiteral("inid")},
                          isSave);
    registry.addProcedure(
        QStringLiteral("p_Ihp_InHospitalGuard"),
        {QStringLiteral("patientno"), QStringLiteral("inid"), QStringLiteral("cardno")},
        inHospitalGuard);
    registry.addProcedure(QStringLiteral("P_Ihp_Get_PatientNo"), {QStringLiteral("appCode")},
                          nextPatientNo);
}

} // namespace qel::appserver
