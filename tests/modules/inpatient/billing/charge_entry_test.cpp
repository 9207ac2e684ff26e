// The inpatient charge entry offscreen on the stand-in server: lines typed into the item
// grid, saved, charged and modified, with the stay's balance identity checked after every
// save and charge; the refusals before and inside the save's transaction; the unsaved-changes
// question; the items' history.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/system/event_ex.h"
#include "framework/form_ex.h"
#include "framework/kiv_hint.h"
#include "core/session/qel_param.h"
#include "framework/tcp_client_ex.h"
#include "modules/inpatient/billing/charge_entry.h"
#include "modules/inpatient/billing/charge_item_frame.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/charge_procedures.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/timer.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

using namespace qelinpatienttest;
using qelbillingtest::StayBalanceHolds;

namespace
{

// Drives the inpatient charge entry window through its grid, search box and actions, then reads
// back what the server stored. SetUp makes timers manual, so searches and delayed events run only
// when a test fires them. It also wraps the session's form-message hook so that messages of type 2
// are collected in pushed, while other types still reach the previous hook, which TearDown
// restores. clean deletes the prescriptions the tests create (sflag 2, stay 9001, ids above
// 1000000) together with their details and executions, puts the stay back in state 1 and
// recomputes its account, so balanced() always starts from a known stay. TearDown re-registers the
// charge procedures because several tests replace P_Ihp_Audit_InRecipe on the shared server.
class ChargeEntry : public ModuleWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        ModuleWindowTest::SetUpTestSuite();
        // The admission date function belongs to the saving of order sheets: a stand-in
        // answering the demo stay's date, registered before the suite's connections open.
        server->procedures().addFunction(QStringLiteral("f_getDateCode"), 2,
                                         [](const QVariantList &) {
                                             // The same date is returned whatever the two
                                             // arguments are.
                                             return QVariant(QStringLiteral("20261208"));
                                         });
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // From here, lookups and delayed events fire only through TimerControl::FireAll or an
        // event's Tick.
        TimerControl::SetManual(true);
        clean();
        pushed.clear();
        // Kept so that TearDown can put it back, and so that message types other than 2 still
        // reach it.
        previousSend = session->OnSendFormMess;
        session->OnSendFormMess = [this](QObject *sender, TQelfmMess &m) {
            if (m.iMessType == 2) {
                pushed << m.sValue;
                // Answered 1 as handled; if there was no previous hook, other types get -1.
                return 1;
            }
            return previousSend ? previousSend(sender, m) : -1;
        };
        // The window is made after the hook is swapped, so its pushes are already recorded.
        w = std::make_unique<TfPricingmanagement>();
        show(w.get());
        grid = w->frmPricing1->SG;
    }
    void TearDown() override
    {
        // Cleared before the reset, as the looped tests also do, so the window is destroyed with
        // no unsaved lines.
        w->frmPricing1->SG->setQelModified(false);
        w.reset();
        session->OnSendFormMess = previousSend;
        // Undoes any addProcedure a test made, so the next test sees the registered charge
        // procedures.
        qel::appserver::RegisterChargeProcedures(server->procedures());
        clean();
        TimerControl::SetManual(false);
        ModuleWindowTest::TearDown();
    }
    void clean()
    {
        // Executions and details go first because they are selected through the heads, which are
        // deleted last.
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where adviceid in (select id from "
                            "T_Ihp_Advice where sflag = 2 and inid = 9001 and id > 1000000)"));
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid in (select id from "
                            "T_Ihp_Advice where sflag = 2 and inid = 9001 and id > 1000000)"));
        exec(QStringLiteral("delete from T_Ihp_Advice where sflag = 2 and inid = 9001 and "
                            "id > 1000000"));
        // Tests that discharge the stay (state 2) leave it in state 1 again.
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    bool balanced()
    {
        return StayBalanceHolds([this](const QString &q) { return scalar(q); }, 9001);
    }
    static QWidget *focus() { return QApplication::focusWidget(); }
    static void enter() { QTest::keyClick(focus(), Qt::Key_Return); }
    // Types into the cell's editor as a user does; a lookup cell is searched and its first
    // row taken.
    void typeCell(const QString &field, int row, const QString &text, bool lookup = false)
    {
        // A hint shown by the last action may hold the activation.
        if (QApplication::activeWindow() != grid->window())
            activate(grid->window());
        grid->setFocus();
        // SetVisible opens the editor for the field's column at that row, and the editor takes the
        // focus that the next lines type into.
        grid->SetVisible(grid->GetFieldCol(field), row, true, false);
        ASSERT_NE(focus(), nullptr);
        typeText(focus(), text);
        // The search runs on a timer; firing it fills the drop-down before Enter takes its first
        // row.
        if (lookup)
            TimerControl::FireAll();
        enter();
    }
    // The patient as picked from the search box's drop-down.
    void pickPatient(const QString &typed)
    {
        if (QApplication::activeWindow() != w.get())
            activate(w.get());
        w->btnsearch->setFocus();
        typeText(w->btnsearch, typed);
        // Fires the search so the Return below picks the first matching patient.
        TimerControl::FireAll();
        QTest::keyClick(w->btnsearch, Qt::Key_Return);
    }
    // 2 boxes of amoxicillin (18.50) and one blood count (20.00): 57.00.
    void writeRecipe()
    {
        pickPatient(QStringLiteral("ZY260001"));
        // On failure, the requests sent so far are printed to show why no stay was picked.
        ASSERT_EQ(w->m_sInid, QStringLiteral("9001")) << sent.join('\n').toStdString();
        typeCell(QStringLiteral("项目名称"), 1, QStringLiteral("阿莫西林"), true);
        // Each lookup fills the hidden id column: 1001 for the drug, 100 for the blood count.
        ASSERT_EQ(grid->GetValue(QStringLiteral("项目名称id"), QString(), 1), QStringLiteral("1001"));
        typeCell(QStringLiteral("数量"), 1, QStringLiteral("2"));
        typeCell(QStringLiteral("项目名称"), 2, QStringLiteral("血常规"), true);
        ASSERT_EQ(grid->GetValue(QStringLiteral("项目名称id"), QString(), 2), QStringLiteral("100"));
    }
    QString recipeCount()
    {
        return scalar(QStringLiteral("select count(1) from T_Ihp_Advice where sflag = 2 and "
                                     "inid = 9001 and id > 1000000"));
    }
    // The prescription's lines as "item:qt:dept", in order.
    QString lines(const QString &id)
    {
        TADOQuery q;
        // Read straight through the client, ordered by seqno, so the lines come back in grid
        // order.
        EXPECT_TRUE(client->TCPOpenSQL(QStringLiteral("select itemid, qt, deptid from "
                                                      "T_Ihp_Advice_Detail where adviceid = ") +
                                           id + QStringLiteral(" order by seqno"),
                                       &q, QString(), false));
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("itemid"))->AsString() + QLatin1Char(':') +
                       QString::number(q.FieldByName(QStringLiteral("qt"))->AsString().toDouble()) +
                       QLatin1Char(':') + q.FieldByName(QStringLiteral("deptid"))->AsString();
        return out.join(QLatin1Char(','));
    }
    QString head(const QString &id)
    {
        // Gives "amount,state,docid", for example "57.00,0,3" after the first save.
        return scalar(QStringLiteral("select convert(varchar(20), amount) + ',' + "
                                     "convert(varchar(5), state) + ',' + convert(varchar(20), "
                                     "docid) from T_Ihp_Advice where id = ") + id);
    }

    std::unique_ptr<TfPricingmanagement> w;
    TkivInputGrid *grid = nullptr;
    QStringList pushed;
    std::function<int(QObject *, TQelfmMess &)> previousSend;
};

