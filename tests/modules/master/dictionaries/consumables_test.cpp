// The consumable and material dictionaries on the stand-in server: the dialogs' price rows,
// price edits, checks, in-use lock, copy and name question, the one-transaction save, and
// the two lists' class filter, add, modify and disable.
//
// Fixture (rewritten per test): consumables 1130001 一次性注射器 5ml (class 21, 根 11301 /
// 包 11302 × 100, 0.8 / 80) and 1130002 医用纱布 10cm (class 22, 包 / 袋 11306 × 10, 2.5 / 25),
// 1130001 charged with route 66/1 (so in use); material 1130101 A4打印纸 500张 (class 31,
// 令 11303, 180).

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/consumable_dialog.h"
#include "modules/master/dictionaries/consumable_view.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/timer.h"
#include "tests/modules/master/dictionaries/list_clock.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/modules/master/query_rows.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QToolButton>

using namespace qelmastertest;

namespace
{
class Consumables : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        // A fatal failure in the base fixture's SetUp leaves no usable connection, so the fixture
        // rows are not written.
        if (HasFatalFailure())
            return;
        // The statements run in order. Price rows are deleted while their commodities still exist,
        // because the delete finds them through the dictionary's item types. The inject price row
        // charges 1130001 and so puts it in use. Every statement is asserted, so a fixture that
        // failed to load stops the test before its checks run.
        for (const char *sql : {
                 "delete from T_Bas_Drug_Price where drugid in (select id from "
                 "T_Bas_Commodities_Dict where itemtype in (1, 2))",
                 "delete from T_Bas_Commodities_Dict where itemtype in (1, 2)",
                 "delete from T_Bas_Inject_Price where id between 1130000 and 1139999",
                 "insert into T_Bas_Commodities_Dict(id, code, name, commoditiesclassid, feeclassid, "
                 "packingratio, baseunitcode, packingunitcode, speccode, itemtype, insertid, "
                 "pinyin) values "
                 "(1130001, 'W1130001', '一次性注射器', 21, 5, 100, '11301', '11302', '5ml', 1, "
                 "'1130001', 'YCXZSQ'), "
                 "(1130002, 'W1130002', '医用纱布', 22, 5, 10, '11302', '11306', '10cm', 1, "
                 "'1130002', 'YYSB'), "
                 "(1130101, 'M1130101', 'A4打印纸', 31, 1, 1, '11303', '11303', '500张', 2, "
                 "'1130101', 'A4DYZ')",
                 "insert into T_Bas_Drug_Price(drugid, unit, uprice, cprice, packingratio, "
                 "state, flag) values (1130001, '11301', 0.8, 0.5, 1, 0, 0), "
                 "(1130001, '11302', 80, 50, 100, 1, 1), (1130002, '11302', 2.5, 1.2, 1, 0, 0), "
                 "(1130002, '11306', 25, 12, 10, 1, 1), (1130101, '11303', 180, 150, 1, 0, 0), "
                 "(1130101, '11303', 180, 150, 1, 1, 1)",
                 "insert into T_Bas_Inject_Price(id, Injectcode, Injecttype, itemid, qt, itemtype, "
                 "num, uprice) values (1130001, '1', 1, 1130001, 1, 0, 1, 0.8)"})
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
    }

    // "unit uprice cprice ratio state flag" of each price row of a commodity, by flag.
    QStringList prices(const QString &id)
    {
        // One string per price row, in the order of flag and then id, so the base-unit row (flag
        // 0) comes before the packing-unit row (flag 1).
        QStringList out;
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select unit, uprice, cprice, packingratio, state, flag from "
                           "T_Bas_Drug_Price where drugid = %1 order by flag, id")
                .arg(id),
            &q, QString(), false));
        // When the query did not open, Active() is false and the loop does not run, so the caller
        // gets an empty list to compare against.
        for (q.First(); q.Active() && !q.Eof(); q.Next()) {
            QStringList f;
            for (int i = 0; i < q.FieldCount(); ++i) {
                Currency c;
                const QString t = q.Fields(i)->AsString().trimmed();
                // The unit column (index 0) is kept as text. Every later column that parses as
                // Currency is rendered through Currency::toString, so stored values compare in the
                // same form as the expected strings, such as "2.5" or "25".
                f << (i > 0 && Currency::tryParse(t, c) ? c.toString() : t);
            }
            out << f.join(QLatin1Char(' '));
        }
        return out;
    }
    QString idOf(const QString &name)
    {
        // Returns the empty string when no record has this exact name. The tests use that to check
        // that a refused save stored nothing.
        return scalar(QStringLiteral("select id from T_Bas_Commodities_Dict where name = '%1'")
                          .arg(name));
    }

    // In these tests, opt 1 opens an empty dialog for a new record and opt 2 opens the record with
    // the given id. The third argument of initFm is chosen by whether opt is 1.
    template <typename D> std::unique_ptr<D> open(int opt, const QString &id = QString())
    {
        auto d = std::make_unique<D>();
        EXPECT_TRUE(d->initFm(opt, id, opt == 1 ? 80122001 : 80122002));
        show(d.get());
        return d;
    }
    // A new consumable with every required field filled.
    std::unique_ptr<TfConsumable> newConsumable(const QString &name, const QString &ratio,
                                                const QString &uprice, const QString &cprice)
    {
        // The dialog opens in add mode with base unit 11301 and packing unit 11302. Tests then
        // change single fields to reach one check.
        auto d = open<TfConsumable>(1);
        d->edtName->setText(name);
        d->edtSpeccode->setText(QStringLiteral("1ml"));
        d->BtnBaseunit->SetValue(QStringLiteral("11301"), true);
        d->BtnPackingunit->SetValue(QStringLiteral("11302"), true);
        d->edtPackingratio->setText(ratio);
        d->edtUprice->setText(uprice);
        d->edtCprice->setText(cprice);
        return d;
    }
    // Saves with Ctrl+S, which is the dialog's own shortcut, rather than calling the save method
    // directly.
    void save(QWidget *d) { ctrlKey(d, Qt::Key_S); }
    // The box's text replaced by typing over it.
    static void retype(TkivLabeledEdit *e, const QString &text)
    {
        // The old text is selected and deleted, and the new text is then typed key by key. Unlike
        // setText, this runs the box's keystroke handling, so a test can show that an over-long
        // value is kept as typed rather than cut.
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        typeText(e, text);
    }
};
} // namespace

