// The doctor's order list and execution records and the actions that move order lines:
// the refusal table of the five list actions, the void's refusal text, and the window on
// the stand-in server (lists, merged groups, check, submit, revoke, stop, delete, void and
// the fee-return request).

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/qel_ini.h"
#include "core/system/event_ex.h"
#include "core/text/qel_map.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_list_rules.h"
#include "modules/inpatient/orders/print/print_windows.h"
#include "modules/inpatient/form_table.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/procedure_registry.h"
#include "platform/report/report.h"
#include "platform/report/report_expr.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/source_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace qel::inpatient;
using namespace qelinpatienttest;

// Every state against every action: accepted, passed over, or the phrase of its refusal.
TEST(DocOrderListRules, RefusalTableOfTheFiveActions)
{
    // "+" marks a state the action accepts and "-" a state it passes over without a refusal; every
    // other cell of the table is the exact phrase expected after the row number, including whether
    // it ends in "\r".
    const QString acc = QStringLiteral("+"), none = QStringLiteral("-");
    // One action per row, with its trace name and its expected outcome for each line state,
    // indexed by the state itself.
    struct Row {
        DocListAction action;
        const char *name;
        QString byState[9]; // states 0..8
    };
    // The word handed to SortDocSelection; with "校对" the check row's phrases read "不能再次校对", and
    // the mixed case below shows the word taking that place.
    const QString w = QStringLiteral("校对");
    const Row table[] = {
        {DocListAction::Check,
         "check",
         {acc, QStringLiteral("行医嘱单已校对\r"), QStringLiteral("行医嘱单已完成，不能再次校对\r"),
          none, none, QStringLiteral("行医嘱单已停用，不能再次校对\r"),
          QStringLiteral("行医嘱单已停止，不能再次校对\r"),
          QStringLiteral("行医嘱单已提交，不能再次校对\r"), none}},
        {DocListAction::RevokeCheck,
         "revoke check",
         {QStringLiteral("行医嘱单未校对，不能撤销校对\r"), acc,
          QStringLiteral("行医嘱单已完成，不能撤销校对\r"), none, none,
          QStringLiteral("行医嘱单已停止，不能撤销校对\r"),
          QStringLiteral("行医嘱单待停止，不能撤销校对\r"),
          QStringLiteral("行医嘱单已提交，不能撤销校对"), none}},
        {DocListAction::Stop,
         "stop",
         {QStringLiteral("行医嘱单未校对，不能停止\r"), acc,
          QStringLiteral("行医嘱单已完成，不能再次停止\r"), none, none,
          QStringLiteral("行医嘱单已停用，不能再次停止\r"),
          QStringLiteral("行医嘱单已停止，不能再次停止\r"),
          QStringLiteral("行医嘱单已提交，不能停止"), none}},
        {DocListAction::RevokeStop,
         "revoke stop",
         {QStringLiteral("行医嘱单未校对，不能撤销停止\r"),
          QStringLiteral("行医嘱单已校对，不能撤销停止\r"),
          QStringLiteral("行医嘱单已完成，不能撤销停止\r"), none, none, acc, acc,
          QStringLiteral("行医嘱单已提交，不能撤销停止"), none}},
        {DocListAction::Delete,
         "delete",
         {acc, QStringLiteral("行医嘱单已校对，不能删除\r"),
          QStringLiteral("行医嘱单已完成，不能删除\r"), none, none,
          QStringLiteral("行医嘱单已停用，不能删除\r"),
          QStringLiteral("行医嘱单已停止，不能删除\r"), QStringLiteral("行医嘱单已提交，不能删除"),
          none}},
    };
    // Each action is run against a one-line selection in every state from 0 to 8, so all 45 cells
    // are checked.
    for (const Row &r : table)
        for (int state = 0; state <= 8; ++state) {
            SCOPED_TRACE(std::string(r.name) + " state " + std::to_string(state));
            // The line is id "11" with value "state|row"; "3|4", for example, is state 3 on grid
            // row 4, which is why every refusal starts with "第4".
            const DocSortedSelection s = SortDocSelection(
                r.action, {{QStringLiteral("11"), QString::number(state) + QStringLiteral("|4")}},
                w);
            const QString &want = r.byState[state];
            // Only a "+" cell puts the id in the accepted list; "+" and "-" both leave the refusal
            // empty.
            EXPECT_EQ(s.accepted, want == acc ? QStringList{QStringLiteral("11")} : QStringList());
            EXPECT_EQ(s.refusal, want == acc || want == none ? QString()
                                                             : QStringLiteral("第4") + want);
        }

    // All refused lines in one text, in the action's order of states, rows joined by ",".
    const DocSortedSelection mixed = SortDocSelection(
        DocListAction::Check,
        {{QStringLiteral("1"), QStringLiteral("5|2")},
         {QStringLiteral("2"), QStringLiteral("1|3")},
         {QStringLiteral("3"), QStringLiteral("0|5")},
         {QStringLiteral("4"), QStringLiteral("1|12")}},
        QStringLiteral("提交"));
    // Traced: ids 2 and 4 are state 1 on rows 3 and 12 and share one phrase, "第3,12"; id 1 is
    // state 5 on row 2. State 1 comes before state 5, and the state-1 phrase carries no action
    // word while the state-5 phrase takes "提交".
    EXPECT_EQ(mixed.refusal, QStringLiteral("第3,12行医嘱单已校对\r第2行医嘱单已停用，不能再次提交\r"));
    // Id 3 is the only line in state 0, the one state Check accepts.
    EXPECT_EQ(mixed.accepted, QStringList{QStringLiteral("3")});
    // Executed and copied lines are refused whatever their state, after the states.
    const DocSortedSelection revoke = SortDocSelection(
        DocListAction::RevokeCheck,
        {{QStringLiteral("1"), QStringLiteral("1|2")}, {QStringLiteral("2"), QStringLiteral("1|3")},
         {QStringLiteral("3"), QStringLiteral("1|4")}},
        w, {QStringLiteral("1")}, {QStringLiteral("2")});
    // The fourth argument lists executed ids and the fifth copied ids. Id 1 (row 2) is executed
    // and id 2 (row 3) is copied, so both are refused even though state 1 is accepted. Their
    // phrases carry no "\r", and id 3 alone goes through.
    EXPECT_EQ(revoke.refusal,
              QStringLiteral("第2行医嘱单已执行，不能撤销校对第3行医嘱单已抄送，不能撤销校对"));
    EXPECT_EQ(revoke.accepted, QStringList{QStringLiteral("3")});
    // With DocCheckWord(true), the nothing-ticked text reads in the submit wording.
    EXPECT_EQ(DocListNothingTicked(DocListAction::Check, DocCheckWord(true)),
              QStringLiteral("请选择要提交的医嘱单"));
    // The nothing-accepted text names the action itself ("撤销停止"), not the word passed in, and
    // begins with "请先".
    EXPECT_EQ(DocListNothingAccepted(DocListAction::RevokeStop, w),
              QStringLiteral("请先选择要撤销停止的医嘱单"));
}

