// Charge lines on the stand-in server: charging, refunding, deleting and voiding through the
// shared flows, with the stay's balance identity checked after every step; the void as one
// transaction; the calls' quoting and the amount texts.

#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/charge_procedures.h"
#include "peers/appserver/sql_engine.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <ostream>

using namespace qel::inpatient;
using namespace qelinpatienttest;
using qelbillingtest::StayBalanceHolds;

// Failures print texts, not code units.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The test program is no module library and opens no window by privilege id.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    // Every lookup reports that no form was found, so nothing in the flows opens another window.
    isFind = false;
    return nullptr;
}

namespace
{

// A real inpatient form, built through FormCreate in its constructor, so the charge flows and
// procedure calls below have a window to run on and report through.
class BillingWindow : public TQelIhpFrom
{
public:
    BillingWindow()
    {
        setWindowTitle(QStringLiteral("处方"));
        resize(300, 200);
        FormCreate();
    }
};

// Each test starts from prescription 984001 on stay 9001: drug 1001 (type 0) 2 × 18.5 plus fee
// item 100 (type 1) 1 × 20, which is the 57 that charge() pays by default, with both stays'
// accounts recomputed and parameter 97 at "1".
class ChargeLines : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Clearing first removes what an earlier failed run left under the same fixed ids.
        clear();
        recipe(984001, 9001, {{1001, 0, QStringLiteral("2"), QStringLiteral("18.5")},
                              {100, 1, QStringLiteral("1"), QStringLiteral("20")}});
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9002"));
        setSys97(QStringLiteral("1"));
    }
    void TearDown() override
    {
        clear();
        setSys97(QString());
        ModuleWindowTest::TearDown();
    }
    // Deletes only the id ranges these tests use (prescriptions 984000–984999, execution rows
    // 98490000–98499999), execution rows and details before their heads, empties the LIS call log
    // and puts both stays back to state 1.
    void clear()
    {
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where advexeid in (select advexeid from "
                            "T_Ihp_Advice_Exe where adviceid between 984000 and 984999) or "
                            "id between 98490000 and 98499999"));
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid between 984000 and "
                            "984999"));
        exec(QStringLiteral("delete from T_Ihp_Advice where id between 984000 and 984999"));
        exec(QStringLiteral("delete from t_lis_call_log"));
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id in (9001, 9002)"));
    }
    // System parameter 97 as the session holds it; empty removes it.
    void setSys97(const QString &value)
    {
        if (value.isEmpty())
            para->m_ParamMap.setValue(QStringLiteral("Param_97"), QString());
        else
            para->m_ParamMap.setValue(QStringLiteral("Param_97"), QStringLiteral("I:") + value);
    }
    // Quantity and unit price are texts put into the insert unquoted, so they must be numeric.
    struct Line {
        qint64 item;
        int type;
        QString qt, uprice;
    };
    // Writes a head with code CF plus the id and state '0', and one detail per line with id =
    // prescription id × 100 + position, e.g. 98400101 and 98400102 for 984001; an empty line list
    // with type 2 gives a head with no details.
    void recipe(qint64 id, qint64 inid, const QList<Line> &lines, int type = 1)
    {
        exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, "
                            "type, docid, deptid, state, opterid) values (%1, 'CF%1', 7001, 0, %2, "
                            "'2', '%3', 1, 3, '0', 1)")
                 .arg(id)
                 .arg(inid)
                 .arg(type));
        int seq = 0;
        for (const Line &l : lines) {
            ++seq;
            exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, type, "
                                "feeclassid, AdviceType, qt, unit, packingRatio, dwhid, uprice, "
                                "state, opterid, xdid, deptid, itemid) values (%1, %2, %3, %4, 1, "
                                "1, %5, '盒', 1, 1, %6, 0, 1, 0, 3, %7)")
                     .arg(id * 100 + seq)
                     .arg(id)
                     .arg(seq)
                     .arg(l.type)
                     .arg(l.qt, l.uprice)
                     .arg(l.item));
        }
    }
    // The newest charge document of a prescription, as the largest advexeid among its execution
    // rows.
    QString doc(qint64 recipeId)
    {
        return scalar(QStringLiteral("select max(advexeid) from T_Ihp_Advice_Exe where adviceid = ") +
                      QString::number(recipeId));
    }
    // Gives "min,max" of the states of the document's lines, leaving out rows with sflag 4, which
    // the tests use for return applications; "1,1" means all charged, "2,2" all voided.
    QString lineStates(const QString &docId)
    {
        return scalar(QStringLiteral("select convert(varchar(5), min(state)) + ',' + "
                                     "convert(varchar(5), max(state)) from T_Ihp_Advice_Exe "
                                     "where sflag <> 4 and advexeid = ") +
                      docId);
    }
    // Checks the balance identity of stay 9001 only, through the same connection the fixture
    // queries with.
    bool balanced() { return StayBalanceHolds([this](const QString &q) { return scalar(q); }, 9001); }
    // A fresh flow per charge, so two windows, or two presses, each go through the whole pre-check
    // and confirmation.
    bool charge(BillingWindow &w, qint64 id, Currency amount = Currency::fromInt(57))
    {
        TChargeFlow flow(&w);
        return flow.Charge(QString::number(id), QStringLiteral("张三"), amount,
                           QStringLiteral("张三处方单扣费"));
    }
};

