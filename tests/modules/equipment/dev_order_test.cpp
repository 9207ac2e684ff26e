// Equipment orders as users drive them: the order pattern with turnover as its kind, then
// what turnover, repair and scrap add, each over a small register of idle assets 1 to 6 in
// 信息科 (department 1) and the orders another client changes meanwhile.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "modules/equipment/dev_order_dialog.h"
#include "modules/equipment/dev_order_pickers.h"
#include "modules/equipment/dev_order_view.h"
#include "platform/ado/ado_query.h"
#include "tests/modules/equipment/ledger_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

using namespace qeleqtest;
using qel::equipment::TOrderKind;

namespace
{

class DevOrder : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (HasFatalFailure())
            return;
        assets(6);
        exec(QStringLiteral("update T_Dev_Detail set state = 0, deptid = '1', keeperid = '813'"));
        for (const char *t : {"T_Dev_Turnover", "T_Dev_Repair", "T_Dev_Scrap"})
            exec(QStringLiteral("delete from ") + QLatin1String(t));
    }
    void TearDown() override
    {
        dialogs.clear();
        lists.clear();
        LedgerTest::TearDown();
    }

    TfDevOrder *dialog(TOrderKind kind, int opt = 1, const QString &number = QString())
    {
        auto d = std::make_unique<TfDevOrder>(kind);
        EXPECT_TRUE(d->initFm(opt, number, int(d->Kind().listID + opt)));
        show(d.get());
        dialogs.push_back(std::move(d));
        return dialogs.back().get();
    }
    TfDevOrderView *list(TOrderKind kind)
    {
        auto v = std::make_unique<TfDevOrderView>(kind);
        // The host takes each dialog as a tab; here the test keeps it.
        v->OnAddFormTab = [this](TQelForm *, qint64) { return -1; };
        show(v.get());
        lists.push_back(std::move(v));
        return lists.back().get();
    }
    // A turnover dialog from 信息科 to 内科 with a line per asset (keeper 811 unless given).
    TfDevOrder *turnover(const QList<int> &ids, const QStringList &keepers = {})
    {
        TfDevOrder *d = dialog(TOrderKind::Turnover);
        pick(d->btnoutdept, QStringLiteral("信息科"));
        pick(d->btnindept, QStringLiteral("内科"));
        boxes.clear();
        for (int i = 0; i < ids.size(); ++i)
            line(d, i + 1, ids[i], keepers.value(i, QStringLiteral("811")));
        return d;
    }
    // Fills line `row` with asset id (its code is its id) as a chosen search row does.
    static void line(TfDevOrder *d, int row, int id, const QString &keeper = QString())
    {
        if (d->SG->RowCount() <= row)
            d->SG->setRowCount(row + 1);
        d->SG->SetValue(QStringLiteral("资产id"), QString::number(id), row);
        d->SG->SetValue(QStringLiteral("设备编号"), QString::number(id), row);
        d->SG->SetValue(QStringLiteral("设备名称"), QStringLiteral("设备") + QString::number(id), row);
        if (d->Kind().kind == TOrderKind::Turnover && !keeper.isEmpty()) {
            d->SG->SetValue(QStringLiteral("保管人id"), keeper, row);
            d->SG->SetValue(QStringLiteral("保管人"), QStringLiteral("保管人") + keeper, row);
        }
        if (d->Kind().kind == TOrderKind::Scrap && !keeper.isEmpty()) {
            d->SG->SetValue(QStringLiteral("资产去向id"), keeper, row);
            d->SG->SetValue(QStringLiteral("资产去向"), QStringLiteral("变卖"), row);
        }
    }
    static void click(QToolButton *b)
    {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Types `text` into line 1's cell of `field` as a user does, the drop-down searched.
    TkivButtonedEdit *typeInLine1(TfDevOrder *d, const QString &field, const QString &text)
    {
        TkivInputGrid *g = d->SG;
        const int col = g->GetFieldCol(field);
        EXPECT_GT(col, 0) << field.toStdString();
        activate(d);
        clickRow(g, 1);
        g->setFocus();
        g->SetVisible(col, 1, true, false);
        TkivButtonedEdit *editor = g->ButtonedEdit();
        if (!editor || !editor->isVisible())
            return nullptr;
        editor->setFocus();
        editor->clear();
        typeText(editor, text);
        editor->SearchTimer().Fire();
        settle();
        return editor;
    }
    static QString cellError(TkivInputGrid *g, const char *field, int row)
    {
        QString hint;
        return g->isErrorCell(g->GetFieldCol(QString::fromUtf8(field)), row, hint) ? hint
                                                                                   : QString();
    }
    // The rows of a query, cells joined by "/" and rows by ";".
    QString rows(const QString &table, const QString &columns, const QString &where = {})
    {
        TADOQuery q;
        const QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + table +
                            (where.isEmpty() ? QString() : QStringLiteral(" where ") + where) +
                            QStringLiteral(" order by id");
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList out;
        for (q.First(); q.Active() && !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << q.Fields(i)->AsString();
            out << cells.join(QLatin1Char('/'));
        }
        return out.join(QLatin1Char(';'));
    }
    QString states(const QString &ids)
    {
        return rows(QStringLiteral("T_Dev_Detail"), QStringLiteral("state"),
                    QStringLiteral("id in (") + ids + QLatin1Char(')'))
            .replace(QLatin1Char(';'), QLatin1Char(','));
    }
    // Selects the order of this number in the list's orders grid.
    static void select(TfDevOrderView *v, const QString &number)
    {
        for (int r = 1; r < v->SG1->RowCount(); ++r)
            if (v->SG1->GetValue(v->Kind().numberField, QString(), r) == number) {
                clickRow(v->SG1, r);
                return;
            }
        FAIL() << number.toStdString() << " is not listed";
    }
    static QStringList numbers(TfDevOrderView *v)
    {
        QStringList out;
        for (int r = 1; r < v->SG1->RowCount(); ++r)
            if (!v->SG1->IsEmptyRow(r))
                out << v->SG1->GetValue(v->Kind().numberField, QString(), r);
        return out;
    }

    std::vector<std::unique_ptr<TfDevOrder>> dialogs;
    std::vector<std::unique_ptr<TfDevOrderView>> lists;
};

