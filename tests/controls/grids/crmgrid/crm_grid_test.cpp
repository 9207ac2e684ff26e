// The data grid fed by its caller: loading, hidden rows, keys, filters and the popup.
#include "controls/grids/crmgrid/crm_grid.h"
#include "controls/grids/crmgrid/crm_grid_filter.h"
#include "controls/grids/trees/tree_view.h"
#include "core/data/qel_recordset_db.h"
#include "platform/ado/ado_query.h"
#include "core/text/token_text.h"
#include "framework/pop_condition.h"
#include "platform/ado/recordset.h"
#include "platform/excel/workbook.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{

// A header line names the attributes and each later line describes one field: A and B as varchar,
// 80 wide, and N as count, 60 wide and aligned 1.
TStringList crmDict()
{
    TStringList lines;
    lines.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_SQL|f_Align");
    lines.Add("A|甲|1|1|80|varchar||0");
    lines.Add("B|乙|1|2|80|varchar||0");
    lines.Add("N|数|1|3|60|count||1");
    return lines;
}

// Each test gets a 400x300 grid with this dictionary; host is set only by hosted(), and TearDown
// detaches the grid first because it is a member and would otherwise be deleted along with its
// parent widget.
struct Crm : ::testing::Test {
    TCrmGrid g;
    std::unique_ptr<QWidget> host;
    void SetUp() override
    {
        g.resize(400, 300);
        g.InitDict(crmDict());
    }
    // Rows "A|B|N" loaded from a cursor.
    void load(const QStringList &rows)
    {
        // Each string splits into one row's A, B and N; for example, "a|x|1" gives A=a, B=x, N=1,
        // and an empty part, as in "|x|3", leaves that field empty.
        std::vector<QStringList> r;
        for (const QString &s : rows)
            r.push_back(s.split('|'));
        TQelRowsDB db({"A", "B", "N"}, r);
        g.UpdateData(&db);
    }
    // A window around the grid; the grid leaves it before the window goes.
    QWidget &hosted(QSize size = QSize(500, 400))
    {
        host = std::make_unique<QWidget>();
        host->resize(size);
        g.setParent(host.get());
        return *host;
    }
    void TearDown() override
    {
        g.setParent(nullptr);
        host.reset();
    }
    int col(const char *f) { return g.GetFieldCol(f); }
    // Row 0 is the title row, so data starts at row 1; rows of height -1 are skipped, and an empty
    // A still adds an entry, so "a,A," means three visible rows, the last one with an empty A.
    QString shown()
    {
        QStringList out;
        for (int r = 1; r < g.GetUseRowCount(); ++r)
            if (g.RowHeights(r) > 0)
                out << g.GetValue("A", "", r);
        return out.join(',');
    }
    void filter(const char *f, const QStringList &values)
    {
        TStringList l;
        for (const QString &v : values)
            l.Add(v);
        g.SetFilterData(col(f), &l);
    }
    // The tree's top node stands for all values; its children are the offered values in order.
    QStringList candidates(const char *f)
    {
        TkivTreeView tv;
        g.InitFilterData(&tv, col(f));
        QStringList out;
        TTreeNode *all = tv.TopItem(0);
        for (int i = 0; i < all->Count(); ++i)
            out << all->Item(i)->Text();
        return out;
    }
};

