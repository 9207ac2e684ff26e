// Merged blocks, sort keys, both sort engines, row operations and the check-box column.
#include "controls/grids/inputgrid/input_grid.h"

#include "platform/vcl/widgets/message_box.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Columns: 0 line numbers, 1 DEPT, 2 AGE, 3 ID, 4 A, 5 B.
TStringList rowsDict()
{
    TStringList lines;
    // The first line names the dictionary's pipe-separated columns, and each later line gives one
    // field in that order; ShowOrder 1 to 5 puts DEPT through B in grid columns 1 to 5.
    lines.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_SQL|f_Align");
    lines.Add("DEPT|科室|1|1|80|varchar||0");
    lines.Add("AGE|年龄|1|2|60|int||1");
    lines.Add("ID|编号|1|3|60|int||1");
    lines.Add("A|甲|1|4|60|varchar||0");
    lines.Add("B|乙|1|5|60|varchar||0");
    return lines;
}

// Renders a rectangle as "(Left,Top,Right,Bottom)" so expectations compare plain strings and
// failures print the rectangle; {2,1,2,4} gives "(2,1,2,4)".
std::string str(const TGridRect &r)
{
    return QStringLiteral("(%1,%2,%3,%4)")
        .arg(r.Left)
        .arg(r.Top)
        .arg(r.Right)
        .arg(r.Bottom)
        .toStdString();
}

// Joins every block in list order, so one comparison checks both which blocks exist and their
// order.
std::string blocks(const TkivInputGrid &g)
{
    std::string s;
    for (const TGridRect &r : g.QelMergeCells())
        s += str(r);
    return s;
}

struct Rows : ::testing::Test {
    TkivInputGrid g;
    void SetUp() override { g.InitDict(rowsDict()); }
    // One data row per entry: "DEPT|AGE|ID"; IDs are unique so rows can be followed.
    void fill(const QStringList &rows)
    {
        // Data rows plus the title row, plus one more when the sum row shows; two rows with the
        // sum row give a row count of 4.
        g.setRowCount(int(rows.size()) + 1 + (g.QelSumVisible() ? 1 : 0));
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList f = rows[i].split('|');
            g.SetValue("DEPT", f.value(0), i + 1);
            g.SetValue("AGE", f.value(1), i + 1);
            g.SetValue("ID", f.value(2), i + 1);
        }
    }
    // Reads a field from row 1 up to, but not including, GetUseRowCount(), with an empty default,
    // so every list holds data rows only.
    QStringList column(const QString &field)
    {
        QStringList out;
        for (int r = 1; r < g.GetUseRowCount(); ++r)
            out << g.GetValue(field, "", r);
        return out;
    }
};

TEST_F(Rows, MergeCellLookupFirstBlockWins)
{
    fill({"a|1|1", "b|2|2", "c|3|3", "d|4|4"});
    TGridRect gr;
    // A cell outside every block returns false, yet gr is still filled with the cell itself as a
    // one-cell rectangle.
    EXPECT_FALSE(g.GetMergeCell(2, 1, gr));
    EXPECT_EQ(str(gr), "(2,1,2,1)");
    g.AddMerge({4, 1, 4, 1});
    EXPECT_FALSE(g.GetMergeCell(4, 1, gr)) << "a 1 x 1 block is no merge";
    EXPECT_EQ(str(gr), "(4,1,4,1)");

    g.AddMerge({1, 1, 2, 2});
    // This block overlaps the first one in cell (2,2).
    g.AddMerge({2, 2, 3, 3});
    EXPECT_TRUE(g.GetMergeCell(2, 2, gr));
    EXPECT_EQ(str(gr), "(1,1,2,2)") << "the block added first owns shared cells";
    EXPECT_TRUE(g.GetMergeCell(3, 3, gr));
    EXPECT_EQ(str(gr), "(2,2,3,3)");
    // Cell (2,2) lies in block (1,1,2,2), whose top-left cell is DEPT of row 1, so AGE of row 2
    // reads "a".
    EXPECT_EQ(g.GetValue("AGE", "", 2), "a") << "every cell takes the top-left text";
    EXPECT_EQ(g.GetValue("DEPT", "", 2), "a");
}

