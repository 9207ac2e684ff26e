// The card replacement's checks, balances and statements without the window: what moves
// from which row, and the statement list run on the stand-in server (money, points and
// card rows move together; a number taken meanwhile refuses the whole list).

#include "core/session/qel_param.h"
#include "framework/qel_form.h"
#include "modules/master/people/charges/change_card_rules.h"
#include "platform/vcl/string_list.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/money_invariant.h"

using namespace qel::people;

namespace
{
// Wraps Currency::fromInt so each balance below reads as whole money units.
Currency cardMoney(int units)
{
    return Currency::fromInt(units);
}
} // namespace

// CardChangeChecks yields nothing when the change may go ahead, and otherwise a refusal whose hint
// is shown and whose onMemo tells which field it concerns.
TEST(CardChangeRules, ChecksAndWhatMovesFromWhichRow)
{
    TCardChange c;
    // A single space counts as empty, so the new card number is trimmed before it is checked.
    c.newCard = QStringLiteral(" ");
    c.memo = QStringLiteral("丢失");
    ASSERT_TRUE(CardChangeChecks(c));
    EXPECT_FALSE(CardChangeChecks(c)->onMemo);
    EXPECT_EQ(CardChangeChecks(c)->hint, QStringLiteral("新卡不能为空"));
    c.newCard = QStringLiteral("N1");
    c.memo = QStringLiteral("  ");
    // With the new card filled, a memo of spaces is refused instead, with onMemo set.
    ASSERT_TRUE(CardChangeChecks(c));
    EXPECT_TRUE(CardChangeChecks(c)->onMemo);
    EXPECT_EQ(CardChangeChecks(c)->hint, QStringLiteral("更换原因不能为空"));
    c.memo = QStringLiteral("丢失");
    // Both fields are filled, so no refusal comes back and the result tests false.
    EXPECT_FALSE(CardChangeChecks(c));

    // The patient holds cash 30, gift 5, points 12; a card row holds cash 40 of amount 50
    // and points 7.
    const TCardBalances patient{cardMoney(30), cardMoney(5), cardMoney(12)};
    // One row of expected results per card class, for the same patient balances and card figures.
    struct Case {
        const char *cardClass; // "": no card row
        int cash, gift, points;
    };
    // The worked cases: with no card row ("") or class "0", the card's figures are ignored and the
    // patient's 30/5/12 move. Class "1" takes everything from the card: cash 40, gift 50 − 40 = 10
    // and points 7. Class "2" keeps the patient's cash 30 and gift 5 but takes the card's points
    // 7.
    for (const Case k :
         {Case{"", 30, 5, 12}, Case{"0", 30, 5, 12}, Case{"1", 40, 10, 7}, Case{"2", 30, 5, 7}}) {
        SCOPED_TRACE(k.cardClass);
        // The arguments after the class are the card row's cash, amount and points; gift is not
        // passed and, for class "1", comes out as amount minus cash.
        const TCardBalances m = CardChangeMoves(patient, QString::fromLatin1(k.cardClass),
                                                cardMoney(40), cardMoney(50), cardMoney(7));
        EXPECT_EQ(m.cash, cardMoney(k.cash));
        EXPECT_EQ(m.gift, cardMoney(k.gift));
        EXPECT_EQ(m.points, cardMoney(k.points));
    }
}

