// The member archive's card actions on the stand-in server: card maintenance (guards by
// operation and card state, a state changed behind the dialog, extension, point and cash
// transfers with the source PIN and the money invariant), persons on a card, the level
// upgrade and the archive's own rules (selection hints, read card, lent windows).

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "modules/master/master_table.h"
#include "modules/master/people/members/card_maintenance.h"
#include "modules/master/people/members/card_patient.h"
#include "modules/master/people/members/member_ops.h"
#include "modules/master/people/members/member_upgrade.h"
#include "modules/master/people/members/members_view.h"
#include "modules/master/people/patient_dialog.h"
#include "modules/master/people/widgets/set_password.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/money_invariant.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

using qel::people::DuplicatePartners;
using qel::people::kMaxExtendDays;
using qel::people::LevelForTotal;
using qel::people::MaintenanceStatements;
using qel::people::ParseAmount;
using qel::people::ParseWholeNumber;
using qel::people::TMaintRequest;
using qel::people::TUpgradeLevel;
using qel::people::UpgradeStatement;
namespace mop = qel::people;
using qelmastertest::MasterWindowTest;

namespace
{
// Drives the member archive's card dialogs against the test database, resetting two member cards
// and their patients before and after every test so each one starts from the same balances. Each
// test opens a real window, fills its editors, runs its save action and then reads the card,
// patient, payment and points tables back through scalar, card and rows. Most tests finish by
// checking the money invariant over both cards. Some skip the window, build the dialog's
// statements with MaintenanceStatements and run them through runAll, to replay two windows that
// checked the same state before either saved.
const QString kTarget = QStringLiteral("1119001");
// The source card of transfers; it alone has a PIN, and both its points and its cash exceed the
// target's.
const QString kSource = QStringLiteral("1119002");

// Shares the master window fixture and adds the table helpers below; SetUp stops when the base
// setup failed fatally, so no card rows are written over a broken connection.
class Members : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // restore runs on both sides of each test, so rows that a failed test left behind never
        // reach the next one.
        restore();
    }
    void TearDown() override
    {
        restore();
        MasterWindowTest::TearDown();
    }
    // Target 1119001: cash 100, points 50, validity until 2026-06-01; source 1119002: cash
    // 200, points 80, PIN "246810"; each with its cash journal.
    void restore()
    {
        // Deletes come first so the inserts never meet a leftover key; patients 1119003 and
        // 1119004 carry a blank card number and serve as persons to put on a card.
        for (const char *sql : {
                 "delete from T_Bas_Card where cardno in ('1119001', '1119002')",
                 "delete from t_cli_patient where id between 1119001 and 1119099",
                 "delete from t_cli_patient_payment where cardno in ('1119001', '1119002')",
                 "delete from T_Bas_Jifen_Record where cardno in ('1119001', '1119002')",
                 "delete from T_Bas_Card_pat where cardno = '1119001'",
                 "insert into t_cli_patient(id, code, name, cardno, typeid, score, cliamt) values "
                 "(1119001, 'T1119001', '目标人', '1119001', '1110201', 50, 100), "
                 "(1119002, 'T1119002', '源头人', '1119002', '1110201', 80, 200), "
                 "(1119003, 'T1119003', '张三', ' ', '', 0, 0), "
                 "(1119004, 'T1119004', '李四', ' ', '', 0, 0)",
                 "insert into t_cli_patient_payment(id, code, patientid, type, payflag, amount, "
                 "cardno) values (1119101, '1', '1119001', 0, '3', 100, '1119001'), "
                 "(1119102, '2', '1119002', 0, '3', 200, '1119002')",
             })
            exec(QString::fromUtf8(sql));
        // Only the source row gets a password, the digest of its PIN computed with the card
        // number, so the cash transfer has something to check; passErrTimes starts at 0 on both
        // rows.
        exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, amount, cashmt, "
                            "validity, enddate, state, patientid, password, passErrTimes, score) "
                            "values ('1119001', '2', '1110201', 100, 100, '1', "
                            "'2026-06-01 00:00:00', 1, '1119001', '', 0, 50), ('1119002', '2', "
                            "'1110201', 200, 200, '1', '2026-06-01 00:00:00', 1, '1119002', '%1', "
                            "0, 80)")
                 .arg(PasswordDigest(kSource, QStringLiteral("246810"))));
    }
    // Returns the description of a broken money rule over both test cards, or an empty string when
    // they agree; tests compare it with an empty string so a failure prints the whole text.
    std::string invariant()
    {
        return qeltest::MoneyInvariantBroken(*client, {kTarget, kSource});
    }
    // Reads one column of one card as text; the column name is pasted into the query, so callers
    // pass only literal column names.
    QString card(const QString &no, const char *column)
    {
        return scalar(QStringLiteral("select ") + QString::fromLatin1(column) +
                      QStringLiteral(" from T_Bas_Card where cardno = '") + no +
                      QLatin1Char('\''));
    }
    // Fills the dialog for an operation and saves; the hint (or form error) seen.
    bool save(TfCardMaintenance &d, int op, const QString &cardNo, const QString &info = {},
              const QString &val = {})
    {
        d.SelectOp(op);
        d.btnCardNo->setText(cardNo);
        d.LoadMember();
        d.edtInfo->setText(info);
        d.edtVal->setText(val);
        return d.act_SaveExecute();
    }
    // The first column of every row, joined by commas.
    QString rows(const QString &sql)
    {
        TADOQuery q;
        // On a failed query the client's last error comes back instead of row data, so a
        // comparison fails with the server's message in view.
        if (!client->TCPOpenSQL(sql, &q, QString(), false))
            return client->LastError();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out.join(QLatin1Char(','));
    }
    // Sends every statement in one TransSQL call and returns its success; each test that expects
    // false also checks afterwards that the card was left unchanged.
    bool runAll(const QStringList &list)
    {
        TStringList sqls;
        for (const QString &s : list)
            sqls.Add(s);
        return client->TransSQL(sqls, QString());
    }
};
} // namespace

