// The admission window and the insurance connector choice on the stand-in server, driven as
// a user drives them.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "core/data/qel_data_set.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/connector.h"
#include "framework/tcp_client_ex.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/in_hospital.h"
#include "modules/inpatient/registration/yb_connectors.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <dlfcn.h>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// Puts known rows back before each test. Stays 6921 to 6926 get states 0 to 5 from their ids (id -
// 6921) and fee 104. Patients 6911 to 6916 have one earlier admission and an admission code built
// from their id; 6917 has none. Logs, insurer results and code sequences are emptied, and fee rows
// 6931 and 6932 are added.
class InHospitalTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // After a fatal failure in the base setup there is no session to run the statements
        // against.
        if (HasFatalFailure())
            return;
        for (const char *sql : {
                 "delete from T_Ihp_Inhospital where id > 100000 or id between 69900 and 69999",
                 "update T_Ihp_Inhospital set state = id - 6921, feeid = 104, intype = '0', "
                 "usableamt = 0 where id between 6921 and 6926",
                 "delete from t_cli_patient where id > 100000",
                 "update t_cli_patient set iptimes = 1, inhoscode = 'ZY' + convert(varchar(10), "
                 "id) where id between 6911 and 6916",
                 "update t_cli_patient set iptimes = 0, inhoscode = null where id = 6917",
                 "delete from T_Bas_Card where cardno like 'T69%'",
                 "delete from t_yb_result",
                 "delete from t_Ihp_Inchange_Log",
                 "delete from T_Sys_Opt_Log",
                 "delete from t_sys_listcode_seqno where listID in ('8040030', '8040031')",
                 // Two more nursing grades, of both kinds.
                 "delete from T_Bas_Fee_Dict where id in (6931, 6932)",
                 "insert into T_Bas_Fee_Dict(id, code, name, spec, feeclassid, "
                 "uprice, pinyin, socode) values (6931, 'F6931', '二级护理', '日', 8, 18, 'ejhl', "
                 "'3'), (6932, 'F6932', '特级护理', '日', 8, 60, 'tjhl', '4')",
             })
            exec(QString::fromUtf8(sql));
        // Drops the connector list so each test builds it from its own settings.
        TConnectorList::ReleaseInstance();
    }
    void TearDown() override
    {
        // The window is destroyed before the connector list and the base fixture go, so it never
        // outlives the session it uses.
        win.reset();
        TConnectorList::ReleaseInstance();
        ModuleWindowTest::TearDown();
    }
    // Sets a session flow parameter by its code. The assertion fails the test if FlowParamDs has
    // no row for that code.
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
        // The ward is set before initFm, which reads it to fill the ward's defaults.
        win = std::make_unique<TfInHospital>();
        win->SetDialogValue(QStringLiteral("sWardID"), ward);
        // Mode 1 opens a new admission; openModify uses mode 2 with a stay id.
        ASSERT_TRUE(win->initFm(1, QString(), int(TfInHospital::kPrivilegeID)));
        show(win.get());
    }
    // Opens an existing stay in mode 2; initFm must accept the id.
    void openModify(const QString &inid)
    {
        win = std::make_unique<TfInHospital>();
        ASSERT_TRUE(win->initFm(2, inid, int(TfInHospital::kPrivilegeID)));
        show(win.get());
    }
    // Ctrl+S in the admission code edit is the user's save. Its result is read from m_isOK and the
    // hint.
    void save() { QTest::keyClick(win->edtInCode, Qt::Key_S, Qt::ControlModifier); }
    // The fields a new patient needs besides the ward's defaults.
    void typeNewPatient(const QString &name, const QString &card)
    {
        if (!card.isEmpty())
            typeText(win->edtCard, card);
        typeText(win->btnName, name);
        win->edtage->setText(QStringLiteral("30"));
        win->cbbInZk->setQelValue(QStringLiteral("3"));
        win->cbbFee->setQelValue(QStringLiteral("104"));
        win->cbbInway->setQelValue(QStringLiteral("1"));
        win->cbbIntype->setQelValue(QStringLiteral("2"));
    }
    // The same four stay fields typeNewPatient sets, for a patient loaded by card whose own fields
    // are already filled.
    void chooseStayFields()
    {
        win->cbbInZk->setQelValue(QStringLiteral("3"));
        win->cbbFee->setQelValue(QStringLiteral("104"));
        win->cbbInway->setQelValue(QStringLiteral("1"));
        win->cbbIntype->setQelValue(QStringLiteral("2"));
    }
    // scalar returns text; count turns it into a number for comparisons.
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }

    std::unique_ptr<TfInHospital> win;
};
} // namespace

// Opening an add window proposes an admission code starting "ZY", a case number starting "BA",
// ward 1 and an alert amount of 500.00. Saving a new patient with card T69001 creates the patient,
// a card row pointing at them, and one stay in state 0 with iptimes 1.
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
    // Looked up by name, since the patient's id only exists after the save.
    const QString pid =
        scalar(QStringLiteral("select id from t_cli_patient where name = '新病人甲'"));
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_EQ(win->GetPatientID(), pid);
    EXPECT_EQ(scalar(QStringLiteral("select patientid from T_Bas_Card where cardno = 'T69001'")),
              pid);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital where state = 0 and "
                                   "iptimes = 1 and patientid = ") +
                    pid),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select iptimes from t_cli_patient where id = ") + pid),
              QStringLiteral("1"));
}

namespace
{
// A user's choice in a drop-down list.
void choose(TkivComboEdit *combo, const QString &value)
{
    // Setting the value alone does not emit activated. Emitting it runs the handlers a user's pick
    // would run.
    combo->setQelValue(value);
    emit combo->activated(combo->currentIndex());
}
// Leaves the card edit as Tab does.
void leaveCard(TfInHospital *w)
{
    // editingFinished is what starts the card lookup.
    emit w->edtCard->editingFinished();
}
} // namespace

