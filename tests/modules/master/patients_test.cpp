// The patient list (relate, disable, the card and money actions through lent dialogs, the
// phone mask, read cards, returned card numbers), the patient merge with its server
// procedure, and the physical check-ups, on the stand-in server.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/skin/display_grid.h"
#include "modules/master/master_table.h"
#include "modules/master/people/patients/pat_merge.h"
#include "modules/master/people/patients/patient_view.h"
#include "modules/master/people/patients/physical_checkup.h"
#include "modules/master/people/patients/physical_checkup_view.h"
#include "modules/master/people/prepay/card_account.h"
#include "modules/master/people/widgets/set_password.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/timer.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/money_invariant.h"

#include <QCheckBox>
#include <QToolButton>

using namespace qelmastertest;

namespace
{
// A lent dialog as another window registers it: records what it was given, saves on show.
class PatLentDouble : public TQelForm
{
public:
    // Records each form message as "type:value" in the shared list and answers 1; the money
    // actions expect type 301 here, with the value carrying sOpt, sPatId and sPrivilegeId.
    int GetFmMess(QObject *, TQelfmMess &m) override
    {
        got << QString::number(m.iMessType) + QLatin1Char(':') + m.sValue;
        return 1;
    }
    // Records the open as "init:option:value:privilege" and returns true, so the caller goes on to
    // show the dialog; the card, integral and record actions are checked through this line.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        got << QStringLiteral("init:%1:%2:%3").arg(iOpt).arg(sValue).arg(iPrivilegeID);
        return true;
    }
    // Behaves like a user who saved: it records "shown" and sets m_isOK, so the lending window
    // reacts as after a save (the prepay case re-selects its row because the list is queried
    // again).
    int qelShowModal(TWindowState) override
    {
        got << QStringLiteral("shown");
        m_isOK = true;
        return 1;
    }
    // Static, so every instance made by the registered creator lambdas writes to one list that the
    // test can read after the dialog itself is gone; seed() clears it before each case.
    static inline QStringList got;
};

// Puts back the creators the classes had, once a test has replaced them with doubles.
struct PatUnregister {
    // Saves the creator currently registered for each class name. Construct it before any
    // SetWindow call in the test, or it saves the replacement instead of the real creator.
    explicit PatUnregister(const QStringList &classes)
    {
        for (const QString &n : classes)
            saved.emplace_back(n, qel::module::FormMaker(qel::module::TFormUse::Window, n));
    }
    // Registers each saved creator again when the scope ends, which also covers a test that stops
    // early on a failed ASSERT.
    ~PatUnregister()
    {
        for (const auto &[name, creator] : saved)
            qel::module::SetForm(qel::module::TFormUse::Window, name, creator);
    }
    std::vector<std::pair<QString, qel::module::TFormMaker>> saved;
};

// A fixture for the patient list window over the test database. Privileges come from the denied
// set, form messages of type 8 build real windows, and seed() rewrites every row in the 1109xxx
// range, so cases inside one test can start again from a known state.
class PatientList : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        // When the base SetUp failed fatally, session and server must not be touched, so the hooks
        // and the seeding are skipped.
        if (HasFatalFailure())
            return;
        // Any privilege id placed in denied answers 0 and every other id answers 1; tests revoke a
        // right by filling the set before they open the window.
        session->onGetPrivilege = [this](qint64 id) { return denied.contains(id) ? 0 : 1; };
        // For message type 8, the window registered for the message's privilege id is created and
        // handed back through outPr, so a lending window receives a real form. Every other type is
        // only acknowledged with 1.
        session->OnSendFormMess = [](QObject *, TQelfmMess &m) {
            if (m.iMessType == 8)
                if (const auto w = qel::master::WindowFor(m.iPrivilegeID))
                    m.outPr = static_cast<QObject *>(
                        qel::module::MakeWindow(QLatin1String(w->className)));
            return 1;
        };
        seed();
    }
    // The test rows afresh; a case of a table calls it again.
    virtual void seed()
    {
        // The old window is dropped first, so no view keeps rows from before the reseed.
        view.reset();
        // Clears any statement filter a previous case left, because the deletes and inserts below
        // must reach the database.
        server->procedures().setStatementFilter({});
        // Deletes by id range and by card-number prefix. The second pattern is the SQL-quoted form
        // of numbers starting "110'9", which covers the card with an apostrophe in one relate
        // case.
        for (const char *sql : {
                 "delete from t_cli_patient where id between 1109000 and 1109999",
                 "delete from T_Bas_Card where cardno like '1109%' or cardno like '110''9%'",
                 "delete from t_cli_patient_payment where cardno like '1109%' or patientid like '1109%'",
                 "delete from T_Ihp_Inhospital where id between 1109000 and 1109999",
                 "delete from T_Cli_Patient_Merge where patientid between 1109000 and 1109999",
                 "delete from T_Cli_PhysicalCheckUp where id between 1109000 and 1109999",
             })
            exec(QString::fromUtf8(sql));
        // Patients created today, so the list's last week shows them.
        exec(QString::fromUtf8(
            "insert into t_cli_patient(id, code, name, pinyin, sex, cardno, typeid, cellphoneno, "
            "hometelno, cliamt, disamt, score, optdate, state) values "
            "(1109001, 'T1109001', '测甲', 'cj', '1', ' ', '', '13900001111', '', 0, 0, 0, "
            " getdate(), 0),"
            "(1109002, 'T1109002', '测乙', 'cy', '1', '1109900', '9001', '13900002222', '', 0, 0,"
            " 0, getdate(), 0),"
            "(1109003, 'T1109003', '测丙', 'cb', '2', ' ', '', '', '', 0, 0, 0, "
            " getdate(), 0)"));
        // Card 1109900 is issued (state 1) to 1109002, which agrees with that patient's cardno and
        // typeid 9001. Patients 1109001 and 1109003 sit on the blank card ' ', meaning they have
        // none.
        exec(QStringLiteral(
            "insert into T_Bas_Card(cardno, CardClassID, typeid, amount, cashmt, disamt, selfflag, "
            "validity, state, patientid, score) values "
            "('1109900', '0', '9001', 0, 0, 0, '1', '0', 1, '1109002', 0)"));
        // Resets the denied rights, the recorded dialog calls and the pending relate (mode 0,
        // empty number), so a case never inherits a relate request from an earlier one.
        denied.clear();
        PatLentDouble::got.clear();
        qel::people::SetPatientRelate(0, QString());
    }
    // The hooks are removed before the base teardown, because the privilege hook captures this
    // fixture and must not be called once the fixture is gone.
    void TearDown() override
    {
        server->procedures().setStatementFilter({});
        session->OnSendFormMess = nullptr;
        session->onGetPrivilege = nullptr;
        qel::people::SetPatientRelate(0, QString());
        view.reset();
        MasterWindowTest::TearDown();
    }
    // The fixture owns the window and callers get a raw pointer. Calling it again replaces the
    // previous window, which is how the tests pick up registrations made after the first open.
    TfPatientView *open()
    {
        view = std::make_unique<TfPatientView>();
        show(view.get());
        return view.get();
    }
    // Selects the patient's row by a click; false when the list does not show it.
    bool select(const QString &id)
    {
        TkivInputGrid *sg = view->SG;
        for (int r = sg->FixedRows(); r < sg->RowCount(); ++r)
            if (sg->GetValue(QStringLiteral("id"), QString(), r).trimmed() == id) {
                clickRow(sg, r);
                return true;
            }
        return false;
    }
    void doubleClick(const QString &id)
    {
        // An ASSERT here only leaves this helper; the calling test continues, so it has to check
        // the outcome itself.
        ASSERT_TRUE(select(id));
        TkivInputGrid *sg = view->SG;
        // The double click lands on the first non-fixed column of the selected row, which is where
        // the relate action is triggered.
        const QRect cell = sg->CellRect(sg->FixedCols(), sg->Row());
        QTest::mouseDClick(sg->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        settle();
    }
    // The column list is pasted into the SQL text as given, so callers can pass expressions such
    // as "cardno + '|' + ...". The id goes in unquoted as a number.
    QString patient(const QString &id, const char *columns)
    {
        return scalar(QStringLiteral("select ") + QLatin1String(columns) +
                      QStringLiteral(" from t_cli_patient where id = ") + id);
    }
    QString card(const QString &no)
    {
        // Gives "state:patientid". An unissued card with an empty patientid reads "0:", and a card
        // issued to 1109002 reads "1:1109002". Apostrophes in the number are doubled for the SQL
        // literal.
        return scalar(QStringLiteral("select cast(state as varchar(5)) + ':' + patientid from "
                                     "T_Bas_Card where cardno = '") +
                      QString(no).replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\''));
    }
    // Inserts an unissued card (state 0 unless given, empty patientid) of class '0' and type 9002,
    // with gift put into both amount and disamt and cashmt set to 0. gift is raw SQL text, for
    // example "12.5".
    void makeCard(const QString &no, const QString &gift, int state = 0)
    {
        exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, amount, cashmt, "
                            "disamt, selfflag, validity, state, patientid, score) values ('") +
             QString(no).replace(QLatin1Char('\''), QStringLiteral("''")) +
             QStringLiteral("', '0', '9002', ") + gift + QStringLiteral(", 0, ") + gift +
             QStringLiteral(", '1', '0', ") + QString::number(state) + QStringLiteral(", '', 0)"));
    }
    // Privilege ids that the privilege hook answers with 0.
    QSet<qint64> denied;
    std::unique_ptr<TfPatientView> view;
};
} // namespace

