// Order records against the stand-in server: every operation of P_Ihp_DocNur_Advice with
// the states it accepts and refuses, refusals inside a transaction, staged batches and
// their purge, the sheet's row version with its guard forms, the modification lock,
// deleting drafts and the id lists that reach SQL.

#include "core/session/app_para.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "peers/appserver/procedure_registry.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "tests/support/module_fixture.h"
#include "tests/peers/appserver/test_client.h"
#include "tests/support/demo_server.h"

#include <QRegularExpression>

using namespace qel::inpatient;
using namespace qelinpatienttest;

// The test program is no module library and opens no window by privilege id.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    // Any privilege id the module code looks up reports no form, so code that tries to open
    // another window gets null and carries on without one.
    isFind = false;
    return nullptr;
}

namespace
{

// A bare registration form that the tests build directly. It supplies exeCommProc, TransSQL,
// OptLogInsert and FLastError, and it is the window passed to the staging, version and lock
// helpers.
class OrderWindow : public TQelIhpFrom
{
public:
    OrderWindow()
    {
        setWindowTitle(QStringLiteral("医嘱"));
        resize(300, 200);
        // The form's creation step runs here because the tests construct the window themselves
        // instead of going through a module loader.
        FormCreate();
    }
};

// Each test starts and ends with the reserved id ranges emptied and flow parameters 2 and 3
// absent, so a case cannot see rows or settings left by another.
class OrderRecords : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Rows left in the reserved ranges by an earlier run would collide with the fixed ids the
        // tests insert, so clearing happens before each test as well as after it.
        clear();
        setFlow(2, QString());
        setFlow(3, QString());
    }
    void TearDown() override
    {
        clear();
        setFlow(2, QString());
        setFlow(3, QString());
        ModuleWindowTest::TearDown();
    }
    void clear()
    {
        // Detail rows go before their sheets. Sheets use 973000–973999, and lines are found
        // through their adviceid in that range. Charge lines use 97390000–97399999. The staging
        // table is emptied whole, while only log rows whose message starts with the test prefix
        // are removed.
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid between 973000 and "
                            "973999"));
        exec(QStringLiteral("delete from T_Ihp_Advice where id between 973000 and 973999"));
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where id between 97390000 and "
                            "97399999"));
        exec(QStringLiteral("delete from T_ihp_temp_listID"));
        exec(QStringLiteral("delete from T_Sys_Opt_Log where message like '医嘱测试%'"));
    }
    // A flow parameter of the site; an empty value removes it.
    void setFlow(int code, const QString &value)
    {
        // The old row is deleted first so that setting a value never leaves two rows for one code.
        // The code is compared as text.
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 36 and code = '%1'")
                 .arg(code));
        if (!value.isEmpty())
            exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value) "
                                "values (36, '%1', '流程参数', '%2')")
                     .arg(code)
                     .arg(value));
    }
    // Every sheet belongs to patient 7001 and admission 9001 and starts in state 0. Its code is T
    // followed by the id, so sheet 973001 gets the code T973001.
    void sheet(qint64 id)
    {
        exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, inid, state, "
                            "amount) values (%1, 'T%1', 7001, 9001, 0, 10)")
                 .arg(id));
    }
    // Each line is sequence 1 of item 1001, and its group number equals its own id, so every line
    // forms a group by itself.
    void line(qint64 id, qint64 sheetId, int state)
    {
        exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, state, "
                            "itemid, groupno) values (%1, %2, 1, %3, 1001, %1)")
                 .arg(id)
                 .arg(sheetId)
                 .arg(state));
    }
    // advexeid repeats the charge line's id, and the admission 9001 matches the one that sheet()
    // writes.
    void chargeLine(qint64 id, qint64 lineId, int state)
    {
        exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, inid, advicedetailid, "
                            "state) values (%1, %1, 9001, %2, %3)")
                 .arg(id)
                 .arg(lineId)
                 .arg(state));
    }
    // The state comes back as text from scalar, so every comparison below uses strings such as
    // "1".
    QString state(qint64 lineId)
    {
        return scalar(
            QStringLiteral("select state from T_Ihp_Advice_Detail where id = %1").arg(lineId));
    }
    QString opter() const { return session->m_opterID; }
    // A key from GetKeyID fills the key argument of every call. ExecutionCharges also takes one as
    // its batch number.
    qint64 key() { return para->GetKeyID(); }
};

} // namespace

