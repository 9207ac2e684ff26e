// The report grid: its layout text (fixed key order, sparse members, caps on what a stored
// layout may ask for), value filling, merged blocks on screen and clickable cells.

#include "modules/startup/reports/report_grid.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

// Written in the grid's own form: reading it and writing it back gives the same text.
const char *const kLayout =
    R"({"ColCount":5,"RowCount":4,"DefaultColWidth":80,"DefaultRowHeight":30,)"
    R"("MergeCells":[{"R":0,"C":0,"colSpan":2},{"R":1,"RowSpan":2,"C":3},)"
    R"({"R":2,"RowSpan":1,"C":0,"colSpan":1}],)"
    R"("Cells":[{"R":0,"C":0,"FontName":"Courier","FontSize":17,"FontColor":"clRed",)"
    R"("FontBold":true,"FontItalic":false,"FontUnderline":true,"FontStrikeOut":false,)"
    R"("Color":"#123456","Alignment":0,"VerticalAlignment":1,"Value":"总计 \"甲\""},)"
    R"({"R":1,"C":3,"FieldName":"f_in","Value":"0","AppID":"cr_in","AppParam":"p=1"},)"
    R"({"R":3,"C":4,"Color":"clYellow","Alignment":1}]})";

struct GridFixture : ::testing::Test {
    TQelReportGrid grid;
    void SetUp() override
    {
        grid.setFixedCols(0);
        grid.setFixedRows(0);
        grid.setColor(clWhite);
        grid.setGridLineColor(clBlack);
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        f.setPointSize(10);
        grid.setFont(f);
        grid.resize(460, 160);
    }
};

} // namespace

TEST_F(GridFixture, LayoutWrittenAndReadBackIsTheSameText)
{
    ASSERT_TRUE(grid.SetLayout(QString::fromUtf8(kLayout)));
    EXPECT_EQ(grid.asJsStr().toStdString(), std::string(kLayout));
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.MergeInfos().Count(), 3);
    EXPECT_EQ(grid.Cells(0, 0), QStringLiteral("总计 \"甲\""));
    // A second grid reading the written text writes it again unchanged.
    TQelReportGrid other;
    other.setColor(clWhite);
    other.setFont(grid.font());
    ASSERT_TRUE(other.SetLayout(grid.asJsStr()));
    EXPECT_EQ(other.asJsStr(), grid.asJsStr());
}

