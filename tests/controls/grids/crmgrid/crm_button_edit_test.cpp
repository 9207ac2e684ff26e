// The lookup edit fed with rows in memory.
#include "controls/grids/crmgrid/crm_button_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "framework/pop_condition.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Each test gets two rows under ID, NAME and PY, with DataIndex 0 and ShowIndex 1, so a chosen row
// stores its ID and shows its NAME; for example, the row "ABC" stores "1".
struct Lookup : ::testing::Test {
    TCRMButtonEdit e;
    TQelRowsDB rows{{"ID", "NAME", "PY"}, {{"1", "ABC", "a"}, {"2", "def", "d"}}};
    void SetUp() override
    {
        e.QelInputPara()->DataIndex = 0;
        e.QelInputPara()->ShowIndex = 1;
    }
};

// The open-data handler supplies the rows itself, so the typed "zz", which matches neither NAME,
// still leaves both rows listed; the handler is asked once, and grid row 2, the second data row
// under the title row, shows "def" in column 1.
TEST_F(Lookup, SuppliedRowsAreNotFilteredByTyping)
{
    int asked = 0;
    e.OnQelOpenData = [&](QObject *, TADOQuery *) {
        ++asked;
        e.UpdateData(&rows);
        return true;
    };
    e.setText("zz");
    e.RunSearch(TkivButtonedEdit::TSearchSource::Timer, true, false);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(e.QelListData().size(), 2u);
    EXPECT_EQ(e.QelDropDownGrid()->Cells(1, 2), "def");
}

// Lower-case "abc" finds the row shown as "ABC" and stores its ID "1"; the field name "py"
// likewise finds column PY.
TEST_F(Lookup, SetTextIgnoresLetterCase)
{
    e.UpdateData(&rows);
    e.SetText("abc");
    EXPECT_EQ(e.QelInputPara()->FieldValue, "1");
    EXPECT_EQ(e.getFieldByName("py", ""), "a");
}

// A cursor with no rows still loads successfully, and reading afterwards stores nothing.
TEST_F(Lookup, EmptyCursorGivesNoRows)
{
    TQelRowsDB empty({"ID", "NAME"}, {});
    EXPECT_TRUE(e.UpdateData(&empty));
    EXPECT_FALSE(e.HasData());
    EXPECT_TRUE(e.QelListData().empty());
    e.ReadData(false, Qt::NoModifier);
    EXPECT_TRUE(e.QelInputPara()->FieldValue.isEmpty());
}

// Align%i is i%3, so c0 to c4 get 0, 1, 2, 0, 1; hiding the first two columns leaves c2, c3 and c4
// with aligns 2, 0 and 1, and the first grid column shows c2's "x".
TEST_F(Lookup, HiddenColumnsAndAlignment)
{
    TQelRowsDB five({"c0", "c1", "c2", "c3", "c4"}, {{"k", "v", "x", "y", "z"}});
    e.UpdateData(&five);
    for (int i = 0; i < 5; ++i)
        e.QelDictList().setValues(QString("Align%1").arg(i), QString::number(i % 3));
    e.QelHideColCount = 2;
    e.ApplyDictColumns();
    e.FillDropDownGrid(QString());
    ASSERT_EQ(e.DictColumns().size(), 3u);
    EXPECT_EQ(e.QelDropDownGrid()->ColCount(), 3);
    EXPECT_EQ(e.QelDropDownGrid()->Cells(0, 1), "x");
    EXPECT_EQ(e.DictColumns()[0].Align, 2);
    EXPECT_EQ(e.DictColumns()[1].Align, 0);
    EXPECT_EQ(e.DictColumns()[2].Align, 1);
}

TEST_F(Lookup, CopyDataTakesRowsColumnsAndSql)
{
    e.UpdateData(&rows);
    e.QelHideColCount = 1;
    e.QelInputPara()->setQelFieldSQL("select 1");
    TCRMButtonEdit other;
    other.CopyData(&e);
    EXPECT_EQ(other.QelAllData().size(), 2u);
    // The count of 3 is the source's ID, NAME and PY columns.
    EXPECT_EQ(other.GetIndexCount(), 3);
    EXPECT_EQ(other.QelHideColCount, 1);
    EXPECT_EQ(other.QelInputPara()->QelFieldSQL(), "select 1");
}

TEST_F(Lookup, SelectedFiresTwiceWithoutAutoSearch)
{
    e.UpdateData(&rows);
    e.FillDropDownGrid(QString());
    e.QelAutoSearch = false;
    int selected = 0;
    e.OnQelSelected = [&](QObject *) { ++selected; };
    e.QelDropDownGrid()->setRow(2);
    e.ReadData(false, Qt::NoModifier);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(e.GetValue(""), "2");
    EXPECT_FALSE(e.QelWaitNext());
}

// The click point lies in column 0, below rows 0 and 1 and two grid lines, halfway down row 2,
// which holds ID "2".
TEST_F(Lookup, SingleClickTakesTheRowOnlyWithClickSelect)
{
    e.UpdateData(&rows);
    e.FillDropDownGrid(QString());
    auto *grid = e.QelDropDownGrid();
    e.show();
    for (bool clickSelect : {false, true}) {
        e.QelClickSelect = clickSelect;
        e.QelInputPara()->FieldValue.clear();
        e.setQelDropVisible(true);
        QApplication::processEvents();
        const QPoint at(grid->ColWidths(0) / 2, grid->RowHeights(0) + grid->RowHeights(1) +
                                                    grid->RowHeights(2) / 2 +
                                                    2 * grid->GridLineWidth());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(e.QelInputPara()->FieldValue, clickSelect ? "2" : "") << clickSelect;
    }
}

} // namespace
