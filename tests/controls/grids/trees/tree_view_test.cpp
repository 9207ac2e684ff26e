// The data-bound tree: loading from query rows, a record cursor and the owner's query on the
// stand-in server; check states with propagation; ID lists, values and search; the delayed
// selection change and the mouse and key rules.
#include "controls/grids/trees/tree_view.h"
#include "core/text/field_text.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/timer.h"
#include "tests/controls/grids/trees/tree_test_support.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_owner.h"

#include <QElapsedTimer>
#include <QTest>
#include <limits>
#include <gtest/gtest.h>

using namespace treetest;

namespace
{

// The owner's answer for unit tests: the query opens on the rows given.
struct RowsOwner {
    // Rows put into the query on each call; tests change them between calls so that the next
    // OpenData gets other rows.
    std::vector<Row> rows;
    // Returned to the tree as the owner's answer; the rows are set on the query whatever this is.
    bool answer = true;
    int calls = 0;
    bool operator()(QObject *, TADOQuery *q)
    {
        ++calls;
        // The rows are set before the answer is returned, so the query holds them by the time the
        // tree reads it.
        q->setRecordset(rowsOf(rows));
        return answer;
    }
};

// Parent-first rows whose IDs grow by one digit per level: "111" sits under "11", which sits under
// "1". A parent ID of "0" marks a top-level row, so these load as A(A1(A11),A2),B(B1).
const std::vector<Row> kDepts = {
    {"1", "0", "A"},   {"11", "1", "A1"}, {"111", "11", "A11"},
    {"12", "1", "A2"}, {"2", "0", "B"},   {"21", "2", "B1"},
};

// One tree serves every case of a test. TearDown turns manual timers off, so a test that switched
// them on does not leave them on for the next test.
class TreeView : public ::testing::Test
{
protected:
    void TearDown() override { TimerControl::SetManual(false); }

    // Loads through a query that lives only for this call and returns UpdateData's result; from is
    // passed through so rows can be loaded under a node.
    bool load(const std::vector<Row> &rows, TTreeNode *from = nullptr)
    {
        TADOQuery q;
        q.setRecordset(rowsOf(rows));
        return tree.UpdateData(&q, from);
    }

    TkivTreeView tree;
};

// Each case reloads the same tree, so a load must replace whatever the previous case left. The
// test checks the shape, that OnQelAddNode fires as many times as there are nodes, and that the
// nodes come in the tree's flat order, Node(0), Node(1) and so on.
TEST_F(TreeView, LoadsOneShapeFromEveryRowOrder)
{
    struct Case {
        const char *name;
        QString rootName;
        std::vector<Row> rows;
        QString shape;
    };
    // Deepest rows first, siblings in the same order as in kDepts.
    const std::vector<Row> childFirst = {{"111", "11", "A11"}, {"11", "1", "A1"}, {"12", "1", "A2"},
                                         {"21", "2", "B1"},    {"1", "0", "A"},   {"2", "0", "B"}};
    // In the cycle case, 5 names itself, 6 and 7 name each other, and 8's parent 99 never arrives,
    // so only A is placed.
    const Case cases[] = {
        {"empty result, no root", "", {}, ""},
        {"empty result with a root", "全部", {}, "全部"},
        {"parent first", "", kDepts, "A(A1(A11),A2),B(B1)"},
        {"child first", "", childFirst, "A(A1(A11),A2),B(B1)"},
        {"rows of the root ID under the root node", "全部", kDepts, "全部(A(A1(A11),A2),B(B1))"},
        {"parent ID matches without case", "", {{"AB", "0", "X"}, {"c", "ab", "Y"}}, "X(Y)"},
        {"self parent, cycle and orphan dropped",
         "",
         {{"1", "0", "A"},
          {"5", "5", "Self"},
          {"6", "7", "C1"},
          {"7", "6", "C2"},
          {"8", "99", "O"}},
         "A"},
        // X is placed with its later parent, Y waits a pass and goes before it.
        {"sibling order across passes",
         "",
         {{"5", "1", "X"}, {"1", "0", "P"}, {"6", "1", "Y"}},
         "P(Y,X)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty root name means no root node, so the rows' top level is the tree's top level.
        tree.setQelRootName(c.rootName);
        int added = 0;
        std::vector<TTreeNode *> order;
        // The handler is replaced on each case so that it counts into this case's own locals.
        tree.OnQelAddNode = [&](QObject *, TTreeNode *n) {
            ++added;
            order.push_back(n);
        };
        ASSERT_TRUE(load(c.rows));
        EXPECT_EQ(shapeOf(tree).toStdString(), c.shape.toStdString());
        EXPECT_EQ(added, tree.NodeCount());
        // Event order must match Node(i) order, not just hold the same nodes.
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i], tree.Node(int(i)));
    }
}

