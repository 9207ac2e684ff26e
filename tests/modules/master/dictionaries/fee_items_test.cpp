// The fee item list and dialog on the stand-in server: the item's checks, the versioned
// composition and material mapping, the one-transaction save, the class-wide boxes, copy
// mode, the report-template window and the list's own actions.
//
// Fixture: the demo's fee items (100 血常规 20.00, 101 胸部X线 80.00 and 130 入院检查套餐
// 100.00 in class 4; 102 静脉输液 12.50 in class 5) and the system items 1 (000), 2 (001) and
// 11 (010), with package 130 made of 100 and 101 (version 1) and executed by all departments.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/edit_shared.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/status_bar.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/fee_class.h"
#include "modules/master/dictionaries/fee_composition.h"
#include "modules/master/dictionaries/fee_dialog.h"
#include "modules/master/dictionaries/fee_view.h"
#include "modules/master/dictionaries/units_dialog.h"
#include "modules/master/master_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/timer.h"
#include "tests/controls/grids/edits/edit_test_support.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QMap>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using namespace qelmastertest;
namespace fee = qel::master::fee;

namespace
{
// Checks the fee-item dialog and the fee-item list against a rebuilt set of items. SetUp clears
// compositions, mappings, departments and items above id 100000, resets flags, makes item 130 a
// package of items 100 and 101 (version 1) run by department 0, and recreates system items 1, 2
// and 11. modify() and add() open Tffee in modify mode (option 2) or add mode (option 1);
// setPart() fills grid rows, and save() sends Ctrl+S. rows(), compositions(), field() and depts()
// read the stored state back as compact strings. FeeList extends the fixture with the list window
// and a member clock.
class FeeItems : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each statement must succeed; the message names the one that failed.
        for (const char *sql :
             {"delete from T_Bas_Fee_Composition", "delete from T_Bas_Fee_CSPD",
              "delete from T_Bas_Fee_Dept", "delete from T_Bas_Fee_Dict where id > 100000",
              "update T_Bas_Fee_Dict set compositionnum = 0, technoloyflag = 0, applyid = null, "
              "tx = 0 where id < 100000",
              "update T_Bas_Fee_Dict set name = '入院检查套餐', speccode = '', code = 'F130', "
              "uprice = 100, feeclassid = 4, compositionnum = 1, technoloyflag = 1, unit = '15', "
              "socode = '2' where id = 130",
              "update T_Bas_Fee_Dict set uprice = 20, unit = '15', socode = '2' where id = 100",
              "insert into T_Bas_Fee_Composition(feeid, detailfeeid, uprice, qt, amount, rate, "
              "compositionnum) values (130, 100, 20, 1, 20, 0.2, 1), (130, 101, 80, 1, 80, 0.8, 1)",
              "insert into T_Bas_Fee_Dept(feeid, feedept) values (130, 0)",
              // Three of the system items 1 to 11.
              "delete from T_Bas_Fee_Dict where id in (1, 2, 11)",
              "insert into T_Bas_Fee_Dict(id, code, name, feeclassid, uprice, socode, "
              "unit, state) values (1, '000', '就诊卡', 5, 5, '4', '15', 0), (2, '001', '病历本', "
              "5, 2, '4', '15', 0), (11, '010', '诊疗卡押金', 5, 10, '4', '15', 0)"})
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
    }

    std::unique_ptr<Tffee> modify(qint64 id)
    {
        auto d = std::make_unique<Tffee>();
        // Option 2 with the item id, under privilege 80111002, which the hide test also treats as
        // the modify right.
        EXPECT_TRUE(d->initFm(2, QString::number(id), 80111002));
        show(d.get());
        return d;
    }
    // A new item with every required field filled.
    std::unique_ptr<Tffee> add(const QString &name, const QString &price)
    {
        // The code is left as the dialog generates it, so it is already free.
        auto d = std::make_unique<Tffee>();
        EXPECT_TRUE(d->initFm(1, QString(), 80111001));
        show(d.get());
        d->edtName->setText(name);
        d->edtUprice->setText(price);
        d->bteFeeClass->SetValue(QStringLiteral("5"), true);
        d->bteUnit->SetValue(QStringLiteral("15"), true);
        d->bteSoCode->SetValue(QStringLiteral("2"), true);
        return d;
    }
    static void setPart(TkivInputGrid *g, int row, const char *id, const char *name, const char *qt,
                        const char *price, const char *amount = "")
    {
        // Inserts rows until row exists: GetUseRowCount must exceed row before any value is
        // written.
        while (g->GetUseRowCount() <= row)
            g->InsertRow(-2);
        g->SetValue(QStringLiteral("detailfeeid"), QLatin1String(id), row);
        g->SetValue(QStringLiteral("名称"), QString::fromUtf8(name), row);
        g->SetValue(QStringLiteral("数量"), QLatin1String(qt), row);
        g->SetValue(QStringLiteral("单价"), QLatin1String(price), row);
        g->SetValue(QStringLiteral("金额"), QLatin1String(amount), row);
        // Every row starts in state 0; amount stays empty for mapping rows, which carry none.
        g->SetValue(QStringLiteral("state"), QStringLiteral("0"), row);
    }
    static void clearRows(TkivInputGrid *g)
    {
        // Empties each used row in place instead of deleting it, so the grid keeps its row count.
        for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r)
            g->ClearRow(r);
    }
    // Uses the Ctrl+S shortcut, so the key path of the save runs.
    void save(Tffee *d) { ctrlKey(d, Qt::Key_S); }
    // The rows of a query, each its fields joined by sep.
    QStringList rows(const QString &sql, const QString &sep)
    {
        TADOQuery q;
        // A failed open records a failure with the client's error and returns an empty list.
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false))
            << client->LastError().toStdString();
        QStringList out;
        if (!q.Active())
            return out;
        // Each field is trimmed, then the fields of a row are joined by sep.
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList fields;
            for (int i = 0; i < q.FieldCount(); ++i)
                fields << q.Fields(i)->AsString().trimmed();
            out << fields.join(sep);
        }
        return out;
    }
    // "version:detail*qt,detail*qt|..." of the stored compositions of an item, oldest first.
    QString compositions(qint64 id)
    {
        QMap<QString, QStringList> versions;
        QStringList order;
        for (const QString &r : rows(QStringLiteral("select compositionnum, detailfeeid, qt from "
                                                    "T_Bas_Fee_Composition where feeid = %1 order "
                                                    "by compositionnum, detailfeeid")
                                         .arg(id),
                                     QStringLiteral("|"))) {
            const QStringList f = r.split(QLatin1Char('|'));
            // The order list keeps versions in query order; QMap alone would sort them as text.
            if (!order.contains(f[0]))
                order << f[0];
            versions[f[0]] << f[1] + QLatin1Char('*') + f[2];
        }
        QStringList out;
        for (const QString &v : order)
            out << v + QLatin1Char(':') + versions[v].join(QLatin1Char(','));
        return out.join(QLatin1Char('|'));
    }
    QString field(qint64 id, const char *column)
    {
        // Reads one column of one item as text; the column name is put into the query as given.
        return scalar(QStringLiteral("select %1 from T_Bas_Fee_Dict where id = %2")
                          .arg(QLatin1String(column))
                          .arg(id));
    }
    QString depts(const QString &where)
    {
        // Pairs print as "feeid>dept" and are joined by commas, e.g. "130>0".
        return rows(QStringLiteral("select feeid, feedept from T_Bas_Fee_Dept where ") + where +
                        QStringLiteral(" order by feeid"),
                    QStringLiteral(">"))
            .join(QLatin1Char(','));
    }
    QString errorOf(QWidget *w) const
    {
        // The tooltip counts only while the edit is in error, so a valid field gives an empty
        // string.
        auto *e = dynamic_cast<IQelEdit *>(w);
        return e && e->QelErrorState() ? w->toolTip() : QString();
    }
    static QString cellError(TkivInputGrid *g, const char *field, int row)
    {
        QString hint;
        // Looks the column up by field name and returns the cell's hint only if that cell is
        // marked.
        return g->isErrorCell(g->GetFieldCol(QString::fromUtf8(field)), row, hint) ? hint
                                                                                   : QString();
    }
};