// Each row gives the text, what ParseWholeNumber returns with the extension limit as ceiling, and
// what ParseAmount returns; signs, exponents, trailing SQL and empty text are refused by both,
// 12.5 is only an amount, and 36501 passes as an amount but exceeds the day limit.
TEST(MemberOps, TypedNumbersAreParsedOrRefused)
{
    struct Case {
        const char *text;
        std::optional<qint64> whole;
        const char *amount; // nullptr: refused
    } cases[] = {
        {"30", 30, "30"},          {" 7 ", 7, "7"},         {"0", 0, "0"},
        {"12.5", std::nullopt, "12.5"}, {"-5", std::nullopt, nullptr},
        {"1e3", std::nullopt, nullptr}, {"5,enddate)--", std::nullopt, nullptr},
        {"3 or 1=1", std::nullopt, nullptr}, {"", std::nullopt, nullptr},
        {"36501", std::nullopt, "36501"}, {"0.00001", std::nullopt, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ParseWholeNumber(QString::fromLatin1(c.text), kMaxExtendDays), c.whole)
            << c.text;
        const auto amount = ParseAmount(QString::fromLatin1(c.text));
        // A kept amount is compared as its decimal text, so 12.5 must come back as 12.5, and an
        // unexpected refusal shows as the word refused instead of a dereferenced empty optional.
        if (c.amount)
            EXPECT_EQ(amount ? amount->toString() : QStringLiteral("refused"),
                      QString::fromLatin1(c.amount))
                << c.text;
        else
            EXPECT_FALSE(amount) << c.text;
    }
}

TEST(MemberOps, LevelsByTotalAndDuplicatePartners)
{
    // Judging by the results, the fourth field is the least total a level takes and the fifth its
    // exclusive maximum, -1 meaning none: 999 stays under the first level's 1000 and gives index
    // 0, 1000 gives 1, 4999 stays 1, and 20000 falls in the open top level, index 2.
    const std::vector<TUpgradeLevel> levels{{QStringLiteral("1"), QStringLiteral("普"), 0, 0, 1000},
                                           {QStringLiteral("2"), QStringLiteral("银"), 1000, 1000, 5000},
                                           {QStringLiteral("3"), QStringLiteral("金"), 5000, 5000, -1}};
    for (auto [total, level] : {std::pair{999.0, 0}, {1000.0, 1}, {4999.0, 1}, {20000.0, 2}})
        EXPECT_EQ(LevelForTotal(levels, total), level) << total;
    // A level without a lower bound takes every total below its maximum.
    const std::vector<TUpgradeLevel> open{{QStringLiteral("9"), QStringLiteral("新"), 800, -1, 1000}};
    // With -1 as lower bound, 10 is taken, but 1000 equals the maximum and finds no level; a total
    // of 50 under the only level's bound of 100 finds none either.
    EXPECT_EQ(LevelForTotal(open, 10), 0);
    EXPECT_EQ(LevelForTotal(open, 1000), -1);
    EXPECT_EQ(LevelForTotal({{QStringLiteral("1"), QString(), 100, 100, 200}}, 50), -1);

    // Each entry maps to the index of another entry with the same value, or -1: the two 5s point
    // at each other, 0 to 3 and 3 to 0, while the blanks and the single 6 get -1.
    EXPECT_EQ(DuplicatePartners({QStringLiteral("5"), QString(), QString(), QStringLiteral("5"),
                                 QStringLiteral("6")}),
              (QList<int>{3, -1, -1, 0, -1}));
    // A level id that is not a plain number yields no statement at all.
    EXPECT_TRUE(UpgradeStatement(QStringLiteral("1 or 1=1"), QStringLiteral("2")).isEmpty());
}

