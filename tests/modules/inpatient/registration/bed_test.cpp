// The bed register and the bed grades on the stand-in server, driven as a user drives it.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/card_board.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "modules/inpatient/registration/bed.h"
#include "modules/inpatient/registration/bed_level.h"
#include "modules/inpatient/registration/bed_level_view.h"
#include "modules/inpatient/registration/bed_view.h"
#include "modules/inpatient/registration/ihp_fee_picker.h"
#include "modules/shared/baseforms/set_page.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

// Failing checks print texts as texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// Lists print joined with "|", so a failing comparison of bed ids reads as one line.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// Opens the bed register on a known set of beds before each test and drives it through its
// widgets.
class BedTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        openRegister();
    }
    // The demo beds and a new register on them.
    void openRegister()
    {
        // Destroys the previous window first, so each call ends with a new window on the reseeded
        // beds. The seed puts beds 1 to 6 in ward 1 and 7 to 9 in ward 2; beds 1, 5, 6 and 7 are
        // in state 0, 2 and 8 in 1, 3 and 9 in 2, bed 4 in 3. Bed 6 has sort number 0.
        view.reset();
        // The demo beds as the database starts with them (ids 1 to 9).
        for (const char *sql : {
                 "delete from T_Ihp_Bed",
                 "insert into T_Ihp_Bed(id, wardid, bedno, roomno, deptid, type, orderno, "
                 "bedrankid, state) values (1, 1, '01', '101', 3, '1', 1, 1, 0), "
                 "(2, 1, '02', '101', 3, '1', 2, 1, 1), (3, 1, '03', '102', 3, '1', 3, 2, 2), "
                 "(4, 1, '04', '102', 3, '1', 4, 2, 3), (5, 1, '05', '103', 3, '1', 5, 3, 0), "
                 "(6, 1, '06A', '103', 3, '2', 0, 1, 0), (7, 2, '01', '201', 2, '1', 1, 1, 0), "
                 "(8, 2, '02', '201', 2, '1', 2, 2, 1), (9, 2, '03', '202', 2, '3', 3, 3, 2)",
                 "update T_Ihp_Ward set state = 0 where id in (1, 2)",
                 "delete from T_Sys_Opt_Log",
             })
            exec(QString::fromUtf8(sql));
        // Dialogs close after a save unless a test asks otherwise.
        session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("AddAlter"),
                                    QStringLiteral("0"));
        // Built after the seed and the ini setting, so its first load sees both.
        view = std::make_unique<TfBedView>();
        // A false initFm fails the setup, which SetUp checks through HasFatalFailure.
        ASSERT_TRUE(view->initFm(0, QString(), int(TfBedView::kPrivilegeID)));
        show(view.get());
    }
    void TearDown() override
    {
        // The window goes before the base tear-down ends the session.
        view.reset();
        ModuleWindowTest::TearDown();
    }
    QString bedState(const QString &id)
    {
        return scalar(QStringLiteral("select state from T_Ihp_Bed where id = ") + id);
    }
    void selectBed(const QString &id)
    {
        // Row 0 is the title row, so a found bed is above 0.
        const int row = view->SG->FindRow(QStringLiteral("id"), id);
        ASSERT_GT(row, 0) << id.toStdString();
        clickRow(view->SG, row);
        // The click must make the row current, since the actions follow the current row.
        ASSERT_EQ(view->SG->Row(), row);
    }
    QStringList listedBeds() const
    {
        QStringList beds;
        // From row 1, past the title, skipping empty rows.
        for (int r = 1; r < view->SG->RowCount(); ++r)
            if (!view->SG->IsEmptyRow(r))
                beds << view->SG->GetValue(QStringLiteral("id"), QString(), r);
        return beds;
    }
    QString enabled() const
    {
        // One character per action in the order repair, free, scrap, modify, reuse; "10110" is
        // repair, scrap and modify on.
        QString s;
        for (QAction *a :
             {view->act_Repair, view->act_Free, view->act_Scrap, view->act_Modify, view->act_Reuse})
            s += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }

    // Replaces the dialog's bed number as typed.
    static void typeBedNo(TfBed *w, const QString &number)
    {
        // Activated so the keys reach the dialog; select all and Delete make the typed number
        // replace the old one.
        activate(w);
        w->edtBedNo->setFocus();
        w->edtBedNo->selectAll();
        QTest::keyClick(w->edtBedNo, Qt::Key_Delete);
        typeText(w->edtBedNo, number);
    }

    std::unique_ptr<TfBedView> view;
};
} // namespace

