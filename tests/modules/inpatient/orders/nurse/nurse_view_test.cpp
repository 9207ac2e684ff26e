// The nurse's workstation on the in-process stand-in server and its demo rows: the patient
// list with its filters and remembered settings, the order lists of the checked stays with
// their parameters, merged groups and group marks, the planned stop of a group, the
// doctors' pushes, and the pop-up pane that carries the more-conditions panel.

#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/hint_popup.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_ini.h"
#include "core/system/event_ex.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/orders/nurse/popup_pane.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/form_table.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QTest>

using namespace qelinpatienttest;

namespace
{
// Fixture for the nurse view: it points the module's tick source at its own counter `now`, so a
// debounced event becomes due only when `fire` advances that counter.
class NurseStation : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // The lambda captures `this`, so it is valid only while this fixture lives; TearDown
        // clears it for that reason.
        SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        // Cleared before the base TearDown so no later tick reads `now` through a fixture that is
        // being torn down.
        SetTickSource(nullptr);
        ModuleWindowTest::TearDown();
    }
    // Lets the named debounced event's wait pass and steps it; false when not requested.
    bool fire(TfNurseView &v, const char *name)
    {
        // A missing event and an event with no request both give false, so callers can assert
        // whether something asked for a load (ASSERT_TRUE) or that nothing did (EXPECT_FALSE).
        TQelEventEx *e = v.QelFormEx1->QelEventList().GetEventEx(QLatin1String(name));
        if (!e || !e->isPending())
            return false;
        // Moves the clock 60000 ahead before Tick checks the wait, then `settle` lets the work the
        // step queued run; each successful call adds the same 60000 to `now`.
        now += 60000;
        e->Tick();
        settle();
        return true;
    }
    // Stores "(1,2,3)" for the more-conditions check list, leaving item 0 out; it must run before
    // a view is built, because a view restores this text when constructed.
    void nurseByOrdersOnly()
    {
        session->qelIni()->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("chkPatAdvice"),
                                    QStringLiteral("(1,2,3)"));
    }
    // Shown and its patients listed: the first patient (stay 9001) is the current one.
    // The administrator of the tests nurses none of the demo stays: the list filters by
    // the three order steps only, as stored at the workstation.
    void open(TfNurseView &v)
    {
        // The patient load runs first so a current stay exists when the order lists load; a return
        // of false from either is ignored, as an event that was never requested is simply skipped.
        show(&v);
        fire(v, "LoadSGPatientsDataEx");
        fire(v, "LoadSGData");
    }
    // Counts captured statements containing `part`, ignoring case; a statement counts once however
    // often it holds the text.
    int sentWith(const QString &part) const
    {
        int n = 0;
        for (const QString &s : sent)
            n += s.contains(part, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }
    // Walks `sent` from the newest end, so the latest matching statement wins; an empty string
    // means none matched, which tests check with isEmpty.
    QString lastWith(const QString &part) const
    {
        for (auto it = sent.crbegin(); it != sent.crend(); ++it)
            if (it->contains(part, Qt::CaseInsensitive))
                return *it;
        return QString();
    }
    // Row 0 is the header, so values come from rows 1 to GetUseRowCount() - 1; a grid using three
    // rows yields two values.
    static QStringList column(TkivInputGrid *g, const char *field)
    {
        QStringList out;
        for (int r = 1; r < g->GetUseRowCount(); ++r)
            out << g->GetValue(QLatin1String(field), QString(), r);
        return out;
    }
    static void doubleClickRow(TkivInputGrid *g, int row)
    {
        // The point is the centre of the row's "itemname" cell in viewport coordinates, where the
        // grid receives mouse events.
        const QRect cell = g->CellRect(g->GetFieldCol(QStringLiteral("itemname")), row);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        settle();
    }
    void clickCheckItem(TkivCheckListBox *list, int index)
    {
        QListWidgetItem *it = list->item(index);
        const QRect r = list->visualItemRect(it);
        // The x lies 6 pixels past the style's check indicator width from the item's left edge, at
        // the item's vertical centre.
        const int left =
            r.left() + list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + 6;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(left, r.center().y()));
        settle();
    }
    // A marker only the order-sheet template writes.
    static QString sheetQuery() { return QStringLiteral("d.state in (1, 2, 5, 6)"); }

    // Starts above zero and moves only through `fire`.
    qint64 now = 100000;
};
} // namespace

