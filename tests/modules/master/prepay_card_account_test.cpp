// The member prepayment dialog on the stand-in server and the payment peer, typed into as
// a cashier does: the form message, the checks, both card-class paths with their card
// rows, the new-card gift, the member-card guard refusing void cards and overdrawing
// refunds, WeChat Pay taken before the rows and refunded when they cannot be written (also
// when the workstation loses the server: then listed on the settling page and paid back once,
// from there or before the next prepayment), the SMS and the receipt. The money invariant is
// checked after every write.
//
// Seed (ids of this suite): 1080001 with visit card 1080001 (cash 100, gift 20), 1080002
// without a card, 1080003 with class-1 card 1080003 (cash 100, gift 50), 1080004 with
// class-2 card 1080004 (cash 50, making group 777), 1080005 without a card but cash 30;
// cards 1080008 lost and 1080009 made with a gift of 30.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/text/text_utils.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/billing/scan_pay_unsettled.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/master/master_table.h"
#include "modules/master/people/prepay/card_account.h"
#include "modules/master/people/prepay/prepay_plan.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"
#include "tests/modules/inpatient/billing/scan_pay_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/money_invariant.h"
#include "tests/support/tcp_relay.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using qelbillingtest::ScanPayTest;
using qelformtest::WhenShown;