// A patient found by card is refused while their last stay is waiting for a bed or has applied for
// discharge; the hint names them. Discharged, cancelled or never-admitted patients load, and
// saving adds exactly one stay without a second patient row.
TEST_F(InHospitalTest, ExistingPatientIsAdmittedByStateOfTheirLastStay)
{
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
        {"never admitted", "JZ6917", true, ""},
    };
    // Flow parameter 35 is 0 here. ReadmissionKeepsItsAdmissionNumber sets it to 1, and there the
    // patient keeps their earlier admission code.
    flow(QStringLiteral("35"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openAdd();
        typeText(win->edtCard, QString::fromLatin1(c.card));
        leaveCard(win.get());
        const QString pid = scalar(QStringLiteral("select id from t_cli_patient where cardno = '") +
                                   QString::fromLatin1(c.card) + QLatin1Char('\''));
        if (!c.admitted) {
            EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
            EXPECT_TRUE(win->GetPatientID().isEmpty());
            continue;
        }
        ASSERT_EQ(win->GetPatientID(), pid);
        // A loaded patient's own fields, such as age, are locked.
        EXPECT_FALSE(win->edtage->isEnabled());
        chooseStayFields();
        const qint64 before = count(QStringLiteral("select count(*) from T_Ihp_Inhospital"));
        save();
        EXPECT_TRUE(win->m_isOK) << hintText().toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital")), before + 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where cardno = '") +
                        QString::fromLatin1(c.card) + QLatin1Char('\'')),
                  1);
        // The patient's iptimes is kept equal to the highest iptimes among their stays.
        EXPECT_EQ(scalar(QStringLiteral("select max(iptimes) from T_Ihp_Inhospital where "
                                        "patientid = ") +
                         pid),
                  scalar(QStringLiteral("select iptimes from t_cli_patient where id = ") + pid));
    }
}

// With parameter 35 at 1, discharged patient 6915 gets back admission code ZY6915 and a stay count
// of 2. The save asks nothing, although that code is already on their earlier stay.
TEST_F(InHospitalTest, ReadmissionKeepsItsAdmissionNumber)
{
    flow(QStringLiteral("35"), 1);
    openAdd();
    typeText(win->edtCard, QStringLiteral("JZ6915"));
    leaveCard(win.get());
    EXPECT_EQ(win->edtInCode->text(), QStringLiteral("ZY6915"));
    EXPECT_EQ(win->m_sIptimes, QStringLiteral("2"));
    chooseStayFields();
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    // boxes collects the texts of message boxes shown, so an empty list means no question was
    // asked.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital where patientid = 6915 "
                                   "and incode = 'ZY6915' and iptimes = 2 and state = 0")),
              1);
}

// Saving with an admission code that another patient's stay already uses asks once. Either answer
// puts the proposed code back into the edit. Only yes goes on to save; no writes neither stay nor
// patient.
TEST_F(InHospitalTest, UsedAdmissionNumberIsReplacedOnYesAndProposedAgainOnNo)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        boxes.clear();
        // boxAnswer is what the next message box returns: 6 answers yes and 7 answers no here.
        boxAnswer = yes ? 6 : 7;
        openAdd();
        // The proposed code is read before anything is typed, so it can be compared after the box.
        const QString proposed = win->edtInCode->text();
        typeNewPatient(yes ? QStringLiteral("号重乙") : QStringLiteral("号重甲"), QString());
        // The number of another patient's discharged stay.
        win->edtInCode->setText(QStringLiteral("ZY6915"));
        save();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], QStringLiteral("住院号【ZY6915】已存在！是否自动产生住院号并保存？"));
        EXPECT_EQ(win->edtInCode->text(), proposed);
        EXPECT_EQ(win->m_isOK, yes);
        EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital where incode = '") +
                        proposed + QLatin1Char('\'')),
                  yes ? 1 : 0);
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from t_cli_patient where name like '号重%'")),
            yes ? 1 : 0);
    }
    // The number taken, the next window proposes the following one.
    openAdd();
    EXPECT_NE(win->edtInCode->text(),
              scalar(QStringLiteral("select incode from T_Ihp_Inhospital where patientid = (select "
                                    "id from t_cli_patient where name = '号重乙')")));
}

// Case number BA6912 is already in use. The save stops with the hint and no question, and nothing
// of the patient is written.
TEST_F(InHospitalTest, UsedCaseNumberStopsTheSave)
{
    openAdd();
    typeNewPatient(QStringLiteral("病案重"), QString());
    win->edtPatientNo->setText(QStringLiteral("BA6912"));
    save();
    EXPECT_FALSE(win->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("此病案号已被人使用！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where name = '病案重'")), 0);
}

// When the stay insert fails, the new patient and card are gone as well and the patient id is
// cleared. A second save therefore creates the patient once instead of finding a half-saved one.
TEST_F(InHospitalTest, RetryAfterAFailedStayInsertCreatesThePatientOnce)
{
    openAdd();
    typeNewPatient(QStringLiteral("重试病人"), QStringLiteral("T69002"));
    {
        // The fault covers only this first save; hits shows the stay insert was reached at least
        // once.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Ihp_Inhospital"));
        save();
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_FALSE(win->m_isOK);
    EXPECT_TRUE(win->GetPatientID().isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where name = '重试病人'")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Bas_Card where cardno = 'T69002'")), 0);
    // Errors from the failed save are cleared so they cannot mask or fail the retry.
    sessionErrors.clear();
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where name = '重试病人'")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital i join t_cli_patient p "
                                   "on p.id = i.patientid where p.name = '重试病人'")),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select patientid from T_Bas_Card where cardno = 'T69002'")),
              win->GetPatientID());
}

// Modifying stay 6922 shows its patient read-only with its stored dates. A new nursing grade is
// logged in t_Ihp_Inchange_Log only together with the stay update. The failed save logs nothing;
// the retry stores fee 6931, keeps the admission time and writes one type-2 row naming both
// grades.
TEST_F(InHospitalTest, NursingGradeChangeIsLoggedOnlyWithTheSavedStay)
{
    openModify(QStringLiteral("6922"));
    EXPECT_EQ(win->btnName->text(), QStringLiteral("郑浩"));
    EXPECT_FALSE(win->btnName->isEnabled());
    EXPECT_EQ(win->edtInCode->text(), QStringLiteral("ZY6912"));
    EXPECT_EQ(win->cbbbirthday->date(), QDate(1975, 3, 12));
    // The admission time loaded here must come back unchanged after the save.
    EXPECT_EQ(win->dtpInDate->dateTime(), QDateTime(QDate(2026, 1, 3), QTime(10, 10)));
    choose(win->cbbFee, QStringLiteral("6931"));
    {
        qeltest::StatementFault fault(*server, QStringLiteral("update T_Ihp_Inhospital set"));
        save();
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_FALSE(win->m_isOK);
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_Ihp_Inchange_Log")), 0);
    sessionErrors.clear();
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(20), feeid) + '|' + "
                                    "convert(varchar(19), indate, 120) from T_Ihp_Inhospital "
                                    "where id = 6922")),
              QStringLiteral("6931|2026-01-03 10:10:00"));
    EXPECT_EQ(scalar(QStringLiteral("select memo from t_Ihp_Inchange_Log where inid = 6922 and "
                                    "type = '2'")),
              QStringLiteral("原护理等级：【一级护理】更换成  新护理等级：【二级护理】"));
}

