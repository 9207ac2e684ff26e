// Card states and the member-card guard: every operation against every state, through the
// client's transition table and through the server's guard unit, held to one table of
// cases; the balance checks of the guard at, below and above each balance; the mirror
// statements on the stand-in server with the money invariant.

#include "core/transport/tcp_client.h"
#include "modules/master/people/member_card.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"
#include "tests/support/module_fixture.h"
#include "tests/support/money_invariant.h"

using namespace qel::people;
using qelinpatienttest::ModuleWindowTest;

namespace
{
// What the card windows allow, written out once for both tables.
struct TransitionCase {
    const char *op;
    // Card states 0 to 4 in which the operation passes; any state not listed must give the refusal
    // text. -1 means a number with no card row passes. The 0..4 loops never reach it, but first()
    // takes the starting state for the extra checks, so -1 must never be listed first.
    QList<int> allowed;
    // The exact text expected from both the client table and the server guard for every refused
    // state; both compare by equality, so one changed character fails every such state.
    const char *refusal;
    // noCash: from the first allowed state, a holder with cash must get CashBalanceRefusal.
    // toPatient: a number already carried by another patient must get the name-taken text. Each
    // condition is checked alone, with the other held off.
    bool noCash, toPatient;
};
// One row per operation; the client test also requires CardTransitions() to have exactly as many
// entries, so an operation added there without a row here fails. Example: recall allows only state
// 1, so it expects its refusal from states 0, 2, 3 and 4, and the cash refusal from 1 when the
// holder has cash.
const TransitionCase kTransitions[] = {
    {"issue", {0}, "该卡不是未发行的卡，不能发行", false, true},
    {"relate", {0, 4}, "只能关联未发行或已回收的卡", false, true},
    {"recall", {1}, "请输入已发行卡号", true, false},
    {"lose", {1}, "请输入已发行卡号", true, false},
    {"return", {1}, "请输入已发行卡号", true, false},
    {"void", {1}, "请输入已发行卡号", false, false},
    {"restore", {2}, "请输入要恢复卡号", false, false},
    {"extend", {1}, "请输入已发行卡号", false, false},
    {"pay", {1}, "该卡未发行或已停用，不能用余额", false, false},
    {"prepay", {0, 1}, "该卡已作废、挂失或回收，不能预存", false, true},
    {"refund", {1}, "请输入已发行卡号", false, false},
    {"transfer", {1}, "请输入已发行卡号", false, false},
    // The allowed state first: the cases start from it. -1: no card row.
    {"charge", {1, -1}, "该卡未发行或已停用，不能用余额", false, false},
    {"replace", {1, 3}, "原卡不是已发行或挂失的卡，不能换卡", false, false},
    {"renew", {0, -1}, "新卡已存在", false, true},
    {"redeem", {1, -1}, "该卡未发行或已停用，不能消费积分", false, false},
};

// restore() runs before and after each test, so a test that stopped halfway still leaves the next
// one the rows it reads.
class MemberCardOnServer : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // A fatal failure in the base set-up skips the test, so the restore statements are not
        // sent either.
        if (HasFatalFailure())
            return;
        restore();
    }
    void TearDown() override
    {
        restore();
        ModuleWindowTest::TearDown();
    }
    // Deletes what the tests insert and puts back the balances the balance test depends on: HY1001
    // with amount 650 and cashmt 500 (gift 150, points 40), and patient 7001 with cash 200, gift
    // 20 and points 10.
    void restore()
    {
        for (const char *sql : {
                 "delete from T_Bas_Card where cardno = 'HY9100'",
                 "delete from t_cli_patient where id between 7950 and 7959",
                 "delete from t_cli_patient_payment where cardno = 'HY9100'",
                 "update T_Bas_Card set state = 1, amount = 650, cashmt = 500, score = 40 "
                 "where cardno = 'HY1001'",
                 "update T_Bas_Card set state = 1 where cardno = 'JZ0001'",
                 "update t_cli_patient set cliamt = 200, disamt = 20, score = 10 where id = 7001",
             })
            exec(QString::fromUtf8(sql));
    }
    // The guard's answer: (type, text).
    std::pair<QString, QString> guard(const QString &card, const QString &patient,
                                      const QString &op, Currency cash = {}, Currency gift = {},
                                      Currency points = {})
    {
        // Runs the guard as a query and returns ("error", last client error) if the statement
        // fails, ("none", empty) if it returns no row, or else its type and text columns. The
        // tests read "0" as pass and "1" as refusal, so neither "error" nor "none" can pass for
        // either.
        TADOQuery q;
        if (!client->TCPOpenSQL(MemberCardGuardStatement(card, patient, op, cash, gift, points),
                                &q, QString(), false))
            return {QStringLiteral("error"), client->LastError()};
        if (q.IsEmpty())
            return {QStringLiteral("none"), QString()};
        return {q.FieldByName(QStringLiteral("type"))->AsString(),
                q.FieldByName(QStringLiteral("text"))->AsString()};
    }
};
} // namespace