namespace
{

// Cards whose money invariant is checked after each write. Card 1080077 exists only once
// VisitCardSavesByCardState has made it, so invariant() drops any card listed here that has no
// T_Bas_Card row. Card 1080009 is not listed; the gift test checks it by itself.
const QStringList kPrepayCards{QStringLiteral("1080001"), QStringLiteral("1080003"),
                               QStringLiteral("1080004"), QStringLiteral("1080077")};

// Numbers in their shortest form ("100.00" -> "100"), other text as it is.
QString prepayShort(const QString &text)
{
    // Currency::tryParse runs on the trimmed text. Ids such as "1080002" parse too and come back
    // through toString, so every comparison in the tests uses that short form: a cliamt of 100.00
    // is compared as "100". Text that does not parse, including an empty string, comes back
    // trimmed.
    Currency c;
    return Currency::tryParse(text.trimmed(), c) ? c.toString() : text.trimmed();
}

// Fixture for the dialog tests, built on ScanPayTest. It uses that fixture's connection (client,
// server), its window helpers (show, activate, typeText, clickRow), its hint and message-box
// capture (hintText, boxes, boxAnswer, sessionErrors) and its payment-service orders (order). Each
// test starts from the seed below, with no third-party payment records and no short messages.
class PrepayDialog : public ScanPayTest
{
protected:
    void SetUp() override
    {
        ScanPayTest::SetUp();
        // Base setup runs first. If it failed fatally there is no usable connection, so nothing is
        // cleaned or seeded.
        if (HasFatalFailure())
            return;
        // Cleaning before seeding keeps rows left by an aborted run from colliding with the seed's
        // fixed ids.
        clean();
        seed();
        // PreMoneyPrint is stored as "0" in the session's ini file, so every test starts from the
        // same value whatever an earlier test left there.
        TIniFile ini(session->qelIni()->IniFileName());
        ini.WriteString(QStringLiteral("LocalParam"), QStringLiteral("PreMoneyPrint"),
                        QStringLiteral("0"));
    }
    void TearDown() override
    {
        // The suite's rows are removed while the base fixture's connection is still up, before its
        // own teardown runs.
        clean();
        ScanPayTest::TearDown();
    }
    void seed()
    {
        // Three statements, one per table, and the seeded balances agree with the rows. Card
        // 1080001's amount of 120 matches cash row 1089001 (100) plus gift row 1089002 (20). Card
        // 1080003's amount of 150 is its cashmt 100 plus its disamt 50, while its class-1 holder
        // keeps cliamt 0. Patients without a card have cardno ' '. Payment ids 1089001 to 1089004
        // are the ones rows() leaves out.
        for (const char *sql : {
                 "insert into t_cli_patient(id, code, name, sex, cardno, typeid, cliamt, disamt, "
                 "score, cellphoneno) values "
                 "(1080001, 'T1080001', '预存甲', '1', '1080001', '9001', 100, 20, 0, "
                 "'13900000001'), "
                 "(1080002, 'T1080002', '预存乙', '2', ' ', '', 0, 0, 0, '13900000002'), "
                 "(1080003, 'T1080003', '预存丙', '1', '1080003', '9011', 0, 0, 0, ''), "
                 "(1080004, 'T1080004', '预存丁', '2', '1080004', '9021', 50, 0, 0, ''), "
                 "(1080005, 'T1080005', '预存戊', '1', ' ', '', 30, 0, 0, '')",
                 "insert into T_Bas_Card(cardno, CardClassID, typeid, groupno, amount, cashmt, "
                 "disamt, selfflag, validity, state, patientid, score) values "
                 "('1080001', '0', '9001', 9100, 120, 100, 0, '1', '0', 1, '1080001', 0), "
                 "('1080003', '1', '9011', 9101, 150, 100, 50, '1', '0', 1, '1080003', 0), "
                 "('1080004', '2', '9021', 777, 50, 50, 0, '1', '0', 1, '1080004', 0), "
                 "('1080008', '0', '9001', 9102, 0, 0, 0, '1', '0', 3, '', 0), "
                 "('1080009', '0', '9001', 9103, 30, 0, 30, '1', '0', 0, '', 0)",
                 "insert into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, "
                 "amount, memo, optdate, cardno) values "
                 "(1089001, '1080001', 3, '1089901', 0, '1', 100, '', getdate(), '1080001'), "
                 "(1089002, '1080001', 3, '1089901', 0, '9', 20, '预存赠送', getdate(), '1080001'), "
                 "(1089003, '1080003', 3, '1089903', 0, '1', 100, '', getdate(), '1080003'), "
                 "(1089004, '1080004', 3, '1089904', 0, '1', 50, '', getdate(), '1080004')",
             })
            exec(QString::fromUtf8(sql));
    }
    void clean()
    {
        // Payment rows and cards are matched by card-number prefix. This also covers cards the
        // tests create (1080077) and rows written against card 1080009.
        exec(QStringLiteral("delete from t_cli_patient_payment where cardno like '108%'"));
        exec(QStringLiteral("delete from T_Bas_Card where cardno like '108%'"));
        exec(QStringLiteral("delete from t_cli_patient where id between 1080000 and 1089999"));
        // Third-party records and short messages are emptied completely, because tests count every
        // row of those tables.
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
        exec(QStringLiteral("delete from t_bas_ShortMessage"));
        exec(QStringLiteral("delete from T_Bas_Jifen_Record where PatientID like '108%'"));
    }
    // The dialog as the patient list opens it: message 301, then shown.
    std::unique_ptr<TfmCardAcount> open(int opt, const char *patient, const char *card = nullptr)
    {
        auto d = std::make_unique<TfmCardAcount>();
        TQelfmMess m;
        m.iMessType = 301;
        m.iPrivilegeID = TfmCardAcount::kPrivilegeID;
        // The text the dialog parses. sOpt picks the mode: the tests pass 1 to prepay and 2 to
        // refund. sPatId names the patient, or 0 when the card number decides. sCardNo is added
        // only when a card is given.
        m.sValue = QStringLiteral("sOpt:%1,sPatId:%2,sPrivilegeId:80114011")
                       .arg(opt)
                       .arg(QString::fromLatin1(patient));
        if (card)
            m.sValue += QStringLiteral(",sCardNo:") + QString::fromLatin1(card);
        // EXPECT rather than ASSERT, so a refused message is reported with its text while the
        // dialog is still shown and returned.
        EXPECT_EQ(d->GetFmMess(nullptr, m), 1) << m.sValue.toStdString();
        show(d.get());
        return d;
    }
    void type(TkivLabeledEdit *e, const QString &text)
    {
        // Select-all plus Delete empties the box first, so a prefilled card number or amount is
        // replaced, not appended to. Typing an empty string leaves the box empty.
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        typeText(e, text);
    }
    void method(TfmCardAcount *d, const QString &name)
    {
        // findText needs the whole item text to match. An ASSERT failure here ends only this
        // helper, not the calling test.
        const int i = d->cbbMethod->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        d->cbbMethod->setCurrentIndex(i);
    }
    // Types the amounts and presses save; true when the dialog reports success.
    bool save(TfmCardAcount *d, const QString &cash, const QString &gift = QString())
    {
        // The dialog is activated first because several tests keep two dialogs open at once and
        // the keystrokes must reach this one. Both amount boxes are always retyped, so a gift left
        // out is typed as an empty string.
        activate(d);
        type(d->edtPreMoney, cash);
        type(d->edtDisamt, gift);
        // The click runs the whole save before it returns, including any payment dialog or message
        // box the fixture's handlers answer. m_isOK is read only after that.
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
        return d->m_isOK;
    }
    // "type:payflag:amount:memo" of the card's new rows, in writing order.
    QString rows(const QString &card)
    {
        // Only rows written by the test are read: the four seeded ids are skipped. Rows are sorted
        // by payflag and then amount, not by id. For example, cash rows of 0 and 50 and gift rows
        // of 10 and 20 read "0:1:0…,0:1:50…,0:9:10…,0:9:20…". Each amount is cast to text and
        // shortened by prepayShort. No rows gives an empty string.
        TADOQuery q;
        const QString sql =
            QStringLiteral("select type, payflag, cast(amount as varchar(20)) amount, memo, "
                           "patientid from t_cli_patient_payment where cardno = ") +
            SqlQuoted(card) + QStringLiteral(" and id not between 1089001 and 1089004 order by "
                                             "payflag, amount");
        // If the query fails, q stays inactive and the loop below adds nothing, so the result is
        // empty.
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList out;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("type"))->AsString() + u':' +
                       q.FieldByName(QStringLiteral("payflag"))->AsString() + u':' +
                       prepayShort(q.FieldByName(QStringLiteral("amount"))->AsString()) + u':' +
                       q.FieldByName(QStringLiteral("memo"))->AsString() + u':' +
                       q.FieldByName(QStringLiteral("patientid"))->AsString();
        return out.join(u',');
    }
    // The first row's columns joined by "/" (money with two decimals).
    QString joined(const QString &sql)
    {
        // Only the first row is read, and each column goes through prepayShort, so money reads in
        // short form ("150", "0/0"). The result is an empty string when the query fails or finds
        // nothing.
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        if (!q.Active() || q.IsEmpty())
            return QString();
        QStringList out;
        for (int i = 0; i < q.FieldCount(); ++i)
            out << prepayShort(q.Fields(i)->AsString());
        return out.join(u'/');
    }
    QString cardRow(const QString &card, const char *columns)
    {
        // The card number is quoted with SqlQuoted. The column list goes in as given, so it may
        // hold expressions such as count(*).
        return joined(QStringLiteral("select ") + QString::fromLatin1(columns) +
                      QStringLiteral(" from T_Bas_Card where cardno = ") + SqlQuoted(card));
    }
    QString patient(const char *id, const char *columns)
    {
        // The id goes in unquoted, so callers pass numeric ids only.
        return joined(QStringLiteral("select ") + QString::fromLatin1(columns) +
                      QStringLiteral(" from t_cli_patient where id = ") + QString::fromLatin1(id));
    }
    static QStringList listed(TkivInputGrid *sg, const char *field)
    {
        QStringList out;
        // Reading starts below the fixed rows and skips empty rows. The named field of each data
        // row is collected in display order, for example the two rows of code 1089901 for patient
        // 1080001.
        for (int r = sg->FixedRows(); r < sg->RowCount(); ++r)
            if (!sg->IsEmptyRow(r))
                out << sg->GetValue(QString::fromUtf8(field), QString(), r);
        return out;
    }
    ::testing::AssertionResult invariant()
    {
        // Only cards that exist now are passed on; count(*) reads "0" for a card not yet made.
        QStringList cards;
        for (const QString &c : kPrepayCards)
            if (cardRow(c, "count(*)") != QLatin1String("0"))
                cards << c;
        // MoneyInvariantBroken returns an empty string when the invariant holds, and otherwise a
        // description that becomes the failure message.
        const std::string broken = qeltest::MoneyInvariantBroken(*client, cards);
        if (broken.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << broken;
    }
};

// Each case sends the message to a fresh dialog that is never shown: 1 means accepted, -1 refused.
// A missing or non-numeric sOpt, a patient id that is not a plain number, and an empty message are
// all refused.
TEST_F(PrepayDialog, FormMessageValues)
{
    const struct {
        const char *name, *value;
        int answer;
    } cases[] = {
        {"complete", "sOpt:2,sPatId:1080001,sPrivilegeId:80114011", 1},
        {"with a card", "sOpt:1,sPatId:0,sCardNo:1080003,sPrivilegeId:80114011", 1},
        {"without sOpt", "sPatId:1080001,sPrivilegeId:80114011", -1},
        {"a non-number", "sOpt:x,sPatId:1080001,sPrivilegeId:80114011", -1},
        {"a patient id no number", "sOpt:1,sPatId:1080001 or 1=1,sPrivilegeId:80114011", -1},
        {"empty", "", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfmCardAcount d;
        TQelfmMess m;
        m.iMessType = 301;
        m.sValue = QString::fromLatin1(c.value);
        EXPECT_EQ(d.GetFmMess(nullptr, m), c.answer);
    }
    // What the refund dialog of a visit card shows.
    auto d = open(2, "1080001");
    EXPECT_EQ(d->lblPatname->text(), QStringLiteral("预存甲"));
    EXPECT_EQ(d->lblUsableAmt->text(), QStringLiteral("100.00"));
    EXPECT_EQ(d->lblDisamt->text(), QStringLiteral("20.00"));
    EXPECT_EQ(d->lblamount->text(), QStringLiteral("120.00"));
    EXPECT_EQ(d->edtCardNo->text(), QStringLiteral("1080001"));
    EXPECT_FALSE(d->edtCardNo->isEnabled());
    EXPECT_EQ(d->edtPreMoney->QelCaption(), QStringLiteral("退款金额："));
    EXPECT_FALSE(d->btnHandlerName->isEnabled());
    EXPECT_EQ(d->cbbMethod->count(), 1) << "a refund is paid back in cash";
    EXPECT_EQ(listed(d->SG, "code"), QStringList({QStringLiteral("1089901"),
                                                  QStringLiteral("1089901")}));
    // A class-1 card by its number: the card's holder and balances, the handler enabled.
    auto m = open(1, "0", "1080003");
    EXPECT_EQ(m->m_sCardClassID, QStringLiteral("1"));
    EXPECT_EQ(m->lblPatname->text(), QStringLiteral("预存丙"));
    EXPECT_EQ(m->lblDisamt->text(), QStringLiteral("50.00"));
    EXPECT_TRUE(m->btnHandlerName->isEnabled());
    EXPECT_GE(m->cbbMethod->findText(QStringLiteral("微信支付")), 0);
}

TEST_F(PrepayDialog, ChecksRefuseAndWriteNothing)
{
    // Each case opens a fresh dialog, and a card is typed only when one is given. The last case
    // types card 1080001, which already belongs to patient 1080001, into the dialog of patient
    // 1080002.
    const struct {
        const char *name;
        int opt;
        const char *patient, *card, *cash, *gift, *hint;
    } cases[] = {
        {"refund above the cash", 2, "1080001", nullptr, "100.01", "", "退款不能超过可用款"},
        {"gift refund above the gift", 2, "1080001", nullptr, "", "20.01",
         "退赠不能超过可赠送金额"},
        {"both zero", 1, "1080001", nullptr, "0", "0.00", "预交金额或赠送金额不能小等于零"},
        {"exponent", 1, "1080001", nullptr, "1e3", "", "金额不合法"},
        {"negative", 1, "1080001", nullptr, "-5", "", "金额不合法"},
        {"third decimal", 1, "1080001", nullptr, "100.005", "", "金额不合法"},
        {"another patient's card", 1, "1080002", "1080001", "10", "", "新卡已存在!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = open(c.opt, c.patient);
        if (c.card)
            type(d->edtCardNo, QString::fromLatin1(c.card));
        EXPECT_FALSE(save(d.get(), QString::fromLatin1(c.cash), QString::fromLatin1(c.gift)));
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.hint))) << hintText().toStdString();
        // Refused by the dialog itself, its box marked.
        EXPECT_TRUE(d->edtPreMoney->QelErrorState() || d->edtDisamt->QelErrorState() ||
                    d->edtCardNo->QelErrorState());
        // Card 1080001 is checked in every case, including the last one, where it is the card
        // typed. No new row and an unchanged cliamt of 100 show that nothing reached the server.
        EXPECT_EQ(rows(QStringLiteral("1080001")), QString());
        EXPECT_EQ(patient("1080001", "cliamt"), QStringLiteral("100"));
    }
    EXPECT_TRUE(invariant());
}

