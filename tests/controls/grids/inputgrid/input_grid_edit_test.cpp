// Editing in the input grid as a user does it: a shown form, rows and lookups through a
// test owner against the in-process stand-in server, keys sent as key events.
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skin_data.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "tests/controls/grids/edits/edit_test_support.h"
#include "tests/support/source_paths.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using qel::appserver::QelAppServer;
using qel::appserver::QelAppServerOptions;
using namespace edittest;

namespace
{

// Columns: 0 line number, 1 pname (1), 2 drug lookup (1), 3 indate (1), 4 vip check box (9),
// 5 note (3: only when picked), 6 deposit money (2: read-only).
TStringList editDict()
{
    // The header line names the pipe-separated properties that every following line fills in the
    // same order; empty slots between pipes leave a property blank.
    TStringList lines;
    lines.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_SQL|f_Align|"
              "f_Length|f_DataIndex|f_ShowIndex");
    lines.Add("pname|姓名|1|1|80|nvarchar||0|20||");
    // The {QELHISV3} marker receives the typed text: the lookup test checks that the last SQL sent
    // contains what the user typed.
    lines.Add("drug|药品|1|2|120|varchar|select code, name, spec from t_bas_drug_dict where "
              "(code like '{QELHISV3}%' or name like '%{QELHISV3}%')|0|20|0|1");
    lines.Add("indate|入院时间|1|3|140|datetime||2|||");
    lines.Add("vip|VIP|9|4|40|bit||2|||");
    lines.Add("note|备注|3|5|100|varchar||0|200||");
    lines.Add("deposit|预交金|2|6|80|money||1|||");
    // wardcode is not among the fixture's columns; tests that need it add it to QelFieldSelected
    // and widen the column count, which makes it column 7.
    lines.Add("wardcode|病区|0|7|60|varchar||0|||");
    return lines;
}

// Two lookup columns side by side (as drug, route and frequency lookups stand in an order
// form) and a read-only note: 0 line number, 1 pname, 2 drug, 3 drug2, 4 note.
TStringList twoLookupDict()
{
    // Both lookup columns share this SQL, so a choice in either writes the same code, name and
    // spec fields of the row.
    const QString lookup = "select code, name, spec from t_bas_drug_dict where "
                           "(code like '{QELHISV3}%' or name like '%{QELHISV3}%')";
    TStringList lines;
    lines.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_SQL|f_Align|"
              "f_Length|f_DataIndex|f_ShowIndex");
    lines.Add("pname|姓名|1|1|80|nvarchar||0|20||");
    lines.Add("drug|药品|1|2|120|varchar|" + lookup + "|0|20|0|1");
    lines.Add("drug2|药品2|1|3|120|varchar|" + lookup + "|0|20|0|1");
    // Use state 2 makes the note read-only here, which is why a move out of drug2 goes on to the
    // next row.
    lines.Add("note|备注|2|4|100|varchar||0|200||");
    return lines;
}

// Opens SelectCell to the tests.
class Grid : public TkivInputGrid
{
public:
    using TkivInputGrid::SelectCell;
    using TkivInputGrid::TkivInputGrid;
};

// One in-process server serves the whole suite; each test gets its own client connection and a new
// grid loaded with the same demo rows, so tests do not see each other's edits.
class EditGrid : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QelAppServerOptions o;
        // Port 0 leaves the choice of port to the server; SetUp reads the real port back through
        // server->port().
        o.port = 0;
        o.demoDir = QDir::cleanPath(
            qeltest::sourcePath(QStringLiteral("peers/appserver/demo")));
        server = new QelAppServer(o);
        // If the server cannot start, the suite setup stops here and the reason is printed.
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleted only after the last test of the suite, since every test's client connects to it.
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        client = std::make_unique<TkivTCPClient>();
        client->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
        // The connection must be up before InitDict and OpenData, because the grid's queries go
        // through this client.
        ASSERT_TRUE(client->SyncConnected(5000));
        // In manual mode timers do not fire on their own; tests fire them with
        // TimerControl::FireAll, which returns how many fired. TearDown turns this off again.
        TimerControl::SetManual(true);
        // The grid is deleted in TearDown while the form member still exists.
        g = new Grid(&form);
        g->setGeometry(0, 0, 900, 260);
        g->setDefaultColWidth(90);
        // The test owner: every query of the grid and its lookup goes to the server.
        g->OnQelOpenData = [this](QObject *, TADOQuery *q) {
            // Every SQL the grid or its lookup runs is recorded, so failed assertions can print it
            // and the lookup test can check the last one.
            sent << q->SQL();
            return client->OpenSQL(q->SQL(), q, QString(), false);
        };
        // The dictionary must be loaded before the data so that the query's columns map onto its
        // fields.
        ASSERT_TRUE(g->InitDict(editDict()));
        // The aliases (memo as note) rename the table's columns to the dictionary's field names.
        ASSERT_TRUE(g->OpenData("select name as pname, indate, vip, memo as note, deposit "
                                "from t_inp_patient where inpid < 900000000003 order by inpid"))
            << g->DataSet()->LastError().toStdString();
        // 4 is the title row plus three data rows: elsewhere the used row count minus one equals
        // the record count of a query.
        ASSERT_EQ(g->GetUseRowCount(), 4);
        g->show();
        g->setQelEdit(true);
        // Lets the show and layout take effect before a test picks cells or checks focus.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        delete g;
        TimerControl::SetManual(false);
        // Restores the clock that the select-delay test replaces with its own.
        SetNowSource({});
    }

    // The visible editor, null when none is shown.
    QWidget *shownEditor() const
    {
        // The memo, date and lookup editors are checked in that order; the first visible one is
        // returned.
        for (QWidget *e :
             {static_cast<QWidget *>(g->MemoEdit()), static_cast<QWidget *>(g->DateTimeEdit()),
              static_cast<QWidget *>(g->ButtonedEdit())})
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // Selects a cell as a user's pick; use-state-3 cells open only this way and not by a move.
    void pick(int col, int row) { g->SetVisible(col, row, true, false); }
    // Returned as (column, row), the order in which the tests write expected cells.
    TGridCoord cell() const { return {g->Col(), g->Row()}; }

    static QelAppServer *server;
    std::unique_ptr<TkivTCPClient> client;
    Form form;
    Grid *g = nullptr;
    QStringList sent;
};

