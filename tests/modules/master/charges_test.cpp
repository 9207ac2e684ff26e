// The member money dialogs on the stand-in server: charging the visit card and record book
// (TfmCardPrice), card replacement (TfChangeCard) and points redemption (TfIntegralConsume),
// each created through the module's table as their callers do. The money invariant is
// checked after every write.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/password_digest.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/connector.h"
#include "framework/tcp_client_ex.h"
#include "modules/master/master_table.h"
#include "modules/master/people/charges/card_price.h"
#include "modules/master/people/charges/change_card.h"
#include "modules/master/people/charges/integral_consume.h"
#include "modules/master/people/widgets/set_password.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/money_invariant.h"

#include <QCheckBox>
#include <QLabel>

using namespace qelmastertest;
using qelinpatienttest::FakeConnectorLib;

namespace
{
// Asks the module's window table for the named class and keeps the result only if it is a T.
// Otherwise `form` deletes the window and a null pointer comes back. Ownership is released from
// `form` only on success, so the window is never held by both pointers.
template <class T> std::unique_ptr<T> created(const char *className)
{
    std::unique_ptr<TQelForm> form(qel::module::MakeWindow(QLatin1String(className)));
    auto *typed = qobject_cast<T *>(form.get());
    if (typed)
        form.release();
    return std::unique_ptr<T>(typed);
}

// Each test runs on patients 1090000–1099999 and cards starting with "109", plus fee entries 1 and
// 2, priced 5 and 2, which together make the fee of 7 seen in the charge tests.
class MemberCharges : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // All the test ranges are cleared first, and the fee entries are replaced rather than
        // added, so every test starts from the same rows.
        for (const char *sql : {
                 "delete from t_cli_patient where id between 1090000 and 1099999",
                 "delete from T_Bas_Card where cardno like '109%'",
                 "delete from t_cli_patient_payment where patientid like '109%' or cardno like "
                 "'109%'",
                 "delete from t_cli_recipe where patientid between 1090000 and 1099999",
                 "delete from t_cli_receipt where patientid between 1090000 and 1099999",
                 "delete from t_cli_recipe_detail where recipeid not in (select id from "
                 "t_cli_recipe)",
                 "delete from T_Cli_ChangeCard where patientid like '109%'",
                 "delete from T_Bas_Jifen_Record where PatientID like '109%'",
                 "delete from T_Bas_Fee_Dict where id in (1, 2)",
                 "insert into T_Bas_Fee_Dict(id, code, name, feeclassid, uprice, unit, state) "
                 "values (1, '000', '就诊卡', 5, 5, '15', 0), (2, '001', '病历本', 5, 2, '15', 0)",
             })
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
        // Tests of the callers replace and remove these classes in the same process.
        qel::module::SetWindow(QStringLiteral("TfmCardPrice"), [] { return new TfmCardPrice(); });
        // Registered here so that every window below is built through the same table its callers
        // use.
        qel::module::SetWindow(QStringLiteral("TfChangeCard"), [] { return new TfChangeCard(); });
        qel::module::SetWindow(QStringLiteral("TfIntegralConsume"),
                               [] { return new TfIntegralConsume(); });
        // Wraps the client's TransSQL so that each transaction's statements are recorded in
        // `transactions` before being passed on unchanged. This lets tests check statement order.
        auto orig = client->TransSQL;
        client->TransSQL = [this, orig](const TStringList &sqls, const QString &memo) {
            transactions.append(QStringList());
            for (int i = 0; i < sqls.Count(); ++i)
                transactions.last() << sqls[i];
            return orig(sqls, memo);
        };
    }
    // The connector object is reset and the connector list released before the base teardown, so
    // the next test can load the library again.
    void TearDown() override
    {
        fake.reset();
        TConnectorList::ReleaseInstance();
        MasterWindowTest::TearDown();
    }

    // A member with a card row (or none when state < 0) whose cash came in by one
    // prepayment row, so the card's journal matches its balance.
    void member(qint64 id, const QString &card, const QString &cardClass, int cash, int gift,
                int points, int state = 1)
    {
        // Where the money lands depends on the class. Class "1" keeps cash and gift only on the
        // card. Other classes also put them on the patient. Points sit on the patient only for
        // class "0" and on the card otherwise. For example, class "0" with 30/5/12 gives a patient
        // 30/5/12 and a card with amount 35, cash 30, gift 5 and points 0.
        const QString pid = QString::number(id);
        const bool moneyOnCard = cardClass == u"1";
        ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_patient(id, code, name, sex, cardno, "
                                        "typeid, cliamt, disamt, score, state) values (%1, 'T%1', "
                                        "'测试会员%1', '1', '%2', '9001', %3, %4, %5, 0)")
                             .arg(pid, card)
                             .arg(moneyOnCard ? 0 : cash)
                             .arg(moneyOnCard ? 0 : gift)
                             .arg(cardClass == u"0" ? points : 0)));
        // A negative state writes neither a card row nor the prepayment row.
        if (state < 0)
            return;
        ASSERT_TRUE(exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, "
                                        "amount, cashmt, disamt, selfflag, validity, state, "
                                        "patientid, score) values ('%1', '%2', '9001', %3, %4, "
                                        "%5, '1', '0', %6, '%7', %8)")
                             .arg(card, cardClass)
                             .arg(cash + gift)
                             .arg(cash)
                             .arg(gift)
                             .arg(state)
                             .arg(state == 0 ? QString() : pid)
                             .arg(cardClass == u"0" ? 0 : points)));
        // The prepayment row, keyed id×10, carries only the cash; with no cash there is no row.
        if (cash > 0) {
            ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_patient_payment(id, patientid, "
                                            "sflag, code, type, payflag, amount, cardno) values "
                                            "(%1, '%2', 3, 'Y%1', 0, '3', %3, '%4')")
                                 .arg(id * 10)
                                 .arg(pid)
                                 .arg(cash)
                                 .arg(card)));
        }
    }
    QString cell(const QString &sql) { return scalar(sql); }
    // A money cell as the shortest text of the money type ("7", "0.01").
    QString money(const QString &sql)
    {
        // A value that cannot be parsed gives "?", so the comparison fails and shows the raw
        // mismatch instead of a wrong number.
        Currency c;
        return Currency::tryParse(scalar(sql).trimmed(), c) ? c.toString() : QStringLiteral("?");
    }
    QString count(const QString &table, const QString &where)
    {
        return scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") +
                      where);
    }
    // An empty string means the invariant holds for every listed card.
    std::string invariant(const QStringList &cards)
    {
        return qeltest::MoneyInvariantBroken(*client, cards);
    }
    // The test connector as reader-writer 2100 with its script; loaded once per test.
    void loadReader(const QString &text)
    {
        // The library is loaded only once per test: later calls just reset it and give it the new
        // script.
        if (fake) {
            fake->reset();
            fake->script(qel::ansi::encode(text).constData());
            return;
        }
        // The connector choice is written to the session's ini before loading, because
        // LoadDBConnector picks the library from there.
        session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                    QStringLiteral("2100"), true);
        TTCPClientEx ex;
        ex.setTCPClient(client.get());
        QString loaded;
        ASSERT_TRUE(ex.LoadDBConnector(loaded));
        // `fake` is created only after the library has loaded, so a failed load leaves it null and
        // later checks on `fake` are skipped.
        fake = std::make_unique<FakeConnectorLib>();
        ASSERT_TRUE(fake->loaded());
        fake->reset();
        fake->script(qel::ansi::encode(text).constData());
    }
    // Clicks save and lets pending events run, so the dialog's result and hint are final when the
    // call returns.
    static void save(TfInputBase *d)
    {
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
        settle();
    }

    // Opens the charge window for a patient, picks the payment method and ticks the fee boxes
    // requested. Method "3" pays from the balance, and "1" leaves the balance untouched in the
    // first test. If the window cannot be made, a null pointer is returned and the failure is
    // recorded.
    std::unique_ptr<TfmCardPrice> charge(qint64 patient, const char *method, bool jz, bool bl)
    {
        auto d = created<TfmCardPrice>("TfmCardPrice");
        EXPECT_TRUE(d);
        if (!d)
            return d;
        EXPECT_TRUE(d->initFm(1, QString::number(patient), 80114010));
        show(d.get());
        d->cbbMethod->setQelValue(QString::fromLatin1(method));
        if (jz)
            QTest::mouseClick(d->chkJz, Qt::LeftButton);
        if (bl)
            QTest::mouseClick(d->chkBL, Qt::LeftButton);
        return d;
    }

    // Null until loadReader first loads the library; TearDown resets it.
    std::unique_ptr<FakeConnectorLib> fake;
    // Filled by the TransSQL wrapper, one list per transaction.
    QList<QStringList> transactions;
};
} // namespace

