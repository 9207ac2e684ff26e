// The patient edit window on the stand-in server with the test connector library as the
// card reader-writer (2100) and the identity-card reader (2102): its checks, its modes and
// the form message, the save with its card link, card writing and card password, the
// patient-type change note, identity-card reading and the attribute names.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_ini.h"
#include "framework/connector.h"
#include "framework/tcp_client_ex.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/master/dictionaries/signed_unit_dialog.h"
#include "modules/master/master_table.h"
#include "modules/master/people/patient_dialog.h"
#include "modules/master/people/widgets/set_password.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/message_box.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/money_invariant.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace qelmastertest;
using qelinpatienttest::FakeConnectorLib;

namespace
{
// Runs the patient edit window against the test database with a scripted fake connector in place
// of the card and identity-card readers. SetUp seeds cards and a carded patient, names the
// attribute codes, points the workstation at connectors 2100 and 2102, loads the connector list
// and installs the fake with a default script whose reader cannot write. Each test opens a window
// through open, edits it, clicks save through save and reads back the tables, the editors'
// tooltips, the shown hint and boxes, or the fake's call log. Boxes are answered through boxAnswer
// or onBox, and flow switches set in a test are turned off again at its end.
constexpr const char *kCannotWrite = "reply.12=iswrite:0\nConnectors.12=0";

class PatientWindow : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Deletes every patient with the test name prefix and all PT cards and their payments
        // before inserting, so rows from an earlier run or a failed test never collide.
        exec(QStringLiteral("delete from t_cli_patient where name like '测试%'"));
        exec(QStringLiteral("delete from t_cli_patient_payment where cardno like 'PT%'"));
        exec(QStringLiteral("delete from T_Bas_Card where cardno like 'PT%'"));
        // PT100 is the only card with an amount, 20, all of it in disamt; PT300 exists in two card
        // classes, so its number is made twice; PT900 is in state 1 and held by patient 9060002.
        exec(QStringLiteral(
            "insert into T_Bas_Card(cardno, CardClassID, typeid, amount, cashmt, disamt, "
            "selfflag, validity, state, patientid, score) values "
            "('PT100', '0', '9001', 20, 0, 20, '1', '0', 0, '', 0), "
            "('PT200', '0', '9001', 0, 0, 0, '1', '0', 0, '', 0), "
            "('PT300', '0', '9001', 0, 0, 0, '1', '0', 0, '', 0), "
            "('PT300', '2', '9021', 0, 0, 0, '1', '0', 0, '', 0), "
            "('PT900', '0', '9002', 0, 0, 0, '1', '0', 1, '9060002', 0)"));
        exec(QStringLiteral(
            "insert into t_cli_patient(id, code, name, sex, birthday, patienttype, cardno, "
            "typeid, receivemsgflag, receiveqqflag, state) values (9060002, 'T9060002', "
            "'测试有卡', '2', '1990-01-01 00:00:00', '1', 'PT900', '9002', '0', '1', 0)"));
        exec(QStringLiteral("update t_cli_patient set patienttype = '1' where id = 9060001"));
        // Names the attribute codes of class 1092: codes 1 and 2 get their own names and every
        // other code the third; these names become the attribute captions.
        exec(QStringLiteral("update t_bas_code_detail set name = case code when '1' then "
                            "'单位编号' when '2' then '推荐人' else '备注' end where classid = 1092"));
        // Picks connectors 2100 and 2102 for this workstation and turns ICCardSetPassword off
        // before the connector list is loaded.
        session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                    QStringLiteral("2100,2102"), true);
        session->qelIni()->writeIni(QStringLiteral("BasParam"),
                                    QStringLiteral("ICCardSetPassword"), QStringLiteral("0"));
        TTCPClientEx ex;
        ex.setTCPClient(client.get());
        QString loaded;
        // The connector list must load before the fake is created and reset; the default script
        // then says the reader cannot write.
        ASSERT_TRUE(ex.LoadDBConnector(loaded));
        fake = std::make_unique<FakeConnectorLib>();
        ASSERT_TRUE(fake->loaded());
        fake->reset();
        script(QString::fromLatin1(kCannotWrite));
    }
    void TearDown() override
    {
        fake.reset();
        TConnectorList::ReleaseInstance();
        MasterWindowTest::TearDown();
    }
    // Script text is encoded with the ANSI codec before it reaches the fake, and the fake's call
    // log is read back as local 8-bit text.
    void script(const QString &text) { fake->script(qel::ansi::encode(text).constData()); }
    QString calls() const { return QString::fromLocal8Bit(fake->calls()); }

    // A new patient in add mode (or issue mode with the card), named and with a sex.
    std::unique_ptr<TfPatient> open(int mode, const QString &value, const QString &name)
    {
        auto d = std::make_unique<TfPatient>();
        // Mode 2 opens an existing patient under privilege 80114002, other modes under 80114001; a
        // failed initFm is recorded as a failure but the window is still returned.
        EXPECT_TRUE(d->initFm(mode, value, mode == 2 ? 80114002 : 80114001));
        d->chkSeries->setChecked(false);
        show(d.get());
        // Only modes other than 2 get a name and sex typed in; an existing patient keeps its own.
        if (mode != 2) {
            d->edtname->setText(name);
            d->cbbsex->setQelValue(QStringLiteral("1"));
        }
        return d;
    }
    static void save(TfPatient *d)
    {
        // settle lets queued events such as boxes and hints run before the test reads any result.
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
        settle();
    }
    // Counts every patient, so a row written by a refused save shows up as a change.
    QString patients() { return scalar(QStringLiteral("select count(*) from t_cli_patient")); }
    QString idOf(const QString &name)
    {
        return scalar(QStringLiteral("select id from t_cli_patient where name = '") + name +
                      QLatin1Char('\''));
    }
    std::unique_ptr<FakeConnectorLib> fake;
};
} // namespace