TEST_F(ChargeEntry, NewSaveAndChargeKeepTheBalance)
{
    // Flow parameter 12 at 1 makes the save push a single message; the next test shows two at 0.
    flow(QStringLiteral("12"), 1);
    writeRecipe();
    // Row 1 is 2 × 18.50 = 37.00; the group title carries the total, 37.00 + 20.00 = 57.00.
    EXPECT_EQ(grid->GetValue(QStringLiteral("金额"), QString(), 1), QStringLiteral("37.00"));
    EXPECT_EQ(w->frmPricing1->grpSG1->title(), QStringLiteral("费用种类(合计：57.00):"));
    // Charging stays disabled until the prescription has been saved.
    EXPECT_FALSE(w->ac_Ihp_ChargeFree->isEnabled());
    ASSERT_TRUE(balanced());

    w->act_Save->trigger();
    ASSERT_FALSE(w->m_RecipeId.isEmpty()) << hintText().toStdString();
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("增加保存成功"))) << hintText().toStdString();
    EXPECT_EQ(recipeCount(), QStringLiteral("1"));
    EXPECT_EQ(head(w->m_RecipeId), QStringLiteral("57.00,0,3"));
    // The drug's department is 0; the fee item's department is 3.
    EXPECT_EQ(lines(w->m_RecipeId), QStringLiteral("1001:2:0,100:1:3"))
        << "the fee item's executing department comes from T_Bas_Fee_Dept";
    EXPECT_EQ(w->m_sStamp, QStringLiteral("Draft"));
    EXPECT_EQ(pushed, QStringList{QStringLiteral("Ihp:8040201,")}) << "flow parameter 12 at 1";
    EXPECT_TRUE(w->ac_Ihp_ChargeFree->isEnabled());
    EXPECT_TRUE(balanced());

    // Kept to show that charging reads the deposit again.
    const QString depositBefore = w->edtUsb->text();
    pushed.clear();
    w->ac_Ihp_ChargeFree->trigger();
    // Charging creates one state-1 execution for each of the two lines.
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Exe where state = 1 and "
                                    "adviceid = ") + w->m_RecipeId),
              QStringLiteral("2"));
    EXPECT_EQ(w->m_sStamp, QStringLiteral("Review"));
    EXPECT_TRUE(pushed.contains(QStringLiteral("Ihp:8040202,")));
    EXPECT_FALSE(w->act_Save->isEnabled());
    EXPECT_FALSE(w->ac_Ihp_ChargeFree->isEnabled());
    EXPECT_TRUE(w->act_Print->isEnabled());
    EXPECT_FALSE(grid->QelEdit()) << "a charged prescription is read-only";
    EXPECT_NE(w->edtUsb->text(), depositBefore) << "the deposit shown is read again";
    EXPECT_TRUE(balanced());
}