TEST_F(Members, OperationListKeepsItsOrderAndPreselectsTheSecond)
{
    TfCardMaintenance d;
    ASSERT_EQ(d.tvOpt->topLevelItemCount(), 8);
    QList<int> ids;
    // Operation ids sit under Qt::UserRole in column 0; the list keeps the order 1, 2, 3, 4, 6, 7,
    // 9, 10, with 5 and 8 absent, and the second row, moRecall, starts selected.
    for (int i = 0; i < 8; ++i)
        ids << d.tvOpt->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4, 6, 7, 9, 10}));
    EXPECT_EQ(d.CurrentOp(), int(mop::moRecall));
    // Recall uses no info value, so its editor starts hidden; choosing the cash transfer relabels
    // the card and value editors.
    EXPECT_TRUE(d.edtInfo->isHidden());
    d.SelectOp(mop::moCashTransfer);
    EXPECT_EQ(d.btnCardNo->QelCaption(), QStringLiteral("目标卡号："));
    EXPECT_EQ(d.edtVal->QelCaption(), QStringLiteral("转移金额："));
}

TEST_F(Members, StateChangesFollowTheGuardTable)
{
    struct Case {
        int op, state;
        const char *cash;
        int after; // -1: refused
    } cases[] = {
        {mop::moRecall, 1, "100", -1}, {mop::moRecall, 1, "0", 4},  {mop::moLose, 1, "100", -1},
        {mop::moLose, 1, "0", 3},      {mop::moReturn, 1, "100", -1}, {mop::moReturn, 1, "0", 0},
        {mop::moVoid, 1, "100", 2},    {mop::moVoid, 3, "0", -1},   {mop::moRestore, 2, "0", 1},
        {mop::moRestore, 1, "0", -1},  {mop::moRestore, 3, "0", -1}, {mop::moRecall, 2, "0", -1},
        {mop::moExtend, 2, "0", -1},
    };
    for (const Case &c : cases) {
        restore();
        exec(QStringLiteral("update T_Bas_Card set state = %1 where cardno = '1119001'").arg(c.state));
        // Patient cliamt, card cashmt and amount, and the payment row all get the same figure, so
        // the invariant holds before the save and any imbalance afterwards comes from the save.
        exec(QStringLiteral("update t_cli_patient set cliamt = %1 where id = 1119001")
                 .arg(QString::fromLatin1(c.cash)));
        exec(QStringLiteral("update T_Bas_Card set cashmt = %1, amount = %1 where cardno = "
                            "'1119001'").arg(QString::fromLatin1(c.cash)));
        exec(QStringLiteral("update t_cli_patient_payment set amount = %1 where id = 1119101")
                 .arg(QString::fromLatin1(c.cash)));
        TfCardMaintenance d;
        // Extension is the only operation given a day count, 5, so its refusal from state 2 comes
        // from the state and not from a missing value.
        const bool saved = save(d, c.op, kTarget, c.op == mop::moExtend ? QStringLiteral("5") : QString());
        EXPECT_EQ(saved, c.after >= 0) << "op " << c.op << " from " << c.state;
        // On refusal the state must still read as it was set before the save; on success it must
        // read the row's expected state.
        EXPECT_EQ(card(kTarget, "state"), QString::number(c.after >= 0 ? c.after : c.state))
            << "op " << c.op << " from " << c.state;
        EXPECT_EQ(invariant(), "");
    }
    restore();
    TfCardMaintenance d;
    // A card number with no row and an empty card number are both refused.
    EXPECT_FALSE(save(d, mop::moRecall, QStringLiteral("1119999")));
    EXPECT_FALSE(save(d, mop::moRecall, QString()));
    // A card whose validity flag is 0 cannot be extended; restore resets the flag before the next
    // checks.
    exec(QStringLiteral("update T_Bas_Card set validity = '0' where cardno = '1119001'"));
    EXPECT_FALSE(save(d, mop::moExtend, kTarget, QStringLiteral("30")));
    restore();
    EXPECT_FALSE(save(d, mop::moExtend, kTarget, QString())) << "no days";
    EXPECT_FALSE(save(d, mop::moExtend, kTarget, QStringLiteral("30,enddate)--")));
    // Trailing SQL in the day count is refused by the number parser, and enddate stays as restore
    // wrote it.
    EXPECT_EQ(card(kTarget, "enddate").left(10), QStringLiteral("2026-06-01"));
}

