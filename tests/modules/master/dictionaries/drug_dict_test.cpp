// The drug dictionary on the stand-in server: the dialog's checks, the in-use locks and copy
// mode, the unit grid (cell rights, prices, further rows, default price, the unit search),
// the one-transaction save with its log lines, and the drug list's own filters and actions.
//
// Fixture: the demo's drugs 1010000 (阿司匹林肠溶片, in use: a prescription waits to be
// dispensed) and 1010001 (二甲双胍片, not in use), each 片 (11) packed by 10 in 盒 (17), base
// price 0.5 / 0.6, in kind 西药 (11, path 0_1_11_), drug class 12, Western route 口服.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/edit_shared.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skinned_controls.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/commodities_class.h"
#include "modules/master/dictionaries/drug_dict.h"
#include "modules/master/dictionaries/drug_dict_view.h"
#include "modules/master/dictionaries/fee_class.h"
#include "modules/master/dictionaries/units_dialog.h"
#include "modules/master/master_table.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/timer.h"
#include "tests/controls/grids/edits/edit_test_support.h"
#include "tests/modules/master/dictionaries/list_clock.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace qelmastertest;
namespace drug = qel::master::drug;

namespace
{
// Fixture for the drug dialog and the drug list. SetUp puts the two demo drugs and their unit rows
// back into a known state before each test, so tests may change them freely.
class DrugDict : public WithListClock<MasterWindowTest>
{
protected:
    void SetUp() override
    {
        WithListClock::SetUp();
        if (HasFatalFailure())
            return;
        // The statements drop drugs above 1010049 and the price, usage and min-stock rows left
        // without a drug. The two demo drugs then get fixed fields and exactly two price rows
        // each. One row is the base unit 11 at ratio 1 (state 1, flag 0). The other is the packing
        // unit 17 at ratio 10 (state 0, flag 1), priced ten times the base (0.5 → 5, 0.4 → 4).
        for (const char *sql : {
                 "delete from T_Bas_Commodities_Dict where itemtype = 0 and id > 1010049",
                 "delete from T_Bas_Drug_Price where drugid not in (select id from "
                 "T_Bas_Commodities_Dict) or drugid in (1010000, 1010001)",
                 "delete from T_Bas_Drug_Usage where drugid not in (select id from "
                 "T_Bas_Commodities_Dict)",
                 "delete from T_Bas_Drug_Warehouse_Stockminnum where goodsid not in (select id "
                 "from T_Bas_Commodities_Dict)",
                 "update T_Bas_Commodities_Dict set packingratio = 10, name = '阿司匹林肠溶片', "
                 "code = '101001', tx = '0', state = 0, dosage = 1, dosageunitcode = '11', "
                 "speccode = '10mg*10' where id = 1010000",
                 "update T_Bas_Commodities_Dict set packingratio = 10, name = '二甲双胍片', "
                 "code = '101002', tx = '0', state = 0, dosage = 1, dosageunitcode = '11', "
                 "speccode = '10mg*10' where id = 1010001",
                 "insert into T_Bas_Drug_Price(drugid, unit, uprice, cprice, mprice, "
                 "packingratio, state, flag) values (1010000, '11', 0.5, 0.4, 0, 1, 1, 0), "
                 "(1010000, '17', 5, 4, 0, 10, 0, 1), (1010001, '11', 0.6, 0.48, 0, 1, 1, 0), "
                 "(1010001, '17', 6, 4.8, 0, 10, 0, 1)",
                 "delete from t_bas_code_detail where classid = 7 and code in ('1010001', "
                 "'1010002')"})
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
        // With parameters 83 and 84 at 1, the in-use drug's unit and price fields come up
        // disabled. Tests that need them editable set both to 0. Parameter 4 at 1.15 is the ratio
        // the equal buttons price by.
        sysParam("83", "1");
        sysParam("84", "1");
        sysParam("4", "1.15");
        // With m_cpPri on, the list shows the cost price column and the dialog the edtcprice
        // field. The last list test turns it off to see them hidden.
        session->m_cpPri = true;
    }
    // Only the in-memory parameter map is written, as an "I:" value, so the value holds for every
    // dialog opened after the call. SetUp writes the fixture values again for each test.
    static void sysParam(const char *key, const char *value)
    {
        GetAppPara()->m_ParamMap.setValue(QStringLiteral("Param_") + QLatin1String(key),
                                          QStringLiteral("I:") + QLatin1String(value));
    }
    // Mode 2 loads an existing drug by id. If initFm fails, the failure is recorded, but the
    // dialog is still shown and returned.
    std::unique_ptr<TfDrugDict> modify(qint64 id)
    {
        auto d = std::make_unique<TfDrugDict>();
        EXPECT_TRUE(d->initFm(2, QString::number(id), 80121002));
        show(d.get());
        return d;
    }
    // A new drug with every required field filled: 片 packed by ratio in 盒.
    std::unique_ptr<TfDrugDict> add(const QString &name, const QString &ratio = QStringLiteral("20"))
    {
        // Mode 1 opens an empty new drug. Every lookup is then set by value with its display text,
        // so only the field a test breaks can fail a check.
        auto d = std::make_unique<TfDrugDict>();
        EXPECT_TRUE(d->initFm(1, QString(), 80121001));
        show(d.get());
        d->edtName->setText(name);
        d->BtnCommoditiesclass->SetValue(QStringLiteral("11"), true);
        d->BtnType->SetValue(QStringLiteral("1"), true);
        d->BtnForm->SetValue(QStringLiteral("1"), true);
        d->BtnDrugclass->SetValue(QStringLiteral("12"), true);
        d->BtnFeeclass->SetValue(QStringLiteral("1"), true);
        d->BtnBaseunit->SetValue(QStringLiteral("11"), true);
        d->BtnPackingunit->SetValue(QStringLiteral("17"), true);
        // At ratio 20 with prices 2.5 and 2, the packing row is priced 50 and 40, as the unit grid
        // test traces.
        d->edtPackingratio->setText(ratio);
        d->edtUprice->setText(QStringLiteral("2.5"));
        d->edtcprice->setText(QStringLiteral("2"));
        return d;
    }
    // Ctrl+S on the dialog saves. Tests read the outcome from m_isOK, the hint text and the
    // recorded message boxes.
    void save(TfDrugDict *d) { ctrlKey(d, Qt::Key_S); }
    // The box's text replaced by typing, as a user selects it and types over it.
    static void retype(TkivLabeledEdit *e, const QString &text)
    {
        // Typing goes through the edit's own key handling, which setText skips. This is why "-0"
        // typed into the price comes out as "0".
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        typeText(e, text);
    }
    // Each record becomes its trimmed fields joined by sep. A query that opens no result set gives
    // an empty list, and a failed open is a test failure.
    QStringList rows(const QString &sql, const QString &sep = QStringLiteral("|"))
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false))
            << client->LastError().toStdString();
        QStringList out;
        if (!q.Active())
            return out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList fields;
            for (int i = 0; i < q.FieldCount(); ++i)
                fields << q.Fields(i)->AsString().trimmed();
            out << fields.join(sep);
        }
        return out;
    }
    // "unit:uprice:cprice:ratio:state:flag" of a drug's stored unit rows, by flag.
    QStringList prices(const QString &id)
    {
        // The rows are sorted by flag, then id, so the base row (flag 0) comes before the packing
        // row (1) and any further rows (2). Numbers appear as the server formats them, e.g.
        // "11:0.5:0.4:1:1:0".
        return rows(QStringLiteral("select unit, uprice, cprice, packingratio, state, flag from "
                                   "T_Bas_Drug_Price where drugid = ") +
                        id + QStringLiteral(" order by flag, id"),
                    QStringLiteral(":"));
    }
    QString field(const QString &id, const char *column)
    {
        return scalar(QStringLiteral("select %1 from T_Bas_Commodities_Dict where id = %2")
                          .arg(QLatin1String(column), id));
    }
    QString errorOf(QWidget *w) const
    {
        // The tooltip is returned only when the widget is an IQelEdit in its error state.
        // Otherwise the result is empty, so comparing it with QString() checks that a field is not
        // marked.
        auto *e = dynamic_cast<IQelEdit *>(w);
        return e && e->QelErrorState() ? w->toolTip() : QString();
    }
    static QString cell(TkivInputGrid *g, const char *f, int row)
    {
        return g->GetValue(QLatin1String(f), QString(), row);
    }
    // The editor a unit grid cell opens when the price tab is shown and the cell is reached;
    // null, with a failure, when it opens none.
    QWidget *unitCellEditor(TfDrugDict *d, const char *field, int row)
    {
        // The price tab must be current and settled before the grid can open an editor on a cell.
        // SetVisible moves to the cell, and whatever widget then has focus is taken as its editor.
        // Focus left on the grid itself, or on nothing, means no editor opened.
        TkivInputGrid *g = d->SG;
        d->PC->setCurrentWidget(d->ts2);
        settle();
        g->setFocus();
        g->SetVisible(g->GetFieldCol(QLatin1String(field)), row, true, false);
        QWidget *editor = QApplication::focusWidget();
        if (!editor || editor == g) {
            ADD_FAILURE() << "the cell opens no editor";
            return nullptr;
        }
        return editor;
    }
};

} // namespace

