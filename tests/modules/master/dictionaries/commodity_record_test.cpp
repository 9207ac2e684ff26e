// The commodity record's values and save statements: headless rules first, then the save
// on the stand-in server (child rows bound to the record, a failing binding changes nothing).

#include "core/session/app_para.h"
#include "framework/qel_form.h"
#include "modules/master/dictionaries/commodity_record.h"
#include "platform/vcl/string_list.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/modules/master/query_rows.h"
#include "tests/support/demo_server.h"

using namespace qel::master::commodity;
using qelmastertest::firstColumn;

namespace
{

Currency commodityMoney(const char *text)
{
    Currency c;
    // A parse failure is recorded without stopping the test, and the default Currency is returned.
    EXPECT_TRUE(Currency::tryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

TCommodity tabletDrugRecord()
{
    TCommodity c;
    c.itemType = TItemType::Drug;
    // The surrounding spaces are trimmed on save, so the stored name is 阿莫西林.
    c.typedName = QStringLiteral(" 阿莫西林 ");
    c.columns = {{QStringLiteral("code"), QStringLiteral("T001")},
                 {QStringLiteral("baseunitcode"), QStringLiteral("01")},
                 {QStringLiteral("packingunitcode"), QStringLiteral("02")},
                 {QStringLiteral("packingratio"), QStringLiteral("10")},
                 {QStringLiteral("memo"), QString()}};
    // Arguments are base unit, packing unit, ratio, base price and cost. Here the ratio is 10, the
    // base price 0.5 and the cost 0.3, giving a packing price of 5.0. Dereferencing assumes these
    // in-range values never give an empty result.
    c.prices = *BaseAndPackingRows(QStringLiteral("01"), QStringLiteral("02"), commodityMoney("10"),
                                   commodityMoney("0.5"), commodityMoney("0.3"));
    c.usage = TUsage{true, QString(), QStringLiteral("1"), QString(), QStringLiteral("2")};
    // Warehouse 1 has a floor figure. Warehouse 2 has both figures empty and so writes no row,
    // which leaves one floor row per save.
    c.floors = {{QStringLiteral("1"), QStringLiteral("20"), QString()},
                {QStringLiteral("2"), QString(), QString()}};
    return c;
}

// The statements of a save that start with the text.
QStringList statementsStarting(const QStringList &sqls, const QString &head)
{
    QStringList out;
    for (const QString &s : sqls)
        if (s.startsWith(head, Qt::CaseInsensitive))
            out << s;
    return out;
}

} // namespace

TEST(CommodityRecord, PackingPricesAreRatioTimesBaseAtFourDecimalsHalfUp)
{
    const QList<TPriceRow> rows =
        BaseAndPackingRows(QStringLiteral("01"), QStringLiteral("02"), commodityMoney("10"),
                           commodityMoney("0.5"), commodityMoney("0.35"))
            .value_or(QList<TPriceRow>());
    ASSERT_EQ(rows.size(), 2);
    // Row 0 is the base row at 0.5. The packing row holds 10 × 0.5 = 5.0, and its cost is 10 ×
    // 0.35 = 3.5.
    EXPECT_EQ(rows[0].uprice.toFixed(4), QStringLiteral("0.5000"));
    EXPECT_EQ(rows[1].uprice.toFixed(4), QStringLiteral("5.0000"));
    EXPECT_EQ(rows[1].cprice.toFixed(4), QStringLiteral("3.5000"));
    EXPECT_EQ(rows[0].flag, pfBase);
    EXPECT_EQ(rows[1].flag, pfPacking);
    EXPECT_EQ(rows[1].packingratio, commodityMoney("10"));
    struct Case {
        const char *price, *ratio, *packed;
    };
    // The exact products are 0.00015, 0.00005, 0.00025, 3.7035 and 3. Rounding half up to four
    // decimals gives 0.0002, 0.0001, 0.0003, 3.7035 and 3.0000.
    for (const Case c : {Case{"0.0003", "0.5", "0.0002"}, Case{"0.0001", "0.5", "0.0001"},
                         Case{"0.0005", "0.5", "0.0003"}, Case{"1.2345", "3", "3.7035"},
                         Case{"12", "0.25", "3.0000"}}) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(PackingPrice(commodityMoney(c.price), commodityMoney(c.ratio))
                      .value_or(Currency::fromInt(-1))
                      .toFixed(4),
                  QString::fromLatin1(c.packed));
    }
    // A product past the money type's range is refused, not wrapped to a negative price.
    EXPECT_FALSE(PackingPrice(commodityMoney("100000"), commodityMoney("9999999999")));
    // Here it is the packing cost, 9999999999 × 1, that goes past the range, so the whole pair of
    // rows is refused.
    EXPECT_FALSE(BaseAndPackingRows(QStringLiteral("01"), QStringLiteral("02"),
                                    commodityMoney("999999"), commodityMoney("1"),
                                    commodityMoney("9999999999")));
}

TEST(CommodityRecord, ExactlyOneDefaultRow)
{
    const auto marks = [](QList<TPriceRow> rows) {
        NormaliseDefault(rows);
        QString out;
        for (const TPriceRow &r : rows)
            out += r.isDefault ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    };
    QList<TPriceRow> rows(3);
    rows[0].flag = pfPacking;
    rows[1].flag = pfBase;
    rows[2].flag = pfFurther;
    // With no row marked, the base row (index 1) becomes the default even though it is not first.
    EXPECT_EQ(marks(rows), QStringLiteral("010")) << "none marked: the base row";
    rows[2].isDefault = true;
    EXPECT_EQ(marks(rows), QStringLiteral("001"));
    rows[0].isDefault = true;
    // With rows 0 and 2 both marked, the one earlier in list order wins.
    EXPECT_EQ(marks(rows), QStringLiteral("100")) << "two marked: the first keeps it";
}

TEST(CommodityRecord, TradeNamesKeepGridOrderAndRoundTrip)
{
    // Every name is followed by a comma. Empty entries are dropped and surrounding spaces trimmed,
    // so " B " is stored as B.
    EXPECT_EQ(EncodeNameList({QStringLiteral("A"), QStringLiteral("B")}), QStringLiteral("A,B,"));
    EXPECT_EQ(EncodeNameList({QStringLiteral("A"), QString(), QStringLiteral(" B ")}),
              QStringLiteral("A,B,"));
    EXPECT_EQ(DecodeNameList(QStringLiteral("A,B,")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Decoding keeps an empty middle entry, so an empty grid line survives the load. Encoding
    // would then drop it again.
    EXPECT_EQ(DecodeNameList(QStringLiteral("A,,B,")),
              (QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")}));
    EXPECT_TRUE(DecodeNameList(QString()).isEmpty());
    const QString stored = EncodeNameList({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(EncodeNameList(DecodeNameList(stored)), stored) << "an unchanged save keeps it";
}

TEST(CommodityRecord, StatementsOfAddAndModify)
{
    TCommodity c = tabletDrugRecord();
    // The apostrophe must be doubled in the SQL literal, and the trailing space trimmed.
    c.typedName = QStringLiteral("O'Neil 片 ");
    c.tradeNames = {QStringLiteral("A"), QStringLiteral("B")};
    QString error;
    // 77 is the save's key and 5001 the id of the new record.
    const QStringList add = SaveStatements(c, {77, 5001}, nullptr, &error);
    ASSERT_FALSE(add.isEmpty()) << error.toStdString();
    const QString record = add.first();
    EXPECT_TRUE(record.startsWith(QStringLiteral("insert into T_Bas_Commodities_Dict")));
    EXPECT_TRUE(record.contains(QStringLiteral("'O''Neil 片'"))) << record.toStdString();
    EXPECT_TRUE(record.contains(QStringLiteral("'A,B,'"))) << record.toStdString();
    EXPECT_FALSE(record.contains(QStringLiteral("memo"))) << "an empty memo is left out";
    EXPECT_EQ(statementsStarting(add, QStringLiteral("insert into T_Bas_Drug_Price")).size(), 2);
    EXPECT_EQ(
        statementsStarting(add, QStringLiteral("insert into T_Bas_Drug_Warehouse_Stockminnum"))
            .size(),
        1)
        << "a warehouse with both figures empty writes no row";
    // One binding update per child table (price, usage, floor) gives the rows saved under key 77
    // their record's id. The last of them carries the key condition.
    EXPECT_EQ(statementsStarting(add, QStringLiteral("update t1")).size(), 3);
    EXPECT_TRUE(add.last().contains(QStringLiteral("where t2.insertid =77")));

    c.id = QStringLiteral("5001");
    const QStringList modify = SaveStatements(c, {78}, nullptr, &error);
    ASSERT_GE(modify.size(), 3);
    // A modify first deletes the old price rows, before it writes new ones.
    EXPECT_EQ(modify[0], QStringLiteral("delete T_Bas_Drug_Price where drugid = 5001"));
    EXPECT_TRUE(modify[2].startsWith(QStringLiteral("update T_Bas_Commodities_Dict")));
    EXPECT_TRUE(modify[2].contains(QStringLiteral("memo"))) << "an update writes it empty";
    // The usage row is rewritten in place, so columns beside the dialog's stay; a drug
    // without one gets it. An empty value is stored as an insert leaving it out stores it.
    EXPECT_TRUE(statementsStarting(modify, QStringLiteral("delete T_Bas_Drug_Usage")).isEmpty());
    EXPECT_EQ(statementsStarting(modify, QStringLiteral("update T_Bas_Drug_Usage")),
              QStringList{QStringLiteral(
                  "update T_Bas_Drug_Usage set skintestflag = '1', usage = null, wayid = '1', "
                  "footnote = null, frequencyid = '2', orderno = '0', insertid = '78' where "
                  "drugid = 5001")});
    EXPECT_EQ(statementsStarting(modify, QStringLiteral("insert into T_Bas_Drug_Usage")),
              QStringList{QStringLiteral(
                  "insert into T_Bas_Drug_Usage(drugid,skintestflag,wayid,frequencyid,orderno,"
                  "insertid) select '0','1','1','2','0','78' where not exists (select 1 from "
                  "T_Bas_Drug_Usage where drugid = 5001)")});

    c.floors = {{QStringLiteral("1"), QString(), QString()}};
    // With no floor figure left, no floor row is written and its binding update is left out.
    EXPECT_TRUE(
        statementsStarting(SaveStatements(c, {79}), QStringLiteral("update t1 set t1.goodsid"))
            .isEmpty());

    for (const auto &[id, warehouse] :
         {std::pair{"1 or 1=1", "1"}, std::pair{"5001", "1;drop table x"}}) {
        c.id = QLatin1String(id);
        c.floors = {{QLatin1String(warehouse), QStringLiteral("5"), QString()}};
        error.clear();
        EXPECT_TRUE(SaveStatements(c, {80}, nullptr, &error).isEmpty()) << id << warehouse;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CommodityRecord, ItemTypesWriteTheirConstants)
{
    TCommodity c;
    c.itemType = TItemType::Material;
    c.typedName = QStringLiteral("纸");
    c.columns = {{QStringLiteral("code"), QStringLiteral("M1")},
                 {QStringLiteral("baseunitcode"), QStringLiteral("05")},
                 {QStringLiteral("packingunitcode"), QStringLiteral("09")}};
    const QString record = SaveStatements(c, {9, 1}).value(0);
    // A material writes its base unit 05, item type 2 and the name.
    for (const char *part : {"'05'", "'2'", "'纸'"})
        EXPECT_TRUE(record.contains(QString::fromUtf8(part))) << part << record.toStdString();
    EXPECT_FALSE(record.contains(QStringLiteral("'09'"))) << "a material packs in its base unit";
}

namespace
{
class CommoditySave : public qelmastertest::MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        // Removes the child rows left by earlier saves: both those still unbound (id 0) and those
        // that carry a key. It also removes the T001 record, so each test starts from no commodity
        // rows.
        exec(QStringLiteral("delete from T_Bas_Drug_Price where drugid = 0 or insertid <> ''"));
        exec(QStringLiteral("delete from T_Bas_Drug_Usage where drugid = 0 or insertid <> ''"));
        exec(QStringLiteral("delete from T_Bas_Drug_Warehouse_Stockminnum"));
        exec(QStringLiteral("delete from T_Bas_Commodities_Dict where code = 'T001'"));
    }
    bool save(const TCommodity &c, qint64 key, qint64 newId = 0)
    {
        // The second value is 0 on a modify, where c.id already names the record.
        const QStringList sqls = SaveStatements(c, {key, newId});
        TStringList list;
        for (const QString &s : sqls)
            list.Add(s);
        TQelForm form;
        // An empty statement list counts as a failed save and is never run. Otherwise every
        // statement runs in one transaction.
        return !sqls.isEmpty() && form.TransSQL(list);
    }
    // Price, usage and floor rows of the record: "prices/usages/floors".
    QString childRows(const QString &id)
    {
        QStringList counts;
        for (const char *sql : {"select count(*) from T_Bas_Drug_Price where drugid = %1",
                                "select count(*) from T_Bas_Drug_Usage where drugid = %1",
                                "select count(*) from T_Bas_Drug_Warehouse_Stockminnum where "
                                "goodsid = %1"})
            counts << scalar(QString::fromLatin1(sql).arg(id));
        return counts.join(QLatin1Char('/'));
    }
    // The insertid keys the record's child rows carry, each once.
    QStringList keysOf(const QString &id)
    {
        // Keys are read through union, so each distinct insertid appears once however many rows
        // carry it.
        QStringList keys = qelmastertest::firstColumn(
            client.get(),
            QStringLiteral("select insertid from T_Bas_Drug_Price where drugid = %1 union "
                           "select insertid from T_Bas_Drug_Usage where drugid = %1 union "
                           "select insertid from T_Bas_Drug_Warehouse_Stockminnum where "
                           "goodsid = %1")
                .arg(id));
        keys.removeDuplicates();
        return keys;
    }
    QString unbound()
    {
        // Child rows whose record id is still 0 were inserted but never bound. Any such row is
        // left over from a save that did not finish.
        return QString::number(
            scalar(QStringLiteral("select count(*) from T_Bas_Drug_Price where drugid = 0"))
                .toInt() +
            scalar(QStringLiteral("select count(*) from T_Bas_Drug_Usage where drugid = 0"))
                .toInt() +
            scalar(QStringLiteral("select count(*) from T_Bas_Drug_Warehouse_Stockminnum where "
                                  "goodsid = 0"))
                .toInt());
    }
};
} // namespace

TEST_F(CommoditySave, ChildRowsAreBoundToTheRecordOnAddAndModify)
{
    TCommodity c = tabletDrugRecord();
    const qint64 id = GetAppPara()->GetKeyID();
    ASSERT_TRUE(save(c, 9101, id));
    const QString sid = QString::number(id);
    EXPECT_EQ(firstColumn(client.get(),
                          QStringLiteral("select name from T_Bas_Commodities_Dict where insertid = "
                                         "'9101' union all select convert(varchar(10), namelen) "
                                         "from T_Bas_Commodities_Dict where insertid = '9101' "
                                         "union all select convert(varchar(10), itemtype) from "
                                         "T_Bas_Commodities_Dict where insertid = '9101'")),
              (QStringList{QStringLiteral("阿莫西林"), QStringLiteral("6"), QStringLiteral("0")}));
    // Two price rows, one usage row and one floor row: the empty warehouse 2 writes nothing.
    EXPECT_EQ(childRows(sid), QStringLiteral("2/1/1"));
    EXPECT_EQ(keysOf(sid), QStringList{QStringLiteral("9101")});
    EXPECT_EQ(unbound(), QStringLiteral("0"));
    // Ordered by flag: the base row holds 0.5 with state 1, matching the single default row, and
    // the packing row holds 10 × 0.5 = 5.0.
    EXPECT_EQ(firstColumn(client.get(),
                          QStringLiteral("select convert(varchar(20), uprice) + ':' + "
                                         "convert(varchar(10), state) from T_Bas_Drug_Price where "
                                         "drugid = ") +
                              sid + QStringLiteral(" order by flag")),
              (QStringList{QStringLiteral("0.5000:1"), QStringLiteral("5.0000:0")}));

    // A column of the usage row the save does not write (the order entry's default dose)
    // stays through a modify.
    ASSERT_TRUE(
        exec(QStringLiteral("update T_Bas_Drug_Usage set dosage = '0.3' where drugid = ") + sid));
    c.id = sid;
    // Copies the packing row as a further row with unit 03, so the modify writes three price rows.
    c.prices.append(c.prices.last());
    c.prices.last().flag = pfFurther;
    c.prices.last().unit = QStringLiteral("03");
    ASSERT_TRUE(save(c, 9102));
    EXPECT_EQ(childRows(sid), QStringLiteral("3/1/1")) << "every old row replaced";
    EXPECT_EQ(keysOf(sid), QStringList{QStringLiteral("9102")});
    EXPECT_EQ(unbound(), QStringLiteral("0"));
    const QString usage = QStringLiteral(
        "select isnull(dosage, '') + '|' + isnull(wayid, '') + '|' + isnull(usage, 'null') + "
        "'|' + convert(varchar(10), frequencyid) + '|' + skintestflag from T_Bas_Drug_Usage "
        "where drugid = ");
    // The dosage 0.3 set by hand survives. Usage is stored as null, wayid 1, frequency 2 and skin
    // test 1 come from the dialog.
    EXPECT_EQ(scalar(usage + sid), QStringLiteral("0.3|1|null|2|1"));

    // A drug saved without a usage row gets one.
    ASSERT_TRUE(exec(QStringLiteral("delete from T_Bas_Drug_Usage where drugid = ") + sid));
    // This usage row is inserted new, so dosage is empty. The cleared wayid gives an empty field
    // and usage 2 is stored.
    c.usage->wayid.clear();
    c.usage->usage = QStringLiteral("2");
    ASSERT_TRUE(save(c, 9103));
    EXPECT_EQ(childRows(sid), QStringLiteral("3/1/1"));
    EXPECT_EQ(keysOf(sid), QStringList{QStringLiteral("9103")});
    EXPECT_EQ(unbound(), QStringLiteral("0"));
    EXPECT_EQ(scalar(usage + sid), QStringLiteral("||2|2|1"));
}

TEST_F(CommoditySave, AFailingLastBindingLeavesTheOldRows)
{
    TCommodity c = tabletDrugRecord();
    const qint64 id = GetAppPara()->GetKeyID();
    ASSERT_TRUE(save(c, 9201, id));
    const QString sid = QString::number(id);
    c.id = sid;
    c.typedName = QStringLiteral("阿莫西林胶囊");
    {
        // Every statement starting with this text fails while fault is alive. The floor binding is
        // the last statement, so everything before it has already run in the transaction.
        qeltest::StatementFault fault(*server,
                                      QStringLiteral("update T_Bas_Drug_Warehouse_Stockminnum"));
        EXPECT_FALSE(save(c, 9202));
        EXPECT_EQ(fault.hits(), 1);
    }
    // The rollback keeps the old counts, the old key 9201 and the old name, and leaves no rows
    // unbound.
    EXPECT_EQ(childRows(sid), QStringLiteral("2/1/1"));
    EXPECT_EQ(keysOf(sid), QStringList{QStringLiteral("9201")});
    EXPECT_EQ(unbound(), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_Commodities_Dict where id = ") + sid),
              QStringLiteral("阿莫西林"));
    sessionErrors.clear(); // the failed transaction's error dialog was expected
}