TEST_F(Consumables, AnAddWritesTheRecordAndBothPriceRowsTheSecondMultiplied)
{
    auto d = newConsumable(QStringLiteral(" 留置针 "), QStringLiteral("10"), QStringLiteral("2.5"),
                           QStringLiteral("1.2"));
    // The fee class box is not shown, but it still carries a value, and that value must be stored.
    EXPECT_FALSE(d->BtnFeeclass->isVisible()) << "the fee class is kept but hidden";
    const QString feeClass = d->BtnFeeclass->QelValue();
    ASSERT_FALSE(feeClass.isEmpty()) << "the first fee class is taken";
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    const QString id = idOf(QStringLiteral("留置针"));
    ASSERT_FALSE(id.isEmpty()) << "the name is stored trimmed";
    // After the insert the dialog reads the new id back and keeps it in m_sOnlyid, which must
    // match the id found by name.
    EXPECT_EQ(d->m_sOnlyid, id) << "the new id is read back by the save's key";
    // Worked example: with ratio 10, unit price 2.5 and cost 1.2, the base row is 2.5/1.2 at ratio
    // 1, and the packing row is 2.5×10 = 25 and 1.2×10 = 12 at ratio 10, with state 1 and flag 1.
    EXPECT_EQ(prices(id), (QStringList{QStringLiteral("11301 2.5 1.2 1 0 0"),
                                       QStringLiteral("11302 25 12 10 1 1")}));
    EXPECT_EQ(scalar(QStringLiteral("select itemtype from T_Bas_Commodities_Dict where id = ") + id),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select namelen from T_Bas_Commodities_Dict where id = ") + id),
              QStringLiteral("5"));
    EXPECT_EQ(scalar(QStringLiteral("select feeclassid from T_Bas_Commodities_Dict where id = ") +
                     id),
              feeClass);
}

