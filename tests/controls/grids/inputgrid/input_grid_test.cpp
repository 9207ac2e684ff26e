#include "controls/grids/inputgrid/input_grid.h"

#include "controls/skin/hint_popup.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"

#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// name|caption|use state|show order|show length|data type
TStringList dictLines(const QStringList &fields)
{
    TStringList lines;
    lines.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_SQL|f_Align");
    for (const QString &f : fields)
        lines.Add(f);
    return lines;
}

QStringList columns(const TkivInputGrid &g)
{
    return g.QelFieldSelected().toQStringList();
}

TEST(InputGridDictionary, CountsAndNewFields)
{
    TkivInputGrid g;
    EXPECT_EQ(g.GetDictCount(), -1);
    EXPECT_FALSE(g.IsDictLoaded());
    g.InitDefaultDictHead();
    EXPECT_EQ(g.GetDictCount(), 0);
    EXPECT_EQ(g.QelDictArr().front().Count(), 18);
    EXPECT_EQ(g.SetDict("WARD", "f_DisplayName", "病区", true), 1);
    EXPECT_EQ(g.GetDictCount(), 1);
    EXPECT_EQ(g.GetDict("ward", "F_DISPLAYNAME"), "病区");
    EXPECT_EQ(g.GetDict(0, "f_Name"), "WARD");
    EXPECT_EQ(g.GetDict(1, "f_Name"), "");
    EXPECT_EQ(g.GetFieldCol("WARD"), -1) << "not shown before f_UseState > 0";
    EXPECT_EQ(g.SetDict("WARD", "f_UseState", "1", true), 1);
    EXPECT_EQ(g.GetFieldCol("ward"), 1);
    EXPECT_EQ(g.Cells(1, 0), "病区");
    EXPECT_EQ(g.SetDict("WARD", "no_such_attr", "x", true), 1);
    // From name=value pairs.
    TStringList pairs;
    pairs.Add("F_NAME=BED");
    pairs.Add("f_UseState=1");
    pairs.Add("f_DisplayName=床号");
    EXPECT_EQ(g.SetDict(pairs, true), 2);
    EXPECT_EQ(columns(g), (QStringList{"WARD", "BED"}));
    TStringList noName;
    noName.Add("f_UseState=1");
    EXPECT_EQ(g.SetDict(noName, true), -1);
    g.ClearDict();
    EXPECT_EQ(g.GetDictCount(), 0) << "the header stays";
    EXPECT_EQ(g.SetDict("WARD", "f_UseState", "1", true), 1);
}

TEST(InputGridDictionary, SetDictWithoutHeaderTellsTheUser)
{
    QString shown;
    SetMessageBoxAnswer([&](const QString &, const QString &text, int) {
        shown = text;
        return 1;
    });
    TkivInputGrid g;
    EXPECT_EQ(g.SetDict("WARD", "f_UseState", "1", true), -1);
    SetMessageBoxAnswer({});
    EXPECT_EQ(shown, "请先载入字典表字段信息！");
    EXPECT_EQ(g.GetDictCount(), -1);
}

