// The order-entry grid routines on offscreen grids: group runs, brackets and group numbers,
// counting and listing groups, checked rows, check lists kept as index texts, fill-down,
// fixed-width texts, the stopped-item check and the dispensing-warehouse pickers.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_ini.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "platform/ado/ado_query.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

// A window with one offscreen input grid whose listed fields are set in use, so GetFieldCol finds
// them. FormCreate runs after the grid exists.
class RoutineWindow : public TQelIhpFrom
{
public:
    RoutineWindow()
    {
        setWindowTitle(QStringLiteral("医嘱录入"));
        resize(700, 300);
        grid = new TkivInputGrid(this);
        grid->setGeometry(5, 5, 690, 290);
        grid->InitDefaultDictHead();
        // Only these fields are in the grid's dictionary; memo and nosuch, used below, are outside
        // it.
        for (const char *f : {"名称", "groupno", "left", "right", "itemid", "type", "kind",
                              "用法", "用法code", "flag", "规格", "单价", "_ChangedValue_id"})
            grid->SetDict(QString::fromUtf8(f), QStringLiteral("f_UseState"),
                          QStringLiteral("1"));
        FormCreate();
    }
    // Rows of "name|groupno|itemid|type|kind" (empty fields allowed).
    void fill(const QStringList &rows)
    {
        // Row 0 plus one row per entry: six entries give a grid of seven rows, with data in rows 1
        // to 6.
        grid->ClearGrid(int(rows.size()) + 1);
        for (int i = 0; i < rows.size(); ++i) {
            // Missing fields read as empty through value(), so "丁|4|" leaves itemid empty.
            const QStringList f = rows[i].split(QLatin1Char('|'));
            const int r = i + 1;
            grid->SetValue(QStringLiteral("名称"), f.value(0), r);
            grid->SetValue(QStringLiteral("groupno"), f.value(1), r);
            grid->SetValue(QStringLiteral("itemid"), f.value(2), r);
            grid->SetValue(QStringLiteral("type"), f.value(3), r);
            grid->SetValue(QStringLiteral("kind"), f.value(4), r);
        }
    }
    // Values of rows 1 and up, so index 0 of the list is grid row 1.
    QStringList column(const QString &field) const
    {
        QStringList out;
        for (int r = 1; r < grid->GetUseRowCount(); ++r)
            out << grid->GetValue(field, QString(), r);
        return out;
    }
    TkivInputGrid *grid;
};

// Rows go together only when the head's groupno is non-empty and equal to the row's; an empty
// groupno never groups.
bool sameGroup(TkivInputGrid *g, int head, int row)
{
    const QString a = g->GetValue(QStringLiteral("groupno"), QString(), head);
    return !a.isEmpty() && a == g->GetValue(QStringLiteral("groupno"), QString(), row);
}

class OrderGridRoutines : public ModuleWindowTest
{
protected:
    // Writes to the session's LocalParam section, where the routines under test find settings such
    // as WKSDownFill and DispenDwh.
    void setLocal(const QString &key, const QString &value)
    {
        session->qelIni()->writeIni(QStringLiteral("LocalParam"), key, value);
    }
};

} // namespace

