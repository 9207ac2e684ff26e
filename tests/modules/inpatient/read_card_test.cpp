// Member cards read, checked and paid from on the stand-in server: the swipe dialog driven
// with key events on an injected clock and its countdown fired by hand, the card-reader
// connector on the test connector library, the PIN dialog with the wrong-PIN count, the
// payment statements, the patient's linked cards, and two workstations spending one
// balance. No PIN or PIN digest reaches a log line.

#include "controls/grids/inputgrid/input_grid.h"
#include "core/data/qel_data_set.h"
#include "core/session/password_digest.h"
#include "core/session/qel_ini.h"
#include "core/sql/res_sql.h"
#include "core/transport/log_thread.h"
#include "framework/connector.h"
#include "framework/tcp_client_ex.h"
#include "modules/shared/baseforms/card_association.h"
#include "modules/shared/baseforms/read_card.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace qelinpatienttest;

namespace
{
// Acts on every showing of a reader's dialog, by its mode, from inside its modal loop.
class DialogDriver
{
public:
    using Action = std::function<void(TfReadCard *)>;
    // Starts polling as soon as it is built, so it must exist before the call that shows the
    // dialog modally. A null action for a mode means that mode is not expected, and its showing
    // gets Esc.
    DialogDriver(TfReadCard *dialog, Action onSwipe, Action onPassword)
        : m_dialog(dialog), m_onSwipe(std::move(onSwipe)), m_onPassword(std::move(onPassword))
    {
        // An interval of zero fires on every pass of whatever event loop is running, the dialog's
        // own modal loop included, so the driver acts while ReadCard or checkCardNO is still
        // blocked inside it.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    // Showings by mode, read after the blocking call returns; a PIN check refused before asking
    // leaves passwords at 0.
    int swipes = 0, passwords = 0;

private:
    // Runs on every timer pass: it acts on a dialog that has just become visible and re-arms once
    // it sees the dialog hidden.
    void poll()
    {
        const bool visible = m_dialog->isVisible();
        // m_handled makes the action run once per showing, although the timer keeps firing while
        // the action's own key clicks spin nested event loops.
        if (visible && !m_handled) {
            m_handled = true;
            ModuleWindowTestAccess::activate(m_dialog);
            // A flow value of 1 is counted as a swipe showing; any other value counts as a PIN
            // showing.
            const bool swipe = m_dialog->m_iFlow == 1;
            ++(swipe ? swipes : passwords);
            if (const Action &act = swipe ? m_onSwipe : m_onPassword)
                act(m_dialog);
            else // not expected to show: Esc, so a wrong turn fails instead of waiting
                QTest::keyClick(m_dialog, Qt::Key_Escape);
        }
        // The next showing may come before the next poll.
        if (!m_dialog->isVisible())
            m_handled = false;
    }
    // Re-exports the fixture's protected activate, so this helper, which is not a fixture, can
    // call it.
    struct ModuleWindowTestAccess : ModuleWindowTest {
        using ModuleWindowTest::activate;
    };

    // Not owned: each test declares the reader before its driver, so the driver and its timer are
    // destroyed first.
    TfReadCard *m_dialog;
    Action m_onSwipe, m_onPassword;
    QTimer m_timer;
    // True from the moment a showing is handled until a poll sees the dialog hidden.
    bool m_handled = false;
};

// Fixture for the reader tests: known card balances, a manual swipe countdown, an injected clock,
// and a check in TearDown that no PIN reached a log.
class ReadCardTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // With manual timers the swipe countdown moves only when a test calls Fire, so no tick can
        // land between two typed keys.
        TimerControl::SetManual(true);
        // The reader's key timing reads this clock and typeAt moves it, so the gap between keys is
        // exactly the stepMs a case chooses.
        SetTickSource([this] { return now; });
        // Resets what every test touches: JZ0001 starts with 220 total and 200 cash, HY1001 with
        // 650 and 500, patient 7001 with a balance of 200 and 7002 with none. The later expected
        // balances are computed from these.
        for (const char *sql : {
                 "update T_Bas_Card set passErrTimes = 0, state = 1",
                 "update T_Bas_Card set amount = 220, cashmt = 200 where cardno = 'JZ0001'",
                 "update T_Bas_Card set amount = 650, cashmt = 500 where cardno = 'HY1001'",
                 "update t_cli_patient set cliamt = 200, disamt = 20 where id = 7001",
                 "update t_cli_patient set cliamt = 0, disamt = 0 where id = 7002",
                 "delete from t_cli_patient_payment",
             })
            exec(QString::fromUtf8(sql));
        // Sets the flow options the tests assume; the swipe-matching and linked-card tests switch
        // 34 and 83 to 1 for themselves.
        flow(QStringLiteral("33"), 3);
        flow(QStringLiteral("34"), 0);
        flow(QStringLiteral("83"), 0);
        // Drops the log lines setup wrote, so TearDown checks only lines from the test body.
        takeAllLogs();
    }
    void TearDown() override
    {
        // No PIN and no PIN digest in any log line of the test.
        for (const QString &line : takeAllLogs())
            for (const char *secret : {"123456", "654321", "pbkdf2$"})
                EXPECT_FALSE(line.contains(QString::fromUtf8(secret))) << line.toStdString();
        // Releases the shared connector list, so a connector loaded by one test is not still there
        // in the next.
        TConnectorList::ReleaseInstance();
        // Undoes SetUp's clock and timer changes before the base tear-down.
        SetTickSource(nullptr);
        TimerControl::SetManual(false);
        ModuleWindowTest::TearDown();
    }
    // Takes and clears the lines of each listed log type, so TearDown's PIN check sees each line
    // once.
    QStringList takeAllLogs()
    {
        QStringList lines;
        for (int type : {ltInfo, ltSQLError, ltSQLSlowly, ltSysError, ltBusiness})
            lines << takeLog(type);
        return lines;
    }
    // Keys as a reader or a person types them, stepMs apart on the injected clock.
    void typeAt(QWidget *w, const QString &text, qint64 stepMs, bool enter = true)
    {
        for (const QChar c : text) {
            // The clock moves before each key: with stepMs 20 the six keys of HY1001 span 120 ms
            // on the injected clock, with 300 they span 1800 ms.
            now += stepMs;
            QTest::keyClick(w, c.toLatin1());
        }
        // Without Return the number stays typed but unsent, which lets a case watch the countdown
        // run out.
        if (enter)
            QTest::keyClick(w, Qt::Key_Return);
    }
    // Types a PIN into the PIN field and submits it with Return; the injected clock is left as it
    // is.
    static void typePin(TfReadCard *d, const QString &pin)
    {
        typeText(d->edtPassword, pin);
        QTest::keyClick(d->edtPassword, Qt::Key_Return);
    }
    // Reads one column of one card. Field and card number are pasted into the statement as given,
    // so callers pass only fixed literals; this also lets the version check pass a function call
    // as the field.
    QString card(const char *field, const char *cardno)
    {
        return scalar(QStringLiteral("select ") + QString::fromUtf8(field) +
                      QStringLiteral(" from T_Bas_Card where cardno = '") +
                      QString::fromUtf8(cardno) + QStringLiteral("'"));
    }
    // The caller's payment template: the columns every row of the payment shares.
    static void paymentTemplate(TResSql &res, const QString &patient)
    {
        // Makes the payment table the statement target with the shared columns below; cardno,
        // payflag and amount, which the later queries select on, are not set here.
        res.setTable(QStringLiteral("t_cli_patient_payment"), QString(), true);
        res.AddParam(QStringLiteral("patientid"), patient, qelStrQuoted);
        res.AddParam(QStringLiteral("sflag"), QStringLiteral("3"), qelStrQuoted);
        res.AddParam(QStringLiteral("type"), QStringLiteral("0"), qelStrQuoted);
        res.AddParam(QStringLiteral("memo"), QStringLiteral("住院结算"), qelStrQuoted);
    }