TEST_F(DrugDict, EveryCheckMarksItsFieldWithItsText)
{
    exec(QStringLiteral("insert into T_Bas_Drug_Price(drugid, unit) values (0, '')"));
    // Each case breaks one field of an otherwise complete new drug. marked names the widget whose
    // tooltip must carry text; when marked is null, CheckFMErr must pass.
    struct Case {
        const char *name;
        std::function<void(TfDrugDict *)> change;
        std::function<QWidget *(TfDrugDict *)> marked; // null: no error
        const char *text;
    };
    const auto code = [](TfDrugDict *d) -> QWidget * { return d->edtCode; };
    const auto ratio = [](TfDrugDict *d) -> QWidget * { return d->edtPackingratio; };
    const Case cases[] = {
        {"code too long",
         [](TfDrugDict *d) {
             // Raising the length limit first keeps all 21 characters in the box, since a line
             // edit cuts text longer than its limit. The refusal must therefore come from the
             // dialog's own range check.
             d->edtCode->setMaxLength(30);
             d->edtCode->setText(QString(21, QLatin1Char('7')));
         },
         code, "编号超出范围"},
        {"code empty", [](TfDrugDict *d) { d->edtCode->clear(); }, code, "编号不可为空"},
        {"no kind", [](TfDrugDict *d) { d->BtnCommoditiesclass->InitValue(QString(), QString()); },
         [](TfDrugDict *d) { return d->BtnCommoditiesclass; }, "药品种类不可为空"},
        {"no type", [](TfDrugDict *d) { d->BtnType->InitValue(QString(), QString()); },
         [](TfDrugDict *d) { return d->BtnType; }, "类型不可为空"},
        {"no form", [](TfDrugDict *d) { d->BtnForm->InitValue(QString(), QString()); },
         [](TfDrugDict *d) { return d->BtnForm; }, "剂型不可为空"},
        {"no drug class", [](TfDrugDict *d) { d->BtnDrugclass->InitValue(QString(), QString()); },
         [](TfDrugDict *d) { return d->BtnDrugclass; }, "药品分类不可为空"},
        {"no name", [](TfDrugDict *d) { d->edtName->setText(QStringLiteral(" ")); },
         [](TfDrugDict *d) { return d->edtName; }, "名称不可为空"},
        {"no fee class", [](TfDrugDict *d) { d->BtnFeeclass->InitValue(QString(), QString()); },
         [](TfDrugDict *d) { return d->BtnFeeclass; }, "费用分类不可为空"},
        {"no packing unit",
         [](TfDrugDict *d) { d->BtnPackingunit->InitValue(QString(), QString()); },
         [](TfDrugDict *d) { return d->BtnPackingunit; }, "包装单位不可为空"},
        {"ratio empty", [](TfDrugDict *d) { d->edtPackingratio->clear(); }, ratio,
         "包装数不可为空"},
        {"ratio 0", [](TfDrugDict *d) { d->edtPackingratio->setText(QStringLiteral("0")); },
         ratio, "包装数不能小于1"},
        {"no price", [](TfDrugDict *d) { d->edtUprice->clear(); },
         [](TfDrugDict *d) { return d->edtUprice; }, "单价不可为空"},
        {"equal units with ratio 2",
         [](TfDrugDict *d) {
             // The packing unit is set equal to the base unit 11 while the ratio stays above 1.
             // The next case is the reverse: different units at ratio 1.
             d->BtnPackingunit->SetValue(QStringLiteral("11"), true);
             d->edtPackingratio->setText(QStringLiteral("2"));
         },
         ratio, "包装单位与基本单位相同时,包装数必须为1"},
        {"different units with ratio 1",
         [](TfDrugDict *d) { d->edtPackingratio->setText(QStringLiteral("1")); }, ratio,
         "包装数为1时,包装单位与基本单位必须相同"},
        {"no base unit on the packing row",
         [](TfDrugDict *d) { d->SG->SetValue(QStringLiteral("jbunit"), QString(), 2); },
         [](TfDrugDict *d) { return d->BtnBaseunit; }, "基本单位选择错误，请重新选择！"},
        {"all filled", [](TfDrugDict *) {}, nullptr, ""},
    };
    // Each case gets a fresh dialog from add, so one case's change never carries into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = add(QStringLiteral("测试片"));
        c.change(d.get());
        // CheckFMErr returns true when it found an error.
        EXPECT_EQ(d->CheckFMErr(), c.marked != nullptr);
        if (c.marked) {
            EXPECT_EQ(errorOf(c.marked(d.get())), QString::fromUtf8(c.text));
        }
    }
    // No base unit at all: the lookup's own text, and the packing row has no base name.
    auto d = add(QStringLiteral("测试片"));
    // InitValue with an empty value and text clears the lookup. The mark is then the lookup's own
    // empty-field text, not the packing-row text of the case above.
    d->BtnBaseunit->InitValue(QString(), QString());
    EXPECT_TRUE(d->CheckFMErr());
    EXPECT_EQ(errorOf(d->BtnBaseunit), QStringLiteral("基本单位不可为空"));
    // None of these checks opens a message box; each one reports on its field.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DrugDict, ATakenCodeIsRenewedOnYesAndMarkedOnNoAndAChangedRatioOfADrugInUseIsRefused)
{
    auto d = add(QStringLiteral("测试片"));
    // Add mode proposes a code. It is replaced by a code of an existing drug, so the check must
    // ask about it.
    const QString proposed = d->edtCode->text();
    EXPECT_FALSE(proposed.isEmpty());
    d->edtCode->setText(QStringLiteral("101002"));
    boxAnswer = IDYES;
    // Yes renews the code, and the check then passes. The renewed code equals the first proposal
    // because nothing took that code in between.
    EXPECT_FALSE(d->CheckFMErr());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("编号【101002】已存在！是否重新生成新编号？")});
    EXPECT_EQ(d->edtCode->text(), proposed);
    d->edtCode->setText(QStringLiteral("101002"));
    // No keeps the taken code and marks the code field instead.
    boxAnswer = IDNO;
    EXPECT_TRUE(d->CheckFMErr());
    EXPECT_EQ(errorOf(d->edtCode), QStringLiteral("编号已存在"));

    // The drug's own code is no conflict; a changed ratio is, while a prescription waits.
    sysParam("83", "0");
    // Drug 1010000 has a prescription waiting to be dispensed and 1010001 has none. Both pass
    // unchanged, since a drug's own code is no conflict. After the ratio goes from 10 to 12, only
    // 1010000 is refused.
    for (const auto &[id, refused] : {std::pair{1010000, true}, std::pair{1010001, false}}) {
        SCOPED_TRACE(id);
        auto m = modify(id);
        EXPECT_FALSE(m->CheckFMErr());
        m->edtPackingratio->setText(QStringLiteral("12"));
        EXPECT_EQ(m->CheckFMErr(), refused);
        EXPECT_EQ(errorOf(m->edtPackingratio),
                  refused ? QStringLiteral("包装数有修改，药品正在使用中，无法修改！") : QString());
    }
}

TEST_F(DrugDict, TheLeafClassLookupListsLeavesAlthoughTopClassesHaveNoParent)
{
    // A top class without a parent: "id not in (select parentid ...)" would list nothing.
    ASSERT_TRUE(exec(QStringLiteral("update T_Bas_Drug_Class set parentid = null where ID = '1'")));
    // Each leaf arrives as "id|name". Class 111 must be listed, and class 11, which has
    // subclasses, must not.
    const QStringList leaves = rows(drug::LeafDrugClassSql() + QStringLiteral(" order by a.id"));
    EXPECT_TRUE(leaves.contains(QStringLiteral("111|青霉素类")))
        << leaves.join(QLatin1Char(',')).toStdString();
    for (const QString &r : leaves)
        EXPECT_FALSE(r.startsWith(QStringLiteral("11|"))) << "a class with subclasses";
    TfDrugDict d;
    ASSERT_TRUE(d.initFm(1, QString(), 80121001));
    EXPECT_FALSE(d.BtnDrugclass->QelValue().isEmpty()) << "the first leaf is the default";
    // The top class's parent is put back to '0' for the tests that follow.
    exec(QStringLiteral("update T_Bas_Drug_Class set parentid = '0' where ID = '1'"));
}