TEST_F(PrepayDialog, VisitCardRefundOfTheWholeCashAndGift)
{
    // Everything is refunded: cash 100 and gift 20.
    auto d = open(2, "1080001");
    ASSERT_TRUE(save(d.get(), QStringLiteral("100"), QStringLiteral("20"))) << hintText().toStdString();
    EXPECT_EQ(hintText(), QStringLiteral("退款成功"));
    // A type-1 cash row of 100 and a type-1 gift row of 20 with its memo. The patient goes to 0/0
    // and the card amount to 120 - 100 - 20 = 0.
    EXPECT_EQ(rows(QStringLiteral("1080001")),
              QStringLiteral("1:1:100::1080001,1:9:20:退款赠送:1080001"));
    EXPECT_EQ(patient("1080001", "cliamt, disamt"),
              QStringLiteral("0/0"));
    EXPECT_EQ(cardRow(QStringLiteral("1080001"), "amount"), QStringLiteral("0"));
    // Points go back with the money (rate 1 a yuan).
    EXPECT_EQ(joined(QStringLiteral("select jifen from T_Bas_Jifen_Record "
                                    "where PatientID = '1080001'")),
              QStringLiteral("-100"));
    EXPECT_TRUE(invariant());
}

TEST_F(PrepayDialog, VisitCardSavesByCardState)
{
    // A new number: the card is created, issued to the patient, in class "0".
    {
        // Patient 1080002 has no card, so the card box is open for typing. New card 1080077 ends
        // up in class "0" with state 1, held by 1080002 with cashmt 50, and the patient row takes
        // the card number and a cliamt of 50.
        auto d = open(1, "1080002");
        EXPECT_TRUE(d->edtCardNo->isEnabled());
        type(d->edtCardNo, QStringLiteral("1080077"));
        ASSERT_TRUE(save(d.get(), QStringLiteral("50"))) << hintText().toStdString();
        EXPECT_EQ(cardRow(QStringLiteral("1080077"),
                          "CardClassID, state, patientid, "
                          "cashmt"),
                  QStringLiteral("0/1/1080002/50"));
        // The group number only has to be set; its value is not checked.
        EXPECT_NE(cardRow(QStringLiteral("1080077"), "groupno"), QString());
        EXPECT_EQ(patient("1080002", "cardno, cliamt"),
                  QStringLiteral("1080077/50"));
        EXPECT_TRUE(invariant());
    }
    // A class-2 card keeps its class and making group.
    {
        // Card 1080004 held 50, so 50 + 10 = 60, and group 777 and class "2" stay as they were.
        auto d = open(1, "1080004", "1080004");
        ASSERT_TRUE(save(d.get(), QStringLiteral("10"))) << hintText().toStdString();
        EXPECT_EQ(cardRow(QStringLiteral("1080004"),
                          "CardClassID, groupno, cashmt"),
                  QStringLiteral("2/777/60"));
        EXPECT_TRUE(invariant());
    }
    // A lost card takes no money: the guard refuses inside the transaction.
    {
        // Card 1080008 is seeded with state 3 and no holder. After the refusal its state and its
        // amount of 0 are unchanged, and no row is written.
        auto d = open(1, "1080005");
        type(d->edtCardNo, QStringLiteral("1080008"));
        EXPECT_FALSE(save(d.get(), QStringLiteral("10")));
        EXPECT_TRUE(hintText().contains(QStringLiteral("该卡已作废、挂失或回收，不能预存")))
            << hintText().toStdString();
        EXPECT_EQ(cardRow(QStringLiteral("1080008"), "state, amount"),
                  QStringLiteral("3/0"));
        EXPECT_EQ(rows(QStringLiteral("1080008")), QString());
        // The refusal comes back from the server, so sessionErrors is emptied here, as after each
        // other server-side refusal in this file.
        sessionErrors.clear();
    }
    // A refund onto a number no card has.
    {
        // A refund for 1080005, which has cliamt 30 but no card, onto the unknown number 1080078.
        // It is refused with the planner's error text, which PrepayPlan checks too, and no card is
        // created.
        auto d = open(2, "1080005");
        type(d->edtCardNo, QStringLiteral("1080078"));
        EXPECT_FALSE(save(d.get(), QStringLiteral("10")));
        EXPECT_EQ(hintText(), QStringLiteral("未找到该卡号的预存信息，无法退款"));
        EXPECT_EQ(cardRow(QStringLiteral("1080078"), "count(*)"), QStringLiteral("0"));
    }
}

TEST_F(PrepayDialog, ANewCardsGiftIsTakenOnlyWhenAccepted)
{
    // There is no clean between the two passes. Declining first writes nothing, so the accepting
    // pass also starts from the seed; the order of the two passes therefore matters.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "yes" : "no");
        boxes.clear();
        boxAnswer = accept ? 6 : 7; // yes, no
        auto d = open(1, "1080002");
        type(d->edtCardNo, QStringLiteral("1080009"));
        EXPECT_EQ(save(d.get(), QStringLiteral("40")), accept);
        // Both passes must see the question naming the card's gift of 30.00.
        EXPECT_TRUE(boxes.join(u'|').contains(QStringLiteral("该卡号【1080009】有赠送金额：30.00")))
            << boxes.join(u'|').toStdString();
        // Declined: card 1080009 keeps state 0, no rows are written, and the patient's cliamt
        // stays 0.
        if (!accept) {
            EXPECT_EQ(rows(QStringLiteral("1080009")), QString());
            EXPECT_EQ(cardRow(QStringLiteral("1080009"), "state"), QStringLiteral("0"));
            EXPECT_EQ(patient("1080002", "cliamt"), QStringLiteral("0"));
            continue;
        }
        // Accepted: a cash row of 40 and a gift row of 30 with its memo, both on patient 1080002.
        // The card goes to cashmt 40 and amount 30 + 40 = 70, and the patient to 40/30.
        EXPECT_EQ(rows(QStringLiteral("1080009")),
                  QStringLiteral("0:1:40::1080002,0:9:30:预存添加新卡赠送:1080002"));
        EXPECT_EQ(patient("1080002", "cliamt, disamt"),
                  QStringLiteral("40/30"));
        EXPECT_EQ(cardRow(QStringLiteral("1080009"), "cashmt, "
                                                     "amount"),
                  QStringLiteral("40/70"));
        // Card 1080009 is not in kPrepayCards, so its invariant is checked directly.
        EXPECT_TRUE(qeltest::MoneyInvariantBroken(*client, {QStringLiteral("1080009")}).empty());
    }
}

