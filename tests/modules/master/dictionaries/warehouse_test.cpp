// Warehouses end to end on the stand-in server: the kinds, the exclusive flags, the class
// and supplier choices, the grants written with a new warehouse, and the disable guard.

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skinned_controls.h"
#include "modules/master/dictionaries/commodities_class.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/input_base.h"
#include "modules/master/dictionaries/supplier_dialog.h"
#include "modules/master/dictionaries/warehouse_dialog.h"
#include "modules/master/dictionaries/warehouse_view.h"
#include "modules/master/master_table.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>
#include <QTimer>

using namespace qelmastertest;

namespace
{
// The class dialog another window lends: records how it was opened and, once shown, runs
// the test's step as the user's add and closes.
class ClassDialogDouble : public TfInputBase
{
public:
    ClassDialogDouble() { FormCreate(); }
    // Stores how it was opened as "option/value/privilege" in the static opened, for example
    // "1/2/80106001", which the test compares afterwards.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        TfInputBase::initFm(iOpt, sValue, iPrivilegeID);
        opened = QStringLiteral("%1/%2/%3").arg(iOpt).arg(sValue).arg(iPrivilegeID);
        return true;
    }
    // Both statics are shared by every instance; the test sets onShown to null again when it is
    // done.
    static inline QString opened;
    static inline std::function<void(ClassDialogDouble *)> onShown;

protected:
    void showEvent(QShowEvent *e) override
    {
        TfInputBase::showEvent(e);
        // A zero-delay timer runs the step after the show returns to the event loop, while the
        // dialog is open. setModalResult(1) then closes it.
        QTimer::singleShot(0, this, [this] {
            if (onShown)
                onShown(this);
            setModalResult(1);
        });
    }
};

class Warehouses : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Removes warehouses above id 4 and their grants, grants first, and resets the flags of
        // warehouses 1 to 4, which later tests count on ("4").
        exec(QStringLiteral("delete from T_Sys_Role_Dwh where dwhid > 4"));
        exec(QStringLiteral("delete from T_Bas_Drug_Warehouse where id > 4"));
        exec(QStringLiteral("update T_Bas_Drug_Warehouse set state = 0, lotnoflag = 0, "
                            "negativeflag = 1"));
        // Stock rows from id 900 up belong to the tests and are removed; lower rows keep warehouse
        // 1 in stock.
        exec(QStringLiteral("delete from T_Stk_Stock where id >= 900"));
        exec(QStringLiteral("delete from T_Bas_Suppliers_linkman"));
        exec(QStringLiteral("delete from T_Bas_Suppliers"));
        exec(QStringLiteral(
            "insert into T_Bas_Suppliers(id, code, name, pinyin) values "
            "(1, '00001', '华东医药公司', 'HD'), (2, '00002', '康泰器械公司', 'KT')"));
    }
    int roles() { return scalar(QStringLiteral("select count(*) from T_Sys_Role")).toInt(); }
    QString warehouseCount()
    {
        return scalar(QStringLiteral("select count(*) from T_Bas_Drug_Warehouse"));
    }
};
} // namespace

TEST_F(Warehouses, NegativeStockExcludesLotKeeping)
{
    TfDrugWh d;
    ASSERT_TRUE(d.initFm(1, QString(), 80105001));
    show(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("药品仓库【增加】"));
    ASSERT_FALSE(d.chkLotNo->isChecked());
    // Clicks 6 pixels from the left edge, at half height, so the click lands on the box. Ticking
    // negative stock unticks lot keeping and locks it.
    QTest::mouseClick(d.chkNegative, Qt::LeftButton, {}, QPoint(6, d.chkNegative->height() / 2));
    EXPECT_TRUE(d.chkNegative->isChecked());
    EXPECT_FALSE(d.chkLotNo->isChecked());
    EXPECT_FALSE(d.chkLotNo->isEnabled());
    const auto clickNegative = [&d] {
        QTest::mouseClick(d.chkNegative, Qt::LeftButton, {},
                          QPoint(6, d.chkNegative->height() / 2));
    };
    clickNegative();
    EXPECT_TRUE(d.chkLotNo->isEnabled()) << "unticking gives the other box back";
    // Third click ticks the negative box again before the name is filled and the warehouse saved.
    clickNegative();
    d.edtName->setText(QStringLiteral("急诊药房"));
    ASSERT_TRUE(d.FunSave());
    // Joins negativeflag, lotnoflag and itemtype with slashes so one comparison checks all three.
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(2), negativeflag) + '/' + "
                                    "convert(varchar(2), lotnoflag) + '/' + convert(varchar(2), "
                                    "itemtype) from T_Bas_Drug_Warehouse where name = '急诊药房'")),
              QStringLiteral("0/1/0"));
}