TEST_F(ChargeLines, ChargeRefundDeleteAndVoidKeepTheBalance)
{
    BillingWindow w;
    EXPECT_TRUE(StayBalanceHolds([this](const QString &q) { return scalar(q); }, 9001));
    // The used amount as text before charging; the charge must change it.
    const QString before = scalar(QStringLiteral("select cast(useamt as varchar(40)) from "
                                                 "T_Ihp_Inhospital where id = 9001"));
    ASSERT_TRUE(charge(w, 984001));
    EXPECT_EQ(hintText(), QStringLiteral("扣费成功"));
    EXPECT_TRUE(boxes.value(0).startsWith(QStringLiteral("张三 该处方单扣费 57.00,是否确定")));
    const QString d = doc(984001);
    EXPECT_EQ(lineStates(d), QStringLiteral("1,1"));
    EXPECT_EQ(scalar(QStringLiteral("select cast(sum(realamt) as varchar(20)) from T_Ihp_Advice_Exe "
                                    "where advexeid = ") + d).toDouble(), 57.0);
    EXPECT_TRUE(balanced());
    EXPECT_NE(scalar(QStringLiteral("select cast(useamt as varchar(40)) from T_Ihp_Inhospital "
                                    "where id = 9001")),
              before);
    // The LIS hand-off: its list row and its call.
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from t_lis_call_log where procname = "
                                    "'p_his_to_lis'")),
              QStringLiteral("1"));

    // A return application of one box of the drug line, then its refund.
    const QString owner = scalar(QStringLiteral("select id from T_Ihp_Advice_Exe where type = 0 "
                                                "and advexeid = ") + d);
    // A return application for one box of the charged drug line: quantity -1, sflag 4, owned by
    // that line through ownerid.
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, inid, patientid, "
                                    "adviceid, type, itemid, qt, uprice, rtamt, realamt, state, "
                                    "sflag, ownerid) values (98490001, 98490100, 9001, 7001, "
                                    "984001, 0, 1001, -1, 18.5, -18.5, -18.5, 0, 4, ") +
                     owner + QLatin1Char(')')));
    // Submitting the application books -1 into the owning line's returnqt, which is what later
    // blocks the void.
    ASSERT_TRUE(w.exeCommProc(SubmitReturnCall(QStringLiteral("98490100"), QStringLiteral("1"), 5),
                              false));
    EXPECT_EQ(scalar(QStringLiteral("select cast(returnqt as int) from T_Ihp_Advice_Exe where id = ") +
                     owner),
              QStringLiteral("-1"));
    // The pending return blocks the void.
    EXPECT_TRUE(VoidRefusal(&w, d).startsWith(QStringLiteral("该处方已经申请过退费，无法撤消!")));
    TChargeFlow flow(&w);
    ASSERT_TRUE(flow.Refund(QStringLiteral("98490100"), QStringLiteral("ZY260001"),
                            QStringLiteral("确定退费费该处方！")));
    EXPECT_EQ(hintText(), QStringLiteral("退费成功"));
    EXPECT_TRUE(balanced());
    // A second refund of the same application is refused.
    EXPECT_FALSE(flow.Refund(QStringLiteral("98490100"), QStringLiteral("ZY260001"),
                             QStringLiteral("确定退费费该处方！")));
    EXPECT_TRUE(balanced());

    // Deleting an uncharged prescription; a charged one is refused.
    recipe(984002, 9001, {{100, 1, QStringLiteral("1"), QStringLiteral("20")}});
    // 984001 is charged by now, so deleting it is refused; 984002 was never charged and its
    // details go.
    EXPECT_FALSE(flow.DeleteRecipe(QStringLiteral("984001"), QStringLiteral("9001")));
    ASSERT_TRUE(flow.DeleteRecipe(QStringLiteral("984002"), QStringLiteral("9001")));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Detail where adviceid = "
                                    "984002")),
              QStringLiteral("0"));
    EXPECT_TRUE(balanced());
}