TEST_F(PrepayDialog, MemberCardMovesOnlyTheCard)
{
    {
        // A class-1 prepayment of cash 50 and gift 10. Card cashmt becomes 100 + 50 = 150 and
        // amount 150 + 50 + 10 = 210, while the holder's row stays 0/0/0 and no short-message row
        // is written.
        auto d = open(1, "0", "1080003");
        ASSERT_TRUE(save(d.get(), QStringLiteral("50"), QStringLiteral("10")))
            << hintText().toStdString();
        EXPECT_EQ(hintText(), QStringLiteral("预存成功"));
        EXPECT_EQ(cardRow(QStringLiteral("1080003"), "cashmt, "
                                                     "amount"),
                  QStringLiteral("150/210"));
        EXPECT_EQ(patient("1080003", "cliamt, "
                                     "disamt, score"),
                  QStringLiteral("0/0/0"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_bas_ShortMessage")),
                  QStringLiteral("0"));
        EXPECT_TRUE(invariant());
    }
    // Gift only: class "1" still writes its cash row (of 0), a visit card none.
    {
        // A second save on the same card, gift only. rows() also returns the first block's 50 and
        // 10, and the zero cash row comes from the class-1 path. For visit card 1080001, a
        // gift-only save writes just the gift row.
        auto d = open(1, "0", "1080003");
        ASSERT_TRUE(save(d.get(), QString(), QStringLiteral("20"))) << hintText().toStdString();
        EXPECT_EQ(rows(QStringLiteral("1080003")),
                  QStringLiteral("0:1:0::1080003,0:1:50::1080003,0:9:10:预存赠送:1080003,"
                                 "0:9:20:预存赠送:1080003"));
        auto v = open(1, "1080001");
        ASSERT_TRUE(save(v.get(), QString(), QStringLiteral("20"))) << hintText().toStdString();
        EXPECT_EQ(rows(QStringLiteral("1080001")), QStringLiteral("0:9:20:预存赠送:1080001"));
        EXPECT_TRUE(invariant());
    }
}

TEST_F(PrepayDialog, OpenedWithThePatientOnlyTheCardsClassDecides)
{
    // As the patient list and the member archive open it: message 301 with the patient.
    const struct {
        const char *patient, *cardClass, *caption, *cash, *gift;
        const char *cardAfter, *patientAfter; // cashmt/amount, cliamt/disamt
    } cases[] = {
        {"1080003", "1", "会员卡【预存】", "100.00", "50.00", "200/260", "0/0"},
        {"1080004", "2", "会员卡【预存】", "50.00", "0.00", "150/160", "150/10"},
        {"1080001", "0", "就诊卡【预存】", "100.00", "20.00", "200/230", "200/30"},
    };
    // Each case saves cash 100 and gift 10. Class 1: card 100 + 100 = 200 and 150 + 110 = 260,
    // patient untouched. Class 2: card 50 + 100 = 150 and 50 + 110 = 160, patient cliamt 50 + 100
    // = 150 and disamt 10. Class 0: card 200 and 120 + 110 = 230, patient 200 and 20 + 10 = 30.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.patient);
        auto d = open(1, c.patient);
        EXPECT_EQ(d->m_sCardClassID, QLatin1String(c.cardClass));
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(d->edtCardNo->text(), QLatin1String(c.patient));
        // When a patient is given, the card box holds that patient's card and is locked, whatever
        // the class.
        EXPECT_FALSE(d->edtCardNo->isEnabled());
        EXPECT_EQ(d->lblUsableAmt->text(), QLatin1String(c.cash));
        EXPECT_EQ(d->lblDisamt->text(), QLatin1String(c.gift));
        ASSERT_TRUE(save(d.get(), QStringLiteral("100"), QStringLiteral("10")))
            << hintText().toStdString();
        EXPECT_EQ(cardRow(QLatin1String(c.patient), "cashmt, amount"), QLatin1String(c.cardAfter));
        EXPECT_EQ(patient(c.patient, "cliamt, disamt"), QLatin1String(c.patientAfter));
        EXPECT_TRUE(invariant());
    }
    // A refund of the class-1 card, opened the same way, is bounded by the card's cash.
    auto r = open(2, "1080003");
    // 200 - 150 leaves 50 on the card; the class-1 holder's cliamt stays 0.
    EXPECT_EQ(r->lblUsableAmt->text(), QStringLiteral("200.00"));
    ASSERT_TRUE(save(r.get(), QStringLiteral("150"))) << hintText().toStdString();
    EXPECT_EQ(cardRow(QStringLiteral("1080003"), "cashmt"), QStringLiteral("50"));
    EXPECT_EQ(patient("1080003", "cliamt"), QStringLiteral("0"));
    EXPECT_TRUE(invariant());
}

TEST_F(PrepayDialog, ACardUpdateThatFindsNoRowRefusesTheWholeSave)
{
    // The statements of a save that took the wrong class for card 1080004 (class "2"):
    // nothing may land on the member's row alone.
    qint64 key = 1089600;
    // A plan built as if card 1080004 were class "0", run directly on the fixture's connection
    // rather than through the dialog.
    qel::people::TPrepayInput in;
    in.cardNo = QStringLiteral("1080004");
    in.cardClass = QStringLiteral("0");
    in.patientId = QStringLiteral("1080004");
    in.typeId = QStringLiteral("9021");
    in.payFlag = QStringLiteral("1");
    in.serverTime = QStringLiteral("2026-01-05 10:00:00");
    in.cash = Currency::fromInt(100);
    // Keys start at 1089601 and keep counting across both passes.
    in.newKey = [&key] { return ++key; };
    for (const bool memberPath : {false, true}) {
        SCOPED_TRACE(memberPath ? "class 1 path" : "visit card path");
        const auto plan = memberPath ? qel::people::PlanMemberCardPrepay(in)
                                     : qel::people::PlanVisitCardPrepay(in);
        // Both planners accept the input. Each produces a statement list that is run below as one
        // transaction.
        ASSERT_TRUE(plan.ok);
        TStringList sqls;
        for (const QString &sql : plan.statements)
            sqls.Add(sql);
        // The transaction is refused with the card-not-found message and none of it is kept: card
        // and patient stay at 50, and no payment row remains.
        EXPECT_FALSE(client->TransSQL(sqls, QString()));
        EXPECT_TRUE(client->LastError().contains(QStringLiteral("没找到卡【1080004】信息")))
            << client->LastError().toStdString();
        EXPECT_EQ(cardRow(QStringLiteral("1080004"), "cashmt"), QStringLiteral("50"));
        EXPECT_EQ(patient("1080004", "cliamt"), QStringLiteral("50"));
        EXPECT_EQ(rows(QStringLiteral("1080004")), QString());
    }
    EXPECT_TRUE(invariant());
}

