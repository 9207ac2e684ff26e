// The tree list base of the dictionary windows on a fixture window whose list template
// echoes the parameters it got: a first row (id 1, name "echo") with state, condition,
// classid, page number and isCount as columns and the count 1, then two more rows.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/set_page.h"
#include "modules/master/dictionaries/tree_base.h"
#include "platform/vcl/timer.h"
#include "tests/modules/master/master_fixture.h"

#include <QToolButton>

using namespace qelmastertest;

namespace
{
// The list template is found as fFixTree_sg from m_sInitAppName, and m_sTVInitSql reads the tree
// from t_fix_class, so the base class can be driven without a real dictionary.
class TfFixTree : public TfTreeBase
{
public:
    TfFixTree() : TfTreeBase(nullptr, 80199000)
    {
        setWindowTitle(QStringLiteral("分类列表"));
        m_sInitAppName = QStringLiteral("fFixTree");
        m_sTVInitSql = QStringLiteral("select id, name, pid from t_fix_class order by id");
        FormCreate();
    }
};

class TreeBase : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // made turns true only when the create succeeds, so a failed create is tried again in the
        // next test.
        static bool made = false;
        if (!made)
            made = exec(QStringLiteral("create table t_fix_class (id int, name nvarchar(20), "
                                       "pid int)"));
        exec(QStringLiteral("delete from t_fix_class"));
        // The tree is root 1 (全部) with children 2 (西药), 3 (中药) and 4 (耗材).
        exec(QString::fromUtf8("insert into t_fix_class values (1, '全部', 0), (2, '西药', 1), "
                               "(3, '中药', 1), (4, '耗材', 1)"));
        exec(QStringLiteral("delete from t_sys_app_detail where id = 'fFixTree_sg'"));
        // Row 1 of the template echoes the #state#, #condition#, #classid#, #PageNumber# and
        // #isCount# placeholders as column values, so echoed() reads what the list was asked for.
        // Every row's count column is 1, and quotes are doubled because the SQL sits inside a
        // string literal.
        exec(QStringLiteral(
            "insert into t_sys_app_detail(id, code, appCode, name, content, orderno) values "
            "('fFixTree_sg', 'sg', 'fFixTree', 'echo', '<sql><value>select 1 id, ''echo'' name, "
            "''#state#'' state, ''#condition#'' condition, ''#classid#'' classid, "
            "''#PageNumber#'' pagenumber, ''#isCount#'' iscount, 1 count union all select 2, "
            "''two'', '''', '''', '''', '''', '''', 1 union all select 3, ''three'', '''', '''', "
            "'''', '''', '''', 1</value></sql>', 1)"));
        // Reloads the app details so the template inserted above is used.
        ASSERT_TRUE(session->LoadApp_detail());
        // The list's waits read this clock, so they pass only when fire() moves now forward;
        // TearDown removes the source again.
        SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        SetTickSource(nullptr);
        MasterWindowTest::TearDown();
    }
    // Lets the list's wait pass and fires its debounced event.
    void fire(TfTreeBase *w, int ms)
    {
        // Advances the clock, then ticks the query event found by kQueryEvent, if the window has
        // one, and settles the event loop.
        now += ms;
        if (TQelEventEx *e = w->QelFormEx1->QelEventList().GetEventEx(
                QLatin1String(TfTreeBase::kQueryEvent)))
            e->Tick();
        settle();
    }
    QString echoed(TfTreeBase *w, const char *field) const
    {
        return w->SG->GetValue(QString::fromLatin1(field), QString(), 1);
    }
    // Each list query sends two statements containing 'echo', hence the halving.
    int pageQueries() { return takeSent(QStringLiteral("'echo'")).size() / 2; }

    qint64 now = 1000000;
};
} // namespace

TEST_F(TreeBase, WithoutANodeTheListAsksForClassZeroWithTheTabAndSearch)
{
    exec(QStringLiteral("delete from t_fix_class"));
    TfFixTree w;
    show(&w);
    // With the tree empty there is no node to choose, so the list asks for class "0" on tab state
    // 0, page 1, with iscount "0". The status bar then reports 共1条 from the count column.
    fire(&w, TfTreeBase::kListWaitMs);
    EXPECT_EQ(w.m_sClassid, QStringLiteral("0"));
    EXPECT_EQ(echoed(&w, "classid"), QStringLiteral("0"));
    EXPECT_EQ(echoed(&w, "state"), QStringLiteral("0"));
    EXPECT_EQ(echoed(&w, "pagenumber"), QStringLiteral("1"));
    EXPECT_EQ(echoed(&w, "iscount"), QStringLiteral("0"));
    EXPECT_EQ(w.SB->Panel(3).Text.contains(QStringLiteral("共1条")), true) << w.SB->Panel(3).Text.toStdString();
}