TEST_F(PatientWindow, ChecksMarkTheirEditorAndNothingIsWritten)
{
    struct Case {
        const char *what;
        // Each case prepares one fault, saves, and expects the message as tooltip on the editor it
        // names, with the patient count unchanged.
        std::function<void(TfPatient *)> prepare;
        std::function<QWidget *(TfPatient *)> editor;
        QString text;
    } cases[] = {
        {"a card another patient carries",
         [](TfPatient *d) { d->edtcardno->setText(QStringLiteral("PT900")); },
         [](TfPatient *d) { return d->edtcardno; }, QStringLiteral("卡号已存在")},
        {"a card made twice",
         [](TfPatient *d) { d->edtcardno->setText(QStringLiteral("PT300")); },
         [](TfPatient *d) { return d->edtcardno; }, QStringLiteral("制卡号存在重复")},
        {"a card without a member type",
         [](TfPatient *d) {
             // A card not made yet: leaving the box finds no type to take.
             d->edtcardno->setText(QStringLiteral("PT600"));
             // Clearing the type editor makes sure the unmade card brings no member type.
             d->btntypeid->InitValue(QString(), QString());
         },
         [](TfPatient *d) { return d->btntypeid; }, QStringLiteral("会员类型不能为空")},
        {"a writing reader needs a card number",
         [this](TfPatient *) {
             // A reader that can write makes the card number compulsory, and the card editor is
             // left empty here.
             script(QStringLiteral("reply.12=iswrite:1\nConnectors.12=0"));
         },
         [](TfPatient *d) { return d->edtcardno; }, QStringLiteral("会员卡号不能为空")},
        {"flow 108: the home address", [this](TfPatient *) { flow("108", 1); },
         [](TfPatient *d) { return d->edthomeaddr; }, QStringLiteral("家庭地址不可为空")},
        {"flow 108: the occupation", [this](TfPatient *) { flow("108", 1); },
         [](TfPatient *d) { return d->btnprofession; }, QStringLiteral("职业不可为空")},
        {"the number of another patient, No",
         [this](TfPatient *d) {
             d->edtcode->setText(QStringLiteral("P9060001"));
             // Answering No to renewing the taken number leaves the error on the number editor and
             // nothing saved.
             boxAnswer = IDNO;
         },
         [](TfPatient *d) { return d->edtcode; }, QStringLiteral("编号已存在")},
    };
    const QString before = patients();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        script(QString::fromLatin1(kCannotWrite));
        // Every case starts from the default script, flow 108 off and Yes to boxes, so one case's
        // setup never leaks into the next.
        flow("108", 0);
        boxAnswer = IDYES;
        auto d = open(1, QString(), QStringLiteral("测试检查"));
        c.prepare(d.get());
        save(d.get());
        QWidget *e = c.editor(d.get());
        EXPECT_EQ(e->toolTip(), c.text);
        EXPECT_EQ(patients(), before);
    }
    flow("108", 0);
}

