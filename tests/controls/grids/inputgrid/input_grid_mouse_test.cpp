// The grid driven with the mouse and the keyboard as a user would, offscreen.
#include "controls/grids/inputgrid/input_grid.h"

#include "controls/skin/hint_popup.h"
#include "platform/vcl/timer.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Columns: 0 line numbers, 1 DEPT, 2 AGE, 3 CHK (editable check box), 4 RO (read-only
// check box); with the check-box column everything moves one to the right.
TStringList mouseDict()
{
    TStringList lines;
    lines.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_SQL|f_Align");
    lines.Add("DEPT|科室|1|1|80|varchar||0");
    lines.Add("AGE|年龄|1|2|60|int||1");
    lines.Add("CHK|选择|1|3|40|bit||0");
    lines.Add("RO|锁定|2|4|40|bit||0");
    return lines;
}

struct GridMouse : ::testing::Test {
    QWidget form;
    QLineEdit *before = nullptr;
    QLineEdit *after = nullptr;
    TkivInputGrid *g = nullptr;

    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&form);
        before = new QLineEdit(&form);
        g = new TkivInputGrid(&form);
        after = new QLineEdit(&form);
        layout->addWidget(before);
        layout->addWidget(g);
        layout->addWidget(after);
        g->InitDict(mouseDict());
        g->setQelEdit(true);
        form.resize(500, 400);
        form.show();
        QApplication::setActiveWindow(&form);
    }
    void TearDown() override { TimerControl::SetManual(false); }

    void fill(int rows)
    {
        g->setRowCount(rows + 1 + (g->QelSumVisible() ? 1 : 0));
        for (int r = 1; r <= rows; ++r) {
            g->SetValue("DEPT", QStringLiteral("d%1").arg(r), r);
            g->SetValue("AGE", QString::number(10 * r), r);
            g->SetValue("CHK", "0", r);
            g->SetValue("RO", "0", r);
        }
    }
    QPoint center(int col, int row) const { return g->CellRect(col, row).center(); }
    void click(int col, int row, Qt::KeyboardModifiers mods = {},
               Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(g->viewport(), button, mods, center(col, row));
    }
    void moveTo(const QPoint &p)
    {
        QMouseEvent move(QEvent::MouseMove, p, g->viewport()->mapToGlobal(p), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &move);
    }
    void wheel(int delta)
    {
        const QPoint p = center(1, 1);
        QWheelEvent e(p, g->viewport()->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &e);
    }
};

TEST_F(GridMouse, CheckBoxCellsToggleOnlyWhereEditable)
{
    fill(3);
    g->OnQelTitleCheckBox = [](QObject *, int, bool &draw) { draw = true; };
    std::vector<std::pair<int, int>> clicked;
    g->OnQelButtonClick = [&](QObject *, int c, int r) { clicked.emplace_back(c, r); };
    click(4, 1);
    EXPECT_EQ(g->GetValue("RO", "", 1), "0") << "read-only column";
    EXPECT_TRUE(clicked.empty());
    click(3, 1);
    EXPECT_EQ(g->GetValue("CHK", "", 1), "1");
    EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{3, 1}}));

    QString text;
    bool checked = false;
    g->GetCellCheckState(3, 0, text, checked);
    EXPECT_EQ(text, "2") << "one of three rows";
    click(3, 2);
    click(3, 3);
    g->GetCellCheckState(3, 0, text, checked);
    EXPECT_EQ(text, "1");
    EXPECT_TRUE(checked);
    // A data cell's state is the text handed in, as drawn.
    for (const char *t : {"1", "2"}) {
        text = t;
        checked = false;
        g->GetCellCheckState(3, 1, text, checked);
        EXPECT_TRUE(checked) << t;
    }
    text = "0";
    g->GetCellCheckState(3, 1, text, checked);
    EXPECT_FALSE(checked);

    // The title box sets the whole column.
    click(3, 0);
    EXPECT_EQ(g->GetParas("CheckState3", 0), "0");
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(g->GetValue("CHK", "", r), "0");
}

TEST_F(GridMouse, CheckBoxColumnClicks)
{
    g->setQelCheckBoxed(true);
    fill(3);
    click(0, 2);
    EXPECT_TRUE(g->GetChecked(2));
    EXPECT_EQ(g->RowObject(0)->CheckState, 2);
    click(0, 0);
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(g->GetChecked(r)) << r;
    click(0, 0);
    EXPECT_FALSE(g->GetChecked(1));
    EXPECT_FALSE(g->GetChecked(0));
    // The click that completes the column reports the title first, then the row.
    click(0, 1);
    click(0, 2);
    std::vector<std::pair<int, bool>> events;
    g->OnQelCheckBox = [&](QObject *, int row, bool on) { events.emplace_back(row, on); };
    click(0, 3);
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{0, true}, {3, true}}));
}