TEST_F(PatientList, RelateLinksTheCardInOneGuardedTransaction)
{
    // Each case seeds, creates its card unless it is the seeded 1109900, sets the pending relate
    // and double-clicks the patient. For example, "a gift of 12.5": card 1109102 is created with
    // amount 12.5, patient 1109001 is double-clicked and the final question is answered Yes, so
    // the card reads 1:1109001, the patient reads 1109102|12.50|9002 and one gift payment row is
    // written.
    struct Case {
        const char *what;
        int mode;
        const char *patientId;
        const char *cardNo;
        const char *gift;
        int finalAnswer;       // the last question's answer
        const char *cardAfter; // "state:patientid", empty: no card row
        const char *patientAfter; // cardno|disamt|typeid
        int payments;          // gift rows written
        const char *box;       // a refusal box, empty when none
    } cases[] = {
        {"a patient on card \" \" proceeds", 1, "1109001", "1109101", "0", IDYES, "1:1109001",
         "1109101|0.00|9002", 0, ""},
        {"a gift of 12.5 with its payment row", 1, "1109001", "1109102", "12.5", IDYES,
         "1:1109001", "1109102|12.50|9002", 1, ""},
        {"another card refused", 1, "1109002", "1109103", "0", IDYES, "0:", "1109900|0.00|9001", 0,
         "该患者已经有会员卡不能再关联！"},
        {"a number in use refused", 1, "1109001", "1109900", "0", IDYES, "1:1109002", " |0.00|", 0,
         "名称【1109900】已经被使用"},
        {"the last question answered No", 1, "1109001", "1109104", "12.5", IDNO, "0:",
         " |0.00|", 0, ""},
        {"a card number with a quote", 1, "1109001", "110'9105", "0", IDYES, "1:1109001",
         "110'9105|0.00|9002", 0, ""},
        {"member card: the card row only", 2, "1109003", "1109106", "0", IDYES, "1:1109003",
         " |0.00|", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        seed();
        const QString cardNo = QString::fromUtf8(c.cardNo);
        // 1109900 already exists from seed() and belongs to 1109002, so inserting it again would
        // break the "number in use" case.
        if (cardNo != u"1109900")
            makeCard(cardNo, QLatin1String(c.gift));
        open();
        // The relate mode and card number must be set before the double click, because that click
        // is what carries out the pending relate.
        qel::people::SetPatientRelate(c.mode, cardNo);
        boxes.clear();
        // Only the final confirmation, recognised by its leading text, gets the case's answer;
        // every earlier question is answered Yes, so a case can reach the last step.
        onBox = [&](const QString &text) {
            return text.startsWith(QStringLiteral("确定要把卡号")) ? c.finalAnswer : IDYES;
        };
        doubleClick(QLatin1String(c.patientId));
        // Cleared inside the loop because the lambda captures c by reference, and c changes with
        // the next iteration.
        onBox = nullptr;
        EXPECT_EQ(card(cardNo), QString::fromUtf8(c.cardAfter));
        EXPECT_EQ(patient(QLatin1String(c.patientId),
                          "cardno + '|' + cast(disamt as varchar(10)) + '|' + "
                          "isnull(typeid, '')"),
                  QString::fromUtf8(c.patientAfter));
        // Counts only gift rows (payflag '9' with the gift memo) for this card, so the seeded data
        // and other payments do not change the count.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient_payment where "
                                        "payflag = '9' and memo = '病人添加卡赠送' and cardno = '") +
                         QString(cardNo).replace(QLatin1Char('\''), QStringLiteral("''")) +
                         QLatin1Char('\'')),
                  QString::number(c.payments));
        if (*c.box) {
            EXPECT_TRUE(boxes.contains(QString::fromUtf8(c.box))) << boxes.join(u'|').toStdString();
        }
        // A link counts as made when the card ends issued and is not the seeded 1109900. That card
        // also reads "1:..." in the "number in use" case, where it was already 1109002's and
        // nothing was linked.
        const bool linked = QString::fromUtf8(c.cardAfter).startsWith(u'1') &&
                            cardNo != u"1109900";
        // The window reports success, and the pending relate number is cleared, only when the link
        // was made; a refusal or a No keeps the request.
        EXPECT_EQ(view->m_isOK, linked);
        EXPECT_EQ(qel::people::PatientRelateCardNo().isEmpty(), linked);
        // An empty string means the money invariant holds for this card after the case.
        EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {cardNo}), std::string());
    }
}

