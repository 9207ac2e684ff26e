// The patient record's derived fields, photo names, card link and disabling: the pure rules
// as tables, the link and the disable on the stand-in server with the money invariant after
// each save.

#include "core/transport/tcp_client.h"
#include "modules/master/people/member_card.h"
#include "modules/master/people/patient_record.h"
#include "platform/vcl/string_list.h"
#include "tests/support/module_fixture.h"
#include "tests/support/money_invariant.h"

#include <QFile>
#include <QTemporaryDir>

using namespace qel::people;
using qelinpatienttest::ModuleWindowTest;

// A birthday comes only from an 18-character number whose date part is a real date not in the
// future; a final X is accepted. Fourteen characters, month 13, the 15-character form (even when
// its date part would read as a date), a future date and an empty string all give no birthday.
TEST(PatientFields, BirthdayFromTheIdentityNumber)
{
    struct Case {
        const char *idCard;
        QDate birthday; // invalid: the birthday stays
    } cases[] = {
        {"11010119900307", {}},                         // 14 characters
        {"110101199003071234", QDate(1990, 3, 7)},      // 18
        {"11010119900307123X", QDate(1990, 3, 7)},      // final X
        {"110101199013071234", {}},                     // month 13
        {"110101900307123", {}},                        // 15 digits: date part is no date
        {"110101191203071", {}},                        // even when it reads as one
        {"110101209912311234", {}},                     // a birthday to come
        {"", {}},
    };
    for (const Case &c : cases) {
        const std::optional<QDate> d = BirthdayFromIdCard(QString::fromLatin1(c.idCard));
        // value_or turns no answer into an invalid QDate, so rows with an invalid birthday expect
        // no answer.
        EXPECT_EQ(d.value_or(QDate()), c.birthday) << c.idCard;
    }
}