TEST_F(Members, AStateChangedAfterTheCheckIsRefusedWithNothingWritten)
{
    TfCardMaintenance d;
    d.SelectOp(mop::moVoid);
    d.btnCardNo->setText(kTarget);
    // The dialog's own check passes on the state 1 card; the state is then changed directly, and
    // the void statements built from the same request must fail as a whole, leaving state 3.
    ASSERT_FALSE(d.CheckFMErr());
    // Another window reports the card lost between the check and the save.
    exec(QStringLiteral("update T_Bas_Card set state = 3 where cardno = '1119001'"));
    // Only op and card are set, so the refusal must come from the state guard inside the
    // statements, since the dialog's checks are bypassed here.
    TMaintRequest r;
    r.op = mop::moVoid;
    r.card = kTarget;
    EXPECT_FALSE(runAll(MaintenanceStatements(r)));
    EXPECT_EQ(card(kTarget, "state"), QStringLiteral("3"));
}

TEST_F(Members, ExtendingTwiceAndPointTransfers)
{
    TfCardMaintenance d;
    ASSERT_TRUE(save(d, mop::moExtend, kTarget, QStringLiteral("30")));
    ASSERT_TRUE(save(d, mop::moExtend, kTarget, QStringLiteral("30")));
    // Two 30-day extensions on one dialog move enddate by 60 days in all, so the second counts
    // from the enddate the first wrote.
    EXPECT_EQ(card(kTarget, "enddate").left(10), QStringLiteral("2026-07-31"));
    EXPECT_TRUE(d.btnCardNo->text().isEmpty()) << "a save empties the card fields";

    // Point transfer takes the source card in the info editor and the points in the value editor;
    // the same card on both sides is refused.
    EXPECT_FALSE(save(d, mop::moPointTransfer, kTarget, kTarget, QStringLiteral("1")))
        << "source equal to target";
    // 81 exceeds the source's 80 points and is refused with the score untouched; 80 then empties
    // the source on patient and card and raises the target patient from 50 to 130.
    EXPECT_FALSE(save(d, mop::moPointTransfer, kTarget, kSource, QStringLiteral("81")));
    EXPECT_EQ(card(kSource, "score"), QStringLiteral("80"));
    ASSERT_TRUE(save(d, mop::moPointTransfer, kTarget, kSource, QStringLiteral("80")));
    EXPECT_EQ(scalar(QStringLiteral("select score from t_cli_patient where id = 1119002")),
              QStringLiteral("0"));
    EXPECT_EQ(card(kSource, "score"), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select score from t_cli_patient where id = 1119001")),
              QStringLiteral("130"));
    // Both journal rows carry the target member, with the two card numbers.
    EXPECT_EQ(rows(QStringLiteral("select PatientID + ':' + cardno + ':' + cast(cast(jifen as "
                                  "int) as varchar(20)) from T_Bas_Jifen_Record where cardno in "
                                  "('1119001', '1119002') order by id")),
              QStringLiteral("1119001:1119001:80,1119001:1119002:-80"));
    EXPECT_EQ(invariant(), "");
}