    // The injected clock's reading; only typeAt advances it.
    qint64 now = 1000000;
};
} // namespace

// Each case opens a new reader and drives one swipe showing; together they tell a reader's fast
// keys from a person's slow ones and show a number is still taken with one second left.
TEST_F(ReadCardTest, SwipeTakesOnlyAFastNumberAndClosesAtTheThirtiethTick)
{
    struct Case {
        const char *name;
        qint64 stepMs;   // between two keys
        int ticksBefore; // countdown ticks fired before typing
        bool enter;
        // Whether ReadCard returns true and CardNO holds the number afterwards.
        bool read;
    } cases[] = {
        {"reader", 20, 0, true, true},
        {"reader late in the countdown", 20, 28, true, true},
        {"person typing", 300, 0, true, false},
        {"countdown ends before Enter", 20, 0, false, false},
    };
    for (const Case &c : cases) {
        TfReadCard reader;
        QString countdown;
        DialogDriver driver(
            &reader,
            [&](TfReadCard *d) {
                // The first tick comes when the dialog shows, so the label reads 29 before any
                // Fire.
                EXPECT_EQ(d->lblTime->text(), QStringLiteral("29")) << "one tick at once";
                for (int i = 0; i < c.ticksBefore; ++i)
                    d->tmrSwipe->Fire();
                // The label after the fired ticks; 28 ticks leave "1", the last second in which a
                // swipe still counts.
                countdown = d->lblTime->text();
                // At 20 ms a key the number is taken as a reader's; at 300 ms it is taken as typed
                // by a person and dropped.
                typeAt(d, QStringLiteral("HY1001"), c.stepMs, c.enter);
                if (!c.enter) {
                    // Fires the ticks left before the last one. With ticksBefore 0 the loop runs i
                    // from 1 to SwipeSeconds - 2, bringing the label from 29 down to 1, and the
                    // Fire after the checks is the tick that closes the dialog.
                    for (int i = 1 + c.ticksBefore; i < TfReadCard::SwipeSeconds - 1; ++i)
                        d->tmrSwipe->Fire();
                    EXPECT_TRUE(d->isVisible()) << "open until the 30th tick";
                    EXPECT_EQ(d->lblTime->text(), QStringLiteral("1"));
                    d->tmrSwipe->Fire();
                    EXPECT_FALSE(d->isVisible());
                }
            },
            nullptr);
        // ReadCard blocks in the modal dialog until the driver's action is done or the countdown
        // has closed it.
        EXPECT_EQ(reader.ReadCard(false), c.read) << c.name;
        EXPECT_EQ(driver.swipes, 1) << c.name;
        // Worked: ticksBefore 28 expects the label "1".
        EXPECT_EQ(countdown, QString::number(29 - c.ticksBefore)) << c.name;
        // A refused or timed-out swipe leaves CardNO empty.
        EXPECT_EQ(reader.GetValue(QStringLiteral("CardNO")),
                  c.read ? QStringLiteral("HY1001") : QString())
            << c.name;
    }
}