// One row per operation and start state. to gives the state both lines must reach, or -1 when the
// call must be refused and leave them where they were. An empty flow text means the parameter is
// absent. The flow3 "0" rows show that this setting stops a draft (0) from being checked directly
// while a submitted line (7) can still be checked. The flow2 "0" rows show that stopping then
// needs the pending stop state 6: from 1 it is refused, from 6 it reaches 5.
TEST_F(OrderRecords, EachOperationMovesTheStatesItAcceptsAndRefusesTheOthers)
{
    struct Case {
        AdviceOp op;
        int from;
        int to; // -1: refused, the line stays
        const char *flow2;
        const char *flow3;
    } cases[] = {
        {AdviceOp::Submit, 0, 7, "", ""},
        {AdviceOp::Submit, 1, -1, "", ""},
        {AdviceOp::Check, 7, 1, "", ""},
        {AdviceOp::Check, 0, 1, "", ""},
        {AdviceOp::Check, 0, -1, "", "0"},
        {AdviceOp::Check, 7, 1, "", "0"},
        {AdviceOp::Check, 1, -1, "", ""},
        {AdviceOp::RevokeCheck, 1, 0, "", ""},
        {AdviceOp::RevokeCheck, 0, -1, "", ""},
        {AdviceOp::StopPending, 1, 6, "", ""},
        {AdviceOp::StopPending, 0, -1, "", ""},
        {AdviceOp::Stop, 1, 5, "", ""},
        {AdviceOp::Stop, 6, 5, "", ""},
        {AdviceOp::Stop, 0, 5, "", ""},
        {AdviceOp::Stop, 1, -1, "0", ""},
        {AdviceOp::Stop, 6, 5, "0", ""},
        {AdviceOp::Stop, 2, -1, "", ""},
        {AdviceOp::Stop, 5, -1, "", ""},
        {AdviceOp::RevokeStop, 5, 1, "", ""},
        {AdviceOp::RevokeStop, 6, 1, "", ""},
        {AdviceOp::RevokeStop, 1, -1, "", ""},
        {AdviceOp::BackToDoctor, 7, 0, "", ""},
        {AdviceOp::BackToDoctor, 0, -1, "", ""},
    };
    // One window serves every case, and clear() at the top of the loop resets the rows between
    // cases.
    OrderWindow window;
    for (const Case &c : cases) {
        const QString what = QStringLiteral("op %1 from %2 (flow2 '%3', flow3 '%4')")
                                 .arg(int(c.op))
                                 .arg(c.from)
                                 .arg(QString::fromUtf8(c.flow2), QString::fromUtf8(c.flow3));
        clear();
        setFlow(2, QString::fromUtf8(c.flow2));
        setFlow(3, QString::fromUtf8(c.flow3));
        sheet(973001);
        // A second line in a state every operation accepts would hide an all-or-none fault:
        // the pair must move together or not at all.
        line(97300101, 973001, c.from);
        line(97300102, 973001, c.from);
        QString call;
        // Operations that take a batch get their ids staged and receive only the batch number. The
        // others receive the id list in the call itself. That list keeps a space after the comma,
        // which CheckedIdList strips, as IdListsThatAreNoIntegersComposeNothing shows.
        if (AdviceOpTakesBatch(c.op)) {
            const std::optional<qint64> batch =
                StageAdviceBatch(&window, QStringLiteral("97300101,97300102"));
            ASSERT_TRUE(batch) << what.toStdString();
            call = AdviceCallForBatch(c.op, *batch, opter(), key());
        } else {
            call = AdviceCallForIds(c.op, QStringLiteral("97300101, 97300102"), opter(), key());
        }
        ASSERT_FALSE(call.isEmpty()) << what.toStdString();
        // The hint is cleared first, so a hint seen after the call can only come from this call's
        // refusal.
        dm->ShowHint(QString(), 0, 0);
        EXPECT_EQ(window.exeCommProc(call, false), c.to >= 0) << what.toStdString();
        // A refused case expects the start state unchanged. For example, Submit from 1 expects "1"
        // on both lines.
        const QString expected = QString::number(c.to >= 0 ? c.to : c.from);
        EXPECT_EQ(state(97300101), expected) << what.toStdString();
        EXPECT_EQ(state(97300102), expected) << what.toStdString();
        if (c.to < 0) {
            EXPECT_FALSE(hintText().isEmpty()) << what.toStdString();
        }
    }
}

