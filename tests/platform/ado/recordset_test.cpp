// Recordset: cursor, conversions, locate, filter, sort, edits, clones and the table model.

#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/ado/recordset_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace
{

// id, name, dept, fee (money), born (timestamp); row 4 has NULL name and fee.
TRecordsetPtr patients()
{
    // Four rows with mixed types: two names are non-ASCII text, fee is given as strings so the
    // currency field must parse them, and born mixes date-only and date-time text. Row 4 leaves
    // name and fee NULL.
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("id", adInteger, 0, false), MakeFieldDef("name", adVarWChar, 20),
        MakeFieldDef("dept", adVarChar, 10), MakeFieldDef("fee", adCurrency),
        MakeFieldDef("born", adDBTimeStamp)});
    rs->AppendRecord({1, QString::fromUtf8("张三"), "ICU", "12.50", "1980-01-02"});
    rs->AppendRecord({2, QString::fromUtf8("李四"), "ward", "3", "1975-06-30 08:15:00"});
    rs->AppendRecord({3, "Smith", "icu", "-0.0001", "2001-12-31 23:59:59"});
    rs->AppendRecord({4, QVariant(), "ward", QVariant(), "1990-05-05"});
    // First is called so callers start on row 1 with Bof set, since the later appends may leave
    // the cursor elsewhere.
    rs->First();
    return rs;
}

// Walks the visible rows from First to Eof, so the result reflects the current filter and sort and
// leaves the cursor on Eof.
QList<int> ids(TRecordset &rs)
{
    QList<int> out;
    for (rs.First(); !rs.Eof(); rs.Next())
        out << rs.FieldByName("id")->AsInteger();
    return out;
}

TEST(RecordsetCursor, MovesLikeADataSet)
{
    // An empty recordset reports Eof and Bof together with RecNo -1. Moving it is harmless and
    // fields read as NULL rather than failing.
    TRecordset empty({MakeFieldDef("id", adInteger)});
    EXPECT_TRUE(empty.Eof() && empty.Bof() && empty.IsEmpty());
    EXPECT_EQ(empty.RecNo(), -1);
    empty.Next();
    empty.Last();
    EXPECT_TRUE(empty.Eof() && empty.Bof());
    EXPECT_TRUE(empty.FieldByName("id")->IsNull());

    auto rs = patients();
    EXPECT_TRUE(rs->Bof());
    EXPECT_FALSE(rs->Eof());
    EXPECT_EQ(rs->RecNo(), 1);
    // Prior on the first row only sets Bof and keeps RecNo at 1; it never goes to 0.
    rs->Prior();
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(rs->RecNo(), 1);
    rs->Next();
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->FieldByName("id")->AsInteger(), 2);
    rs->Last();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->RecNo(), 4);
    rs->Next();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->FieldByName("id")->AsInteger(), 4) << "Next past the end stays on the last row";
    EXPECT_TRUE(rs->setRecNo(3));
    EXPECT_EQ(rs->FieldByName("id")->AsInteger(), 3);
    // Row numbers are 1-based and bounded by the visible count, so 5 of 4 is refused.
    EXPECT_FALSE(rs->setRecNo(5));
    EXPECT_EQ(ids(*rs), (QList<int>{1, 2, 3, 4}));
}