// With unit "1", an age above 120 falls back to "1"; 120 itself, and any age under another unit,
// stays as typed. An empty age stays empty.
TEST(PatientFields, AgeAboveOneHundredTwentyYearsGoesBackToOne)
{
    struct Case {
        const char *age, *unit, *checked;
    } cases[] = {
        {"121", "1", "1"}, {"120", "1", "120"}, {"121", "2", "121"},
        {"999", "3", "999"}, {"", "1", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckedAge(QString::fromLatin1(c.age), QString::fromLatin1(c.unit)),
                  QString::fromLatin1(c.checked))
            << c.age << "/" << c.unit;
    // Age and unit enter SQL as parsed integers only.
    EXPECT_EQ(BirthdayQuery(QStringLiteral(" 30"), QStringLiteral("1")),
              QStringLiteral(" select dbo.f_getBirthday(30,1,getdate()) date"));
    // Text that does not parse as an integer gives an empty query, so nothing typed in the box is
    // pasted into SQL.
    EXPECT_TRUE(BirthdayQuery(QStringLiteral("1,1,getdate());delete t--"), QStringLiteral("1"))
                    .isEmpty());
}

// While a query is in flight, the callback calls back into ageChanged, as a box set from an answer
// would. The link must not query again (the nested call returns false) but must still cap the age.
// Without the lock, the nested call would query, re-enter the callback and recurse without end;
// queries staying at 1 shows it did not.
TEST(PatientFields, AgeAndBirthdayDoNotTriggerEachOther)
{
    int queries = 0;
    TAgeBirthdayLink *self = nullptr;
    TAgeBirthdayLink link([&](const QString &sql) -> std::optional<QVariantMap> {
        ++queries;
        // A box set from the answer fires the other direction at once: it must not query.
        QString age = QStringLiteral("121"), unit = QStringLiteral("1");
        QDateTime birthday;
        EXPECT_FALSE(self->ageChanged(age, unit, birthday));
        EXPECT_EQ(age, QStringLiteral("1")); // the check runs even while locked
        if (sql.contains(QStringLiteral("f_getAgeUtil")))
            return QVariantMap{{QStringLiteral("age"), 36}, {QStringLiteral("unit"), 1}};
        return QVariantMap{{QStringLiteral("date"), QStringLiteral("no date")}};
    });
    // The callback needs the link it belongs to, which exists only after construction, so it reads
    // self through the reference capture.
    self = &link;
    QString age, unit;
    ASSERT_TRUE(link.birthdayChanged(QDateTime(QDate(1990, 3, 7), QTime()), age, unit));
    EXPECT_EQ(age, QStringLiteral("36"));
    EXPECT_EQ(queries, 1);
    age.clear();
    unit.clear();
    QDateTime birthday;
    ASSERT_TRUE(link.ageChanged(age, unit, birthday));
    EXPECT_EQ(age, QStringLiteral("1"));
    EXPECT_EQ(unit, QStringLiteral("1"));
    EXPECT_TRUE(birthday.isValid()); // an answer that is no date gives now
    // After both calls the lock is released, so the next edit can query again.
    EXPECT_FALSE(link.locked());
}

// The name is the patient code, two full stops and the extension in its given case, and the server
// path puts it under patientimage. The cache path keeps only the base name under a patientimage
// folder, so a name that climbs with .. in either slash style lands inside that folder, and a name
// that is only .. gives no path.
TEST(PatientFields, PhotoNamesKeepTheDoubleFullStopAndFetchByBaseName)
{
    EXPECT_EQ(PhotoName(QStringLiteral("1234"), QStringLiteral("/home/u/x.JPG")),
              QStringLiteral("1234..JPG"));
    EXPECT_EQ(PhotoServerPath(QStringLiteral("1234..JPG")),
              QStringLiteral("patientimage\\1234..JPG"));
    const QString local = PhotoCachePath(QStringLiteral("..\\..\\x"));
    EXPECT_TRUE(local.endsWith(QStringLiteral("/patientimage/x"))) << local.toStdString();
    EXPECT_FALSE(local.contains(QStringLiteral(".."))) << local.toStdString();
    EXPECT_EQ(PhotoCachePath(QStringLiteral("a/../1234..JPG")).section(u'/', -1),
              QStringLiteral("1234..JPG"));
    EXPECT_TRUE(PhotoCachePath(QStringLiteral("..")).isEmpty());
}

namespace
{
// resetCards runs before and after each test; the link test also calls it between its cases.
class PatientOnServer : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        resetCards();
    }
    void TearDown() override
    {
        resetCards();
        ModuleWindowTest::TearDown();
    }
    // Removes patients 7900 to 7999, stays 9900 to 9999 and the payments on HY3000 and HY9001,
    // deletes HY9001, and returns HY3000 to state 0 with no holder or issuer.
    void resetCards()
    {
        exec(QStringLiteral("delete from t_cli_patient where id between 7900 and 7999"));
        exec(QStringLiteral("delete from T_Ihp_Inhospital where id between 9900 and 9999"));
        exec(QStringLiteral("delete from t_cli_patient_payment where cardno in ('HY3000', "
                            "'HY9001')"));
        exec(QStringLiteral("delete from T_Bas_Card where cardno = 'HY9001'"));
        exec(QStringLiteral("update T_Bas_Card set state = 0, patientid = '', Issueer = null "
                            "where cardno = 'HY3000'"));
    }
    // A link request for a new patient with card type 9001, class "2" and operator 1. newKey hands
    // out 880001, 880002 and so on from the fixture's counter; askYes records each question in
    // boxes and answers with the case's yes.
    TCardLinkInput input(const QString &patient, const QString &card, bool yes)
    {
        TCardLinkInput in;
        in.patientId = patient;
        in.cardText = card;
        in.typeId = QStringLiteral("9001");
        in.cardClass = QStringLiteral("2");
        in.opterId = QStringLiteral("1");
        in.serverTime = QStringLiteral("2026-12-14 10:00:00");
        in.isNew = true;
        in.newKey = [this] { return ++key; };
        in.askYes = [this, yes](const QString &q) {
            boxes << q;
            return yes;
        };
        return in;
    }
    // The save's transaction: guard, the patient's insert, the link statements.
    bool save(const TCardLinkPlan &plan, const QString &patient)
    {
        TStringList sqls;
        for (const QString &s : plan.guard)
            sqls.Add(s);
        sqls.Add(QStringLiteral("insert into t_cli_patient(id, code, name, cardno) values(") +
                 patient + QStringLiteral(", 'T") + patient + QStringLiteral("', '测试', '") +
                 plan.cardno + QStringLiteral("')"));
        for (const QString &s : plan.statements)
            sqls.Add(s);
        return client->TransSQL(sqls, QString());
    }
    qint64 key = 880000;
};
} // namespace