namespace
{
// Seeds one class "0" member (patient 1098001, card 109801) before each test, deleting any rows
// left by an earlier run first so the fixed ids can be inserted again.
class CardChangeStatementsTest : public qelmastertest::MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        // If the base setup already failed fatally, no rows are seeded.
        if (HasFatalFailure())
            return;
        for (const char *sql : {
                 "delete from t_cli_patient where id = 1098001",
                 "delete from T_Bas_Card where cardno like '10980%'",
                 "delete from t_cli_patient_payment where patientid = '1098001'",
                 "delete from T_Cli_ChangeCard where patientid = '1098001'",
                 "delete from T_Bas_Jifen_Record where PatientID = '1098001'",
                 // A member whose cash, gift and points are on the patient (card class "0"),
                 // the cash come in by one prepayment row.
                 "insert into t_cli_patient(id, code, name, sex, cardno, typeid, cliamt, "
                 "disamt, score, state) values (1098001, 'T1098001', '换卡规则', '1', '109801', "
                 "'9001', 30, 5, 12, 0)",
                 "insert into T_Bas_Card(cardno, CardClassID, typeid, amount, cashmt, disamt, "
                 "selfflag, validity, state, patientid, score) values ('109801', '0', '9001', "
                 "35, 30, 5, '1', '0', 1, '1098001', 0)",
                 "insert into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, "
                 "amount, cardno) values (10980010, '1098001', 3, 'Y10980010', 0, '3', 30, "
                 "'109801')",
             })
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
    }
    // The replacement of 109801 by 109802 as the window builds it.
    TCardChange change()
    {
        // Builds the replacement of 109801 by 109802 with the fields the window fills.
        TCardChange c;
        c.patientId = QStringLiteral("1098001");
        c.oldCard = QStringLiteral("109801");
        c.newCard = QStringLiteral("109802");
        // The memo holds a single quote, so the statements must quote it for the change record to
        // read back unchanged.
        c.memo = QStringLiteral("丢失 O'Brien");
        c.opterId = QStringLiteral("1");
        c.serverTime = QStringLiteral("2026-02-01 09:00:00");
        c.typeId = QStringLiteral("9001");
        // Class "0" with empty card figures: by the first test, the patient's 30, 5 and 12 pass
        // through as they are.
        c.moves = CardChangeMoves({cardMoney(30), cardMoney(5), cardMoney(12)}, QStringLiteral("0"),
                                  {}, {}, {});
        QString error;
        // An empty statement means the switch could not be built, and the error text explains why;
        // the old row is later expected in state "2".
        c.switchSql = CardSwitchSql(session, c, "2", &error);
        EXPECT_FALSE(c.switchSql.isEmpty()) << error.toStdString();
        return c;
    }
    // Numbers the statements from 1098100 upwards, one key per call of the lambda, and sends the
    // whole list through TQelForm::TransSQL so it either all applies or none of it does.
    bool run(const TCardChange &c)
    {
        qint64 key = 1098100;
        TStringList list = CardChangeStatements(c, [&key] { return key++; });
        TQelForm form;
        return form.TransSQL(list);
    }
    // Returns the first cell of the query as text.
    QString rows(const char *sql) { return scalar(QString::fromUtf8(sql)); }
};
} // namespace

// After one run, every effect is present together: the patient's number, the issued new row, the
// voided old row, the transfer rows, the points rows, the change record and a balanced journal for
// both cards.
TEST_F(CardChangeStatementsTest, MoneyPointsAndCardsMoveInOneTransaction)
{
    ASSERT_TRUE(run(change())) << sessionErrors.join(u'|').toStdString();
    EXPECT_EQ(rows("select cardno from t_cli_patient where id = 1098001"),
              QStringLiteral("109802"));
    EXPECT_EQ(rows("select cast(state as varchar) + ':' + patientid from T_Bas_Card where "
                   "cardno = '109802'"),
              QStringLiteral("1:1098001"));
    EXPECT_EQ(rows("select state from T_Bas_Card where cardno = '109801'"), QStringLiteral("2"));
    // Four rows: a pair moving the cash 30 and a pair moving the gift 5, each out of the old card
    // and into the new. This matches the class "0" case with cash and gift in charges_test.
    EXPECT_EQ(rows("select count(*) from t_cli_patient_payment where memo like '换卡%' and "
                   "patientid = '1098001'"),
              QStringLiteral("4"));
    // One pair of rows moves the 12 points from the old card to the new.
    EXPECT_EQ(rows("select count(*) from T_Bas_Jifen_Record where PatientID = '1098001'"),
              QStringLiteral("2"));
    EXPECT_EQ(rows("select Memo from T_Cli_ChangeCard where patientid = '1098001' and "
                   "oldCardNo = '109801' and NewCardNo = '109802'"),
              QStringLiteral("丢失 O'Brien"));
    // An empty string means the money invariant holds for both card numbers.
    EXPECT_EQ(qeltest::MoneyInvariantBroken(*client,
                                            {QStringLiteral("109801"), QStringLiteral("109802")}),
              "");
}

// The statements are built while 109802 is still free, and the number is taken only afterwards, so
// the server refuses the list at run time rather than at the checks.
TEST_F(CardChangeStatementsTest, ANumberTakenMeanwhileRefusesTheWholeList)
{
    const TCardChange c = change();
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, state, "
                                    "patientid) values ('109802', '0', '9001', 1, '1')")));
    EXPECT_FALSE(run(c));
    // If both the errors and the hint were empty, the text would be just "|", so anything else
    // proves the refusal reached the user.
    const QString shown = sessionErrors.join(u'|') + QLatin1Char('|') + hintText();
    EXPECT_NE(shown, QStringLiteral("|")) << "the refusal is shown";
    // The expected errors are cleared once they have been read.
    sessionErrors.clear();
    EXPECT_EQ(rows("select cardno from t_cli_patient where id = 1098001"),
              QStringLiteral("109801"));
    EXPECT_EQ(rows("select state from T_Bas_Card where cardno = '109801'"), QStringLiteral("1"));
    // These counts cover every row with the prefix or for the patient, so even a partly applied
    // list would show up.
    for (const char *sql : {"select count(*) from t_cli_patient_payment where memo like '换卡%'",
                            "select count(*) from T_Bas_Jifen_Record where PatientID = '1098001'",
                            "select count(*) from T_Cli_ChangeCard where patientid = '1098001'"})
        EXPECT_EQ(rows(sql), QStringLiteral("0")) << sql;
}
