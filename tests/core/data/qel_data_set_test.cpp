/*
 * Tests TQelDataSet, a table of text cells whose field names are trimmed and lower-cased. It has a
 * current row, plain and indexed searches, keyed updates, and loads from record cursors and ADO
 * queries. Its binary image is a 41-byte header followed by a zlib-deflated body. Helpers build
 * tables from '|'-separated rows and build or inflate bodies. They also load images in a forked
 * child under an address-space limit, so memory-bound refusals can be checked without exhausting
 * the test process. Damaged files must fail with an error and leave the table as it was.
 */
#include "core/data/qel_data_set.h"
#include "core/data/qel_db.h"
#include "core/data/recordset_row_field.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_list.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace
{

// A table with the given names and rows (cells separated by '|').
void fill(TQelDataSet &ds, const QStringList &names, const QStringList &rows)
{
    std::vector<QStringList> records;
    for (const QString &r : rows)
        records.push_back(r.split(QLatin1Char('|')));
    ds.LoadRows(names, std::move(records));
}

QByteArray zipped(const QByteArray &body)
{
    // compressBound gives the worst-case deflated size, and compress2 lowers size to what it
    // wrote, so the resize below drops the unused tail.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(body.constData()), static_cast<uLong>(body.size()),
              Z_DEFAULT_COMPRESSION);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QByteArray header()
{
    // The 13 bytes from hex plus 28 zero bytes make the 41-byte header that the hand-built bodies
    // below follow.
    QByteArray h = qeltest::fromHex("0a 747a716461746173657400 00");
    h.append(28, '\0');
    return h;
}

QByteArray inflated(const QByteArray &packed)
{
    // A fixed 64 KiB output buffer is enough for the small bodies inflated here; uncompress lowers
    // size to the bytes it produced.
    QByteArray out(1 << 16, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                         reinterpret_cast<const Bytef *>(packed.constData()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// Loads the image in a child process under a 700 MiB address-space limit: 0 loaded,
// 1 refused as beyond the loader's memory bound, 2 refused for another reason, 3 refused
// without a reason, 4 an exception escaped, -1 the child was killed.
int loadUnderMemoryLimit(const QByteArray &image)
{
    // The child runs the load and reports through its exit status, so an allocation failure or
    // crash there cannot take down the test runner.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // RLIMIT_AS caps the child's whole address space at 700 MiB, soft and hard alike, so an
        // allocation beyond it fails instead of succeeding.
        const rlimit limit{700ull << 20, 700ull << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        // Code starts at 4 so that an exception caught below exits with 4 without setting it.
        int code = 4;
        try {
            TQelDataSet ds;
            TMemoryStream stream(image);
            QString error;
            if (ds.LoadStream(stream, &error))
                code = 0;
            else if (error.isEmpty())
                code = 3;
            else
                code = error.contains(QStringLiteral("内存超过上限")) ? 1 : 2;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    // A fork failure, a wait failure or a child ended by a signal all report -1.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(QelDataSet, CellsNamesAndCurrentRow)
{
    TQelDataSet ds;
    // An empty table still reports row 0 as current, and a read there answers the default.
    EXPECT_EQ(ds.getRecNo(), 0);
    EXPECT_EQ(ds.getValue(0, "d"), "d"); // current row 0 of an empty table

    // Names are trimmed and lower-cased before they are stored. An existing equal name returns its
    // index instead of adding a second field, so "NAME" answers 0.
    EXPECT_EQ(ds.SetFieldName("  Name\t"), 0);
    EXPECT_EQ(ds.SetFieldName("NAME"), 0);
    EXPECT_EQ(ds.SetFieldName("Code"), 1);
    EXPECT_EQ(ds.getFieldName(0), "name");
    // Lookups trim and ignore case the same way, and an unknown name gives -1.
    EXPECT_EQ(ds.getFieldIndex(" CODE "), 1);
    EXPECT_EQ(ds.getFieldIndex("姓名"), -1);

    QStringList shortRow{"a"};
    // AddRow returns the new row's index and makes it current. The short row gets an empty cell
    // for code, and reading an empty cell answers the default.
    EXPECT_EQ(ds.AddRow(shortRow), 0);
    EXPECT_EQ(ds.getRecNo(), 0);
    EXPECT_EQ(ds.getValue(1, "def", 0), "def"); // filled-up empty cell
    EXPECT_EQ(ds.getValueByName("missing", "def", 0), "def");
    // A null list still adds a row, all empty, at index 1, which becomes the current row.
    EXPECT_EQ(ds.AddRow(static_cast<const TStringList *>(nullptr)), 1);
    EXPECT_EQ(ds.getValue(0, "def"), "def"); // -2: the current (new) row

    // Writes to a column or row outside the table are dropped without growing it.
    ds.setValue(1, "X", 0);
    ds.setValue(2, "ignored", 0);
    ds.setValue(0, "ignored", 5);
    EXPECT_EQ(ds.getValue(1, "", 0), "X");

    // With false an unknown name is not created; with true, " New " is added as field new.
    ds.setValueByName("new", "v", false, 0);
    EXPECT_EQ(ds.getFieldIndex("new"), -1);
    ds.setValueByName(" New ", "v", true, 0);
    EXPECT_EQ(ds.getValueByName("NEW", "", 0), "v");
    ds.setValueALL("code", "all");
    EXPECT_EQ(ds.getValue(1, "", 1), "all");

    TStringList current;
    ASSERT_TRUE(ds.move(0));
    ds.GetCurrentValue(current);
    // One name=value line per field in field order, each ended by CR LF.
    EXPECT_EQ(current.Text(), "name=a\r\ncode=all\r\nnew=v\r\n");

    // Moving past the last row fails and leaves no current row, reported as -1. Stepping on from
    // the last row does the same.
    EXPECT_FALSE(ds.move(2));
    EXPECT_EQ(ds.getRecNo(), -1);
    ds.last();
    EXPECT_FALSE(ds.next());
    EXPECT_EQ(ds.getRecNo(), -1);
    // Deleting another row while no row is current keeps -1.
    ds.DeleteRow(0);
    EXPECT_EQ(ds.getRecordCount(), 1);
    EXPECT_EQ(ds.getRecNo(), -1);
    // Clear(false) drops the rows but keeps the three fields. first() on the empty table then
    // reports row 0, whose reads give the default.
    ds.Clear(false);
    EXPECT_EQ(ds.getFieldCount(), 3);
    ds.first();
    EXPECT_EQ(ds.getRecNo(), 0);
    EXPECT_EQ(ds.getValue(0, "d"), "d");
}

TEST(QelDataSet, SearchesMatchLowerCasedTextExactly)
{
    TQelDataSet ds;
    fill(ds, {"k", "v"}, {"Abc|1", "abc|2", "ABC|3", "张三|4", "|5", "abcd|6"});
    struct Case {
        const char *value;
        int from;
        int expected;
    } cases[] = {
        {"aBc", -1, 0}, {"aBc", 0, 1},    {"abc", 2, -1}, {"张三", -1, 3},
        {"", -1, 4},    {"abc ", -1, -1}, {"ABCD", 4, 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ds.GetRowByValue("K", QString::fromUtf8(c.value), c.from), c.expected)
            << c.value << " after " << c.from;
        // Each case is checked once without and once with an index on k, and both runs must give
        // the same row.
        ds.SetIndexName("k");
        EXPECT_EQ(ds.GetRowByValue("K", QString::fromUtf8(c.value), c.from), c.expected)
            << "indexed " << c.value << " after " << c.from;
        ds.SetIndexName("none");
    }

    // Setting find parameters clears the current row, so the first FindNext starts at row 0. Each
    // hit becomes the current row.
    ds.setFindParam("k", "ABC");
    EXPECT_EQ(ds.getRecNo(), -1);
    std::vector<int> hits;
    while (ds.FindNext())
        hits.push_back(ds.getRecNo());
    EXPECT_EQ(hits, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ds.getRecNo(), 2); // a failed FindNext leaves the row
    // A field that does not exist makes FindNext fail at once.
    ds.setFindParam("nofield", "abc");
    EXPECT_FALSE(ds.FindNext());

    TStringList criteria;
    // Every name=value line must match the same row, and only k=abc with v=3 does, at row 2.
    criteria.Add("k=abc");
    criteria.Add("V=3");
    EXPECT_EQ(ds.GetRowByValue(criteria), 2);
    // A missing field reads as empty, so missing= matches every row. The search after row 0 then
    // stops at the next abc, row 1. With nofield=abc no row can match.
    criteria.setStrings(1, "missing=");
    EXPECT_EQ(ds.GetRowByValue(criteria, 0), 1);
    criteria.setStrings(0, "nofield=abc");
    EXPECT_EQ(ds.GetRowByValue(criteria), -1);
}

// The index holds (value, row) pairs, so equal values that are not adjacent are all
// found, in row order, from any start row.
TEST(QelDataSet, IndexedFindsWithNonAdjacentDuplicates)
{
    TQelDataSet ds;
    // Comparisons ignore case, so x sits at rows 0, 2, 5, 7 and 9.
    fill(ds, {"code"}, {"x", "b", "X", "a", "b", "x", "c", "x", "a", "X"});
    ASSERT_EQ(ds.SetIndexName("CODE"), 0);
    const std::vector<int> xs{0, 2, 5, 7, 9};
    // The expected row is the first x after from. For from = 2, upper_bound gives 5; for from = 9
    // it runs off the end and gives -1.
    for (int from = -1; from < 10; ++from) {
        auto it = std::upper_bound(xs.begin(), xs.end(), from);
        const int expected = it == xs.end() ? -1 : *it;
        EXPECT_EQ(ds.GetRowByValue("code", "x", from), expected) << "from " << from;
    }
    ds.setFindParam("code", "B");
    // FindNext uses the index too and visits the two b rows in row order, 1 then 4.
    ASSERT_TRUE(ds.FindNext());
    EXPECT_EQ(ds.getRecNo(), 1);
    ASSERT_TRUE(ds.FindNext());
    EXPECT_EQ(ds.getRecNo(), 4);
    EXPECT_FALSE(ds.FindNext());

    // Edits after the index was built never give a wrong row.
    ds.DeleteRow(0); // x now at 1, 4, 6, 8
    EXPECT_EQ(ds.GetRowByValue("code", "x", -1), 1);
    // Row 0 held b after the delete; now it holds x and is found first.
    ds.setValue(0, "x", 0);
    EXPECT_EQ(ds.GetRowByValue("code", "X", -1), 0);
    // After the delete there are 9 rows, so the appended row is row 9.
    ds.AddRow(QStringList{"new"});
    EXPECT_EQ(ds.GetRowByValue("code", "new", -1), 9);
    // Rebuilding the index over the edited rows still finds the last x, row 8, after row 6.
    ds.SetIndexName("code");
    EXPECT_EQ(ds.GetRowByValue("code", "x", 6), 8);

    // Loads rebuild the index of the same column.
    fill(ds, {"code"}, {"q", "x"});
    // The reload keeps the index on column 0 and rebuilds it for the new rows, so x is found at
    // row 1.
    EXPECT_EQ(ds.IndexColumn(), 0);
    EXPECT_EQ(ds.GetRowByValue("code", "X"), 1);
}

TEST(QelDataSet, RangesAndExtremes)
{
    TQelDataSet ds;
    fill(ds, {"v", "n"}, {"a|b", "a|a", "b|c", "b|", "b|9", "a|10", "c|", "c|", "d|", "d|"});
    // The range runs from the run's first row counted from 1 to one past its last row counted from
    // 1. The b run is rows 2 to 4, so the range is (3, 6). The current row is left at 5, the first
    // row after the run.
    EXPECT_EQ(ds.GetDataRange("v", "B"), QPoint(3, 6));
    EXPECT_EQ(ds.getRecNo(), 5);
    // The d run is rows 8 and 9, so the range is (9, 11).
    EXPECT_EQ(ds.GetDataRange("v", "d"), QPoint(9, 11));
    EXPECT_EQ(ds.GetDataRange("v", "a"), QPoint(1, 3)); // later runs are not reported
    // An absent value or an unknown field both give (0, 0).
    EXPECT_EQ(ds.GetDataRange("v", "z"), QPoint(0, 0));
    EXPECT_EQ(ds.GetDataRange("none", "a"), QPoint(0, 0));

    int row = 0;
    // Values compare as text, so c beats the digit cells. The minimum is the first empty cell, row
    // 3.
    EXPECT_EQ(ds.GetMaxValue("n", row), "c");
    EXPECT_EQ(row, 2);
    EXPECT_EQ(ds.GetMinValue("n", row), "");
    EXPECT_EQ(row, 3);

    TQelDataSet digits;
    fill(digits, {"n"}, {"9", "10", "9"});
    // As text, 9 sorts above 10. For the maximum, the first of the two equal 9 rows, row 0, is
    // reported.
    EXPECT_EQ(digits.GetMaxValue("n", row), "9");
    EXPECT_EQ(row, 0);
    EXPECT_EQ(digits.GetMinValue("n", row), "10");
    EXPECT_EQ(row, 1);

    TQelDataSet empty;
    empty.SetFieldName("n");
    // With no rows, both extremes answer empty text and row -1.
    EXPECT_EQ(empty.GetMinValue("n", row), "");
    EXPECT_EQ(row, -1);
    EXPECT_EQ(empty.GetMaxValue("n", row), "");
    EXPECT_EQ(row, -1);
}

TEST(QelDataSet, KeyedUpdateReplacesOrAppends)
{
    TQelDataSet ds;
    fill(ds, {"id", "name"}, {"a1|one", "b2|two"});
    ds.move(1);
    const std::vector<QStringList> records{{"B2", "TWO"}, {"c3", "three"}, {"A1"}};
    QString error;
    // Field names and the key match regardless of case. B2 replaces row 1, A1 replaces row 0 and
    // c3, which matches no row, is appended. The current row stays 1.
    ASSERT_TRUE(ds.UpdateRows({"ID", "NAME"}, records, "Id", &error)) << error.toStdString();
    ASSERT_EQ(ds.getRecordCount(), 3);
    EXPECT_EQ(ds.getValue(0, "", 0), "A1");
    EXPECT_EQ(ds.getValue(1, "-", 0), "-"); // the row was emptied and refilled
    EXPECT_EQ(ds.getValue(1, "", 1), "TWO");
    EXPECT_EQ(ds.getValue(1, "", 2), "three");
    EXPECT_EQ(ds.getRecNo(), 1);

    // A record layout with a different field count is refused before anything changes.
    EXPECT_FALSE(ds.UpdateRows({"id"}, records, "id", &error));
    EXPECT_EQ(error, QStringLiteral("字段不一至,不能更新"));
    // A key that names no field is refused, and the three rows stay.
    EXPECT_FALSE(ds.UpdateRows({"id", "name"}, records, "code", &error));
    EXPECT_EQ(error, QStringLiteral("找不到code字段,请确认sql没问题"));
    EXPECT_EQ(ds.getRecordCount(), 3);

    // No key, or an empty table: a plain reload.
    TQelDataSet empty;
    // The table takes the given names, lower-cased, and the records as they are, and row 0 becomes
    // current.
    ASSERT_TRUE(empty.UpdateRows({"Id", "Name"}, records, "id", &error));
    EXPECT_EQ(empty.getRecordCount(), 3);
    EXPECT_EQ(empty.getFieldName(1), "name");
    EXPECT_EQ(empty.getRecNo(), 0);
}

namespace
{

// TQelDB cursor over plain vectors. A negative recNo reads the base class's current row FRecNo. A
// row past the end reads as empty text, and name lookup ignores case without trimming.
class VectorCursor : public TQelDB
{
public:
    QStringList names;
    std::vector<QStringList> rows;
    quint32 GetRecordCount() const override { return static_cast<quint32>(rows.size()); }
    quint16 GetFieldCount() const override { return static_cast<quint16>(names.size()); }
    bool move(quint32 recNo) override { return recNo < rows.size(); }
    QString GetValue(quint16 col, qint64 recNo) const override
    {
        const qint64 r = recNo < 0 ? FRecNo : recNo;
        return r < static_cast<qint64>(rows.size()) ? rows[static_cast<size_t>(r)].value(col)
                                                    : QString();
    }
    QString getFieldName(int col) const override { return names.value(col); }
    int getFieldIndex(const QString &name) const override
    {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

} // namespace

TEST(QelDataSet, LoadsFromRecordCursor)
{
    VectorCursor cursor;
    cursor.names = {" ID", "Name "};
    cursor.rows = {{"1", "甲"}, {"2", "乙"}};
    TQelDataSet ds;
    ds.SetFieldName("old");
    ds.SetIndexName("old");
    // The load replaces the old field and its rows. It trims and lower-cases the cursor's names,
    // leaves row 0 current and makes id searchable.
    ds.UpdateData(cursor);
    EXPECT_EQ(ds.getFieldName(0), "id");
    EXPECT_EQ(ds.getRecordCount(), 2);
    EXPECT_EQ(ds.getValueByName("name"), QStringLiteral("甲"));
    EXPECT_EQ(ds.GetRowByValue("id", "2"), 1);
}

TEST(QelDataSetFile, GoldenBytesAndRoundTrip)
{
    TQelDataSet ds;
    ds.DataSetName = QStringLiteral("病人");
    fill(ds, {"ID", " 姓名 "}, {QStringLiteral("1|张三"), "2|"});
    // The image is the 41-byte header, which carries DataSetName, followed by the deflated body.
    // Both parts are compared byte for byte.
    const QByteArray image = ds.SaveToBytes();
    const QByteArray expectedHeader =
        qeltest::fromHex("0a 747a7164617461736574 00 04 b2a1c8cb 00000000000000000000000000000000"
                         "00000000 00000000");
    ASSERT_EQ(image.left(41).toHex(), expectedHeader.toHex());
    const QByteArray expectedBody =
        qeltest::fromHex("0e00000000000000 02000000 6964 04000000 d0d5c3fb"
                         "0d00000000000000 01000000 31 04000000 d5c5c8fd"
                         "0900000000000000 01000000 32 00000000");
    EXPECT_EQ(inflated(image.mid(41)).toHex(), expectedBody.toHex());

    const QString path = QDir(qeltest::tempDir()).filePath(QStringLiteral("病人.qds"));
    ASSERT_TRUE(ds.SaveToFile(path));
    TQelDataSet back;
    // Loading from a file keeps the loader's own DataSetName and leaves no current row.
    back.DataSetName = "kept";
    QString error;
    ASSERT_TRUE(back.LoadFromFile(path, &error)) << error.toStdString();
    EXPECT_EQ(back.DataSetName, "kept");
    EXPECT_EQ(back.getRecNo(), -1);
    EXPECT_EQ(back.getFieldName(1), QStringLiteral("姓名"));
    EXPECT_EQ(back.getValue(1, "", 0), QStringLiteral("张三"));
    // The empty cell written for row 1 reads back as the default.
    EXPECT_EQ(back.getValue(1, "empty", 1), "empty");
    EXPECT_EQ(back.getRecordCount(), 2);

    // A missing file changes nothing.
    ASSERT_TRUE(back.LoadFromFile(path + ".none"));
    EXPECT_EQ(back.getRecordCount(), 2);
}

// Many rows with values that repeat within a column, unique values and long texts: every
// cell comes back, editing one cell changes no other, and saving again keeps the bytes.
TEST(QelDataSetFile, LargeRoundTripKeepsEveryCell)
{
    TQelDataSet ds;
    std::vector<QStringList> rows;
    // Columns a and b repeat every 7 and 300 rows, c is unique, and d is 70 to 74 copies of a, b
    // or c.
    for (int i = 0; i < 3000; ++i)
        rows.push_back({QString::number(i % 7), QStringLiteral("科室%1").arg(i % 300),
                        QString::number(i), QString(70 + i % 5, QLatin1Char('a' + i % 3))});
    ds.LoadRows({"a", "b", "c", "d"}, rows);
    TMemoryStream stream(ds.SaveToBytes());
    TQelDataSet back;
    ASSERT_TRUE(back.LoadStream(stream));
    ASSERT_EQ(back.getRecordCount(), 3000);
    for (int i = 0; i < 3000; ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(back.getValue(c, "", i), rows[static_cast<size_t>(i)][c]) << i << "," << c;
    // Saved again, rows nobody wrote to come back byte for byte, written ones as written.
    TMemoryStream again(back.SaveToBytes());
    TQelDataSet third;
    ASSERT_TRUE(third.LoadStream(again));
    // LoadStream leaves the plain body in the caller's stream, so these two compare the bodies
    // written before and after the round trip.
    EXPECT_EQ(again.Bytes(), stream.Bytes());
    back.setValue(1, "changed", 0);
    // Row 300 holds the same text as row 0 in column b, since 300 % 300 is 0, so the write to row
    // 0 must not reach it.
    EXPECT_EQ(back.getValue(1, "", 300), QStringLiteral("科室0"));
    TMemoryStream edited(back.SaveToBytes());
    ASSERT_TRUE(third.LoadStream(edited));
    EXPECT_EQ(third.getValue(1, "", 0), "changed");
    EXPECT_EQ(third.getValue(3, "", 0), rows[0][3]);
    EXPECT_EQ(third.getValue(1, "", 2999), rows[2999][1]);
}

TEST(QelDataSetFile, NameIsCutToTwentyBytes)
{
    TQelDataSet ds;
    ds.DataSetName = QStringLiteral("一二三四五六七八九十甲"); // 22 bytes in GBK
    const QByteArray image = ds.SaveToBytes();
    // Byte 12 counts the name bytes that start at offset 13. The 22 GBK bytes are cut to 20, which
    // here ends on a whole two-byte character.
    EXPECT_EQ(static_cast<int>(image[12]), 20);
    EXPECT_EQ(image.mid(13, 20).toHex(), QByteArray("d2bbb6fec8fdcbc4cee5c1f9c6dfb0cbbec5caae"));
    // A body follows the header even when the table has no fields.
    EXPECT_EQ(image.size() > 41, true);
}

TEST(QelDataSetFile, DamagedFilesAreErrorsAndChangeNothing)
{
    const QByteArray names = qeltest::fromHex("0600000000000000 02000000 6964");
    struct Case {
        const char *name;
        QByteArray image;
    } cases[] = {
        {"empty", QByteArray()},
        {"first byte not 10", QByteArray("\x0btzqdataset") + QByteArray(30, '\0')},
        {"wrong magic", QByteArray("\x0atzqdataseT") + QByteArray(30, '\0')},
        {"header only", header()},
        {"corrupt zlib", header() + QByteArray("\x78\x9c\xff\xff\xff", 5)},
        {"zlib cut short", header() + zipped(names).left(6)},
        {"negative block", header() + zipped(qeltest::fromHex("ffffffffffffffff"))},
        {"names cut short", header() + zipped(qeltest::fromHex("0800000000000000 0200"))},
        {"cell past block",
         header() + zipped(qeltest::fromHex("0600000000000000 05000000 6964 00000000"))},
        {"negative cell", header() + zipped(qeltest::fromHex("0400000000000000 ffffffff"))},
        {"partial length", header() + zipped(qeltest::fromHex("0200000000000000 0200"))},
        {"huge block", header() + zipped(qeltest::fromHex("ffffffffffffff7f"))},
    };
    // Each damaged image must fail with a message and leave the one-field, one-row table as it was
    // before the load.
    for (const Case &c : cases) {
        TQelDataSet ds;
        fill(ds, {"keep"}, {"row"});
        TMemoryStream stream(c.image);
        QString error;
        EXPECT_FALSE(ds.LoadStream(stream, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(ds.getFieldName(0), "keep") << c.name;
        EXPECT_EQ(ds.getRecordCount(), 1) << c.name;
    }
    TQelDataSet ds;
    // Any image whose first byte is wrong gets this particular format message.
    TMemoryStream wrong(QByteArray(41, '\x0b'));
    QString error;
    ds.LoadStream(wrong, &error);
    EXPECT_EQ(error, QStringLiteral("文件格式不一至"));
}

TEST(QelDataSetFile, BodyEndingInsideABlockKeepsEarlierRows)
{
    const QByteArray body =
        qeltest::fromHex("0600000000000000 02000000 6964"
                         "0500000000000000 01000000 31"
                         "0900000000000000 01000000 32"); // claims 9 bytes, has 5
    TMemoryStream stream(header() + zipped(body));
    TQelDataSet ds;
    QString error;
    // A body whose last block is cut short still loads, keeping the complete rows read before that
    // block.
    ASSERT_TRUE(ds.LoadStream(stream, &error)) << error.toStdString();
    EXPECT_EQ(ds.getRecordCount(), 1);
    EXPECT_EQ(ds.getValue(0, "", 0), "1");
    EXPECT_EQ(stream.Bytes(), body); // the caller's stream holds the plain body
}

// Files a few kilobytes long whose bodies inflate to tens of megabytes of tiny blocks
// and cells: refused from their counts, or at worst an error, under an address-space
// limit that the objects of such a body would exceed.
TEST(QelDataSetFile, CraftedSmallFilesAreRefusedWithinMemory)
{
    const qsizetype body = 64 << 20;
    auto manyFields = [&] { // a names block of 64 MiB - 8 bytes of empty names
        return header() + zipped(qeltest::fromHex("f8ffff0300000000") + QByteArray(body - 8, 0));
    };
    auto tinyRows = [&] { // field "a", then rows of one empty cell
        return header() +
               zipped(qeltest::fromHex("0500000000000000 01000000 61") +
                      qeltest::fromHex("0400000000000000 00000000").repeated(body / 192));
    };
    const struct {
        const char *name;
        QByteArray image;
        bool refused; // false: an error or a load, but never a crash
    } cases[] = {
        {"rows without fields", header() + zipped(QByteArray(body, '\0')), true},
        {"sixteen million empty field names", manyFields(), true},
        {"a third of a million one-cell rows", tinyRows(), false},
    };
    for (const auto &c : cases) {
        // Every image stays under 200 KiB, so each body inflates to hundreds of times its file
        // size.
        ASSERT_LT(c.image.size(), 200 * 1024) << c.name;
        const int code = loadUnderMemoryLimit(c.image);
        // A child killed by a signal fails the test outright. A refused case must exit with 1 or
        // 2, and the one-cell rows may also load, but may not throw or exit with 3.
        ASSERT_GE(code, 0) << c.name << ": killed";
        if (c.refused)
            EXPECT_TRUE(code == 1 || code == 2) << c.name << ": " << code;
        else
            EXPECT_TRUE(code >= 0 && code <= 2) << c.name << ": " << code;
    }
}

namespace
{

// head followed by count copies of unit, deflated piece by piece (the plain body may be
// far larger than the test should hold).
QByteArray zippedRepeat(const QByteArray &head, const QByteArray &unit, qint64 count)
{
    // The body is deflated in streaming steps, so the whole plain body never exists in memory at
    // once.
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, Z_BEST_COMPRESSION), Z_OK);
    QByteArray out;
    QByteArray chunk(1 << 16, '\0');
    // Each call feeds in whole and drains output 64 KiB at a time. A completely filled chunk may
    // mean more output is pending, so the loop runs again until deflate leaves room.
    auto pump = [&](const QByteArray &in, int flush) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        zs.avail_in = static_cast<uInt>(in.size());
        do {
            zs.next_out = reinterpret_cast<Bytef *>(chunk.data());
            zs.avail_out = static_cast<uInt>(chunk.size());
            deflate(&zs, flush);
            out.append(chunk.constData(), chunk.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    };
    pump(head, Z_NO_FLUSH);
    // About 1 MiB of units per piece. For the eight-byte empty row that is 131,072 rows, so
    // 24,900,000 rows take 189 full pieces (24,772,608 rows) and a last piece of 127,392.
    const qint64 perPiece = std::max<qint64>(1, (1 << 20) / unit.size());
    const QByteArray piece = unit.repeated(perPiece);
    for (qint64 done = 0; done < count; done += perPiece)
        pump(done + perPiece <= count ? piece : unit.repeated(count - done), Z_NO_FLUSH);
    // Z_FINISH with no input flushes what deflate still holds and writes the stream's end.
    pump(QByteArray(), Z_FINISH);
    deflateEnd(&zs);
    return out;
}

} // namespace

// A small file may not claim memory far beyond its size: rows of no cell cost about 96
// bytes each in memory but eight in the body, and eight zero bytes pack a thousandfold.
// Such files are refused from their counts, before the rows exist, and within a small
// address-space limit; a file whose rows its size accounts for still loads.
TEST(QelDataSetFile, ManyRowsFromASmallFileAreRefusedBeforeTheyExist)
{
    const QByteArray names = qeltest::fromHex("0500000000000000 01000000 61");
    const QByteArray emptyRow(8, '\0');
    const QByteArray oneCellRow = qeltest::fromHex("0c00000000000000 08000000") + "20240101";
    const struct {
        const char *name;
        QByteArray image;
        int expected; // 0 loaded, 1 refused as beyond the memory bound
    } cases[] = {
        {"25 million rows of no cell", header() + zippedRepeat(names, emptyRow, 24'900'000), 1},
        {"a million rows of no cell", header() + zippedRepeat(names, emptyRow, 1'000'000), 1},
        {"200,000 rows of one date", header() + zippedRepeat(names, oneCellRow, 200'000), 0},
    };
    for (const auto &c : cases) {
        ASSERT_LT(c.image.size(), 400 * 1024) << c.name;
        // Each image must give exactly its code: no-cell rows are refused as beyond the memory
        // bound, while 200,000 rows of one cell load.
        EXPECT_EQ(loadUnderMemoryLimit(c.image), c.expected) << c.name;
    }
}

TEST(QelDataSetFile, FileAboveTheBodyCapIsRefusedBeforeReading)
{
    const QString name = QDir(qeltest::tempDir()).filePath("big.qds");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 2^31 + 1 bytes, one byte over 2 GiB, so only the file's size can be checked before it is
    // refused.
    ASSERT_TRUE(f.resize((qint64(1) << 31) + 1)); // sparse: no disk used
    f.close();
    TQelDataSet ds;
    fill(ds, {"keep"}, {"row"});
    QString error;
    EXPECT_FALSE(ds.LoadFromFile(name, &error));
    EXPECT_FALSE(error.isEmpty());
    // The refusal keeps the table's previous row.
    EXPECT_EQ(ds.getRecordCount(), 1);
}

TEST(QelDataSetFile, TabSeparatedText)
{
    TQelDataSet ds;
    fill(ds, {"a", "b"}, {"1|", QStringLiteral("张")});
    const QString path = QDir(qeltest::tempDir()).filePath("out.txt");
    ASSERT_TRUE(ds.SaveToCSVFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Names and then rows each take one line ended by CR LF, and every cell is followed by a tab,
    // even the last. The one-cell row is padded with an empty cell.
    EXPECT_EQ(f.readAll(), QByteArray("a\tb\t\r\n1\t\t\r\n\xd5\xc5\t\t\r\n"));
}

namespace
{

std::shared_ptr<TRecordset> queryRows(const std::vector<QVariantList> &rows)
{
    // Code has a leading space that the table trims away. Amount is numeric with two decimals, as
    // ".5" reading back as "0.50" shows. Row two is all null apart from its code.
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef(" Code", adVarChar, 20), MakeFieldDef("Amount", adNumeric, 0, true, 10, 2),
        MakeFieldDef("n", adInteger)});
    for (const QVariantList &r : rows)
        rs->AppendRecord(r);
    return rs;
}

} // namespace

TEST(QelDataSet, LoadsFromQueriesAndUpdatesByKey)
{
    auto query = std::make_unique<TADOQuery>();
    query->setRecordset(queryRows({{"a1", ".5", 1}, {"b2", QVariant(), QVariant()}}));
    // The query's cursor is moved off its first row so that the check below shows loading does not
    // move it.
    query->Next();
    TQelDataSet ds;
    ds.SetFieldName("code");
    ds.SetIndexName("code");
    // Loading replaces the earlier field code with the query's trimmed, lower-cased names and
    // rebuilds the index on code.
    ds.setADOQuery(query.get(), true);
    EXPECT_EQ(query->RecNo(), 2); // the query's cursor stays
    EXPECT_EQ(ds.getFieldName(0), "code");
    EXPECT_EQ(ds.getValue(1, "", 0), "0.50");
    // A null cell reads as the default.
    EXPECT_EQ(ds.getValue(2, "null", 1), "null");
    EXPECT_EQ(ds.getRecNo(), 0);
    EXPECT_EQ(ds.GetRowByValue("code", "B2"), 1); // index rebuilt on reload

    // Keyed: upper-case keys find the rows, new keys are appended in order.
    TADOQuery update;
    update.setRecordset(queryRows({{"C3", "2", 3}, {"A1", "7.25", 4}, {"D4", "1", 5}}));
    QString error;
    // A1 matches row 0 regardless of case and is overwritten. C3 and D4 match no row and are
    // appended in query order, giving 4 rows. The table then keeps no bound query.
    ASSERT_TRUE(ds.UpdateData(update, "CODE", &error)) << error.toStdString();
    EXPECT_EQ(ds.ADOQuery(), nullptr);
    ASSERT_EQ(ds.getRecordCount(), 4);
    EXPECT_EQ(ds.getValue(0, "", 0), "A1");
    EXPECT_EQ(ds.getValue(1, "", 0), "7.25");
    EXPECT_EQ(ds.getValue(0, "", 2), "C3");
    EXPECT_EQ(ds.getValue(0, "", 3), "D4");

    // Without a key the table binds to the query; a destroyed query leaves it empty.
    ASSERT_TRUE(ds.UpdateData(*query, ""));
    EXPECT_EQ(ds.ADOQuery(), query.get());
    EXPECT_EQ(ds.getRecordCount(), 2);
    query.reset();
    // With the bound query gone, refreshing leaves no rows and no fields.
    ds.refreshDate();
    EXPECT_EQ(ds.getRecordCount(), 0);
    EXPECT_EQ(ds.getFieldCount(), 0);
}

// Every kind of column reads into the table as its field reads as text: text columns as
// they are stored (null and empty alike), decimals, numbers, dates and bytes converted.
TEST(QelDataSet, QueryCellsReadAsTheirFieldsRead)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("v", adVarChar, 20), MakeFieldDef("w", adVarWChar, 20),
        MakeFieldDef("c", adChar, 4), MakeFieldDef("g", adGUID, 38),
        MakeFieldDef("n", adNumeric, 0, true, 10, 2), MakeFieldDef("d", adDecimal, 0, true, 9, 3),
        MakeFieldDef("i", adInteger), MakeFieldDef("f", adDouble), MakeFieldDef("t", adDBTimeStamp),
        MakeFieldDef("b", adBoolean), MakeFieldDef("m", adCurrency),
        MakeFieldDef("y", adVarBinary, 8), MakeFieldDef("s", adSmallInt),
        MakeFieldDef("l", adBigInt), MakeFieldDef("u", adUnsignedBigInt)});
    // Row 0 carries a value of every kind, row 1 zeros and empty texts, and row 2 nulls in every
    // column.
    ASSERT_TRUE(rs->AppendRecord(
        {"钱进", "ZY0001", "ab", "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}", "1.5", "2.250", 7, 0.1,
         QDateTime(QDate(2026, 12, 1), QTime(8, 0)), true, "3.5", QByteArray("\x01\xff", 2), -12,
         Q_INT64_C(-9007199254740993), QVariant::fromValue(Q_UINT64_C(18446744073709551615))}));
    ASSERT_TRUE(rs->AppendRecord(
        {"", "", "", QVariant(), "0", "0", 0, 0.0, QVariant(), false, "0", QByteArray(), 0, 0, 0}));
    ASSERT_TRUE(rs->AppendRecord({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                  QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                  QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}));
    TADOQuery query;
    query.setRecordset(rs);
    TQelDataSet ds;
    ds.setADOQuery(&query, true);
    ASSERT_EQ(ds.getRecordCount(), 3);
    // Each cell must equal what getValueByField gives for the same recordset cell with the same
    // default.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < rs->FieldCount(); ++col)
            EXPECT_EQ(ds.getValue(col, "-", row),
                      TQelDataSet::getValueByField(TRecordsetRowField(*rs, row, col), "-"))
                << "row " << row << " column " << rs->FieldDef(col).Name.toStdString();
    // Keyed updates read cells as stored text.
    TQelDataSet keyed;
    // The single row of x matches no value of v, so all three query rows are appended and the
    // query's first record becomes row 1.
    QStringList first(rs->FieldCount(), QStringLiteral("x"));
    keyed.LoadRows(rs->FieldNames(), {first});
    QString error;
    ASSERT_TRUE(keyed.UpdateData(query, "V", &error)) << error.toStdString();
    ASSERT_GE(keyed.getRecordCount(), 2);
    ASSERT_EQ(keyed.getValue(0, "", 1), "钱进");
    // The keyed path takes each cell's stored text through StorageToString, and a null cell reads
    // as the default.
    for (int col = 0; col < rs->FieldCount(); ++col)
        EXPECT_EQ(keyed.getValue(col, "-", 1),
                  rs->RawIsNull(0, col) ? QString("-")
                                        : TRecordset::StorageToString(rs->FieldDef(col).DataType,
                                                                      rs->RawValue(0, col)))
            << rs->FieldDef(col).Name.toStdString();
}