// The report-template window another module owns: it records the message it got and shows
// nothing.
class FakeReportWindow : public TQelForm
{
public:
    int GetFmMess(QObject *, TQelfmMess &m) override
    {
        // Records the message as "type:value", e.g. "302:1", and never shows anything.
        got << QString::number(m.iMessType) + QLatin1Char(':') + m.sValue;
        return 1;
    }
    int qelShowModal(TWindowState) override
    {
        // Records the showing and returns at once instead of running a modal loop.
        got << QStringLiteral("shown");
        return 1;
    }
    // Static, so the record outlives the window, which the dialog frees after showing it.
    static inline QStringList got;
};
} // namespace

TEST_F(FeeItems, EveryRequiredFieldAndPriceLimitIsChecked)
{
    struct Case {
        const char *name;
        std::function<void(Tffee *)> change;
        std::function<QWidget *(Tffee *)> marked; // null: no error
        const char *text;
    };
    // Each case starts from a valid new item priced 100 and breaks one field. A 21-character code
    // is too long. Minimum 100.01 lies above the price and maximum 99.99 below it, so both are
    // refused. Limits of 0 set no bound, and both limits equal to 100 pass.
    const Case cases[] = {
        {"code empty", [](Tffee *d) { d->edtCode->clear(); }, [](Tffee *d) { return d->edtCode; },
         "编号不可为空"},
        {"code too long", [](Tffee *d) { d->edtCode->setText(QString(21, QLatin1Char('9'))); },
         [](Tffee *d) { return d->edtCode; }, "编号超出范围"},
        {"no class", [](Tffee *d) { d->bteFeeClass->InitValue(QString(), QString()); },
         [](Tffee *d) { return d->bteFeeClass; }, "费用分类不可为空"},
        {"no name", [](Tffee *d) { d->edtName->setText(QStringLiteral("  ")); },
         [](Tffee *d) { return d->edtName; }, "名称不可为空"},
        {"no unit", [](Tffee *d) { d->bteUnit->InitValue(QString(), QString()); },
         [](Tffee *d) { return d->bteUnit; }, "单位不可为空"},
        {"no price", [](Tffee *d) { d->edtUprice->clear(); }, [](Tffee *d) { return d->edtUprice; },
         "单价不可为空"},
        {"no service object", [](Tffee *d) { d->bteSoCode->InitValue(QString(), QString()); },
         [](Tffee *d) { return d->bteSoCode; }, "服务对象不可为空"},
        {"lowest above price", [](Tffee *d) { d->edtMinAmt->setText(QStringLiteral("100.01")); },
         [](Tffee *d) { return d->edtMinAmt; }, "最小金额不能大于单价"},
        {"highest below price", [](Tffee *d) { d->edtMaxAmt->setText(QStringLiteral("99.99")); },
         [](Tffee *d) { return d->edtMaxAmt; }, "最大金额不能小于单价"},
        {"limits 0",
         [](Tffee *d) {
             d->edtMinAmt->setText(QStringLiteral("0.00"));
             d->edtMaxAmt->setText(QStringLiteral("0"));
         },
         nullptr, ""},
        {"limits around the price",
         [](Tffee *d) {
             d->edtMinAmt->setText(QStringLiteral("100"));
             d->edtMaxAmt->setText(QStringLiteral("100.00"));
         },
         nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = add(QStringLiteral("换药"), QStringLiteral("100"));
        c.change(d.get());
        // CheckFMErr returns true when a field is in error; the marked field carries the case's
        // text.
        EXPECT_EQ(d->CheckFMErr(), c.marked != nullptr);
        if (c.marked) {
            EXPECT_EQ(errorOf(c.marked(d.get())), QString::fromUtf8(c.text));
        }
    }
    // No field check asked a question.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FeeItems, AnExistingCodeIsRenewedOnYesAndMarkedOnNo)
{
    auto d = add(QStringLiteral("换药"), QStringLiteral("10"));
    // After the system codes 000, 001 and 010, the next code is 010 + 1 = 011.
    EXPECT_EQ(d->edtCode->text(), QStringLiteral("011")) << "after the system items' 000..010";
    d->edtCode->setText(QStringLiteral("001"));
    boxAnswer = IDYES;
    // On yes the code is generated again, so the check passes.
    EXPECT_FALSE(d->CheckFMErr());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("编号【001】已存在！是否重新生成新编号？")});
    EXPECT_EQ(d->edtCode->text(), QStringLiteral("011"));

    d->edtCode->setText(QStringLiteral("001"));
    boxAnswer = IDNO;
    // On no the code stays taken and is marked, and the save writes nothing.
    EXPECT_TRUE(d->CheckFMErr());
    EXPECT_EQ(errorOf(d->edtCode), QStringLiteral("编号已存在"));
    save(d.get());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Fee_Dict where name = '换药'")),
              QStringLiteral("0"));
}