// Client table alone, with no server: each state with zero cash, no clash and card K1, then each
// of the two conditions on its own from the first allowed state.
TEST(MemberCardTable, EveryOperationFromEveryState)
{
    for (const TransitionCase &c : kTransitions) {
        const QString op = QString::fromLatin1(c.op);
        ASSERT_NE(FindCardTransition(op), nullptr) << c.op;
        for (int state = 0; state <= 4; ++state) {
            const QString expected =
                c.allowed.contains(state) ? QString() : QString::fromUtf8(c.refusal);
            EXPECT_EQ(TransitionRefusal(op, state, Currency(), false, QStringLiteral("K1")),
                      expected)
                << c.op << " from " << state;
        }
        const int from = c.allowed.first();
        EXPECT_EQ(TransitionRefusal(op, from, Currency::fromInt(1), false, QStringLiteral("K1")),
                  c.noCash ? CashBalanceRefusal() : QString())
            << c.op;
        // The fourth argument marks the number as taken; the expected text repeats the number
        // passed, K1.
        EXPECT_EQ(TransitionRefusal(op, from, Currency(), true, QStringLiteral("K1")),
                  c.toPatient ? QStringLiteral("名称【K1】已经被使用") : QString())
            << c.op;
    }
    // The loop above finds every row's operation; this count also catches an operation the table
    // lacks.
    EXPECT_EQ(CardTransitions().size(), std::size(kTransitions));
    EXPECT_FALSE(TransitionRefusal(QStringLiteral("burn"), 1, Currency(), false, {}).isEmpty());
}

// Same table, run against the server guard on card HY9100 held by patient 7950: for every
// operation and state, the server's type and text must match TransitionRefusal for that state, so
// the client and server rules cannot drift apart.
TEST_F(MemberCardOnServer, GuardRefusesWhatTheTableRefuses)
{
    exec(QStringLiteral("insert into t_cli_patient(id, code, name, cardno) values(7950, 'T7950', "
                        "'持卡人', 'HY9100')"));
    exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, state, patientid) values("
                        "'HY9100', '2', 0, '7950')"));
    for (const TransitionCase &c : kTransitions) {
        const QString op = QString::fromLatin1(c.op);
        for (int state = 0; state <= 4; ++state) {
            exec(QStringLiteral("update T_Bas_Card set state = %1 where cardno = 'HY9100'")
                     .arg(state));
            const auto [type, text] = guard(QStringLiteral("HY9100"), QStringLiteral("7950"), op);
            const QString client =
                TransitionRefusal(op, state, Currency(), false, QStringLiteral("HY9100"));
            EXPECT_EQ(type, client.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"))
                << c.op << " from " << state;
            EXPECT_EQ(text, client) << c.op << " from " << state;
        }
        const int from = c.allowed.first();
        // Back to the allowed state, so the two checks below can fail only for the condition under
        // test.
        exec(QStringLiteral("update T_Bas_Card set state = %1 where cardno = 'HY9100'").arg(from));
        // The holder has cash; another patient carries the number.
        exec(QStringLiteral("update t_cli_patient set cliamt = 5 where id = 7950"));
        EXPECT_EQ(guard(QStringLiteral("HY9100"), QStringLiteral("7950"), op).second,
                  c.noCash ? CashBalanceRefusal() : QString())
            << c.op;
        // Cash is cleared before the clash check so that a noCash operation is not refused for
        // cash instead, and so the next row's sweep starts with no cash.
        exec(QStringLiteral("update t_cli_patient set cliamt = 0 where id = 7950"));
        EXPECT_EQ(guard(QStringLiteral("HY9100"), QStringLiteral("7951"), op).second,
                  c.toPatient ? CardTakenRefusal(QStringLiteral("HY9100")) : QString())
            << c.op;
    }
    // An unknown number, with an operation that needs a card row, gets the not-found text naming
    // that number.
    EXPECT_EQ(guard(QStringLiteral("NOSUCH"), QString(), QStringLiteral("pay")).second,
              QStringLiteral("没找到卡【NOSUCH】信息"));
    EXPECT_EQ(guard(QStringLiteral("HY9100"), QString(), QStringLiteral("burn")).first,
              QStringLiteral("1"));
}

