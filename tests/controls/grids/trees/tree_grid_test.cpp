// The tree grid: merged ranges, the dictionary columns, children loaded from the
// in-process stand-in server when a day node expands, and the cell drawing (merged texts,
// growing node heights).
#include "controls/grids/trees/tree_grid.h"
#include "core/text/hash_object.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/demo_suite.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace
{

// The %1 slot takes an order suffix for f_ShowOrder: loadDict passes "desc" to read the dictionary
// rows in reverse, or nothing for ascending order.
const QString kDictSql = QStringLiteral(
    "select * from t_sys_DataDict where t_DisplayName='DemoChargeTree' order by f_ShowOrder %1");
// Gives one row per charge day with its count and sum; loadDays turns these rows into the root
// nodes.
const QString kDaysSql =
    QStringLiteral("select chargeday, count(*) qty, sum(amount) amount from t_inp_charge where "
                   "pid='Z2026001' group by chargeday order by chargeday");
// The %1 slot takes the chargeday value read from the expanding node, so each day asks only for
// its own charges.
const QString kItemsSql = QStringLiteral(
    "select id, chargeday, itemname, qty, amount from t_inp_charge where pid='Z2026001' and "
    "chargeday='%1' order by id");

// Builds on DemoServerTest, whose owner opens the queries; the expansion test counts owner->Sent
// to see how many requests each step makes.
class TreeGrid : public qeltest::DemoServerTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first; after a fatal failure there, gtest skips the test body, so
        // returning early leaves tree unset without harm.
        qeltest::DemoServerTest::SetUp();
        if (HasFatalFailure())
            return;
        tree = std::make_unique<TkivTreeGrid>();
        // A fixed size keeps the rows and columns the drawing checks look at inside the viewport.
        tree->resize(700, 300);
    }
    // Resets the message box hook so a prompt answer installed by one test cannot answer prompts
    // in later tests.
    void TearDown() override { SetMessageBoxAnswer({}); }

    // Opens sql into q through the test owner.
    void open(TADOQuery &q, const QString &sql)
    {
        q.setSQL(sql);
        // ASSERT here returns only from open; the message names the SQL that failed.
        ASSERT_TRUE(owner->OpenData(nullptr, &q)) << sql.toStdString();
        ASSERT_TRUE(q.Active());
    }
    void loadDict(const QString &order = QString())
    {
        TADOQuery q;
        open(q, kDictSql.arg(order));
        // The dictionary must load before ChangeDictCol builds the columns from it.
        ASSERT_TRUE(tree->UpdateDict(&q));
        tree->ChangeDictCol(false, false);
    }
    // Lists the selected fields by position, 0 to Count-1, which is their column order.
    QStringList shown() const
    {
        QStringList names;
        for (int i = 0; i < tree->QelFieldSelected().Count(); ++i)
            names << tree->GetFieldName(i);
        return names;
    }
    // The days at the top, each answering its expansion with its charges.
    void loadDays()
    {
        // Columns must exist before data arrives, so the dictionary loads first.
        loadDict();
        TADOQuery days;
        open(days, kDaysSql);
        // A null parent fills the root level.
        tree->UpdateData(&days, nullptr);
        // The days get an expand indicator while they still have no children, so their charges
        // load only when a day is first expanded.
        for (const auto &n : tree->RootNode()->Children)
            tree->SetHasChildren(n.get(), true);
        // Chained by the check-box test, which wraps it and must call it first so the children
        // exist; the allowed flag is left as it comes.
        tree->OnQelExpanding = [this](TkivTreeGrid *t, PVirtualNode node, bool &) {
            TADOQuery items;
            // For the first day, GetValue returns "2026-12-01", which fills %1 in kItemsSql.
            open(items, kItemsSql.arg(t->GetValue(node, "chargeday")));
            t->UpdateData(&items, node);
        };
    }

    // Owned by the fixture and created only after the base SetUp succeeds.
    std::unique_ptr<TkivTreeGrid> tree;
};