// ---- charging

TEST_F(MemberCharges, ChargeFromTheBalanceNeedsMoreThanTheFeeAndNeverTheGift)
{
    // Each case charges both fees, 5 + 2 = 7. The balance must exceed 7, and the gift never counts
    // toward it.
    struct Case {
        const char *what, *method;
        int cashCents, gift;
        bool charged;
    } cases[] = {
        {"cash, whatever the balance", "1", 0, 0, true},
        {"balance equal to the fee", "3", 700, 100, false},
        {"balance a cent above the fee", "3", 701, 0, true},
        {"gift does not pay", "3", 0, 500, false},
    };
    qint64 id = 1090100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses a fresh patient whose card number equals its id, so cases cannot see each
        // other's rows.
        ++id;
        const QString card = QString::number(id);
        // Cents: the cash on card and patient as money text.
        member(id, card, QStringLiteral("0"), 0, c.gift, 0);
        // Raw money units are cents×100 here: 701 cents gives 70100, which prints as "7.01"; the
        // same figure is written to patient, card and prepayment.
        exec(QStringLiteral("update t_cli_patient set cliamt = %1 where id = %2")
                 .arg(Currency::fromRaw(c.cashCents * 100).toString())
                 .arg(id));
        exec(QStringLiteral("update T_Bas_Card set cashmt = %1, amount = %1 + disamt where "
                            "cardno = '%2'")
                 .arg(Currency::fromRaw(c.cashCents * 100).toString(), card));
        // The prepayment row keeps the card's journal equal to the cash just set, so the invariant
        // check at the end is meaningful.
        if (c.cashCents > 0)
            exec(QStringLiteral("insert into t_cli_patient_payment(id, patientid, sflag, code, "
                                "type, payflag, amount, cardno) values (%1, '%1', 3, 'Y', 0, "
                                "'3', %2, '%1')")
                     .arg(id)
                     .arg(Currency::fromRaw(c.cashCents * 100).toString()));
        auto d = charge(id, c.method, true, true);
        save(d.get());
        EXPECT_EQ(count(QStringLiteral("t_cli_receipt"), QStringLiteral("patientid = ") + card),
                  c.charged ? QStringLiteral("1") : QStringLiteral("0"));
        // Only a balance charge lowers the cash: 701 − 700 leaves 1 cent, while method "1" and
        // refused cases keep it all.
        const int left = c.cashCents - (c.charged && *c.method == '3' ? 700 : 0);
        EXPECT_EQ(money(QStringLiteral("select cast(cliamt as varchar(30)) from t_cli_patient where "
                                      "id = ") +
                       card),
                  Currency::fromRaw(left * 100).toString());
        EXPECT_EQ(money(QStringLiteral("select cast(disamt as varchar(30)) from t_cli_patient where "
                                      "id = ") +
                       card),
                  Currency::fromInt(c.gift).toString());
        // A refusal is seen through the hint; a successful save sets m_isOK.
        if (!c.charged)
            EXPECT_EQ(hintText(), QStringLiteral("预存不足，无法继续扣费"));
        else
            EXPECT_TRUE(d->m_isOK);
        EXPECT_EQ(invariant({card}), "");
    }
}