// Patient 7950 carries HY9100 with cash 8 and 3 points but has no card row; 7951 carries a blank
// number. Here the balance comes from the patient row: a charge of 8 passes and 8 plus one raw
// unit is refused, 3 points pass and 4 are refused with 3 in the text.
TEST_F(MemberCardOnServer, ANumberWithoutACardRowPassesOnlyWhereTheOperationAllowsIt)
{
    exec(QStringLiteral("insert into t_cli_patient(id, code, name, cardno, cliamt, score) "
                        "values(7950, 'T7950', '持卡人', 'HY9100', 8, 3), (7951, 'T7951', '无卡', "
                        "' ', 0, 0)"));
    struct Case {
        const char *card, *patient, *op;
        Currency cash, points;
        const char *refusal; // empty: passes
    } cases[] = {
        {"NOSUCH", "7950", "renew", {}, {}, ""},
        {"NOSUCH", "7950", "issue", {}, {}, "没找到卡【NOSUCH】信息"},
        {"NOSUCH", "7950", "replace", {}, {}, "没找到卡【NOSUCH】信息"},
        {"", "7950", "renew", {}, {}, "没找到卡【】信息"},
        // The visit card known only on the patient: his own money and points.
        {"HY9100", "7950", "charge", Currency::fromInt(8), {}, ""},
        {"HY9100", "7950", "charge", Currency::fromInt(8) + Currency::fromRaw(1), {},
         "预存不足，无法继续扣费"},
        {"HY9100", "7950", "redeem", {}, Currency::fromInt(3), ""},
        {"HY9100", "7950", "redeem", {}, Currency::fromInt(4), "积分不足：3"},
        {"", "7950", "redeem", {}, Currency::fromInt(3), ""},
        // A new number another patient carries.
        {"HY9100", "7951", "renew", {}, {}, "名称【HY9100】已经被使用"},
    };
    for (const Case &c : cases) {
        const auto [type, text] =
            guard(QString::fromLatin1(c.card), QString::fromLatin1(c.patient),
                  QString::fromLatin1(c.op), c.cash, {}, c.points);
        EXPECT_EQ(text, QString::fromUtf8(c.refusal)) << c.op << " " << c.card;
        // An empty refusal expects type "0"; any other text expects "1".
        EXPECT_EQ(type, *c.refusal ? QStringLiteral("1") : QStringLiteral("0")) << c.op;
    }
}

