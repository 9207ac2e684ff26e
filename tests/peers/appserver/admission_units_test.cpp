// The admission's server units on the demo database: the checks a save runs before and
// inside its transaction, the case-number preview, and the age and birthday functions.
#include "peers/appserver/demo_loader.h"
#include "peers/appserver/procedures/age_functions.h"
#include "peers/appserver/procedures/server_procedures.h"
#include "peers/appserver/sql_engine.h"
#include "tests/peers/appserver/demo_engine.h"
#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>

using namespace qel::appserver;

namespace
{
// Opens the demo engine on admission.sqlite. Each test checks ready, and reports error if it is
// false, before calling procedures through s.
struct AdmissionDemo : DemoEngine {
    AdmissionDemo() : DemoEngine(QStringLiteral("admission.sqlite")) {}
};
} // namespace

TEST(AdmissionUnits, AgeAndItsUnitBetweenTwoDates)
{
    // Going by the cases, unit 1 counts years, 2 months, 3 days and 4 hours. A null QVariant means
    // the function must return null for text that is not a date.
    struct Case {
        const char *birthday, *date;
        QVariant unit, age;
    };
    // Only whole units count. Someone born 1980-05-01 is 45 at 2026-04-30 23:00 and 46 at
    // midnight. From 2026-01-10 to noon on 2026-03-09 is one month, because the second month is
    // not yet full. A birthday after the date gives 0 hours, and a 'T' between date and time is
    // read too.
    const Case cases[] = {
        {"1980-05-01", "2026-04-30 23:00:00", 1, 45},
        {"1980-05-01", "2026-05-01 00:00:00", 1, 46},
        {"2025-03-09", "2026-03-09", 1, 1},
        {"2026-01-10", "2026-03-09 12:00:00", 2, 1},
        {"2025-03-10", "2026-03-09", 2, 11},
        {"2026-03-01 08:00:00", "2026-03-05 07:00:00", 3, 3},
        {"2026-03-05 01:00:00", "2026-03-05T07:30:00", 4, 6},
        {"2026-03-06", "2026-03-05", 4, 0},
        {"not a date", "2026-03-05", QVariant(), QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.birthday) + " / " + c.date);
        // Both calls take the same pair of strings, and the last argument picks the answer: 0
        // gives the unit and 1 gives the age.
        EXPECT_EQ(AgeOrUnitBetween(QString::fromLatin1(c.birthday), QString::fromLatin1(c.date), 0),
                  c.unit);
        EXPECT_EQ(AgeOrUnitBetween(QString::fromLatin1(c.birthday), QString::fromLatin1(c.date), 1),
                  c.age);
    }
}

TEST(AdmissionUnits, BirthdayAnAgeBeforeADate)
{
    // Age and unit arrive as text. Unit "9" is unknown and "1'" is not a number, so both give
    // null, and so does an empty date.
    struct Case {
        const char *age, *unit, *date;
        QVariant birthday;
    };
    // The function counts back from the date. 111 months is nine years and three months, so
    // 2026-12-14 gives 2017-09-14. Five hours before 2026-03-01 03:00 crosses into 2026-02-28
    // 22:00. A date with no time comes back at 00:00:00.
    const Case cases[] = {
        {"1", "1", "2026-12-14 10:00:00", QStringLiteral("2025-12-14 10:00:00")},
        {"111", "2", "2026-12-14 10:00:00", QStringLiteral("2017-09-14 10:00:00")},
        {"3", "3", "2026-03-01", QStringLiteral("2026-02-26 00:00:00")},
        {"5", "4", "2026-03-01 03:00:00", QStringLiteral("2026-02-28 22:00:00")},
        {"1", "9", "2026-03-01", QVariant()},
        {"1'", "1", "2026-03-01", QVariant()},
        {"1", "1", "", QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.age) + " " + c.unit);
        EXPECT_EQ(BirthdayBefore(QString::fromLatin1(c.age), QString::fromLatin1(c.unit),
                                 QString::fromLatin1(c.date)),
                  c.birthday);
    }
}