// Another clerk's stay lands after this window's checks passed but before its transaction runs.
// The transaction must still refuse it for the same patient, the same admission code or the same
// case number.
TEST_F(InHospitalTest, ASecondClerkCannotAdmitThePatientOrTheNumberTakenMeanwhile)
{
    struct Case {
        const char *name;
        const char *card;       // an existing patient's card, or none for a new patient
        const char *competitor; // the other clerk's stay, saved after this window's checks
        const char *refusal;
    };
    const Case cases[] = {
        {"one patient", "JZ6917",
         "insert into T_Ihp_Inhospital(id, patientid, incode, state) values (69901, 6917, "
         "'ZYOTHER', 0)",
         "病人【孔亮】已登记或在院"},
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
        // plain keeps the real OpenSQL, so the wrapper can pass every query through and be put
        // back after the save.
        auto plain = client->OpenSQL;
        bool raced = false;
        client->OpenSQL = [&](const QString &sql, TADOQuery *q, const QString &memo, bool cache) {
            // For a loaded patient the trigger is the first query with "where PatientNo=" and no
            // p_genOnlyCode call. For a new patient it is the first query calling p_genOnlyCode.
            // The competitor's row is inserted once, just before that query runs.
            if (!raced && sql.contains(QStringLiteral("p_genOnlyCode")) == !c.card[0] &&
                (c.card[0] ? sql.contains(QStringLiteral("where PatientNo=")) : true)) {
                raced = true;
                exec(QString::fromUtf8(c.competitor));
            }
            return plain(sql, q, memo, cache);
        };
        save();
        // The real OpenSQL is put back before the checks, so later queries are not intercepted.
        client->OpenSQL = plain;
        (void)tcp;
        EXPECT_TRUE(raced);
        EXPECT_FALSE(win->m_isOK);
        // The refusal may come as a session error or as a hint, so both are searched.
        const QString shown = (sessionErrors.join(u'|') + QLatin1Char('|') + hintText());
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.refusal))) << shown.toStdString();
        sessionErrors.clear();
        // No new patient is left behind, and patient 6917 has only the competitor's stay.
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from t_cli_patient where name = '并发病人'")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital where patientid = "
                                       "6917")),
                  c.card[0] ? 1 : 0);
        // Removes the competitors' stays so the next case starts clean.
        exec(QStringLiteral("delete from T_Ihp_Inhospital where id between 69901 and 69903"));
    }
}

// A typed age sets the birthday by unit (1, 2 and 3 here give years, months and days). 111 years
// is replaced by 1 with the birthday a year back; 111 months is kept; text that is no number stays
// as typed with the birthday a year back. An 18- or 15-character id number with a valid date sets
// the birthday; other numbers leave it.
TEST_F(InHospitalTest, AgeBirthdayAndIdNumberFollowEachOther)
{
    openAdd();
    const QDate today = QDate::currentDate();
    struct AgeCase {
        const char *name;
        const char *unit, *typed;
        const char *ageAfter;
        QDate birthday;
    };
    const AgeCase ages[] = {
        {"111 years is no age", "1", "111", "1", today.addYears(-1)},
        {"111 months are kept", "2", "111", "111", today.addMonths(-111)},
        {"no number", "1", "x'1", "x'1", today.addYears(-1)},
        {"days", "3", "10", "10", today.addDays(-10)},
    };
    for (const AgeCase &c : ages) {
        SCOPED_TRACE(c.name);
        win->cbbAgeUnit->setQelValue(QString::fromLatin1(c.unit));
        win->edtage->clear();
        typeText(win->edtage, QString::fromLatin1(c.typed));
        EXPECT_EQ(win->edtage->text(), QString::fromLatin1(c.ageAfter));
        EXPECT_EQ(win->cbbbirthday->date(), c.birthday);
    }
    struct IdCase {
        const char *name, *number;
        QDate birthday; // invalid: the birthday stays
    };
    const IdCase ids[] = {
        {"18 characters", "110101198002290011", QDate(1980, 2, 29)},
        {"15 characters", "110101791231001", QDate(1979, 12, 31)},
        {"14 characters", "11010119800229", QDate()},
        {"no date", "110101198013450011", QDate()},
    };
    for (const IdCase &c : ids) {
        SCOPED_TRACE(c.name);
        // A known birthday is set first, so a number that is not accepted shows it unchanged.
        win->cbbbirthday->setDate(QDate(2001, 1, 1));
        win->edtidcardno->clear();
        typeText(win->edtidcardno, QString::fromLatin1(c.number));
        const QDate expected = c.birthday.isValid() ? c.birthday : QDate(2001, 1, 1);
        EXPECT_EQ(win->cbbbirthday->date(), expected);
        // The age follows the birthday.
        EXPECT_EQ(win->cbbAgeUnit->QelValue(), QStringLiteral("1"));
        // Whole years, one less when this year's birthday is still ahead: someone born on 31
        // December counts a year short until that day.
        const int years = today.year() - expected.year() -
                          (QDate(today.year(), expected.month(), expected.day()) > today ? 1 : 0);
        EXPECT_EQ(win->edtage->text(), QString::number(years));
    }
}

// Type 1 needs a guarantor: the save is refused, the guarantor edit is marked as needed and
// nothing is written. With a name and phone it saves both with intype 1. In modify, a usable
// deposit in useamt blocks a type change with a hint, puts 0 back and locks the combo. With useamt
// 0 the change stands.
TEST_F(InHospitalTest, AdmissionTypeRulesGuarantorAndDepositedStays)
{
    openAdd();
    typeNewPatient(QStringLiteral("担保病人"), QString());
    choose(win->cbbIntype, QStringLiteral("1"));
    save();
    EXPECT_FALSE(win->m_isOK);
    EXPECT_TRUE(win->edtGuarantor->QelNeeded());
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_cli_patient where name = '担保病人'")),
              0);
    typeText(win->edtGuarantor, QStringLiteral("张三"));
    typeText(win->edtGuarantorTel, QStringLiteral("138"));
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select guarantorname + '|' + Guarantortel + '|' + intype "
                                    "from T_Ihp_Inhospital where id = ") +
                     win->DialogValue(QStringLiteral("m_sInid"))),
              QStringLiteral("张三|138|1"));

    // A stay admitted as type 0 with a usable deposit keeps its type. The account keeps the
    // usable deposit in useamt (usableamt stays 0, as the account procedure leaves it).
    exec(QStringLiteral("update T_Ihp_Inhospital set useamt = 100, usableamt = 0 where id = "
                        "6922"));
    openModify(QStringLiteral("6922"));
    choose(win->cbbIntype, QStringLiteral("2"));
    EXPECT_EQ(hintText(), QStringLiteral("该病人已经预交过押金，不能修改住院类型，请先退还押金"));
    EXPECT_EQ(win->cbbIntype->QelValue(), QStringLiteral("0"));
    EXPECT_FALSE(win->cbbIntype->isEnabled());
    // Without a deposit the type changes.
    exec(QStringLiteral("update T_Ihp_Inhospital set useamt = 0 where id = 6922"));
    openModify(QStringLiteral("6922"));
    choose(win->cbbIntype, QStringLiteral("2"));
    EXPECT_EQ(win->cbbIntype->QelValue(), QStringLiteral("2"));
    EXPECT_TRUE(win->cbbIntype->isEnabled());
}