TEST_F(TreeBase, TheStatusBarHasSixPanelsOfTheListsWidths)
{
    TfFixTree w;
    show(&w);
    QList<int> widths;
    for (int i = 0; i < w.SB->PanelCount(); ++i)
        widths << w.SB->Panel(i).Width;
    EXPECT_EQ(widths, (QList<int>{50, 250, 120, 350, 500, 50}));
    // The navigation buttons sit in panel index 2.
    EXPECT_EQ(w.SB->QelNavigateIndex(), 2) << "the page buttons in the second panel";
}

TEST_F(TreeBase, NodeChangesWithinTheWaitGiveOneQueryForTheLastNode)
{
    TfFixTree w;
    show(&w);
    fire(&w, TfTreeBase::kListWaitMs);
    // The first query uses the first child of the first node, 2 (西药), and the detail caption names
    // it.
    EXPECT_EQ(echoed(&w, "classid"), QStringLiteral("2")) << "the first child of the first node";
    EXPECT_EQ(w.gbDetial->text(), QStringLiteral("明细信息【西药】："));
    sent.clear();
    // Four clicks 20 ms apart, of which the last chooses node 3.
    for (const char *id : {"3", "4", "2", "3"}) {
        clickNode(w.TV, nodeById(w.TV, QLatin1String(id)));
        now += 20;
    }
    // After the last click the clock has moved 20 ms. Adding kNodeWaitMs - 61 puts it at
    // kNodeWaitMs - 41, which is still inside the wait.
    fire(&w, TfTreeBase::kNodeWaitMs - 61);
    EXPECT_EQ(pageQueries(), 0) << "still within the wait";
    // Another 60 ms reaches kNodeWaitMs + 19, which passes the wait. One query runs, for the last
    // node only.
    fire(&w, 60);
    EXPECT_EQ(pageQueries(), 1);
    EXPECT_EQ(echoed(&w, "classid"), QStringLiteral("3"));
}

TEST_F(TreeBase, PagingKeysOnTheFirstPageQueryTheSamePageAgain)
{
    TfFixTree w;
    show(&w);
    fire(&w, TfTreeBase::kListWaitMs);
    sent.clear();
    // PageUp on page 1 leaves the page number at 1 but still sends one query.
    ctrlKey(w.SG, Qt::Key_PageUp);
    fire(&w, TfTreeBase::kListWaitMs);
    EXPECT_EQ(pageQueries(), 1);
    EXPECT_EQ(w.frSetPage1->PageNumber(), 1);
    EXPECT_EQ(echoed(&w, "pagenumber"), QStringLiteral("1"));
}

TEST_F(TreeBase, TheDisabledTabClearsTheSearchRebindsTheButtonAndListsState1)
{
    TfFixTree w;
    show(&w);
    fire(&w, TfTreeBase::kListWaitMs);
    w.bteSearch->setText(QStringLiteral("西"));
    // Tab 1 clears the typed search, points the state button at act_Enable and lists state 1 with
    // an empty condition; returning to tab 0 points it back at act_Disable.
    clickTab(w.TC, 1);
    fire(&w, TfTreeBase::kListWaitMs);
    EXPECT_EQ(w.bteSearch->text(), QString());
    EXPECT_EQ(w.btnstate->defaultAction(), w.act_Enable);
    EXPECT_EQ(echoed(&w, "state"), QStringLiteral("1"));
    EXPECT_EQ(echoed(&w, "condition"), QString());
    clickTab(w.TC, 0);
    EXPECT_EQ(w.btnstate->defaultAction(), w.act_Disable);
}

TEST_F(TreeBase, TypedSearchTextStaysALiteral)
{
    TfFixTree w;
    show(&w);
    fire(&w, TfTreeBase::kListWaitMs);
    const QString typed = QStringLiteral("x' or 1=1 --");
    w.bteSearch->setText(typed);
    QTest::keyClick(w.bteSearch, Qt::Key_Return);
    fire(&w, TfTreeBase::kListWaitMs);
    // The typed text arrives in the template's condition exactly as typed, and the class stays 2.
    EXPECT_EQ(echoed(&w, "condition"), typed);
    EXPECT_EQ(echoed(&w, "classid"), QStringLiteral("2"));
}

TEST_F(TreeBase, AfterASavedModifyTheRememberedCellIsFocusedOnceTheListIsBack)
{
    TfFixTree w;
    show(&w);
    fire(&w, TfTreeBase::kListWaitMs);
    clickRow(w.SG, 3);
    sent.clear();
    // SetSelectedRow remembers row 3 (three). After the single re-query, row 3 gets focus again
    // and status panel 1 names it.
    w.SetSelectedRow();
    fire(&w, TfTreeBase::kListWaitMs);
    EXPECT_EQ(pageQueries(), 1);
    EXPECT_EQ(w.SG->Row(), 3);
    EXPECT_EQ(w.SB->Panel(1).Text, QStringLiteral("第3行  名称：three"));
}