TEST_F(NurseStation, OpensOnTheWardAndShowsTheCurrentStaysWaitingLines)
{
    nurseByOrdersOnly();
    TfNurseView v;
    open(v);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("护士工作站"));
    EXPECT_EQ(v.m_sInid, QStringLiteral("9001"));
    EXPECT_EQ(v.m_PatientID, QStringLiteral("7001"));
    // The first tab's caption carries the listed patient count, here one.
    EXPECT_TRUE(v.Pgc->TabText(0).startsWith(QStringLiteral(" 所有病人(1)位 ")))
        << v.Pgc->TabText(0).toStdString();
    // Flow parameter 3 is 1 in the demo: drafts wait for the check.
    EXPECT_EQ(column(v.sgAdvice0, "advDtlID"),
              (QStringList{QStringLiteral("90780201"), QStringLiteral("90780202")}));
    // Two detail lines but a count of one: the wait tab's caption counts groups, and both lines
    // are in one group.
    EXPECT_EQ(v.PC->TabText(0), QStringLiteral("待校对(1)组  "));
    // Flow parameter 2 is 1 in the demo: no doctor-stop mode and no "待停" (a missing
    // parameter, which shows it, is a case of the rules' table).
    EXPECT_FALSE(v.m_modes.docTermi);
    EXPECT_TRUE(v.chkStopping->isHidden());
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(QLatin1Char('\n')).toStdString();
}

// A stay whose discharge is applied stays on the list: its discharge medication is still
// checked and executed here.
TEST_F(NurseStation, AStayWithItsDischargeAppliedIsListed)
{
    nurseByOrdersOnly();
    // Sets stay 9001's state to 2 before the view opens; the closing update returns it to 1, and
    // since only EXPECT checks come between, that restore runs even when a check fails.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 2 where id = 9001"));
    TfNurseView v;
    open(v);
    // Filtering the stay column and counting shows 9001 appears exactly once.
    EXPECT_EQ(column(v.SGPatients, "inid").filter(QStringLiteral("9001")).size(), 1);
    EXPECT_EQ(v.m_sInid, QStringLiteral("9001"));
    EXPECT_EQ(column(v.sgAdvice0, "advDtlID"),
              (QStringList{QStringLiteral("90780201"), QStringLiteral("90780202")}));
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
}

TEST_F(NurseStation, OrderSheetMergesEachSheetAndGroupAndAMarkCoversTheGroup)
{
    nurseByOrdersOnly();
    TfNurseView v;
    open(v);
    clickTab(v.PC, TfNurseView::TabAdvice);
    EXPECT_EQ(v.PC->TabText(1), QStringLiteral("医嘱单(2)组  "));
    EXPECT_EQ(column(v.sgAdviceExe1, "advdtlid"),
              (QStringList{"90780101", "90780102", "90780103", "90780104", "90780105"}));
    const int codeCol = v.sgAdviceExe1->GetFieldCol(QStringLiteral("code"));
    TGridRect merged;
    // The sheet's code column is merged from row 1 to row 5, so all five lines sit on one sheet.
    ASSERT_TRUE(v.sgAdviceExe1->GetMergeCell(codeCol, 1, merged));
    EXPECT_EQ(merged.Top, 1);
    EXPECT_EQ(merged.Bottom, 5); // one sheet, one block
    // Column 0 merges rows 4 and 5 only: the second of the two groups the caption counts.
    ASSERT_TRUE(v.sgAdviceExe1->GetMergeCell(0, 4, merged));
    EXPECT_EQ(merged.Top, 4);
    EXPECT_EQ(merged.Bottom, 5);
    // The bracket column draws the groups: top, middle and bottom marks for the three-line group,
    // top and bottom for the two-line one.
    EXPECT_EQ(column(v.sgAdviceExe1, "lpaint"), (QStringList{"┏", "┃", "┗", "┏", "┗"}));

    // Double-clicking row 2, the middle of the first group, must mark rows 1 to 3 and leave 4 and
    // 5 unmarked.
    doubleClickRow(v.sgAdviceExe1, 2);
    QStringList marks;
    for (int r = 1; r <= 5; ++r)
        marks << (v.sgAdviceExe1->GetChecked(r) ? QStringLiteral("x") : QStringLiteral("."));
    EXPECT_EQ(marks.join(QString()), QStringLiteral("xxx.."));

    // The copy history of the current line (the first, copied once).
    v.sgAdviceExe1->setRow(1);
    // The click only requests the debounced row change; the current detail and copy history update
    // when `fire` steps that event.
    v.sgAdviceExe1->OnQelClick(v.sgAdviceExe1);
    ASSERT_TRUE(fire(v, "sgAdviceExe1QelRowChangeEx"));
    EXPECT_EQ(v.m_sAdviceDetailID, QStringLiteral("90780101"));
    EXPECT_EQ(v.lblCopyHstry->text(), QStringLiteral("抄送记录（1）次"));
}