TEST_F(MemberCharges, ChargeRowsComeInOrderWithTheReceiptCompletedLast)
{
    member(1090201, QStringLiteral("1090201"), QStringLiteral("0"), 50, 0, 0);
    // The record book is of fee class "0": charged, but without a detail row.
    exec(QStringLiteral("update T_Bas_Fee_Dict set feeclassid = 0 where id = 2"));
    auto d = charge(1090201, "3", true, true);
    // The usable balance shows 50.00 and the card fee 5.00 before anything is saved.
    EXPECT_EQ(d->lblUsableAmt->text(), QStringLiteral("50.00"));
    EXPECT_EQ(d->lblJzk->text(), QStringLiteral("5.00"));
    // The doctor 张三 (id 2) of department 2.
    d->btndoc->SetValue(QStringLiteral("2"), true);
    EXPECT_EQ(d->btndoc->text(), QStringLiteral("张三"));
    // Cleared so that only the save's own transaction is recorded.
    transactions.clear();
    save(d.get());
    // The whole charge goes out as a single transaction.
    ASSERT_EQ(transactions.size(), 1);
    const QStringList &t = transactions.first();
    QStringList kinds;
    // Each statement by its first words; the receipt call by its name (its key varies).
    for (const QString &s : t)
        kinds << s.section(QLatin1Char('('), 0, 0)
                     .simplified()
                     .section(QLatin1Char(' '), 0,
                              s.contains(QLatin1String("Update_receipt")) ||
                                      s.contains(QLatin1String("TakeReceipt"))
                                  ? 1
                                  : 2);
    // The check statement has no "(" and its arguments contain no spaces, so its third word is the
    // whole argument list, which is compared in full. Its 7.0001 is one raw unit above the fee of
    // 7, which fits the first test refusing a balance equal to the fee. The receipt is completed
    // by the last statement, after the card and patient balances are updated.
    EXPECT_EQ(
        kinds,
        (QStringList{
            QStringLiteral("exec p_cli_CheckMemberCard '1090201','1090201','charge',7.0001,0,0"),
            QStringLiteral("insert into t_cli_patient_payment"),
            QStringLiteral("insert into t_cli_recipe"),
            QStringLiteral("insert into t_cli_recipe_detail"),
            QStringLiteral("insert into t_cli_receipt"),
            QStringLiteral("exec p_cli_TakeReceiptCode"),
            QStringLiteral("update T_Bas_Card set"),
            QStringLiteral("update t_cli_patient set"),
            QStringLiteral("exec p_cli_Update_receipt"),
        }))
        << t.join(QLatin1Char('\n')).toStdString();
    // The recipe row carries department 2 and doctor 2 from the doctor picked above.
    const QString recipe = cell(QStringLiteral("select id from t_cli_recipe where patientid = 1090201"));
    EXPECT_EQ(cell(QStringLiteral("select cast(deptid as varchar) + ':' + cast(docid as varchar) "
                                  "from t_cli_recipe where id = ") +
                   recipe),
              QStringLiteral("2:2"));
    // One detail row for the card fee only, with item 1.
    EXPECT_EQ(count(QStringLiteral("t_cli_recipe_detail"), QStringLiteral("recipeid = ") + recipe),
              QStringLiteral("1"));
    EXPECT_EQ(cell(QStringLiteral("select ItemID from t_cli_recipe_detail where recipeid = ") + recipe),
              QStringLiteral("1"));
    // Completed from its rows: paid 7, itemised 5 (the book has no detail row).
    QStringList receipt;
    for (const char *column : {"realAmount", "payamt", "detailamt"})
        receipt << money(QStringLiteral("select %1 from t_cli_receipt where patientid = 1090201")
                             .arg(QLatin1String(column)));
    receipt << cell(QStringLiteral("select rtstate from t_cli_receipt where patientid = 1090201"));
    // realAmount 7 = 5 + 2 and payamt 7, while detailamt is 5 because the book has no detail row;
    // rtstate 1 marks the receipt as completed.
    EXPECT_EQ(receipt.join(QLatin1Char('/')), QStringLiteral("7/7/5/1"));
    EXPECT_TRUE(cell(QStringLiteral("select rtcode from t_cli_receipt where patientid = 1090201"))
                    .startsWith(QStringLiteral("SF")));
    // 50 − 7 = 43.
    EXPECT_EQ(money(QStringLiteral("select cast(cliamt as varchar(30)) from t_cli_patient where id = "
                                  "1090201")),
              QStringLiteral("43"));
    EXPECT_EQ(invariant({QStringLiteral("1090201")}), "");
}

// Both windows open while the balance is 10, each charging only the card fee of 5. The first
// leaves 5, which equals the fee, so the second save is refused even though its window had read
// 10.
TEST_F(MemberCharges, TwoWorkstationsChargingTheLastBalanceChargeOnce)
{
    member(1090301, QStringLiteral("1090301"), QStringLiteral("0"), 10, 0, 0);
    auto first = charge(1090301, "3", true, false);
    auto second = charge(1090301, "3", true, false);
    save(first.get());
    EXPECT_TRUE(first->m_isOK);
    save(second.get());
    EXPECT_FALSE(second->m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("预存不足"))) << hintText().toStdString();
    EXPECT_EQ(money(QStringLiteral("select cast(cliamt as varchar(30)) from t_cli_patient where id = "
                                  "1090301")),
              QStringLiteral("5"));
    EXPECT_EQ(count(QStringLiteral("t_cli_receipt"), QStringLiteral("patientid = 1090301")),
              QStringLiteral("1"));
    EXPECT_EQ(invariant({QStringLiteral("1090301")}), "");
}

