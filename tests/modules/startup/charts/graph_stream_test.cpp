// The graph panel's configuration stream against fixtures written by an independent script
// (data/make_graph_fixtures.py): round trips, older and larger layouts, and broken streams
// that must leave the panel as it was.

#include "core/data/stream_stack.h"
#include "modules/startup/charts/graph_image.h"
#include "modules/startup/charts/graph_stream.h"
#include "platform/vcl/memory_stream.h"
#include "tests/support/test_files.h"
#include "tests/support/test_support.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace
{

// Reads a fixture from the test data directory. Content equal to "<missing>" is recorded as a
// non-fatal failure naming the file, and the bytes are still returned so the calling test reports
// its own checks too.
QByteArray Fixture(const char *name)
{
    const QByteArray bytes = qeltest::readFile(qeltest::dataPath(QString::fromLatin1(name)));
    EXPECT_NE(bytes, QByteArray("<missing>")) << name;
    return bytes;
}

// Takes the array by value, so the caller's copy stays intact. It overwrites four bytes at offset
// at with v in little-endian order; for example, WithInt(good, 0, -1) makes bytes 0 to 3 all 0xFF.
// The offset must leave four bytes inside the array.
QByteArray WithInt(QByteArray bytes, int at, qint32 v)
{
    qToLittleEndian<qint32>(v, bytes.data() + at);
    return bytes;
}

// Linear search that returns the first area with this name, or nullptr when none matches.
const TSelectArea *AreaNamed(const TGraphImage &panel, const QString &name)
{
    for (const auto &a : panel.QelAreaList())
        if (a->sName == name)
            return a.get();
    return nullptr;
}

// Same as AreaNamed, but over graph points matched on Name.
const TGraphPoint *PointNamed(const TGraphImage &panel, const QString &name)
{
    for (const auto &p : panel.GraphPointList())
        if (p->Name == name)
            return p.get();
    return nullptr;
}

} // namespace