TEST_F(Rows, MergeRectangleRules)
{
    fill({"a|1|1", "b|2|2", "c|3|3", "d|4|4", "e|5|5"});
    std::vector<std::string> cancelled;
    // Records each rectangle reported as its block is cancelled.
    g.OnQelCancelMerge = [&](QObject *, const TGridRect &r) { cancelled.push_back(str(r)); };

    g.MergeCell(TGridRect{2, 1, 2, 4});
    // The row-2 rectangle crosses column 2 inside the column-2 block, yet both blocks are kept and
    // no cancel event fires.
    g.MergeCell(TGridRect{1, 2, 3, 2});
    EXPECT_EQ(blocks(g), "(2,1,2,4)(1,2,3,2)") << "neither end row lies in the rectangle";
    TGridRect gr;
    g.GetMergeCell(2, 2, gr);
    EXPECT_EQ(str(gr), "(2,1,2,4)");
    EXPECT_TRUE(cancelled.empty());

    // A rectangle across the block's whole width but only part of its height leaves no
    // cell in it: the block goes, with its cancel events.
    g.ClearMerge();
    cancelled.clear();
    g.MergeCell(TGridRect{2, 1, 2, 4});
    g.MergeCell(TGridRect{1, 1, 3, 2});
    EXPECT_EQ(blocks(g), "(1,1,3,2)");
    ASSERT_EQ(cancelled.size(), 1u);
    // Whatever the trimming leaves must still have Left <= Right and Top <= Bottom.
    for (const TGridRect &b : g.QelMergeCells())
        EXPECT_TRUE(b.Left <= b.Right && b.Top <= b.Bottom) << str(b);

    // A block inside the rectangle is cancelled; one cut to a single cell as well.
    g.ClearMerge();
    g.MergeCell(TGridRect{4, 1, 5, 1});
    g.MergeCell(TGridRect{1, 3, 2, 4});
    g.MergeCell(TGridRect{2, 5, 3, 5});
    // Block (2,5,3,5) lies wholly inside (2,4,3,5), and (1,3,2,4) shares cell (2,4) with it; both
    // go, and only (4,1,5,1) stays ahead of the new block.
    g.MergeCell(TGridRect{2, 4, 3, 5});
    EXPECT_EQ(blocks(g), "(4,1,5,1)(2,4,3,5)");
}

TEST_F(Rows, MergeOntoSumRowIsIgnored)
{
    g.setQelSumVisible(true);
    fill({"a|1|1", "b|2|2"});
    // With two data rows the row count is 4, so RowCount() - 1 is the sum row; a rectangle
    // reaching it adds nothing, while one ending at row 2 is kept.
    g.MergeCell(TGridRect{1, 1, 1, g.RowCount() - 1});
    EXPECT_EQ(blocks(g), "");
    g.MergeCell(TGridRect{1, 1, 1, g.RowCount() - 2});
    EXPECT_EQ(blocks(g), "(1,1,1,2)");
}

TEST_F(Rows, ColumnBlocksCopiedToOtherFields)
{
    fill({"a|1|1", "b|2|2", "c|3|3", "d|4|4", "e|5|5", "f|6|6"});
    g.AddMerge({4, 2, 4, 3}); // A's own block goes
    g.AddMerge({2, 1, 2, 3});
    g.AddMerge({2, 5, 2, 6});
    // Copies the AGE column's blocks (rows 1-3 and 5-6) onto columns 4 and 5 and returns 0.
    EXPECT_EQ(g.MergeCell("AGE", "A|B"), 0);
    TGridRect gr;
    for (int col : {4, 5}) {
        EXPECT_TRUE(g.GetMergeCell(col, 2, gr));
        EXPECT_EQ(str(gr), str({col, 1, col, 3}));
        EXPECT_TRUE(g.GetMergeCell(col, 6, gr));
        EXPECT_EQ(str(gr), str({col, 5, col, 6}));
        EXPECT_FALSE(g.GetMergeCell(col, 4, gr));
    }
    // The two AGE blocks plus two copies each for A and B make six; A's own block is gone.
    EXPECT_EQ(g.QelMergeCells().size(), 6u);
    // An unknown source field also returns 0 and changes nothing.
    EXPECT_EQ(g.MergeCell("NOPE", "A"), 0);
    EXPECT_EQ(g.QelMergeCells().size(), 6u);
}