TEST_F(DrugDict, ADrugInUseLocksItsUnitsAndPriceByParametersAndItsCopyUnlocksThem)
{
    {
        // 1010000 is in use. With 83 and 84 at 1, its ratio, units and retail price are disabled,
        // and the packing-unit add and equal buttons are hidden.
        auto d = modify(1010000);
        EXPECT_TRUE(d->m_bInUse);
        for (QWidget *w : {static_cast<QWidget *>(d->edtPackingratio),
                           static_cast<QWidget *>(d->BtnPackingunit),
                           static_cast<QWidget *>(d->BtnBaseunit),
                           static_cast<QWidget *>(d->edtUprice)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(d->BtnPackingunitAdd->isVisible());
        EXPECT_FALSE(d->btnEqual->isVisible());

        // The copy is a new drug: units open, a new code, no question about the same name.
        ctrlKey(d.get(), Qt::Key_T);
        EXPECT_EQ(d->btnCopy->text(), QStringLiteral("取消"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("药品字典【增加】"));
        EXPECT_FALSE(d->chkSeries->isChecked());
        for (QWidget *w : {static_cast<QWidget *>(d->edtPackingratio),
                           static_cast<QWidget *>(d->BtnPackingunit),
                           static_cast<QWidget *>(d->BtnBaseunit)})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        const QString code = d->edtCode->text();
        EXPECT_NE(code, QStringLiteral("101001"));
        // The copy has the source's name, yet it is saved without any box. It gets a new id and
        // code, and the source's two unit rows are copied as they are, prices included.
        save(d.get());
        EXPECT_TRUE(d->m_isOK);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(',')).toStdString();
        const QString copy = scalar(
            QStringLiteral("select id from T_Bas_Commodities_Dict where code = '") + code + "'");
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(d->m_sOnlyid, copy);
        EXPECT_NE(copy, QStringLiteral("1010000"));
        EXPECT_EQ(field(copy, "name"), QStringLiteral("阿司匹林肠溶片"));
        EXPECT_EQ(prices(copy), (QStringList{QStringLiteral("11:0.5:0.4:1:1:0"),
                                             QStringLiteral("17:5:4:10:0:1")}));
        // The source keeps its own code.
        EXPECT_EQ(field(QStringLiteral("1010000"), "code"), QStringLiteral("101001"));
    }
    // With both parameters at 0, the same in-use drug opens with all four fields enabled.
    sysParam("83", "0");
    sysParam("84", "0");
    auto d = modify(1010000);
    for (QWidget *w :
         {static_cast<QWidget *>(d->edtPackingratio), static_cast<QWidget *>(d->BtnPackingunit),
          static_cast<QWidget *>(d->BtnBaseunit), static_cast<QWidget *>(d->edtUprice)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(DrugDict, TheUnitGridMirrorsTheGeneralPageWithCellRightsByRatio)
{
    auto d = add(QStringLiteral("测试片"));
    // UnitCellEditable takes column numbers, so the layout is pinned first: the retail price is
    // column 7 and the default-state column is 10.
    ASSERT_EQ(d->SG->GetFieldCol(QStringLiteral("uprice")), 7);
    ASSERT_EQ(d->SG->GetFieldCol(QStringLiteral("state")), 10);
    // The grid has the base row 1, the packing row 2 and one further row 3, left open for another
    // unit.
    EXPECT_EQ(d->UnitRowCount(), 3);
    EXPECT_EQ(cell(d->SG, "uprice", 1), QStringLiteral("2.5000"));
    EXPECT_EQ(cell(d->SG, "cprice", 1), QStringLiteral("2.0000"));
    // The packing row is the base priced by ratio 20: 2.5 × 20 = 50 and 2 × 20 = 40, shown to four
    // places.
    EXPECT_EQ(cell(d->SG, "uprice", 2), QStringLiteral("50.0000"));
    EXPECT_EQ(cell(d->SG, "cprice", 2), QStringLiteral("40.0000"));
    EXPECT_EQ(cell(d->SG, "unitname", 2), QStringLiteral("盒"));
    EXPECT_EQ(cell(d->SG, "jbunit", 2), QStringLiteral("片"));
    EXPECT_EQ(cell(d->SG, "type", 1), QStringLiteral("基本单位"));
    // Prices on the money type: 0.1 x 3 is 0.3 exactly.
    d->edtUprice->setText(QStringLiteral("0.1"));
    d->edtPackingratio->setText(QStringLiteral("3"));
    EXPECT_EQ(cell(d->SG, "uprice", 2), QStringLiteral("0.3000"));

    // At ratio 1 the packing row can be edited only from column 11. At ratio 12 it can be edited
    // from the price column 7. The base row allows only columns 11 and 12 at either ratio, and
    // further rows allow every column.
    for (const auto &[ratio, firstEditable] : {std::pair{"1", 11}, std::pair{"12", 7}}) {
        SCOPED_TRACE(ratio);
        d->edtPackingratio->setText(QLatin1String(ratio));
        for (int col = 0; col <= 12; ++col) {
            EXPECT_EQ(d->UnitCellEditable(col, 2), col >= firstEditable) << col;
            EXPECT_EQ(d->UnitCellEditable(col, 1), col > 10) << col;
            EXPECT_TRUE(d->UnitCellEditable(col, 3)) << col;
        }
    }
    // UnitPriceLeft gives four places: 12.34565 rounds up to 12.3457, and 200000 comes back as
    // 0.0000.
    EXPECT_EQ(drug::UnitPriceLeft(QStringLiteral("200000")), QStringLiteral("0.0000"));
    EXPECT_EQ(drug::UnitPriceLeft(QStringLiteral("12.34565")), QStringLiteral("12.3457"));
}

TEST_F(DrugDict, FurtherUnitRowsArePricedByTheirRatioAndMayNotRepeatAUnitOrRatio)
{
    // This unit code in class 7 lets row 3 use a unit other than 11 and 17. SetUp deletes it again
    // for the next test.
    exec(QStringLiteral("insert into t_bas_code_detail(classid, code, name, value, pinyin, wb, "
                        "orderno) values (7, '1010001', '板', '0', 'B', 'S', 99)"));
    auto d = add(QStringLiteral("测试片"));
    // A third row at ratio 5: five times the base prices.
    d->SG->SetValue(QStringLiteral("unit"), QStringLiteral("1010001"), 3);
    d->SG->SetValue(QStringLiteral("unitname"), QStringLiteral("板"), 3);
    d->SG->SetValue(QStringLiteral("packingratio"), QStringLiteral("5"), 3);
    // Editing the ratio prices row 3 from the base: 2.5 × 5 = 12.5 and 2 × 5 = 10. It also fills
    // in the base unit's name.
    d->UnitRowEdited(d->SG->GetFieldCol(QStringLiteral("packingratio")), 3);
    EXPECT_EQ(cell(d->SG, "uprice", 3), QStringLiteral("12.5000"));
    EXPECT_EQ(cell(d->SG, "cprice", 3), QStringLiteral("10.0000"));
    EXPECT_EQ(cell(d->SG, "jbunit", 3), QStringLiteral("片"));
    EXPECT_TRUE(d->CheckUnit());

    struct Case {
        const char *name, *unit, *ratio;
        bool refused;
    };
    // A further row may not repeat the base unit 11 or the packing ratio 20. The row's own unit at
    // ratio 5 passes.
    for (const Case &c : {Case{"the base unit", "11", "5", true},
                          Case{"the packing ratio", "1010001", "20", true},
                          Case{"its own", "1010001", "5", false}}) {
        SCOPED_TRACE(c.name);
        d->SG->SetValue(QStringLiteral("unit"), QLatin1String(c.unit), 3);
        d->SG->SetValue(QStringLiteral("packingratio"), QLatin1String(c.ratio), 3);
        EXPECT_EQ(d->CheckUnit(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(hintText(), QStringLiteral("【药品价格】中单位 包装数不能一致"));
        }
    }
    // Left on unit 11, row 3 makes CheckUnit fail, so the save writes nothing.
    d->SG->SetValue(QStringLiteral("unit"), QStringLiteral("11"), 3);
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where name = "
                                    "'测试片'")),
              QStringLiteral("0"));

    // No row marked: the base row is the default; the third row is saved with flag 2.
    d->SG->SetValue(QStringLiteral("unit"), QStringLiteral("1010001"), 3);
    d->SG->SetValue(QStringLiteral("packingratio"), QStringLiteral("5"), 3);
    // With every row's default cleared, the save marks the base row as default (state 1). The
    // third row is stored with flag 2.
    for (int r = 1; r <= 3; ++r)
        d->SG->SetValue(QStringLiteral("state"), QString(), r);
    save(d.get());
    ASSERT_TRUE(d->m_isOK);
    EXPECT_EQ(prices(d->m_sOnlyid),
              (QStringList{QStringLiteral("11:2.5:2:1:1:0"), QStringLiteral("17:50:40:20:0:1"),
                           QStringLiteral("1010001:12.5:10:5:0:2")}));
}

TEST_F(DrugDict, ADoubleClickMarksTheDefaultAndOnlyFurtherRowsMayBeDeleted)
{
    auto d = add(QStringLiteral("测试片"));
    d->SG->SetValue(QStringLiteral("unitname"), QStringLiteral("板"), 3);
    d->PC->setCurrentWidget(d->ts2);
    settle();
    // A double-click on a cell of the packing row marks that row as the default and clears the
    // base row's mark.
    QTest::mouseDClick(d->SG->viewport(), Qt::LeftButton, {}, d->SG->CellRect(3, 2).center());
    settle();
    EXPECT_EQ(cell(d->SG, "state", 1), QStringLiteral("0"));
    EXPECT_EQ(cell(d->SG, "state", 2), QStringLiteral("1"));
    // setDefState marks the base row only when no row is marked. Here row 2 already is, so row 1
    // stays at 0.
    d->setDefState();
    EXPECT_EQ(cell(d->SG, "state", 1), QStringLiteral("0")) << "a marked row stays the default";
    for (const auto &[row, offered] : {std::pair{1, false}, std::pair{2, false}, std::pair{3, true}}) {
        // The delete-row item is offered only on further rows, never on the base or packing row.
        d->PrepareUnitMenu(row);
        EXPECT_EQ(d->miDelRow->isVisible(), offered) << row;
    }
    // The base row is current: 删除行 leaves it.
    QTest::mouseClick(d->SG->viewport(), Qt::LeftButton, {}, d->SG->CellRect(2, 1).center());
    settle();
    ASSERT_EQ(d->SG->Row(), 1);
    // DeleteUnitRow run on the base row leaves the count at three, and AddUnitRow adds a fourth
    // row.
    d->DeleteUnitRow();
    EXPECT_EQ(d->UnitRowCount(), 3) << "the base row stays";
    d->AddUnitRow();
    EXPECT_EQ(d->UnitRowCount(), 4);
}

TEST_F(DrugDict, TheUnitSearchTakesTypedTextAsALiteralAndTheChosenRowsCode)
{
    exec(QStringLiteral("insert into t_bas_code_detail(classid, code, name, value, pinyin, wb, "
                        "orderno) values (7, '1010001', '袋装', '0', 'DZ', 'WU', 98), "
                        "(7, '1010002', '袋装', '0', 'DZ', 'WU', 99)"));
    auto d = add(QStringLiteral("测试片"));
    // Each string holds LIKE wildcards, a bracket, or a quote followed by a statement. The built
    // search must match no unit, and class 7 must still have rows afterwards.
    for (const char *typed : {"'%", "_", "[", "%'; delete from t_bas_code_detail --"}) {
        SCOPED_TRACE(typed);
        EXPECT_TRUE(rows(d->setUnitSearch(QString::fromUtf8(typed))).isEmpty());
    }
    // Two units share the name 袋装. The search lists both as "code|name", sorted by code.
    EXPECT_EQ(rows(d->setUnitSearch(QStringLiteral("袋装")) + QStringLiteral(" order by code")),
              (QStringList{QStringLiteral("1010001|袋装"), QStringLiteral("1010002|袋装")}));
    EXPECT_NE(scalar(QStringLiteral("select count(*) from t_bas_code_detail where classid = 7")),
              QStringLiteral("0"));

    // The second of two units of one name is chosen in the drop-down: its code is kept.
    TkivInputGrid *g = d->SG;
    d->PC->setCurrentWidget(d->ts2);
    settle();
    // With manual timers, the drop-down's timed search runs at FireAll, so its data set is open
    // before the keys arrive.
    TimerControl::SetManual(true);
    g->setFocus();
    g->SetVisible(g->GetFieldCol(QStringLiteral("unitname")), 3, true, false);
    ASSERT_EQ(QApplication::focusWidget(), g->ButtonedEdit());
    edittest::typeText(QStringLiteral("袋装"));
    TimerControl::FireAll();
    TimerControl::SetManual(false);
    ASSERT_TRUE(g->ButtonedEdit()->DataSet()->Active());
    // Down then Enter picks the second 袋装. The cell must keep that row's code, 1010002, not the
    // first code found for the name.
    edittest::typeKey(Qt::Key_Down);
    edittest::typeEnter();
    EXPECT_EQ(cell(g, "unitname", 3), QStringLiteral("袋装"));
    EXPECT_EQ(cell(g, "unit", 3), QStringLiteral("1010002"));
    EXPECT_EQ(cell(g, "jbunit", 3), QStringLiteral("片"));
}

TEST_F(DrugDict, SavingWritesTheRecordItsRowsAndItsLogLinesInOneTransaction)
{
    flow(QStringLiteral("88"), 1);
    sysParam("83", "0");
    sysParam("84", "0");
    // The fixture drug has ratio 10 and base price 0.6. The edits change both and type a dosage of
    // 2.5.
    auto d = modify(1010001);
    EXPECT_EQ(d->edtUprice->text(), QStringLiteral("0.6000"));
    EXPECT_EQ(d->edtPackingratio->text(), QStringLiteral("10"));
    EXPECT_EQ(d->UnitRowCount(), 2);
    d->edtPackingratio->setText(QStringLiteral("12"));
    d->edtUprice->setText(QStringLiteral("0.7"));
    d->edtDosage->setText(QStringLiteral("2.5"));
    {
        // An injected failure of a child row: nothing is written, the dialog stays.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Bas_Drug_Usage"));
        save(d.get());
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_FALSE(d->m_isOK);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(field(QStringLiteral("1010001"), "packingratio"), QStringLiteral("10"));
    EXPECT_EQ(prices(QStringLiteral("1010001")).size(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")), QStringLiteral("0"));
    // The refused insert left a recorded session error. It is cleared so it is not counted against
    // the test.
    sessionErrors.clear();

    save(d.get());
    ASSERT_TRUE(d->m_isOK);
    EXPECT_EQ(d->m_sOnlyid, QStringLiteral("1010001"));
    EXPECT_EQ(field(QStringLiteral("1010001"), "packingratio"), QStringLiteral("12"));
    EXPECT_EQ(field(QStringLiteral("1010001"), "dosage"), QStringLiteral("1"))
        << "the dosage unit is the base unit";
    // The retail price becomes 0.7 and the packing row 0.7 × 12 = 8.4. The unchanged cost 0.48
    // gives 0.48 × 12 = 5.76.
    EXPECT_EQ(prices(QStringLiteral("1010001")),
              (QStringList{QStringLiteral("11:0.7:0.48:1:1:0"),
                           QStringLiteral("17:8.4:5.76:12:0:1")}));
    // Three log lines are written, in id order: one for the changed ratio with its old and new
    // values, one for the changed price, and the plain modify line.
    EXPECT_EQ(rows(QStringLiteral("select message from T_Sys_Opt_Log order by id")),
              (QStringList{QStringLiteral("药品字典【修改】:二甲双胍片 源包装数为【10】 修改现包装数【12】"),
                           QStringLiteral("药品字典【修改】:二甲双胍片 源单价为【0.6000】 修改现单价【0.7000】"),
                           QStringLiteral("药品字典【修改】:二甲双胍片")}));
    // Because the ratio and the price both changed, the success hint adds the stock note and the
    // price note.
    EXPECT_EQ(hintText(), QStringLiteral("修改成功\r\n该药品包装数有修改会影响库存，请盘点库存！"
                                         "\r\n价格有变动 请及时维护接口价格")
                              .trimmed());
    // The same save writes a usage row and a min-stock row of 10 for warehouse 1.
    EXPECT_EQ(rows(QStringLiteral("select wayid, frequencyid from T_Bas_Drug_Usage where drugid "
                                  "= 1010001")),
              QStringList{QStringLiteral("1|1")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Drug_Warehouse_Stockminnum where "
                                    "goodsid = 1010001 and Warehouse = 1 and Stockminnum = 10")),
              QStringLiteral("1"));
}

TEST_F(DrugDict, TheUsageDecidesFootnoteAndFrequencyAndIsSavedByItsClass)
{
    sysParam("83", "0");
    auto d = modify(1010001);
    EXPECT_EQ(d->BtnWay->text(), QStringLiteral("口服"));
    EXPECT_TRUE(d->btnFootnote->isReadOnly());
    EXPECT_EQ(d->BtnFrequency->QelValue(), QStringLiteral("1"));
    // A Chinese-medicine usage: the footnote opens, the frequency goes and lists type 0.
    d->BtnWay->SetValue(QStringLiteral("65_1"), true);
    d->BtnWay->OnQelSelected(d->BtnWay);
    EXPECT_EQ(d->BtnWay->text(), QStringLiteral("水煎服"));
    EXPECT_FALSE(d->btnFootnote->isReadOnly());
    EXPECT_TRUE(d->BtnFrequency->QelValue().isEmpty());
    EXPECT_TRUE(d->BtnFrequency->QelInputPara()->s_SQL.contains(QStringLiteral("type = 0")));
    d->btnFootnote->SetValue(QStringLiteral("2"), true);
    save(d.get());
    ASSERT_TRUE(d->m_isOK);
    // This usage is stored in the usage column with wayid left empty, together with the chosen
    // footnote.
    EXPECT_EQ(rows(QStringLiteral("select isnull(usage, ''), isnull(wayid, ''), footnote from "
                                  "T_Bas_Drug_Usage where drugid = 1010001")),
              QStringList{QStringLiteral("1||2")});
    // A Western route empties the footnote again.
    d->BtnWay->SetValue(QStringLiteral("66_2"), true);
    d->BtnWay->OnQelSelected(d->BtnWay);
    EXPECT_TRUE(d->btnFootnote->QelValue().isEmpty());
    EXPECT_TRUE(d->btnFootnote->isReadOnly());
}

TEST_F(DrugDict, AContinuousAddKeepsKindTypeFormAndClassesAndProposesANewCode)
{
    auto d = add(QStringLiteral("测试片"));
    // With continuous add on, the dialog stays in add mode after the save, with a new code and an
    // empty name. Kind, type, form and both classes are kept, and the three-row unit grid comes
    // back.
    d->chkSeries->setChecked(true);
    d->BtnCommoditiesclass->SetValue(QStringLiteral("12"), true);
    d->BtnType->SetValue(QStringLiteral("2"), true);
    const QString code = d->edtCode->text();
    save(d.get());
    ASSERT_TRUE(d->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("增加成功"));
    const QString id = d->m_sOnlyid;
    EXPECT_EQ(field(id, "code"), code);
    EXPECT_EQ(field(id, "itemtype"), QStringLiteral("0"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("药品字典【增加】"));
    EXPECT_NE(d->edtCode->text(), code);
    EXPECT_TRUE(d->edtName->text().isEmpty());
    EXPECT_EQ(d->BtnCommoditiesclass->QelValue(), QStringLiteral("12"));
    EXPECT_EQ(d->BtnType->QelValue(), QStringLiteral("2"));
    EXPECT_EQ(d->BtnForm->QelValue(), QStringLiteral("1"));
    EXPECT_EQ(d->BtnDrugclass->QelValue(), QStringLiteral("12"));
    EXPECT_EQ(d->UnitRowCount(), 3);
}

TEST_F(DrugDict, ANameAndPackSizeTakenAreAskedAboutUnlessTheNameIsTheLoadedOne)
{
    // The name and spec match 1010001. Answering No saves nothing, so only the existing row
    // matches.
    auto d = add(QStringLiteral("二甲双胍片"));
    d->edtSpeccode->setText(QStringLiteral("10mg*10"));
    boxAnswer = IDNO;
    save(d.get());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("名称【二甲双胍片】规格【10mg*10】已存在是否继续保存")});
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where name = "
                                    "'二甲双胍片' and speccode = '10mg*10'")),
              QStringLiteral("1"));
    // The drug's own name, as loaded, is not asked about.
    boxes.clear();
    // Saving 1010001 under its own loaded name asks nothing.
    auto m = modify(1010001);
    save(m.get());
    EXPECT_TRUE(m->m_isOK);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DrugDict, QuickAddsSelectTheNewTypeAndUnit)
{
    auto d = add(QStringLiteral("测试片"));
    // WhenShown runs the callback when a TfCode dialog opens. The callback names and saves the new
    // type, then closes the dialog with result 2 if it is still open, so the modal call returns.
    qeltest::WhenShown<TfCode> code([&](TfCode *c) {
        c->edtName->setText(QStringLiteral("生物药"));
        ctrlKey(c, Qt::Key_S);
        if (c->isVisible())
            c->setModalResult(2);
    });
    // The new type lands in code class 9, and the drug's type lookup selects it with its name.
    QTest::mouseClick(d->BtnTypeadd, Qt::LeftButton);
    EXPECT_EQ(code.shown, 1);
    const QString type = scalar(
        QStringLiteral("select code from T_Bas_code_detail where classid = 9 and name = '生物药'"));
    ASSERT_FALSE(type.isEmpty());
    EXPECT_EQ(d->BtnType->QelValue(), type);
    EXPECT_EQ(d->BtnType->text(), QStringLiteral("生物药"));

    QString unitType;
    // The unit manager opens with unit type 0. Its new unit becomes the base unit, and both grid
    // rows show its name.
    qeltest::WhenShown<TfUnitsManager> unit([&](TfUnitsManager *u) {
        unitType = u->cbbType->QelValue();
        u->chkSeries->setChecked(false);
        u->edtName->setText(QStringLiteral("贴"));
        ctrlKey(u, Qt::Key_S);
        if (u->isVisible())
            u->setModalResult(2);
    });
    QTest::mouseClick(d->BtnBaseunitadd, Qt::LeftButton);
    EXPECT_EQ(unit.shown, 1);
    EXPECT_EQ(unitType, QStringLiteral("0"));
    EXPECT_EQ(d->BtnBaseunit->text(), QStringLiteral("贴"));
    EXPECT_EQ(cell(d->SG, "unitname", 1), QStringLiteral("贴"));
    EXPECT_EQ(cell(d->SG, "jbunit", 2), QStringLiteral("贴"));
    // The added codes are removed so later tests see the demo lists as they were.
    exec(QStringLiteral("delete from T_Bas_code_detail where (classid = 9 and name = '生物药') or "
                        "(classid = 7 and name = '贴')"));
}

TEST_F(DrugDict, TheEqualButtonsPriceByTheRatioOfSystemParameterFour)
{
    // Parameter 4 is 1.15 (the fixture), read when the dialog shows.
    auto d = add(QStringLiteral("测试片"));
    d->edtcprice->setText(QStringLiteral("2"));
    QTest::mouseClick(d->btnEqual, Qt::LeftButton);
    // 2 × 1.15 = 2.30, shown to two places in the box and to four in the grid. The packing row is
    // 2.3 × 20 = 46.
    EXPECT_EQ(d->edtUprice->text(), QStringLiteral("2.30"));
    EXPECT_EQ(cell(d->SG, "uprice", 1), QStringLiteral("2.3000"));
    EXPECT_EQ(cell(d->SG, "uprice", 2), QStringLiteral("46.0000")) << "the box of 20";
    d->edtUprice->setText(QStringLiteral("4.6"));
    QTest::mouseClick(d->btnUEqual, Qt::LeftButton);
    // The reverse button divides: 4.6 / 1.15 = 4.00.
    EXPECT_EQ(d->edtcprice->text(), QStringLiteral("4.00"));

    // A product the money type cannot hold is refused and said, not wrapped.
    sysParam("4", "100000");
    auto big = add(QStringLiteral("测试片"));
    big->edtcprice->setText(QStringLiteral("9999999999"));
    big->edtUprice->setText(QStringLiteral("3"));
    // 9999999999 × 100000 cannot be held as money. The price keeps its 3 and the hint reports the
    // range.
    QTest::mouseClick(big->btnEqual, Qt::LeftButton);
    EXPECT_EQ(big->edtUprice->text(), QStringLiteral("3"));
    EXPECT_EQ(hintText(), QStringLiteral("金额超出范围"));

    // A value that is no number, 0 or below counts as 1: no price at 0 or below.
    for (const char *wrong : {"abc", "0", "-1", "-0.5"}) {
        SCOPED_TRACE(wrong);
        sysParam("4", wrong);
        auto plain = add(QStringLiteral("测试片"));
        retype(plain->edtcprice, QStringLiteral("2"));
        QTest::mouseClick(plain->btnEqual, Qt::LeftButton);
        EXPECT_EQ(plain->edtUprice->text(), QStringLiteral("2.00"));
        retype(plain->edtUprice, QStringLiteral("3"));
        QTest::mouseClick(plain->btnUEqual, Qt::LeftButton);
        EXPECT_EQ(plain->edtcprice->text(), QStringLiteral("3.00"));
    }
}

TEST_F(DrugDict, ARetailPriceOfZeroOrBelowIsRefusedOnItsField)
{
    auto d = add(QStringLiteral("零价片"));
    // Typing drops the minus, and the 0 left behind is refused on save with a hint ending in the
    // price rule; no record is written.
    retype(d->edtUprice, QStringLiteral("-0"));
    EXPECT_EQ(d->edtUprice->text(), QStringLiteral("0")) << "a minus is not taken";
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("\n单价必须大于0")))
        << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where name = "
                                    "'零价片'")),
              QStringLiteral("0"));

    // A price below 0 stored before is refused when the drug is saved again.
    sysParam("84", "0");
    // A stored price of -0.6 loads as -0.6000 and blocks the save until a price above 0 is typed.
    exec(QStringLiteral("update T_Bas_Drug_Price set uprice = -0.6 where drugid = 1010001"));
    auto m = modify(1010001);
    EXPECT_EQ(m->edtUprice->text(), QStringLiteral("-0.6000"));
    save(m.get());
    EXPECT_FALSE(m->m_isOK);
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("\n单价必须大于0")))
        << hintText().toStdString();
    retype(m->edtUprice, QStringLiteral("0.6"));
    save(m.get());
    EXPECT_TRUE(m->m_isOK) << hintText().toStdString();
}