TEST_F(Members, CashTransferAsksTheSourcePinAndMovesCardsAndMembers)
{
    TfCardMaintenance d;
    show(&d);
    // Four wrong PINs lock the source: the fifth attempt never opens the PIN dialog.
    for (int i = 0; i < 4; ++i) {
        // Each wrong try types 000000 and confirms, so the save is refused with the dialog opened
        // exactly once.
        qeltest::WhenShown<TfSetPassword> wrong([&](TfSetPassword *p) {
            typeText(p->edtNewPassword, QStringLiteral("000000"));
            QTest::mouseClick(p->kivBitBtn1, Qt::LeftButton);
        });
        EXPECT_FALSE(save(d, mop::moCashTransfer, kTarget, kSource, QStringLiteral("50")));
        EXPECT_EQ(wrong.shown, 1) << i;
    }
    {
        // On the fifth try the callback would just close the dialog, but a count of 0 shows the
        // lock refused the save before asking.
        qeltest::WhenShown<TfSetPassword> locked([&](TfSetPassword *p) { p->close(); });
        EXPECT_FALSE(save(d, mop::moCashTransfer, kTarget, kSource, QStringLiteral("50")));
        EXPECT_EQ(locked.shown, 0);
    }
    // After five refused transfers the source still holds all 200.
    EXPECT_EQ(card(kSource, "cashmt"), QStringLiteral("200"));

    // Clearing the error count unlocks the source so the right PIN can be tried.
    exec(QStringLiteral("update T_Bas_Card set passErrTimes = 0 where cardno = '1119002'"));
    qeltest::WhenShown<TfSetPassword> right([&](TfSetPassword *p) {
        typeText(p->edtNewPassword, QStringLiteral("246810"));
        QTest::mouseClick(p->kivBitBtn1, Qt::LeftButton);
    });
    // 50.5 moves across: the source card falls from 200 to 149.5, the target's card amount and
    // patient cash rise from 100 to 150.5, and two payment rows with the transfer memo are written
    // under the target patient; a failure prints the hint.
    ASSERT_TRUE(save(d, mop::moCashTransfer, kTarget, kSource, QStringLiteral("50.5")))
        << hintText().toStdString();
    EXPECT_EQ(right.shown, 1);
    EXPECT_EQ(card(kSource, "cashmt"), QStringLiteral("149.5"));
    EXPECT_EQ(card(kTarget, "amount"), QStringLiteral("150.5"));
    EXPECT_EQ(scalar(QStringLiteral("select cliamt from t_cli_patient where id = 1119001")),
              QStringLiteral("150.5"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient_payment where memo = "
                                    "'会员转移金额' and patientid = '1119001'")),
              QStringLiteral("2"));
    EXPECT_EQ(invariant(), "");
}

TEST_F(Members, TwoTransfersOfTheWholeSourceBalanceOneIsRefused)
{
    // Builds the same transfer of the full 200 twice, as two windows would after both reading the
    // source balance, and then runs the sets one after the other.
    TMaintRequest r;
    r.op = mop::moCashTransfer;
    r.card = kTarget;
    r.source = kSource;
    r.amount = Currency::fromInt(200);
    r.targetPatient = QStringLiteral("1119001");
    // Every key differs between the two sets, counting up from 1119201, so the second set can only
    // fail on the balance guard and not on a duplicate key.
    qint64 key = 1119200;
    for (qint64 &k : r.keys)
        k = ++key;
    const QStringList first = MaintenanceStatements(r);
    for (qint64 &k : r.keys)
        k = ++key;
    const QStringList second = MaintenanceStatements(r);
    // Both windows checked the balance of 200 before either saved.
    EXPECT_TRUE(runAll(first));
    // The second set finds the source at 0 and writes nothing: the source stays at 0 and the
    // target at 300, not 500.
    EXPECT_FALSE(runAll(second));
    EXPECT_EQ(card(kSource, "cashmt"), QStringLiteral("0"));
    EXPECT_EQ(card(kTarget, "cashmt"), QStringLiteral("300"));
    EXPECT_EQ(invariant(), "");
}

