// The admission window and the insurance connector choice on the stand-in server, driven as
// a user drives them.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "core/data/qel_data_set.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/connector.h"
#include "framework/tcp_client_ex.h"
#include "modules/inpatient/registration/form_table.h"
#include "modules/inpatient/registration/in_hospital.h"
#include "modules/inpatient/registration/yb_connectors.h"
#include "platform/vcl/safe_path.h"
#include "tests/modules/inpatient/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <dlfcn.h>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// Each test gets the fixture's session with the inpatient tables put back to known rows, and holds
// at most one admission window at a time in win.
class InHospitalTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // After a fatal failure in the base set-up, the statements below are skipped.
        if (HasFatalFailure())
            return;
        // Order matters: stays outside 6921 to 6926 go first, then the kept stays get state = id -
        // 6921, so 6921 has state 0 and 6926 has state 5. Patients 6911 to 6916 get one earlier
        // stay and an admission code of 'ZY' plus their id (6912 gives 'ZY6912'). Patients 7001 to
        // 7005 get none. Cards beginning T69, insurance results and both logs are emptied. The two
        // list codes get lastDate and lastNo cleared.
        for (const char *sql : {
                 "delete from T_Ihp_Inhospital where id not between 6921 and 6926",
                 "update T_Ihp_Inhospital set state = id - 6921, feeid = 104, intype = '0', "
                 "usableamt = 0 where id between 6921 and 6926",
                 "delete from t_cli_patient where id > 7005 and id not between 6911 and 6916",
                 "update t_cli_patient set iptimes = 1, inhoscode = 'ZY' + convert(varchar(10), "
                 "id) where id between 6911 and 6916",
                 "update t_cli_patient set iptimes = 0 where id between 7001 and 7005",
                 "delete from T_Bas_Card where cardno like 'T69%'",
                 "delete from t_yb_result",
                 "delete from t_Ihp_Inchange_Log",
                 "delete from T_Sys_Opt_Log",
                 "update t_sys_ListCode set lastDate = '', lastNo = 0 where appCode in "
                 "('8040030', '8040031')",
             })
            exec(QString::fromUtf8(sql));
        // Releases the connector list here and again in TearDown, so no test starts with one left
        // from an earlier test.
        TConnectorList::ReleaseInstance();
    }
    void TearDown() override
    {
        // The window is freed first, before the connector list and the base tear-down.
        win.reset();
        TConnectorList::ReleaseInstance();
        ModuleWindowTest::TearDown();
    }
    // Changes one row of the session's flow-parameter dataset, found by its code. An unknown code
    // fails the assertion, which ends only this helper, not the calling test.
    void flow(const QString &code, int value)
    {
        TQelDataSet *ds = session->FlowParamDs();
        const int row = ds->GetRowByValue(QStringLiteral("code"), code);
        ASSERT_GE(row, 0) << code.toStdString();
        ds->setValueByName(QStringLiteral("value"), QString::number(value), false, row);
    }
    // A new admission window on ward 1, shown.
    void openAdd(const QString &ward = QStringLiteral("1"))
    {
        // The ward goes in before initFm with option 1, so the window opens on that ward's
        // defaults. The ASSERT returns only from this helper.
        win = std::make_unique<TfInHospital>();
        win->SetDialogValue(QStringLiteral("sWardID"), ward);
        ASSERT_TRUE(win->initFm(1, QString(), int(TfInHospital::kPrivilegeID)));
        show(win.get());
    }
    void openModify(const QString &inid)
    {
        // Option 2 opens the stay whose id is passed as the value, for editing.
        win = std::make_unique<TfInHospital>();
        ASSERT_TRUE(win->initFm(2, inid, int(TfInHospital::kPrivilegeID)));
        show(win.get());
    }
    // Saving is the Ctrl+S shortcut sent to the admission-number edit, as a user would press it.
    void save() { QTest::keyClick(win->edtInCode, Qt::Key_S, Qt::ControlModifier); }
    // The fields a new patient needs besides the ward's defaults.
    void typeNewPatient(const QString &name, const QString &card)
    {
        // An empty card means the new patient is admitted without one.
        if (!card.isEmpty())
            typeText(win->edtCard, card);
        typeText(win->btnName, name);
        win->edtage->setText(QStringLiteral("30"));
        // The same four drop-down values as chooseStayFields; fee 104 matches the feeid that SetUp
        // gives the kept stays.
        win->cbbInZk->setQelValue(QStringLiteral("3"));
        win->cbbFee->setQelValue(QStringLiteral("104"));
        win->cbbInway->setQelValue(QStringLiteral("1"));
        win->cbbIntype->setQelValue(QStringLiteral("2"));
    }
    // For a patient found by card, only the stay's own fields still need choosing.
    void chooseStayFields()
    {
        win->cbbInZk->setQelValue(QStringLiteral("3"));
        win->cbbFee->setQelValue(QStringLiteral("104"));
        win->cbbInway->setQelValue(QStringLiteral("1"));
        win->cbbIntype->setQelValue(QStringLiteral("2"));
    }
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }

    std::unique_ptr<TfInHospital> win;
};
} // namespace

