// Loaded rows read their records until something is written into them.
#include "controls/grids/inputgrid/input_grid.h"
#include "core/data/recordset_row_field.h"
#include "core/text/field_text.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/memory_stream.h"

#include <gtest/gtest.h>

namespace
{

struct Rec {
    const char *name; // nullptr: NULL
    double qty;
    const char *extra;
};

TRecordsetPtr records(std::initializer_list<Rec> rows)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("NAME", adVarWChar, 20), MakeFieldDef("QTY", adDouble),
        MakeFieldDef("EXTRA", adVarWChar, 20)});
    for (const Rec &r : rows) {
        const int row = rs->AddRawRow();
        if (r.name)
            rs->SetRawText(row, 0, QString::fromUtf8(r.name));
        if (r.qty != 0)
            rs->SetRawFloat(row, 1, r.qty);
        if (r.extra)
            rs->SetRawText(row, 2, QString::fromUtf8(r.extra));
    }
    rs->RawRowsChanged();
    return rs;
}

struct Store : ::testing::Test {
    TkivInputGrid g;
    TRecordsetPtr next; // what the owner answers the next query with
    void SetUp() override
    {
        TStringList dict;
        dict.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType");
        dict.Add("NAME|名称|1|1|80|varchar");
        dict.Add("QTY|数量|1|2|60|float");
        g.InitDict(dict);
        g.resize(400, 300);
        g.OnQelOpenData = [this](QObject *, TADOQuery *q) {
            q->setRecordset(next);
            return true;
        };
    }
    void load(TRecordsetPtr rs, bool clear = true)
    {
        next = std::move(rs);
        ASSERT_TRUE(g.OpenData("select * from t_order", clear, false));
    }
    QStringList names()
    {
        QStringList out;
        for (int r = 1; r < g.GetUseRowCount(); ++r)
            out << g.GetValue("NAME", "-", r);
        return out;
    }
};

} // namespace

TEST_F(Store, ReadsComeFromTheRecordsAndAWriteCopiesOnlyItsRow)
{
    TRecordsetPtr rs = records({{"阿莫西林", 2.5, "x1"}, {"abc", 0, nullptr}, {"ABC", 4, "x3"}});
    load(rs);
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(g.IsLazyRow(r)) << r;
    EXPECT_EQ(g.RowObjectCount(), 0);
    EXPECT_EQ(g.GetValue("qty", "", 1), "2.5");
    EXPECT_EQ(g.GetValue("QTY", "none", 2), "none") << "NULL reads as the default";
    EXPECT_EQ(g.GetValue("extra", "", 3), "x3") << "a field outside the dictionary";
    EXPECT_EQ(g.GetCellData(1, 1), "阿莫西林");
    EXPECT_EQ(g.RowValues(3).Text(), "NAME=ABC\r\nQTY=4\r\nEXTRA=x3\r\n");
    EXPECT_FALSE(g.IsEmptyRow(2));
    g.grab();
    EXPECT_EQ(g.RowObjectCount(), 0) << "painting copies no row";

    // The owner closing its records takes nothing from the grid.
    g.CloseData();
    rs->Close();
    EXPECT_EQ(g.GetValue("NAME", "", 2), "abc");

    g.SetValue("QTY", "9", 2);
    EXPECT_FALSE(g.IsLazyRow(2));
    EXPECT_EQ(g.RowObjectCount(), 1);
    EXPECT_EQ(g.GetValue("NAME", "", 2), "abc") << "the rest of the row was copied";
    EXPECT_EQ(g.GetValue("QTY", "", 2), "9");
    ASSERT_NE(g.RowObject(2), nullptr);
    EXPECT_TRUE(g.RowObject(2)->ALoaded);
    EXPECT_TRUE(g.GetModified(2));
    EXPECT_FALSE(g.GetModified(1));
    g.SetModified(false, 1);
    EXPECT_TRUE(g.IsLazyRow(1)) << "clearing a clear flag copies nothing";
    EXPECT_EQ(g.FindRow("NAME", "ABC"), 3);
    EXPECT_EQ(g.GetRowByValue("NAME", "abc", 3), 3);
    EXPECT_EQ(g.GetSumValue("QTY").toString(), "15.5");
    EXPECT_TRUE(g.CopyRowValue(3, 1));
    EXPECT_EQ(g.GetValue("EXTRA", "", 1), "x3");
}