TEST_F(Warehouses, AWarehouseWithStockOpensWithLotKeepingLocked)
{
    // Requires seed stock in warehouse 1; the lot box locks only for a warehouse that holds stock.
    ASSERT_GT(scalar(QStringLiteral("select count(*) from T_Stk_Stock where dwhId = 1")).toInt(),
              0);
    TfDrugWh d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("1"), 80105002));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("药品仓库【修改】"));
    EXPECT_TRUE(d.chkLotNo->isChecked());
    EXPECT_FALSE(d.chkLotNo->isEnabled());
    // The supplier list keeps a trailing comma: supplier 1 alone reads "1,".
    EXPECT_EQ(d.SupplierList(), QStringLiteral("1,"));

    TfDrugWh empty;
    // Warehouse 2 is set to lotnoflag 0 and its stock removed. It then opens with the lot box
    // ticked but free to change.
    exec(QStringLiteral("update T_Bas_Drug_Warehouse set lotnoflag = 0 where id = 2"));
    exec(QStringLiteral("delete from T_Stk_Stock where dwhId = 2"));
    ASSERT_TRUE(empty.initFm(2, QStringLiteral("2"), 80105002));
    EXPECT_TRUE(empty.chkLotNo->isChecked());
    EXPECT_TRUE(empty.chkLotNo->isEnabled());
}

TEST_F(Warehouses, KindsSetCaptionBoxesAndTree)
{
    struct Case {
        const char *type, *caption, *top;
        bool lot, negative, recipe;
    };
    // Item type 1 gives top class 2, type 2 gives class 3, and type 7 gives drug warehouses under
    // class 1. Only type 7 shows the negative box and enables the recipe type.
    for (const Case c : {Case{"1", "卫材仓库【增加】", "2", true, false, false},
                         Case{"2", "物资仓库【增加】", "3", false, false, false},
                         Case{"7", "药品仓库【增加】", "1", true, true, true}}) {
        SCOPED_TRACE(c.type);
        TfDrugWh d;
        // Set before initFm, which the caption, the boxes and the tree follow.
        d.m_sItemType = QLatin1String(c.type);
        ASSERT_TRUE(d.initFm(1, QString(), 80105001));
        show(&d);
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(d.m_sType, QLatin1String(c.top));
        EXPECT_EQ(d.chkLotNo->isVisible(), c.lot);
        EXPECT_EQ(d.chkNegative->isVisible(), c.negative);
        EXPECT_EQ(d.cbeRecipeType->isEnabled(), c.recipe);
        ASSERT_GT(d.TV->NodeCount(), 0);
        EXPECT_EQ(d.TV->Node(0)->Data()->sID, QLatin1String(c.top)) << "the kind's own classes";
    }
}

TEST_F(Warehouses, TwoTopClassesAreRefused)
{
    // Puts class 2 into the drug kind for this test so two top classes can be ticked; the last
    // line restores it.
    exec(QStringLiteral("update T_Bas_Commodities_Class set itemtype = 0 where id = 2"));
    TfDrugWh d;
    ASSERT_TRUE(d.initFm(1, QString(), 80105001));
    show(&d);
    d.edtName->setText(QStringLiteral("混合库"));
    clickNode(d.TV, nodeById(d.TV, QStringLiteral("1")), true);
    clickNode(d.TV, nodeById(d.TV, QStringLiteral("2")), true);
    // Ticking nodes under top classes 1 and 2 mixes them. The save is refused with the hint, and
    // no fifth warehouse is written.
    EXPECT_TRUE(d.TopClassesMixed());
    EXPECT_FALSE(d.FunSave());
    EXPECT_EQ(hintText(), QString::fromUtf8(TfDrugWh::kTopClassRefused));
    EXPECT_EQ(warehouseCount(), QStringLiteral("4"));
    // 2 and 21 both lie under one top class, so they do not count as mixed.
    d.TV->SetTreeID(QStringLiteral("2,21"));
    EXPECT_FALSE(d.TopClassesMixed());
    exec(QStringLiteral("update T_Bas_Commodities_Class set itemtype = 1 where id = 2"));
}