TEST_F(TreeGrid, MergeRecordsCoverTheirColumns)
{
    // A range from column 2 to column 2 covers a single column and makes no record.
    EXPECT_EQ(tree->AddMerge(1, 2, 2), nullptr);
    PMergeRec first = tree->AddMerge(1, 2, 4);
    ASSERT_NE(first, nullptr);
    // The first record covers column 3, so it takes the new range.
    EXPECT_EQ(tree->AddMerge(1, 3, 5), first);
    // The overlapping range reused the record instead of adding a second one.
    EXPECT_EQ(tree->MergeCount(), 1);
    // The range is replaced, not joined: 2..4 became 3..5, not 2..5.
    EXPECT_EQ(first->FromCol, 3);
    EXPECT_EQ(first->ToCol, 5);
    // Column 2 fell outside the record when its range moved to 3..5.
    EXPECT_EQ(tree->GetMerge(1, 2), nullptr);
    EXPECT_EQ(tree->GetMerge(1, 5), first);
    EXPECT_EQ(tree->GetMerge(0, 4), nullptr) << "another level";
    // The brace form passes the same three values; GetMerge(0, 1) below finds this record.
    PMergeRec top = tree->AddMerge({0, 0, 1});
    EXPECT_EQ(tree->MergeCount(), 2);
    // Deletes whichever level-1 record covers column 4, here the 3..5 one.
    tree->DeleteMerge(1, 4);
    EXPECT_EQ(tree->MergeCount(), 1);
    EXPECT_EQ(tree->GetMerge(0, 1), top);
    tree->DeleteMerge(nullptr);
    tree->ClearMerge();
    EXPECT_EQ(tree->MergeCount(), 0);
}

TEST_F(TreeGrid, DictionaryColumns)
{
    // Loaded in reverse order: the layout keeps the order unless the show order changes.
    loadDict("desc");
    // The "desc" order keeps the dictionary rows reversed in the columns.
    EXPECT_EQ(shown(), (QStringList{"amount", "qty", "itemname", "chargeday"}));
    // Position 5 lies past the four shown fields, so the name is empty.
    EXPECT_EQ(tree->GetFieldName(5), "") << "id is not in use";
    EXPECT_EQ(tree->header()->sectionSize(0), 400) << "a show length of 900 is capped";
    EXPECT_EQ(tree->header()->sectionSize(3), 100);
    EXPECT_EQ(tree->model()->headerData(2, Qt::Horizontal).toString(), "项目");
    // The header caption changes at once, and the column order stays as it was.
    EXPECT_EQ(tree->SetDict("itemname", "F_DISPLAYNAME", "收费项目"), 4) << "its list position";
    EXPECT_EQ(shown(), (QStringList{"amount", "qty", "itemname", "chargeday"}));
    EXPECT_EQ(tree->model()->headerData(2, Qt::Horizontal).toString(), "收费项目");
    EXPECT_EQ(tree->GetFieldCaption(2), "收费项目");
    // A new show order sorts the columns (equal orders end reversed).
    tree->SetDict("amount", "f_ShowOrder", "25");
    EXPECT_EQ(shown(), (QStringList{"chargeday", "itemname", "amount", "qty"}));
    TStringList values;
    values.Add("f_Name=qty");
    values.Add("f_ShowOrder=20");
    // Each "key=value" line is a pair; f_Name picks the row and the other pairs set its values, so
    // qty at 20 moves ahead of itemname.
    tree->SetDict(values);
    EXPECT_EQ(shown(), (QStringList{"chargeday", "qty", "itemname", "amount"}));
    TStringList onlyName;
    onlyName.Add("f_Name=extra");
    // A list with f_Name alone has nothing to set and returns -1.
    EXPECT_EQ(tree->SetDict(onlyName), -1);
    EXPECT_EQ(tree->GetDictCount(), 5) << "a list with only f_Name creates nothing";
    // Both the field name and the key are matched without regard to case.
    EXPECT_EQ(tree->GetDict("QTY", "f_showorder"), "20");
    // An index past the five dictionary rows gives an empty text.
    EXPECT_EQ(tree->GetDict(9, "f_Name"), "");
    EXPECT_EQ(tree->GetDict("qty", "nosuch"), "");
}