TEST_F(PatientWindow, ANumberTakenMeanwhileIsRenewedOnYes)
{
    auto d = open(1, QString(), QStringLiteral("测试编号"));
    d->edtcode->setText(QStringLiteral("P9060001"));
    // Yes to the box about the taken number makes the save generate a new code, so the patient is
    // added with a code other than P9060001.
    boxAnswer = IDYES;
    save(d.get());
    EXPECT_EQ(boxes.value(0), QStringLiteral("编号【P9060001】已存在！是否重新生成新编号？"));
    const QString code = scalar(QStringLiteral("select code from t_cli_patient where name = '测试编号'"));
    EXPECT_FALSE(code.isEmpty());
    EXPECT_NE(code, QStringLiteral("P9060001"));
}

TEST_F(PatientWindow, ModesAndTheFormMessage)
{
    // Issue mode needs the card being issued.
    {
        TfPatient d;
        // Mode 4 without a card number is refused with a hint.
        EXPECT_FALSE(d.initFm(4, QString(), 80114001));
        EXPECT_EQ(hintText(), QStringLiteral("请选择要发行的会员卡号"));
    }
    // Both ids open the window through the module's table; message 301 without a value adds.
    for (const qint64 id : {80114001LL, 80114002LL}) {
        // Both privilege ids resolve through the module's form table to the patient window.
        bool isFind = false;
        std::unique_ptr<TQelForm> w(qel::master::FindForm(QString(), 0, isFind, id));
        ASSERT_TRUE(isFind);
        ASSERT_NE(dynamic_cast<TfPatient *>(w.get()), nullptr) << id;
    }
    bool isFind = false;
    {
        std::unique_ptr<TQelForm> w(qel::master::FindForm(QString(), 0, isFind, 80114001));
        // The shown window adds a patient and saves; if the save failed it closes itself so
        // GetFmMess returns instead of waiting.
        qeltest::WhenShown<TfPatient> add([&](TfPatient *d) {
            EXPECT_FALSE(d->chkSeries->isEnabled());
            d->edtname->setText(QStringLiteral("测试消息"));
            d->cbbsex->setQelValue(QStringLiteral("2"));
            save(d);
            if (!d->m_isOK)
                d->close(); // a refused save must not hang the test
        });
        TQelfmMess mess;
        mess.iMessType = 301;
        mess.iPrivilegeID = 80114001;
        // Message 301 without a value answers 1 and puts the new patient's id into sValue.
        EXPECT_EQ(w->GetFmMess(nullptr, mess), 1);
        EXPECT_EQ(mess.sValue, idOf(QStringLiteral("测试消息")));
        EXPECT_FALSE(mess.sValue.isEmpty());
    }
    // Cancelling answers -1.
    {
        std::unique_ptr<TQelForm> w(qel::master::FindForm(QString(), 0, isFind, 80114002));
        // Closing without saving makes GetFmMess answer -1 even though a patient id was given.
        qeltest::WhenShown<TfPatient> cancel([&](TfPatient *d) { d->close(); });
        TQelfmMess none;
        none.iMessType = 301;
        none.iPrivilegeID = 80114002;
        none.sValue = QStringLiteral("9060001");
        EXPECT_EQ(w->GetFmMess(nullptr, none), -1);
    }
    // A patient with a card keeps card and member type; one without can get one.
    auto carded = open(2, QStringLiteral("9060002"), QString());
    // The carded patient shows PT900 with card and member type locked; the patient without a card
    // gets an open, empty card editor.
    EXPECT_EQ(carded->edtcardno->text(), QStringLiteral("PT900"));
    EXPECT_FALSE(carded->edtcardno->isEnabled());
    EXPECT_FALSE(carded->btntypeid->isEnabled());
    EXPECT_EQ(carded->btntypeid->QelValue(), QStringLiteral("9002"));
    auto plain = open(2, QStringLiteral("9060001"), QString());
    EXPECT_TRUE(plain->edtcardno->isEnabled());
    EXPECT_TRUE(plain->edtcardno->text().isEmpty());
}