// Each charge row is (line id, executed flag, dispense id). A "1" flag gives "执行记录" and a non-zero
// dispense id gives "配药记录". Refusals follow the grid row order, not the charge order.
TEST(DocOrderListRules, VoidRefusalNamesEachRowAndItsRecords)
{
    // Grid rows 1 to 3 hold line ids 10 to 12; the refusal names the row of each charge's line.
    const QList<VoidListRow> rows = {{1, QStringLiteral("10")}, {2, QStringLiteral("11")},
                                     {3, QStringLiteral("12")}};
    struct Case {
        const char *name;
        QList<VoidChargeRow> charges;
        QString want;
    };
    const Case cases[] = {
        {"none", {}, QString()},
        {"dispensed",
         {{QStringLiteral("11"), QStringLiteral("0"), QStringLiteral("77")}},
         QStringLiteral("第2行医嘱单有配药记录，不能直接作废\r")},
        {"executed",
         {{QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("0")}},
         QStringLiteral("第1行医嘱单有执行记录，不能直接作废\r")},
        {"executed and dispensed, two lines",
         {{QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("5")},
          {QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("6")}},
         QStringLiteral("第1行医嘱单有配药记录，不能直接作废\r第3行医嘱单有执行记录，配药记录，不能直接作废\r")},
    };
    // No charge rows gives an empty text, which means the void may go ahead.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoidRefusalText(rows, c.charges), c.want);
    }
}