TEST_F(MemberCharges, AChargeOnASharedCardLowersEveryHolder)
{
    // Class "2" keeps the cash 300 on both the patient and the card; a second patient holding the
    // same card number also has 300.
    member(1090901, QStringLiteral("1090901"), QStringLiteral("2"), 300, 0, 0);
    exec(QStringLiteral("insert into t_cli_patient(id, code, name, sex, cardno, typeid, cliamt, "
                        "disamt, score, state) values (1090902, 'T1090902', '测试家属', '1', "
                        "'1090901', '9001', 300, 0, 0, 0)"));
    // The invariant must hold with two holders before the charge, so any break afterwards comes
    // from the charge.
    ASSERT_EQ(invariant({QStringLiteral("1090901")}), "");
    auto d = charge(1090901, "3", true, false);
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    // The card and every patient carrying its number drop by the fee: 300 − 5 = 295.
    EXPECT_EQ(money(QStringLiteral("select cast(cashmt as varchar(30)) from T_Bas_Card where "
                                   "cardno = '1090901'")),
              QStringLiteral("295"));
    for (const char *id : {"1090901", "1090902"})
        EXPECT_EQ(money(QStringLiteral("select cast(cliamt as varchar(30)) from t_cli_patient "
                                       "where id = ") +
                        QLatin1String(id)),
                  QStringLiteral("295"))
            << id;
    EXPECT_EQ(invariant({QStringLiteral("1090901")}), "");
}

TEST_F(MemberCharges, ARefusedChargeUsesNoReceiptNumber)
{
    member(1091001, QStringLiteral("1091001"), QStringLiteral("0"), 50, 0, 0);
    // genListCode with true is called again below and returns the same number, so this call only
    // reads the next receipt number without using it up.
    const QString next = session->genListCode(QStringLiteral("803001"), true);
    ASSERT_FALSE(next.isEmpty());
    {
        auto d = charge(1091001, "3", true, false);
        // The fault lives only inside this block: it makes the receipt completion fail once, so
        // the whole charge rolls back.
        qeltest::StatementFault fault(*server, QStringLiteral("exec p_cli_Update_receipt"));
        save(d.get());
        EXPECT_EQ(fault.hits(), 1);
        EXPECT_FALSE(d->m_isOK);
        sessionErrors.clear();
    }
    // The refused charge left the number unused, so the next charge receives it and only then does
    // the number move on.
    EXPECT_EQ(session->genListCode(QStringLiteral("803001"), true), next);
    EXPECT_EQ(count(QStringLiteral("t_cli_receipt"), QStringLiteral("patientid = 1091001")),
              QStringLiteral("0"));
    auto d = charge(1091001, "3", true, false);
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_EQ(cell(QStringLiteral("select rtcode from t_cli_receipt where patientid = 1091001")),
              next);
    EXPECT_NE(session->genListCode(QStringLiteral("803001"), true), next);
    EXPECT_EQ(invariant({QStringLiteral("1091001")}), "");
}

TEST_F(MemberCharges, ChargeOpensOnlyForAPatientWithACard)
{
    // A patient whose card number is a space and who has no card row.
    member(1090401, QStringLiteral(" "), QStringLiteral("0"), 0, 0, 0, -1);
    auto d = created<TfmCardPrice>("TfmCardPrice");
    ASSERT_TRUE(d);
    // Opening is refused for a patient without a card, for an empty id, and for an id that is not
    // a plain number.
    EXPECT_FALSE(d->initFm(1, QStringLiteral("1090401"), 80114010));
    EXPECT_FALSE(d->initFm(1, QString(), 80114010));
    EXPECT_FALSE(d->initFm(1, QStringLiteral("1 or 1=1"), 80114010));
}

// ---- replacement

TEST_F(MemberCharges, ReplacementRefusesANumberInUse)
{
    // Each case uses a new number that is already in use, either because another patient carries
    // it or because a card row exists for it in states 1 to 4. Each is refused with the same hint
    // and nothing changes. State 0 is left out because an unissued row is accepted in the tests
    // below.
    member(1090501, QStringLiteral("1090501"), QStringLiteral("0"), 20, 0, 0);
    member(1090502, QStringLiteral("1090502"), QStringLiteral("0"), 0, 0, 0);
    struct Case {
        const char *what, *number;
        int state; // of the new number's card row, -1 none
    } cases[] = {
        {"carried by another patient", "1090502", -1},
        {"issued", "1090510", 1},
        {"void", "1090511", 2},
        {"lost", "1090512", 3},
        {"recalled", "1090513", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A card row with an empty patient id, so only its state marks the number as in use.
        if (c.state >= 0)
            exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, state, patientid) "
                                "values ('%1', '0', %2, '')")
                     .arg(QLatin1String(c.number))
                     .arg(c.state));
        auto d = created<TfChangeCard>("TfChangeCard");
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->initFm(1, QStringLiteral("1090501"), 80114012));
        show(d.get());
        typeText(d->edtNewCardNo, QString::fromLatin1(c.number));
        save(d.get());
        EXPECT_EQ(hintText(), QStringLiteral("新卡已存在"));
        EXPECT_FALSE(d->m_isOK);
    }
    // After all the refusals the patient keeps the old number and no change record exists.
    EXPECT_EQ(cell(QStringLiteral("select cardno from t_cli_patient where id = 1090501")),
              QStringLiteral("1090501"));
    EXPECT_EQ(count(QStringLiteral("T_Cli_ChangeCard"), QStringLiteral("patientid = '1090501'")),
              QStringLiteral("0"));
    EXPECT_EQ(invariant({QStringLiteral("1090501")}), "");
}

TEST_F(MemberCharges, AnOldNumberWithoutACardRowIsLeftAloneWhenTheReplacementIsRefused)
{
    // The old number has no card row, and the refusal must not create one for it.
    member(1090601, QStringLiteral("1090601"), QStringLiteral("0"), 0, 0, 0, -1);
    member(1090602, QStringLiteral("1090602"), QStringLiteral("0"), 0, 0, 0);
    auto d = created<TfChangeCard>("TfChangeCard");
    ASSERT_TRUE(d->initFm(1, QStringLiteral("1090601"), 80114012));
    show(d.get());
    typeText(d->edtNewCardNo, QStringLiteral("1090602"));
    save(d.get());
    EXPECT_EQ(hintText(), QStringLiteral("新卡已存在"));
    EXPECT_EQ(count(QStringLiteral("T_Bas_Card"), QStringLiteral("cardno = '1090601'")),
              QStringLiteral("0"));
}