TEST(RecordsetFields, ConvertValuesAsTheFormsReadThem)
{
    auto rs = patients();
    struct Case {
        int recNo;
        const char *field;
        const char *asString;
    } cases[] = {
        {1, "fee", "12.5"},
        {3, "fee", "-0.0001"},
        {2, "fee", "3"},
        {1, "born", "1980-01-02"},
        {2, "born", "1975-06-30 08:15:00"},
        {4, "name", ""},
        {4, "fee", ""},
        {1, "name", "张三"},
        {1, "missing", ""},
    };
    // setRecNo is called before each read because fields always read the current row. The cases
    // expect trailing zeros dropped (12.50 gives 12.5), NULL to read as an empty string, and an
    // unknown field name to read as empty rather than failing.
    for (const Case &c : cases) {
        rs->setRecNo(c.recNo);
        EXPECT_EQ(rs->FieldByName(c.field)->AsString(), QString::fromUtf8(c.asString))
            << c.field << "@" << c.recNo;
    }
    rs->setRecNo(1);
    // Currency holds four implied decimals, so 12.50 is stored as 12.50 × 10000 = 125000.
    EXPECT_EQ(rs->FieldByName("fee")->AsCurrency().raw(), 125000);
    EXPECT_DOUBLE_EQ(rs->FieldByName("fee")->AsFloat(), 12.5);
    // 12.5 becomes 13 as an integer, so the conversion rounds rather than truncates.
    EXPECT_EQ(rs->FieldByName("fee")->AsInteger(), 13);
    EXPECT_EQ(rs->FieldByName("name")->AsInteger(), 0) << "text that is no number";
    // A date-only value reads back as a whole day count with no fractional part.
    EXPECT_DOUBLE_EQ(rs->FieldByName("born")->AsDateTime(), 29222.0);
    EXPECT_TRUE(rs->FieldByName("missing")->IsNull());
    EXPECT_EQ(rs->FindField("missing"), nullptr);
    // FindField returns nullptr for unknown names, while FieldByName still returns a field that
    // reads NULL.
    EXPECT_EQ(rs->FindField("NAME"), rs->Fields(1)) << "names ignore case";

    TRecordset misc({MakeFieldDef("flag", adBoolean),
                     MakeFieldDef("amount", adNumeric, 0, true, 10, 3),
                     MakeFieldDef("code", adVarChar, 10)});
    misc.AppendRecord({true, "12.500", "0042"});
    // Booleans read as the word True, not 1.
    EXPECT_EQ(misc.FieldByName("flag")->AsString(), QStringLiteral("True"));
    EXPECT_EQ(misc.FieldByName("amount")->AsString(), QStringLiteral("12.5"));
    // AsString trims the numeric text to 12.5, but Value keeps the stored text with its declared
    // scale of 3.
    EXPECT_EQ(misc.FieldByName("amount")->Value(), QVariant(QStringLiteral("12.500")));
    EXPECT_EQ(misc.FieldByName("code")->AsInteger(), 42);
    // Values that do not fit are refused and leave the field as it was.
    EXPECT_FALSE(misc.FieldByName("flag")->setAsString("perhaps"));
    EXPECT_FALSE(misc.FieldByName("amount")->setAsString("12,5x"));
    misc.Cancel();
    EXPECT_EQ(misc.FieldByName("amount")->AsString(), QStringLiteral("12.5"));
}

TEST(RecordsetSearch, LocateFindsRowsByValue)
{
    auto rs = patients();
    struct Case {
        const char *fields;
        QVariant values;
        TLocateOptions options;
        int id; // 0: not found
    } cases[] = {
        {"name", QString::fromUtf8("李四"), 0, 2},
        {"dept", "ICU", 0, 1},
        {"dept", "Icu", 0, 0},
        {"dept", "Icu", loCaseInsensitive, 1},
        {"name", "smi", loCaseInsensitive | loPartialKey, 3},
        {"name", "smi", loPartialKey, 0},
        {"dept;id", QVariantList{"ward", 4}, 0, 4},
        {"fee", "3.00", 0, 2},
        {"name", QVariant(), 0, 4},
        {"id", 9, 0, 0},
        {"nosuch", 1, 0, 0},
    };
    // Each case first moves to row 2, so finding id 1 shows Locate searches from the first visible
    // row, not the cursor. Plain matching is case-sensitive: Icu misses ICU. loPartialKey is a
    // prefix match. Multiple fields are joined with ';' and given a QVariantList. Fee 3.00 matches
    // 3 because the value is compared as a number. A null QVariant finds the NULL name, and an
    // unknown field simply returns false.
    for (const Case &c : cases) {
        rs->First();
        rs->Next();
        const bool found = rs->Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.id != 0) << c.fields;
        if (found) {
            EXPECT_EQ(rs->FieldByName("id")->AsInteger(), c.id) << c.fields;
        }
    }
}

