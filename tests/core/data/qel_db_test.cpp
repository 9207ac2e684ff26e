#include "core/data/qel_db.h"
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
