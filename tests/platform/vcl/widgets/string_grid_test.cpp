#include "platform/vcl/widgets/string_grid.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// A grid that records what the base class asks of its overridables.
class ProbeGrid : public TStringGrid
{
public:
    using TStringGrid::TStringGrid;
    std::set<std::pair<int, int>> drawn;
    std::set<std::pair<int, int>> vetoed;
    int topLeftChanges = 0;
    int widthChanges = 0;

    void paintNow()
    {
        drawn.clear();
        viewport()->repaint();
    }

protected:
    bool SelectCell(int c, int r) override { return !vetoed.count({c, r}); }
    void DrawCell(int c, int r, const QRect &rect, TGridDrawState s) override
    {
        drawn.insert({c, r});
        TStringGrid::DrawCell(c, r, rect, s);
    }
    void TopLeftChanged() override { ++topLeftChanges; }
    void ColWidthsChanged() override { ++widthChanges; }
    void RowsDropping(int fromRow) override
    {
        dropped.push_back({fromRow, RowCount()});
        for (int r = fromRow; r < RowCount(); ++r)
            droppedTags.push_back(RowTag(r));
    }

public:
    std::vector<std::pair<int, int>> dropped; // first row going, row count then
    std::vector<qint64> droppedTags;
};

// 10 columns of 50 (line 1 => 51 px a column), rows of 20 (21 px), viewport 300 x 200.
struct GridFixture : ::testing::Test {
    ProbeGrid grid;
    void SetUp() override
    {
        grid.setColCount(10);
        grid.setRowCount(100);
        grid.setDefaultColWidth(50);
        grid.setDefaultRowHeight(20);
        grid.setFrameShape(QFrame::NoFrame);
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid.resize(400, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.resize(300 + grid.width() - grid.viewport()->width(),
                    200 + grid.height() - grid.viewport()->height());
        QApplication::processEvents();
        ASSERT_EQ(grid.viewport()->size(), QSize(300, 200));
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(&grid, static_cast<Qt::Key>(k), m);
    }
};

TEST_F(GridFixture, FixedRowsAndColumnsStayWhileScrolling)
{
    grid.setTopRow(50);
    grid.setLeftCol(4);
    EXPECT_EQ(grid.TopRow(), 50);
    EXPECT_EQ(grid.CellRect(0, 0), QRect(0, 0, 50, 20));
    EXPECT_EQ(grid.CellRect(0, 50), QRect(0, 21, 50, 20));
    EXPECT_EQ(grid.CellRect(4, 0), QRect(51, 0, 50, 20));
    EXPECT_TRUE(grid.CellRect(1, 1).isEmpty()) << "scrolled-out cells have no rectangle";
    EXPECT_TRUE(grid.CellRect(3, 50).isEmpty());
    grid.paintNow();
    EXPECT_TRUE(grid.drawn.count({0, 0}));
    EXPECT_TRUE(grid.drawn.count({0, 50}));
    EXPECT_TRUE(grid.drawn.count({4, 0}));
    EXPECT_FALSE(grid.drawn.count({0, 49}));
    EXPECT_GE(grid.topLeftChanges, 2);
}

TEST_F(GridFixture, HiddenRowsTakeNoSpaceAndKeysSkipThem)
{
    grid.setRowHeights(2, -1);
    grid.setRowHeights(3, -1);
    EXPECT_EQ(grid.CellRect(1, 4), QRect(51, 42, 50, 20));
    EXPECT_TRUE(grid.CellRect(1, 2).isEmpty());
    int c = -1, r = -1;
    ASSERT_TRUE(grid.MouseToCell(60, 45, c, r));
    EXPECT_EQ(r, 4);
    grid.setFocus();
    ASSERT_EQ(grid.Row(), 1);
    key(Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 4);
    key(Qt::Key_Up);
    EXPECT_EQ(grid.Row(), 1);
    grid.paintNow();
    EXPECT_FALSE(grid.drawn.count({1, 2}));
}

TEST_F(GridFixture, CellRectAndMouseToCellWhenScrolledAndOnBorders)
{
    grid.setTopRow(10);
    grid.setLeftCol(3);
    struct Case {
        int x, y;
        bool hit;
        int col, row;
    } cases[] = {
        {0, 0, true, 0, 0},      {49, 19, true, 0, 0},  {50, 10, false, -1, -1}, // line
        {51, 21, true, 3, 10},   {101, 41, false, -1, -1}, {102, 42, true, 4, 11},
        {10, 22, true, 0, 10},   {299, 199, true, 7, 18}, {300, 10, false, -1, -1},
    };
    for (const Case &k : cases) {
        int c = -2, r = -2;
        EXPECT_EQ(grid.MouseToCell(k.x, k.y, c, r), k.hit) << k.x << "," << k.y;
        EXPECT_EQ(c, k.col) << k.x << "," << k.y;
        EXPECT_EQ(r, k.row) << k.x << "," << k.y;
    }
    EXPECT_EQ(grid.CellRect(4, 11), QRect(102, 42, 50, 20));
    TGridDrawInfo di;
    grid.CalcDrawInfo(di);
    EXPECT_EQ(di.Vert.FirstGridCell, 10);
    EXPECT_EQ(di.Vert.LastFullVisibleCell, 17); // 21 + 8 * 21 = 189 <= 200, one more is not
    EXPECT_EQ(di.Horz.LastFullVisibleCell, 6);
    EXPECT_EQ(grid.VisibleRowCount(), 8);
}

TEST_F(GridFixture, DraggingATitleBorderResizesTheColumn)
{
    grid.setOptions(grid.Options() | goColSizing);
    const int before = grid.widthChanges;
    QWidget *vp = grid.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(50, 10)); // border after column 0
    QTest::mouseMove(vp, QPoint(80, 10));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_EQ(grid.ColWidths(0), 80);
    EXPECT_GT(grid.widthChanges, before);
    // A press inside a data cell selects instead of sizing.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_EQ(grid.ColWidths(1), 50);
    EXPECT_EQ(grid.Row(), 2);
}

