/*
 * Tests TQelCondition, the panel that turns condition XML into labelled input controls numbered by
 * slot, together with its pop-up picker TfQelPopCondition. ConditionPanel hosts the controls on a
 * plain QWidget, feeds the panel a screen width, counts onRefreshData calls and collects error
 * hints, and tests reach a control through its object name "Condition_" plus the slot number. The
 * tests cover name and type mapping, how the XML is parsed and laid out, required fields,
 * reloading, refresh timing, and the grid and tree pickers. ConditionScene runs the demo template
 * against a server started once per suite and checks that typed text reaches the generated SQL
 * only as a quoted literal.
 */
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/crmgrid/crm_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/data/qel_recordset_db.h"
#include "core/text/text_utils.h"
#include "framework/condition.h"
#include "framework/pop_condition.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/format.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_owner.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class ConditionPanel : public ::testing::Test
{
protected:
    // The width source is set before make() because the panel takes its column count at
    // construction: SlotsFollowTheScreenWidth changes screenWidth and rebuilds before reading
    // QelIColCount.
    void SetUp() override
    {
        TQelCondition::SetScreenWidthSource([this] { return screenWidth; });
        make();
    }
    // The panel is destroyed first, then the global hooks that any test may have changed are
    // reset, so no test passes them on to the next.
    void TearDown() override
    {
        cond.reset();
        TQelCondition::SetScreenWidthSource(nullptr);
        SetMessageBoxAnswer(nullptr);
        TimerControl::SetManual(false);
    }
    // Replaces the panel with a fresh one on the same host, so all settings and callbacks start
    // empty. Tests call this again to rebuild. A wait of 0 ms lets each edit raise onRefreshData
    // at once, as ChangesRequestRefreshes shows with two refreshes for two keystrokes.
    void make()
    {
        cond = std::make_unique<TQelCondition>();
        cond->setQelParent(&host);
        cond->setQelEventWaitMs(0);
        cond->onRefreshData = [this](QObject *) { ++refreshes; };
        // Every hint these tests expect is an error hint, so the handler asserts the flag as well
        // as recording the text.
        cond->OnQelShowHint = [this](const QString &h, bool err) {
            hints << h;
            EXPECT_TRUE(err);
        };
    }
    // Returns null when no child has that slot's name or when the child is not a T.
    template <class T> T *control(int slot)
    {
        return host.findChild<T *>(QStringLiteral("Condition_") + QString::number(slot));
    }

    int screenWidth = 1280;
    QWidget host;
    std::unique_ptr<TQelCondition> cond;
    int refreshes = 0;
    QStringList hints;
};

} // namespace

// Type names match without regard to case, and unknown or empty names fall back to qelCondEdit.
// GetTypeName returns the display name when its flag is true, and an unknown number such as 42
// gets the plain edit's display name.
TEST(ConditionTypes, NamesBothWays)
{
    EXPECT_EQ(GetConditionType(QStringLiteral("QELSGCHECKBOX")), qelCondSGCheckBox);
    EXPECT_EQ(GetConditionType(QStringLiteral("qeldaterange")), qelDateRange);
    EXPECT_EQ(GetConditionType(QStringLiteral("qelFixed")), qelCondFixed);
    EXPECT_EQ(GetConditionType(QStringLiteral("nonsense")), qelCondEdit);
    EXPECT_EQ(GetConditionType(QString()), qelCondEdit);
    EXPECT_EQ(GetTypeName(qelFloatEdit, false), QStringLiteral("qelFloatEdit"));
    EXPECT_EQ(GetTypeName(qelCondTVRadio, true), QStringLiteral("树型单选"));
    EXPECT_EQ(GetTypeName(42, true), QStringLiteral("普通"));
}