TEST_F(ChargeLines, OnePrescriptionChargedTwiceMakesOneDocument)
{
    BillingWindow w;
    ASSERT_TRUE(charge(w, 984001));
    // The second press (or a second workstation) reaches the server after the first charge.
    BillingWindow other;
    // The second window's charge fails and no second document appears.
    EXPECT_FALSE(charge(other, 984001));
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct advexeid) from T_Ihp_Advice_Exe where "
                                    "adviceid = 984001")),
              QStringLiteral("1"));
    EXPECT_TRUE(balanced());
    // Even past the pre-check, the charging unit refuses a charged head.
    EXPECT_FALSE(client->TCPExecSQL(
        ChargeRecipeCall(QStringLiteral("984001"), QStringLiteral("1"), 98490777), QString()));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Exe where advexeid = "
                                    "98490777")),
              QStringLiteral("0"));
}

TEST_F(ChargeLines, VoidIsOneTransactionWithTheReason)
{
    BillingWindow w;
    ASSERT_TRUE(charge(w, 984001));
    const QString d = doc(984001);
    ASSERT_EQ(VoidRefusal(&w, d), QString());
    const QString charged = scalar(QStringLiteral("select cast(useamt as varchar(40)) from "
                                                  "T_Ihp_Inhospital where id = 9001"));
    {
        // A failing follow-up takes the void back: still charged, account unchanged.
        qeltest::StatementFault fault(*server, QStringLiteral("exec p_his_to_lis_cancel"));
        EXPECT_FALSE(VoidChargeDocument(&w, d, QStringLiteral("9001"), 3,
                                        QStringLiteral("录入错误")));
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_EQ(lineStates(d), QStringLiteral("1,1"));
    EXPECT_EQ(scalar(QStringLiteral("select cast(useamt as varchar(40)) from T_Ihp_Inhospital "
                                    "where id = 9001")),
              charged);
    EXPECT_TRUE(balanced());

    // The fault is gone here; the quote in the reason must reach dropmemo unchanged, and mode 3
    // marks every line with returnflag 1.
    ASSERT_TRUE(VoidChargeDocument(&w, d, QStringLiteral("9001"), 3,
                                   QStringLiteral("医生's 录入错误")));
    EXPECT_EQ(lineStates(d), QStringLiteral("2,2"));
    EXPECT_EQ(scalar(QStringLiteral("select max(dropmemo) from T_Ihp_Advice_Exe where advexeid = ") +
                     d),
              QStringLiteral("医生's 录入错误"));
    EXPECT_EQ(scalar(QStringLiteral("select min(returnflag) from T_Ihp_Advice_Exe where advexeid = ") +
                     d),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from t_lis_call_log where procname = "
                                    "'p_his_to_lis_cancel'")),
              QStringLiteral("1"));
    EXPECT_TRUE(balanced());
    // A second void of the same document is refused.
    EXPECT_FALSE(VoidChargeDocument(&w, d, QStringLiteral("9001"), 3, QStringLiteral("x")));
    EXPECT_TRUE(balanced());
}