TEST_F(TreeView, RecordsKeepEveryFieldAndTheRootIsExpanded)
{
    // The root node takes the ID "0", so the rows whose parent is "0" go under it.
    tree.setQelRootName("全部");
    ASSERT_TRUE(load(kDepts));
    TTreeNode *a11 = nodeByID(tree, "111");
    ASSERT_NE(a11, nullptr);
    EXPECT_EQ(tree.GetValue(a11, "pid"), "11");
    EXPECT_EQ(tree.GetValue(a11, "name"), "A11");
    // A field the record lacks gives back the default passed, here "none".
    EXPECT_EQ(tree.GetValue(a11, "ShowText", "none"), "none");
    EXPECT_EQ(a11->ImageIndex(), 4); // level 3 under the root node
    // State 1 is unchecked; in the later tests 2 is checked and 3 is grey.
    EXPECT_EQ(a11->StateIndex(), 1);
    EXPECT_TRUE(tree.GetFirstNode()->Expanded());
    // Only the root node is expanded; its first child, A, stays closed.
    EXPECT_FALSE(tree.GetFirstNode()->Item(0)->Expanded());
    EXPECT_FALSE(tree.QelModified());
    // The field name is matched without case. Because name is the caption column, the node's text
    // changes too and QelModified is set.
    tree.SetValue(a11, "NAME", "renamed");
    EXPECT_EQ(a11->Text(), "renamed");
    EXPECT_TRUE(tree.QelModified());
}

// Row 9 names the root ID "0". OpenData under a node drops it, while UpdateData under the same
// node places it at the top level.
TEST_F(TreeView, FromNodeRowsOfTheRootIDDroppedByOpenDataKeptByUpdateData)
{
    const std::vector<Row> sub = {{"13", "1", "A3"}, {"9", "0", "Top"}, {"131", "13", "A31"}};
    RowsOwner owner{kDepts};
    tree.OnQelOpenData = [&](QObject *s, TADOQuery *q) { return owner(s, q); };
    // The third argument true gives the query Tag 65534, and false gives 0, as the next open
    // shows.
    ASSERT_TRUE(tree.OpenData("select", nullptr, true));
    EXPECT_EQ(tree.DataSet()->Tag(), 65534);
    owner.rows = sub;
    // Loading under node 1 clears what was under it, so A1 and A2 give way to A3 and its child
    // A31; B keeps its child.
    ASSERT_TRUE(tree.OpenData("select", nodeByID(tree, "1"), false));
    EXPECT_EQ(tree.DataSet()->Tag(), 0);
    EXPECT_EQ(shapeOf(tree).toStdString(), "A(A3(A31)),B(B1)");

    ASSERT_TRUE(load(kDepts));
    TADOQuery q;
    q.setRecordset(rowsOf(sub));
    // UpdateData puts Top ahead of A, since top-level rows are added before the existing nodes.
    ASSERT_TRUE(tree.UpdateData(&q, nodeByID(tree, "1")));
    EXPECT_EQ(shapeOf(tree).toStdString(), "Top,A(A3(A31)),B(B1)");
}