TEST_F(GridFixture, RowMovedMovesCellsAndObjects)
{
    TObject a, b;
    for (int r = 0; r < 5; ++r)
        grid.setCells(1, r, QString("r%1").arg(r));
    grid.setObjects(0, 1, &a);
    grid.setObjects(0, 3, &b);
    grid.setRowHeights(1, 33);
    grid.MoveRow(1, 3);
    EXPECT_EQ(grid.Cells(1, 1), "r2");
    EXPECT_EQ(grid.Cells(1, 2), "r3");
    EXPECT_EQ(grid.Cells(1, 3), "r1");
    EXPECT_EQ(grid.Objects(0, 3), &a);
    EXPECT_EQ(grid.Objects(0, 2), &b);
    EXPECT_EQ(grid.RowHeights(3), 33);
    grid.MoveRow(3, 1);
    EXPECT_EQ(grid.Cells(1, 1), "r1");
    EXPECT_EQ(grid.Cells(1, 2), "r2");
    EXPECT_EQ(grid.Cells(1, 3), "r3");
    EXPECT_EQ(grid.Objects(0, 3), &b);
    EXPECT_EQ(grid.Objects(0, 1), &a);
    // Untouched rows were never allocated and read empty.
    EXPECT_EQ(grid.Cells(1, 99), "");
    EXPECT_EQ(grid.Objects(0, 99), nullptr);
}

// A row stores texts and objects up to the last column written; the rest read empty, and
// columns cut off and added back come back empty.
TEST_F(GridFixture, CellsAndObjectsOfAnyColumnOfARow)
{
    TObject a, b;
    grid.setObjects(0, 4, &a);
    EXPECT_TRUE(grid.RowHasStorage(4));
    EXPECT_EQ(grid.Cells(9, 4), "");
    EXPECT_EQ(grid.Objects(9, 4), nullptr);
    grid.setCells(2, 4, "two");
    grid.setCells(8, 4, "");
    EXPECT_TRUE(grid.Cells(8, 4).isEmpty());
    EXPECT_FALSE(grid.Cells(8, 4).isNull()) << "an empty text is kept as written";
    grid.setCells(9, 5, QString());
    EXPECT_EQ(grid.Cells(9, 5), "");
    grid.setObjects(7, 4, &b);
    grid.setCells(9, 4, "nine");
    EXPECT_EQ(grid.Cells(2, 4), "two");
    EXPECT_EQ(grid.Cells(9, 4), "nine");
    EXPECT_EQ(grid.Objects(0, 4), &a);
    EXPECT_EQ(grid.Objects(7, 4), &b);
    EXPECT_EQ(grid.Objects(5, 4), nullptr);
    grid.setObjects(9, 4, nullptr);
    EXPECT_EQ(grid.Objects(9, 4), nullptr);
    grid.setColCount(5);
    EXPECT_EQ(grid.Objects(7, 4), nullptr);
    grid.setColCount(10);
    EXPECT_EQ(grid.Cells(9, 4), "");
    EXPECT_EQ(grid.Objects(7, 4), nullptr);
    EXPECT_EQ(grid.Cells(2, 4), "two");
    grid.setCells(9, 4, "back");
    EXPECT_EQ(grid.Cells(9, 4), "back");
    grid.ExchangeRows(4, 6);
    EXPECT_EQ(grid.Cells(9, 6), "back");
    EXPECT_EQ(grid.Objects(0, 6), &a);
    EXPECT_FALSE(grid.RowHasStorage(4));
}