TEST_F(ChargeEntry, WorkstationPushFollowsFlowParameter12)
{
    flow(QStringLiteral("12"), 0);
    writeRecipe();
    w->act_Save->trigger();
    // At 0 the same save pushes a second message after the first.
    EXPECT_EQ(pushed, (QStringList{QStringLiteral("Ihp:8040201,"), QStringLiteral("Ihp:80601000,")}));
}

TEST_F(ChargeEntry, SavesRefusedBeforeTheTransaction)
{
    struct Case {
        const char *name;
        std::function<void()> setUp;
        QString hint;
    } cases[] = {
        {"discharged stay",
         [this] {
             writeRecipe();
             exec(QStringLiteral("update T_Ihp_Inhospital set state = 2 where id = 9001"));
         },
         QStringLiteral("病人已经不是在院状态，无法继续")},
        {"only empty rows",
         [this] { pickPatient(QStringLiteral("ZY260001")); },
         QStringLiteral("未检测到处方明细，请选择药品项目")},
        {"quantity 0.0005",
         [this] {
             writeRecipe();
             // A quantity this small but above zero is refused like zero.
             typeCell(QStringLiteral("数量"), 2, QStringLiteral("0.0005"));
         },
         QStringLiteral("项目数量不可为零")},
        {"no doctor",
         [this] {
             writeRecipe();
             w->bteDoc->SetText(QString());
             // Both the shown name and the id are cleared; with only one of them cleared, the
             // window might still find a doctor.
             w->m_sDocid.clear();
         },
         QStringLiteral("处方医生不能为空")},
        {"a drug twice",
         [this] {
             writeRecipe();
             typeCell(QStringLiteral("项目名称"), 3, QStringLiteral("阿莫西林"), true);
         },
         QStringLiteral("第【3】行和 第【1】行重复")},
        {"two rows of one drug over its stock",
         [this] {
             writeRecipe();
             typeCell(QStringLiteral("项目名称"), 3, QStringLiteral("阿莫西林"), true);
             // Rows 1 and 3 hold one drug, 2 + 29 = 31 in all; the stock refusal names row 3, and
             // this case expects it instead of the duplicate hint.
             typeCell(QStringLiteral("数量"), 3, QStringLiteral("29"));
         },
         QStringLiteral("第【3】行库存不足，请重新录入")},
    };
    // Each case gets a fresh window; a refusal must leave a hint, no row and no id, then the grid
    // is cleared and the stay cleaned for the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w = std::make_unique<TfPricingmanagement>();
        show(w.get());
        grid = w->frmPricing1->SG;
        c.setUp();
        // An ASSERT inside writeRecipe ends only the lambda, so the loop stops here instead of
        // saving a half-written recipe.
        if (HasFatalFailure())
            return;
        w->act_Save->trigger();
        EXPECT_TRUE(hintText().contains(c.hint)) << hintText().toStdString();
        EXPECT_EQ(recipeCount(), QStringLiteral("0"));
        EXPECT_TRUE(w->m_RecipeId.isEmpty());
        grid->setQelModified(false);
        clean();
    }
}

