// The invoice print layout on the stand-in server: the lines of an invoice class with
// their fee classes, the picker that leaves out other lines' classes and keeps its ticks
// across searches, clearing, numbering and the save in one transaction.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/master/invoices/invoice_layout.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QLabel>

using namespace qelmastertest;
using qel::master::invoices::StrInOrDel;

namespace
{
class InvoiceLayout : public MasterWindowTest
{
protected:
    // Parameters are deleted before the formulas they name through FormulaCode; the seed gives
    // class '11' two lines, F1 with fee classes 1 and 2 and F2 with class 4.
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("delete from t_sys_Formula_param"));
        exec(QStringLiteral("delete from t_sys_Formula"));
        exec(QStringLiteral("insert into t_sys_Formula(code, PCode, name, groupNo, type, seqno, "
                            "sysFlag, listFlag) values ('F1', '11', '药品费', 0, 2, 1, 1, 0), "
                            "('F2', '11', '检查治疗费', 0, 2, 2, 1, 0)"));
        exec(QStringLiteral("insert into t_sys_Formula_param(FormulaCode, feeClassID, type, "
                            "itemID) values ('F1', 1, '2', 0), ('F1', 2, '2', 0), ('F2', 4, "
                            "'2', 0)"));
    }
    // Runs the query through the client and returns the first field of each row; a failed open is
    // reported and yields an empty list.
    QStringList column(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList out;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out;
    }
    // Every fee class id of the demo, joined.
    QString allFeeClasses()
    {
        // Joined with commas, matching the form's list of unassigned ids.
        return column(QStringLiteral("select id from T_Bas_Fee_Class order by id")).join(u',');
    }
};
} // namespace

TEST_F(InvoiceLayout, StrInOrDelAddsOnceAndRemovesEveryOccurrence)
{
    struct Case {
        const char *list, *value;
        bool add;
        const char *result;
    };
    // Removal matches whole items only ("12" survives removing "1"), matching ignores case both
    // ways, adding never duplicates or leaves a stray comma, and removal drops every copy.
    for (const Case &c :
         {Case{"12,1,3", "1", false, "12,3"}, Case{"12", "1", true, "12,1"},
          Case{"", "5", true, "5"}, Case{"a,B", "b", true, "a,B"}, Case{"a,B,c", "b", false, "a,c"},
          Case{"7", "7", false, ""}, Case{"1,1,2", "1", false, "2"}}) {
        SCOPED_TRACE(std::string(c.list) + (c.add ? " + " : " - ") + c.value);
        EXPECT_EQ(StrInOrDel(QString::fromLatin1(c.list), QString::fromLatin1(c.value), c.add),
                  QString::fromLatin1(c.result));
    }
}

TEST_F(InvoiceLayout, LinesShowTheirClassesAndThePickerLeavesOutOtherLines)
{
    TfInvoices w;
    show(&w);
    ASSERT_EQ(w.SGList->GetValue(QStringLiteral("code")), QStringLiteral("11"));
    EXPECT_EQ(listed(w.SGDetail, "Formula"), (QStringList{"1,2", "4"}));
    EXPECT_EQ(listed(w.SGDetail, "FormulaName"),
              (QStringList{QStringLiteral("西药费,中成药费"), QStringLiteral("检查费")}));
    // Fee classes 3 and 5 belong to neither seeded line, so they lead the unassigned list.
    EXPECT_TRUE(w.grpDetail->text().startsWith(QStringLiteral("未设置ID：3,5")))
        << w.grpDetail->text().toStdString();

    // Picking for the second line: classes 1 and 2 are the first line's.
    clickRow(w.SGDetail, 2);
    qeltest::WhenShown<TfInvoicesFee> pick([](TfInvoicesFee *d) {
        const QStringList ids = listed(d->sg, "id");
        EXPECT_FALSE(ids.contains(QStringLiteral("1")));
        EXPECT_FALSE(ids.contains(QStringLiteral("2")));
        EXPECT_TRUE(ids.contains(QStringLiteral("5")));
        // Tick class 5, search for another and tick it: both stay chosen.
        for (int r = d->sg->FixedRows(); r < d->sg->RowCount(); ++r)
            if (d->sg->GetValue(QStringLiteral("id"), QString(), r) == QLatin1String("5"))
                d->sg->SetChecked(true, r, true);
        d->btnsearch->setText(QStringLiteral("化验"));
        // The delayed-change handler is called directly, so the search applies without waiting for
        // its delay.
        d->btnsearchQelDelayChange();
        ASSERT_EQ(listed(d->sg, "id"), QStringList{"7"});
        d->sg->SetChecked(true, 1, true);
        d->btnsearch->setText(QString());
        d->btnsearchQelDelayChange();
        for (int r = d->sg->FixedRows(); r < d->sg->RowCount(); ++r) {
            const QString id = d->sg->GetValue(QStringLiteral("id"), QString(), r);
            EXPECT_EQ(d->sg->GetChecked(r), id == "4" || id == "5" || id == "7")
                << id.toStdString();
        }
        d->ac_SelectExecute();
    });
    w.ac_Bas_FeeExecute();
    EXPECT_EQ(pick.shown, 1);
    // The picked ids are written back to the current line in grid order together with their names.
    EXPECT_EQ(w.SGDetail->GetValue(QStringLiteral("Formula"), QString(), 2),
              QStringLiteral("4,5,7"));
    EXPECT_EQ(w.SGDetail->GetValue(QStringLiteral("FormulaName"), QString(), 2),
              QStringLiteral("检查费,治疗费,化验费"));

    // Clearing every line lists every class as unassigned.
    w.ac_Bas_clearExecute();
    // After clearing, every fee class of the demo must appear, so this is compared against the
    // full joined list.
    EXPECT_EQ(w.grpDetail->text(), QStringLiteral("未设置ID：") + allFeeClasses());
}