// Rows with texts get their objects only when one is set; column changes keep both in step.
TEST_F(GridFixture, ObjectsBesideTextsAndColumnChanges)
{
    TObject a;
    grid.setCells(1, 1, "text");
    EXPECT_EQ(grid.Objects(3, 1), nullptr);
    grid.setObjects(3, 1, nullptr); // clearing a never-set object changes nothing
    EXPECT_EQ(grid.Objects(3, 1), nullptr);
    grid.setObjects(3, 1, &a);
    EXPECT_EQ(grid.Objects(3, 1), &a);
    EXPECT_EQ(grid.Cells(1, 1), "text");
    grid.setObjects(2, 4, &a); // a row without texts
    EXPECT_EQ(grid.Objects(2, 4), &a);
    EXPECT_EQ(grid.Cells(2, 4), "");
    const int cols = grid.ColCount();
    grid.setColCount(3);
    EXPECT_EQ(grid.Objects(2, 4), &a);
    grid.setColCount(cols);
    EXPECT_EQ(grid.Objects(3, 1), nullptr); // dropped with its column
    EXPECT_EQ(grid.Cells(1, 1), "text");
    grid.setObjects(cols - 1, 1, &a);
    EXPECT_EQ(grid.Objects(cols - 1, 1), &a);
}

TEST_F(GridFixture, DeleteRowDropsTheRowsCells)
{
    for (int r = 0; r < 4; ++r)
        grid.setCells(2, r, QString::number(r));
    grid.setRowCount(4);
    grid.DeleteRow(1);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cells(2, 1), "2");
    EXPECT_EQ(grid.Cells(2, 2), "3");
}

TEST_F(GridFixture, RowTagsTravelWithTheirRowsAndDroppedRowsAreAnnounced)
{
    for (int r = 1; r <= 4; ++r)
        grid.setRowTag(r, 100 + r);
    grid.setCells(1, 2, "two");
    grid.MoveRow(1, 3);
    EXPECT_EQ(grid.RowTag(1), 102);
    EXPECT_EQ(grid.Cells(1, 1), "two") << "a tagged row with cells moves whole";
    EXPECT_EQ(grid.RowTag(3), 101);
    grid.ExchangeRows(3, 4);
    EXPECT_EQ(grid.RowTag(3), 104);
    EXPECT_EQ(grid.RowTag(4), 101);
    EXPECT_EQ(grid.RowTag(-1), 0);
    EXPECT_EQ(grid.RowTag(100), 0);

    grid.setRowCount(5);
    ASSERT_EQ(grid.dropped.size(), 1u);
    EXPECT_EQ(grid.dropped[0], std::make_pair(5, 100)) << "announced before the rows go";
    grid.dropped.clear();
    grid.DeleteRow(2);
    ASSERT_EQ(grid.dropped.size(), 1u);
    EXPECT_EQ(grid.dropped[0], std::make_pair(4, 5));
    EXPECT_EQ(grid.droppedTags.back(), 103) << "the deleted row is the one dropped";
    EXPECT_EQ(grid.RowTag(2), 104);
    grid.dropped.clear();
    grid.setRowCount(8);
    EXPECT_TRUE(grid.dropped.empty());
    EXPECT_EQ(grid.RowTag(7), 0) << "new rows start untagged";
}

TEST_F(GridFixture, SelectCellVetoBlocksMoves)
{
    grid.setFocus();
    grid.vetoed.insert({1, 2});
    key(Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(60, 45));
    EXPECT_EQ(grid.Row(), 1);
    grid.setRow(2);
    EXPECT_EQ(grid.Row(), 1);
    grid.vetoed.clear();
    key(Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
}

TEST_F(GridFixture, KeysPageAndJumpAndKeepTheCurrentRowInView)
{
    grid.setFocus();
    key(Qt::Key_PageDown);
    EXPECT_EQ(grid.Row(), 9); // 8 full rows a page
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 99);
    EXPECT_EQ(grid.Col(), 9);
    EXPECT_EQ(grid.TopRow(), grid.RowCount() - grid.VisibleRowCount());
    EXPECT_FALSE(grid.CellRect(9, 99).isEmpty());
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST_F(GridFixture, RowSelectAndRangeSelection)
{
    grid.setFocus();
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 2, 2}));
    grid.setOptions(grid.Options() | goRowSelect);
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 9, 2}));
}

TEST(StringGridPaint, OnePaintDrawsOnlyTheVisibleCellsOfAHugeGrid)
{
    ProbeGrid grid;
    grid.setColCount(10);
    grid.setRowCount(100000);
    grid.setDefaultColWidth(50);
    grid.setDefaultRowHeight(20);
    grid.resize(340, 240);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QSize vp = grid.viewport()->size();
    const int cols = (vp.width() + 50) / 51;
    const int rows = (vp.height() + 20) / 21;
    grid.paintNow();
    EXPECT_LE(grid.drawn.size(), size_t(cols * rows));
    EXPECT_GE(grid.drawn.size(), size_t((cols - 1) * (rows - 1)));
    grid.setRow(99999);
    grid.paintNow();
    EXPECT_TRUE(grid.drawn.count({1, 99999}));
    EXPECT_TRUE(grid.drawn.count({1, 0}));
    EXPECT_LE(grid.drawn.size(), size_t(cols * rows));
}

} // namespace