TEST_F(BedTest, TabsWardsAndSearchChooseTheListedBeds)
{
    struct Case {
        const char *name;
        int tab;
        const char *ward; // tree node id, "" for the root
        const char *search;
        QStringList ids;
    };
    // Worked: the "all" order starts with 6 because bed 6 has sort number 0 in ward 1. The state
    // tabs list state 0 for free, 1 for used, 2 for repair and 3 for scrapped; "not scrapped"
    // lists all but bed 4.
    const Case cases[] = {
        {"all", 0, "", "", {"6", "1", "2", "3", "4", "5", "7", "8", "9"}},
        {"not scrapped", 1, "", "", {"6", "1", "2", "3", "5", "7", "8", "9"}},
        {"free", 2, "", "", {"6", "1", "5", "7"}},
        {"used", 3, "", "", {"2", "8"}},
        {"repair", 4, "", "", {"3", "9"}},
        {"scrapped", 5, "", "", {"4"}},
        {"one ward", 0, "2", "", {"7", "8", "9"}},
        {"search by number", 0, "", "06", {"6"}},
        {"search with a quote", 0, "", "0'1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets tab, ward node and search text, then reloads once.
        clickTab(view->tcState, c.tab);
        // Node id 0 is the root, which shows all wards.
        TTreeNode *node =
            nodeById(view->TV, c.ward[0] ? QString::fromLatin1(c.ward) : QStringLiteral("0"));
        ASSERT_NE(node, nullptr);
        clickNode(view->TV, node);
        view->bteSearch->setText(QString::fromUtf8(c.search));
        // LoadBeds applies the search text set just before; a search with a quote lists nothing
        // and raises no session error.
        view->LoadBeds();
        EXPECT_EQ(listedBeds(), c.ids);
        EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
    }
    // The label names the picked ward, and all wards for the root.
    clickNode(view->TV, nodeById(view->TV, QStringLiteral("2")));
    EXPECT_EQ(view->lblList->text(), QStringLiteral("床位列表(外科病区)："));
    clickNode(view->TV, nodeById(view->TV, QStringLiteral("0")));
    EXPECT_EQ(view->lblList->text(), QStringLiteral("床位列表(所有病区)："));
}

TEST_F(BedTest, TabsAndBedStatesSetTheActionsAndPrivilegesOnlyTakeRightsAway)
{
    // repair, free, scrap after a tab change (before a bed is picked)
    const struct {
        int tab;
        const char *on;
    } tabs[] = {{0, "111"}, {1, "101"}, {2, "101"}, {3, "000"}, {4, "011"}};
    // Worked: tab 0 enables repair, free and scrap; tab 3 (used) none of them; tab 4 (repair) free
    // and scrap.
    for (const auto &t : tabs) {
        SCOPED_TRACE(t.tab);
        clickTab(view->tcState, t.tab);
        EXPECT_EQ(enabled().left(3), QLatin1String(t.on));
    }
    // The scrapped tab sets none of the three itself.
    EXPECT_FALSE(BedTabActions(5)) << "the scrapped tab leaves them to the privileges";

    // repair, free, scrap, modify, reuse by the picked bed's state
    clickTab(view->tcState, 0);
    // By state: free bed 1 gets repair, scrap and modify; used bed 2 nothing; bed 3 under repair
    // gets free and scrap; scrapped bed 4 only reuse.
    const struct {
        const char *bed;
        const char *on;
    } beds[] = {{"1", "10110"}, {"2", "00000"}, {"3", "01100"}, {"4", "00001"}};
    for (const auto &b : beds) {
        SCOPED_TRACE(b.bed);
        selectBed(QString::fromLatin1(b.bed));
        EXPECT_EQ(enabled(), QLatin1String(b.on));
    }
    // A state outside 0 to 3, here "9", turns all five on.
    EXPECT_EQ(BedStateActions(QStringLiteral("9")), (TBedActions{true, true, true, true, true}));

    // Without the repair and reuse rights those stay off whatever the state allows.
    auto granted = session->onGetPrivilege;
    // Denies two privilege tags and passes every other to the session's own lookup; the lookup is
    // put back at the end.
    session->onGetPrivilege = [granted](qint64 tag) {
        return tag == 80406004 || tag == 80406007 ? 0 : granted(tag);
    };
    // Bed 1's state allows 10110; without the repair right that is 00110. Bed 4 loses reuse and
    // has none.
    selectBed(QStringLiteral("1"));
    EXPECT_EQ(enabled(), QStringLiteral("00110"));
    selectBed(QStringLiteral("4"));
    EXPECT_EQ(enabled(), QStringLiteral("00000"));
    // Leaving tab 0 and coming back reapplies the tab's actions, now without repair.
    clickTab(view->tcState, 1);
    clickTab(view->tcState, 0);
    EXPECT_EQ(enabled().left(3), QStringLiteral("011"));
    session->onGetPrivilege = granted;
}

TEST_F(BedTest, StateChangesRunFromTheirStartStateOnly)
{
    // The hint for a bed that changed between the check and the write.
    const QString changed = QStringLiteral("数据有变动请刷新后再试");
    struct Case {
        const char *name;
        // The window's button for the action under test.
        QToolButton *TfBedView::*button;
        const char *bed;
        const char *raceSql; // run by another workstation while the question is open
        const char *question;
        const char *hint;
        const char *stateAfter;
        const char *log; // the operation log's message, "" for none
    };
    const Case cases[] = {
        {"repair", &TfBedView::btnRepair, "1", "", "床号：【01】, 是否设置为修缮!",
         "床位设置修缮成功!", "2", "修缮 床位：01"},
        {"repair of a bed allotted meanwhile", &TfBedView::btnRepair, "1",
         "update T_Ihp_Bed set state = 1, inid = 7001 where id = 1",
         "床号：【01】, 是否设置为修缮!", "", "1", ""},
        {"free", &TfBedView::btnFree, "3", "", "床号：【03】, 是否设置为空床!", "床位已设置为空床!",
         "0", "空床 床位：03"},
        {"free of a bed scrapped meanwhile", &TfBedView::btnFree, "3",
         "update T_Ihp_Bed set state = 3 where id = 3", "床号：【03】, 是否设置为空床!", "", "3",
         ""},
        {"scrap of a free bed", &TfBedView::btnScrap, "5", "", "床号：【05】, 是否报废!",
         "床位已报废!", "3", "报废 床位：05"},
        {"scrap of a bed under repair", &TfBedView::btnScrap, "3", "", "床号：【03】, 是否报废!",
         "床位已报废!", "3", "报废 床位：03"},
        {"scrap of a bed allotted meanwhile", &TfBedView::btnScrap, "1",
         "update T_Ihp_Bed set state = 1 where id = 1", "床号：【01】, 是否报废!", "", "1", ""},
        {"reuse", &TfBedView::btnReuse, "4", "", "床号：【04】, 是否撤销到可用状态", "床位已撤销",
         "0", "撤销 床位：04"},
        {"reuse while another bed takes the number", &TfBedView::btnReuse, "4",
         "insert into T_Ihp_Bed(wardid, bedno, bedrankid, state) values (1, '04', 1, 0)",
         "床号：【04】, 是否撤销到可用状态", "", "3", ""},
    };
    // Each case reopens the register on fresh beds, picks the bed and answers its one question
    // yes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openRegister();
        ASSERT_FALSE(HasFatalFailure());
        const QString bed = QString::fromLatin1(c.bed);
        selectBed(bed);
        boxes.clear();
        // Runs when the question shows, so a raceSql change lands after the window checked the bed
        // and before the change is written. Worked: repairing bed 1 after it was allotted finds
        // state 1, writes nothing, shows the changed hint and logs nothing.
        onBox = [&](const QString &) {
            if (c.raceSql[0])
                exec(QString::fromUtf8(c.raceSql));
            return 6; // IDYES
        };
        QTest::mouseClick(view.get()->*c.button, Qt::LeftButton);
        onBox = nullptr;
        EXPECT_EQ(boxes, QStringList{QString::fromUtf8(c.question)});
        // A case without a success hint expects the changed hint.
        EXPECT_EQ(hintText(), c.hint[0] ? QString::fromUtf8(c.hint) : changed);
        EXPECT_EQ(bedState(bed), QLatin1String(c.stateAfter));
        // One log row for a change made, none for a refused one.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")),
                  c.log[0] ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")),
                  QString::fromUtf8(c.log));
        // The list shows what the database holds now.
        const int row = view->SG->FindRow(QStringLiteral("id"), bed);
        ASSERT_GT(row, 0);
        EXPECT_EQ(view->SG->GetValue(QStringLiteral("bstate"), QString(), row),
                  QLatin1String(c.stateAfter));
    }
}

