// The shared edit-dialog base and paging frame: page arithmetic and its text, typed pages,
// a stored page size that is no page size, the navigator over a list grid, the continuous
// box and the code-lookup binding.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/input_para.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "framework/fr_record.h"
#include "modules/shared/baseforms/input_base.h"
#include "modules/shared/baseforms/set_page.h"
#include "tests/support/module_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace qelinpatienttest;

namespace
{
// A bare TfInputBase whose reload action records the bound grid's current row. It reports success
// or failure through m_isNoErr, as reloadWorks says.
class PlainDialog : public TfInputBase
{
public:
    PlainDialog()
    {
        ac_Reload->OnExecute = [this](QObject *) {
            reloads << BoundGrid()->Row();
            m_isNoErr = reloadWorks;
        };
        FormCreate();
    }
    QList<int> reloads;
    bool reloadWorks = true;
};

// In this fixture's use of the bar's buttons, 0 goes to the first page, 1 back, 2 next, 3 to the
// last page, and 4 opens the page panel.
class Paging : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        bar.setQelNavigateCount(5);
        bar.setQelNavigateIndex(0);
        bar.AddPanel(QString(), 200);
    }
    // The frame on the bar with page size 100 and a counting refresh.
    void bind(const QString &storedSize = QStringLiteral("100"))
    {
        // The size is stored before SetStatusBar, so the frame reads it when bound.
        // StoredPageSizeThatIsNoPageSizeReadsAsHundred depends on this.
        session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("PageSize"),
                                    storedSize);
        // Each refresh the frame asks for is counted. enabled and the page panel test read the
        // count.
        frame.SetStatusBar(&bar, [this] { ++refreshes; });
    }
    // Whether a click on the bar's button reaches the frame (the page is put back after).
    bool enabled(int button)
    {
        // A disabled button sends no refresh, so a changed count shows the click got through.
        const int page = frame.PageNumber();
        const int before = refreshes;
        bar.NavigateButton(button)->click();
        const bool reached = refreshes > before;
        frame.setPageNumber(page);
        // Setting the same total again redoes the text and button states for the restored page.
        frame.SetTotalRecord(frame.TotalRecord());
        return reached;
    }

    QWidget host;
    TkivStatusBar bar{&host};
    TfrSetPage frame{&host};
    int refreshes = 0;
};
} // namespace

// The text reads first - last record, total, page and page count, and page size. For 101 records
// on page 2 that is "101 - 101" of 2 pages. An empty list reads "1 - 0" with 0 pages and every
// button off.
TEST_F(Paging, PageCountTextAndButtons)
{
    bind();
    struct Case {
        int total;
        int page; // navigated to with the buttons from page 1
        const char *text;
        bool back, on;
    } cases[] = {
        {250, 3, "201 - 250  共250条   第3页  共3页  每页显示100条", true, false},
        {250, 1, "1 - 100  共250条   第1页  共3页  每页显示100条", false, true},
        {250, 2, "101 - 200  共250条   第2页  共3页  每页显示100条", true, true},
        {0, 1, "1 - 0  共0条   第1页  共0页  每页显示100条", false, false},
        {100, 1, "1 - 100  共100条   第1页  共1页  每页显示100条", false, false},
        {101, 2, "101 - 101  共101条   第2页  共2页  每页显示100条", true, false},
    };
    for (const Case &c : cases) {
        // Each case starts again from page 1 and reaches its page with next clicks.
        frame.SBQelNavigateClick(&bar, 0);
        frame.SetTotalRecord(c.total);
        for (int p = 1; p < c.page; ++p)
            frame.SBQelNavigateClick(&bar, 2);
        EXPECT_EQ(frame.SetTotalRecord(c.total), QString::fromUtf8(c.text)) << c.total;
        // Pages round up: 250 gives 3, 101 gives 2, 0 gives 0.
        EXPECT_EQ(frame.PageCount(), (c.total + 99) / 100) << c.total;
        EXPECT_EQ(enabled(0), c.back) << c.total;
        EXPECT_EQ(enabled(1), c.back) << c.total;
        EXPECT_EQ(enabled(2), c.on) << c.total;
        EXPECT_EQ(enabled(3), c.on) << c.total;
    }
    // Next on the last page and back on the first stay; last and first jump.
    frame.SetTotalRecord(250);
    frame.SBQelNavigateClick(&bar, 3);
    EXPECT_EQ(frame.PageNumber(), 3);
    frame.SBQelNavigateClick(&bar, 2);
    EXPECT_EQ(frame.PageNumber(), 3);
    frame.SBQelNavigateClick(&bar, 0);
    frame.SBQelNavigateClick(&bar, 1);
    EXPECT_EQ(frame.PageNumber(), 1);
}