// Apostrophes typed into any of these fields reach the database exactly as typed. A card number
// with one still finds its patient, an id with one returns -1, and a site caption with one is
// stored and shown.
TEST_F(InHospitalTest, QuotesInTypedFieldsAreStoredAsTyped)
{
    openAdd();
    typeNewPatient(QStringLiteral("O'Neil"), QStringLiteral("T69'3"));
    win->edtInCode->setText(QStringLiteral("ZY'9"));
    win->edtPatientNo->setText(QStringLiteral("BA'9"));
    typeText(win->edtMemo, QStringLiteral("a'b"));
    typeText(win->edtGuarantorUnit, QStringLiteral("单位'"));
    typeText(win->edtCertificateno, QStringLiteral("YB'1"));
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    const QString inid = win->DialogValue(QStringLiteral("m_sInid"));
    EXPECT_EQ(scalar(QStringLiteral("select incode + '|' + PatientNo + '|' + memo + '|' + "
                                    "Guarantorunitname from T_Ihp_Inhospital where id = ") +
                     inid),
              QStringLiteral("ZY'9|BA'9|a'b|单位'"));
    EXPECT_EQ(scalar(QStringLiteral("select name + '|' + cardno + '|' + inhoscode + '|' + "
                                    "certificateno from t_cli_patient where id = ") +
                     win->GetPatientID()),
              QStringLiteral("O'Neil|T69'3|ZY'9|YB'1"));
    // A typed card number with a quote finds its patient; an id with one loads nobody.
    openAdd();
    typeText(win->edtCard, QStringLiteral("T69'3"));
    leaveCard(win.get());
    EXPECT_TRUE(hintText().contains(QStringLiteral("O'Neil"))) << hintText().toStdString();
    EXPECT_EQ(win->LoadPatient(QStringLiteral("7001'"), false), -1);
    // Site captions with quotes.
    win->btnPatm->click();
    EXPECT_TRUE(win->pnlCaption->isVisible());
    win->edtCaption1->setText(QStringLiteral("单位'"));
    win->btnMok->click();
    EXPECT_EQ(hintText(), QStringLiteral("住院登记自定义属性修改成功"));
    EXPECT_EQ(scalar(QStringLiteral("select name from t_bas_code_detail where classid = 1096 and "
                                    "code = '1'")),
              QStringLiteral("单位'"));
    // The edit's caption gets the stored name followed by a full-width colon.
    EXPECT_EQ(win->edtPnote1->QelCaption(), QStringLiteral("单位'："));
    // Restores the caption so later tests see the usual name.
    exec(QStringLiteral("update t_bas_code_detail set name = '工作单位' where classid = 1096 and "
                        "code = '1'"));
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
}

// A type-301 message carries PatientID, DocID and DeptID as "key:value" pairs. GetFmMess shows the
// window once with the patient, department and both doctor fields filled. A value with a quote
// fills none of them, and an empty value shows an empty window.
TEST_F(InHospitalTest, AdmissionRequestLoadsPatientDepartmentAndDoctor)
{
    struct Case {
        const char *name, *value;
        const char *patient, *dept, *doc;
    };
    const Case cases[] = {
        {"all three", "PatientID:7001,DocID:6901,DeptID:3", "7001", "3", "6901"},
        {"quotes", "PatientID:7001',DocID:6901',DeptID:3'", "", "", ""},
        {"no record", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfInHospital request;
        // As the factory creates it: empty until the request comes.
        ASSERT_TRUE(request.initFm(0, QString(), int(TfInHospital::kPrivilegeID)));
        EXPECT_EQ(request.cbbWard->count(), 0);
        QString patient, dept, doc, indoc;
        WhenShown<TfInHospital> answer([&](TfInHospital *w) {
            patient = w->GetPatientID();
            dept = w->cbbDept->QelValue();
            doc = w->btnZsDoc->QelValue();
            indoc = w->btnInDoc->QelValue();
            // The window is closed with result 2, so m_isOK stays false afterwards.
            w->setModalResult(2);
        });
        TQelfmMess mess;
        mess.iMessType = 301;
        mess.iPrivilegeID = TfInHospital::kPrivilegeID;
        mess.sValue = QString::fromLatin1(c.value);
        // GetFmMess returns 1 even though the window was closed with 2.
        EXPECT_EQ(request.GetFmMess(nullptr, mess), 1);
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(patient, QString::fromLatin1(c.patient));
        // The department is compared only where the case names one.
        if (c.dept[0]) {
            EXPECT_EQ(dept, QString::fromLatin1(c.dept));
        }
        EXPECT_EQ(doc, QString::fromLatin1(c.doc));
        EXPECT_EQ(indoc, QString::fromLatin1(c.doc));
        EXPECT_FALSE(request.m_isOK);
    }
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
}

// RegisterInHospital makes the window reachable through FindForm by privilege id and through
// MakeLentDialog by class name. A form from the factory has an empty ward list. A dialog takes its
// ward from m_sWardid before initFm, and ward 2 brings an alert amount of 1000.00.
TEST_F(InHospitalTest, FactoryAndRegisterReachTheWindow)
{
    RegisterInHospital();
    bool found = false;
    std::unique_ptr<TQelForm> w(FindForm(QString(), 0, found, TfInHospital::kPrivilegeID));
    ASSERT_NE(w, nullptr);
    auto *admission = qobject_cast<TfInHospital *>(w.get());
    ASSERT_NE(admission, nullptr);
    EXPECT_EQ(admission->cbbWard->count(), 0);
    // The register opens it as a dialog with the ward it shows.
    std::unique_ptr<TQelForm> d(
        qel::module::MakeLentDialog(QStringLiteral("TfInHospital"), nullptr));
    ASSERT_NE(d, nullptr);
    IIhpDialogFields *fields = DialogFields(d.get());
    ASSERT_NE(fields, nullptr);
    // As the register names it.
    fields->SetDialogValue(QStringLiteral("m_sWardid"), QStringLiteral("2"));
    ASSERT_TRUE(d->initFm(1, QString(), int(TfInHospital::kPrivilegeID)));
    EXPECT_EQ(qobject_cast<TfInHospital *>(d.get())->cbbWard->QelValue(), QStringLiteral("2"));
    EXPECT_EQ(qobject_cast<TfInHospital *>(d.get())->edtAlertAmt->text(),
              QStringLiteral("1000.00"));
    // Modify of a stay that does not exist refuses to open.
    std::unique_ptr<TQelForm> m(
        qel::module::MakeLentDialog(QStringLiteral("TfInHospital"), nullptr));
    // No stay has id 999999, so initFm refuses to open it.
    EXPECT_FALSE(m->initFm(2, QStringLiteral("999999"), int(TfInHospital::kPrivilegeID)));
}

namespace
{
// The test connector library as the client loaded it (row 12, "测试医保接口", bound to
// patient type 21); its script answers the connector calls.
class InsuranceTest : public InHospitalTest
{
protected:
    // Loads the connector list with setting "3", which includes the connector this fixture works
    // with.
    void SetUp() override
    {
        InHospitalTest::SetUp();
        if (HasFatalFailure())
            return;
        loadConnectors(QStringLiteral("3"));
    }
    void TearDown() override
    {
        // The library is closed only if it was opened.
        if (lib)
            dlclose(lib);
        InHospitalTest::TearDown();
    }
    // Writes the user/Connector setting and reloads the list through LoadDBConnector. The library
    // is opened once per test, then reset and told with "Connectors=1" to answer connector calls
    // successfully.
    void loadConnectors(const QString &enabled)
    {
        TConnectorList::ReleaseInstance();
        session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"), enabled,
                                    true);
        TTCPClientEx ex;
        ex.setTCPClient(client.get());
        QString loaded;
        ASSERT_TRUE(ex.LoadDBConnector(loaded));
        // Later calls only reload the list; the open library keeps its script and its record of
        // calls.
        if (lib)
            return;
        lib =
            dlopen(QFile::encodeName(
                       QDir(qel::path::ProgramDir()).filePath(QStringLiteral("libqelfakeconn.so")))
                       .constData(),
                   RTLD_NOW);
        ASSERT_NE(lib, nullptr);
        // The library's entry points: one takes a script, one returns the calls so far, one resets
        // them.
        script = reinterpret_cast<void (*)(const char *)>(dlsym(lib, "FakeConnectorScript"));
        callsFn = reinterpret_cast<const char *(*)()>(dlsym(lib, "FakeConnectorCalls"));
        reinterpret_cast<void (*)()>(dlsym(lib, "FakeConnectorReset"))();
        script("Connectors=1");
    }
    // The connector calls since the last look, "number:input" each.
    QStringList takeCalls()
    {
        QStringList out;
        for (const QString &line : QString::fromLocal8Bit(callsFn()).split(u'\n'))
            if (line.startsWith(QStringLiteral("Connectors:")))
                out << line.mid(11).trimmed();
        const QStringList fresh = out.mid(seen);
        seen = int(out.size());
        return fresh;
    }
    void *lib = nullptr;
    void (*script)(const char *) = nullptr;
    const char *(*callsFn)() = nullptr;
    // Number of calls already returned by takeCalls.
    int seen = 0;
};
} // namespace