// Charge-line states 0 and 1 block the revoke and state 2 lets it through. Only the second line
// has a charge line, yet the first line also stays at 1 when the call is refused, because the two
// lines move together or not at all.
TEST_F(OrderRecords, RevokingACheckIsRefusedWhileALineHasALiveChargeLine)
{
    OrderWindow window;
    for (int chargeState : {0, 1, 2}) {
        clear();
        sheet(973002);
        line(97300201, 973002, 1);
        line(97300202, 973002, 1);
        chargeLine(97390001, 97300202, chargeState);
        const bool allowed = chargeState == 2;
        EXPECT_EQ(window.exeCommProc(AdviceCallForIds(AdviceOp::RevokeCheck,
                                                      QStringLiteral("97300201,97300202"),
                                                      opter(), key()),
                                     false),
                  allowed)
            << chargeState;
        EXPECT_EQ(state(97300201), allowed ? QStringLiteral("0") : QStringLiteral("1"))
            << chargeState;
    }
}

TEST_F(OrderRecords, ExecutionChargesTheStagedLinesAndRecomputesTheAccountInOneTransaction)
{
    QStringList accounts;
    // The account procedure is replaced by one that records its first argument and reports status
    // 0. This lets the test count how often the transaction reaches it.
    server->procedures().addProcedure(
        QStringLiteral("p_Ihp_setAccount"),
        [&accounts](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &call) {
            accounts << call.args.value(0).toString();
            return qel::appserver::ProcResult::Rows(qel::appserver::StatusRow(0, QString()));
        });
    OrderWindow window;
    sheet(973003);
    line(97300301, 973003, 1);
    chargeLine(97390011, 97300301, 0);
    chargeLine(97390012, 97300301, 0);

    // The batch number comes from a key rather than from StageAdviceBatch, because
    // AddStagingStatements puts the staging rows into the same statement list. The staging then
    // commits or rolls back with the execution.
    const qint64 batch = key();
    TStringList sqls;
    // The line id and the two charge ids are staged as separate id lists. The large-batch test
    // shows lines stored with idtype 0 and charge lines with idtype 1.
    ASSERT_TRUE(AddStagingStatements(sqls, batch, QStringLiteral("97300301"),
                                     QStringLiteral("97390011,97390012")));
    const QString call = AdviceCallForBatch(AdviceOp::Execute, batch, opter(), key());
    // The batch number must be the call's last argument.
    EXPECT_TRUE(call.endsWith(QStringLiteral(",%1").arg(batch))) << call.toStdString();
    sqls.Add(call);
    sqls.Add(QStringLiteral("exec p_Ihp_setAccount 0"));
    ASSERT_TRUE(window.TransSQL(sqls)) << window.FLastError.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where id in "
                                    "(97390011,97390012) and state = 1")),
              QStringLiteral("2"));
    EXPECT_EQ(accounts, QStringList{QStringLiteral("0")});

    // The same batch again: its charge lines are charged already.
    sqls.Clear();
    sqls.Add(AdviceCallForBatch(AdviceOp::Execute, batch, opter(), key()));
    sqls.Add(QStringLiteral("exec p_Ihp_setAccount 0"));
    // Both charge lines are already at state 1, so Execute refuses. The transaction stops there,
    // and the account procedure is not called a second time, which keeps the recorded count at 1.
    EXPECT_FALSE(window.TransSQL(sqls));
    EXPECT_EQ(accounts.size(), 1);
}