namespace
{
// Seeds demo sheet 905401 of stay 9005 before each test and takes type-2 messages into pushed. It
// also wraps the server's order procedure, so the tests can count its calls and read their
// arguments.
class DocOrderList : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *sql : {
                 "delete from t_ihp_user_ward",
                 "insert into t_ihp_user_ward(wardId, userId, Groupboxid) values (1, 1, 1001)",
                 "update T_Ihp_Inhospital set zsdocid = 1 where id in (9001, 9002)",
                 // The server lives for the suite: the demo sheet of today as seeded.
                 "delete from T_Ihp_Advice_Exe where adviceid = 905401",
                 "delete from T_Ihp_Advice_Detail where adviceid = 905401",
                 "insert into T_Ihp_Advice_Detail(id, adviceid, seqno, adviceSflag, type, "
                 "ztMemo, AdviceType, usage, frequencyid, startdate, groupno, state, itemid) "
                 "values (90540101, 905401, 1, 0, 0, '葡萄糖注射液', 1, '2', 1, getdate(), "
                 "95401, 0, 1005), (90540102, 905401, 2, 0, 0, '阿莫西林胶囊', 1, '2', 1, "
                 "getdate(), 95401, 0, 1001), (90540103, 905401, 3, 1, 0, '布洛芬缓释胶囊', 1, "
                 "'1', 1, getdate(), 95402, 0, 1002), (90540104, 905401, 4, 1, 0, '头孢克肟片', "
                 "1, '1', 1, getdate(), 95403, 7, 1003), (90540105, 905401, 5, 0, 0, "
                 "'复方甘草片', 1, '1', 1, getdate(), 95404, 1, 1004), (90540106, 905401, 6, 0, "
                 "0, '阿莫西林胶囊', 1, '1', 1, getdate(), 95405, 1, 1001), (90540107, 905401, "
                 "7, 0, 0, '葡萄糖注射液', 1, '2', 1, getdate(), 95406, 1, 1005), (90540108, "
                 "905401, 8, 0, 0, '布洛芬缓释胶囊', 1, '1', 1, getdate(), 95407, 6, 1002), "
                 "(90540109, 905401, 9, 0, 0, '头孢克肟片', 1, '1', 1, getdate(), 95408, 5, 1003)",
                 "insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid, "
                 "advicedetailid, itemid, realamt, state, dispenseid, opttime, opterid) values "
                 "(90541001, 90542001, 'ZX-D-1', 9005, 7004, 905401, 90540105, 1004, 9.6, 0, 0, "
                 "getdate(), 3), (90541002, 90542002, 'ZX-D-2', 9005, 7004, 905401, 90540106, "
                 "1001, 18.5, 1, 0, getdate(), 3), (90541003, 90542003, 'ZX-D-3', 9005, 7004, "
                 "905401, 90540107, 1005, 4.5, 0, 90543001, getdate(), 3)",
             })
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
        // These local parameters are written empty, unlike in the sheet-road suite, which sets
        // them.
        for (const char *key : {"WstDwh", "zyWstDwh", "CstDwh", "zyCstDwh", "DispenDwh",
                                "ZYTocalculateType", "ZYDefaultType"})
            session->qelIni()->writeIni(QStringLiteral("LocalParam"), QLatin1String(key),
                                        QString());
        // The remembered list choices (state, type, all-patients, radio groups) are written empty
        // before each window opens.
        for (const char *key : {"cbbexetype", "cbbrrstate", "cbbrrtype", "chkAllPatExe",
                                "chkAllPatAdv", "rgnAdvice", "rgnExe"})
            session->qelIni()->writeIni(QStringLiteral("IhpDocParam"), QLatin1String(key),
                                        QString());
        // The earlier handler is kept so that other message types still reach it and TearDown can
        // put it back.
        previousSend = session->OnSendFormMess;
        session->OnSendFormMess = [this](QObject *sender, TQelfmMess &m) {
            // Type 2 is the push after an action, for example "Ihp:80601000_90540105,"; it is
            // recorded and taken here, so no other handler sees it.
            if (m.iMessType == 2) {
                pushed << m.sValue;
                return 1;
            }
            return previousSend ? previousSend(sender, m) : -1;
        };
        // Calls of the order procedure, counted where they arrive.
        auto &reg = server->procedures();
        // The registered procedure is saved so the wrapper can forward each call to it and
        // TearDown can register it again.
        real = reg.procedure(QStringLiteral("P_Ihp_DocNur_Advice"));
        // Each call is counted and its first two arguments are stored joined by a comma, e.g.
        // "90540103,5" for a submit of one line.
        reg.addProcedure(QStringLiteral("P_Ihp_DocNur_Advice"),
                         [this](qel::appserver::ProcContext &ctx,
                                      const qel::appserver::ProcedureCall &call) {
                             // Counted before forwarding, so a call the procedure refuses is still
                             // counted.
                             ++adviceCalls;
                             QStringList args;
                             for (const QVariant &a : call.args.mid(0, 2))
                                 args << a.toString();
                             adviceArgs << args.join(QLatin1Char(','));
                             return real(ctx, call);
                         });
    }
    void TearDown() override
    {
        // The window goes first, before its dialog factory and the wrapped procedure are put back.
        view.reset();
        // Removes the fee-return factory that a test may have installed, so IsLentDialog is false
        // again for the next test.
        qel::module::SetLentDialog(QStringLiteral("TfReturnFee"), nullptr);
        // The server lives for the suite: the next test wraps the real procedure again.
        server->procedures().addProcedure(QStringLiteral("P_Ihp_DocNur_Advice"), real);
        session->OnSendFormMess = previousSend;
        ModuleWindowTest::TearDown();
    }
    // The workstation on the order-list page of stay 9005.
    void open(int page = TfIhpDocView::pgAdvice)
    {
        view = std::make_unique<TfIhpDocView>();
        ASSERT_TRUE(view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
        show(view.get());
        // The demo sheet of today belongs to stay 9005.
        view->ChooseStay(QStringLiteral("9005"), QStringLiteral("7004"), QString());
        ASSERT_EQ(view->m_sInid, QStringLiteral("9005"));
        // Switching the page is what sends the list query that lastList reads right after open.
        view->PC->setCurrentIndex(page);
    }
    int rowOf(const char *lineId) const
    {
        // Returns a value below 0 when the line is not listed, as the delete test expects after
        // removal.
        return view->sgAdvice->FindRow(QStringLiteral("advDtlID"), QLatin1String(lineId));
    }
    void tick(std::initializer_list<const char *> ids)
    {
        for (const char *id : ids) {
            const int r = rowOf(id);
            ASSERT_GT(r, 0) << id;
            // Sets the check box directly rather than by a click; a group's other line follows as
            // it does for a click, see the check test.
            view->sgAdvice->SetChecked(true, r);
        }
    }
    QString lineState(const char *id)
    {
        TADOQuery q;
        // Reads the server directly through the client, so the result does not depend on whether
        // the grid has reloaded.
        EXPECT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select state from T_Ihp_Advice_Detail where id = ") +
                QLatin1String(id),
            &q, QString(), false));
        return q.Eof() ? QStringLiteral("<none>") : q.Fields(0)->AsString();
    }
    QString lastList(const char *marker) const
    {
        // Searches from the newest statement, so after several reloads it returns the latest list
        // query; the match ignores case.
        for (auto it = sent.crbegin(); it != sent.crend(); ++it)
            if (it->contains(QLatin1String(marker), Qt::CaseInsensitive))
                return it->toLower(); // templates reach the server lower-cased
        // An empty result means no matching statement has been sent since sent was last cleared.
        return QString();
    }
    int countSent(const QString &part) const
    {
        // Unlike lastList, this match is case-sensitive.
        int n = 0;
        for (const QString &s : sent)
            n += s.contains(part) ? 1 : 0;
        return n;
    }
    std::unique_ptr<TfIhpDocView> view;
    TqelParam::TGetFormMess previousSend;
    QStringList pushed;
    int adviceCalls = 0;
    qel::appserver::ProcedureFn real;
    // One entry per call, in call order; the tests read first() and last().
    QStringList adviceArgs; // the lines and the operation of every call
};

// The fee-return window of billing: records how it was opened.
class DocFakeReturnFee : public TQelIhpFrom, public IIhpDialogFields
{
public:
    // FormCreate runs in the constructor because the factory hands the window straight to the
    // view.
    DocFakeReturnFee() { FormCreate(); }
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        // The format is "iOpt:sValue@privilege/exe"; exe is in the text only if SetDialogValue
        // came before initFm.
        opened = QString::number(iOpt) + QLatin1Char(':') + sValue + QLatin1Char('@') +
                 QString::number(iPrivilegeID) + QLatin1Char('/') + exe;
        return true;
    }
    // Returns 1 without showing anything, so the caller's modal wait ends at once.
    int qelShowModal(TWindowState) override { return 1; }
    QString DialogValue(const QString &) const override { return QString(); }
    void SetDialogValue(const QString &field, const QString &value) override
    {
        // Only the execution id is kept; other fields are ignored.
        if (field == QLatin1String("m_sAdvExeID"))
            exe = value;
    }
    QString exe;
    // Static, so the test can read it without holding the window the factory created.
    static QString opened;
};
QString DocFakeReturnFee::opened;
} // namespace