// Saving a stay of patient type 21 makes call 1000 and then call 2500 with the stay id and flag 1.
// Modifying a stay that was never registered does the same. A t_yb_result row in state 9 does not
// stop it; a row in state 0 does, and then nothing is sent. When call 1000 fails, call 2500 never
// follows.
TEST_F(InsuranceTest, RegistrationGoesToTheConnectorOfThePatientTypeOnce)
{
    // Add: a new insured patient.
    openAdd();
    typeNewPatient(QStringLiteral("医保病人甲"), QString());
    // choose emits activated, so the pay type's handlers run as for a user's pick.
    choose(win->cbbPayType, QStringLiteral("21"));
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    QString inid = win->DialogValue(QStringLiteral("m_sInid"));
    QStringList calls = takeCalls();
    ASSERT_EQ(calls.size(), 2) << calls.join(u'|').toStdString();
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("1000:loginid:1,"))) << calls[0].toStdString();
    EXPECT_EQ(calls[1], QStringLiteral("2500:rrid:") + inid + QStringLiteral(", flag:1,"));
    // The name GetPayTypeID gives with the id: the patient type's.
    EXPECT_EQ(hintText(), QStringLiteral("医保病人住院登记成功"));

    // Modify of an insured stay not registered yet registers it.
    openModify(QStringLiteral("6923"));
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    calls = takeCalls();
    ASSERT_EQ(calls.size(), 2) << calls.join(u'|').toStdString();
    EXPECT_EQ(calls[1], QStringLiteral("2500:rrid:6923, flag:1,"));

    // A stay the insurer holds already sends nothing; a void row does not count.
    exec(QStringLiteral("insert into t_yb_result(rrid, flag, state) values (6923, 1, 9)"));
    openModify(QStringLiteral("6923"));
    save();
    // The state-9 row is ignored: login and registration are sent again.
    EXPECT_EQ(takeCalls().size(), 2);
    exec(QStringLiteral("insert into t_yb_result(rrid, flag, state) values (6923, 1, 0)"));
    openModify(QStringLiteral("6923"));
    save();
    ASSERT_TRUE(win->m_isOK);
    EXPECT_TRUE(takeCalls().isEmpty());

    // A failed login stops before the registration.
    exec(QStringLiteral("delete from t_yb_result"));
    // Scripted failure of call 1000, which leaves only that call in the record.
    script("Connectors=0");
    openModify(QStringLiteral("6923"));
    save();
    calls = takeCalls();
    ASSERT_EQ(calls.size(), 1) << calls.join(u'|').toStdString();
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("1000:")));
}

// With setting "5" the connector this fixture works with is not loaded. The save still succeeds
// but shows the not-configured hint and sends nothing. OpenInsuranceConnector gives null for id 12
// with the same hint, and null for an unknown id 999 without a hint.
TEST_F(InsuranceTest, ConnectorNotLoadedIsReportedAndNothingIsSent)
{
    loadConnectors(QStringLiteral("5"));
    openModify(QStringLiteral("6923"));
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    EXPECT_EQ(hintText(), QStringLiteral("测试医保接口接口未配置！"));
    EXPECT_TRUE(takeCalls().isEmpty());
    EXPECT_EQ(OpenInsuranceConnector(QStringLiteral("12")), nullptr);
    EXPECT_EQ(hintText(), QStringLiteral("测试医保接口接口未配置！"));
    // An unknown id gives none without a word.
    dm->ShowHint(QString(), 0, 0);
    EXPECT_EQ(OpenInsuranceConnector(QStringLiteral("999")), nullptr);
    EXPECT_EQ(hintText(), QString());
}