TEST_F(OrderGridRoutines, GroupRunsGetMergesBracketsAndNewGroupNumbers)
{
    RoutineWindow w;
    show(&w);
    // A single row, a run of three, a run of two.
    w.fill({QStringLiteral("甲|11"), QStringLiteral("乙|22"), QStringLiteral("丙|22"),
            QStringLiteral("丁|22"), QStringLiteral("戊|33"), QStringLiteral("己|33")});
    TkivInputGrid *g = w.grid;
    const int nameCol = g->GetFieldCol(QStringLiteral("名称"));

    // Each call returns 1 when it marked the column. Runs get ┏/┃/┗ on the left and ┓/┃/┛ on the
    // right; the single row 甲 gets nothing.
    EXPECT_EQ(MarkGroupRuns(g, QStringLiteral("left"), GroupMark::LeftBracket, 0, 0, 0, sameGroup), 1);
    EXPECT_EQ(MarkGroupRuns(g, QStringLiteral("right"), GroupMark::RightBracket, 0, 0, 0, sameGroup), 1);
    EXPECT_EQ(w.column(QStringLiteral("left")),
              (QStringList{"", "┏", "┃", "┗", "┏", "┗"}));
    EXPECT_EQ(w.column(QStringLiteral("right")),
              (QStringList{"", "┓", "┃", "┛", "┓", "┛"}));

    // MergeNewGroup merges the name cells of each run and gives every run of two or more rows a
    // group number of its own.
    EXPECT_EQ(MarkGroupRuns(g, QStringLiteral("名称"), GroupMark::MergeNewGroup, 0, 0, 0, sameGroup), 1);
    const QStringList groups = w.column(QStringLiteral("groupno"));
    EXPECT_EQ(groups[0], QStringLiteral("11")) << "a single row keeps its group";
    EXPECT_NE(groups[1], QStringLiteral("22"));
    EXPECT_EQ(groups[1], groups[2]);
    EXPECT_EQ(groups[2], groups[3]);
    EXPECT_NE(groups[4], groups[1]);
    EXPECT_EQ(groups[4], groups[5]);
    TGridRect gr;
    // Only runs are merged: row 1 has no merge, and row 3 lies in the range of rows 2 to 4.
    EXPECT_FALSE(g->GetMergeCell(nameCol, 1, gr)) << "no merge for a single row";
    ASSERT_TRUE(g->GetMergeCell(nameCol, 3, gr));
    EXPECT_EQ(gr, (TGridRect{nameCol, 2, nameCol, 4}));

    // The brackets drawn again from the merged ranges.
    g->SetValueAll(QStringLiteral("left"), QString());
    g->SetValueAll(QStringLiteral("right"), QString());
    // The bracket columns are emptied first, so the marks drawn here can come only from the merged
    // ranges of the name column.
    DrawGroupBrackets(g, nameCol, QStringLiteral("left"), QStringLiteral("right"));
    EXPECT_EQ(w.column(QStringLiteral("left")), (QStringList{"", "┏", "┃", "┗", "┏", "┗"}));
    EXPECT_EQ(w.column(QStringLiteral("right")), (QStringList{"", "┓", "┃", "┛", "┓", "┛"}));

    // Copying the run's first value; a field that is not shown is copied by name.
    g->SetValue(QStringLiteral("用法"), QStringLiteral("口服"), 2);
    // CopyFirst gives each run its first row's value: rows 3 and 4 take 口服 from row 2, while the
    // run of rows 5 and 6 starts empty and stays empty.
    EXPECT_EQ(MarkGroupRuns(g, QStringLiteral("用法"), GroupMark::CopyFirst, 0, 0, 0, sameGroup), 1);
    EXPECT_EQ(w.column(QStringLiteral("用法")), (QStringList{"", "口服", "口服", "口服", "", ""}));
    g->SetValue(QStringLiteral("memo"), QStringLiteral("备注"), 5);
    EXPECT_EQ(MarkGroupRuns(g, QStringLiteral("memo"), GroupMark::CopyFirst, 0, 0, 0, sameGroup), 1);
    EXPECT_EQ(g->GetValue(QStringLiteral("memo"), QString(), 6), QStringLiteral("备注"));

    // A field that is not shown marks nothing.
    EXPECT_EQ(MarkGroupRuns(g, QStringLiteral("nosuch"), GroupMark::Merge, 0, 0, 0, sameGroup), 0);
}

TEST_F(OrderGridRoutines, GroupsAreCountedFromTheirFirstRowAndListedByHeads)
{
    RoutineWindow w;
    w.fill({QStringLiteral("甲|11"), QStringLiteral("乙|22"), QStringLiteral("丙|22"),
            QStringLiteral("||"), QStringLiteral("丁|22"), QStringLiteral("戊|33")});
    // Each case starts at row and expects the run's size and its first row, to which row is moved.
    // From row 3, the run of rows 2, 3 and 5 gives 3 and moves row to 2.
    struct Case {
        int row;
        int count;
        int first;
    } cases[] = {{1, 1, 1}, {3, 3, 2}, {2, 3, 2}, {6, 1, 6}};
    for (const Case &c : cases) {
        int row = c.row;
        EXPECT_EQ(CountGroupRows(w.grid, &row, sameGroup), c.count) << c.row;
        EXPECT_EQ(row, c.first) << c.row;
    }
    QString text;
    // The empty row 4 is skipped: row 5 still belongs to the run of row 2.
    EXPECT_EQ(ListGroupHeads(w.grid, &text, 0, sameGroup), 3);
    EXPECT_EQ(text, QStringLiteral("1,2,6"));
    // With 2 as the third argument, only the head at row 2 is listed.
    EXPECT_EQ(ListGroupHeads(w.grid, &text, 2, sameGroup), 1);
    EXPECT_EQ(text, QStringLiteral("2"));
}