TEST_F(DocOrderList, ListsMergeGroupsSendFiltersAndSearchDownwards)
{
    open();
    // The order-list query that open() sent on switching to the list page.
    const QString q = lastList("from T_Ihp_Advice_Detail d join T_Ihp_Advice a");
    // Matches the stay id whether or not it is quoted.
    EXPECT_TRUE(q.contains(QRegularExpression(QStringLiteral("a\\.inid = '?9005"))))
        << q.toStdString();
    // The default filter sends its state set, and a second set "(0,1)", as quoted text.
    EXPECT_TRUE(q.contains(QStringLiteral("'(0,1,2,5,6,7)'")));
    EXPECT_TRUE(q.contains(QStringLiteral("'(0,1)'")));
    // The infusion group: one merged cell per group column and one check box.
    TkivInputGrid *g = view->sgAdvice;
    // The two lines of group 95401 must sit on adjacent rows for the merge checks below.
    const int first = rowOf("90540101");
    ASSERT_GT(first, 0);
    ASSERT_EQ(rowOf("90540102"), first + 1);
    // Each group column of the second row is merged up into the first, giving one cell that spans
    // both rows.
    for (const char *field : {"docname", "usage", "state", "startdate", "qxname"}) {
        SCOPED_TRACE(field);
        TGridRect gr;
        ASSERT_TRUE(g->GetMergeCell(g->GetFieldCol(QLatin1String(field)), first + 1, gr));
        EXPECT_EQ(gr.Top, first);
        EXPECT_EQ(gr.Bottom, first + 1);
    }
    TGridRect check;
    // The check-box column is merged over the group too, so the group shows one box.
    ASSERT_TRUE(g->GetMergeCell(0, first, check));
    EXPECT_EQ(check.Bottom, first + 1);
    TGridRect single;
    // A line alone is either not merged or merged over a single row.
    EXPECT_FALSE(g->GetMergeCell(0, rowOf("90540103"), single) && single.Bottom > single.Top);
    // The bracket glyphs mark the group's top and bottom rows.
    EXPECT_EQ(g->GetValue(QStringLiteral("lpaint"), QString(), first), QStringLiteral("┏"));
    EXPECT_EQ(g->GetValue(QStringLiteral("rpaint"), QString(), first + 1), QStringLiteral("┛"));
    // One tick covers the group.
    g->SetChecked(true, first);
    // Ticking the first row puts both lines of the group into the selection map.
    EXPECT_EQ(view->m_sAdvIDLineMap->getCount(), 2);

    // "所有病人": no stay sent, the name column shown.
    view->chkAllPatAdv->setChecked(true);
    const QString all = lastList("from T_Ihp_Advice_Detail d join T_Ihp_Advice a");
    // With all patients, the query carries no stay condition.
    EXPECT_FALSE(all.contains(QStringLiteral("a.inid =")));
    // The patient name column is switched on and given a width.
    EXPECT_EQ(g->GetDict(QStringLiteral("patname"), QStringLiteral("f_UseState")),
              QStringLiteral("1"));
    EXPECT_GT(g->ColWidths(g->GetFieldCol(QStringLiteral("patname"))), 0);
    // The "停止" filter sends state 5 alone.
    view->cbbrrstate->setCurrentIndex(view->cbbrrstate->findText(QStringLiteral("停止")));
    EXPECT_TRUE(lastList("from T_Ihp_Advice_Detail d join T_Ihp_Advice a")
                    .contains(QStringLiteral("'(5)'")));
    // Both filters go back to their defaults before the search part.
    view->chkAllPatAdv->setChecked(false);
    view->cbbrrstate->setCurrentIndex(0);

    // Search from below the current row; a match above only gives the hint, no wrap.
    view->btnAdviceSearch->setText(QStringLiteral("布洛芬"));
    // The search starts below row 1, so the first "布洛芬" line under it is found.
    g->SetCellFocus(g->GetFieldCol(QStringLiteral("itemname")), 1);
    QTest::keyClick(view->btnAdviceSearch, Qt::Key_Return);
    const int found = g->Row();
    EXPECT_TRUE(g->GetValue(QStringLiteral("itemname"), QString(), found)
                    .contains(QStringLiteral("布洛芬")));
    EXPECT_GT(found, 1);
    // From the last row there is nothing below, and the search does not wrap, so the row stays.
    g->SetCellFocus(g->GetFieldCol(QStringLiteral("itemname")), g->GetUseRowCount() - 1);
    const int last = g->Row();
    QTest::keyClick(view->btnAdviceSearch, Qt::Key_Return);
    EXPECT_EQ(g->Row(), last);
    // F3 searches as Enter does.
    g->SetCellFocus(g->GetFieldCol(QStringLiteral("itemname")), 1);
    // F3 from row 1 lands on the same row as Enter did.
    QTest::keyClick(view.get(), Qt::Key_F3);
    EXPECT_EQ(g->Row(), found);
    // The hint names row last+1, the first row the failed search looked at, and it is still shown
    // after the F3 search that found its line.
    EXPECT_EQ(hintText(), QStringLiteral("从第") + QString::number(last + 1) +
                              QStringLiteral("行往下没有检索到【布洛芬】相似的医嘱内容"));
}

namespace
{
// A window of another module that the host hands out (message type 8): records its
// message 301 and takes it.
class DocListHostWindow : public TQelForm
{
public:
    int GetFmMess(QObject *, TQelfmMess &mess) override
    {
        // The privilege id comes first, so the tests can tell which window was asked for.
        got << QString::number(mess.iPrivilegeID) + QLatin1Char(':') + mess.sValue;
        return 1;
    }
    QStringList got;
};

// Counts pixels in the rectangle that are strongly blue (blue above 150, red and green below 90);
// the corners of the rectangle are included.
int bluePixels(const QImage &picture, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            n += c.blue() > 150 && c.red() < 90 && c.green() < 90 ? 1 : 0;
        }
    return n;
}
} // namespace