// For each holder, cash, gift and points are asked one at a time: one cent step below the balance,
// exactly at it, and one step above. Only the step above may be refused, and its text must start
// with that part's short text. Example: HY1001's gift is 650 - 500 = 150, so asking 150 passes.
TEST_F(MemberCardOnServer, GuardRefusesABalanceBelowWhatIsAsked)
{
    // Class "1": money and points on the card (cash 500, gift 650 - 500, points 40).
    // Class "0": on the patient row (cash 200, gift 20, points 10).
    struct Holder {
        const char *card, *patient;
        int cash, gift, points;
    } holders[] = {{"HY1001", "7002", 500, 150, 40}, {"JZ0001", "7001", 200, 20, 10}};
    const Currency cent = Currency::fromRaw(100);
    for (const Holder &h : holders) {
        const QString card = QString::fromLatin1(h.card), patient = QString::fromLatin1(h.patient);
        struct Part {
            int have;
            const char *shortText;
        } parts[] = {{h.cash, "现金余额不足"}, {h.gift, "赠送余额不足"}, {h.points, "积分不足"}};
        for (int i = 0; i < 3; ++i) {
            const Currency have = Currency::fromInt(parts[i].have);
            for (const Currency asked : {have - cent, have, have + cent}) {
                // The other two parts stay default-constructed, the same as the guard's own
                // defaults.
                Currency amounts[3];
                amounts[i] = asked;
                const auto [type, text] = guard(card, patient, QStringLiteral("pay"), amounts[0],
                                                amounts[1], amounts[2]);
                // Equal is enough; only a request strictly above the balance counts as short.
                const bool shortOf = asked > have;
                EXPECT_EQ(type, shortOf ? QStringLiteral("1") : QStringLiteral("0"))
                    << h.card << " part " << i << " asked " << asked.toString().toStdString();
                EXPECT_EQ(text.startsWith(QString::fromUtf8(parts[i].shortText)), shortOf)
                    << text.toStdString();
            }
        }
    }
}

// The guard runs first, in one transaction with the payment statements, and asks 201 against
// patient 7001's cash of 200. The batch must fail with the cash-short text and the cash must still
// read 200, so nothing queued after the guard takes effect.
TEST_F(MemberCardOnServer, ARefusedGuardRollsBackItsTransaction)
{
    TStringList sqls;
    sqls.Add(MemberCardGuardStatement(QStringLiteral("JZ0001"), QStringLiteral("7001"),
                                      QStringLiteral("pay"), Currency::fromInt(201)));
    for (const QString &s : CardPaymentStatements(QStringLiteral("JZ0001"), Currency::fromInt(201),
                                                  Currency()))
        sqls.Add(s);
    EXPECT_FALSE(client->TransSQL(sqls, QString()));
    EXPECT_TRUE(client->LastError().contains(QStringLiteral("现金余额不足"))) << client->LastError().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select cliamt from t_cli_patient where id = 7001")),
              QStringLiteral("200"));
}