TEST_F(GridMouse, TitleClicksSortAndCtrlAddsKeys)
{
    g->setQelSortTitle(true);
    fill(4);
    g->SetValue("DEPT", "b", 1);
    g->SetValue("DEPT", "a", 2);
    g->SetValue("DEPT", "b", 3);
    g->SetValue("DEPT", "a", 4);
    int sorted = 0;
    g->OnQelSorted = [&](QObject *, int c, int, bool &) { sorted += c > 0 ? 1 : 0; };
    click(1, 0);
    EXPECT_EQ(g->GetSortIndex(1), 0);
    click(2, 0, Qt::ControlModifier);
    EXPECT_EQ(g->GetSortIndex(2), 1);
    QStringList ages;
    for (int r = 1; r <= 4; ++r)
        ages << g->GetValue("AGE", "", r);
    EXPECT_EQ(ages, (QStringList{"20", "40", "10", "30"}));
    click(2, 0);
    EXPECT_EQ(g->GetSortIndex(1), -1) << "a plain click sorts by that column alone";
    EXPECT_EQ(g->GetSortIndex(2), 0);
    EXPECT_EQ(g->QelSortData().Values("Order0"), "0") << "it was ascending";
    ages.clear();
    for (int r = 1; r <= 4; ++r)
        ages << g->GetValue("AGE", "", r);
    EXPECT_EQ(ages, (QStringList{"40", "30", "20", "10"}));
    EXPECT_EQ(sorted, 3);

    bool allow = false;
    g->OnQelTitleClick = [&](QObject *, int, bool &go) { go = allow; };
    click(1, 0);
    EXPECT_EQ(g->GetSortIndex(1), -1) << "the title-click handler stopped the sort";
}

TEST_F(GridMouse, RightClickSelectsAndClicksReportRowChanges)
{
    fill(5);
    std::vector<int> changes;
    std::vector<std::pair<int, int>> before;
    g->OnQelRowChange = [&](QObject *, int r) { changes.push_back(r); };
    g->OnQelBeforeRowChange = [&](QObject *, int o, int n) { before.emplace_back(o, n); };
    click(2, 3, {}, Qt::RightButton);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_FALSE(g->DateTimeEdit()->isVisible());
    EXPECT_FALSE(g->MemoEdit()->isVisible());
    EXPECT_TRUE(changes.empty()) << "a right click is no click";

    click(1, 2);
    click(2, 2);
    click(1, 4);
    EXPECT_EQ(changes, (std::vector<int>{2, 4}));
    EXPECT_EQ(before, (std::vector<std::pair<int, int>>{{-1, 2}, {2, 2}, {2, 4}}));
    g->hide();
    click(1, 1);
    EXPECT_EQ(changes.size(), 2u) << "a grid that is not running reports nothing";
}

TEST_F(GridMouse, BorderDoubleClickFitsTheColumn)
{
    g->setOptions(g->Options() | goColSizing);
    fill(3);
    g->SetValue("DEPT", "一段相当长的科室名称文字", 2);
    const int width = g->ColWidths(1);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, center(1, 0));
    EXPECT_EQ(g->ColWidths(1), width) << "inside the title";
    const QRect title = g->CellRect(1, 0);
    bool asked = false;
    g->OnQelAutoColWidth = [&](QObject *, int c, bool &) { asked = c == 1; };
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, QPoint(title.right(), title.center().y()));
    EXPECT_TRUE(asked);
    const QFontMetrics fm(g->font());
    EXPECT_EQ(g->ColWidths(1),
              fm.horizontalAdvance("一段相当长的科室名称文字") + 2 * g->GridLineWidth() + 6 + 10);
}

TEST_F(GridMouse, WheelStopsAtTheLastDataRow)
{
    g->setQelSumVisible(true);
    fill(3);
    g->SetVisible(1, 2, true, false);
    wheel(-120);
    EXPECT_EQ(g->Row(), 3);
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(g->Row(), 3) << "never the sum row";
    wheel(120);
    EXPECT_EQ(g->Row(), 2);
    wheel(120);
    wheel(120);
    EXPECT_EQ(g->Row(), 1);
}