TEST_F(PatientList, RelateWritesNothingWhenTheCardChangesOrItsUpdateFails)
{
    // Starts from an unissued card with a 12.5 gift, so a partial write would show up as a changed
    // disamt or as a payment row.
    makeCard(QStringLiteral("1109201"), QStringLiteral("12.5"));
    open();
    qel::people::SetPatientRelate(1, QStringLiteral("1109201"));
    // A failure in the card update rolls the patient's update and the gift row back.
    server->procedures().setStatementFilter([](const QString &sql) {
        return sql.contains(QStringLiteral("update T_Bas_card"), Qt::CaseInsensitive)
                   ? QStringLiteral("injected")
                   : QString();
    });
    doubleClick(QStringLiteral("1109001"));
    server->procedures().setStatementFilter({});
    // Drops the session errors recorded during the intended failure, so they are not carried into
    // the checks below.
    sessionErrors.clear();
    EXPECT_EQ(patient(QStringLiteral("1109001"), "cardno + '|' + cast(disamt as varchar(10))"),
              QStringLiteral(" |0.00"));
    EXPECT_EQ(card(QStringLiteral("1109201")), QStringLiteral("0:"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient_payment where cardno = "
                                    "'1109201'")),
              QStringLiteral("0"));

    // Another window relates the card after this one's checks: refused, nothing written.
    onBox = [this](const QString &text) {
        if (text.startsWith(QStringLiteral("确定要把卡号")))
            exec(QStringLiteral("update T_Bas_Card set state = 1, patientid = '1109003' where "
                                "cardno = '1109201'"));
        return IDYES;
    };
    doubleClick(QStringLiteral("1109001"));
    onBox = nullptr;
    sessionErrors.clear();
    EXPECT_EQ(patient(QStringLiteral("1109001"), "cardno + '|' + cast(disamt as varchar(10))"),
              QStringLiteral(" |0.00"));
    EXPECT_EQ(card(QStringLiteral("1109201")), QStringLiteral("1:1109003"));
    EXPECT_FALSE(view->m_isOK);
    EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {QStringLiteral("1109201")}), std::string());
}

TEST_F(PatientList, DisableIsRefusedDuringAnOpenStayAlsoWhenItOpensAfterTheCheck)
{
    // State 1 counts as an open stay, so disabling 1109001 is refused with a hint and its state
    // stays 0.
    exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, state) values "
                        "(1109501, 1109001, 1)"));
    open();
    ASSERT_TRUE(select(QStringLiteral("1109001")));
    QTest::mouseClick(view->btnstate, Qt::LeftButton);
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("该病人正在住院请出院后再做停用"));
    EXPECT_EQ(patient(QStringLiteral("1109001"), "state"), QStringLiteral("0"));

    // A stay opened while the question is asked still counts.
    ASSERT_TRUE(select(QStringLiteral("1109003")));
    // The stay is inserted while the confirmation is shown, with state 0 this time. State 0 also
    // counts as open, and the disable must check again after the question, because the patient
    // stays active.
    onBox = [this](const QString &) {
        exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, state) values "
                            "(1109502, 1109003, 0)"));
        return IDYES;
    };
    QTest::mouseClick(view->btnstate, Qt::LeftButton);
    settle();
    onBox = nullptr;
    EXPECT_EQ(patient(QStringLiteral("1109003"), "state"), QStringLiteral("0"));

    // State 4 no longer counts as open, so disabling now succeeds and the row leaves the active
    // list.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id in (1109501, 1109502)"));
    ASSERT_TRUE(select(QStringLiteral("1109001")));
    QTest::mouseClick(view->btnstate, Qt::LeftButton);
    settle();
    EXPECT_EQ(patient(QStringLiteral("1109001"), "state"), QStringLiteral("1"));
    EXPECT_FALSE(select(QStringLiteral("1109001"))); // gone to the disabled tab
}

TEST_F(PatientList, MoneyActionsGoThroughTheLentDialogsAndNeedACard)
{
    // Each test runs in a process of its own: the doubles replace the real dialogs here only.
    PatUnregister unregister{{QStringLiteral("TfmCardAcount"), QStringLiteral("TfmCardPrice")}};
    // The prepay and refund dialog is registered as the double; the price dialog gets an empty
    // creator, which the window reads as not registered, so its action starts disabled.
    qel::module::SetWindow(QStringLiteral("TfmCardAcount"), [] { return new PatLentDouble; });
    qel::module::SetWindow(QStringLiteral("TfmCardPrice"), {});
    open();
    // Not registered: the charge waits for its dialog.
    EXPECT_FALSE(view->act_Price->isEnabled());
    ASSERT_TRUE(select(QStringLiteral("1109002")));
    QTest::mouseClick(view->btnPresave, Qt::LeftButton);
    settle();
    // The double's save makes the list query again, which loses the selection, so the row is
    // selected anew before the refund.
    ASSERT_TRUE(select(QStringLiteral("1109002"))); // the saved dialog re-queried the list
    QTest::mouseClick(view->btnFeeback, Qt::LeftButton);
    settle();
    // Prepay sends option 1 and refund sends option 2, both for the selected patient under
    // privilege 80114011, and each message is followed by a show.
    EXPECT_EQ(PatLentDouble::got,
              (QStringList{QStringLiteral("301:sOpt:1,sPatId:1109002,sPrivilegeId:80114011"),
                           QStringLiteral("shown"),
                           QStringLiteral("301:sOpt:2,sPatId:1109002,sPrivilegeId:80114011"),
                           QStringLiteral("shown")}));

    // Refund and charge need a card; the patient on " " has none.
    qel::module::SetWindow(QStringLiteral("TfmCardPrice"), [] { return new PatLentDouble; });
    // The view is rebuilt so that it sees the price dialog registered just above.
    view.reset();
    open();
    PatLentDouble::got.clear();
    ASSERT_TRUE(select(QStringLiteral("1109001")));
    // 1109001 is on the blank card, so refund and charge each stop with the no-card hint and no
    // dialog is created or messaged.
    for (QToolButton *b : {view->btnFeeback, view->btnPrice}) {
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
        EXPECT_EQ(hintText(), QStringLiteral("没找到该病人的卡号信息"));
    }
    EXPECT_TRUE(PatLentDouble::got.isEmpty());
    ASSERT_TRUE(select(QStringLiteral("1109002")));
    QTest::mouseClick(view->btnPrice, Qt::LeftButton);
    settle();
    EXPECT_EQ(PatLentDouble::got, (QStringList{QStringLiteral("init:1:1109002:80114010"),
                                               QStringLiteral("shown")}));

    // The right is asked again in the handler.
    denied = {TfPatientView::kPrepayID};
    PatLentDouble::got.clear();
    view->PrepayExecute(1, view->act_Presave);
    EXPECT_TRUE(PatLentDouble::got.isEmpty());
    EXPECT_EQ(hintText(), QStringLiteral("您没有【预存】的权限"));
}