TEST_F(PrepayDialog, TwoWorkstationsRefundingTheWholeBalance)
{
    // Both opened on a cash balance of 100; the second save finds it spent.
    auto first = open(2, "1080001");
    auto second = open(2, "1080001");
    ASSERT_TRUE(save(first.get(), QStringLiteral("100"))) << hintText().toStdString();
    // The second dialog still shows 100, but its save is refused with the refund-above-cash hint.
    // The balance is paid out once, and patient and card cash stay at 0.
    EXPECT_FALSE(save(second.get(), QStringLiteral("100")));
    EXPECT_TRUE(hintText().contains(QStringLiteral("退款不能超过可用款"))) << hintText().toStdString();
    sessionErrors.clear();
    EXPECT_EQ(patient("1080001", "cliamt"), QStringLiteral("0"));
    EXPECT_EQ(cardRow(QStringLiteral("1080001"), "cashmt"), QStringLiteral("0"));
    EXPECT_TRUE(invariant());
    // The class-1 card: another workstation, on its own connection, refunds while this
    // dialog is open.
    auto a = open(2, "0", "1080003");
    {
        // A second connection to the server stands in for the other workstation. The refund plan
        // of 100 runs through it while dialog a is open.
        const auto other = qeltest::connectClient(*server);
        ASSERT_TRUE(other);
        // Keys start at 1089501, the range deleted after this block.
        qint64 key = 1089500;
        qel::people::TPrepayInput in;
        in.refund = true;
        in.cardNo = QStringLiteral("1080003");
        in.cardClass = QStringLiteral("1");
        in.patientId = QStringLiteral("1080003");
        in.payFlag = QStringLiteral("1");
        in.serverTime = QStringLiteral("2026-01-05 10:00:00");
        in.cash = Currency::fromInt(100);
        in.newKey = [&key] { return ++key; };
        const auto plan = qel::people::PlanMemberCardPrepay(in);
        ASSERT_TRUE(plan.ok);
        TStringList sqls;
        for (const QString &sql : plan.statements)
            sqls.Add(sql);
        ASSERT_TRUE(other->TransSQL(sqls, QString())) << other->LastError().toStdString();
    }
    // The dialog opened on cash 100 is refused for 60 because the card now holds 0. The card
    // amount of 150 - 100 = 50 remains.
    EXPECT_FALSE(save(a.get(), QStringLiteral("60")));
    EXPECT_TRUE(hintText().contains(QStringLiteral("退款不能超过可用款"))) << hintText().toStdString();
    sessionErrors.clear();
    EXPECT_EQ(cardRow(QStringLiteral("1080003"), "cashmt, amount"), QStringLiteral("0/50"));
    EXPECT_TRUE(invariant());
    // The other workstation's rows and the card's seeded 100/150 are restored by hand, so the
    // invariant still holds for the next round.
    exec(QStringLiteral("delete from t_cli_patient_payment where id between 1089501 and 1089509"));
    exec(QStringLiteral("update T_Bas_Card set cashmt = 100, amount = 150 where cardno = '1080003'"));
    // Reassigning a destroys the earlier dialog; a and b then both open on the same 100/150.
    a = open(2, "0", "1080003");
    auto b = open(2, "0", "1080003");
    // a refunds cash 60 and gift 50: cashmt 100 - 60 = 40 and amount 150 - 110 = 40. b's 60 is
    // more than the 40 left and is refused.
    ASSERT_TRUE(save(a.get(), QStringLiteral("60"), QStringLiteral("50"))) << hintText().toStdString();
    EXPECT_FALSE(save(b.get(), QStringLiteral("60")));
    sessionErrors.clear();
    EXPECT_EQ(cardRow(QStringLiteral("1080003"), "cashmt, "
                                                 "amount"),
              QStringLiteral("40/40"));
    EXPECT_TRUE(invariant());
}

TEST_F(PrepayDialog, ScanCodePrepaymentIsTakenBeforeTheRows)
{
    // Cancelled: nothing written.
    {
        // Closing the payment dialog unpaid cancels the save. The dialog appeared exactly once,
        // and no row was written.
        auto d = open(1, "1080001");
        method(d.get(), QStringLiteral("微信支付"));
        WhenShown<TfThirdPartyPay> pay([](TfThirdPartyPay *p) { p->close(); });
        EXPECT_FALSE(save(d.get(), QStringLiteral("30")));
        EXPECT_EQ(pay.shown, 1);
        EXPECT_EQ(rows(QStringLiteral("1080001")), QString());
    }
    // Paid: the record points at the cash row.
    {
        auto d = open(1, "1080001");
        method(d.get(), QStringLiteral("微信支付"));
        QString rowsWhilePaying = QStringLiteral("?");
        // This handler runs while the save waits on the payment dialog. It checks that only the
        // cash of 30 is charged, not the gift of 5, and reads rows() before paying. An empty
        // result there shows that no row is written before the payment succeeds.
        WhenShown<TfThirdPartyPay> pay([&](TfThirdPartyPay *p) {
            activate(p);
            EXPECT_EQ(p->QelJe(), QStringLiteral("30.00"));
            rowsWhilePaying = rows(QStringLiteral("1080001"));
            p->leBarCode->setText(QStringLiteral("9900"));
            QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
        });
        ASSERT_TRUE(save(d.get(), QStringLiteral("30"), QStringLiteral("5")))
            << hintText().toStdString();
        EXPECT_EQ(rowsWhilePaying, QString());
        // The only record with status 1 points at m_sPayid, the id of the cash row, and that row
        // carries payflag 101.
        EXPECT_EQ(scalar(QStringLiteral("select cast(r.relationid as varchar(20)) from "
                                        "T_Bas_ThirdPartyPay_Record r where r.status = 1")),
                  d->m_sPayid);
        EXPECT_EQ(scalar(QStringLiteral("select payflag from t_cli_patient_payment where id = ") +
                         d->m_sPayid),
                  QStringLiteral("101"));
        EXPECT_TRUE(invariant());
    }
    // Paid, but the rows cannot be written: the payment goes back, recorded once.
    {
        // The earlier block's records are removed so the count below sees only this payment.
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
        const QString before = patient("1080001", "cliamt");
        auto d = open(1, "1080001");
        method(d.get(), QStringLiteral("微信支付"));
        QString outTradeNo;
        WhenShown<TfThirdPartyPay> pay([&](TfThirdPartyPay *p) {
            activate(p);
            p->leBarCode->setText(QStringLiteral("9900"));
            QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
            outTradeNo = p->out_trade_no;
        });
        // While fault is alive, the server fails statements matching that insert, so this save's
        // rows cannot be written after the payment has succeeded.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into t_cli_patient_payment"));
        EXPECT_FALSE(save(d.get(), QStringLiteral("40")));
        EXPECT_GE(fault.hits(), 1);
        // The order at the payment service was refunded in full, 4000 fen for the 40 paid. Exactly
        // one record carries the refund, and cliamt is unchanged.
        const auto o = order(true, outTradeNo);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->refunded(), 4000);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_ThirdPartyPay_Record where "
                                        "refundmoney > 0")),
                  QStringLiteral("1"));
        EXPECT_EQ(patient("1080001", "cliamt"), before);
        EXPECT_TRUE(invariant());
        sessionErrors.clear();
    }
}