TEST_F(Paging, TypedPageIsTakenOnlyWhereItExists)
{
    bind();
    struct Case {
        int total;
        const char *typed;
        int size;
        int page;
    } cases[] = {
        {250, "3", 100, 3},                     // exists
        {200, "3", 100, 2},                     // only two pages: the current page stays
        {250, "4", 100, 2}, {250, "0", 100, 1}, // below 1
        {250, "", 100, 1},                      // nothing typed reads as 1
        {250, "2", 300, 1},                     // one page holds them all
        {250, "5", 50, 5},                      // the new size makes room for it
    };
    for (const Case &c : cases) {
        frame.SetTotalRecord(c.total);
        // Starting from page 2 shows when a typed page is turned down and the current page stays.
        frame.setPageNumber(2);
        const int before = refreshes;
        // Button 4 opens the page panel. OK takes the new size first, then the typed page counted
        // at that size.
        frame.SBQelNavigateClick(&bar, 4);
        ASSERT_TRUE(frame.pnlSetPage->isVisibleTo(&host));
        frame.sedtPageSize->setValue(c.size);
        frame.edtPage->setText(QString::fromUtf8(c.typed));
        QTest::mouseClick(frame.btnOK, Qt::LeftButton);
        EXPECT_EQ(frame.PageNumber(), c.page) << c.total << "/" << c.typed;
        EXPECT_EQ(frame.PageSize(), c.size);
        EXPECT_EQ(refreshes, before + 1) << "the list is queried again";
        EXPECT_FALSE(frame.pnlSetPage->isVisibleTo(&host));
        // The chosen size is also written back to LocalParam/PageSize.
        EXPECT_EQ(session->qelIni()->readIni(QStringLiteral("LocalParam"),
                                             QStringLiteral("PageSize"), QString()),
                  QString::number(c.size));
        // Back to size 100 so the next case starts from it.
        frame.sedtPageSize->setValue(100);
        frame.setPageSize(100);
    }
}

TEST_F(Paging, StoredPageSizeThatIsNoPageSizeReadsAsHundred)
{
    // Zero, negative, non-numeric, fractional and empty stored sizes all fall back to 100.
    for (const char *stored : {"0", "-5", "abc", "2.5", ""}) {
        bind(QString::fromUtf8(stored));
        EXPECT_EQ(frame.PageSize(), 100) << stored;
        EXPECT_EQ(frame.SetTotalRecord(250),
                  QStringLiteral("1 - 100  共250条   第1页  共3页  每页显示100条"))
            << stored;
    }
    bind(QStringLiteral("20"));
    EXPECT_EQ(frame.PageSize(), 20);
    // A size of 0 set directly becomes 1, so 3 records make 3 pages of one record each.
    frame.setPageSize(0);
    EXPECT_EQ(frame.PageSize(), 1);
    EXPECT_EQ(frame.SetTotalRecord(3), QStringLiteral("1 - 1  共3条   第1页  共3页  每页显示1条"));
}