TEST(RecordsetSearch, FilterAndSortShapeTheVisibleRows)
{
    auto rs = patients();
    struct Case {
        const char *filter;
        QList<int> ids;
    } cases[] = {
        {"dept = 'icu'", {1, 3}},
        {"dept = 'ward' AND fee IS NULL", {4}},
        {"fee > 1 OR name LIKE 'sm*'", {1, 2, 3}},
        {"NOT (id <= 2)", {3, 4}},
        {"born >= #1990-01-01#", {3, 4}},
        {"name <> NULL", {1, 2, 3}},
        {"[name] = '张三'", {1}},
        {"id ='1' or id ='3'", {1, 3}},
        {"id=2", {2}},
        {"name LIKE 'Sm_th'", {}},
        {"dept LIKE '%AR%'", {2, 4}},
    };
    // Filter cases show: = on text ignores case, so 'icu' keeps ICU and icu. LIKE takes * and % as
    // wildcards but not _, so 'Sm_th' keeps nothing. <> NULL keeps the non-NULL rows. Quoted '1'
    // is compared as a number against id. Dates go in #…#.
    rs->setFiltered(true);
    for (const Case &c : cases) {
        // RecordCount follows the filter, not the stored rows.
        ASSERT_TRUE(rs->setFilter(QString::fromUtf8(c.filter))) << rs->FilterError().toStdString();
        EXPECT_EQ(ids(*rs), c.ids) << c.filter;
        EXPECT_EQ(rs->RecordCount(), c.ids.size()) << c.filter;
    }
    // Each rejected filter returns false and leaves a message in FilterError. The causes are a
    // missing operand, an unknown field, text that is no number for id, an unclosed bracket, and
    // an unknown operator.
    for (const char *bad : {"id = ", "nosuch = 1", "id = 'x'", "(id = 1", "id ~ 2"}) {
        EXPECT_FALSE(rs->setFilter(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(rs->FilterError().isEmpty()) << bad;
    }
    ASSERT_TRUE(rs->setFilter("dept = 'ward' OR dept = 'icu'"));
    // dept DESC treats ICU and icu as equal, so ward rows come first. Within ward, the NULL fee of
    // id 4 sorts before fee 3. Within icu, -0.0001 (id 3) sorts before 12.5 (id 1). The result is
    // 4, 2, 3, 1.
    ASSERT_TRUE(rs->setSort("dept DESC, fee"));
    EXPECT_EQ(ids(*rs), (QList<int>{4, 2, 3, 1})) << "NULL sorts first";
    // Turning the filter off keeps the sort in effect. An empty sort string restores append order.
    rs->setFiltered(false);
    EXPECT_EQ(ids(*rs), (QList<int>{4, 2, 3, 1}));
    ASSERT_TRUE(rs->setSort(""));
    EXPECT_EQ(ids(*rs), (QList<int>{1, 2, 3, 4}));
    EXPECT_FALSE(rs->setSort("nosuch"));

    // OnFilterRecord applies even with an empty filter string once Filtered is on. Here an odd id
    // keeps the row, giving 1 and 3.
    rs->OnFilterRecord = [](const TRecordset &r) { return r.FieldByName("id")->AsInteger() % 2; };
    rs->setFilter("");
    rs->setFiltered(true);
    EXPECT_EQ(ids(*rs), (QList<int>{1, 3}));
}

TEST(RecordsetEditing, AppendEditDeleteCancelAndClones)
{
    auto rs = patients();
    auto clone = rs->Clone();
    rs->Locate("id", 2);
    ASSERT_TRUE(rs->Edit());
    // Currency::fromRaw(99) is 0.0099 in four-decimal units. Cancel throws it away so the fee
    // reads 3 again.
    rs->FieldByName("fee")->setAsCurrency(Currency::fromRaw(99));
    EXPECT_EQ(rs->State(), TDataSetState::dsEdit);
    rs->Cancel();
    EXPECT_EQ(rs->FieldByName("fee")->AsString(), QStringLiteral("3"));

    // A field setter on a browsing row opens the edit itself, and moving the cursor posts it
    // without an explicit Post.
    rs->FieldByName("name")->setAsString("changed"); // starts the edit itself
    rs->Next();                                      // moving posts it
    EXPECT_EQ(rs->State(), TDataSetState::dsBrowse);
    clone->Locate("id", 2);
    EXPECT_EQ(clone->FieldByName("name")->AsString(), QStringLiteral("changed"))
        << "clones share rows";

    // An appended row is held apart until Post. Then it is counted, becomes current as row 5, and
    // fields never set read NULL.
    rs->Append();
    rs->FieldByName("id")->setAsInteger(5);
    EXPECT_EQ(rs->RecordCount(), 4) << "not added before Post";
    ASSERT_TRUE(rs->Post());
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(rs->RecNo(), 5);
    EXPECT_TRUE(rs->FieldByName("name")->IsNull());

    rs->setRecNo(2);
    // Deleting row 2 makes the following row current. Deleting the last row makes the new last row
    // (id 4) current. Both deletions show through the clone as well.
    ASSERT_TRUE(rs->Delete());
    EXPECT_EQ(rs->FieldByName("id")->AsInteger(), 3) << "the next row becomes current";
    rs->Last();
    ASSERT_TRUE(rs->Delete());
    EXPECT_EQ(rs->FieldByName("id")->AsInteger(), 4);
    EXPECT_EQ(ids(*rs), (QList<int>{1, 3, 4}));
    EXPECT_EQ(ids(*clone), (QList<int>{1, 3, 4}));

    // Read-only refuses Edit, field setters and Delete, and the rows stay unchanged.
    rs->setReadOnly(true);
    EXPECT_FALSE(rs->Edit());
    EXPECT_FALSE(rs->FieldByName("id")->setAsInteger(8));
    EXPECT_FALSE(rs->Delete());
    EXPECT_EQ(ids(*rs), (QList<int>{1, 3, 4}));
}

TEST(RecordsetEditing, FrozenRowsRefuseEveryChangeThroughAnyClone)
{
    auto rs = patients();
    auto clone = rs->Clone();
    clone->Locate("id", 3);
    // The clone's setter opens an edit on id 3 that is still pending when the rows are frozen.
    clone->FieldByName("name")->setAsString("pending"); // an edit under way in the clone
    rs->Locate("id", 2);
    ASSERT_TRUE(rs->Edit());
    // Freeze cancels this recordset's own edit. It also marks the shared rows frozen, so the
    // clone's pending Post is refused and the clone drops back to browse with the old name.
    rs->Freeze();
    EXPECT_EQ(rs->State(), TDataSetState::dsBrowse) << "its own pending edit is cancelled";
    EXPECT_TRUE(clone->Frozen());
    EXPECT_FALSE(clone->Post());
    EXPECT_EQ(clone->State(), TDataSetState::dsBrowse);

    // Both the original and the clone refuse every change path. Append does not even enter insert
    // state.
    for (TRecordset *r : {rs.get(), clone.get()}) {
        r->First();
        EXPECT_FALSE(r->Edit());
        EXPECT_FALSE(r->FieldByName("name")->setAsString("x"));
        EXPECT_FALSE(r->Delete());
        r->Append();
        EXPECT_EQ(r->State(), TDataSetState::dsBrowse);
        EXPECT_FALSE(r->AppendRecord({9}));
    }
    clone->Locate("id", 3);
    EXPECT_EQ(clone->FieldByName("name")->AsString(), QStringLiteral("Smith"));
    EXPECT_EQ(ids(*rs), (QList<int>{1, 2, 3, 4}));

    // Filter and sort are the reader's own and stay free.
    ASSERT_TRUE(rs->setSort("id DESC"));
    EXPECT_EQ(ids(*rs), (QList<int>{4, 3, 2, 1}));
    // Reopening gives fresh rows; the clone keeps the frozen ones.
    rs->Reset({MakeFieldDef("id", adInteger)});
    EXPECT_FALSE(rs->Frozen());
    EXPECT_TRUE(rs->AppendRecord({7}));
    EXPECT_EQ(ids(*clone), (QList<int>{1, 2, 3, 4}));
}

TEST(AdoQuery, ClosedQueryAnswersEmptyAndTakesARecordset)
{
    // A closed query answers as an empty dataset: Eof, and fields read as empty strings. Open
    // fails without a connection and sets LastError.
    TADOQuery q;
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldByName("x")->AsString(), QString());
    EXPECT_FALSE(q.Open()) << "no connection";
    EXPECT_FALSE(q.LastError().isEmpty());
    q.setTag(65535);
    // setRecordset makes the query active without a connection, and the tag set earlier survives
    // it.
    q.setRecordset(patients());
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 4);
    EXPECT_EQ(q.Tag(), 65535);
    q.Last();
    EXPECT_EQ(q.FieldByName("id")->AsInteger(), 4);
    q.Close();
    EXPECT_FALSE(q.Active());
}