TEST_F(FeeItems, SystemItemsKeepTheirCodeAndPricesAreTidiedWhenLeft)
{
    for (const auto &[id, locked] :
         {std::pair{1, true}, std::pair{11, true}, std::pair{100, false}, std::pair{130, false}}) {
        SCOPED_TRACE(id);
        auto d = modify(id);
        // System items 1 and 11 keep their code locked; items 100 and 130 may change theirs.
        EXPECT_EQ(d->edtCode->isEnabled(), !locked);
    }
    // PriceLeft tidies a typed price when the field is left: 12.5 becomes 12.50, 999999 keeps its
    // value as 999999.00, 1000000 and text become 0.00, and empty stays empty.
    for (const auto &[typed, left] :
         {std::pair{"1000000", "0.00"}, std::pair{"999999", "999999.00"},
          std::pair{"12.5", "12.50"}, std::pair{"abc", "0.00"}, std::pair{"", ""}})
        EXPECT_EQ(Tffee::PriceLeft(QLatin1String(typed)), QLatin1String(left)) << typed;
}

TEST_F(FeeItems, TheSumCheckComparesTheComponentsWithThePriceExactly)
{
    // Builds parts for rows 1, 2 and so on, with detail ids 101 onward and the given amounts.
    const auto parts = [](std::initializer_list<const char *> amounts) {
        QList<fee::TFeePart> out;
        int row = 1;
        for (const char *a : amounts) {
            fee::TFeePart p;
            p.row = row;
            p.detailId = QString::number(100 + row++);
            p.amount = QLatin1String(a);
            out << p;
        }
        return out;
    };
    const Currency hundred = Currency::fromInt(100);
    EXPECT_TRUE(fee::AmountsMatch(parts({"60", "40"}), hundred));
    // 33.3333 + 66.6667 is exactly 100, while 33.3333 + 66.6666 = 99.9999 fails, so there is no
    // tolerance.
    EXPECT_TRUE(fee::AmountsMatch(parts({"33.3333", "66.6667"}), hundred));
    EXPECT_FALSE(fee::AmountsMatch(parts({"60", "30"}), hundred));
    EXPECT_FALSE(fee::AmountsMatch(parts({"33.3333", "66.6666"}), hundred));
    // An empty list and a total of 0 both pass the check.
    EXPECT_TRUE(fee::AmountsMatch({}, hundred)) << "no components";
    EXPECT_TRUE(fee::AmountsMatch(parts({"0", "0"}), hundred)) << "a total of 0";

    // On the dialog: 60 and 30 mark every 金额 cell and keep the save from running.
    auto d = modify(130);
    // Row 1 is 3 × 20 = 60 and row 2 is 30, so the total is 90, not 100.
    setPart(d->SG, 1, "100", "血常规", "3", "20", "60");
    setPart(d->SG, 2, "101", "胸部X线", "1", "30", "30");
    save(d.get());
    // The failed save switches to the composition page, ts4.
    EXPECT_EQ(d->PC->currentWidget(), d->ts4);
    for (int row : {1, 2})
        EXPECT_EQ(cellError(d->SG, "金额", row), QStringLiteral("项目明细金额总和不等于项目金额"));
    EXPECT_EQ(hintText(), QStringLiteral("项目明细金额总和不等于项目金额"));
    EXPECT_EQ(compositions(130), QStringLiteral("1:100*1,101*1"));
    // 60 + 40 = 100 now matches, so the save writes version 2 and the item names it.
    d->SG->SetValue(QStringLiteral("金额"), QStringLiteral("40"), 2);
    save(d.get());
    EXPECT_EQ(compositions(130), QStringLiteral("1:100*1,101*1|2:100*3,101*1"));
    EXPECT_EQ(field(130, "compositionnum"), QStringLiteral("2"));
}

TEST_F(FeeItems, RepeatedComponentsAndZeroQuantitiesAreRefusedOnTheCompositionPage)
{
    auto d = modify(130);
    // A third row repeats detail 100, so rows 1 and 3 each point at the other.
    setPart(d->SG, 3, "100", "血常规", "1", "20", "0");
    save(d.get());
    EXPECT_EQ(cellError(d->SG, "名称", 3), QStringLiteral("和第1】行重复"));
    EXPECT_EQ(cellError(d->SG, "名称", 1), QStringLiteral("和第3】行重复"));
    EXPECT_EQ(hintText(), QStringLiteral("界面有错误 行内容重复"));
    EXPECT_EQ(d->PC->currentWidget(), d->ts4);

    d->SG->ClearRow(3);
    // Going back to page 0 first shows that the zero-quantity error also returns the dialog to
    // ts4.
    d->SG->SetValue(QStringLiteral("数量"), QStringLiteral("0"), 2);
    d->PC->setCurrentIndex(0);
    save(d.get());
    EXPECT_EQ(cellError(d->SG, "数量", 2), QStringLiteral("物质对照数量不能为零"));
    EXPECT_EQ(d->PC->currentWidget(), d->ts4);
    EXPECT_EQ(compositions(130), QStringLiteral("1:100*1,101*1"));
    EXPECT_FALSE(d->m_isOK);
}