TEST_F(Rows, ThreeRowBlockCountsOnceInTheSumRow)
{
    g.setQelSumVisible(true);
    fill({"a|5|1", "b||2", "c||3"});
    // Every row of the AGE block reads the top row's 5, although rows 2 and 3 were filled empty.
    g.MergeCell(TGridRect{2, 1, 2, 3});
    EXPECT_EQ(column("AGE"), (QStringList{"5", "5", "5"}));
    ASSERT_TRUE(g.SumValue("AGE"));
    // The sum row's text counts the block once, giving 5, while GetSumValue adds all three rows: 5
    // + 5 + 5 = 15.
    EXPECT_EQ(g.GetSumText(2), "5");
    EXPECT_EQ(g.GetSumValue("AGE"), Currency::fromInt(15));
}

TEST_F(Rows, CellRectOfScrolledBlockStaysBelowFixedRows)
{
    QWidget form;
    // The grid is shown inside a form so that cell rectangles have real geometry.
    g.setParent(&form);
    form.resize(420, 420);
    g.resize(400, 400);
    form.show();
    QStringList rows;
    for (int i = 1; i <= 20; ++i)
        rows << QStringLiteral("d|%1|%1").arg(i);
    fill(rows);
    g.MergeCell(TGridRect{2, 1, 2, 6});
    const QRect title = g.CellRect(0, 0);
    QRect r = g.GetCellRect(2, 4);
    // A cell inside block rows 1-6 reports the whole block, from row 1's top down to row 6's
    // bottom.
    EXPECT_EQ(r.top(), g.CellRect(2, 1).top());
    EXPECT_EQ(r.bottom(), g.CellRect(2, 6).bottom());
    EXPECT_EQ(r.left(), g.CellRect(2, 1).left());

    g.setTopRow(3);
    r = g.GetCellRect(2, 4);
    // With row 3 at the top, rows 1 and 2 are scrolled away, so the block's top is held just below
    // the title row.
    EXPECT_EQ(r.top(), title.bottom() + 2) << "never over the title row";
    EXPECT_EQ(r.bottom(), g.CellRect(2, 6).bottom());
    // Detaching first matters: the fixture owns g, and a parent form would delete it when the form
    // goes out of scope.
    g.setParent(nullptr);
}

TEST_F(Rows, SortKeys)
{
    EXPECT_TRUE(g.SetSort(5, true));
    // Setting the same column again keeps a single key, still at index 0.
    EXPECT_TRUE(g.SetSort(5, true));
    EXPECT_EQ(g.GetSortIndex(5), 0);
    EXPECT_TRUE(g.SetSort(3, false));
    EXPECT_EQ(g.GetSortIndex(3), 1);
    // The second key is stored as Index1 = 3 and Order1 = 0, with false stored as "0".
    EXPECT_EQ(g.QelSortData().Values("Index1"), "3");
    EXPECT_EQ(g.QelSortData().Values("Order1"), "0");
    // Two keys give four entries.
    EXPECT_EQ(g.QelSortData().Count(), 4);
    EXPECT_TRUE(g.SetSort(g.ColCount() - 1, false));
    // Column ColCount() lies one past the last column, so the call returns false.
    EXPECT_FALSE(g.SetSort(g.ColCount(), true)) << "stored, but no column";
    EXPECT_TRUE(g.SetSort("AGE", true));
    EXPECT_FALSE(g.SetSort("NOPE", true));
    g.ClearSort();
    EXPECT_EQ(g.GetSortIndex(5), -1);
}