// A unit row sells at its own price: 0 or a price below 0 typed into the price cell of the
// packing row or of a further row is refused on that cell, with the price tab shown and the
// cell current; nothing is written. A price above 0 typed there is saved.
TEST_F(DrugDict, AUnitRowsPriceOfZeroOrBelowIsRefusedOnItsCell)
{
    exec(QStringLiteral("insert into t_bas_code_detail(classid, code, name, value, pinyin, wb, "
                        "orderno) values (7, '1010001', '板', '0', 'B', 'S', 99)"));
    // The editor's text is selected when it is a line edit, deleted and retyped, and Return
    // commits the cell.
    const auto typeInto = [this](TfDrugDict *d, int row, const QString &text) {
        QWidget *editor = unitCellEditor(d, "uprice", row);
        ASSERT_NE(editor, nullptr);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    };
    // Row 3 is given unit 板 at ratio 5 and priced from the base row as traced above.
    const auto withFurtherRow = [this]() {
        auto d = add(QStringLiteral("零价盒"));
        d->SG->SetValue(QStringLiteral("unit"), QStringLiteral("1010001"), 3);
        d->SG->SetValue(QStringLiteral("unitname"), QStringLiteral("板"), 3);
        d->SG->SetValue(QStringLiteral("packingratio"), QStringLiteral("5"), 3);
        d->UnitRowEdited(d->SG->GetFieldCol(QStringLiteral("packingratio")), 3);
        return d;
    };
    struct Case {
        int row;
        const char *typed, *shown;
    };
    // The packing row 2 and the further row 3 are each tried with 0 and with -5. The cell shows
    // the typed number to four places before the save.
    for (const Case &c : {Case{2, "0", "0.0000"}, Case{2, "-5", "-5.0000"}, Case{3, "0", "0.0000"},
                          Case{3, "-5", "-5.0000"}}) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " typed " << c.typed);
        auto d = withFurtherRow();
        TkivInputGrid *g = d->SG;
        const int priceCol = g->GetFieldCol(QStringLiteral("uprice"));
        ASSERT_NO_FATAL_FAILURE(typeInto(d.get(), c.row, QLatin1String(c.typed)));
        ASSERT_EQ(cell(g, "uprice", c.row), QLatin1String(c.shown));
        save(d.get());
        EXPECT_FALSE(d->m_isOK);
        // The hint names the row number. The cell carries the mark, the price tab is in front with
        // the cursor on the cell, and no record is written.
        EXPECT_TRUE(hintText().contains(QStringLiteral("第【%1】行单价必须大于0").arg(c.row)))
            << hintText().toStdString();
        QString why;
        EXPECT_TRUE(g->isErrorCell(priceCol, c.row, why));
        EXPECT_EQ(why, QStringLiteral("单价必须大于0"));
        EXPECT_EQ(d->PC->currentWidget(), d->ts2);
        EXPECT_EQ(g->Col(), priceCol);
        EXPECT_EQ(g->Row(), c.row);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where "
                                        "name = '零价盒'")),
                  QStringLiteral("0"));
    }

    // A packing row price of 3 is stored as typed, not recomputed from the base: 17:3:40. Row 3
    // keeps 12.5 and 10.
    auto d = withFurtherRow();
    ASSERT_NO_FATAL_FAILURE(typeInto(d.get(), 2, QStringLiteral("3")));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_EQ(prices(d->m_sOnlyid),
              (QStringList{QStringLiteral("11:2.5:2:1:1:0"), QStringLiteral("17:3:40:20:0:1"),
                           QStringLiteral("1010001:12.5:10:5:0:2")}));
}