TEST_F(PatientList, AHolderOfASharedCardIsToldTheCardIsSharedNotThatItIsNew)
{
    // Two patients on one class-2 card (its cash on both patient rows and in its journal).
    exec(QStringLiteral(
        "insert into t_cli_patient(id, code, name, pinyin, sex, cardno, typeid, cliamt, disamt, "
        "score, optdate, state) values "
        "(1109004, 'T1109004', '测丁', 'cd', '1', '1109950', '9021', 50, 0, 0, getdate(), 0), "
        "(1109005, 'T1109005', '测戊', 'cw', '2', '1109950', '9021', 50, 0, 0, getdate(), 0)"));
    exec(QStringLiteral(
        "insert into T_Bas_Card(cardno, CardClassID, typeid, amount, cashmt, disamt, selfflag, "
        "validity, state, patientid, score) values "
        "('1109950', '2', '9021', 50, 50, 0, '1', '0', 1, '1109004', 0)"));
    exec(QStringLiteral(
        "insert into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, amount, "
        "optdate, cardno) values (1109951, '1109004', 3, '1109951', 0, '1', 50, getdate(), "
        "'1109950')"));
    open();
    for (const auto &[button, word] : {std::pair{view->btnPresave, "预存"},
                                       std::pair{view->btnFeeback, "退款"}}) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(select(QStringLiteral("1109004")));
        QString seen, mark;
        // The callback runs when the modal dialog is shown, so the dialog is driven from inside:
        // the card field must be locked, 10 is typed and saved, and both the hint and the error
        // tooltip of the card field are captured before closing.
        qeltest::WhenShown<TfmCardAcount> dialog([&](TfmCardAcount *d) {
            activate(d);
            EXPECT_FALSE(d->edtCardNo->isEnabled());
            d->edtPreMoney->setFocus();
            typeText(d->edtPreMoney, QStringLiteral("10"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            seen = hintText();
            mark = d->edtCardNo->QelErrorState() ? d->edtCardNo->toolTip() : QString();
            d->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        ASSERT_EQ(dialog.shown, 1);
        // The refusal names the card and the action word of the button that opened the dialog, and
        // it must be both the field's error tooltip and the end of the hint.
        const QString refusal =
            QStringLiteral("卡号【1109950】由多位病人共用，不能") + QString::fromUtf8(word) + u'!';
        EXPECT_EQ(mark, refusal);
        EXPECT_TRUE(seen.endsWith(refusal)) << seen.toStdString();
    }
    // Still just the seeded journal row, so neither refused save wrote money.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient_payment where cardno = "
                                    "'1109950'")),
              QStringLiteral("1"));
    EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {QStringLiteral("1109950")}), "");
}

TEST_F(PatientList, CardActionsOfTheGridReachTheirDialogs)
{
    // Both dialogs are replaced for this test only, and their creators come back when the guard
    // leaves scope.
    PatUnregister unregister{{QStringLiteral("TfChangeCard"), QStringLiteral("TfIntegralConsume")}};
    for (const char *name : {"TfChangeCard", "TfIntegralConsume"})
        qel::module::SetWindow(QLatin1String(name), [] { return new PatLentDouble; });
    open();
    ASSERT_TRUE(select(QStringLiteral("1109002")));
    QTest::mouseClick(view->btnChangeCard, Qt::LeftButton);
    settle();
    // The change-card double's save re-queries the list, so the row is selected again before the
    // integral action.
    ASSERT_TRUE(select(QStringLiteral("1109002")));
    view->ac_Integral->Execute(view.get());
    settle();
    // Change card and integral consume both open with option 1 and the patient id, under
    // privileges 80114012 and 80114013 in that order.
    EXPECT_EQ(PatLentDouble::got,
              (QStringList{QStringLiteral("init:1:1109002:80114012"), QStringLiteral("shown"),
                           QStringLiteral("init:1:1109002:80114013"), QStringLiteral("shown")}));

    // The card passwords: mode 2 sets, mode 1 resets, for the row's card.
    QStringList modes;
    // Both actions open the password dialog for the card on the selected row: set uses option 2
    // and reset uses option 1, as the expected list below records.
    for (TQelAction *a : {view->ac_SetPassword, view->ac_ResetPassword}) {
        ASSERT_TRUE(select(QStringLiteral("1109002")));
        qeltest::WhenShown<TfSetPassword> shown([&](TfSetPassword *d) {
            modes << QString::number(d->m_iOpt) + QLatin1Char(':') + d->m_sCardNo;
            d->close();
        });
        a->Execute(view.get());
        settle();
    }
    EXPECT_EQ(modes, (QStringList{QStringLiteral("2:1109900"), QStringLiteral("1:1109900")}));
}

TEST_F(PatientList, TheRecordsQueryOpensAsATabOfTheHostOnceRegistered)
{
    PatUnregister unregister{{QStringLiteral("TfMemberRecordView")}};
    // An empty creator leaves the record query action disabled; after a real registration it is
    // enabled only in a window built afterwards, hence the reset and reopen.
    qel::module::SetWindow(QStringLiteral("TfMemberRecordView"), {});
    open();
    EXPECT_FALSE(view->ac_RecordQuery->isEnabled());
    qel::module::SetWindow(QStringLiteral("TfMemberRecordView"), [] { return new PatLentDouble; });
    view.reset();
    open();
    ASSERT_TRUE(view->ac_RecordQuery->isEnabled());
    QPointer<QObject> tab;
    // The host hook receives the form that would become a tab and parents it to the view, so
    // destroying the view also deletes it; the QPointer then turns null rather than dangling.
    session->onAddFormTab = [&](qint64, QObject *form) {
        tab = form;
        form->setParent(view.get()); // the host owns its tabs
        return 1;
    };
    view->ac_RecordQuery->Execute(view.get());
    session->onAddFormTab = nullptr;
    ASSERT_TRUE(tab);
    // The records form is initialised with option 1 and 0 for both the value and the privilege,
    // and its parent form is the patient view.
    EXPECT_EQ(PatLentDouble::got, QStringList{QStringLiteral("init:1:0:0")});
    EXPECT_EQ(static_cast<TQelForm *>(tab.data())->qelParentForm(), view.get());
}