TEST_F(OrderGridRoutines, CheckedRowsAreGatheredUngroupedAndDeleted)
{
    RoutineWindow w;
    show(&w);
    TkivInputGrid *g = w.grid;
    w.fill({QStringLiteral("甲|1|1001"), QStringLiteral("乙|2|1002"), QStringLiteral("丙|3|1003"),
            QStringLiteral("丁|4|"), QStringLiteral("戊|5|1005")});
    g->setRow(1);
    for (int r : {1, 3, 4, 5})
        g->SetChecked(true, r);
    // Row 4 has no item and is left where it is.
    GatherCheckedRows(g, QStringLiteral("itemid"));
    // Checked rows with an item move to the top in their order (甲, 丙, 戊); the unchecked 乙 and the
    // item-less 丁 follow.
    EXPECT_EQ(w.column(QStringLiteral("名称")),
              (QStringList{"甲", "丙", "戊", "乙", "丁"}));

    // Several rows are checked, so nothing is ungrouped.
    EXPECT_FALSE(UngroupSingleChecked(g));
    EXPECT_TRUE(HasCheckedRows(g));
    // All four checked rows go, 丁 included; the grid ends with 乙 and a fresh empty row.
    EXPECT_TRUE(DeleteCheckedRows(g, QStringLiteral("itemid")));
    // 乙 is left with an item: an empty row is added for the next entry.
    EXPECT_EQ(w.column(QStringLiteral("名称")), (QStringList{"乙", ""}));
    EXPECT_FALSE(HasCheckedRows(g));

    g->SetChecked(true, 1);
    // With one row checked, that row gets a group number other than its own and is unchecked.
    EXPECT_TRUE(UngroupSingleChecked(g));
    EXPECT_NE(g->GetValue(QStringLiteral("groupno"), QString(), 1), QStringLiteral("2"));
    EXPECT_FALSE(g->GetChecked(1));
}

TEST_F(OrderGridRoutines, CheckListsReadAndWriteTheirIndexTextExactly)
{
    TkivCheckListBox list;
    for (int i = 0; i < 11; ++i)
        list.AddItem(QString::number(i));
    EXPECT_EQ(CheckListToIndexText(&list), QString()) << "nothing checked is no \"()\"";
    struct Case {
        const char *text;
        QList<int> checked;
    } cases[] = {
        {"(0,2)", {0, 2}},
        {"", {}},
        {"(10)", {10}},
        {"(1,10)", {1, 10}},
        {"(x)", {}},
    };
    for (const Case &c : cases) {
        // All items are checked before each parse, so the text must also uncheck every item it
        // does not name. "(10)" against "(1,10)" shows whole numbers are matched, and empty or
        // non-numeric text checks nothing.
        SetCheckListChecks(&list, -1, true);
        CheckListFromIndexText(&list, QString::fromUtf8(c.text));
        QList<int> checked;
        for (int i = 0; i < list.count(); ++i)
            if (list.State(i) == Qt::Checked)
                checked << i;
        EXPECT_EQ(checked, c.checked) << c.text;
    }
    CheckListFromIndexText(&list, QStringLiteral("(0,2)"));
    EXPECT_EQ(CheckListToIndexText(&list), QStringLiteral("(0,2)"));
    // The second argument is added to each index: checks 0 and 2 give "(1,3)".
    EXPECT_EQ(CheckListToIndexText(&list, 1), QStringLiteral("(1,3)"));
    TkivCheckListBox empty;
    // A list with no items gives 0.
    EXPECT_EQ(SetCheckListChecks(&empty, -1, true), 0);
}