// A price cell stores only the number its typed text stands for. Text that is none leaves
// the price it had, marked with the text, and stops the save on that mark before anything is
// written; the drug is never saved at the digits the text holds.
TEST_F(DrugDict, AUnitRowsPriceCellStoresOnlyTheNumberTyped)
{
    struct Case {
        const char *typed, *cell;
        const char *saved; // the packing row's stored price; null: the save is refused
        bool marked;
    };
    // 1e3, 1,000, " 5 " and full-width 123 are read as numbers and stored. 0x10, 12abc and 1。5 are
    // no number: the cell keeps 50.0000 and is marked. -0 becomes 0.0000 without a mark, but the
    // save is still refused by the price-above-zero rule.
    const Case cases[] = {
        {"0x10", "50.0000", nullptr, true},   {"1e3", "1000.0000", "1000", false},
        {"12abc", "50.0000", nullptr, true},  {"1,000", "1000.0000", "1000", false},
        {"-0", "0.0000", nullptr, false},     {" 5 ", "5.0000", "5", false},
        {"１２３", "123.0000", "123", false}, {"1。5", "50.0000", nullptr, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A numbered name per case lets each case find its own stored rows.
        const QString name = QStringLiteral("键入片") + QString::number(++n);
        auto d = add(name);
        TkivInputGrid *g = d->SG;
        const int priceCol = g->GetFieldCol(QStringLiteral("uprice"));
        QWidget *editor = unitCellEditor(d.get(), "uprice", 2);
        ASSERT_NE(editor, nullptr);
        typeText(editor, QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        EXPECT_EQ(cell(g, "uprice", 2), QLatin1String(c.cell));
        QString why;
        EXPECT_EQ(g->isErrorCell(priceCol, 2, why), c.marked);
        const QString mark =
            QStringLiteral("第【2】行【单价】的【%1】不是数字").arg(QString::fromUtf8(c.typed));
        if (c.marked) {
            EXPECT_EQ(why, mark);
        }
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
        settle();
        EXPECT_EQ(d->m_isOK, c.saved != nullptr) << hintText().toStdString();
        const QStringList stored =
            rows(QStringLiteral("select p.uprice from T_Bas_Drug_Price p join "
                                "T_Bas_Commodities_Dict d on d.id = p.drugid where "
                                "p.flag = 1 and d.name = '") +
                 name + u'\'');
        // The join finds the new drug's packing row (flag 1) by the case's name.
        EXPECT_EQ(stored, c.saved ? QStringList{QLatin1String(c.saved)} : QStringList());
        if (!c.marked)
            continue;
        // Refused on its cell: the price tab in front, the text back in the cell's editor.
        EXPECT_EQ(hintText(), mark);
        EXPECT_EQ(d->PC->currentWidget(), d->ts2);
        // After the hint closes, focus returns to the cell's plain-text editor, which must still
        // hold the text exactly as typed.
        activate(d.get()); // the hint came and went
        auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->toPlainText(), QString::fromUtf8(c.typed));
        EXPECT_EQ(g->Col(), priceCol);
        EXPECT_EQ(g->Row(), 2);
    }
}

// A price typed into the packing row and saved with its editor still open, by the 保存
// button or by Ctrl+S in the editor: full-width digits and the comma a Chinese input method
// gives are the number they show; text that is none stops the save with the text still in
// the editor and nothing written.
TEST_F(DrugDict, APriceSavedWithItsEditorStillOpen)
{
    struct Case {
        const char *typed;
        bool button; // else Ctrl+S
        const char *saved;
    };
    // The Chinese comma in 1，000 and full-width 1.5 read as the numbers they show. Full-width -5
    // is a number, but not above 0. 0x10, 1。5 and 12ｘ are no number.
    const Case cases[] = {
        {"1，000", true, "1000"}, {"１．５", false, "1.5"},   {"1，000", false, "1000"},
        {"１．５", true, "1.5"},  {"－５", true, nullptr},    {"0x10", true, nullptr},
        {"1。5", false, nullptr}, {"１２ｘ", false, nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(c.typed + std::string(c.button ? " 保存" : " Ctrl+S"));
        const QString name = QStringLiteral("未离格片") + QString::number(++n);
        auto d = add(name);
        QWidget *editor = unitCellEditor(d.get(), "uprice", 2);
        ASSERT_NE(editor, nullptr);
        typeText(editor, typed);
        if (c.button)
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        settle();
        const QStringList stored =
            rows(QStringLiteral("select p.uprice from T_Bas_Drug_Price p join "
                                "T_Bas_Commodities_Dict d on d.id = p.drugid where "
                                "p.flag = 1 and d.name = '") +
                 name + u'\'');
        if (c.saved) {
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
            EXPECT_EQ(stored, QStringList{QLatin1String(c.saved)});
            continue;
        }
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(stored, QStringList());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where "
                                        "name = '") +
                         name + u'\''),
                  QStringLiteral("0"));
        // Full-width -5 is refused by the price rule, not by the no-number mark.
        if (typed == QStringLiteral("－５")) { // a number, but none above 0
            EXPECT_TRUE(hintText().contains(QStringLiteral("单价必须大于0")))
                << hintText().toStdString();
            continue;
        }
        EXPECT_EQ(hintText(), QStringLiteral("第【2】行【单价】的【%1】不是数字").arg(typed));
        activate(d.get()); // the hint came and went
        auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->toPlainText(), typed);
    }
}