// The lines show their state's colour, a double click ticks or unticks a line (its group
// with it), the request button opens a line's request, and the current line's execution
// records come under the list with their count and their links.
TEST_F(DocOrderList, LinesShowStatesTicksRequestsAndExecutionRecords)
{
    exec(QStringLiteral("update T_Ihp_Advice_Detail set applyid = 9411 where id = 90540106"));
    exec(QStringLiteral("delete from t_mt_report_main where id = 9411"));
    exec(QStringLiteral("insert into t_mt_report_main(id, ExeID, state, patientid) values (9411, "
                        "90540106, 0, 7004)"));
    DocListHostWindow host;
    // Only type 8 is answered here, with the host window; all other types keep going through the
    // fixture's handler.
    auto send = session->OnSendFormMess;
    session->OnSendFormMess = [&](QObject *s, TQelfmMess &m) {
        if (m.iMessType != 8)
            return send(s, m);
        m.outPr = static_cast<QObject *>(&host);
        return 1;
    };
    session->onAddFormTab = [](qint64, QObject *) { return 1; };
    // A fake tick source, so the delayed row-change event can be made due by moving now.
    qint64 now = 100000;
    SetTickSource([&now] { return now; });
    // Returns false when no row change is waiting. Otherwise it moves the clock a minute on, ticks
    // the event and lets the detail grid load.
    auto fireDetail = [&] {
        TQelEventEx *e =
            view->QelFormEx1->QelEventList().GetEventEx(QStringLiteral("sgAdviceQelRowChangeEx"));
        if (!e || !e->isPending())
            return false;
        now += 60000;
        e->Tick();
        settle();
        return true;
    };
    open();
    TkivInputGrid *g = view->sgAdvice;
    // A wide window, so the name column and the request column are laid out before the grab.
    view->resize(1400, 760);
    settle();
    const int name = g->GetFieldCol(QStringLiteral("itemname"));
    const QImage shot = g->viewport()->grab().toImage();
    auto cell = [&](const char *id) { return g->CellRect(name, rowOf(id)); };
    // 90540105 is in state 1 and drawn blue, 90540109 is in state 5 and drawn red; the draft
    // 90540103 shows neither colour.
    EXPECT_GT(bluePixels(shot, cell("90540105")), 5); // checked
    EXPECT_GT(redPixels(shot, cell("90540109")), 5);  // stopped for good
    EXPECT_EQ(bluePixels(shot, cell("90540103")) + redPixels(shot, cell("90540103")), 0);

    auto doubleClick = [&](const char *id) {
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell(id).center());
        settle();
    };
    // A double click on a single draft ticks it, and a second one unticks it.
    doubleClick("90540103");
    EXPECT_EQ(view->m_sAdvIDLineMap->getCount(), 1);
    doubleClick("90540103");
    EXPECT_EQ(view->m_sAdvIDLineMap->getCount(), 0);
    // A double click on the group's second line ticks both of its lines.
    doubleClick("90540102");
    EXPECT_EQ(view->m_sAdvIDLineMap->getCount(), 2); // the infusion group

    // The request button: only where the line has a request.
    const int request = g->GetFieldCol(QStringLiteral("applyid_1"));
    ASSERT_GT(request, 0);
    g->setLeftCol(request);
    settle();
    // Clicks the request cell of a line without a request and of one with a request; only the
    // second sends a message.
    for (const char *id : {"90540103", "90540106"}) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g->CellRect(request, rowOf(id)).center());
        settle();
    }
    // Privilege 82101002 goes with the line, patient, item, stay and report ids, then Flag:2.
    EXPECT_EQ(host.got, QStringList{QStringLiteral("82101002:RdID:90540106,PatID:7004,ItemID:"
                                                   "1001,InidID:9005,ReportID:9411,Flag:2")});

    // The executed line's records, then a line without any.
    g->setLeftCol(1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell("90540106").center());
    settle();
    // The execution records load only after the delayed row-change event fires.
    ASSERT_TRUE(fireDetail());
    TkivInputGrid *d = view->SGrrexedetail;
    ASSERT_EQ(d->GetUseRowCount(), 2);
    EXPECT_EQ(d->GetValue(QStringLiteral("id"), QString(), 1), QStringLiteral("90541002"));
    EXPECT_EQ(view->lblExeDetail->text(), QStringLiteral("医嘱执行记录（1）次"));
    const int apply = d->GetFieldCol(QStringLiteral("applyid"));
    ASSERT_GT(apply, 0);
    QString hint;
    QPoint at;
    // The hint and the hand cursor are asked for through the grid's handlers, not by moving the
    // mouse.
    d->OnQelCellHint(d, apply, 1, hint, at);
    EXPECT_EQ(hint, QStringLiteral("查看医技申请报告"));
    Qt::CursorShape shape = Qt::ArrowCursor;
    d->OnQelMoveCursor(d, apply, 1, shape);
    EXPECT_EQ(shape, Qt::PointingHandCursor);
    d->setLeftCol(apply);
    settle();
    // A press and release on the link opens the report, which is the host's second message.
    QTest::mousePress(d->viewport(), Qt::LeftButton, Qt::NoModifier,
                      d->CellRect(apply, 1).center());
    QTest::mouseRelease(d->viewport(), Qt::LeftButton, Qt::NoModifier,
                        d->CellRect(apply, 1).center());
    settle();
    EXPECT_EQ(host.got.size(), 2);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell("90540103").center());
    settle();
    ASSERT_TRUE(fireDetail());
    EXPECT_EQ(view->lblExeDetail->text(), QStringLiteral("医嘱执行记录（0）次"));

    // The tick source and the handlers are put back by hand, since the fixture restores only its
    // own.
    SetTickSource(nullptr);
    session->OnSendFormMess = send;
    session->onAddFormTab = nullptr;
    // Clears the request again; the fixture does not reset applyid.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set applyid = null where id = 90540106"));
}