TEST_F(Warehouses, AddGrantsEveryRoleInTheSameTransaction)
{
    // Needs more than one role, so "every role" is more than a single grant.
    ASSERT_GT(roles(), 1);
    {
        TfDrugWh d;
        ASSERT_TRUE(d.initFm(1, QString(), 80105001));
        show(&d);
        d.edtName->setText(QStringLiteral("失败库"));
        // A refused grant insert also removes the warehouse insert, because both belong to one
        // transaction.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Sys_Role_Dwh"));
        EXPECT_FALSE(d.FunSave());
        EXPECT_EQ(fault.hits(), 1);
        EXPECT_EQ(warehouseCount(), QStringLiteral("4")) << "no warehouse without its grants";
        sessionErrors.clear();
    }
    TfDrugWh d;
    ASSERT_TRUE(d.initFm(1, QString(), 80105001));
    show(&d);
    d.edtName->setText(QStringLiteral("新药库"));
    // Ticks class 111 and supplier row 2. After the save, supplierlist is "2," and classlist holds
    // 11 as well.
    d.TV->SetTreeID(QStringLiteral("111"));
    d.SG->SetChecked(true, 2);
    ASSERT_TRUE(d.FunSave());
    const QString id =
        scalar(QStringLiteral("select id from T_Bas_Drug_Warehouse where name = '新药库'"));
    EXPECT_EQ(d.m_sOnlyid, id);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from T_Sys_Role_Dwh where dwhid = ") + id).toInt(),
        roles());
    EXPECT_EQ(
        scalar(QStringLiteral("select supplierlist from T_Bas_Drug_Warehouse where id = ") + id),
        QStringLiteral("2,"));
    // Commas are wrapped around classlist so ",11," matches the whole id 11 and not 111.
    EXPECT_TRUE(scalar(QStringLiteral("select ',' + classlist + ',' from T_Bas_Drug_Warehouse "
                                      "where id = ") +
                       id)
                    .contains(QStringLiteral(",11,")));
}

TEST_F(Warehouses, DisableIsRefusedWhileStockIsHeld)
{
    TfDrugWhView view;
    show(&view);
    // The first listed warehouse, id 1, holds stock. Disabling it is refused with the hint, before
    // any question is asked.
    ASSERT_EQ(listed(view.SG, "id").value(0), QStringLiteral("1"));
    clickRow(view.SG, 1);
    ctrlKey(view.SG, Qt::Key_D);
    EXPECT_EQ(hintText(), QString::fromUtf8(TfDrugWhView::kInUse));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Bas_Drug_Warehouse where id = 1")),
              QStringLiteral("0"));

    // Stock booked while the user confirms keeps the warehouse in use.
    const int row = listed(view.SG, "id").indexOf(QStringLiteral("2")) + 1;
    ASSERT_GT(row, 0);
    exec(QStringLiteral("update T_Stk_Stock set stocknum = 0 where dwhId = 2"));
    // Empties warehouse 2's stock, then books 5 more while the user confirms with Yes (6). The
    // refusal after the answer shows that stock is checked again once the question is answered.
    onBox = [this](const QString &) {
        exec(QStringLiteral("insert into T_Stk_Stock(id, dwhId, goodsid, stockno, stocknum) "
                            "values (900, 2, 1001, 'X900', 5)"));
        return 6;
    };
    clickRow(view.SG, row);
    ctrlKey(view.SG, Qt::Key_D);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Bas_Drug_Warehouse where id = 2")),
              QStringLiteral("0"));
    EXPECT_EQ(hintText(), QString::fromUtf8(TfDrugWhView::kInUse));

    onBox = nullptr;
    // With the booked stock removed, the disable goes through and state becomes 1.
    exec(QStringLiteral("delete from T_Stk_Stock where id = 900"));
    clickRow(view.SG, row);
    ctrlKey(view.SG, Qt::Key_D);
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Bas_Drug_Warehouse where id = 2")),
              QStringLiteral("1"));
}

