#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "framework/control_ex.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(ControlEx, ColumnTextsOnTheInputGrid)
{
    const struct Case {
        const char *what;
        const char *text;
        const char *field;
        const char *attr;
        const char *expected;
    } cases[] = {
        {"narrow column hidden", "f:age,w:4", "age", "f_usestate", "0"},
        {"no width hidden", "f:age", "age", "f_usestate", "0"},
        {"wide column shown", "f:age,w:60", "age", "f_usestate", "1"},
        {"caption defaults to the field", "f:age,w:60", "age", "f_displayname", "age"},
        {"own caption", "f:age,n:年龄,w:60", "age", "f_displayname", "年龄"},
        {"given state kept", "f:age,w:60,state:2", "age", "f_usestate", "2"},
        {"money", "f:fee,dt:float,s:1,w:80", "fee", "f_datatype", "money"},
        {"plain type", "f:fee,dt:float,w:80", "fee", "f_datatype", "float"},
        {"running order", "f:a,w:50;n:x,w:50;f:b,w:70", "b", "f_ShowOrder", "2"},
        {"own order", "f:a,w:50;f:b,w:70,Seqno:9", "b", "f_ShowOrder", "9"},
        {"width", "f:a,w:50,a:2", "a", "f_ShowLen", "50"},
        {"head without Dict ignored", "title:x|f:a,w:50", "a", "f_usestate", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TkivInputGrid g;
        QString result = QStringLiteral("stale");
        QelControlEx().SetSGDataDict(&g, QString::fromUtf8(c.text), result, true);
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(g.GetDict(QLatin1String(c.field), QLatin1String(c.attr)),
                  QString::fromUtf8(c.expected));
    }

    TkivInputGrid g;
    QString result;
    QelControlEx().SetSGDataDict(&g, QStringLiteral("f:age,w:60;f:code,w:4"), result, true);
    const int col = g.GetFieldCol(QStringLiteral("age"));
    ASSERT_GE(col, 0);
    EXPECT_EQ(g.Cells(col, 0), QStringLiteral("age"));
    EXPECT_EQ(g.ColWidths(col), 60);
    EXPECT_EQ(g.GetFieldCol(QStringLiteral("code")), -1);

    // A Dict head names the stored dictionary and leaves the grid as it was.
    const int cols = g.ColCount();
    QelControlEx().SetSGDataDict(&g, QStringLiteral("Dict:PatientDict|f:name,w:80"), result, true);
    EXPECT_EQ(result, QStringLiteral("PatientDict"));
    EXPECT_EQ(g.GetDictCount(), 2);
    EXPECT_EQ(g.ColCount(), cols);
    EXPECT_EQ(g.GetFieldCol(QStringLiteral("name")), -1);

    // Without clearing, new columns join the old ones.
    QelControlEx().SetSGDataDict(&g, QStringLiteral("f:name,w:80"), result, false);
    EXPECT_EQ(g.GetDictCount(), 3);
    QelControlEx().SetSGDataDict(&g, QStringLiteral("f:name,w:80"), result, true);
    EXPECT_EQ(g.GetDictCount(), 1);
}

TEST(ControlEx, TreeGridFormKeepsTrimmingForLaterCalls)
{
    TQelControlEx &cx = QelControlEx();
    QStringList calls;
    std::vector<TStringList> dict;
    auto find = [&](const QString &name) -> TStringList * {
        for (auto &d : dict)
            if (d.Values(QStringLiteral("f_name")) == name)
                return &d;
        return nullptr;
    };
    TQelDictTarget t;
    t.dictCount = [&] { return int(dict.size()); };
    t.initDefaultHead = [&] { calls << "head"; };
    t.beginUpdate = [&] { calls << "begin"; };
    t.endUpdate = [&] { calls << "end"; };
    t.clearDict = [&] { dict.clear(); };
    t.hideAllColumns = [&] { calls << "hide"; };
    t.setDict = [&](const TStringList &lines) {
        EXPECT_FALSE(cx.QelResolve().FIsTrim);
        TStringList *d = find(lines.Values(QStringLiteral("f_name")));
        if (!d) {
            dict.emplace_back();
            d = &dict.back();
        }
        for (int i = 0; i < lines.Count(); ++i)
            d->setValues(lines.Names(i), lines.ValueFromIndex(i));
    };
    t.getDict = [&](const QString &n, const QString &f) {
        TStringList *d = find(n);
        return d ? d->Values(f) : QString();
    };
    t.setDictValue = [&](const QString &n, const QString &f, const QString &v) {
        if (TStringList *d = find(n))
            d->setValues(f, v);
    };
    t.rebuildColumns = [&] { calls << "rebuild"; };

    QString result;
    cx.SetSGDataDict(t, QString(), result, true);
    EXPECT_TRUE(calls.isEmpty()); // an empty text does nothing
    cx.SetSGDataDict(t, QStringLiteral("f:a,w:50;f:b,w:3"), result, true);
    EXPECT_EQ(calls, (QStringList{"head", "begin", "hide", "rebuild", "end"}));
    ASSERT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict[0].Values(QStringLiteral("f_usestate")), QStringLiteral("1"));
    EXPECT_EQ(dict[1].Values(QStringLiteral("f_usestate")), QStringLiteral("0"));
    EXPECT_TRUE(cx.QelResolve().FIsTrim);

    cx.SetSGDataDict(t, QStringLiteral("Dict:Other|f:a"), result, true);
    EXPECT_EQ(result, QStringLiteral("Other"));
    EXPECT_TRUE(cx.QelResolve().FIsTrim);
}