// Each column's value in a node's record is the text the field shows, whatever its type:
// plain integers and texts are read straight from the rows, the rest through the field.
TEST_F(TreeView, OpenDataKeepsEveryColumnAsTheFieldShowsIt)
{
    // Columns of many field types, so the test covers both the direct row reads and the reads
    // through the field.
    const std::vector<TFieldDef> defs = {
        MakeFieldDef("id", adInteger),          MakeFieldDef("pid", adBigInt),
        MakeFieldDef("name", adVarWChar, 40),   MakeFieldDef("note", adVarChar, 20),
        MakeFieldDef("amt", adNumeric, 0, true, 10, 2), MakeFieldDef("flag", adBoolean),
        MakeFieldDef("fee", adCurrency),        MakeFieldDef("day", adDBTimeStamp),
        MakeFieldDef("rate", adDouble),         MakeFieldDef("small", adSmallInt),
        MakeFieldDef("big", adUnsignedBigInt)};
    // Rows with nulls, empty texts, a leading-dot decimal and the largest unsigned 64-bit value as
    // text.
    const std::vector<QVariantList> rows = {
        {1, 0, QStringLiteral("甲"), QStringLiteral("x"), QStringLiteral("12.5"), true,
         QStringLiteral("3.25"), QStringLiteral("2026-12-01 08:30:00"), 0.1, -7,
         QStringLiteral("18446744073709551615")},
        {2, 1, QString(), QVariant(), QVariant(), false, QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant()},
        {3, 1, QStringLiteral("丙"), QStringLiteral(""), QStringLiteral(".5"), QVariant(),
         QStringLiteral("-1"), QVariant(), -2.5, 0, 0}};
    auto rs = std::make_shared<TRecordset>(defs);
    for (const QVariantList &r : rows)
        ASSERT_TRUE(rs->AppendRecord(r));
    // The texts expected, read through the fields before the tree sees the rows.
    std::vector<QStringList> expected;
    // The expected texts come from ADOFieldValueToText on each field. This loop leaves the cursor
    // at the end, hence the First below.
    for (rs->First(); !rs->Eof(); rs->Next()) {
        QStringList texts;
        for (int c = 0; c < rs->FieldCount(); ++c)
            texts << ADOFieldValueToText(*rs->Fields(c));
        expected.push_back(texts);
    }
    // Rewound so the tree reads from the first row.
    rs->First();
    tree.OnQelOpenData = [&](QObject *, TADOQuery *q) {
        q->setRecordset(rs);
        return true;
    };
    tree.setQelIDName("id");
    tree.setQelParentName("pid");
    // The caption column is named in capitals, yet captions still come from "name", so the name is
    // matched without case.
    tree.setQelTextName("NAME");
    ASSERT_TRUE(tree.OpenData("select"));
    ASSERT_EQ(tree.NodeCount(), 3);
    for (size_t r = 0; r < expected.size(); ++r) {
        const TTreeNode *node = nodeByID(tree, QString::number(r + 1));
        ASSERT_NE(node, nullptr) << r;
        // Values holds one "name=text" line per column, in column order, including empty texts for
        // nulls.
        for (int c = 0; c < int(defs.size()); ++c)
            EXPECT_EQ(node->Data()->Values().Strings(c).toStdString(),
                      (defs[size_t(c)].Name + '=' + expected[r][c]).toStdString())
                << "row " << r << ", column " << defs[size_t(c)].Name.toStdString();
        EXPECT_EQ(node->Text(), expected[r][2]);
    }
    // A record changed by the node event gives the caption it now holds.
    tree.OnQelNodeData = [](QObject *, TNodeData *d, bool &) {
        d->SetFieldValue("name", "改" + d->sID);
    };
    // The previous open read to the end of these shared rows, so they are rewound before they are
    // handed over again.
    rs->First();
    ASSERT_TRUE(tree.OpenData("select"));
    // Node 3's caption becomes "改" followed by its ID, since the event rewrote the name field
    // before the caption was taken.
    EXPECT_EQ(nodeByID(tree, "3")->Text(), "改3");
}

// Records of integer and text rows are read from the rows when first asked for: they answer
// as the lines would (first field of a name, any case; null as empty), keep what they held
// when the tree's query opens again, and a stored value turns them into lines.
TEST_F(TreeView, RowBoundRecordsAnswerAsTheirLines)
{
    // "name" and "NAME" differ only in case; lookups answer with the first of the two.
    const std::vector<TFieldDef> defs = {MakeFieldDef("id", adInteger),
                                         MakeFieldDef("pid", adInteger),
                                         MakeFieldDef("name", adVarWChar, 40),
                                         MakeFieldDef("NAME", adVarWChar, 40),
                                         MakeFieldDef("note", adVarWChar, 40)};
    // Builds fresh rows whose only difference is the note in the first row, so the test can tell
    // old values from new.
    auto rowsWith = [&](const QString &note) {
        auto rs = std::make_shared<TRecordset>(defs);
        EXPECT_TRUE(rs->AppendRecord({1, 0, QStringLiteral("甲"), QStringLiteral("二"), note}));
        EXPECT_TRUE(rs->AppendRecord({2, 1, QStringLiteral("乙"), QVariant(), QVariant()}));
        rs->First();
        return rs;
    };
    TRecordsetPtr current = rowsWith(QStringLiteral("旧"));
    tree.OnQelOpenData = [&](QObject *, TADOQuery *q) {
        q->setRecordset(current);
        return true;
    };
    // "ID" is matched against the column "id" without case.
    tree.setQelIDName("ID");
    tree.setQelParentName("pid");
    tree.setQelTextName("name");
    ASSERT_TRUE(tree.OpenData("select"));
    ASSERT_EQ(shapeOf(tree).toStdString(), "甲(乙)");
    TNodeData *first = nodeByID(tree, "1")->Data();
    TNodeData *second = nodeByID(tree, "2")->Data();
    // "Name" finds "name" before "NAME", so it gives "甲" and not "二".
    EXPECT_EQ(first->GetFieldValue("Name"), "甲");
    EXPECT_EQ(first->GetFieldValue("note"), "旧");
    EXPECT_EQ(first->GetFieldValue("none"), "");
    // A null note reads as an empty text.
    EXPECT_EQ(second->GetFieldValue("note"), "");
    EXPECT_EQ(second->sParentID, "1");

    // The tree's own rows closed and its query given others: the records keep theirs.
    tree.DataSet()->Recordset()->Close();
    tree.DataSet()->setRecordset(rowsWith(QStringLiteral("新")));
    EXPECT_EQ(first->GetFieldValue("note"), "旧");

    // The lines end in CRLF, and NAME comes out as "二" because each column keeps its own value
    // here.
    EXPECT_EQ(first->Values().Text().toStdString(),
              "id=1\r\npid=0\r\nname=甲\r\nNAME=二\r\nnote=旧\r\n");
    // Storing a value makes the record hold lines; the null NAME becomes an empty line.
    second->SetFieldValue("note", "补");
    EXPECT_EQ(second->Values().Text().toStdString(), "id=2\r\npid=1\r\nname=乙\r\nNAME=\r\nnote=补\r\n");
    EXPECT_EQ(second->GetFieldValue("NOTE"), "补");
}