TEST_F(GridMouse, HintShowsAfterItsDelay)
{
    TimerControl::SetManual(true);
    fill(3);
    g->setQelMoveHint(true);
    g->setQelHintDelay(400);
    g->OnQelCellHint = [](QObject *, int c, int r, QString &text, QPoint &) {
        if (c == 2 && r == 2)
            text = "年龄超出范围";
    };
    moveTo(center(1, 2));
    EXPECT_FALSE(g->QelBalloonHint()->Timer()->Enabled());
    moveTo(center(2, 2));
    EXPECT_FALSE(g->QelBalloonHint()->QelHintVisible()) << "not before the delay";
    ASSERT_TRUE(g->QelBalloonHint()->Timer()->Enabled());
    g->QelBalloonHint()->Timer()->Fire();
    EXPECT_TRUE(g->QelBalloonHint()->QelHintVisible());
    EXPECT_EQ(g->QelMouseCol(), 2);
    EXPECT_EQ(g->QelMouseRow(), 2);
    moveTo(center(1, 3));
    EXPECT_FALSE(g->QelBalloonHint()->QelHintVisible());
}

TEST_F(GridMouse, CtrlCCopiesEveryCellOfTheSelection)
{
    fill(3);
    g->SetValue("AGE", "", 1);
    for (const char *f : {"DEPT", "AGE", "CHK"})
        g->SetValue(f, "", 2);
    g->setSelection({1, 1, 3, 3});
    g->setFocus();
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "d1\t\t0\r\n\t\t\r\nd3\t30\t0");
}

TEST_F(GridMouse, SelectAllAndArrowsOverFixedCells)
{
    fill(4);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_A, Qt::ControlModifier);
    const TGridRect all = g->Selection();
    EXPECT_EQ(all, (TGridRect{0, 1, g->GetUseColCount() - 1, 4}));

    g->setQelEditFixedCell(true);
    g->SetVisible(2, 3, true, false);
    QTest::keyClick(g, Qt::Key_Left);
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 4);
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 4) << "no further than the last data row";
}

TEST_F(GridMouse, SpaceTogglesCheckBoxCellOrRowCheck)
{
    g->setQelCheckBoxed(true);
    fill(2);
    int buttons = 0;
    g->OnQelButtonClick = [&](QObject *, int, int) { ++buttons; };
    g->SetValue("CHK", "1", 1);
    g->SetVisible(4, 1, true, false);
    ASSERT_EQ(g->Col(), 4);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(g->GetValue("CHK", "", 1), "0");
    EXPECT_FALSE(g->GetChecked(1));
    EXPECT_EQ(buttons, 1);

    g->SetVisible(2, 2, true, false);
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_TRUE(g->GetChecked(2)) << "a text cell toggles the row's check";
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_FALSE(g->GetChecked(2));
    EXPECT_EQ(buttons, 1);
}

TEST_F(GridMouse, TabLeavesTheGrid)
{
    fill(2);
    for (bool gridTabs : {false, true}) {
        g->setOptions(gridTabs ? g->Options() | goTabs : g->Options() & ~goTabs);
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << gridTabs;
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), before) << gridTabs;
    }
}

TEST_F(GridMouse, SetVisibleClampsToDataCells)
{
    g->setQelSumVisible(true);
    fill(30);
    g->SetVisible(0, 0, true, false);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    g->SetVisible(2, 500, true, false);
    EXPECT_EQ(g->Row(), 30) << "the last data row, not the sum row";
    EXPECT_GE(g->TopRow() + g->VisibleRowCount() - 1, 30);
    g->SetMiddle(2, 15);
    EXPECT_EQ(g->Row(), 15);
    EXPECT_LT(g->TopRow(), 15);
    EXPECT_GT(g->TopRow() + g->VisibleRowCount() - 1, 15);
}

// Scrolling asks again for the current cell, which re-places an open editor.
class ReselectGrid : public TkivInputGrid
{
public:
    using TkivInputGrid::TkivInputGrid;
    std::vector<std::pair<int, int>> asked;

protected:
    bool SelectCell(int col, int row) override
    {
        asked.emplace_back(col, row);
        return TkivInputGrid::SelectCell(col, row);
    }
};

TEST(InputGridScroll, ScrollBarReselectsTheCellAndReports)
{
    QWidget form;
    auto *g = new ReselectGrid(&form);
    g->InitDict(mouseDict());
    g->setRowCount(60);
    form.resize(400, 300);
    g->resize(400, 300);
    form.show();
    g->SetVisible(2, 3, true, false);
    std::vector<std::pair<int, int>> events;
    g->OnQelVScroll = [&](QObject *, qint16 code, qint16 pos) {
        events.emplace_back(code, pos);
        EXPECT_EQ(g->TopRow(), pos) << "reported after scrolling";
    };
    g->asked.clear();
    g->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g->TopRow(), 2);
    EXPECT_EQ(g->asked, (std::vector<std::pair<int, int>>{{2, 3}}));
    g->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    g->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    g->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].first, 1);
    EXPECT_EQ(events[1].first, 3);
    EXPECT_EQ(events[2].first, 6);
    EXPECT_EQ(events[3], (std::pair<int, int>{0, 1})) << "at the top nothing moves";
}

} // namespace