// Opening alone fills the admission number (ZY…), case number (BA…), ward 1 and an alert amount of
// 500.00. One save must then write the patient, the card pointing at that patient and a stay with
// state 0 and iptimes 1.
TEST_F(InHospitalTest, NewPatientWithACardIsAdmittedWithItsCardInOneTransaction)
{
    openAdd();
    EXPECT_EQ(win->edtInCode->text().left(2), QStringLiteral("ZY"));
    EXPECT_EQ(win->edtPatientNo->text().left(2), QStringLiteral("BA"));
    EXPECT_EQ(win->cbbWard->QelValue(), QStringLiteral("1"));
    EXPECT_EQ(win->edtAlertAmt->text(), QStringLiteral("500.00"));
    typeNewPatient(QStringLiteral("新病人甲"), QStringLiteral("T69001"));
    save();
    EXPECT_TRUE(win->m_isOK) << hintText().toStdString();
    // The patient is found by the name typed, which no row kept by SetUp carries.
    const QString pid = scalar(QStringLiteral("select id from t_cli_patient where name = '新病人甲'"));
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_EQ(win->GetPatientID(), pid);
    EXPECT_EQ(scalar(QStringLiteral("select patientid from T_Bas_Card where cardno = 'T69001'")),
              pid);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital where state = 0 and "
                                   "iptimes = 1 and patientid = ") + pid),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select iptimes from t_cli_patient where id = ") + pid),
              QStringLiteral("1"));
}

namespace
{
// A user's choice in a drop-down list.
void choose(TkivComboEdit *combo, const QString &value)
{
    // activated is emitted by hand after the value is set, so the handlers a user's pick would run
    // also run here.
    combo->setQelValue(value);
    emit combo->activated(combo->currentIndex());
}
// Leaves the card edit as Tab does.
void leaveCard(TfInHospital *w)
{
    // Emitting editingFinished runs the card lookup without moving focus.
    emit w->edtCard->editingFinished();
}
} // namespace

TEST_F(InHospitalTest, ExistingPatientIsAdmittedByStateOfTheirLastStay)
{
    // Each case names the state of the last stay of the card's patient, the expected outcome and,
    // when refused, the exact hint.
    struct Case {
        const char *name;
        const char *card;
        bool admitted;
        const char *hint;
    };
    const Case cases[] = {
        {"waiting for a bed", "JZ6911", false, "病人【吴敏】已登记或在院"},
        {"discharge applied", "JZ6913", false, "病人【冯雪】已登记或在院"},
        {"discharged", "JZ6915", true, ""},
        {"admission cancelled", "JZ6916", true, ""},
        {"never admitted", "JZ0001", true, ""},
    };
    // Flow parameter 35 is 0 here. ReadmissionKeepsItsAdmissionNumber sets it to 1, and there the
    // old admission number is reused.
    flow(QStringLiteral("35"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openAdd();
        typeText(win->edtCard, QString::fromLatin1(c.card));
        leaveCard(win.get());
        const QString pid = scalar(QStringLiteral("select id from t_cli_patient where cardno = '") +
                                   QString::fromLatin1(c.card) + QLatin1Char('\''));
        // A refused patient leaves the window without a patient id. The case moves on without
        // saving.
        if (!c.admitted) {
            EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
            EXPECT_TRUE(win->GetPatientID().isEmpty());
            continue;
        }
        ASSERT_EQ(win->GetPatientID(), pid);
        // For a patient found by card the age edit is disabled.
        EXPECT_FALSE(win->edtage->isEnabled());
        chooseStayFields();
        const qint64 before = count(QStringLiteral("select count(*) from T_Ihp_Inhospital"));
        save();
        EXPECT_TRUE(win->m_isOK) << hintText().toStdString();
        // Exactly one stay is added and no second patient is made for the card. The patient's
        // iptimes must equal the highest iptimes among their stays.
        EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital")), before + 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where cardno = '") +
                        QString::fromLatin1(c.card) + QLatin1Char('\'')),
                  1);
        EXPECT_EQ(scalar(QStringLiteral("select max(iptimes) from T_Ihp_Inhospital where "
                                        "patientid = ") +
                         pid),
                  scalar(QStringLiteral("select iptimes from t_cli_patient where id = ") + pid));
    }
}

