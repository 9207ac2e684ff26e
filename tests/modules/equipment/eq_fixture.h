#pragma once
// The equipment windows on the stand-in server with the module-window fixture, over a
// catalogue written afresh for every test (or one the test writes itself):
//
//   1 心电图机  2 监护仪  3 输液泵  4 呼吸机  5 病床 (unit 个)  6 计算机 (办公设备)  7 打印机
//   in use; 8 B超机 disabled

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/status_bar.h"
#include "modules/equipment/dev_view.h"
#include "modules/equipment/equipment_table.h"
#include "modules/shared/baseforms/set_page.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/support/module_fixture.h"

#include <QTest>
#include <QToolButton>
#include <memory>

namespace qeleqtest
{

class EqWindowTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("delete from T_Sys_Opt_Log"));
        exec(QStringLiteral("delete from T_Dev_Master"));
        exec(QString::fromUtf8(
            "insert into T_Dev_Master(id, code, name, speccode, unit, classcode, state) values "
            "(1, '1', '心电图机', '', '1', '1', 0), (2, '2', '监护仪', '', '1', '1', 0), "
            "(3, '3', '输液泵', '', '1', '1', 0), (4, '4', '呼吸机', '', '1', '1', 0), "
            "(5, '5', '病床', '', '4', '3', 0), (6, '6', '计算机', '', '2', '2', 0), "
            "(7, '7', '打印机', '', '1', '2', 0), (8, '8', 'B超机', '', '1', '1', 1)"));
    }
    void TearDown() override
    {
        views.clear();
        ModuleWindowTest::TearDown();
    }
    // Replaces the catalogue with n kinds in use, codes 001..n, named "设备<code>".
    void catalogue(int n)
    {
        exec(QStringLiteral("delete from T_Dev_Master"));
        QStringList rows;
        for (int i = 1; i <= n; ++i)
            rows << QStringLiteral("(%1, '%2', '设备%2', 0)").arg(i).arg(i, 3, 10, QLatin1Char('0'));
        if (!rows.isEmpty())
            exec(QStringLiteral("insert into T_Dev_Master(id, code, name, state) values ") +
                 rows.join(QLatin1Char(',')));
    }
    TfDevView *open()
    {
        views.push_back(std::make_unique<TfDevView>());
        show(views.back().get());
        return views.back().get();
    }
    static QStringList listed(qel::equipment::TfEqFilterBase *v, const char *field = "name")
    {
        QStringList out;
        for (int r = 1; r < v->SG->RowCount(); ++r)
            if (!v->SG->IsEmptyRow(r))
                out << v->SG->GetValue(QString::fromUtf8(field), QString(), r);
        return out;
    }
    static QString pageText(qel::equipment::TfEqFilterBase *v) { return v->SB->Panel(3).Text; }
    // A click on a navigation button of the status bar (0 first .. 3 last).
    static void navigate(qel::equipment::TfEqFilterBase *v, int button)
    {
        QToolButton *b = v->SB->NavigateButton(button);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Whether a navigation button is drawn enabled (the bar keeps it in HelpKeyword).
    static bool canNavigate(qel::equipment::TfEqFilterBase *v, int button)
    {
        QToolButton *b = v->SB->NavigateButton(button);
        return b && b->property("HelpKeyword").toString() != QLatin1String("0");
    }

    std::vector<std::unique_ptr<TfDevView>> views;
};

} // namespace qeleqtest