using DevOrderPattern = DevOrder;
using DevTurnover = DevOrder;
using DevRepair = DevOrder;
using DevScrap = DevOrder;

} // namespace

// ---- the pattern, turnover as its kind ----

TEST_F(DevOrderPattern, DuplicateLinesAndAnEmptyGridAreRefusedWithNothingWritten)
{
    TfDevOrder *d = turnover({2, 2});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("调配信息【增加】"));
    EXPECT_FALSE(d->edtnumber->text().isEmpty());
    EXPECT_FALSE(d->edtnumber->isEnabled());
    click(d->btnSave);
    EXPECT_EQ(hintText(), QStringLiteral("界面上有错误"));
    EXPECT_EQ(cellError(d->SG, "设备名称", 1),
              QStringLiteral("第【1】行设备 与 第【2】设备重复! 请检查或删除。"));

    TfDevOrder *empty = turnover({});
    click(empty->btnSave);
    EXPECT_EQ(hintText(), QStringLiteral("请选择要调配的设备"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Dev_Turnover")), QStringLiteral("0"));
}

TEST_F(DevOrderPattern, TwoSavesKeepOneCopyAndASaveAfterAnotherClientsAuditIsRefused)
{
    TfDevOrder *d = turnover({1, 2});
    const QString number = d->edtnumber->text();
    click(d->btnSave);
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    EXPECT_FALSE(d->Unsaved());
    click(d->btnSave);
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Turnover"),
                   QStringLiteral("assetid, keeperid, state")),
              QStringLiteral("1/811/0;2/811/0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct code) from T_Dev_Turnover")),
              QStringLiteral("1"));

    exec(QStringLiteral("update T_Dev_Turnover set state = 1"));
    line(d, 2, 3);
    click(d->btnSave);
    EXPECT_TRUE(hintText().contains(QStringLiteral("数据有变动请刷新后再试"))) << hintText().toStdString();
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Turnover"), QStringLiteral("assetid, state")),
              QStringLiteral("1/1;2/1"));
}