TEST_F(OrderRecords, ARefusalRollsBackTheWholeTransactionWithItsLogRow)
{
    OrderWindow window;
    sheet(973004);
    line(97300401, 973004, 0);
    line(97300402, 973004, 2);
    TStringList sqls;
    // The sheet update comes before the refused call, so its disappearance proves that statements
    // earlier in the list are rolled back too.
    sqls.Add(QStringLiteral("update T_Ihp_Advice set memo = '改' where id = 973004"));
    // A completed line cannot be submitted: the call refuses.
    sqls.Add(AdviceCallForIds(AdviceOp::Submit, QStringLiteral("97300401,97300402"), opter(),
                              key()));
    sqls.Add(window.OptLogInsert(QStringLiteral("医嘱测试提交"), QStringLiteral("97300401"), -1));
    EXPECT_FALSE(window.TransSQL(sqls));
    EXPECT_EQ(state(97300401), QStringLiteral("0"));
    // isnull turns a null memo into an empty string, so the unchanged sheet compares equal to
    // QString().
    EXPECT_EQ(scalar(QStringLiteral("select isnull(memo,'') from T_Ihp_Advice where id = 973004")),
              QString());
    EXPECT_EQ(scalar(QStringLiteral(
                  "select count(*) from T_Sys_Opt_Log where message = '医嘱测试提交'")),
              QStringLiteral("0"));
}

TEST_F(OrderRecords, TwoWorkstationsCheckingOneBatchTheSecondIsRefused)
{
    OrderWindow first;
    sheet(973005);
    line(97300501, 973005, 7);
    line(97300502, 973005, 7);
    const std::optional<qint64> batch =
        StageAdviceBatch(&first, QStringLiteral("97300501,97300502"));
    ASSERT_TRUE(batch);
    // Both queue the check with their log row, as the nurse station does; the second
    // workstation is a connection of its own.
    TestClient other;
    ASSERT_TRUE(other.connect(server->port()));
    ASSERT_TRUE(other.login(QStringLiteral("admin"), QStringLiteral("admin123")));
    // The second workstation's statements are built before the first one commits, so both carry
    // the same batch number.
    const QStringList otherCheck = {
        AdviceCallForBatch(AdviceOp::Check, *batch, opter(), key()),
        first.OptLogInsert(QStringLiteral("医嘱测试校对"), QString::number(*batch), -1)};
    TStringList sqls;
    sqls.Add(AdviceCallForBatch(AdviceOp::Check, *batch, opter(), key()));
    sqls.Add(first.OptLogInsert(QStringLiteral("医嘱测试校对"), QString::number(*batch), -1));
    EXPECT_TRUE(first.TransSQL(sqls));
    QString error;
    // After the first check the lines are at 1, a state Check refuses. The second connection gets
    // the message that someone else changed the order state, and its log row is rolled back, which
    // leaves exactly one log row.
    EXPECT_FALSE(other.trans(otherCheck, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("医嘱状态已被他人修改"))) << error.toStdString();
    EXPECT_EQ(state(97300501), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral(
                  "select count(*) from T_Sys_Opt_Log where message = '医嘱测试校对'")),
              QStringLiteral("1"));
}

