// Making member cards and the card list on the stand-in server: batch numbers and checks, the
// preview, a batch made whole or not at all (a duplicate found by the check or lost in a race),
// the limit fields, single cards (duplicates, edits that keep the balances and reach the
// holder, IC writing remembered), the card menu, issue, the picker and reading a card.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_ini.h"
#include "framework/connector.h"
#include "framework/error_form.h"
#include "framework/tcp_client_ex.h"
#include "modules/master/master_table.h"
#include "modules/master/people/cards/card_batch.h"
#include "modules/master/people/cards/vip_card.h"
#include "modules/master/people/cards/vip_card_view.h"
#include "modules/master/people/patient_dialog.h"
#include "modules/master/people/patients/patient_view.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/message_box.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace qelmastertest;
using qelinpatienttest::FakeConnectorLib;
namespace cards = qel::people::cards;

namespace
{

TEST(CardBatchNumbers, NumbersChecksAndQuoting)
{
    // Each serial is zero-padded to the width of the end number and the prefix is put in front:
    // 8..12 gives 08..12, and 1..100 with "A" gives A001..A100.
    EXPECT_EQ(cards::BatchNumbers(QString(), QStringLiteral("8"), QStringLiteral("12")),
              QStringList({"08", "09", "10", "11", "12"}));
    const QStringList a = cards::BatchNumbers(QStringLiteral("A"), QStringLiteral("1"),
                                              QStringLiteral("100"));
    ASSERT_EQ(a.size(), 100);
    EXPECT_EQ(a.first(), QStringLiteral("A001"));
    EXPECT_EQ(a.last(), QStringLiteral("A100"));

    // CheckBatch returns every error found, in field order.
    struct Case {
        const char *what;
        QString prefix, start, end, type;
        QList<cards::TBatchError> errors;
    } cases[] = {
        {"end shorter than start", "X", "0012", "99", "1",
         {{cards::TBatchField::End, QStringLiteral("结束序号不能大于开始序号长度")}}},
        {"start equal to end", "X", "5", "5", "1",
         {{cards::TBatchField::End, QStringLiteral("结束序号必须大于开始序号")}}},
        {"everything empty", "", "", "", "",
         {{cards::TBatchField::Prefix, QStringLiteral("卡号头不可为空")},
          {cards::TBatchField::Start, QStringLiteral("起始序号不可为空")},
          {cards::TBatchField::End, QStringLiteral("结束序号不可为空")},
          {cards::TBatchField::Type, QStringLiteral("会员类型不可为空")}}},
        {"100,001 cards", "X", "1", "100001", "1",
         {{cards::TBatchField::End, QStringLiteral("一批最多制卡100000张")}}},
        {"100,000 cards", "X", "1", "100000", "1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cards::CheckBatch(c.prefix, c.start, c.end, c.type), c.errors);
    }
    EXPECT_TRUE(cards::BatchNumbers(QStringLiteral("X"), QStringLiteral("1"),
                                    QStringLiteral("100001"))
                    .isEmpty())
        << "no number is built for a batch above the limit";
    // Quotes are doubled both in the class and in each number. The double space before cardclassid
    // is part of the expected text.
    EXPECT_EQ(cards::DuplicateCheckSql(QStringLiteral("1'"), {QStringLiteral("O'K1"),
                                                              QStringLiteral("O'K2")}),
              QStringLiteral("select cardno from T_Bas_Card where  cardclassid='1''' and cardno "
                             "in ('O''K1','O''K2')"));
    // The gift total is the count times the per-card amount: 3 × 12.50 = 37.50. That per-card
    // amount is read from the raw value 125000 as four decimals.
    EXPECT_EQ(cards::BatchSummary(3, Currency::fromRaw(125000)),
              QStringLiteral("共生成3张卡，赠送金额：37.50"));
}

class Cards : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Leftover TK and O' cards are removed so that every count in the tests starts from 0.
        exec(QStringLiteral("delete from T_Bas_Card where cardno like 'TK%' or cardno like 'O''%'"));
        session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                    QStringLiteral("2100"), true);
        // Writing "0" here makes the write-card box start unticked in the single-card dialog.
        session->qelIni()->writeIni(QStringLiteral("BasParam"), QStringLiteral("VIPWriteCard"),
                                    QStringLiteral("0"));
        TTCPClientEx ex;
        ex.setTCPClient(client.get());
        QString loaded;
        // The DB connector is loaded through the client before the library object is made. The
        // library is then reset and given its scripted replies.
        ASSERT_TRUE(ex.LoadDBConnector(loaded));
        fake = std::make_unique<FakeConnectorLib>();
        ASSERT_TRUE(fake->loaded());
        fake->reset();
        script(QStringLiteral("reply.12=iswrite:0\nConnectors.12=0"));
        flow("106", 1);
    }
    void TearDown() override
    {
        // The library object is released before the connector list instance.
        fake.reset();
        TConnectorList::ReleaseInstance();
        MasterWindowTest::TearDown();
    }
    // Scripts are encoded to ANSI before they reach the library, and the recorded calls are
    // decoded as local 8-bit text.
    void script(const QString &text) { fake->script(qel::ansi::encode(text).constData()); }
    QString calls() const { return QString::fromLocal8Bit(fake->calls()); }

    // The card class combo is filled from the code table and set before initFm, so that initFm
    // sees the class. Mode 1 adds a card and uses one privilege id; any other mode edits the card
    // given by value and uses the other.
    template <typename D> std::unique_ptr<D> dialog(const QString &cardClass, int mode = 1,
                                                    const QString &value = QString())
    {
        auto d = std::make_unique<D>();
        d->cbbClassID->OpenData(QStringLiteral("select code,name from t_bas_code_detail where "
                                               "classid = 93 and state =0"),
                                false);
        d->cbbClassID->setQelValue(cardClass);
        EXPECT_TRUE(d->initFm(mode, value, mode == 1 ? 80120001 : 80120002));
        // The series box is unticked for every dialog.
        d->chkSeries->setChecked(false);
        show(d.get());
        return d;
    }
    std::unique_ptr<TfVIPCard> batch(const QString &cardClass, const QString &prefix,
                                     const QString &start, const QString &end)
    {
        auto d = dialog<TfVIPCard>(cardClass);
        d->edtCardno->setText(prefix);
        d->edtStartCard->setText(start);
        d->edtEndCard->setText(end);
        return d;
    }
    QString count(const QString &where)
    {
        return scalar(QStringLiteral("select count(*) from T_Bas_Card where ") + where);
    }
    // The duplicates the error dialog listed, when it showed.
    QString duplicatesShown(const std::function<void()> &act)
    {
        QString text;
        qeltest::WhenShown<TfError> errorDialog([&](TfError *f) {
            text = f->windowTitle() + QLatin1Char('|') + f->m_HintList.Text().trimmed();
            f->setModalResult(2);
            f->close();
        });
        act();
        return text;
    }
    std::unique_ptr<FakeConnectorLib> fake;
};

