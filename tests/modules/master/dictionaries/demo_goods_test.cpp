// The demo's own goods as the demo database ships them: each drug, consumable and material
// opens from its list priced and saves unchanged, and the doctor's order entry fills in the
// same default usage for a saved drug as before.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "modules/master/dictionaries/consumable_dialog.h"
#include "modules/master/dictionaries/consumable_view.h"
#include "modules/master/dictionaries/drug_dict.h"
#include "modules/master/dictionaries/drug_dict_view.h"
#include "platform/vcl/timer.h"
#include "tests/modules/master/dictionaries/list_clock.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/modules/master/query_rows.h"
#include "tests/support/when_shown.h"

#include <QApplication>

using namespace qelmastertest;

namespace
{
class DemoGoods : public WithListClock<MasterWindowTest>
{
protected:
    // The record and its price rows as stored.
    QStringList stored(const QString &id)
    {
        QStringList out = firstColumn(
            client.get(),
            QStringLiteral("select code + '|' + name + '|' + typecode + '|' + formcode + '|' + "
                           "baseunitcode + '|' + packingunitcode + '|' + convert(varchar(20), "
                           "packingratio) + '|' + convert(varchar(20), commoditiesclassid) + '|' "
                           "+ convert(varchar(20), feeclassid) + '|' + drugclassid + '|' + "
                           "convert(varchar(20), state) from T_Bas_Commodities_Dict where id = ") +
                id);
        out << firstColumn(client.get(),
                           QStringLiteral("select unit + ':' + convert(varchar(20), uprice) + ':' "
                                          "+ convert(varchar(20), packingratio) + ':' + "
                                          "convert(varchar(20), state) + ':' + convert("
                                          "varchar(20), flag) from T_Bas_Drug_Price where drugid "
                                          "= ") +
                               id + QStringLiteral(" order by flag, id"));
        // The usage row as the drug dialog and the order entry read it (an empty column and
        // a null one alike); its save key is the save's own.
        out << firstColumn(client.get(),
                           QStringLiteral("select isnull(usage, '') + '|' + isnull(wayid, '') + "
                                          "'|' + isnull(footnote, '') + '|' + isnull(convert("
                                          "varchar(20), frequencyid), '') + '|' + isnull(dosage, "
                                          "'') + '|' + isnull(skintestflag, '') + '|' + isnull("
                                          "orderno, '') from T_Bas_Drug_Usage where drugid = ") +
                               id);
        return out;
    }
    // What the doctor's order entry fills in for the drug found by typing its name into the
    // 名称 cell (western grid, or the simple grid on a herbal line) and taking it with
    // Return: dose, usage, frequency, footnote and skin test.
    QString ordered(const QString &typed, bool herbal)
    {
        doctorWorkstation();
        if (herbal) {
            setLocal("ZYTocalculateType", QStringLiteral("0"));
            session->initParamMap();
        }
        TfIhpDocView view;
        EXPECT_TRUE(view.initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
        show(&view);
        view.PC->setCurrentIndex(herbal ? TfIhpDocView::pgNewAdvice : TfIhpDocView::pgWst);
        activate(&view);
        view.m_sInid = QStringLiteral("9001");
        view.m_sPatientID = QStringLiteral("1");
        view.m_sPatName = QStringLiteral("张三");
        TkivInputGrid *g = view.getEditSG();
        g->ClearGrid(3);
        if (herbal) {
            g->SetValue(QStringLiteral("嘱托id"), QStringLiteral("0"), 1);
            g->SetValue(QStringLiteral("嘱托name"), QStringLiteral("药品"), 1);
            g->SetValue(QStringLiteral("处方类型code"), QStringLiteral("0"), 1);
            g->SetValue(QStringLiteral("处方类型"), QStringLiteral("中药"), 1);
        }
        g->SetCellFocus(g->GetFieldCol(QStringLiteral("名称")), 1);
        g->EnterEditor(true);
        QApplication::processEvents();
        TkivButtonedEdit *e = g->ButtonedEdit();
        if (!e->isVisible()) {
            ADD_FAILURE() << "no name editor";
            return QString();
        }
        typeText(e, typed);
        TimerControl::FireAll();
        EXPECT_TRUE(e->QelDropVisible());
        QTest::keyClick(e, Qt::Key_Return);
        settle();
        QStringList out;
        for (const char *f : {"itemid", "剂量", "用法code", "频次ID", "煎服脚注code", "皮试"})
            out << g->GetValue(QString::fromUtf8(f), QString(), 1);
        return out.join(u'|');
    }
    // The item found in the list by its code under the tree's root (on the stopped tab when
    // stopped), its dialog opened by the list's modify action and saved at once with Ctrl+S;
    // the price it showed.
    template <typename Dialog>
    QString saveUnchanged(TfTreeBase *view, const QString &root, const QString &id,
                          const QString &code, bool stopped)
    {
        clickNode(view->TV, nodeById(view->TV, root));
        fire(view);
        clickTab(view->TC, stopped ? 1 : 0);
        fire(view);
        view->bteSearch->setText(code);
        QTest::keyClick(view->bteSearch, Qt::Key_Return);
        fire(view);
        const int row = view->SG->FindRow(QStringLiteral("id"), id);
        if (row <= 0) {
            ADD_FAILURE() << "not listed";
            return QString();
        }
        clickRow(view->SG, row);
        QString price;
        bool saved = false;
        qeltest::WhenShown<Dialog> act([&](Dialog *d) {
            price = d->edtUprice->text();
            QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
            settle();
            saved = d->m_isOK;
            if (d->isVisible())
                d->setModalResult(2);
        });
        view->act_Modify->Execute(view);
        EXPECT_EQ(act.shown, 1);
        EXPECT_TRUE(saved) << hintText().toStdString();
        return price;
    }
};
} // namespace

TEST_F(DemoGoods, EachDemoItemOpensPricedFromItsListAndSavesUnchanged)
{
    struct Item {
        const char *id, *code;
        bool stopped;
        int kind; // 0 drug, 1 consumable, 2 material
    } items[] = {{"1001", "D001", false, 0}, {"1002", "D002", false, 0}, {"1003", "D003", false, 0},
                 {"1004", "D004", false, 0}, {"1005", "D005", false, 0}, {"1006", "D006", true, 0},
                 {"1101", "H001", false, 0}, {"1102", "H002", false, 0}, {"1201", "C001", true, 1},
                 {"1202", "M001", true, 2}};
    // The order entry's defaults of a western drug and a herb, as shipped.
    const QString ibuprofen = ordered(QStringLiteral("布洛芬"), false);
    const QString angelica = ordered(QStringLiteral("当归"), true);
    EXPECT_EQ(ibuprofen, QStringLiteral("1002|0.3|1|2||0"));
    EXPECT_EQ(angelica, QStringLiteral("1101|10|1|1|1|0"));

    TfDrugDictView drugs;
    TfConsumableView consumables;
    TfCommoditiesDictView materials;
    for (TfTreeBase *view : std::initializer_list<TfTreeBase *>{&drugs, &consumables, &materials}) {
        show(view);
        fire(view);
    }
    drugs.cbbType->setCurrentIndex(0);
    ASSERT_EQ(drugs.cbbType->currentText(), QStringLiteral("全部"));
    for (const Item &item : items) {
        SCOPED_TRACE(item.id);
        const QString id = QLatin1String(item.id), code = QLatin1String(item.code);
        const QStringList before = stored(id);
        ASSERT_GE(before.size(), 3) << "the record and its two price rows";
        QString price;
        if (item.kind == 0)
            price = saveUnchanged<TfDrugDict>(&drugs, QStringLiteral("1"), id, code, item.stopped);
        else if (item.kind == 1)
            price = saveUnchanged<TfConsumable>(&consumables, QStringLiteral("2"), id, code,
                                                item.stopped);
        else
            price = saveUnchanged<TfCommoditiesDict>(&materials, QStringLiteral("3"), id, code,
                                                     item.stopped);
        EXPECT_GT(price.toDouble(), 0) << price.toStdString();
        QStringList expected = before;
        // A drug shipped without a usage row gets the one its dialog writes.
        if (item.kind == 0 && before.size() == 3)
            expected << QStringLiteral("|||||0|0");
        EXPECT_EQ(stored(id), expected);
    }
    for (TfTreeBase *view : std::initializer_list<TfTreeBase *>{&drugs, &consumables, &materials})
        view->close();
    EXPECT_EQ(ordered(QStringLiteral("布洛芬"), false), ibuprofen);
    EXPECT_EQ(ordered(QStringLiteral("当归"), true), angelica);
}