TEST_F(ReadCardTest, ConnectorRowReadsTheCardWithoutTheDialog)
{
    // Names connector row 2100 for this workstation in the ini, so LoadDBConnector picks it up
    // from the server.
    session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                QStringLiteral("2100"), true);
    TTCPClientEx ex;
    ex.setTCPClient(client.get());
    QString loaded;
    // LoadDBConnector reports the connectors it set up by name and id; here one reader with id 1.
    ASSERT_TRUE(ex.LoadDBConnector(loaded));
    ASSERT_EQ(loaded, QStringLiteral("会员读卡器:1,"));
    FakeConnectorLib fake;
    ASSERT_TRUE(fake.loaded());
    // The script and calls functions are copied before reset, which clears what loading recorded,
    // so calls() shows only this test's traffic.
    auto script = fake.script;
    auto calls = fake.calls;
    fake.reset();
    // One connector answers with a card number and a patient id as name:value pairs.
    script("Connectors=1\nreply=CardNO:HY2001,patientid:7003");

    TfReadCard reader;
    DialogDriver driver(&reader, nullptr, nullptr);
    // ReadCard(true) asks the connector and never shows the swipe dialog, as the swipe count of 0
    // confirms.
    ASSERT_TRUE(reader.ReadCard(true));
    EXPECT_EQ(driver.swipes, 0);
    EXPECT_EQ(reader.GetValue(QStringLiteral("CardNO")), QStringLiteral("HY2001"));
    EXPECT_EQ(reader.GetValue(QStringLiteral("patientid")), QStringLiteral("7003"));
    // The call log shows the library opened for connector 1 and the connector call made through
    // it.
    EXPECT_TRUE(QString::fromLocal8Bit(calls()).contains(QStringLiteral("openDll:1\n")));
    EXPECT_TRUE(QString::fromLocal8Bit(calls()).contains(QStringLiteral("Connectors:10:addpat:1")))
        << calls();

    // A reader that reads nothing answers no card.
    script("Connectors=0");
    // With no connector answering the read fails; the driver is still polling, so a swipe dialog,
    // had one shown, would get Esc instead of hanging the test.
    EXPECT_FALSE(reader.ReadCard(false));
}