TEST_F(DrugDict, APackingRatioTypedPastItsBoxIsRefusedAndAFittingOneIsPricedExactly)
{
    auto d = add(QStringLiteral("大包片"));
    retype(d->edtUprice, QStringLiteral("100000"));
    // The eleven digits stay in the box whole. The save is refused with the ratio's range text and
    // writes nothing.
    retype(d->edtPackingratio, QStringLiteral("99999999999"));
    EXPECT_EQ(d->edtPackingratio->text(), QStringLiteral("99999999999"))
        << "not cut to the box's four digits";
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(errorOf(d->edtPackingratio), QStringLiteral("包装数超出范围"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where name = "
                                    "'大包片'")),
              QStringLiteral("0"));

    retype(d->edtPackingratio, QStringLiteral("9999"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    // With ratio 9999, the packing row prices come to 100000 × 9999 = 999900000 and 2 × 9999 =
    // 19998.
    EXPECT_EQ(prices(d->m_sOnlyid), (QStringList{QStringLiteral("11:100000:2:1:1:0"),
                                                 QStringLiteral("17:999900000:19998:9999:0:1")}));
}

TEST_F(DrugDict, AFurtherRowsRatioWhosePricesPassTheMoneyRangeIsRefused)
{
    auto d = add(QStringLiteral("测试片"));
    d->edtUprice->setText(QStringLiteral("100000"));
    TkivInputGrid *g = d->SG;
    QWidget *editor = unitCellEditor(d.get(), "packingratio", 3);
    ASSERT_NE(editor, nullptr);
    // The last digit's release reaches the editor the refusal has closed.
    QTest::keyClicks(editor, QStringLiteral("9999999999"));
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("金额超出范围"));
    EXPECT_EQ(cell(g, "packingratio", 3), QString());
    EXPECT_EQ(cell(g, "uprice", 3), QString()) << "no wrapped, negative price";
    EXPECT_EQ(cell(g, "cprice", 3), QString());
}