TEST_F(PatientWindow, SavingLinksTheCardInOneGuardedTransaction)
{
    struct Case {
        const char *what;
        QString card;
        int answer;          // to the gift question
        bool issueElsewhere; // another window issues the card while the question is open
        QString cardState;   // of the card afterwards, with its holder
        QString gift;        // gift rows written for the card
    } cases[] = {
        {"a card not made yet", QStringLiteral("PT500"), IDYES, false, QStringLiteral("1:me"),
         QStringLiteral("0")},
        {"a made card with its gift, Yes", QStringLiteral("PT100"), IDYES, false,
         QStringLiteral("1:me"), QStringLiteral("1")},
        {"a made card with its gift, No", QStringLiteral("PT100"), IDNO, false,
         QStringLiteral("1:me"), QStringLiteral("0")},
        {"a card issued elsewhere meanwhile", QStringLiteral("PT100"), IDYES, true,
         QStringLiteral("1:9060001"), QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets PT100 to state 0 with no holder, removes PT500 and the test patient,
        // and clears the card of patient 9060001.
        exec(QStringLiteral("delete from t_cli_patient where name = '测试开卡'"));
        exec(QStringLiteral("delete from t_cli_patient_payment where cardno like 'PT%'"));
        exec(QStringLiteral("delete from T_Bas_Card where cardno = 'PT500'"));
        exec(QStringLiteral("update T_Bas_Card set state = 0, patientid = '' where cardno = "
                            "'PT100'"));
        exec(QStringLiteral("update t_cli_patient set cardno = ' ' where id = 9060001"));
        const QString before = patients();
        auto d = open(1, QString(), QStringLiteral("测试开卡"));
        d->edtcardno->setText(c.card);
        boxes.clear();
        // When the case asks for it and the gift question is shown, PT100 is issued to 9060001 as
        // another window would do it, before the answer returns.
        onBox = [&](const QString &text) {
            if (c.issueElsewhere && text.contains(QStringLiteral("赠送金额"))) {
                exec(QStringLiteral("update T_Bas_Card set state = 1, patientid = '9060001' "
                                    "where cardno = 'PT100'"));
                exec(QStringLiteral("update t_cli_patient set cardno = 'PT100' where id = "
                                    "9060001"));
            }
            return c.answer;
        };
        save(d.get());
        onBox = nullptr;
        if (c.issueElsewhere) {
            EXPECT_TRUE(hintText().contains(QStringLiteral("该卡不是未发行的卡")))
                << hintText().toStdString();
        }
        const QString me = idOf(QStringLiteral("测试开卡"));
        // Issued elsewhere, the whole save is refused: no patient added, PT100 kept by 9060001 and
        // no gift row; otherwise the card ends in state 1 held by the new patient.
        EXPECT_EQ(patients().toInt(), before.toInt() + (c.issueElsewhere ? 0 : 1));
        const QString holder = scalar(QStringLiteral("select cast(state as varchar) + ':' + patientid from "
                                                     "T_Bas_Card where cardno = '") +
                                      c.card + QLatin1Char('\''));
        // me in the expected text is replaced by the new patient's id.
        EXPECT_EQ(holder, QString(c.cardState).replace(QStringLiteral("me"), me));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient_payment where cardno "
                                        "= '") +
                         c.card + QStringLiteral("' and payflag = '9'")),
                  c.gift);
        EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {c.card}), "");
        // In every saved case the new patient ends with member type 9001.
        if (!c.issueElsewhere) {
            EXPECT_EQ(scalar(QStringLiteral("select typeid from t_cli_patient where id = ") + me),
                      QStringLiteral("9001"))
                << "a visit card's member type goes on the patient";
        }
    }
    exec(QStringLiteral("update t_cli_patient set cardno = ' ' where id = 9060001"));
}

