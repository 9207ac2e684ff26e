/*
 * Turns one admission form's values into SQL text: the checks, the count queries and the ordered
 * statement list that saves a stay. Each query builder yields one statement whose result the
 * caller reads. AdmissionStatements yields the whole write, and later statements in it rely on
 * rows written by earlier ones, so its order must be kept. Ids pass through admissionId, so a text
 * that is not a valid row id becomes 0, null or nothing instead of reaching the SQL; other values
 * go through SqlQuoted.
 */
#include "modules/inpatient/registration/admission_rules.h"

#include "core/text/text_utils.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/vcl/string_list.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace ids = qel::inpatient::ids;

namespace qel::inpatient
{

namespace
{
// A valid row id as text, empty for anything else.
QString admissionId(const QString &id)
{
    // RowId decides validity, and the number is written back with QString::number, so the result
    // is the digits of the value RowId parsed.
    const std::optional<qint64> v = RowId(id);
    return v ? QString::number(*v) : QString();
}

// Used where a missing id must still give a literal: idOr("", "0") gives "0", so the SQL compares
// against 0.
QString idOr(const QString &id, const QString &none)
{
    const QString v = admissionId(id);
    return v.isEmpty() ? none : v;
}

// Gives the bare word null, unquoted, so nullable id columns get SQL NULL rather than the text
// "null".
QString idOrNull(const QString &id)
{
    return idOr(id, QStringLiteral("null"));
}

const QString kComma = QStringLiteral(",");
// The admission window's form tag: the remembered defaults are kept under it.
const QString kAdmissionFormTag = QString::number(ids::kAdmissionForm);
} // namespace

// Returns the first refusal found, in this order, or an empty string when the form may be saved. A
// form with no patient id means a new patient, which needs the add right.
QString AdmissionChecks(const TAdmission &a)
{
    if (a.patientId.isEmpty() && !a.mayAddPatient)
        return QStringLiteral("你没增加病人权限,请联系管理分配一下权限");
    // Disease and outpatient doctor are checked only when the form demands them, disease first.
    if (a.requireDiseaseAndDoctor) {
        if (a.diseaseId.isEmpty())
            return QStringLiteral("病种不能空!");
        if (a.inDocId.isEmpty())
            return QStringLiteral("门诊医师不能空!");
    }
    return {};
}

QString AdmissionIsSaveCall(const TAdmission &a, const QString &stayId)
{
    // The procedure gets 1 for an add and 2 for a modify. A missing patient or doctor is sent as
    // 0, and so is an empty stayId.
    return QStringLiteral("exec p_Ihp_IsSave ") +
           (a.adding ? QStringLiteral("1") : QStringLiteral("2")) + kComma +
           idOr(a.patientId, QStringLiteral("0")) + kComma + SqlQuoted(a.inCode) + kComma +
           SqlQuoted(a.inDate) + kComma + idOr(a.inDocId, QStringLiteral("0")) + kComma +
           (stayId.isEmpty() ? QStringLiteral("0") : stayId);
}

QString CaseNumberCountSql(const TAdmission &a)
{
    // Counts stays with the same PatientNo. On a modify the form's own stay is left out: stay 42
    // gives "where id != 42 and PatientNo=...", and an invalid stay id gives id != 0.
    QString sql = QStringLiteral("select count(1) count from dbo.T_Ihp_Inhospital where ");
    if (!a.adding)
        sql += QStringLiteral("id != ") + idOr(a.stayId, QStringLiteral("0")) +
               QStringLiteral(" and ");
    return sql + QStringLiteral("PatientNo=") + SqlQuoted(a.patientNo);
}

QString AdmissionNumberCountSql(const TAdmission &a, const QString &incode, bool anyState)
{
    const QString patient = admissionId(a.patientId);
    // On a modify with a valid patient, every stay of that patient is left out of the count, not
    // only the current one.
    const QString notThisPatient = !a.adding && !patient.isEmpty()
                                       ? QStringLiteral(" and patientid <> ") + patient
                                       : QString();
    // Unless anyState is set, stays in state 5 are not counted.
    return QStringLiteral("select count(*) count from t_ihp_inhospital where ") +
           (anyState ? QString() : QStringLiteral("state not in (5) and ")) +
           QStringLiteral("incode = ") + SqlQuoted(incode) + notThisPatient;
}

QString StayStateSql(const TAdmission &a)
{
    // Reads the stay's current state and bed, with a missing bed read as 0. This is the same form
    // as the openState and openBed values the update compares against.
    return QStringLiteral("select state, isnull(bedid, 0) bedid from t_ihp_inhospital where "
                          "id = ") +
           idOr(a.stayId, QStringLiteral("0"));
}

QString NursingGradeSql(const TAdmission &a)
{
    // Yields the stay's fee id, and through the left join the fee's name only when that fee is in
    // the filtered dictionary set. A row comes back only while the stay's state is below 4.
    return QStringLiteral("select feeid,h.name hlname from t_Ihp_inhospital inh left join ( "
                          "select id,name from t_bas_fee_dict  where feeclassid=8 and socode "
                          "in (3,4) and state = 0 ) h on h.id = inh.feeid where inh.state < 4 "
                          "and inh.id= ") +
           idOr(a.stayId, QStringLiteral("0"));
}

QString StayChangedRefusal()
{
    // A single text is shared, so the guard after the update and any caller comparing against it
    // show the same message.
    return QStringLiteral("数据有变动请刷新后再试");
}

// nextKey is called once for each fresh key: the card's group number, the remembered defaults' id
// and the change log's id. It is not called for the stay or for a new patient, whose ids come in
// found.
TStringList AdmissionStatements(const TAdmission &a, const TAdmissionFound &found,
                                const std::function<qint64()> &nextKey)
{
    TStringList out;
    const bool newPatient = a.patientId.isEmpty();
    const QString stayId = found.stayId;
    const QString opter = admissionId(a.opterId);
    const QString opterOrNull = opter.isEmpty() ? QStringLiteral("null") : opter;
    // The check procedure comes first, so it can refuse before anything is written. An add passes
    // the stay id found for the new row; a modify passes the form's own.
    out.Add(AdmissionIsSaveCall(a, a.adding ? stayId : admissionId(a.stayId)));
    out.Add(QStringLiteral("exec p_Ihp_InHospitalGuard ") + SqlQuoted(a.patientNo) + kComma +
            stayId + kComma + SqlQuoted(newPatient ? a.card : QString()));
    // A new patient gets a card row only for a non-empty card that is not already on file. The
    // patient row follows, with iptimes 0, before any statement uses the patient id.
    if (newPatient) {
        if (!a.card.isEmpty() && !found.cardRowExists)
            out.Add(QStringLiteral("insert into T_Bas_Card(cardno, typeid, cashmt, validity, "
                                   "selfflag, state, patientid, opterid, optdatetime, groupno, "
                                   "CardClassID) values (") +
                    SqlQuoted(a.card) + QStringLiteral(", '0', 0, '0', '1', 1, ") +
                    SqlQuoted(found.newPatientId) + kComma + SqlQuoted(opter) +
                    QStringLiteral(", getdate(), ") + QString::number(nextKey()) +
                    QStringLiteral(", '0')"));
        out.Add(QStringLiteral("insert into t_cli_patient(id, code, name, pinyin, wb, cardno, "
                               "inhoscode, birthday, sex, typeid, patienttype, Certificateno, "
                               "idcardno, iptimes) values (") +
                found.newPatientId + kComma + SqlQuoted(found.patientCode) + kComma +
                SqlQuoted(a.name) + kComma + SqlQuoted(found.pinyin) + kComma +
                SqlQuoted(found.wb) + kComma + SqlQuoted(a.card) + kComma + SqlQuoted(a.inCode) +
                kComma + SqlQuoted(a.birthday) + kComma + SqlQuoted(a.sex) + kComma +
                SqlQuoted(a.typeId) + kComma + SqlQuoted(a.payType) + kComma +
                SqlQuoted(a.certificateNo) + kComma + SqlQuoted(a.idCardNo) +
                QStringLiteral(", 0)"));
    }
    // pid is the normalized id, so a new patient's id from found and an existing patient's id from
    // the form go into later statements in the same form.
    const QString pid = admissionId(newPatient ? found.newPatientId : a.patientId);
    // Defaults are remembered only on an add, under the admission form tag, with a fresh key for
    // each save.
    if (a.adding && a.rememberDefaults)
        out.Add(QStringLiteral("insert into T_Ihp_OptCustom(id, form, ageunit, sex, inway, "
                               "wardid, inzk, feeid, deptid, zsdocid, nurseid, optDatetime) "
                               "values (") +
                QString::number(nextKey()) + kComma + SqlQuoted(kAdmissionFormTag) + kComma +
                SqlQuoted(a.ageUnit) + kComma + SqlQuoted(a.sex) + kComma + SqlQuoted(a.inway) +
                kComma + idOrNull(a.wardId) + kComma + SqlQuoted(a.inZk) + kComma +
                idOrNull(a.feeId) + kComma + idOrNull(a.deptId) + kComma + idOrNull(a.zsDocId) +
                kComma + idOrNull(a.nurseId) + QStringLiteral(", getdate())"));
    // One column list serves both the insert and the update, so the two cannot disagree. alertamt
    // is written with two decimals: "12.5" becomes 12.50, and text that is not a number becomes
    // 0.00.
    const QList<QPair<QString, QString>> cols = {
        {QStringLiteral("patientid"), pid},
        {QStringLiteral("incode"), SqlQuoted(a.inCode)},
        {QStringLiteral("PatientNo"), SqlQuoted(a.patientNo)},
        {QStringLiteral("inway"), SqlQuoted(a.inway)},
        {QStringLiteral("patienttype"), SqlQuoted(a.payType)},
        {QStringLiteral("iptimes"), QString::number(a.iptimes)},
        {QStringLiteral("wardid"), idOrNull(a.wardId)},
        {QStringLiteral("alertamt"), QString::number(a.alertAmount.toDouble(), 'f', 2)},
        {QStringLiteral("inzk"), SqlQuoted(a.inZk)},
        {QStringLiteral("feeid"), idOrNull(a.feeId)},
        {QStringLiteral("indate"), SqlQuoted(a.inDate)},
        {QStringLiteral("deptid"), idOrNull(a.deptId)},
        {QStringLiteral("indocid"), idOrNull(a.inDocId)},
        {QStringLiteral("zsdocid"), idOrNull(a.zsDocId)},
        {QStringLiteral("nurseid"), idOrNull(a.nurseId)},
        {QStringLiteral("OtherDocs"), SqlQuoted(a.otherDocs)},
        {QStringLiteral("Mzzd"), SqlQuoted(a.mzzd)},
        {QStringLiteral("Zyzd"), SqlQuoted(a.zyzd)},
        {QStringLiteral("memo"), SqlQuoted(a.memo)},
        {QStringLiteral("intype"), SqlQuoted(a.inType)},
        {QStringLiteral("guarantorname"), SqlQuoted(a.guarantor)},
        {QStringLiteral("Guarantortel"), SqlQuoted(a.guarantorTel)},
        {QStringLiteral("Guarantorunitname"), SqlQuoted(a.guarantorUnit)},
        {QStringLiteral("Invoicetype"), SqlQuoted(a.invoiceType)},
        {QStringLiteral("note1"), SqlQuoted(a.note1)},
        {QStringLiteral("note2"), SqlQuoted(a.note2)},
        {QStringLiteral("note3"), SqlQuoted(a.note3)},
        {QStringLiteral("diet"), SqlQuoted(a.diet)},
    };
    if (a.adding) {
        // The insert puts the stay id first and ends with the operator and getdate(); a missing
        // operator is written as null.
        QStringList names{QStringLiteral("id")}, values{stayId};
        for (const auto &c : cols) {
            names << c.first;
            values << c.second;
        }
        names << QStringLiteral("opterid") << QStringLiteral("optdate");
        values << opterOrNull << QStringLiteral("getdate()");
        out.Add(QStringLiteral("insert into T_Ihp_Inhospital(") + names.join(kComma) +
                QStringLiteral(") values (") + values.join(kComma) + QLatin1Char(')'));
    } else {
        // A changed nursing grade is logged in the same transaction.
        if (found.oldFeeId && *found.oldFeeId != a.feeId.trimmed()) {
            const QString memo = QStringLiteral("原护理等级：【") + found.oldFeeName.trimmed() +
                                 QStringLiteral("】更换成  新护理等级：【") + a.feeName.trimmed() +
                                 QStringLiteral("】");
            out.Add(QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, digest, "
                                   "opterid) values (") +
                    SqlQuoted(QString::number(nextKey())) + kComma + stayId +
                    QStringLiteral(", '2', ") + SqlQuoted(memo) + kComma + SqlQuoted(memo) +
                    kComma + opterOrNull + QLatin1Char(')'));
        }
        // The stay must be as the dialog found it: another clerk may have given it a bed or
        // the cashier settled it meanwhile (the ward changes only while it waits for a bed).
        QStringList sets;
        // A modify leaves iptimes and patientid untouched, so an edit can neither move the stay to
        // another patient nor reset its count.
        for (const auto &c : cols)
            if (c.first != QLatin1String("iptimes") && c.first != QLatin1String("patientid"))
                sets << c.first + QLatin1Char('=') + c.second;
        out.Add(QStringLiteral("update T_Ihp_Inhospital set ") + sets.join(kComma) +
                QStringLiteral(" where id=") + stayId + QStringLiteral(" and state=") +
                QString::number(a.openState) + QStringLiteral(" and isnull(bedid, 0)=") +
                QString::number(a.openBed));
        out.Add(RowsGuardStatement(1, StayChangedRefusal()));
    }
    // On an add the patient's count goes up by one, with a null count taken as 0.
    if (a.adding)
        out.Add(QStringLiteral("update t_cli_patient set iptimes = isnull(iptimes,0) + 1  where "
                               "id =") +
                pid);
    // Runs on both add and modify, so the patient row takes the admission number of the stay just
    // saved.
    out.Add(QStringLiteral("update t_cli_patient set inhoscode = ") + SqlQuoted(a.inCode) +
            QStringLiteral(" where id =") + pid);
    // Runs after the increment, so the new stay takes the patient's new count and the iptimes
    // inserted from the form is overwritten: a patient at 2 ends with 3 in both rows.
    if (a.adding)
        out.Add(QStringLiteral("update inh set inh.iptimes = pat.iptimes from t_ihp_inhospital "
                               "inh,t_cli_patient pat where pat.id = inh.patientid and inh.id = ") +
                stayId);
    return out;
}

} // namespace qel::inpatient