TEST_F(MemberCharges, ReplacementMovesBalancesOfEachCase)
{
    // In `payments`, each transfer row is shown as payflag:type:card, with N for the new card and
    // O for the old. For example, cash 30 and gift 5 give a payflag 3 pair and a payflag 9 pair,
    // each with type 1 on the old card and type 0 on the new. With no money to move, there are no
    // rows.
    struct Case {
        const char *what;
        const char *cardClass;
        int oldState;  // -1: the old number has no card row; -2: the patient has none
        int newState;  // -1: a new number
        int cash, gift, points;
        QString payments; // transfer rows: payflag:type:card, sorted
        int journal;      // points rows
    } cases[] = {
        {"made card, cash, gift and points", "0", 1, 0, 30, 5, 12,
         QStringLiteral("3:0:N,3:1:O,9:0:N,9:1:O"), 2},
        {"new number from a member card", "1", 1, -1, 40, 0, 7, QStringLiteral("3:0:N,3:1:O"), 2},
        {"lost card, nothing on it", "0", 3, -1, 0, 0, 0, QString(), 0},
        {"old number without a card row", "0", -1, -1, 25, 0, 0,
         QStringLiteral("3:0:N,3:1:O"), 0},
        // No old number: the patient's own cash goes onto the new card.
        {"no card, a made card", "0", -2, 0, 15, 0, 0, QStringLiteral("3:0:N,3:1:O"), 0},
        {"no card, a new number", "0", -2, -1, 15, 0, 0, QStringLiteral("3:0:N,3:1:O"), 0},
    };
    qint64 id = 1090700;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        const QString pid = QString::number(id);
        // With no old number, the patient's card field is a single space, and the change record
        // stores an empty old number.
        const QString oldCard = c.oldState == -2 ? QString() : pid;
        const QString newCard = QString::number(id + 50);
        // std::max turns −2 into −1, so member writes no card row for either kind of missing old
        // row.
        member(id, oldCard.isEmpty() ? QStringLiteral(" ") : oldCard,
               QString::fromLatin1(c.cardClass), c.cash, c.gift, c.points, std::max(c.oldState, -1));
        // A state of 0 gives the new number an unissued row; otherwise the replacement creates the
        // row itself.
        if (c.newState == 0)
            exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, state, "
                                "patientid) values ('%1', '0', '9001', 0, '')")
                     .arg(newCard));
        auto d = created<TfChangeCard>("TfChangeCard");
        ASSERT_TRUE(d->initFm(1, pid, 80114012));
        show(d.get());
        typeText(d->edtNewCardNo, newCard);
        // Typing the number fills the memo, which must end with that number.
        EXPECT_TRUE(d->kivMemo->Text().endsWith(QStringLiteral("更换 新卡号：") + newCard));
        save(d.get());
        ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
        EXPECT_EQ(cell(QStringLiteral("select cardno from t_cli_patient where id = ") + pid), newCard);
        const QString newRow = QStringLiteral(" from T_Bas_Card where cardno = '") + newCard +
                               QLatin1Char('\'');
        EXPECT_EQ(cell(QStringLiteral("select cast(state as varchar) + ':' + patientid") + newRow),
                  QStringLiteral("1:") + pid);
        EXPECT_EQ(money(QStringLiteral("select cashmt") + newRow), QString::number(c.cash));
        EXPECT_EQ(money(QStringLiteral("select amount - cashmt") + newRow), QString::number(c.gift));
        // An old card row that existed is voided (state 2) and emptied to amount 0.
        if (c.oldState >= 0) {
            const QString oldRow = QStringLiteral(" from T_Bas_Card where cardno = '") + oldCard +
                                   QLatin1Char('\'');
            EXPECT_EQ(cell(QStringLiteral("select state") + oldRow), QStringLiteral("2"));
            EXPECT_EQ(money(QStringLiteral("select amount") + oldRow), QStringLiteral("0"));
        }
        QStringList rows;
        TADOQuery q;
        ASSERT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select payflag, type, cardno from t_cli_patient_payment where "
                           "memo like '换卡%' and patientid = '") +
                pid + QLatin1Char('\''),
            &q, QString(), false));
        for (q.First(); !q.Eof(); q.Next())
            rows << q.FieldByName(QStringLiteral("payflag"))->AsString() + QLatin1Char(':') +
                        q.FieldByName(QStringLiteral("type"))->AsString() + QLatin1Char(':') +
                        (q.FieldByName(QStringLiteral("cardno"))->AsString() == newCard
                             ? QStringLiteral("N")
                             : QStringLiteral("O"));
        // Sorted so that the comparison does not depend on insertion order.
        rows.sort();
        EXPECT_EQ(rows.join(QLatin1Char(',')), c.payments);
        EXPECT_EQ(count(QStringLiteral("T_Bas_Jifen_Record"), QStringLiteral("PatientID = '") + pid +
                                                                  QStringLiteral("'"))
                      .toInt(),
                  c.journal);
        // The points land in the journal under the new card, summing to the patient's points.
        if (c.points > 0) {
            EXPECT_EQ(money(QStringLiteral("select cast(sum(jifen) as varchar(30)) from "
                                          "T_Bas_Jifen_Record where PatientID = '") +
                           pid + QStringLiteral("' and cardno = '") + newCard + QLatin1Char('\'')),
                      QString::number(c.points));
        }
        EXPECT_EQ(count(QStringLiteral("T_Cli_ChangeCard"),
                        QStringLiteral("patientid = '%1' and oldCardNo = '%2' and NewCardNo = '%3'")
                            .arg(pid, oldCard, newCard)),
                  QStringLiteral("1"));
        // The new card's journal must match its balance, and a voided old card's journal must net
        // to zero.
        EXPECT_EQ(invariant({newCard}), "");
        if (c.oldState >= 0) {
            EXPECT_EQ(invariant({oldCard}), "") << "the old card's journal ends at 0";
        }
    }
}