TEST(ReportGridColor, TextsInTheirThreeFormsAndUnreadableOnesKeepTheColour)
{
    struct Case {
        const char *text;
        bool ok;
        TColor expect;
    } cases[] = {
        {"clRed", true, clRed},       {"$000000FF", true, clRed}, {"#FF0000", true, clRed},
        {"$00FF0000", true, clBlue},  {"#0000ff", true, clBlue},  {"clNoSuch", false, clLime},
        {"$12", false, clLime},       {"#12345", false, clLime},  {"#GG0000", false, clLime},
        {"red", false, clLime},       {"", false, clLime},
    };
    for (const Case &c : cases) {
        TColor col = clLime;
        EXPECT_EQ(ReadReportColor(QString::fromLatin1(c.text), col), c.ok) << c.text;
        EXPECT_EQ(col, c.expect) << c.text;
    }
    EXPECT_EQ(ReportColorText(clRed), QStringLiteral("clRed"));
    EXPECT_EQ(ReportColorText(RGBColor(0x12, 0x34, 0x56)), QStringLiteral("#123456"));

    // A cell whose colour cannot be read keeps the one it started with (the grid's).
    TQelReportGrid grid;
    grid.setColor(clAqua);
    ASSERT_TRUE(grid.SetLayout(QStringLiteral(
        R"({"Cells":[{"R":0,"C":0,"Color":"#nothex","FontColor":"clRed"}]})")));
    ASSERT_NE(grid.GetCellParam(0, 0, false), nullptr);
    EXPECT_EQ(grid.GetCellParam(0, 0, false)->Color(), clAqua);
    EXPECT_EQ(grid.GetCellParam(0, 0, false)->FontColor(), clRed);
}

TEST_F(GridFixture, StoredLayoutsAreCheckedBeforeTheGridGrows)
{
    ASSERT_TRUE(grid.SetLayout(QString::fromUtf8(kLayout)));
    const QString before = grid.asJsStr();
    const char *refused[] = {
        R"({"RowCount":1000000000})",
        R"({"ColCount":257,"Cells":[]})",
        R"({"RowCount":-3})",
        R"({"DefaultRowHeight":1e9})",
        R"({"ColCount":2.5})",
        R"([1,2])",
        "not json",
    };
    for (const char *text : refused) {
        QString why;
        EXPECT_FALSE(grid.SetLayout(QString::fromLatin1(text), &why)) << text;
        EXPECT_FALSE(why.isEmpty()) << text;
        EXPECT_EQ(grid.asJsStr(), before) << text;
    }
    EXPECT_EQ(grid.RowCount(), 4);

    // Blocks without spans, blocks reaching out of the grid and cells outside it are
    // dropped; what remains is read.
    ASSERT_TRUE(grid.SetLayout(QStringLiteral(
        R"({"ColCount":3,"RowCount":3,"MergeCells":[{"R":1,"C":1},{"R":1,"C":1,"colSpan":2},)"
        R"({"R":-1,"C":0,"RowSpan":1},{"R":0,"C":0,"RowSpan":1}],)"
        R"("Cells":[{"R":3,"C":0,"Value":"x"},{"R":0,"C":-1},{"R":2,"C":2,"Value":"y"}]})")));
    EXPECT_EQ(grid.asJsStr(),
              QStringLiteral(R"({"ColCount":3,"RowCount":3,"DefaultColWidth":80,)"
                             R"("DefaultRowHeight":30,"MergeCells":[{"R":0,"RowSpan":1,"C":0}],)"
                             R"("Cells":[{"R":2,"C":2,"Value":"y"}]})"));

    // Empty lists keep the sizes and clear blocks and cells.
    ASSERT_TRUE(grid.SetLayout(QStringLiteral(R"({"MergeCells":[],"Cells":[]})")));
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.MergeInfos().Count(), 0);
    EXPECT_TRUE(grid.CellParams().empty());
}

TEST_F(GridFixture, FieldValueWinsOverTheFixedValueWhileItIsNotEmpty)
{
    ASSERT_TRUE(grid.SetLayout(QStringLiteral(
        R"({"ColCount":2,"RowCount":2,"Cells":[{"R":1,"C":1,"FieldName":"f_in","Value":"无"}]})")));
    struct Case {
        const char *name;
        QStringList values;
        const char *expect;
    } cases[] = {
        {"no such name", {QStringLiteral("other=5")}, "无"},
        {"empty value", {QStringLiteral("f_in=")}, "无"},
        {"value present", {QStringLiteral("F_IN=12")}, "12"},
    };
    for (const Case &c : cases) {
        TStringList values;
        values.AddStrings(c.values);
        grid.UpdateFieldValues(&values);
        EXPECT_EQ(grid.Cells(1, 1), QString::fromUtf8(c.expect)) << c.name;
    }
    grid.ClearValues();
    EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("无"));
}

TEST_F(GridFixture, MergingAndSplittingFollowTheSelection)
{
    grid.setColCount(4);
    grid.setRowCount(4);
    grid.setSelection({1, 1, 1, 1});
    grid.MergeSelectCell();
    EXPECT_EQ(grid.MergeInfos().Count(), 0);
    grid.setSelection({1, 1, 2, 3});
    grid.MergeSelectCell();
    ASSERT_EQ(grid.MergeInfos().Count(), 1);
    EXPECT_EQ(grid.MergeInfos()[0].ColSpan, 1);
    EXPECT_EQ(grid.MergeInfos()[0].RowSpan, 2);
    // A cell of the block answers for the base cell.
    TQelCellParam *p = grid.GetCellParam(2, 3, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Col(), 1);
    EXPECT_EQ(p->Row(), 1);
    EXPECT_EQ(grid.GetCellParam(4, 0, true), nullptr);
    grid.setSelection({2, 2, 2, 2});
    grid.SplitSelectCell();
    EXPECT_EQ(grid.MergeInfos().Count(), 0);
}

TEST_F(GridFixture, BlockIsDrawnWholeAndAClickInsideRaisesTheBaseCellsId)
{
    ASSERT_TRUE(grid.SetLayout(QStringLiteral(
        R"({"ColCount":5,"RowCount":4,"DefaultColWidth":80,"DefaultRowHeight":30,)"
        R"("MergeCells":[{"R":1,"RowSpan":2,"C":1,"colSpan":2}],)"
        R"("Cells":[{"R":1,"C":1,"Color":"#00C000","AppID":"cr_drill"}]})")));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    // The line between the block's cells is covered by the block's colour.
    const QRect c11 = grid.CellRect(1, 1);
    const QImage shot = grid.viewport()->grab().toImage();
    const QPoint inner(c11.right() + 1, c11.center().y()); // the line after column 1
    EXPECT_EQ(shot.pixelColor(inner), QColor(0x00, 0xC0, 0x00));
    const QPoint outside(grid.CellRect(0, 1).right() + 1, c11.center().y());
    EXPECT_EQ(shot.pixelColor(outside), QColor(Qt::black));

    std::vector<std::tuple<int, int, QString>> clicks;
    grid.OnAppClick = [&clicks](TQelReportGrid *, int c, int r, const QString &id) {
        clicks.emplace_back(c, r, id);
    };
    const QPoint inBlock = grid.CellRect(2, 2).center();
    QTest::mouseMove(grid.viewport(), inBlock);
    EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, inBlock);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(4, 3).center());
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_tuple(2, 2, QStringLiteral("cr_drill")));
    QTest::mouseMove(grid.viewport(), grid.CellRect(4, 3).center());
    EXPECT_NE(grid.viewport()->cursor().shape(), Qt::PointingHandCursor);
}

// Blocks off screen cost a paint nothing, however large: a thousand blocks covering almost
// the whole of a 256 x 10,000 grid below the rows in view once took minutes per paint.
// Blocks that meet the view still draw, also from the fixed rows and with their base cell
// scrolled out, and a layout with more blocks than the cap is refused.
TEST_F(GridFixture, OnlyBlocksInViewCostAPaint)
{
    QString blocks;
    for (int i = 0; i < 1000; ++i)
        blocks += QStringLiteral(R"({"R":100,"C":0,"RowSpan":9899,"colSpan":255},)");
    ASSERT_TRUE(grid.SetLayout(QStringLiteral(R"({"ColCount":256,"RowCount":10000,)"
                                              R"("DefaultColWidth":40,"DefaultRowHeight":20,)"
                                              R"("MergeCells":[%1{"R":2,"C":1,"RowSpan":200,)"
                                              R"("colSpan":2}],"Cells":[{"R":2,"C":1,)"
                                              R"("Color":"#00C000"}]})")
                                   .arg(blocks)));
    ASSERT_EQ(grid.MergeInfos().Count(), 1001);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QImage shot = grid.viewport()->grab().toImage();
    // The block in view: the line between its columns is its colour.
    const QRect c = grid.CellRect(1, 3);
    EXPECT_EQ(shot.pixelColor(c.right() + 1, c.center().y()), QColor(0x00, 0xC0, 0x00));
    // Scrolled so its base row is out of view, the rest of it still draws.
    grid.setTopRow(50);
    shot = grid.viewport()->grab().toImage();
    const QRect c50 = grid.CellRect(1, 50);
    ASSERT_FALSE(c50.isEmpty());
    EXPECT_EQ(shot.pixelColor(c50.right() + 1, c50.center().y()), QColor(0x00, 0xC0, 0x00));
    EXPECT_FALSE(grid.BlockRect(grid.MergeInfos()[0]).isEmpty() &&
                 grid.BlockRect(grid.MergeInfos()[1000]).isEmpty());
    // Far below, the big blocks are in view and draw over their cells.
    grid.setTopRow(5000);
    EXPECT_FALSE(grid.BlockRect(grid.MergeInfos()[0]).isEmpty());
    EXPECT_TRUE(grid.BlockRect(grid.MergeInfos()[1000]).isEmpty());
    grid.viewport()->grab();

    QString tooMany;
    for (int i = 0; i <= TQelReportGrid::MaxMergeBlocks; ++i)
        tooMany += QStringLiteral(R"({"R":1,"C":1,"RowSpan":1},)");
    tooMany.chop(1);
    QString why;
    EXPECT_FALSE(grid.SetLayout(QStringLiteral(R"({"MergeCells":[%1]})").arg(tooMany), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(grid.MergeInfos().Count(), 1001);
}