TEST_F(PatientList, ReturnCardAsksThenFreesTheNumber)
{
    open();
    ASSERT_TRUE(select(QStringLiteral("1109001")));
    // A patient on the blank card cannot return a card; the hint says so and no question is asked.
    view->ac_ReturnCard->Execute(view.get());
    EXPECT_EQ(hintText(), QStringLiteral("该患者无卡号，无法退卡"));

    ASSERT_TRUE(select(QStringLiteral("1109002")));
    // Answering No to the question that names the card leaves the patient's cardno unchanged.
    boxAnswer = IDNO;
    view->ac_ReturnCard->Execute(view.get());
    EXPECT_EQ(boxes.value(boxes.size() - 1), QStringLiteral("确定要退还卡号【1109900】吗？"));
    EXPECT_EQ(patient(QStringLiteral("1109002"), "cardno"), QStringLiteral("1109900"));
    boxAnswer = IDYES;
    view->ac_ReturnCard->Execute(view.get());
    // After Yes the patient moves to the blank card, while the card row itself still reads issued
    // to 1109002; returning a card here touches only the patient row.
    EXPECT_EQ(patient(QStringLiteral("1109002"), "cardno"), QStringLiteral(" "));
    EXPECT_EQ(card(QStringLiteral("1109900")), QStringLiteral("1:1109002")); // the card's own
}

TEST_F(PatientList, TheInitialsRebuildRewritesEveryPatientsPinyin)
{
    // Both fields are set to a value that no rebuild would produce, so a change shows the rebuild
    // reached this row.
    exec(QStringLiteral("update t_cli_patient set pinyin = 'zz', wb = 'zz' where id = 1109001"));
    open();
    view->ac_PinYin->Execute(view.get());
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("拼音五笔维护成功"));
    // The expected initials come from the database function itself, so the test does not hard-code
    // them.
    EXPECT_EQ(patient(QStringLiteral("1109001"), "pinyin"),
              scalar(QStringLiteral("select dbo.f_getPinyin('测甲', 0)")));
    EXPECT_NE(patient(QStringLiteral("1109001"), "wb"), QStringLiteral("zz"));
}

TEST_F(PatientList, PhonesAreMaskedAndMergeHiddenWithoutTheirRights)
{
    // Reads the cell text as shown in the grid rather than the stored value, because masking
    // changes only what is displayed.
    const auto shownPhone = [this] {
        EXPECT_TRUE(select(QStringLiteral("1109001")));
        TkivInputGrid *sg = view->SG;
        return sg->GetShownText(sg->GetFieldCol(QStringLiteral("cellphoneno")), sg->Row());
    };
    open();
    EXPECT_EQ(shownPhone(), QStringLiteral("13900001111"));
    EXPECT_TRUE(view->btnMerge->isVisibleTo(view.get()));

    // Both rights are revoked together: the phone must then show masked and the merge button
    // hidden. The view is rebuilt because the rights are read when the window is built.
    denied = {80114017, 80114018};
    view.reset();
    open();
    EXPECT_NE(shownPhone(), QStringLiteral("13900001111"));
    EXPECT_FALSE(view->btnMerge->isVisibleTo(view.get()));
    qeltest::WhenShown<TfPatMerge> merge([](TfPatMerge *m) { m->close(); });
    // Calling the merge handler directly, past the hidden button, must still open no merge window
    // and must show the no-right hint.
    view->act_MergeExecute(nullptr);
    settle();
    EXPECT_EQ(merge.shown, 0);
    EXPECT_EQ(hintText(), QStringLiteral("您没有【合并】的权限"));
}