TEST_F(MemberCharges, AReplacedCardWithAPinAsksForTheNewCardsPin)
{
    // The PIN window appears only when the old card had a password, and the new PIN is stored as a
    // digest keyed on the new card number.
    for (const bool hadPin : {true, false}) {
        SCOPED_TRACE(hadPin ? "with a PIN" : "without one");
        const qint64 id = hadPin ? 1091101 : 1091102;
        const QString pid = QString::number(id), newCard = QString::number(id + 50);
        member(id, pid, QStringLiteral("0"), 0, 0, 0);
        if (hadPin)
            exec(QStringLiteral("update T_Bas_Card set password = '%1' where cardno = '%2'")
                     .arg(PasswordDigest(pid, QStringLiteral("2468")), pid));
        auto d = created<TfChangeCard>("TfChangeCard");
        ASSERT_TRUE(d->initFm(1, pid, 80114012));
        show(d.get());
        typeText(d->edtNewCardNo, newCard);
        QString asked;
        // This hook runs when the password window is shown: it records the title and card number,
        // types the same PIN twice and confirms.
        qeltest::WhenShown<TfSetPassword> pin([&](TfSetPassword *p) {
            asked = p->windowTitle() + u':' + p->lblCardNo->text();
            for (TkivLabeledEdit *e : {p->edtNewPassword, p->edtConfirmPassword})
                typeText(e, QStringLiteral("1357"));
            QTest::mouseClick(p->kivBitBtn1, Qt::LeftButton);
            settle();
        });
        save(d.get());
        ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
        // Without an old PIN the window is never shown, and the save still succeeds.
        EXPECT_EQ(pin.shown, hadPin ? 1 : 0);
        if (hadPin) {
            EXPECT_EQ(asked, QStringLiteral("密码重置:") + newCard);
            EXPECT_EQ(cell(QStringLiteral("select password from T_Bas_Card where cardno = '") +
                           newCard + QLatin1Char('\'')),
                      PasswordDigest(newCard, QStringLiteral("1357")));
        }
    }
}

TEST_F(MemberCharges, ReplacementChargesInCashWithoutACardNumber)
{
    member(1090801, QStringLiteral("1090801"), QStringLiteral("0"), 0, 0, 0);
    auto d = created<TfChangeCard>("TfChangeCard");
    ASSERT_TRUE(d->initFm(1, QStringLiteral("1090801"), 80114012));
    show(d.get());
    EXPECT_EQ(d->lblJzk->text(), QStringLiteral("5.00"));
    typeText(d->edtNewCardNo, QStringLiteral("1090851"));
    // Ticking the box adds the card fee of 5 to the replacement, paid in cash.
    QTest::mouseClick(d->chkJz, Qt::LeftButton);
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    const QString charged =
        QStringLiteral(" from t_cli_patient_payment where type = 2 and patientid = '1090801'");
    // The fee row has type 2 and payflag "1", with an empty card number, so the text is just "1:".
    EXPECT_EQ(cell(QStringLiteral("select payflag + ':' + cardno") + charged), QStringLiteral("1:"));
    EXPECT_EQ(money(QStringLiteral("select amount") + charged), QStringLiteral("5"));
    // The receipt for the fee is completed.
    EXPECT_EQ(cell(QStringLiteral("select cast(rtstate as varchar(3)) from t_cli_receipt where "
                                  "patientid = 1090801")),
              QStringLiteral("1"));
    EXPECT_EQ(invariant({QStringLiteral("1090851")}), "");
}

TEST_F(MemberCharges, ANewNumberIssuedElsewhereAfterTheChecksRollsTheReplacementBack)
{
    // No old card: the made card's gift is asked about, and meanwhile another window issues
    // the number.
    member(1090901, QStringLiteral(" "), QStringLiteral("0"), 0, 3, 0, -1);
    member(1090902, QStringLiteral(" "), QStringLiteral("0"), 0, 0, 0, -1);
    exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, amount, disamt, "
                        "state, patientid) values ('1090950', '0', '9001', 10, 10, 0, '')"));
    for (const bool elsewhere : {true, false}) {
        SCOPED_TRACE(elsewhere);
        auto d = created<TfChangeCard>("TfChangeCard");
        ASSERT_TRUE(d->initFm(1, QStringLiteral("1090901"), 80114012));
        show(d.get());
        typeText(d->edtNewCardNo, QStringLiteral("1090950"));
        boxes.clear();
        // On the "elsewhere" pass, answering the gift question also issues the number to patient
        // 1090902. The transaction then fails on the server, after the window's checks have
        // passed.
        onBox = [&](const QString &text) {
            if (elsewhere && text.contains(QStringLiteral("赠送金额"))) {
                exec(QStringLiteral("update T_Bas_Card set state = 1, patientid = '1090902' "
                                    "where cardno = '1090950'"));
                exec(QStringLiteral("update t_cli_patient set cardno = '1090950' where id = "
                                    "1090902"));
            }
            return IDYES;
        };
        save(d.get());
        onBox = nullptr;
        // The gift question is asked exactly once on both passes.
        EXPECT_EQ(boxes, QStringList{QStringLiteral("该卡号【1090950】有赠送金额：10.00")});
        EXPECT_EQ(d->m_isOK, !elsewhere) << hintText().toStdString();
        EXPECT_EQ(cell(QStringLiteral("select cardno from t_cli_patient where id = 1090901")),
                  elsewhere ? QStringLiteral(" ") : QStringLiteral("1090950"));
        EXPECT_EQ(count(QStringLiteral("T_Cli_ChangeCard"), QStringLiteral("patientid = '1090901'")),
                  elsewhere ? QStringLiteral("0") : QStringLiteral("1"));
        // His own gift 3 and the card's 10, counted once on him and on the card.
        EXPECT_EQ(money(QStringLiteral("select cast(disamt as varchar(30)) from t_cli_patient where "
                                      "id = 1090901")),
                  elsewhere ? QStringLiteral("3") : QStringLiteral("13"));
        if (!elsewhere) {
            EXPECT_EQ(money(QStringLiteral("select disamt from T_Bas_Card where cardno = '1090950'")),
                      QStringLiteral("13"));
        }
        // The card and patient 1090902 are reset so the second pass starts from the same rows.
        exec(QStringLiteral("update T_Bas_Card set state = 0, patientid = '' where cardno = "
                            "'1090950'"));
        exec(QStringLiteral("update t_cli_patient set cardno = ' ' where id = 1090902"));
    }
}