TEST(AdmissionUnits, SaveChecksRefuseOpenStaysLiveNumbersUsedCaseNumbersAndHeldCards)
{
    AdmissionDemo d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    // Admitted yesterday morning: a time already past whenever the test runs.
    const QString admitted =
        QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // Each call is SQL text sent to the engine as a whole, with %1 standing for the admission day.
    struct Case {
        const char *call;
        const char *refusal; // empty: passes
    };
    // Patient 6911 is refused when the first argument is 1 but passes under 2 with its case number
    // and two ids. A case number is found whatever its letter case, and with trailing blanks
    // dropped. A quote in a value, or '1 or 1=1' as an id, is taken as data: it reaches the date
    // check or the incomplete-record refusal.
    const Case cases[] = {
        {"exec p_Ihp_IsSave 1, 6911, '', '%1 08:00:00', 0, 0", "病人【吴敏】已登记或在院"},
        {"exec p_Ihp_IsSave 1, 6914, '', '%1 08:00:00', 0, 0", "病人【何军】已登记或在院"},
        {"exec p_Ihp_IsSave 2, 6911, 'ZY6911', '%1 08:00:00', 6901, 6921", ""},
        {"exec p_Ihp_IsSave 1, 6915, 'ZY6915', '%1 08:00:00', 0, 0", ""},
        {"exec p_Ihp_IsSave 1, 6916, '', '%1 08:00:00', 0, 0", ""},
        {"exec p_Ihp_IsSave 1, 0, 'ZY6912', '%1 08:00:00', 0, 0", "住院号【ZY6912】已存在！"},
        {"exec p_Ihp_IsSave 1, 0, 'zy6912 ', '%1 08:00:00', 0, 0", "住院号【zy6912】已存在！"},
        {"exec p_Ihp_IsSave 1, 0, 'ZY6915', '%1 08:00:00', 0, 0", ""},
        {"exec p_Ihp_IsSave 1, 0, 'ZY''1', '2999-01-01 00:00:00', 0, 0",
         "入院日期不能大于当前日期"},
        {"exec p_Ihp_IsSave 1, '1 or 1=1', '', '%1 08:00:00', 0, 0", "住院登记信息不完整"},
        {"exec p_Ihp_InHospitalGuard 'BA6912', 0, ''", "此病案号已被人使用！"},
        {"exec p_Ihp_InHospitalGuard 'BA6912', 6922, ''", ""},
        {"exec p_Ihp_InHospitalGuard '', 0, 'JZ0001'", "该卡号已属于另一位病人，无法继续添加病人"},
        {"exec p_Ihp_InHospitalGuard 'BA''X', 0, 'T69''NEW'", ""},
    };
    for (const Case &c : cases) {
        // QString::arg fills each %1 with the admission day. The InHospitalGuard calls hold no %1
        // and keep their text apart from a warning.
        const QString sql = QString::fromUtf8(c.call).arg(admitted);
        SCOPED_TRACE(sql.toStdString());
        const SqlOutcome out = d.s->open(sql);
        const QString refusal = QString::fromUtf8(c.refusal);
        // ok must be true exactly when no refusal is expected. The refusal is then searched for
        // inside the error, so text around it is allowed.
        EXPECT_EQ(out.ok, refusal.isEmpty()) << out.error.toStdString();
        if (!refusal.isEmpty()) {
            EXPECT_TRUE(out.error.contains(refusal)) << out.error.toStdString();
        }
    }
    // The preview is BA, then today's date as yyyyMMdd, then 0001 on this demo database.
    const SqlOutcome no = d.s->open(QStringLiteral("exec P_Ihp_Get_PatientNo 8040031"));
    // This check comes before row 0 is indexed, so the lines below never run on a failed or empty
    // result.
    ASSERT_TRUE(no.ok && no.rows && !no.rows->rows.empty()) << no.error.toStdString();
    EXPECT_EQ(no.rows->rows[0][0].toString(),
              QStringLiteral("BA") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                  QStringLiteral("0001"));
    // Previewing takes nothing from the rule.
    EXPECT_EQ(d.s->open(QStringLiteral("exec P_Ihp_Get_PatientNo 8040031")).rows->rows[0][0],
              no.rows->rows[0][0]);
}