TEST_F(Paging, NavigatorWalksTheListGridsRows)
{
    TkivInputGrid grid;
    grid.setQelSumVisible(true);
    // Rows 1 to 4 are the records, between the title row 0 and the sum row 5.
    grid.setRowCount(6); // title, four rows and the sum row, which is no record
    grid.setRow(3);
    PlainDialog dialog;
    int count = -1;
    EXPECT_FALSE(dialog.GotoSGRow(2, count)) << "no grid bound";
    // Binding reloads the current row 3 at once, checks the continuous box and keeps the value
    // "6".
    ASSERT_TRUE(dialog.initAltBySG(&grid, QStringLiteral("6"), 80109002));
    EXPECT_EQ(dialog.reloads, QList<int>{3}) << "the current row loads at once";
    EXPECT_EQ(dialog.chkSeries->text(), QStringLiteral("连续修改"));
    EXPECT_TRUE(dialog.chkSeries->isChecked());
    EXPECT_EQ(dialog.m_sValue, QStringLiteral("6"));
    struct Case {
        int index, row;
    } cases[] = {{0, 1}, {-3, 1}, {4, 4}, {2, 2}, {9, 4}};
    for (const Case &c : cases) {
        EXPECT_TRUE(dialog.GotoSGRow(c.index, count)) << c.index;
        EXPECT_EQ(count, 4);
        EXPECT_EQ(grid.Row(), c.row) << c.index;
        EXPECT_EQ(dialog.reloads.last(), c.row) << c.index;
    }
    // When the reload fails, the move reports false.
    dialog.reloadWorks = false;
    EXPECT_FALSE(dialog.GotoSGRow(1, count));
}

TEST_F(Paging, ContinuousBoxFollowsBasParam)
{
    struct Case {
        const char *stored; // nullptr: no key
        bool checked;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"2", true}};
    for (const Case &c : cases) {
        if (c.stored)
            session->qelIni()->writeIni(QStringLiteral("BasParam"), QStringLiteral("AddAlter"),
                                        QString::fromUtf8(c.stored));
        else
            session->qelIni()->DelIniKey(QStringLiteral("BasParam"), QStringLiteral("AddAlter"));
        PlainDialog dialog;
        show(&dialog);
        EXPECT_EQ(dialog.chkSeries->isChecked(), c.checked) << (c.stored ? c.stored : "none");
        EXPECT_EQ(dialog.SB->Panel(1).Text, QStringLiteral("Ctrl+S 保存, ESC 退出"));
    }
    PlainDialog dialog;
    show(&dialog);
    // A click writes the box's new state back to BasParam/AddAlter as "1" or "0".
    QTest::mouseClick(dialog.chkSeries, Qt::LeftButton);
    EXPECT_EQ(session->qelIni()->readIni(QStringLiteral("BasParam"), QStringLiteral("AddAlter"),
                                         QString()),
              dialog.chkSeries->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

TEST_F(Paging, CodeLookupBindsOnlyANumberedClass)
{
    PlainDialog dialog;
    TkivButtonedEdit edit;
    // Class 57 gives a lookup on code and name, filtered on name, pinyin and wb through the
    // {QELHISV3} placeholder. The code column is hidden and no title is shown.
    dialog.setBEdit(&edit, QStringLiteral("57"), true);
    EXPECT_EQ(
        edit.QelInputPara()->s_SQL,
        QStringLiteral("select code 编号,name 名称  from t_bas_code_detail  where state = 0  "
                       "and classid = 57 and (name  like '%{QELHISV3}%'  or pinyin  like "
                       "'%{QELHISV3}%'  or wb  like '%{QELHISV3}%' ) order by len(name),name"));
    EXPECT_EQ(edit.QelHideColCount, 1);
    EXPECT_FALSE(edit.QelShowTitle);
    // A class tag that is not a plain number, as in each of these four, leaves the lookup
    // statement empty.
    for (const char *tag : {"6 or 1=1", "6;delete from t_bas_code_detail", "@sys_6", "x"}) {
        TkivButtonedEdit other;
        dialog.setBEdit(&other, QString::fromUtf8(tag), false);
        EXPECT_EQ(other.QelInputPara()->s_SQL, QString()) << tag;
    }
}