TEST_F(FeeItems, OnlyAChangedCompositionWritesANewVersionAndAnEmptiedOneSaves)
{
    auto d = modify(130);
    // The same rows in another order are no change.
    clearRows(d->SG);
    setPart(d->SG, 1, "101", "胸部X线", "1", "80.0000", "80");
    setPart(d->SG, 2, "100", "血常规", "1", "20", "20");
    EXPECT_TRUE(d->CheckSGChange());
    save(d.get());
    EXPECT_EQ(hintText(), QStringLiteral("修改成功"));
    // The save succeeds without a new version.
    EXPECT_EQ(compositions(130), QStringLiteral("1:100*1,101*1"));

    // Every component removed: a new version without rows, and the item names it.
    clearRows(d->SG);
    EXPECT_FALSE(d->CheckSGChange());
    save(d.get());
    // The empty version 2 has no rows, so the string still shows only version 1, while the item's
    // compositionnum moves to 2.
    EXPECT_EQ(compositions(130), QStringLiteral("1:100*1,101*1"));
    EXPECT_EQ(field(130, "compositionnum"), QStringLiteral("2"));
    auto again = modify(130);
    EXPECT_TRUE(again->GridParts(again->SG).isEmpty());

    // The next version passes the empty one by.
    setPart(again->SG, 1, "100", "血常规", "5", "20", "100");
    save(again.get());
    EXPECT_EQ(compositions(130), QStringLiteral("1:100*1,101*1|3:100*5"));
}

TEST_F(FeeItems, APackagesFirstVersionIsOneWhereTheVersionColumnMayBeNull)
{
    // A site whose compositionnum allows NULL: the demo's table copied without its NOT NULL.
    ASSERT_TRUE(exec(QStringLiteral("alter table T_Bas_Fee_Dict rename to T_Bas_Fee_Dict_kept")));
    ASSERT_TRUE(exec(QStringLiteral("create table T_Bas_Fee_Dict as select * from "
                                    "T_Bas_Fee_Dict_kept")));
    ASSERT_TRUE(exec(QStringLiteral("update T_Bas_Fee_Dict set compositionnum = null where id = "
                                    "101")));
    fee::TFeePart part;
    part.detailId = QStringLiteral("100");
    part.qt = QStringLiteral("4");
    part.uprice = QStringLiteral("20");
    part.amount = QStringLiteral("80");
    TStringList sqls;
    // One part of 4 × 20 = 80 matches item 101's price of 80, and the statements run in one
    // transaction.
    for (const QString &sql : fee::CompositionStatements(101, Currency::fromInt(80), {part}))
        sqls.Add(sql);
    const bool saved = client->TCPTransSQL(sqls, QString());
    const QString version =
        scalar(QStringLiteral("select compositionnum from T_Bas_Fee_Dict where id = 101"));
    const QString rows = scalar(QStringLiteral("select count(*) from T_Bas_Fee_Composition "
                                               "where feeid = 101 and compositionnum = 1"));
    // The original table is restored before the expectations, so a failure does not leave the copy
    // in place.
    exec(QStringLiteral("drop table T_Bas_Fee_Dict"));
    ASSERT_TRUE(exec(QStringLiteral("alter table T_Bas_Fee_Dict_kept rename to T_Bas_Fee_Dict")));
    EXPECT_TRUE(saved) << client->LastError().toStdString();
    EXPECT_EQ(version, QStringLiteral("1"));
    EXPECT_EQ(rows, QStringLiteral("1"));
}

TEST_F(FeeItems, TwoEditorsSavingOneItemWriteTwoVersions)
{
    // Both dialogs open on version 1. The first saves 100×2 with amount 80 plus 101×1 with 20; the
    // second saves 100×4 with amount 20 plus 101×1 with 80.
    auto first = modify(130);
    auto second = modify(130);
    first->SG->SetValue(QStringLiteral("数量"), QStringLiteral("2"), 1);
    first->SG->SetValue(QStringLiteral("金额"), QStringLiteral("20"), 2);
    first->SG->SetValue(QStringLiteral("数量"), QStringLiteral("1"), 2);
    first->SG->SetValue(QStringLiteral("金额"), QStringLiteral("80"), 1);
    second->SG->SetValue(QStringLiteral("数量"), QStringLiteral("4"), 1);
    second->SG->SetValue(QStringLiteral("金额"), QStringLiteral("20"), 1);
    second->SG->SetValue(QStringLiteral("单价"), QStringLiteral("5"), 1);
    save(first.get());
    save(second.get());
    EXPECT_TRUE(first->m_isOK);
    EXPECT_TRUE(second->m_isOK);
    // Each save takes the next number when it runs, giving 2 and then 3, so neither overwrites the
    // other.
    EXPECT_EQ(compositions(130), QStringLiteral("1:100*1,101*1|2:100*2,101*1|3:100*4,101*1"));
    EXPECT_EQ(field(130, "compositionnum"), QStringLiteral("3"));
}