TEST_F(Consumables, AMaterialKeepsBothRowsOnItsBaseUnitAtRatioOne)
{
    // The material dialog has no packing unit box, so the save writes both price rows on the base
    // unit at ratio 1, and it stores the base unit as the packing unit code as well.
    auto d = open<TfCommoditiesDict>(1);
    EXPECT_EQ(d->BtnPackingunit, nullptr);
    d->edtName->setText(QStringLiteral("复印纸"));
    d->BtnBaseunit->SetValue(QStringLiteral("11303"), true);
    d->edtUprice->setText(QStringLiteral("90"));
    d->edtCprice->setText(QStringLiteral("70"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    const QString id = idOf(QStringLiteral("复印纸"));
    EXPECT_EQ(d->m_sOnlyid, id);
    EXPECT_EQ(prices(id), (QStringList{QStringLiteral("11303 90 70 1 0 0"),
                                       QStringLiteral("11303 90 70 1 1 1")}));
    EXPECT_EQ(scalar(QStringLiteral("select packingunitcode from T_Bas_Commodities_Dict where "
                                    "id = ") +
                     id),
              QStringLiteral("11303"));
}

TEST_F(Consumables, LeavingAPriceCapsAndRoundsItToFourDecimals)
{
    struct Case {
        bool material;
        const char *typed, *shown;
    };
    // Each case types a unit price and tabs out of the box. A consumable's price is capped at
    // 10000: 10001 becomes 0.0000, while 10000 is kept. A material's cap is 90000. 2.55555 rounds
    // half up to 2.5556. Text that is not a number becomes 0.0000, and an empty box stays empty.
    for (const Case &c : {Case{false, "10001", "0.0000"}, Case{false, "10000", "10000.0000"},
                          Case{false, "2.55555", "2.5556"}, Case{false, "abc", "0.0000"},
                          Case{true, "90000", "90000.0000"}, Case{true, "90001", "0.0000"},
                          Case{false, "", ""}}) {
        SCOPED_TRACE(c.typed);
        std::unique_ptr<TfGoodsDictDialog> d;
        if (c.material)
            d = open<TfCommoditiesDict>(1);
        else
            d = open<TfConsumable>(1);
        d->edtUprice->setFocus();
        d->edtUprice->setText(QLatin1String(c.typed));
        QTest::keyClick(d->edtUprice, Qt::Key_Tab);
        // Lets the exit handling of the box run before its text is read.
        settle();
        EXPECT_EQ(d->edtUprice->text(), QLatin1String(c.shown));
    }
}

TEST_F(Consumables, EqualUnitsNeedThePackingNumberOneExactly)
{
    // The packing unit is set to the base unit 11301. Only the exact text "1" passes. "1.0" is
    // refused, the error mark is put on the packing number box, and the record is not stored.
    for (const char *ratio : {"1.0", "1"}) {
        SCOPED_TRACE(ratio);
        auto d = newConsumable(QStringLiteral("棉签") + QLatin1String(ratio), QLatin1String(ratio),
                               QStringLiteral("1"), QStringLiteral("0.5"));
        d->BtnPackingunit->SetValue(QStringLiteral("11301"), true);
        save(d.get());
        const bool one = QLatin1String(ratio) == QLatin1String("1");
        EXPECT_EQ(d->m_isOK, one);
        EXPECT_EQ(d->edtPackingratio->QelErrorState(), !one);
        if (!one) {
            EXPECT_EQ(d->edtPackingratio->toolTip(),
                      QStringLiteral("包装单位与基本单位相同时,包装数必须为1"));
        }
    }
    EXPECT_EQ(idOf(QStringLiteral("棉签1.0")), QString());
}

// Worked example for the packing price check: with ratio 0.4 and price 0.0001 the product is
// 0.00004, which rounds to 0 at four decimals and is refused on the ratio box. With ratio 0.5 the
// product is 0.00005, which rounds to 0.0001 and passes. A packing number of seven characters is
// out of range, while six characters still fit.
TEST_F(Consumables, APackingNumberPastItsBoxAndAPriceNotAboveZeroAreRefusedOnTheirField)
{
    struct Case {
        const char *what;
        bool material;
        const char *ratio, *price, *mark;
        bool onRatio;
    } cases[] = {
        {"seven characters of packing number", false, "1234567", "2", "包装数超出范围", true},
        {"six still fit", false, "123456", "2", nullptr, false},
        {"a price of 0", false, "10", "0", "单价必须大于0", false},
        {"a price below 0", false, "10", "-5", "单价必须大于0", false},
        {"a packing price that rounds to 0", false, "0.4", "0.0001",
         "包装价格（包装数×单价）必须大于0", true},
        {"a packing price that rounds to 0.0001", false, "0.5", "0.0001", nullptr, false},
        {"a material priced 0", true, "", "0", "价格必须大于0", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("卫材") + QString::number(++n);
        std::unique_ptr<TfGoodsDictDialog> d;
        if (c.material) {
            d = open<TfCommoditiesDict>(1);
            d->edtName->setText(name);
            d->BtnBaseunit->SetValue(QStringLiteral("11303"), true);
        } else {
            d = newConsumable(name, QStringLiteral("1"), QStringLiteral("1"),
                              QStringLiteral("0.5"));
            retype(d->edtPackingratio, QLatin1String(c.ratio));
            EXPECT_EQ(d->edtPackingratio->text(), QLatin1String(c.ratio)) << "typed, not cut";
        }
        retype(d->edtUprice, QLatin1String(c.price));
        save(d.get());
        // A case with a mark must be refused and leave no record. A case without a mark must save.
        EXPECT_EQ(d->m_isOK, c.mark == nullptr);
        EXPECT_EQ(idOf(name).isEmpty(), c.mark != nullptr);
        if (c.mark) {
            // The refusal reason is the last line of the hint, after a newline.
            EXPECT_TRUE(hintText().endsWith(QLatin1Char('\n') + QString::fromUtf8(c.mark)))
                << hintText().toStdString();
            if (c.onRatio) {
                // When the ratio is the cause, only the packing number box is marked and the unit
                // price box is left clear.
                EXPECT_TRUE(d->edtPackingratio->QelErrorState());
                EXPECT_FALSE(d->edtUprice->QelErrorState()) << "the unit price is not the cause";
            }
        }
    }
}

TEST_F(Consumables, AnItemInUseKeepsItsUnitsAndPackingNumber)
{
    // 1130001 is referenced by the fixture's inject price row, so its units and packing number are
    // locked, and the buttons for adding a unit are hidden. 1130002 is not referenced and stays
    // editable.
    for (const char *id : {"1130001", "1130002"}) {
        SCOPED_TRACE(id);
        auto d = open<TfConsumable>(2, QLatin1String(id));
        const bool inUse = QLatin1String(id) == QLatin1String("1130001");
        EXPECT_EQ(d->edtPackingratio->isEnabled(), !inUse);
        EXPECT_EQ(d->BtnBaseunit->isEnabled(), !inUse);
        EXPECT_EQ(d->BtnPackingunit->isEnabled(), !inUse);
        EXPECT_EQ(d->btnBaseunitAdd->isVisible(), !inUse);
        EXPECT_EQ(d->btnPackingunitAdd->isVisible(), !inUse);
    }
}

TEST_F(Consumables, TheNameAndPackSizeQuestionSkipsAnUnchangedCopy)
{
    {
        auto d = open<TfConsumable>(2, QStringLiteral("1130002"));
        EXPECT_EQ(d->edtUprice->text(), QStringLiteral("2.5000"));
        EXPECT_EQ(d->edtPackingratio->text(), QStringLiteral("10"));
        // Ctrl+T starts a copy. The copy button turns into 取消, a new code replaces the copied one,
        // and the series box is cleared.
        ctrlKey(d.get(), Qt::Key_T);
        EXPECT_EQ(d->btnCopy->text(), QStringLiteral("取消"));
        EXPECT_NE(d->edtCode->text(), QStringLiteral("W1130002"));
        EXPECT_FALSE(d->chkSeries->isChecked());
        save(d.get());
        // A copy saved with its name and spec unchanged skips the name and spec question, so no
        // message box appears. The new record gets the same price rows under a new id.
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(d->m_isOK);
        EXPECT_NE(d->m_sOnlyid, QStringLiteral("1130002"));
        EXPECT_EQ(prices(d->m_sOnlyid), prices(QStringLiteral("1130002")));
    }
    EXPECT_EQ(firstColumn(client.get(), QStringLiteral("select code from T_Bas_Commodities_Dict "
                                                       "where name = '医用纱布'"))
                  .size(),
              2);

    // A new record with another record's name and pack size asks; No stops it.
    boxAnswer = IDNO;
    // A new record with the name and spec of 1130001 asks the name and spec question. The answer
    // IDNO cancels the save, so only one record keeps that name.
    auto d = newConsumable(QStringLiteral("一次性注射器"), QStringLiteral("10"),
                           QStringLiteral("1"), QStringLiteral("1"));
    d->edtSpeccode->setText(QStringLiteral("5ml"));
    save(d.get());
    EXPECT_EQ(boxes.value(0), QStringLiteral("名称【一次性注射器】规格【5ml】已存在是否继续保存"));
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(firstColumn(client.get(), QStringLiteral("select id from T_Bas_Commodities_Dict "
                                                       "where name = '一次性注射器'"))
                  .size(),
              1);
}

TEST_F(Consumables, ACopySavedWithTheCopiedCodeIsAskedAboutTheCode)
{
    struct Case {
        const char *name, *id, *code;
        bool material;
    };
    for (const Case &c : {Case{"consumable", "1130001", "W1130001", false},
                          Case{"material", "1130101", "M1130101", true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TfGoodsDictDialog> d;
        if (c.material)
            d = open<TfCommoditiesDict>(2, QLatin1String(c.id));
        else
            d = open<TfConsumable>(2, QLatin1String(c.id));
        ctrlKey(d.get(), Qt::Key_T);
        ASSERT_EQ(d->btnCopy->text(), QStringLiteral("取消"));
        // The copy's code is set back to the source's code. The save then asks whether to generate
        // a new code. IDNO marks the code box with 编号已存在, and the source remains the only record
        // with that code.
        d->edtCode->setText(QLatin1String(c.code));
        boxes.clear();
        boxAnswer = IDNO;
        save(d.get());
        EXPECT_EQ(boxes.value(0), QStringLiteral("编号【") + QLatin1String(c.code) +
                                      QStringLiteral("】已存在！是否重新生成新编号？"));
        EXPECT_TRUE(d->edtCode->QelErrorState());
        EXPECT_EQ(d->edtCode->toolTip(), QStringLiteral("编号已存在"));
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where "
                                        "code = '%1'")
                             .arg(QLatin1String(c.code))),
                  QStringLiteral("1"));
    }
}

TEST_F(Consumables, OfTwoWorkstationsSavingOneCodeTheLaterGetsTheCodeQuestion)
{
    auto d = newConsumable(QStringLiteral("采血管"), QStringLiteral("10"), QStringLiteral("1"),
                           QStringLiteral("0.5"));
    const QString code = d->edtCode->text();
    ASSERT_FALSE(code.isEmpty());
    // The dialog has already filled in its code when another session inserts a row with that same
    // code, before the save runs. The save must then ask the code question instead of showing the
    // server's UNIQUE error text.
    otherWorkstationFirst(QStringLiteral("insert into T_Bas_Commodities_Dict(id, code, name, "
                                         "itemtype) values (1139990, '") +
                          code + QStringLiteral("', '别处', 1)"));
    boxAnswer = IDNO;
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(boxes.value(0),
              QStringLiteral("编号【") + code + QStringLiteral("】已存在！是否重新生成新编号？"));
    EXPECT_EQ(d->edtCode->toolTip(), QStringLiteral("编号已存在"));
    EXPECT_FALSE(hintText().contains(QStringLiteral("UNIQUE"))) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Commodities_Dict where code = '") +
                     code + QStringLiteral("'")),
              QStringLiteral("1"));
    EXPECT_EQ(idOf(QStringLiteral("采血管")), QString());
}