TEST_F(MemberCharges, TheNewNumberIsWrittenToTheICCardAfterTheCommit)
{
    // Lines shared by every script that reads a card; each case then adds how the reader reports
    // the card on it.
    const QString writes = QStringLiteral("reply.12=iswrite:1\nConnectors.12=0\nConnectors.11=1\n");
    struct Case {
        const char *what;
        QString script; // empty: no connector 2100 (first: the list is loaded once)
        QString onCard; // what the reader reads, "%1" this patient
        int answer;
        bool asked, written;
    } cases[] = {
        {"no connector 2100", QString(), QString(), IDYES, false, false},
        {"a blank card", writes + QStringLiteral("Connectors.10=0"), QString(), IDYES, false, true},
        {"the patient's own card", writes + QStringLiteral("Connectors.10=1"),
         QStringLiteral("CardNO:OLD,patientid:%1"), IDNO, false, true},
        {"another patient's card, No", writes + QStringLiteral("Connectors.10=1"),
         QStringLiteral("CardNO:HY0999,patientid:7002"), IDNO, true, false},
        {"another patient's card, Yes", writes + QStringLiteral("Connectors.10=1"),
         QStringLiteral("CardNO:HY0999,patientid:7002"), IDYES, true, true},
    };
    qint64 id = 1091000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        const QString pid = QString::number(id), newCard = QString::number(id + 50);
        member(id, pid, QStringLiteral("0"), 0, 0, 0);
        // This patient's id replaces "%1" in the card text, making the "own card" case match the
        // patient being changed.
        if (!c.script.isEmpty()) {
            QString script = c.script;
            if (!c.onCard.isEmpty())
                script += QStringLiteral("\nreply.10=") +
                          QString(c.onCard).replace(QStringLiteral("%1"), pid);
            loadReader(script);
        }
        auto d = created<TfChangeCard>("TfChangeCard");
        ASSERT_TRUE(d->initFm(1, pid, 80114012));
        show(d.get());
        typeText(d->edtNewCardNo, newCard);
        boxes.clear();
        // The chosen answer applies only to this save and is reset right after.
        boxAnswer = c.answer;
        save(d.get());
        boxAnswer = IDYES;
        // The replacement commits whatever happens to the card: writing to it comes afterwards and
        // never rolls the replacement back.
        ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
        EXPECT_EQ(boxes, c.asked ? QStringList{QStringLiteral("确定要把IC卡号【HY0999】该患者信息重写？")}
                                 : QStringList());
        if (fake) {
            const QString calls = QString::fromLocal8Bit(fake->calls());
            // A write is recognised by a call that carries this patient id and the new card
            // number.
            EXPECT_EQ(calls.contains(QStringLiteral("Connectors:11:patientid:") + pid +
                                     QStringLiteral(", cardno:") + newCard),
                      c.written)
                << calls.toStdString();
        }
        EXPECT_EQ(hintText(), QStringLiteral("更换新卡成功"));
    }
}

TEST_F(MemberCharges, TheCardListPicksTheNewNumberWhenItIsThere)
{
    // Answers only message 301, returning 1091150 as the picked number; every other message gets
    // −1.
    class Picker : public TQelForm
    {
    public:
        int GetFmMess(QObject *, TQelfmMess &mess) override
        {
            if (mess.iMessType != 301)
                return -1;
            mess.sValue = QStringLiteral("1091150");
            return 1;
        }
    };
    member(1091101, QStringLiteral("1091101"), QStringLiteral("0"), 0, 0, 0);
    auto d = created<TfChangeCard>("TfChangeCard");
    ASSERT_TRUE(d->initFm(1, QStringLiteral("1091101"), 80114012));
    // The window opens this class to pick a card; until it is registered, no number comes back.
    d->m_sPickerClass = QStringLiteral("TfCardPickerDouble");
    show(d.get());
    // Not registered: the number stays typed.
    QTest::mouseDClick(d->edtNewCardNo, Qt::LeftButton);
    // Nothing was typed and no picker exists, so the field stays empty.
    EXPECT_EQ(d->edtNewCardNo->text(), QString());
    // Registered only for the one double-click and cleared right after, so no later test sees it.
    qel::module::SetWindow(d->m_sPickerClass, [] { return new Picker(); });
    QTest::mouseDClick(d->edtcliamt, Qt::LeftButton);
    qel::module::SetWindow(d->m_sPickerClass, {});
    EXPECT_EQ(d->edtNewCardNo->text(), QStringLiteral("1091150"));
}

// ---- points