// Ticks in bulk ask for one repaint, and a tick after that paint asks again.
TEST_F(TreeView, EveryTickAfterAPaintRepaints)
{
    ASSERT_TRUE(load(kDepts));
    tree.resize(200, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Counts paint events reaching the viewport without stopping them.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    tree.viewport()->installEventFilter(&counter);
    // Pending paints from show and load are flushed first, so the counts below hold only what each
    // check causes.
    QCoreApplication::processEvents();
    for (const char *id : {"1", "2", "21"}) {
        counter.paints = 0;
        // Checking 1 and 2 marks their subtrees too; 21 has already been checked through 2, yet it
        // still has to repaint.
        tree.SetNodeChecked(nodeByID(tree, id), true);
        QCoreApplication::processEvents();
        EXPECT_GE(counter.paints, 1) << id;
    }
    tree.viewport()->removeEventFilter(&counter);
}

TEST_F(TreeView, OpenDataWithoutOwnerOrOnAClosedQueryLeavesTheTreeCleared)
{
    ASSERT_TRUE(load(kDepts));
    // With no OnQelOpenData handler, OpenData returns false and still clears the nodes loaded
    // above.
    EXPECT_FALSE(tree.OpenData("select"));
    EXPECT_EQ(tree.NodeCount(), 0);
    ASSERT_TRUE(load(kDepts));
    // The owner answers true but leaves the query without rows: OpenData returns true and the tree
    // stays empty.
    tree.OnQelOpenData = [](QObject *, TADOQuery *q) {
        q->setRecordset(nullptr);
        return true;
    };
    EXPECT_TRUE(tree.OpenData("select"));
    EXPECT_EQ(tree.NodeCount(), 0);
    TADOQuery closed;
    // A query that was never given rows makes UpdateData return false.
    EXPECT_FALSE(tree.UpdateData(&closed));
}

TEST_F(TreeView, RecordCursorAndCancelledRows)
{
    // Cancels the row with ID 11 while it is being read.
    tree.OnQelNodeData = [](QObject *, TNodeData *d, bool &cancel) { cancel = d->sID == "11"; };
    RowsCursor cursor(kDepts);
    // A record cursor is used instead of a query.
    ASSERT_TRUE(tree.UpdateData(&cursor));
    // A cancelled row takes its subtree with it.
    EXPECT_EQ(shapeOf(tree).toStdString(), "A(A2),B(B1)");
}

TEST_F(TreeView, InitTreeLevelLoadsTheFirstLevelOnly)
{
    RowsOwner owner{kDepts};
    tree.OnQelOpenData = [&](QObject *s, TADOQuery *q) { return owner(s, q); };
    tree.setQelRootName("全部");
    // Only the first level of kDepts is placed, although deeper rows are present.
    ASSERT_TRUE(tree.InitTreeLevel("select"));
    EXPECT_EQ(shapeOf(tree).toStdString(), "全部(A,B)");
    EXPECT_TRUE(tree.GetFirstNode()->Data()->SubLoaded);
    // A first-level node carries state index -1, not the 1 that rows loaded by UpdateData get.
    EXPECT_EQ(tree.GetFirstNode()->Item(0)->StateIndex(), -1);
}

TEST_F(TreeView, AddNodeClearTreeAndDeleteEmptyNode)
{
    // A null parent makes a top-level node; each child's sParentID is its parent's ID.
    TTreeNode *a = tree.AddNode(nullptr, "1", "A");
    TTreeNode *b = tree.AddNode(a, "2", "B");
    tree.AddNode(b, "3", "C");
    tree.AddNode(a, "4", "D");
    EXPECT_EQ(b->Data()->sParentID, "1");
    EXPECT_EQ(tree.GetValue(b, "PID"), "1");
    EXPECT_EQ(shapeOf(tree).toStdString(), "A(B(C),D)");
    // C and D show picture 3 and 2: a parent emptied by the walk goes when it matches.
    b->setImageIndex(3);
    // Two nodes are deleted: C, which matches picture 3, and then B, which the walk has emptied
    // and which was set to 3. D has picture 2 and stays.
    EXPECT_EQ(tree.DeleteEmptyNode(3), 2);
    EXPECT_EQ(shapeOf(tree).toStdString(), "A(D)");
    // false clears only A's children; true removes A as well.
    tree.ClearTree(a, false);
    EXPECT_EQ(shapeOf(tree).toStdString(), "A");
    tree.ClearTree(a, true);
    EXPECT_EQ(tree.NodeCount(), 0);
}

// ---- check states

TEST_F(TreeView, SetTreeIDMatchesWholeIDsAndSparesFrozenNodes)
{
    // "1" must not match "12", so the match is on whole IDs.
    ASSERT_TRUE(load({{"1", "0", "A"}, {"2", "0", "B"}, {"12", "0", "C"}}));
    tree.SetTreeID("1,2");
    EXPECT_EQ(statesOf(tree).toStdString(), "1:2 2:2 12:1");
    // A new list unchecks the nodes it does not name.
    tree.SetTreeID("12");
    EXPECT_EQ(statesOf(tree).toStdString(), "1:1 2:1 12:2");
    tree.SetTreeID("1,2");
    tree.SetNodeEnabled(nodeByID(tree, "2"), false);
    // An empty list unchecks every enabled node, but the disabled node 2 keeps its check.
    tree.SetTreeID("");
    EXPECT_EQ(statesOf(tree).toStdString(), "1:1 2:2 12:1");
}

TEST_F(TreeView, PropagationDownAndUp)
{
    ASSERT_TRUE(load(kDepts));
    int checkEvents = 0;
    tree.OnQelCheckNode = [&](QObject *) { ++checkEvents; };
    // Checking 11 checks its child 111. Parent 1 turns grey (3), because its other child 12 is
    // still unchecked.
    tree.SetNodeChecked(nodeByID(tree, "11"), true);
    EXPECT_EQ(statesOf(tree).toStdString(), "1:3 11:2 111:2 12:1 2:1 21:1");
    EXPECT_EQ(checkEvents, 3); // 11, 111 and the parent 1
    EXPECT_TRUE(tree.QelCheckChanged());
    // With both children checked, 1 becomes fully checked (2).
    tree.SetNodeChecked(nodeByID(tree, "12"), true);
    EXPECT_EQ(statesOf(tree).toStdString(), "1:2 11:2 111:2 12:2 2:1 21:1");
    // The handler may change the state stored.
    tree.OnQelSetCheckState = [](QObject *, TTreeNode *n, int &s) {
        if (n->Data()->sID == "21")
            s = 1;
    };
    tree.SetNodeChecked(nodeByID(tree, "2"), true);
    EXPECT_EQ(statesOf(tree).toStdString(), "1:2 11:2 111:2 12:2 2:2 21:1");
}

TEST_F(TreeView, ClickOnAGreyNodeChecksItsSubtreeAndRecomputesAncestors)
{
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(load(kDepts));
    tree.expandAll();
    // 111 is 11's only child, so checking it makes 11 checked (2).
    tree.SetNodeChecked(nodeByID(tree, "111"), true);
    TTreeNode *a1 = nodeByID(tree, "11");
    EXPECT_EQ(a1->StateIndex(), 2);
    tree.SetNodeChecked(nodeByID(tree, "12"), false);
    // Auto-check of children is off so that 11 can be made grey without touching 111.
    tree.setQelAutoCheckChild(false);
    tree.SetNodeCheckeState(a1, 3);
    tree.setQelAutoCheckChild(true);
    int checks = 0;
    tree.OnQelCheck = [&](QObject *, TTreeNode *n) {
        ++checks;
        EXPECT_EQ(n, a1);
    };
    int stateEvents = 0;
    tree.OnQelCheckNode = [&](QObject *) { ++stateEvents; };
    const QRect box = tree.ItemParts(a1).stateRect;
    ASSERT_FALSE(box.isEmpty());
    // Clicking the box of the grey node checks it. Node 1 is recomputed to grey, since 12 is
    // unchecked.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(statesOf(tree).toStdString(), "1:3 11:2 111:2 12:1 2:1 21:1");
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(stateEvents, 0); // no state events during a click
    // The click also selects the node.
    EXPECT_EQ(tree.Selected(), a1);
    // A click on the caption toggles only with QelTextChecked; a refusing handler stops it.
    const QPoint caption = tree.ItemParts(a1).captionRect.center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(a1->StateIndex(), 2);
    tree.setQelTextChecked(true);
    tree.OnQelCanCheck = [](QObject *, TTreeNode *, bool &can) { can = false; };
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(a1->StateIndex(), 2);
    tree.OnQelCanCheck = nullptr;
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(a1->StateIndex(), 1);
    // Space toggles the selected node: state events only, and no check question or click event.
    checks = 0;
    stateEvents = 0;
    bool asked = false;
    tree.OnQelCanCheck = [&](QObject *, TTreeNode *, bool &can) {
        asked = true;
        can = false;
    };
    // Space toggles the selected node 11 from unchecked back to checked, without asking
    // OnQelCanCheck.
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(a1->StateIndex(), 2);
    EXPECT_FALSE(asked);
    EXPECT_EQ(checks, 0);
    EXPECT_GT(stateEvents, 0);
}

TEST_F(TreeView, ADisabledNodeKeepsItsStateThroughEveryPath)
{
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(load(kDepts));
    tree.expandAll();
    TTreeNode *a2 = nodeByID(tree, "12");
    tree.SetNodeEnabled(a2, false);
    // SelectAll skips the disabled 12, yet parent 1 still comes out checked.
    tree.SelectAll(true);
    EXPECT_EQ(statesOf(tree).toStdString(), "1:2 11:2 111:2 12:1 2:2 21:2");
    // 12 is in the list but stays unchecked, and 1 is recomputed to grey.
    tree.SetTreeID("1,11,111,12");
    // The parent's recomputed state shows the unchecked disabled child.
    EXPECT_EQ(statesOf(tree).toStdString(), "1:3 11:2 111:2 12:1 2:1 21:1");
    // A click on a disabled node's box leaves it unchecked.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.ItemParts(a2).stateRect.center());
    EXPECT_EQ(a2->StateIndex(), 1);
    // Propagation goes round it; ancestors are recomputed from the node's parent up.
    tree.SetNodeChecked(nodeByID(tree, "11"), false);
    EXPECT_EQ(statesOf(tree).toStdString(), "1:1 11:1 111:1 12:1 2:1 21:1");
}

TEST_F(TreeView, IDListsValuesAndChoice)
{
    tree.setQelRootName("全部");
    ASSERT_TRUE(load(kDepts));
    // Node "0" is the root node; it turns grey along with node 1, because only parts of the tree
    // below them are checked.
    tree.SetTreeID("111,21");
    EXPECT_EQ(statesOf(tree).toStdString(), "0:3 1:3 11:2 111:2 12:1 2:2 21:2");
    // false lists only checked nodes; true adds the grey node 1. The root's "0" is in neither.
    EXPECT_EQ(tree.GetTreeID(false).toStdString(), "11,111,2,21");
    EXPECT_EQ(tree.GetTreeID(true).toStdString(), "1,11,111,2,21");
    int count = 0;
    // From node 1 this call lists node 1 and every node under it, the unchecked 12 included, and
    // sets count to the number listed, 4.
    EXPECT_EQ(tree.GetTreeID(nodeByID(tree, "1"), true, false, count).toStdString(), "1,11,111,12");
    EXPECT_EQ(count, 4);
    QString text, value;
    tree.GetSelectValue(text, value);
    EXPECT_EQ(value.toStdString(), "11,111,2,21");
    tree.setQelReadLeaf(true);
    tree.GetSelectValue(text, value);
    // With QelReadLeaf only the checked leaves are given, and the text holds their captions in the
    // same order.
    EXPECT_EQ(value.toStdString(), "111,21");
    EXPECT_EQ(text.toStdString(), "A11,B1");
    // Values as an SQL list: quotes doubled.
    tree.SetValue(nodeByID(tree, "111"), "Name", "O'Neil");
    // Only the checked nodes under node 1 are listed, A1 and the renamed A11; grey node 1 and
    // unchecked A2 are left out, and each value is quoted.
    EXPECT_EQ(tree.GetValueList(nodeByID(tree, "1"), "Name", true, true).toStdString(),
              "'A1','O''Neil'");
    // With no node and both flags off, every ID but the root's comes, unquoted.
    EXPECT_EQ(tree.GetValueList(nullptr, "ID", false, false).toStdString(), "1,11,111,12,2,21");
    // Without check boxes every ID under the first top-level node but the root's.
    tree.setQelCheckBox(false);
    EXPECT_EQ(tree.GetTreeID(false).toStdString(), "1,11,111,12,2,21");
    tree.setSelected(nodeByID(tree, "21"));
    // Without check boxes, the selected node gives the value and the text.
    tree.GetSelectValue(text, value);
    EXPECT_EQ(value.toStdString(), "21");
    EXPECT_EQ(text.toStdString(), "B1");
    EXPECT_EQ(tree.GetSelectNodeID(), "21");
    EXPECT_TRUE(tree.SetSelectNodeID("11"));
    // An ID that matches no node returns false.
    EXPECT_FALSE(tree.SetSelectNodeID("99"));
}

TEST_F(TreeView, QelCheckBoxOnSetsEveryNodeUnchecked)
{
    ASSERT_TRUE(load(kDepts));
    tree.SelectAll(true);
    tree.SetNodeReadOnly(nodeByID(tree, "2"), true);
    // Turning check boxes on sets each node unchecked except the read-only node 2, which stays
    // checked.
    tree.setQelCheckBox(true);
    EXPECT_EQ(statesOf(tree).toStdString(), "1:1 11:1 111:1 12:1 2:2 21:1");
    tree.setQelCheckBox(false);
    tree.SelectAll(false); // only with check boxes on
    EXPECT_EQ(nodeByID(tree, "2")->StateIndex(), 2);
}

// A runaway parent chain (a bad import that makes every row the parent of the next) loads
// and checks in time proportional to its size, and listing, checking and expanding it
// recurse per level nowhere. The bound is a ratio to a flat list of as many rows, measured
// in the same run (best of two), and generous for a loaded machine: the old placing took
// minutes for this chain.
TEST_F(TreeView, DeepParentChainCostsAboutWhatAFlatListDoes)
{
    // In chain, each row's parent is the previous row, so row n sits at level n - 1. In flat,
    // every row is top-level.
    constexpr int n = 50000;
    std::vector<Row> chain, flat;
    for (int i = 1; i <= n; ++i) {
        const QString id = QString::number(i);
        chain.push_back({id, QString::number(i - 1), "n" + id});
        flat.push_back({id, "0", "n" + id});
    }
    // Times the load together with switching check boxes on, which visits every node. The best of
    // two runs is kept; the second run also leaves these rows loaded.
    auto timed = [&](const std::vector<Row> &rows) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 2; ++run) {
            TADOQuery q;
            q.setRecordset(rowsOf(rows));
            QElapsedTimer t;
            t.start();
            EXPECT_TRUE(tree.UpdateData(&q));
            tree.setQelCheckBox(true);
            best = std::min(best, t.elapsed());
        }
        return best;
    };
    const qint64 flatMs = timed(flat);
    const qint64 chainMs = timed(chain);
    // For example, a flat load of 300 ms allows the chain up to 3200 ms.
    EXPECT_LE(chainMs, 10 * flatMs + 200) << "chain " << chainMs << " ms, flat " << flatMs << " ms";

    ASSERT_EQ(tree.NodeCount(), n);
    // Node "1" is the only top-level node and heads the chain; in flat order the deepest node is
    // the last.
    TTreeNode *top = tree.TopItem(0);
    TTreeNode *deepest = tree.Node(n - 1);
    ASSERT_EQ(deepest->Text(), "n50000");
    EXPECT_EQ(deepest->Level(), n - 1);
    tree.SetNodeChecked(top, true);
    EXPECT_TRUE(tree.GetNodeChecked(deepest)) << "down the whole chain";
    int count = 0;
    const QString ids = tree.GetTreeID(top, true, true, count);
    EXPECT_EQ(count, n);
    EXPECT_TRUE(ids.startsWith("1,2,3,")) << ids.left(20).toStdString();
    EXPECT_TRUE(ids.endsWith(",49999,50000"));
    // Each node has one child, so unchecking the leaf leaves every ancestor unchecked rather than
    // grey, up to the top.
    tree.SetNodeChecked(deepest, false);
    EXPECT_EQ(top->StateIndex(), 1) << "up the whole chain";

    tree.resize(300, 300);
    tree.show();
    // In the chain, Node(i) is at level i, so the next checks show that expanding stops at
    // MaxExpandedLevel.
    tree.expandAll();
    tree.setSelected(deepest);
    EXPECT_EQ(tree.Selected(), deepest);
    EXPECT_TRUE(tree.Node(10)->Expanded());
    EXPECT_TRUE(tree.Node(TkivTreeView::MaxExpandedLevel - 1)->Expanded());
    EXPECT_FALSE(tree.Node(TkivTreeView::MaxExpandedLevel)->Expanded());
    tree.Node(n - 2)->setExpanded(true);
    EXPECT_FALSE(tree.Node(n - 2)->Expanded()) << "no level that deep opens";
    // Rendering the tree must still work at this depth.
    tree.grab();
    // A null node with false clears the whole tree.
    tree.ClearTree(nullptr, false);
    EXPECT_EQ(tree.NodeCount(), 0);
}