TEST_F(PatientList, AReadCardListsByPatientIdElseByNumberForOneQuery)
{
    open();
    QString readPatient = QStringLiteral("1109002"), readCard = QStringLiteral("1109900");
    // The card reader hook returns the patient id and card number that each case sets, as if a
    // card had been read.
    view->OnReadCard = [&](QString &p, QString &c) {
        p = readPatient;
        c = readCard;
        return true;
    };
    // A read with a patient id lists by that id alone; with an empty id it falls back to the card
    // number. Either way the search box shows the card number and only 1109002 is listed.
    struct Case {
        const char *what;
        const char *patientId;
        const char *wanted;  // in the page query
        const char *refused; // not in it
    } cases[] = {
        {"by patient id", "1109002", "p.id = 1109002", "p.cardno = '1109900'"},
        {"by number", "", "p.cardno = '1109900'", "p.id = "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        readPatient = QLatin1String(c.patientId);
        sent.clear();
        // Alt+R on the grid triggers the card read.
        QTest::keyClick(view->SG, Qt::Key_R, Qt::AltModifier);
        settle();
        const QStringList queries = takeSent(QStringLiteral("from t_cli_patient p"));
        ASSERT_FALSE(queries.isEmpty());
        EXPECT_TRUE(queries.first().contains(QLatin1String(c.wanted))) << queries.first().toStdString();
        EXPECT_FALSE(queries.first().contains(QLatin1String(c.refused)));
        EXPECT_EQ(listed(view->SG, "id"), QStringList{QStringLiteral("1109002")});
        EXPECT_EQ(view->bteSearch->text(), QStringLiteral("1109900"));
    }
    // The next query is the list's own again: the time range, no card.
    view->bteSearch->clear();
    sent.clear();
    view->act_Refresh->Execute(view.get());
    settle();
    const QStringList queries = takeSent(QStringLiteral("from t_cli_patient p"));
    ASSERT_FALSE(queries.isEmpty());
    EXPECT_FALSE(queries.first().contains(QStringLiteral("p.cardno = ")));
    EXPECT_TRUE(queries.first().contains(QStringLiteral("p.optdate >=")));
    EXPECT_GE(listed(view->SG, "id").size(), 3);
}

// ---- merge ----

namespace
{
class PatientMerge : public PatientList
{
protected:
    void SetUp() override
    {
        // Manual timers are switched on before the base SetUp, so every timer created while
        // windows open waits for FireAll or Fire. They are switched off only after the base
        // teardown.
        TimerControl::SetManual(true);
        PatientList::SetUp();
    }
    void TearDown() override
    {
        PatientList::TearDown();
        TimerControl::SetManual(false);
    }
    void seed() override
    {
        // The master 1109011 carries card 1109911, the duplicates 1109012 (score 5) and 1109013
        // carry none, and one payment row belongs to 1109012, so the tests can see records move.
        PatientList::seed();
        // 1109011 master with a card, 1109012 and 1109013 duplicates without one.
        exec(QString::fromUtf8(
            "insert into t_cli_patient(id, code, name, pinyin, sex, cardno, typeid, cliamt, "
            "disamt, score, optdate, state) values "
            "(1109011, 'T1109011', '重复甲', 'cfj', '1', '1109911', '9001', 0, 0, 0, "
            " getdate(), 0),"
            "(1109012, 'T1109012', '重复甲', 'cfj', '1', ' ', '', 0, 0, 5, "
            " getdate(), 0),"
            "(1109013, 'T1109013', '重复甲', 'cfj', '1', ' ', '', 0, 0, 0, "
            " getdate(), 0)"));
        exec(QStringLiteral("insert into t_cli_patient_payment(id, code, patientid, sflag, type, "
                            "payflag, amount, cardno) values (1109801, '1109801', '1109012', 3, "
                            "0, '1', 0, '')"));
    }
    std::unique_ptr<TfPatMerge> openMerge(const QString &master)
    {
        auto m = std::make_unique<TfPatMerge>();
        // Opens on the master with option 1 and the merge privilege; a failed init is reported,
        // but the window is still shown.
        EXPECT_TRUE(m->initFm(1, master, int(TfPatMerge::kMergeRight)));
        show(m.get());
        return m;
    }
    static void tick(TfPatMerge *m, const QStringList &ids)
    {
        // Sets the check mark on every candidate row: checked when its trimmed id is in ids and
        // unchecked otherwise, so an empty list clears every tick.
        for (int r = m->SG2->FixedRows(); r < m->SG2->RowCount(); ++r)
            m->SG2->SetChecked(ids.contains(m->SG2->GetValue(QStringLiteral("id"), QString(), r)
                                                .trimmed()),
                               r);
    }
    static QStringList candidates(TfPatMerge *m) { return listed(m->SG2, "id"); }
    // The first row's amounts in their shortest form, joined by "/".
    QString amounts(const QString &sql)
    {
        // Shows the first row as "a/b/c" with each field in its shortest currency form: "12.50"
        // gives "12.5" and "50.00" gives "50". When the query fails or returns no row, the
        // client's last error comes back instead, so the comparison fails and shows why.
        TADOQuery q;
        if (!client->TCPOpenSQL(sql, &q, QString(), false) || q.IsEmpty())
            return client->LastError();
        QStringList out;
        for (int i = 0; i < q.FieldCount(); ++i) {
            Currency c;
            Currency::tryParse(q.Fields(i)->AsString().trimmed(), c);
            out << c.toString();
        }
        return out.join(QLatin1Char('/'));
    }
    QString exists(const char *ids)
    {
        // ids is pasted into an IN list as it stands, for example "1109012, 1109013".
        return scalar(QStringLiteral("select count(*) from t_cli_patient where id in (") +
                      QLatin1String(ids) + QLatin1Char(')'));
    }
};
} // namespace

TEST_F(PatientMerge, GuardsRefuseInOrderAndNothingMoves)
{
    // Each case prepares its state after ticking, so changes such as a removed master happen after
    // the window has loaded. Every guard must stop the merge before the confirmation, with its own
    // hint, and both duplicates must still exist.
    struct Case {
        const char *what;
        const char *master;
        QStringList ticked;
        std::function<void()> prepare;
        const char *hint;
    } cases[] = {
        {"nothing ticked", "1109011", {}, [] {}, "请选择合并的患者"},
        {"a card into a master without one", "1109001", {QStringLiteral("1109002")}, [] {},
         "有卡号不能合并到无卡号"},
        {"two open stays", "1109011", {QStringLiteral("1109012"), QStringLiteral("1109013")},
         [this] {
             exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, state) values "
                                 "(1109601, 1109011, 1), (1109602, 1109013, 0)"));
         },
         "该患者有多条在院记录无法合并"},
        {"the master removed meanwhile", "1109011", {QStringLiteral("1109012")},
         [this] { exec(QStringLiteral("delete from t_cli_patient where id = 1109011")); },
         "主病人信息不存在，可能被删除"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        seed();
        auto m = openMerge(QLatin1String(c.master));
        m->bteSearch->setFocus();
        m->bteSearch->selectAll();
        // Searches by the code prefix; the typing only starts the search timer, which FireAll then
        // runs.
        typeText(m->bteSearch, QStringLiteral("T11090"));
        TimerControl::FireAll(); // the pause after typing searches
        // The master is never offered as its own candidate.
        EXPECT_FALSE(candidates(m.get()).contains(QLatin1String(c.master)));
        tick(m.get(), c.ticked);
        c.prepare();
        boxes.clear();
        QTest::mouseClick(m->btnMerge, Qt::LeftButton);
        settle();
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
        EXPECT_TRUE(boxes.isEmpty()); // refused before the question
        EXPECT_EQ(exists("1109012, 1109013"), QStringLiteral("2"));
        EXPECT_FALSE(m->m_isOK);
    }
}

TEST_F(PatientMerge, MovesTheCandidatesRecordsWithOneOpenStayAndKeepsAMergeRow)
{
    // One stay is open (state 1) and one is closed (state 4), which is allowed; both must end up
    // on the master.
    exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, state) values "
                        "(1109611, 1109012, 1), (1109612, 1109013, 4)"));
    auto m = openMerge(QStringLiteral("1109011"));
    // The master's name searches its duplicates; the master is never among them.
    EXPECT_EQ(m->bteSearch->text(), QStringLiteral("重复甲"));
    EXPECT_EQ(candidates(m.get()),
              (QStringList{QStringLiteral("1109012"), QStringLiteral("1109013")}));
    // "重算" needs a merge record first.
    QTest::mouseClick(m->btnReMerge, Qt::LeftButton);
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("该患者没有合并记录无法重算"));

    tick(m.get(), {QStringLiteral("1109012"), QStringLiteral("1109013")});
    // No to the confirmation leaves both duplicates in place; the same click with Yes then merges
    // them.
    boxAnswer = IDNO;
    QTest::mouseClick(m->btnMerge, Qt::LeftButton);
    settle();
    EXPECT_EQ(exists("1109012, 1109013"), QStringLiteral("2"));
    boxAnswer = IDYES;
    QTest::mouseClick(m->btnMerge, Qt::LeftButton);
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("合并病人信息成功"));
    EXPECT_TRUE(m->m_isOK);
    EXPECT_EQ(exists("1109012, 1109013"), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Inhospital where id in (1109611, "
                                    "1109612) and patientid = 1109011")),
              QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("select patientid from t_cli_patient_payment where id = "
                                    "1109801")),
              QStringLiteral("1109011"));
    // Scores add up: 0 on the master plus 5 from 1109012 plus 0 from 1109013 gives 5.
    EXPECT_EQ(patient(QStringLiteral("1109011"), "cast(score as int)"), QStringLiteral("5"));
    // One merge row per merged candidate, so 2 here; these rows are what the later recalculation
    // works from.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Cli_Patient_Merge where patientid = "
                                    "1109011")),
              QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log where message = "
                                    "'【重复甲】合并病人信息成功'")),
              QStringLiteral("1"));

    // "重算" moves again what still points at a merged id.
    exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, state) values "
                        "(1109613, 1109012, 5)"));
    QTest::mouseClick(m->btnReMerge, Qt::LeftButton);
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("合并病人信息重算成功"));
    EXPECT_EQ(scalar(QStringLiteral("select patientid from T_Ihp_Inhospital where id = 1109613")),
              QStringLiteral("1109011"));
}