TEST(InputGridDictionary, EqualShowOrdersEndReversed)
{
    TkivInputGrid g;
    ASSERT_TRUE(g.InitDict(dictLines({"a|A|1|5|50|int", "b|B|1|5|50|int", "c|C|1|1|50|int"})));
    EXPECT_EQ(columns(g), (QStringList{"a", "b", "c"})) << "InitDict keeps the array order";
    g.SetDict("a", "f_ShowOrder", "5", true);
    EXPECT_EQ(columns(g), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(g.FindDictRow("C"), 1);
}

TEST(InputGridDictionary, ColumnLayout)
{
    TkivInputGrid g;
    ASSERT_TRUE(g.InitDict(dictLines({"wide|宽|1|1|600|varchar", "hidden|隐藏|0|2|50|int",
                                      "odd|怪|x|3|50|int", "pic|图|10|4|abc|image",
                                      "look|查|2|5|70|datetime|select 1|1"})));
    EXPECT_EQ(columns(g), (QStringList{"wide", "pic", "look"}));
    EXPECT_EQ(g.QelImageColList().toQStringList(), QStringList{"1"});
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.ColWidths(1), 400) << "capped by QelMaxColWidth";
    EXPECT_EQ(g.ColWidths(2), g.DefaultColWidth()) << "a show length that is no number";
    EXPECT_EQ(g.Cells(3, 0), "查");
    EXPECT_EQ(g.ColInputType(3), itSearch);
    EXPECT_EQ(g.ColInputType(2), itImageFile);
    EXPECT_EQ(g.ColInputType(0), itUnknow);
    EXPECT_EQ(g.ColInputType(9), itUnknow);
    EXPECT_EQ(g.GetColDictIndex(1), 1);
    EXPECT_EQ(g.GetColDictIndex(3), 5);
    EXPECT_EQ(g.GetColDictIndex(0), -1);
    EXPECT_EQ(g.GetColDictRow(7), "");
    EXPECT_EQ(g.GetFieldName(1), "wide");
    EXPECT_EQ(g.GetFieldName(0), "");
    EXPECT_EQ(g.GetFieldCaption(2), "图");
    EXPECT_EQ(g.FieldNameFromCaption("隐藏"), "hidden") << "hidden fields are found too";
    EXPECT_EQ(g.FieldNameFromCaption("none"), "");
    EXPECT_EQ(g.ArrDictValue("LOOK", "f_sql"), "select 1");
    EXPECT_EQ(g.ArrDictValue(2, 0), "hidden");

    g.setQelMaxColWidth(0);
    g.ChangeDictCol(true, false);
    EXPECT_EQ(g.ColWidths(1), 600);

    TAlignment h;
    TVerticalAlignment v;
    g.GetCellAlign(3, 1, h, v);
    EXPECT_EQ(h, taRightJustify);
    EXPECT_EQ(v, taVerticalCenter);
    g.GetCellAlign(1, 1, h, v);
    EXPECT_EQ(h, taLeftJustify);
    g.GetCellAlign(0, 1, h, v);
    EXPECT_EQ(h, taCenter) << "the line-number column is centred";

    // Both system columns: check box first, line numbers second.
    g.setQelCheckBoxed(true);
    EXPECT_EQ(g.GetSysColCount(), 2);
    EXPECT_EQ(g.GetFieldCol("wide"), 2);
    EXPECT_EQ(g.GetFieldCol("hidden"), -1);
    EXPECT_EQ(g.ColWidths(0), g.DefaultRowHeight());
    g.GetCellAlign(1, 1, h, v);
    EXPECT_EQ(h, taCenter);
    EXPECT_EQ(g.ColInputType(1), itUnknow);
    g.setQelLineNumber(false);
    EXPECT_EQ(g.GetFieldCol("wide"), 1);
}

TEST(InputGridDictionary, NoShownFieldKeepsOneColumnPastTheFixedOnes)
{
    TkivInputGrid g;
    g.setQelLineNumber(false);
    ASSERT_TRUE(g.InitDict(dictLines({"a|A|0|1|50|int", "b|B|-1|2|50|int"})));
    EXPECT_TRUE(columns(g).isEmpty());
    EXPECT_EQ(g.ColCount(), g.FixedCols() + 1);
    EXPECT_FALSE(g.InitDict(TStringList())) << "an empty list keeps the old dictionary";
    EXPECT_EQ(g.GetDictCount(), 2);
}

TEST(InputGridDictionary, InitDictKeepsBlanksAndEmptyItems)
{
    TkivInputGrid g;
    int opened = 0;
    g.OnQelOpenedDict = [&](QObject *) { ++opened; };
    ASSERT_TRUE(g.InitDict(dictLines({"first name|名 字|1||", "||1"})));
    EXPECT_EQ(opened, 1);
    const TDictArr &arr = g.QelDictArr();
    ASSERT_EQ(arr.size(), 3u);
    EXPECT_EQ(arr[0].Strings(0), "f_Name");
    EXPECT_EQ(arr[1].toQStringList(), (QStringList{"first name", "名 字", "1", "", ""}));
    EXPECT_EQ(arr[2].toQStringList(), (QStringList{"", "", "1"}));
    EXPECT_EQ(columns(g), (QStringList{"first name", ""}));
    EXPECT_EQ(g.Cells(1, 0), "名 字");
}

