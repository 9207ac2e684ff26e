// The inpatient form bases: the stay check and its guard inside a transaction, the guarded
// single statement, the name cell of display grids, the continuous box and continuous
// modify over a caller's grid.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "framework/fr_record.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/ihp_base.h"
#include "platform/vcl/string_list.h"
#include "tests/support/module_fixture.h"

#include <QCheckBox>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// Smallest concrete TQelIhpFrom the tests can build: a window with a title, a size and one display
// grid named dG. That is enough for CheckInHospitalState, TransSQL and the grid's name-cell
// drawing to run against the session.
class StayWindow : public TQelIhpFrom
{
public:
    StayWindow()
    {
        setWindowTitle(QStringLiteral("结账"));
        resize(400, 300);
        // The grid is created before FormCreate runs, so whatever FormCreate does with the form's
        // display grids already finds it.
        dG = new TQelDisplayGrid(this);
        dG->setObjectName(QStringLiteral("dG"));
        dG->setGeometry(10, 10, 380, 120);
        // FormCreate runs last, after the title, size and grid are in place.
        FormCreate();
    }
    TQelDisplayGrid *dG;
};

// TfIhpBase whose reload action records the grid row it was asked to load and reports its result
// through m_isNoErr. Tests use it to watch GotoSGRow and the record navigator drive reloads.
class EditDialog : public TfIhpBase
{
public:
    EditDialog()
    {
        setWindowTitle(QStringLiteral("测试设置"));
        // The handler reads the current row of the grid bound by initAltBySG. It is installed
        // before FormCreate, so the form finds it already set.
        ac_Reload->OnExecute = [this](QObject *) {
            reloads << BoundGrid()->Row();
            // Whether the step succeeds follows m_isNoErr after the reload. Setting reloadWorks to
            // false therefore makes the next GotoSGRow report failure, as the last step of
            // ContinuousModifyWalksTheCallersRows checks.
            m_isNoErr = reloadWorks;
        };
        FormCreate();
    }
    // Rows handed to the reload action, in call order; last() is the most recent load.
    QList<int> reloads;
    bool reloadWorks = true;
};

class IhpBase : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Clears ids 9100 to 9199 so every test starts without stays left over from an earlier
        // run.
        exec(QStringLiteral("delete from T_Ihp_Inhospital where id between 9100 and 9199"));
    }
    // Replaces the stay with the given id by a single row of patient 7001 in the given state. The
    // delete comes first, so calling it again with the same id never collides on the insert.
    void stay(qint64 id, int state)
    {
        exec(QStringLiteral("delete from T_Ihp_Inhospital where id = %1").arg(id));
        exec(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, state) "
                            "values (%1, 7001, %2)")
                 .arg(id)
                 .arg(state));
    }
};
} // namespace

// The rows pin down how state and allowed state combine. With allowed 2, states 1 and 2 pass and 4
// fails with the discharge hint. With allowed 0, state 0 passes and 5 fails. With allowed -1,
// state 1 passes and state 2 fails with a different hint.
TEST_F(IhpBase, StayCheckByStateAndAllowedState)
{
    struct Case {
        int state;
        int allowed;
        bool passes;
        const char *hint;
    } cases[] = {
        {2, 2, true, ""},
        {4, 2, false, "请确认该病人是否已经出院"},
        {1, 2, true, ""},
        {0, 0, true, ""},
        {5, 0, false, "请确认该病人是否已经出院"},
        {1, -1, true, ""},
        {2, -1, false, "病人已经不是在院状态，无法继续"},
    };
    StayWindow window;
    for (const Case &c : cases) {
        stay(9101, c.state);
        // The hint is cleared before each case, so a passing case can be checked for an empty hint
        // instead of the previous case's text.
        dm->ShowHint(QString(), 0, 0);
        // The id is padded with spaces and still has to be accepted, so the check trims before it
        // treats the id as a number.
        EXPECT_EQ(window.CheckInHospitalState(QStringLiteral(" 9101 "), c.allowed), c.passes)
            << c.state << "/" << c.allowed;
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint)) << c.state << "/" << c.allowed;
    }
}