// Element and attribute names match in any case. An sDate/EDATE pair makes the panel insert a
// DrDate range box in slot 0, which pushes the two pickers to slots 1 and 2 and links them to the
// box. The element that is not a condition and the condition without a name are dropped.
TEST_F(ConditionPanel, StartAndEndDatesGetTheRangeBoxInSlotZero)
{
    ASSERT_TRUE(cond->SetXML(QStringLiteral(
        "<root><Condition name=\"sDate\" caption=\"开始\" type=\"qelDateTime\" "
        "Format=\"yyyy-MM-dd\"/>"
        "<condition name=\"EDATE\" caption=\"结束\" type=\"qeldatetime\" format=\"yyyy-mm-dd\"/>"
        "<other name=\"skipped\"/><condition caption=\"no name\"/></root>")));
    // Three entries: the added box plus the two dates.
    ASSERT_EQ(cond->QelCondSeq().size(), 3);
    EXPECT_EQ(cond->QelCondSeq()[0].name, QStringLiteral("DrDate"));
    EXPECT_EQ(cond->QelCondSeq()[0].qelType, qelDateRange);
    auto *dr = control<TkivDateRange>(0);
    ASSERT_NE(dr, nullptr);
    EXPECT_EQ(dr, cond->DateRange());
    EXPECT_EQ(dr->QelCaption(), QStringLiteral("快捷时间："));
    auto *from = control<TkivDateTimeEdit>(1);
    auto *to = control<TkivDateTimeEdit>(2);
    ASSERT_TRUE(from && to);
    EXPECT_EQ(dr->QelFromDateEdit(), from);
    EXPECT_EQ(dr->QelToDateEdit(), to);
    EXPECT_EQ(dr->currentIndex(), 0);
    EXPECT_EQ(refreshes, 0); // building raises nothing

    // The box drives both pickers and keeps its preset while doing so.
    dr->ChangeIndex(3, true);
    EXPECT_EQ(dr->currentIndex(), 3);
    EXPECT_EQ(from->GetValue(), FormatDateTime(QStringLiteral("yyyy-mm-dd"), dr->QelFromDate()));
    EXPECT_EQ(to->GetValue(), FormatDateTime(QStringLiteral("yyyy-mm-dd"), dr->QelToDate()));
    // A date set by hand leaves the preset.
    cond->SetDateTimeEdit(QStringLiteral("2026-01-02"), QStringLiteral("2026-01-05"));
    EXPECT_EQ(dr->currentIndex(), -1);
    // GetValue finds "sdate" and "EDate" whatever their case and returns the picker text.
    EXPECT_EQ(cond->GetValue(QStringLiteral("sdate"), QString(), false),
              QStringLiteral("2026-01-02"));
    EXPECT_EQ(cond->GetValue(QStringLiteral("EDate"), QString(), false),
              QStringLiteral("2026-01-05"));

    // A range condition of the XML's own: no box is added.
    make();
    ASSERT_TRUE(cond->SetXML(QStringLiteral(
        "<r><condition name=\"sdate\" type=\"qeldatetime\"/><condition name=\"edate\" "
        "type=\"qeldatetime\"/><condition name=\"rng\" type=\"qelDateRange\"/></r>")));
    // The XML already has a qelDateRange, so nothing is inserted, the list stays at three, and the
    // range keeps its own name at index 2.
    EXPECT_EQ(cond->QelCondSeq().size(), 3);
    EXPECT_EQ(cond->QelCondSeq()[2].name, QStringLiteral("rng"));
}

// Names match without regard to case, so the later "A" takes over slot 0 with its own caption and
// type, and no third control is created.
TEST_F(ConditionPanel, SameNameKeepsTheEarlierPlace)
{
    ASSERT_TRUE(cond->SetXML(QStringLiteral(
        "<r><condition name=\"a\" caption=\"甲\"/><condition name=\"b\" caption=\"乙\"/>"
        "<condition name=\"A\" caption=\"丙\" type=\"qelFloatEdit\"/></r>")));
    ASSERT_EQ(cond->QelCondSeq().size(), 2);
    EXPECT_EQ(cond->QelCondSeq()[0].caption, QStringLiteral("丙"));
    EXPECT_EQ(cond->QelCondSeq()[0].qelType, qelFloatEdit);
    auto *a = control<TkivLabeledEdit>(0);
    ASSERT_NE(a, nullptr);
    // The caption is shown with a full-width colon added after it.
    EXPECT_EQ(a->QelCaption(), QStringLiteral("丙："));
    EXPECT_EQ(a->QelEditStyle(), esFloat);
    EXPECT_EQ(control<QWidget>(2), nullptr);
}

// The fifth condition is a qelFixed value and takes no slot, so four controls are laid out, which
// makes two rows in both cases.
TEST_F(ConditionPanel, SlotsFollowTheScreenWidth)
{
    const QString four = QStringLiteral(
        "<r><condition name=\"a\"/><condition name=\"b\"/><condition name=\"c\"/>"
        "<condition name=\"d\"/><condition name=\"f\" type=\"qelFixed\" resultfield=\"1\"/></r>");
    screenWidth = 1009;
    make();
    // At width 1009 the panel uses 3 columns, and at 1010 it uses 4.
    EXPECT_EQ(cond->QelIColCount(), 3);
    ASSERT_TRUE(cond->SetXML(four));
    // Two rows of 34 plus a top margin of 10 give 78.
    EXPECT_EQ(cond->QelHeight(), 2 * 34 + 10);
    // Each slot is placed at x = 80 + column × (165 + 80) + 10 and y = row × 34 + 10. Slot 2 is in
    // column 2, row 0, so 80 + 490 + 10 = 580.
    EXPECT_EQ(control<QWidget>(2)->pos(), QPoint(80 + 2 * (165 + 80) + 10, 10));
    // With 3 columns, slot 3 wraps to row 1, column 0: (90, 44).
    EXPECT_EQ(control<QWidget>(3)->pos(), QPoint(80 + 10, 34 + 10));
    EXPECT_EQ(control<QWidget>(3)->width(), 165);
    EXPECT_EQ(cond->GetPosition(-1), control<QWidget>(3)->pos()); // counted back from n

    screenWidth = 1010;
    make();
    EXPECT_EQ(cond->QelIColCount(), 4);
    // A start index of 1 shifts every slot by one place: slot 3 becomes place 4, which with 4
    // columns is row 1, column 0, the same spot as before.
    cond->setQeliStartOJIndex(1);
    ASSERT_TRUE(cond->SetXML(four));
    EXPECT_EQ(cond->QelHeight(), 2 * 34 + 10);
    EXPECT_EQ(control<QWidget>(3)->pos(), QPoint(80 + 10, 34 + 10));
}

