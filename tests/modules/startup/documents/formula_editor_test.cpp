// The formula element editor driven offscreen.

#include "controls/grids/crmgrid/crm_grid.h"
#include "modules/startup/documents/widgets/formula_editor.h"
#include "modules/startup/documents/widgets/rv_controls.h"

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList valueRows(TfEditRVFomula &form)
{
    QStringList out;
    for (int r = 1; r < form.sgValue->GetUseRowCount(); ++r)
        out << form.sgValue->GetValue(QStringLiteral("Name"), QString(), r) + QLatin1Char('=') +
                   form.sgValue->GetValue(QStringLiteral("Value"), QString(), r);
    return out;
}

}  // namespace

TEST(FormulaEditor, OpensOnTheFormulasLayoutWithItsTexts)
{
    struct Case {
        const char *data;
        int row;
        QStringList values;
    } cases[] = {
        {"Style=┿形|TopLeftStr=a|BottomRightStr=d", 4,
         {"左上内容：=a", "右上内容：=", "左下内容：=", "右下内容：=d"}},
        {"Style=圆形|TopStr=1", 1, {"左侧内容：=", "上部内容：=1", "下部内容：=", "右侧内容：="}},
        {"TopStr=1", 1, {"左侧内容：=", "上部内容：=1", "下部内容：=", "右侧内容：="}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        TkivRVFomula formula;
        formula.setObjectName(QStringLiteral("F血压"));
        formula.SetData(QString::fromUtf8(c.data), QLatin1Char('|'));
        TfEditRVFomula form;
        form.SetRVFomula(&formula);
        EXPECT_EQ(form.windowTitle(), "公式编辑器 - 血压");
        EXPECT_EQ(form.sgType->Row(), c.row);
        EXPECT_EQ(form.sgType->GetValue(QStringLiteral("Name"), QString(), 4), "┿形 公式");
        EXPECT_EQ(valueRows(form), c.values);
    }
}

TEST(FormulaEditor, SwitchingLayoutsKeepsSharedTextsAndComposesWithoutEmptyPlaces)
{
    TkivRVFomula formula;
    formula.setObjectName(QStringLiteral("Fx"));
    formula.SetData(QStringLiteral("Style=分数|FontSize=12|FontColor=clRed|TopStr=120|BottomStr=80"),
                    QLatin1Char('|'));
    TfEditRVFomula form;
    form.SetRVFomula(&formula);
    EXPECT_EQ(form.GetRVFomulaStr(), "Style=分数|FontSize=12|FontColor=clRed|TopStr=120|BottomStr=80");
    form.SelectType(3);  // ╳形: the same keys
    EXPECT_EQ(valueRows(form), (QStringList{"左侧内容：=", "上部内容：=120", "下部内容：=80", "右侧内容：="}));
    EXPECT_EQ(form.srvf->GetData(), "Style=╳形|FontSize=12|FontColor=clRed|TopStr=120|BottomStr=80");
    form.SelectType(4);  // ┿形: other keys
    EXPECT_EQ(valueRows(form), (QStringList{"左上内容：=", "右上内容：=", "左下内容：=", "右下内容：="}));
    form.cmbFontColor->setCurrentIndex(0);  // 自动
    form.cbeFontSize->setCurrentText(QString());
    EXPECT_EQ(form.GetRVFomulaStr(), "Style=┿形");
}

TEST(FormulaEditor, AClickOnATypeRowSwitchesTheLayout)
{
    TkivRVFomula formula;
    formula.setObjectName(QStringLiteral("Fx"));
    formula.SetData(QStringLiteral("Style=分数|TopStr=120"), QLatin1Char('|'));
    TfEditRVFomula form;
    form.SetRVFomula(&formula);
    form.show();
    const QRect cell = form.sgType->CellRect(form.sgType->GetFieldCol(QStringLiteral("Name")), 2);
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(form.sgType->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(form.sgType->Row(), 2);
    EXPECT_EQ(form.srvf->GetFomulaValue(QStringLiteral("Style")), "分数无横线");
    EXPECT_EQ(form.srvf->GetFomulaValue(QStringLiteral("TopStr")), "120");
}