TEST(ControlEx, DropDownGridText)
{
    TkivButtonedEdit edit;
    TkivGridView *grid = edit.QelDropDownGrid();
    ASSERT_NE(grid, nullptr);
    grid->setColCount(3);
    grid->setCells(0, 0, QStringLiteral("code"));
    grid->setCells(1, 0, QStringLiteral("Name"));
    grid->setCells(2, 0, QStringLiteral("spec"));
    grid->setColWidths(2, 77);
    const int height = edit.QelDropDownHeight;

    QelControlEx().SetButtonedEditGrid(
        &edit, QStringLiteral("gWidth:400,HideCol:1,ShowIndex:2|F:code;F:name,W:120"));
    EXPECT_EQ(edit.QelDropDownWidth, 400);
    EXPECT_EQ(grid->width(), 400);
    EXPECT_EQ(edit.QelDropDownHeight, height); // missing keys keep the current value
    EXPECT_EQ(edit.QelHideColCount, 1);
    EXPECT_EQ(edit.QelInputPara()->ShowIndex, 2);
    EXPECT_EQ(grid->ColWidths(0), -1); // listed without a usable width: hidden
    EXPECT_EQ(grid->ColWidths(1), 120);
    EXPECT_EQ(grid->ColWidths(2), 77); // not listed

    // Without settings the text changes nothing.
    QelControlEx().SetButtonedEditGrid(&edit, QStringLiteral("|F:spec,W:10"));
    EXPECT_EQ(grid->ColWidths(2), 77);
    QelControlEx().SetButtonedEditHideColCount(&edit, QStringLiteral("|F:x"));
    EXPECT_EQ(edit.QelHideColCount, 1);
    QelControlEx().SetButtonedEditHideColCount(&edit, QStringLiteral("gWidth:300|F:x"));
    EXPECT_EQ(edit.QelHideColCount, 0);

    TQelControlEx::setSGColWidth(grid, QStringLiteral("SPEC"), -6); // below -5: nothing
    EXPECT_EQ(grid->ColWidths(2), 77);
    TQelControlEx::setSGColWidth(grid, QStringLiteral("SPEC"), 90);
    EXPECT_EQ(grid->ColWidths(2), 90);
}

