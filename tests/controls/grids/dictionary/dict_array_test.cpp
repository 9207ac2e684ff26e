/*
 * Checks the dictionary-array helpers against a small table: data-type names mapped to input
 * types, columns and rows found by name, cells read by position, and a dictionary row turned into
 * a TInputPara binding. The fixture's row 0 is the header from DefaultDictHead, so every column
 * index comes from its order, and data rows start at 1. One data row is shorter than the header,
 * so lookups and reads must treat its missing cells as empty rather than fail.
 */
#include "controls/grids/dictionary/dict_array.h"

#include <gtest/gtest.h>

namespace {

TStringList row(const QStringList &items)
{
    return TStringList::fromQStringList(items);
}

// Matching ignores letter case but not spacing: " int" with a leading space, the empty text and
// names outside the table such as bigint all give itUnknow.
TEST(DataTypeToInputType, EveryTextInAnyCase)
{
    const struct {
        const char *text;
        TInputType type;
    } cases[] = {
        {"varchar", itString},        {"NVARCHAR", itString},     {"Char", itString},
        {"nchar", itString},          {"sysname", itString},      {"smallint", itInteger},
        {"INT", itInteger},           {"word", itWord},           {"Money", itMoney},
        {"count", itCount},           {"image", itImageFile},     {"color", itColor},
        {"card", itCard},             {"text", itTextMemo},       {"NText", itTextMemo},
        {"DateTime", itDateTime},     {"SMALLDATETIME", itDateTime}, {"datetime", itDateTime},
        {"date", itDate},             {"time", itTime},           {"boolean", itCheckbox},
        {"bool", itCheckbox},         {"bit", itCheckbox},        {"tinyint", itCheckbox},
        {"AbsFloat", itABSFloat},     {"real", itFloat},          {"float", itFloat},
        {"numeric", itFloat},         {"decimal", itFloat},       {"code", itCode},
        {"button", itButton},         {"search", itSearch},       {"bigint", itUnknow},
        {"", itUnknow},               {" int", itUnknow},         {"Process", itUnknow},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataTypeToInputType(QString::fromUtf8(c.text)), c.type) << c.text;
}

struct DictFixture : ::testing::Test {
    TDictArr arr;
    void SetUp() override
    {
        arr.push_back(TStringList::fromQStringList(DefaultDictHead()));
        // t_Name .. f_Tag: 18 entries.
        arr.push_back(row({"t", "d", "3", "10", "name", "varchar", "", "", "", "1", "",
                           "姓名", "2", "", "", "", "1", "tag"}));
        // This row has a non-numeric f_Order and a non-empty f_SQL, which the binding test expects
        // to read as order 0 and as itSearch rather than the datetime type.
        arr.push_back(row({"t", "d", "x", "20", "Sex", "datetime", "12", "90", "2", "0", "",
                           "性别", "1", "select 1", "2", "3", "2", ""}));
        arr.push_back(row({"t", "d", "", "30"})); // a short row
    }
};

TEST_F(DictFixture, LookupsReadShortRowsAsEmpty)
{
    // Column names match without regard to case, so F_NAME finds the header's f_Name at column 4.
    EXPECT_EQ(GetDictArrFieldIndex(arr, "F_NAME"), 4);
    EXPECT_EQ(GetDictArrFieldIndex(arr, "nope"), -1);
    EXPECT_EQ(GetDictArrFieldIndex(TDictArr{}, "f_Name"), -1);
    // Values compare without case too: SEX finds Sex in row 2.
    EXPECT_EQ(FindDictArrRow(arr, "f_name", "SEX"), 2);
    EXPECT_EQ(FindDictArrRow(arr, "f_name", "none"), -1);
    EXPECT_EQ(FindDictArrRow(arr, "nope", "name"), -1);
    // The short row is reached without failing; its missing f_Name reads as empty.
    EXPECT_EQ(FindDictArrRow(arr, "f_name", ""), 3);
    // Starting from a non-empty value shows that each out-of-range read writes an empty string
    // instead of leaving the old text.
    QString v = "stale";
    // Row 3 holds four cells, so column 5 lies past its end.
    GetDictArrValue(arr, 3, 5, v);
    EXPECT_EQ(v, "");
    GetDictArrValue(arr, 9, 0, v);
    EXPECT_EQ(v, "");
    GetDictArrValue(arr, -1, 0, v);
    EXPECT_EQ(v, "");
    GetDictArrValue(arr, 1, 11, v);
    EXPECT_EQ(v, "姓名");
    // Clearing removes the header row as well as the data rows.
    FreeDictArrRows(arr);
    EXPECT_TRUE(arr.empty());
}

TEST_F(DictFixture, BindingsFromRows)
{
    TInputPara p;
    DictArr2InputPara(arr, 1, p);
    EXPECT_TRUE(p.b_ReadOnly);
    EXPECT_EQ(p.FieldName, "name");
    EXPECT_EQ(p.DisplayName, "姓名");
    EXPECT_EQ(p.InputType, itString);
    EXPECT_EQ(p.f_Order, 3);
    EXPECT_EQ(p.Length, 255); // empty attributes take their defaults
    EXPECT_EQ(p.ShowLen, 80);
    EXPECT_EQ(p.ShowIndex, 1);
    EXPECT_EQ(p.DataIndex, 0);
    EXPECT_TRUE(p.Required);
    EXPECT_EQ(p.HAlign, taRightJustify);
    EXPECT_EQ(p.FTag, "tag");

    DictArr2InputPara(arr, 2, p);
    EXPECT_EQ(p.InputType, itSearch) << "f_SQL wins over f_DataType";
    EXPECT_FALSE(p.b_ReadOnly);
    EXPECT_EQ(p.f_Order, 0);
    EXPECT_EQ(p.Length, 12);
    EXPECT_EQ(p.ShowLen, 90);
    EXPECT_EQ(p.Scale, 2);
    EXPECT_FALSE(p.Required);
    EXPECT_EQ(p.DataIndex, 2);
    EXPECT_EQ(p.ShowIndex, 3);
    EXPECT_EQ(p.HAlign, taCenter);

    // A row number equal to the list count changes only the input type.
    TInputPara q;
    q.FieldName = "kept";
    q.Length = 7;
    q.InputType = itMoney;
    DictArr2InputPara(arr, int(arr.size()), q);
    // The type becomes itString, not the itUnknow that an empty type text maps to, so this path
    // sets its own type.
    EXPECT_EQ(q.InputType, itString);
    EXPECT_EQ(q.FieldName, "kept");
    EXPECT_EQ(q.Length, 7);
}

TEST_F(DictFixture, UseStateMakesTheBindingReadOnlyOnlyForTwo)
{
    const int col = GetDictArrFieldIndex(arr, "f_UseState");
    // Near misses of 2 such as " 2" and "02" stay editable, so the state text must equal 2
    // exactly.
    for (const char *state : {"0", "-1", "x", "1", "2", "3", "9", "10", " 2", "02"}) {
        // Only that cell of row 1 changes, so the rest of the binding stays as the fixture set it.
        arr[1].setStrings(col, state);
        TInputPara p;
        DictArr2InputPara(arr, 1, p);
        EXPECT_EQ(p.b_ReadOnly, QString(state) == "2") << state;
    }
}

} // namespace