// With one usable connector, an empty id takes it without showing TfYbConnectors. Giving row 13
// type 11 and regFlag 2 makes two, and GetYbType shows the dialog listing both: 13 after
// btnChoose, empty after btnClose. With row 13 back at type 1 and row 12 at regFlag 0, none
// remain, so the id is empty and a hint is shown.
TEST_F(InsuranceTest, ChoiceAsksOnlyBetweenSeveralConnectors)
{
    // One usable connector: taken without the dialog, and opened.
    {
        WhenShown<TfYbConnectors> never([](TfYbConnectors *d) { d->setModalResult(2); });
        TConnector *c = OpenInsuranceConnector(QString());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(never.shown, 0);
        // The opened connector is the list's own item for its file name.
        EXPECT_EQ(c->QelsFileName(),
                  TConnectorList::GetInstance()->GetItem(c->QelsFileName())->QelsFileName());
    }
    // Two: the user picks one with "选择", or closes and gets none.
    TQelDataSet &ds = *TConnectorList::GetInstance()->qelDataSet();
    const int row = ds.GetRowByValue(QStringLiteral("id"), QStringLiteral("13"));
    ASSERT_GE(row, 0);
    // The columns are named as the connector list's data set names them.
    ds.setValueByName(QStringLiteral("类型"), QStringLiteral("11"), false, row);
    ds.setValueByName(QStringLiteral("regFlag"), QStringLiteral("2"), false, row);
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick ? "pick" : "cancel");
        QStringList offered;
        WhenShown<TfYbConnectors> user([&](TfYbConnectors *d) {
            for (int i = 0; i < d->cbbesflag->count(); ++i)
                offered << d->cbbesflag->itemText(i);
            d->cbbesflag->setQelValue(QStringLiteral("13"));
            if (pick)
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnChoose")),
                                  Qt::LeftButton);
            else
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnClose")),
                                  Qt::LeftButton);
        });
        TfYbConnectors choice;
        EXPECT_EQ(choice.GetYbType(), pick ? QStringLiteral("13") : QString());
        EXPECT_EQ(user.shown, 1);
        EXPECT_EQ(offered,
                  (QStringList{QStringLiteral("测试医保接口"), QStringLiteral("身份证读卡器")}));
    }
    // None: a hint and no id.
    ds.setValueByName(QStringLiteral("类型"), QStringLiteral("1"), false, row);
    const int first = ds.GetRowByValue(QStringLiteral("id"), QStringLiteral("12"));
    ds.setValueByName(QStringLiteral("regFlag"), QStringLiteral("0"), false, first);
    TfYbConnectors none;
    EXPECT_EQ(none.GetYbType(), QString());
    EXPECT_EQ(hintText(), QStringLiteral("没找到相关接口"));
}

// Ctrl+F2 in the card edit reads an insurance card when flow parameter 116 is 1. It makes call
// 1000 and then call 10, and the scripted reply names a patient by id or by card. An admitted
// patient is refused with a hint naming them. With 116 at 0 nothing is sent and no patient loads.
TEST_F(InsuranceTest, InsuranceCardFindsThePatientUnlessAdmitted)
{
    struct Case {
        const char *name;
        int param116;
        const char *reply;
        const char *patient;
        const char *hint;
        int calls;
    };
    const Case cases[] = {
        {"by id", 1, "patientid:6916", "6916", "", 2},
        {"by card", 1, "CardNO:JZ6917", "6917", "", 2},
        {"admitted", 1, "CardNO:JZ6911", "", "病人【吴敏】已登记或在院", 2},
        {"switched off", 0, "patientid:7002", "", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        flow(QStringLiteral("116"), c.param116);
        // Scripts success and the reply that call 10 returns.
        script((std::string("Connectors=1\nreply=") + c.reply).c_str());
        openAdd();
        // Drops calls made while opening, so only the key press's calls are counted.
        takeCalls();
        dm->ShowHint(QString(), 0, 0);
        QTest::keyClick(win->edtCard, Qt::Key_F2, Qt::ControlModifier);
        EXPECT_EQ(win->GetPatientID(), QString::fromLatin1(c.patient));
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
        const QStringList calls = takeCalls();
        ASSERT_EQ(calls.size(), c.calls) << calls.join(u'|').toStdString();
        if (c.calls) {
            EXPECT_TRUE(calls[0].startsWith(QStringLiteral("1000:loginid:1,")));
            EXPECT_TRUE(calls[1].startsWith(QStringLiteral("10:")));
        }
    }
}

// Stay 6923 is held by the insurer (a state-0 row), so changing its pay type from 21 asks first.
// No puts 21 back and yes keeps 1. Stay 6922 is not held and changes without a question.
TEST_F(InsuranceTest, RegisteredStayAsksBeforeItsPatientTypeChanges)
{
    exec(QStringLiteral("insert into t_yb_result(rrid, flag, state) values (6923, 1, 0)"));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        boxes.clear();
        boxAnswer = yes ? 6 : 7;
        openModify(QStringLiteral("6923"));
        choose(win->cbbPayType, QStringLiteral("1"));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], QStringLiteral("请先撤销医保信息，再修改病人性质\r是：修改；否：取消"));
        EXPECT_EQ(win->cbbPayType->QelValue(), yes ? QStringLiteral("1") : QStringLiteral("21"));
    }
    // A stay the insurer does not hold changes without a question.
    boxes.clear();
    openModify(QStringLiteral("6922"));
    choose(win->cbbPayType, QStringLiteral("21"));
    EXPECT_TRUE(boxes.isEmpty());
}