TEST_F(DevOrderPattern, ADeviceNameTypedInTheLastLineAppendsALine)
{
    TfDevOrder *d = dialog(TOrderKind::Turnover);
    d->btnoutdept->InitValue(QStringLiteral("1"), QStringLiteral("信息科"));
    TkivInputGrid *g = d->SG;
    ASSERT_EQ(g->RowCount(), 2);
    TkivButtonedEdit *editor = typeInLine1(d, QStringLiteral("设备名称"), QStringLiteral("4"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->QelDropVisible());
    EXPECT_EQ(editor->QelDropDownWidth, 900);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(g->GetValue(QStringLiteral("资产id"), QString(), 1), QStringLiteral("4"));
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_TRUE(d->Unsaved());
}

TEST_F(DevOrderPattern, DeleteSetsStateTwoAndTheOrderLeavesBothTabs)
{
    TfDevOrder *d = turnover({1});
    const QString number = d->edtnumber->text();
    click(d->btnSave);
    TfDevOrderView *v = list(TOrderKind::Turnover);
    EXPECT_EQ(numbers(v), QStringList{number});
    select(v, number);
    click(v->btnDelete);
    EXPECT_EQ(boxes.value(0), QStringLiteral("数据删除后不可恢复，是否删除调配单号为：【") + number +
                                  QStringLiteral("】 的数据"));
    EXPECT_EQ(hintText(), QStringLiteral("删除成功"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Turnover"),
                   QStringLiteral("state, case when delid is null then 0 else 1 end, "
                                  "case when deltime is null then 0 else 1 end")),
              QStringLiteral("2/1/1"));
    EXPECT_TRUE(numbers(v).isEmpty());
    clickTab(v->TC, 1);
    EXPECT_TRUE(numbers(v).isEmpty());
    EXPECT_FALSE(v->btnDelete->isEnabled());
}

TEST_F(DevOrderPattern, ExportWithNoGridFocusedOnlyHints)
{
    TfDevOrderView *v = list(TOrderKind::Turnover);
    v->bteSearch->setFocus();
    v->ac_ExportExecute();
    EXPECT_EQ(hintText(), QStringLiteral("请选择需要导出的内容(单击需要导出行)"));
}

TEST_F(DevOrderPattern, ClosingWithUnsavedDataAsksAndAFailedSaveKeepsTheDialog)
{
    TfDevOrder *d = turnover({});
    boxAnswer = 6;
    EXPECT_FALSE(d->act_CloseExecute()) << "the save of an empty order fails";
    EXPECT_EQ(boxes.value(0), QStringLiteral("界面数据未保存，是否先保存界面数据?"));
    boxAnswer = 7;
    EXPECT_TRUE(d->act_CloseExecute());
    EXPECT_EQ(boxes.size(), 2);
}

// ---- turnover ----

TEST_F(DevTurnover, TheChecksMarkTheDepartmentsAndALineWithoutKeeper)
{
    TfDevOrder *d = turnover({1, 2}, {QStringLiteral("811"), QString()});
    d->btnindept->InitValue(QStringLiteral("1"), QStringLiteral("信息科"));
    click(d->btnSave);
    EXPECT_EQ(hintText(), QStringLiteral("界面上有错误"));
    EXPECT_TRUE(d->btnindept->QelErrorState());
    EXPECT_EQ(cellError(d->SG, "保管人", 2), QStringLiteral("保管人不存在或为空"));
    EXPECT_TRUE(cellError(d->SG, "保管人", 1).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Dev_Turnover")), QStringLiteral("0"));
}

TEST_F(DevTurnover, AnAssetOccupiedMeanwhileStopsBothAuditsWithNothingChanged)
{
    TfDevOrder *d = turnover({1, 2});
    const QString number = d->edtnumber->text();
    click(d->btnSave);
    exec(QStringLiteral("update T_Dev_Detail set state = 1 where id = 2"));
    click(d->btnac_Verify);
    EXPECT_EQ(cellError(d->SG, "设备名称", 2), QStringLiteral("设备已被占用,请先将设备状态置为空闲"));
    TfDevOrderView *v = list(TOrderKind::Turnover);
    select(v, number);
    click(v->btnVerify);
    EXPECT_EQ(hintText(), QStringLiteral("设备已被占用,请先将设备状态置为空闲"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(states(QStringLiteral("1,2")), QStringLiteral("0,1"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Turnover"), QStringLiteral("state")), QStringLiteral("0;0"));
}

TEST_F(DevTurnover, AnAssetMovedAfterSavingIsMarkedNoLongerInTheOutDepartment)
{
    TfDevOrder *d = turnover({1, 2});
    click(d->btnSave);
    exec(QStringLiteral("update T_Dev_Detail set deptid = '2' where id = 2"));
    click(d->btnac_Verify);
    EXPECT_EQ(cellError(d->SG, "设备名称", 2), QStringLiteral("设备已不在调出科室"));
    EXPECT_TRUE(cellError(d->SG, "设备名称", 1).isEmpty());
    EXPECT_EQ(hintText(), QStringLiteral("设备已不在调出科室"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Turnover"), QStringLiteral("state")), QStringLiteral("0;0"));
}

TEST_F(DevTurnover, TheAuditGivesEachAssetItsLinesKeeperAndRefusesUnsavedEdits)
{
    TfDevOrder *d = turnover({1, 2}, {QStringLiteral("811"), QStringLiteral("812")});
    const QString number = d->edtnumber->text();
    ASSERT_TRUE(d->act_SaveExecute());
    d->SG->OnQelEditChange(d->SG, nullptr);
    click(d->btnac_Verify);
    EXPECT_EQ(hintText(), QStringLiteral("界面数据未保存，请先保存界面数据"));
    click(d->btnSave);
    click(d->btnac_Verify);
    EXPECT_EQ(boxes.value(0), QStringLiteral("是否审核单号为：【") + number + QStringLiteral("】的数据"));
    EXPECT_EQ(hintText(), QStringLiteral("审核成功"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Detail"),
                   QStringLiteral("id, keeperid, deptid, state"),
                   QStringLiteral("id in (1, 2)")),
              QStringLiteral("1/811/3/1;2/812/3/1"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Turnover"), QStringLiteral("state")), QStringLiteral("1;1"));
    EXPECT_FALSE(d->btnSave->isEnabled());
    EXPECT_FALSE(d->btnac_Verify->isEnabled());
}

TEST_F(DevTurnover, ASecondAuditRacingTheFirstFailsWhole)
{
    TfDevOrder *d = turnover({1, 2});
    const QString number = d->edtnumber->text();
    click(d->btnSave);
    TfDevOrderView *v = list(TOrderKind::Turnover);
    select(v, number);
    click(d->btnac_Verify);
    ASSERT_EQ(hintText(), QStringLiteral("审核成功"));
    // Meanwhile the ledger sets asset 1 idle again with another keeper.
    exec(QStringLiteral("update T_Dev_Detail set state = 0, deptid = '1', keeperid = '999' "
                        "where id = 1"));
    exec(QStringLiteral("update T_Dev_Detail set state = 0, deptid = '1' where id = 2"));
    ASSERT_EQ(v->CurrentNumber(), number) << "the list still shows the draft";
    click(v->btnVerify);
    EXPECT_TRUE(hintText().contains(QStringLiteral("数据有变动请刷新后再试"))) << hintText().toStdString();
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Detail"), QStringLiteral("keeperid, state"),
                   QStringLiteral("id in (1, 2)")),
              QStringLiteral("999/0;811/0"));
}

// Another user replaces a draft's asset while this user's list and dialog still show the
// old line: either audit moves the asset the order now holds, never the one on the screen.
TEST_F(DevTurnover, BothAuditsMoveTheAssetsOfTheOrderRowsNotOfAStaleGrid)
{
    for (const bool fromList : {true, false}) {
        SCOPED_TRACE(fromList ? "list" : "dialog");
        exec(QStringLiteral("delete from T_Dev_Turnover"));
        exec(QStringLiteral("update T_Dev_Detail set state = 0, deptid = '1', keeperid = '813'"));
        TfDevOrder *d = turnover({1});
        const QString number = d->edtnumber->text();
        ASSERT_TRUE(d->act_SaveExecute());
        TfDevOrderView *v = list(TOrderKind::Turnover);
        select(v, number);
        ASSERT_EQ(v->SG2->GetValue(QStringLiteral("assetid"), QString(), 1), QStringLiteral("1"));

        TfDevOrder *other = dialog(TOrderKind::Turnover, 2, number);
        line(other, 1, 4, QStringLiteral("812"));
        click(other->btnSave);
        ASSERT_EQ(hintText(), QStringLiteral("修改成功"));

        click(fromList ? v->btnVerify : d->btnac_Verify);
        EXPECT_EQ(hintText(), QStringLiteral("审核成功"));
        EXPECT_EQ(rows(QStringLiteral("T_Dev_Detail"),
                       QStringLiteral("id, deptid, keeperid, state"),
                       QStringLiteral("id in (1, 4)")),
                  QStringLiteral("1/1/813/0;4/3/812/1"));
        EXPECT_EQ(rows(QStringLiteral("T_Dev_Turnover"), QStringLiteral("assetid, state")),
                  QStringLiteral("4/1"));
    }
}

TEST_F(DevTurnover, ChangingTheInDepartmentAnsweredNoKeepsBothDepartments)
{
    TfDevOrder *d = turnover({1});
    boxAnswer = 7;
    pick(d->btnindept, QStringLiteral("住院处"));
    EXPECT_EQ(boxes.value(0), QStringLiteral("是否更改调入科室且清空保管人数据 "));
    EXPECT_EQ(d->btnindept->QelValue(), QStringLiteral("3"));
    EXPECT_EQ(d->btnoutdept->QelValue(), QStringLiteral("1"));
    EXPECT_EQ(d->SG->GetValue(QStringLiteral("保管人id"), QString(), 1), QStringLiteral("811"));
}

// ---- repair ----

TEST_F(DevRepair, SavingSetsTheAssetsInRepairAndDeletingGivesThemBack)
{
    TfDevOrder *d = dialog(TOrderKind::Repair);
    d->btnrepairdept->InitValue(QStringLiteral("1"), QStringLiteral("信息科"));
    line(d, 1, 1);
    line(d, 2, 2);
    click(d->btnSave);
    EXPECT_EQ(hintText(), QStringLiteral("界面上有错误"));
    EXPECT_TRUE(d->edtmemo->QelErrorState());
    d->edtmemo->setText(QStringLiteral("屏幕不亮"));
    click(d->btnSave);
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    EXPECT_EQ(states(QStringLiteral("1,2")), QStringLiteral("3,3"));
    // Saving again keeps the same order and its assets in repair.
    click(d->btnSave);
    EXPECT_EQ(states(QStringLiteral("1,2")), QStringLiteral("3,3"));

    TfDevOrderView *v = list(TOrderKind::Repair);
    select(v, d->edtnumber->text());
    click(v->btnDelete);
    EXPECT_EQ(hintText(), QStringLiteral("删除成功"));
    EXPECT_EQ(states(QStringLiteral("1,2")), QStringLiteral("0,0"));
}

// The dialog re-saves the order with another asset while the list still shows the first:
// the list's delete gives back the asset the order holds now.
TEST_F(DevRepair, TheListsDeleteGivesBackTheAssetsOfTheOrderRowsNotOfAStaleGrid)
{
    TfDevOrder *d = dialog(TOrderKind::Repair);
    d->edtmemo->setText(QStringLiteral("检修"));
    line(d, 1, 5);
    ASSERT_TRUE(d->act_SaveExecute());
    TfDevOrderView *v = list(TOrderKind::Repair);
    select(v, d->edtnumber->text());
    ASSERT_EQ(v->SG2->GetValue(QStringLiteral("bcode"), QString(), 1), QStringLiteral("5"));
    line(d, 1, 6);
    ASSERT_TRUE(d->act_SaveExecute());
    ASSERT_EQ(states(QStringLiteral("5,6")), QStringLiteral("0,3"));
    click(v->btnDelete);
    EXPECT_EQ(hintText(), QStringLiteral("删除成功"));
    EXPECT_EQ(states(QStringLiteral("5,6")), QStringLiteral("0,0"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Repair"), QStringLiteral("assetid, state")),
              QStringLiteral("6/2"));
}

// An asset in repair may be scrapped; deleting or receiving its repair order afterwards
// leaves it scrapped and gives back only the others.
TEST_F(DevRepair, AnAssetScrappedWhileInRepairStaysScrapped)
{
    const struct {
        const char *action, *states;
    } cases[] = {{"delete", "4,0"}, {"0", "4,0"}, {"1", "4,2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        for (const char *t : {"T_Dev_Repair", "T_Dev_Scrap"})
            exec(QStringLiteral("delete from ") + QLatin1String(t));
        exec(QStringLiteral("update T_Dev_Detail set state = 0"));
        TfDevOrder *repair = dialog(TOrderKind::Repair);
        repair->edtmemo->setText(QStringLiteral("检修"));
        line(repair, 1, 4);
        line(repair, 2, 5);
        ASSERT_TRUE(repair->act_SaveExecute());
        TfDevOrder *scrap = dialog(TOrderKind::Scrap);
        scrap->edtreason->setText(QStringLiteral("修不好"));
        line(scrap, 1, 4, QStringLiteral("1"));
        click(scrap->btnSave);
        click(scrap->btnac_Verify);
        ASSERT_EQ(hintText(), QStringLiteral("审核成功"));
        ASSERT_EQ(states(QStringLiteral("4,5")), QStringLiteral("4,3"));

        TfDevOrderView *v = list(TOrderKind::Repair);
        select(v, repair->edtnumber->text());
        if (QLatin1String(c.action) == QLatin1String("delete")) {
            click(v->btnDelete);
            EXPECT_EQ(hintText(), QStringLiteral("删除成功"));
        } else {
            click(v->btnRecieve);
            auto *r = qobject_cast<TfDevRecieve *>(v->LastDialog.data());
            ASSERT_NE(r, nullptr);
            std::unique_ptr<TfDevRecieve> owned(r);
            for (int row = 1; row <= 2; ++row) {
                r->SG->SetValue(QStringLiteral("typecode"), QString::fromLatin1(c.action), row);
                r->SG->SetValue(QStringLiteral("realamt"), QStringLiteral("10"), row);
            }
            EXPECT_TRUE(r->act_SaveExecute()) << hintText().toStdString();
        }
        EXPECT_EQ(states(QStringLiteral("4,5")), QString::fromLatin1(c.states));
    }
}

// A receive window opened before the order lost a line cannot receive that line.
TEST_F(DevRepair, AReceiveOfALineTakenOffTheOrderMeanwhileIsRefusedWhole)
{
    TfDevOrder *d = dialog(TOrderKind::Repair);
    d->edtmemo->setText(QStringLiteral("检修"));
    line(d, 1, 1);
    line(d, 2, 2);
    ASSERT_TRUE(d->act_SaveExecute());
    TfDevRecieve r;
    ASSERT_TRUE(r.initFm(3, d->edtnumber->text(), 81904004));
    ASSERT_EQ(r.SG->RowCount(), 3);
    d->SG->setRow(2);
    d->delrowClick();
    ASSERT_TRUE(d->act_SaveExecute());
    ASSERT_EQ(states(QStringLiteral("1,2")), QStringLiteral("3,0"));
    for (int row = 1; row <= 2; ++row) {
        r.SG->SetValue(QStringLiteral("typecode"), QStringLiteral("1"), row);
        r.SG->SetValue(QStringLiteral("realamt"), QStringLiteral("10"), row);
    }
    EXPECT_FALSE(r.act_SaveExecute());
    EXPECT_TRUE(hintText().contains(QStringLiteral("数据有变动请刷新后再试")))
        << hintText().toStdString();
    EXPECT_EQ(states(QStringLiteral("1,2")), QStringLiteral("3,0"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Repair"), QStringLiteral("assetid, state")),
              QStringLiteral("1/0"));
}

// Where the line dictionary makes "送修人员" a lookup, it offers the staff of the sending
// department whose names hold the typed text.
TEST_F(DevRepair, TheSenderLookupOffersTheSendingDepartmentsStaff)
{
    TfDevOrder *d = dialog(TOrderKind::Repair);
    d->btnrepairdept->InitValue(QStringLiteral("3"), QStringLiteral("内科"));
    TkivInputGrid *g = d->SG;
    // A site's dictionary row of the column with a list behind it.
    g->SetDict(QStringLiteral("送修人员"), QStringLiteral("f_SQL"),
               QStringLiteral("select 1 where 1 = 0"));
    TkivButtonedEdit *editor = typeInLine1(d, QStringLiteral("送修人员"), QStringLiteral("医"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->QelDropVisible());
    TkivGridView *list = editor->QelDropDownGrid();
    QStringList offered;
    for (int r = list->FixedRows(); r < list->RowCount(); ++r)
        offered << list->Cells(list->ColCount() - 1, r);
    EXPECT_TRUE(offered.contains(QStringLiteral("王医生"))) << offered.join('|').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("李护士"))) << "no 医 in the name";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from V_BAS_Personnel_Files where state = 0 "
                                    "and deptid = 3 and name like '%医%'")),
              QString::number(offered.size()))
        << "the sending department's staff only";
    list->setRow(list->FixedRows() + int(offered.indexOf(QStringLiteral("王医生"))));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(g->GetValue(QStringLiteral("送修人员"), QString(), 1), QStringLiteral("王医生"));
}

TEST_F(DevRepair, ANewOrderPresetsTheDepartmentAndAnAssetSentMeanwhileIsRefused)
{
    TfDevOrder *d = dialog(TOrderKind::Repair);
    d->act_AddExecute();
    EXPECT_EQ(d->btnrepairdept->text(), QStringLiteral("内科"));
    EXPECT_EQ(d->btnrepairdept->QelValue(), QStringLiteral("3"));
    d->edtmemo->setText(QStringLiteral("坏了"));
    line(d, 1, 1);
    line(d, 2, 2);
    // Another order sent asset 2 to repair meanwhile.
    exec(QStringLiteral("update T_Dev_Detail set state = 3 where id = 2"));
    click(d->btnSave);
    EXPECT_TRUE(hintText().contains(QStringLiteral("数据有变动请刷新后再试"))) << hintText().toStdString();
    EXPECT_EQ(states(QStringLiteral("1,2")), QStringLiteral("0,3"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Dev_Repair")), QStringLiteral("0"));
}

TEST_F(DevRepair, ReceivingSetsIdleOrFaultByTypeInOneTransactionAndOnlyOnce)
{
    TfDevOrder *d = dialog(TOrderKind::Repair);
    d->edtmemo->setText(QStringLiteral("检修"));
    for (int id : {1, 2, 3})
        line(d, id, id);
    ASSERT_TRUE(d->act_SaveExecute());
    const QString number = d->edtnumber->text();
    TfDevOrderView *v = list(TOrderKind::Repair);
    select(v, number);
    click(v->btnRecieve);
    auto *r = qobject_cast<TfDevRecieve *>(v->LastDialog.data());
    ASSERT_NE(r, nullptr);
    std::unique_ptr<TfDevRecieve> owned(r);
    ASSERT_EQ(r->SG->RowCount(), 4);
    const struct {
        const char *type, *amount;
    } lines[] = {{"0", "120"}, {"1", "80"}, {"", "0"}};
    for (int i = 0; i < 3; ++i) {
        r->SG->SetValue(QStringLiteral("typecode"), QString::fromLatin1(lines[i].type), i + 1);
        r->SG->SetValue(QStringLiteral("realamt"), QString::fromLatin1(lines[i].amount), i + 1);
    }
    {
        // A failure on the second asset leaves everything as it was.
        qeltest::StatementFault fault(*server, QStringLiteral("(id = 2)"));
        EXPECT_FALSE(r->act_SaveExecute());
        EXPECT_GT(fault.hits(), 0);
    }
    EXPECT_EQ(states(QStringLiteral("1,2,3")), QStringLiteral("3,3,3"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Repair"), QStringLiteral("state")), QStringLiteral("0;0;0"));
    ASSERT_TRUE(r->act_SaveExecute());
    EXPECT_EQ(states(QStringLiteral("1,2,3")), QStringLiteral("0,2,3"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Repair"),
                   QStringLiteral("isnull(type, ''), realamt, state")),
              QStringLiteral("0/120/1;1/80/1;/0/1"));
    EXPECT_FALSE(r->btnSave->isEnabled());

    // The same order received again from a second window.
    TfDevRecieve again;
    ASSERT_TRUE(again.initFm(3, number, 81904004));
    again.SG->setRowCount(2);
    again.SG->SetValue(QStringLiteral("devname"), QStringLiteral("设备1"), 1);
    again.SG->SetValue(QStringLiteral("id"), QStringLiteral("1"), 1);
    again.SG->SetValue(QStringLiteral("typecode"), QStringLiteral("1"), 1);
    EXPECT_FALSE(again.act_SaveExecute());
    EXPECT_EQ(states(QStringLiteral("1")), QStringLiteral("0"));

    clickTab(v->TC, 1);
    EXPECT_FALSE(v->btnDelete->isEnabled());
    EXPECT_FALSE(v->btnRecieve->isEnabled());
    EXPECT_EQ(numbers(v), QStringList{number});
}

// ---- scrap ----

TEST_F(DevScrap, ALineWithoutDestinationIsMarkedAndTheAuditScrapsEveryAsset)
{
    TfDevOrder *d = dialog(TOrderKind::Scrap);
    d->edtreason->setText(QStringLiteral("老化"));
    line(d, 1, 1, QStringLiteral("1"));
    line(d, 2, 2);
    click(d->btnSave);
    EXPECT_EQ(cellError(d->SG, "资产去向", 2), QStringLiteral("资产去向信息不可为空"));
    line(d, 2, 2, QStringLiteral("1"));
    line(d, 3, 3, QStringLiteral("2"));
    click(d->btnSave);
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    // An empty line added after saving is ignored by the audit.
    d->addrowClick();
    click(d->btnac_Verify);
    EXPECT_EQ(hintText(), QStringLiteral("审核成功"));
    EXPECT_EQ(states(QStringLiteral("1,2,3")), QStringLiteral("4,4,4"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Scrap"), QStringLiteral("state")), QStringLiteral("1;1;1"));
    TfDevOrderView *v = list(TOrderKind::Scrap);
    EXPECT_TRUE(numbers(v).isEmpty());
    clickTab(v->TC, 1);
    EXPECT_EQ(numbers(v), QStringList{d->edtnumber->text()});
    EXPECT_FALSE(v->btnVerify->isEnabled());
    EXPECT_FALSE(v->btnModify->isEnabled());
}

TEST_F(DevScrap, AnAssetScrappedByAnotherOrderStopsBothAudits)
{
    TfDevOrder *d = dialog(TOrderKind::Scrap);
    d->edtreason->setText(QStringLiteral("损坏"));
    line(d, 1, 1, QStringLiteral("1"));
    line(d, 2, 2, QStringLiteral("1"));
    click(d->btnSave);
    exec(QStringLiteral("update T_Dev_Detail set state = 4 where id = 2"));
    click(d->btnac_Verify);
    EXPECT_EQ(cellError(d->SG, "设备名称", 2), QStringLiteral("设备已报废"));
    TfDevOrderView *v = list(TOrderKind::Scrap);
    select(v, d->edtnumber->text());
    click(v->btnVerify);
    EXPECT_EQ(hintText(), QStringLiteral("设备已报废"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(states(QStringLiteral("1,2")), QStringLiteral("0,4"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Scrap"), QStringLiteral("state")), QStringLiteral("0;0"));
}

TEST_F(DevScrap, BothAuditsScrapTheAssetsOfTheOrderRowsNotOfAStaleGrid)
{
    for (const bool fromList : {true, false}) {
        SCOPED_TRACE(fromList ? "list" : "dialog");
        exec(QStringLiteral("delete from T_Dev_Scrap"));
        exec(QStringLiteral("update T_Dev_Detail set state = 0, keeperid = ''"));
        TfDevOrder *d = dialog(TOrderKind::Scrap);
        d->edtreason->setText(QStringLiteral("老化"));
        line(d, 1, 1, QStringLiteral("1"));
        click(d->btnSave);
        TfDevOrderView *v = list(TOrderKind::Scrap);
        select(v, d->edtnumber->text());
        TfDevOrder *other = dialog(TOrderKind::Scrap, 2, d->edtnumber->text());
        line(other, 1, 2, QStringLiteral("1"));
        click(other->btnSave);
        ASSERT_EQ(hintText(), QStringLiteral("修改成功"));
        click(fromList ? v->btnVerify : d->btnac_Verify);
        EXPECT_EQ(hintText(), QStringLiteral("审核成功"));
        EXPECT_EQ(rows(QStringLiteral("T_Dev_Detail"), QStringLiteral("id, keeperid, state"),
                       QStringLiteral("id in (1, 2)")),
                  fromList ? QStringLiteral("1//0;2//4") : QStringLiteral("1//0;2/0/4"));
        EXPECT_EQ(rows(QStringLiteral("T_Dev_Scrap"), QStringLiteral("assetid, state")),
                  QStringLiteral("2/1"));
    }
}

TEST_F(DevScrap, DeletingADraftLeavesTheAssetsAndAnOrderAuditedMeanwhileStays)
{
    TfDevOrder *d = dialog(TOrderKind::Scrap);
    d->edtreason->setText(QStringLiteral("损坏"));
    line(d, 1, 1, QStringLiteral("1"));
    click(d->btnSave);
    TfDevOrderView *v = list(TOrderKind::Scrap);
    select(v, d->edtnumber->text());
    exec(QStringLiteral("update T_Dev_Scrap set state = 1"));
    click(v->btnDelete);
    EXPECT_EQ(hintText(), QStringLiteral("数据有变动请刷新后再试"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Scrap"), QStringLiteral("state")), QStringLiteral("1"));
    exec(QStringLiteral("update T_Dev_Scrap set state = 0"));
    v->bteSearchQelChange();
    select(v, d->edtnumber->text());
    click(v->btnDelete);
    EXPECT_EQ(hintText(), QStringLiteral("删除成功"));
    EXPECT_EQ(rows(QStringLiteral("T_Dev_Scrap"), QStringLiteral("state")), QStringLiteral("2"));
    EXPECT_EQ(states(QStringLiteral("1")), QStringLiteral("0"));
}

TEST_F(DevTurnover, ThePickerOpensWithTheLinesCheckedAndUncheckingRemovesALine)
{
    TfDevOrder *d = turnover({1, 2, 3});
    QStringList shown;
    d->OnShowPicker = [&](TQelForm *form) {
        auto *picker = qobject_cast<TfDevUseall *>(form);
        ASSERT_NE(picker, nullptr);
        show(picker);
        TkivInputGrid *g = picker->SG;
        for (int r = 1; r < g->RowCount(); ++r)
            if (g->GetChecked(r))
                shown << g->GetValue(QStringLiteral("资产id"), QString(), r);
        // Unchecks asset 3 and checks asset 5 with clicks on their boxes.
        for (const char *id : {"3", "5"}) {
            const int r = g->FindRow(QStringLiteral("资产id"), QString::fromLatin1(id));
            ASSERT_GT(r, 0) << id;
            QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                              g->CellRect(0, r).center());
            settle();
        }
        QTest::mouseClick(picker->btnconfirm, Qt::LeftButton);
        settle();
    };
    QTest::mouseClick(d->DevUse, Qt::LeftButton);
    settle();
    EXPECT_EQ(shown, (QStringList{"1", "2", "3"}));
    QStringList lines;
    for (int r = 1; r < d->SG->RowCount(); ++r)
        lines << d->SG->GetValue(QStringLiteral("资产id"), QString(), r);
    EXPECT_EQ(lines, (QStringList{"1", "2", "5"}));
}

// The title's box of the check column checks or unchecks every listed asset; confirming
// then drops every line, or takes every listed asset.
TEST_F(DevTurnover, ThePickersTitleBoxChecksOrUnchecksEveryAsset)
{
    TfDevOrder *d = turnover({1, 2, 3});
    const auto titleBox = [this](TkivInputGrid *g) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g->CellRect(0, 0).center());
        settle();
    };
    const auto lines = [d] {
        QStringList out;
        for (int r = 1; r < d->SG->RowCount(); ++r)
            out << d->SG->GetValue(QStringLiteral("资产id"), QString(), r);
        return out;
    };
    d->OnShowPicker = [&](TQelForm *form) {
        auto *picker = qobject_cast<TfDevUseall *>(form);
        ASSERT_NE(picker, nullptr);
        show(picker);
        titleBox(picker->SG); // some were checked: all are now
        titleBox(picker->SG); // and none
        QTest::mouseClick(picker->btnconfirm, Qt::LeftButton);
        settle();
    };
    QTest::mouseClick(d->DevUse, Qt::LeftButton);
    settle();
    EXPECT_EQ(lines(), QStringList{QString()}) << "every line unchecked: one empty line left";

    d->OnShowPicker = [&](TQelForm *form) {
        auto *picker = qobject_cast<TfDevUseall *>(form);
        ASSERT_NE(picker, nullptr);
        show(picker);
        titleBox(picker->SG);
        QTest::mouseClick(picker->btnconfirm, Qt::LeftButton);
        settle();
    };
    QTest::mouseClick(d->DevUse, Qt::LeftButton);
    settle();
    EXPECT_EQ(lines(), (QStringList{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(DevTurnover, TheRecallPickerAddsTheCheckedLinesOfAnEarlierOrder)
{
    TfDevOrder *earlier = turnover({4, 5});
    const QString number = earlier->edtnumber->text();
    ASSERT_TRUE(earlier->act_SaveExecute());
    TfDevOrder *d = turnover({1});
    d->OnShowPicker = [&](TQelForm *form) {
        auto *picker = qobject_cast<TfDevTurnovercall *>(form);
        ASSERT_NE(picker, nullptr);
        show(picker);
        ASSERT_EQ(picker->btnoutdept->QelValue(), QStringLiteral("1"));
        int row = -1;
        for (int r = 1; r < picker->SG1->RowCount(); ++r)
            if (picker->SG1->GetValue(QStringLiteral("code"), QString(), r) == number)
                row = r;
        ASSERT_GT(row, 0);
        clickRow(picker->SG1, row);
        TkivInputGrid *g = picker->SG2;
        ASSERT_EQ(g->GetUseRowCount(), 3);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(0, 2).center());
        settle();
        QTest::mouseClick(picker->btnCall, Qt::LeftButton);
        settle();
    };
    click(d->Toolcall);
    QStringList lines;
    for (int r = 1; r < d->SG->RowCount(); ++r)
        lines << d->SG->GetValue(QStringLiteral("资产id"), QString(), r);
    EXPECT_EQ(lines, (QStringList{"1", "5"}));
}