TEST_F(ChargeLines, VoidEdgeCases)
{
    // One void scenario: a statement to set it up after the charge, the void mode, the text
    // VoidRefusal must return and whether the void goes through.
    struct Case {
        const char *name;
        QString arrange; // a statement run after the charge, %1 the document; empty: none
        int mode;
        QString refusal; // of the checks before the dialog; empty: may be voided
        bool voided;
    };
    // The stay case uses "%1 > 0" only so the document id has a place in the statement; mode 2
    // leaves returnflag 0 and a blank reason does not stop the void.
    const QList<Case> cases = {
        {"dispensed drug line",
         QStringLiteral("update T_Ihp_Advice_Exe set dispenseid = 5 where type = 0 and "
                        "advexeid = %1"),
         3, QStringLiteral("该处方药品已发药不能作废!请选择退费流程!"), false},
        {"stay no longer in bed",
         QStringLiteral("update T_Ihp_Inhospital set state = 2 where id = 9001 and %1 > 0"), 3,
         QStringLiteral("非在院病人的处方无法作废"), false},
        {"mode 2 without the reversal", QString(), 2, QString(), true},
        {"blank reason", QString(), 3, QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds and recharges the prescription, so no case sees another's document.
        clear();
        recipe(984001, 9001, {{1001, 0, QStringLiteral("2"), QStringLiteral("18.5")},
                              {100, 1, QStringLiteral("1"), QStringLiteral("20")}});
        BillingWindow w;
        ASSERT_TRUE(charge(w, 984001));
        const QString d = doc(984001);
        if (!c.arrange.isEmpty()) {
            ASSERT_TRUE(exec(c.arrange.arg(d)));
        }
        EXPECT_EQ(VoidRefusal(&w, d), c.refusal);
        // The void itself repeats the checks inside its transaction.
        EXPECT_EQ(VoidChargeDocument(&w, d, QStringLiteral("9001"), c.mode, QStringLiteral(" ")),
                  c.voided);
        EXPECT_EQ(lineStates(d), c.voided ? QStringLiteral("2,2") : QStringLiteral("1,1"));
        if (c.voided) {
            EXPECT_EQ(scalar(QStringLiteral("select min(returnflag) from T_Ihp_Advice_Exe where "
                                            "advexeid = ") + d),
                      c.mode == 3 ? QStringLiteral("1") : QStringLiteral("0"));
        }
        // Puts the stay back in bed and recomputes its account, because one case changes the
        // stay's state.
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
        EXPECT_TRUE(balanced());
    }
}

TEST_F(ChargeLines, ChargeEdgeCases)
{
    // Parameter 97 at "0" dispenses a single prescription's drugs; fee items only are never
    // sent; two prescriptions in one document are not dispensed.
    BillingWindow w;
    // At "0" the charge of a single prescription with a drug line also dispenses it, so the drug
    // line gets a dispense id.
    setSys97(QStringLiteral("0"));
    ASSERT_TRUE(charge(w, 984001));
    EXPECT_EQ(hintText(), QStringLiteral("自动配药成功"));
    EXPECT_GT(scalar(QStringLiteral("select dispenseid from T_Ihp_Advice_Exe where type = 0 and "
                                    "adviceid = 984001")).toLongLong(), 0);
    EXPECT_TRUE(balanced());

    recipe(984003, 9001, {{100, 1, QStringLiteral("2"), QStringLiteral("20")}});
    // Clearing the sent statements limits the check to this charge: a prescription of fee items
    // only sends no outstock call.
    sent.clear();
    ASSERT_TRUE(charge(w, 984003));
    EXPECT_EQ(sent.filter(QStringLiteral("P_Ihp_OutStock")).size(), 0) << sent.join("\n").toStdString();
    EXPECT_EQ(hintText(), QStringLiteral("扣费成功"));

    // Parameter 97 otherwise: no dispensing query at all.
    setSys97(QStringLiteral("1"));
    recipe(984004, 9001, {{1001, 0, QStringLiteral("1"), QStringLiteral("18.5")}});
    sent.clear();
    ASSERT_TRUE(charge(w, 984004));
    EXPECT_EQ(sent.filter(QStringLiteral("count(*) num")).size(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select dispenseid from T_Ihp_Advice_Exe where adviceid = "
                                    "984004")),
              QStringLiteral("0"));

    // An empty pre-check refuses without a message; a type-2 charge row ends even after Yes.
    recipe(984005, 9001, {{100, 1, QStringLiteral("1"), QStringLiteral("20")}});
    // The pre-check now answers with no rows at all; the charge stops after the question, with no
    // hint and no further message.
    server->procedures().addProcedure(
        QStringLiteral("P_Ihp_check_Audit_InRecipe"),
        [](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &) {
            qel::appserver::ResultSet rs = qel::appserver::StatusRow(0, QString());
            rs.rows.clear();
            return qel::appserver::ProcResult::Rows(rs);
        });
    w.ShowHintMessage(QStringLiteral("之前"));
    boxes.clear();
    EXPECT_FALSE(charge(w, 984005));
    EXPECT_EQ(hintText(), QStringLiteral("之前"));
    EXPECT_EQ(boxes.size(), 1); // the question only
    // The check passes again, but the charging unit answers status 2 with a question; the flow
    // shows it and still ends, leaving the head at state 0.
    server->procedures().addProcedure(
        QStringLiteral("P_Ihp_check_Audit_InRecipe"),
        [](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &) {
            return qel::appserver::ProcResult::Rows(qel::appserver::StatusRow(0, QString()));
        });
    server->procedures().addProcedure(
        QStringLiteral("P_Ihp_Audit_InRecipe"),
        [](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &) {
            return qel::appserver::ProcResult::Rows(
                qel::appserver::StatusRow(2, QStringLiteral("余额不足，是否继续")));
        });
    boxes.clear();
    EXPECT_FALSE(charge(w, 984005));
    EXPECT_TRUE(boxes.contains(QStringLiteral("余额不足，是否继续")));
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Advice where id = 984005")),
              QStringLiteral("0"));
    // Put the real units back for the other tests.
    qel::appserver::RegisterChargeProcedures(server->procedures());
    EXPECT_TRUE(balanced());

    // Yesterday's LIS rows go before a new hand-off.
    exec(QStringLiteral("insert into t_lis_temp_listID(optseqid, id, optDate) values (1, 1, "
                        "'2000-01-01 00:00:00')"));
    recipe(984006, 9001, {{100, 1, QStringLiteral("1"), QStringLiteral("20")}});
    ASSERT_TRUE(charge(w, 984006));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from t_lis_temp_listID where optseqid = 1")),
              QStringLiteral("0"));

    // A document that spans two prescriptions (the server put a second one's line into it)
    // is not dispensed automatically.
    recipe(984007, 9001, {{1001, 0, QStringLiteral("1"), QStringLiteral("18.5")}});
    recipe(984008, 9001, {}, 2);
    const auto real = server->procedures().procedure(QStringLiteral("P_Ihp_Audit_InRecipe"));
    // Wraps the real charging unit: after it succeeds, a line of the empty prescription 984008 is
    // added to the document it just wrote, whose id is the call's fifth argument, so the document
    // spans two prescriptions and automatic dispensing must refuse.
    server->procedures().addProcedure(
        QStringLiteral("P_Ihp_Audit_InRecipe"),
        [real](qel::appserver::ProcContext &ctx, const qel::appserver::ProcedureCall &call) {
            qel::appserver::ProcResult r = real(ctx, call);
            if (r.ok)
                ctx.session.run(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, inid, "
                                               "adviceid, type, itemid, qt, state, sflag) values "
                                               "(98490051, ") +
                                call.args.value(4).toString() +
                                QStringLiteral(", 9001, 984008, 0, 1001, 0, 1, 1)"));
            return r;
        });
    setSys97(QStringLiteral("0"));
    ASSERT_TRUE(charge(w, 984007));
    EXPECT_EQ(hintText(), QStringLiteral("多处方收费,无法自动发药,请到药房配药"));
    EXPECT_EQ(scalar(QStringLiteral("select dispenseid from T_Ihp_Advice_Exe where adviceid = "
                                    "984007")),
              QStringLiteral("0"));
    qel::appserver::RegisterChargeProcedures(server->procedures());
    EXPECT_TRUE(balanced());
}