TEST_F(OrderGridRoutines, FillDownStaysInItsGroupAndStopsAtAnEntrust)
{
    struct Case {
        const char *name;
        QStringList rows; // name|groupno|itemid|type|kind
        int groupFlag;
        const char *downFill;
        QStringList expected; // "用法" after filling from row 1
    } cases[] = {
        {"across groups A and B",
         {"甲|A|1|0|1", "乙|A|2|0|1", "丙|B|3|0|1", "丁|A|4|0|1", "戊|A|5|0|9", "己|A|6|0|1"},
         0,
         "1",
         {"口服", "口服", "", "口服", "", ""}},
        {"no group limit",
         {"甲|A|1|0|1", "乙|A|2|0|1", "丙|B|3|0|1"},
         1,
         "1",
         {"口服", "口服", "口服"}},
        {"another type is skipped, a row without item stops",
         {"甲|A|1|0|1", "乙|A|2|1|1", "丙|A|3|0|1", "丁|A||0|1", "戊|A|5|0|1"},
         0,
         "1",
         {"口服", "", "口服", "", ""}},
        {"switched off", {"甲|A|1|0|1", "乙|A|2|0|1"}, 0, "0", {"口服", ""}},
    };
    // Each case fills down from row 1, the current row, in the 用法 column.
    for (const Case &c : cases) {
        RoutineWindow w;
        // The WKSDownFill local setting switches the fill on or off; the last case sets "0".
        setLocal(QStringLiteral("WKSDownFill"), QString::fromUtf8(c.downFill));
        w.fill(c.rows);
        TkivInputGrid *g = w.grid;
        g->SetValue(QStringLiteral("用法"), QStringLiteral("口服"), 1);
        g->SetValue(QStringLiteral("用法code"), QStringLiteral("1"), 1);
        g->setRow(1);
        QList<int> reported;
        // With groupFlag 0, only rows of row 1's group are filled, so 丙 in group B is skipped and
        // 丁 back in A is filled; the row of kind 9 stops the fill. With 1 the group is ignored. A
        // row of another type is passed over, and a row without an item stops the fill.
        const int filled = FillDownGridColumn(
            g, QStringLiteral("名称,用法_code"), g->GetFieldCol(QStringLiteral("用法")),
            c.groupFlag,
            FillDownFields{QStringLiteral("flag"), QStringLiteral("kind"),
                           QStringLiteral("itemid"), QStringLiteral("type")},
            [&](TkivInputGrid *, const QList<int> &rows, int) { reported = rows; });
        EXPECT_EQ(w.column(QStringLiteral("用法")), c.expected) << c.name;
        // The callback gets the filled rows: their number equals the returned count, and each also
        // carries row 1's 用法code.
        EXPECT_EQ(filled, reported.size()) << c.name;
        for (int r : reported)
            EXPECT_EQ(g->GetValue(QStringLiteral("用法code"), QString(), r), QStringLiteral("1"))
                << c.name;
    }
    // The setting is left at "1" after the loop, since the last case switched it off.
    setLocal(QStringLiteral("WKSDownFill"), QStringLiteral("1"));
}

TEST(OrderFixedWidthTexts, PadsCountBytesOfTheCodePage)
{
    // Width counts code-page bytes: the two characters of 合计 take four, so six spaces pad it to
    // ten. Text already wider, like abc at 2, is returned as is.
    EXPECT_EQ(PadRightAnsi(QStringLiteral("合计"), 10), QStringLiteral("合计      "));
    EXPECT_EQ(PadRightAnsi(QStringLiteral("abc"), 2), QStringLiteral("abc"));
    // The second argument picks the pad: 0 gives plain spaces, 1 full-width spaces, 2 zeros.
    EXPECT_EQ(RepeatPadChar(2, 0), QStringLiteral("  "));
    EXPECT_EQ(RepeatPadChar(2, 1), QStringLiteral("　　"));
    EXPECT_EQ(RepeatPadChar(3, 2), QStringLiteral("000"));
    struct Case {
        int digits, decimals;
        double value;
        const char *text;
    } cases[] = {
        {4, 2, 12.5, "  12.50"},
        {4, 2, 0, "   0.00"},
        {3, 0, 7, "  7"},
        {3, 2, 1000, "1000"},
        {3, 1, -2.25, " -2.3"},
    };
    // The width is digits plus decimals plus one for the point, or just the digits when there are
    // no decimals: 4 and 2 give seven characters, "  12.50". A value too wide, 1000 in three
    // digits, comes back unpadded and without decimals, and -2.25 rounds to -2.3.
    for (const Case &c : cases)
        EXPECT_EQ(FormatFixedWidthNumber(c.digits, c.decimals, c.value), QString::fromUtf8(c.text))
            << c.value;
}