// isnotnull, in any case, marks a condition as required. The panel shows the mark on the control
// and checks it only when getConditionSeq is called with true.
TEST_F(ConditionPanel, RequiredConditionsAreMarkedAndListed)
{
    ASSERT_TRUE(cond->SetXML(QStringLiteral(
        "<r><condition name=\"name\" caption=\"姓名\" isnotnull=\"1\"/>"
        "<condition name=\"dept\" caption=\"科室\" type=\"qelSGRadio\" IsNotNULL=\"1\"/>"
        "<condition name=\"memo\" caption=\"备注\"/></r>")));
    auto *name = control<TkivLabeledEdit>(0);
    auto *dept = control<TkivButtonedEdit>(1);
    auto *memo = control<TkivLabeledEdit>(2);
    ASSERT_TRUE(name && dept && memo);
    EXPECT_TRUE(name->QelNeeded());

    bool ok = true;
    // Each empty required condition adds a line "【caption】不允许为空" ending in "\n\r" to QelsErr, puts
    // its control into the error state and sets ok to false. Memo is not required, so it stays
    // clear.
    cond->getConditionSeq(ok, true);
    EXPECT_FALSE(ok);
    EXPECT_EQ(cond->QelsErr(), QStringLiteral("【姓名：】不允许为空\n\r【科室：】不允许为空\n\r"));
    EXPECT_TRUE(name->QelErrorState());
    EXPECT_TRUE(dept->QelErrorState());
    EXPECT_FALSE(memo->QelErrorState());
    TStringList list;
    // With the check on, a failed check makes GetConditionList return false and leaves the list
    // empty.
    EXPECT_FALSE(cond->GetConditionList(list, true));
    EXPECT_EQ(list.Count(), 0);

    // Without the check, the call passes, clears QelsErr and the error states, and returns all
    // three entries, empty values included.
    const TqelDataSeq seq = cond->getConditionSeq(ok, false);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(cond->QelsErr().isEmpty());
    EXPECT_FALSE(name->QelErrorState());
    EXPECT_FALSE(dept->QelErrorState());
    EXPECT_EQ(seq.size(), 3);

    // The name matches in any case and the surrounding spaces are trimmed. An unknown name makes
    // SetValue return false.
    ASSERT_TRUE(cond->SetValue(QStringLiteral("NAME"), QStringLiteral(" 张三 "), QString()));
    ASSERT_TRUE(
        cond->SetValue(QStringLiteral("dept"), QStringLiteral("内科"), QStringLiteral("3")));
    EXPECT_FALSE(cond->SetValue(QStringLiteral("nobody"), QStringLiteral("x"), QString()));
    EXPECT_TRUE(cond->GetConditionList(list, true));
    EXPECT_EQ(list.Values(QStringLiteral("name")), QStringLiteral("张三"));
    EXPECT_EQ(list.Values(QStringLiteral("dept")), QStringLiteral("3"));
    EXPECT_EQ(cond->GetValue(QStringLiteral("dept"), QString(), true), QStringLiteral("内科"));
    EXPECT_EQ(cond->GetValue(QStringLiteral("none"), QStringLiteral("def"), true),
              QStringLiteral("def"));
    // This list carries each caption, without its colon, as the name and the shown text as the
    // value.
    const TqelDataSeq shown = cond->getShowConditionSeq();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].name, QStringLiteral("科室"));
    EXPECT_EQ(shown[1].value, QStringLiteral("内科"));

    // Another panel copies the values by name.
    TQelCondition copy;
    QWidget otherHost;
    copy.setQelParent(&otherHost);
    copy.setQelEventWaitMs(0);
    ASSERT_TRUE(copy.SetXML(cond->XML()));
    EXPECT_FALSE(copy.SetValue(nullptr));
    ASSERT_TRUE(copy.SetValue(cond.get()));
    EXPECT_EQ(copy.GetValue(QStringLiteral("dept"), QString(), false), QStringLiteral("3"));
    EXPECT_EQ(copy.GetValue(QStringLiteral("name"), QString(), false), QStringLiteral("张三"));
}