// Each case starts from resetCards. A number with no card row is created in state 1 for 7901.
// HY3000 carries a gift of 30 and ends in state 1 either way, but only a Yes adds the 30 as
// disamt, sets typeid 9001 and writes one payflag 9 row. HY2001 keeps its holder, 7003. Only
// HY3000 raises the question.
TEST_F(PatientOnServer, CardLinkByCardState)
{
    struct Case {
        const char *name, *card;
        bool yes;
        const char *cardState, *cardHolder, *disamt, *typeId, *giftRows;
    } cases[] = {
        {"no card row: created issued", "HY9001", true, "1", "7901", "0", "", "0"},
        {"made with a gift, Yes", "HY3000", true, "1", "7901", "30", "9001", "1"},
        {"made with a gift, No", "HY3000", false, "1", "7901", "0", "", "0"},
        {"issued card: linked as it is", "HY2001", true, "1", "7003", "0", "", "0"},
    };
    for (const Case &c : cases) {
        resetCards();
        boxes.clear();
        const QString card = QString::fromLatin1(c.card);
        const TCardLinkPlan plan = PlanCardLink(client.get(), input(QStringLiteral("7901"), card,
                                                                    c.yes));
        ASSERT_TRUE(plan.ok) << c.name;
        ASSERT_TRUE(save(plan, QStringLiteral("7901"))) << c.name << client->LastError().toStdString();
        const QString where = QStringLiteral(" from T_Bas_Card where cardno = '") + card +
                              QStringLiteral("'");
        EXPECT_EQ(scalar(QStringLiteral("select state") + where), QString::fromLatin1(c.cardState))
            << c.name;
        EXPECT_EQ(scalar(QStringLiteral("select patientid") + where),
                  QString::fromLatin1(c.cardHolder))
            << c.name;
        EXPECT_EQ(scalar(QStringLiteral("select disamt from t_cli_patient where id = 7901")),
                  QString::fromLatin1(c.disamt))
            << c.name;
        EXPECT_EQ(scalar(QStringLiteral("select isnull(typeid, '') from t_cli_patient where id = "
                                        "7901")),
                  QString::fromLatin1(c.typeId))
            << c.name;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient_payment where "
                                        "payflag = '9' and patientid = '7901'")),
                  QString::fromLatin1(c.giftRows))
            << c.name;
        EXPECT_EQ(boxes, card == u"HY3000"
                             ? QStringList{QStringLiteral(
                                   "该卡号【HY3000】有赠送金额：30是否添加到该患者？")}
                             : QStringList())
            << c.name;
        // The invariant is checked only on the cards that resetCards puts back.
        if (card != u"HY2001") {
            EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {card}), "") << c.name;
        }
    }
}