TEST_F(Consumables, AFailedPriceRowLeavesNoCommodityOnAddAndTheOldPricesOnModify)
{
    auto d = newConsumable(QStringLiteral("采血针"), QStringLiteral("10"), QStringLiteral("1"),
                           QStringLiteral("0.5"));
    {
        // While the fault object is in scope, inserts into T_Bas_Drug_Price fail. The dictionary
        // insert and the price inserts are one transaction, so the failed add leaves no commodity
        // row behind.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Bas_Drug_Price"));
        save(d.get());
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(idOf(QStringLiteral("采血针")), QString());

    // The price rows are captured before the failed modify, so the test can show that the rollback
    // keeps the old rows exactly.
    const QStringList before = prices(QStringLiteral("1130002"));
    auto m = open<TfConsumable>(2, QStringLiteral("1130002"));
    m->edtUprice->setText(QStringLiteral("3"));
    {
        qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Bas_Drug_Price"));
        save(m.get());
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_FALSE(m->m_isOK);
    EXPECT_EQ(prices(QStringLiteral("1130002")), before);

    // The same dialog is saved again after the fault is lifted and now succeeds. Price 3 at ratio
    // 10 gives a packing price of 30, and cost 1.2 gives 12.
    save(m.get());
    ASSERT_TRUE(m->m_isOK) << hintText().toStdString();
    EXPECT_EQ(prices(QStringLiteral("1130002")), (QStringList{QStringLiteral("11302 3 1.2 1 0 0"),
                                                              QStringLiteral("11306 30 12 10 1 1")}));
}

namespace
{
// The Consumables fixture with the list clock added, which fire() drives for the list views.
class GoodsLists : public WithListClock<Consumables>
{
};
} // namespace

TEST_F(GoodsLists, TheListFiltersByTheClassPathOrByTheItemTypeWithoutOne)
{
    // Any leftover class 1139 is removed before the insert. The class sits under node 2 with an
    // empty search path, which gives the case of a class that has no path.
    exec(QStringLiteral("delete from T_Bas_Commodities_Class where id = 1139"));
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Bas_Commodities_Class(id, code, name, "
                                    "parentid, searchpath, itemtype, isdir) values (1139, '1139', "
                                    "'无路径', 2, '', 1, '1')")));
    TfConsumableView v;
    show(&v);
    fire(&v);
    clickNode(v.TV, nodeById(v.TV, QStringLiteral("22")));
    sent.clear();
    fire(&v);
    // A class that has a path filters by it, so node 22 gives 0_2_22_ and lists only the gauze.
    EXPECT_EQ(v.m_sClassid, QStringLiteral("0_2_22_"));
    EXPECT_EQ(listed(v.SG), QStringList{QStringLiteral("医用纱布")});

    clickNode(v.TV, nodeById(v.TV, QStringLiteral("1139")));
    fire(&v);
    // The class without a path falls back to the value 2, and the list then shows both
    // consumables.
    EXPECT_EQ(v.m_sClassid, QStringLiteral("2"));
    EXPECT_EQ(listed(v.SG), (QStringList{QStringLiteral("一次性注射器"), QStringLiteral("医用纱布")}))
        << "a class without a path lists every consumable";
    exec(QStringLiteral("delete from T_Bas_Commodities_Class where id = 1139"));

    TfCommoditiesDictView m;
    show(&m);
    fire(&m);
    // The material tree filters the same way, with the path of its node 3.
    clickNode(m.TV, nodeById(m.TV, QStringLiteral("3")));
    fire(&m);
    EXPECT_EQ(m.m_sClassid, QStringLiteral("0_3_"));
    EXPECT_EQ(listed(m.SG), QStringList{QStringLiteral("A4打印纸")});
}