// Each case sets HY1001's stored wrong-PIN count, then pays 10 for patient 7002 with it and
// watches how many PIN showings came and what count was written back.
TEST_F(ReadCardTest, PinCountLocksTheCardAndIsWrittenBack)
{
    struct Case {
        const char *name;
        // passErrTimes before the check.
        int stored;
        QStringList typed; // PINs typed in one showing
        bool paid;
        int asked; // showings of the PIN dialog
        int storedAfter;
        const char *hint;
    } cases[] = {
        {"right PIN resets the count", 2, {"000000", "123456"}, true, 1, 0, ""},
        {"fourth wrong PIN in a row locks",
         3,
         {"000000"},
         false,
         1,
         4,
         "该卡密码已经连续输错超过【3】"},
        {"a locked card is refused before asking",
         4,
         {},
         false,
         0,
         4,
         "该卡密码已经连续输错超过【3】，请到【会员管理】重置密码"},
        {"wrong PINs below the limit leave the dialog open", 0, {"1", "2", "3"}, false, 1, 3, ""},
    };
    // Each case starts from its own stored count on a card SetUp left usable.
    for (const Case &c : cases) {
        exec(QStringLiteral("update T_Bas_Card set passErrTimes = %1 where cardno = 'HY1001'")
                 .arg(c.stored));
        // Clears the previous case's hint, so hintText shows only this case's.
        dm->ShowHint(QString(), 0, 0);
        TfReadCard reader;
        // The amount the check is made for.
        reader.m_dAmt = Currency::fromInt(10);
        QString passHint;
        DialogDriver driver(&reader, nullptr, [&](TfReadCard *d) {
            EXPECT_EQ(d->lblCard->text(), QStringLiteral("卡号:HY1001"));
            // Typing stops once the dialog hides, as it does on the right PIN or on the wrong PIN
            // that locks; with 3 stored, one wrong PIN makes 4 and closes it.
            for (const QString &pin : c.typed)
                if (d->isVisible())
                    typePin(d, pin);
            // Read before Esc, since Esc closes the dialog.
            passHint = d->lblPassHint->text();
            if (d->isVisible())
                QTest::keyClick(d->edtPassword, Qt::Key_Escape);
        });
        // false asks for no swipe, which fits the driver having no swipe action.
        EXPECT_EQ(reader.checkCardNO(QStringLiteral("7002"), QStringLiteral("HY1001"), false),
                  c.paid)
            << c.name;
        // A locked card (4 stored) is refused without showing the dialog, so asked is 0 there.
        EXPECT_EQ(driver.passwords, c.asked) << c.name;
        // Worked: 2 stored, one wrong then the right PIN gives 0; 0 stored, three wrong PINs and
        // Esc gives 3 written back.
        EXPECT_EQ(card("passErrTimes", "HY1001"), QString::number(c.storedAfter)) << c.name;
        if (*c.hint) {
            EXPECT_EQ(hintText(), QString::fromUtf8(c.hint)) << c.name;
        }
        // Only the three-wrong case checks the retry text the dialog shows after a wrong PIN below
        // the limit.
        if (c.typed.size() == 3) {
            EXPECT_EQ(passHint, QStringLiteral("密码错误,请重新输入")) << c.name;
        }
    }

    // A card number of digits keeps its leading zeros on the way to the server.
    exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, amount, cashmt, state, "
                        "patientid, password, passErrTimes) values ('00120', '2', 0, 0, 1, "
                        "'7005', '%1', 2)")
             .arg(PasswordDigest(QStringLiteral("00120"), QStringLiteral("654321"))));
    // Links patient 7005 to the card for the check; the two statements after the block undo both,
    // so later parts see neither.
    exec(QStringLiteral("update t_cli_patient set cardno = '00120' where id = 7005"));
    {
        TfReadCard digits;
        DialogDriver driver(&digits, nullptr,
                            [](TfReadCard *d) { typePin(d, QStringLiteral("654321")); });
        EXPECT_TRUE(digits.checkCardNO(QStringLiteral("7005"), QStringLiteral("00120"), false));
        EXPECT_EQ(card("passErrTimes", "00120"), QStringLiteral("0"));
    }
    exec(QStringLiteral("update t_cli_patient set cardno = ' ' where id = 7005"));
    exec(QStringLiteral("delete from T_Bas_Card where cardno = '00120'"));

    // A card without PIN passes without asking and without a write.
    const QString version = card("dbo.f_varbin2hexstr(ts)", "JZ0001");
    TfReadCard reader;
    DialogDriver driver(&reader, nullptr, nullptr);
    EXPECT_TRUE(reader.checkCardNO(QStringLiteral("7001"), QStringLiteral("JZ0001"), false));
    EXPECT_EQ(driver.passwords, 0);
    EXPECT_EQ(card("dbo.f_varbin2hexstr(ts)", "JZ0001"), version);
    // The check also loads the patient's balance: the 200 SetUp gave patient 7001.
    EXPECT_EQ(reader.m_dCliamt, Currency::fromInt(200));

    // The card changed at another workstation while the PIN was asked: the count is not
    // written over it.
    TfReadCard late;
    // The self-assignment changes no value but gives the row a new version, so the right PIN is
    // typed against a card changed after it was read.
    DialogDriver lateDriver(&late, nullptr, [&](TfReadCard *d) {
        exec(QStringLiteral("update T_Bas_Card set typeid = typeid where cardno = 'HY1001'"));
        typePin(d, QStringLiteral("123456"));
    });
    // The check fails and shows the re-read hint instead of writing the count over the other
    // workstation's change.
    EXPECT_FALSE(late.checkCardNO(QStringLiteral("7002"), QStringLiteral("HY1001"), false));
    EXPECT_EQ(hintText(), QStringLiteral("该卡信息已被修改,请重新读卡"));
}