TEST_F(OrderGridRoutines, AStoppedDrugIsMarkedInItsRowAndAFailingQueryStopsTheCheck)
{
    RoutineWindow w;
    show(&w);
    // Row 3: the stopped drug; row 4: the stopped item; an id that is no integer is skipped.
    w.fill({QStringLiteral("阿莫西林|1|1001|0"), QStringLiteral("血常规|2|100|1"),
            QStringLiteral("安乃近|3|1006|0"), QStringLiteral("雾化|4|105|1"),
            QStringLiteral("嘱托|5|2|2"), QStringLiteral("坏|6|1 or 1=1|0")});
    const int errCol = w.grid->GetFieldCol(QStringLiteral("名称"));
    QString message;
    // Rows are checked by item id and type. The message names each stopped row by its number and
    // by its dictionary name and spec, not by the grid's text.
    ASSERT_TRUE(CheckDisabledItems(&w, w.grid, QStringLiteral("itemid"), QStringLiteral("type"),
                                   &message, errCol));
    EXPECT_EQ(message, QStringLiteral("已经停用的药品：\r第3行【安乃近片 0.5g*10】\r"
                                      "已经停用的项目：\r第4行【雾化吸入 次】"));
    // The stopped row is flagged through the Error_ and Hint_ parameters of the given column; row
    // 1 stays unflagged.
    EXPECT_EQ(w.grid->GetParas(QStringLiteral("Error_%1").arg(errCol), 3), QStringLiteral("1"));
    EXPECT_EQ(w.grid->GetParas(QStringLiteral("Hint_%1").arg(errCol), 3),
              QStringLiteral("该药品已经停用"));
    EXPECT_NE(w.grid->GetParas(QStringLiteral("Error_%1").arg(errCol), 1), QStringLiteral("1"));
    // The id "1 or 1=1" is no integer, so it is left out of every statement sent.
    for (const QString &sql : sent)
        EXPECT_FALSE(sql.contains(QStringLiteral("or 1=1"))) << sql.toStdString();

    // A failing dictionary query makes the check return false with a message.
    qeltest::StatementFault fault(*server, QStringLiteral("T_Bas_Commodities_Dict"));
    message.clear();
    EXPECT_FALSE(CheckDisabledItems(&w, w.grid, QStringLiteral("itemid"), QStringLiteral("type"),
                                    &message, errCol));
    EXPECT_GE(fault.hits(), 1);
    EXPECT_FALSE(message.isEmpty());
    // The errors this expected failure left in the session are cleared.
    sessionErrors.clear();
}