TEST_F(ChargeLines, ProceduresRefuseWhatWouldBreakStockOrReturns)
{
    BillingWindow w;
    // Reservable stock of drug 1001 in warehouse 1 (720 base units, less what other tests
    // dispensed) less the uncharged prescriptions (about 50): 600 base units fit. A unit name
    // with a quote stays one literal.
    TADOQuery q;
    // The reservation check answers value 1 when the quantity fits the free stock; the unit name's
    // quote must stay inside one literal.
    ASSERT_TRUE(w.OpenSQL(SaveQtCheckCall(Currency::fromInt(600), QStringLiteral("1001"),
                                          QStringLiteral("1"), QStringLiteral("粒'")),
                          &q));
    EXPECT_EQ(q.FieldByName(QStringLiteral("value"))->AsString(), QStringLiteral("1"));
    const QString free = q.FieldByName(QStringLiteral("预库存"))->AsString();
    // 30 boxes of 24 are 720 base units, more than the free stock, so value is 0; the free amount
    // is printed when this fails.
    ASSERT_TRUE(w.OpenSQL(SaveQtCheckCall(Currency::fromInt(30), QStringLiteral("1001"),
                                          QStringLiteral("1"), QStringLiteral("盒")),
                          &q));
    // 30 boxes of 24 exceed it.
    EXPECT_EQ(q.FieldByName(QStringLiteral("value"))->AsString(), QStringLiteral("0")) << free.toStdString();

    // Release (3) passes while uncharged and is refused once charged.
    EXPECT_TRUE(client->TCPExecSQL(AuditRecipeCall(QStringLiteral("984001"), 3) +
                                       QStringLiteral(",1,1"),
                                   QString()));
    ASSERT_TRUE(charge(w, 984001));
    EXPECT_FALSE(client->TCPExecSQL(AuditRecipeCall(QStringLiteral("984001"), 3) +
                                        QStringLiteral(",1,1"),
                                    QString()));
    const QString d = doc(984001);
    const QString owner = scalar(QStringLiteral("select id from T_Ihp_Advice_Exe where type = 0 "
                                                "and advexeid = ") + d);

    // A return beyond the returnable quantity (2) is refused and reserves nothing.
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, inid, adviceid, "
                                    "type, itemid, qt, uprice, rtamt, realamt, state, sflag, "
                                    "ownerid) values (98490011, 98490200, 9001, 984001, 0, 1001, "
                                    "-3, 18.5, -55.5, -55.5, 0, 4, ") + owner + QLatin1Char(')')));
    EXPECT_FALSE(client->TCPExecSQL(SubmitReturnCall(QStringLiteral("98490200"),
                                                     QStringLiteral("1"), 7),
                                    QString()));
    EXPECT_EQ(scalar(QStringLiteral("select cast(returnqt as int) from T_Ihp_Advice_Exe where id = ") +
                     owner),
              QStringLiteral("0"));
    // Deleting the application removes it; the document may be voided again.
    TChargeFlow flow(&w);
    ASSERT_TRUE(flow.DeleteReturn(QStringLiteral("98490200"), QStringLiteral("9001")));
    EXPECT_EQ(VoidRefusal(&w, d), QString());

    // Dispensing more than the stock holds is refused and books nothing out.
    const QString stock = scalar(QStringLiteral("select cast(sum(stocknum) as varchar(20)) from "
                                                "T_Stk_Stock where dwhId = 1 and goodsid = 1001"));
    // A packing ratio of 1000 makes the drug line need 2000 base units, more than the warehouse
    // holds, so the outstock call fails without changing stock or the dispense id.
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Advice_Exe set packingratio = 1000 where id = ") +
                     owner));
    EXPECT_FALSE(w.exeCommProc(OutStockCall(d, QStringLiteral("1"), QStringLiteral("1")), true));
    EXPECT_EQ(scalar(QStringLiteral("select cast(sum(stocknum) as varchar(20)) from T_Stk_Stock "
                                    "where dwhId = 1 and goodsid = 1001")),
              stock);
    EXPECT_EQ(scalar(QStringLiteral("select dispenseid from T_Ihp_Advice_Exe where id = ") + owner),
              QStringLiteral("0"));
    EXPECT_TRUE(balanced());
}