TEST_F(NurseStation, PlannedStopIsWrittenForTheWholeGroupButNotAsTheEmptyDate)
{
    nurseByOrdersOnly();
    TfNurseView v;
    open(v);
    clickTab(v.PC, TfNurseView::TabAdvice);
    TkivInputGrid *g = v.sgAdviceExe1;
    const int col = g->GetFieldCol(QStringLiteral("预停止时间"));
    ASSERT_GE(col, 0);
    // Sets the cell text and then calls the leave-editor handler, as if the user had finished
    // editing that cell.
    auto leave = [&](int row, const QString &value) {
        g->SetValue(QStringLiteral("预停止时间"), value, row);
        g->OnQelLeaveEditorCell(g, nullptr, col, row);
    };
    // Row 4 is in group 907812; the empty date must write no planned stop for any of its lines.
    leave(4, QStringLiteral("1900-01-01 00:00:00"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where groupno = "
                                    "907812 and pre_enddate is not null")),
              QStringLiteral("0"));
    // Another sheet holding the same group number (as copies once kept it) is left alone.
    exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, groupno, state, "
                        "itemid) values (97890001, 97890000, 1, 907811, 1, 1001)"));
    // Row 2 is in group 907811: the stop reaches that group's three lines on this sheet but not
    // the inserted line with a different sheet id.
    leave(2, QStringLiteral("2026-12-30 08:00:00"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where groupno = "
                                    "907811 and pre_enddate = '2026-12-30 08:00:00'")),
              QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where id = "
                                    "97890001 and pre_enddate is null")),
              QStringLiteral("1"));
    exec(QStringLiteral("delete from T_Ihp_Advice_Detail where id = 97890001"));
    // Writing group 907811 left group 907812 untouched.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where groupno = "
                                    "907812 and pre_enddate is not null")),
              QStringLiteral("0"));
    // Clears the stops written here so later tests start with the demo rows as they were.
    exec(
        QStringLiteral("update T_Ihp_Advice_Detail set pre_enddate = null where groupno = 907811"));
}

TEST_F(NurseStation, EachTabSendsItsParameters)
{
    nurseByOrdersOnly();
    TfNurseView v;
    open(v);
    // Order sheet: period "2" as "(1)", time type 1 as the check-time range.
    v.cbbAdviceType->setQelValue(QStringLiteral("2"));
    v.cbbAdviceTimeType->setCurrentIndex(1);
    clickTab(v.PC, TfNurseView::TabAdvice);
    QString sql = lastWith(sheetQuery());
    EXPECT_TRUE(sql.contains(QStringLiteral("d.advicesflag), '(1)')"), Qt::CaseInsensitive))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("d.optdatetime >="), Qt::CaseInsensitive))
        << sql.toStdString();
    // The stay id appears between commas inside a quoted list, so the query receives the checked
    // stays as delimited text.
    EXPECT_TRUE(sql.contains(QStringLiteral("',9001,'"), Qt::CaseInsensitive)) << sql.toStdString();

    // Execution list: "已配药" and the executed lines with the execution time.
    v.cbbAdvExeType->setQelValue(QStringLiteral("1"));
    clickTab(v.PC, TfNurseView::TabExe);
    // Before "已执行" is checked the dispensing box is shown and the execute action is on.
    EXPECT_TRUE(v.cmbPY->isVisible());
    EXPECT_TRUE(v.act_Ihp_Advice_Exe->isEnabled());
    v.cmbPY->setCurrentIndex(2);
    v.chkExeed->setChecked(true);
    // With "已执行" checked the time type box holds two entries and both execute and delete are
    // turned off.
    EXPECT_EQ(v.cbbListTimeType->count(), 2);
    EXPECT_FALSE(v.act_Ihp_Advice_Exe->isEnabled());
    EXPECT_FALSE(v.act_ihp_NoExe->isEnabled());
    v.cbbListTimeType->setCurrentIndex(1);
    // Cleared so `lastWith` can only find the statement of the load fired next.
    sent.clear();
    // The filter changes above must have requested a load, or this fails.
    ASSERT_TRUE(fire(v, "LoadSGData"));

    // Index 2 of the dispensing box appears as dispenseid <> 0, "已执行" as e.state = 1 and time type
    // 1 as a charge-time range.
    sql = lastWith(QStringLiteral("e.id exeid, e.advexeid"));
    EXPECT_TRUE(sql.contains(QStringLiteral("e.state = 1"), Qt::CaseInsensitive))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("e.dispenseid <> 0"), Qt::CaseInsensitive))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("e.chargetime >="), Qt::CaseInsensitive))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("d.advicesflag), '(0)')"), Qt::CaseInsensitive))
        << sql.toStdString();
    // A tab change keeps "执行" and "删除" off while "已执行" is checked.
    clickTab(v.PC, TfNurseView::TabWait);
    clickTab(v.PC, TfNurseView::TabExe);
    EXPECT_FALSE(v.act_Ihp_Advice_Exe->isEnabled());
    EXPECT_FALSE(v.act_ihp_NoExe->isEnabled());
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NurseStation, CheckedPatientsDriveTheListsAndNoPatientEmptiesThem)
{
    nurseByOrdersOnly();
    TfNurseView v;
    open(v);
    clickTab(v.PC, TfNurseView::TabAdvice);
    ASSERT_GT(v.sgAdviceExe1->GetUseRowCount(), 2);
    // Checking the first patient row makes 9001 the checked list and changes the caption to the
    // checked count.
    v.SGPatients->SetChecked(true, 1, true);
    settle();
    EXPECT_EQ(v.m_sInidList, QStringLiteral("9001"));
    EXPECT_TRUE(v.Pgc->TabText(0).contains(QStringLiteral(" 已选中(1)位 ")));
    // Neither a checked nor a current patient: the lists are emptied, nothing is asked.
    v.SGPatients->SetChecked(false, 1, true);
    v.m_sInid.clear();
    v.m_sInidList.clear();
    sent.clear();
    v.LoadSGData();
    // No stay: the sheet query is never sent, and the grid keeps at most three used rows with row
    // 1 empty.
    EXPECT_EQ(sentWith(sheetQuery()), 0);
    EXPECT_LE(v.sgAdviceExe1->GetUseRowCount(), 3);
    EXPECT_TRUE(v.sgAdviceExe1->IsEmptyRow(1));
}