TEST_F(ChargeEntry, SystemParameter19AllowsAnItemTwice)
{
    // The parameter is reset right after the save, before any ASSERT that could end the test early
    // and leave it set.
    para->m_ParamMap.setValue(QStringLiteral("Param_19"), QStringLiteral("I:1"));
    writeRecipe();
    typeCell(QStringLiteral("项目名称"), 3, QStringLiteral("阿莫西林"), true);
    w->act_Save->trigger();
    para->m_ParamMap.setValue(QStringLiteral("Param_19"), QString());
    ASSERT_FALSE(w->m_RecipeId.isEmpty()) << hintText().toStdString();
    // The third row keeps quantity 1 because no quantity was typed for it.
    EXPECT_EQ(lines(w->m_RecipeId), QStringLiteral("1001:2:0,100:1:3,1001:1:0"));
    EXPECT_TRUE(balanced());
}

TEST_F(ChargeEntry, StayDischargedDuringTheSaveRefusesItAll)
{
    writeRecipe();
    w->act_Save->trigger();
    const QString id = w->m_RecipeId;
    ASSERT_FALSE(id.isEmpty());
    // Changing a quantity turns the next save into a modify of the saved prescription.
    typeCell(QStringLiteral("数量"), 1, QStringLiteral("3"));
    // The window's own stay check has passed; the stay leaves during the release call, just
    // before the rewrite's transaction.
    server->procedures().addProcedure(
        QStringLiteral("P_Ihp_Audit_InRecipe"),
        [](qel::appserver::ProcContext &ctx, const qel::appserver::ProcedureCall &) {
            ctx.session.run(QStringLiteral("update T_Ihp_Inhospital set state = 2 where id = 9001"));
            return qel::appserver::ProcResult::Rows(qel::appserver::StatusRow(0, QString()));
        });
    w->act_Save->trigger();
    EXPECT_EQ(lines(id), QStringLiteral("1001:2:0,100:1:3")) << "nothing rewritten";
    // The stamp stays Draft because the modify never reached a charge.
    EXPECT_EQ(w->m_sStamp, QStringLiteral("Draft"));
    EXPECT_TRUE(balanced());
}

TEST_F(ChargeEntry, ModifyAfterAnotherClientChargedIsRefusedNeverOverwritten)
{
    writeRecipe();
    w->act_Save->trigger();
    const QString id = w->m_RecipeId;
    ASSERT_FALSE(id.isEmpty());
    typeCell(QStringLiteral("数量"), 1, QStringLiteral("3"));

    // Another workstation charges it: the release refuses and the form starts anew.
    exec(QStringLiteral("exec P_Ihp_Audit_InRecipe ") + id + QStringLiteral(",0,1,1,98590777"));
    w->act_Save->trigger();
    // After the refusal the form starts anew: no id and an empty first row.
    EXPECT_TRUE(w->m_RecipeId.isEmpty());
    EXPECT_TRUE(grid->GetValue(QStringLiteral("项目名称id"), QString(), 1).isEmpty());
    EXPECT_EQ(lines(id), QStringLiteral("1001:2:0,100:1:3"));
    EXPECT_TRUE(balanced());

    // Charged between a release that passed and the rewrite: the head's guard refuses.
    ASSERT_TRUE(w->initFm(2, id, 80410000));
    ASSERT_EQ(w->m_RecipeId, id);
    typeCell(QStringLiteral("数量"), 1, QStringLiteral("4"));
    // This replacement always answers status 0, so only the guard on the head stands between the
    // rewrite and the charged lines.
    server->procedures().addProcedure(
        QStringLiteral("P_Ihp_Audit_InRecipe"),
        [](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &) {
            return qel::appserver::ProcResult::Rows(qel::appserver::StatusRow(0, QString()));
        });
    w->act_Save->trigger();
    EXPECT_TRUE(hintText().contains(QStringLiteral("该处方已扣费，无法修改"))) << hintText().toStdString();
    EXPECT_EQ(lines(id), QStringLiteral("1001:2:0,100:1:3"));
    EXPECT_TRUE(balanced());
}

