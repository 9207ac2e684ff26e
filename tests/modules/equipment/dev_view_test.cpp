// The equipment catalogue list as a user drives it: paging at 50 rows whatever the
// workstation stores, the search querying on every edit, two windows paging apart, and
// disable and enable.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_ini.h"
#include "tests/modules/equipment/eq_fixture.h"
#include "tests/support/demo_server.h"

#include <QToolButton>

using namespace qeleqtest;

namespace
{
using DevView = EqWindowTest;
} // namespace

TEST_F(DevView, ListsTheDemoKindsInUseOnFiftyRowPages)
{
    // The workstation's page size is not the module's.
    session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("PageSize"),
                                QStringLiteral("100"));
    TfDevView *v = open();
    EXPECT_EQ(v->windowTitle(), QStringLiteral("设备管理"));
    EXPECT_EQ(listed(v, "code"), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(listed(v, "unitname").value(4), QStringLiteral("个"));
    EXPECT_EQ(listed(v, "classname").value(5), QStringLiteral("办公设备"));
    EXPECT_EQ(pageText(v), QStringLiteral("1 - 7  共7条   第1页  共1页  每页显示50条"));
    clickTab(v->TC, 1);
    EXPECT_EQ(listed(v), QStringList{QStringLiteral("B超机")});
}

TEST_F(DevView, PagesFiftyRowsAtATime)
{
    struct Case {
        int total;
        QString first, last; // paging text on page 1 and on the last page
        QStringList lastCodes;
    };
    const Case cases[] = {
        {0, "1 - 0  共0条   第1页  共0页  每页显示50条", "1 - 0  共0条   第1页  共0页  每页显示50条",
         {}},
        {100, "1 - 50  共100条   第1页  共2页  每页显示50条",
         "51 - 100  共100条   第2页  共2页  每页显示50条", {}},
        {101, "1 - 50  共101条   第1页  共3页  每页显示50条",
         "101 - 101  共101条   第3页  共3页  每页显示50条", {"101"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        catalogue(c.total);
        views.clear();
        TfDevView *v = open();
        EXPECT_EQ(pageText(v), c.first);
        EXPECT_EQ(listed(v).size(), std::min(c.total, 50));
        if (canNavigate(v, 3))
            navigate(v, 3);
        EXPECT_EQ(pageText(v), c.last);
        if (!c.lastCodes.isEmpty()) {
            EXPECT_EQ(listed(v, "code"), c.lastCodes);
        }
        // Everything on one page, or the last page: no next or last button.
        EXPECT_FALSE(canNavigate(v, 2));
        EXPECT_FALSE(canNavigate(v, 3));
        EXPECT_EQ(canNavigate(v, 0), c.total > 50);
    }
}

TEST_F(DevView, EveryEditOfTheSearchQueriesFromPageOne)
{
    catalogue(120);
    TfDevView *v = open();
    navigate(v, 2);
    ASSERT_EQ(v->frSetPage1->PageNumber(), 2);
    v->bteSearch->setFocus();
    sent.clear();
    QTest::keyClick(v->bteSearch, Qt::Key_1);
    // No pause to wait for: the page and its count are asked at once.
    EXPECT_EQ(sent.size(), 2);
    EXPECT_FALSE(v->bteSearch->SearchTimer().Enabled());
    EXPECT_EQ(pageText(v), QStringLiteral("1 - 40  共40条   第1页  共1页  每页显示50条"));
    typeText(v->bteSearch, QStringLiteral("1"));
    EXPECT_EQ(listed(v, "code"), (QStringList{"011", "110", "111", "112", "113", "114", "115",
                                              "116", "117", "118", "119"}));
    // A quote is text to look for.
    typeText(v->bteSearch, QStringLiteral("' or '1'='1"));
    EXPECT_TRUE(listed(v).isEmpty());
    EXPECT_TRUE(sessionErrors.isEmpty());
}

TEST_F(DevView, TwoWindowsPageApartAndCtrlKeysDoNotPage)
{
    catalogue(120);
    TfDevView *a = open();
    TfDevView *b = open();
    navigate(a, 3);
    navigate(b, 2);
    EXPECT_EQ(pageText(a), QStringLiteral("101 - 120  共120条   第3页  共3页  每页显示50条"));
    EXPECT_EQ(pageText(b), QStringLiteral("51 - 100  共120条   第2页  共3页  每页显示50条"));
    a->act_Refresh->Execute();
    EXPECT_EQ(listed(a, "code").constFirst(), QStringLiteral("101"));

    b->SG->setFocus();
    QTest::keyClick(b->SG, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(b->frSetPage1->PageNumber(), 2);
}

TEST_F(DevView, DisableAndEnableAKind)
{
    TfDevView *v = open();
    // No row on the empty disabled tab after enabling nothing: nothing said, asked or sent.
    exec(QStringLiteral("update T_Dev_Master set state = 0"));
    clickTab(v->TC, 1);
    ASSERT_TRUE(listed(v).isEmpty());
    sent.clear();
    QTest::keyClick(v->SG, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(hintText(), QString());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(sent.isEmpty());

    clickTab(v->TC, 0);
    clickRow(v->SG, v->SG->FindRow(QStringLiteral("code"), QStringLiteral("3")));
    // A failing update writes no log row.
    {
        qeltest::StatementFault fault(*server, QStringLiteral("update T_Dev_Master"));
        QTest::mouseClick(v->btnstate, Qt::LeftButton);
        EXPECT_EQ(fault.hits(), 1);
    }
    sessionErrors.clear();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")), QStringLiteral("0"));
    boxes.clear();
    clickRow(v->SG, v->SG->FindRow(QStringLiteral("code"), QStringLiteral("3")));
    QTest::keyClick(v->SG, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【输液泵】")});
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Dev_Master where id = 3")),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("停用输液泵"));
    EXPECT_FALSE(listed(v).contains(QStringLiteral("输液泵")));
    clickTab(v->TC, 1);
    EXPECT_EQ(listed(v), QStringList{QStringLiteral("输液泵")});
}

TEST_F(DevView, ModifyWithoutARowAsksForOne)
{
    catalogue(0);
    TfDevView *v = open();
    QTest::keyClick(v->SG, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(hintText(), QStringLiteral("请选择设备"));
}