TEST(RecordsetModel, ShowsTheVisibleRowsWithoutCopying)
{
    auto rs = patients();
    TRecordsetModel model;
    // Model rows are the recordset's visible rows and columns are its fields, in definition order.
    // Cells show AsString text. Custom roles expose NULL-ness and the field type.
    model.setRecordset(rs);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("12.5"));
    EXPECT_TRUE(model.data(model.index(3, 1), TRecordsetModel::IsNullRole).toBool());
    EXPECT_EQ(model.data(model.index(0, 3), TRecordsetModel::FieldTypeRole).toInt(), adCurrency);

    // setData writes through to the shared recordset. Model row 1 is id 2.
    ASSERT_TRUE(model.setData(model.index(1, 1), QStringLiteral("王五")));
    rs->Locate("id", 2);
    EXPECT_EQ(rs->FieldByName("name")->AsString(), QStringLiteral("王五"));

    // Sorting the model sorts the recordset itself, so row 0 becomes id 4. A filter set on the
    // recordset shows in the model only after refresh.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("4"));
    rs->setFilter("dept = 'ward'");
    rs->setFiltered(true);
    model.refresh();
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(RecordsetModel, ResetsWhenTheFilterOrSortOfItsRecordsetChanges)
{
    auto rs = patients();
    TRecordsetModel model;
    model.setRecordset(rs);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // refresh resets the model only when the recordset's filter or sort changed since the last
    // refresh. Setting the filter text and enabling it before a single refresh counts as one
    // change.
    model.refresh();
    EXPECT_EQ(resets.count(), 0); // nothing changed
    rs->setFilter("dept = 'ward'");
    rs->setFiltered(true);
    model.refresh();
    EXPECT_EQ(resets.count(), 1);
    rs->setSort("id DESC");
    model.refresh();
    EXPECT_EQ(resets.count(), 2);
    rs->setFiltered(false);
    model.refresh();
    EXPECT_EQ(resets.count(), 3);
}

} // namespace