TEST_F(Warehouses, ASupplierAddedFromTheDialogKeepsEarlierTicks)
{
    TfDrugWh d;
    ASSERT_TRUE(d.initFm(1, QString(), 80105001));
    show(&d);
    // Ticks row 1 before adding a supplier through the dialog.
    d.SG->SetChecked(true, 1);
    const int before = d.SG->GetUseRowCount();
    qeltest::WhenShown<TfSupplier> act([&](TfSupplier *s) {
        s->edtName->setText(QStringLiteral("新华药业"));
        qel::baseforms::SetLookupValue(s->bteType, QStringLiteral("1"),
                                       QStringLiteral("药品供应商"));
        ctrlKey(s, Qt::Key_S);
        s->setModalResult(2);
    });
    QTest::mouseClick(d.btnSupplierAdd, Qt::LeftButton);
    settle();
    EXPECT_EQ(act.shown, 1);
    // The re-read grid has one more row; row 1 is still ticked, and the current row is the new
    // supplier at index before.
    EXPECT_EQ(d.SG->GetUseRowCount(), before + 1);
    EXPECT_TRUE(d.SG->GetChecked(1));
    EXPECT_EQ(d.SG->Row(), before);
    EXPECT_EQ(d.SG->GetValue(QStringLiteral("name"), QString(), before),
              QStringLiteral("新华药业"));
}

TEST_F(Warehouses, ClassesStillInUseAreTickedAgainOnSave)
{
    // Moves item 1001 into class 13 so warehouse 1 holds goods of that class. The last two lines
    // restore the classlist and the item's class 112.
    exec(QStringLiteral(
        "update T_Bas_Commodities_Dict set commoditiesclassid = 13 where id = 1001"));
    TfDrugWh d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("1"), 80105002));
    show(&d);
    clickNode(d.TV, nodeById(d.TV, QStringLiteral("13")), true);
    clickNode(d.TV, nodeById(d.TV, QStringLiteral("12")), true);
    ASSERT_TRUE(d.FunSave()) << boxes.join(QLatin1Char('|')).toStdString() << " / "
                             << hintText().toStdString() << " / "
                             << sessionErrors.join(QLatin1Char('|')).toStdString();
    // Of the two unticked classes, only 13 is still in use. The save ticks it again and names it
    // (中草药) in a box, while 12 stays unticked.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("已存在的分类【中草药,】 不可修改 已默认选中")});
    const QString classes = QLatin1Char(',') +
                            scalar(QStringLiteral("select classlist from T_Bas_Drug_Warehouse "
                                                  "where id = 1")) +
                            QLatin1Char(',');
    EXPECT_TRUE(classes.contains(QStringLiteral(",13,"))) << classes.toStdString();
    EXPECT_FALSE(classes.contains(QStringLiteral(",12,"))) << classes.toStdString();
    exec(QStringLiteral("update T_Bas_Drug_Warehouse set classlist = '1,11,12,13' where id = 1"));
    exec(QStringLiteral("update T_Bas_Commodities_Dict set commoditiesclassid = 112 where id = 1001"));
}