TEST_F(OrderRecords, StagingPurgesYesterdaysRowsAndKeepsTodays)
{
    OrderWindow window;
    // The first row is two days old and the second twelve hours old (getdate()-0.5). Only the
    // first is older than a day.
    exec(QStringLiteral("insert into T_ihp_temp_listID(optseqid, id, idtype, optDate) values "
                        "(1, 11, 0, convert(varchar(19), getdate()-2, 120)), "
                        "(2, 22, 0, convert(varchar(19), getdate()-0.5, 120))"));
    exec(QStringLiteral("delete from t_lis_temp_listID"));
    // The second staging table gets the same pair of ages. The purge must reach it too, leaving
    // one row.
    exec(QStringLiteral("insert into t_lis_temp_listID(optseqid, id, optDate) values "
                        "(1, 11, convert(varchar(19), getdate()-2, 120)), (2, 22, getdate())"));
    const std::optional<qint64> batch = StageAdviceBatch(&window, QStringLiteral("5,6"));
    ASSERT_TRUE(batch);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_ihp_temp_listID where optseqid = 1")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_ihp_temp_listID where optseqid = 2")),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_lis_temp_listID")),
              QStringLiteral("1"));
    // The new rows carry their insertion time without the client writing it.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_ihp_temp_listID where optseqid = %1 "
                                    "and optDate > getdate()-0.01 and idtype = 0")
                         .arg(*batch)),
              QStringLiteral("2"));
    // clear() does not touch t_lis_temp_listID, so this test empties it itself.
    exec(QStringLiteral("delete from t_lis_temp_listID"));
}

// A large batch goes in a few statements, every id once, across the group boundaries.
TEST_F(OrderRecords, ALargeBatchIsStagedWhole)
{
    OrderWindow window;
    QStringList lines, charges;
    for (int i = 1; i <= 2001; ++i)
        lines << QString::number(80000000 + i);
    for (int i = 1; i <= 1000; ++i)
        charges << QString::number(90000000 + i);
    TStringList sqls;
    ASSERT_TRUE(AddStagingStatements(sqls, 31, lines.join(','), charges.join(',')));
    // There are two purges, three statements for the 2001 line ids and one for the 1000 charge
    // ids. 1000 ids fitting one statement means a group holds at least 1000, and 2001 needing
    // three means it holds at most 1000.
    EXPECT_EQ(sqls.Count(), 2 + 3 + 1); // the purges, the lines, the charge lines
    ASSERT_TRUE(window.TransSQL(sqls)) << window.FLastError.toStdString();
    // The distinct count, total count, lowest and highest id are packed into one string.
    // "2001/2001/…" shows that no line id was lost or staged twice.
    EXPECT_EQ(scalar(QStringLiteral("select cast(count(distinct id) as varchar(9)) + '/' + "
                                    "cast(count(*) as varchar(9)) + '/' + cast(min(id) as "
                                    "varchar(12)) + '/' + cast(max(id) as varchar(12)) from "
                                    "T_ihp_temp_listID where optseqid = 31 and idtype = 0")),
              QStringLiteral("2001/2001/80000001/80002001"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_ihp_temp_listID where optseqid = 31 "
                                    "and idtype = 1 and id between 90000001 and 90001000")),
              QStringLiteral("1000"));
    exec(QStringLiteral("delete from T_ihp_temp_listID where optseqid = 31"));
}

