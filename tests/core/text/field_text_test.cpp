#include "core/text/field_text.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "tests/core/text/print_qstring.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

struct FakeField : IQelField {
    FakeField(const char *name, int type, QVariant value, int scale = 0)
        : name(name), type(type), value(std::move(value)), scale(scale)
    {
    }
    QString FieldName() const override { return name; }
    int DataType() const override { return type; }
    int DefinedSize() const override { return 0; }
    int Precision() const override { return 18; }
    int NumericScale() const override { return scale; }
    bool IsNull() const override { return !value.isValid(); }
    QVariant Value() const override { return value; }

    QString name;
    int type;
    QVariant value;
    int scale;
};

// Fields and a current record, the way data sets and queries offer them.
struct FakeQuery {
    std::vector<FakeField> fields;
    int FieldCount() const { return static_cast<int>(fields.size()); }
    const IQelField *Fields(int i) const { return &fields[i]; }
    const IQelField *FindField(const QString &name) const
    {
        for (const FakeField &f : fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    }
};

const TDateTime kStamp = EncodeDateTime(2024, 3, 5, 8, 9, 7, 0);

} // namespace

TEST(FieldToSqlValue, LiteralsByType)
{
    struct Case {
        FakeField field;
        const char *quoted;   // quote set, null text "null"
        const char *unquoted; // quote cleared
    };
    const Case cases[] = {
        {{"i", adInteger, qint64(42)}, "42", "42"},
        {{"big", adBigInt, qint64(-9000000000LL)}, "-9000000000", "-9000000000"},
        {{"m", adCurrency, qint64(123450)}, "12.345", "12.345"},
        {{"n", adNumeric, "3.14159", 2}, "3.14", "3.14"},
        {{"n", adNumeric, "-0.005", 2}, "-0.01", "-0.01"},
        {{"n", adNumeric, "12345678901234567.89", 1}, "12345678901234567.9", "12345678901234567.9"},
        {{"d", adDouble, 3.5}, "'3.5'", "3.5"},
        {{"dec", adDecimal, "7.10"}, "'7.1'", "7.1"},
        {{"ts", adBinary, QByteArray("\x00\x01\xab", 3)}, "0x0001AB", "0x0001AB"},
        {{"s", adVarWChar, "O'Neil"}, "'O''Neil'", "'O''Neil'"},
        {{"s", adVarChar, "1; drop table x"}, "'1; drop table x'", "'1; drop table x'"},
        {{"t", adDBTimeStamp, kStamp}, "'2024-03-05 08:09:07'", "'2024-03-05 08:09:07'"},
        {{"t", adDBTimeStamp, "not a date"}, "null", "null"},
        {{"dt", adDate, EncodeDate(2024, 3, 5)}, "'2024-03-05'", "'2024-03-05'"},
        {{"dt", adDate, kStamp}, "'2024-03-05 08:09:07'", "'2024-03-05 08:09:07'"},
        {{"day", adDBDate, kStamp}, "'2024-03-05'", "'2024-03-05'"},
        {{"tm", adDBTime, EncodeTime(10, 5, 0, 0)}, "'10:05:00'", "'10:05:00'"},
        {{"b", adBoolean, qint64(1)}, "'True'", "'True'"},
        {{"s", adVarWChar, ""}, "null", "null"},
        {{"s", adVarWChar, QVariant()}, "null", "null"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FieldToSqlValue(c.field, "null", true), c.quoted) << c.field.name.toStdString();
        EXPECT_EQ(FieldToSqlValue(c.field, "null", false), c.unquoted)
            << c.field.name.toStdString();
    }
    // With an empty null text, an empty string is an empty literal; NULL stays empty.
    EXPECT_EQ(FieldToSqlValue(FakeField("s", adVarWChar, ""), "", true), "''");
    EXPECT_EQ(FieldToSqlValue(FakeField("s", adVarWChar, QVariant()), "", true), "");
}

