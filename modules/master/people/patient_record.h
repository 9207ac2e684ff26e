#pragma once
// The patient master record (t_cli_patient) as the patient windows share it: the number
// query, the fields derived from other fields (birthday from the identity number, age and
// birthday with the lock that keeps the two directions apart), the card link statements of
// a save, the photo's names on the server and in the user's cache, and the disable
// statement. Headless: SQL goes through the TCP client the caller hands in.

#include "core/transport/exec_reply.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TkivTCPClient;

namespace qel::people
{

// "exec p_genOnlyCode t_cli_patient,code,'',1": its first row's "code" is the proposal.
QString PatientNumberQuery();
// The proposal; empty when the query fails.
QString ProposePatientNumber(TkivTCPClient *client);

// The birthday an identity number gives: characters 7-14 as yyyymmdd, for a number longer
// than 14 characters. Nothing (the birthday stays) for a shorter number, a date part that
// is no date (every 15-character number: its date is yymmdd) or a date still to come.
std::optional<QDate> BirthdayFromIdCard(const QString &idCardNo);

// An age of more than 120 years (unit "1") goes back to "1"; anything else stays.
QString CheckedAge(const QString &age, const QString &unit);

// The age unit and number of a birthday, the server's clock as "now".
QString AgeUnitQuery(const QDateTime &birthday);
// The birthday of an age and unit; empty when either is no integer.
QString BirthdayQuery(const QString &age, const QString &unit);

// The age and birthday boxes of a patient window: one lock keeps the two directions from
// triggering each other. query runs a statement and gives its first row's named values
// (nothing when it failed or gave no row).
class TAgeBirthdayLink
{
public:
    using TQuery = std::function<std::optional<QVariantMap>(const QString &sql)>;
    explicit TAgeBirthdayLink(TQuery query) : m_query(std::move(query)) {}

    // The birthday changed: age and unit from the server. False while locked or when no
    // row came back (age and unit stay).
    bool birthdayChanged(const QDateTime &birthday, QString &age, QString &unit);
    // The age or the unit changed: the age is checked (also while locked), an empty age
    // becomes "1", an empty unit "1", then the birthday comes from the server (now when its
    // answer is no date). False while locked or when the query failed.
    bool ageChanged(QString &age, QString &unit, QDateTime &birthday);
    bool locked() const { return m_locked; }

private:
    TQuery m_query;
    bool m_locked = false;
};

// ---- card link of a save ----
struct TCardLinkInput {
    QString patientId;    // the saved patient's id
    QString cardText;     // the card box as typed
    QString typeId;       // the member type box
    QString cardClass;    // the window's card class
    QString opterId;      // the operator
    QString serverTime;   // "yyyy-MM-dd HH:mm:ss" of the server
    bool isNew = false;   // add mode
    std::function<qint64()> newKey;              // the host's key generator
    std::function<bool(const QString &)> askYes; // the gift question; unset: No
};

struct TCardLinkPlan {
    bool ok = false;
    QString error;
    QString cardno;   // what goes into t_cli_patient.cardno (" " without a card)
    int cardState = -1; // the state read, -1 without a card row
    // The transaction of the save: guard first, then the patient's own statements, then
    // these (the caller puts its patient insert or update between the two lists).
    QStringList guard;
    QStringList statements;
};

// Reads the card (at once) and builds the link statements of the save. Not ok when a
// query failed: then nothing may be written.
TCardLinkPlan PlanCardLink(TkivTCPClient *client, const TCardLinkInput &in);

// ---- photo ----
// "<id>." + the file's suffix with its full stop, as the file system gives it: x.JPG of
// patient 1234 is "1234..JPG" (stored rows rely on the double full stop).
QString PhotoName(const QString &patientId, const QString &localFile);
QString PhotoServerPath(const QString &photo); // "patientimage\" + photo
// Where a fetched photo goes: the user's cache folder, under the base name of photo only.
QString PhotoCachePath(const QString &photo);
// Uploads after a successful save; the photo column's value, empty on failure.
QString UploadPhoto(TkivTCPClient *client, const QString &patientId, const QString &localFile);
// Fetches a stored photo; the local file, empty when photo is empty or the fetch failed.
QString FetchPhoto(TkivTCPClient *client, const QString &photo);

// ---- disabling ----
// Disables the patient unless a stay of theirs is open (states 0 to 3); the condition
// travels with the update, so a stay opened since the window read the patient still
// counts. The statement must touch one row.
QString DisablePatientStatement(const QString &patientId);
QString DisableRefusal(); // "该病人正在住院请出院后再做停用"
using qel::transport::AffectedRows;
// Sends the statement alone; empty when the patient was disabled, else the refusal or the
// server's error.
QString DisablePatient(TkivTCPClient *client, const QString &patientId);

} // namespace qel::people