TEST_F(FeeItems, AFailedCompositionOrMappingLeavesItemDepartmentAndCompositionAsTheyWere)
{
    // With flow 93 set to 1, the mapping page ts5 is shown.
    flow(QStringLiteral("93"), 1);
    // Each pass fails a different insert once; the item's name, department, composition and
    // mapping all stay as seeded.
    for (const char *failing :
         {"insert into T_Bas_Fee_Composition", "insert into T_Bas_Fee_CSPD"}) {
        SCOPED_TRACE(failing);
        auto d = modify(130);
        EXPECT_TRUE(d->PC->isTabVisible(d->PC->indexOf(d->ts5)));
        d->edtName->setText(QStringLiteral("入院套餐"));
        d->bteExeDept->InitValue(QStringLiteral("3"), QStringLiteral("内科"));
        d->SG->SetValue(QStringLiteral("数量"), QStringLiteral("2"), 1);
        d->SG->SetValue(QStringLiteral("金额"), QStringLiteral("40"), 1);
        d->SG->SetValue(QStringLiteral("金额"), QStringLiteral("60"), 2);
        setPart(d->SGCSPD, 1, "1005", "葡萄糖注射液", "1", "4.5");
        d->SGCSPD->SetValue(QStringLiteral("type"), QStringLiteral("0"), 1);
        d->SGCSPD->OnQelEditChange(d->SGCSPD, nullptr);
        {
            qeltest::StatementFault fault(*server, QLatin1String(failing));
            save(d.get());
            EXPECT_EQ(fault.hits(), 1);
        }
        EXPECT_FALSE(d->m_isOK);
        EXPECT_NE(hintText(), QStringLiteral("修改成功"));
        EXPECT_EQ(field(130, "name"), QStringLiteral("入院检查套餐"));
        EXPECT_EQ(depts(QStringLiteral("feeid = 130")), QStringLiteral("130>0"));
        EXPECT_EQ(compositions(130), QStringLiteral("1:100*1,101*1"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Fee_CSPD")),
                  QStringLiteral("0"));
        // Drops the error the failed save recorded, so the next pass starts clean.
        sessionErrors.clear();
    }
}

TEST_F(FeeItems, TheClassBoxRewritesEveryItemOfTheClassOnlyWithTheClassRight)
{
    auto d = modify(130);
    // Showing ts3 makes the exeDemand buttons act; button 1 enables the department field.
    d->ts3->show();
    d->exeDemand->button(1)->click();
    EXPECT_TRUE(d->bteExeDept->isEnabled());
    d->bteExeDept->InitValue(QStringLiteral("3"), QStringLiteral("内科"));
    // With chk1 checked, the department choice applies to every item of the class, which needs
    // kFeeClassModifyID; the privilege callback refuses that right, so no other item changes.
    d->chk1->setChecked(true);
    const auto granted = session->onGetPrivilege;
    session->onGetPrivilege = [](qint64 id) { return id == Tffee::kFeeClassModifyID ? 0 : 1; };
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(field(101, "technoloyflag"), QStringLiteral("0"));
    EXPECT_EQ(depts(QStringLiteral("feeid <> 130")), QString());

    // With the right granted again, the same save rewrites every item of class 4.
    session->onGetPrivilege = granted;
    save(d.get());
    EXPECT_TRUE(d->m_isOK);
    // Every item of class 4 (101, 130 and the demo's others) now: by department 3.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Fee_Dict where feeclassid = 4 "
                                    "and technoloyflag <> 1")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Fee_Dict d where feeclassid = 4 "
                                    "and not exists (select 1 from T_Bas_Fee_Dept t where "
                                    "t.feeid = d.id and t.feedept = 3)")),
              QStringLiteral("0"));
    EXPECT_EQ(field(100, "technoloyflag"), QStringLiteral("0")) << "class 7 is left alone";
}