// ---- search

TEST_F(TreeView, SearchWrapsAndNeverTestsItsStart)
{
    ASSERT_TRUE(load({{"1", "0", "x-a"}, {"2", "0", "b"}, {"3", "0", "x-c"}}));
    // Nothing selected: the start is node 0, which is not tested.
    EXPECT_EQ(tree.SearchTVName("x-", "Name"), nodeByID(tree, "3"));
    EXPECT_EQ(tree.SearchTVName("x-", "Name"), nodeByID(tree, "1"));
    // Node 1 is the only match and the search starts from it, so nothing is found.
    EXPECT_EQ(tree.SearchTVName("x-a", "Name"), nullptr);
    EXPECT_EQ(tree.SearchTVName("X-", "Name"), nullptr); // case-sensitive
    EXPECT_EQ(tree.SearchTVName("", "Name"), nullptr);
    tree.setSelected(nullptr);
    // With no selection the start is node 0 again, and that is the only match.
    EXPECT_EQ(tree.SearchTVName("x-a", "Name"), nullptr);

    // FindTreeNode matches the value without case, starting at the index given.
    EXPECT_EQ(tree.FindTreeNode("name", "X-C", 0), nodeByID(tree, "3"));
    // Starting at index 1, the search does not wrap round to node 0.
    EXPECT_EQ(tree.FindTreeNode("name", "X-A", 1), nullptr);
    EXPECT_EQ(tree.FindTreeNode("name", "x-c", tree.NodeCount()), nullptr);
}

