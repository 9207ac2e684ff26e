// The demo database's stays as the inpatient windows rely on them: a patient has at most one
// open stay (any state but 4 discharged and 5 cancelled), and every stay is in a state the
// register knows.

#include "core/session/password_digest.h"
#include "tests/peers/appserver/demo_engine.h"

namespace
{

// The rows of sql, each its columns joined by "/", joined by "; ".
QString rows(DemoEngine &d, const QString &sql)
{
    const qel::appserver::SqlOutcome out = d.s->open(sql);
    EXPECT_TRUE(out.ok) << sql.toStdString() << ": " << out.error.toStdString();
    QStringList lines;
    if (out.ok && out.rows)
        for (const auto &row : out.rows->rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            lines << cells.join(u'/');
        }
    return lines.join(QStringLiteral("; "));
}

TEST(DemoStays, OnePatientHasOneOpenStayInAStateTheRegisterKnows)
{
    DemoEngine d(QStringLiteral("demo-stays.sqlite"));
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    ASSERT_GT(d.scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital")).toInt(), 10);
    EXPECT_EQ(
        rows(d, QStringLiteral("select patientid, count(*), min(id), max(id) from T_Ihp_Inhospital "
                               "where state not in (4, 5) group by patientid having "
                               "count(*) > 1")),
        QString())
        << "patients with two open stays (patient/count/first/last)";
    EXPECT_EQ(rows(d, QStringLiteral("select id, state from T_Ihp_Inhospital where state is "
                                     "null or state not in (0, 1, 2, 3, 4, 5)")),
              QString())
        << "stays in no known state (stay/state)";
}

// The admission dialog saves a demo stay as it stands: no other stay holds its case number,
// and an open stay has the admission number, ward, department, admission way, condition and
// nursing grade the dialog requires.
TEST(DemoStays, EachStayHasItsOwnCaseNumberAndAnOpenStayTheAdmissionsRequiredFields)
{
    DemoEngine d(QStringLiteral("demo-stay-admission.sqlite"));
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    EXPECT_EQ(rows(d, QStringLiteral("select a.PatientNo, a.id, b.id from T_Ihp_Inhospital a join "
                                     "T_Ihp_Inhospital b on b.PatientNo = a.PatientNo and b.id > "
                                     "a.id where isnull(a.PatientNo, '') <> '' order by a.id, "
                                     "b.id"))
                  .toStdString(),
              "")
        << "case numbers held by two stays (number/stay/stay)";
    EXPECT_EQ(rows(d, QStringLiteral("select id, isnull(incode, ''), isnull(wardid, ''), "
                                     "isnull(deptid, ''), isnull(inway, ''), isnull(inzk, ''), "
                                     "isnull(feeid, '') from T_Ihp_Inhospital where state not in "
                                     "(4, 5) and (isnull(incode, '') = '' or wardid is null or "
                                     "deptid is null or isnull(inway, '') = '' or isnull(inzk, "
                                     "'') = '' or feeid is null) order by id"))
                  .toStdString(),
              "")
        << "open stays lacking a required field (stay/incode/ward/dept/way/condition/grade)";
    // The lists showing 病人性质 have it for every open stay.
    EXPECT_EQ(rows(d, QStringLiteral("select id from T_Ihp_Inhospital where state not in (4, 5) "
                                     "and isnull(patienttype, '') = '' order by id"))
                  .toStdString(),
              "")
        << "open stays without a patient type";
}

// Ward 1's doctor and nurse, whose stays the demo holds, log in with the passwords README
// gives, in the clinicians' role and on ward 1.
TEST(DemoStays, TheWardsDoctorAndNurseLogInOnTheirWard)
{
    DemoEngine d(QStringLiteral("demo-ward-staff.sqlite"));
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    const struct {
        const char *code, *password;
        int id;
    } staff[] = {{"D6901", "doctor123", 6901}, {"N6903", "nurse123", 6903}};
    for (const auto &s : staff) {
        SCOPED_TRACE(s.code);
        const QString code = QString::fromLatin1(s.code);
        EXPECT_EQ(rows(d, QStringLiteral("select password, roleid from v_sys_User where code = '") +
                              code + QStringLiteral("'")),
                  PasswordDigest(code, QString::fromLatin1(s.password)) + QStringLiteral("/5"));
        EXPECT_EQ(d.scalar(QStringLiteral("select count(*) from t_ihp_user_ward where wardId = 1 "
                                          "and userId = ") +
                           QString::number(s.id))
                      .toInt(),
                  1);
    }
    EXPECT_GT(d.scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital where state = 1 and "
                                      "zsdocid = 6901"))
                  .toInt(),
              0);
}

// A stay in a bed lies in a ward its doctor and its nurse work on: the register, the
// doctor's and the nurse's stations of the one who cares for it list it.
TEST(DemoStays, AStayInABedLiesInAWardOfItsDoctorAndItsNurse)
{
    DemoEngine d(QStringLiteral("demo-stay-wards.sqlite"));
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    ASSERT_GT(d.scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital where state in "
                                      "(1, 2) and bedid is not null"))
                  .toInt(),
              2);
    const QString outside = rows(
        d, QStringLiteral("select i.id, i.wardid, u.id from T_Ihp_Inhospital i join v_sys_User u "
                          "on u.id in (i.zsdocid, i.nurseid) where i.state in (1, 2) and "
                          "i.bedid is not null and not exists (select 1 from t_ihp_user_ward w "
                          "where w.wardId = i.wardid and w.userId = u.id) order by i.id, u.id"));
    EXPECT_TRUE(outside.isEmpty()) << "stays whose carer may not work on their ward "
                                      "(stay/ward/user): "
                                   << outside.toStdString();
}

} // namespace