TEST_F(BedTest, RefusalsBeforeTheQuestionAndADeclinedQuestion)
{
    struct Case {
        const char *name;
        QToolButton *TfBedView::*button;
        const char *bed;
        const char *hint;
    };
    // The actions are enabled by the tab "所有床位" until a bed is picked; a hotkey or a stale
    // selection reaches them with any bed.
    const Case cases[] = {
        {"repair of a used bed", &TfBedView::btnRepair, "2", "该床位正在使用，无法置为修缮"},
        {"repair of a bed under repair", &TfBedView::btnRepair, "3", "该床位已处于修缮状态"},
        {"free of a free bed", &TfBedView::btnFree, "1", "该床位已经处于空闲状态"},
        {"free of a used bed", &TfBedView::btnFree, "2", "该床位正在使用，无法置为空床"},
        {"scrap of a used bed", &TfBedView::btnScrap, "2", "该床位正在使用无法报废"},
        {"reuse of a free bed", &TfBedView::btnReuse, "1", "只能撤销已报废的床位"},
    };
    // The action is enabled by hand and triggered, so the check runs for a bed whose state would
    // have disabled it; each is refused before any question.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        selectBed(QString::fromLatin1(c.bed));
        boxes.clear();
        (view.get()->*c.button)->defaultAction()->setEnabled(true);
        (view.get()->*c.button)->defaultAction()->trigger();
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
        EXPECT_TRUE(boxes.isEmpty());
    }
    // A live bed of the number: refused before the question.
    exec(QStringLiteral("insert into T_Ihp_Bed(wardid, bedno, bedrankid, state) "
                        "values (1, '04', 1, 2)"));
    // Reloaded so the new bed is known; bed 4 is still the scrapped 04. The new one is under
    // repair, which counts as live.
    view->LoadBeds();
    selectBed(QStringLiteral("4"));
    boxes.clear();
    QTest::mouseClick(view->btnReuse, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("该病区已经存在床位【04】，无法撤销该床位"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(bedState(QStringLiteral("4")), QStringLiteral("3"));

    // No to the next question: the scrap is asked and nothing changes.
    boxAnswer = 7; // IDNO
    selectBed(QStringLiteral("1"));
    QTest::mouseClick(view->btnScrap, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("床号：【01】, 是否报废!")});
    EXPECT_EQ(bedState(QStringLiteral("1")), QStringLiteral("0"));
}

TEST_F(BedTest, CardViewDrawsTheBedsFromTheTemplateWithTheLegend)
{
    // btnTable switches to the card view; the action then offers the table back.
    QTest::mouseClick(view->btnTable, Qt::LeftButton);
    EXPECT_EQ(view->bTypeFlag, 1);
    EXPECT_EQ(view->act_Table->text(), QStringLiteral("表格"));
    EXPECT_FALSE(view->ac_ShowCol->isEnabled());
    EXPECT_EQ(view->sbMain->Panel(3).Text,
              QStringLiteral("蓝色表示空闲床位、黑色表示在用床位、红色表示在修缮中的床位"));
    // All nine beds are records, drawn from the template's card items.
    ASSERT_EQ(view->BG->Records().getRecordCount(), 9);
    ASSERT_FALSE(view->BG->CardItems().empty());
    // Bed 03 of the first ward is under repair: its number is drawn red.
    const int repair = 3; // 06A, 01, 02, 03, ...
    // The cards follow the list order 06A, 01, 02, 03, so index 3 is bed 03, seeded in state 2.
    EXPECT_EQ(view->BG->getValue(repair, QStringLiteral("bedno")), QStringLiteral("03"));
    // The viewport grab is searched for red inside each card's rectangle.
    const QImage grab = view->BG->viewport()->grab().toImage();
    const QRect card = view->BG->GetButtonRect(repair);
    EXPECT_GT(redPixels(grab, card), 10);
    // Index 1 is bed 01, which is free.
    EXPECT_EQ(redPixels(grab, view->BG->GetButtonRect(1)), 0) << "a free bed has nothing red";

    // A click on a card picks the bed the actions work on.
    QTest::mouseClick(view->BG->viewport(), Qt::LeftButton, {}, card.center());
    // The click made card 3 current, and the actions follow its state: 01100, as for bed 3 in the
    // grid.
    EXPECT_EQ(view->BG->ItemIndex(), repair);
    EXPECT_EQ(enabled(), QStringLiteral("01100"));
    // Yes to the free question.
    boxAnswer = 6;
    QTest::mouseClick(view->btnFree, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("床位已设置为空床!"));
    EXPECT_EQ(bedState(QStringLiteral("3")), QStringLiteral("0"));

    // Back to the table view; the legend panel is cleared.
    QTest::mouseClick(view->btnTable, Qt::LeftButton);
    EXPECT_EQ(view->act_Table->text(), QStringLiteral("卡片"));
    EXPECT_EQ(view->sbMain->Panel(3).Text, QString());
}

TEST_F(BedTest, ContinuousAddKeepsOneMarkAndIntegerNumbersBecomeSortNumbers)
{
    // Ward 2 is picked before Add, so the dialog opens on that ward.
    clickNode(view->TV, nodeById(view->TV, QStringLiteral("2")));
    QStringList captions, orders;
    QString wardShown;
    WhenShown<TfBed> add([&](TfBed *w) {
        wardShown = w->btnWard->currentText();
        // With the series box on, the dialog stays open after each save and empties the number.
        w->chkSeries->setChecked(true);
        for (const QString &number : {QStringLiteral("12"), QStringLiteral("12A")}) {
            typeBedNo(w, number);
            // Read after typing: 12 is an integer and fills the sort number; 12A leaves it empty.
            orders << w->edtOrderNo->text();
            QTest::mouseClick(w->btnSave, Qt::LeftButton);
            // Read after each save: the caption stays the add caption.
            captions << w->windowTitle();
        }
        EXPECT_TRUE(w->edtBedNo->text().isEmpty());
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnAdd, Qt::LeftButton);
    ASSERT_EQ(add.shown, 1);
    EXPECT_EQ(wardShown, QStringLiteral("外科病区"));
    EXPECT_EQ(orders, (QStringList{QStringLiteral("12"), QString()}));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("床位设置【增加】"),
                                     QStringLiteral("床位设置【增加】")}));
    EXPECT_EQ(
        scalar(QStringLiteral("select orderno from T_Ihp_Bed where wardid = 2 and bedno = '12'")),
        QStringLiteral("12"));
    // The empty sort number of 12A is stored as 0.
    EXPECT_EQ(scalar(QStringLiteral("select orderno from T_Ihp_Bed where wardid = 2 and "
                                    "bedno = '12A'")),
              QStringLiteral("0"));
    // Ward 2 had 3 beds; with the two added, the reloaded list holds 5.
    EXPECT_EQ(listedBeds().size(), 5) << "the list shows the new beds";
}