// The suite's one server, set in SetUpTestSuite and cleared in TearDownTestSuite.
QelAppServer *EditGrid::server = nullptr;

TEST_F(EditGrid, WhichCellMayBeEdited)
{
    // Counts calls of the owner's hook, to show when the grid decides without asking.
    int asked = 0;
    g->OnQelCanEdit = [&](QObject *, int, int, bool &) { ++asked; };
    g->setQelEdit(false);
    // With editing off the answer is false before any hook is consulted.
    EXPECT_FALSE(g->CanEditCell(1, 1, false));
    EXPECT_EQ(asked, 0) << "a grid that is not editable asks nobody";
    g->setQelEdit(true);

    struct Case {
        const char *what;
        int col, row;
        bool automatic, editable;
    };
    // automatic stands for a move rather than a pick: the use-state-3 note opens when picked but
    // not when reached by a move, while read-only, line-number and title cells never open.
    for (const Case &c :
         {Case{"use state 1", 1, 1, true, true}, Case{"use state 9", 4, 1, true, true},
          Case{"use state 3 picked", 5, 1, false, true},
          Case{"use state 3 by a move", 5, 1, true, false}, Case{"use state 2", 6, 1, false, false},
          Case{"line number", 0, 1, false, false}, Case{"title row", 1, 0, false, false}})
        EXPECT_EQ(g->CanEditCell(c.col, c.row, c.automatic), c.editable) << c.what;

    // A shown field whose use state is 0.
    g->QelFieldSelected().Add("wardcode");
    // Adding the field alone does not widen the grid; setting the column count to the used column
    // count makes wardcode column 7.
    g->setColCount(g->GetUseColCount());
    EXPECT_FALSE(g->CanEditCell(7, 1, false)) << "use state 0";

    // Grid row 3 has its cells cleared yet stays editable; grid row 4, added by widening to five
    // rows and given only a fresh row object, does not.
    g->ClearRowCells(3);
    g->setRowCount(5);
    TQelRowObject *obj = nullptr;
    ASSERT_TRUE(g->CheckObject(4, obj));
    EXPECT_TRUE(g->CanEditCell(1, 3, false)) << "row 2 holds values";
    EXPECT_FALSE(g->CanEditCell(1, 4, false)) << "row 3 is empty";

    // The owner's hook has the last word over use state 2, so the read-only deposit opens.
    g->OnQelCanEdit = [](QObject *, int, int, bool &can) { can = true; };
    EXPECT_TRUE(g->CanEditCell(6, 1, false)) << "the owner may open a read-only cell";
    g->OnQelCheckData = [](QObject *, const QString &, const QString &v, int, int, bool &ok) {
        ok = v != "bad";
    };
    // Once row 2 holds a value the check hook refuses, editing is confined to that one cell: row 1
    // and row 2's date are refused even though the hook says yes, until a good value lifts this.
    g->SetValue("pname", "bad", 2);
    EXPECT_TRUE(g->CanEditCell(1, 2, false));
    EXPECT_FALSE(g->CanEditCell(1, 1, false)) << "only the refused cell, whatever the owner says";
    EXPECT_FALSE(g->CanEditCell(3, 2, false));
    g->SetValue("pname", "good", 2);
    EXPECT_TRUE(g->CanEditCell(1, 1, false));
}

TEST_F(EditGrid, CellInputTypes)
{
    g->QelFieldSelected().Add("wardcode");
    g->setColCount(g->GetUseColCount());
    struct Case {
        int col;
        TInputType type;
    };
    // The line-number column, the varchar wardcode and column 20, which lies beyond the columns,
    // all fall back to itString.
    for (const Case &c :
         {Case{0, itString}, Case{1, itString}, Case{2, itSearch}, Case{3, itDateTime},
          Case{4, itCheckbox}, Case{6, itMoney}, Case{7, itString}, Case{20, itString}})
        EXPECT_EQ(g->GetCellInputType(c.col, 1), c.type) << "column " << c.col;
    int index = -2;
    // This overload also reports an index, which is 3 for column 3 in this layout.
    g->GetCellInputType(3, 1, index);
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(g->isNumber(6));
    EXPECT_FALSE(g->isNumber(1));

    // A lookup SQL outranks the data type: a datetime field with f_SQL becomes a search cell.
    g->SetDict("indate", "f_SQL", "select 1");
    EXPECT_EQ(g->GetCellInputType(3, 1), itSearch) << "a date with a lookup SQL";
    // The owner's input-type hook overrides the dictionary, and isNumber follows the overridden
    // type.
    g->OnQelInputType = [](QObject *, TInputType &it, int col, int) {
        if (col == 1)
            it = itInteger;
    };
    EXPECT_EQ(g->GetCellInputType(1, 1), itInteger);
    EXPECT_TRUE(g->isNumber(1));
}

