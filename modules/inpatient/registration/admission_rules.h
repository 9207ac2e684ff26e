#pragma once
// The admission's save without widgets: the value TfInHospital reads from its controls, the
// checks that need no server, the lookups it asks before writing and the statement list of
// its one transaction. The window runs them (act_SaveExecute); tests build them directly.

#include <QString>
#include <functional>
#include <optional>

class TStringList;

namespace qel::inpatient
{

// One admission (adding) or edit of a stay, as typed. Ids are the controls' values as they
// stand; the builders keep only valid row ids.
struct TAdmission {
    bool adding = true;
    QString patientId;  // empty: a new patient is created with the stay
    QString stayId;     // edit: the stay; add: empty
    int openState = -1; // edit: the stay's state when the dialog opened
    qint64 openBed = 0; // edit: its bed then (0: none)
    bool mayAddPatient = true;
    bool requireDiseaseAndDoctor = false; // flow parameter: disease and doctor required
    bool rememberDefaults = false;        // add: the window's defaults are stored for next time
    QString opterId;

    // patient
    QString name, card, birthday, sex, typeId, payType, certificateNo, idCardNo, ageUnit;
    int iptimes = 0;
    // stay
    QString inCode, patientNo, inDate, inway, wardId, inZk, feeId, feeName, deptId;
    QString inDocId, zsDocId, nurseId, otherDocs, mzzd, zyzd, memo, inType;
    QString guarantor, guarantorTel, guarantorUnit, invoiceType, note1, note2, note3, diet;
    QString alertAmount;
    QString diseaseId; // the disease chosen in the third site field (its text is note3)
};

// What the save found out on the server before building the statements.
struct TAdmissionFound {
    QString stayId;       // add: the new stay's id; edit: the stay
    QString newPatientId; // a new patient's id (empty for an existing patient)
    bool cardRowExists = false;
    QString patientCode, pinyin, wb;
    // edit: the nursing grade the stay has now and its name; nullopt: no open stay row
    std::optional<QString> oldFeeId;
    QString oldFeeName;
};

// The first refusal of the typed value that needs no server, empty when there is none.
QString AdmissionChecks(const TAdmission &a);

// The server's admission check (p_Ihp_IsSave) for the value; stayId stands for the stay's
// id ("0" or empty: none yet).
QString AdmissionIsSaveCall(const TAdmission &a, const QString &stayId);
// Counts ("count") of other stays with the case number, and of stays holding the admission
// number incode (anyState: also discharged ones) other than the patient's own on an edit.
QString CaseNumberCountSql(const TAdmission &a);
QString AdmissionNumberCountSql(const TAdmission &a, const QString &incode, bool anyState);
// Edit: the stay's state and bed now; its nursing grade ("feeid") and that grade's name
// ("hlname") while it is open.
QString StayStateSql(const TAdmission &a);
QString NursingGradeSql(const TAdmission &a);
// The refusal when the stay changed since the dialog opened.
QString StayChangedRefusal();

// The statements of the save's one transaction, in order: the server's checks again, the
// card and patient of a new patient, the remembered defaults, the stay (insert, or a
// state-checked update with its nursing grade change logged and its row count checked), the
// patient's stay count and admission number. nextKey gives the ids of the extra rows.
TStringList AdmissionStatements(const TAdmission &a, const TAdmissionFound &found,
                                const std::function<qint64()> &nextKey);

} // namespace qel::inpatient