TEST_F(OrderRecords, IdListsThatAreNoIntegersComposeNothing)
{
    // An accepted list comes back without spaces. An empty expected list means the input must be
    // refused.
    struct Case {
        const char *ids;
        const char *list; // empty: refused
    } cases[] = {
        {"1, 2,3", "1,2,3"},
        {" 9223372036854775807 ", "9223372036854775807"},
        {"9223372036854775808", ""},
        {"", ""},
        {"1,,2", ""},
        {"1 or 1=1", ""},
        {"1');delete from T_Ihp_Advice;--", ""},
        {"１２", ""},
    };
    for (const Case &c : cases) {
        const QString ids = QString::fromUtf8(c.ids);
        const std::optional<QString> list = CheckedIdList(ids);
        EXPECT_EQ(list.value_or(QString()), QString::fromUtf8(c.list)) << c.ids;
        // The call, the draft deletion and the staging all check the ids the same way. None of
        // them may produce text for a list that CheckedIdList refuses.
        const QString call = AdviceCallForIds(AdviceOp::Submit, ids, QStringLiteral("1"), 5);
        const QString drafts = DeleteDraftsCall(ids);
        TStringList sqls;
        const bool staged = AddStagingStatements(sqls, 7, ids);
        if (*c.list) {
            EXPECT_EQ(call, QStringLiteral("exec P_Ihp_DocNur_Advice '%1',5,1,5").arg(*list));
            EXPECT_EQ(drafts, QStringLiteral("exec P_Ihp_DocNDelete_AdviceCheckDone '%1'").arg(*list));
            EXPECT_TRUE(staged);
        } else {
            EXPECT_TRUE(call.isEmpty()) << c.ids;
            EXPECT_TRUE(drafts.isEmpty()) << c.ids;
            EXPECT_FALSE(staged) << c.ids;
            // A refused list must add no statement at all, not even the purges.
            EXPECT_EQ(sqls.Count(), 0) << c.ids;
        }
    }
    // A non-numeric operator id, a sheet id with extra text and a version that is no plain hex
    // value each make their builder return empty text.
    EXPECT_TRUE(AdviceCallForIds(AdviceOp::Submit, QStringLiteral("1"), QStringLiteral("x"), 5)
                    .isEmpty());
    EXPECT_TRUE(AdviceEditGuardStatement(QStringLiteral("1;drop")).isEmpty());
    EXPECT_TRUE(SheetUpdateStatement(QStringLiteral("memo = 'a'"), QStringLiteral("1"),
                                     QStringLiteral("0x01 or 1=1"))
                    .isEmpty());
}

TEST_F(OrderRecords, TheSheetVersionChangesOnEveryUpdateAndGuardsTheSave)
{
    OrderWindow window;
    sheet(973006);
    QString kept;
    ASSERT_EQ(ReadSheetVersion(&window, QStringLiteral("973006"), &kept),
              SheetVersionRead::Found);
    // The version is read as 0x followed by sixteen upper-case hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0x[0-9A-F]{16}$")).match(kept).hasMatch())
        << kept.toStdString();
    QString accepted;
    EXPECT_TRUE(CheckSheetVersion(&window, QStringLiteral("973006"), kept, &accepted));
    EXPECT_EQ(accepted, kept);
    // An unchanged version passes without asking, so no message box is shown.
    EXPECT_TRUE(boxes.isEmpty());

    // Changed at another workstation: asked, and No keeps the other's version.
    exec(QStringLiteral("update T_Ihp_Advice set memo = '他人' where id = 973006"));
    QString now;
    ASSERT_EQ(ReadSheetVersion(&window, QStringLiteral("973006"), &now), SheetVersionRead::Found);
    EXPECT_NE(now, kept);
    // Answering No leaves accepted unchanged, here at kept. The guarded update carrying kept then
    // fails because the row's version is now newer.
    boxAnswer = IDNO;
    EXPECT_FALSE(CheckSheetVersion(&window, QStringLiteral("973006"), kept, &accepted));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front(),
              QStringLiteral("该医嘱单已被其它人修改，如果继续保存会将其覆盖，是否确认"));
    // The save that kept the old version is refused by the sheet's own update.
    EXPECT_FALSE(SheetUpdateGuarded(&window, QStringLiteral("memo = '我的'"),
                                    QStringLiteral("973006"), kept));
    EXPECT_EQ(scalar(QStringLiteral("select memo from T_Ihp_Advice where id = 973006")),
              QStringLiteral("他人"));
    // Yes accepts the newer version, and the update carrying it goes through once.
    boxAnswer = IDYES;
    // Answering Yes makes the newer version the accepted one. A guarded update with it succeeds
    // once, and that update changes the version again, so the second update with the same value is
    // refused.
    EXPECT_TRUE(CheckSheetVersion(&window, QStringLiteral("973006"), kept, &accepted));
    EXPECT_EQ(accepted, now);
    EXPECT_TRUE(SheetUpdateGuarded(&window, QStringLiteral("memo = '我的'"),
                                   QStringLiteral("973006"), accepted));
    EXPECT_FALSE(SheetUpdateGuarded(&window, QStringLiteral("memo = '再改'"),
                                    QStringLiteral("973006"), accepted));
    EXPECT_EQ(scalar(QStringLiteral("select memo from T_Ihp_Advice where id = 973006")),
              QStringLiteral("我的"));

    exec(QStringLiteral("delete from T_Ihp_Advice where id = 973006"));
    dm->ShowHint(QString(), 0, 0);
    // A deleted sheet shows a hint and returns false without asking, so the caller stops saving.
    EXPECT_FALSE(CheckSheetVersion(&window, QStringLiteral("973006"), kept, &accepted));
    EXPECT_EQ(hintText(), QStringLiteral("该医嘱单已被他人删除，无法继续保存"));
}

