// The drug and fee-item library: the id lists it keeps, the tree's filters, and the window
// offscreen on the stand-in server (ticks kept across pages, the refusals of "选择", paging
// with the count).

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/shared/drug_xm.h"
#include "modules/shared/baseforms/set_page.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"

#include <QTest>

using namespace qel::billing;
using namespace qelinpatienttest;

namespace
{

// Ids match as whole comma-separated entries. Adding "12" to "123" appends it, and removing "12"
// from "1,12,123" leaves "1,123". Adding an id already present leaves the list as it was.
TEST(DrugXMLists, AddAndRemoveKeepEachIdOnce)
{
    // list is the starting comma-joined ids; added and removed are the expected joins after add
    // and after remove.
    const struct {
        const char *list, *id, *added, *removed;
    } cases[] = {
        {"", "12", "12", ""},
        {"12", "12", "12", ""},
        {"1,12,123", "12", "1,12,123", "1,123"},
        {"123", "12", "123,12", "123"},
        {"12,5", "5", "12,5", "12"},
        {"5,12", "5", "5,12", "12"},
    };
    for (const auto &c : cases) {
        const QString list = QString::fromLatin1(c.list), id = QString::fromLatin1(c.id);
        // Two sets are built from the same list, so the add and remove results each start from the
        // original list.
        qel::sql::TCheckedIdSet added(list), removed(list);
        added.add(id);
        removed.remove(id);
        EXPECT_EQ(added.join(), QString::fromLatin1(c.added)) << c.list << " + " << c.id;
        EXPECT_EQ(removed.join(), QString::fromLatin1(c.removed)) << c.list << " - " << c.id;
    }
    // Only digit runs joined by single commas pass. An empty list, an empty entry, a space, a
    // trailing comma or any other character is refused.
    EXPECT_TRUE(IsIdList(QStringLiteral("1,22,333")));
    for (const char *bad : {"", "1,,2", "1, 2", "1;drop table x", "1,2)", "x", "1,"})
        EXPECT_FALSE(IsIdList(QString::fromLatin1(bad))) << bad;
}

// The third and fourth arguments come back as the filter value, so each case shows which of the
// two a node picks. An empty pair means the node filters nothing, as for pid 0 or a pid unknown to
// that tab.
TEST(DrugXMLists, TreeNodesFilterByTheirKind)
{
    const struct {
        int tab;
        const char *pid, *param, *value;
    } cases[] = {
        {0, "6666", "feeclassid", "ID"},
        {0, "7777", "typecode", "ID"},
        {0, "8888", "drugclassid", "PATH"},
        {0, "10001", "commoditiesclassid", "PATH"},
        {0, "19999", "commoditiesclassid", "PATH"},
        {0, "20000", "drugclassid", "PATH"},
        {0, "99999", "drugclassid", "PATH"},
        {0, "9999", "", ""},
        {0, "0", "", ""},
        {1, "8888", "category", "ID"},
        {1, "9999", "feeclassid", "ID"},
        {1, "6666", "", ""},
        {1, "x", "", ""},
    };
    for (const auto &c : cases) {
        // On tab 0, pids 10001 to 19999 filter commodity classes by path, while 20000 and 99999
        // fall back to drug classes by path.
        const auto f = DrugXMTreeFilter(c.tab, QString::fromLatin1(c.pid), QStringLiteral("ID"),
                                        QStringLiteral("PATH"));
        EXPECT_EQ(f.first, QString::fromLatin1(c.param)) << c.tab << "/" << c.pid;
        EXPECT_EQ(f.second, QString::fromLatin1(c.value)) << c.tab << "/" << c.pid;
    }
}

class DrugLibrary : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Timers are manual, so a tree click only queues its load until FireAll runs. TearDown
        // restores them for later tests.
        TimerControl::SetManual(true);
    }
    void TearDown() override
    {
        TimerControl::SetManual(false);
        ModuleWindowTest::TearDown();
    }
    // Scans the data rows below the fixed rows and matches the trimmed hidden id column. It
    // answers -1 when the id is not on the current page.
    static int rowOf(TfDrugXM &w, const QString &id)
    {
        for (int r = w.sg->FixedRows(); r < w.sg->GetUseRowCount(); ++r)
            if (w.sg->GetValue(QStringLiteral("项目名称id"), QString(), r).trimmed() == id)
                return r;
        return -1;
    }
    // TakeRow runs after the tick so the window's id lists change as they would on a click. The
    // assertion stops only this helper when the id is missing from the page.
    void tick(TfDrugXM &w, const QString &id, bool on)
    {
        const int r = rowOf(w, id);
        ASSERT_GT(r, 0) << id.toStdString();
        w.sg->SetChecked(on, r, true);
        w.TakeRow(r);
    }
    void search(TfDrugXM &w, const QString &text)
    {
        w.btnSearch->setText(text);
        // The search goes back to page 1 before reloading, so it never stays on an earlier page
        // number.
        w.frSetPage1->setPageNumber(1);
        ASSERT_TRUE(w.LoadList());
    }
};