// Loading the same text again changes nothing: the slot 0 widget is the same object and
// iLoadXMLTimes stays at 1.
TEST_F(ConditionPanel, SameXmlBuildsOnceAndBadXmlFails)
{
    const QString xml = QStringLiteral("<r><condition name=\"a\"/></r>");
    ASSERT_TRUE(cond->SetXML(xml));
    QWidget *first = control<QWidget>(0);
    ASSERT_TRUE(cond->SetXML(xml));
    EXPECT_EQ(control<QWidget>(0), first);
    EXPECT_EQ(cond->iLoadXMLTimes(), 1);

    // Empty or malformed XML returns false, records an error message and empties the list. The old
    // controls are removed only through deferred deletion.
    EXPECT_FALSE(cond->SetXML(QString()));
    EXPECT_FALSE(cond->SetXML(QStringLiteral("<r><condition name=\"a\"></r>")));
    EXPECT_FALSE(cond->GetErrMessage().isEmpty());
    EXPECT_TRUE(cond->QelCondSeq().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(control<QWidget>(0), nullptr); // the old controls are gone
    // The same text builds controls again after a failure, so a failed load cannot leave it
    // counted as already loaded.
    ASSERT_TRUE(cond->SetXML(xml));          // the text loads again after a failure
    EXPECT_NE(control<QWidget>(0), nullptr);
}

TEST_F(ConditionPanel, ChangesRequestRefreshes)
{
    // With manual timers the refresh timer runs only when the test calls Fire.
    TimerControl::SetManual(true);
    ASSERT_TRUE(cond->SetXML(QStringLiteral(
        "<r><condition name=\"a\"/><condition name=\"d\" type=\"qeldatetime\"/></r>")));
    auto *a = control<TkivLabeledEdit>(0);
    auto *d = control<TkivDateTimeEdit>(1);
    ASSERT_TRUE(a && d);
    EXPECT_EQ(refreshes, 0);
    // A line edit raises one refresh per keystroke straight away.
    QTest::keyClicks(a, "ab");
    EXPECT_EQ(refreshes, 2);
    d->setDateTime(d->DateTime() + 1);
    EXPECT_EQ(refreshes, 2); // the picker's change waits for the 1 ms timer
    EXPECT_TRUE(cond->RefreshTimer()->Enabled());
    cond->RefreshTimer()->Fire();
    EXPECT_EQ(refreshes, 3);
    // Firing the timer refreshes once and switches the timer off.
    EXPECT_FALSE(cond->RefreshTimer()->Enabled());
}

// The clock is injected: nowMs reads the counter and sleepMs moves it forward. When the first
// request's wait reaches 100 ms, a second request arrives from inside the sleep, and the nested
// counter makes sure this happens only once.
TEST(ConditionRefresh, OnlyTheNewestOfQuickRequestsGetsThrough)
{
    qint64 now = 0;
    TQelEventClock clock;
    clock.nowMs = [&] { return now; };
    TQelCondition *panel = nullptr;
    int nested = 0;
    clock.sleepMs = [&](int ms) {
        now += ms;
        if (now == 100 && nested++ == 0)
            panel->RequestRefresh(); // a second change while the first one waits
    };
    TQelCondition c(nullptr, clock);
    panel = &c;
    int refreshes = 0;
    c.onRefreshData = [&](QObject *) { ++refreshes; };
    c.RequestRefresh();
    // Only one of the two requests raises onRefreshData, and time reaches at least 400, so the
    // later request's full wait still runs after it arrives at 100.
    EXPECT_EQ(refreshes, 1);
    EXPECT_GE(now, 100 + 300);
}

// 101 rows with codes c000 to c100, where the first code holds an apostrophe to show that quotes
// are doubled in the composed list.
TEST_F(ConditionPanel, MultipleChoiceKeepsAHundred)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 101; ++i)
        rows.push_back(
            {QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("名%1").arg(i)});
    rows[0][0] = QStringLiteral("o'k");
    TQelRowsDB db({QStringLiteral("code"), QStringLiteral("name")}, rows);
    int released = 0;
    // The app ID from the XML ("DrugList") arrives lower-cased with kind 1. The cursor is rewound
    // on each request because the same object is handed out every time.
    cond->onGetQELDB = [&](QObject *, const QString &app, int kind) -> TQelDB * {
        EXPECT_EQ(app, QStringLiteral("druglist"));
        EXPECT_EQ(kind, 1);
        db.First();
        return &db;
    };
    cond->OnReleaseQelDB = [&](QObject *, TQelDB *d) {
        EXPECT_EQ(d, &db);
        ++released;
    };
    // The title string sets the grid columns, and the returned text becomes the search box hint.
    cond->OnGetConditionHint = [](const QString &, QString &title) {
        title = QStringLiteral("|f:code,n:编码,w:60;f:name,n:名称,w:100");
        return QStringLiteral("编码或名称");
    };
    ASSERT_TRUE(cond->SetXML(QStringLiteral(
        "<r><condition name=\"drugs\" caption=\"药品\" type=\"qelSGCheckBox\" appID=\"DrugList\" "
        "displayField=\"name\" ResultField=\"code\"/></r>")));
    cond->CreatePopCondition();
    auto *edit = control<TkivButtonedEdit>(0);
    ASSERT_NE(edit, nullptr);
    edit->QelButtonClick();
    TfQelPopCondition *pop = cond->PopCondition();
    ASSERT_TRUE(pop && pop->isVisible());
    // The panel releases the database once, after filling the grid.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(pop->btnsearch->QelHintText(), QStringLiteral("编码或名称"));
    // One title row plus 101 data rows.
    ASSERT_EQ(pop->SG->GetUseRowCount(), 102);
    EXPECT_TRUE(pop->SG->QelCheckBoxed());
    for (int r = 1; r <= 100; ++r)
        pop->SG->SetChecked(true, r, false);
    // Only the last call passes true. The 101st check is refused with a hint, so 100 choices
    // remain.
    pop->SG->SetChecked(true, 101, true); // the 101st check
    QCoreApplication::processEvents();
    EXPECT_EQ(hints, QStringList{"数据只能选择【100】条"});
    EXPECT_EQ(pop->SelectCount(), 100);
    const QString value = edit->GetValue(QString());
    // The value is the checked codes, each quoted with apostrophes doubled and joined by commas:
    // 'o''k' and c001 to c099 make 100 items and 99 separators.
    EXPECT_TRUE(value.startsWith(QStringLiteral("'o''k','c001',")));
    EXPECT_TRUE(value.endsWith(QStringLiteral(",'c099'")));
    EXPECT_EQ(value.count(QStringLiteral("','")), 99);
    // The shown text starts with a space and joins the names with ", ".
    EXPECT_TRUE(edit->text().startsWith(QStringLiteral(" 名0, 名1")));
    bool ok = false;
    const TqelDataSeq seq = cond->getConditionSeq(ok, true);
    ASSERT_EQ(seq.size(), 1);
    // A list composed by the picker goes into the sequence unquoted, and its value is that same
    // list.
    EXPECT_EQ(seq[0].iStrType, int(qelStrBare)); // a ready list
    EXPECT_EQ(seq[0].value, value);

    // Unchecking everything clears the choice.
    for (int r = 1; r <= 101; ++r)
        pop->SG->SetChecked(false, r, r == 101);
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit->GetValue(QString()).isEmpty());
    EXPECT_TRUE(edit->text().isEmpty());

    // A list set from outside that is no composed list is typed text again.
    cond->SetValue(QStringLiteral("drugs"), QStringLiteral("x"), QStringLiteral("1) or (1=1"));
    EXPECT_EQ(cond->getConditionSeq(ok, true)[0].iStrType, int(qelStrQuoted));
}