TEST_F(DocOrderList, ExecutionRecordsAskForTheStayKindAndOrder)
{
    open(TfIhpDocView::pgExe);
    QString q = lastList("from T_Ihp_Advice_Exe exe");
    // The execution list sends the stay and sorts by operation time, newest first.
    EXPECT_TRUE(q.contains(QRegularExpression(QStringLiteral("exe\\.inid = '?9005"))));
    EXPECT_TRUE(q.contains(QStringLiteral("'exe.opttime desc'")));
    EXPECT_GT(view->sgAdviceExe->FindRow(QStringLiteral("execode"), QStringLiteral("ZX-D-3")), 0);
    // With the second execution type, flow parameter 69 set to 1 and all patients, the query drops
    // the stay, sends "(0)" and sorts by start date.
    view->cbbexetype->setCurrentIndex(1);
    flow(QStringLiteral("69"), 1);
    view->chkAllPatExe->setChecked(true);
    q = lastList("from T_Ihp_Advice_Exe exe");
    EXPECT_FALSE(q.contains(QStringLiteral("exe.inid =")));
    EXPECT_TRUE(q.contains(QStringLiteral("'(0)'")));
    EXPECT_TRUE(q.contains(QStringLiteral("'adv.startdate desc'")));
}

// Check stages the batch in one transaction and calls op 0 with it; submit sends op 5 with
// the quoted list. Both push the ids and log.
TEST_F(DocOrderList, CheckAndSubmitMoveDraftsAndPush)
{
    open();
    // The batch is staged by one transaction, the purge first.
    QList<QStringList> staging;
    // Records each transaction that mentions the temporary list table and still runs it through
    // the previous function.
    auto previous = client->TransSQL;
    client->TransSQL = [&staging, previous](const TStringList &sqls, const QString &memo) {
        if (sqls.Text().contains(QStringLiteral("T_ihp_temp_listID"), Qt::CaseInsensitive)) {
            QStringList lines;
            for (int i = 0; i < sqls.Count(); ++i)
                lines << sqls[i].trimmed();
            staging << lines;
        }
        return previous(sqls, memo);
    };
    // Ticking 90540101 brings in 90540102 through its group, so three lines are checked.
    tick({"90540101", "90540103"}); // the infusion group and a single draft
    view->act_Ihp_Check->trigger();
    client->TransSQL = previous;
    ASSERT_EQ(staging.size(), 1);
    // One transaction of three statements: two deletes, then a single insert that holds every
    // line.
    ASSERT_EQ(staging[0].size(), 3); // two purges, then one insert of every line
    EXPECT_TRUE(staging[0][0].startsWith(QStringLiteral("delete ")));
    EXPECT_TRUE(staging[0][1].startsWith(QStringLiteral("delete ")));
    for (const char *id : {"90540101", "90540102", "90540103"})
        EXPECT_EQ(lineState(id), QStringLiteral("1")) << id;
    // The call names the staged batch (bare), which holds the lines.
    ASSERT_EQ(adviceArgs.size(), 1);
    // The batch key is the first procedure argument; the second, 0, is the check operation.
    const QString batch = adviceArgs.first().section(QLatin1Char(','), 0, 0);
    EXPECT_EQ(adviceArgs.first(), batch + QStringLiteral(",0"));
    // Each line is inserted as ('batch','id',0), tying it to the key the procedure gets.
    for (const char *id : {"90540101", "90540102", "90540103"})
        EXPECT_TRUE(staging[0][2].contains(QStringLiteral("('") + batch + QStringLiteral("','") +
                                           QLatin1String(id) + QStringLiteral("',0)")))
            << id;
    // One push naming the three checked lines, each followed by a comma.
    EXPECT_EQ(pushed, QStringList{QStringLiteral("Ihp:80601000_90540101,90540102,90540103,")});
    // A successful action empties the selection.
    EXPECT_EQ(view->m_sAdvIDLineMap->getCount(), 0);
    TADOQuery log;
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("select count(*) from T_Sys_Opt_Log where "
                                                  "message = '医嘱单校对成功' and dblog = "
                                                  "'90540101,90540102,90540103'"),
                                   &log, QString(), false));
    EXPECT_EQ(log.Fields(0)->AsString(), QStringLiteral("1"));
    view.reset();

    // Flow parameter 3 is set to 0 before the window opens; the action then reads "提交".
    flow(QStringLiteral("3"), 0);
    // The line is back in draft, since the check above moved it to state 1.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 0 where id = 90540103"));
    open();
    EXPECT_EQ(view->act_Ihp_Check->text(), QStringLiteral("提交"));
    sent.clear();
    tick({"90540103"});
    view->act_Ihp_Check->trigger();
    // A submit sends the line itself, not a staged batch, with operation 5, and the line becomes
    // state 7.
    EXPECT_EQ(adviceArgs.last(), QStringLiteral("90540103,5"));
    EXPECT_EQ(lineState("90540103"), QStringLiteral("7"));
    // A submitted line refuses a second submit, in the submit wording.
    tick({"90540103"});
    view->act_Ihp_Check->trigger();
    // The second submit is refused in the view with the submit wording, using the line's grid row.
    EXPECT_EQ(hintText(), QStringLiteral("第") + QString::number(rowOf("90540103")) +
                              QStringLiteral("行医嘱单已提交，不能再次提交"));
}