TEST_F(MemberCharges, RedeemingPointsLowersTheRightBalanceAndNeverBelowZero)
{
    // The points sit on the patient for class "0" and on the card for class "2"; `where` selects
    // that row for the checks.
    struct Case {
        const char *what, *cardClass;
        const char *where; // the row holding the points
    } cases[] = {{"visit card: the patient", "0", "t_cli_patient where id = %1"},
                 {"member card: the card", "2", "T_Bas_Card where cardno = '%1'"}};
    qint64 id = 1091200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        const QString pid = QString::number(id);
        member(id, pid, QString::fromLatin1(c.cardClass), 0, 0, 20);
        const QString pointsSql = QStringLiteral("select score from ") +
                                  QString::fromLatin1(c.where).arg(pid);
        auto d = created<TfIntegralConsume>("TfIntegralConsume");
        ASSERT_TRUE(d->initFm(1, pid, 80114013));
        show(d.get());
        EXPECT_EQ(d->lblJifen->text(), QStringLiteral("可用积分：20"));
        // 21 is more than the 20 available, so the save is refused and the points stay at 20.
        typeText(d->edtIntegral, QStringLiteral("21"));
        typeText(d->kivMemo, QStringLiteral("兑换"));
        save(d.get());
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(money(pointsSql), QStringLiteral("20"));
        d->edtIntegral->clear();
        typeText(d->edtIntegral, QStringLiteral("20"));
        // Cleared so that takeSent returns only the queries of the reload that follows the save.
        sent.clear();
        save(d.get());
        // The reload: a visit card's history by patient only, a member card's also by card.
        const QStringList history = takeSent(QStringLiteral("from T_Bas_Jifen_Record"));
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history.first().contains(QStringLiteral("j.cardno =")), *c.cardClass != '0')
            << history.first().toStdString();
        EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
        EXPECT_EQ(money(pointsSql), QStringLiteral("0"));
        EXPECT_EQ(d->lblJifen->text(), QStringLiteral("可用积分：0")) << "reloaded";
        const QString journal =
            QStringLiteral(" from T_Bas_Jifen_Record where PatientID = '") + pid + QLatin1Char('\'');
        // The redemption is written as a journal row of −20 with the typed memo.
        EXPECT_EQ(money(QStringLiteral("select jifen") + journal), QStringLiteral("-20"));
        EXPECT_EQ(cell(QStringLiteral("select Memo") + journal), QStringLiteral("兑换"));
        // One more, typed after the last point went: the dialog and the guard refuse.
        d->m_isOK = false;
        typeText(d->edtIntegral, QStringLiteral("1"));
        typeText(d->kivMemo, QStringLiteral("再兑"));
        save(d.get());
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(money(pointsSql), QStringLiteral("0"));
    }
}

TEST_F(MemberCharges, NegativePointsNeedTheRightToAddThem)
{
    member(1091301, QStringLiteral("1091301"), QStringLiteral("0"), 0, 0, 5);
    auto granted = session->onGetPrivilege;
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right);
        // The tag 80114014 is answered per pass, while every other tag goes to the saved handler.
        session->onGetPrivilege = [granted, right](qint64 tag) {
            return tag == 80114014 ? (right ? 1 : 0) : granted(tag);
        };
        auto d = created<TfIntegralConsume>("TfIntegralConsume");
        ASSERT_TRUE(d->initFm(1, QStringLiteral("1091301"), 80114013));
        show(d.get());
        // The edit takes the sign only with the right; the save checks the right again.
        d->edtIntegral->setText(QStringLiteral("-3"));
        typeText(d->kivMemo, QStringLiteral("补积分"));
        save(d.get());
        // With the right, 5 − (−3) = 8; without it, 5 stays.
        EXPECT_EQ(d->m_isOK, right);
        EXPECT_EQ(money(QStringLiteral("select cast(score as varchar(30)) from t_cli_patient where "
                                      "id = 1091301")),
                  right ? QStringLiteral("8") : QStringLiteral("5"));
    }
    // The original handler is restored before the journal check.
    session->onGetPrivilege = granted;
    // Only the allowed pass wrote a journal row: +3.
    EXPECT_EQ(money(QStringLiteral("select cast(jifen as varchar(30)) from T_Bas_Jifen_Record "
                                  "where PatientID = '1091301'")),
              QStringLiteral("3"));
}

TEST_F(MemberCharges, TwoRedemptionsOfTheLastPointsRedeemOnce)
{
    // Class "2" keeps the 10 points on the card.
    member(1091401, QStringLiteral("1091401"), QStringLiteral("2"), 0, 0, 10);
    auto first = created<TfIntegralConsume>("TfIntegralConsume");
    auto second = created<TfIntegralConsume>("TfIntegralConsume");
    // Both windows read 10 points before either one saves.
    for (TfIntegralConsume *d : {first.get(), second.get()}) {
        ASSERT_TRUE(d->initFm(1, QStringLiteral("1091401"), 80114013));
        show(d);
        typeText(d->edtIntegral, QStringLiteral("10"));
        typeText(d->kivMemo, QStringLiteral("兑换"));
    }
    save(first.get());
    save(second.get());
    EXPECT_TRUE(first->m_isOK);
    EXPECT_FALSE(second->m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("积分不足"))) << hintText().toStdString();
    // Only one redemption lands: the card ends at 0 with a single journal row.
    EXPECT_EQ(money(QStringLiteral("select cast(score as varchar(30)) from T_Bas_Card where cardno "
                                  "= '1091401'")),
              QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("T_Bas_Jifen_Record"), QStringLiteral("PatientID = '1091401'")),
              QStringLiteral("1"));
}


TEST_F(MemberCharges, TheReceiptIsCompletedOnlyWhenItsPaymentsCoverIt)
{
    // Statements are sent directly, without a window.
    for (const bool paid : {false, true}) {
        SCOPED_TRACE(paid);
        TStringList sqls;
        // A receipt of 5, and on the paid pass a payment of 5 for it; the third statement
        // completes the receipt.
        sqls.Add(QStringLiteral("insert into t_cli_receipt(id, patientid, realAmount) values "
                                "(1091501, 1091501, 5)"));
        if (paid)
            sqls.Add(QStringLiteral("insert into t_cli_patient_payment(id, patientid, code, "
                                    "type, payflag, amount) values (1091502, '1091501', "
                                    "'1091501', 2, '1', 5)"));
        sqls.Add(QStringLiteral("exec p_cli_Update_receipt 1091501 ,1,1091503"));
        // Without the payment the procedure fails the whole transaction, so the receipt insert is
        // undone too. The row is gone, its state reads empty, and the second pass can insert the
        // same id again.
        EXPECT_EQ(client->TCPTransSQL(sqls, QString()), paid);
        EXPECT_EQ(cell(QStringLiteral("select rtstate from t_cli_receipt where id = 1091501")),
                  paid ? QStringLiteral("1") : QString());
    }
}