TEST_F(Rows, FieldSortTextThenNumberDescending)
{
    // Row 3 has an empty AGE.
    fill({"内科|30|1", "外科|20|2", "内科||3", "内科|45|4", "儿科|5|5"});
    g.SetSort(1, true);
    std::vector<std::pair<int, int>> moves;
    g.OnQelMoveRow = [&](QObject *, int from, int to) { moves.emplace_back(from, to); };
    // Sorts ascending by DEPT and then by AGE descending, per the second list; the three 内科 rows
    // have ages 30, empty and 45, and with the empty one counted as 65535 they order as IDs 3, 4,
    // 1.
    g.QelSort("DEPT|AGE", "1|0", "0|1");
    EXPECT_EQ(column("ID"), (QStringList{"5", "3", "4", "1", "2"}))
        << "an empty age counts as 65535";
    EXPECT_EQ(column("DEPT"), (QStringList{"儿科", "内科", "内科", "内科", "外科"}));
    // The field sort clears the column key set just before it.
    EXPECT_EQ(g.QelSortData().Count(), 0) << "no title arrow shows this sort";
    // Each exchange of rows a < b reports the moves a -> b, then b - 1 -> a.
    ASSERT_FALSE(moves.empty());
    ASSERT_EQ(moves.size() % 2, 0u);
    for (size_t i = 0; i < moves.size(); i += 2) {
        EXPECT_LT(moves[i].first, moves[i].second);
        EXPECT_EQ(moves[i + 1].first, moves[i].second - 1);
        EXPECT_EQ(moves[i + 1].second, moves[i].first);
    }

    moves.clear();
    g.SetSort(1, true);
    // An empty field list moves no row and reports no moves, yet it still clears the stored keys.
    g.QelSort("|", "", "");
    EXPECT_EQ(column("ID"), (QStringList{"5", "3", "4", "1", "2"}));
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(g.QelSortData().Count(), 0);
}

TEST_F(Rows, ColumnSortNumbersTextsAndEmptyCells)
{
    struct Case {
        const char *name;
        QStringList ages;
        bool ascending;
        bool emptyLast;
        QStringList expected;
    };
    const Case cases[] = {
        {"text counts as 65535", {"10", "9", "abc"}, true, false, {"9", "10", "abc"}},
        {"descending", {"10", "abc", "9"}, false, false, {"abc", "10", "9"}},
        {"empty last ascending", {"", "7", "", "3"}, true, true, {"3", "7", "", ""}},
        {"empty last descending", {"", "3", "", "7"}, false, true, {"7", "3", "", ""}},
        {"empty counts as 65535", {"7", "", "3"}, true, false, {"3", "7", ""}},
    };
    for (const Case &c : cases) {
        QStringList rows;
        for (int i = 0; i < c.ages.size(); ++i)
            rows << QStringLiteral("x|%1|%2").arg(c.ages[i]).arg(i + 1);
        // fill resizes the grid to each case's rows, so the cases share one grid without
        // leftovers.
        fill(rows);
        // With empty-last set, empty cells go to the end in both directions; otherwise an empty
        // cell ranks as 65535, like text.
        g.setQelSortEmptyLast(c.emptyLast);
        const QStringList ids = column("ID");
        // Sorts the AGE column with the third argument true; the text sort below passes false.
        g.QelSort(2, c.ascending, true, true);
        EXPECT_EQ(column("AGE"), c.expected) << c.name;
        // Row objects travel with their rows.
        for (int r = 1; r < g.GetUseRowCount(); ++r)
            EXPECT_EQ(g.GetValue("AGE", "", r), c.ages[g.GetValue("ID", "", r).toInt() - 1])
                << c.name;
        // Unlike the field sort, a column sort records itself as the first sort key.
        EXPECT_EQ(g.GetSortIndex(2), 0);
    }
}