// Even with no rows the grid keeps the title row plus one empty data row, hence 2 used rows, and
// the row change is reported once.
TEST_F(Crm, EmptyCursorLeavesOneEmptyRowAndReportsTheRow)
{
    int changes = 0;
    g.OnQelRowChange = [&](QObject *, int) { ++changes; };
    TQelRowsDB empty({"A"}, {});
    EXPECT_TRUE(g.UpdateData(&empty));
    EXPECT_EQ(g.GetUseRowCount(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(Crm, DictionaryFromCursorsAndFields)
{
    // Three dictionary records with their attribute fields: exactly three columns.
    TQelRowsDB dict(
        {"f_Name", "f_DisplayName", "f_UseState", "f_ShowOrder", "f_ShowLen"},
        {{"X", "x", "1", "1", "800"}, {"Y", "y", "1", "2", "60"}, {"Z", "z", "1", "3", "60"}});
    // UpdateDict is expected to return false here, although it takes all three records.
    EXPECT_FALSE(g.UpdateDict(&dict));
    EXPECT_EQ(g.GetDictCount(), 3);
    EXPECT_EQ(g.GetUseColCount() - g.GetSysColCount(), 3);
    // A show length of 800 is capped at 400 pixels.
    EXPECT_EQ(g.ColWidths(g.GetFieldCol("X")), 400);

    TStringList attrs;
    attrs.Add("keep");
    // An unknown name returns -1 and leaves attrs as it was; the display name "y" fills attrs with
    // that record's attributes.
    EXPECT_EQ(g.GetDict("nothing", attrs), -1);
    EXPECT_EQ(attrs.Count(), 1);
    EXPECT_GT(g.GetDict("y", attrs), 0);
    EXPECT_EQ(attrs.Values("f_ShowLen"), "60");

    // ReadDict on a field cursor with no rows gives each unknown field default attributes:
    // varchar, length 100 and show length 800.
    TQelRowsDB fields({"P", "Q"}, {});
    EXPECT_FALSE(g.ReadDict(&fields));
    EXPECT_EQ(g.GetDict("P", QStringLiteral("f_DataType")), "varchar");
    EXPECT_EQ(g.GetDict("P", QStringLiteral("f_Length")), "100");
    EXPECT_EQ(g.GetDict("P", QStringLiteral("f_ShowLen")), "800");
}

TEST_F(Crm, ErrorHintStopsAfterOneMoreLineThanAsked)
{
    load({"a|x|1", "b|y|2", "c|z|3"});
    for (int r = 1; r <= 3; ++r)
        g.SetError(true, QStringLiteral("错%1").arg(r), col("A"), r);
    // With three errors, asking for 0 gives one line, 2 gives three, and 9 still gives three
    // because only three rows carry errors; each line ends with CRLF.
    EXPECT_EQ(g.GetErrorHint(0), "第【1】行错1\r\n");
    EXPECT_EQ(g.GetErrorHint(2).count("\r\n"), 3);
    EXPECT_EQ(g.GetErrorHint(9).count("\r\n"), 3);
}

TEST_F(Crm, HiddenRowsStayOutOfSumsAndCheckedValuesButTitleBoxChecksThem)
{
    g.setQelSumVisible(true);
    g.setQelCheckBoxed(true);
    load({"a|x|1", "b|y|2", "c|z|4"});
    // Row 2 (b, N=2) is hidden, so the sum is 1+4=5; checking the title box checks row 2 as well,
    // yet the checked count and the checked A values take only the visible rows a and c.
    g.setRowHeights(2, -1);
    g.SumValue("N");
    EXPECT_EQ(g.GetSumText(col("N")), "5");
    g.SetChecked(true, 0);
    EXPECT_TRUE(g.GetChecked(2));
    EXPECT_EQ(g.GetCheckedCount(), 2);
    EXPECT_EQ(g.GetCheckedValue("A"), "a,c");
}

TEST_F(Crm, ArrowsAndEnterSkipHiddenRows)
{
    load({"1|x|1", "2|x|1", "3|x|1", "4|x|1", "5|x|1", "6|x|1"});
    for (int r = 3; r <= 5; ++r)
        g.setRowHeights(r, -1);
    int dbl = 0;
    g.OnDblClick = [&](QObject *) { ++dbl; };
    // Rows 3 to 5 are hidden and SetVisible puts the current row on 2: Down jumps to 6, Down again
    // stays, Up returns to 2, and Enter fires OnDblClick once.
    g.SetVisible(col("A"), 2, true, false);
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 6);
    QTest::keyClick(&g, Qt::Key_Down); // the last visible row stays
    EXPECT_EQ(g.Row(), 6);
    QTest::keyClick(&g, Qt::Key_Up);
    EXPECT_EQ(g.Row(), 2);
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(dbl, 1);
    EXPECT_FALSE(g.GetVisible(4));
    EXPECT_EQ(g.NextVisibleRow(2, true), 6);
}

TEST_F(Crm, TitleRowParametersSurviveReloadsAndLayoutChanges)
{
    load({"a|x|1"});
    const int a = col("A");
    filter("A", {"a"});
    load({"b|y|2", "a|z|1"});
    EXPECT_TRUE(g.HasFilterData(a));
    // The filter on A, set before the second load, remains after it and after this relayout, which
    // leaves only the title row and one empty row.
    g.setQelCheckBoxed(true); // re-lays the columns and empties the rows
    EXPECT_EQ(g.GetUseRowCount(), 2);
    EXPECT_TRUE(g.HasFilterData(a));
}

TEST_F(Crm, FilterEdgeCases)
{
    load({"a|x|1", "A|y|2", "|x|3", "b|y|4"});
    // Case variants are listed once; "[空白]" always comes last.
    EXPECT_EQ(candidates("A").join(','), "a,b,[空白]");
    EXPECT_EQ(candidates("N").join(','), "1,2,3,4,[空白]");

    // Keeping a and blank shows rows a and A and the row with an empty name, so shown() ends with
    // an empty entry.
    filter("A", {"a", "[空白]"});
    g.ApplyFilterData();
    EXPECT_EQ(shown(), "a,A,");
    // Column B offers only values of rows A lets through; A offers every row's value.
    filter("B", {"x"});
    g.ApplyFilterData();
    EXPECT_EQ(shown(), "a,");
    // The candidates follow the other columns' filters: with B kept to x, only "a|x|1" and "|x|3"
    // pass, so A offers a and blank, and N offers 1 and 3.
    EXPECT_EQ(candidates("A").join(','), "a,[空白]");
    EXPECT_EQ(candidates("N").join(','), "1,3,[空白]");

    // An empty value list keeps nothing, so every row is hidden.
    filter("A", {});
    g.ApplyFilterData();
    EXPECT_EQ(shown(), "");
    g.setQelDataFilter(true); // a change clears every filter
    EXPECT_EQ(shown(), "a,A,,b");
    EXPECT_FALSE(g.HasFilterData(col("A")));
}

TEST_F(Crm, RowsHiddenAndShownAgainKeepTheirHeight)
{
    load({"a|x|1", "b|x|2"});
    g.setRowHeights(1, 40);
    filter("A", {"b"});
    g.ApplyFilterData();
    // Row 1's explicit height of 40 is hidden as -1 by the filter and returns as 40 once a nullptr
    // list removes the filter; row 2 was never hidden and keeps the default height.
    EXPECT_EQ(g.RowHeights(1), -1);
    g.SetFilterData(col("A"), nullptr);
    g.ApplyFilterData();
    EXPECT_EQ(g.RowHeights(1), 40);
    EXPECT_EQ(g.RowHeights(2), g.DefaultRowHeight());
}

TEST_F(Crm, ValuesWithLineBreaksAcrossTwoFilteredColumns)
{
    load({"a\r\nb|x\ny|1", "c|z|2"});
    // Line breaks are dropped when values are compared and listed: A's "a\r\nb" matches the filter
    // value "ab", and B's "x\ny" is offered as "xy".
    filter("A", {"ab"});
    g.ApplyFilterData();
    EXPECT_EQ(shown(), "a\r\nb");
    // The visible row's value of B is offered, as ApplyFilterData sees it.
    EXPECT_EQ(candidates("B").join(','), "xy,[空白]");
}

TEST_F(Crm, PopupAppliesOnOkAndCancelsOnDeactivation)
{
    QWidget &window = hosted();
    g.setQelDataFilter(true);
    load({"a|x|1", "b|y|2"});
    window.show();
    const QRect title = g.GetCellRect(col("A"), 0);
    // The button point is 4 pixels in from the title cell's right edge; a point 2 pixels from its
    // left edge is no button, so it gives -1.
    const QPoint button(title.right() - 4, title.center().y());
    EXPECT_EQ(g.ClickFilterButton(button.x(), button.y()), col("A"));
    EXPECT_EQ(g.ClickFilterButton(title.left() + 2, button.y()), -1);
    bool titleClicked = false;
    g.OnQelTitleClick = [&](QObject *, int, bool &) { titleClicked = true; };
    g.setQelSortTitle(true);
    // Even with title sorting on, a click on the filter button opens the popup with no title-click
    // event and no sort.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, button);
    auto *popup = g.findChild<TfrmCRmGridDataFilter *>();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(titleClicked);
    EXPECT_TRUE(g.QelSortData().Text().isEmpty());
    QPointer<TfrmCRmGridDataFilter> alive(popup);

    // Losing the activation closes without a change.
    TTreeNode *all = popup->stv->TopItem(0);
    popup->stv->SetNodeCheckeState(all->Item(0), 1);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(popup, &deactivate);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(g.HasFilterData(col("A")));

    // Opened again, the all node starts in state 2, as for a column with no filter; the search for
    // "B" sets "b" to 2 and "a" to 1, so letter case is ignored, and OK keeps only b.
    popup = g.ShowFilterPopup(col("A"));
    all = popup->stv->TopItem(0);
    EXPECT_EQ(popup->stv->GetNodeCheckeState(all), 2);
    popup->cbe->setText("B");
    popup->cbeExit(); // the search checks what contains the text
    EXPECT_EQ(popup->stv->GetNodeCheckeState(all->Item(1)), 2);
    EXPECT_EQ(popup->stv->GetNodeCheckeState(all->Item(0)), 1);
    popup->bbOK->click();
    EXPECT_EQ(shown(), "b");

    // All checked again removes the filter.
    popup = g.ShowFilterPopup(col("A"));
    popup->stv->SetNodeCheckeState(popup->stv->TopItem(0), 2);
    popup->bbOK->click();
    EXPECT_FALSE(g.HasFilterData(col("A")));
    EXPECT_EQ(shown(), "a,b");
}

TEST_F(Crm, SortReappliesFilters)
{
    g.setQelDataFilter(true);
    load({"b|x|1", "a|y|2", "c|x|3"});
    filter("B", {"x"});
    g.ApplyFilterData();
    // A value written after filtering: only a new filtering hides its row.
    g.SetValue("B", "y", 3);
    EXPECT_EQ(shown(), "b,c");
    // Sorting by A gives a(y), b(x), c(y); the sort applies the B filter again, so the row edited
    // to y is hidden and only b shows.
    g.QelSort(col("A"), true, false, true);
    EXPECT_EQ(shown(), "b");
}

// Loading again after a filter shows every row, and the scroll bar spans them all as after
// a first load.
TEST_F(Crm, ReloadAfterAFilterShowsAndScrollsOverEveryRow)
{
    // One row in three (i%3==0) has B=y, so the filter keeps 100 of 300 rows and the scroll range
    // shrinks; the reload must show all 300 (299 commas) and bring back the first range.
    QStringList rows;
    for (int i = 0; i < 300; ++i)
        rows << QStringLiteral("r%1|%2|1").arg(i).arg(i % 3 ? "x" : "y");
    load(rows);
    const int fullRange = g.verticalScrollBar()->maximum();
    ASSERT_GT(fullRange, 0);
    filter("B", {"y"});
    g.ApplyFilterData();
    ASSERT_LT(g.verticalScrollBar()->maximum(), fullRange);
    load(rows);
    EXPECT_EQ(shown().count(','), 299);
    EXPECT_EQ(g.verticalScrollBar()->maximum(), fullRange);
}

TEST_F(Crm, FilterValuesListInTheSortOrderWhateverTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The default locale becomes US English, and the destructor of restore puts the saved one back
    // however the test ends.
    struct Restore {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{saved};
    // Mixed Latin and Han names check that the filter list follows the sorted row order rather
    // than the order of the default locale.
    load({"张三|x|1", "Bob|x|2", "李四|x|3", "阿强|x|4", "王五|x|5", "alice|x|6"});
    g.QelSort(col("A"), true, false, true);
    QStringList sorted;
    for (int r = 1; r < g.GetUseRowCount(); ++r)
        sorted << g.GetValue("A", "", r);
    QStringList listed = candidates("A");
    listed.removeAll(TCrmGrid::BlankValue());
    EXPECT_EQ(listed.join(",").toStdString(), sorted.join(",").toStdString());
    // Latin before Han, as a Chinese system orders them; Han by pinyin.
    EXPECT_EQ(sorted.join(",").toStdString(), "alice,Bob,阿强,李四,王五,张三");
}

TEST_F(Crm, AClosedQueryKeepsTheRowsAndTheirEdits)
{
    auto rs = std::make_shared<TRecordset>(
        std::vector<TFieldDef>{MakeFieldDef("A", adVarWChar, 20), MakeFieldDef("B", adVarWChar, 20)});
    rs->AppendRecord({"first", "x"});
    rs->AppendRecord({"second", "y"});
    TADOQuery open;
    open.setRecordset(rs);
    int opened = 0;
    g.OnQelOpenedData = [&](QObject *) { ++opened; };
    // The first load comes from an open recordset; a default TADOQuery returns false and leaves
    // the rows, the edited cell and its modified flag as they were, without a second opened event,
    // while a null query empties the grid.
    ASSERT_TRUE(g.UpdateData(&open));
    g.SetValue("B", "edited", 1);
    TADOQuery failed; // what an owner's failed request leaves
    EXPECT_FALSE(g.UpdateData(&failed));
    EXPECT_EQ(shown(), "first,second");
    EXPECT_EQ(g.GetValue("B", "", 1), "edited");
    EXPECT_TRUE(g.GetModified(1));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(g.UpdateData(static_cast<TADOQuery *>(nullptr)));
    EXPECT_EQ(shown(), "") << "no query at all: the grid is emptied";
}

TEST_F(Crm, SystemColumnSettersChangeNothingAtTheirValue)
{
    load({"a|x|1", "b|y|2"});
    // Setting check boxes and line numbers to the values they already have leaves the loaded rows
    // in place.
    g.setQelCheckBoxed(g.QelCheckBoxed());
    g.setQelLineNumber(g.QelLineNumber());
    EXPECT_EQ(shown(), "a,b");
    // Through the input grid's interface too: a change lays out anew and clears the rows.
    TkivInputGrid &base = g;
    base.setQelCheckBoxed(!g.QelCheckBoxed());
    EXPECT_EQ(shown(), "");
}

TEST_F(Crm, RowOperationsKeepEachRowsFilterState)
{
    g.setQelDataFilter(true);
    g.setQelSumVisible(true);
    // Rows a, b, c, d, a carry N = 1, 2, 4, 8, 16; filtering A to a and c shows rows 1, 3 and 5,
    // summing 1+4+16=21.
    load({"a|x|1", "b|x|2", "c|x|4", "d|x|8", "a|x|16"});
    filter("A", {"a", "c"});
    g.ApplyFilterData();
    ASSERT_EQ(shown(), "a,c,a");
    auto sum = [&] {
        g.SumValue("N");
        return g.GetSumText(col("N"));
    };
    ASSERT_EQ(sum(), "21");
    struct Case {
        const char *what;
        std::function<void()> op;
        const char *shown;
        const char *sum;
    };
    // The cases run in order on one grid, each starting from the last: deleting the first a leaves
    // c,a at 20; the inserted empty row shows; moving it down 2 puts it between c and the hidden
    // d; moving row 5 (a) up 3 puts it at row 2. Hidden rows stay hidden as they move, and the
    // empty row adds nothing, so the sum stays 20.
    for (const Case &k : {
             Case{"delete row 1", [&] { g.DeleteRow(1); }, "c,a", "20"},
             Case{"insert before row 1", [&] { g.InsertRow(1); }, ",c,a", "20"},
             Case{"move row 1 down by 2", [&] { g.RowMoveDown(2, 1); }, "c,,a", "20"},
             Case{"move row 5 up by 3", [&] { g.RowMoveUp(3, 5); }, "a,c,", "20"},
         }) {
        k.op();
        EXPECT_EQ(shown(), k.shown) << k.what;
        EXPECT_EQ(sum(), k.sum) << k.what;
    }
}

TEST_F(Crm, SortingRebuildsMergedBlocksFromTheSortedRows)
{
    g.setQelSumVisible(true);
    load({"丁|p|5", "甲|r|5", "丙|q|7", "乙|s|100"});
    // N of rows 1 and 2 (both 5) is merged, so the sum counts the block once: 5+7+100=112.
    g.MergeCell(TGridRect{col("N"), 1, col("N"), 2});
    auto cells = [&] {
        QStringList out;
        for (int r = 1; r < g.GetUseRowCount(); ++r)
            out << g.GetValue("A", "", r) + "=" + g.GetCellData(col("N"), r);
        return out.join(',');
    };
    struct Case {
        const char *what;
        std::function<void()> sort;
        const char *cells;
    };
    // Both sorts by A keep 丁 and 甲, each holding 5, next to each other, so one merged block is
    // rebuilt from them and the sum stays 112.
    for (const Case &k : {
             Case{"title sort by A", [&] { g.QelSort(col("A"), true, false, true); },
                  "丙=7,丁=5,甲=5,乙=100"},
             Case{"field sort by A descending", [&] { g.QelSort("A", "0", "0"); },
                  "乙=100,甲=5,丁=5,丙=7"},
         }) {
        k.sort();
        EXPECT_EQ(cells(), k.cells) << k.what;
        ASSERT_EQ(g.QelMergeCells().size(), 1u) << k.what;
        g.SumValue("N");
        EXPECT_EQ(g.GetSumText(col("N")), "112") << k.what;
    }
    // Sorted apart, the block's rows are single rows again, each showing and counting its 5.
    g.QelSort("B", "1", "0");
    EXPECT_TRUE(g.QelMergeCells().empty());
    EXPECT_EQ(cells(), "丁=5,丙=7,甲=5,乙=100");
    g.SumValue("N");
    EXPECT_EQ(g.GetSumText(col("N")), "117");
}

TEST_F(Crm, AFilterHidingABlocksTopRowKeepsTheBlockInTheSum)
{
    g.setQelSumVisible(true);
    load({"a|x|5", "b|x|5", "c|x|7"});
    g.MergeCell(TGridRect{col("N"), 1, col("N"), 2});
    g.SumValue("N");
    ASSERT_EQ(g.GetSumText(col("N")), "12");
    // With block rows 1 and 2 at 5 and row 3 at 7, hiding row 1 keeps 12, and hiding row 2 as well
    // leaves only the 7.
    g.setRowHeights(1, -1);
    g.SumValue("N");
    EXPECT_EQ(g.GetSumText(col("N")), "12") << "row 2 still shows the block's 5";
    g.setRowHeights(2, -1);
    g.SumValue("N");
    EXPECT_EQ(g.GetSumText(col("N")), "7");
}

TEST_F(Crm, SecretFieldsLeaveTheGridMasked)
{
    QWidget &window = hosted();
    window.show();
    load({"13812345678|x|1", "13987654321|y|2"});
    // At 40 pixels the eleven-digit number overflows, which makes a hint; the hint, the Ctrl+C
    // text of both selected rows joined by CRLF, and every cell written to the workbook show only
    // the masked form.
    g.setColWidths(col("A"), 40);
    g.AddSecretField("A");
    const QString masked = MaskSecretText("13812345678");
    ASSERT_NE(masked, "13812345678");
    g.grab(); // drawing notes which cells overflow
    QString hint;
    g.OnQelCellHint = [&](QObject *, int, int, QString &h, QPoint &) { hint = h; };
    const QPoint p = g.CellRect(col("A"), 1).center();
    QMouseEvent move(QEvent::MouseMove, p, g.viewport()->mapToGlobal(p), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &move);
    EXPECT_EQ(hint, masked);
    g.setSelection({col("A"), 1, col("A"), 2});
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              masked + "\r\n" + MaskSecretText("13987654321"));
    QTemporaryDir dir;
    const QString file = dir.filePath("secret.xlsx");
    QString error;
    ASSERT_FALSE(g.SaveToExcellSheet(file, 1, false, &error).isEmpty()) << error.toStdString();
    TWorkbook wb;
    ASSERT_TRUE(wb.Open(file, &error)) << error.toStdString();
    const TWorksheet *ws = wb.Sheet(1);
    ASSERT_NE(ws, nullptr);
    QStringList cellsOut;
    for (const auto &[key, v] : ws->Cells()) {
        Q_UNUSED(v);
        cellsOut << ws->Text(key.first, key.second);
    }
    EXPECT_FALSE(cellsOut.join('|').contains("13812345678")) << cellsOut.join('|').toStdString();
    EXPECT_TRUE(cellsOut.join('|').contains(masked)) << cellsOut.join('|').toStdString();
}

TEST_F(Crm, WrappedRowsGrowUpToTheLimit)
{
    g.setQelWrapText(true);
    g.setQelAutoRowHeight(true);
    g.setQelMaxRowHeight(60);
    load({QString(40, QChar(u'字')) + "|x|1", "b|x|2"});
    g.setColWidths(col("A"), 60);
    g.setRowHeights(2, 80);
    g.SetValue("A", QString(40, QChar(u'字')), 2);
    // Once rendered, row 1 grows for its wrapped text and row 2 drops from its set 80, both to the
    // 60-pixel limit.
    QImage img(g.size(), QImage::Format_RGB32);
    g.render(&img);
    EXPECT_EQ(g.RowHeights(1), 60);
    EXPECT_EQ(g.RowHeights(2), 60);
}

TEST_F(Crm, ExportWritesEveryRowInTheGridFontAndOpensNoBrowser)
{
    QTemporaryDir dir;
    g.setQelCheckBoxed(true);
    load({"a|x|1", "b|y|2"});
    // No row is ever checked, yet the export event reports a row count of 3, matching the title
    // row and both data rows; the style s1 carries the grid font's family and bold, and the
    // show-file hook is never called, then reset to nullptr for later tests.
    g.SetParas("SaveCheckedToExcel", "1", 0); // the input grid's checked-only mode
    QFont f("WenQuanYi Micro Hei");
    f.setPointSize(12);
    f.setBold(true);
    g.setFont(f);
    int shownFiles = 0;
    TkivInputGrid::SetShowExportedFile([&](const QString &) { ++shownFiles; });
    int rows = 0;
    QString fontName;
    bool bold = false;
    g.OnQelExportExcel = [&](QObject *, TWorksheet *ws, int r, int) {
        rows = r;
        ASSERT_NE(ws->CellStyle(), nullptr);
        EXPECT_EQ(ws->CellStyle()->Name, "s1");
        fontName = ws->CellStyle()->FontName;
        bold = ws->CellStyle()->Bold;
    };
    const QString name = dir.filePath("out.xlsx");
    EXPECT_EQ(g.SaveToExcellSheet(name, 1, false, nullptr), name);
    TkivInputGrid::SetShowExportedFile(nullptr);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(fontName, f.family());
    EXPECT_TRUE(bold);
    EXPECT_EQ(shownFiles, 0);
}

TEST_F(Crm, ImportKeepsTheSheetPositions)
{
    QTemporaryDir dir;
    TWorkbook wb;
    wb.New();
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            wb.Sheet(1)->SetText(r, c, QString("'%1%2").arg(r).arg(c));
    const QString name = dir.filePath("in.xlsx");
    ASSERT_TRUE(wb.SaveAs(name));
    // Each text starts with an apostrophe, which the load drops ("11"); the 3x4 sheet becomes 4
    // rows and 5 columns, and sheet cell (row r, column c) lands in Cells(c, r).
    ASSERT_TRUE(g.LoadFromExcelSheet(name, 1));
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.Cells(1, 1), "11");
    EXPECT_EQ(g.Cells(4, 3), "34");
}

TEST_F(Crm, CheckBoxClickReportsTwice)
{
    TStringList dict = crmDict();
    dict.Add("CHK|选择|1|4|40|bit||0");
    g.InitDict(dict);
    g.setQelEdit(true);
    hosted().show();
    load({"a|x|1", "b|y|2"});
    int clicks = 0;
    g.OnQelButtonClick = [&](QObject *, int, int) { ++clicks; };
    // CHK is a fourth field of type bit; one click in edit mode sets row 1 to "1" and raises the
    // button-click event twice.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.CellRect(col("CHK"), 1).center());
    EXPECT_EQ(g.GetValue("CHK", "", 1), "1");
    EXPECT_EQ(clicks, 2);
}

TEST_F(Crm, CursorRowsKeepEveryFieldAfterTheCursorIsGone)
{
    load({"a||1", "b|y|2"}); // the cursor is destroyed inside
    // load() destroys its cursor on return; row 1's empty B still reads as "B=", and a value
    // written later replaces it.
    EXPECT_EQ(g.GetValues(1), "A=a\r\nB=\r\nN=1");
    g.SetValue("B", "z", 1);
    EXPECT_EQ(g.GetValues(1), "A=a\r\nB=z\r\nN=1");
    EXPECT_EQ(g.GetValues(2), "A=b\r\nB=y\r\nN=2");
    EXPECT_EQ(g.GetCellData(col("N"), 2), "2");
}

TEST_F(Crm, FrozenRowsAreKeptAndReadAsCopiedRowsWould)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("A", adVarWChar, 20), MakeFieldDef("B", adVarWChar, 20),
        MakeFieldDef("N", adInteger)});
    rs->AppendRecord({"b", QVariant(), 2});
    rs->AppendRecord({"a", "x", 1});
    rs->AppendRecord({"c", "", QVariant()});
    // Sorted by A, the recordset reads a, b, c; row 2 shows its null B as empty, and every load
    // leaves the cursor at record 3.
    ASSERT_TRUE(rs->setSort("A"));
    auto rows = [&] {
        QStringList out;
        for (int r = 1; r < g.GetUseRowCount(); ++r)
            out << g.GetValues(r);
        return out;
    };
    quint32 endedAt = 0;
    auto loadFrom = [&] {
        TQelRecordsetDB cursor(rs);
        g.UpdateData(&cursor);
        endedAt = cursor.RecNo();
    };
    loadFrom(); // not frozen: copied
    // A use count of 1 after loading from the unfrozen recordset means the grid kept no reference
    // to it.
    EXPECT_EQ(rs.use_count(), 1);
    const QStringList copied = rows();
    ASSERT_EQ(copied.size(), 3);
    EXPECT_EQ(copied[0], "A=a\r\nB=x\r\nN=1");
    EXPECT_EQ(copied[1], "A=b\r\nB=\r\nN=2");
    EXPECT_EQ(endedAt, 3u);

    rs->Freeze();
    // Frozen, the recordset loads the same values; the later DESC sort, the reuse with one integer
    // field Z and the Close all leave the grid's rows as first read, and writing B in the grid
    // leaves the recordset's x unchanged.
    loadFrom();
    EXPECT_EQ(rows(), copied);
    EXPECT_EQ(endedAt, 3u);
    // The owner's later sort is its own; a written cell is the grid's own.
    ASSERT_TRUE(rs->setSort("A DESC"));
    g.SetValue("B", "z", 1);
    EXPECT_EQ(g.GetValues(1), "A=a\r\nB=z\r\nN=1");
    EXPECT_EQ(g.GetValues(2), copied[1]);
    ASSERT_TRUE(rs->Locate("A", "a"));
    EXPECT_EQ(rs->FieldByName("B")->AsString(), QStringLiteral("x"));

    // The owner reuses its recordset object for other rows: the grid keeps showing its own.
    rs->Reset({MakeFieldDef("Z", adInteger)});
    for (int i = 0; i < 5; ++i)
        rs->AppendRecord({i});
    EXPECT_EQ(g.GetValues(2), copied[1]);
    EXPECT_EQ(g.GetValues(3), copied[2]);
    rs->Close();
    EXPECT_EQ(g.GetValues(3), copied[2]);
}

