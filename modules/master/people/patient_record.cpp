/*
 * Builds the statements and paths around the patient master record, and runs the few that need the
 * server through the TkivTCPClient the caller passes; a null client or an unset OpenSQL or ExecSQL
 * counts as a failure. The query builders, the photo names and CheckedAge are pure string work.
 * TAgeBirthdayLink reaches the server only through the query function it was built with.
 * PlanCardLink reads the card at once but writes nothing: its guard and statements lists are for
 * the caller's save transaction.
 */
#include "modules/master/people/patient_record.h"

#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "modules/master/people/member_card.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace qel::people
{

namespace
{
// True only when a client exists, its OpenSQL handler is set and that handler reports success; the
// rows land in q, so callers still check IsEmpty before reading fields.
bool openRows(TkivTCPClient *client, const QString &sql, TADOQuery &q)
{
    return client && client->OpenSQL && client->OpenSQL(sql, &q, QString(), false);
}

QString fieldText(const TADOQuery &q, const QString &name)
{
    TField *f = q.FieldByName(name);
    return f ? f->AsString() : QString();
}

// Whole-string parse after trimming: " 30 " gives 30, while "", "30a" or "3.5" give nothing.
std::optional<qint64> integerOf(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}
} // namespace

QString PatientNumberQuery()
{
    return QStringLiteral("exec p_genOnlyCode t_cli_patient,code,'',1");
}

// A failed query and a result without rows both give an empty string, so callers cannot tell the
// two apart.
QString ProposePatientNumber(TkivTCPClient *client)
{
    TADOQuery q;
    if (!openRows(client, PatientNumberQuery(), q) || q.IsEmpty())
        return QString();
    return fieldText(q, QStringLiteral("code")).trimmed();
}

std::optional<QDate> BirthdayFromIdCard(const QString &idCardNo)
{
    // A 15-character number holds its date as yymmdd at 7-12: characters 7-14 are no
    // date there, whatever they happen to read as.
    if (idCardNo.size() <= 14 || idCardNo.size() == 15)
        return std::nullopt;
    // mid(6, 8) is zero-based, so it takes characters 7-14; text that is no real calendar date
    // there gives an invalid QDate, and today itself is still accepted.
    const QDate d = QDate::fromString(idCardNo.mid(6, 8), QStringLiteral("yyyyMMdd"));
    if (!d.isValid() || d > QDate::currentDate())
        return std::nullopt;
    return d;
}

QString CheckedAge(const QString &age, const QString &unit)
{
    // Only unit "1" with an integer above 120 is reset: ("130", "1") gives "1", while ("120",
    // "1"), ("130", "2") and a non-integer "abc" come back as given.
    const std::optional<qint64> years = integerOf(age);
    if (unit.trimmed() == u"1" && years && *years > 120)
        return QStringLiteral("1");
    return age;
}

QString AgeUnitQuery(const QDateTime &birthday)
{
    // One quoted birthday, seconds included, feeds both calls: the third argument 0 fills the
    // column named unit and 1 the column named age, the names birthdayChanged reads.
    const QString b = SqlQuoted(birthday.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return QStringLiteral("select dbo.f_getAgeUtil(") + b +
           QStringLiteral(",getdate(),0) unit,dbo.f_getAgeUtil(") + b +
           QStringLiteral(",getdate(),1) age");
}

QString BirthdayQuery(const QString &age, const QString &unit)
{
    const std::optional<qint64> a = integerOf(age), u = integerOf(unit);
    if (!a || !u)
        return QString();
    // The parsed values are rewritten with QString::number, so only digits and a sign reach the
    // SQL: age " 30 " with unit "1" gives " select dbo.f_getBirthday(30,1,getdate()) date".
    return QStringLiteral(" select dbo.f_getBirthday(") + QString::number(*a) +
           QLatin1Char(',') + QString::number(*u) + QStringLiteral(",getdate()) date");
}

bool TAgeBirthdayLink::birthdayChanged(const QDateTime &birthday, QString &age, QString &unit)
{
    if (m_locked)
        return false;
    // The lock is held only while m_query runs, so a call arriving from inside the query returns
    // false instead of recursing; it is released whether or not a row came back.
    m_locked = true;
    const std::optional<QVariantMap> row = m_query(AgeUnitQuery(birthday));
    if (row) {
        age = row->value(QStringLiteral("age")).toString();
        unit = row->value(QStringLiteral("unit")).toString();
    }
    m_locked = false;
    return row.has_value();
}

bool TAgeBirthdayLink::ageChanged(QString &age, QString &unit, QDateTime &birthday)
{
    age = CheckedAge(age, unit);
    if (m_locked)
        return false;
    m_locked = true;
    if (age.trimmed().isEmpty())
        age = QStringLiteral("1");
    if (unit.trimmed().isEmpty())
        unit = QStringLiteral("1");
    const QString sql = BirthdayQuery(age, unit);
    // A non-integer age or unit leaves sql empty; the query is then skipped and the call reports
    // false with the birthday unchanged, though the "1" defaults above stay in age and unit.
    const std::optional<QVariantMap> row = sql.isEmpty() ? std::nullopt : m_query(sql);
    if (row) {
        const QString text = row->value(QStringLiteral("date")).toString().trimmed();
        // The answer is tried in the seconds format, then as ISO; text in neither form sets the
        // birthday to the local current time, and the call still reports true.
        QDateTime d = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid())
            d = QDateTime::fromString(text, Qt::ISODate);
        birthday = d.isValid() ? d : QDateTime::currentDateTime();
    }
    m_locked = false;
    return row.has_value();
}

// Returns early, ok false and the client's last error set, only when the card read or the gift
// read fails; every other path, an empty card box included, ends with ok true.
TCardLinkPlan PlanCardLink(TkivTCPClient *client, const TCardLinkInput &in)
{
    TCardLinkPlan plan;
    const QString card = in.cardText.trimmed();
    // The stored number keeps the box's untrimmed text while the SQL uses the trimmed text; an
    // empty box becomes a single space in both.
    plan.cardno = in.cardText.isEmpty() ? QStringLiteral(" ") : in.cardText;
    const QString quotedCard = SqlQuoted(card.isEmpty() ? QStringLiteral(" ") : card);
    const QString patient = SqlQuoted(in.patientId);
    const QString opter = SqlQuoted(in.opterId);
    const QString now = SqlQuoted(in.serverTime);
    // Each call draws a fresh key, so the gift insert's id and code get two separate values;
    // without a newKey every key is 0.
    auto key = [&in] { return QString::number(in.newKey ? in.newKey() : 0); };

    if (!card.isEmpty()) {
        TADOQuery q;
        if (!openRows(client, QStringLiteral("select count(*) count,state from T_Bas_Card "
                                             "where  cardno = ") +
                                  quotedCard + QStringLiteral(" group by state "),
                      q)) {
            plan.error = client ? client->LastError() : QString();
            return plan;
        }
        // Rows come grouped by state and only the first group's count and state are read; no row,
        // or a count of 0, means no card.
        const bool found =
            !q.IsEmpty() && fieldText(q, QStringLiteral("count")).toLongLong() > 0;
        plan.cardState = found ? fieldText(q, QStringLiteral("state")).toInt() : -1;
        // Only an unissued card is issued here; a card found in any other state gets no statement
        // from this branch, leaving just the add-mode update below.
        if (found && plan.cardState == csUnissued) {
            // Another window may issue the same card meanwhile: the guard refuses then.
            plan.guard << MemberCardGuardStatement(card, in.patientId, QStringLiteral("issue"));
            plan.statements << QStringLiteral("update T_Bas_Card set typeid=") +
                                   SqlQuoted(in.typeId) + QStringLiteral(",state=1,Issueer=") +
                                   opter + QStringLiteral(",Issuedate=") + now +
                                   QStringLiteral(",patientid=") + patient +
                                   QStringLiteral(",CardClassID=") + SqlQuoted(in.cardClass) +
                                   QStringLiteral(" where cardno = ") + quotedCard +
                                   QStringLiteral(" and state=0");
            TADOQuery gift;
            if (!openRows(client, QStringLiteral("select disamt from T_Bas_Card where  state =0 "
                                                 "and cardno = ") +
                                      quotedCard,
                          gift)) {
                plan.error = client ? client->LastError() : QString();
                return plan;
            }
            Currency amount;
            if (!gift.IsEmpty())
                Currency::tryParse(fieldText(gift, QStringLiteral("disamt")).trimmed(), amount);
            // The gift is offered only for an amount above Currency() and only when askYes is set
            // and answers yes; a missing disamt row leaves the default amount, so nothing is
            // offered.
            if (amount > Currency() && in.askYes &&
                in.askYes(QStringLiteral("该卡号【") + card + QStringLiteral("】有赠送金额：") +
                          amount.toString() + QStringLiteral("是否添加到该患者？"))) {
                plan.statements
                    << QStringLiteral("insert into t_cli_patient_payment(id,code,patientid,sflag,"
                                      "type,payflag,amount,checkoutid,opterid,optdate,memo,"
                                      "cardno) values(") +
                           key() + QStringLiteral(",'") + key() + QStringLiteral("',") + patient +
                           QStringLiteral(",3,0,'9',") + amount.toString() +
                           QStringLiteral(",0,") + opter + QLatin1Char(',') + now +
                           QStringLiteral(",'病人添加卡赠送',") + quotedCard + QLatin1Char(')')
                    << IssueGiftStatement(card);
            }
        } else if (!found) {
            plan.statements << QStringLiteral("insert into T_Bas_Card(cardno,typeid,cashmt,validity,"
                                              "selfflag,state,patientid,Issueer,Issuedate,"
                                              "opterid,optdatetime,groupno,CardClassID) values(") +
                                   quotedCard + QLatin1Char(',') + SqlQuoted(in.typeId) +
                                   QStringLiteral(",0,'0','1',1,") + patient + QLatin1Char(',') +
                                   opter + QLatin1Char(',') + now + QLatin1Char(',') + opter +
                                   QLatin1Char(',') + now + QLatin1Char(',') + key() +
                                   QLatin1Char(',') + SqlQuoted(in.cardClass) + QLatin1Char(')');
        }
    }
    // In add mode the card takes over the patient row's typeid through a join on cardno; it sits
    // in the list that runs after the caller's patient insert, since that row must exist for the
    // join to match.
    if (in.isNew)
        plan.statements << QStringLiteral("UPDATE a SET a.typeid=b.typeid  FROM T_Bas_Card a, "
                                          "t_cli_patient b   WHERE a.cardno=b.cardno and "
                                          "a.cardno=") +
                               quotedCard;
    plan.ok = true;
    return plan;
}

QString PhotoName(const QString &patientId, const QString &localFile)
{
    const QString suffix = QFileInfo(localFile).suffix();
    // The full stop after the id is always added and the suffix brings its own, so a file without
    // a suffix gives "1234."; only the id is trimmed.
    return patientId.trimmed() + QLatin1Char('.') +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QString PhotoServerPath(const QString &photo)
{
    return QStringLiteral("patientimage\\") + photo;
}

QString PhotoCachePath(const QString &photo)
{
    // Stored names are the server's: either separator may appear, and only the last part
    // may name a local file.
    const QStringList parts = photo.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    // Only the last segment is kept, trimmed: "patientimage\1234..JPG" and "a/b/1234..JPG" both
    // give "1234..JPG", while a trailing separator, "." or ".." gives an empty path, so FetchPhoto
    // fetches nothing.
    QString base = parts.isEmpty() ? QString() : parts.last().trimmed();
    if (base.isEmpty() || base == u"." || base == u"..")
        return QString();
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                        QStringLiteral("/patientimage");
    return QDir(dir).filePath(base);
}

QString UploadPhoto(TkivTCPClient *client, const QString &patientId, const QString &localFile)
{
    const QString photo = PhotoName(patientId, localFile);
    if (!client || !client->PutNewFile(localFile, PhotoServerPath(photo)))
        return QString();
    return photo;
}

QString FetchPhoto(TkivTCPClient *client, const QString &photo)
{
    const QString local = PhotoCachePath(photo);
    if (local.isEmpty() || !client)
        return QString();
    QDir().mkpath(QFileInfo(local).absolutePath());
    return client->GetNewFile(PhotoServerPath(photo.trimmed()), local) ? local : QString();
}

QString DisablePatientStatement(const QString &patientId)
{
    const QString id = SqlQuoted(patientId.trimmed());
    return QStringLiteral("update t_cli_patient set state=1 where id=") + id +
           QStringLiteral(" and not exists (select 1 from T_Ihp_Inhospital where state  in "
                          "(0,1,2,3)  and patientid = ") +
           id + QLatin1Char(')');
}

QString DisableRefusal()
{
    return QStringLiteral("该病人正在住院请出院后再做停用");
}

QString DisablePatient(TkivTCPClient *client, const QString &patientId)
{
    if (!client || !client->ExecSQL)
        return DisableRefusal();
    if (!client->ExecSQL(DisablePatientStatement(patientId), QString()))
        return client->LastError();
    // Success needs exactly one affected row, as AffectedRows reads it from LastError's text; zero
    // rows, from an open stay or an unknown id, gives the refusal.
    return AffectedRows(client->LastError()) == 1 ? QString() : DisableRefusal();
}

} // namespace qel::people