TEST_F(PatientMerge, EveryYuanAndPointMovesWithAndWithoutCards)
{
    // Each case: the rows (master first), what the merge then shows and leaves. Cards carry
    // their cash journal, so the money invariant holds before the merge.
    struct Case {
        const char *what;
        std::vector<const char *> rows;
        const char *hint;
        const char *master; // cliamt/disamt/score of the master afterwards
        const char *card;   // cashmt/amount/score of the master's card, empty: none
        const char *other;  // cliamt of another holder of the master's card, empty: none
    } cases[] = {
        {"two without cards",
         {"(1109021, ' ', 10, 0, 0)", "(1109022, ' ', 40, 12.5, 3)"},
         "合并病人信息成功",
         "50/12.5/3",
         "",
         ""},
        {"a card-less candidate into a shared visit card",
         {"(1109021, '1109931', 100, 0, 1)", "(1109022, ' ', 30, 5, 2)",
          "(1109023, '1109931', 100, 0, 0)", "card ('1109931', '0', 100, 100, 0)"},
         "合并病人信息成功",
         "130/5/3",
         "130/135/0",
         "130"},
        {"a card-less candidate into a class-1 member",
         {"(1109021, '1109941', 0, 0, 0)", "(1109022, ' ', 30, 5, 2)",
          "card ('1109941', '1', 100, 150, 7)"},
         "合并病人信息成功",
         "0/0/0",
         "130/185/9",
         ""},
        {"a candidate on the master's card leaves its mirror",
         {"(1109021, '1109951', 60, 0, 1)", "(1109022, '1109951', 60, 0, 4)",
          "card ('1109951', '0', 60, 60, 0)"},
         "合并病人信息成功",
         "60/0/5",
         "60/60/0",
         ""},
        {"a candidate whose own class-1 card holds money",
         {"(1109021, '1109961', 0, 0, 0)", "(1109022, '1109962', 0, 0, 0)",
          "card ('1109961', '0', 0, 0, 0)", "card ('1109962', '1', 20, 20, 0)"},
         "合并病人信息失败",
         "0/0/0",
         "0/0/0",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        seed();
        QString masterCard;
        for (const char *row : c.rows) {
            QString r = QString::fromUtf8(row);
            if (r.startsWith(QLatin1String("card "))) {
                // (number, class, cash, amount, score): issued to the master, journalled.
                const QStringList f = r.mid(6, r.size() - 7).split(QLatin1Char(','));
                const QString no = f[0].trimmed();
                // The card is issued to the highest patient id that carries its number, and the
                // number and class fields are pasted in with their own quotes.
                exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, cashmt, "
                                    "amount, score, selfflag, validity, state, patientid) "
                                    "values (") +
                     no + u',' + f[1] + u',' + QStringLiteral("'9001',") + f[2] + u',' + f[3] +
                     u',' + f[4] +
                     QStringLiteral(", '1', '0', 1, (select cast(max(id) as varchar(20)) from "
                                    "t_cli_patient where cardno = ") +
                     no + QStringLiteral("))"));
                // Each card gets one journal row for its cash, with an id one above the highest
                // payment id (1109701 when there is none), so the invariant holds before the
                // merge.
                exec(QStringLiteral("insert into t_cli_patient_payment(id, code, patientid, "
                                    "sflag, type, payflag, amount, cardno) values ((select "
                                    "isnull(max(id), 1109700) + 1 from t_cli_patient_payment), "
                                    "'1109700', '1109021', 3, 0, '1', ") +
                     f[2] + u',' + no + u')');
                continue;
            }
            const QStringList f = r.mid(1, r.size() - 2).split(QLatin1Char(','));
            // The first patient row is the master; its card field, with quotes removed and spaces
            // trimmed, becomes empty for the blank card ' ', meaning the master has no card.
            if (masterCard.isNull())
                masterCard = f[1].trimmed().remove(QLatin1Char('\'')).trimmed();
            exec(QStringLiteral("insert into t_cli_patient(id, code, name, pinyin, sex, cardno, "
                                "typeid, cliamt, disamt, score, optdate, state) values (") +
                 f[0] + QStringLiteral(", 'M") + f[0].trimmed() +
                 QStringLiteral("', '并钱甲', 'bqj', '1',") + f[1] + QStringLiteral(", '9001',") +
                 f[2] + u',' + f[3] + u',' + f[4] + QStringLiteral(", getdate(), 0)"));
        }
        // The card whose row the master's does not carry any more ("退会卡号" leaves it).
        exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, cashmt, amount, "
                            "selfflag, validity, state, patientid) values ('1109979', '0', "
                            "'9001', 0, 0, '1', '0', 1, '1109022')"));
        const QStringList cards = masterCard.isEmpty() ? QStringList() : QStringList{masterCard};
        ASSERT_EQ(qeltest::MoneyInvariantBroken(*client, cards), "");
        auto m = openMerge(QStringLiteral("1109021"));
        QStringList ticked;
        // Only candidates that the window's own search listed can be ticked, and the ASSERT makes
        // sure 1109022 was among them.
        for (const QString &id : candidates(m.get()))
            if (id.trimmed() == u"1109022")
                ticked << id.trimmed();
        ASSERT_EQ(ticked, QStringList{QStringLiteral("1109022")});
        tick(m.get(), ticked);
        boxAnswer = IDYES;
        QTest::mouseClick(m->btnMerge, Qt::LeftButton);
        settle();
        sessionErrors.clear();
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
        // Success is read from the expected hint, and it decides whether the candidate row must be
        // gone.
        const bool merged = QString::fromUtf8(c.hint) == QStringLiteral("合并病人信息成功");
        EXPECT_EQ(exists("1109022"), merged ? QStringLiteral("0") : QStringLiteral("1"));
        EXPECT_EQ(amounts(QStringLiteral("select cliamt, disamt, score from t_cli_patient where "
                                         "id = 1109021")),
                  QString::fromUtf8(c.master));
        if (*c.card) {
            EXPECT_EQ(amounts(QStringLiteral("select cashmt, amount, score from T_Bas_Card where "
                                             "cardno = '") +
                              masterCard + QLatin1Char('\'')),
                      QString::fromUtf8(c.card));
            // Whatever the amounts, the master's card must no longer belong to the merged
            // candidate.
            EXPECT_NE(card(masterCard), QStringLiteral("1:1109022"));
        }
        if (*c.other) {
            EXPECT_EQ(amounts(QStringLiteral("select cliamt from t_cli_patient where id = "
                                             "1109023")),
                      QString::fromUtf8(c.other));
        }
        EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, cards), "");
        // Only the card a candidate's row carries goes to the master.
        EXPECT_EQ(card(QStringLiteral("1109979")), QStringLiteral("1:1109022"));
    }
}