// ---- the delayed selection change

TEST_F(TreeView, DelayedChangeFiresOnceAfterABurst)
{
    // Manual timers let the test fire the delay timer itself.
    TimerControl::SetManual(true);
    ASSERT_TRUE(load(kDepts));
    std::vector<TTreeNode *> reported;
    int changes = 0;
    tree.OnChange = [&](QObject *, TTreeNode *) { ++changes; };
    tree.OnQelDelayChange = [&](QObject *, TTreeNode *n) { reported.push_back(n); };
    EXPECT_EQ(tree.QelDelayInterval(), 300);
    tree.setSelected(nodeByID(tree, "1"));
    tree.setSelected(nodeByID(tree, "2"));
    tree.setSelected(nodeByID(tree, "21"));
    // OnChange fires on every selection; only the delayed event waits.
    EXPECT_EQ(changes, 3);
    ASSERT_TRUE(tree.DelayTimer().Enabled());
    // Firing reports only the last selection of the burst, then stops the timer.
    tree.DelayTimer().Fire();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], nodeByID(tree, "21"));
    EXPECT_FALSE(tree.DelayTimer().Enabled());
    // Away and back before the timer fires: nothing new to report.
    tree.setSelected(nodeByID(tree, "1"));
    // The selection ends on 21, the node already reported, so firing reports nothing.
    tree.setSelected(nodeByID(tree, "21"));
    tree.DelayTimer().Fire();
    EXPECT_EQ(reported.size(), 1u);
    // Without the open delay, a selection does not start the timer.
    tree.setQelOpenDelay(false);
    tree.setSelected(nodeByID(tree, "1"));
    EXPECT_FALSE(tree.DelayTimer().Enabled());
}