// Typing in btnName opens a list once the timer fires. Its first row offers a new patient with the
// typed name; Down moves to known patients. A known patient fills the card and locks their fields.
// A new one keeps the typed name, quote included, and leaves the fields open.
TEST_F(InHospitalTest, PatientLookupChoosesAKnownPatientOrNamesANewOne)
{
    // Manual timers let FireAll decide when the lookup's delay ends, instead of waiting on the
    // clock.
    TimerControl::SetManual(true);
    struct Case {
        const char *name, *typed;
        int downs; // rows below the first, which offers a new patient
        const char *patient, *nameAfter, *card;
    };
    const Case cases[] = {
        {"known patient", "孔", 1, "6917", "孔亮", "JZ6917"},
        {"new patient", "无名'氏", 0, "", "无名'氏", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openAdd();
        win->btnName->setFocus();
        // Focus is processed before typing so the keystrokes reach the edit.
        QApplication::processEvents();
        typeText(win->btnName, QString::fromUtf8(c.typed));
        TimerControl::FireAll();
        ASSERT_TRUE(win->btnName->QelDropVisible());
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(win->btnName, Qt::Key_Down);
        QTest::keyClick(win->btnName, Qt::Key_Return);
        EXPECT_EQ(win->GetPatientID(), QString::fromLatin1(c.patient));
        EXPECT_EQ(win->btnName->text(), QString::fromUtf8(c.nameAfter));
        EXPECT_EQ(win->edtCard->text(), QString::fromLatin1(c.card));
        // Patient fields are typed only for a new patient.
        EXPECT_EQ(win->edtage->isEnabled(), !c.patient[0]);
    }
    // The clear button starts over.
    win->sbtnpaytypeless2->click();
    EXPECT_TRUE(win->GetPatientID().isEmpty());
    EXPECT_TRUE(win->btnName->text().isEmpty());
    // Timers go back to normal so later tests run on the clock.
    TimerControl::SetManual(false);
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
}

// With LocalParam/ZyAccount at "0", a save stores the sex, InZk and fee choices in T_Ihp_OptCustom
// under form 80401001, and the next add window opens with them. At "1" the ward's fee 104 comes
// back and no further row is stored.
TEST_F(InHospitalTest, RememberedDefaultsFillTheNextAdmission)
{
    exec(QStringLiteral("delete from T_Ihp_OptCustom"));
    session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("ZyAccount"),
                                QStringLiteral("0"));
    openAdd();
    typeNewPatient(QStringLiteral("记住甲"), QString());
    win->cbbSex->setQelValue(QStringLiteral("2"));
    win->cbbInZk->setQelValue(QStringLiteral("1"));
    win->cbbFee->setQelValue(QStringLiteral("6932"));
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_OptCustom where form = '80401001' "
                                   "and sex = '2' and inzk = '1' and feeid = 6932")),
              1);
    openAdd();
    EXPECT_EQ(win->cbbSex->QelValue(), QStringLiteral("2"));
    EXPECT_EQ(win->cbbInZk->QelValue(), QStringLiteral("1"));
    EXPECT_EQ(win->cbbFee->QelValue(), QStringLiteral("6932"));
    // Switched off, nothing is remembered.
    session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("ZyAccount"),
                                QStringLiteral("1"));
    openAdd();
    EXPECT_EQ(win->cbbFee->QelValue(), QStringLiteral("104"));
    typeNewPatient(QStringLiteral("记住乙"), QString());
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    // Still the single row from the first save: nothing was stored while switched off.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_OptCustom")), 1);
}

// Through the register's dialog, kInsurerModify and kInsurerCancel on insured stay 6923 each show
// their hint and send call 1000 and then a call numbered by the operation itself. Stay 6922 is not
// of an insured type: ShowModalDialog returns 2, with no hint and no calls. Either way the dialog
// ends hidden.
TEST_F(InsuranceTest, RegisterRunsTheInsurerModifyAndCancelThroughTheWindow)
{
    RegisterInHospital();
    struct Case {
        int operation;
        const char *stay;
        bool ok;
        const char *hint;
    };
    const Case cases[] = {
        {TfInHospital::kInsurerModify, "6923", true, "医保病人登记修改成功"},
        {TfInHospital::kInsurerCancel, "6923", true, "医保病人撤消住院登记成功"},
        {TfInHospital::kInsurerModify, "6922", false, ""}, // not an insured type
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        dm->ShowHint(QString(), 0, 0);
        // Earlier calls are discarded so each case counts only its own.
        takeCalls();
        std::unique_ptr<TQelForm> d(
            qel::module::MakeLentDialog(QStringLiteral("TfInHospital"), nullptr));
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->initFm(c.operation, QString::fromLatin1(c.stay), 81106002));
        EXPECT_EQ(TQelIhpFrom::ShowModalDialog(d.get()), c.ok ? 1 : 2);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->m_isOK, c.ok);
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
        const QStringList calls = takeCalls();
        if (c.ok) {
            ASSERT_EQ(calls.size(), 2) << calls.join(u'|').toStdString();
            EXPECT_EQ(calls[1],
                      QString::number(c.operation) + QStringLiteral(":rrid:6923, flag:1,"));
        } else {
            EXPECT_TRUE(calls.isEmpty());
        }
    }
    // A stay id that is no number is refused before anything runs.
    std::unique_ptr<TQelForm> d(
        qel::module::MakeLentDialog(QStringLiteral("TfInHospital"), nullptr));
    // A stay id that is no number makes initFm fail before anything is queried.
    EXPECT_FALSE(d->initFm(TfInHospital::kInsurerModify, QStringLiteral("6923 or 1=1"), 81106002));
}

// A modify writes only while the stay is where the dialog found it: a bed another clerk gave
// it or a settlement meanwhile refuse the save, whether they land before the save's checks
// or between them and its transaction.
TEST_F(InHospitalTest, AModifyOfAStayMovedMeanwhileWritesNothing)
{
    struct Case {
        const char *name;
        const char *inid;
        const char *meanwhile;
        const char *raceAfter; // "": before the save; else after the save's query with it
        const char *stayAfter; // state/wardid/feeid
    };
    const Case cases[] = {
        {"given a bed while its ward is changed", "6921",
         "update T_Ihp_Inhospital set state = 1, bedid = 1 where id = 6921;"
         "update T_Ihp_Bed set state = 1, inid = 6921 where id = 1",
         "", "1/1/104"},
        {"settled while its grade is changed", "6922",
         "update T_Ihp_Inhospital set state = 4 where id = 6922", "", "4/1/104"},
        {"settled between the checks and the transaction", "6922",
         "update T_Ihp_Inhospital set state = 4 where id = 6922", "h.name hlname", "4/1/104"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Frees bed 1 so the first case's competitor can take it again.
        exec(QStringLiteral("update T_Ihp_Bed set state = 0, inid = null where id = 1"));
        openModify(QString::fromLatin1(c.inid));
        // Only stay 6921 (state 0) opens the ward for change, so it changes ward; 6922 changes its
        // nursing grade instead.
        const bool wardOpen = win->cbbWard->isEnabled();
        EXPECT_EQ(wardOpen, QLatin1String(c.inid) == u"6921") << "the ward changes in state 0 only";
        if (wardOpen)
            choose(win->cbbWard, QStringLiteral("2"));
        else
            choose(win->cbbFee, QStringLiteral("6931"));
        auto plain = client->OpenSQL;
        // With no raceAfter text the other clerk's changes run before the save. Otherwise the
        // wrapper runs them right after the save's query containing that text has returned.
        if (!c.raceAfter[0]) {
            // exec runs one statement at a time, so the text is split on ';'.
            for (const QString &sql : QString::fromUtf8(c.meanwhile).split(u';'))
                exec(sql);
        } else {
            client->OpenSQL = [&](const QString &sql, TADOQuery *q, const QString &memo,
                                  bool cache) {
                const bool ok = plain(sql, q, memo, cache);
                if (sql.contains(QLatin1String(c.raceAfter)))
                    for (const QString &s : QString::fromUtf8(c.meanwhile).split(u';'))
                        exec(s);
                return ok;
            };
        }
        save();
        client->OpenSQL = plain;
        // Every case is refused, with the data-changed hint in an error or in the hint.
        EXPECT_FALSE(win->m_isOK);
        const QString shown = sessionErrors.join(u'|') + QLatin1Char('|') + hintText();
        EXPECT_TRUE(shown.contains(QStringLiteral("数据有变动请刷新后再试")))
            << shown.toStdString();
        sessionErrors.clear();
        // The stay keeps what the other clerk left: 6921 reads "1/1/104", in a bed and still on
        // ward 1, not ward 2.
        EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(5), state) + '/' + "
                                        "convert(varchar(5), wardid) + '/' + convert(varchar(9), "
                                        "feeid) from T_Ihp_Inhospital where id = ") +
                         QLatin1String(c.inid)),
                  QString::fromLatin1(c.stayAfter));
        // A refused save writes no change log.
        EXPECT_EQ(count(QStringLiteral("select count(*) from t_Ihp_Inchange_Log")), 0);
        // Puts both stays back to their SetUp states before the next case.
        exec(QStringLiteral("update T_Ihp_Inhospital set state = id - 6921, bedid = null, wardid "
                            "= 1, feeid = 104 where id in (6921, 6922)"));
    }
    // Frees bed 1 again for other tests.
    exec(QStringLiteral("update T_Ihp_Bed set state = 0, inid = null where id = 1"));
}