// Two cashiers' workstations on one patient's scan-code prepayments: the first loses the
// server (or her hold on the payment) while the payer pays, as the payment goes out (the
// order stays unknown to her) or once it is paid, before the card rows; the second (the
// fixture's own connection) then takes a prepayment for the same patient or settles the page.
// After every step what the payer was charged at the service, less what went back, is what
// the card was credited plus what the page still lists; the money is paid back once, and a
// second prepayment never charges the payer for nothing.
class PrepayAcrossWorkstations : public PrepayDialog
{
protected:
    void TearDown() override
    {
        // Tests point para->ATCPClient at a first-workstation connection. It is set back to the
        // fixture's client before the base teardown cleans up, even when a test ended early.
        para->ATCPClient = client.get();
        PrepayDialog::TearDown();
    }
    // The first cashier's workstation, reached through relay when given: a connection of its
    // own with the caches a login loads; the session's windows talk through it from here on.
    std::unique_ptr<TkivTCPClient> firstWorkstation(const qeltest::TcpRelay *relay = nullptr)
    {
        // With a relay, the client connects to the relay's local port and waits up to 5000 ms;
        // without one, it connects straight to the server. On failure nullptr is returned before
        // para is changed.
        std::unique_ptr<TkivTCPClient> c;
        if (relay) {
            c = std::make_unique<TkivTCPClient>();
            c->SetHostPort(QStringLiteral("127.0.0.1"), relay->port());
            if (!c->SyncConnected(5000))
                return nullptr;
        } else if (!(c = qeltest::connectClient(*server))) {
            return nullptr;
        }
        // From here on the session's windows go through this connection. The DataDict and
        // CodeDetail caches are loaded through it, as a login would load them.
        para->ATCPClient = c.get();
        EXPECT_TRUE(dm->LoadSQLCache(QStringLiteral("DataDict"), QString()));
        EXPECT_TRUE(dm->LoadSQLCache(QStringLiteral("CodeDetail"), QString()));
        return c;
    }
    // A WeChat prepayment of amount onto patient 1080001's visit card from the dialog as the
    // patient list opens it; a payment dialog that opens is handed to pay (and cancelled when
    // still open after). Whether it was saved; said: the last hint.
    bool prepay(const QString &amount, const std::function<void(TfThirdPartyPay *)> &pay)
    {
        // Each call opens a new dialog for patient 1080001. handlePayment, from the base fixture,
        // passes the payment dialog to pay.
        auto d = open(1, "1080001");
        method(d.get(), QStringLiteral("微信支付"));
        WhenShown<TfThirdPartyPay> payment([&](TfThirdPartyPay *p) { handlePayment(p, pay); });
        const bool saved = save(d.get(), amount);
        // The hint is kept in said because later steps replace it.
        said = hintText();
        return saved;
    }
    static void payWith(TfThirdPartyPay *p, const char *code)
    {
        p->leBarCode->setText(QString::fromLatin1(code));
        QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
    }
    // The page opened from the deposit list, the order's row settled as the cashier does once
    // it is three minutes old; false when the row is not on the page.
    bool settleOnPage(const QString &outTradeNo)
    {
        // The record is backdated by ten minutes, past the three-minute age at which the page
        // settles a row.
        exec(QStringLiteral("update T_Bas_ThirdPartyPay_Record set optdate = dateadd(minute, "
                            "-10, getdate()) where outtradeno = '") +
             outTradeNo + QLatin1Char('\''));
        bool listed = false;
        // The deposit list is shown, and its scan-pay action opens the page. The WhenShown handler
        // settles the row and closes the page, and page.shown is checked right after the trigger.
        TfDepositVeiw list;
        show(&list);
        WhenShown<TfScanPayUnsettled> page([&](TfScanPayUnsettled *p) {
            activate(p);
            // FindRow gives a positive row when the order is listed. The problem column and the
            // settle hint are captured before the page closes.
            const int row = p->SG->FindRow(QStringLiteral("outtradeno"), outTradeNo);
            listed = row > 0;
            if (listed) {
                problem = p->SG->GetValue(QStringLiteral("problem"), QString(), row);
                clickRow(p->SG, row);
                QTest::mouseClick(p->btnSettle, Qt::LeftButton);
                said = hintText();
            }
            p->close();
        });
        list.act_ScanPaySettle->trigger();
        EXPECT_EQ(page.shown, 1);
        return listed;
    }
    // Fen charged at the service for the orders on record and fen it paid back; the card's
    // cash credited since the seed; what the page lists of the patient's money.
    struct Money {
        qint64 charged = 0, refunded = 0, credited = 0, listed = 0;
        // The defaulted comparison covers all four fields, so moneyHolds needs an exact match.
        bool operator==(const Money &) const = default;
    };
    Money money()
    {
        Money m;
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select outtradeno from T_Bas_ThirdPartyPay_Record"), &q, QString(),
            false));
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            if (const auto o = order(true, q.Fields(0)->AsString())) {
                // For each recorded order, charges times amount is what the service took, for
                // example 4000 for one 40-yuan payment. refunded() adds what it paid back.
                m.charged += o->charges * o->amount;
                m.refunded += o->refunded();
            }
        // The scalar is parsed as Currency, and raw() / 100 gives fen, so a credit of 40 yuan
        // reads 4000.
        const auto fen = [this](const QString &sql) {
            Currency c;
            Currency::tryParse(scalar(sql), c);
            return c.raw() / 100;
        };
        // Credited is the card's cash above its seeded 100.
        m.credited = fen(QStringLiteral("select cashmt - 100 from T_Bas_Card where cardno = "
                                        "'1080001'"));
        // Listed is what the unsettled view still holds for the patient: paid less refunded.
        m.listed = fen(QStringLiteral("select sum(paymoney - refundmoney) from "
                                      "v_Bas_ThirdPartyPay_Unsettled where patientid = 1080001"));
        return m;
    }
    ::testing::AssertionResult moneyHolds(const Money &expected)
    {
        const Money m = money();
        // Two checks come first. The money must balance: charged less refunded equals credited
        // plus listed, for example 4000 - 0 = 0 + 4000 after a lost payment. Every figure must
        // also equal the expected one. Only then is the row invariant checked.
        if (m.charged - m.refunded != m.credited + m.listed || !(m == expected))
            return ::testing::AssertionFailure()
                   << "charged " << m.charged << ", refunded " << m.refunded << ", credited "
                   << m.credited << ", listed " << m.listed << " (expected " << expected.charged
                   << ", " << expected.refunded << ", " << expected.credited << ", "
                   << expected.listed << ")";
        return invariant();
    }

    // said holds the last hint from prepay() or settleOnPage(); problem holds the page's problem
    // column for the settled row.
    QString said, problem;
};