TEST_F(ChargeEntry, ModifyRewritesTheLinesAndCopyInsertsANewId)
{
    writeRecipe();
    // The apostrophe checks that the memo is quoted when the head is written.
    typeText(w->kivMemo, QStringLiteral("O'Brien 的备注"));
    w->act_Save->trigger();
    const QString id = w->m_RecipeId;
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select memo from T_Ihp_Advice where id = ") + id),
              QStringLiteral("O'Brien 的备注"));

    typeCell(QStringLiteral("数量"), 1, QStringLiteral("3"));
    w->act_Save->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("处方修改保存成功"));
    EXPECT_EQ(w->m_RecipeId, id);
    EXPECT_EQ(lines(id), QStringLiteral("1001:3:0,100:1:3"));
    // 3 × 18.50 = 55.50 plus 20.00 gives 75.50; the state is still 0.
    EXPECT_EQ(head(id), QStringLiteral("75.50,0,3"));
    EXPECT_TRUE(balanced());

    auto copy = std::make_unique<TfPricingmanagement>();
    // Loaded this way, a second window saves the same lines under a new id and leaves the first
    // prescription alone.
    ASSERT_TRUE(copy->initFm(3, id, 80410000));
    show(copy.get());
    EXPECT_EQ(copy->m_sInid, QStringLiteral("9001"));
    copy->act_Save->trigger();
    ASSERT_FALSE(copy->m_RecipeId.isEmpty());
    EXPECT_NE(copy->m_RecipeId, id);
    EXPECT_EQ(lines(copy->m_RecipeId), lines(id));
    EXPECT_EQ(recipeCount(), QStringLiteral("2"));
    EXPECT_TRUE(balanced());
}

TEST_F(ChargeEntry, CalledLinesJoinTheCurrentPrescription)
{
    writeRecipe();
    w->act_Save->trigger();
    const QString old = w->m_RecipeId;
    ASSERT_FALSE(old.isEmpty());
    // A new prescription starts, so the patient must be picked again.
    w->act_Add->trigger();
    pickPatient(QStringLiteral("ZY260001"));
    ASSERT_EQ(w->m_sInid, QStringLiteral("9001"));
    typeCell(QStringLiteral("项目名称"), 1, QStringLiteral("布洛芬"), true);
    // Calling the old prescription sets m_bCall and appends its lines after the typed ibuprofen,
    // while m_RecipeId stays empty.
    ASSERT_TRUE(w->initFm(4, old, 80410000));
    ASSERT_EQ(w->m_sInid, QStringLiteral("9001"));
    EXPECT_TRUE(w->m_bCall);
    EXPECT_TRUE(w->m_RecipeId.isEmpty()) << "still the new prescription";
    w->act_Save->trigger();
    ASSERT_FALSE(w->m_RecipeId.isEmpty()) << hintText().toStdString();
    EXPECT_NE(w->m_RecipeId, old);
    // Ibuprofen (1002) comes first, then the called lines; the old prescription keeps its own two
    // lines.
    EXPECT_EQ(lines(w->m_RecipeId), QStringLiteral("1002:1:0,1001:2:0,100:1:3"));
    EXPECT_EQ(lines(old), QStringLiteral("1001:2:0,100:1:3"));
    EXPECT_TRUE(balanced());
}