TEST_F(BedTest, NumbersStayUniqueAmongTheLiveBedsOfAWard)
{
    struct Case {
        const char *name;
        const char *bed;     // the free bed modified
        const char *number;  // typed
        const char *raceSql; // another clerk, after the dialog opened
        const char *hint;
        const char *saved; // the bed's number afterwards
    };
    // Worked: bed 1 may take 04, since the only 04 in ward 1 is scrapped bed 4, but not 05, which
    // free bed 5 holds. The race cases change the database after the dialog opened, so the save
    // itself must catch them.
    const Case cases[] = {
        {"own number kept", "1", "01", "", "修改成功", "01"},
        {"a scrapped bed's number is free", "1", "04", "", "修改成功", "04"},
        {"another live bed's number", "1", "05", "", "该病区已经存在床位【05】", "01"},
        {"a quote in the number", "5", "0'5", "", "修改成功", "0'5"},
        {"the bed allotted meanwhile", "1", "07", "update T_Ihp_Bed set state = 1 where id = 1",
         "数据有变动请刷新后再试", "01"},
        {"its own number given to a new bed meanwhile", "1", "01",
         "insert into T_Ihp_Bed(wardid, bedno, bedrankid, state) values (1, '01', 1, 0)",
         "该病区已经存在床位【01】", "01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a new register over freshly seeded beds.
        openRegister();
        ASSERT_FALSE(HasFatalFailure());
        selectBed(QString::fromLatin1(c.bed));
        QString hint;
        WhenShown<TfBed> modify([&](TfBed *w) {
            EXPECT_FALSE(w->chkSeries->isVisible());
            if (c.raceSql[0])
                exec(QString::fromUtf8(c.raceSql));
            typeBedNo(w, QString::fromUtf8(c.number));
            QTest::mouseClick(w->btnSave, Qt::LeftButton);
            // Read before the dialog is closed.
            hint = hintText();
            // A refused save leaves the dialog open, so it is closed here.
            if (w->isVisible())
                QTest::mouseClick(w->btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(view->btnModify, Qt::LeftButton);
        ASSERT_EQ(modify.shown, 1);
        // A refusal inside the save's transaction names the statement first.
        EXPECT_TRUE(hint.endsWith(QString::fromUtf8(c.hint))) << hint.toStdString();
        // The number changes only on success.
        EXPECT_EQ(scalar(QStringLiteral("select bedno from T_Ihp_Bed where id = ") +
                         QString::fromLatin1(c.bed)),
                  QString::fromUtf8(c.saved));
    }
    // A used bed is not opened at all.
    openRegister();
    selectBed(QStringLiteral("2"));
    // Enabled by hand, as bed 2's state disables modify; the trigger is refused before any dialog.
    view->act_Modify->setEnabled(true);
    view->act_Modify->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("非空闲的床位不允许修改！"));
}

namespace
{
// Adds the grade list beside the bed register, with grades 1 to 3 in use and grade 4 disabled.
class GradeTest : public BedTest
{
protected:
    void SetUp() override
    {
        BedTest::SetUp();
        if (HasFatalFailure())
            return;
        // Grade 4's name carries a quote, which the disabled tab must show intact.
        exec(QStringLiteral("update T_Ihp_Bed_Rank set state = 0 where id < 4"));
        exec(QStringLiteral("update T_Ihp_Bed_Rank set state = 1, bedrandname = '旧''病房' "
                            "where id = 4"));
        grades = std::make_unique<TfBedLevelView>();
        ASSERT_TRUE(grades->initFm(0, QString(), int(TfBedLevelView::kPrivilegeID)));
        show(grades.get());
    }
    void TearDown() override
    {
        grades.reset();
        BedTest::TearDown();
    }
    void selectGrade(const QString &id)
    {
        const int row = grades->SG1->FindRow(QStringLiteral("id"), id);
        ASSERT_GT(row, 0) << id.toStdString();
        // The fee grid and status bar follow the clicked grade.
        clickRow(grades->SG1, row);
    }
    QString gradeState(const QString &id)
    {
        return scalar(QStringLiteral("select state from T_Ihp_Bed_Rank where id = ") + id);
    }
    std::unique_ptr<TfBedLevelView> grades;
};
} // namespace

TEST_F(GradeTest, ListShowsTheGradesWithTheirFeeRows)
{
    // Three grades in use plus the title row.
    EXPECT_EQ(grades->SG1->GetUseRowCount() - 1, 3) << "the title row aside";
    selectGrade(QStringLiteral("3"));
    // Panel 1 shows the row number and the grade's name.
    EXPECT_EQ(grades->sbMain->Panel(1).Text, QStringLiteral(" 第3行  等级：单人间"));
    // SG2 shows grade 3's fee rows with their totals.
    ASSERT_EQ(grades->SG2->FindRow(QStringLiteral("name"), QStringLiteral("一级护理")), 2);
    EXPECT_EQ(grades->SG2->GetValue(QStringLiteral("sumamt"), QString(), 1).toDouble(), 100.0);
    // Tab 1 lists disabled grades, and the button's action becomes Enable there.
    clickTab(grades->tcState, 1);
    EXPECT_EQ(grades->SG1->GetValue(QStringLiteral("bedrandname"), QString(), 1),
              QStringLiteral("旧'病房"));
    EXPECT_EQ(grades->btnDisable->defaultAction(), grades->act_Enable);
}

TEST_F(GradeTest, DisableOnlyWithoutLiveBedsAlsoOnesGivenTheGradeAfterTheCount)
{
    const QString refusal = QStringLiteral("该床位等级已在使用中，不能停用");
    // Yes to any question from here on.
    boxAnswer = 6;
    // Grade 2 has the used bed 02 of ward 2.
    selectGrade(QStringLiteral("2"));
    QTest::mouseClick(grades->btnDisable, Qt::LeftButton);
    // Refused before the question because a live bed holds the grade.
    EXPECT_EQ(hintText(), refusal);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(gradeState(QStringLiteral("2")), QStringLiteral("0"));

    // Used only by scrapped beds; a free bed takes it while the question is open.
    exec(QStringLiteral("update T_Ihp_Bed set bedrankid = 1 where bedrankid = 2"));
    // Worked: after these updates only bed 4, now scrapped, holds grade 2, so the first count
    // finds no live bed and asks.
    exec(QStringLiteral("update T_Ihp_Bed set state = 3 where id = 4"));
    exec(QStringLiteral("update T_Ihp_Bed set bedrankid = 2 where id = 4"));
    // Free bed 5 takes the grade between question and write; the refusal after the yes shows the
    // count is taken again before the state is written.
    onBox = [this](const QString &) {
        exec(QStringLiteral("update T_Ihp_Bed set bedrankid = 2 where id = 5"));
        return 6;
    };
    QTest::mouseClick(grades->btnDisable, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【双人间】")});
    EXPECT_EQ(hintText(), refusal);
    EXPECT_EQ(gradeState(QStringLiteral("2")), QStringLiteral("0"));

    // A count that fails stops before anything is asked.
    onBox = nullptr;
    boxes.clear();
    // Bed 5 gives the grade back, so only the fault prevents the disable.
    exec(QStringLiteral("update T_Ihp_Bed set bedrankid = 1 where id = 5"));
    {
        // For its lifetime the server fails statements containing the text; hits counts them.
        qeltest::StatementFault fault(*server, QStringLiteral("count(*)"));
        QTest::mouseClick(grades->btnDisable, Qt::LeftButton);
        EXPECT_GE(fault.hits(), 1);
    }
    // The failed count stops the action before the question.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(gradeState(QStringLiteral("2")), QStringLiteral("0"));

    // Only the scrapped bed has it now.
    QTest::mouseClick(grades->btnDisable, Qt::LeftButton);
    // Grade 2 disabled and logged, and the list drops to two grades.
    EXPECT_EQ(gradeState(QStringLiteral("2")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("停用双人间"));
    EXPECT_EQ(grades->SG1->GetUseRowCount() - 1, 2);

    // Enabling twice leaves it in use.
    clickTab(grades->tcState, 1);
    selectGrade(QStringLiteral("2"));
    // Ctrl+W enables the picked grade on the disabled tab.
    QTest::keyClick(grades->SG1, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(gradeState(QStringLiteral("2")), QStringLiteral("0"));
    // Grade 4 is set disabled in the database and then enabled through the button on the disabled
    // tab, without any session error.
    exec(QStringLiteral("update T_Ihp_Bed_Rank set state = 1 where id = 4"));
    selectGrade(QStringLiteral("4"));
    QTest::mouseClick(grades->btnDisable, Qt::LeftButton);
    EXPECT_EQ(gradeState(QStringLiteral("4")), QStringLiteral("0"));
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
}

namespace
{
// Reseeds grade names and price rows and holds timers, so lookups in the fee grid run only when a
// test fires them.
class GradeDialogTest : public GradeTest
{
protected:
    void SetUp() override
    {
        GradeTest::SetUp();
        if (HasFatalFailure())
            return;
        // The demo grades and their price rows as the database starts with them.
        for (const char *sql : {
                 "delete from T_Ihp_Bed_Rank where id > 4",
                 "update T_Ihp_Bed_Rank set bedrandname = case id when 1 then '普通病床' when 2 "
                 "then '双人间' else '单人间' end where id < 4",
                 "delete from T_Ihp_Bed_Price",
                 "insert into T_Ihp_Bed_Price(id, bedrankid, freeid, num, uprice, priceflag, "
                 "Groupboxid) values (1, 1, 103, 1, 30, '1', 2001), (2, 2, 103, 1, 60, '1', 2002), "
                 "(3, 3, 103, 1, 100, '1', 2003), (4, 3, 104, 1, 20, '1', 2003), "
                 "(5, 4, 103, 1, 20, '1', 2004)",
             })
            exec(QString::fromUtf8(sql));
        // Worked from the seed: grade 1 has item 103 at 30, grade 2 item 103 at 60, grade 3 items
        // 103 at 100 and 104 at 20, grade 4 item 103 at 20. Reloaded so the list shows the
        // reseeded names.
        grades->LoadGrades();
        // Manual timers hold the lookup's search until typeIntoCell fires them.
        TimerControl::SetManual(true);
    }
    void TearDown() override
    {
        TimerControl::SetManual(false);
        GradeTest::TearDown();
    }
    // Types text into the cell as a user does (the editor replaces the cell's text) and lets
    // the lookup's search run; answers the editor.
    static QWidget *typeIntoCell(TkivInputGrid *grid, const char *field, int row,
                                 const QString &text)
    {
        const int c = grid->GetFieldCol(QString::fromUtf8(field));
        // A click on the cell's centre opens its editor, which then has the focus.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->CellRect(c, row).center());
        QWidget *editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_Delete); // the editor comes with its text selected
        typeText(editor, text);
        // Fires every pending timer, running the search the typing started.
        TimerControl::FireAll();
        return editor;
    }
    // Picks the first item the lookup finds for text in the row's "name" cell.
    static void pickItem(TkivInputGrid *grid, int row, const QString &text)
    {
        QWidget *editor = typeIntoCell(grid, "name", row, text);
        // The name cell's editor must be the grid's buttoned edit with its list down; Return takes
        // the first hit.
        ASSERT_EQ(editor, grid->ButtonedEdit());
        ASSERT_TRUE(grid->ButtonedEdit()->QelDropVisible()) << text.toStdString();
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // The grade's price rows as "item:num:uprice:priceflag", in the order written.
    QStringList priceRows(const QString &gradeId)
    {
        QStringList rows;
        QString last = QStringLiteral("0");
        for (;;) {
            // Walks the rows in id order, one query each: the smallest id above the last one seen,
            // from 0, until none is left and the scalar comes back empty.
            const QString id = scalar(QStringLiteral("select min(id) from T_Ihp_Bed_Price where "
                                                     "bedrankid = ") +
                                      gradeId + QStringLiteral(" and id > ") + last);
            if (id.isEmpty())
                return rows;
            rows << scalar(QStringLiteral("select convert(varchar, freeid) + ':' + "
                                          "convert(varchar, num) + ':' + convert(varchar, uprice) "
                                          "+ ':' + priceflag from T_Ihp_Bed_Price where id = ") +
                           id);
            last = id;
        }
    }
    // A statement of the database's own dialect, run beside the server (a trigger that plays
    // another workstation).
    bool onDatabase(const QString &sql)
    {
        bool ok = false;
        {
            // A separate SQLite connection on the server's database file; a trigger made through
            // it fires for the server's own inserts.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("gradeTestSide"));
            db.setDatabaseName(server->dbPath());
            ok = db.open() && QSqlQuery(db).exec(sql);
            // The QSqlDatabase goes out of scope before removeDatabase, as Qt wants no object
            // still using a connection that is removed.
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("gradeTestSide"));
        return ok;
    }
    QString value(TfBedLevel *w, const char *field, int row)
    {
        return w->SG->GetValue(QString::fromUtf8(field), QString(), row);
    }
};
} // namespace

TEST_F(GradeDialogTest, FeeGridLooksItemsUpResetsNegativesAndKeepsOneEmptyRow)
{
    QString onlyId, caption;
    WhenShown<TfBedLevel> add([&](TfBedLevel *w) {
        caption = w->windowTitle();
        activate(w);
        typeText(w->edtName, QStringLiteral("监护"));
        // Item 103 found by "cwf" at 50 from its dictionary entry: total 50 and flag 1.
        pickItem(w->SG, 1, QStringLiteral("cwf"));
        EXPECT_EQ(value(w, "id", 1), QStringLiteral("103"));
        EXPECT_EQ(value(w, "sumamt", 1).toDouble(), 50.0);
        EXPECT_EQ(value(w, "upriceflag", 1), QStringLiteral("1")) << "edited in the dialog";
        // A new empty row follows each filled one.
        EXPECT_EQ(w->SG->GetUseRowCount(), 3) << "title, the item and one empty row";
        pickItem(w->SG, 2, QStringLiteral("yjhl"));
        EXPECT_EQ(w->SG->GetUseRowCount(), 4);

        struct Case {
            const char *name;
            const char *field;
            const char *typed;
            const char *uprice, *num, *sumamt; // the row afterwards
            const char *error;                 // the mark on the typed cell, empty: none
        };
        // Worked: 12.345 × 1 gives 12.35, × 2 gives 24.69. A negative price or quantity is set
        // back to 0 with the error mark on the cell, and the total follows as 0.00.
        const Case cases[] = {
            {"a price with a half cent", "uprice", "12.345", "12.345", "1", "12.35", ""},
            {"a quantity", "num", "2", "12.345", "2", "24.69", ""},
            {"a negative price", "uprice", "-3", "0", "2", "0.00", "单价必须大于等于零"},
            {"a negative quantity", "num", "-1", "0", "0", "0.00", "数量必须大于等于零"},
            {"both set again", "uprice", "28", "28", "0", "0.00", ""},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            typeIntoCell(w->SG, c.field, 2, QString::fromUtf8(c.typed));
            EXPECT_EQ(value(w, "uprice", 2), QString::fromUtf8(c.uprice));
            EXPECT_EQ(value(w, "num", 2), QString::fromUtf8(c.num));
            EXPECT_EQ(value(w, "sumamt", 2), QString::fromUtf8(c.sumamt));
            QString hint;
            EXPECT_EQ(w->SG->isErrorCell(w->SG->GetFieldCol(QString::fromUtf8(c.field)), 2, hint),
                      c.error[0] != 0);
            EXPECT_EQ(hint, QString::fromUtf8(c.error));
        }
        // Quantity 1 at 28 plus the first row's 50 totals 78.
        typeIntoCell(w->SG, "num", 2, QStringLiteral("1"));
        EXPECT_EQ(w->SG->GetSumValue(QStringLiteral("sumamt")), Currency::fromInt(78));
        EXPECT_EQ(w->SG->GetUseRowCount(), 4) << "still one empty row";

        // A name that found nothing is not left behind.
        QWidget *editor = typeIntoCell(w->SG, "name", 3, QStringLiteral("无此项目'"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return on a name with no hit keeps the editor on row 3's name cell instead of leaving a
        // row without an item.
        EXPECT_EQ(w->SG->EditorRow(), 3);
        EXPECT_EQ(w->SG->GetFieldName(w->SG->EditorCol()), QStringLiteral("name"));
        // Save writes only the two rows with items; m_sOnlyid holds the new grade's id.
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        onlyId = w->m_sOnlyid;
    });
    QTest::mouseClick(grades->btnAdd, Qt::LeftButton);
    ASSERT_EQ(add.shown, 1);
    EXPECT_EQ(caption, QStringLiteral("床位等级【增加】"));
    const QString id =
        scalar(QStringLiteral("select id from T_Ihp_Bed_Rank where bedrandname = '监护'"));
    EXPECT_EQ(onlyId, id);
    EXPECT_EQ(priceRows(id), (QStringList{QStringLiteral("103:1.00:50.00:1"),
                                          QStringLiteral("104:1.00:28.00:1")}));
    EXPECT_GT(grades->SG1->FindRow(QStringLiteral("id"), id), 0) << "the list was reloaded";
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
}

TEST_F(GradeDialogTest, SaveChecksTheTotalAndReadsTheNewGradeBackByItsOwnKey)
{
    // A zero total asks first: declined, nothing is written and the dialog stays.
    boxAnswer = 7;
    // The grade count before, to show the declined save wrote nothing.
    const QString grades0 = scalar(QStringLiteral("select count(*) from T_Ihp_Bed_Rank"));
    QStringList seen;
    WhenShown<TfBedLevel> declined([&](TfBedLevel *w) {
        activate(w);
        typeText(w->edtName, QStringLiteral("无费"));
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        // Open after the declined question.
        seen << (w->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
    });
    QTest::mouseClick(grades->btnAdd, Qt::LeftButton);
    ASSERT_EQ(declined.shown, 1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否确认该床位等级不产生固定费用")});
    EXPECT_EQ(seen, QStringList{QStringLiteral("open")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Bed_Rank")), grades0);

    // Two grades of one name, each followed at once by another of that name (another clerk's,
    // saved right after this one, so with a higher id): each new grade gets its own rows and
    // reports its own id.
    boxAnswer = 6;
    // After each insert carrying Groupboxid the trigger adds a grade of the same name; its own
    // insert sets no Groupboxid, so it does not fire again. Each saved grade is thus followed by a
    // higher id of its name.
    ASSERT_TRUE(onDatabase(
        QStringLiteral("create trigger t_test_same_name after insert on T_Ihp_Bed_Rank when "
                       "new.Groupboxid is not null begin insert into T_Ihp_Bed_Rank(bedrandname, "
                       "state) values (new.bedrandname, 0); end")));
    boxes.clear();
    QStringList ids;
    for (const QString &item : {QStringLiteral("103"), QStringLiteral("104")}) {
        SCOPED_TRACE(item.toStdString());
        WhenShown<TfBedLevel> add([&](TfBedLevel *w) {
            activate(w);
            typeText(w->edtName, QStringLiteral("同'名"));
            WhenShown<TfmIhpFee> pick([&](TfmIhpFee *p) {
                // The picker row is found by item id, its box clicked in column 0, and F5 confirms
                // the choice.
                const int row = p->sg->FindRow(QStringLiteral("项目名称id"), item);
                ASSERT_GT(row, 0);
                QTest::mouseClick(p->sg->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  p->sg->CellRect(0, row).center());
                QTest::keyClick(p->sg, Qt::Key_F5);
            });
            // btnCall opens the picker.
            QTest::mouseClick(w->btnCall, Qt::LeftButton);
            EXPECT_EQ(pick.shown, 1);
            EXPECT_EQ(value(w, "id", 1), item);
            EXPECT_EQ(w->SG->GetUseRowCount(), 3) << "the item and one empty row";
            QTest::mouseClick(w->btnSave, Qt::LeftButton);
            // The id the dialog read back after the save.
            ids << w->m_sOnlyid;
        });
        QTest::mouseClick(grades->btnAdd, Qt::LeftButton);
        ASSERT_EQ(add.shown, 1);
    }
    EXPECT_TRUE(boxes.isEmpty()) << "totals above zero ask nothing";
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids[0], ids[1]);
    ASSERT_TRUE(onDatabase(QStringLiteral("drop trigger t_test_same_name")));
    // Two saves plus two trigger rows make four grades of the name.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Bed_Rank where bedrandname = "
                                    "'同''名'")),
              QStringLiteral("4"));
    // The reported id carries a Groupboxid, which the trigger's rows lack, so it is the saved row
    // and not the higher one after it.
    EXPECT_EQ(scalar(QStringLiteral("select Groupboxid from T_Ihp_Bed_Rank where id = ") + ids[1])
                  .isEmpty(),
              false)
        << "read back by this save's key, not as the largest id of the name";
    // Rows taken through the picker carry flag 0, while rows typed in the grid carried 1; each
    // grade got only its own item.
    EXPECT_EQ(priceRows(ids[0]), QStringList{QStringLiteral("103:1.00:50.00:0")});
    EXPECT_EQ(priceRows(ids[1]), QStringList{QStringLiteral("104:1.00:28.00:0")});
    // No price row was written against grade id 0.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Bed_Price where bedrankid = 0")),
              QStringLiteral("0"));

    // A negative total already stored is refused before anything is asked.
    exec(QStringLiteral("update T_Ihp_Bed_Price set uprice = -5 where bedrankid = ") + ids[0]);
    TfBedLevel w;
    // Opens the stored grade by its id, with its rows.
    ASSERT_TRUE(w.initFm(2, ids[0], int(TfBedLevelView::kPrivilegeID + 2)));
    show(&w);
    // The stored total of -5 is refused with the hint before any question, and the rows stay as
    // stored.
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("费用合计不能小于零"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(priceRows(ids[0]), QStringList{QStringLiteral("103:1.00:-5.00:0")});
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
}

TEST_F(GradeDialogTest, AFailedSaveWritesNothingAndTheNextOneWritesOnce)
{
    const QString count = QStringLiteral("select count(*) from T_Ihp_Bed_Rank where bedrandname = "
                                         "'套间'");
    TfBedLevel w;
    ASSERT_TRUE(w.initFm(1, QString(), int(TfBedLevelView::kPrivilegeID + 1)));
    show(&w);
    typeText(w.edtName, QStringLiteral("套间"));
    pickItem(w.SG, 1, QStringLiteral("cwf"));
    {
        // The fault hits the price insert, which follows the grade row in the same save.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Ihp_Bed_Price"));
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        EXPECT_GE(fault.hits(), 1);
    }
    // The dialog stays and the hint carries the fault's text; neither the grade nor a price row
    // remains, only the five seeded rows.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(hintText().contains(QStringLiteral("注入的故障"))) << hintText().toStdString();
    EXPECT_EQ(scalar(count), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Bed_Price")), QStringLiteral("5"));
    // The same dialog saves again unchanged: one grade and one price row, six rows in all.
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(scalar(count), QStringLiteral("1"));
    EXPECT_EQ(priceRows(w.m_sOnlyid), QStringList{QStringLiteral("103:1.00:50.00:1")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Bed_Price")), QStringLiteral("6"));
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
}

TEST_F(GradeDialogTest, PickerKeepsItsChoiceAcrossPagesClassesAndSearches)
{
    TfmIhpFee p;
    // Opened on its own and set to 2 rows a page, so paging shows.
    ASSERT_TRUE(p.initFm(1, 1, 0));
    show(&p);
    p.frSetPage1->setPageSize(2);
    ASSERT_TRUE(p.LoadList());
    // The ids on the current page, each marked "+" when checked.
    auto page = [&] {
        QStringList rows;
        for (int r = 1; r < p.sg->GetUseRowCount(); ++r)
            if (!p.sg->IsEmptyRow(r))
                rows << p.sg->GetValue(QStringLiteral("项目名称id"), QString(), r) +
                            (p.sg->GetChecked(r) ? QStringLiteral("+") : QString());
        return rows.join(QLatin1Char(','));
    };
    auto clickBox = [&](int row) {
        QTest::mouseClick(p.sg->viewport(), Qt::LeftButton, Qt::NoModifier,
                          p.sg->CellRect(0, row).center());
    };
    // Presses a navigator button by index; 2 moves to the next page and 0 back to the first, as
    // the pages checked below show.
    auto go = [&](int button) { p.frSetPage1->SBQelNavigateClick(p.SB, button); };

    EXPECT_EQ(page(), QStringLiteral("100,101"));
    // Every item in use is listed; other features add items to the demo.
    const QString items = scalar(QStringLiteral("select count(*) from T_Bas_Fee_Dict where state = 0"));
    EXPECT_TRUE(p.SB->Panel(3).Text.contains(QStringLiteral("共") + items + QStringLiteral("条")))
        << p.SB->Panel(3).Text.toStdString();
    // Checks item 100 on the first page.
    clickBox(1);
    go(2);
    // The title box checks the whole page; the choice keeps 100 from page 1 and adds 102 and 103.
    clickBox(0); // the title box: the whole page
    EXPECT_EQ(page(), QStringLiteral("102+,103+"));
    EXPECT_EQ(p.m_XMidList, QStringLiteral("100,102,103"));
    go(0);
    // Back on page 1, item 100 is still shown checked.
    EXPECT_EQ(page(), QStringLiteral("100+,101"));
    go(2);
    QTest::mouseDClick(p.sg->viewport(), Qt::LeftButton, Qt::NoModifier,
                       p.sg->CellRect(2, 1).center()); // a double click toggles the row
    // 102 is unchecked and leaves the choice.
    EXPECT_EQ(page(), QStringLiteral("102,103+"));
    EXPECT_EQ(p.m_XMidList, QStringLiteral("100,103"));

    // A fee class narrows the list; a quote searches as text.
    clickNode(p.TV, nodeById(p.TV, QStringLiteral("8")));
    // Class node 8 lists items 104 and 171; node k2 lists 100 and 101 again, 100 still checked.
    EXPECT_EQ(page(), QStringLiteral("104,171"));
    clickNode(p.TV, nodeById(p.TV, QStringLiteral("k2")));
    EXPECT_EQ(page(), QStringLiteral("100+,101"));
    // Searching "x'" finds nothing, and the choice survives.
    typeText(p.bteSearch, QStringLiteral("x'"));
    EXPECT_TRUE(p.LoadList());
    EXPECT_EQ(page(), QString());
    EXPECT_EQ(p.m_XMidList, QStringLiteral("100,103"));

    // Select with a choice made sets m_actselect.
    p.ac_Select->trigger();
    EXPECT_TRUE(p.m_actselect);
    // Refresh empties the choice; choosing nothing is refused.
    p.m_actselect = false;
    // Refresh clears the choice; F5 then refuses with the hint and m_actselect stays false.
    p.act_Refresh->trigger();
    EXPECT_EQ(p.m_XMidList, QString());
    QTest::keyClick(&p, Qt::Key_F5);
    EXPECT_FALSE(p.m_actselect);
    EXPECT_EQ(hintText(), QStringLiteral("未选择的数据,请在表格前复选框打勾选择!"));
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
}

TEST_F(GradeDialogTest, ContinuousModifyWritesEachGradesOwnRowsOnce)
{
    // The price row count before, which the saves must leave as it is.
    const QString prices = scalar(QStringLiteral("select count(*) from T_Ihp_Bed_Price"));
    selectGrade(QStringLiteral("1"));
    QStringList captions;
    WhenShown<TfBedLevel> modify([&](TfBedLevel *w) {
        activate(w);
        // With the series box on, each save moves the dialog to the next grade in the list.
        w->chkSeries->setChecked(true);
        w->edtName->selectAll();
        QTest::keyClick(w->edtName, Qt::Key_Delete);
        typeText(w->edtName, QStringLiteral("普通'床"));
        for (int i = 0; i < 2; ++i) {
            // Worked: the first save writes grade 1 under its new name, the second writes grade 2
            // unchanged, then grade 3 shows and is closed unsaved.
            captions << w->windowTitle() + w->edtName->text();
            QTest::mouseClick(w->btnSave, Qt::LeftButton);
        }
        captions << w->windowTitle() + w->edtName->text();
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
    });
    // A double click on the first data column of row 1 opens grade 1 for modifying.
    QTest::mouseDClick(grades->SG1->viewport(), Qt::LeftButton, Qt::NoModifier,
                       grades->SG1->CellRect(grades->SG1->FixedCols(), 1).center());
    ASSERT_EQ(modify.shown, 1);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("床位等级【修改】普通'床"),
                                     QStringLiteral("床位等级【修改】双人间"),
                                     QStringLiteral("床位等级【修改】单人间")}));
    EXPECT_EQ(scalar(QStringLiteral("select bedrandname from T_Ihp_Bed_Rank where id = 1")),
              QStringLiteral("普通'床"));
    // Each saved grade keeps exactly its seeded row: its rows were written once, not added again,
    // as the unchanged total shows.
    EXPECT_EQ(priceRows(QStringLiteral("1")), QStringList{QStringLiteral("103:1.00:30.00:1")});
    EXPECT_EQ(priceRows(QStringLiteral("2")), QStringList{QStringLiteral("103:1.00:60.00:1")});
    EXPECT_EQ(priceRows(QStringLiteral("3")).size(), 2) << "not saved: left as it was";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Bed_Price")), prices);
    EXPECT_EQ(grades->SG1->Row(), 1) << "the edited row is shown again";
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(u'\n').toStdString();
}

TEST_F(GradeDialogTest, AddAndModifyNeedTheirRights)
{
    auto granted = session->onGetPrivilege;
    // Two tags denied before the list is built, so the buttons are set from these rights.
    session->onGetPrivilege = [granted](qint64 tag) {
        return tag == 80407001 || tag == 80407002 ? 0 : granted(tag);
    };
    TfBedLevelView list;
    ASSERT_TRUE(list.initFm(0, QString(), int(TfBedLevelView::kPrivilegeID)));
    show(&list);
    EXPECT_FALSE(list.btnAdd->isEnabled());
    EXPECT_FALSE(list.btnModify->isEnabled());
    EXPECT_TRUE(list.btnDisable->isEnabled());
    // Closes anything shown, so a wrong opening cannot hang the test.
    WhenShown<TfBedLevel> never([](TfBedLevel *w) { w->close(); });
    QTest::mouseDClick(list.SG1->viewport(), Qt::LeftButton, Qt::NoModifier,
                       list.SG1->CellRect(list.SG1->FixedCols(), 1).center());
    // Lets a queued showing happen before the count is read.
    settle();
    EXPECT_EQ(never.shown, 0) << "a double click modifies only with the right";
    session->onGetPrivilege = granted;
}

TEST_F(GradeDialogTest, BedDialogAddsAGradeOnTheSpot)
{
    QStringList chosen;
    WhenShown<TfBed> bed([&](TfBed *w) {
        EXPECT_TRUE(w->btnAddRank->isEnabled());
        // Once saving the new grade, once closing without saving.
        for (bool save : {true, false}) {
            WhenShown<TfBedLevel> grade([&](TfBedLevel *g) {
                activate(g);
                typeText(g->edtName, QStringLiteral("加床'位"));
                if (save)
                    QTest::mouseClick(g->btnSave, Qt::LeftButton);
                else
                    QTest::mouseClick(g->btnClose, Qt::LeftButton);
            });
            QTest::mouseClick(w->btnAddRank, Qt::LeftButton);
            EXPECT_EQ(grade.shown, 1);
            // After a save the grade combo holds the new grade's id and name; after a close, value
            // and text are both empty.
            chosen << w->cbbBedRank->QelValue() + QLatin1Char('=') + w->cbbBedRank->currentText();
        }
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnAdd, Qt::LeftButton);
    ASSERT_EQ(bed.shown, 1);
    const QString id =
        scalar(QStringLiteral("select id from T_Ihp_Bed_Rank where bedrandname = '加床''位'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(chosen, (QStringList{id + QStringLiteral("=加床'位"), QStringLiteral("=")}));

    // Without the right to add grades the button is off.
    auto granted = session->onGetPrivilege;
    // Denying this tag turns btnAddRank off in a newly built bed dialog.
    session->onGetPrivilege = [granted](qint64 tag) { return tag == 80407001 ? 0 : granted(tag); };
    TfBed w;
    EXPECT_FALSE(w.btnAddRank->isEnabled());
    session->onGetPrivilege = granted;
}

TEST(InputIntegerQuery, TakesDigitsOnlyAndAnswersOnOk)
{
    struct Case {
        const char *name;
        const char *typed;
        bool ok; // OK clicked, else cancelled
        bool answer;
        const char *value;
    };
    const Case cases[] = {
        {"digits replace the selected value", "12a3", true, true, "123"},
        {"cancel keeps the value", "45", false, false, "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The start value, which the dialog shows selected.
        QString value = QStringLiteral("7");
        qeltest::WhenShown<QDialog> shown([&](QDialog *d) {
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("edtValue"));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->selectedText(), QStringLiteral("7"));
            // "12a3" loses its letter, so the selected 7 becomes 123.
            QTest::keyClicks(edit, QLatin1String(c.typed));
            QTest::mouseClick(d->findChild<QPushButton *>(c.ok ? QStringLiteral("btnOK")
                                                               : QStringLiteral("btnCancel")),
                              Qt::LeftButton);
        });
        // True on OK with the typed value; false on Cancel with the value unchanged.
        EXPECT_EQ(
            InputIntegerQuery(QStringLiteral("天数"), QStringLiteral("请输入天数："), value, true),
            c.answer);
        EXPECT_EQ(shown.shown, 1);
        EXPECT_EQ(value, QLatin1String(c.value));
    }
}