TEST_F(DrugLibrary, ADrugTickedOnTwoPagesIsListedOnce)
{
    TfDrugXM w;
    ASSERT_TRUE(w.initFm(1, 1, QStringLiteral("1"), 80410006));
    show(&w);
    search(w, QStringLiteral("阿莫西林"));
    tick(w, QStringLiteral("1001"), true);
    search(w, QStringLiteral("D00"));
    // The second search reloads the grid, yet 1001 stays ticked because the window's id list still
    // holds it.
    EXPECT_TRUE(w.sg->GetChecked(rowOf(w, QStringLiteral("1001")))) << "ticked where it shows again";
    // Ticking an id already in the list must not add it twice, which the later "1001,1002" check
    // proves.
    tick(w, QStringLiteral("1001"), true);
    tick(w, QStringLiteral("1002"), true);
    EXPECT_EQ(w.m_DrugIdList, QStringLiteral("1001,1002"));
    // Unticking every chosen item leaves nothing to choose.
    tick(w, QStringLiteral("1002"), false);
    tick(w, QStringLiteral("1001"), false);
    EXPECT_EQ(w.m_DrugIdList, QString());
    w.ac_SelectExecute();
    EXPECT_FALSE(w.m_actselect);
    EXPECT_EQ(hintText(), QStringLiteral("未选择的数据,请在表格前复选框打勾选择!"));
    // Fee items go to their own list.
    w.TC->SetTabIndex(1);
    search(w, QStringLiteral("血常规"));
    tick(w, QStringLiteral("100"), true);
    EXPECT_EQ(w.m_XMidList, QStringLiteral("100"));
    w.ac_SelectExecute();
    EXPECT_TRUE(w.m_actselect);
}

TEST_F(DrugLibrary, ListsOverFiveHundredCharactersAreRefused)
{
    TfDrugXM w;
    ASSERT_TRUE(w.initFm(1, 1, QStringLiteral("1"), 80410006));
    QStringList ids;
    // Six-digit ids are added until the join passes the limit. If kMaxListChars is 500, 71 ids
    // join to 496 characters and 72 to 503. So longList is 503 long and fits, with its last id
    // dropped, is 496.
    for (int i = 0; ids.join(QLatin1Char(',')).size() <= TfDrugXM::kMaxListChars; ++i)
        ids << QString::number(100000 + i);
    const QString longList = ids.join(QLatin1Char(','));
    const QString fits = longList.left(longList.lastIndexOf(QLatin1Char(',')));
    ASSERT_LE(fits.size(), TfDrugXM::kMaxListChars);
    const struct {
        QString drugs, items, hint;
        bool chosen;
    } cases[] = {
        {longList, QString(), QStringLiteral("药品一次性不能选太多,请重新选择!"), false},
        {QString(), longList, QStringLiteral("项目一次性不能选太多,请重新选择!"), false},
        {fits, QStringLiteral("100"), QString(), true},
    };
    for (const auto &c : cases) {
        // m_actselect is reset for each case, so a true left by an earlier case cannot pass a
        // later one.
        w.m_actselect = false;
        w.m_DrugIdList = c.drugs;
        w.m_XMidList = c.items;
        w.ac_SelectExecute();
        EXPECT_EQ(w.m_actselect, c.chosen);
        if (!c.hint.isEmpty()) {
            EXPECT_EQ(hintText(), c.hint);
        }
    }
}

TEST_F(DrugLibrary, PagesComeWithTheirCountAndTheTreeNarrows)
{
    TfDrugXM w;
    ASSERT_TRUE(w.initFm(1, 1, QStringLiteral("1"), 80410006));
    show(&w);
    w.frSetPage1->setPageSize(3);
    search(w, QString());
    const QString total = scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where "
                                                "state = 0"));
    // One header row sits above the data, so a page size of 3 gives 4 used rows.
    EXPECT_EQ(w.sg->GetUseRowCount() - 1, 3);
    EXPECT_TRUE(w.SB->Panel(3).Text.contains(total)) << w.SB->Panel(3).Text.toStdString();
    w.frSetPage1->setPageNumber(2);
    ASSERT_TRUE(w.LoadList());
    EXPECT_EQ(rowOf(w, QStringLiteral("1001")), -1) << "page 2 holds other drugs";
    // The herbal type node: only drugs of that prescription type.
    w.frSetPage1->setPageSize(100);
    TTreeNode *herbal = nodeById(w.TV, QStringLiteral("t0"));
    ASSERT_NE(herbal, nullptr);
    // sent is cleared before the click, so only the SQL of the load that the node triggers is
    // searched for the 't0' filter.
    sent.clear();
    clickNode(w.TV, herbal);
    // Runs the load that the click queued on the manual timer.
    TimerControl::FireAll();
    EXPECT_GT(rowOf(w, QStringLiteral("1101")), 0);
    EXPECT_EQ(rowOf(w, QStringLiteral("1001")), -1);
    EXPECT_TRUE(sent.join(QLatin1Char('\n')).contains(QStringLiteral("= 't0'")))
        << sent.join(QLatin1Char('\n')).toStdString();
    // Refused without a warehouse or for outpatient-and-inpatient service objects.
    TfDrugXM other;
    EXPECT_FALSE(other.initFm(1, 2, QStringLiteral("1"), 80410006));
    EXPECT_FALSE(other.initFm(1, 1, QString(), 80410006));
}

} // namespace