TEST_F(Crm, TitleClicksSortOnlyFieldColumns)
{
    hosted().show();
    g.setQelSortTitle(true);
    load({"b|x|1", "a|y|2"});
    const int extra = g.ColCount();
    // The extra column past the fields gets width 40 so it can be clicked: its title click raises
    // the event but sorts nothing, while a click on A's title sorts ascending and puts a first.
    g.setColCount(extra + 1);
    g.setColWidths(extra, 40);
    int titleClicks = 0;
    g.OnQelTitleClick = [&](QObject *, int, bool &) { ++titleClicks; };
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.CellRect(extra, 0).center());
    EXPECT_EQ(titleClicks, 1);
    EXPECT_TRUE(g.QelSortData().Text().isEmpty());
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.CellRect(col("A"), 0).center());
    EXPECT_EQ(g.GetValue("A", "", 1), "a");
}

TEST_F(Crm, TitleRowNeverTakesButtonOrProgressStyle)
{
    TStringList dict = crmDict();
    dict.Add("BTN|按钮|1|4|40|button||0");
    dict.Add("PRG|进度|1|5|40|Process||0");
    g.InitDict(dict);
    load({"a|x|1"});
    // With no fixed rows, row 0 is no longer a title row, yet the button and progress fields still
    // draw it as text, while row 1 takes their own styles.
    g.setFixedRows(0);
    for (const char *f : {"BTN", "PRG"}) {
        EXPECT_EQ(g.GetCellDrawStyle(col(f), 0), cdsText) << f;
        EXPECT_NE(g.GetCellDrawStyle(col(f), 1), cdsText) << f;
    }
}