// ---- the owner contract on the stand-in server

class TreeViewOnServer : public ::testing::Test
{
protected:
    // One server serves the whole suite. release hands it to the static pointer, which
    // TearDownTestSuite deletes.
    static void SetUpTestSuite()
    {
        QString error;
        server = qeltest::startDemoServer({}, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static qel::appserver::QelAppServer *server;
};
qel::appserver::QelAppServer *TreeViewOnServer::server = nullptr;

TEST_F(TreeViewOnServer, LoadsTheDemoDrugClassesThroughTheOwner)
{
    auto client = qeltest::connectClient(*server);
    ASSERT_NE(client, nullptr);
    // The test owner records each request it sends and the tag of its query.
    qeltest::TestOwner owner(client.get());
    TkivTreeView tree;
    tree.OnQelOpenData = [&](QObject *s, TADOQuery *q) { return owner.OpenData(s, q); };
    tree.setQelRootName("全部");
    const QString sql = "select ID, PID, Name, ShowText from t_bas_drug_class where state = 0 "
                        "order by PID, orderno";
    // false as the third argument gives the query Tag 0, which the owner records.
    ASSERT_TRUE(tree.OpenData(sql, nullptr, false));
    ASSERT_EQ(owner.Sent.size(), 1);
    EXPECT_EQ(owner.Tags.value(0), 0);
    EXPECT_EQ(shapeOf(tree).toStdString(),
              "全部(西药(抗微生物药(青霉素类,头孢菌素类),解热镇痛药),中成药(清热剂,止咳平喘剂),"
              "生物制品)");
    // A subtree again, the result cache allowed.
    ASSERT_TRUE(tree.OpenData("select ID, PID, Name from t_bas_drug_class where PID = '11'",
                              nodeByID(tree, "11"), true));
    EXPECT_EQ(owner.Tags.value(1), 65534);
    EXPECT_EQ(shapeOf(tree.GetFirstNode()->Item(0)).toStdString(),
              "西药(抗微生物药(青霉素类,头孢菌素类),解热镇痛药)");
}

} // namespace