TEST_F(ChargeEntry, UnsavedQuestionBeforeANewPrescription)
{
    struct Case {
        const char *name;
        int answer;
        const char *saved;
    } cases[] = {{"No discards the lines", 7, "0"}, {"Yes saves them first", 6, "1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w = std::make_unique<TfPricingmanagement>();
        show(w.get());
        grid = w->frmPricing1->SG;
        writeRecipe();
        // boxAnswer is the reply given to the next message box (6 yes, 7 no), and boxes collects
        // each box's text.
        boxAnswer = c.answer;
        boxes.clear();
        w->act_Add->trigger();
        ASSERT_EQ(boxes.size(), 1);
        // The question names the patient, the type and the total of 57.00.
        EXPECT_EQ(boxes[0], QStringLiteral("钱进 西药 费用 57.00,是否先保存再退出？"));
        EXPECT_EQ(recipeCount(), QString::fromLatin1(c.saved));
        EXPECT_TRUE(w->m_sInid.isEmpty()) << "a new prescription either way";
        EXPECT_TRUE(grid->GetValue(QStringLiteral("项目名称id"), QString(), 1).isEmpty());
        EXPECT_TRUE(balanced());
        clean();
    }
}

TEST_F(ChargeEntry, TypeChangeUnderSystemParameter49)
{
    writeRecipe();
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so it
    // is emitted by hand.
    const auto choose = [this](const QString &type) {
        w->cbType->setFocus();
        const int index = w->cbType->findText(type);
        ASSERT_GE(index, 0);
        w->cbType->setCurrentIndex(index);
        emit w->cbType->activated(index);
    };
    // At its default the type changes at once and the lines stay.
    choose(QStringLiteral("中草药"));
    EXPECT_EQ(w->m_sType, QStringLiteral("0"));
    // With the type, the frame takes the window's warehouse.
    EXPECT_EQ(w->frmPricing1->m_sDwhid, w->m_sDwhid);
    EXPECT_EQ(grid->GetValue(QStringLiteral("项目名称id"), QString(), 1), QStringLiteral("1001"));

    // With Param_49 at this value, a type change asks first and clears the lines on yes.
    para->m_ParamMap.setValue(QStringLiteral("Param_49"), QStringLiteral("I:0"));
    boxAnswer = 7; // IDNO: the old type comes back
    boxes.clear();
    choose(QStringLiteral("西药"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否更改处方类型且清空表格内数据 ")});
    EXPECT_EQ(w->m_sType, QStringLiteral("0"));
    // On no, both the field and the box go back to the old type.
    EXPECT_EQ(w->cbType->QelValue(), QStringLiteral("0"));
    boxAnswer = 6; // IDYES: switched, the lines cleared
    choose(QStringLiteral("西药"));
    EXPECT_EQ(w->m_sType, QStringLiteral("1"));
    EXPECT_TRUE(grid->GetValue(QStringLiteral("项目名称id"), QString(), 1).isEmpty());
    // Reset at the end so later tests see the default.
    para->m_ParamMap.setValue(QStringLiteral("Param_49"), QString());
}

TEST_F(ChargeEntry, InsurerPreCheckDecidesTheSave)
{
    flow(QStringLiteral("85"), 1);
    // Writes connector 3000 into the user ini; LoadDBConnector is run again after each change of
    // that value.
    session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                QStringLiteral("3000"), true);
    TTCPClientEx ex;
    ex.setTCPClient(client.get());
    QString loaded;
    ASSERT_TRUE(ex.LoadDBConnector(loaded));
    FakeConnectorLib fake;
    ASSERT_TRUE(fake.loaded());
    struct Case {
        const char *name;
        const char *script;
        bool saved;
    } cases[] = {{"the insurer answers 0", "Connectors=0", false},
                 {"the insurer passes it", "Connectors=1", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // reset clears the calls and the script between cases, so calls() holds only this case's
        // requests.
        fake.reset();
        fake.script(c.script);
        w = std::make_unique<TfPricingmanagement>();
        show(w.get());
        grid = w->frmPricing1->SG;
        writeRecipe();
        w->act_Save->trigger();
        // The save happens only when the script answers 1.
        EXPECT_EQ(!w->m_RecipeId.isEmpty(), c.saved) << hintText().toStdString();
        EXPECT_EQ(recipeCount(), QString::number(c.saved ? 1 : 0));
        // Both requests, 6001 with the patient and 6002 with the diagnosis and items, are sent in
        // every case, so the refusal comes from the answer, not from a skipped call.
        const QString made = qel::ansi::decode(QByteArray(fake.calls()));
        EXPECT_TRUE(made.contains(QStringLiteral("Connectors:6001:")) &&
                    made.contains(QStringLiteral("\"patientid\":\"7001\"")))
            << made.toStdString();
        EXPECT_TRUE(made.contains(QStringLiteral("Connectors:6002:")) &&
                    made.contains(QStringLiteral("\"desc\":\"社区获得性肺炎\"")) &&
                    made.contains(QStringLiteral("\"itemid\":\"1001\"")))
            << made.toStdString();
        grid->setQelModified(false);
        clean();
    }

    // No connector 3000 on this workstation: the hint, and nothing saved.
    session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"), QString(),
                                true);
    ASSERT_TRUE(ex.LoadDBConnector(loaded));
    w = std::make_unique<TfPricingmanagement>();
    show(w.get());
    grid = w->frmPricing1->SG;
    writeRecipe();
    w->act_Save->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("【保险接口】未找到保险接口dll！"));
    EXPECT_EQ(recipeCount(), QStringLiteral("0"));
}

TEST_F(ChargeEntry, PackageBalloonShowsAfterTheMouseRests)
{
    qint64 now = 100000;
    // The delayed event reads time from this lambda, so the test moves time by changing now.
    SetTickSource([&now] { return now; });
    para->m_ParamMap.setValue(QStringLiteral("Param_20"), QStringLiteral("I:0"));
    w = std::make_unique<TfPricingmanagement>();
    show(w.get());
    grid = w->frmPricing1->SG;
    writeRecipe();
    const auto moveTo = [this](int row) {
        const QPoint at = grid->CellRect(grid->GetFieldCol(QStringLiteral("项目名称")), row).center();
        QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
    };
    // The delayed event's timer stepped after the given quiet time.
    const auto rest = [&](int ms) {
        now += ms;
        TQelEventEx *e = w->QelFormEx1->QelEventList().GetEventEx(QStringLiteral("SGMouseMove"));
        ASSERT_NE(e, nullptr);
        e->Tick();
    };
    TkivHint *hint = w->frmPricing1->PackageHint();
    moveTo(2); // the blood count, a fee item
    sent.clear();
    // 100 ms after the move the balloon stays hidden; after 100 + 300 = 400 ms it shows.
    rest(100);
    EXPECT_FALSE(hint->isVisible()) << "not while the mouse moves";
    rest(300);
    EXPECT_TRUE(hint->isVisible());
    // The package content of the order-entry demo: the blood count's four tests.
    EXPECT_EQ(hint->Title, QStringLiteral("白细胞计数,红细胞计数,血红蛋白,血小板计数"));
    // The package content is queried once for the blood count.
    EXPECT_EQ(sent.filter(QStringLiteral("T_Bas_Fee_Package"), Qt::CaseInsensitive).size(), 1);
    moveTo(1); // a drug
    rest(400);
    EXPECT_FALSE(hint->isVisible());
    moveTo(2);
    rest(400);
    EXPECT_TRUE(hint->isVisible());
    // The second hover over the same row reuses the fetched content, so the count stays at 1.
    EXPECT_EQ(sent.filter(QStringLiteral("T_Bas_Fee_Package"), Qt::CaseInsensitive).size(), 1) << "fetched once";
    para->m_ParamMap.setValue(QStringLiteral("Param_20"), QString());
    // An empty function gives the tick source back to the default clock.
    SetTickSource({});
}

TEST_F(ChargeEntry, DotSwitchesTheSearchBetweenDrugsAndFeeItems)
{
    flow(QStringLiteral("38"), 1);
    pickPatient(QStringLiteral("ZY260001"));
    // Enter in the type box goes on to the first line's item.
    w->cbType->setFocus();
    // Enter in the type box moves to row 1's item column.
    QTest::keyClick(w->cbType, Qt::Key_Return);
    ASSERT_EQ(grid->Row(), 1);
    ASSERT_EQ(grid->Col(), grid->GetFieldCol(QStringLiteral("项目名称")));
    // The first dot narrows the search to drugs, the next one to fee items.
    // Typed with a pause: two searches of one dotted text switch once.
    grid->setFocus();
    grid->SetVisible(grid->GetFieldCol(QStringLiteral("项目名称")), 1, true, false);
    // The same dotted text is searched twice across the pause, and it must switch only once,
    // ending on drugs (1).
    typeText(focus(), QStringLiteral(".阿"));
    TimerControl::FireAll();
    typeText(focus(), QStringLiteral("莫"));
    TimerControl::FireAll();
    enter();
    EXPECT_EQ(w->frmPricing1->m_iDrugFee, 1);
    EXPECT_EQ(grid->GetValue(QStringLiteral("项目名称id"), QString(), 1), QStringLiteral("1001"));
    sent.clear();
    // A second dotted search switches to fee items (2).
    typeCell(QStringLiteral("项目名称"), 2, QStringLiteral(".血常规"), true);
    EXPECT_EQ(w->frmPricing1->m_iDrugFee, 2);
    EXPECT_EQ(grid->GetValue(QStringLiteral("项目名称id"), QString(), 2), QStringLiteral("100"));
    const QStringList searches = sent.filter(QStringLiteral("血常规"));
    ASSERT_FALSE(searches.isEmpty());
    EXPECT_FALSE(searches.last().contains(QStringLiteral("'.血常规'"))) << "the dot is taken off";
    // The search sends the text without its dot and '-1' for the warehouse.
    EXPECT_TRUE(searches.last().contains(QStringLiteral("'-1'"))) << "no warehouse: fee items";
}

TEST_F(ChargeEntry, SidePanelTakesRecentItemsAndAgreedPrescriptions)
{
    writeRecipe();
    w->act_Save->trigger();
    ASSERT_FALSE(w->m_RecipeId.isEmpty());
    w->act_Add->trigger();
    pickPatient(QStringLiteral("ZY260001"));
    TfrmPricing *f = w->frmPricing1;
    const auto doubleClick = [](QTreeWidget *tree, const QString &text) {
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        ASSERT_TRUE(tree->isVisible());
        const QPoint at = tree->visualItemRect(found[0]).center();
        // The single click makes the item current before the double click takes it.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    f->pgcMore->setCurrentIndex(1);
    // Moving away and back makes the history page load as it is shown.
    f->pgcMore->setCurrentIndex(0); // the history page loads as it is shown
    doubleClick(f->TVPosRecord, QStringLiteral("阿莫西林胶囊"));
    EXPECT_EQ(grid->GetValue(QStringLiteral("项目名称id"), QString(), 1), QStringLiteral("1001"));
    doubleClick(f->TVPosRecord, QStringLiteral("阿莫西林胶囊"));
    // Taking the same item again is refused, and row 2 stays empty.
    EXPECT_EQ(hintText(), QStringLiteral("【阿莫西林胶囊】己存在"));
    EXPECT_TRUE(grid->GetValue(QStringLiteral("项目名称id"), QString(), 2).isEmpty());

    f->pgcMore->setCurrentIndex(1);
    doubleClick(f->TVXD, QStringLiteral("入院检查"));
    ASSERT_TRUE(f->pnlTimes->isVisible());
    // The agreed prescription asks how many times to add it; 2 is chosen here.
    f->spenum->setValue(2);
    QTest::mouseClick(f->btnXDOK, Qt::LeftButton);
    EXPECT_FALSE(f->pnlTimes->isVisible());
    // The taken id is kept in a comma-ended list.
    EXPECT_EQ(f->m_sXdIDList, QStringLiteral("8030703,"));
    QStringList taken;
    // Rows run from 1 up to GetUseRowCount() - 1; only rows with an item are collected, as "id x
    // quantity".
    for (int r = 1; r < grid->GetUseRowCount(); ++r)
        if (!grid->GetValue(QStringLiteral("项目名称id"), QString(), r).isEmpty())
            taken << grid->GetValue(QStringLiteral("项目名称id"), QString(), r) + QLatin1Char('x') +
                         QString::number(grid->GetValue(QStringLiteral("数量"), QString(), r).toDouble());
    EXPECT_EQ(taken, (QStringList{QStringLiteral("1001x1"), QStringLiteral("100x2"),
                                  QStringLiteral("1001x2")}));
    // Row 3, the agreed prescription's second item, carries the agreed prescription's id in xdid.
    EXPECT_EQ(grid->GetValue(QStringLiteral("xdid"), QString(), 3), QStringLiteral("8030703"));
}

TEST_F(ChargeEntry, HistoryAsksForTwentyItems)
{
    sent.clear();
    ASSERT_TRUE(w->frmPricing1->LoadHistory());
    ASSERT_FALSE(sent.isEmpty());
    // The last request sent is the history query, which must be limited to 20 items.
    EXPECT_TRUE(sent.last().contains(QStringLiteral("top 20"))) << sent.last().toStdString();
}

} // namespace