TEST_F(InvoiceLayout, SaveRewritesTheClassInOneTransaction)
{
    TfInvoices w;
    show(&w);
    w.SGDetail->SetValue(QStringLiteral("Formula"), QStringLiteral("1,x,3"), 1);
    w.SGDetail->SetValue(QStringLiteral("name"), QStringLiteral("药品'费"), 1);
    {
        qeltest::StatementFault fault(*server, QStringLiteral("insert into t_sys_Formula_param"));
        // The failing parameter insert must undo the formula rewrite as well, since both run in
        // one transaction.
        EXPECT_FALSE(w.act_SaveExecute());
    }
    EXPECT_EQ(column(QStringLiteral("select code from t_sys_Formula order by code")),
              (QStringList{"F1", "F2"}))
        << "a failed save leaves the class as it was";
    ASSERT_TRUE(w.act_SaveExecute());
    EXPECT_EQ(column(QStringLiteral("select name from t_sys_Formula where pcode = '11' order by "
                                    "seqno")),
              (QStringList{QStringLiteral("药品'费"), QStringLiteral("检查治疗费")}));
    EXPECT_EQ(column(QStringLiteral("select p.feeClassID from t_sys_Formula_param p join "
                                    "t_sys_Formula f on f.code = p.FormulaCode where f.seqno = 1 "
                                    "order by p.id")),
              (QStringList{"1", "3"}))
        << "ids that are no numbers are left out";

    // A class without lines: its formulas go and nothing else is written.
    w.DeleteLineClick();
    w.SGDetail->setRow(1);
    w.DeleteLineClick();
    ASSERT_TRUE(w.act_SaveExecute());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_sys_Formula where pcode = '11'")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_sys_Formula_param")),
              QStringLiteral("0"));

    // Without the window's right nothing is saved.
    session->onGetPrivilege = [](qint64 id) { return id == TfInvoices::kMenuID ? 0 : 1; };
    EXPECT_FALSE(w.act_SaveExecute());
}

TEST_F(InvoiceLayout, NumberingAndLineMoves)
{
    TfInvoices w;
    show(&w);
    w.AddLineClick();
    w.SGDetail->SetValue(QStringLiteral("name"), QStringLiteral("其它"), 3);
    // Numbering sets seqno 1..3 in grid order, including the line added as row 3.
    w.ac_Bas_OrderByExecute();
    EXPECT_EQ(listed(w.SGDetail, "seqno"), (QStringList{"1", "2", "3"}));
    w.SGDetail->setRow(3);
    // Moving a line carries the current row with it: row 3 becomes row 2, then moves down back to
    // 3.
    w.MoveUpClick();
    EXPECT_EQ(listed(w.SGDetail), (QStringList{QStringLiteral("药品费"), QStringLiteral("其它"),
                                               QStringLiteral("检查治疗费")}));
    EXPECT_EQ(w.SGDetail->Row(), 2);
    w.MoveDownClick();
    EXPECT_EQ(listed(w.SGDetail).value(2), QStringLiteral("其它"));
    EXPECT_EQ(w.SGDetail->Row(), 3);
    // Moves past either end leave both the grid and the current row unchanged.
    w.MoveDownClick();
    EXPECT_EQ(w.SGDetail->Row(), 3) << "the last row stays";
    w.SGDetail->setRow(1);
    w.MoveUpClick();
    EXPECT_EQ(listed(w.SGDetail).value(0), QStringLiteral("药品费")) << "the first row stays";
}