TEST_F(ReadCardTest, SwipedCardMustBeTheCallersAndUnknownOrStoppedCardsAreRefused)
{
    // With flow 34 at 1 and the last argument true a swipe is asked for; the driver swipes HY2001
    // at 10 ms a key, a valid read but not the caller's HY1001.
    flow(QStringLiteral("34"), 1);
    TfReadCard reader;
    DialogDriver driver(
        &reader, [&](TfReadCard *d) { typeAt(d, QStringLiteral("HY2001"), 10); }, nullptr);
    EXPECT_FALSE(reader.checkCardNO(QStringLiteral("7002"), QStringLiteral("HY1001"), true));
    EXPECT_EQ(hintText(), QStringLiteral("必须刷卡号为【HY1001】"));
    // The mismatch is refused before any PIN is asked.
    EXPECT_EQ(driver.passwords, 0);

    flow(QStringLiteral("34"), 0);
    // These run without a driver, so each must be refused before any dialog shows. A patient id
    // with more than a number is refused as an incorrect id although card and patient 7001 exist;
    // an empty card number is refused by its own hint.
    struct Case {
        const char *cardno;
        const char *patient;
        const char *hint;
    } cases[] = {
        {"NO9999", "7001", "没找到卡【NO9999】信息,请到【会员管理】确认该卡是否存在"},
        {"JZ0001", "7001 or 1=1", "病人ID不正确,不能用预存消费"},
        {"", "7001", "没有找到卡号,不能用预存消费"},
    };
    for (const Case &c : cases) {
        TfReadCard other;
        EXPECT_FALSE(
            other.checkCardNO(QString::fromUtf8(c.patient), QString::fromUtf8(c.cardno), false))
            << c.cardno;
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint)) << c.cardno;
    }
    // State 3 is refused by the state alone, card and patient matching; SetUp puts state back to 1
    // for the next test.
    exec(QStringLiteral("update T_Bas_Card set state = 3 where cardno = 'JZ0001'"));
    TfReadCard lost;
    EXPECT_FALSE(lost.checkCardNO(QStringLiteral("7001"), QStringLiteral("JZ0001"), false));
    EXPECT_EQ(hintText(), QStringLiteral("该卡【JZ0001】未发行或已停用，不能用预存消费"));
}

