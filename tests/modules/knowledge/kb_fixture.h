#pragma once
// The knowledge-base window on the stand-in server with the module-window fixture, over a
// small knowledge base of its own (written afresh for every test):
//
//   classes   1 总类 (under the root) > 11 子类 > 111 孙类;  2 另类 (under the root)
//   articles  101 in 1, 102 in 11, 103 in 111, 104 in 2 (label 3), each "甲…" titled
//   labels    1..7 标签1..标签7 in use, 8 停用标签 stopped
//
// Tests that take the free-SQL right away do so before the window is made (ids::kFreeSql is
// asked when a window is created).

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "modules/knowledge/kb_sql.h"
#include "modules/knowledge/kb_tool.h"
#include "modules/knowledge/knowledge_table.h"
#include "modules/knowledge/privilege_ids.h"
#include "platform/ado/ado_query.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/support/module_fixture.h"

#include <QTest>
#include <memory>

namespace qelkbtest
{

using qelinpatienttest::WhenShown;

class KbWindowTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *sql : {
                 "delete from t_kb_data",
                 "delete from t_kb_Class",
                 "delete from t_kb_label",
                 "delete from T_Sys_Opt_Log",
                 "delete from t_sys_app_detail where appCode = 'kbtest'",
                 "insert into t_kb_Class(id, PID, Name, state) values (1, 0, '总类', 0), "
                 "(11, 1, '子类', 0), (111, 11, '孙类', 0), (2, 0, '另类', 0)",
                 "insert into t_kb_data(id, classid, title, content, optid, labels, labelnames, "
                 "state) values (101, 1, '甲一', '总类的内容', 9, ',', '', 0), "
                 "(102, 11, '甲二', '子类的内容', 9, ',', '', 0), "
                 "(103, 111, '甲三', '孙类的内容', 9, ',', '', 0), "
                 "(104, 2, '甲四', '另类的内容', 9, ',3,', '标签3,', 0)",
                 "insert into t_kb_label(id, name, state) values (1, '标签1', 0), (2, '标签2', 0), "
                 "(3, '标签3', 0), (4, '标签4', 0), (5, '标签5', 0), (6, '标签6', 0), "
                 "(7, '标签7', 0), (8, '停用标签', 1)",
             })
            exec(QString::fromUtf8(sql));
    }
    void TearDown() override
    {
        view.reset();
        TfKbTool::SetExportFileDialog(nullptr);
        ModuleWindowTest::TearDown();
    }

    // The right to run free SQL withheld from here on.
    void withoutFreeSql()
    {
        auto granted = session->onGetPrivilege;
        session->onGetPrivilege = [granted](qint64 id) {
            return id == qel::knowledge::ids::kFreeSql ? 0 : granted(id);
        };
    }
    // The window, made and shown as the host shows a tab.
    void open()
    {
        view = std::make_unique<TfKbTool>();
        show(view.get());
    }
    // The first column of every row a query answers, as text.
    QStringList column(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList out;
        if (q.Active())
            for (q.First(); !q.Eof(); q.Next())
                out << q.Fields(0)->AsString();
        return out;
    }
    // The titles the article grid lists.
    QStringList titles() const
    {
        QStringList out;
        for (int r = 1; r < view->SG->GetUseRowCount(); ++r)
            if (!view->SG->IsEmptyRow(r))
                out << view->SG->GetValue(QStringLiteral("title"), QString(), r);
        return out;
    }
    void selectClass(const QString &id)
    {
        TTreeNode *node = nodeById(view->TV, id);
        ASSERT_NE(node, nullptr) << id.toStdString();
        clickNode(view->TV, node);
        ASSERT_EQ(view->TVCnodeid, id);
    }
    void selectArticle(const QString &title)
    {
        const int row = view->SG->FindRow(QStringLiteral("title"), title);
        ASSERT_GT(row, 0) << title.toStdString();
        clickRow(view->SG, row);
        ASSERT_EQ(view->SG->Row(), row);
    }
    // A click on a grid row as a user makes it: scrolled into view, the pointer moved there
    // first (two clicks on different rows are then no double click).
    static void clickRow(TkivInputGrid *grid, int row)
    {
        if (row < grid->TopRow() || row >= grid->TopRow() + grid->VisibleRowCount())
            grid->setTopRow(row);
        QTest::mouseMove(grid->viewport(), grid->CellRect(grid->FixedCols(), row).center());
        ModuleWindowTest::clickRow(grid, row);
    }
    // Replaces the text of a memo or line edit as typed.
    static void retype(QWidget *w, const QString &text)
    {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        typeText(w, text);
    }

    std::unique_ptr<TfKbTool> view;
};

} // namespace qelkbtest