TEST_F(EditGrid, SelectingPlacesTheEditorOfTheType)
{
    // The memo editor is laid exactly over the cell, filled with the row's text, focused, and
    // given the field's input parameters.
    pick(1, 1);
    ASSERT_EQ(shownEditor(), g->MemoEdit());
    EXPECT_EQ(g->MemoEdit()->Text(), "张伟");
    EXPECT_EQ(g->MemoEdit()->geometry(), g->CellRect(1, 1));
    EXPECT_EQ(QApplication::focusWidget(), g->MemoEdit());
    EXPECT_EQ(g->QelEditorFocused(), true);
    EXPECT_EQ(g->MemoEdit()->QelInputPara()->FieldName, "pname");
    EXPECT_TRUE(g->Focused()) << "an editor's focus is the grid's";
    // Resizing the row after the editor is shown resizes the editor too.
    g->setRowHeights(1, 40);
    EXPECT_EQ(g->MemoEdit()->height(), 40) << "the editor follows its row's height";

    pick(3, 2);
    ASSERT_EQ(shownEditor(), g->DateTimeEdit());
    // The date editor shows seconds, matching the yyyy-MM-dd HH:mm:ss format given to it.
    EXPECT_EQ(g->DateTimeEdit()->GetValue(), "2026-12-02 01:30:00");
    EXPECT_EQ(g->EditorCol(), 3);
    EXPECT_EQ(g->EditorRow(), 2);

    // The value is set before the pick so that the lookup editor shows the code; merely selecting
    // the cell leaves its list closed.
    g->SetValue("drug", "D001", 1);
    pick(2, 1);
    ASSERT_EQ(shownEditor(), g->ButtonedEdit());
    EXPECT_EQ(g->ButtonedEdit()->QelValue(), "D001");
    EXPECT_FALSE(g->ButtonedEdit()->QelDropVisible());

    // The check box cell is selected even though no editor appears.
    pick(4, 1);
    EXPECT_EQ(shownEditor(), nullptr) << "a check box gets no editor";
    EXPECT_EQ(cell(), (TGridCoord{4, 1}));
    pick(6, 1);
    EXPECT_EQ(shownEditor(), nullptr) << "a read-only cell gets no editor";

    const TGridCoord before = cell();
    // Setting row 0 is ignored and the current cell does not change.
    g->setRow(0);
    EXPECT_EQ(cell(), before) << "the title row is not selectable";
    g->setQelSumVisible(true);
    // With sums shown, the extra last row becomes the sum row.
    g->setRowCount(g->RowCount() + 1);
    EXPECT_FALSE(g->SelectCell(1, g->RowCount() - 1)) << "the sum row is not selectable";
    EXPECT_FALSE(g->SelectCell(0, 1)) << "the line-number column is not selectable";
}

TEST_F(EditGrid, LeavingTheGridHidesTheEditorItLeftOpen)
{
    QLineEdit other(&form);
    other.show();
    pick(1, 1);
    ASSERT_EQ(shownEditor(), g->MemoEdit());
    // Focusing the grid itself keeps the editor open; only focus going to another widget hides it.
    g->setFocus();
    ASSERT_EQ(shownEditor(), g->MemoEdit()) << "the grid's own focus keeps the editor";
    other.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), &other);
    EXPECT_EQ(shownEditor(), nullptr);
}

TEST_F(EditGrid, SelectDelayHoldsBackAQuickSecondSelection)
{
    // The grid reads the time through the now source, so moving this local value steps the clock
    // without waiting.
    QDateTime now = QDateTime::currentDateTime();
    SetNowSource([&] { return now; });
    g->setQelSelectDelay(true);
    // The update bracket clears any delay left over from SetUp's selection, so the first selection
    // below is accepted.
    g->BeginUpdate();
    g->EndUpdate();
    EXPECT_TRUE(g->SelectCell(1, 1));
    EXPECT_FALSE(g->SelectCell(1, 2)) << "within 200 ms";
    // Trace: a second selection at +0 ms and at +199 ms is refused, and at +200 ms it is accepted,
    // so the window ends at 200 ms.
    now = now.addMSecs(199);
    EXPECT_FALSE(g->SelectCell(1, 2));
    now = now.addMSecs(1);
    EXPECT_TRUE(g->SelectCell(1, 2));
    // An update bracket (like a key or a wheel turn) lifts the delay at once.
    g->BeginUpdate();
    g->EndUpdate();
    // After the bracket, the selection made straight after the last one is accepted.
    EXPECT_TRUE(g->SelectCell(1, 3));
    g->setQelSelectDelay(false);
    EXPECT_TRUE(g->SelectCell(1, 1));
}

TEST_F(EditGrid, ErrorMarksReachTheEditor)
{
    g->SetError(true, "必填", 1, 1);
    QString hint;
    // The hint comes back with the mark; for an unmarked cell it is reset to empty, not left as
    // before.
    EXPECT_TRUE(g->isErrorCell(1, 1, hint));
    EXPECT_EQ(hint, "必填");
    EXPECT_FALSE(g->isErrorCell(1, 2, hint));
    EXPECT_EQ(hint, "");
    pick(1, 1);
    // The mark set before the pick is carried into the editor as its error state and tool tip.
    EXPECT_TRUE(g->MemoEdit()->QelErrorState()) << "the editor is primed with the mark";
    EXPECT_EQ(g->MemoEdit()->toolTip(), "必填");
    g->SetError(false, "", 1, 1);
    EXPECT_FALSE(g->MemoEdit()->QelErrorState());
    // Marks are kept in per-row parameters named Error_ and Hint_ with the column; an explicit
    // unmark leaves Error_1 as "0".
    EXPECT_EQ(g->GetParas("Error_1", 1), "0");
    g->SetError(true, "x", 3, 2);
    g->SetError(true, "y", 100, 100);
    // ClearError empties both parameters on every row, not only the rows that were marked.
    g->ClearError();
    for (int r = 0; r < g->RowCount(); ++r)
        EXPECT_TRUE(g->GetParas("Error_1", r).isEmpty() && g->GetParas("Hint_3", r).isEmpty());
    g->AddSecretField("idcard");
    g->ClearSecretField();
    EXPECT_TRUE(g->QelSecretFields().IsEmpty());
}