TEST_F(DocOrderList, RevokeCheckRefusesAnExecutedLineAndRevokesAPlainOne)
{
    open();
    tick({"90540106"});
    view->act_Ihp_UnCheck->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("第") + QString::number(rowOf("90540106")) +
                              QStringLiteral("行医嘱单已执行，不能撤销校对"));
    EXPECT_EQ(adviceCalls, 0);
    view->PCChange();
    // A new checked line with no execution record, to be revoked.
    exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, state, groupno, "
                        "ztMemo, startdate, adviceSflag) select 90540110, 905401, 10, 1, 95410, "
                        "'维生素C片', startdate, 0 from T_Ihp_Advice_Detail where id = 90540101"));
    // PCChange runs again after the insert, and the new line can then be ticked.
    view->PCChange();
    tick({"90540110"});
    view->act_Ihp_UnCheck->trigger();
    // After the confirmation box, the checked line goes back to draft.
    EXPECT_EQ(lineState("90540110"), QStringLiteral("0"));
    EXPECT_TRUE(boxes.contains(QStringLiteral("是否撤销已校对的医嘱单到草稿状态")));
    // A revoke of a check pushes nothing.
    EXPECT_TRUE(pushed.isEmpty());
}

TEST_F(DocOrderList, StopSendsOperationThreeOrFourByTheFlow)
{
    // Flow parameter 2 decides the stop: 1 stops for good (state 5), 0 marks the line to be
    // stopped (state 6); each asks with its own box text.
    for (int flow2 : {1, 0}) {
        SCOPED_TRACE(flow2);
        flow(QStringLiteral("2"), flow2);
        exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 1 where id = 90540105"));
        open();
        pushed.clear();
        boxes.clear();
        tick({"90540105"});
        view->act_Stop->trigger();
        EXPECT_EQ(lineState("90540105"), flow2 == 1 ? QStringLiteral("5") : QStringLiteral("6"));
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes.last().startsWith(flow2 == 1 ? QStringLiteral("停止后该医嘱单将无法")
                                                       : QStringLiteral("停止后将标记")));
        EXPECT_EQ(pushed, QStringList{QStringLiteral("Ihp:80601000_90540105,")});
        // The window is closed so the next round opens under the new flow value.
        view.reset();
    }
}

// The server refuses (the line moved on meanwhile): the selection stays, no reload, no push.
TEST_F(DocOrderList, RefusedCallKeepsTheSelectionAndSkipsRefreshAndPush)
{
    open();
    tick({"90540107"});
    // The line moves to state 2 on the server after it was ticked in state 1, so the view sends
    // the stop and the server refuses it.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 2 where id = 90540107"));
    sent.clear();
    view->act_Stop->trigger();
    EXPECT_EQ(adviceCalls, 1);
    EXPECT_EQ(view->m_sAdvIDLineMap->getCount(), 1);
    // No list query is sent after the refusal, so the grid is not reloaded.
    EXPECT_TRUE(lastList("from T_Ihp_Advice_Detail d join T_Ihp_Advice a").isEmpty());
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_EQ(lineState("90540107"), QStringLiteral("2"));
}

// A second click while the first action waits on its question sends nothing more.
TEST_F(DocOrderList, ASecondClickWhileRunningSendsOnce)
{
    open();
    tick({"90540107"});
    int asked = 0;
    // The box answer is 6, under which the stop goes ahead. During the first question the action
    // is triggered again; that second trigger neither asks nor calls.
    onBox = [this, &asked](const QString &) {
        if (++asked == 1)
            view->act_Stop->trigger();
        return 6;
    };
    view->act_Stop->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(adviceCalls, 1);
    // The single call stopped the line.
    EXPECT_EQ(lineState("90540107"), QStringLiteral("5"));
}

TEST_F(DocOrderList, DeleteRemovesDraftsAndPushesWithoutIds)
{
    open();
    tick({"90540103"});
    view->act_Delete->trigger();
    EXPECT_EQ(lineState("90540103"), QStringLiteral("<none>"));
    // A delete pushes only the privilege number and a comma, without line ids.
    EXPECT_EQ(pushed, QStringList{QStringLiteral("Ihp:80601000,")});
    EXPECT_LT(rowOf("90540103"), 0);
}

TEST_F(DocOrderList, VoidIsRefusedForDispensedLinesGuardedAndLogged)
{
    open();
    // Dispensed: refused with its phrase, nothing changed.
    tick({"90540107"});
    view->ac_Ihp_Invalid->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("第") + QString::number(rowOf("90540107")) +
                              QStringLiteral("行医嘱单有配药记录，不能直接作废"));
    EXPECT_EQ(lineState("90540107"), QStringLiteral("1"));
    view->PCChange();

    // A charge line executed after the query: the guarded update refuses the whole void.
    tick({"90540105"});
    TkivTCPClient *c = client.get();
    auto previous = client->OpenSQL;
    client->OpenSQL = [previous, c](const QString &sql, TADOQuery *q, const QString &memo,
                                    bool cache) {
        const bool ok = previous(sql, q, memo, cache);
        if (sql.contains(QStringLiteral("SELECT distinct advicedetailid")))
            c->TCPExecSQL(QStringLiteral("update t_ihp_advice_exe set state = 1 where id = "
                                         "90541001"),
                          QString());
        return ok;
    };
    view->ac_Ihp_Invalid->trigger();
    client->OpenSQL = previous;
    // The guarded update refuses the whole void, and the message may come as a session error or as
    // the hint.
    EXPECT_EQ(lineState("90540105"), QStringLiteral("1"));
    EXPECT_TRUE(sessionErrors.join(QLatin1Char('\n')).contains(QStringLiteral("数据有变动请刷新后再试")) ||
                hintText().contains(QStringLiteral("数据有变动请刷新后再试")))
        << sessionErrors.join(QLatin1Char('\n')).toStdString();
    // Cleared once checked, so the later part of the test starts without this error.
    sessionErrors.clear();
    view->PCChange();

    // A plain line: voided with its charge lines, and the log row written.
    tick({"90540104"});
    view->ac_Ihp_Invalid->trigger();
    EXPECT_EQ(lineState("90540104"), QStringLiteral("8"));
    TADOQuery log;
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("select count(*) from T_Sys_Opt_Log where "
                                                  "message = '医嘱单作废成功' and dblog = "
                                                  "'90540104'"),
                                   &log, QString(), false));
    EXPECT_EQ(log.Fields(0)->AsString(), QStringLiteral("1"));
}