TEST_F(Rows, ColumnTextSortIgnoresCaseAndKeepsRowsTogether)
{
    fill({"b|1|1", "A|2|2", "a|3|3", "B|4|4", "c|5|5"});
    // The five DEPT texts sort ignoring case, so "A" and "a" group together; their order within
    // the pair is not checked.
    g.QelSort(1, true, false, true);
    QStringList lower;
    for (const QString &d : column("DEPT"))
        lower << d.toLower();
    EXPECT_EQ(lower, (QStringList{"a", "a", "b", "b", "c"}));
    for (int r = 1; r < g.GetUseRowCount(); ++r)
        EXPECT_EQ(g.Cells(2, r), g.GetValue("AGE", "", r)) << "cells move with the objects";
}

TEST_F(Rows, SortFailureIsShownAsSystemError)
{
    fill({"a|1|1", "b|2|2", "c|3|3"});
    // Reading row 2 throws during the sort.
    g.OnQelGetCellData = [](QObject *, int, int row, QString &) {
        if (row == 2)
            throw std::runtime_error("boom");
    };
    QString caption, text;
    SetMessageBoxAnswer([&](const QString &c, const QString &t, int) {
        caption = c;
        text = t;
        return IDOK;
    });
    g.QelSort(1, true, false, true);
    SetMessageBoxAnswer({});
    EXPECT_EQ(caption, "系统错误");
    EXPECT_EQ(text, "系统在排序数据的时候遇到异常:\rboom\r请重试，如果该问题依然存在请与程序供应商联系！");
    // The update count is back to 0 even though the sort ended in an exception.
    EXPECT_EQ(g.UpdateCount(), 0);
}

TEST_F(Rows, InsertRowKeepsTheSumRowLast)
{
    g.setQelSumVisible(true);
    fill({"a|1|1", "b|2|2", "c|3|3"});
    g.SetSumText(2, "6");
    // A negative index adds an empty data row before the sum row: 5 rows become 6 and the sum row
    // moves to row 5.
    g.InsertRow(-2);
    ASSERT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.Cells(2, 5), "6") << "the sum row stays last";
    EXPECT_TRUE(g.IsEmptyRow(4));
    EXPECT_EQ(column("ID"), (QStringList{"1", "2", "3", ""}));

    // Inserts before row 2, pushing IDs 2 and 3 down.
    g.InsertRow(2);
    EXPECT_EQ(column("ID"), (QStringList{"1", "", "2", "3", ""}));
    EXPECT_EQ(g.Cells(2, g.RowCount() - 1), "6");
    g.SetValue("ID", "4", 5);
    // An index past the end also adds the new row ahead of the sum row.
    g.InsertRow(g.RowCount());
    EXPECT_EQ(column("ID"), (QStringList{"1", "", "2", "3", "4", ""})) << "past the end";
    EXPECT_EQ(g.Cells(2, g.RowCount() - 1), "6");
}

TEST_F(Rows, DeleteRowMovesAndShrinksBlocks)
{
    fill({"a|1|1", "b|2|2", "c|3|3", "d|4|4", "e|5|5", "f|6|6"});
    g.AddMerge({2, 1, 2, 2});
    g.AddMerge({2, 4, 2, 6});
    int deleted = -1;
    g.OnQelDeleteRow = [&](QObject *, int row) { deleted = row; };
    // Row 3 lies between the blocks: the one above keeps rows 1-2, and the one below shifts up
    // from 4-6 to 3-5.
    g.DeleteRow(3);
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(blocks(g), "(2,1,2,2)(2,3,2,5)");
    EXPECT_EQ(column("ID"), (QStringList{"1", "2", "4", "5", "6"}));
    // The title row plus six data rows made seven; one is gone.
    EXPECT_EQ(g.RowCount(), 6);

    // One row left of a one-column block: no block; two columns wide: it stays.
    g.ClearMerge();
    g.AddMerge({2, 1, 2, 2});
    g.AddMerge({4, 3, 5, 4});
    g.DeleteRow(2);
    // Deleting row 2 leaves block (2,1,2,2) with one row, so it is dropped, and (4,3,5,4) shifts
    // to (4,2,5,3); deleting row 3 then trims it to one row.
    g.DeleteRow(3);
    EXPECT_EQ(blocks(g), "(4,2,5,2)");

    // The title and the sum row are never deleted; the last data row is emptied.
    g.DeleteRow(0);
    // After the two deletions the grid had 4 rows, and deleting row 0 leaves 4.
    EXPECT_EQ(g.RowCount(), 4);
    TkivInputGrid one;
    one.InitDict(rowsDict());
    // A title row plus a single data row.
    one.setRowCount(2);
    one.SetValue("ID", "9", 1);
    one.DeleteRow(1);
    EXPECT_EQ(one.RowCount(), 2);
    EXPECT_TRUE(one.IsEmptyRow(1));
}