TEST_F(Cards, PreviewShowsTheSummaryAndAtMostElevenCards)
{
    // Each case gives the end number, the expected number of preview rows and the summary text.
    // The summary counts every card at 5.00 each, so 11 cards give 55.00 and 12 give 60.00.
    for (const auto &[end, rows, label] :
         {std::tuple{"11", 11, "共生成11张卡，赠送金额：55.00"},
          std::tuple{"12", 10, "共生成12张卡，赠送金额：60.00"}}) {
        SCOPED_TRACE(end);
        auto d = batch(QStringLiteral("2"), QStringLiteral("TK"), QStringLiteral("1"),
                       QLatin1String(end));
        d->edtCashmt->setText(QStringLiteral("5"));
        QTest::mouseClick(d->btnBrowse, Qt::LeftButton);
        settle();
        // With end 11 the preview lists 11 rows, but with end 12 it lists 10.
        EXPECT_EQ(d->lblSummary->text(), QString::fromUtf8(label));
        EXPECT_EQ(listed(d->sgBrowse, "cardno").size(), rows);
        EXPECT_EQ(listed(d->sgBrowse, "cardno").value(0), QStringLiteral("TK01"));
        EXPECT_EQ(d->sgBrowse->GetValue(QStringLiteral("disamt"), QString(), 1),
                  QStringLiteral("5.00"));
        // The preview writes nothing to the card table.
        EXPECT_EQ(count(QStringLiteral("cardno like 'TK%'")), "0") << "a preview writes nothing";
    }
}

