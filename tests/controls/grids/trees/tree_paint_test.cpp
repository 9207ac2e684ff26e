// Tree painting read back from grabs of the viewport: the anchored background picture, the
// captions with font markup, the tree's own lines and +/- boxes.
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skin_data.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/widgets/qt_color.h"
#include "tests/controls/grids/trees/tree_test_support.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace treetest;

namespace
{

const QColor kGreen(0, 200, 0);

QByteArray png(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

int countColor(const QImage &img, const QRect &rect, QColor color)
{
    int n = 0;
    const QRect r = rect.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixelColor(x, y).rgb() == color.rgb();
    return n;
}

class TreePaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.resize(240, 160);
        QPalette pal = tree.palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        pal.setColor(QPalette::WindowText, Qt::black);
        pal.setColor(QPalette::Highlight, QColor(0, 0, 160));
        tree.setPalette(pal);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }

    QImage grab()
    {
        return tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    void load(const std::vector<Row> &rows)
    {
        TADOQuery q;
        q.setRecordset(rowsOf(rows));
        ASSERT_TRUE(tree.UpdateData(&q));
    }

    TkivTreeView tree;
};

TEST_F(TreePaint, BackgroundStaysBottomRightWhileScrolling)
{
    TkivSkinData skin;
    skin.setSkinDataFile(
        writePack(qeltest::tempDir(), {{"\\images\\bg.png", png(30, 20, kGreen)}}));
    std::vector<Row> rows;
    for (int i = 1; i <= 40; ++i)
        rows.push_back({QString::number(i), "0", QString("node %1").arg(i)});
    load(rows);
    tree.setQelSkinData(&skin);
    tree.setQelBackGround("bg");
    const QSize vs = tree.viewport()->size();
    const QRect picture(vs.width() - 30, vs.height() - 20, 30, 20);
    for (int scroll : {0, 1, -1}) {
        SCOPED_TRACE(scroll);
        QScrollBar *bar = tree.verticalScrollBar();
        bar->setValue(scroll < 0 ? bar->maximum() : scroll * 5);
        const QImage img = grab();
        // The right part of the picture lies beside the captions: all of it shows.
        EXPECT_EQ(countColor(img, picture.adjusted(20, 0, 0, 0), kGreen), 10 * 20);
        EXPECT_EQ(countColor(img, QRect(0, 0, vs.width(), vs.height() - 20), kGreen), 0);
        EXPECT_EQ(countColor(img, QRect(0, 0, vs.width() - 30, vs.height()), kGreen), 0);
        // The captions still show through.
        EXPECT_GT(countColor(img, QRect(0, 0, vs.width(), vs.height()), Qt::black), 0);
    }
    // Any other tree colour hides the picture.
    QPalette pal = tree.palette();
    pal.setColor(QPalette::Base, QColor(250, 250, 200));
    tree.setPalette(pal);
    EXPECT_LT(countColor(grab(), picture, kGreen), 30 * 20 / 2);
}

TEST_F(TreePaint, MarkupFontsForUnselectedNodesOneFontForTheSelectedOne)
{
    const QColor red(255, 0, 0);
    load({{"1", "0", "plain", "ab$$FontColor=255,FontBold=1$RED$$cd"}, {"2", "0", "other"}});
    tree.setQelCheckBox(false);
    tree.setQelNodeMoreColor(true);
    TTreeNode *node = tree.GetFirstNode();
    const QRect caption = tree.ItemParts(node).captionRect;
    // Measured with the marked part bold: wider than the same text plain.
    EXPECT_GT(caption.width(), QFontMetrics(tree.font()).horizontalAdvance("abREDcd") + 4);
    QImage img = grab();
    EXPECT_GT(countColor(img, caption, red), 5);
    EXPECT_GT(countColor(img, caption, Qt::black), 5);

    tree.setSelected(node);
    img = grab();
    EXPECT_EQ(countColor(img, caption, red), 0);
    EXPECT_EQ(countColor(img, caption, Qt::black), 0);
    EXPECT_GT(countColor(img, caption, QColor(0xF2, 0xFF, 0xFF)), 5);
    EXPECT_GT(countColor(img, caption, QColor(0, 0, 160)), 20);

    // The field's value is the text; the caption when the value is empty.
    tree.setQelNodeTextField("Name");
    EXPECT_EQ(tree.NodeDrawText(node), "plain");
    tree.setQelNodeTextField("Missing");
    EXPECT_EQ(tree.NodeDrawText(node), "plain");
}

TEST_F(TreePaint, OwnLinesAndBoxes)
{
    load({{"1", "0", "A"}, {"11", "1", "A1"}, {"2", "0", "B"}});
    tree.setQelCheckBox(false);
    const QColor line = ToQColor(ColorToRGB(clGrayText));
    const int indent = tree.indentation();
    auto rowOf = [&](TTreeNode *n) { return tree.visualRect(tree.TreeModel()->indexOf(n)); };
    // Line and box x as the tree places them for a row starting at item left.
    auto lineX = [&](const QRect &row) { return row.left() + 1 - indent / 2 - 2; };
    TTreeNode *a = tree.GetFirstNode();
    TTreeNode *b = tree.TopItem(1);
    QImage img = grab();
    QRect ra = rowOf(a), rb = rowOf(b);
    // The first node has no vertical line above its box; B's line comes down from the top.
    EXPECT_NE(img.pixelColor(lineX(ra), ra.top()).rgb(), line.rgb());
    EXPECT_EQ(img.pixelColor(lineX(rb), rb.top()).rgb(), line.rgb());
    // A has a box with a plus (collapsed); B, a leaf, has none.
    const QRect boxA(lineX(ra) - 5, ra.top() + ra.height() / 2 - 5, 11, 11);
    const QRect boxB(lineX(rb) - 5, rb.top() + rb.height() / 2 - 5, 11, 11);
    EXPECT_GT(countColor(img, boxA, Qt::black), 30);
    EXPECT_EQ(countColor(img, boxB, Qt::black), 0);
    EXPECT_EQ(img.pixelColor(boxA.left() + 5, boxA.top() + 3).rgb(), QColor(Qt::black).rgb());
    a->setExpanded(true);
    img = grab();
    EXPECT_NE(img.pixelColor(boxA.left() + 5, boxA.top() + 3).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(img.pixelColor(boxA.left() + 3, boxA.top() + 5).rgb(), QColor(Qt::black).rgb());
    // The child's ancestor column carries A's line down to its next sibling B.
    const QRect r1 = rowOf(a->Item(0));
    EXPECT_EQ(img.pixelColor(lineX(r1) - indent, r1.top()).rgb(), line.rgb());
}

TEST_F(TreePaint, StatePicturesAreFourOfFourteenPixels)
{
    const TImageList &states = tree.StateImages();
    ASSERT_EQ(states.Count(), 4);
    EXPECT_EQ(states.Width(), 14);
    EXPECT_EQ(states.Height(), 14);
    EXPECT_EQ(states.Image(0), states.Image(1));
    EXPECT_NE(states.Image(1), states.Image(2));
    EXPECT_NE(states.Image(2), states.Image(3));
}

} // namespace