// Two members carry the class-2 card HY9100. A journalled prepayment of 100 and then a journalled
// card payment of 30 by 7951 must each keep the invariant. 7950 reads 100 - 30 = 70, so the
// payment also reached the member who did not pay. An unjournalled payment of 5 leaves cashmt at
// 65 against a journal of 70.
TEST_F(MemberCardOnServer, MirrorStatementsKeepCardAndMembersTogether)
{
    // A shared visit-class card: two members carry it.
    exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, state, patientid, amount, "
                        "cashmt) values('HY9100', '2', 1, '7950', 0, 0)"));
    exec(QStringLiteral("insert into t_cli_patient(id, code, name, cardno) values(7950, 'T7950', "
                        "'甲', 'HY9100'), (7951, 'T7951', '乙', 'HY9100')"));
    auto run = [this](const QStringList &list) {
        TStringList sqls;
        for (const QString &s : list)
            sqls.Add(s);
        return client->TransSQL(sqls, QString());
    };
    // A prepayment of 100 journalled as type 0, then a card payment of 30 journalled as
    // type 2 from the balance.
    ASSERT_TRUE(run(QStringList{QStringLiteral(
                    "insert into t_cli_patient_payment(id, patientid, type, payflag, amount, "
                    "cardno) values(1, '7950', 0, '1', 100, 'HY9100')")}
                    << PrepaymentStatements(QStringLiteral("HY9100"), QStringLiteral("7950"),
                                            Currency::fromInt(100), Currency())))
        << client->LastError().toStdString();
    // The prepayment reaches the payer; the card's other member is brought along as the
    // shared-card windows do.
    exec(QStringLiteral("update t_cli_patient set cliamt = 100 where id = 7951"));
    EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {QStringLiteral("HY9100")}), "");
    ASSERT_TRUE(run(QStringList{QStringLiteral(
                    "insert into t_cli_patient_payment(id, patientid, type, payflag, amount, "
                    "cardno) values(2, '7951', 2, '3', 30, 'HY9100')")}
                    << CardPaymentStatements(QStringLiteral("HY9100"), Currency::fromInt(30),
                                             Currency())));
    EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {QStringLiteral("HY9100")}), "");
    EXPECT_EQ(scalar(QStringLiteral("select cliamt from t_cli_patient where id = 7950")),
              QStringLiteral("70"));
    // A payment left out of the journal breaks it, and says where.
    ASSERT_TRUE(run(CardPaymentStatements(QStringLiteral("HY9100"), Currency::fromInt(5),
                                          Currency())));
    EXPECT_EQ(qeltest::MoneyInvariantBroken(*client, {QStringLiteral("HY9100")}),
              "card HY9100: cashmt 65 but journal 70");
    // A payment of 99 raw units of cash and -99 of gift produces no statements at all.
    EXPECT_TRUE(CardPaymentStatements(QStringLiteral("HY9100"), Currency::fromRaw(99),
                                      Currency::fromRaw(-99))
                    .isEmpty());
}

// Each CardPersonsStatements call replaces the card's whole person list: two persons and then one
// leave a single row with its memo, and an empty list leaves none, which also means restore() has
// nothing to clear there.
TEST_F(MemberCardOnServer, PersonsAreReplacedTogetherAndPointsJournalled)
{
    auto run = [this](const QStringList &list) {
        TStringList sqls;
        for (const QString &s : list)
            sqls.Add(s);
        return client->TransSQL(sqls, QString());
    };
    ASSERT_TRUE(run(CardPersonsStatements(QStringLiteral("HY9100"),
                                          {{QStringLiteral("7001"), QStringLiteral("父")},
                                           {QStringLiteral("7002"), QStringLiteral("母")}},
                                          QStringLiteral("1"))));
    ASSERT_TRUE(run(CardPersonsStatements(QStringLiteral("HY9100"),
                                          {{QStringLiteral("7004"), QStringLiteral("子")}},
                                          QStringLiteral("1"))));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Card_pat where cardno = "
                                    "'HY9100'")),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select Memo from T_Bas_Card_pat where cardno = 'HY9100' "
                                    "and PatientID = '7004'")),
              QStringLiteral("子"));
    ASSERT_TRUE(run(CardPersonsStatements(QStringLiteral("HY9100"), {}, QStringLiteral("1"))));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Card_pat where cardno = "
                                    "'HY9100'")),
              QStringLiteral("0"));

    // The movement is written as given, and the negative amount reads back as -12.
    TPointsMovement m;
    m.patientId = QStringLiteral("7002");
    m.cardNo = QStringLiteral("HY9100");
    m.typeId = QStringLiteral("9011");
    m.rate = Currency::fromInt(1);
    m.points = Currency::fromInt(-12);
    m.memo = QStringLiteral("会员转称积分");
    m.opterId = QStringLiteral("1");
    ASSERT_TRUE(run({PointsJournalInsert(m)}));
    EXPECT_EQ(scalar(QStringLiteral("select jifen from T_Bas_Jifen_Record where cardno = "
                                    "'HY9100'")),
              QStringLiteral("-12"));
    EXPECT_EQ(scalar(QStringLiteral("select Memo from T_Bas_Jifen_Record where cardno = "
                                    "'HY9100'")),
              QStringLiteral("会员转称积分"));
    // restore() does not touch the points journal, so the test removes its own row here.
    exec(QStringLiteral("delete from T_Bas_Jifen_Record where cardno = 'HY9100'"));
}