TEST_F(Cards, ABatchWithADuplicateInALaterChunkWritesNoCard)
{
    // TK0700 already exists in class 2 and lies inside the 0001..1201 range.
    exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid) values "
                        "('TK0700', '2', '9021')"));
    boxAnswer = IDYES;
    auto d = batch(QStringLiteral("2"), QStringLiteral("TK"), QStringLiteral("0001"),
                   QStringLiteral("1201"));
    const QString shown = duplicatesShown([&] { ctrlKey(d.get(), Qt::Key_S); });
    // The summary question comes before the duplicate check and is answered Yes.
    EXPECT_EQ(boxes.value(0), QStringLiteral("共生成1201张卡，赠送金额：0.00"));
    EXPECT_EQ(shown, QStringLiteral("提示|成批发卡重复列表:TK0700"));
    // The count stays at the single pre-inserted card, so no part of the batch is kept.
    EXPECT_EQ(count(QStringLiteral("cardno like 'TK%'")), "1") << "not a chunk of it";
    EXPECT_FALSE(d->m_isOK);

    // The same numbers in another class are another batch's to take.
    auto other = batch(QStringLiteral("0"), QStringLiteral("TK"), QStringLiteral("0001"),
                       QStringLiteral("1201"));
    other->edtCashmt->setText(QStringLiteral("2.5"));
    ctrlKey(other.get(), Qt::Key_S);
    EXPECT_TRUE(other->m_isOK);
    EXPECT_EQ(count(QStringLiteral("CardClassID = '0' and cardno like 'TK%'")), "1201");
    // The whole batch shares a single groupno.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct groupno) from T_Bas_Card where "
                                    "CardClassID = '0' and cardno like 'TK%'")),
              "1");
    // The typed 2.5 becomes amount and disamt, while cashmt stays 0.00 and the state stays 0.
    EXPECT_EQ(scalar(QStringLiteral("select cast(amount as varchar) + '/' + cast(cashmt as "
                                    "varchar) + '/' + cast(disamt as varchar) + '/' + cast(state as varchar) "
                                    "from T_Bas_Card where CardClassID = '0' and cardno = 'TK1201'")),
              QStringLiteral("2.50/0.00/2.50/0"));
    EXPECT_EQ(hintText(), QStringLiteral("增加成功"));
}

TEST_F(Cards, OfTwoBatchesSharingANumberOneIsMadeWholeAndTheOtherNot)
{
    boxAnswer = IDYES;
    auto d = batch(QStringLiteral("2"), QStringLiteral("TK"), QStringLiteral("01"),
                   QStringLiteral("20"));
    // The other batch is written between this one's check and its transaction.
    const auto transSql = client->TransSQL;
    bool raced = false;
    client->TransSQL = [&](const TStringList &sqls, const QString &memo) {
        if (!raced) {
            raced = true;
            exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, groupno) "
                                "values ('TK20', '2', '9021', 1), ('TK21', '2', '9021', 1)"));
        }
        // Later calls go straight to the saved function. It is restored once the save has run, so
        // other code reaches the client unchanged.
        return transSql(sqls, memo);
    };
    const QString shown = duplicatesShown([&] { ctrlKey(d.get(), Qt::Key_S); });
    client->TransSQL = transSql;
    ASSERT_TRUE(raced);
    EXPECT_EQ(shown, QStringLiteral("提示|成批发卡重复列表:TK20"));
    // The count holds only the two racing cards, so none of this batch's 20 are kept.
    EXPECT_EQ(count(QStringLiteral("cardno like 'TK%'")), "2") << "the other batch, whole";
    EXPECT_FALSE(d->m_isOK);
    EXPECT_TRUE(hintText().isEmpty() || hintText() != QStringLiteral("增加成功"));
}