TEST_F(GoodsLists, AddPresetsTheChosenClassAndTheRootGivesTheFirstClass)
{
    TfConsumableView v;
    show(&v);
    fire(&v);
    for (const char *node : {"22", "2"}) {
        SCOPED_TRACE(node);
        clickNode(v.TV, nodeById(v.TV, QLatin1String(node)));
        fire(&v);
        QString cls;
        // Runs when the add dialog is shown. It reads the preset class and closes the dialog with
        // modal result 2, so nothing is saved.
        qeltest::WhenShown<TfConsumable> act([&](TfConsumable *d) {
            cls = d->BtnCommoditiesClass->QelValue();
            d->setModalResult(2);
        });
        v.act_Add->Execute(&v);
        EXPECT_EQ(act.shown, 1);
        // The expected class for the root is the first id of an active class under path 0_2_ that
        // is not at the top level. Clicking node 22 presets 22 itself.
        const QString first = firstColumn(client.get(),
                                          QStringLiteral("select id from T_Bas_Commodities_Class "
                                                         "where state = 0 and searchpath like "
                                                         "'0_2_%' and parentid <> 0"))
                                  .value(0);
        EXPECT_EQ(cls, QLatin1String(node) == QLatin1String("22") ? QStringLiteral("22") : first);
    }
}

TEST_F(GoodsLists, ModifyAndDisableWithoutARowDoNothing)
{
    // With every material disabled, the normal list is empty, so neither action has a selected
    // row.
    exec(QStringLiteral("update T_Bas_Commodities_Dict set state = 1 where itemtype = 2"));
    TfCommoditiesDictView m;
    show(&m);
    fire(&m);
    ASSERT_TRUE(listed(m.SG).isEmpty());
    qeltest::WhenShown<TfCommoditiesDict> act([&](TfCommoditiesDict *d) { d->setModalResult(2); });
    // Modify without a row opens no dialog and only hints 请选择商品. Disable without a row shows no
    // box and writes no operation log row.
    m.act_Modify->Execute(&m);
    EXPECT_EQ(act.shown, 0);
    EXPECT_EQ(hintText(), QStringLiteral("请选择商品"));
    m.act_Disable->Execute(&m);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")), QStringLiteral("0"));
}