TEST_F(FeeItems, ACopyKeepsCompositionMappingAndDepartmentUnderANewCode)
{
    flow(QStringLiteral("93"), 1);
    // A mapping row and department 3 are seeded for 130 to show the copy carries both.
    exec(QStringLiteral("insert into T_Bas_Fee_CSPD(type, feeid, detailfeeid, uprice, qt, CSPDNum) "
                        "values ('1', 130, 1005, 4.5, 2, 1)"));
    exec(QStringLiteral("update T_Bas_Fee_Dept set feedept = 3 where feeid = 130"));
    auto d = modify(130);
    ASSERT_TRUE(d->btnCopy->isVisible());
    // Ctrl+T enters copy mode: the button becomes cancel, the title becomes add, and a new code is
    // generated.
    ctrlKey(d.get(), Qt::Key_T);
    EXPECT_EQ(d->btnCopy->text(), QStringLiteral("取消"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("项目字典【增加】"));
    EXPECT_FALSE(d->chkSeries->isChecked());
    const QString code = d->edtCode->text();
    EXPECT_NE(code, QStringLiteral("F130"));
    save(d.get());
    EXPECT_EQ(hintText(), QStringLiteral("增加成功"));
    const QString copy = scalar(QStringLiteral("select id from T_Bas_Fee_Dict where code = '") +
                                code + QLatin1Char('\''));
    ASSERT_FALSE(copy.isEmpty());
    // The copy gets its own version 1 with the same parts, while item 130 keeps its code and
    // composition.
    EXPECT_EQ(compositions(copy.toLongLong()), QStringLiteral("1:100*1,101*1"));
    EXPECT_EQ(depts(QStringLiteral("feeid = ") + copy), copy + QStringLiteral(">3"));
    EXPECT_EQ(rows(QStringLiteral("select type, detailfeeid, qt, CSPDNum from T_Bas_Fee_CSPD "
                                  "where feeid = ") +
                       copy,
                   QStringLiteral(":")),
              QStringList{QStringLiteral("1:1005:2:1")});
    EXPECT_EQ(field(130, "code"), QStringLiteral("F130"));
    EXPECT_EQ(compositions(130), QStringLiteral("1:100*1,101*1"));
}

TEST_F(FeeItems, APriceChangeUnderMultiplePricesAsksToMaintainTheInterfacePrice)
{
    // With flow 88 set to 1, a save that changes the price adds the interface-price reminder to
    // the hint.
    flow(QStringLiteral("88"), 1);
    auto d = modify(100);
    d->edtName->setText(QStringLiteral("血常规"));
    save(d.get());
    // Saving without changing the price gives the plain hint.
    EXPECT_EQ(hintText(), QStringLiteral("修改成功"));
    d->edtUprice->setText(QStringLiteral("25"));
    save(d.get());
    EXPECT_EQ(hintText(), QStringLiteral("修改成功\r\n价格有变动 请及时维护接口价格"));
    EXPECT_EQ(field(100, "uprice").toDouble(), 25.0);
    // With the flow switched off, a price change gives the plain hint again.
    flow(QStringLiteral("88"), 0);
    d->edtUprice->setText(QStringLiteral("20"));
    save(d.get());
    EXPECT_EQ(hintText(), QStringLiteral("修改成功"));
}

TEST_F(FeeItems, AContinuousAddStartsWithoutTheLastItemsRows)
{
    flow(QStringLiteral("93"), 1);
    auto d = add(QStringLiteral("导尿"), QStringLiteral("12.5"));
    // Continuous add keeps the dialog open in add mode after each save, with both grids emptied.
    d->chkSeries->setChecked(true);
    setPart(d->SG, 1, "102", "静脉输液", "1", "12.5", "12.5");
    setPart(d->SGCSPD, 1, "1005", "葡萄糖注射液", "1", "4.5");
    save(d.get());
    EXPECT_EQ(hintText(), QStringLiteral("增加成功"));
    const QString id = scalar(QStringLiteral("select id from T_Bas_Fee_Dict where name = '导尿'"));
    EXPECT_EQ(compositions(id.toLongLong()), QStringLiteral("1:102*1"));
    EXPECT_EQ(field(id.toLongLong(), "compositionnum"), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Fee_CSPD where feeid = ") + id),
              QStringLiteral("1"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("项目字典【增加】"));
    EXPECT_TRUE(d->GridParts(d->SG).isEmpty());
    EXPECT_TRUE(d->GridParts(d->SGCSPD).isEmpty());

    // The next item has no rows of its own: it writes no mapping.
    d->edtName->setText(QStringLiteral("灌肠"));
    d->edtUprice->setText(QStringLiteral("8"));
    d->bteFeeClass->SetValue(QStringLiteral("5"), true);
    d->bteUnit->SetValue(QStringLiteral("15"), true);
    d->bteSoCode->SetValue(QStringLiteral("2"), true);
    // The second item is saved with empty grids, so it writes no mapping row.
    save(d.get());
    const QString next =
        scalar(QStringLiteral("select id from T_Bas_Fee_Dict where name = '灌肠'"));
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Fee_CSPD where feeid = ") + next),
              QStringLiteral("0"));
}

TEST_F(FeeItems, TypedTextAndADepartmentHoldingAQuoteStayValues)
{
    // The name and spec code hold quotes and SQL text; they must be stored exactly as typed.
    auto d = add(QStringLiteral("O'Brien 换药"), QStringLiteral("5"));
    d->edtSpecCode->setText(QStringLiteral("x' or '1'='1"));
    d->exeDemand->button(1)->click();
    // A department value that is no id: the database refuses it as a value, and the item
    // goes with it.
    d->bteExeDept->InitValue(QStringLiteral("3'); delete from T_Bas_Fee_Dept; --"),
                             QStringLiteral("内科"));
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    // The bad department makes the database refuse the insert, so neither the item nor any
    // department row is written, and the existing row 130>0 is kept.
    EXPECT_EQ(depts(QStringLiteral("1 = 1")), QStringLiteral("130>0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Fee_Dict where name like 'O%'")),
              QStringLiteral("0"));
    sessionErrors.clear();

    // With a real department id the same dialog saves, and both quoted texts come back unchanged.
    d->bteExeDept->InitValue(QStringLiteral("3"), QStringLiteral("内科"));
    save(d.get());
    EXPECT_EQ(hintText(), QStringLiteral("增加成功"));
    const QString id =
        scalar(QStringLiteral("select id from T_Bas_Fee_Dict where name = 'O''Brien 换药'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(field(id.toLongLong(), "speccode"), QStringLiteral("x' or '1'='1"));
    EXPECT_EQ(depts(QStringLiteral("1 = 1")), QStringLiteral("130>0,") + id + QStringLiteral(">3"));
}

TEST_F(FeeItems, AComponentIsChosenFromTheListWithoutTheItemItself)
{
    auto d = modify(130);
    TkivInputGrid *g = d->SG;
    d->PC->setCurrentWidget(d->ts4);
    settle();
    // Manual timers hold the lookup's delayed query until FireAll, so the rows can be read at
    // once.
    TimerControl::SetManual(true);
    g->setFocus();
    g->SetVisible(g->GetFieldCol(QStringLiteral("名称")), 3, true, false);
    ASSERT_EQ(QApplication::focusWidget(), g->ButtonedEdit());
    edittest::typeText(QStringLiteral("套餐"));
    TimerControl::FireAll();
    TimerControl::SetManual(false);
    TADOQuery *rows = g->ButtonedEdit()->DataSet();
    ASSERT_TRUE(rows->Active()) << rows->SQL().toStdString();
    QStringList ids;
    for (rows->First(); !rows->Eof(); rows->Next())
        ids << rows->FieldByName(QStringLiteral("detailfeeid"))->AsString();
    // 套餐 matches 130 and 131, but the lookup leaves out the item being edited.
    EXPECT_EQ(ids, QStringList{QStringLiteral("131")})
        << "套餐 names 130 too, but that is the item";
    edittest::typeEnter();
    EXPECT_EQ(g->GetValue(QStringLiteral("detailfeeid"), QString(), 3), QStringLiteral("131"));
    EXPECT_EQ(g->GetValue(QStringLiteral("名称"), QString(), 3), QStringLiteral("输液套餐"));
    // Amount is quantity × price, 3 × 12.5 = 37.5; price is amount ÷ quantity, 10 ÷ 3 = 3.3333,
    // kept to four places.
    EXPECT_EQ(fee::AmountOfPrice(QStringLiteral("3"), QStringLiteral("12.5")),
              QStringLiteral("37.5"));
    EXPECT_EQ(fee::PriceOfAmount(QStringLiteral("10"), QStringLiteral("3")),
              QStringLiteral("3.3333"));
}

TEST_F(FeeItems, TheComponentLookupKeepsAndAppliesItsTemplatesTitleLayout)
{
    auto d = modify(130);
    TkivInputGrid *g = d->SG;
    d->PC->setCurrentWidget(d->ts4);
    settle();
    TimerControl::SetManual(true);
    g->setFocus();
    g->SetVisible(g->GetFieldCol(QStringLiteral("名称")), 3, true, false);
    edittest::typeText(QStringLiteral("套餐"));
    TimerControl::FireAll();
    TimerControl::SetManual(false);
    // The lookup's column layout is stored under the param key sgDown_名称 and begins with
    // HideCol:2.
    const QString title = d->QelFormEx1->QelParamMap().getValue(QStringLiteral("sgDown_名称"));
    EXPECT_TRUE(title.startsWith(QStringLiteral("HideCol:2,"), Qt::CaseInsensitive))
        << title.toStdString();
    TkivButtonedEdit *e = g->ButtonedEdit();
    // The edit hides two columns, gives 名称 180 and 编号 70, and reports a negative width for a
    // hidden column.
    EXPECT_EQ(e->QelHideColCount, 2);
    EXPECT_EQ(dropDownWidth(e, QStringLiteral("名称")), 180);
    EXPECT_EQ(dropDownWidth(e, QStringLiteral("编号")), 70);
    EXPECT_LT(dropDownWidth(e, QStringLiteral("detailfeeid")), 0) << "a hidden column is not shown";
}

TEST_F(FeeItems, TheReportTemplateWindowGetsTheChosenTemplate)
{
    QPointer<FakeReportWindow> window;
    bool answer = true;
    // Intercepts form messages: while answer is true, type 8 for the report window's privilege
    // creates a fake window and hands it back through outPr.
    session->OnSendFormMess = [&](QObject *, TQelfmMess &m) {
        if (m.iMessType == 8 && m.iPrivilegeID == Tffee::kReportWindowID && answer) {
            window = new FakeReportWindow;
            m.outPr = static_cast<QObject *>(window.data());
        }
        return 1;
    };
    // Unhooks the callback on every exit from the test, since the callback refers to locals of
    // this scope.
    struct Unhook {
        std::function<void()> run;
        ~Unhook() { run(); }
    } unhook{[this] { session->OnSendFormMess = nullptr; }};
    FakeReportWindow::got.clear();
    auto d = modify(130);
    d->bteMtReport->InitValue(QStringLiteral("1"), QStringLiteral("超声检查报告"));
    d->bteApplyReport->InitValue(QStringLiteral("2"), QStringLiteral("检查申请单"));
    d->PC->setCurrentWidget(d->ts3);
    settle();
    QTest::mouseClick(d->bteMtReportAdd, Qt::LeftButton);
    QTest::mouseClick(d->bteApplyReportAdd, Qt::LeftButton);
    // The report button sends 302 with its value 1 and the apply button sends 301 with 2; each
    // window is shown after its message.
    EXPECT_EQ(FakeReportWindow::got,
              (QStringList{QStringLiteral("302:1"), QStringLiteral("shown"),
                           QStringLiteral("301:2"), QStringLiteral("shown")}));
    settle();
    // The dialog frees the window after showing it, so the QPointer becomes null.
    EXPECT_TRUE(window.isNull()) << "freed after its showing";

    // With no window returned, nothing is recorded, the field keeps its value and the dialog stays
    // open.
    answer = false;
    FakeReportWindow::got.clear();
    QTest::mouseClick(d->bteApplyReportAdd, Qt::LeftButton);
    EXPECT_TRUE(FakeReportWindow::got.isEmpty());
    EXPECT_EQ(d->bteApplyReport->QelValue(), QStringLiteral("2"));
    EXPECT_TRUE(d->isVisible());
}

namespace
{
class FeeList : public FeeItems
{
protected:
    void SetUp() override
    {
        FeeItems::SetUp();
        if (HasFatalFailure())
            return;
        // The clock is hooked before the view opens, so even its first query waits for fire().
        SetTickSource([this] { return now; });
        view = std::make_unique<TfFeeView>();
        show(view.get());
        fire();
    }
    void TearDown() override
    {
        // The view goes first, while the clock it may read is still hooked.
        view.reset();
        SetTickSource(nullptr);
        FeeItems::TearDown();
    }
    void fire()
    {
        // Moves the clock exactly by the list's wait, so the pending query is due on this tick.
        now += TfTreeBase::kListWaitMs;
        if (TQelEventEx *e =
                view->QelFormEx1->QelEventList().GetEventEx(QLatin1String(TfTreeBase::kQueryEvent)))
            e->Tick();
        settle();
    }
    void selectItem(const QString &id)
    {
        // The root node lists every class, so any item id can be found.
        clickNode(view->TV, view->TV->GetFirstNode());
        fire();
        const int row = view->SG->FindRow(QStringLiteral("id"), id);
        // A failed assert leaves only this helper; the calling test goes on.
        ASSERT_GT(row, 0) << id.toStdString();
        clickRow(view->SG, row);
    }
    std::unique_ptr<TfFeeView> view;
    qint64 now = 1000000;
};
} // namespace

TEST_F(FeeList, TheRootListsEveryClassAndANodeItsOwn)
{
    EXPECT_EQ(view->TV->GetFirstNode()->Text(), QStringLiteral("费用种类"));
    // Showing the view selects the first class; clicking the root sets m_sClassid to "0".
    EXPECT_NE(view->m_sClassid, QStringLiteral("0")) << "the first class is chosen on show";
    sent.clear();
    clickNode(view->TV, view->TV->GetFirstNode());
    fire();
    EXPECT_EQ(view->m_sClassid, QStringLiteral("0"));
    const QStringList all = listed(view->SG);
    EXPECT_TRUE(all.contains(QStringLiteral("血常规")));
    EXPECT_TRUE(all.contains(QStringLiteral("静脉输液")));
    clickNode(view->TV, nodeById(view->TV, QStringLiteral("4")));
    fire();
    const QStringList own = listed(view->SG);
    EXPECT_TRUE(own.contains(QStringLiteral("入院检查套餐")));
    EXPECT_FALSE(own.contains(QStringLiteral("静脉输液")));
    // Class 1, a drug class, has no node in the tree.
    EXPECT_EQ(nodeById(view->TV, QStringLiteral("1")), nullptr) << "drug classes are not offered";
}

TEST_F(FeeList, AddStartsInTheChosenClassWithItsCategory)
{
    clickNode(view->TV, nodeById(view->TV, QStringLiteral("4")));
    fire();
    QString cls, category;
    qeltest::WhenShown<Tffee> act([&](Tffee *d) {
        cls = d->bteFeeClass->QelValue();
        category = d->cmbdtCateGory->QelValue();
        d->setModalResult(2);
    });
    // Adding from class 4 opens the dialog with class 4 and that class's stored category; result 2
    // closes it.
    view->act_Add->Execute(view.get());
    EXPECT_EQ(act.shown, 1);
    EXPECT_EQ(cls, QStringLiteral("4"));
    const QString stored =
        scalar(QStringLiteral("select category from T_Bas_Fee_Class where id = 4"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(category, stored);
}

TEST_F(FeeList, HidingAnItemAsksTogglesAndNeedsTheModifyRight)
{
    selectItem(QStringLiteral("100"));
    // Ctrl+T asks, then flips tx between 1 and 0; the next press asks to show the item again.
    ctrlKey(view->SG, Qt::Key_T);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否屏蔽【血常规】")});
    EXPECT_EQ(field(100, "tx"), QStringLiteral("1"));
    fire();
    boxes.clear();
    ctrlKey(view->SG, Qt::Key_T);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否显示【血常规】")});
    EXPECT_EQ(field(100, "tx"), QStringLiteral("0"));

    // On no, tx stays 0.
    boxAnswer = IDNO;
    fire();
    ctrlKey(view->SG, Qt::Key_T);
    EXPECT_EQ(field(100, "tx"), QStringLiteral("0"));

    boxAnswer = IDYES;
    boxes.clear();
    // Without right 80111002 no question is asked and nothing changes.
    session->onGetPrivilege = [](qint64 id) { return id == 80111002 ? 0 : 1; };
    ctrlKey(view->SG, Qt::Key_T);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(field(100, "tx"), QStringLiteral("0"));
}

namespace
{
// The fee-class dialog of the class list, as the item dialog borrows it: it saves class 5.
class FakeFeeClassDialog : public TfInputBase
{
public:
    FakeFeeClassDialog() { FormCreate(); }
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        // Records the options as "opt,value,privilege", e.g. "1,,80103001" for an add.
        opened = QStringLiteral("%1,%2,%3").arg(iOpt).arg(sValue).arg(iPrivilegeID);
        return TfInputBase::initFm(iOpt, sValue, iPrivilegeID);
    }
    static inline QString opened;

protected:
    // Saves class 6 as soon as it shows.
    void showEvent(QShowEvent *e) override
    {
        TfInputBase::showEvent(e);
        // The zero-delay shot runs after the show, once the modal loop has started; it reports
        // class 6 as saved and closes with result 1.
        QTimer::singleShot(0, this, [this] {
            m_isOK = true;
            m_sOnlyid = QStringLiteral("6");
            setModalResult(1);
        });
    }
};
} // namespace

TEST_F(FeeItems, ACopySavedWithTheCopiedCodeIsAskedAboutTheCode)
{
    auto d = modify(130);
    // Copy mode generates a new code, and the test puts the original's F130 back.
    ctrlKey(d.get(), Qt::Key_T);
    ASSERT_EQ(d->btnCopy->text(), QStringLiteral("取消"));
    d->edtCode->setText(QStringLiteral("F130"));
    boxAnswer = IDNO;
    save(d.get());
    // The taken code raises the question; on no the field is marked, no database UNIQUE text
    // reaches the hint, and nothing is saved.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("编号【F130】已存在！是否重新生成新编号？")});
    EXPECT_TRUE(d->edtCode->QelErrorState());
    EXPECT_EQ(d->edtCode->toolTip(), QStringLiteral("编号已存在"));
    EXPECT_FALSE(hintText().contains(QStringLiteral("UNIQUE"))) << hintText().toStdString();
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Fee_Dict where name = "
                                    "'入院检查套餐'")),
              QStringLiteral("1"));

    boxes.clear();
    boxAnswer = IDYES;
    // On yes a new code is generated, and the copy is saved next to the original, which keeps
    // F130.
    save(d.get());
    ASSERT_TRUE(d->m_isOK);
    EXPECT_NE(d->edtCode->text(), QStringLiteral("F130"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Fee_Dict where name = "
                                    "'入院检查套餐'")),
              QStringLiteral("2"));
    EXPECT_EQ(field(130, "code"), QStringLiteral("F130"));
}