TEST_F(DrugDict, ACopySavedWithTheCopiedCodeIsAskedAboutTheCode)
{
    auto d = modify(1010001);
    // The copy of 1010001 is given its source's code, so saving asks about the code.
    ctrlKey(d.get(), Qt::Key_T);
    ASSERT_EQ(d->btnCopy->text(), QStringLiteral("取消"));
    d->edtCode->setText(QStringLiteral("101002"));
    // No marks the code field and writes nothing, leaving one drug with the code 101002.
    boxAnswer = IDNO;
    save(d.get());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("编号【101002】已存在！是否重新生成新编号？")});
    EXPECT_EQ(errorOf(d->edtCode), QStringLiteral("编号已存在"));
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where code = "
                                    "'101002'")),
              QStringLiteral("1"));

    // Yes: a new code, and the copy is saved under it.
    boxes.clear();
    boxAnswer = IDYES;
    save(d.get());
    ASSERT_TRUE(d->m_isOK);
    EXPECT_NE(d->edtCode->text(), QStringLiteral("101002"));
    EXPECT_NE(d->m_sOnlyid, QStringLiteral("1010001"));
    EXPECT_EQ(field(d->m_sOnlyid, "name"), QStringLiteral("二甲双胍片"));
    // After Yes, the copy is saved under a new code, while the source keeps 101002.
    EXPECT_EQ(field(QStringLiteral("1010001"), "code"), QStringLiteral("101002"));
}

TEST_F(DrugDict, OfTwoWorkstationsSavingOneCodeTheLaterGetsTheCodeQuestion)
{
    auto d = add(QStringLiteral("测试片"));
    const QString code = d->edtCode->text();
    ASSERT_FALSE(code.isEmpty());
    // While this workstation's save is on its way, another one saves a drug with that code.
    otherWorkstationFirst(QStringLiteral("insert into T_Bas_Commodities_Dict(id, code, name, "
                                         "itemtype) values (1019990, '") +
                          code + QStringLiteral("', '别处', 0)"));
    boxAnswer = IDNO;
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("编号【") + code +
                                 QStringLiteral("】已存在！是否重新生成新编号？")});
    EXPECT_EQ(errorOf(d->edtCode), QStringLiteral("编号已存在"));
    EXPECT_FALSE(hintText().contains(QStringLiteral("UNIQUE"))) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_Commodities_Dict where code = '") +
                     code + QStringLiteral("'")),
              QStringLiteral("别处"))
        << "one row, the other workstation's";

    // Asked again and answered Yes: a new code, saved with the next Ctrl+S.
    boxes.clear();
    boxAnswer = IDYES;
    save(d.get());
    ASSERT_TRUE(d->m_isOK);
    EXPECT_NE(field(d->m_sOnlyid, "code"), code);
    EXPECT_EQ(field(d->m_sOnlyid, "name"), QStringLiteral("测试片"));
}

TEST_F(DrugDict, TheFeeClassAndKindQuickAddsHandOverTheirPresetAndSelectTheNewRecord)
{
    auto d = add(QStringLiteral("测试片"));
    // The lowest active code of class 46 is given to each fee class dialog as its finance class.
    const QString finance = scalar(
        QStringLiteral("select min(code) from T_Bas_code_detail where classid = 46 and state = 0"));
    ASSERT_FALSE(finance.isEmpty());
    // The fee class: service object 1 preset, so the drug may use the new class.
    QString soType;
    // The fee class dialog opens with service object 1 preset. The class it saves is selected in
    // the drug.
    qeltest::WhenShown<TfFeeClass> feeClass([&](TfFeeClass *f) {
        soType = f->bteSoCode->QelValue();
        f->chkSeries->setChecked(false);
        f->edtName->setText(QStringLiteral("西药费用"));
        f->bteFinanceClass->setQelValue(finance);
        ctrlKey(f, Qt::Key_S);
        if (f->isVisible())
            f->setModalResult(2);
    });
    QTest::mouseClick(d->BtnFeeclassadd, Qt::LeftButton);
    EXPECT_EQ(feeClass.shown, 1);
    EXPECT_EQ(soType, QStringLiteral("1"));
    const QString classId =
        scalar(QStringLiteral("select id from T_Bas_Fee_Class where name = '西药费用'"));
    ASSERT_FALSE(classId.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select sotype from T_Bas_Fee_Class where id = ") + classId),
              QStringLiteral("1"));
    EXPECT_EQ(d->BtnFeeclass->QelValue(), classId);
    EXPECT_EQ(d->BtnFeeclass->text(), QStringLiteral("西药费用"));

    // A class its dialog was turned to fee items (0) does not fit: the drug keeps its class.
    qeltest::WhenShown<TfFeeClass> other([&](TfFeeClass *f) {
        f->bteSoCode->setQelValue(QStringLiteral("0"));
        f->chkSeries->setChecked(false);
        f->edtName->setText(QStringLiteral("检查费用"));
        f->bteFinanceClass->setQelValue(finance);
        ctrlKey(f, Qt::Key_S);
        if (f->isVisible())
            f->setModalResult(2);
    });
    QTest::mouseClick(d->BtnFeeclassadd, Qt::LeftButton);
    EXPECT_EQ(other.shown, 1);
    EXPECT_FALSE(
        scalar(QStringLiteral("select id from T_Bas_Fee_Class where name = '检查费用'")).isEmpty());
    EXPECT_EQ(d->BtnFeeclass->QelValue(), classId);
    EXPECT_EQ(d->BtnFeeclass->text(), QStringLiteral("西药费用"));

    // The kind: a class below the drug top class, chosen afterwards.
    qeltest::WhenShown<TfCommoditiesClass> kind([&](TfCommoditiesClass *k) {
        k->chkSeries->setChecked(false);
        k->edtName->setText(QStringLiteral("生物制剂"));
        ctrlKey(k, Qt::Key_S);
        if (k->isVisible())
            k->setModalResult(2);
    });
    QTest::mouseClick(d->BtnCommoditiesclassadd, Qt::LeftButton);
    EXPECT_EQ(kind.shown, 1);
    const QString kindId =
        scalar(QStringLiteral("select id from T_Bas_Commodities_Class where name = '生物制剂'"));
    ASSERT_FALSE(kindId.isEmpty());
    EXPECT_EQ(
        scalar(QStringLiteral("select parentid from T_Bas_Commodities_Class where id = ") + kindId),
        QStringLiteral("1"));
    EXPECT_EQ(d->BtnCommoditiesclass->QelValue(), kindId);
    EXPECT_EQ(d->BtnCommoditiesclass->text(), QStringLiteral("生物制剂"));

    // The drug is saved with both.
    save(d.get());
    ASSERT_TRUE(d->m_isOK);
    EXPECT_EQ(field(d->m_sOnlyid, "feeclassid"), classId);
    EXPECT_EQ(field(d->m_sOnlyid, "commoditiesclassid"), kindId);
    // The new drug and the added classes are removed so later tests do not see them.
    exec(QStringLiteral("delete from T_Bas_Commodities_Dict where id = ") + d->m_sOnlyid);
    exec(QStringLiteral("delete from T_Bas_Fee_Class where name in ('西药费用', '检查费用')"));
    exec(QStringLiteral("delete from T_Bas_Commodities_Class where id = ") + kindId);
}