TEST_F(InHospitalTest, ReadmissionKeepsItsAdmissionNumber)
{
    // With parameter 35 set to 1, readmitting the patient of card JZ6915 reuses ZY6915. m_sIptimes
    // is 2: the one earlier stay from SetUp plus this one.
    flow(QStringLiteral("35"), 1);
    openAdd();
    typeText(win->edtCard, QStringLiteral("JZ6915"));
    leaveCard(win.get());
    EXPECT_EQ(win->edtInCode->text(), QStringLiteral("ZY6915"));
    EXPECT_EQ(win->m_sIptimes, QStringLiteral("2"));
    chooseStayFields();
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    // No message box appears: the patient's own old number counts as free for them.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital where patientid = 6915 "
                                   "and incode = 'ZY6915' and iptimes = 2 and state = 0")),
              1);
}

TEST_F(InHospitalTest, UsedAdmissionNumberIsReplacedOnYesAndProposedAgainOnNo)
{
    // Runs the no answer first and the yes answer second. The no run saves nothing, so the yes
    // run's name is the only one matching '号重%'.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        boxes.clear();
        boxAnswer = yes ? 6 : 7;
        openAdd();
        // The proposed number is kept so it can be checked after the box, once ZY6915 has replaced
        // it in the edit.
        const QString proposed = win->edtInCode->text();
        typeNewPatient(yes ? QStringLiteral("号重乙") : QStringLiteral("号重甲"), QString());
        // The number of another patient's discharged stay.
        win->edtInCode->setText(QStringLiteral("ZY6915"));
        save();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], QStringLiteral("住院号【ZY6915】已存在！是否自动产生住院号并保存？"));
        // Either answer puts the proposed number back in the edit. Only yes saves under it. No
        // leaves m_isOK false and creates neither patient nor stay.
        EXPECT_EQ(win->edtInCode->text(), proposed);
        EXPECT_EQ(win->m_isOK, yes);
        EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital where incode = '") +
                        proposed + QLatin1Char('\'')),
                  yes ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where name like '号重%'")),
                  yes ? 1 : 0);
    }
    // The number taken, the next window proposes the following one.
    openAdd();
    // The yes run used the proposed number, so a fresh window must propose a different one.
    EXPECT_NE(win->edtInCode->text(),
              scalar(QStringLiteral("select incode from T_Ihp_Inhospital where patientid = (select "
                                    "id from t_cli_patient where name = '号重乙')")));
}

TEST_F(InHospitalTest, UsedCaseNumberStopsTheSave)
{
    openAdd();
    typeNewPatient(QStringLiteral("病案重"), QString());
    // BA6912 is a case number already on file.
    win->edtPatientNo->setText(QStringLiteral("BA6912"));
    save();
    EXPECT_FALSE(win->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("此病案号已被人使用！"));
    // The check refuses before any patient row is written.
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where name = '病案重'")), 0);
}

TEST_F(InHospitalTest, RetryAfterAFailedStayInsertCreatesThePatientOnce)
{
    openAdd();
    typeNewPatient(QStringLiteral("重试病人"), QStringLiteral("T69002"));
    {
        // The fault stays in force only inside this block, so the retry below runs against the
        // plain server.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Ihp_Inhospital"));
        save();
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_FALSE(win->m_isOK);
    // The failed stay insert takes the patient and card rows with it. The window also drops the
    // patient id, so the retry creates the patient again rather than pointing at a row that no
    // longer exists.
    EXPECT_TRUE(win->GetPatientID().isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where name = '重试病人'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Bas_Card where cardno = 'T69002'")), 0);
    // The errors from the faulted save are cleared, so any left after the retry come from the
    // retry.
    sessionErrors.clear();
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where name = '重试病人'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital i join t_cli_patient p "
                                   "on p.id = i.patientid where p.name = '重试病人'")),
              1);
    // The card made on the retry points at the patient the window now holds.
    EXPECT_EQ(scalar(QStringLiteral("select patientid from T_Bas_Card where cardno = 'T69002'")),
              win->GetPatientID());
}