TEST_F(PatientWindow, AfterAnAddTheCardIsWrittenAndItsPasswordSet)
{
    // The reader writes: operation 11 gets the new patient and the card.
    script(QStringLiteral("reply.12=iswrite:1\nConnectors.12=0\nConnectors.10=0\nConnectors.11=1"));
    auto d = open(1, QString(), QStringLiteral("测试写卡"));
    d->edtcardno->setText(QStringLiteral("PT500"));
    // With the password box ticked, the PIN dialog opens for the written card; the callback
    // records its card number and closes it.
    d->chkSetPassword->setChecked(true);
    QString pinCard;
    qeltest::WhenShown<TfSetPassword> pin([&](TfSetPassword *p) {
        pinCard = p->m_sCardNo;
        p->close();
    });
    save(d.get());
    const QString me = idOf(QStringLiteral("测试写卡"));
    ASSERT_FALSE(me.isEmpty());
    EXPECT_TRUE(calls().contains(QStringLiteral("Connectors:11:patientid:") + me +
                                 QStringLiteral(", cardno:PT500")))
        << calls().toStdString();
    EXPECT_EQ(pinCard, QStringLiteral("PT500"));
    EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {QStringLiteral("PT500")}), "");

    // A reader that cannot write leaves the save as it is, silently.
    fake->reset();
    script(QString::fromLatin1(kCannotWrite));
    auto e = open(1, QString(), QStringLiteral("测试不写"));
    e->edtcardno->setText(QStringLiteral("PT200"));
    save(e.get());
    EXPECT_FALSE(idOf(QStringLiteral("测试不写")).isEmpty());
    EXPECT_FALSE(calls().contains(QStringLiteral("Connectors:11:"))) << calls().toStdString();
    // The hint is only the add message, with nothing about the card.
    EXPECT_EQ(hintText(), QStringLiteral("增加成功"));
}

// The password box is a workstation choice: a click is remembered for the next dialog.
TEST_F(PatientWindow, ThePasswordChoiceIsRememberedForTheNextDialog)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        auto d = open(1, QString(), QStringLiteral("测试记住"));
        if (d->chkSetPassword->isChecked() == on)
            QTest::mouseClick(d->chkSetPassword, Qt::LeftButton); // away from the wanted state
        QTest::mouseClick(d->chkSetPassword, Qt::LeftButton);
        ASSERT_EQ(d->chkSetPassword->isChecked(), on);
        // The first dialog is destroyed before the next one opens, so the choice can only come
        // from what the click stored.
        d.reset();
        EXPECT_EQ(open(1, QString(), QStringLiteral("测试记住"))->chkSetPassword->isChecked(), on);
    }
}