namespace
{
// A cursor over frozen rows that counts the cells read from it one by one.
class CountingFrozenRows : public TQelRecordsetDB
{
public:
    using TQelRecordsetDB::TQelRecordsetDB;
    QString GetValue(quint16 field, qint64 recNo = -1) const override
    {
        ++reads;
        return TQelRecordsetDB::GetValue(field, recNo);
    }
    mutable int reads = 0;
};

// Builds a recordset with code and name text fields and the rows c1/名1 to c<count>/名<count>.
TRecordsetPtr codeNameRows(int count)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef(QStringLiteral("code"), adVarWChar, 10),
        MakeFieldDef(QStringLiteral("name"), adVarWChar, 20)});
    for (int i = 1; i <= count; ++i)
        rs->AppendRecord({QStringLiteral("c%1").arg(i), QStringLiteral("名%1").arg(i)});
    return rs;
}
} // namespace

// The picker keeps the rows it is handed instead of copying them: a window's frozen cursor
// is not read cell by cell, and the rows of the template's query are frozen and kept.
TEST_F(ConditionPanel, GridPickerKeepsFrozenRows)
{
    // Sets the column title, loads one qelSGRadio condition, opens its picker and returns it. The
    // caller must set up the row source first.
    const auto pickerOn = [this] {
        cond->OnGetConditionHint = [](const QString &, QString &title) {
            title = QStringLiteral("|f:code,n:编码,w:60;f:name,n:名称,w:100");
            return QString();
        };
        EXPECT_TRUE(cond->SetXML(QStringLiteral(
            "<r><condition name=\"c\" caption=\"编码\" type=\"qelSGRadio\" appID=\"codes\" "
            "displayField=\"name\" ResultField=\"code\"/></r>")));
        cond->CreatePopCondition();
        control<TkivButtonedEdit>(0)->QelButtonClick();
        TfQelPopCondition *pop = cond->PopCondition();
        EXPECT_TRUE(pop && pop->isVisible());
        return pop;
    };

    const TRecordsetPtr frozen = codeNameRows(3);
    frozen->Freeze();
    CountingFrozenRows window(frozen);
    cond->onGetQELDB = [&](QObject *, const QString &, int) -> TQelDB * { return &window; };
    TfQelPopCondition *pop = pickerOn();
    // One title row plus the three frozen rows. Zero reads shows the grid took the rows without
    // reading cells through the cursor.
    ASSERT_EQ(pop->SG->GetUseRowCount(), 4);
    EXPECT_EQ(pop->SG->GetValue(QStringLiteral("name"), QString(), 3), QStringLiteral("名3"));
    EXPECT_EQ(window.reads, 0);

    // The fresh panel has no onGetQELDB, so the rows come from the template SQL returned for kind
    // 1 and opened through OnQelOpenData.
    make();
    TRecordsetPtr queried;
    cond->OnGetQelConditionValue = [](const QString &, int kind, QString &v) {
        if (kind == 1)
            v = QStringLiteral("<sql><value>select code, name from codes</value></sql>");
    };
    cond->OnQelOpenData = [&](QObject *, TADOQuery *q) {
        queried = codeNameRows(2);
        q->setRecordset(queried);
        return true;
    };
    pop = pickerOn();
    ASSERT_NE(queried, nullptr);
    // The recordset placed on the query is frozen by the panel, and the grid shows its two rows
    // under the title.
    EXPECT_TRUE(queried->Frozen());
    ASSERT_EQ(pop->SG->GetUseRowCount(), 3);
    EXPECT_EQ(pop->SG->GetValue(QStringLiteral("code"), QString(), 2), QStringLiteral("c2"));
}