TEST_F(PrepayAcrossWorkstations, APaymentTakenWithoutItsCardRowsIsListedAndPaidBackOnce)
{
    // Cut says when the relay to the first workstation drops, and Then says what the second
    // workstation does next. SecondPrepayRefused falls through to the page.
    enum Cut { AsThePaymentGoesOut, BeforeTheCardRows };
    enum Then { SecondPrepayPaysItBack, SecondPrepayRefused, ThePage };
    const struct {
        const char *name;
        Cut cut;
        Then then;
    } cases[] = {
        {"cut as the payment goes out, another prepayment", AsThePaymentGoesOut,
         SecondPrepayPaysItBack},
        {"cut as the payment goes out, the page", AsThePaymentGoesOut, ThePage},
        {"cut before the card rows, another prepayment", BeforeTheCardRows, SecondPrepayPaysItBack},
        {"cut before the card rows, the pay-back declined", BeforeTheCardRows, SecondPrepayRefused},
        {"cut before the card rows, the page", BeforeTheCardRows, ThePage},
    };
    // The hook in place is kept and restored at the end of each pass.
    const auto allow = qel::pay::httpHooks().allowUrl;
    const auto pays = [](TfThirdPartyPay *p) { payWith(p, "9900"); };
    const QString question = QStringLiteral("该病人的一笔微信支付40.00元扫码支付已收款但会员卡未入账，"
                                            "是否原路退回给付款人？");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts from a fresh seed and a new relay, because the previous pass left an
        // order, records and credit behind.
        clean();
        seed();
        qeltest::TcpRelay relay(server->port());
        std::unique_ptr<TkivTCPClient> first = firstWorkstation(&relay);
        ASSERT_NE(first, nullptr);
        bool cutAtPayment = c.cut == AsThePaymentGoesOut;
        // The wrapper cuts the relay on the first micropay request only, then defers to the kept
        // hook, so the request itself still goes out: the payer is charged while the first
        // workstation's link is already gone.
        qel::pay::httpHooks().allowUrl = [&](const QUrl &u, QString &reason) {
            if (cutAtPayment && u.path().endsWith(QLatin1String("/pay/micropay"))) {
                cutAtPayment = false;
                relay.cut();
            }
            return allow(u, reason);
        };
        QString lost;
        bool firstPaid = false;
        // The first prepayment must fail in every case. The handler keeps the order number and
        // whether the payment dialog saw the order paid. For BeforeTheCardRows it cuts the relay
        // only after the payment succeeded.
        EXPECT_FALSE(prepay(QStringLiteral("40"), [&](TfThirdPartyPay *p) {
            payWith(p, "9900");
            lost = p->out_trade_no;
            firstPaid = p->m_isOK;
            if (c.cut == BeforeTheCardRows)
                relay.cut();
        }));
        // The first workstation sees the order paid only when the cut came after the payment.
        EXPECT_EQ(firstPaid, c.cut == BeforeTheCardRows);
        // The session goes back to the fixture's connection before the dead client is destroyed,
        // and the errors from the lost connection are cleared.
        para->ATCPClient = client.get();
        first.reset();
        sessionErrors.clear();
        // Exactly one connection passed through the relay, so the first workstation did not
        // reconnect.
        EXPECT_EQ(relay.accepted(), 1) << "no reconnection reached the server";
        ASSERT_TRUE(order(true, lost));
        // The payer was charged; nothing went back without its record, which is listed.
        EXPECT_TRUE(moneyHolds({4000, 0, 0, 4000}));

        // The box list and the payment-dialog count are reset so that only the second
        // workstation's step is counted.
        boxes.clear();
        paymentDialogs = 0;
        switch (c.then) {
        // The second prepayment asks once whether to pay the lost 40 back, then takes its own
        // payment through a single payment dialog.
        case SecondPrepayPaysItBack:
            EXPECT_TRUE(prepay(QStringLiteral("40"), pays))
                << said.toStdString();
            EXPECT_EQ(boxes, QStringList{question});
            EXPECT_EQ(paymentDialogs, 1);
            break;
        case SecondPrepayRefused:
            // Answering 7 (no) stops the prepayment before any payment dialog opens. The hint
            // names the unposted payment, and the money is as before.
            onBox = [](const QString &) { return 7; }; // IDNO
            EXPECT_FALSE(prepay(QStringLiteral("40"), {}));
            onBox = nullptr;
            EXPECT_EQ(boxes, QStringList{question});
            EXPECT_EQ(paymentDialogs, 0) << "no second order beside the first";
            EXPECT_TRUE(said.contains(QStringLiteral("已收款但未入账会员卡"))) << said.toStdString();
            EXPECT_TRUE(moneyHolds({4000, 0, 0, 4000}));
            [[fallthrough]];
        // On the page, the problem reads as an unknown result only for the case cut as the payment
        // went out and sent straight to the page; in every other case the order shows as paid but
        // not credited. Settling asks once, pays the 40 back and removes the row, so a second
        // settle finds nothing. A fresh prepayment then goes through without any question.
        case ThePage:
            boxes.clear();
            ASSERT_TRUE(settleOnPage(lost));
            EXPECT_EQ(problem, c.cut == AsThePaymentGoesOut && c.then == ThePage
                                   ? QStringLiteral("支付结果未知")
                                   : QStringLiteral("已收款，会员卡未入账"));
            EXPECT_EQ(boxes, QStringList{QStringLiteral("该笔支付已收款但会员卡未入账，是否原路退回给付款人？")});
            EXPECT_TRUE(said.endsWith(QStringLiteral("该笔支付未入账会员卡，已原路退回")))
                << said.toStdString();
            EXPECT_TRUE(moneyHolds({4000, 4000, 0, 0}));
            EXPECT_FALSE(settleOnPage(lost)) << "paid back, it leaves the page";
            // The next prepayment takes a new order and credits it.
            boxes.clear();
            EXPECT_TRUE(prepay(QStringLiteral("40"), pays))
                << said.toStdString();
            EXPECT_EQ(boxes, QStringList());
            break;
        }
        // Every path ends with the same totals: two orders of 4000 charged, the lost one paid back
        // once, the new one credited, nothing listed, and two records.
        EXPECT_EQ(said, QStringLiteral("预存成功"));
        EXPECT_TRUE(moneyHolds({8000, 4000, 4000, 0}));
        EXPECT_EQ(order(true, lost)->refunds.size(), 1) << "paid back once";
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_ThirdPartyPay_Record")),
                  QStringLiteral("2"));
        qel::pay::httpHooks().allowUrl = allow;
    }
}

// The first cashier's payment is paid, and her hold on it is lost (cleared in 数据锁管理)
// before her card rows are written: the second cashier's prepayment pays it back to the
// payer, and the first one's rows then credit nothing.
TEST_F(PrepayAcrossWorkstations, APaymentPaidBackElsewhereIsNeverCredited)
{
    // No relay here: the first workstation connects directly.
    std::unique_ptr<TkivTCPClient> first = firstWorkstation();
    ASSERT_NE(first, nullptr);
    QString lost, secondSaid;
    bool secondSaved = false;
    const bool saved = prepay(QStringLiteral("40"), [&](TfThirdPartyPay *p) {
        payWith(p, "9900");
        ASSERT_TRUE(p->m_isOK) << hintText().toStdString();
        lost = p->out_trade_no;
        // This runs inside the first payment dialog after it has been paid. A request carrying the
        // hold's key for the record is sent over the fixture's connection. The second cashier's
        // whole prepayment then runs on that connection, and the first connection is restored
        // before the first save continues.
        QString key = qel::inpatient::ScanPayHolds::KeyOf(p->m_sTPRID);
        ASSERT_TRUE(client->SendSyncString(50, key, 1, 0)) << key.toStdString();
        para->ATCPClient = client.get();
        secondSaved =
            prepay(QStringLiteral("40"), [](TfThirdPartyPay *second) { payWith(second, "9900"); });
        secondSaid = said;
        para->ATCPClient = first.get();
    });
    para->ATCPClient = client.get();
    sessionErrors.clear();
    EXPECT_TRUE(secondSaved) << secondSaid.toStdString();
    // The first save then fails with the hint that the record was refunded or changed. Its order
    // was refunded once, and the totals match the page case: 8000 charged, 4000 paid back, 4000
    // credited.
    EXPECT_FALSE(saved);
    EXPECT_EQ(said, QStringLiteral("支付记录已退款或已被修改"));
    ASSERT_TRUE(order(true, lost));
    EXPECT_EQ(order(true, lost)->refunds.size(), 1);
    EXPECT_TRUE(moneyHolds({8000, 4000, 4000, 0}));
}