TEST_F(DocOrderList, FeeReturnRequestChecksTheStayAndTheAmount)
{
    // No fee-return factory is installed before this test installs one.
    EXPECT_FALSE(qel::module::IsLentDialog(QStringLiteral("TfReturnFee")));
    qel::module::SetLentDialog(QStringLiteral("TfReturnFee"),
                               [](QWidget *) { return new DocFakeReturnFee; });
    DocFakeReturnFee::opened.clear();
    open(TfIhpDocView::pgExe);
    TkivInputGrid *g = view->sgAdviceExe;
    // Record ZX-D-2 is 90541002, whose advexeid is 90542002.
    const int row = g->FindRow(QStringLiteral("execode"), QStringLiteral("ZX-D-2"));
    ASSERT_GT(row, 0);
    g->SetCellFocus(g->GetFieldCol(QStringLiteral("itemname")), row);
    struct Case {
        const char *name;
        QString instate, amt, hint;
        bool opens;
    };
    const Case cases[] = {
        {"left hospital", QStringLiteral("0"), QStringLiteral("18.5"),
         QStringLiteral("病人已经不是在院状态，该处方无法申请退费"), false},
        {"returned already", QStringLiteral("1"), QStringLiteral("-18.5"),
         QStringLiteral("已退费处方无法再申请退费"), false},
        {"in hospital", QStringLiteral("1"), QStringLiteral("18.5"), QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stay state and amount are set in the grid row itself, so each case changes only what
        // the refund check reads.
        g->SetValue(QStringLiteral("instate"), c.instate, row);
        g->SetValue(QStringLiteral("amt"), c.amt, row);
        DocFakeReturnFee::opened.clear();
        view->act_Ihp_Refund->trigger();
        // The in-hospital case checks no hint, only that the window opens.
        if (!c.hint.isEmpty()) {
            EXPECT_EQ(hintText(), c.hint);
        }
        EXPECT_EQ(DocFakeReturnFee::opened.isEmpty(), !c.opens);
    }
    // The last case opened it with iOpt 1, the stay, privilege 80601000 and the record's advexeid,
    // not its id.
    EXPECT_EQ(DocFakeReturnFee::opened, QStringLiteral("1:9005@80601000/90542002"));

    // "打印" hands the stay to the order-sheet window.
    qel::module::SetLentDialog(QStringLiteral("TfPrintAdvice"),
                               [](QWidget *) { return new DocFakeReturnFee; });
    DocFakeReturnFee::opened.clear();
    view->PC->setCurrentIndex(TfIhpDocView::pgAdvice);
    view->act_Print->trigger();
    // Puts the real print windows back, since the factory above replaced the order-sheet window.
    RegisterOrderPrintWindows(); // the real one again for the tests after this
    // The print window gets the stay with privilege 0 and no execution id.
    EXPECT_EQ(DocFakeReturnFee::opened, QStringLiteral("1:9005@0/"));
}

// "其它打印" (flow parameter 60): "全部" prints states 0, 1, 2, 6 and 7; "停止" prints nothing.
TEST_F(DocOrderList, OtherPrintSendsItsStatesAndRefusesTheStopFilter)
{
    // Flow parameter 60 set to 1 before opening gives the "其它打印" item.
    flow(QStringLiteral("60"), 1);
    open();
    ASSERT_NE(view->miOtherPrint, nullptr);
    int prints = 0;
    QStringList printed;
    // The print dialog has no meta-object: found among the shown windows by its type.
    int shown = 0;
    // A zero-interval timer keeps looking for the print dialog while its modal loop runs.
    QTimer printing;
    printing.setInterval(0);
    QObject::connect(&printing, &QTimer::timeout, [&] {
        // Found with dynamic_cast, since the dialog cannot be matched through its meta-object.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = dynamic_cast<TfQelPrint *>(w); f && f->isVisible()) {
                printing.stop();
                ++shown;
                f->m_appPath = qeltest::sourcePath(QStringLiteral("data")) + QLatin1Char('/');
                // The printing is counted and reported as done, and nothing is printed.
                f->OnPrintReport = [&prints](TfrxReport &, const QString &, bool, QString *) {
                    return ++prints, true;
                };
                // After the report is built, data set A0 holds the rows it printed, read here by
                // their order text.
                f->report(2, QString(), false);
                if (f->Report())
                    if (TfrxDataSet *a0 = f->Report()->FindDataSet("A0")) {
                        for (a0->RecNo = 0; a0->RecNo < a0->RecordCount(); ++a0->RecNo)
                            printed << frx::ToText(a0->Value("医嘱内容"));
                    }
                // Closes the dialog, which ends the modal wait.
                f->setModalResult(2);
                return;
            }
    });
    printing.start();
    sent.clear();
    view->miOtherPrint->trigger();
    printing.stop();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(prints, 1);
    // The stay's lines but the stopped one (state 5).
    EXPECT_EQ(printed.size(), 8) << printed.join(QLatin1Char(',')).toStdString();
    // Two lines are "头孢克肟片": the submitted 90540104 is printed, the stopped 90540109 is not.
    EXPECT_EQ(printed.count(QStringLiteral("头孢克肟片")), 1); // the submitted one

    const int stopped = view->cbbrrstate->findText(QStringLiteral("停止"));
    ASSERT_GE(stopped, 0);
    // Under the "停止" filter no dialog comes up, and the hint says there is no data.
    view->cbbrrstate->setCurrentIndex(stopped);
    shown = 0;
    printing.start();
    view->miOtherPrint->trigger();
    printing.stop();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(hintText(), QStringLiteral("查无数据!"));
}