TEST_F(NurseStation, MoreConditionsFilterThePatientsAndAreRemembered)
{
    {
        // Built before anything is stored, in its own block so it is gone before the stored text
        // is written.
        TfNurseView fresh;
        EXPECT_EQ(qel::inpatient::CheckListToIndexText(fresh.chkPatAdvice),
                  QStringLiteral("(0,1,2,3)"))
            << "nothing stored: every item checked";
    }
    nurseByOrdersOnly();
    {
        TfNurseView v;
        open(v);
        // With "(1,2,3)" the patient query has no nurse filter, only the order-step subquery.
        QString sql = lastWith(QStringLiteral("i.id inid, i.id pid"));
        EXPECT_FALSE(sql.contains(QStringLiteral("i.nurseid ="), Qt::CaseInsensitive))
            << sql.toStdString();
        EXPECT_TRUE(sql.contains(QStringLiteral("exists (select 1 from"), Qt::CaseInsensitive))
            << sql.toStdString();
        // The button shows the pop-up pane, which takes the more-conditions panel as its child.
        QTest::mouseClick(v.btnMoreCon, Qt::LeftButton);
        settle();
        ASSERT_TRUE(v.PopupPane() && v.PopupPane()->isVisible());
        EXPECT_EQ(v.pnlMoreCon->parentWidget(), v.PopupPane());
        // Clicking all four toggles each: item 0 becomes checked and items 1 to 3 unchecked, and
        // the new text "(0)" is stored at once.
        for (int i : {0, 1, 2, 3})
            clickCheckItem(v.chkPatAdvice, i);
        EXPECT_EQ(v.ReadNurParam(QStringLiteral("chkPatAdvice"), QString()), QStringLiteral("(0)"));
        sent.clear();
        ASSERT_TRUE(fire(v, "LoadSGPatientsDataEx"));
        sql = lastWith(QStringLiteral("i.id inid, i.id pid"));
        // "我的病人" alone: the operator as nurse, no count type.
        EXPECT_TRUE(sql.contains(QStringLiteral("i.nurseid = 1"), Qt::CaseInsensitive))
            << sql.toStdString();
        EXPECT_FALSE(sql.contains(QStringLiteral("exists (select 1 from"), Qt::CaseInsensitive))
            << sql.toStdString();
        // Enter in the search box: a search with the text quoted, the focus stays.
        v.PopupPane()->PopupPanelHide();
        activate(&v);
        v.btnSearch->setFocus();
        typeText(v.btnSearch, QStringLiteral("钱'"));
        QTest::keyClick(v.btnSearch, Qt::Key_Return);
        sent.clear();
        ASSERT_TRUE(fire(v, "LoadSGPatientsDataEx"));
        sql = lastWith(QStringLiteral("i.id inid, i.id pid"));
        // The typed quote is doubled and the text is wrapped in '%' concatenation for a like
        // match.
        EXPECT_TRUE(sql.contains(QStringLiteral("'%' + '钱''' + '%'"))) << sql.toStdString();
        EXPECT_TRUE(v.btnSearch->hasFocus());
        // Checking item 2 again stores "(0,2)", which the next view must restore exactly.
        clickCheckItem(v.chkPatAdvice, 2);
        EXPECT_EQ(v.ReadNurParam(QStringLiteral("chkPatAdvice"), QString()),
                  QStringLiteral("(0,2)"));
        // Stores a ward value that the ward box does not list.
        v.WriteNurParam(QStringLiteral("cbbWard"), QStringLiteral("99"));
    }
    // Restored exactly; the stored ward is no longer listed: the box's default.
    TfNurseView again;
    EXPECT_EQ(qel::inpatient::CheckListToIndexText(again.chkPatAdvice), QStringLiteral("(0,2)"));
    // A stored ward that is not in the list falls back to the box's value "1".
    EXPECT_EQ(again.cbbWard->QelValue(), QStringLiteral("1"));
}