TEST_F(PatientOnServer, TwoSavesIssuingOneCardTheSecondIsRefused)
{
    const TCardLinkPlan first =
        PlanCardLink(client.get(), input(QStringLiteral("7901"), QStringLiteral("HY3000"), true));
    const TCardLinkPlan second =
        PlanCardLink(client.get(), input(QStringLiteral("7902"), QStringLiteral("HY3000"), true));
    ASSERT_TRUE(first.ok && second.ok);
    ASSERT_EQ(second.cardState, 0); // both windows read the card before either saved
    ASSERT_TRUE(save(first, QStringLiteral("7901")));
    // The second guard now finds HY3000 out of state 0 and refuses it with the card table's issue
    // refusal; the transaction rolls back, so 7902 is never inserted and the gift of 30 is
    // journalled only once.
    EXPECT_FALSE(save(second, QStringLiteral("7902")));
    EXPECT_TRUE(client->LastError().contains(QStringLiteral("该卡不是未发行的卡，不能发行")))
        << client->LastError().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select patientid from T_Bas_Card where cardno = 'HY3000'")),
              QStringLiteral("7901"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient where id = 7902")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select sum(amount) from t_cli_patient_payment where "
                                    "cardno = 'HY3000'")),
              QStringLiteral("30"));
    EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {QStringLiteral("HY3000")}), "");
}

// 7003's open stay makes DisablePatient refuse and leave state 0; 7901 has no stay and is disabled
// to state 1.
TEST_F(PatientOnServer, DisableIsRefusedWhileAStayIsOpen)
{
    exec(QStringLiteral("insert into t_cli_patient(id, code, name) values(7901, 'T7901', '测试')"));
    // 7003 lies in hospital (a demo stay waiting for a bed).
    EXPECT_EQ(DisablePatient(client.get(), QStringLiteral("7003")), DisableRefusal());
    EXPECT_EQ(scalar(QStringLiteral("select state from t_cli_patient where id = 7003")),
              QStringLiteral("0"));
    EXPECT_EQ(DisablePatient(client.get(), QStringLiteral("7901")), QString());
    EXPECT_EQ(scalar(QStringLiteral("select state from t_cli_patient where id = 7901")),
              QStringLiteral("1"));

    // The window read the patient without a stay; the stay opened before the click.
    exec(QStringLiteral("update t_cli_patient set state = 0 where id = 7901"));
    ASSERT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital where patientid = "
                                    "7901")),
              QStringLiteral("0"));
    // A stay in state 3 counts as open, so this refusal shows the check reads the stay table at
    // the moment of the call.
    exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, state) values(9901, 7901, 3)"));
    EXPECT_EQ(DisablePatient(client.get(), QStringLiteral("7901")), DisableRefusal());
    EXPECT_EQ(scalar(QStringLiteral("select state from t_cli_patient where id = 7901")),
              QStringLiteral("0"));
}

// XDG_CACHE_HOME points at a temporary folder, so the fetched copy must land under it. Uploading
// returns the double-full-stop name, and fetching that name gives back the same bytes.
TEST_F(PatientOnServer, PhotoTravelsUnderTheDoubleFullStopName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    const QString picture = dir.filePath(QStringLiteral("x.JPG"));
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8 picture of 1234");
    }
    EXPECT_EQ(UploadPhoto(client.get(), QStringLiteral("1234"), picture),
              QStringLiteral("1234..JPG"));
    const QString local = FetchPhoto(client.get(), QStringLiteral("1234..JPG"));
    EXPECT_TRUE(local.startsWith(dir.filePath(QStringLiteral("cache")))) << local.toStdString();
    QFile back(local);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("\xFF\xD8 picture of 1234"));
    // A stored name that climbs out lands in the cache folder by its base name, or nowhere.
    const QString climbed = FetchPhoto(client.get(), QStringLiteral("..\\..\\1234..JPG"));
    EXPECT_TRUE(climbed.isEmpty() || climbed == local) << climbed.toStdString();
    qputenv("XDG_CACHE_HOME", oldCache);
}

// The proposed number must be non-empty and not used by any patient row.
TEST_F(PatientOnServer, NumberProposalComesFromTheServer)
{
    const QString first = ProposePatientNumber(client.get());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient where code = '") + first +
                     QStringLiteral("'")),
              QStringLiteral("0"));
}