TEST_F(Crm, WheelSkipsHiddenRows)
{
    load({"1|x|1", "2|x|1", "3|x|1", "4|x|1", "5|x|1", "6|x|1"});
    for (int r = 3; r <= 5; ++r)
        g.setRowHeights(r, -1);
    g.setQelScrollSelect(true);
    g.SetVisible(col("A"), 2, true, false);
    auto wheel = [&](int delta) {
        const QPoint p = g.CellRect(col("A"), 1).center();
        QWheelEvent e(p, g.viewport()->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g.viewport(), &e);
    };
    // Scroll selection moves like the arrows: one notch down (-120) goes from row 2 past the
    // hidden 3 to 5 to row 6, another stays on 6, and one notch up returns to 2.
    wheel(-120);
    EXPECT_EQ(g.Row(), 6);
    wheel(-120);
    EXPECT_EQ(g.Row(), 6);
    wheel(120);
    EXPECT_EQ(g.Row(), 2);
}

TEST_F(Crm, OverflowingCellsHintTheirTextUnlessMarked)
{
    const QString text(30, QChar(u'长'));
    load({text + "|x|1", "b|x|2"});
    g.grab(); // drawing notes which cells overflow
    QString seen = "none";
    g.OnQelCellHint = [&](QObject *, int, int, QString &hint, QPoint &) { seen = hint; };
    auto moveTo = [&](int c, int r) {
        const QPoint p = g.CellRect(c, r).center();
        QMouseEvent move(QEvent::MouseMove, p, g.viewport()->mapToGlobal(p), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g.viewport(), &move);
    };
    // Row 1's thirty characters overflow, so its hint is the full text, and row 2's short b gives
    // an empty hint; an error message replaces the overflow text, and with automatic overflow
    // hints off the hint is empty again.
    moveTo(col("A"), 1);
    EXPECT_EQ(seen, text);
    moveTo(col("A"), 2);
    EXPECT_EQ(seen, "");
    g.SetError(true, "太长", col("A"), 1);
    moveTo(col("A"), 1);
    EXPECT_EQ(seen, "太长");
    g.SetError(false, "", col("A"), 1);
    g.setQelAutoHintOverload(false);
    moveTo(col("B"), 1);
    moveTo(col("A"), 1);
    EXPECT_EQ(seen, "");
}