TEST_F(PatientWindow, APatientTypeChangeIsNotedWhileEitherFlowIsOn)
{
    struct Case {
        int flow88, flow89;
        bool noted;
    } cases[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}};
    for (const Case &c : cases) {
        // The cases turn flows 88 and 89 on separately and then both off; the trace value is
        // flow88 times 10 plus flow89.
        SCOPED_TRACE(c.flow88 * 10 + c.flow89);
        // The log is emptied and 9060001 reset to type 1 so the one message read belongs to this
        // save.
        exec(QStringLiteral("delete from T_Sys_Opt_Log"));
        exec(QStringLiteral("update t_cli_patient set patienttype = '1' where id = 9060001"));
        flow("88", c.flow88);
        flow("89", c.flow89);
        auto d = open(2, QStringLiteral("9060001"), QString());
        // Type 2 replaces type 1 and is always stored; the note in the log and the reminder in the
        // hint appear only while either flow is on.
        d->btnpatienttype->SetValue(QStringLiteral("2"), false);
        save(d.get());
        EXPECT_EQ(scalar("select patienttype from t_cli_patient where id = 9060001"),
                  QStringLiteral("2"));
        const QString log = scalar(QStringLiteral("select message from T_Sys_Opt_Log"));
        EXPECT_EQ(log.contains(QStringLiteral("【病人性质由(自费病人)改成(医保病人)】")), c.noted)
            << log.toStdString();
        EXPECT_EQ(hintText().contains(QStringLiteral("病人性质已改变，请到门诊/住院重新修改处方！")),
                  c.noted)
            << hintText().toStdString();
    }
    flow("88", 0);
    flow("89", 0);
}

TEST_F(PatientWindow, AnIdentityCardFillsTheEditors)
{
    // The fake's reply holds comma-separated field:value pairs; the sex is mapped to code 2, the
    // birthday text to a date, and the identity number is compared without regard to letter case.
    script(QStringLiteral("Connectors.10=1\nreply.10=Name:张三,Sex:女,Nation:01,"
                          "Birthday:19900307,HomeAddr:北京市,IDCard:11010119900307123X"));
    auto d = open(1, QString(), QString());
    // The speed button starts the identity-card read.
    QTest::mouseClick(d->kivSpeedButton1, Qt::LeftButton);
    EXPECT_EQ(d->edtname->text(), QStringLiteral("张三"));
    EXPECT_EQ(d->cbbsex->QelValue(), QStringLiteral("2"));
    EXPECT_EQ(d->btnnation->QelValue(), QStringLiteral("01"));
    EXPECT_EQ(d->cbbbirthday->date(), QDate(1990, 3, 7));
    EXPECT_EQ(d->edthomeaddr->text(), QStringLiteral("北京市"));
    EXPECT_EQ(d->edtidcardno->text().toUpper(), QStringLiteral("11010119900307123X"));
}

TEST_F(PatientWindow, AttributeNamesAreSavedTogetherAndBecomeCaptions)
{
    auto d = open(1, QString(), QString());
    d->PageControl1->setCurrentIndex(1);
    // Captions on the attribute page come from code class 1092 as SetUp named it.
    EXPECT_EQ(d->edtPnote2->QelCaption(), QStringLiteral("推荐人："));
    QTest::mouseClick(d->btnPatm, Qt::LeftButton);
    ASSERT_TRUE(d->pnNoteCon->isVisible());
    // With the second name left blank, OK is refused with a tooltip giving the old name and
    // nothing is written: code 1 keeps its name though the first editor holds a new one.
    d->edtpn1->setText(QStringLiteral("工号"));
    d->edtpn3->setText(QStringLiteral("说明"));
    QTest::mouseClick(d->btnNoteOk, Qt::LeftButton);
    EXPECT_EQ(d->edtpn2->toolTip(), QStringLiteral("原有名称:推荐人： 属性名不可为空"));
    EXPECT_EQ(scalar("select name from t_bas_code_detail where classid = 1092 and code = '1'"),
              QStringLiteral("单位编号"));
    d->edtpn2->setText(QStringLiteral("介绍人"));
    // Once all three are filled, OK writes them together, hides the panel and relabels the
    // attribute editors.
    QTest::mouseClick(d->btnNoteOk, Qt::LeftButton);
    EXPECT_FALSE(d->pnNoteCon->isVisible());
    EXPECT_EQ(scalar("select name from t_bas_code_detail where classid = 1092 and code = '2'"),
              QStringLiteral("介绍人"));
    EXPECT_EQ(d->edtPnote1->QelCaption(), QStringLiteral("工号："));
    EXPECT_EQ(d->edtPnote3->QelCaption(), QStringLiteral("说明："));
}