// Every id in the list is blank, carries extra SQL, or uses full-width digits. Each must fail with
// the empty-id hint, send nothing to the server, and get no guard statement.
TEST_F(IhpBase, StayIdThatIsNoNumberIsRefusedWithoutAQuery)
{
    StayWindow window;
    for (const char *id : {"", "   ", "1 or 1=1", "9101;delete from T_Ihp_Inhospital", "１２"}) {
        sent.clear();
        EXPECT_FALSE(window.CheckInHospitalState(QString::fromUtf8(id), 2)) << id;
        EXPECT_EQ(hintText(), QStringLiteral("病人住院ID为空，无法继续")) << id;
        // sent collects the statements sent to the server, so an empty list proves the refusal
        // came before any query.
        EXPECT_TRUE(sent.isEmpty()) << id << ": " << sent.join(QLatin1Char('|')).toStdString();
        // StayGuardStatement refuses by returning an empty string; a caller must check for that
        // before adding it to a batch.
        EXPECT_TRUE(StayGuardStatement(QString::fromUtf8(id), 2).isEmpty()) << id;
    }
}

// A guard statement placed first in a TransSQL batch checks the stay again on the server, inside
// the transaction. A state change made after the client-side check therefore fails the whole batch
// and leaves no trace of the write behind it.
TEST_F(IhpBase, StayGuardRefusesAStayThatChangedAfterTheCheckAndRollsBack)
{
    stay(9102, 2);
    StayWindow window;
    ASSERT_TRUE(window.CheckInHospitalState(QStringLiteral("9102"), 2));
    const QString write = QStringLiteral(
        "insert into T_Ihp_Bed(wardid, bedno, state, inid) values (1, 'G9102', 1, 9102)");
    TStringList batch;
    // Order matters: the guard goes before the write, so the write never commits when the guard
    // refuses.
    batch.Add(StayGuardStatement(QStringLiteral("9102"), 2));
    batch.Add(write);
    // Settled at another workstation meanwhile.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9102"));
    // State 4 is outside what allowed 2 accepts, so the batch fails even though the client-side
    // check passed a moment earlier.
    EXPECT_FALSE(window.TransSQL(batch));
    // The server names the refusing statement before the guard's own text.
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("请确认该病人是否已经出院")))
        << hintText().toStdString();
    // No bed row with this number remains after the refused batch.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Bed where bedno = 'G9102'")),
              QStringLiteral("0"));

    // In bed only: the discharge application is too late as well.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 2 where id = 9102"));
    batch.Clear();
    // Allowed -1 refuses a stay in state 2, just as CheckInHospitalState does in
    // StayCheckByStateAndAllowedState.
    batch.Add(StayGuardStatement(QStringLiteral("9102"), -1));
    batch.Add(write);
    EXPECT_FALSE(window.TransSQL(batch));
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("病人已经不是在院状态，无法继续")))
        << hintText().toStdString();

    // Unchanged: the write goes through behind its guard.
    batch.Clear();
    batch.Add(StayGuardStatement(QStringLiteral("9102"), 2));
    batch.Add(write);
    // FLastError is printed if the batch fails, to show why.
    EXPECT_TRUE(window.TransSQL(batch)) << window.FLastError.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Bed where bedno = 'G9102'")),
              QStringLiteral("1"));
    // Removes the bed so later cases and later runs can insert G9102 again.
    exec(QStringLiteral("delete from T_Ihp_Bed where bedno = 'G9102'"));

    // A stay that does not exist is no stay in any state.
    batch.Clear();
    // 9199 lies in the range SetUp deletes, so no row exists. Even allowed 0 fails, with the
    // discharge hint.
    batch.Add(StayGuardStatement(QStringLiteral("9199"), 0));
    batch.Add(write);
    EXPECT_FALSE(window.TransSQL(batch));
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("请确认该病人是否已经出院")))
        << hintText().toStdString();
}