// ---- the list ----

TEST_F(DrugDict, TheListSendsTheKindsPathAndTheFiltersAsValues)
{
    TfDrugDictView view;
    const auto param = [&view](const char *name) {
        for (const auto &[n, v] : view.ListValueParams())
            if (n == QLatin1String(name))
                return v;
        return QStringLiteral("<none>");
    };
    // Before any selection, the list filters by kind 1.
    EXPECT_EQ(param("classid"), QStringLiteral("1")) << "before a selection";
    show(&view);
    EXPECT_EQ(param("drugclassid"), QString()) << "no drug class chosen";
    // Choosing node 0 of the drug classes sends 0; clearing the selection afterwards puts the
    // filter back.
    view.tv1->setSelected(nodeById(view.tv1, QStringLiteral("0")));
    EXPECT_EQ(param("drugclassid"), QStringLiteral("0")) << "所有分类";
    view.tv1->setSelected(nullptr);

    // This kind has an empty search path, so choosing it sends the top kind 1. Kind 12 sends its
    // path 0_1_12_ and shows its name in the detail caption.
    exec(QStringLiteral("insert into T_Bas_Commodities_Class(id, code, name, parentid, orderno, "
                        "searchpath, itemtype, isdir, state) values (1010123, '10123', '无路径', 1, "
                        "'9', '', 0, '1', 0)"));
    view.OpenTree();
    clickNode(view.TV, nodeById(view.TV, QStringLiteral("1010123")));
    EXPECT_EQ(param("classid"), QStringLiteral("1")) << "a kind without a path";
    clickNode(view.TV, nodeById(view.TV, QStringLiteral("12")));
    EXPECT_EQ(param("classid"), QStringLiteral("0_1_12_"));
    EXPECT_EQ(view.gbDetial->text(), QStringLiteral("明细信息【中成药】："));
    exec(QStringLiteral("delete from T_Bas_Commodities_Class where id = 1010123"));
}

TEST_F(DrugDict, AKindsPathIsComparedAsAPrefixNotAPattern)
{
    // As a LIKE pattern, each "_" in 0_1_12_ matches any character, so 0_1_12_% would also match
    // 0_1_123_. The drug moved into that kind must not be listed under kind 12, while 1010016
    // still is.
    exec(QStringLiteral("insert into T_Bas_Commodities_Class(id, code, name, parentid, orderno, "
                        "searchpath, itemtype, isdir, state) values (1010123, '10123', '其他中成药', "
                        "1, '9', '0_1_123_', 0, '1', 0)"));
    exec(QStringLiteral("update T_Bas_Commodities_Dict set commoditiesclassid = 1010123 where id = "
                        "1010006"));
    TfDrugDictView view;
    show(&view);
    view.OpenTree();
    clickNode(view.TV, nodeById(view.TV, QStringLiteral("12")));
    fire(&view);
    const QStringList names = listed(view.SG, "id");
    EXPECT_FALSE(names.isEmpty());
    EXPECT_FALSE(names.contains(QStringLiteral("1010006")))
        << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("1010016")));
    exec(QStringLiteral("update T_Bas_Commodities_Dict set commoditiesclassid = 12 where id = "
                        "1010006"));
    exec(QStringLiteral("delete from T_Bas_Commodities_Class where id = 1010123"));
}

namespace
{
// This fixture opens and lists one view per test. TearDown destroys it before the base teardown
// runs.
class DrugList : public DrugDict
{
protected:
    void SetUp() override
    {
        DrugDict::SetUp();
        if (HasFatalFailure())
            return;
        view = std::make_unique<TfDrugDictView>();
        show(view.get());
        fire(view.get());
    }
    void TearDown() override
    {
        view.reset();
        DrugDict::TearDown();
    }
    // The kind 西药 listed, the drug's row clicked.
    void selectDrug(const QString &id)
    {
        // The list is narrowed to kind 11 and the drug's row is clicked. FindRow must return a
        // data row above 0.
        clickNode(view->TV, nodeById(view->TV, QStringLiteral("11")));
        fire(view.get());
        const int row = view->SG->FindRow(QStringLiteral("id"), id);
        ASSERT_GT(row, 0) << id.toStdString();
        clickRow(view->SG, row);
    }
    std::unique_ptr<TfDrugDictView> view;
};
} // namespace

TEST_F(DrugList, TxAsksTogglesAndNeedsTheModifyRight)
{
    selectDrug(QStringLiteral("1010001"));
    // The first Ctrl+T asks, then sets tx from 0 to 1. After a refresh, the second asks, then sets
    // it back. Each question is logged as its own text.
    ctrlKey(view->SG, Qt::Key_T);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否屏蔽【二甲双胍片】")});
    EXPECT_EQ(field(QStringLiteral("1010001"), "tx"), QStringLiteral("1"));
    fire(view.get());
    boxes.clear();
    ctrlKey(view->SG, Qt::Key_T);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否显示【二甲双胍片】")});
    EXPECT_EQ(field(QStringLiteral("1010001"), "tx"), QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("select message from T_Sys_Opt_Log order by id")),
              (QStringList{QStringLiteral("是否屏蔽【二甲双胍片】"),
                           QStringLiteral("是否显示【二甲双胍片】")}));

    boxes.clear();
    // The privilege hook refuses only 80121002, the number modify() passes to initFm. After a
    // refresh, Ctrl+T asks nothing and leaves tx as it was.
    session->onGetPrivilege = [](qint64 id) { return id == 80121002 ? 0 : 1; };
    fire(view.get());
    ctrlKey(view->SG, Qt::Key_T);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(field(QStringLiteral("1010001"), "tx"), QStringLiteral("0"));
}

TEST_F(DrugList, DisableAndEnableAskLogAndNeedTheirRight)
{
    selectDrug(QStringLiteral("1010001"));
    view->act_Disable->Execute(view.get());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【二甲双胍片】")});
    EXPECT_EQ(field(QStringLiteral("1010001"), "state"), QStringLiteral("1"));
    // Enabled from the disabled tab.
    clickTab(view->TC, 1);
    fire(view.get());
    const int row = view->SG->FindRow(QStringLiteral("id"), QStringLiteral("1010001"));
    ASSERT_GT(row, 0);
    clickRow(view->SG, row);
    view->act_Enable->Execute(view.get());
    EXPECT_EQ(field(QStringLiteral("1010001"), "state"), QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("select message from T_Sys_Opt_Log order by id")),
              (QStringList{QStringLiteral("停用二甲双胍片"), QStringLiteral("启用二甲双胍片")}));
    // The right is asked again when the action runs.
    exec(QStringLiteral("update T_Bas_Commodities_Dict set state = 1 where id = 1010001"));
    fire(view.get());
    clickRow(view->SG, view->SG->FindRow(QStringLiteral("id"), QStringLiteral("1010001")));
    boxes.clear();
    // The action's own right is refused. SetState(0) then asks nothing and leaves the state at 1,
    // so the right is checked when the action runs, not only when the list is drawn.
    session->onGetPrivilege = [](qint64 id) { return id == 80121003 ? 0 : 1; };
    view->SetState(0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(field(QStringLiteral("1010001"), "state"), QStringLiteral("1"));
}

TEST_F(DrugList, AddPresetsTheChosenKindAndTheCostColumnNeedsItsRight)
{
    clickNode(view->TV, nodeById(view->TV, QStringLiteral("12")));
    fire(view.get());
    QString kind;
    // The add dialog is read when it shows and then closed with result 2. It must come up with the
    // kind chosen in the tree.
    qeltest::WhenShown<TfDrugDict> act([&](TfDrugDict *d) {
        kind = d->BtnCommoditiesclass->QelValue();
        d->setModalResult(2);
    });
    view->act_Add->Execute(view.get());
    EXPECT_EQ(act.shown, 1);
    EXPECT_EQ(kind, QStringLiteral("12"));
    EXPECT_GT(view->SG->GetFieldCol(QStringLiteral("cprice")), 0);

    // With m_cpPri off, a new view has no cost column while the retail column stays. The dialog
    // hides edtcprice and shows edtcprice2.
    session->m_cpPri = false;
    TfDrugDictView other;
    show(&other);
    fire(&other);
    EXPECT_EQ(other.SG->GetFieldCol(QStringLiteral("cprice")), -1);
    EXPECT_GT(other.SG->GetFieldCol(QStringLiteral("uprice")), 0);
    auto d = modify(1010001);
    EXPECT_FALSE(d->edtcprice->isVisible());
    EXPECT_TRUE(d->edtcprice2->isVisible());
}