TEST_F(OrderGridRoutines, DispensingPickersFollowSystemParameterFortyEight)
{
    RoutineWindow w;
    setLocal(QStringLiteral("DispenDwh"), QStringLiteral("1"));
    setLocal(QStringLiteral("zyDisDwh"), QStringLiteral("2"));
    TkivComboEdit box(&w), types(&w);
    // Reads a combo's entries as "text=value" strings.
    auto entries = [](const TkivComboEdit &c) {
        QStringList out;
        for (int i = 0; i < c.QelValueList().Count(); ++i)
            out << c.QelValueList().Strings(i);
        return out;
    };
    struct Case {
        const char *param48;
        QStringList warehouses;
        QStringList typeList;
    } cases[] = {
        {"0", {"住院西药房=1", "中药房=2"}, {"中草药=0", "西药=1"}},
        {"1", {"住院西药房=1"}, {"全部=9", "中草药=0", "西药=1"}},
    };
    // With Param_48 at 0, both warehouses named by the local DispenDwh and zyDisDwh are offered,
    // with the two types. At 1 only the first warehouse is offered, and the type list opens with
    // 全部=9.
    for (const Case &c : cases) {
        para->m_ParamMap.setValue(QStringLiteral("Param_48"),
                                  QStringLiteral("I:") + QString::fromUtf8(c.param48));
        ASSERT_TRUE(InitDispenDwhCombo(&w, &box, &types, false)) << c.param48;
        EXPECT_EQ(entries(box), c.warehouses) << c.param48;
        EXPECT_EQ(entries(types), c.typeList) << c.param48;
    }
    // Both kinds offered: the type picks the warehouse, and the warehouse tells the type.
    para->m_ParamMap.setValue(QStringLiteral("Param_48"), QStringLiteral("I:0"));
    ASSERT_TRUE(InitDispenDwhCombo(&w, &box, &types, false));
    // Type 0 selects warehouse 2, the one zyDisDwh names, and the selected warehouse reports its
    // type back.
    SelectDispenDwhByType(&box, QStringLiteral("0"), false);
    EXPECT_EQ(box.QelValue(), QStringLiteral("2"));
    EXPECT_EQ(GetDispenDwhType(&box, false), 0);
    SelectDispenDwhByType(&box, QStringLiteral("1"), false);
    EXPECT_EQ(GetDispenDwhType(&box, false), 1);

    // The herbal warehouse only: the type list loses the western type.
    exec(QStringLiteral("delete from T_Sys_Role_Dwh where roleid = %1 and dwhid = 1")
             .arg(session->m_roleid));
    ASSERT_TRUE(InitDispenDwhCombo(&w, &box, &types, false));
    EXPECT_EQ(entries(box), QStringList{QStringLiteral("中药房=2")});
    EXPECT_EQ(entries(types), QStringList{QStringLiteral("中草药=0")});

    // No warehouse: a hint, and a local value that is no integer names none.
    setLocal(QStringLiteral("zyDisDwh"), QStringLiteral("2 or 1=1"));
    // The hint is cleared first, so hintText shows only what this call raised.
    dm->ShowHint(QString(), 0, 0);
    // With warehouse 1 removed and zyDisDwh not an integer, no warehouse is found and the call
    // returns false.
    EXPECT_FALSE(InitDispenDwhCombo(&w, &box, &types, false));
    EXPECT_TRUE(hintText().startsWith(QStringLiteral("没有找到可配药的仓库")));
    // The role's warehouse, Param_48 and zyDisDwh are put back for later tests; the not-exists
    // guard keeps the insert from adding a duplicate row.
    exec(QStringLiteral("insert into T_Sys_Role_Dwh(roleid, dwhid) select %1, 1 where not "
                        "exists (select 1 from T_Sys_Role_Dwh where roleid = %1 and dwhid = 1)")
             .arg(session->m_roleid));
    para->m_ParamMap.setValue(QStringLiteral("Param_48"), QStringLiteral("I:0"));
    setLocal(QStringLiteral("zyDisDwh"), QStringLiteral("2"));
}

TEST_F(OrderGridRoutines, LookupColumnsTakeTheirTemplateFromTheDictionary)
{
    RoutineWindow w;
    TkivInputGrid *g = w.grid;
    const int col = g->GetFieldCol(QStringLiteral("用法"));
    TkivButtonedEdit edit(&w);
    edit.QelShowTitle = false;
    edit.QelHideColCount = 0;
    edit.setText(QStringLiteral("口"));

    g->SetDict(QStringLiteral("用法"), QStringLiteral("f_SQL"),
               QStringLiteral("appid=80601000_UsageLookup|classid=1102"));
    // An f_SQL of the form appid=… names a stored lookup. The edit gets its query, shows titles
    // and hides one column, and the call returns 1.
    ASSERT_EQ(SetLookupSqlFromDict(g, &edit, col), 1);
    EXPECT_TRUE(edit.QelShowTitle);
    EXPECT_EQ(edit.QelHideColCount, 1);
    TADOQuery rows;
    // Opened with the typed text 口, the query finds only 口服.
    ASSERT_TRUE(w.OpenSQL(edit.DataSet()->SQL(), &rows)) << edit.DataSet()->SQL().toStdString();
    QStringList names;
    for (rows.First(); !rows.Eof(); rows.Next())
        names << rows.FieldByName(QStringLiteral("name"))->AsString();
    EXPECT_EQ(names, QStringList{QStringLiteral("口服")});

    // Typed text stays a value of the query.
    edit.setText(QStringLiteral("口'; delete from T_Bas_code_detail; --"));
    // Typed text with a quote is used as a value: the query finds nothing, and T_Bas_code_detail
    // still has rows.
    ASSERT_EQ(SetLookupSqlFromDict(g, &edit, col), 1);
    ASSERT_TRUE(w.OpenSQL(edit.DataSet()->SQL(), &rows)) << edit.DataSet()->SQL().toStdString();
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_NE(scalar(QStringLiteral("select count(*) from T_Bas_code_detail")), QStringLiteral("0"));

    g->SetDict(QStringLiteral("用法"), QStringLiteral("f_SQL"),
               QStringLiteral("select code, name from t_bas_code_detail"));
    // Plain SQL in f_SQL is not taken and gives 0. An appid with no stored lookup gives -1 and
    // leaves session errors, which are cleared below.
    EXPECT_EQ(SetLookupSqlFromDict(g, &edit, col), 0);
    g->SetDict(QStringLiteral("用法"), QStringLiteral("f_SQL"),
               QStringLiteral("appid=80601000_NoSuchLookup"));
    EXPECT_EQ(SetLookupSqlFromDict(g, &edit, col), -1);
    sessionErrors.clear();
}