TEST_F(EditGrid, TypingReachesTheRowAndTheDelayedChangeComesOnce)
{
    std::vector<TGridCoord> delayed;
    g->OnQelDelayEditChange = [&](QObject *, int c, int r) { delayed.push_back({c, r}); };
    int changes = 0;
    g->OnQelEditChange = [&](QObject *, QWidget *) { ++changes; };
    pick(1, 1);
    // Delete removes the whole shown name, so the typed letters replace it rather than join it.
    typeKey(Qt::Key_Delete);
    typeText("李");
    EXPECT_EQ(g->GetValue("pname", "", 1), "李");
    typeText("四");
    EXPECT_EQ(g->GetValue("pname", "", 1), "李四") << "every keystroke reaches the row";
    EXPECT_TRUE(g->GetModified(1));
    EXPECT_TRUE(g->QelModified());
    EXPECT_FALSE(g->GetModified(2));
    EXPECT_GE(changes, 2);
    // The delayed-change timer is armed with a 300 interval and fires only through TimerControl in
    // this fixture.
    ASSERT_TRUE(g->DelayTimer()->Enabled());
    EXPECT_EQ(g->DelayTimer()->Interval(), 300);

    // Another cell before the timer fires: one event, naming the latest cell.
    typeEnter();
    ASSERT_EQ(cell(), (TGridCoord{2, 1}));
    pick(1, 2);
    typeText("x");
    EXPECT_EQ(TimerControl::FireAll(), 1);
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0], (TGridCoord{1, 2}));
    // Nothing stays armed once the single event has fired.
    EXPECT_EQ(TimerControl::FireAll(), 0);
}

TEST_F(EditGrid, ReturnAndArrowsMoveBetweenEditableCells)
{
    pick(1, 1);
    // Return moves to the next editable cell and hands focus to that cell's editor, here the
    // lookup.
    typeEnter();
    EXPECT_EQ(cell(), (TGridCoord{2, 1}));
    EXPECT_EQ(QApplication::focusWidget(), g->ButtonedEdit());
    typeEnter(Qt::ShiftModifier);
    EXPECT_EQ(cell(), (TGridCoord{1, 1})) << "Shift+Return goes back";
    typeEnter(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cell(), (TGridCoord{2, 1})) << "Ctrl+Shift+Return goes on";

    // From the date, Return lands on the check box; the next move skips the picked-only note and
    // the read-only deposit and wraps to column 1 of row 2.
    pick(3, 1);
    typeEnter();
    EXPECT_EQ(cell(), (TGridCoord{4, 1})) << "the check box takes part";
    EXPECT_TRUE(g->MoveNextCell());
    EXPECT_EQ(cell(), (TGridCoord{1, 2})) << "picked-only and read-only cells are skipped";
    EXPECT_TRUE(g->MovePrevCell());
    EXPECT_EQ(cell(), (TGridCoord{4, 1}));

    pick(1, 2);
    typeKey(Qt::Key_Down);
    EXPECT_EQ(cell(), (TGridCoord{1, 3}));
    typeKey(Qt::Key_Up);
    typeKey(Qt::Key_Up);
    EXPECT_EQ(cell(), (TGridCoord{1, 1}));
    // Row 3 is the last data row here, so Up from row 1 wraps to it.
    typeKey(Qt::Key_Up);
    EXPECT_EQ(cell(), (TGridCoord{1, 3})) << "up from the first row wraps to the last";

    // Left at the text's start: nothing unless QelLeftRightMove is on.
    pick(2, 2);
    pick(1, 2);
    // With the cursor at the start, Left stays inside the text; with QelLeftRightMove on it goes
    // to the previous editable cell, crossing back to row 1's check box.
    g->MemoEdit()->moveCursor(QTextCursor::Start);
    typeKey(Qt::Key_Left);
    EXPECT_EQ(cell(), (TGridCoord{1, 2}));
    g->setQelLeftRightMove(true);
    typeKey(Qt::Key_Left);
    EXPECT_EQ(cell(), (TGridCoord{4, 1}));
}

TEST_F(EditGrid, MovesThatFindNoCellStayPut)
{
    pick(1, 1);
    int asked = 0;
    // The hook answers true every time, yet neither move changes the cell; it is asked more than
    // three times across the two moves.
    g->OnQelJumpCell = [&](QObject *, int, int, bool &jumped) {
        ++asked;
        jumped = true;
    };
    EXPECT_FALSE(g->MoveNextCell());
    EXPECT_FALSE(g->MoveUpCell());
    EXPECT_GT(asked, 3);
    EXPECT_EQ(cell(), (TGridCoord{1, 1}));
    g->OnQelJumpCell = nullptr;

    // Only (1, 1) is editable, so every move fails and Return keeps both the cell and the editor's
    // focus.
    g->OnQelCanEdit = [](QObject *, int c, int r, bool &can) { can = c == 1 && r == 1; };
    for (auto move : {&TkivInputGrid::MoveNextCell, &TkivInputGrid::MovePrevCell,
                      &TkivInputGrid::MoveUpCell, &TkivInputGrid::MoveDownCell})
        EXPECT_FALSE((g->*move)());
    typeEnter();
    EXPECT_EQ(cell(), (TGridCoord{1, 1}));
    EXPECT_EQ(QApplication::focusWidget(), g->MemoEdit()) << "the focus stays in the editor";
}

TEST_F(EditGrid, LookupChoiceWritesEveryFieldOfItsRow)
{
    // The cell is picked before the hook is set, so only the opening caused by typing is counted.
    pick(2, 1);
    ASSERT_EQ(QApplication::focusWidget(), g->ButtonedEdit());
    int dropDownOpens = 0;
    g->OnQelDropDownOpenData = [&](QObject *, QWidget *editor, int c, int r) {
        EXPECT_EQ(editor, g->ButtonedEdit());
        EXPECT_EQ(c, 2);
        EXPECT_EQ(r, 1);
        ++dropDownOpens;
    };
    typeText("布洛芬");
    // The search runs on a timer, which in this fixture fires only here.
    TimerControl::FireAll();
    ASSERT_TRUE(g->ButtonedEdit()->QelDropVisible()) << sent.join("\n").toStdString();
    EXPECT_GE(dropDownOpens, 1);
    EXPECT_TRUE(sent.last().contains("布洛芬"));
    // Return takes the highlighted list row and writes each of its fields into grid row 1 under
    // the field's name, including spec, which has no column; pname is left as it was.
    typeEnter();
    EXPECT_EQ(g->GetValue("code", "", 1), "D002");
    EXPECT_EQ(g->GetValue("name", "", 1), "布洛芬缓释胶囊");
    EXPECT_EQ(g->GetValue("spec", "", 1), "0.3g*20") << "fields the grid does not show too";
    EXPECT_EQ(g->GetValue("pname", "", 1), "张伟");
    EXPECT_EQ(cell(), (TGridCoord{3, 1})) << "one move, not one per key event";
}