TEST_F(Members, PersonsOnACard)
{
    TfCardPatient d;
    // initFm opens the persons grid for the target card; the grid is then emptied and rows are
    // filled by field name.
    ASSERT_TRUE(d.initFm(2, kTarget, 80150005));
    show(&d);
    EXPECT_EQ(d.CardNo(), kTarget);
    d.SG->ClearGrid(6);
    const auto put = [&](int row, const char *id, const char *name, const char *memo) {
        d.SG->SetValue(QStringLiteral("id"), QString::fromUtf8(id), row);
        d.SG->SetValue(QStringLiteral("name"), QString::fromUtf8(name), row);
        d.SG->SetValue(QStringLiteral("memo"), QString::fromUtf8(memo), row);
    };
    put(1, "1119003", "张三", "父");
    // Rows 1 and 4 name the same patient and row 2 has no id; the save is refused and each
    // duplicate row's name cell gets a hint naming the other row.
    put(4, "1119003", "张三", "");
    put(2, "", "无号", "x");
    EXPECT_FALSE(d.act_SaveExecute());
    // Hints are kept as grid parameters keyed Hint_ followed by the column index of name.
    const int col = d.SG->GetFieldCol(QStringLiteral("name"));
    const auto mark = [&](int row) {
        return d.SG->GetParas(QStringLiteral("Hint_%1").arg(col), row);
    };
    EXPECT_EQ(mark(1), QStringLiteral("和第【4】行重复"));
    EXPECT_EQ(mark(4), QStringLiteral("和第【1】行重复"));
    EXPECT_EQ(mark(2), QString()) << "a row without a patient is not checked";
    // Nothing is written for the card while any duplicate stands.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Card_pat where cardno = "
                                    "'1119001'")),
              QStringLiteral("0"));
    // Another patient in row 4 clears the conflict; its memo holds single quotes and must be
    // stored verbatim, and the row without an id is not saved.
    put(4, "1119004", "李四", "O'Neil's");
    ASSERT_TRUE(d.act_SaveExecute());
    EXPECT_EQ(rows(QStringLiteral("select PatientID + '=' + Memo from T_Bas_Card_pat where "
                                  "cardno = '1119001' order by PatientID")),
              QStringLiteral("1119003=父,1119004=O'Neil's"));

    // A fresh dialog lists both saved persons; emptying its grid and saving deletes every person
    // row of the card.
    TfCardPatient again;
    ASSERT_TRUE(again.initFm(2, kTarget, 80150005));
    EXPECT_EQ(listed(again.SG, "id"), (QStringList{QStringLiteral("1119003"),
                                                   QStringLiteral("1119004")}));
    again.SG->ClearGrid(2);
    ASSERT_TRUE(again.act_SaveExecute());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Card_pat where cardno = "
                                    "'1119001'")),
              QStringLiteral("0"));
}

TEST_F(Members, UpgradeSuggestsAndWritesTickedLevelsOnly)
{
    // The demo's member template gives the suggestion columns, written in its records; a
    // template without them has the suggestions written through the grid.
    const QString original = scalar(
        QStringLiteral("select content from t_sys_app_detail where id = 'fMemberUpgrade_SG'"));
    // Runs once with the stored template and once with the suggestion columns cut out; ASSERT_NE
    // shows the template really held them, and the session reloads the template so the window sees
    // the change.
    for (const bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "suggestion columns in the records" : "without them");
        restore();
        if (!columns) {
            QString content = original;
            content.replace(QStringLiteral(", '' suggestleve, '' suggestLeveID"), QString());
            ASSERT_NE(content, original);
            exec(QStringLiteral("update t_sys_app_detail set content = ") + SqlQuoted(content) +
                 QStringLiteral(" where id = 'fMemberUpgrade_SG'"));
            ASSERT_TRUE(session->LoadApp_detail());
        }
        // Other members of these types are set to state 1 for the run, and every member of them
        // back to 0 at its end.
        exec(QStringLiteral("update t_cli_patient set state = 1 where typeid like '11102%' and "
                            "id not between 1119001 and 1119099"));
        // Three members to grade by score: 999 at the third type, 1000 and 20000 at the first.
        exec(QStringLiteral("insert into t_cli_patient(id, code, name, cardno, typeid, score) "
                            "values (1119011, 'T1119011', '甲', ' ', '1110203', 999), "
                            "(1119012, 'T1119012', '乙', ' ', '1110201', 1000), (1119013, "
                            "'T1119013', '丙', ' ', '1110201', 20000)"));
        TfMemberUpgrade d;
        // Type 1110200 is picked in the combo; its three levels drive Detect, which ticks each row
        // it suggests a level for.
        ASSERT_TRUE(d.initFm(1, QStringLiteral("0"), 80150020));
        d.cbeType->setCurrentIndex(d.cbeType->findData(QStringLiteral("1110200")));
        ASSERT_EQ(d.Levels().size(), 3u);
        d.rdgLeveType->button(0)->click();
        d.Detect();
        QStringList suggested;
        // Collects code=level name:level id from every ticked, non-empty row below the fixed rows.
        for (int r = d.SG->FixedRows(); r < d.SG->GetUseRowCount(); ++r)
            if (!d.SG->IsEmptyRow(r) && d.SG->GetChecked(r))
                suggested << d.SG->GetValue(QStringLiteral("code"), QString(), r) +
                                 QLatin1Char('=') +
                                 d.SG->GetValue(QStringLiteral("suggestLeve"), QString(), r) +
                                 QLatin1Char(':') +
                                 d.SG->GetValue(QStringLiteral("suggestLeveID"), QString(), r);
        // 999 is under the second level's 1000 and is offered the first level although the member
        // sits at the third; 1000 gets the second and 20000 the third.
        for (const char *want :
             {"T1119011=普卡:1110201", "T1119012=银卡:1110202", "T1119013=金卡:1110203"})
            EXPECT_TRUE(suggested.contains(QString::fromUtf8(want))) << want;
        // Untick 乙: his level stays.
        const int row = d.SG->FindRow(QStringLiteral("code"), QStringLiteral("T1119012"));
        ASSERT_GT(row, 0);
        d.SG->SetChecked(false, row, false);
        ASSERT_TRUE(d.act_UpdateExecute());
        // Only ticked rows change: the first member drops to 1110201, the unticked one keeps
        // 1110201 and the third rises to 1110203, while the card keeps its own type.
        EXPECT_EQ(rows(QStringLiteral("select typeid from t_cli_patient where id between "
                                      "1119011 and 1119013 order by id")),
                  QStringLiteral("1110201,1110201,1110203"));
        EXPECT_EQ(card(kTarget, "typeid"), QStringLiteral("1110201")) << "cards keep their type";
        // Clears the run's states and members so the second pass starts from the same data.
        exec(QStringLiteral("update t_cli_patient set state = 0 where typeid like '11102%'"));
        exec(QStringLiteral("delete from t_cli_patient where id between 1119011 and 1119013"));
    }
    // Puts the stored template back and reloads it so later tests see the original.
    exec(QStringLiteral("update t_sys_app_detail set content = ") + SqlQuoted(original) +
         QStringLiteral(" where id = 'fMemberUpgrade_SG'"));
    ASSERT_TRUE(session->LoadApp_detail());
}