TEST_F(Rows, RowMovesCarryTheirBlock)
{
    fill({"a|1|1", "b|2|2", "c|3|3", "d|4|4", "e|5|5", "f|6|6"});
    g.AddMerge({1, 3, 1, 4});
    // The first argument is the distance and the second the row; row 3 heads the block of rows
    // 3-4, so both move down past ID 5 and the block becomes rows 4-5.
    g.RowMoveDown(1, 3);
    EXPECT_EQ(column("ID"), (QStringList{"1", "2", "5", "3", "4", "6"}));
    EXPECT_EQ(blocks(g), "(1,4,1,5)");
    // Row 5 is in the block of rows 4-5, so IDs 3 and 4 move up two rows together, past IDs 2 and
    // 5.
    g.RowMoveUp(2, 5);
    EXPECT_EQ(column("ID"), (QStringList{"1", "3", "4", "2", "5", "6"}));
    EXPECT_EQ(blocks(g), "(1,2,1,3)");
    // Plain rows; moves outside the grid are ignored.
    g.RowMoveDown(1, 5);
    EXPECT_EQ(column("ID"), (QStringList{"1", "3", "4", "2", "6", "5"}));
    // Row 1 cannot rise above the title, and row 6 is the last data row, so neither call changes
    // anything.
    g.RowMoveUp(1, 1);
    g.RowMoveDown(1, 6);
    EXPECT_EQ(column("ID"), (QStringList{"1", "3", "4", "2", "6", "5"}));
}

// Every way blocks change (added over others, trimmed, cancelled, rows deleted, moved and
// sorted, stray blocks outside the rows) leaves each cell's block the first one in order that
// holds it, and unmerging a cell takes the last one, as scanning the block list finds them.
TEST_F(Rows, MergeLookupsFollowEveryChangeOfTheBlocks)
{
    fill({"a|1|1", "b|2|2", "c|3|3", "d|4|4", "e|5|5", "f|6|6", "g|7|7"});
    const auto expectScanAgrees = [this](const char *step) {
        const std::vector<TGridRect> &all = g.QelMergeCells();
        // The scan also covers cells beyond every edge of the grid, where blocks may still reach.
        for (int r = -2; r <= g.RowCount() + 2; ++r)
            for (int c = -1; c <= g.ColCount(); ++c) {
                // With no holder, the expected rectangle is the cell itself.
                TGridRect want{c, r, c, r};
                for (const TGridRect &b : all)
                    if (b.Contains(c, r)) {
                        want = b;
                        break;
                    }
                TGridRect got;
                g.GetMergeCell(c, r, got);
                ASSERT_EQ(str(got), str(want)) << step << " cell " << c << "," << r;
            }
    };
    const std::vector<std::pair<const char *, std::function<void()>>> steps = {
        {"overlapping adds", [&] { g.AddMerge({1, 1, 2, 3}); g.AddMerge({2, 2, 4, 4}); }},
        {"stray blocks", [&] { g.AddMerge({5, -3, 5, 1}); g.AddMerge({3, 6, 3, 5}); }},
        {"trim", [&] { g.MergeCell(TGridRect{1, 3, 3, 5}); }},
        {"delete a row", [&] { g.DeleteRow(2); }},
        {"move down", [&] { g.RowMoveDown(1, 1); }},
        {"move up", [&] { g.RowMoveUp(2, 4); }},
        {"insert", [&] { g.InsertRow(2); }},
        {"sort", [&] { g.SetSort(1, true); g.QelSort("ID", "1", "1"); }},
        {"copy to other fields", [&] { g.MergeCell(TGridRect{2, 5, 2, 6}); g.MergeCell(2, "A|B"); }},
        {"unmerge the last holder", [&] {
             // Two new blocks overlap at (4,5), so more than one block holds that cell.
             g.AddMerge({4, 5, 5, 6});
             g.AddMerge({3, 5, 4, 5});
             std::vector<TGridRect> want = g.QelMergeCells();
             // Walks from the end of the list so that the last block holding (4,5) is the one
             // removed from the expected list.
             for (size_t i = want.size(); i-- > 0;)
                 if (want[i].Contains(4, 5)) {
                     want.erase(want.begin() + std::ptrdiff_t(i));
                     break;
                 }
             g.UnMergeCell(4, 5);
             ASSERT_TRUE(g.QelMergeCells() == want);
         }},
        {"clear and add", [&] { g.ClearMerge(); g.AddMerge({1, 2, 1, 3}); }},
    };
    // Each step runs on what the steps before it left, and the scan checks after every step.
    for (const auto &[step, run] : steps) {
        run();
        expectScanAgrees(step);
    }
}