// The drop-down hook may give the editor a dictionary of its own (OpenDict): the list opens
// once with the dictionary's captions; the dictionary's own opening does not run the hook.
TEST_F(EditGrid, DropDownHookMayOpenTheEditorsDictionary)
{
    pick(2, 1);
    ASSERT_EQ(QApplication::focusWidget(), g->ButtonedEdit());
    int hooks = 0;
    g->OnQelDropDownOpenData = [&](QObject *, QWidget *editor, int, int) {
        ++hooks;
        // If OpenDict ran the hook again, this count would climb; the assertion stops a runaway
        // before the fifth call.
        ASSERT_LT(hooks, 5) << "the hook runs itself again";
        // The dictionary query gives one line per field, so the list's title row shows the
        // captions 药名 and 规格 instead of the field names.
        static_cast<TkivButtonedEdit *>(editor)->OpenDict(
            "select 'name' f_Name, '药名' f_DisplayName, 1 f_UseState, 120 f_ShowLen, 0 f_Align "
            "union all select 'spec', '规格', 1, 80, 0");
    };
    typeText("布洛芬");
    TimerControl::FireAll();
    ASSERT_TRUE(g->ButtonedEdit()->QelDropVisible()) << sent.join("\n").toStdString();
    // The list opened once and the dictionary's own opening did not call the hook again.
    EXPECT_EQ(hooks, 1);
    TkivGridView *list = g->ButtonedEdit()->QelDropDownGrid();
    ASSERT_GE(list->ColCount(), 2);
    EXPECT_EQ(list->Cells(0, 0), "药名");
    EXPECT_EQ(list->Cells(1, 0), "规格");
    typeEnter();
    EXPECT_EQ(g->GetValue("name", "", 1), "布洛芬缓释胶囊");
}