TEST(ChargeTexts, AmountsHaveTwoDecimalsHalvesUp)
{
    struct Case {
        const char *in;
        const char *out;
    };
    // Two decimals with halves toward plus infinity: 1.005 becomes 1.01 but -1.005 becomes -1.00.
    const Case cases[] = {{"0.29", "0.29"}, {"1.005", "1.01"},  {"2.675", "2.68"},
                          {"0.125", "0.13"}, {"0.9999", "1.00"}, {"-1.005", "-1.00"},
                          {"0", "0.00"},     {"12345.6", "12345.60"}};
    for (const Case &c : cases) {
        Currency v;
        ASSERT_TRUE(Currency::tryParse(QString::fromLatin1(c.in), v)) << c.in;
        EXPECT_EQ(MoneyText(v), QString::fromLatin1(c.out)) << c.in;
    }
    // Three lines of 0.3333 sum to 0.9999 and show as 1.00.
    const Currency third = Currency::fromRaw(3333);
    EXPECT_EQ(MoneyText(third + third + third), QStringLiteral("1.00"));
}

TEST(ChargeTexts, CallsQuoteTextAndRefuseIdsThatAreNoIntegers)
{
    // A quote in a text argument is doubled inside the single-quoted literal, so the rest of the
    // text stays part of the unit name.
    EXPECT_EQ(SaveQtCheckCall(Currency::fromInt(2), QStringLiteral("1001"), QStringLiteral("1"),
                              QStringLiteral("盒'; drop table x--")),
              QStringLiteral("exec P_inh_SaveQtCheck 2,1001,1,'盒''; drop table x--'"));
    // The id is trimmed before use; the mode 3 and document id 99 follow the fixed 0,1.
    EXPECT_EQ(ChargeRecipeCall(QStringLiteral(" 12 "), QStringLiteral("3"), 99),
              QStringLiteral("exec P_Ihp_Audit_InRecipe 12,0,1,3,99"));
    EXPECT_EQ(OutStockCall(QStringLiteral("77"), QStringLiteral("1"), QStringLiteral("2")),
              QStringLiteral("exec P_Ihp_OutStock '77',1,2"));
    EXPECT_EQ(LisProcCall(LisCall::Cancel, QStringLiteral("77")),
              QStringLiteral("exec p_his_to_lis_cancel '77','住院'"));
    // Builders that take an id return an empty statement when the id is not one integer: a
    // statement appended after it, an empty text or a list.
    for (const QString &bad : {QStringLiteral("1;delete T_Ihp_Advice"), QStringLiteral(""),
                               QStringLiteral("1,2")}) {
        EXPECT_EQ(CheckRecipeCall(bad), QString()) << bad.toStdString();
        EXPECT_EQ(AuditRecipeCall(bad, 2), QString()) << bad.toStdString();
        EXPECT_EQ(ReturnCall(bad, 1), QString()) << bad.toStdString();
        EXPECT_EQ(SetAccountCall(bad), QString()) << bad.toStdString();
    }
}

} // namespace