TEST_F(Warehouses, AClassAddedFromTheDialogKeepsEarlierTicks)
{
    // The module lends its class dialog; the test takes it away, then lends a double.
    qel::module::SetWindow(QStringLiteral("TfCommoditiesClass"), nullptr);
    {
        TfDrugWh without;
        EXPECT_FALSE(without.btnClassAdd->isEnabled()) << "no class dialog registered";
    }
    qel::module::SetWindow(QStringLiteral("TfCommoditiesClass"),
                           []() -> TQelForm * { return new ClassDialogDouble; });
    // The double's step adds class 23 under class 2 and reports it as the saved record.
    ClassDialogDouble::onShown = [this](ClassDialogDouble *d) {
        exec(QStringLiteral("insert into T_Bas_Commodities_Class(id, code, name, parentid, "
                            "itemtype) values (23, '23', '缝合线', 2, 1)"));
        d->m_sOnlyid = QStringLiteral("23");
        d->m_isOK = true;
    };
    TfDrugWh d;
    // Item type 1 gives top class 2, so the class dialog is opened as "1/2/80106001".
    d.m_sItemType = QStringLiteral("1");
    ASSERT_TRUE(d.initFm(1, QString(), 80105001));
    show(&d);
    ASSERT_TRUE(d.btnClassAdd->isEnabled());
    clickNode(d.TV, nodeById(d.TV, QStringLiteral("21")), true);
    QTest::mouseClick(d.btnClassAdd, Qt::LeftButton);
    settle();
    // The real dialog is registered again and the step cleared before the first assert below can
    // stop the test.
    qel::module::SetWindow(QStringLiteral("TfCommoditiesClass"),
                           []() -> TQelForm * { return new TfCommoditiesClass(); });
    ClassDialogDouble::onShown = nullptr;
    exec(QStringLiteral("delete from T_Bas_Commodities_Class where id = 23"));
    EXPECT_EQ(ClassDialogDouble::opened, QStringLiteral("1/2/80106001")) << "under top class 2";
    // Reading the tree again shows 23 and selects it, and the earlier tick on 21 stays while 22
    // remains unticked.
    ASSERT_NE(nodeById(d.TV, QStringLiteral("23")), nullptr) << "the tree read again";
    EXPECT_EQ(d.TV->GetSelectNodeID(), QStringLiteral("23"));
    EXPECT_TRUE(d.TV->GetNodeChecked(nodeById(d.TV, QStringLiteral("21"))));
    EXPECT_FALSE(d.TV->GetNodeChecked(nodeById(d.TV, QStringLiteral("22"))));
}

TEST_F(Warehouses, SearchesFindTheNextMatchAndWrap)
{
    TfDrugWh d;
    ASSERT_TRUE(d.initFm(1, QString(), 80105001));
    show(&d);
    // The tree starts with node 11 selected.
    ASSERT_EQ(d.TV->GetSelectNodeID(), QStringLiteral("11")) << "the second node to start with";
    d.edtDrugClassSearch->setFocus();
    typeText(d.edtDrugClassSearch, QStringLiteral("中"));
    QStringList found;
    for (int i = 0; i < 3; ++i) {
        // Each Return moves to the next match of "中" after the selected node: 12, then 13, then it
        // wraps back to 12.
        QTest::keyClick(d.edtDrugClassSearch, Qt::Key_Return);
        found << d.TV->GetSelectNodeID();
    }
    EXPECT_EQ(found,
              (QStringList{QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("12")}));
    d.TV->setFocus();
    QTest::keyClick(d.TV, Qt::Key_Return);
    EXPECT_TRUE(d.edtSupplierSearch->hasFocus()) << "Enter in the tree goes on to the suppliers";

    typeText(d.edtSupplierSearch, QStringLiteral("器械"));
    // "器械" matches 康泰器械公司 in row 2. F3 finds no other match and stays on row 2.
    QTest::keyClick(d.edtSupplierSearch, Qt::Key_Return);
    EXPECT_TRUE(d.SG->hasFocus());
    EXPECT_EQ(d.SG->Row(), 2);
    QTest::keyClick(d.SG, Qt::Key_F3);
    EXPECT_EQ(d.SG->Row(), 2) << "no other match: the search stops where it started";
    // Return with an empty search still moves focus to the supplier grid.
    d.edtSupplierSearch->clear();
    d.edtSupplierSearch->setFocus();
    QTest::keyClick(d.edtSupplierSearch, Qt::Key_Return);
    EXPECT_TRUE(d.SG->hasFocus());
}