TEST_F(Members, ArchiveHintsReadCardAndLentWindows)
{
    TfMembersView v;
    show(&v);
    // Patient id 0 with no card number stands for an empty selection: the password actions ask for
    // a patient with a card, the others for a patient.
    v.m_sPatientId = QStringLiteral("0");
    v.m_sCardNo.clear();
    for (TQelAction *a : {v.act_setPassWord, v.act_ResetPassword}) {
        a->Execute(nullptr);
        EXPECT_EQ(hintText(), QStringLiteral("请选择有卡号患者"));
    }
    for (TQelAction *a : {v.act_Presave, v.act_Feeback, v.act_Modify}) {
        a->Execute(nullptr);
        EXPECT_EQ(hintText(), QStringLiteral("请选择病人"));
    }
    // Replacement waits for its window (the real one is put back afterwards).
    {
        const QString changeCard = QStringLiteral("TfChangeCard");
        const qel::module::TFormMaker real =
            qel::module::FormMaker(qel::module::TFormUse::Window, changeCard);
        // An empty maker under TfChangeCard makes a new archive window disable its change-card
        // action while keeping the action's tag; the real maker goes back before the block ends.
        qel::module::SetWindow(changeCard, {});
        TfMembersView waiting;
        show(&waiting);
        EXPECT_FALSE(waiting.act_ChangeCard->isEnabled());
        EXPECT_EQ(ComponentTag(waiting.act_ChangeCard), TfMembersView::kChangeCardID);
        qel::module::SetForm(qel::module::TFormUse::Window, changeCard, real);
    }

    // A read card filters one query; the next one lists by the search text only.
    v.ApplyReadCard(QStringLiteral("1119002"), kSource);
    // Only the read card's patient is listed; the following RunListQuery uses the search text
    // alone, so codes starting T11190 bring at least the two test members.
    EXPECT_EQ(listed(v.SG, "id"), QStringList{QStringLiteral("1119002")});
    v.bteSearch->setText(QStringLiteral("T11190"));
    v.RunListQuery();
    EXPECT_GE(listed(v.SG, "id").size(), 2);
}