// ExecGuarded succeeds only when the statement runs and its affected-row count equals the expected
// count. On a mismatch it shows the given hint. AffectedRows reads that count from the server's
// reply text.
TEST_F(IhpBase, GuardedStatementComparesTheAffectedRows)
{
    stay(9103, 1);
    StayWindow window;
    // The first update changes one row. The same update again matches nothing, because the state
    // is no longer 1: 0 rows against 1 expected. The third hits one row against 2 expected. The
    // fourth fails on the server.
    struct Case {
        const char *sql;
        qint64 rows;
        bool passes;
        const char *hint;
    } cases[] = {
        {"update T_Ihp_Inhospital set state = 2 where id = 9103 and state = 1", 1, true, ""},
        // The same again: the state it relied on is gone.
        {"update T_Ihp_Inhospital set state = 2 where id = 9103 and state = 1", 1, false,
         "已经申请出院"},
        {"update T_Ihp_Inhospital set memo = 'x' where id >= 9103 and id <= 9103", 2, false,
         "已经申请出院"},
        // A refused statement shows the server's error, not the guard's text.
        {"update T_Ihp_NoSuchTable set state = 2 where id = 9103", 1, false, ""},
    };
    for (const Case &c : cases) {
        dm->ShowHint(QString(), 0, 0);
        EXPECT_EQ(
            ExecGuarded(&window, QString::fromUtf8(c.sql), c.rows, QStringLiteral("已经申请出院")),
            c.passes)
            << c.sql;
        // An empty hint in the table means the server's error is shown. The only check is that the
        // guard text is not shown instead.
        if (*c.hint)
            EXPECT_EQ(hintText(), QString::fromUtf8(c.hint)) << c.sql;
        else
            EXPECT_NE(hintText(), QStringLiteral("已经申请出院")) << c.sql;
    }

    // Only the plain reply shape with one trailing integer gives a count, and surrounding spaces
    // are allowed: " 执行成功,影响行数:12 " gives 12. An extra part before the count, no digits, trailing
    // letters, an error text or an empty reply all give -1.
    struct Reply {
        const char *text;
        qint64 rows;
    } replies[] = {
        {"执行成功,影响行数:3", 3},
        {"执行成功,影响行数:0", 0},
        {" 执行成功,影响行数:12 ", 12},
        {"执行成功,共2条语句,影响行数:3", -1},
        {"执行成功,影响行数:", -1},
        {"执行成功,影响行数:1x", -1},
        {"Error", -1},
        {"", -1},
    };
    for (const Reply &r : replies)
        EXPECT_EQ(AffectedRows(QString::fromUtf8(r.text)), r.rows) << r.text;
}

// dGDisplayFont makes the value cell of the name row red, bold and one point larger. The caption
// still matches when ordinary or full-width spaces are added, but not when it ends in a colon.
// Caption cells (isValue false) and other captions stay plain.
TEST_F(IhpBase, NameCellOfDisplayGridsStandsOut)
{
    struct Case {
        const char *caption;
        bool isValue;
        bool red;
    } cases[] = {
        {"姓名", true, true},      {"姓 名", true, true},  {"姓　名", true, true},
        {" 姓　 名 ", true, true}, {"姓名", false, false}, {"姓名:", true, false},
        {"性别", true, false},     {"", true, false},
    };
    for (const Case &c : cases) {
        QFont font;
        font.setPointSize(9);
        // Starting from clBlue proves the call writes the color in every case: cells that are not
        // the name's value come back as clWindowText.
        TColor color = clBlue;
        TQelIhpFrom::dGDisplayFont(font, color, QString::fromUtf8(c.caption), c.isValue);
        EXPECT_EQ(color, c.red ? clRed : clWindowText) << c.caption;
        EXPECT_EQ(font.bold(), c.red) << c.caption;
        // Point size 9 becomes 10 for the name's value only.
        EXPECT_EQ(font.pointSize(), c.red ? 10 : 9) << c.caption;
    }

    // The window's own display grid draws that way: red pixels in the name's value only.
    StayWindow window;
    // A caption with a full-width space, so the grid's own drawing goes through the same
    // space-insensitive match.
    window.dG->QelDataSet().Add(QStringLiteral("姓　名"), QStringLiteral("张三丰"));
    window.dG->QelDataSet().Add(QStringLiteral("性别"), QStringLiteral("男性患者"));
    window.dG->refreshData();
    show(&window);
    // The viewport is grabbed after show, so the pixels are what the grid actually painted.
    const QImage shot = window.dG->viewport()->grab().toImage();
    auto redIn = [&](const QRect &r) { return redPixels(shot, r); };
    // Red pixels appear only in the cell at (1, 0). The cells at (0, 0) and (1, 1) have none.
    EXPECT_GT(redIn(window.dG->CellRect(1, 0)), 0);
    EXPECT_EQ(redIn(window.dG->CellRect(0, 0)), 0);
    EXPECT_EQ(redIn(window.dG->CellRect(1, 1)), 0);
    EXPECT_EQ(window.dG->QelsNameSuffix(), QStringLiteral(":"));
}