// A new patient without a card number is stored with an empty one, and the admission queues
// its text message to the patient's phone.
TEST_F(InHospitalTest, CardlessPatientAndTheAdmissionMessage)
{
    // Empties the message table so the counts below see only this test's messages.
    exec(QStringLiteral("delete from t_bas_ShortMessage"));
    openAdd();
    typeNewPatient(QStringLiteral("无卡病人"), QString());
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select '[' + cardno + ']' from t_cli_patient where name = "
                                    "'无卡病人'")),
              QStringLiteral("[]"));
    // The cardless patient's cardno is stored empty, not null, so the bracketed text reads "[]".
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_bas_ShortMessage")), 0)
        << "no phone, no message";

    // Patient 6917 has a phone, so the admission queues one message of type 5 with their name and
    // the new admission code.
    openAdd();
    typeText(win->edtCard, QStringLiteral("JZ6917"));
    leaveCard(win.get());
    ASSERT_EQ(win->GetPatientID(), QStringLiteral("6917"));
    chooseStayFields();
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    const QString incode =
        scalar(QStringLiteral("select incode from T_Ihp_Inhospital where id = ") +
               win->DialogValue(QStringLiteral("m_sInid")));
    EXPECT_EQ(scalar(QStringLiteral("select MessType + '|' + PatientID + '|' + SendNum + '|' + "
                                    "Content from t_bas_ShortMessage")),
              QStringLiteral("5|6917|13900006917|孔亮您好，您已办理入院，住院号") + incode +
                  QStringLiteral("，请按时到病区报到。"));
}

// The diagnosis edits: the button keeps the text and the next choice is appended to it.
// Other doctors are checked in a tree of departments; a modify shows them checked again.
TEST_F(InHospitalTest, DiagnosesAppendAndOtherDoctorsAreCheckedInTheirDepartments)
{
    openAdd();
    typeNewPatient(QStringLiteral("诊断病人"), QString());
    // Opens the diagnosis list with the edit's button, moves down the given number of rows and
    // accepts. Each choice is appended after a comma instead of replacing the text.
    const auto pick = [this](int downs) {
        QTest::mouseClick(win->bteMzzd->Button(), Qt::LeftButton);
        ASSERT_TRUE(win->bteMzzd->QelDropVisible());
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(win->bteMzzd, Qt::Key_Down);
        QTest::keyClick(win->bteMzzd, Qt::Key_Return);
    };
    pick(0);
    const QString first = win->bteMzzd->text();
    // With no moves, the choice is the active diagnosis with the lowest code.
    EXPECT_EQ(first, scalar(QStringLiteral("select top 1 name from T_Bas_Diagnosis where state = 0 "
                                           "order by code")));
    pick(1);
    // One move down picks the active diagnosis with the next code.
    const QString second = scalar(
        QStringLiteral("select top 1 name from T_Bas_Diagnosis where state = 0 and code > (select "
                       "min(code) from T_Bas_Diagnosis where state = 0) order by code"));
    EXPECT_EQ(win->bteMzzd->text(), first + u',' + second);

    // The doctors' list is a tree: each doctor node stands under its department's node.
    TkivTreeView *docs = win->cmbDocs->QelTreeView();
    QTest::mouseClick(win->cmbDocs, Qt::LeftButton);
    ASSERT_TRUE(win->cmbDocs->ListVisible());
    TTreeNode *wang = nodeById(docs, QStringLiteral("6901"));
    TTreeNode *zhao = nodeById(docs, QStringLiteral("6902"));
    ASSERT_NE(wang, nullptr);
    ASSERT_NE(zhao, nullptr);
    ASSERT_TRUE(wang->Parent() && zhao->Parent()) << "the doctors stand in departments";
    EXPECT_EQ(wang->Parent()->Text(), QStringLiteral("内科"));
    EXPECT_EQ(zhao->Parent()->Text(), QStringLiteral("住院处"));
    // Checking both doctors makes the value a comma-separated list of their two ids.
    clickNode(docs, wang, true);
    clickNode(docs, zhao, true);
    QTest::keyClick(win->cmbDocs, Qt::Key_Return);
    EXPECT_EQ(win->cmbDocs->QelValue().split(u',').size(), 2);
    save();
    ASSERT_TRUE(win->m_isOK) << hintText().toStdString();
    const QString inid = win->DialogValue(QStringLiteral("m_sInid"));
    EXPECT_EQ(scalar(QStringLiteral("select Mzzd from T_Ihp_Inhospital where id = ") + inid),
              first + u',' + second);
    QStringList stored =
        scalar(QStringLiteral("select OtherDocs from T_Ihp_Inhospital where id = ") + inid)
            .split(u',');
    // Sorted before comparing, since the order of the ids is not fixed.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{QStringLiteral("6901"), QStringLiteral("6902")}));

    // A modify shows the stored doctors checked again, and its value lists the same ids.
    openModify(inid);
    QStringList shown = win->cmbDocs->QelValue().split(u',');
    shown.sort();
    EXPECT_EQ(shown, stored);
    EXPECT_TRUE(win->cmbDocs->QelTreeView()->GetNodeChecked(
        nodeById(win->cmbDocs->QelTreeView(), QStringLiteral("6901"))));
}
