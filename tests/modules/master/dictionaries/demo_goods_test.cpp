// The demo's own goods as the demo database ships them: each drug, consumable and material
// opens from its list priced and saves unchanged.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "modules/master/dictionaries/consumable_dialog.h"
#include "modules/master/dictionaries/consumable_view.h"
#include "modules/master/dictionaries/drug_dict.h"
#include "modules/master/dictionaries/drug_dict_view.h"
#include "tests/modules/master/dictionaries/list_clock.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/modules/master/query_rows.h"
#include "tests/support/when_shown.h"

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
        return out;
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
        EXPECT_EQ(stored(id), before);
    }
}
