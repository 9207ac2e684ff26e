// The admission's checks and statements without the window: the refusals that need no
// server, and the statement list run on the stand-in server (a new patient with card and
// stay in one transaction; an edit that writes only while the stay is as it was opened).

#include "framework/qel_form.h"
#include "modules/inpatient/registration/admission_rules.h"
#include "platform/vcl/string_list.h"
#include "tests/support/module_fixture.h"

using namespace qel::inpatient;

// Each case edits a complete admission and expects AdmissionChecks' refusal, an empty text for
// none.
TEST(AdmissionChecks, RefusalsThatNeedNoServer)
{
    struct Case {
        const char *name;
        // Applied after the base fields are set.
        std::function<void(TAdmission &)> edit;
        const char *refusal;
    };
    const Case cases[] = {
        {"complete", [](TAdmission &) {}, ""},
        {"a new patient without the right", [](TAdmission &a) { a.mayAddPatient = false; },
         "你没增加病人权限,请联系管理分配一下权限"},
        {"a known patient without the right",
         [](TAdmission &a) {
             a.mayAddPatient = false;
             a.patientId = QStringLiteral("6917");
         },
         ""},
        {"no disease where required",
         [](TAdmission &a) {
             a.requireDiseaseAndDoctor = true;
             a.diseaseId.clear();
         },
         "病种不能空!"},
        {"no doctor where required",
         [](TAdmission &a) {
             a.requireDiseaseAndDoctor = true;
             a.inDocId.clear();
         },
         "门诊医师不能空!"},
        {"neither where not required",
         [](TAdmission &a) {
             a.diseaseId.clear();
             a.inDocId.clear();
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TAdmission a;
        // The base every case starts from: disease and doctor filled.
        a.diseaseId = QStringLiteral("12");
        a.inDocId = QStringLiteral("6901");
        c.edit(a);
        // The check needs no server; it returns the text the window would show.
        EXPECT_EQ(AdmissionChecks(a), QString::fromUtf8(c.refusal));
    }
}

namespace
{
// Runs admission statements on the server, with tables reset before each test and between cases.
class AdmissionStatementsTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Cleans only when the base setup succeeded, since clean needs the server.
        if (!HasFatalFailure())
            clean();
    }
    void clean()
    {
        // New rows above id 100000 go; stays 6921 to 6926 get state id - 6921, so 6921 is in state
        // 0, 6922 in 1 and 6926 in 5, each on nursing fee 104 without a bed. Patient 6917 is reset
        // to no stays; test cards, the change log and remembered defaults are emptied.
        for (const char *sql :
             {"delete from T_Ihp_Inhospital where id > 100000",
              "update T_Ihp_Inhospital set state = id - 6921, feeid = 104, bedid = null where id "
              "between 6921 and 6926",
              "delete from t_cli_patient where id > 100000",
              "update t_cli_patient set iptimes = 0, inhoscode = null where id = 6917",
              "delete from T_Bas_Card where cardno like 'T69%'", "delete from t_Ihp_Inchange_Log",
              "delete from T_Ihp_OptCustom"})
            exec(QString::fromUtf8(sql));
    }
    // An admission on ward 1 as the window reads a filled form.
    static TAdmission ward1Admission()
    {
        TAdmission a;
        a.opterId = QStringLiteral("1");
        a.name = QStringLiteral("规则病人");
        a.birthday = QStringLiteral("1990-01-02 00:00:00");
        a.sex = QStringLiteral("1");
        a.typeId = QStringLiteral("9001");
        a.payType = QStringLiteral("1");
        a.inCode = QStringLiteral("ZY69101");
        a.patientNo = QStringLiteral("BA69101");
        a.inDate = QStringLiteral("2026-02-01 08:00:00");
        a.inway = QStringLiteral("1");
        a.wardId = QStringLiteral("1");
        a.deptId = QStringLiteral("3");
        a.inZk = QStringLiteral("3");
        a.feeId = QStringLiteral("104");
        a.inDocId = QStringLiteral("6901");
        a.inType = QStringLiteral("2");
        a.alertAmount = QStringLiteral("500");
        // The memo carries a quote, so the stored memo shows the statements quote their text.
        a.memo = QStringLiteral("O'Neil");
        return a;
    }
    bool run(const TAdmission &a, const TAdmissionFound &found)
    {
        // The generator hands out keys from 990001, one higher on each request, afresh on each
        // run.
        qint64 key = 990001;
        TQelForm form;
        TStringList list = AdmissionStatements(a, found, [&key] { return key++; });
        // The list runs through the form; false means the server refused it, as the repeated-add
        // test shows.
        return form.TransSQL(list);
    }
    // What a refused transaction showed: the session's error dialogs and the hint.
    QString shown() { return sessionErrors.join(u'|') + QLatin1Char('|') + hintText(); }
};
} // namespace