TEST_F(NurseStation, DoctorsPushRefreshesAndQueriesMessagesTheStationsOwnDoesNot)
{
    nurseByOrdersOnly();
    TfNurseView v;
    open(v);
    // Fixed server time, so the message query bounds and the pick-up time can be compared as text.
    v.ServerTime = [] { return QStringLiteral("2026-12-14 10:00:00"); };
    QString pending;
    QStringList pushed;
    const auto previous = session->OnSendFormMess;
    // Type 3 with "Ihp" hands back the pending text as the message; type 10 is recorded as a push;
    // anything else goes to the hook that was there before.
    session->OnSendFormMess = [&](QObject *s, TQelfmMess &m) {
        if (m.iMessType == 3 && m.sValue == QLatin1String("Ihp")) {
            m.sOut = pending;
            return 1;
        }
        if (m.iMessType == 10) {
            pushed << m.sValue;
            return 0;
        }
        return previous ? previous(s, m) : 0;
    };
    TQelfmMess mess;
    mess.iMessType = 3;

    // Per the test name this message is the station's own: one push with an empty value, no load
    // requested and no new-order query sent.
    pending = QStringLiteral("80602000");
    sent.clear();
    v.GetFmMess(nullptr, mess);
    EXPECT_EQ(pushed, QStringList{QString()});
    EXPECT_FALSE(fire(v, "LoadSGData"));
    EXPECT_EQ(sentWith(QStringLiteral("条新医嘱")), 0);

    // A burst of pushes and filter changes loads once.
    pending = QStringLiteral("80601000_90780201");
    pushed.clear();
    v.GetFmMess(nullptr, mess);
    v.GetFmMess(nullptr, mess);
    v.chkCopyToday->setChecked(true);
    const int before = sentWith(QStringLiteral("d.state = #state#")
                                    .replace(QStringLiteral("#state#"), QStringLiteral("0")));
    ASSERT_TRUE(fire(v, "LoadSGData"));
    EXPECT_FALSE(fire(v, "LoadSGData"));
    EXPECT_EQ(sentWith(QStringLiteral("d.state = 0 and d.startdate")), before + 1);
    // Messages from now minus system parameter 34 (0 in the demo), then from the last query.
    ASSERT_EQ(pushed.size(), 2);
    const QStringList queries = [&] {
        QStringList q;
        for (const QString &s : sent)
            if (s.contains(QStringLiteral("条新医嘱")))
                q << s;
        return q;
    }();
    ASSERT_EQ(queries.size(), 2);
    // With parameter 34 at 0 the first query's range starts and ends at the server time, which
    // also becomes the stored pick-up time.
    EXPECT_TRUE(queries[0].contains(QStringLiteral("d.optdatetime >= '2026-12-14 10:00:00'")))
        << queries[0].toStdString();
    EXPECT_TRUE(queries[0].contains(QStringLiteral("d.optdatetime <= '2026-12-14 10:00:00'")));
    EXPECT_EQ(v.m_sPickUpTime, QStringLiteral("2026-12-14 10:00:00"));
    session->OnSendFormMess = previous;
}

TEST_F(NurseStation, OverviewColoursItsOwnSubmittedLines)
{
    // State 7 makes 90780201 a line this station submitted; the closing update sets it back to 0.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 7 where id = 90780201"));
    nurseByOrdersOnly();
    TfNurseView v;
    open(v);
    // Wide enough for the item name cells to be drawn.
    v.resize(1400, 700);
    clickTab(v.PC, TfNurseView::TabWhole);
    TkivInputGrid *g = v.SGAdviceWhole;
    const QStringList ids = column(g, "advdtlid");
    // Grid rows start at 1, so the row is the list index plus one; a missing id gives 0, which the
    // ASSERT catches.
    const int submitted = int(ids.indexOf(QStringLiteral("90780201"))) + 1;
    const int other = int(ids.indexOf(QStringLiteral("90780101"))) + 1;
    ASSERT_GT(submitted, 0);
    ASSERT_GT(other, 0);
    // The wait list holds other rows at those numbers: the overview reads its own.
    const QImage picture = g->viewport()->grab().toImage();
    // Counts pixels with low red and high, close green and blue: teal shades only.
    auto teal = [&picture](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                n += c.red() < 60 && c.green() > 90 && c.blue() > 90 &&
                     std::abs(c.green() - c.blue()) < 40;
            }
        return n;
    };
    const int col = g->GetFieldCol(QStringLiteral("itemname"));
    EXPECT_GT(teal(g->CellRect(col, submitted)), 5);
    EXPECT_EQ(teal(g->CellRect(col, other)), 0);
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 0 where id = 90780201"));
}