TEST_F(Cards, APrefixWithAQuoteAndTheBatchLimitAndTheLimitFields)
{
    boxAnswer = IDYES;
    // The prefix O' carries a quote. The third card is then looked up below as 'O''3'.
    auto d = batch(QStringLiteral("1"), QStringLiteral("O'"), QStringLiteral("1"),
                   QStringLiteral("3"));
    ASSERT_TRUE(d->cbelimitType->isVisibleTo(d.get())) << "class 1 with flow 106 at 1";
    d->cbelimitType->setQelValue(QStringLiteral("1"));
    // Limit type 1 relabels the amount field to a count, and the 6 typed into it is stored in
    // MaxDisTimeS.
    EXPECT_EQ(d->edtMaxDisAmt->QelCaption(), QStringLiteral("优惠次数："));
    d->edtMaxDisAmt->setText(QStringLiteral("6"));
    ctrlKey(d.get(), Qt::Key_S);
    EXPECT_EQ(scalar(QStringLiteral("select limitType + '/' + cast(MaxDisTimeS as varchar) from "
                                    "T_Bas_Card where cardno = 'O''3' and CardClassID = '1'")),
              QStringLiteral("1/6"));

    struct Case {
        const char *what;
        QString cardClass;
        int flow;
        bool shown;
    } cases[] = {{"class 2", "2", 1, false}, {"flow 106 off", "1", 0, false},
                 {"class 1", "1", 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        flow("106", c.flow);
        auto s = dialog<TfVIPSingleCard>(c.cardClass);
        EXPECT_EQ(s->cbelimitType->isVisibleTo(s.get()), c.shown);
        EXPECT_EQ(s->edtMaxDisAmt->isVisibleTo(s.get()), c.shown);
    }

    // boxes is cleared so that the check below proves no question was asked.
    boxes.clear();
    auto big = batch(QStringLiteral("2"), QStringLiteral("TK"), QStringLiteral("1"),
                     QStringLiteral("100001"));
    ctrlKey(big.get(), Qt::Key_S);
    // An over-limit batch is refused before the summary question: the error sits on the end
    // field's tooltip and nothing is written.
    EXPECT_EQ(big->edtEndCard->toolTip(), QStringLiteral("一批最多制卡100000张"));
    EXPECT_TRUE(boxes.isEmpty()) << "refused before the question";
    EXPECT_EQ(count(QStringLiteral("cardno like 'TK%'")), "0");
}

TEST_F(Cards, SingleCardDuplicatesAndEditsThatKeepTheBalances)
{
    auto d = dialog<TfVIPSingleCard>(QStringLiteral("2"));
    d->edtCardno->setText(QStringLiteral("HY2001"));
    ctrlKey(d.get(), Qt::Key_S);
    // HY2001 already exists, so the save stops with a tooltip on the card number field.
    EXPECT_EQ(d->edtCardno->toolTip(), QStringLiteral("卡号已存在"));
    d->edtCardno->setText(QStringLiteral("TK9"));
    d->edtCashmt->setText(QStringLiteral("30"));
    ctrlKey(d.get(), Qt::Key_S);
    ASSERT_TRUE(d->m_isOK);
    const QString id = scalar(QStringLiteral("select id from T_Bas_Card where cardno = 'TK9'"));
    EXPECT_EQ(d->m_sOnlyid, id);
    // The typed 30 goes into amount and disamt, while cashmt stays 0. m_sOnlyid returns the new
    // row's id.
    EXPECT_EQ(count(QStringLiteral("cardno = 'TK9' and amount = 30 and disamt = 30 and cashmt = 0 "
                                   "and state = 0 and CardClassID = '2'")),
              "1");

    // The card is issued, then a prepayment is booked while its edit is open.
    exec(QStringLiteral("update T_Bas_Card set state = 1, patientid = '7005' where id = ") + id);
    exec(QStringLiteral("update t_cli_patient set cardno = 'TK9', typeid = '9021' where id = 7005"));
    auto e = dialog<TfVIPSingleCard>(QStringLiteral("2"), 2, id);
    // Editing an existing card, in mode 2 with its id, locks the cash field.
    EXPECT_FALSE(e->edtCashmt->isEnabled());
    // The 100 is booked behind the open dialog.
    exec(QStringLiteral("update T_Bas_Card set amount = amount + 100, cashmt = cashmt + 100 "
                        "where id = ") + id);
    e->BtnType->SetValue(QStringLiteral("9022"), true);
    ASSERT_EQ(e->BtnType->QelValue(), QStringLiteral("9022"));
    ctrlKey(e.get(), Qt::Key_S);
    ASSERT_TRUE(e->m_isOK);
    // The saved card shows 130/100/30, so the edit keeps the balance booked meanwhile and changes
    // only the type.
    EXPECT_EQ(scalar(QStringLiteral("select cast(amount as varchar) + '/' + cast(cashmt as "
                                    "varchar) + '/' + cast(disamt as varchar) + '/' + typeid "
                                    "from T_Bas_Card where id = ") + id),
              QStringLiteral("130.00/100.00/30.00/9022"));
    // The new type also reaches the holding patient.
    EXPECT_EQ(scalar(QStringLiteral("select typeid from t_cli_patient where id = 7005")),
              QStringLiteral("9022"));
    // Patient 7005 is set back so that other tests find that row as it was.
    exec(QStringLiteral("update t_cli_patient set cardno = ' ', typeid = '' where id = 7005"));
}

TEST_F(Cards, WritingTheCardIsSkippedWhenNotTickedAndTheChoiceIsRemembered)
{
    script(QStringLiteral("reply.12=iswrite:1\nConnectors.12=0\nConnectors.11=1\n"
                          "reply.10=CardNO:TK5\nConnectors.10=1"));
    auto d = dialog<TfVIPSingleCard>(QStringLiteral("2"));
    // The box starts unticked because the fixture wrote VIPWriteCard 0.
    EXPECT_FALSE(d->chkWriteCard->isChecked()) << "remembered off";
    QTest::mouseClick(d->chkWriteCard, Qt::LeftButton);
    // Two clicks leave the box unticked, and the save makes no call to the library.
    QTest::mouseClick(d->chkWriteCard, Qt::LeftButton);
    d->edtCardno->setText(QStringLiteral("TK5"));
    ctrlKey(d.get(), Qt::Key_S);
    ASSERT_TRUE(d->m_isOK);
    EXPECT_EQ(calls(), QString()) << "the reader is not asked";

    auto on = dialog<TfVIPSingleCard>(QStringLiteral("2"));
    EXPECT_FALSE(on->chkWriteCard->isChecked());
    QTest::mouseClick(on->chkWriteCard, Qt::LeftButton);
    on->edtCardno->setText(QStringLiteral("TK6"));
    // The replies are scripted again just before saving, so that the read answers TK6.
    script(QStringLiteral("reply.12=iswrite:1\nConnectors.12=0\nConnectors.11=1\n"
                          "reply.10=CardNO:TK6\nConnectors.10=1"));
    ctrlKey(on.get(), Qt::Key_S);
    // Ticking the box makes the save call the library.
    EXPECT_TRUE(calls().contains(QStringLiteral("11"))) << calls().toStdString();
    auto again = dialog<TfVIPSingleCard>(QStringLiteral("2"));
    // A new dialog starts ticked, so the choice from the last save was written back.
    EXPECT_TRUE(again->chkWriteCard->isChecked()) << "remembered on";
}

class CardList : public Cards
{
protected:
    // The view is made with mode 0 and its menu id, then shown. The fixture owns it.
    TfVIPCardView *open()
    {
        view = std::make_unique<TfVIPCardView>();
        view->initFm(0, QString(), int(TfVIPCardView::kMenuID));
        show(view.get());
        return view.get();
    }
    // The tests take a row above 0 as found.
    int rowOf(const QString &card)
    {
        return view->SG->FindRow(QStringLiteral("cardno"), card);
    }
    std::unique_ptr<TfVIPCardView> view;
};

TEST_F(CardList, TheCardMenuFollowsTheStateAndModifyNeedsTheCardsTab)
{
    TfVIPCardView *v = open();
    ASSERT_EQ(v->TC->TabIndex(), TfVIPCardView::kCardTab);
    struct Case {
        const char *card;
        bool issue, relate;
    } cases[] = {{"107A001", true, true},   {"107A003", false, true},  {"107A004", false, false},
                 {"107B003", false, false}, {"JZ0001", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.card);
        const int row = rowOf(QLatin1String(c.card));
        ASSERT_GT(row, 0);
        clickRow(v->SG, row);
        EXPECT_EQ(v->ac_Issue->isVisible(), c.issue);
        EXPECT_EQ(v->ac_Relate->isVisible(), c.relate);
    }
    // The state tree hangs under its root "所有状态".
    TkivTreeView *states = v->kivtrcmbdt1->QelTreeView();
    ASSERT_GT(states->NodeCount(), 0);
    EXPECT_EQ(states->Node(0)->Text(), QStringLiteral("所有状态"));
    // The tree holds the root plus the five states, in the order joined below.
    EXPECT_EQ(states->NodeCount(), 6);
    QStringList names;
    for (int i = 1; i < states->NodeCount(); ++i)
        names << states->Node(i)->Text();
    EXPECT_EQ(names.join(u'|'), QStringLiteral("未发行|已发行|作废|挂失|回收"));
    clickTab(v->TC, TfVIPCardView::kBatchTab);
    // The batch tab disables the state combo and lists batches by begincardno.
    EXPECT_FALSE(v->kivtrcmbdt1->isEnabled());
    EXPECT_GT(listed(v->SG, "begincardno").size(), 0);
    // The handler closes a single-card dialog if one ever opens; shown stays 0 when Ctrl+E only
    // hints.
    qeltest::WhenShown<TfVIPSingleCard> never([](TfVIPSingleCard *d) { d->setModalResult(2); });
    ctrlKey(v->SG, Qt::Key_E);
    EXPECT_EQ(hintText(), QStringLiteral("请选择单卡浏览里修改信息"));
    EXPECT_EQ(never.shown, 0);
}

TEST_F(CardList, IssueOpensThePatientWindowForTheCardWithItsMemberType)
{
    TfVIPCardView *v = open();
    clickRow(v->SG, rowOf(QStringLiteral("107C001")));
    int opt = 0;
    QString card, type, cardClass;
    // The patient window is read and then closed with result 2, so the issue goes no further.
    qeltest::WhenShown<TfPatient> issue([&](TfPatient *p) {
        opt = p->m_iOpt;
        card = p->edtcardno->text();
        type = p->btntypeid->QelValue();
        cardClass = p->m_sCardClass;
        p->setModalResult(2);
        p->close();
    });
    v->ac_Issue->Execute(v);
    settle();
    // The window gets opt 4, the card number, member type 9021 and card class 2 from the pressed
    // row.
    EXPECT_EQ(opt, 4);
    EXPECT_EQ(card, QStringLiteral("107C001"));
    EXPECT_EQ(type, QStringLiteral("9021"));
    EXPECT_EQ(cardClass, QStringLiteral("2"));

    // A recalled card is related, not issued.
    clickRow(v->SG, rowOf(QStringLiteral("107A003")));
    // For 107A003, Issue opens no patient window.
    qeltest::WhenShown<TfPatient> never([](TfPatient *p) { p->setModalResult(2); });
    v->ac_Issue->Execute(v);
    settle();
    EXPECT_EQ(never.shown, 0);
}

TEST_F(CardList, RelateTellsThePatientListItsModeOrSaysItIsNotAvailable)
{
    TfVIPCardView *v = open();
    clickRow(v->SG, rowOf(QStringLiteral("107A003")));
    // An empty factory makes Relate only hint that the list cannot be used.
    qel::module::SetWindow(QStringLiteral("TfPatientView"), {});
    v->ac_Relate->Execute(v);
    EXPECT_EQ(hintText(), QStringLiteral("病人列表不可用，不能关联"));

    struct Told {
        int mode = -1;
        QString card;
    } told;
    // The double does not show anything. It records the relate mode and card number it sees and
    // reports success, so Relate goes on as if the list had confirmed.
    class TfRelateDouble : public TQelForm
    {
    public:
        explicit TfRelateDouble(Told *t) : m_t(t) {}
        int qelShowModal(TWindowState) override
        {
            m_t->mode = qel::people::PatientRelateMode();
            m_t->card = qel::people::PatientRelateCardNo();
            m_isOK = true;
            return 1;
        }
        Told *m_t;
    };
    qel::module::SetWindow(QStringLiteral("TfPatientView"),
                           [&told]() -> TQelForm * { return new TfRelateDouble(&told); });
    // Class 0 gives relate mode 1 and class 2 gives mode 2. Each time the pressed card number is
    // passed on.
    for (const auto &[cls, mode] : {std::pair{"0", 1}, std::pair{"2", 2}}) {
        SCOPED_TRACE(cls);
        v->cbbClassID->setQelValue(QLatin1String(cls));
        settle();
        const int row = rowOf(cls == std::string("0") ? QStringLiteral("107A003")
                                                      : QStringLiteral("107C002"));
        ASSERT_GT(row, 0);
        clickRow(v->SG, row);
        v->ac_Relate->Execute(v);
        EXPECT_EQ(told.mode, mode);
        EXPECT_EQ(told.card, cls == std::string("0") ? QStringLiteral("107A003")
                                                     : QStringLiteral("107C002"));
        EXPECT_EQ(hintText(), QStringLiteral("会员卡关联成功"));
    }
    // The factory is restored so that later tests open the real patient view.
    qel::module::SetWindow(QStringLiteral("TfPatientView"),
                           []() -> TQelForm * { return new TfPatientView(); });
    // The mode is read back as 0 once the list has returned.
    EXPECT_EQ(qel::people::PatientRelateMode(), 0) << "set back after the list";
    EXPECT_EQ(TfVIPCardView::RelateMode(QString()), 0);
}

TEST_F(CardList, ThePickerListsTheUnissuedCardsOfTheClassAndAnswersThePick)
{
    // As the host hands it over: made, not shown.
    view = std::make_unique<TfVIPCardView>();
    TfVIPCardView *v = view.get();
    v->initFm(0, QString(), int(TfVIPCardView::kMenuID));
    QStringList cardsListed, states, classes;
    qeltest::WhenShown<TfVIPCardView> closeWithoutPick([&](TfVIPCardView *w) {
        cardsListed = listed(w->SG, "cardno");
        states = listed(w->SG, "state");
        classes = listed(w->SG, "CardClassID");
        w->setModalResult(2);
    });
    TQelfmMess mess;
    // The message gives the class in sValue and takes the picked card number back in the same
    // field.
    mess.iMessType = 301;
    mess.iPrivilegeID = TfVIPCardView::kMenuID;
    mess.sValue = QStringLiteral("1");
    // Closing without a pick still returns 1, but empties sValue.
    EXPECT_EQ(v->GetFmMess(nullptr, mess), 1);
    EXPECT_EQ(mess.sValue, QString());
    EXPECT_TRUE(cardsListed.contains(QStringLiteral("107B001")));
    EXPECT_FALSE(cardsListed.contains(QStringLiteral("107B003"))) << "void";
    // Only state 0 cards of the asked class 1 are listed, so the void 107B003 is absent. The class
    // combo is locked to class 1.
    EXPECT_EQ(QSet<QString>(states.begin(), states.end()), QSet<QString>({"0"}));
    EXPECT_EQ(QSet<QString>(classes.begin(), classes.end()), QSet<QString>({"1"}));
    EXPECT_FALSE(v->cbbClassID->isEnabled());

    qeltest::WhenShown<TfVIPCardView> pick([&](TfVIPCardView *w) {
        const int row = w->SG->FindRow(QStringLiteral("cardno"), QStringLiteral("107B002"));
        ASSERT_GT(row, 0);
        clickRow(w->SG, row);
        const QRect cell = w->SG->CellRect(1, row);
        // A double-click on the row answers its card number.
        QTest::mouseDClick(w->SG->viewport(), Qt::LeftButton, {}, cell.center());
    });
    mess.sValue = QStringLiteral("1");
    EXPECT_EQ(v->GetFmMess(nullptr, mess), 1);
    EXPECT_EQ(mess.sValue, QStringLiteral("107B002"));
}

TEST_F(CardList, ReadingACardFiltersTheListWithOneQuery)
{
    TfVIPCardView *v = open();
    // The F2 read gets 107B002 from the scripted reply.
    script(QStringLiteral("reply.10=CardNO:107B002,patientid:\nConnectors.10=1"));
    sent.clear();
    QTest::keyClick(v->SG, Qt::Key_F2);
    settle();
    EXPECT_EQ(v->bteSearch->text(), QStringLiteral("107B002"));
    EXPECT_EQ(listed(v->SG, "cardno"), QStringList({"107B002"}));
    // sent was cleared first, so exactly one paging statement marked by rownum must have been
    // sent.
    EXPECT_EQ(takeSent(QStringLiteral("rownum")).size(), 1) << "one page query";
}

} // namespace