// The continuous-change box takes its state from InhParam/AddAlter when the dialog is built. A
// missing key, "1" or an empty value checks it; "0" and "2" leave it clear.
TEST_F(IhpBase, ContinuousBoxFollowsTheSettingsFile)
{
    struct Case {
        const char *stored; // nullptr: no key
        bool checked;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"2", false}, {"", true}};
    for (const Case &c : cases) {
        // The key is written or deleted before the dialog is created, since the dialog reads it
        // then.
        if (c.stored)
            session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("AddAlter"),
                                        QString::fromUtf8(c.stored));
        else
            session->qelIni()->DelIniKey(QStringLiteral("InhParam"), QStringLiteral("AddAlter"));
        EditDialog dialog;
        // The box is made visible so its checked state can be read and clicked, whatever
        // FormCreate does with its visibility.
        dialog.chkSeries->setVisible(true);
        show(&dialog);
        EXPECT_EQ(dialog.chkSeries->isChecked(), c.checked) << (c.stored ? c.stored : "none");
    }
    // A click is kept for the next dialog.
    session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("AddAlter"),
                                QStringLiteral("0"));
    EditDialog dialog;
    dialog.chkSeries->setVisible(true);
    show(&dialog);
    ASSERT_FALSE(dialog.chkSeries->isChecked());
    // A click stores the new state at once: starting from "0", the key becomes "1" for the next
    // dialog.
    QTest::mouseClick(dialog.chkSeries, Qt::LeftButton);
    EXPECT_EQ(session->qelIni()->readIni(QStringLiteral("InhParam"), QStringLiteral("AddAlter"),
                                         QString()),
              QStringLiteral("1"));
    // Status-bar panel 1 carries the key hint.
    EXPECT_EQ(dialog.SB->Panel(1).Text, QStringLiteral("Ctrl+S 保存, ESC 退出"));
}

// initAltBySG binds the dialog to a caller's grid. GotoSGRow then moves that grid's current row
// and reloads it, keeping the index within data rows 1 to 4 and reporting 4 as the count.
TEST_F(IhpBase, ContinuousModifyWalksTheCallersRows)
{
    TkivInputGrid grid;
    // Row 0 is the title, so the data rows are 1 to 4 and count reports 4.
    grid.setRowCount(5); // title row and four wards
    grid.setRow(3);
    EditDialog dialog;
    int count = -1;
    // Without a bound grid, GotoSGRow fails and the reload action never runs.
    EXPECT_FALSE(dialog.GotoSGRow(2, count)) << "no grid bound";
    EXPECT_TRUE(dialog.reloads.isEmpty());

    // Binding loads the grid's current row 3 at once and keeps 80405002 as m_iPrivilegeID.
    ASSERT_TRUE(dialog.initAltBySG(&grid, QString(), 80405002));
    EXPECT_EQ(dialog.reloads, QList<int>{3}) << "the current row loads at once";
    EXPECT_EQ(dialog.m_iPrivilegeID, 80405002);
    EXPECT_EQ(dialog.chkSeries->text(), QStringLiteral("连续修改"));

    // Indexes past the end are held at the last row: 9 goes to 4. Indexes before the start are
    // held at the first data row: 0 and -5 go to 1. Each move reloads the row it lands on.
    struct Case {
        int index;
        int row;
    } cases[] = {{4, 4}, {0, 1}, {2, 2}, {9, 4}, {3, 3}, {-5, 1}, {1, 1}};
    for (const Case &c : cases) {
        count = -1;
        EXPECT_TRUE(dialog.GotoSGRow(c.index, count)) << c.index;
        EXPECT_EQ(count, 4) << c.index;
        EXPECT_EQ(grid.Row(), c.row) << c.index;
        EXPECT_EQ(dialog.reloads.last(), c.row) << c.index;
    }
    // The navigator's buttons walk the rows the same way; a failed reload is reported.
    dialog.frRecord1->imgFirst->OnClick();
    dialog.frRecord1->imgNext->OnClick();
    EXPECT_EQ(grid.Row(), 2);
    dialog.reloadWorks = false;
    // With the reload failing, GotoSGRow reports false even though the row exists.
    EXPECT_FALSE(dialog.GotoSGRow(3, count));
}