TEST_F(NurseStation, SkinTestCellsShowAPictureTheHandAndTheirHintUntilAResultIsRecorded)
{
    // Manual timers, so the balloon hint's delay passes only when its timer is fired below;
    // switched back at the end.
    TimerControl::SetManual(true);
    nurseByOrdersOnly();
    TkivSkinData skin; // the pictures come from the skin pack, as at a workstation
    skin.setSkinDataFile(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/skin/Default.skin"));
    TfNurseView v;
    open(v);
    v.resize(1600, 700);
    clickTab(v.PC, TfNurseView::TabExe);
    // Either the tab change requested a load that this step runs, or the rows were already loaded.
    ASSERT_TRUE(fire(v, "LoadSGData") || v.sgAdviceExeList2->GetUseRowCount() > 1);
    TkivInputGrid *g = v.sgAdviceExeList2;
    g->setQelSkinData(&skin);
    const QStringList lines = column(g, "advdtlid");
    const int needed = int(lines.indexOf(QStringLiteral("90780102"))) + 1; // "皮试"
    // Kept as a list index; the grid row of this line is `none + 1`.
    const int none = int(lines.indexOf(QStringLiteral("90780101")));       // "0"
    ASSERT_GT(needed, 0);
    ASSERT_GE(none, 0);
    const int ps = g->GetFieldCol(QStringLiteral("psflag"));
    ASSERT_GT(ps, 1);
    // An empty rect means the skin test column is scrolled out of view, so the grid scrolls to put
    // the column before it on the left.
    if (g->CellRect(ps, needed).isEmpty())
        g->setLeftCol(ps - 1);
    settle();
    const int other = ps - 1;

    // Pixels that differ from the cell's own background.
    auto ink = [g](int col, int row) {
        const QImage picture = g->viewport()->grab().toImage();
        const QRect r = g->CellRect(col, row).adjusted(2, 2, -2, -2);
        const QColor bg = picture.pixelColor(r.topLeft());
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += picture.pixelColor(x, y) != bg;
        return n;
    };
    EXPECT_GT(ink(ps, needed), 10) << "the picture where a test is needed";
    EXPECT_EQ(ink(ps, none + 1), 0) << "nothing where none is needed";
    // Sends a synthetic move to the viewport at the cell centre, with no buttons held.
    auto moveTo = [g](int col, int row) {
        const QPoint p = g->CellRect(col, row).center();
        QMouseEvent move(QEvent::MouseMove, p, g->viewport()->mapToGlobal(p), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &move);
    };
    moveTo(ps, needed);
    EXPECT_EQ(g->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // The hint waits on its timer; firing it here stands in for the delay passing.
    if (g->QelBalloonHint()->Timer()->Enabled())
        g->QelBalloonHint()->Timer()->Fire();
    EXPECT_TRUE(g->QelBalloonHint()->QelHintVisible());
    // The column beside it, same row: no hand cursor and the hint hides.
    moveTo(other, needed);
    EXPECT_NE(g->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(g->QelBalloonHint()->QelHintVisible());

    // Once a result is recorded the cell shows its text instead of the picture.
    const int before = ink(ps, needed);
    // A result id and text turn the cell from picture to text: still inked, but with a different
    // pixel count.
    g->SetValue(QStringLiteral("sktid"), QStringLiteral("12"), needed);
    g->SetValue(QStringLiteral("psflag"), QStringLiteral("阳性"), needed);
    settle();
    const int after = ink(ps, needed);
    EXPECT_GT(after, 10);
    EXPECT_NE(after, before);
    TimerControl::SetManual(false);
}

namespace
{
// The order-sheet printing dialog of another feature: records how it was opened.
class PrintAdviceDouble : public TQelIhpFrom, public qel::inpatient::IIhpDialogFields
{
public:
    // Builds its form at once so the view can call initFm and show it directly.
    explicit PrintAdviceDouble(QStringList *log) : m_log(log) { FormCreate(); }
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        // Logs the option and value the view passes, as "option:value".
        TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
        *m_log << QString::number(iOpt) + QLatin1Char(':') + sValue;
        return true;
    }
    // Logs and returns 1 without showing a window, so the test never blocks on a modal loop.
    int qelShowModal(TWindowState) override
    {
        *m_log << QStringLiteral("shown");
        return 1;
    }
    QString DialogValue(const QString &) const override { return QString(); }
    void SetDialogValue(const QString &, const QString &) override {}

private:
    QStringList *m_log;
};
} // namespace

TEST_F(NurseStation, OrderSheetPrintingWaitsForItsDialogAndOpensItForTheStay)
{
    const QString name = QStringLiteral("TfPrintAdvice");
    // An empty factory: no dialog is lent, and the print action must be off.
    qel::module::SetLentDialog(name, {});
    nurseByOrdersOnly();
    {
        TfNurseView v;
        open(v);
        EXPECT_FALSE(v.act_Ihp_AdvicePrint->isEnabled());
    }
    QStringList log;
    qel::module::SetLentDialog(name, [&log](QWidget *) { return new PrintAdviceDouble(&log); });
    TfNurseView v;
    open(v);
    ASSERT_TRUE(v.act_Ihp_AdvicePrint->isEnabled());
    v.act_Ihp_AdvicePrint->trigger();
    // The dialog is initialised with option 0 and the current stay before it is shown.
    EXPECT_EQ(log, (QStringList{QStringLiteral("0:9001"), QStringLiteral("shown")}));
    // Clears the factory so no later test sees this dialog.
    qel::module::SetLentDialog(name, {});
}

// ---- the pop-up pane ----

TEST_F(NurseStation, PaneBorrowsOnePanelAtATimeAndGivesItBack)
{
    QWidget owner;
    owner.resize(400, 300);
    auto *first = new QWidget(&owner);
    first->resize(120, 80);
    auto *second = new QWidget(&owner);
    second->resize(200, 60);
    int reparented = 0;
    // Counts ParentChange events on the first panel, to show a repeated call does not reparent it
    // again.
    struct Counter : QObject {
        int *n;
        explicit Counter(int *c) : n(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::ParentChange)
                ++*n;
            return false;
        }
    } counter(&reparented);
    first->installEventFilter(&counter);
    show(&owner);
    TfQelPopupPane pane(&owner);
    // The pane takes the panel as its child and sizes itself to it: 120 by 80.
    pane.PopupPanel(first, 10, 20);
    EXPECT_EQ(first->parentWidget(), &pane);
    EXPECT_EQ(pane.size(), QSize(120, 80));
    pane.PopupPanel(first, 30, 40);
    EXPECT_EQ(reparented, 1) << "the same panel again is not moved into the pane again";
    // A new panel goes back to its owner hidden before the next one is placed.
    pane.PopupPanel(second, 0, 0);
    EXPECT_EQ(first->parentWidget(), &owner);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(second->parentWidget(), &pane);
    // Hiding returns the current panel to its owner as well.
    pane.PopupPanelHide();
    EXPECT_EQ(second->parentWidget(), &owner);
    EXPECT_FALSE(pane.isVisible());
}

TEST(NursePopupPane, PanelUnderASiteShiftsLeftByHalfTheDifferenceNeverPastZero)
{
    struct Case {
        int siteX, panelWidth, siteWidth, left;
    };
    // Left is siteX minus half of (panelWidth minus siteWidth), floored at 0: 300 - 100/2 = 250;
    // 40 - 50 clamps to 0; 51 - 50 = 1; a narrower panel moves right, 100 + 20/2 = 110; for 101
    // the half-difference 1/2 is 0 in integer division, giving 100.
    for (const Case c : {Case{300, 200, 100, 250}, Case{40, 200, 100, 0}, Case{50, 200, 100, 0},
                         Case{51, 200, 100, 1}, Case{100, 80, 100, 110}, Case{100, 101, 100, 100}})
        EXPECT_EQ(TfQelPopupPane::PopupLeft(c.siteX, c.panelWidth, c.siteWidth), c.left)
            << c.siteX << " " << c.panelWidth << " " << c.siteWidth;
}

TEST_F(NurseStation, PaneHidesOnceTheMouseLeftAfterItLostTheFocus)
{
    QWidget owner;
    auto *panel = new QWidget(&owner);
    panel->resize(100, 50);
    show(&owner);
    TfQelPopupPane pane(&owner);
    pane.PopupPanel(panel, 0, 0);
    QPoint mouse(50, 25);
    // The pane reads the mouse through this hook, so the test sets the position directly.
    pane.MousePos = [&mouse] { return mouse; };
    QEvent deactivate(QEvent::WindowDeactivate);
    // Losing the window focus starts the watch timer; it does not hide the pane.
    QCoreApplication::sendEvent(&pane, &deactivate);
    ASSERT_TRUE(pane.WatchTimer()->Enabled());
    // The mouse is still over the pane: it stays shown and the timer keeps running.
    pane.WatchTimer()->Fire();
    EXPECT_TRUE(pane.isVisible()) << "still over the pane";
    EXPECT_TRUE(pane.WatchTimer()->Enabled());
    // A 100-wide pane covers x 0 to 99, so x 100 is outside and the next tick hides it, stops the
    // timer and returns the panel.
    mouse = QPoint(100, 25); // the right edge is outside
    pane.WatchTimer()->Fire();
    EXPECT_FALSE(pane.isVisible());
    EXPECT_FALSE(pane.WatchTimer()->Enabled());
    EXPECT_EQ(panel->parentWidget(), &owner);
}

TEST_F(NurseStation, DatePresetsAreCutWithoutTheDatePrivilegeAndFillTheTabsDates)
{
    nurseByOrdersOnly();
    // Without the date privilege the presets depend on flow parameter 119.
    session->m_datePri = false;
    const QDate today = NowQ().date(); // the presets' clock
    auto shown = [](const QDateTimeEdit *e) { return e->dateTime().toString(Qt::ISODate); };
    auto at = [](QDate d, QTime t) { return QDateTime(d, t).toString(Qt::ISODate); };
    // Chosen in the box's list, as a user picks it.
    auto pickPreset = [](QComboBox *box, int row) {
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
        settle();
    };
    // Stores preset 2 for the execution range; without the privilege this stored value is ignored.
    session->qelIni()->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("rgnNurExe"),
                                QStringLiteral("2"));
    // Without the privilege the stored preset is ignored and the edits keep their week
    // until an allowed preset is picked.
    struct Case {
        int flow119, presets;
        bool enabled;
    } cases[] = {{0, 1, false}, {3, 3, true}};
    for (const Case &c : cases) {
        flow(QStringLiteral("119"), c.flow119);
        TfNurseView v;
        open(v);
        for (TkivDateRange *r : {v.rgnNurWait, v.rgnNurAdvice, v.rgnNurExe, v.rgnAdviceWhole}) {
            EXPECT_EQ(r->count(), c.presets) << r->objectName().toStdString() << c.flow119;
            EXPECT_EQ(r->isEnabled(), c.enabled) << r->objectName().toStdString() << c.flow119;
        }
        // In both cases the execution range shows its first preset and the start edit keeps a week
        // ago at midnight, disabled.
        EXPECT_EQ(v.rgnNurExe->currentIndex(), 0) << c.flow119;
        EXPECT_EQ(shown(v.dtSDate), at(today.addDays(-7), QTime(0, 0))) << c.flow119;
        EXPECT_FALSE(v.dtSDate->isEnabled());
        if (!c.enabled)
            continue;
        // Row 1 fills its tab's edits: yesterday from 00:00:00 to 23:59:59.
        pickPreset(v.rgnNurExe, 1); // "昨天"
        EXPECT_EQ(shown(v.dtSDate), at(today.addDays(-1), QTime(0, 0)));
        EXPECT_EQ(shown(v.dtEDate), at(today.addDays(-1), QTime(23, 59, 59)));
    }
    // Resets parameter 119 for the rest of the test and later tests.
    flow(QStringLiteral("119"), 0);

    // With it: the stored preset comes back, and a preset the user picks fills its tab's
    // dates, is remembered and reloads the list.
    session->m_datePri = true;
    session->qelIni()->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("rgnNurExe"),
                                QStringLiteral("2"));
    TfNurseView v;
    open(v);
    // With the privilege the stored preset 2 comes back, setting the start two days back.
    EXPECT_EQ(v.rgnNurExe->count(), 7); // the host's own list
    EXPECT_EQ(v.rgnNurExe->currentIndex(), 2);
    EXPECT_EQ(shown(v.dtSDate), at(today.addDays(-2), QTime(0, 0)));
    EXPECT_TRUE(v.dtSDate->isEnabled());
    // Row 4 on the wait range sets that tab's edits from the range's own dates, stores "4" and
    // requests a load whose statement carries the new start.
    pickPreset(v.rgnNurWait, 4);
    EXPECT_EQ(v.rgnNurWait->currentIndex(), 4);
    const QDateTime from = DateTimeToQDateTime(v.rgnNurWait->QelFromDate());
    EXPECT_NE(from.date(), today.addDays(-7));
    EXPECT_EQ(v.dtSWait->dateTime(), from);
    EXPECT_EQ(v.dtEWait->dateTime(), DateTimeToQDateTime(v.rgnNurWait->QelToDate()));
    EXPECT_EQ(v.ReadNurParam(QStringLiteral("rgnNurWait"), QString()), QStringLiteral("4"));
    sent.clear();
    ASSERT_TRUE(fire(v, "LoadSGData"));
    EXPECT_FALSE(lastWith(from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))).isEmpty());
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NurseStation, DoubleClickOnThePatientPanelTogglesItsGridLines)
{
    nurseByOrdersOnly();
    TfNurseView v;
    open(v);
    const int before = v.dG->GridLineWidth();
    // Each double click switches the panel's grid lines between width 0 and 1, so two switch back
    // to where it began.
    QTest::mouseDClick(v.dG->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    settle();
    EXPECT_EQ(v.dG->GridLineWidth(), before == 0 ? 1 : 0);
    QTest::mouseDClick(v.dG->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    settle();
    EXPECT_EQ(v.dG->GridLineWidth(), before);
}