TEST(InputGridDictionary, LineNumberColumnWidth)
{
    TkivInputGrid g;
    g.setRowCount(12345);
    ASSERT_TRUE(g.InitDict(dictLines({"a|A|1|1|50|int"})));
    const int text = QFontMetrics(g.font()).horizontalAdvance("12345");
    EXPECT_EQ(g.ColWidths(0), std::max(text + 4 * g.GridLineWidth() + 10, g.DefaultRowHeight()));
    g.setRowCount(2);
    g.ChangeDictCol(false, false);
    EXPECT_EQ(g.ColWidths(0), g.DefaultRowHeight()) << "never narrower than a row is high";
    g.setLineNumberWidth(33);
    g.ChangeDictCol(false, false);
    EXPECT_EQ(g.ColWidths(0), 33);
    EXPECT_EQ(g.Cells(0, 0), "");
    // Another grid with the same rows in a larger font is measured in its own font.
    for (const int points : {9, 30}) {
        TkivInputGrid other;
        QFont big = other.font();
        big.setPointSize(points);
        other.setFont(big);
        other.setRowCount(12345);
        ASSERT_TRUE(other.InitDict(dictLines({"a|A|1|1|50|int"})));
        const int wide = QFontMetrics(big).horizontalAdvance("12345");
        EXPECT_EQ(other.ColWidths(0),
                  std::max(wide + 4 * other.GridLineWidth() + 10, other.DefaultRowHeight()))
            << points;
    }
}

TEST(InputGridConstruction, DefaultsAndOwnedParts)
{
    QWidget host;
    TkivInputGrid *g = new TkivInputGrid(&host);
    EXPECT_EQ(g->QelMasterKeyName(), "PID");
    EXPECT_EQ(g->QelSelectedColor(), 0xEACAB6);
    EXPECT_EQ(g->QelMaxColWidth(), 400);
    EXPECT_EQ(g->QelFloatFormat(), "%4.2f");
    EXPECT_EQ(g->QelEditImage(), "list_Edit");
    EXPECT_TRUE(g->QelRowSelect());
    EXPECT_TRUE(g->QelLineNumber());
    EXPECT_FALSE(g->QelEdit());
    EXPECT_EQ(g->QelDelayInterval(), 300);
    EXPECT_EQ(g->DataDict()->Tag(), 65535);
    EXPECT_EQ(g->GetSysRowCount(), 0);
    EXPECT_TRUE(g->ExcelFormat());
    ASSERT_NE(g->QelBalloonHint(), nullptr);
    g->setQelHintDelay(700);
    EXPECT_EQ(g->QelBalloonHint()->QelShowDelay(), 700);
    EXPECT_EQ(g->QelSumPanel()->parentWidget(), &host);
    EXPECT_FALSE(g->DateTimeEdit()->isVisibleTo(g));
    EXPECT_FALSE(g->MemoEdit()->isVisibleTo(g));

    g->setQelSumVisible(true);
    EXPECT_EQ(g->GetSysRowCount(), 1);
    EXPECT_EQ(g->GetUseRowCount(), g->RowCount() - 1);
    QWidget other;
    g->setParent(&other);
    EXPECT_EQ(g->QelSumPanel()->parentWidget(), &other);

    g->setQelLockHeight(true);
    EXPECT_EQ(g->DefaultRowHeight(), g->GridLineWidth() + 19);

    TimerControl::SetManual(true);
    int col = -2, row = -2;
    g->OnQelDelayEditChange = [&](QObject *, int c, int r) {
        col = c;
        row = r;
    };
    g->DelayTimer()->setEnabled(true);
    EXPECT_EQ(TimerControl::FireAll(), 1);
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, -1);
    EXPECT_FALSE(g->DelayTimer()->Enabled()) << "the tick disables the timer";
    TimerControl::SetManual(false);

    QPointer<QFrame> panel = g->QelSumPanel();
    delete g;
    EXPECT_TRUE(panel.isNull()) << "the sum bar goes with the grid";
}

} // namespace