TEST_F(PatientWindow, AddButtonsAddACodeOrAContractedUnitAndSelectIt)
{
    exec(QStringLiteral("delete from t_bas_code_detail where name like '测试新码%'"));
    exec(QStringLiteral("delete from T_Bas_Signed_Unit where name = '测试单位'"));
    // Per row: the add button and the lookup it fills, as members of TfPatient, the code class the
    // code dialog opens with, and the button's tag.
    const struct {
        QToolButton *TfPatient::*button;
        TkivButtonedEdit *TfPatient::*lookup;
        const char *classId;
        qint64 tag;
    } cases[] = {
        {&TfPatient::btnMstypeAdd, &TfPatient::btnmstype, "16", 80109108},
        {&TfPatient::btnCountryAdd, &TfPatient::btncountry, "18", 80109109},
        {&TfPatient::btnNationAdd, &TfPatient::btnnation, "17", 80109110},
        {&TfPatient::btnProfessionAdd, &TfPatient::btnprofession, "19", 80109111},
        {&TfPatient::btnAreaAdd, &TfPatient::edtareaid, "64", 80109117},
    };
    auto d = open(1, QString(), QStringLiteral("测试加码"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.classId);
        QToolButton *button = (*d).*c.button;
        EXPECT_EQ(ComponentTag(button), c.tag);
        // The page holding the button is brought forward before the click.
        d->PageControl1->setCurrentWidget(button->parentWidget());
        QString classId, code;
        const QString name = QStringLiteral("测试新码") + QLatin1String(c.classId);
        // The code dialog reports its class, saves the new name and hands back the new code's id,
        // closing itself if still open.
        qeltest::WhenShown<TfCode> add([&](TfCode *dialog) {
            classId = dialog->m_sClassid;
            dialog->edtName->setText(name);
            QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
            settle();
            code = dialog->m_sOnlyid;
            if (dialog->isVisible())
                dialog->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        EXPECT_EQ(add.shown, 1);
        EXPECT_EQ(classId, QLatin1String(c.classId));
        ASSERT_FALSE(code.isEmpty());
        // The lookup takes the new code as its value and the new name as its text.
        EXPECT_EQ(((*d).*c.lookup)->QelValue(), code);
        EXPECT_EQ(((*d).*c.lookup)->text(), name);
    }
    // The contracted unit through its own dialog.
    EXPECT_EQ(ComponentTag(d->btnSignedUnitAdd), 80102101);
    d->PageControl1->setCurrentIndex(0);
    QString unitId;
    qeltest::WhenShown<TfSigndeUnit> unit([&](TfSigndeUnit *dialog) {
        dialog->edtName->setText(QStringLiteral("测试单位"));
        QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
        settle();
        unitId = dialog->m_sOnlyid;
        if (dialog->isVisible())
            dialog->close();
    });
    QTest::mouseClick(d->btnSignedUnitAdd, Qt::LeftButton);
    settle();
    EXPECT_EQ(unit.shown, 1);
    ASSERT_FALSE(unitId.isEmpty());
    EXPECT_EQ(d->btnsignedunitid->QelValue(), unitId);
    EXPECT_EQ(d->btnsignedunitid->text(), QStringLiteral("测试单位"));
    // Saved with the patient: the codes and the unit as picked.
    save(d.get());
    // The saved nation and unit match what the lookups hold after the additions.
    EXPECT_EQ(scalar(QStringLiteral("select nation + '/' + cast(signedunitid as varchar(20)) from "
                                    "t_cli_patient where name = '测试加码'")),
              d->btnnation->QelValue() + u'/' + unitId);
    // The added codes and unit are deleted so a rerun starts without them.
    exec(QStringLiteral("delete from t_bas_code_detail where name like '测试新码%'"));
    exec(QStringLiteral("delete from T_Bas_Signed_Unit where name = '测试单位'"));
}