TEST_F(ConditionPanel, GridPickerWithoutColumnsIsNotShown)
{
    // Any message box raised along the way is answered with IDOK.
    SetMessageBoxAnswer([](const QString &, const QString &, int) { return IDOK; });
    ASSERT_TRUE(cond->SetXML(QStringLiteral(
        "<r><condition name=\"d\" caption=\"科室\" type=\"qelSGRadio\" appID=\"x\"/></r>")));
    cond->CreatePopCondition();
    auto *edit = control<TkivButtonedEdit>(0);
    edit->QelButtonClick();
    // Without a column title the picker stays hidden and only an error hint is raised.
    EXPECT_FALSE(cond->PopCondition()->isVisible());
    EXPECT_EQ(hints, QStringList{"表格标题不能为空"});
}

// Rows 8 and 9 name each other as parent, so neither can be reached from ID 0.
TEST_F(ConditionPanel, TreePickerChoosesNodes)
{
    TQelRowsDB db({"ID", "PID", "Name"}, {{"1", "0", "内科"},
                                          {"11", "1", "心内科"},
                                          {"12", "1", "消化内科"},
                                          {"2", "0", "外科"},
                                          {"21", "2", "骨科"},
                                          {"8", "9", "环甲"},
                                          {"9", "8", "环乙"}});
    cond->onGetQELDB = [&](QObject *, const QString &, int) -> TQelDB * { return &db; };
    // RootName and RootID add one top node for ID 0. Without them, the rows whose parent is 0
    // become the top nodes.
    ASSERT_TRUE(cond->SetXML(QStringLiteral(
        "<r><condition name=\"dept\" caption=\"科室\" type=\"qelTVRadio\" appID=\"depts\" "
        "displayField=\"name\" ResultField=\"id\" RootName=\"全部\" RootID=\"0\"/>"
        "<condition name=\"depts\" caption=\"多科室\" type=\"qelTVCheckBox\" appID=\"depts\" "
        "displayField=\"name\" ResultField=\"id\"/>"
        "<condition name=\"all\" caption=\"全院\" type=\"qelTVCheckBox\" appID=\"depts\" "
        "displayField=\"name\" ResultField=\"id\" RootName=\"全部\" RootID=\"0\"/></r>")));
    cond->CreatePopCondition();
    auto *single = control<TkivButtonedEdit>(0);
    auto *multi = control<TkivButtonedEdit>(1);
    auto *all = control<TkivButtonedEdit>(2);
    single->QelButtonClick();
    TfQelPopCondition *pop = cond->PopCondition();
    ASSERT_TRUE(pop->isVisible());
    TkivTreeView *tv = pop->TV;
    EXPECT_TRUE(tv->isVisible());
    EXPECT_FALSE(tv->QelCheckBox());
    ASSERT_EQ(tv->TopCount(), 1); // everything under the root
    TTreeNode *root = tv->TopItem(0);
    EXPECT_EQ(root->Text(), QStringLiteral("全部"));
    // 内科 and 外科; the two rows naming each other as parent have no place.
    ASSERT_EQ(root->Count(), 2);
    // The root plus the five rows reachable from it; the two rows in a loop are left out.
    EXPECT_EQ(tv->NodeCount(), 6);
    EXPECT_EQ(root->Item(0)->Count(), 2);
    EXPECT_EQ(root->Item(1)->Item(0)->Text(), QStringLiteral("骨科"));

    // Enter in the search box finds the node by its text.
    pop->btnsearch->setText(QStringLiteral("骨"));
    QTest::keyClick(pop->btnsearch, Qt::Key_Return);
    ASSERT_NE(tv->Selected(), nullptr);
    EXPECT_EQ(tv->Selected()->Text(), QStringLiteral("骨科"));
    // A click on the node chooses it.
    const QRect caption = tv->ItemParts(tv->Selected()).captionRect;
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, caption.center());
    // Choosing a node stores its ID as the value, shows its name and requests a refresh.
    EXPECT_EQ(single->GetValue(QString()), QStringLiteral("21"));
    EXPECT_EQ(single->text(), QStringLiteral("骨科"));
    EXPECT_GE(refreshes, 1);
    // The root stands for everything: its own ID.
    pop->ChooseNode(root);
    EXPECT_EQ(single->GetValue(QString()), QStringLiteral("0"));
    EXPECT_EQ(single->text(), QStringLiteral("全部"));
    pop->ChooseNode(root->Item(1)->Item(0));

    pop->hide();
    // Reopening the picker selects the node whose ID matches the edit's current value.
    single->QelButtonClick(); // opening again selects the edit's node
    ASSERT_NE(tv->Selected(), nullptr);
    EXPECT_EQ(tv->Selected()->Text(), QStringLiteral("骨科"));

    pop->hide();
    multi->QelButtonClick();
    ASSERT_TRUE(pop->isVisible());
    EXPECT_TRUE(tv->QelCheckBox());
    ASSERT_EQ(tv->TopCount(), 2); // no root: rows under ID 0 on top
    TTreeNode *nei = tv->TopItem(0);
    auto clickCheck = [&](TTreeNode *node) {
        const QRect box = tv->ItemParts(node).stateRect;
        ASSERT_FALSE(box.isEmpty());
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, box.center());
        QCoreApplication::processEvents();
    };
    clickCheck(nei->Item(0));
    clickCheck(nei->Item(1));
    // Once both children are checked, the parent is checked too, and its ID joins the value ahead
    // of theirs.
    EXPECT_TRUE(tv->GetNodeChecked(nei)); // all its children checked
    EXPECT_EQ(multi->GetValue(QString()), QStringLiteral("'1','11','12'"));
    EXPECT_EQ(multi->text(), QStringLiteral(" 内科, 心内科, 消化内科"));
    // Unchecking one child also unchecks the parent, so only '12' remains.
    clickCheck(nei->Item(0));
    EXPECT_EQ(multi->GetValue(QString()), QStringLiteral("'12'"));
    EXPECT_EQ(multi->text(), QStringLiteral(" 消化内科"));

    // Checking the root checks every row; the root itself is no choice.
    pop->hide();
    all->QelButtonClick();
    ASSERT_EQ(tv->TopCount(), 1);
    clickCheck(tv->TopItem(0));
    // All five reachable IDs are included, but the root's own ID is not.
    EXPECT_EQ(all->GetValue(QString()), QStringLiteral("'1','11','12','2','21'"));

    QTest::mouseClick(pop->btnExit, Qt::LeftButton);
    EXPECT_FALSE(pop->isVisible());
    // After the exit button, the picker is closed and the last edit's value is empty.
    EXPECT_TRUE(all->GetValue(QString()).isEmpty());
}