TEST_F(TreeGrid, DictionaryFromADataSetsFields)
{
    TADOQuery q;
    open(q, kItemsSql.arg("2026-12-01"));
    // ReadDict builds the dictionary from the query's own fields rather than from t_sys_DataDict.
    ASSERT_TRUE(tree->ReadDict(&q));
    // Column order follows the select list of kItemsSql.
    EXPECT_EQ(shown(), (QStringList{"id", "chargeday", "itemname", "qty", "amount"}));
    // The type, alignment and show order the tree derives for a sample of the fields.
    struct Case {
        const char *field, *type, *align, *order;
    } cases[] = {{"id", "count", "1", "0"},
                 {"chargeday", "varchar", "0", "10"},
                 {"amount", "float", "1", "40"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(tree->GetDict(c.field, "f_DataType"), c.type);
        EXPECT_EQ(tree->GetDict(c.field, "f_Align"), c.align);
        EXPECT_EQ(tree->GetDict(c.field, "f_ShowOrder"), c.order);
        EXPECT_EQ(tree->GetDict(c.field, "f_UseState"), "1");
    }
    EXPECT_EQ(tree->GetDict("chargeday", "f_ShowLen"), "80");

    // Without any dictionary list, setting one refuses with the message.
    TkivTreeGrid bare;
    QString shownText;
    // Records the text of any message box and answers it with 1 instead of waiting for a user.
    SetMessageBoxAnswer([&](const QString &, const QString &text, int) {
        shownText = text;
        return 1;
    });
    // The bare grid has no dictionary list, so SetDict refuses and shows NoDictMessage.
    EXPECT_EQ(bare.SetDict("a", "f_DisplayName", "A"), -1);
    EXPECT_EQ(shownText, TkivTreeGrid::NoDictMessage());
}

TEST_F(TreeGrid, ChildrenAreAskedForOnlyOnExpansion)
{
    loadDays();
    tree->show();
    // The demo data holds two charge days for this patient.
    ASSERT_EQ(tree->RootNodeCount(), 2);
    PVirtualNode day1 = tree->RootNode()->Children[0].get();
    PVirtualNode day2 = tree->RootNode()->Children[1].get();
    EXPECT_EQ(tree->GetValue(day1, "chargeday"), "2026-12-01");
    EXPECT_EQ(tree->GetValue(day1, "qty"), "3");
    EXPECT_TRUE(day1->MultiLine);
    // Pending events run before the baseline is taken, so requests caused by show() are not
    // counted as expansion requests.
    QApplication::processEvents();
    const int sentBefore = owner->Sent.size();
    EXPECT_TRUE(day1->Children.empty());

    // The user expands the first day with the keyboard.
    tree->setFocus();
    tree->setCurrentIndex(tree->IndexOf(day1));
    // Plus expands the current node, which fires OnQelExpanding.
    QTest::keyClick(tree.get(), Qt::Key_Plus);
    QApplication::processEvents();
    // Exactly one query went out for the first expansion.
    EXPECT_EQ(owner->Sent.size(), sentBefore + 1);
    EXPECT_TRUE(tree->isExpanded(tree->IndexOf(day1)));
    ASSERT_EQ(day1->Children.size(), 3u);
    EXPECT_EQ(tree->GetValue(day1->Children[1].get(), "itemname"), "一级护理");
    EXPECT_EQ(tree->GetNodeLevel(day1->Children[1].get()), 1);
    // The model reports the loaded children as rows under the day's index.
    EXPECT_EQ(tree->model()->rowCount(tree->IndexOf(day1)), 3);
    EXPECT_TRUE(day2->Children.empty()) << "the other day is not asked";

    // Collapsing and expanding again asks nothing more.
    QTest::keyClick(tree.get(), Qt::Key_Minus);
    QTest::keyClick(tree.get(), Qt::Key_Plus);
    QApplication::processEvents();
    // The children are already there, so the second expansion sends nothing.
    EXPECT_EQ(owner->Sent.size(), sentBefore + 1);

    // A reload of the expanded node without records clears its has-children state.
    TADOQuery none;
    open(none, kItemsSql.arg("1999-01-01"));
    // A query with no rows, loaded under the expanded day, removes its children.
    tree->UpdateData(&none, day1);
    EXPECT_TRUE(day1->Children.empty());
    EXPECT_FALSE(day1->HasChildren);
    EXPECT_FALSE(tree->model()->hasChildren(tree->IndexOf(day1)));
}

TEST_F(TreeGrid, NodeValuesAndParameters)
{
    loadDict();
    // Creates two root nodes that hold no values yet.
    tree->setRootNodeCount(2);
    PVirtualNode n = tree->RootNode()->Children[0].get();
    tree->SetValue(n, "itemname", "床位费");
    // Parameters live apart from the column values; GetValue does not see "fee".
    tree->SetPara(n, "fee", "50");
    // Value names are matched without regard to case.
    EXPECT_EQ(tree->GetValue(n, "ITEMNAME"), "床位费");
    // The third argument is returned when the node holds no value for the name.
    EXPECT_EQ(tree->GetValue(n, "qty", "0"), "0");
    EXPECT_EQ(tree->GetPara(n, "fee"), "50");
    // A null node gives the default instead of failing.
    EXPECT_EQ(tree->GetValue(nullptr, "qty", "d"), "d");
    EXPECT_EQ(tree->GetNodeObject(nullptr), nullptr);
    // Column 1 shows itemname in the ascending dictionary order.
    EXPECT_EQ(tree->GetText(n, 1), "床位费");
    // A node without its value object shows an empty text and gets one.
    PVirtualNode bare = tree->RootNode()->Children[1].get();
    delete bare->Data;
    bare->Data = nullptr;
    // GetText creates the missing value object as well as returning an empty text.
    EXPECT_EQ(tree->GetText(bare, 0), "");
    EXPECT_NE(bare->Data, nullptr);
    // A root node built by setRootNodeCount reports no shown row number.
    EXPECT_EQ(tree->GetShowRowNum(n), -1);
    // Shrinking the count keeps the first node together with its values.
    tree->setRootNodeCount(1);
    EXPECT_EQ(tree->RootNodeCount(), 1);
    EXPECT_EQ(tree->GetValue(tree->RootNode()->Children[0].get(), "itemname"), "床位费");
}

TEST_F(TreeGrid, MergedCellsAndGrowingNodes)
{
    loadDays();
    tree->show();
    PVirtualNode day1 = tree->RootNode()->Children[0].get();
    // SetExpanded fires the same expansion handler as the keyboard.
    tree->SetExpanded(day1, true);
    QApplication::processEvents();
    ASSERT_EQ(day1->Children.size(), 3u);
    PVirtualNode child = day1->Children[0].get();
    tree->AddMerge(0, 2, 3); // a day's count and amount columns show as one cell

    struct Drawn {
        QString text;
        QRect rect;
    };
    // Keeps the last text and rectangle drawn for each (node, column) pair.
    std::map<std::pair<PVirtualNode, int>, Drawn> drawn;
    std::map<std::pair<PVirtualNode, int>, unsigned> formats;
    tree->OnQelDrawCell = [&](TkivTreeGrid *, PVirtualNode n, int col, QPainter *, QString &text,
                              QRect &r) {
        drawn[{n, col}] = {text, r};
    };
    tree->OnQelCellTextFormat = [&](TkivTreeGrid *, PVirtualNode n, int col, unsigned &f) {
        formats[{n, col}] = f;
    };
    // operator[] inserts an empty entry for a missing key, so the presence check with count comes
    // before any cell() lookup.
    auto cell = [&](PVirtualNode n, int col) { return drawn[std::make_pair(n, col)]; };
    auto format = [&](PVirtualNode n, int col) { return formats[std::make_pair(n, col)]; };
    // Painting off screen runs the draw and format callbacks for every visible cell.
    tree->grab();
    ASSERT_TRUE(drawn.count(std::make_pair(day1, 3)));
    EXPECT_EQ(cell(day1, 3).text, "3") << "the range shows the first column's text";
    // Both columns of the merged range report one shared rectangle.
    EXPECT_EQ(cell(day1, 2).rect, cell(day1, 3).rect);
    const QRect qtyCell = tree->visualRect(tree->IndexOf(day1, 2));
    const QRect amountCell = tree->visualRect(tree->IndexOf(day1, 3));
    // The 10-pixel slack lets the merged rectangle start near column 2 and end near column 3.
    EXPECT_LT(cell(day1, 3).rect.left(), qtyCell.left() + 10);
    EXPECT_GT(cell(day1, 3).rect.right(), amountCell.right() - 10);
    EXPECT_EQ(cell(child, 3).text, "50") << "children are not merged";
    // Child cells are formatted with word wrap by default.
    EXPECT_TRUE(format(child, 3) & Qt::TextWordWrap);

    // The long item name wraps: the node grows with auto height on, never shrinks.
    PVirtualNode longItem = day1->Children[2].get();
    // Nodes start at 21 pixels.
    EXPECT_EQ(longItem->NodeHeight, 21);
    tree->grab();
    EXPECT_EQ(longItem->NodeHeight, 21) << "auto height is off";
    tree->setQelAutoNodeHeight(true);
    tree->grab();
    const int grown = longItem->NodeHeight;
    EXPECT_GT(grown, 21);
    QApplication::processEvents();
    // The view's row takes the grown height once the layout has run.
    EXPECT_EQ(tree->visualRect(tree->IndexOf(longItem)).height(), grown);
    tree->SetValue(longItem, "itemname", "短");
    tree->grab();
    // A shorter text never makes the node shrink.
    EXPECT_EQ(longItem->NodeHeight, grown);
    // A single-line node keeps its height.
    tree->OnQelCellTextFormat = [](TkivTreeGrid *, PVirtualNode, int, unsigned &f) {
        // Clears word wrap and forces a single line for every cell.
        f = (f & ~unsigned(Qt::TextWordWrap)) | Qt::TextSingleLine;
    };
    PVirtualNode bed = day1->Children[0].get();
    const int bedHeight = bed->NodeHeight;
    // Even 200 repetitions of one character stay on one line and cannot grow the node.
    tree->SetValue(bed, "itemname", QString(200, QChar(0x5E8A)));
    tree->grab();
    EXPECT_EQ(bed->NodeHeight, bedHeight);
}

} // namespace