TEST_F(OrderGridRoutines, ItemValuesAreReadAgainOnlyForRowsWhoseItemChanged)
{
    RoutineWindow w;
    TkivInputGrid *g = w.grid;
    w.fill({QStringLiteral("|1|1001|0"), QStringLiteral("|2|100|1"), QStringLiteral("旧名|3|1002|0"),
            QStringLiteral("嘱托|4||2")});
    // Row 3's marker already matches its itemid_type, so it counts as read and keeps its old name.
    g->SetValue(QStringLiteral("_ChangedValue_id"), QStringLiteral("1002_0"), 3);
    const QString text = session->getSqlAppDetailByID(QStringLiteral("80601000_ItemRefresh"));
    ASSERT_FALSE(text.isEmpty());
    // Rows whose marker differs are read again through the stored ItemRefresh query. Rows 1 and 2
    // get name and spec and then a marker such as "100_1"; row 4, with no item, keeps its text.
    ASSERT_TRUE(RefreshGridItemValues(&w, g, QStringLiteral("itemid"), QStringLiteral("type"),
                                      text));
    EXPECT_EQ(w.column(QStringLiteral("名称")),
              (QStringList{"阿莫西林胶囊", "血常规", "旧名", "嘱托"}));
    EXPECT_EQ(g->GetValue(QStringLiteral("规格"), QString(), 1), QStringLiteral("0.25g*24"));
    EXPECT_EQ(g->GetValue(QStringLiteral("_ChangedValue_id"), QString(), 2), QStringLiteral("100_1"));
    // Read once: a second refresh asks nothing.
    sent.clear();
    ASSERT_TRUE(RefreshGridItemValues(&w, g, QStringLiteral("itemid"), QStringLiteral("type"),
                                      text));
    // All markers now match, so nothing is sent.
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(OrderGridRoutines, AGridOpensItsDictionaryByNameOnce)
{
    // A window's grid opens through the window's data binding.
    class DictWindow : public TQelIhpFrom
    {
    public:
        DictWindow()
        {
            grid = new TkivInputGrid(this);
            FormCreate();
        }
        TkivInputGrid *grid;
    } w;
    TkivInputGrid &grid = *w.grid;
    // An empty name opens nothing.
    EXPECT_FALSE(OpenGridDictByAppEnv(&grid, QString()));
    // The dictionary is opened by name and recorded as the grid's app env name, and its fields
    // become columns.
    ASSERT_TRUE(OpenGridDictByAppEnv(&grid, QStringLiteral("药品查找")));
    EXPECT_EQ(grid.QelAppEnvName(), QStringLiteral("药品查找"));
    EXPECT_GE(grid.GetFieldCol(QStringLiteral("name")), 0);
    // A grid that has its dictionary keeps it.
    EXPECT_TRUE(OpenGridDictByAppEnv(&grid, QStringLiteral("药品录入")));
    EXPECT_EQ(grid.QelAppEnvName(), QStringLiteral("药品查找"));
}