TEST_F(Members, ModifyEditsAMemberOfEveryCardClass)
{
    // The archive's 修改 on a member of each class: the window takes the class from the
    // card, offers that class's types with the member's own, and saves.
    const struct {
        // Patient id, card number, card class, expected card caption and member type for each
        // case.
        const char *patient, *card, *cardClass, *caption, *type;
    } cases[] = {
        {"7002", "HY1001", "1", "会员卡号：", "9011"},
        {"1110001", "1110001", "2", "就诊卡号：", "1110201"},
        {"7001", "JZ0001", "0", "就诊卡号：", "9001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.patient);
        const QString id = QLatin1String(c.patient);
        // The current address is kept so the row can be put back after the save.
        const QString address = scalar(QStringLiteral("select isnull(homeaddr, '') from "
                                                      "t_cli_patient where id = ") +
                                       id);
        TfMembersView v;
        show(&v);
        v.ApplyReadCard(id, QLatin1String(c.card));
        ASSERT_EQ(listed(v.SG, "id"), QStringList{id});
        clickRow(v.SG, v.SG->FixedRows());
        QString seen;
        // The edit window reports its class, card caption, type and whether the type button is
        // enabled, then changes the address and saves, closing itself if the save left it open.
        qeltest::WhenShown<TfPatient> edit([&](TfPatient *d) {
            seen = d->m_sCardClass + u'|' + d->edtcardno->QelCaption() + u'|' +
                   d->btntypeid->QelValue() + u'|' +
                   (d->btntypeid->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
            d->edthomeaddr->setText(QStringLiteral("测试路1号"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            settle();
            if (d->isVisible())
                d->close();
        });
        v.act_Modify->Execute(nullptr);
        EXPECT_EQ(edit.shown, 1);
        EXPECT_EQ(seen, QLatin1String(c.cardClass) + u'|' + QString::fromUtf8(c.caption) + u'|' +
                            QLatin1String(c.type) + QStringLiteral("|off"));
        EXPECT_TRUE(hintText().startsWith(QStringLiteral("修改成功。")))
            << hintText().toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select homeaddr from t_cli_patient where id = ") + id),
                  QStringLiteral("测试路1号"));
        // The card keeps its own member type after the patient save.
        EXPECT_EQ(scalar(QStringLiteral("select typeid from T_Bas_Card where cardno = '") +
                         QLatin1String(c.card) + QLatin1Char('\'')),
                  QLatin1String(c.type));
        exec(QStringLiteral("update t_cli_patient set homeaddr = ") + SqlQuoted(address) +
             QStringLiteral(" where id = ") + id);
    }
}

TEST_F(Members, PrepaymentGoesThroughTheHostsWindow)
{
    // The host's prepayment window, as message 8 hands it back.
    struct Prepay : TQelForm {
        QString *got = nullptr;
        int GetFmMess(QObject *, TQelfmMess &m) override
        {
            *got = QString::number(m.iMessType) + QLatin1Char('|') + m.sValue;
            return 1;
        }
    };
    QString got;
    auto *prepay = new Prepay;
    prepay->got = &got;
    // QPointer turns null once the form is deleted, which the last check relies on.
    QPointer<TQelForm> form = prepay;
    TqelParam *session = GetQelParam();
    const auto saved = session->OnSendFormMess;
    QList<qint64> asked;
    session->OnSendFormMess = [&](QObject *sender, TQelfmMess &m) {
        if (m.iMessType != 8)
            return saved ? saved(sender, m) : 0;
        asked << m.iPrivilegeID * 10 + m.iMessType;
        m.outPr = static_cast<QObject *>(form.data());
        return 1;
    };
    TfMembersView v;
    show(&v);
    v.m_sPatientId = QStringLiteral("1119001");
    v.hide(); // the double is then the only form shown
    qeltest::WhenShown<TQelForm> shown([&](TQelForm *p) {
        if (p != form)
            return;
        p->m_isOK = true;
        p->close();
    });
    v.act_Feeback->Execute(nullptr);
    // The original handler is restored right after the action, before any check can end the test
    // early.
    session->OnSendFormMess = saved;
    EXPECT_EQ(asked, QList<qint64>{801140118});
    EXPECT_EQ(shown.shown, 1);
    // The archive sends message 301 with opt 2, the selected patient and its privilege id to the
    // form it received.
    EXPECT_EQ(got, QStringLiteral("301|sOpt:2,sPatId:1119001,sPrivilegeId:80114011"));
    EXPECT_TRUE(form.isNull()) << "the archive frees the host's window";
}