TEST_F(Crm, HiddenEditorsStillStoreTheirValues)
{
    TStringList dict = crmDict();
    dict.Add("D|日期|1|4|140|datetime||0");
    g.InitDict(dict);
    QWidget &window = hosted();
    window.show();
    QApplication::setActiveWindow(&window);
    load({"a|x|1"});
    g.setQelEdit(true);
    g.setFocus();
    g.SetVisible(col("A"), 1, true, false);
    ASSERT_TRUE(g.MemoEdit()->isVisible());
    // The editors are hidden before their values are set, yet each value still reaches the cell;
    // the date editor stores yyyy-MM-dd HH:mm:ss.
    g.HideEditor();
    g.MemoEdit()->setText("新");
    EXPECT_EQ(g.GetValue("A", "", 1), "新");

    g.setFocus();
    g.SetVisible(col("D"), 1, true, false);
    ASSERT_TRUE(g.DateTimeEdit()->isVisible());
    g.HideEditor();
    g.DateTimeEdit()->setDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(g.GetValue("D", "", 1), "2024-05-06 07:08:09");
}

TEST_F(Crm, TitleCheckBoxCentresOnTheTitleRow)
{
    TStringList dict = crmDict();
    dict.Add("CHK|选|1|4|60|bit||0");
    g.InitDict(dict);
    g.OnQelTitleCheckBox = [](QObject *, int, bool &draw) { draw = true; };
    load({"a|x|1", "b|y|0"});
    const int c = col("CHK");
    // The title cell spans two rows; the box stays on the title row's middle.
    g.setQelMergeColor(true);
    g.AddMerge(TGridRect{c, 0, c, 1});
    const QImage img = g.grab().toImage();
    const QRect cell = g.CellRect(c, 0).translated(g.viewport()->pos());
    // The box's top edge: the first line of the cell dark across the box's width.
    int top = -1;
    // The scan covers at most two title-row heights from the cell top and takes the first line on
    // which at least 11 of the 13 pixels from left+4 are darker than gray 200; for example, a
    // 25-pixel title row puts that line at offset (25-13)/2=6.
    for (int y = cell.top(); y < cell.top() + 2 * g.RowHeights(0) && top < 0; ++y) {
        int dark = 0;
        for (int x = cell.left() + 4; x < cell.left() + 4 + 13; ++x)
            dark += qGray(img.pixel(x, y)) < 200;
        if (dark >= 11)
            top = y;
    }
    EXPECT_EQ(top - cell.top(), (g.RowHeights(0) - 13) / 2);
}