TEST(ADOFieldValueToText, DisplayForms)
{
    struct Case {
        FakeField field;
        const char *expected;
    };
    const Case cases[] = {
        {{"n", adNumeric, "5", 0}, " 5"},
        {{"n", adNumeric, ".5", 2}, "0.50"},
        {{"n", adNumeric, "1234.567", 2}, "1234.57"},
        {{"n", adNumeric, "abc", 1}, "0.0"},
        {{"b", adBinary, QByteArray("\x01\xab", 2)}, "0x01AB"},
        {{"t", adDBTimeStamp, EncodeDate(2024, 3, 5)}, "2024-03-05 00:00:00"},
        {{"d", adDouble, 0.1}, "0.1"},
        {{"f", adSingle, double(3.1f)}, "3.1"},
        {{"m", adCurrency, qint64(50000)}, "5"},
        {{"s", adVarWChar, "张三"}, "张三"},
        {{"g", adGUID, "{00000000-0000-0000-0000-000000000001}"},
         "{00000000-0000-0000-0000-000000000001}"},
        {{"x", adInteger, QVariant()}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ADOFieldValueToText(c.field), c.expected) << c.field.name.toStdString();
}

TEST(FieldText, DataSetAndQueryReaders)
{
    FakeQuery q;
    q.fields = {
        {"ID", adInteger, qint64(7)},     {"Name", adVarWChar, "李四"},
        {"Amount", adNumeric, "12.5", 2}, {"Ratio", adDouble, 2.6},
        {"Code", adVarChar, "x12"},       {"Fee", adCurrency, qint64(-25000)},
        {"Qty", adNumeric, "3.5", 1},     {"Num", adVarChar, " 12 "},
    };
    EXPECT_EQ(GetFieldInteger(q, "id"), 7);
    EXPECT_EQ(GetFieldInteger(q, "ratio"), 3);
    EXPECT_EQ(GetFieldInteger(q, "code"), 0);
    EXPECT_EQ(GetFieldInteger(q, "fee"), -3);
    EXPECT_EQ(GetFieldInteger(q, "qty"), 4);
    EXPECT_EQ(GetFieldInteger(q, "num"), 12);
    EXPECT_EQ(GetFieldInteger(q, "missing"), 0);
    EXPECT_EQ(GetFieldString(q, "NAME"), "李四");
    EXPECT_EQ(GetFieldString(q, "missing"), "");
    EXPECT_EQ(GetFieldStringByIndex(q, 2), "12.5");
    EXPECT_EQ(GetFieldStringByIndex(q, 8), "");
    EXPECT_EQ(GetFieldStringByIndex(q, -1), "");

    EXPECT_EQ(GetADOFieldText(q, "amount"), "12.50");
    EXPECT_EQ(GetADOFieldText(q, "missing"), "");
    EXPECT_EQ(GetADOFieldInt(q, "id"), 7);
    EXPECT_EQ(GetADOFieldInt(q, "name"), 0);
    EXPECT_EQ(GetADOFieldTextByIndex(q, 1), "李四");
    EXPECT_EQ(GetADOFieldTextByIndex(q, 9), "");

    FakeQuery *owned = &q;
    EXPECT_EQ(GetADOFieldText(owned, "amount"), "12.50");
    EXPECT_EQ(GetFieldInteger(owned, "id"), 7);
    const FakeQuery *held = nullptr;
    EXPECT_EQ(GetADOFieldText(held, "amount"), "");
    EXPECT_EQ(GetFieldStringByIndex(held, 0), "");
}

TEST(FieldText, IntegersBeyond32BitsReadAsZero)
{
    FakeQuery q;
    q.fields = {
        {"Key", adBigInt, qint64(3000000000)},   {"Neg", adBigInt, qint64(-2147483649)},
        {"Max", adBigInt, qint64(2147483647)},   {"Fee", adCurrency, qint64(300000000000000)},
        {"Min", adInteger, qint64(-2147483648)},
    };
    EXPECT_EQ(GetFieldInteger(q, "key"), 0);
    EXPECT_EQ(GetFieldInteger(q, "neg"), 0);
    EXPECT_EQ(GetFieldInteger(q, "max"), 2147483647);
    EXPECT_EQ(GetFieldInteger(q, "fee"), 0);
    EXPECT_EQ(GetFieldInteger(q, "min"), -2147483647 - 1);
}

TEST(FieldText, FixedDecimalText)
{
    const std::pair<std::pair<const char *, int>, const char *> cases[] = {
        {{"0.125", 2}, "0.13"}, {{"-0.125", 2}, "-0.13"}, {{"9.995", 2}, "10.00"},
        {{"999", 0}, "999"},    {{"-0.001", 2}, "0.00"},  {{"1e3", 1}, "1000.0"},
        {{"+.5", 0}, "1"},      {{"", 2}, "0.00"},        {{"007.1", 3}, "7.100"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(FixedDecimalText(in.first, in.second), out) << in.first;
}

// The recordset's fields hand their values over in the forms these functions expect.
TEST(FieldText, RecordsetFieldsAndQuery)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("id", adInteger, 0, false),
        MakeFieldDef("name", adVarWChar, 20),
        MakeFieldDef("fee", adCurrency),
        MakeFieldDef("amount", adNumeric, 0, true, 18, 2),
        MakeFieldDef("stamp", adDBTimeStamp),
        MakeFieldDef("ts", adBinary, 8),
        MakeFieldDef("ok", adBoolean),
        MakeFieldDef("note", adVarChar, 20),
    });
    const QVariantList row = {7,      QString("O'Neil 张"),
                              12.5,   QString("12.345"),
                              kStamp, QByteArray("\x00\x00\x00\x00\x00\x00\x07\xd1", 8),
                              true,   QVariant()};
    const int r = rs->AddRawRow();
    for (int c = 0; c < row.size(); ++c)
        ASSERT_TRUE(row[c].isNull() || rs->SetRawValue(r, c, row[c])) << c;
    rs->RawRowsChanged();
    TADOQuery query;
    query.setRecordset(rs);
    query.First();

    const QStringList quoted = [&] {
        QStringList out;
        for (int i = 0; i < query.FieldCount(); ++i)
            out << FieldToSqlValue(*query.Fields(i), "null", true);
        return out;
    }();
    EXPECT_EQ(quoted, QStringList({"7", "'O''Neil 张'", "12.5", "12.35", "'2024-03-05 08:09:07'",
                                   "0x00000000000007D1", "'True'", "null"}));
    EXPECT_EQ(GetADOFieldText(query, "AMOUNT"), "12.35");
    EXPECT_EQ(GetADOFieldText(&query, "stamp"), "2024-03-05 08:09:07");
    EXPECT_EQ(GetADOFieldInt(query, "id"), 7);
    EXPECT_EQ(GetFieldString(query, "name"), "O'Neil 张");
    EXPECT_EQ(GetFieldInteger(query, "fee"), 13);
    EXPECT_EQ(GetADOFieldTextByIndex(query, 7), "");
}