TEST_F(PatientMerge, TheServerRepeatsTheGuardsInsideItsTransaction)
{
    // A second stay opened after the window's checks: the procedure refuses, nothing moves.
    exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, state) values "
                        "(1109621, 1109011, 1)"));
    auto m = openMerge(QStringLiteral("1109011"));
    tick(m.get(), {QStringLiteral("1109012")});
    // The second open stay is inserted while the confirmation is shown, after the window's checks.
    // The server procedure has to find it inside its own transaction, so the merge fails and the
    // payment row stays with 1109012.
    onBox = [this](const QString &) {
        exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, state) values "
                            "(1109622, 1109012, 0)"));
        return IDYES;
    };
    QTest::mouseClick(m->btnMerge, Qt::LeftButton);
    settle();
    onBox = nullptr;
    sessionErrors.clear();
    EXPECT_EQ(hintText(), QStringLiteral("合并病人信息失败"));
    EXPECT_EQ(exists("1109012"), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select patientid from t_cli_patient_payment where id = "
                                    "1109801")),
              QStringLiteral("1109012"));

    // Called directly: ids parsed one by one, a candidate's balance on its own card refused.
    exec(QStringLiteral("update t_cli_patient set cardno = '1109912', cliamt = 10 where id = "
                        "1109013"));
    struct Call {
        const char *sql;
        const char *refusal;
    } calls[] = {
        {"exec p_cli_PatientMerge 1109011, '1109013,1 or 1=1'", "合并的病人编号不正确"},
        {"exec p_cli_PatientMerge 1109011, '1109013'", "【重复甲】卡内有余额，请先退款再合并"},
        {"exec p_cli_PatientMerge 1109099, '1109013'", "主病人信息不存在，可能被删除"},
    };
    for (const Call &c : calls) {
        SCOPED_TRACE(c.sql);
        EXPECT_FALSE(client->ExecSQL(QLatin1String(c.sql), QString()));
        EXPECT_TRUE(client->LastError().contains(QString::fromUtf8(c.refusal)))
            << client->LastError().toStdString();
    }
    // None of the refused calls removed a duplicate.
    EXPECT_EQ(exists("1109012, 1109013"), QStringLiteral("2"));
}

// ---- check-ups ----

namespace
{
class CheckUps : public PatientList
{
protected:
    void seed() override
    {
        PatientList::seed();
        // One check-up belongs to 1109001 and one has no patient at all; the tests below open
        // both.
        exec(QStringLiteral("insert into T_Cli_PhysicalCheckUp(id, PatientID, code, sDate, memo, "
                            "opterID, state) values "
                            "(1109701, 1109001, 'C1109701', getdate(), '旧', "
                            "'1', 0),"
                            "(1109702, null, 'C1109702', getdate(), '无人', "
                            "'1', 0)"));
    }
};
} // namespace

TEST_F(CheckUps, ARowWithoutPatientIsNotOpened)
{
    TfPhysicalCheckUpView list;
    show(&list);
    const QStringList codes = listed(list.SG, "code");
    ASSERT_TRUE(codes.contains(QStringLiteral("C1109702")));
    // The list's order is taken from the grid itself, so the row clicked is the one whose code is
    // C1109702, wherever it is sorted.
    clickRow(list.SG, list.SG->FixedRows() + int(codes.indexOf(QStringLiteral("C1109702"))));
    qeltest::WhenShown<TfPhysicalCheckUp> dialog([](TfPhysicalCheckUp *d) { d->close(); });
    // Modify on the row without a patient must not open the dialog.
    list.act_Modify->Execute(&list);
    settle();
    EXPECT_EQ(dialog.shown, 0);

    TfPhysicalCheckUp d;
    // Opening by check-up id with option 2 fails for the row without a patient; for 1109701 it
    // loads that record's patient id and name.
    EXPECT_FALSE(d.initFm(2, QStringLiteral("1109702"), 80132002));
    EXPECT_TRUE(d.initFm(2, QStringLiteral("1109701"), 80132002));
    EXPECT_EQ(d.m_sPatid, QStringLiteral("1109001"));
    EXPECT_EQ(d.labName->text(), QStringLiteral("测甲"));
    // Focus is given back to the dialog before it is destroyed, because the drop-down had taken
    // the keyboard.
    activate(&d); // the drop-down had the keyboard
}

TEST_F(CheckUps, TheRemarkIsFilledOnlyWhenEmptyAndContinuousAddKeepsTheRecords)
{
    TfPhysicalCheckUp d;
    ASSERT_TRUE(d.initFm(1, QString(), 80132001));
    // Continuous add is switched on before the dialog is shown, and a fresh code is already filled
    // in.
    d.chkSeries->setChecked(true);
    show(&d);
    EXPECT_FALSE(d.edtCode->text().isEmpty());
    // The patient is looked up by name and taken with Enter.
    d.btnName->setFocus();
    typeText(d.btnName, QStringLiteral("测甲"));
    // The name search waits on its timer, which is fired by hand; Enter then takes the match, and
    // the list shows that patient's existing check-up.
    d.btnName->SearchTimer().Fire();
    settle();
    QTest::keyClick(d.btnName, Qt::Key_Return);
    settle();
    EXPECT_EQ(d.m_sPatid, QStringLiteral("1109001"));
    EXPECT_EQ(d.labName->text(), QStringLiteral("测甲"));
    activate(&d); // the drop-down had the keyboard
    EXPECT_EQ(listed(d.SG, "code"), QStringList{QStringLiteral("C1109701")});

    // Entering the remark with text already in it keeps that text; entering it empty fills in the
    // record date followed by the suffix the test checks.
    d.kivMemo->setText(QStringLiteral("自填"));
    d.edtCode->setFocus();
    d.kivMemo->setFocus();
    settle();
    EXPECT_EQ(d.kivMemo->text(), QStringLiteral("自填"));
    d.kivMemo->clear();
    d.edtCode->setFocus();
    d.kivMemo->setFocus();
    settle();
    EXPECT_TRUE(d.kivMemo->text().endsWith(QStringLiteral("体检"))) << d.kivMemo->text().toStdString();
    EXPECT_TRUE(d.kivMemo->text().startsWith(d.dtDate->dateTime().toString(
        QStringLiteral("yyyy-MM-dd"))));

    const QString code = d.edtCode->text();
    // Ctrl+S saves under 1109001. In continuous mode the patient is then cleared and the code
    // renewed, while the list keeps showing this patient's two records.
    ctrlKey(&d, Qt::Key_S);
    EXPECT_EQ(scalar(QStringLiteral("select PatientID from T_Cli_PhysicalCheckUp where code = '") +
                     code + QLatin1Char('\'')),
              QStringLiteral("1109001"));
    // The next entry needs a patient again; this patient's records stay in view.
    EXPECT_TRUE(d.m_sPatid.isEmpty());
    EXPECT_TRUE(d.labName->text().isEmpty());
    EXPECT_EQ(listed(d.SG, "code").size(), 2);
    EXPECT_NE(d.edtCode->text(), code);
    // A second Ctrl+S without a patient adds no row for 1109001, so that patient keeps exactly 2
    // check-ups: the seeded one and the one saved.
    ctrlKey(&d, Qt::Key_S);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Cli_PhysicalCheckUp where PatientID = "
                                    "1109001")),
              QStringLiteral("2"));
}