TEST(ControlEx, SearchTreeNeverTestsItsStartNode)
{
    const QStringList names{"内科 match", "外科", "儿科 match", "眼科"};
    int selected = -1;
    QList<int> tested;
    TQelTreeNodes nodes;
    nodes.count = [&] { return int(names.size()); };
    nodes.selected = [&] { return selected; };
    nodes.value = [&](int i, const QString &field) {
        EXPECT_EQ(field, QStringLiteral("name"));
        tested << i;
        return names[i];
    };
    nodes.select = [&](int i) { selected = i; };

    TQelControlEx::SearchTVName(nodes, QStringLiteral("match"), QStringLiteral("name"));
    EXPECT_EQ(tested, (QList<int>{1, 2}));
    EXPECT_EQ(selected, 2);

    tested.clear(); // from the selection, wrapping to the first node
    TQelControlEx::SearchTVName(nodes, QStringLiteral("match"), QStringLiteral("name"));
    EXPECT_EQ(tested, (QList<int>{3, 0}));
    EXPECT_EQ(selected, 0);

    tested.clear(); // only the start node matches: found nowhere
    selected = -1;
    TQelControlEx::SearchTVName(nodes, QStringLiteral("内科"), QStringLiteral("name"));
    EXPECT_EQ(tested, (QList<int>{1, 2, 3}));
    EXPECT_EQ(selected, -1);

    tested.clear();
    TQelControlEx::SearchTVName(nodes, QStringLiteral("MATCH"), QStringLiteral("name"));
    EXPECT_EQ(selected, -1); // case-sensitive
    TQelControlEx::SearchTVName(nodes, QString(), QStringLiteral("name"));
    EXPECT_EQ(tested.size(), 3);

    QTreeWidget tree;
    for (const QString &n : names) {
        auto *item = new QTreeWidgetItem(&tree, QStringList(n));
        item->setData(0, TQelControlEx::NodeValuesRole, QVariantMap{{"name", n}});
    }
    TQelControlEx::SearchTVName(&tree, QStringLiteral("match"), QStringLiteral("Name"));
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(2));

    // The data-bound tree: the match below a parent is found in node order.
    TkivTreeView tv;
    tv.Loaded();
    TTreeNode *first = tv.AddNode(nullptr, QStringLiteral("1"), names[0]);
    tv.AddNode(first, QStringLiteral("11"), names[1]);
    tv.AddNode(first, QStringLiteral("12"), names[2]);
    tv.AddNode(nullptr, QStringLiteral("2"), names[3]);
    TQelControlEx::SearchTVName(&tv, QStringLiteral("match"), QStringLiteral("Name"));
    ASSERT_NE(tv.Selected(), nullptr);
    EXPECT_EQ(tv.Selected()->Text(), names[2]);
    TQelControlEx::SearchTVName(&tv, QStringLiteral("match"), QStringLiteral("Name"));
    EXPECT_EQ(tv.Selected(), first);
}

TEST(ControlEx, ColumnTextsOnTheTreeGrid)
{
    TkivTreeGrid g;
    QString result;
    QelControlEx().SetSGDataDict(TreeGridDictTarget(&g),
                                 QStringLiteral("f:code,n:编码,w:60,Seqno:2;f:age,w:4;"
                                                "f:name,n:名称,w:120,Seqno:1"),
                                 result, true);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(g.GetDictCount(), 3);
    EXPECT_EQ(g.GetDict(QStringLiteral("age"), QStringLiteral("f_usestate")), QStringLiteral("0"));
    // Shown columns in their show order, with captions and widths.
    ASSERT_EQ(g.QelFieldSelected().Count(), 2);
    EXPECT_EQ(g.GetFieldName(0), QStringLiteral("name"));
    EXPECT_EQ(g.GetFieldName(1), QStringLiteral("code"));
    EXPECT_EQ(g.GetFieldCaption(0), QStringLiteral("名称"));
    EXPECT_EQ(g.header()->sectionSize(0), 120);
    EXPECT_EQ(g.header()->sectionSize(1), 60);

    // A Dict head names a stored dictionary and leaves the grid alone.
    QelControlEx().SetSGDataDict(TreeGridDictTarget(&g),
                                 QStringLiteral("Dict:PatientDict|f:other,w:50"), result, true);
    EXPECT_EQ(result, QStringLiteral("PatientDict"));
    EXPECT_EQ(g.GetDictCount(), 3);
}

TEST(ControlEx, MenuPopsUnderTheControl)
{
    QWidget host;
    host.setGeometry(50, 60, 300, 200);
    auto *btn = new QWidget(&host);
    btn->setGeometry(10, 20, 80, 24);
    host.show();
    EXPECT_EQ(TQelControlEx::PopMenuPos(btn, 3, 4), btn->mapToGlobal(QPoint(3, 28)));
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    TQelControlEx::PopMenu(btn, &menu, 3, 4);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    TQelControlEx::PopMenu(nullptr, &menu, 0, 0);
    EXPECT_FALSE(menu.isVisible());
}