TEST_F(Store, AppendSortDeleteAndSnapshotOverLazyRows)
{
    load(records({{"c", 3, nullptr}, {nullptr, 0, nullptr}, {nullptr, 0, nullptr}}));
    EXPECT_TRUE(g.IsEmptyRow(3)) << "a record of NULLs is an empty row";
    // Appending reuses the trailing empty rows, and both loads stay readable.
    load(records({{"a", 1, nullptr}, {"b", 2, nullptr}}), false);
    EXPECT_EQ(names(), (QStringList{"c", "a", "b"}));
    EXPECT_TRUE(g.IsLazyRow(1));
    EXPECT_TRUE(g.IsLazyRow(3));

    g.QelSort("NAME", "1", "0");
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(g.RowObjectCount(), 0) << "sorting moves rows without copying them";
    g.SetValue("QTY", "7", 2);
    g.DeleteRow(1);
    EXPECT_EQ(names(), (QStringList{"b", "c"}));
    EXPECT_EQ(g.GetValue("QTY", "", 1), "7");

    TMemoryStream m;
    g.SaveToStream(m);
    TkivInputGrid back;
    ASSERT_TRUE(back.LoadFromStream(m, true));
    EXPECT_EQ(back.GetValue("NAME", "", 2), "c");
    EXPECT_EQ(back.GetValue("QTY", "", 2), "3");
    EXPECT_EQ(back.GetValue("QTY", "", 1), "7");

    // Reloading forgets the old rows' records and objects.
    load(records({{"z", 1, nullptr}}));
    EXPECT_EQ(names(), (QStringList{"z"}));
    EXPECT_EQ(g.RowObjectCount(), 0);
}

TEST_F(Store, RowObjectsOfDroppedRowsAreFreed)
{
    static int freed = 0;
    struct Counted : TQelRowObject {
        ~Counted() override { ++freed; }
    };
    g.setRowCount(6);
    g.setObjects(0, 4, new Counted);
    g.setObjects(0, 5, new Counted);
    g.setRowCount(5);
    EXPECT_EQ(freed, 1);
    g.DeleteRow(4);
    EXPECT_EQ(freed, 2);
}

// A written row's copy holds each field as reading it lazily showed it: character fields as
// stored (padding and separators kept), stored-as-text numbers and dates through the field.
TEST_F(Store, AWrittenRowKeepsTheTextsItsRecordShowed)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("CODE", adChar, 6), MakeFieldDef("NOTE", adVarWChar, 20),
        MakeFieldDef("PRICE", adNumeric, 10), MakeFieldDef("AT", adDBTimeStamp),
        MakeFieldDef("QTY", adDouble)});
    rs->AddRawRow();
    rs->SetRawText(0, 0, QStringLiteral("ab  "));
    rs->SetRawText(0, 1, QStringLiteral("a=b 注"));
    ASSERT_TRUE(rs->SetRawValue(0, 2, QStringLiteral("3.50")));
    ASSERT_TRUE(rs->SetRawValue(0, 3, 46000.5));
    rs->RawRowsChanged();
    load(rs);
    const QStringList fields = {"CODE", "NOTE", "PRICE", "AT"};
    QStringList shown; // what reading the record as a field gives
    for (int i = 0; i < fields.size(); ++i)
        shown << ADOFieldValueToText(TRecordsetRowField(*rs, 0, i));
    EXPECT_EQ(shown[0], "ab  ");
    EXPECT_EQ(shown[1], "a=b 注");
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(g.GetValue(fields[i], "<none>", 1).toStdString(), shown[i].toStdString())
            << fields[i].toStdString();
    g.SetValue("QTY", "2", 1);
    ASSERT_FALSE(g.IsLazyRow(1));
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(g.GetValue(fields[i], "<none>", 1).toStdString(), shown[i].toStdString())
            << fields[i].toStdString();
}