TEST_F(Rows, CheckBoxColumnAndTitleState)
{
    g.setQelCheckBoxed(true);
    // IDs 12, 15 and 151 share leading digits, for the matching checks below.
    fill({"a|1|1", "b|2|12", "c|3|15", "d|4|151"});
    std::vector<std::pair<int, bool>> events;
    g.OnQelCheckBox = [&](QObject *, int row, bool on) { events.emplace_back(row, on); };
    for (int r = 1; r <= 3; ++r)
        g.SetChecked(true, r, true);
    events.clear();
    g.SetChecked(true, 4, true);
    // Checking the last unchecked row first reports the title box as checked (row 0), then the row
    // itself.
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{0, true}, {4, true}}));
    EXPECT_EQ(g.RowObject(0)->CheckState, 1);

    g.SetChecked(false, 2, true);
    // Title state 1 means all rows are checked and 2 means some are.
    EXPECT_EQ(g.RowObject(0)->CheckState, 2) << "partly checked";
    EXPECT_TRUE(g.GetChecked(0));
    QString text;
    bool checked = false;
    // For the title cell, the text carries the state number and checked is true for the partial
    // state.
    g.GetCellCheckState(0, 0, text, checked);
    EXPECT_EQ(text, "2");
    EXPECT_TRUE(checked);

    // Checks exactly the rows whose ID appears in the comma list and unchecks the others;
    // GetCheckedValue lists them back in row order.
    g.SetCheckedValue("ID", "12,15");
    EXPECT_EQ(g.GetCheckedValue("ID"), "12,15");
    EXPECT_FALSE(g.GetChecked(1));
    EXPECT_FALSE(g.GetChecked(4)) << "151 is not 15";
    EXPECT_EQ(g.RowObject(0)->CheckState, 2);
    g.SetCheckedValue("ID", "");
    EXPECT_EQ(g.RowObject(0)->CheckState, 0) << "the title box follows, counted once";
    g.SetCheckedValue("ID", "12,15");

    // A merged check cell checks the whole block.
    g.AddMerge({0, 1, 0, 2});
    // Row 1 is in the check-column block of rows 1-2, so row 2 is checked too.
    g.SetChecked(true, 1, false);
    EXPECT_TRUE(g.GetChecked(2));
    // Unchecking the title row unchecks every row, so no ID is listed.
    g.SetChecked(false, 0, false);
    EXPECT_EQ(g.GetCheckedValue("ID"), "");
}

} // namespace