TEST_F(EditGrid, TabInTheLookupEditorLeavesTheGridForTheNextControl)
{
    // Created after the grid, this edit is the next widget in the form's default tab order.
    auto *after = new QLineEdit(&form);
    after->show();
    pick(2, 1);
    ASSERT_EQ(QApplication::focusWidget(), g->ButtonedEdit());
    ASSERT_TRUE(g->ButtonedEdit()->QelWantTabs());
    // Although the lookup editor reports that it wants tabs, Tab leaves the grid for the next
    // control.
    QTest::keyClick(g->ButtonedEdit(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(cell(), (TGridCoord{2, 1})) << "the cell stays where the user left it";
    delete after;
}

// A number cell's editor takes every key, and the cell stores only the number the text
// stands for: text that is none leaves the value stored before the edit (not the text shown
// for it), marked with the text; the same edit made a number again is stored, unmarked.
TEST_F(EditGrid, ANumberCellStoresOnlyTheNumberItsTextStandsFor)
{
    // Keeps every other cell's answer and also opens the read-only deposit, whose editor is needed
    // for typing.
    g->OnQelCanEdit = [](QObject *, int col, int, bool &can) { can = can || col == 6; };
    // The shown text differs from the stored value, so the test can tell that a refused edit
    // restores the stored value, not the ¥ text.
    g->OnQelGetCellData = [](QObject *, int col, int, QString &text) {
        if (col == 6 && !text.isEmpty())
            text = "¥" + text;
    };
    const QString before = g->GetValue("deposit", "", 1);
    ASSERT_FALSE(before.isEmpty());
    pick(6, 1);
    ASSERT_EQ(shownEditor(), g->MemoEdit());
    // The editor keeps the letter, the stored value stays as it was, and the cell is marked with a
    // message naming the row, the column caption and the text.
    typeText("1x");
    EXPECT_EQ(g->MemoEdit()->toPlainText(), "1x") << "the letter is not dropped";
    EXPECT_EQ(g->GetValue("deposit", "", 1), before);
    QString why;
    EXPECT_TRUE(g->isErrorCell(6, 1, why));
    EXPECT_EQ(why, "第【1】行【预交金】的【1x】不是数字");
    // Backspace removes x, and typing leaves "1,000"; the comma is dropped and 1000 is stored,
    // which lifts the mark.
    typeKey(Qt::Key_Backspace);
    typeText(",000");
    EXPECT_EQ(g->GetValue("deposit", "", 1), "1000");
    EXPECT_FALSE(g->isErrorCell(6, 1, why));
}

// Text that stands for no number stays with its cell: its mark stands whatever an owner's
// hook or a later check lifts, the editor brings the text back, a save's question finds the
// cell; a number typed over it, or the row cleared, ends it.
TEST_F(EditGrid, TextThatIsNoNumberStaysWithItsCellUntilReplaced)
{
    g->OnQelCanEdit = [](QObject *, int col, int, bool &can) { can = can || col == 6; };
    // An owner that writes the cell again after every edit and lifts its mark, as a
    // quantity's recalculation does.
    g->OnQelEditorGroupChange = [this](QObject *, QWidget *, int col, int row) {
        g->SetValue("deposit", g->GetValue("deposit", "", row), row);
        g->SetError(false, QString(), col, row);
    };
    const QString before = g->GetValue("deposit", "", 1);
    const QString mark = "第【1】行【预交金】的【0x10】不是数字";
    int col = -1, row = -1;
    QString why;
    // Nothing is unstored yet, so the search finds no cell.
    EXPECT_FALSE(g->FindUnstoredNumber(col, row, why));
    pick(6, 1);
    // 0x10 is not taken as a number: the stored deposit stays as before and the text is kept apart
    // as the cell's unstored text.
    typeText("0x10");
    typeEnter();
    EXPECT_EQ(g->GetValue("deposit", "", 1), before);
    EXPECT_EQ(g->UnstoredText(6, 1), "0x10");
    ASSERT_TRUE(g->isErrorCell(6, 1, why)) << "the owner's hook lifted the mark";
    EXPECT_EQ(why, mark);
    // Neither an explicit unmark nor ClearError ends the mark while the unstored text remains.
    g->SetError(false, QString(), 6, 1);
    g->ClearError();
    ASSERT_TRUE(g->isErrorCell(6, 1, why)) << "a check starting clean lifted the mark";
    EXPECT_EQ(why, mark);
    // The search a save runs reports the cell and the same message.
    ASSERT_TRUE(g->FindUnstoredNumber(col, row, why));
    EXPECT_EQ((TGridCoord{col, row}), (TGridCoord{6, 1}));
    EXPECT_EQ(why, mark);

    pick(6, 1);
    ASSERT_EQ(shownEditor(), g->MemoEdit());
    EXPECT_EQ(g->MemoEdit()->toPlainText(), "0x10") << "the text comes back for correction";
    // The full-width digits are stored as 16, which ends the mark and the unstored text.
    typeText("１６");
    EXPECT_EQ(g->GetValue("deposit", "", 1), "16");
    EXPECT_FALSE(g->isErrorCell(6, 1, why));
    EXPECT_FALSE(g->FindUnstoredNumber(col, row, why));

    pick(6, 2);
    // The ideographic full stop makes 1。5 no number, so row 2 now holds unstored text; clearing
    // the row's cells ends it.
    typeText("1。5");
    ASSERT_TRUE(g->FindUnstoredNumber(col, row, why));
    EXPECT_EQ(row, 2);
    g->ClearRowCells(2);
    EXPECT_FALSE(g->FindUnstoredNumber(col, row, why));
    EXPECT_FALSE(g->isErrorCell(6, 2, why));
}

// The owner's edit style reaches the lookup editor: letters typed into a column the owner
// makes numeric do not go in, and the style follows the cell.
TEST_F(EditGrid, OwnersEditStyleReachesTheLookupEditor)
{
    // The hook makes only column 2 integer, overriding the lookup column's usual style.
    g->OnQelEditStyle = [](QObject *, int col, int, int &style) {
        if (col == 2)
            style = esInteger;
    };
    // Auto search is off for this test, so typing only edits the text.
    g->ButtonedEdit()->QelAutoSearch = false;
    pick(2, 1);
    ASSERT_EQ(shownEditor(), g->ButtonedEdit());
    EXPECT_EQ(g->ButtonedEdit()->QelEditStyle(), esInteger);
    // The letter is refused and only the digit goes in.
    typeText("a7");
    EXPECT_EQ(g->ButtonedEdit()->text(), "7");
    g->OnQelEditStyle = nullptr;
    // The style is set on each pick: with the hook gone the next lookup cell returns to esDefault.
    pick(2, 2);
    EXPECT_EQ(g->ButtonedEdit()->QelEditStyle(), esDefault);
}

TEST_F(EditGrid, ReturnWritesTypedLookupTextOnlyWhenAsked)
{
    for (bool check : {true, false}) {
        SCOPED_TRACE(check);
        g->setQelCheckButtonedEdit(check);
        // Typed text that matches no list row is then not replaced by a list choice.
        g->ButtonedEdit()->QelMatchListData = false;
        g->SetValue("drug", "", 1);
        pick(2, 1);
        typeText("自备药");
        typeEnter();
        // With the check on, Return writes nothing and drug stays empty; with it off, the typed
        // text is written. The cell moves on in both cases.
        EXPECT_EQ(g->GetValue("drug", "", 1), check ? "" : "自备药");
        EXPECT_EQ(cell(), (TGridCoord{3, 1}));
    }
}

TEST_F(EditGrid, RowsTakenOverFromAQueryAndFromALookupRow)
{
    TADOQuery q;
    ASSERT_TRUE(client->OpenSQL("select name as pname, deposit from t_inp_patient "
                                "where inpid >= 900000000003 order by inpid",
                                &q, QString(), false));
    int opened = 0;
    g->OnQelOpenedData = [&](QObject *) { ++opened; };
    // Taking over an open query replaces the rows, raises OpenedData once and leaves the grid
    // unmodified.
    ASSERT_TRUE(g->UpdateData(&q));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(g->GetUseRowCount() - 1, q.RecordCount());
    EXPECT_EQ(g->GetValue("pname", "", 1), "刘洋");
    EXPECT_FALSE(g->QelModified());
    q.Close();
    g->CloseData();
    // With the query closed and the grid's own data closed, the takeover fails and no event is
    // raised.
    EXPECT_FALSE(g->UpdateData(&q)) << "nothing to take over and nothing of its own";
    EXPECT_EQ(opened, 1);

    TkivButtonedEdit lookup;
    // The same owner hook sends this editor's queries to the server.
    lookup.OnQelOpenData = g->OnQelOpenData;
    lookup.QelInputPara()->setQelFieldSQL("select code, name, spec from t_bas_drug_dict");
    // Setting the code D003 makes the editor show the matching name.
    lookup.SetValue("D003", false);
    ASSERT_EQ(lookup.text(), "头孢克肟片");
    // ReadData copies the lookup's current row fields into grid row 1, spec and code included.
    g->ReadData(&lookup, 1);
    EXPECT_EQ(g->GetValue("spec", "", 1), "0.1g*6");
    EXPECT_EQ(g->GetValue("code", "", 1), "D003");
}

TEST_F(EditGrid, FailedLoadsKeepTheClerksEdits)
{
    // The row is edited first, so each failed load can be checked against unsaved work.
    pick(1, 1);
    typeKey(Qt::Key_Delete);
    typeText("已改");
    ASSERT_EQ(g->GetValue("pname", "", 1), "已改");
    const QString second = g->GetValue("pname", "", 2);
    ASSERT_FALSE(second.isEmpty());
    const QStringList fields = g->QelFieldSelected().toQStringList();
    const int dictCount = g->GetDictCount();
    int events = 0;
    g->OnQelOpenedData = [&](QObject *) { ++events; };
    g->OnQelOpenedDict = [&](QObject *) { ++events; };
    TADOQuery closed; // what a failed request leaves
    struct Case {
        const char *what;
        std::function<bool()> load;
    };
    for (const Case &c : {
             Case{"query the server refuses",
                  [&] { return g->OpenData("select * from no_such_table"); }},
             Case{"empty SQL text", [&] { return g->OpenData(""); }},
             Case{"closed query taken over", [&] { return g->UpdateData(&closed); }},
             Case{"dictionary the server refuses",
                  [&] { return g->OpenDict("select * from no_such_dict"); }},
             Case{"closed dictionary taken over", [&] { return g->UpdateDict(&closed); }},
         }) {
        // Each failed load returns false and leaves the edited value, the other rows, the modified
        // flags, the row count, the fields, the dictionary and the event count as they were.
        EXPECT_FALSE(c.load()) << c.what;
        EXPECT_EQ(g->GetValue("pname", "", 1), "已改") << c.what;
        EXPECT_EQ(g->GetValue("pname", "", 2), second) << c.what;
        EXPECT_TRUE(g->GetModified(1)) << c.what;
        EXPECT_TRUE(g->QelModified()) << c.what;
        EXPECT_EQ(g->GetUseRowCount(), 4) << c.what;
        EXPECT_EQ(g->QelFieldSelected().toQStringList(), fields) << c.what;
        EXPECT_EQ(g->GetDictCount(), dictCount) << c.what;
        EXPECT_EQ(events, 0) << c.what;
    }
    // A query that runs and finds nothing empties the grid.
    EXPECT_TRUE(g->OpenData("select name as pname from t_inp_patient where 1 = 0"));
    EXPECT_TRUE(g->isEmptyGrid());
    EXPECT_EQ(events, 1);
}

TEST_F(EditGrid, OneMovePerKeyInLookupColumns)
{
    // Reloading the dictionary and then the data switches the grid to the two-lookup layout.
    ASSERT_TRUE(g->InitDict(twoLookupDict()));
    ASSERT_TRUE(g->OpenData("select name as pname, memo as note from t_inp_patient "
                            "where inpid < 900000000003 order by inpid"));
    pick(2, 2);
    ASSERT_EQ(QApplication::focusWidget(), g->ButtonedEdit());
    // One arrow press moves one row even in a lookup column: 2 to 3, then up twice to 1.
    typeKey(Qt::Key_Down);
    EXPECT_EQ(cell(), (TGridCoord{2, 3}));
    typeKey(Qt::Key_Up);
    typeKey(Qt::Key_Up);
    EXPECT_EQ(cell(), (TGridCoord{2, 1}));

    // Return that chooses a drop-down row moves once, on its release as in every cell.
    auto choose = [&](const QString &text) {
        typeText(text);
        TimerControl::FireAll();
        ASSERT_TRUE(g->ButtonedEdit()->QelDropVisible()) << sent.join("\n").toStdString();
        // The move happens on the release of Return, once, as in every cell.
        typeEnter();
    };
    choose("布洛芬");
    EXPECT_EQ(g->GetValue("code", "", 1), "D002");
    EXPECT_EQ(cell(), (TGridCoord{3, 1})) << "the next lookup column";
    // From drug2 the next cell is column 1 of row 2, since note is read-only.
    choose("头孢");
    EXPECT_EQ(g->GetValue("code", "", 1), "D003");
    EXPECT_EQ(cell(), (TGridCoord{1, 2}));

    // The only editable column is a lookup: one row down.
    g->OnQelCanEdit = [](QObject *, int c, int, bool &can) { can = can && c == 2; };
    pick(2, 2);
    choose("布洛芬");
    EXPECT_EQ(cell(), (TGridCoord{2, 3}));
    EXPECT_EQ(g->GetValue("code", "", 2), "D002");
}

TEST_F(EditGrid, MoneySumsAreExact)
{
    TStringList dict;
    dict.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType");
    dict.Add("price|单价|1|1|80|money");
    dict.Add("times|次数|1|2|80|count");
    ASSERT_TRUE(g->InitDict(dict));
    g->setQelSumVisible(true);
    // ClearGrid's count includes the title row, so 1001 gives 1000 data rows.
    g->ClearGrid(1001); // the title row and 1000 data rows
    for (int r = 1; r <= 1000; ++r)
        g->SetValue("price", "19.99", r);
    g->SetValue("times", "9223372036854775807", 1);
    g->SetValue("times", "5", 2);
    Currency handed;
    // The owner's sum hook is set here, before the sums are run.
    g->OnQelFieldSumed = [&](QObject *, int, Currency &total) { handed = total; };
    g->AutoSumAllField();
    const int price = g->GetFieldCol("price");
    const int times = g->GetFieldCol("times");
    const int sumRow = g->RowCount() - 1;
    // 1000 × 19.99 gives exactly 19990; the cell stores it without decimals and GetSumText shows
    // two.
    EXPECT_EQ(g->Cells(price, sumRow), "19990") << "the stored sum text";
    EXPECT_EQ(g->GetSumText(price), "19990.00");
    EXPECT_EQ(g->GetSumValue("price"), Currency::fromInt(19990));
    // 9223372036854775807 is the largest 64-bit integer; adding 5 gives 9223372036854775812, which
    // the sum text keeps digit for digit.
    EXPECT_EQ(g->Cells(times, sumRow), "9223372036854775812") << "a count past 64 bits";
    bool exact = true;
    // The money value of that sum is reported as not exact through the flag.
    g->GetSumValue("times", &exact);
    EXPECT_FALSE(exact) << "outside the money range";

    // The "合计" row: 0.105 + 0.7 is 0.805, shown as 0.81.
    g->setQelSumVisible(false);
    g->ClearGrid(3);
    g->SetValue("price", "0.105", 1);
    g->SetValue("price", "0.7", 2);
    // The sum is taken as an exact decimal: 0.105 + 0.7 = 0.805, which is shown rounded up to
    // 0.81.
    ASSERT_TRUE(g->AddSumRow(1, 2, 1, QString::number(price) + ";"));
    EXPECT_EQ(g->GetCellData(price, g->RowCount() - 1), "0.81");
}

TEST_F(EditGrid, TextCellsTakeNoMoreThanTheirColumnStores)
{
    // pname: nvarchar, f_Length 20 bytes of the code page (a Chinese character takes two).
    struct Case {
        const char *what;
        int row;
        std::function<void()> input;
        QString stored;
    };
    for (const Case &c : {
             // Each case starts on its own row so earlier input does not count toward the limit.
             Case{"typed letters", 1, [] { typeText(QString(25, QChar('a'))); }, QString(20, QChar('a'))},
             Case{"typed Chinese", 2, [] { typeText("一二三四五六七八九十百千"); },
                  "一二三四五六七八九十"},
             Case{"pasted",
                  3,
                  [] {
                      QApplication::clipboard()->setText(QString(30, QChar('b')));
                      typeKey(Qt::Key_V, Qt::ControlModifier);
                  },
                  QString(20, QChar('b'))},
         }) {
        pick(1, c.row);
        ASSERT_EQ(QApplication::focusWidget(), g->MemoEdit()) << c.what;
        // Delete empties the cell first, so the limit applies to the new input alone.
        typeKey(Qt::Key_Delete);
        c.input();
        // 20 bytes hold 20 letters but only 10 Chinese characters at two bytes each; pasted text
        // is cut like typed text.
        EXPECT_EQ(g->GetValue("pname", "", c.row), c.stored) << c.what;
    }
    // The note (varchar 200) is not cut at 20.
    pick(5, 1);
    // The note's limit is 200, so all 30 letters are kept.
    typeText(QString(30, QChar('n')));
    EXPECT_EQ(g->GetValue("note", "", 1).size(), 30);
}

TEST_F(EditGrid, WantTabsReachesAllThreeEditors)
{
    for (bool on : {false, true}) {
        // The grid's setting is passed on to all three editors, both when turning it on and when
        // turning it off.
        g->setQelWantTabs(on);
        EXPECT_EQ(g->MemoEdit()->QelWantTabs(), on);
        EXPECT_EQ(g->DateTimeEdit()->QelWantTabs(), on);
        EXPECT_EQ(g->ButtonedEdit()->QelWantTabs(), on);
    }
}

// A grid makes its in-cell editors when first needed; each then takes what the grid was
// given before it existed.
TEST(InputGridEditors, AreMadeOnFirstUseWithTheGridsSettings)
{
    for (bool tabs : {false, true}) {
        QWidget form;
        TkivInputGrid g(&form);
        // A new grid has none of its three editors yet.
        EXPECT_TRUE(g.findChildren<TkivMemo *>().isEmpty());
        EXPECT_TRUE(g.findChildren<TkivDateTimeEdit *>().isEmpty());
        EXPECT_TRUE(g.findChildren<TkivButtonedEdit *>().isEmpty());
        TkivSkinData skin;
        // The skin and tab setting are given before the editors exist; each editor must pick them
        // up when made.
        g.setQelSkinData(&skin);
        g.setQelWantTabs(tabs);
        g.Loaded();
        form.show();
        TkivMemo *memo = g.MemoEdit();
        TkivDateTimeEdit *date = g.DateTimeEdit();
        TkivButtonedEdit *lookup = g.ButtonedEdit();
        for (QWidget *e : {static_cast<QWidget *>(memo), static_cast<QWidget *>(date),
                           static_cast<QWidget *>(lookup)}) {
            // Each editor is made as a child of the grid's viewport and stays hidden until a cell
            // needs it.
            EXPECT_EQ(e->parentWidget(), g.viewport());
            EXPECT_FALSE(e->isVisible()) << "no cell shows it yet";
        }
        EXPECT_EQ(memo->QelWantTabs(), tabs);
        EXPECT_EQ(date->QelWantTabs(), tabs);
        EXPECT_EQ(lookup->QelWantTabs(), tabs);
        EXPECT_EQ(lookup->QelSkinData(), &skin);
        EXPECT_EQ(date->displayFormat(), "yyyy-MM-dd HH:mm:ss");
        // Asking again returns the same editor rather than a new one.
        EXPECT_EQ(g.MemoEdit(), memo) << "made once";
        EXPECT_EQ(g.ButtonedEdit(), lookup);
    }
}

TEST_F(EditGrid, ReturnOnACellWithoutEditorMovesOn)
{
    pick(1, 2);
    // Picking a text cell first and then the check box leaves the keyboard with the grid itself,
    // as no editor opens.
    pick(4, 2); // the VIP check box: no editor, the grid keeps the keyboard
    ASSERT_EQ(QApplication::focusWidget(), g);
    typeEnter();
    // From the check box, Return skips the note and the deposit and wraps to column 1 of row 3.
    EXPECT_EQ(cell(), (TGridCoord{1, 3})) << "picked-only and read-only cells are skipped";
    pick(4, 2);
    // Shift+Return from the check box goes back to the date cell of the same row.
    typeEnter(Qt::ShiftModifier);
    EXPECT_EQ(cell(), (TGridCoord{3, 2}));
}

} // namespace