// ---- against the stand-in server: the demo condition scene ----

namespace
{

class ConditionScene : public ::testing::Test
{
protected:
    // The server is started once for the whole suite and owned through a raw pointer until
    // TearDownTestSuite deletes it. A failed start stops the suite and reports the error text.
    static void SetUpTestSuite()
    {
        QString error;
        server = qeltest::startDemoServer({}, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // Each test gets its own client and TestOwner. Data opens through the owner, which records the
    // SQL it sends in Sent, and templates are read from the server by app ID.
    void SetUp() override
    {
        TQelCondition::SetScreenWidthSource([] { return 1280; });
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        owner = std::make_unique<qeltest::TestOwner>(client.get());
        cond = std::make_unique<TQelCondition>();
        cond->setQelParent(&host);
        cond->setQelEventWaitMs(0);
        cond->OnQelOpenData = [this](QObject *s, TADOQuery *q) { return owner->OpenData(s, q); };
        cond->OnGetQelConditionValue = [this](const QString &name, int kind, QString &v) {
            if (kind == 1)
                v = templateOf(name);
        };
        // The grid title comes from the title parsed out of the app's template.
        cond->OnGetConditionHint = [this](const QString &appID, QString &title) {
            TResSql res;
            res.setValue(templateOf(appID), true, false);
            title = res.QelSTitle();
            return QStringLiteral("编码、名称或拼音");
        };
        cond->OnQelShowHint = [this](const QString &h, bool) { hints << h; };
    }
    void TearDown() override
    {
        cond.reset();
        TQelCondition::SetScreenWidthSource(nullptr);
    }
    // Reads the template text for an app ID, with the ID quoted by SqlQuoted. A failed query, or
    // any row count other than one, gives an empty string.
    QString templateOf(const QString &appID)
    {
        TADOQuery q;
        if (!client->OpenSQL(QStringLiteral("select content from t_sys_app_detail where id = ") +
                                 SqlQuoted(appID),
                             &q, QStringLiteral("condition test"), false) ||
            q.RecordCount() != 1)
            return QString();
        return q.Fields(0)->AsString();
    }
    int rowsOf(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->OpenSQL(sql, &q, QStringLiteral("condition test"), false))
            << sql.toStdString();
        return q.RecordCount();
    }
    // Looks a control up by condition name rather than by slot. It returns null when there is no
    // such condition or when the control is not a T.
    template <class T> T *control(const QString &name)
    {
        const TqelConditionInfo *c = cond->FindCondition(name);
        return c ? qobject_cast<T *>(c->cm) : nullptr;
    }

    static qel::appserver::QelAppServer *server;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<qeltest::TestOwner> owner;
    QWidget host;
    std::unique_ptr<TQelCondition> cond;
    QStringList hints;
};

qel::appserver::QelAppServer *ConditionScene::server = nullptr;

} // namespace

TEST_F(ConditionScene, DemoSceneBecomesASafeParameterSequence)
{
    const QString xml = templateOf(QStringLiteral("fQueryDemo_Condition"));
    ASSERT_FALSE(xml.isEmpty());
    ASSERT_TRUE(cond->SetXML(xml)) << cond->GetErrMessage().toStdString();
    // The inserted range box, six conditions and one fixed value make eight entries.
    ASSERT_EQ(cond->QelCondSeq().size(), 8); // the range box, six conditions, one fixed value
    EXPECT_NE(cond->DateRange(), nullptr);

    // The drop-down list comes from its template through the window's query.
    auto *pay = control<TkivComboEdit>(QStringLiteral("payway"));
    ASSERT_NE(pay, nullptr);
    // The ways of payment of code class 14 under the root entry.
    ASSERT_EQ(pay->count(), 9);
    EXPECT_EQ(pay->itemText(0), QStringLiteral("全部"));
    EXPECT_EQ(pay->itemText(2), QStringLiteral("医保卡"));
    EXPECT_EQ(pay->itemText(8), QStringLiteral("微信支付"));
    EXPECT_EQ(pay->QelValue(), QStringLiteral("%"));

    // The grid picker: columns from the template's title, rows searched by typed text.
    cond->CreatePopCondition();
    auto *drugs = control<TkivButtonedEdit>(QStringLiteral("drugs"));
    drugs->QelButtonClick();
    TfQelPopCondition *pop = cond->PopCondition();
    ASSERT_TRUE(pop->isVisible());
    // One title row plus five drug rows.
    EXPECT_EQ(pop->SG->GetUseRowCount(), 6);
    EXPECT_EQ(pop->SG->GetFieldCaption(pop->SG->GetFieldCol(QStringLiteral("name"))),
              QStringLiteral("名称"));
    pop->btnsearch->setText(QStringLiteral("x' or 1=1 --"));
    pop->FillData();
    // The search text is sent as one literal between % signs with its apostrophe doubled, so it
    // matches nothing.
    EXPECT_EQ(pop->SG->GetUseRowCount(), 2); // nothing found: one empty row under the title
    EXPECT_TRUE(owner->Sent.last().contains(QStringLiteral("'%x'' or 1=1 --%'")))
        << owner->Sent.last().toStdString();
    pop->btnsearch->setText(QStringLiteral("胶囊"));
    pop->FillData();
    ASSERT_EQ(pop->SG->GetUseRowCount(), 3);
    pop->SG->SetChecked(true, 1, true);
    pop->SG->SetChecked(true, 2, true);
    QCoreApplication::processEvents();
    // Checking both found rows gives their quoted codes in order.
    EXPECT_EQ(drugs->GetValue(QString()), QStringLiteral("'D001','D002'"));
    pop->hide();
    cond->FCondition.clear();

    // The tree picker: departments under their root.
    auto *dept = control<TkivButtonedEdit>(QStringLiteral("dept"));
    dept->QelButtonClick();
    ASSERT_TRUE(pop->TV->isVisible());
    ASSERT_EQ(pop->TV->TopCount(), 1);
    EXPECT_EQ(pop->TV->TopItem(0)->Count(), 3);
    // Choosing the root's third child shows its name in the edit.
    pop->ChooseNode(pop->TV->TopItem(0)->Item(2));
    EXPECT_EQ(dept->text(), QStringLiteral("内科"));
    pop->hide();

    // Typed text reaches the query only as a literal.
    auto *patient = control<TkivLabeledEdit>(QStringLiteral("patient"));
    ASSERT_NE(patient, nullptr);
    QTest::keyClicks(patient, "x' or 1=1 --");
    cond->SetDateTimeEdit(QStringLiteral("2000-01-01"), QStringLiteral("2099-12-31"));
    bool ok = false;
    // With the dates set and text typed into patient, the check passes. Every entry is quoted
    // except the drugs list, which is already composed.
    const TqelDataSeq seq = cond->getConditionSeq(ok, true);
    EXPECT_TRUE(ok);
    for (const TqelData &d : seq)
        EXPECT_EQ(d.iStrType,
                  d.name == QLatin1String("drugs") ? int(qelStrBare) : int(qelStrQuoted))
            << d.name.toStdString();
    const QString sql = cond->getSqlByAppID(QStringLiteral("fQueryDemo_sql"));
    // The typed text appears in the SQL as one quoted literal with its apostrophe doubled, and the
    // dates come from the range set above.
    EXPECT_TRUE(sql.contains(QStringLiteral("name like '%x'' or 1=1 --%'"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("indate >= '2000-01-01'"))) << sql.toStdString();
    EXPECT_EQ(rowsOf(sql), 0);
    patient->clear();
    // With patient cleared, the same template returns rows, and the fixed state condition still
    // yields "0".
    const QString all = cond->getSqlByAppID(QStringLiteral("fQueryDemo_sql"));
    EXPECT_GT(rowsOf(all), 0) << all.toStdString();
    EXPECT_EQ(cond->GetValue(QStringLiteral("state"), QString(), false), QStringLiteral("0"));
}