TEST_F(InHospitalTest, NursingGradeChangeIsLoggedOnlyWithTheSavedStay)
{
    // Stay 6922 opens with its patient's name locked and the admission number ZY6912 that SetUp
    // gave patient 6912.
    openModify(QStringLiteral("6922"));
    EXPECT_EQ(win->btnName->text(), QStringLiteral("郑浩"));
    EXPECT_FALSE(win->btnName->isEnabled());
    EXPECT_EQ(win->edtInCode->text(), QStringLiteral("ZY6912"));
    choose(win->cbbFee, QStringLiteral("105"));
    {
        qeltest::StatementFault fault(*server, QStringLiteral("update T_Ihp_Inhospital set"));
        save();
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_FALSE(win->m_isOK);
    // The failed update writes no change-log row, so a log row exists only beside a saved stay.
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_Ihp_Inchange_Log")), 0);
    sessionErrors.clear();
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select feeid from T_Ihp_Inhospital where id = 6922")),
              QStringLiteral("105"));
    // Type '2' is the log row whose memo records the nursing grade before and after, here from fee
    // 104 to 105.
    EXPECT_EQ(scalar(QStringLiteral("select memo from t_Ihp_Inchange_Log where inid = 6922 and "
                                    "type = '2'")),
              QStringLiteral("原护理等级：【一级护理】更换成  新护理等级：【二级护理】"));
}

TEST_F(InHospitalTest, ASecondClerkCannotAdmitThePatientOrTheNumberTakenMeanwhile)
{
    struct Case {
        const char *name;
        const char *card;    // an existing patient's card, or none for a new patient
        const char *competitor; // the other clerk's stay, saved after this window's checks
        const char *refusal;
    };
    // Each competitor row is written after this window's own checks but before its save. The last
    // case gives the stay state 4 and only clashes on the case number.
    const Case cases[] = {
        {"one patient", "JZ0001",
         "insert into T_Ihp_Inhospital(id, patientid, incode, state) values (69901, 7001, "
         "'ZYOTHER', 0)",
         "病人【钱进】已登记或在院"},
        {"one admission number", "",
         "insert into T_Ihp_Inhospital(id, patientid, incode, state) values (69902, 7002, "
         "'ZYSAME', 0)",
         "住院号【ZYSAME】已存在！"},
        {"one case number", "",
         "insert into T_Ihp_Inhospital(id, patientid, incode, PatientNo, state) values (69903, "
         "7003, 'ZYOTHER3', 'BASAME', 4)",
         "此病案号已被人使用！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openAdd();
        if (c.card[0]) {
            typeText(win->edtCard, QString::fromLatin1(c.card));
            leaveCard(win.get());
            chooseStayFields();
        } else {
            typeNewPatient(QStringLiteral("并发病人"), QString());
            win->edtInCode->setText(QStringLiteral("ZYSAME"));
            win->edtPatientNo->setText(QStringLiteral("BASAME"));
        }
        // The other clerk's save lands between this window's checks and its transaction.
        TkivTCPClient *tcp = client.get();
        // The original OpenSQL is kept so it can be called from the hook and put back after the
        // save, before the next case.
        auto plain = client->OpenSQL;
        bool raced = false;
        // The competitor row goes in once, on the first query that matches. For a new patient that
        // is the first query naming p_genOnlyCode. For a card that is the first query without it
        // and containing "where PatientNo=". Both checks must hold for the row to go in.
        client->OpenSQL = [&](const QString &sql, TADOQuery *q, const QString &memo, bool cache) {
            if (!raced && sql.contains(QStringLiteral("p_genOnlyCode")) == !c.card[0] &&
                (c.card[0] ? sql.contains(QStringLiteral("where PatientNo=")) : true)) {
                raced = true;
                exec(QString::fromUtf8(c.competitor));
            }
            return plain(sql, q, memo, cache);
        };
        save();
        client->OpenSQL = plain;
        (void)tcp;
        // raced proves the hook fired, so the refusal comes from the competitor's row and not from
        // an earlier check.
        EXPECT_TRUE(raced);
        EXPECT_FALSE(win->m_isOK);
        // The refusal may come as a session error or as the hint, so both are searched.
        const QString shown = (sessionErrors.join(u'|') + QLatin1Char('|') + hintText());
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.refusal))) << shown.toStdString();
        sessionErrors.clear();
        EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where name = '并发病人'")),
                  0);
        // In the card case patient 7001 has only the competitor's stay 69901; the window added
        // none.
        EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital where patientid = "
                                       "7001")),
                  c.card[0] ? 1 : 0);
        // The competitor rows are removed so the next case starts without them.
        exec(QStringLiteral("delete from T_Ihp_Inhospital where id between 69901 and 69903"));
    }
}