TEST_F(OrderRecords, ASheetIsLockedOnceALineLeavesStatesZeroAndFour)
{
    OrderWindow window;
    struct Case {
        QList<int> states;
        // locked is the number of lines in a state other than 0 and 4. For example, {1, 0, 2}
        // counts the 1 and the 2, giving 2.
        int locked;
    } cases[] = {
        {{0, 0, 4}, 0},
        {{4}, 0},
        {{0, 7}, 1},
        {{1, 0, 2}, 2},
    };
    for (const Case &c : cases) {
        clear();
        sheet(973007);
        // Line ids run upward from 97300701, one per listed state.
        qint64 id = 97300701;
        for (int s : c.states)
            line(id++, 973007, s);
        EXPECT_EQ(SheetLockedStateCount(&window, QStringLiteral("973007")), c.locked);

        // The guard in the transaction that rewrites the lines says the same.
        TStringList sqls;
        // The guard statement makes the transaction fail on a locked sheet, so the delete after it
        // is rolled back and all the lines remain.
        sqls.Add(AdviceEditGuardStatement(QStringLiteral("973007")));
        sqls.Add(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid = 973007"));
        dm->ShowHint(QString(), 0, 0);
        EXPECT_EQ(window.TransSQL(sqls), c.locked == 0);
        EXPECT_EQ(scalar(QStringLiteral(
                      "select count(*) from T_Ihp_Advice_Detail where adviceid = 973007")),
                  QString::number(c.locked == 0 ? 0 : c.states.size()));
        if (c.locked) {
            EXPECT_TRUE(hintText().endsWith(QStringLiteral("该医嘱单已提交,无法再修改")))
                << hintText().toStdString();
        }
    }
}

TEST_F(OrderRecords, DeletingDraftsRemovesTheLinesAndTheSheetsLeftEmpty)
{
    OrderWindow window;
    sheet(973008);
    line(97300801, 973008, 0);
    line(97300802, 973008, 0);
    sheet(973009);
    line(97300901, 973009, 0);
    line(97300902, 973009, 1);

    // A checked line among them: nothing is deleted.
    EXPECT_FALSE(window.exeCommProc(
        DeleteDraftsCall(QStringLiteral("97300801,97300901,97300902")), false));
    EXPECT_EQ(scalar(QStringLiteral(
                  "select count(*) from T_Ihp_Advice_Detail where adviceid in (973008,973009)")),
              QStringLiteral("4"));

    // All three listed lines are drafts. Sheet 973008 loses both its lines and is removed. Sheet
    // 973009 keeps its checked line and stays.
    EXPECT_TRUE(window.exeCommProc(
        DeleteDraftsCall(QStringLiteral("97300801,97300802,97300901")), false));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice where id = 973008")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice where id = 973009")),
              QStringLiteral("1"));
    EXPECT_EQ(state(97300902), QStringLiteral("1"));
}

