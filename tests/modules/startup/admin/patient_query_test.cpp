// The consumption and bill trees on the demo patients' charges (Z2026001: three charges on
// 2026-12-01 and one on 2026-12-02 in department 3; Z2026002: one on 2026-12-02).

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "modules/startup/admin/patient_query.h"
#include "platform/vcl/date_time.h"
#include "tests/modules/startup/admin/admin_fixture.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace qel::startup;
using namespace qelinpatienttest;

namespace
{
int countMatching(const QStringList &sqls, const QString &part)
{
    // Each statement that holds the part adds one, as the bool converts to 0 or 1, so a statement
    // holding it twice still counts once.
    int n = 0;
    for (const QString &s : sqls)
        n += s.contains(part);
    return n;
}

// Dark pixels of a cell's text as the grid draws it.
int inkOf(TkivTreeGrid *g, TVirtualNode *node, int col)
{
    // The cell is drawn on a white 300 by 40 image and the pixels with gray below 128 are counted.
    // Only counts of the same cell are compared, so the image just has to hold the text.
    QImage image(300, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    g->DrawCellText(&p, node, col, QRect(0, 0, 300, 40));
    p.end();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

using PatientQueryTest = qelstartuptest::AdminWindowTest;

TEST_F(PatientQueryTest, ADayLoadsItsChargesOnItsFirstExpansionOnly)
{
    TfPatientConsumeQuery view;
    ASSERT_TRUE(view.initFm(0, QString(), int(TfPatientConsumeQuery::kPrivilegeID)));
    // The range spans both demo days, from 2026-12-01 00:00 to 2026-12-02 23:59, so Z2026001 shows
    // two day rows.
    view.dtSDate->setDateTime(QDateTimeToDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0))));
    view.dtEDate->setDateTime(QDateTimeToDateTime(QDateTime(QDate(2026, 12, 2), QTime(23, 59))));
    show(&view);
    EXPECT_TRUE(view.TG->header()->isHidden());
    // Enter in the search box selects the next patient whose name holds the text.
    view.btnSearch->setFocus();
    typeText(view.btnSearch, QStringLiteral("王芳"));
    // Enter moves the selection to the next patient whose name holds the text, here Z2026002.
    QTest::keyClick(view.btnSearch, Qt::Key_Return);
    EXPECT_EQ(view.TV->GetSelectNodeID(), QStringLiteral("Z2026002"));
    TTreeNode *patient = nodeById(view.TV, QStringLiteral("Z2026001"));
    ASSERT_NE(patient, nullptr);
    clickNode(view.TV, patient);
    TkivTreeGrid *g = view.TG;
    // Z2026001 has one root row for each charge day.
    ASSERT_EQ(g->RootNodeCount(), 2);
    TVirtualNode *day = g->RootNode()->Children[0].get();
    EXPECT_EQ(g->GetValue(day, QStringLiteral("rtdate")), QStringLiteral("2026-12-01"));
    EXPECT_EQ(day->NodeHeight, 40);
    EXPECT_TRUE(day->MultiLine);
    EXPECT_TRUE(g->GetText(day, 1).contains(QLatin1Char('\n'))) << "a two-line cell";
    // Cleared so that only the expansions' statements are counted.
    sent.clear();
    // Two passes of expanding and collapsing: the day's three charges must be queried on the first
    // expansion only and kept for the second.
    for (int pass = 0; pass < 2; ++pass) {
        g->SetExpanded(day, true);
        settle();
        g->SetExpanded(day, false);
    }
    EXPECT_EQ(countMatching(sent, QStringLiteral("chargeday = '2026-12-01'")), 1);
    ASSERT_EQ(day->Children.size(), 3u);
    EXPECT_TRUE(day->Children[0]->MultiLine);
    EXPECT_FALSE(day->Children[0]->HasChildren) << "a charge is no group";
    // A day has a three-state check box; a charge is disabled and has none.
    EXPECT_EQ(day->CheckType, TCheckType::ctTriStateCheckBox);
    EXPECT_TRUE(g->model()->flags(g->IndexOf(day)) & Qt::ItemIsUserCheckable);
    for (const auto &charge : day->Children) {
        EXPECT_EQ(charge->CheckType, TCheckType::ctNone);
        EXPECT_FALSE(g->model()->flags(g->IndexOf(charge.get())) & Qt::ItemIsEnabled);
    }

    // Cells are drawn bold: without the window's drawing they take less ink.
    const int bold = inkOf(g, day, 1);
    // The handler is kept and put back so the grid draws as before once the check is done.
    const auto drawing = g->OnQelDrawCell;
    g->OnQelDrawCell = nullptr;
    EXPECT_LT(inkOf(g, day, 1), bold);
    g->OnQelDrawCell = drawing;
}

TEST_F(PatientQueryTest, TheBillListSearchesAndNamesThePatientOverItsGroups)
{
    TfPatientCheck view;
    ASSERT_TRUE(view.initFm(0, QString(), int(TfPatientCheck::kPrivilegeID)));
    show(&view);
    // The list holds at least 21 bills before any search.
    EXPECT_GE(view.SG->GetUseRowCount(), 21);
    view.btnSearch->setFocus();
    typeText(view.btnSearch, QStringLiteral("张伟"));
    settle();
    ASSERT_EQ(view.SG->GetUseRowCount(), 2);
    EXPECT_EQ(view.grpClient->text(), QStringLiteral("【张伟】对应数据如下"));
    TkivTreeGrid *g = view.TG;
    // Z2026001's charges make two groups: the 2026-12-01 charges, and the 2026-12-02 charge in
    // department 3, which is the second group checked below.
    ASSERT_EQ(g->RootNodeCount(), 2) << "one group per day and department";
    TVirtualNode *group = g->RootNode()->Children[1].get();
    EXPECT_EQ(g->GetValue(group, QStringLiteral("deptid")), QStringLiteral("3"));
    g->SetExpanded(group, true);
    settle();
    ASSERT_EQ(group->Children.size(), 1u);
    EXPECT_EQ(g->GetValue(group->Children[0].get(), QStringLiteral("itemname")),
              QStringLiteral("床位费"));
    EXPECT_EQ(group->CheckType, TCheckType::ctTriStateCheckBox);
    EXPECT_TRUE(group->Children[0]->Disabled);
    EXPECT_EQ(group->Children[0]->CheckType, TCheckType::ctNone);

    view.btnSearch->clear();
    // The quotes stay inside the searched value, so no bill matches: the first row has no id and
    // the tree is empty.
    typeText(view.btnSearch, QStringLiteral("' or '1'='1"));
    settle();
    EXPECT_TRUE(view.SG->GetValue(QStringLiteral("id"), QString(), 1).isEmpty())
        << "typed text is a quoted value";
    EXPECT_EQ(g->RootNodeCount(), 0);
}

} // namespace