TEST_F(Crm, PopupSitsUnderItsButtonAndKeepsOffTheScreenEdges)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget &window = hosted(QSize(400, 300));
    g.setQelDataFilter(true);
    load({"a|x|1", "b|y|2"});
    const int a = col("A");
    g.setColWidths(a, 300);
    auto open = [&](const QPoint &hostAt) {
        window.move(hostAt);
        window.show();
        QApplication::processEvents();
        TfrmCRmGridDataFilter *p = g.ShowFilterPopup(a);
        const QRect cell = g.GetCellRect(a, 0);
        const QPoint corner =
            g.viewport()->mapToGlobal(QPoint(cell.right() + 1, cell.bottom() + 1));
        const QRect at = p->geometry();
        p->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::make_pair(at, corner);
    };
    // Clear of the edges: right-aligned with the title cell, just under it, framed.
    auto [at, corner] = open(work.topLeft() + QPoint(300, 20));
    // The popup is 260x258; with the host window 300 pixels in and 20 down, it is right-aligned
    // with the title cell's bottom-right corner and opens just below it.
    EXPECT_EQ(at.size(), QSize(260, 258));
    EXPECT_EQ(at.topLeft(), QPoint(corner.x() - 260, corner.y()));
    // Near the bottom it opens above the point, near the right to the left of it.
    std::tie(at, corner) = open(QPoint(work.left() + 300, work.height() - 120));
    // When the host window is placed 120 pixels above the work area's bottom, the popup opens
    // above the corner, at the corner's y minus 258.
    EXPECT_EQ(at.topLeft(), QPoint(corner.x() - 260, corner.y() - 258));
    std::tie(at, corner) = open(QPoint(work.width() - 60, work.top() + 20));
    // At 60 pixels from the right edge the popup moves a further 260 pixels to the left.
    EXPECT_EQ(at.topLeft(), QPoint(corner.x() - 2 * 260, corner.y()));
}

TEST_F(Crm, PopupHasADialogFrame)
{
    g.setQelDataFilter(true);
    load({"a|x|1"});
    TfrmCRmGridDataFilter *p = g.ShowFilterPopup(col("A"));
    // The inner panel is inset 3 pixels on each side: 254+6=260 and 252+6=258, the popup size
    // checked above.
    EXPECT_EQ(p->kivPanel1->geometry(), QRect(3, 3, 254, 252));
    const QImage img = p->grab().toImage();
    // Light on the outer left edge, dark on the outer right one.
    EXPECT_GT(qGray(img.pixel(0, 5)), 200);
    EXPECT_LT(qGray(img.pixel(p->width() - 1, 5)), 140);
    p->close();
}

} // namespace