TEST_F(OrderRecords, EntrustTextsGetPinyinAndWubiInitialsFromTheDatabase)
{
    // As the session's getPinyin gives them for a typed name.
    EXPECT_EQ(scalar(QStringLiteral("select dbo.f_getPinyin('张三 Ab1', 0)")),
              QStringLiteral("ZS"));
    EXPECT_EQ(scalar(QStringLiteral("select dbo.f_getPinyin('张三', 1)")),
              QStringLiteral("XTAYDGGG"));
    // A character the table lacks is left out.
    EXPECT_EQ(scalar(QStringLiteral("select dbo.f_getPinyin('张㐀三', 0)")), QStringLiteral("ZS"));
}

// Each row gives the doctor's text, the doctor's text in the revoking variant, the nurse's text
// with the flag set, and the colour. Only states 5 and 6 read differently in the revoking variant.
// States 3 and 8 have no text and the default colour.
TEST(OrderRecordTexts, StatesKindsAndFilters)
{
    struct Case {
        int state;
        const char *doctor;
        const char *revoking;
        const char *nurse;
        TColor colour;
    } cases[] = {
        {0, "草稿", "草稿", "还未提交", clDefault}, {7, "已提交", "已提交", "", clTeal},
        {1, "已校对", "已校对", "已校对", clBlue},   {2, "已完成", "已完成", "已完成", clGray},
        {6, "已停止", "待停止", "待停止", clFuchsia}, {5, "已停用", "已停止", "已停用", clRed},
        {8, "", "", "", clDefault},                  {3, "", "", "", clDefault},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AdviceStateDoctorText(c.state), QString::fromUtf8(c.doctor)) << c.state;
        EXPECT_EQ(AdviceStateDoctorText(c.state, true), QString::fromUtf8(c.revoking)) << c.state;
        EXPECT_EQ(AdviceStateNurseText(c.state, true), QString::fromUtf8(c.nurse)) << c.state;
        EXPECT_EQ(AdviceStateColor(c.state), c.colour) << c.state;
    }
    // With the flag off, the nurse's text for a draft is empty.
    EXPECT_EQ(AdviceStateNurseText(0, false), QString());
    // The first filter lists every state that has a text. States 3, 4 and 8 are absent.
    EXPECT_EQ(AdviceStateFilters().front().values, QStringLiteral("(0,1,2,5,6,7)"));
    // A leading space is trimmed before the kind is read.
    EXPECT_EQ(AdviceKindShortText(QStringLiteral(" 0")), QStringLiteral("长"));
    EXPECT_EQ(AdviceKindShortText(QStringLiteral("1")), QStringLiteral("临"));
}

TEST_F(OrderRecords, ChangesAreAnnouncedUnderTheKeyIhp)
{
    QStringList pushed;
    // The session's sender is swapped for one that records type, privilege and value. It is
    // restored before the assertions run, so nothing calls the lambda after the local list it
    // writes to is gone.
    const auto previous = session->OnSendFormMess;
    session->OnSendFormMess = [&pushed](QObject *, TQelfmMess &m) {
        pushed << QStringLiteral("%1/%2/%3").arg(m.iMessType).arg(m.iPrivilegeID).arg(m.sValue);
        return 1;
    };
    EXPECT_TRUE(AnnounceDoctorLines(QStringLiteral("97300101, 97300102")));
    // A list with a non-integer pushes nothing, which is why only three messages are recorded. The
    // accepted list reaches the value with its spaces removed and a trailing comma.
    EXPECT_FALSE(AnnounceDoctorLines(QStringLiteral("97300101,x")));
    EXPECT_TRUE(AnnounceDoctorChange());
    EXPECT_TRUE(AnnounceNurseChange());
    session->OnSendFormMess = previous;
    EXPECT_EQ(pushed, (QStringList{QStringLiteral("2/0/Ihp:80601000_97300101,97300102,"),
                                   QStringLiteral("2/0/Ihp:80601000,"),
                                   QStringLiteral("2/0/Ihp:80602000,")}));
}