namespace
{
// Dark pixels inside a node's row as the grid draws it.
int darkPixelsOfRow(TkivTreeGrid *tree, PVirtualNode node)
{
    // Grabs only the viewport, so rectangles from visualRect line up with the image pixels.
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect row = tree->visualRect(tree->IndexOf(node, 0))
                          .united(tree->visualRect(tree->IndexOf(node, 2)))
                          .adjusted(1, 1, -2, -2);
    int n = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            n += qGray(shot.pixel(x, y)) < 96;
    return n;
}
} // namespace

// Three-state check boxes as a user works them: a click on a day's box checks the charges
// below it, Space on one charge unchecks it and leaves the day mixed, and a disabled charge
// keeps its box, takes no click, cannot be chosen and is drawn in the disabled colours.
TEST_F(TreeGrid, ThreeStateCheckBoxesAndDisabledNodes)
{
    loadDays();
    for (const auto &n : tree->RootNode()->Children)
        tree->SetCheckType(n.get(), TCheckType::ctTriStateCheckBox);
    // Keeps the fixture's handler and calls it first, so the children exist before their check
    // types are set.
    const auto expanding = tree->OnQelExpanding;
    tree->OnQelExpanding = [&](TkivTreeGrid *t, PVirtualNode node, bool &allowed) {
        expanding(t, node, allowed);
        for (const auto &child : node->Children)
            t->SetCheckType(child.get(), TCheckType::ctTriStateCheckBox);
        // The last charge of each expanded day becomes the disabled one.
        t->SetDisabled(node->Children.back().get(), true);
    };
    tree->show();
    // Waits until the window is shown so the mouse clicks land on a mapped viewport.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    PVirtualNode day = tree->RootNode()->Children[0].get();
    tree->SetExpanded(day, true);
    QApplication::processEvents();
    ASSERT_EQ(day->Children.size(), 3u);
    PVirtualNode first = day->Children[0].get();
    PVirtualNode second = day->Children[1].get();
    PVirtualNode disabled = day->Children[2].get();

    auto clickBox = [&](PVirtualNode n) {
        const QRect cell = tree->visualRect(tree->IndexOf(n, 0));
        // Half the check indent from the cell's left edge, at the row's middle, hits the box
        // itself.
        const QPoint at(cell.left() + tree->CheckIndent(n) / 2, cell.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    clickBox(day);
    EXPECT_EQ(tree->GetCheckState(day), Qt::Checked);
    EXPECT_EQ(tree->GetCheckState(first), Qt::Checked);
    EXPECT_EQ(tree->GetCheckState(second), Qt::Checked);
    // The day counts as fully checked even though its disabled child stays unchecked.
    EXPECT_EQ(tree->GetCheckState(disabled), Qt::Unchecked) << "a disabled box stays";

    tree->setFocus();
    tree->setCurrentIndex(tree->IndexOf(second));
    // Space toggles the box of the current node.
    QTest::keyClick(tree.get(), Qt::Key_Space);
    EXPECT_EQ(tree->GetCheckState(second), Qt::Unchecked);
    EXPECT_EQ(tree->GetCheckState(day), Qt::PartiallyChecked);
    // The model reports the same mixed state through CheckStateRole.
    EXPECT_EQ(tree->model()->data(tree->IndexOf(day), Qt::CheckStateRole).toInt(),
              int(Qt::PartiallyChecked));
    clickBox(second);
    // With the disabled child left out, checking the second charge again makes the day whole.
    EXPECT_EQ(tree->GetCheckState(day), Qt::Checked);
    clickBox(day);
    EXPECT_EQ(tree->GetCheckState(day), Qt::Unchecked);
    EXPECT_EQ(tree->GetCheckState(first), Qt::Unchecked);

    // The disabled charge: no click reaches its box, it cannot be chosen.
    clickBox(disabled);
    EXPECT_EQ(tree->GetCheckState(disabled), Qt::Unchecked);
    EXPECT_EQ(tree->GetCheckState(day), Qt::Unchecked);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(tree->IndexOf(disabled, 1)).center());
    // A click on the disabled charge's text does not make it current.
    EXPECT_NE(tree->currentIndex(), tree->IndexOf(disabled, 1));
    EXPECT_FALSE(tree->model()->flags(tree->IndexOf(disabled)) & Qt::ItemIsEnabled);
    // Its text is drawn in the disabled colour, not the dark one of an enabled charge.
    tree->clearSelection();
    // With no selection or current row, the highlight colour cannot hide the text colours being
    // counted.
    tree->setCurrentIndex({});
    EXPECT_GT(darkPixelsOfRow(tree.get(), first), 0);
    EXPECT_EQ(darkPixelsOfRow(tree.get(), disabled), 0);
    // Its text starts after the box; a node without one starts at the cell's edge.
    EXPECT_GT(tree->CheckIndent(first), 0);
    // The second day was never expanded, so a null node is passed, and CheckIndent gives 0 for it.
    EXPECT_EQ(tree->CheckIndent(tree->RootNode()->Children[1]->Children.empty()
                                    ? nullptr
                                    : tree->RootNode()->Children[1]->Children[0].get()),
              0);
}