TEST_F(FeeItems, QuickAddsSelectTheNewUnitAndTheNewClass)
{
    // The module lends its fee-class dialog; the test takes it away, then lends a double,
    // and gives the module's back at the end.
    qel::module::SetWindow(QStringLiteral("TfFeeClass"), nullptr);
    struct Restore {
        ~Restore()
        {
            qel::module::SetWindow(QStringLiteral("TfFeeClass"),
                                   []() -> TQelForm * { return new TfFeeClass(); });
        }
    } restore;
    auto d = add(QStringLiteral("换药"), QStringLiteral("5"));
    QString type;
    // The unit dialog opens with type 3, saves a new unit and is closed if it is still open.
    qeltest::WhenShown<TfUnitsManager> unit([&](TfUnitsManager *u) {
        type = u->cbbType->QelValue();
        u->chkSeries->setChecked(false);
        u->edtName->setText(QStringLiteral("疗程"));
        ctrlKey(u, Qt::Key_S);
        if (u->isVisible())
            u->setModalResult(2);
    });
    QTest::mouseClick(d->btnUnitAdd, Qt::LeftButton);
    EXPECT_EQ(unit.shown, 1);
    EXPECT_EQ(type, QStringLiteral("3"));
    const QString code = scalar(
        QStringLiteral("select code from T_Bas_code_detail where classid = 7 and name = '疗程'"));
    ASSERT_FALSE(code.isEmpty());
    // The new unit's code and name are selected in the item's unit field.
    EXPECT_EQ(d->bteUnit->QelValue(), code);
    EXPECT_EQ(d->bteUnit->text(), QStringLiteral("疗程"));

    // Without the class list's dialog the button is hidden and does nothing.
    EXPECT_FALSE(d->btnFeeClassAdd->isVisible());
    // Calling the handler directly is also refused, with a hint.
    d->btnFeeClassAddClick();
    EXPECT_EQ(hintText(), QStringLiteral("费用种类窗口不可用"));

    qel::module::SetWindow(QStringLiteral("TfFeeClass"), [] { return new FakeFeeClassDialog; });
    auto withClasses = add(QStringLiteral("换药"), QStringLiteral("5"));
    EXPECT_TRUE(withClasses->btnFeeClassAdd->isVisible());
    withClasses->bteFeeClass->SetValue(QStringLiteral("4"), true);
    QTest::mouseClick(withClasses->btnFeeClassAdd, Qt::LeftButton);
    // The class dialog opens in add mode under privilege 80103001, and the returned id 6 is
    // selected along with its stored name.
    EXPECT_EQ(FakeFeeClassDialog::opened, QStringLiteral("1,,80103001"));
    EXPECT_EQ(withClasses->bteFeeClass->QelValue(), QStringLiteral("6"));
    EXPECT_EQ(withClasses->bteFeeClass->text(), QStringLiteral("床位费"));
}