TEST_F(ReadCardTest, PaymentStatementsFromTheCallersTemplate)
{
    TfReadCard reader;
    // The fields a check would have set, filled by hand so that only statement building runs.
    reader.m_sCardNo = QStringLiteral("JZ0001");
    reader.m_slotCardNo = QStringLiteral("JZ0001");
    reader.m_sPatientId = QStringLiteral("7001");
    TResSql res;
    paymentTemplate(res, QStringLiteral("7001"));
    TStringList list;

    // Parts below 0.01 add nothing; a missing template is said.
    reader.m_dAmt = Currency::fromRaw(50); // 0.005
    // Success with an empty list: a payment below a cent is no error.
    EXPECT_TRUE(reader.GetCardMoneySql(list, &res, false));
    EXPECT_EQ(list.Count(), 0);
    reader.m_dAmt = Currency::fromInt(10);
    // Without a template the call fails, shows the box and leaves the list empty, although 10 is
    // to be paid.
    EXPECT_FALSE(reader.GetCardMoneySql(list, nullptr, false));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("resSql 有问题,请重新检查")});
    EXPECT_EQ(list.Count(), 0);

    // A refund: negated payment rows, no card check, the balances moved as set.
    reader.m_dAonateAmt = Currency::fromInt(5);
    ASSERT_TRUE(reader.GetCardMoneySql(list, &res, true));
    // Eight statements; those at index 2 and 3 move the balance of the patient and of every other
    // patient holding the same card.
    ASSERT_EQ(list.Count(), 8) << list.Text().toStdString();
    // A refund leaves out the server-side balance check that heads a payment list (see the
    // two-workstation test).
    EXPECT_FALSE(list.Text().contains(QStringLiteral("p_check_ReadCard")));
    EXPECT_EQ(list[2], QStringLiteral("update t_cli_patient set cliamt=isnull(cliamt,0)- 10 "
                                      "where id=7001"));
    EXPECT_EQ(list[3], QStringLiteral("update t_cli_patient set cliamt=isnull(cliamt,0)- 10 "
                                      "where cardno = 'JZ0001' and id !=7001"));
    // Runs the whole list through the first client in one call.
    ASSERT_TRUE(client->TCPTransSQL(list, QString()));
    // The 10 paid lands under payflag 3 as -10, the donated 5 under payflag 9 as -5.
    for (const auto &[flag, amount] : {std::pair{"3", "-10"}, std::pair{"9", "-5"}})
        EXPECT_EQ(scalar(QStringLiteral("select amount from t_cli_patient_payment where payflag = "
                                        "'%1' and cardno = 'JZ0001' and patientid = '7001'")
                             .arg(QString::fromUtf8(flag))),
                  QString::fromUtf8(amount))
            << flag;
    // The two payment rows have distinct ids.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct id) from t_cli_patient_payment")),
              QStringLiteral("2"));
}

TEST_F(ReadCardTest, LinkedCardsOneTakenAtOnceSeveralPicked)
{
    // With flow 83 at 1, a check with no card number takes the patient's one linked card, JZ0001,
    // and shows nothing.
    flow(QStringLiteral("83"), 1);
    TfReadCard one;
    DialogDriver driver(&one, nullptr, nullptr);
    EXPECT_TRUE(one.checkCardNO(QStringLiteral("7001"), QString(), false));
    EXPECT_EQ(one.m_slotCardNo, QStringLiteral("JZ0001"));

    // 7003 holds HY2001 and may pay with HY1001: the cashier picks.
    WhenShown<TfCardAssociation> pick([&](TfCardAssociation *d) {
        activate(d);
        // The row is looked up by card number; row 0 is the title row, so a found row is above 0.
        const int row = d->SG->FindRow(QStringLiteral("cardno"), QStringLiteral("HY1001"));
        ASSERT_GT(row, 0);
        clickRow(d->SG, row);
        // A double click on column 1 of the picked row takes that card and should close the
        // dialog.
        QTest::mouseDClick(d->SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                           d->SG->CellRect(1, row).center());
        if (d->isVisible()) { // fail instead of waiting
            ADD_FAILURE() << "the double click took no card";
            d->close();
        }
    });
    TfReadCard reader;
    // GetCardAssociation returns the card picked in the dialog.
    EXPECT_EQ(reader.GetCardAssociation(QStringLiteral("7003")), QStringLiteral("HY1001"));
    EXPECT_EQ(pick.shown, 1);
    // A patient id that is no number lists nothing and shows nothing.
    WhenShown<TfCardAssociation> stray([](TfCardAssociation *d) { d->close(); });
    // Statements sent from here are recorded, so an empty list shows the bad id stopped before the
    // server.
    sent.clear();
    EXPECT_EQ(reader.GetCardAssociation(QStringLiteral("7003 or 1=1")), QString());
    EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stray.shown, 0);
}