TEST_F(AdmissionStatementsTest, AddWritesPatientCardStayAndCountsTogether)
{
    struct Case {
        const char *name;
        const char *patientId; // empty: a new patient
        const char *card;
        bool remember;
    };
    const Case cases[] = {
        {"new patient with a new card", "", "T69101", true},
        {"new patient without a card", "", "", false},
        {"known patient", "6917", "", false},
    };
    // Each case adds one admission and reads back the stay, the patient, the card and the
    // remembered defaults.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TAdmission a = ward1Admission();
        a.patientId = QString::fromLatin1(c.patientId);
        a.card = QString::fromLatin1(c.card);
        a.rememberDefaults = c.remember;
        TAdmissionFound found;
        found.stayId = QStringLiteral("980001");
        // Only a new patient needs the found id and code for its patient row.
        if (a.patientId.isEmpty()) {
            found.newPatientId = QStringLiteral("980101");
            found.patientCode = QStringLiteral("P980101");
        }
        ASSERT_TRUE(run(a, found)) << sessionErrors.join(u'|').toStdString();
        const QString pid = a.patientId.isEmpty() ? found.newPatientId : a.patientId;
        // Worked: the new-patient cases expect "980101/ZY69101/1/0/O'Neil": that patient's first
        // stay, in state 0, with the memo's quote intact.
        EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(9), patientid) + '/' + incode + "
                                        "'/' + convert(varchar(3), iptimes) + '/' + "
                                        "convert(varchar(3), state) + '/' + memo from "
                                        "T_Ihp_Inhospital where id = 980001")),
                  pid + QStringLiteral("/ZY69101/1/0/O'Neil"));
        // The patient's stay count becomes 1 and its current case number the admission's; clean
        // put 6917 at 0 first.
        EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(3), iptimes) + '/' + inhoscode "
                                        "from t_cli_patient where id = ") +
                         pid),
                  QStringLiteral("1/ZY69101"));
        // A card row only when a card number was given.
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) from T_Bas_Card where patientid = ") + pid),
            c.card[0] ? QStringLiteral("1") : QStringLiteral("0"));
        // Remembering defaults writes one row for this form on ward 1.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_OptCustom where form = "
                                        "'80401001' and wardid = 1")),
                  c.remember ? QStringLiteral("1") : QStringLiteral("0"));
        // Removes the case's rows, so the next case can use 980001 again.
        clean();
    }
}

// The second run of one admission finds the case number and patient taken by the first: the
// server's checks at the head of the list refuse it and nothing more is written.
TEST_F(AdmissionStatementsTest, ARepeatedAddIsRefusedWhole)
{
    TAdmission a = ward1Admission();
    a.card = QStringLiteral("T69102");
    TAdmissionFound found;
    found.stayId = QStringLiteral("980002");
    found.newPatientId = QStringLiteral("980102");
    // The first run, with card T69102, goes through.
    ASSERT_TRUE(run(a, found));
    sessionErrors.clear();
    // New ids, but the same case number, patient data and card as the run just made.
    found.stayId = QStringLiteral("980003");
    found.newPatientId = QStringLiteral("980103");
    // The checks at the head of the list find the first run's rows and refuse.
    EXPECT_FALSE(run(a, found));
    // "|" is what shown() returns with no error and no hint, so something was shown.
    EXPECT_NE(shown(), QStringLiteral("|"));
    sessionErrors.clear();
    // Neither a second stay nor the second patient was written: nothing of the list ran past the
    // refusal.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital where id > 980002")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient where id = 980103")),
              QStringLiteral("0"));
}

TEST_F(AdmissionStatementsTest, EditWritesOnlyWhileTheStayIsAsOpened)
{
    // Stay 6922 of patient 6912: in a bed-less state 1 with nursing grade 104.
    TAdmission a = ward1Admission();
    // An edit of stay 6922 that moves its nursing fee from 104 to 6931.
    a.adding = false;
    a.patientId = QStringLiteral("6912");
    a.stayId = QStringLiteral("6922");
    a.inCode = QStringLiteral("ZY6912");
    a.patientNo = QStringLiteral("BA6912");
    a.iptimes = 1;
    a.feeId = QStringLiteral("6931");
    a.feeName = QStringLiteral("二级护理");
    TAdmissionFound found;
    found.stayId = a.stayId;
    found.oldFeeId = QStringLiteral("104");
    found.oldFeeName = QStringLiteral("一级护理");
    struct Case {
        const char *name;
        int openState;
        bool saved;
    };
    // The first case opens in state 0 while clean left 6922 in state 1, so it is refused; the
    // second matches and saves. One admission serves both, which works because the refused run
    // wrote nothing.
    for (const Case c : {Case{"opened in another state", 0, false}, Case{"as opened", 1, true}}) {
        SCOPED_TRACE(c.name);
        a.openState = c.openState;
        EXPECT_EQ(run(a, found), c.saved);
        if (!c.saved) {
            // The expected text comes from StayChangedRefusal itself, whatever its wording.
            EXPECT_TRUE(shown().contains(StayChangedRefusal())) << shown().toStdString();
            sessionErrors.clear();
        }
        EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(9), feeid) + '/' + "
                                        "convert(varchar(3), iptimes) from T_Ihp_Inhospital "
                                        "where id = 6922")),
                  c.saved ? QStringLiteral("6931/1") : QStringLiteral("104/1"));
        // One change-log row of type 2 after the saved fee change, none after the refusal.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_Ihp_Inchange_Log where inid = "
                                        "6922 and type = '2'")),
                  c.saved ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // The single log row names the old grade from found and the new one from the admission.
    EXPECT_EQ(scalar(QStringLiteral("select memo from t_Ihp_Inchange_Log where inid = 6922")),
              QStringLiteral("原护理等级：【一级护理】更换成  新护理等级：【二级护理】"));
    // The edit leaves the patient's stay count at 1.
    EXPECT_EQ(scalar(QStringLiteral("select iptimes from t_cli_patient where id = 6912")),
              QStringLiteral("1"));
}