TEST_F(PrepayDialog, SmsAndReceipt)
{
    // State 0 is set on the short-message templates of classes 1 and 2 before the saves that send
    // messages.
    exec(QStringLiteral("update T_Bas_SMS_Template set state = 0 where classid in (1, 2)"));
    QList<QPair<QString, QString>> printed;
    QString printedCode;
    // This replaces printing: it keeps the report code and parameters of the last print request
    // and ignores the third argument.
    const auto capture = [&](const QString &code, const QList<QPair<QString, QString>> &params,
                             int) {
        printedCode = code;
        printed = params;
    };
    // A prepayment with "保存后打印" ticked, then a refund.
    auto d = open(1, "1080001");
    d->OnPrint = capture;
    QTest::mouseClick(d->chkPrint, Qt::LeftButton);
    // Cash 50 on top of 100 gives the balance of 150 in the first message, and the refund of 20
    // gives 130 in the second. Both go to patient 1080001's seeded phone number.
    ASSERT_TRUE(save(d.get(), QStringLiteral("50"))) << hintText().toStdString();
    EXPECT_EQ(printedCode, QStringLiteral("CardPrePrint"));
    // The receipt gets the card, the new record's code m_rrid, and card class "0".
    EXPECT_EQ(printed, (QList<QPair<QString, QString>>{{QStringLiteral("cardno"), QStringLiteral("1080001")},
                                                       {QStringLiteral("code"), d->m_rrid},
                                                       {QStringLiteral("cardclassid"), QStringLiteral("0")}}));
    auto r = open(2, "1080001");
    EXPECT_TRUE(r->chkPrint->isChecked()) << "the choice is kept for the workstation";
    r->OnPrint = capture;
    ASSERT_TRUE(save(r.get(), QStringLiteral("20"))) << hintText().toStdString();
    TADOQuery q;
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("select MessType, Content, SendNum from "
                                                  "t_bas_ShortMessage order by id"),
                                   &q, QString(), false));
    QStringList sms;
    for (q.First(); q.Active() && !q.Eof(); q.Next())
        sms << q.FieldByName(QStringLiteral("MessType"))->AsString() + u'|' +
                   q.FieldByName(QStringLiteral("SendNum"))->AsString() + u'|' +
                   q.FieldByName(QStringLiteral("Content"))->AsString();
    // Messages are ordered by id, so the prepayment's comes before the refund's.
    ASSERT_EQ(sms.size(), 2) << sms.join(u'\n').toStdString();
    EXPECT_TRUE(sms[0].startsWith(QStringLiteral("1|13900000001|预存甲您好"))) << sms[0].toStdString();
    EXPECT_TRUE(sms[0].contains(QStringLiteral("余额150"))) << sms[0].toStdString();
    EXPECT_TRUE(sms[1].startsWith(QStringLiteral("2|13900000001|预存甲您好"))) << sms[1].toStdString();
    EXPECT_TRUE(sms[1].contains(QStringLiteral("余额130"))) << sms[1].toStdString();

    // Reprint from the records grid: a receipt row; nothing selected is refused.
    auto v = open(1, "1080001");
    v->OnPrint = capture;
    printedCode.clear();
    // The first data row below the fixed rows is selected before reprinting, and the reprint
    // passes only that record's code.
    clickRow(v->SG, v->SG->FixedRows());
    v->ReprintSelected();
    EXPECT_EQ(printedCode, QStringLiteral("CardPrePrint"));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].first, QStringLiteral("code"));
    EXPECT_FALSE(printed[0].second.isEmpty());
    printedCode.clear();
    // Patient 1080002 has no records, so nothing can be selected; the reprint is refused and
    // nothing is printed.
    auto empty = open(1, "1080002");
    empty->OnPrint = capture;
    empty->ReprintSelected();
    EXPECT_EQ(hintText(), QStringLiteral("请选择补打单"));
    EXPECT_EQ(printedCode, QString());
    EXPECT_TRUE(invariant());
}

// The card list lends itself as a picker; a double stands in for it here.
class PrepayCardPickerDouble : public TQelForm
{
public:
    // Only message 301 is answered. The double keeps the asked value and writes the picked card
    // number back into the same message, which the dialog then puts in its card box. Any other
    // message returns 0.
    int GetFmMess(QObject *, TQelfmMess &m) override
    {
        if (m.iMessType != 301)
            return 0;
        asked = m.sValue;
        m.sValue = QStringLiteral("1080077");
        return 1;
    }
    // Static, so the test can read it after the dialog has used the double.
    static inline QString asked;
};

TEST_F(PrepayDialog, DoubleClickOnTheCardBoxPicksACard)
{
    const QString picker = QStringLiteral("TfVIPCardView");
    // The card list's own creator is put back afterwards; the test stands in for it.
    struct PrepayRestorePicker {
        QString name;
        // The registered creator is captured when the guard is built, before the test replaces it.
        // The destructor reinstalls it, also when an assertion ends the test early.
        qel::module::TFormMaker creator =
            qel::module::FormMaker(qel::module::TFormUse::Window, name);
        ~PrepayRestorePicker()
        {
            qel::module::SetForm(qel::module::TFormUse::Window, name, creator);
        }
    } restore{picker};
    // With an empty creator registered, the double-click is refused with the list-unavailable hint
    // and the box stays empty.
    qel::module::SetWindow(picker, {});
    auto d = open(1, "1080002");
    QTest::mouseDClick(d->edtCardNo, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("会员卡列表不可用"));
    EXPECT_EQ(d->edtCardNo->text(), QString());
    // Once the double is registered, the dialog of patient 1080002, who has no card, asks it for
    // class "0" and takes the number it returns.
    qel::module::SetWindow(picker, [] { return new PrepayCardPickerDouble(); });
    QTest::mouseDClick(d->edtCardNo, Qt::LeftButton);
    EXPECT_EQ(PrepayCardPickerDouble::asked, QStringLiteral("0")) << "the card class asked for";
    EXPECT_EQ(d->edtCardNo->text(), QStringLiteral("1080077"));
}

TEST(PrepayPlan, AmountsAndStatements)
{
    const struct {
        const char *text;
        bool ok;
        const char *canonical;
    } amounts[] = {
        {"", true, "0.00"},      {"100", true, "100.00"},  {" 7.5 ", true, "7.50"},
        {"100.00", true, "100.00"}, {"1e3", false, ""},    {"-5", false, ""},
        {"+5", false, ""},       {"100.005", false, ""},   {"1,000", false, ""},
        {"12345678", false, ""}, {"1)+(9", false, ""},     {"0x10", false, ""},
    };
    // ParsePrepayAmount accepts an empty text as zero and trims spaces. It refuses signs,
    // exponents, a third decimal, group separators, an eight-digit whole part, hex and
    // expressions.
    for (const auto &a : amounts) {
        Currency c;
        EXPECT_EQ(qel::people::ParsePrepayAmount(QString::fromLatin1(a.text), c), a.ok) << a.text;
        if (a.ok) {
            EXPECT_EQ(c.toFixed(2), QString::fromLatin1(a.canonical)) << a.text;
        }
    }
    qint64 key = 500;
    // A refund of cash 100 and gift 20 on card K'1 in class 2, through the visit-card planner;
    // keys start at 501.
    qel::people::TPrepayInput in;
    in.cardNo = QStringLiteral("K'1");
    in.cardClass = QStringLiteral("2");
    in.patientId = QStringLiteral("42");
    in.typeId = QStringLiteral("9021");
    in.payFlag = QStringLiteral("1");
    in.cash = Currency::fromInt(100);
    in.gift = Currency::fromInt(20);
    in.refund = true;
    in.newKey = [&key] { return ++key; };
    const qel::people::TPrepayPlan plan = qel::people::PlanVisitCardPrepay(in);
    ASSERT_TRUE(plan.ok);
    // The quote in the card number is doubled. The first statement calls the card check with the
    // mode 'refund' and both amounts.
    EXPECT_TRUE(plan.statements[0].startsWith(
        QStringLiteral("exec p_cli_CheckMemberCard 'K''1','42','refund',100,20")))
        << plan.statements[0].toStdString();
    // A refund subtracts cash and gift from amount and only the cash from cashmt. The update names
    // the card class, and an existing card's group number is left alone.
    EXPECT_TRUE(plan.statements[1].contains(
        QStringLiteral("amount=isnull(amount,0)-100.00-20.00,cashmt=isnull(cashmt,0)-100.00 "
                       "where cardno='K''1' and CardClassID='2'")))
        << plan.statements[1].toStdString();
    EXPECT_FALSE(plan.statements[1].contains(QStringLiteral("groupno")));
    // A patient id that is not a plain number makes the plan fail.
    in.patientId = QStringLiteral("42 or 1=1");
    EXPECT_FALSE(qel::people::PlanVisitCardPrepay(in).ok);
    in.patientId = QStringLiteral("42");
    // A new card cannot be refunded: the plan fails with the same text the dialog showed for
    // number 1080078.
    in.newCard = true;
    const auto refused = qel::people::PlanVisitCardPrepay(in);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, QStringLiteral("未找到该卡号的预存信息，无法退款"));
}

} // namespace