// A return of 0 marks a stream in the current layout. Both fixtures must load to the same text
// data, page count, width and six areas, and must save back byte for byte.
TEST(GraphStream, CurrentLayoutsLoadAndSaveBackByteIdentical)
{
    for (const char *name : {"current.graph", "novalues.graph"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = Fixture(name);
        TGraphImage panel;
        TMemoryStream stream(bytes);
        QString why;
        ASSERT_EQ(panel.LoadConfigStream(stream, &why), 0) << why.toStdString();
        EXPECT_EQ(panel.GetStrData(), QStringLiteral("{\"病区\":\"内科\",\"note\":\"体温单\"}"));
        EXPECT_EQ(panel.PageCount(), 2);
        EXPECT_EQ(panel.QelOrigWidth(), 400);
        EXPECT_EQ(panel.QelAreaList().size(), 6u);
        TMemoryStream saved;
        panel.SaveConfigStream(saved, true);
        // The writer rewinds the stream after saving, so a caller can read the result from the
        // start without seeking.
        EXPECT_EQ(saved.Position(), 0);
        // Comparing hex strings makes a mismatch print readable bytes instead of raw binary.
        EXPECT_EQ(saved.Bytes().toHex(), bytes.toHex());
    }
    // Written without values, the first fixture is the second.
    TGraphImage panel;
    ASSERT_EQ(panel.LoadConfigBytes(Fixture("current.graph")), 0);
    EXPECT_EQ(panel.GraphValueList().size(), 6u);
    // ConfigBytes(false) writes without the six values, and the result must equal the novalues
    // fixture exactly.
    EXPECT_EQ(panel.ConfigBytes(false).toHex(), Fixture("novalues.graph").toHex());
}

TEST(GraphStream, FileFormRoundTripsAndAMissingFileIsAnError)
{
    TGraphImage panel;
    ASSERT_EQ(panel.LoadConfigBytes(Fixture("current.graph")), 0);
    // The file name holds non-ASCII characters, so the save and load must handle such paths.
    const QString file = qeltest::tempDir() + QStringLiteral("/体温单.graph");
    QString why;
    ASSERT_TRUE(panel.SaveConfig(file, true, &why)) << why.toStdString();
    TkivStreamStack stack;
    TGraphImage other;
    // The stack is attached before loading so that the load records its state as snapshot 0.
    other.setQelStreamStack(&stack);
    EXPECT_EQ(other.LoadConfig(file), 0);
    EXPECT_EQ(other.ConfigBytes(), Fixture("current.graph"));
    EXPECT_EQ(stack.StackCurr(), 0); // the loaded state is the first snapshot
    // Loading a file that does not exist returns -1 and sets a reason. The next check shows the
    // panel keeps what it had.
    EXPECT_EQ(other.LoadConfig(file + QStringLiteral(".none"), false, &why), -1);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(other.ConfigBytes(), Fixture("current.graph"));
}

TEST(GraphStream, An125ByteHeaderReadsAnOlderLayoutAndUpgradesIt)
{
    TGraphImage panel;
    panel.SetStrData(QStringLiteral("left over"));
    // A return of 1, rather than 0, marks a stream read from a layout other than the current one.
    // Values and text data are cleared even though text was set beforehand.
    ASSERT_EQ(panel.LoadConfigBytes(Fixture("old125.graph")), 1);
    EXPECT_TRUE(panel.GraphValueList().empty());
    EXPECT_TRUE(panel.QelStrData().isEmpty());
    // A measurement site without a group joins the temperature series; others keep
    // their own name. Fields the shorter record lacks come from the template.
    const TGraphPoint *armpit = PointNamed(panel, QStringLiteral("腋下"));
    const TGraphPoint *other = PointNamed(panel, QStringLiteral("口温"));
    ASSERT_TRUE(armpit && other);
    EXPECT_EQ(armpit->GroupName, QStringLiteral("体温"));
    EXPECT_EQ(other->GroupName, QStringLiteral("口温"));
    EXPECT_TRUE(armpit->ShowPoint);
    // One graph area: everything names it.
    EXPECT_EQ(armpit->GraphAreaName, QStringLiteral("旧图"));
    EXPECT_EQ(panel.GraphGroupList()[0]->GraphAreaName, QStringLiteral("旧图"));
    EXPECT_EQ(panel.GridLineList()[0]->GraphAreaName, QStringLiteral("旧图"));
    const TSelectArea *cell = AreaNamed(panel, QStringLiteral("姓名[1,1]"));
    const TSelectArea *legend = AreaNamed(panel, QStringLiteral("图例"));
    ASSERT_TRUE(cell && legend);
    EXPECT_EQ(cell->sValue, QStringLiteral("李四"));
    EXPECT_TRUE(cell->isPrintArea);
    EXPECT_TRUE(cell->VCenter);
    EXPECT_EQ(cell->GraphAreaName, QStringLiteral("旧图"));
    EXPECT_EQ(legend->TextDirection, tdVert);
    EXPECT_TRUE(legend->VCenter);
    EXPECT_FALSE(legend->Center);
}

TEST(GraphStream, LargerHeaderAndRecordsAreReadForTheirKnownPart)
{
    TGraphImage panel;
    QString why;
    // The header and records here are longer than the reader knows. Their extra bytes must be
    // skipped, so fields from later records and the trailing text still land in the right place.
    ASSERT_EQ(panel.LoadConfigBytes(Fixture("larger.graph"), &why), 1) << why.toStdString();
    ASSERT_EQ(panel.GraphValueList().size(), 6u);
    EXPECT_EQ(panel.GraphValueList()[5]->yValue, 96);
    EXPECT_EQ(panel.GraphValueList()[2]->PointName, QStringLiteral("复测"));
    EXPECT_EQ(panel.GridLineList()[1]->DeltaValue, 6);
    const TSelectArea *last = AreaNamed(panel, QStringLiteral("备注[1,1]"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->sValue, QStringLiteral("第二页"));
    EXPECT_EQ(last->PageNo, 1);
    EXPECT_EQ(panel.GetStrData(), QStringLiteral("{\"病区\":\"内科\",\"note\":\"体温单\"}"));
}

TEST(GraphStream, BrokenStreamsLeaveThePanelAsItWas)
{
    // Each case below corrupts or truncates this one good stream.
    const QByteArray good = Fixture("current.graph");
    // Offsets of the header fields in the fixture (after the 4-byte header size).
    const int groupCount = 4 + 89, areaCount = 4 + 101, areaSize = 4 + 117;
    const int valueCount = 4 + 125, textLength = 4 + 133;
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut in the header size", good.left(2)},
        {"cut in the header", good.left(60)},
        {"cut in the records", good.left(1000)},
        {"cut in the text data", good.left(good.size() - 3)},
        {"header larger than the stream", WithInt(good, 0, 1 << 30)},
        {"negative header", WithInt(good, 0, -1)},
        {"huge area count", WithInt(good, areaCount, 0x7FFFFFFF)},
        {"negative group count", WithInt(good, groupCount, -2)},
        {"huge value count", WithInt(good, valueCount, 1 << 28)},
        {"areas of size 0", WithInt(good, areaSize, 0)},
        {"huge text length", WithInt(good, textLength, 0x7FFFFFFF)},
        {"page side", WithInt(good, 4 + 81, 1 << 24)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGraphImage panel;
        panel.resize(400, 300);
        // Every case starts from a loaded panel with a changed zoom. Any failed load must leave
        // both untouched.
        ASSERT_EQ(panel.LoadConfigBytes(Fixture("novalues.graph")), 0);
        panel.setQelZoomValue(150);
        // The configuration and the drawn bitmap are captured first so that they can be compared
        // after the failed load.
        const QByteArray before = panel.ConfigBytes();
        const QImage picture = panel.Image()->Bitmap();
        QString why;
        EXPECT_EQ(panel.LoadConfigBytes(c.bytes, &why), -1);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(panel.ConfigBytes(), before);
        EXPECT_EQ(panel.QelZoomValue(), 150);
        // The panel must still redraw after the failure, and the redraw must match the earlier
        // picture.
        EXPECT_TRUE(panel.UpdateImage());
        EXPECT_EQ(panel.Image()->Bitmap(), picture);
    }
}

// A stored data area that claims rows and columns of cells is one cell, as the writer makes
// them: the first cell's rectangle under the stored name; its looks within their bounds.
TEST(GraphStream, AStoredAreaIsOneCellWhateverItsRowsAndColumnsSay)
{
    TGraphConfig config;
    config.origWidth = 400;
    config.origHeight = 300;
    // Two hundred page-sized areas, each claiming 100 by 100 cells with extreme font and pen
    // sizes, exercise both the single-cell rule and the bounds applied on reading.
    for (int i = 0; i < 200; ++i) {
        TSelectArea a = DefaultArea();
        a.sName = QStringLiteral("格%1").arg(i);
        a.rRect = {0, 0, 400, 300};
        a.RowCount = 100;
        a.ColCount = 100;
        // Even indexes get -100000 and odd ones get +100000. Bounding keeps the sign, so 格0 reads
        // as -kMaxAreaFontSize and 格1 as +kMaxAreaFontSize.
        a.FontSize = i % 2 ? 100000 : -100000;
        a.PenWidth = 1 << 20;
        config.areas.push_back(a);
    }
    TGraphImage panel;
    ASSERT_EQ(panel.LoadConfigBytes(WriteGraphConfig(config)), 0);
    ASSERT_EQ(panel.QelAreaList().size(), 200u);
    const TSelectArea *first = AreaNamed(panel, QStringLiteral("格0"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RowCount, 1);
    EXPECT_EQ(first->ColCount, 1);
    EXPECT_EQ(first->rRect.Right, 5) << "4 wide, one more for the next column";
    // This follows the same rule as Right: 300 high over 100 rows gives 3, plus one gives 4.
    EXPECT_EQ(first->rRect.Bottom, 4);
    EXPECT_EQ(first->FontSize, -kMaxAreaFontSize);
    EXPECT_EQ(AreaNamed(panel, QStringLiteral("格1"))->FontSize, kMaxAreaFontSize);
    EXPECT_EQ(first->PenWidth, kMaxAreaPenWidth);
}

TEST(GraphRecords, TextsAreCutAtACharacterAndReadWithinTheirCapacity)
{
    TSelectArea area = DefaultArea();
    // 1 + 20 x 2 bytes: the 41st byte would split a character.
    area.sName = QStringLiteral("a") + QString(20, QChar(0x4F53));
    const QByteArray bytes = EncodeRecord(area);
    ASSERT_EQ(bytes.size(), kSelectAreaSize);
    // Byte 67 holds the stored length: 1 + 19 × 2 = 39. The twentieth two-byte character would
    // need bytes 40 and 41, so it is dropped whole.
    EXPECT_EQ(quint8(bytes[67]), 39);
    TSelectArea back = DefaultArea();
    DecodeRecord(bytes.constData(), bytes.size(), back);
    // Decoding returns the name cut at that character boundary, with 19 characters after the "a".
    EXPECT_EQ(back.sName, QStringLiteral("a") + QString(19, QChar(0x4F53)));

    // A stored length above the capacity reads the whole field.
    QByteArray point = EncodeRecord(DefaultPoint());
    // A length byte of 200 exceeds the name field. The decoder then reads the whole 60-byte field,
    // filled with 'x' on the next line.
    point[0] = char(200);
    point.replace(1, 60, QByteArray(60, 'x'));
    TGraphPoint read = DefaultPoint();
    DecodeRecord(point.constData(), point.size(), read);
    EXPECT_EQ(read.Name, QString(60, QLatin1Char('x')));
}

TEST(GraphRecords, TemplatesTakeTheirRandomPartsFromTheSource)
{
    int calls = 0;
    // The source always returns the top of its range (n - 1), so every random field of the
    // templates has a known value.
    InitGraphTemplates([&calls](int n) {
        ++calls;
        return n - 1;
    });
    EXPECT_EQ(DefaultGroup().LineColor, 0xFFFFFE);
    EXPECT_EQ(DefaultPoint().PointColor, 0xFFFFFE);
    EXPECT_EQ(DefaultPoint().BrushColor, DefaultPoint().PointColor);
    EXPECT_EQ(DefaultValue().xValue, 167);
    EXPECT_EQ(DefaultValue().yValue, 99);
    // Six template reads produced only four calls, so reading a template again draws nothing new.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(DefaultGridLine().fromValue, -1);
    EXPECT_EQ(DefaultArea().rRect, (TRectL{0, 0, 10, 10}));
    // Puts back a seeded source so that tests running later do not see the n - 1 values.
    InitGraphTemplates(SeededRandomSource(7));
}
