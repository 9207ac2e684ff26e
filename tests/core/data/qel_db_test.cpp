#include "core/data/qel_db.h"
#include "core/data/qel_recordset_db.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"

#include <gtest/gtest.h>

namespace
{

// Rows of "r<row>c<col>" that count the moves asked of the source.
class CountingCursor : public TQelDB
{
public:
    explicit CountingCursor(quint32 rows) : m_rows(rows) {}
    int moves = 0;
    quint32 GetRecordCount() const override { return m_rows; }
    quint16 GetFieldCount() const override { return 2; }
    bool move(quint32 recNo) override
    {
        ++moves;
        return recNo < m_rows;
    }
    QString GetValue(quint16 col, qint64 recNo) const override
    {
        return QStringLiteral("r%1c%2").arg(recNo < 0 ? FRecNo : recNo).arg(col);
    }
    QString getFieldName(int col) const override { return col == 0 ? "id" : "name"; }
    int getFieldIndex(const QString &name) const override
    {
        return name.compare("id", Qt::CaseInsensitive) == 0     ? 0
               : name.compare("name", Qt::CaseInsensitive) == 0 ? 1
                                                                : -1;
    }

private:
    quint32 m_rows;
};

} // namespace

TEST(QelDB, NavigationEdges)
{
    CountingCursor c(3);
    c.First();
    EXPECT_EQ(c.moves, 0); // already on record 0
    EXPECT_TRUE(c.BoF());
    EXPECT_TRUE(c.Next());
    EXPECT_TRUE(c.Next());
    EXPECT_FALSE(c.Next());
    EXPECT_EQ(c.RecNo(), 3u);
    EXPECT_TRUE(c.EoF());
    EXPECT_TRUE(c.Prev());
    EXPECT_EQ(c.RecNo(), 2u);
    c.setRecNo(99);
    EXPECT_EQ(c.RecNo(), 2u); // clamped to the last record, which is current
    c.First();
    EXPECT_FALSE(c.Prev());
    EXPECT_TRUE(c.Active());

    CountingCursor empty(0);
    EXPECT_FALSE(empty.Next());
    EXPECT_EQ(empty.RecNo(), 0u);
    empty.Last();
    empty.setRecNo(5);
    EXPECT_EQ(empty.moves, 0);
    EXPECT_TRUE(empty.BoF());
    EXPECT_TRUE(empty.EoF());
}

TEST(QelDB, ValueListsAndSharedField)
{
    CountingCursor c(3);
    TStringList list;
    list.Add("kept");
    c.GetValueList(list, true, -1);
    c.GetValueList(list, false, 10); // beyond the end reads the last record
    EXPECT_EQ(list.Text(), "kept\r\nid=r0c0\r\nname=r0c1\r\nr2c0\r\nr2c1\r\n");
    EXPECT_EQ(c.GetValueByName("NAME"), "r2c1");
    EXPECT_EQ(c.GetValueByName("none"), "");
    EXPECT_TRUE(c.FieldExist("Id"));

    EXPECT_EQ(c.getField(2), nullptr);
    EXPECT_EQ(c.getField(-1), nullptr);
    TQelField *a = c.getField(0);
    TQelField *b = c.getField(1);
    ASSERT_EQ(a, b);
    EXPECT_EQ(b->AsString(), "r2c1");
    EXPECT_EQ(b->FieldName(), "name");
    EXPECT_EQ(b->FieldNo(), 2);
    EXPECT_EQ(b->DataSize(), 100);
}

TEST(QelRecordsetDB, ReadsTheVisibleRowsAsTheirFieldsShowThem)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("id", adInteger), MakeFieldDef("name", adVarWChar, 20),
        MakeFieldDef("fee", adCurrency), MakeFieldDef("seen", adDBTimeStamp)});
    rs->AppendRecord({1, QStringLiteral("张三"), "12.50", "2026-01-02"});
    rs->AppendRecord({2, QVariant(), QVariant(), "2026-03-04 08:15:00"});
    rs->AppendRecord({3, "Smith", "-0.0001", QVariant()});
    ASSERT_TRUE(rs->setSort("id DESC"));
    ASSERT_TRUE(rs->setFilter("id <> 2"));
    rs->setFiltered(true);

    TQelRecordsetDB c(rs);
    ASSERT_EQ(c.RecordCount(), 2u);
    ASSERT_EQ(c.FieldCount(), 4);
    EXPECT_EQ(c.getFieldName(2), QStringLiteral("fee"));
    EXPECT_EQ(c.getFieldName(4), QString());
    EXPECT_EQ(c.getFieldIndex("NAME"), 1);
    EXPECT_EQ(c.GetValueByName("name"), QStringLiteral("Smith")); // id 3 first
    EXPECT_EQ(c.GetValue(2), QStringLiteral("-0.0001"));
    EXPECT_EQ(c.GetValue(3), QString()); // NULL
    EXPECT_TRUE(c.Next());
    EXPECT_EQ(c.GetValue(1), QStringLiteral("张三"));
    EXPECT_EQ(c.GetValue(2), QStringLiteral("12.5"));
    EXPECT_EQ(c.GetValue(3), QStringLiteral("2026-01-02 00:00:00"));
    EXPECT_EQ(c.GetValue(0, 5), QString()); // beyond the records
    EXPECT_EQ(c.GetValue(9, 0), QString());

    // Only frozen rows are handed out.
    EXPECT_EQ(c.FrozenRecords(), nullptr);
    rs->Freeze();
    EXPECT_EQ(c.FrozenRecords(), rs);
    EXPECT_EQ(TQelRecordsetDB(nullptr).RecordCount(), 0u);
    EXPECT_EQ(TQelRecordsetDB(nullptr).FrozenRecords(), nullptr);
}