TEST_F(ReadCardTest, TwoWorkstationsSpendingOneBalanceTheSecondIsRefused)
{
    // A second connection to the same server plays the other workstation.
    std::unique_ptr<TkivTCPClient> second = qeltest::connectClient(*server);
    ASSERT_NE(second, nullptr);
    TkivTCPClient *first = client.get();
    // Both check the same balance of 200 for 150 before either pays.
    TfReadCard a, b;
    for (TfReadCard *r : {&a, &b}) {
        // para->ATCPClient chooses the connection a reader's statements go through, so it is set
        // before each reader's call.
        para->ATCPClient = r == &a ? first : second.get();
        r->m_dAmt = Currency::fromInt(150);
        // Both checks see 200 for 150 and pass, since neither has paid yet.
        ASSERT_TRUE(r->checkCardNO(QStringLiteral("7001"), QStringLiteral("JZ0001"), false));
    }
    // Builds a payment from the caller's template and runs it through the given connection.
    auto pay = [&](TfReadCard &r, TkivTCPClient *via) {
        para->ATCPClient = via;
        TResSql res;
        paymentTemplate(res, QStringLiteral("7001"));
        TStringList list;
        EXPECT_TRUE(r.GetCardMoneySql(list, &res, false));
        // The list opens with the server-side check of card, patient and amount, so the balance is
        // checked again when the statements run, not only when the card was read.
        EXPECT_TRUE(
            list[0].startsWith(QStringLiteral("Exec p_check_ReadCard 'JZ0001',7001,150.00,")))
            << list[0].toStdString();
        return r.TransSQL(list);
    };
    EXPECT_TRUE(pay(a, first));
    // The second payment finds 200 - 150 = 50 left and is refused as a whole.
    EXPECT_FALSE(pay(b, second.get()));
    // Back to the first connection for the checks below.
    para->ATCPClient = first;
    EXPECT_TRUE(hintText().contains(QStringLiteral("余额不足"))) << hintText().toStdString();
    // 200 - 150 = 50 on the patient and on the card's cash, and only the first payment's row
    // exists.
    EXPECT_EQ(scalar(QStringLiteral("select cliamt from t_cli_patient where id = 7001")),
              QStringLiteral("50"));
    EXPECT_EQ(card("cashmt", "JZ0001"), QStringLiteral("50"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient_payment")),
              QStringLiteral("1"));

    // A PIN card read, checked and paid from: the PIN never travels in clear.
    TfReadCard pin;
    // 100 paid and 50 donated: the card's total falls by 150, from 650 to 500, and its cash by
    // 100, from 500 to 400.
    pin.m_dAmt = Currency::fromInt(100);
    pin.m_dAonateAmt = Currency::fromInt(50);
    DialogDriver driver(&pin, nullptr, [](TfReadCard *d) { typePin(d, QStringLiteral("123456")); });
    // Recording starts before the PIN check, so the loop at the end sees the PIN statements as
    // well as the payment.
    sent.clear();
    ASSERT_TRUE(pin.checkCardNO(QStringLiteral("7002"), QStringLiteral("HY1001"), false));
    TResSql res;
    paymentTemplate(res, QStringLiteral("7002"));
    TStringList list;
    ASSERT_TRUE(pin.GetCardMoneySql(list, &res, false));
    ASSERT_TRUE(pin.TransSQL(list));
    EXPECT_EQ(card("amount", "HY1001"), QStringLiteral("500"));
    EXPECT_EQ(card("cashmt", "HY1001"), QStringLiteral("400"));
    for (const QString &sql : sent)
        EXPECT_FALSE(sql.contains(QStringLiteral("123456"))) << sql.toStdString();
}
