#include "fuzz/workbook_parts.h"
#include "platform/excel/biff2_writer.h"
#include "platform/excel/workbook.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_builder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <bzlib.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <lzma.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// Opens bytes as a file, through the call the import windows make.
bool openFile(TWorkbook &wb, const QByteArray &bytes, QString *error)
{
    const QString file = qeltest::tempDir() + "/book.xlsx";
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return wb.Open(file, error);
}

QString picture(const QString &dir)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString path = dir + "/red.png";
    img.save(path);
    return path;
}

} // namespace

TEST(Workbook, SavedWorkbookReadsBack)
{
    const QString dir = qeltest::tempDir();
    TWorkbook wb;
    ASSERT_EQ(wb.Count(), 1);
    EXPECT_EQ(wb.Sheet(1)->Name(), "Sheet1");
    TWorksheet *ws = wb.Sheet(1);
    ws->SetText(1, 1, "'00123");
    ws->SetText(1, 2, "00123");
    ws->SetText(2, 1, "住院号");
    ws->SetValue(3, 3, 2.5);
    ws->SetRowHeight(2, 30);
    ws->SetColumnWidth(2, 12.5);
    ws->Merge({2, 1, 3, 2});
    ws->AddPicture({picture(dir), {}, 4, 2, 3, 5, 20, 10});
    TWorksheet *second = wb.AddSheet(1);
    EXPECT_EQ(second->Name(), "Sheet2");
    second->SetText(1, 1, "其他");
    ASSERT_TRUE(wb.RenameSheet(2, "费用"));
    EXPECT_FALSE(wb.RenameSheet(2, "sheet1")) << "names are unique in any case";
    EXPECT_FALSE(wb.RenameSheet(2, "a/b"));

    QString error;
    ASSERT_TRUE(wb.SaveAs(dir + "/book.xlsx", &error)) << error.toStdString();
    TWorkbook back;
    ASSERT_TRUE(back.Open(dir + "/book.xlsx", &error)) << error.toStdString();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.FindSheet("费用"), 2);
    const TWorksheet *r = back.Sheet(1);
    EXPECT_EQ(r->Value(1, 1).typeId(), QMetaType::QString);
    EXPECT_EQ(r->Text(1, 1), "00123");
    EXPECT_EQ(r->Value(1, 2).typeId(), QMetaType::Double);
    EXPECT_EQ(r->Text(1, 2), "123");
    EXPECT_EQ(r->Text(2, 1), "住院号");
    EXPECT_EQ(r->Text(3, 3), "2.5");
    EXPECT_EQ(r->UsedRows(), 3);
    EXPECT_EQ(r->UsedColumns(), 3);
    EXPECT_DOUBLE_EQ(r->RowHeight(2), 30);
    EXPECT_NEAR(r->ColumnWidth(2), 12.5, 0.75);
    ASSERT_EQ(r->Merges().size(), 1u);
    EXPECT_EQ(r->Merges()[0], (TSheetMerge{2, 1, 3, 2}));
    ASSERT_EQ(r->Pictures().size(), 1u);
    EXPECT_EQ(r->Pictures()[0].Row, 4);
    EXPECT_EQ(r->Pictures()[0].Col, 2);
    EXPECT_EQ(r->Pictures()[0].OffsetX, 3);
    EXPECT_EQ(r->Pictures()[0].OffsetY, 5);
    EXPECT_EQ(r->Pictures()[0].Width, 20);
    EXPECT_EQ(r->Pictures()[0].Height, 10);
    EXPECT_EQ(back.Sheet(2)->Text(1, 1), "其他");

    // Saved again from what was read, the picture and merges stay.
    ASSERT_TRUE(back.SaveAs(dir + "/again.xlsx", &error)) << error.toStdString();
    TWorkbook again;
    ASSERT_TRUE(again.Open(dir + "/again.xlsx"));
    ASSERT_EQ(again.Sheet(1)->Pictures().size(), 1u);
    EXPECT_EQ(again.Sheet(1)->Pictures()[0].Width, 20);
    EXPECT_EQ(again.Sheet(1)->Merges().size(), 1u);
}

TEST(Workbook, RowInsertionAndSheetEditing)
{
    TWorkbook wb;
    TWorksheet *ws = wb.Sheet(1);
    ws->SetText(1, 1, "a");
    ws->SetText(2, 1, "b");
    ws->SetRowHeight(1, 20);
    ws->Merge({1, 1, 2, 2});
    ws->InsertRow(1);
    EXPECT_EQ(ws->Text(1, 1), "");
    EXPECT_EQ(ws->Text(2, 1), "a");
    EXPECT_EQ(ws->Text(3, 1), "b");
    EXPECT_DOUBLE_EQ(ws->RowHeight(2), 20);
    EXPECT_EQ(ws->Merges()[0], (TSheetMerge{2, 1, 3, 2}));
    ws->ClearCells();
    EXPECT_EQ(ws->UsedRows(), 0);
    EXPECT_TRUE(ws->Merges().empty());

    wb.AddSheet(1);
    wb.AddSheet(2);
    EXPECT_EQ(wb.Count(), 3);
    EXPECT_TRUE(wb.DeleteSheet(3));
    EXPECT_TRUE(wb.DeleteSheet(2));
    EXPECT_FALSE(wb.DeleteSheet(1)) << "the last sheet stays";
}

TEST(Workbook, BadFilesAreErrors)
{
    const QString dir = qeltest::tempDir();
    TWorkbook good;
    good.Sheet(1)->SetText(1, 1, "x");
    ASSERT_TRUE(good.SaveAs(dir + "/good.xlsx"));
    QFile f(dir + "/good.xlsx");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", "not a workbook"},
        {"cut in half", bytes.left(bytes.size() / 2)},
        {"zip header only", bytes.left(30)},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        wb.Sheet(1)->SetText(1, 1, "kept");
        QString error;
        EXPECT_FALSE(wb.OpenXlsx(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(wb.Sheet(1)->Text(1, 1), "kept") << c.name << ": a failed open changes nothing";
    }
    QString error;
    TWorkbook wb;
    EXPECT_FALSE(wb.Open(dir + "/missing.xlsx", &error));
    EXPECT_FALSE(error.isEmpty());

    // Every file of up to 64 bytes that starts as a zip does, opened as bytes and as a file:
    // those shorter than a zip64 record once made the reader look far past their end.
    for (const QByteArray &signature :
         {QByteArray("PK\x03\x04", 4), QByteArray("PK\x05\x06", 4), QByteArray("PK\x06\x07", 4)})
        for (int size = 0; size <= 64; ++size) {
            const QByteArray bytes = qeltest::tinyZip(size, signature);
            const std::string name =
                signature.toHex().toStdString() + ", " + std::to_string(size) + " bytes";
            TWorkbook tiny;
            tiny.Sheet(1)->SetText(1, 1, "kept");
            QString why;
            EXPECT_FALSE(tiny.OpenXlsx(bytes, &why)) << name;
            EXPECT_FALSE(why.isEmpty()) << name;
            why.clear();
            EXPECT_FALSE(openFile(tiny, bytes, &why)) << name;
            EXPECT_FALSE(why.isEmpty()) << name;
            EXPECT_EQ(tiny.Sheet(1)->Text(1, 1), "kept") << name;
        }
}

// A small zip record, little-endian fields as (value, bytes).
QByteArray zipRecord(std::initializer_list<std::pair<quint64, int>> fields)
{
    QByteArray out;
    for (const auto &[value, size] : fields)
        for (int i = 0; i < size; ++i)
            out += char((value >> (8 * i)) & 0xff);
    return out;
}

// Central directories of entries that all name one empty local part: 10 MB that the zip
// library once walked into memory (many times its size) before the entry cap could see one
// entry. The reader walks the directory itself, once, and refuses it past 10 MB or 20,000
// entries whatever the end record and the zip64 record declare; a declared size that is not
// the directory's is damage.
TEST(Workbook, ADirectoryPastItsCapIsRefusedBeforeItIsRead)
{
    const QByteArray local =
        zipRecord({{0x04034b50, 4}, {20, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4}, {0, 4},
                   {0, 4}, {1, 2}, {0, 2}}) +
        'a';
    const QByteArray entry = zipRecord({{0x02014b50, 4}, {20, 2}, {20, 2}, {0, 2}, {0, 2},
                                        {0, 2}, {0, 2}, {0, 4}, {0, 4}, {0, 4}, {1, 2}, {0, 2},
                                        {0, 2}, {0, 2}, {0, 2}, {0, 4}, {0, 4}}) +
                             'a';
    // `entries` entries; the end record gives the directory's size, or `declared`.
    const auto package = [&](int entries, qint64 declared = -1) {
        const QByteArray directory = entry.repeated(entries);
        const quint64 size = declared < 0 ? quint64(directory.size()) : quint64(declared);
        return local + directory +
               zipRecord({{0x06054b50, 4},
                          {0, 2},
                          {0, 2},
                          {0xffff, 2},
                          {0xffff, 2},
                          {size, 4},
                          {quint64(local.size()), 4},
                          {0, 2}});
    };
    const QString tooLarge = QStringLiteral("工作簿的部件目录过大，不能读取");
    const QString damaged = QStringLiteral("工作簿文件已损坏");
    const QString noWorkbook = QStringLiteral("文件中没有工作簿");
    const struct {
        const char *name;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"220,000 entries", package(220000), tooLarge},
        {"220,000 entries, zip64", qeltest::asZip64(package(220000)), tooLarge},
        {"220,000 entries, zip64, both records giving 0 bytes",
         qeltest::asZip64(package(220000, 0), 0), damaged},
        {"220,000 entries, the end record giving 0 bytes", package(220000, 0), damaged},
        {"20,001 entries", package(20001), QStringLiteral("工作簿的部件超过20000个，不能读取")},
        {"20,001 entries, zip64, both records giving 0 bytes",
         qeltest::asZip64(package(20001, 0), 0), damaged},
        // Directories within the caps are read as any package: they hold no workbook.
        {"20,000 entries", package(20000), noWorkbook},
        {"100 entries, zip64", qeltest::asZip64(package(100)), noWorkbook},
        {"100 entries, zip64, the end record saturated", qeltest::asZip64(package(100), -1, true),
         noWorkbook},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        QString error;
        EXPECT_FALSE(wb.OpenXlsx(c.bytes, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(Workbook, SaveFailureKeepsTheOldFile)
{
    const QString dir = qeltest::tempDir();
    TWorkbook wb;
    wb.Sheet(1)->SetText(1, 1, "old");
    ASSERT_TRUE(wb.SaveAs(dir + "/keep.xlsx"));
    // A name a workbook refuses, set behind the rename check.
    wb.Sheet(1)->setName("bad[name]");
    QString error;
    EXPECT_FALSE(wb.SaveAs(dir + "/keep.xlsx", &error));
    EXPECT_FALSE(error.isEmpty());
    TWorkbook back;
    ASSERT_TRUE(back.Open(dir + "/keep.xlsx"));
    EXPECT_EQ(back.Sheet(1)->Text(1, 1), "old");
}

namespace
{

// A one-sheet package with the given sheet part (and shared strings, and further parts).
QByteArray package(const QByteArray &sheet, const QByteArray &strings = {},
                   const QList<QPair<QByteArray, QByteArray>> &more = {})
{
    QList<QPair<QByteArray, QByteArray>> parts{
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"数据\" "
                            "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
         "</Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    if (!strings.isNull())
        parts.append({"xl/sharedStrings.xml", strings});
    parts.append(more);
    return qeltest::zipBytes(parts);
}

QByteArray rows(int count, const QByteArray &cellOfRow51 = {})
{
    QByteArray xml = "<worksheet><sheetData>";
    for (int r = 1; r <= count; ++r) {
        const QByteArray n = QByteArray::number(r);
        xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c>";
        if (r == 51)
            xml += cellOfRow51;
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

QByteArray nested(const char *open, const char *close, int depth, const QByteArray &inner)
{
    return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
}

} // namespace

// Text in cells comes from <v>, or from the <t>s of an inline or shared string, phonetic
// runs left out; rich runs join.
TEST(Workbook, InlineAndSharedStringsJoinTheirRuns)
{
    const QByteArray strings = "<sst><si><t>住院</t></si><si><r><t>张</t></r><r><t>三</t></r>"
                               "<rPh><t>zhang</t></rPh></si></sst>";
    const QByteArray sheet =
        "<worksheet><sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><r><t>李</t></r><r><rPr><b/></rPr><t>四</t></r>"
        "<rPh><t>li</t></rPh></is></c>"
        "<c r=\"D1\"><f>1+1</f><v>2</v></c></row></sheetData></worksheet>";
    TWorkbook wb;
    QString error;
    ASSERT_TRUE(wb.OpenXlsx(package(sheet, strings), &error)) << error.toStdString();
    EXPECT_EQ(wb.Sheet(1)->Name(), "数据");
    EXPECT_EQ(wb.Sheet(1)->Text(1, 1), "住院");
    EXPECT_EQ(wb.Sheet(1)->Text(1, 2), "张三");
    EXPECT_EQ(wb.Sheet(1)->Text(1, 3), "李四");
    EXPECT_EQ(wb.Sheet(1)->Text(1, 4), "2");
}

// Deep nesting in any part that carries cells is refused with a reason, quickly and without
// recursion (100,000 levels of runs in one inline string once ended the process); in a
// drawing it costs the pictures (below).
TEST(Workbook, DeepNestingIsRefusedInEveryPart)
{
    const int deep = 100000;
    const QByteArray okSheet = rows(2);
    const struct {
        const char *name;
        QByteArray bytes;
        const char *part;
    } cases[] = {
        {"inline string",
         package("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" +
                 nested("<r>", "</r>", deep, "<t>x</t>") +
                 "</is></c></row></sheetData></worksheet>"),
         "xl/worksheets/sheet1.xml"},
        {"shared string",
         package(okSheet, "<sst><si>" + nested("<r>", "</r>", deep, "<t>x</t>") + "</si></sst>"),
         "xl/sharedStrings.xml"},
        {"sheet elements",
         package("<worksheet>" + nested("<x>", "</x>", deep, {}) + "</worksheet>"),
         "xl/worksheets/sheet1.xml"},
        {"cell value",
         package("<worksheet><sheetData><row><c><v>" + nested("<v>", "</v>", deep, "1") +
                 "</v></c></row></sheetData></worksheet>"),
         "xl/worksheets/sheet1.xml"},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        QString error;
        EXPECT_FALSE(wb.OpenXlsx(c.bytes, &error)) << c.name;
        EXPECT_TRUE(error.contains(QStringLiteral("工作簿部件%1的层次超过64层").arg(c.part)))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(wb.Sheet(1)->UsedRows(), 0) << c.name << ": nothing half read";
    }
    // Nesting a real workbook uses is read.
    TWorkbook wb;
    const QByteArray fine = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" +
                            nested("<r>", "</r>", 40, "<t>x</t>") +
                            "</is></c></row></sheetData></worksheet>";
    ASSERT_TRUE(wb.OpenXlsx(package(fine)));
    EXPECT_EQ(wb.Sheet(1)->Text(1, 1), "x");
}

// The package with a field of the named part's header changed: the local header's
// (`central` false) or the directory entry's, `at` bytes into it.
QByteArray withHeaderField(QByteArray zip, const QByteArray &part, bool central, int at,
                           const QByteArray &value)
{
    const QByteArray signature = central ? "PK\x01\x02" : "PK\x03\x04";
    const int nameAt = central ? 46 : 30, sizeAt = central ? 28 : 26;
    for (qsizetype h = zip.indexOf(signature); h >= 0; h = zip.indexOf(signature, h + 4))
        if (zip.mid(h + nameAt, qFromLittleEndian<quint16>(zip.constData() + h + sizeAt)) == part)
            return zip.replace(h + at, value.size(), value);
    ADD_FAILURE() << "no header of " << part.toStdString();
    return zip;
}

// The package with the directory's packed size of the named part changed by `delta` bytes.
QByteArray withPackedSize(const QByteArray &zip, const QByteArray &part, int delta)
{
    for (qsizetype h = zip.indexOf("PK\x01\x02"); h >= 0; h = zip.indexOf("PK\x01\x02", h + 4))
        if (zip.mid(h + 46, qFromLittleEndian<quint16>(zip.constData() + h + 28)) == part)
            return withHeaderField(
                zip, part, true, 20,
                qeltest::zipField(qFromLittleEndian<quint32>(zip.constData() + h + 20) +
                                      quint32(delta),
                                  4));
    ADD_FAILURE() << "no directory entry of " << part.toStdString();
    return zip;
}

// A part that is not well-formed, cut short, missing or declaring entities, or whose header
// disagrees with the directory, refuses the whole workbook with a reason in the user's
// language; the workbook keeps what it held.
TEST(Workbook, BrokenPartsRefuseTheWorkbook)
{
    const QByteArray good = rows(100);
    const QByteArray strings = "<sst><si><t>a</t></si><si><t>b</t></si></sst>";
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"unescaped & in row 51", package(rows(100, "<c r=\"B51\" t=\"str\"><v>A&B</v></c>")),
         "工作簿部件xl/worksheets/sheet1.xml的内容有误（第1行"},
        {"sheet cut short", package(good.left(good.size() / 2)),
         "工作簿部件xl/worksheets/sheet1.xml的内容有误"},
        {"shared strings cut short", package(good, strings.left(strings.size() - 12)),
         "工作簿部件xl/sharedStrings.xml的内容有误"},
        {"entity declarations",
         package("<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                 "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>&b;</v></c>"
                 "</row></sheetData></worksheet>"),
         "工作簿部件xl/worksheets/sheet1.xml含有文档类型声明"},
        {"relationships broken",
         qeltest::zipBytes(
             {{"xl/workbook.xml",
               "<workbook><sheets><sheet name=\"s\" id=\"rId1\"/></sheets></workbook>"},
              {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship"},
              {"xl/worksheets/sheet1.xml", good}}),
         "工作簿部件xl/_rels/workbook.xml.rels的内容有误"},
        {"sheet part missing",
         qeltest::zipBytes(
             {{"xl/workbook.xml",
               "<workbook><sheets><sheet name=\"s\" id=\"rId1\"/></sheets></workbook>"},
              {"xl/_rels/workbook.xml.rels",
               "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet9.xml\"/>"
               "</Relationships>"}}),
         "工作簿缺少部件xl/worksheets/sheet9.xml"},
        {"workbook part broken",
         qeltest::zipBytes({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"s\""}}),
         "工作簿部件xl/workbook.xml的内容有误"},
        {"local header naming another part",
         withHeaderField(package(good, strings), "xl/worksheets/sheet1.xml", false, 30 + 19, "9"),
         "工作簿部件xl/worksheets/sheet1.xml已损坏"},
        {"directory giving another size",
         withHeaderField(package(good, strings), "xl/worksheets/sheet1.xml", true, 24,
                         qeltest::zipField(quint64(good.size() + 1), 4)),
         "工作簿部件xl/worksheets/sheet1.xml已损坏"},
        {"directory giving fewer packed bytes than the stream takes",
         withPackedSize(package(good, strings), "xl/worksheets/sheet1.xml", -1),
         "工作簿部件xl/worksheets/sheet1.xml已损坏"},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        wb.Sheet(1)->SetText(1, 1, "kept");
        QString error;
        EXPECT_FALSE(wb.OpenXlsx(c.bytes, &error)) << c.name;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.reason)))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(wb.Count(), 1) << c.name;
        EXPECT_EQ(wb.Sheet(1)->Text(1, 1), "kept") << c.name;
    }
    TWorkbook wb;
    ASSERT_TRUE(wb.OpenXlsx(package(good, strings)));
    EXPECT_EQ(wb.Sheet(1)->UsedRows(), 100);
}

namespace
{

// bzip2 as a zip part holds it: one whole stream.
qeltest::RawPart bzip2Part(const QByteArray &name, const QByteArray &data)
{
    unsigned int size = unsigned(data.size() + data.size() / 50 + 600);
    QByteArray packed(qsizetype(size), '\0');
    BZ2_bzBuffToBuffCompress(packed.data(), &size, const_cast<char *>(data.constData()),
                             unsigned(data.size()), 9, 0, 0);
    packed.truncate(qsizetype(size));
    return {name, packed, 12, quint64(data.size()), qeltest::crcOf(data)};
}

// LZMA as a zip part holds it: a version, the properties' size and the properties, then the
// data, closed by an end marker as Python's zipfile writes it, or without one as 7-Zip does
// (a MicroLZMA stream with its first byte, always 0, put back).
qeltest::RawPart lzmaPart(const QByteArray &name, const QByteArray &data, bool endMarker)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t props[5];
    lzma_properties_encode(&filters[0], props);
    lzma_stream z = LZMA_STREAM_INIT;
    QByteArray packed(data.size() + 4096, '\0');
    z.next_in = reinterpret_cast<const uint8_t *>(data.constData());
    z.avail_in = size_t(data.size());
    z.next_out = reinterpret_cast<uint8_t *>(packed.data());
    z.avail_out = size_t(packed.size());
    const lzma_ret init =
        endMarker ? lzma_raw_encoder(&z, filters) : lzma_microlzma_encoder(&z, &options);
    if (init != LZMA_OK || lzma_code(&z, LZMA_FINISH) != LZMA_STREAM_END || z.avail_in != 0)
        ADD_FAILURE() << "LZMA packing failed";
    packed.truncate(qsizetype(z.total_out));
    lzma_end(&z);
    if (!endMarker)
        packed[0] = '\0';
    return {name,
            QByteArray("\x09\x14\x05\x00", 4) + QByteArray(reinterpret_cast<char *>(props), 5) +
                packed,
            14, quint64(data.size()), qeltest::crcOf(data)};
}

qeltest::RawPart lzmaEndedPart(const QByteArray &name, const QByteArray &data)
{
    return lzmaPart(name, data, true);
}

qeltest::RawPart lzmaUnendedPart(const QByteArray &name, const QByteArray &data)
{
    return lzmaPart(name, data, false);
}

// A one-sheet workbook whose parts are packed by `pack`; `form` changes each part.
QByteArray rawWorkbook(const std::function<qeltest::RawPart(const QByteArray &,
                                                            const QByteArray &)> &pack,
                       const std::function<void(qeltest::RawPart &)> &form = {})
{
    QList<qeltest::RawPart> parts{
        pack("xl/workbook.xml",
             "<workbook xmlns:r=\"r\"><sheets><sheet name=\"数据\" r:id=\"rId1\"/></sheets>"
             "</workbook>"),
        pack("xl/_rels/workbook.xml.rels",
             "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
             "</Relationships>"),
        pack("xl/worksheets/sheet1.xml", rows(300)),
    };
    if (form)
        for (qeltest::RawPart &p : parts)
            form(p);
    return qeltest::rawZip(parts);
}

} // namespace

// Each part is unpacked from its own bytes with the directory's sizes and CRC, whatever its
// local header says: the forms writers leave (sizes only in a descriptor after the data, as
// when writing to a pipe, or local sizes of 0 without the flag) open with every method a
// writer may use.
TEST(Workbook, EveryWriterFormOfAPartOpens)
{
    const auto streamed = [](qeltest::RawPart &p) { p.streamed = true; };
    const auto localSizesZero = [](qeltest::RawPart &p) { p.localSizesZero = true; };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"stored", rawWorkbook(qeltest::storedPart)},
        {"stored, streamed", rawWorkbook(qeltest::storedPart, streamed)},
        {"deflated", rawWorkbook(qeltest::deflatedPart)},
        {"deflated, streamed", rawWorkbook(qeltest::deflatedPart, streamed)},
        {"deflated, local sizes 0 without the flag",
         rawWorkbook(qeltest::deflatedPart, localSizesZero)},
        {"bzip2", rawWorkbook(bzip2Part)},
        {"bzip2, streamed", rawWorkbook(bzip2Part, streamed)},
        {"LZMA", rawWorkbook(lzmaEndedPart)},
        {"LZMA, streamed", rawWorkbook(lzmaEndedPart, streamed)},
        {"LZMA without an end marker", rawWorkbook(lzmaUnendedPart)},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        QString error;
        const bool opened = openFile(wb, c.bytes, &error);
        EXPECT_TRUE(opened) << c.name << ": " << error.toStdString();
        if (!opened)
            continue;
        EXPECT_EQ(wb.Sheet(1)->Name(), "数据") << c.name;
        EXPECT_EQ(wb.Sheet(1)->Text(300, 1), "300") << c.name;
    }
}

// A part owns the bytes from its local header to the end of its data: a package whose parts
// share bytes (the overlap that lets a 2 MB file make the reader inflate one kernel once per
// sheet), or whose part runs into the directory, is damaged and refused before any part is
// unpacked.
TEST(Workbook, PartsSharingBytesRefuseThePackage)
{
    const QByteArray plain = rawWorkbook(qeltest::deflatedPart);
    const QByteArray rels = "xl/_rels/workbook.xml.rels", sheet = "xl/worksheets/sheet1.xml";
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"4 sheets, each running over the ones after it", qeltest::overlappingSheets(4, 40)},
        {"two names at one local header",
         withHeaderField(plain, rels, true, 42, qeltest::zipField(0, 4))},
        {"a part running into the next one's header", withPackedSize(plain, "xl/workbook.xml", 1)},
        {"the last part running into the directory", withPackedSize(plain, sheet, 1)},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        wb.Sheet(1)->SetText(1, 1, "kept");
        QString error;
        EXPECT_FALSE(wb.OpenXlsx(c.bytes, &error)) << c.name;
        EXPECT_EQ(error.toStdString(), "工作簿文件已损坏") << c.name;
        EXPECT_EQ(wb.Sheet(1)->Text(1, 1), "kept") << c.name;
    }
}

namespace
{

// A package with one part changed or added (empty bytes remove it) or a text of a part
// replaced.
QByteArray changed(const QByteArray &zip, const QByteArray &part, const QByteArray &bytes)
{
    QList<QPair<QByteArray, QByteArray>> parts;
    bool found = false;
    for (const auto &p : qeltest::zipParts(zip)) {
        found = found || p.first == part;
        if (p.first != part)
            parts.append(p);
        else if (!bytes.isEmpty())
            parts.append({part, bytes});
    }
    if (!found && !bytes.isEmpty())
        parts.append({part, bytes});
    return qeltest::zipBytes(parts);
}

QByteArray replaced(const QByteArray &zip, const QByteArray &part, const QByteArray &from,
                    const QByteArray &to)
{
    QByteArray bytes;
    for (const auto &p : qeltest::zipParts(zip))
        if (p.first == part)
            bytes = p.second;
    EXPECT_TRUE(bytes.contains(from)) << part.toStdString() << " lacks " << from.toStdString();
    return changed(zip, part, bytes.replace(from, to));
}

} // namespace

// A cell comment brings a VML drawing (not read; Excel's often leaves <br> open) and a
// comments part; sheets workbook.xml lists without cells are passed over. Each file holds
// what a real writer made, with at most one part changed.
TEST(Workbook, CommentsAndSheetsWithoutCellsDoNotStopTheCells)
{
    const QList<QStringList> rows{{"*科室编码", "科室名称"}, {"D01", "内科"}, {"D02", "外科"}};
    const QByteArray written = qeltest::commentedWorkbook("科室", rows, "编码必填");
    ASSERT_FALSE(written.isEmpty());
    const QByteArray vml = "xl/drawings/vmlDrawing1.vml";
    const QByteArray wbXml = "xl/workbook.xml";
    const QByteArray sheetEntry = "<sheet name=\"科室\" sheetId=\"1\" r:id=\"rId1\"/>";
    const QByteArray chartRel =
        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/chartsheet\" Target=\"chartsheets/sheet1.xml\"/></Relationships>";
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"as libxlsxwriter wrote it", written},
        {"<br> left open in the VML",
         replaced(written, vml, "<div style=\"text-align:left\"></div>",
                  "<div style=\"text-align:left\"><font face=\"宋体\">编码必填<br></font></div>")},
        {"VML part missing", changed(written, vml, {})},
        {"sheet with an empty relationship id",
         replaced(written, wbXml, sheetEntry,
                  sheetEntry + "<sheet name=\"空\" sheetId=\"2\" r:id=\"\"/>")},
        {"sheet without a relationship id",
         replaced(written, wbXml, sheetEntry, "<sheet name=\"无\" sheetId=\"2\"/>" + sheetEntry)},
        {"chart sheet",
         replaced(replaced(written, wbXml, sheetEntry,
                           "<sheet name=\"图表\" sheetId=\"2\" r:id=\"rId9\"/>" + sheetEntry),
                  "xl/_rels/workbook.xml.rels", "</Relationships>", chartRel)},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        QString error;
        ASSERT_TRUE(openFile(wb, c.bytes, &error)) << c.name << ": " << error.toStdString();
        ASSERT_EQ(wb.Count(), 1) << c.name;
        EXPECT_EQ(wb.Sheet(1)->Name(), "科室") << c.name;
        EXPECT_EQ(wb.Sheet(1)->Text(1, 1), "*科室编码") << c.name;
        EXPECT_EQ(wb.Sheet(1)->Text(3, 2), "外科") << c.name;
    }
}

// Pictures are all a sheet's relationships and drawings are read for: a drawing, picture or
// relationships part that is missing, broken or nested past the reader's bound costs those
// pictures and never the cells.
TEST(Workbook, BrokenDrawingsCostOnlyTheirPictures)
{
    const QString dir = qeltest::tempDir();
    TWorkbook book;
    book.Sheet(1)->SetText(1, 1, "检验结果");
    book.Sheet(1)->AddPicture({picture(dir), {}, 3, 2, 0, 0, 40, 20});
    ASSERT_TRUE(book.SaveAs(dir + "/pictures.xlsx"));
    QFile f(dir + "/pictures.xlsx");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    const QByteArray drawing = "xl/drawings/drawing1.xml";
    const QByteArray drawingXml = qeltest::zipPart(dir + "/pictures.xlsx", drawing);
    ASSERT_FALSE(drawingXml.isEmpty());
    const struct {
        const char *name;
        QByteArray bytes;
        size_t pictures;
    } cases[] = {
        {"as written", written, 1},
        {"drawing cut short", changed(written, drawing, drawingXml.left(drawingXml.size() / 2)), 0},
        {"drawing nested too deep",
         changed(written, drawing,
                 "<wsDr>" + nested("<twoCellAnchor>", "</twoCellAnchor>", 100000, {}) + "</wsDr>"),
         0},
        {"drawing missing", changed(written, drawing, {}), 0},
        {"picture missing", changed(written, "xl/media/image1.png", {}), 0},
        {"drawing relationships broken",
         changed(written, "xl/drawings/_rels/drawing1.xml.rels", "<Relationships><Rel"), 0},
        {"sheet relationships broken",
         changed(written, "xl/worksheets/_rels/sheet1.xml.rels", "<Relationships><Rel"), 0},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        QString error;
        ASSERT_TRUE(openFile(wb, c.bytes, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(wb.Sheet(1)->Text(1, 1), "检验结果") << c.name;
        EXPECT_EQ(wb.Sheet(1)->Pictures().size(), c.pictures) << c.name;
    }
}

namespace
{

// The bytes of a workbook file saved from the model.
QByteArray saved(const TWorkbook &book)
{
    const QString file = qeltest::tempDir() + "/saved.xlsx";
    QFile f(file);
    return book.SaveAs(file) && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray drawingRels(int from, int to)
{
    QByteArray xml;
    for (int i = from; i < to; ++i)
        xml += "<Relationship Id=\"rIdD" + QByteArray::number(i) +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "drawing\" Target=\"../drawings/drawing1.xml\"/>";
    return xml;
}

} // namespace

// However many relationships or sheet entries name a drawing or a sheet part, it is read
// once: its cells make one sheet (the further entries are named as folded), and its
// pictures come once to each sheet naming it, their bytes shared.
TEST(Workbook, EachPartIsReadOnceHoweverOftenItIsNamed)
{
    const QString dir = qeltest::tempDir();
    TWorkbook book;
    book.Sheet(1)->SetText(1, 1, "检验结果");
    book.Sheet(1)->AddPicture({picture(dir), {}, 3, 2, 0, 0, 40, 20});
    book.AddSheet(1)->SetText(1, 1, "备注");
    const QByteArray written = saved(book);
    ASSERT_FALSE(written.isEmpty());
    const QByteArray sheetRels = "xl/worksheets/_rels/sheet1.xml.rels";
    const QByteArray sheetEntry = "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>";
    QByteArray moreEntries;
    for (int i = 0; i < 40; ++i)
        moreEntries += "<sheet name=\"S" + QByteArray::number(i) + "\" sheetId=\"" +
                       QByteArray::number(i + 10) + "\" r:id=\"rId1\"/>";
    const struct {
        const char *name;
        QByteArray bytes;
        std::vector<size_t> pictures; // per sheet
        int folded;
    } cases[] = {
        {"as written", written, {1, 0}, 0},
        {"1,000 relationships to the drawing",
         replaced(written, sheetRels, "</Relationships>",
                  drawingRels(0, 1000) + "</Relationships>"),
         {1, 0},
         0},
        {"40 more sheets naming the first sheet's part",
         replaced(written, "xl/workbook.xml", sheetEntry, sheetEntry + moreEntries),
         {1, 0},
         40},
        {"the second sheet naming the first one's drawing",
         changed(written, "xl/worksheets/_rels/sheet2.xml.rels",
                 "<Relationships>" + drawingRels(0, 3) + "</Relationships>"),
         {1, 1},
         0},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        QString error;
        ASSERT_TRUE(openFile(wb, c.bytes, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(wb.FoldedSheets().size(), c.folded) << c.name;
        EXPECT_EQ(size_t(wb.Count()), c.pictures.size()) << c.name;
        if (size_t(wb.Count()) != c.pictures.size())
            continue;
        EXPECT_EQ(wb.Sheet(1)->Text(1, 1), "检验结果") << c.name;
        EXPECT_EQ(wb.Sheet(2)->Text(1, 1), "备注") << c.name;
        for (int i = 1; i <= wb.Count(); ++i)
            EXPECT_EQ(wb.Sheet(i)->Pictures().size(), c.pictures[size_t(i - 1)])
                << c.name << ", sheet " << i;
        if (c.pictures[1] == 1 && wb.Sheet(2)->Pictures().size() == 1) {
            const TSheetPicture &first = wb.Sheet(1)->Pictures()[0];
            const TSheetPicture &second = wb.Sheet(2)->Pictures()[0];
            EXPECT_EQ(second.Row, first.Row) << c.name;
            EXPECT_EQ(second.Width, first.Width) << c.name;
            EXPECT_EQ(second.Data.constData(), first.Data.constData())
                << c.name << ": the picture's bytes are shared, not copied";
        }
    }
    // Named by 200 sheets, a drawing gives each of them its picture; saved and read back,
    // every sheet keeps it.
    QByteArray sheets, workbookRels;
    QList<QPair<QByteArray, QByteArray>> parts;
    for (int i = 1; i <= 200; ++i) {
        const QByteArray n = QByteArray::number(i);
        sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        workbookRels +=
            "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.append({"xl/worksheets/sheet" + n + ".xml", rows(1)});
        parts.append({"xl/worksheets/_rels/sheet" + n + ".xml.rels",
                      "<Relationships>" + drawingRels(0, 1) + "</Relationships>"});
    }
    for (const auto &p : qeltest::zipParts(written))
        if (p.first.startsWith("xl/drawings/") || p.first.startsWith("xl/media/"))
            parts.append(p);
    parts.append(
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets>" + sheets + "</sheets></workbook>"});
    parts.append(
        {"xl/_rels/workbook.xml.rels", "<Relationships>" + workbookRels + "</Relationships>"});
    TWorkbook many;
    QString error;
    ASSERT_TRUE(many.OpenXlsx(qeltest::zipBytes(parts), &error)) << error.toStdString();
    ASSERT_EQ(many.Count(), 200);
    for (int i = 1; i <= 200; ++i)
        ASSERT_EQ(many.Sheet(i)->Pictures().size(), 1u) << "sheet " << i;
    TWorkbook back;
    ASSERT_TRUE(back.OpenXlsx(saved(many), &error)) << error.toStdString();
    ASSERT_EQ(back.Count(), 200);
    EXPECT_EQ(back.Sheet(200)->Pictures().size(), 1u);
    EXPECT_EQ(back.Sheet(200)->Pictures()[0].Width, 40);
}

// A part written twice, the way an appending writer updates it (the old copy stays, the new
// one follows and the directory lists both), reads as its last copy.
TEST(Workbook, APartWrittenTwiceReadsAsItsLastCopy)
{
    const QByteArray stale = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v>"
                             "</c><c r=\"B1\"><v>1.25</v></c></row></sheetData></worksheet>";
    const QByteArray fresh = QByteArray(stale).replace("1.25", "7771.25");
    const QByteArray strings = "<sst><si><t>科室行1</t></si></sst>";
    const QByteArray newStrings = "<sst><si><t>科室行2</t></si></sst>";
    const QByteArray book = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"更新\" "
                            "r:id=\"rId1\"/></sheets></workbook>";
    const struct {
        const char *name;
        QByteArray bytes;
        const char *sheet, *a1, *b1;
    } cases[] = {
        {"sheet", package(stale, strings, {{"xl/worksheets/sheet1.xml", fresh}}), "数据", "科室行1",
         "7771.25"},
        {"shared strings", package(stale, strings, {{"xl/sharedStrings.xml", newStrings}}), "数据",
         "科室行2", "1.25"},
        {"workbook", package(stale, strings, {{"xl/workbook.xml", book}}), "更新", "科室行1",
         "1.25"},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        QString error;
        ASSERT_TRUE(openFile(wb, c.bytes, &error)) << c.name << ": " << error.toStdString();
        ASSERT_EQ(wb.Count(), 1) << c.name;
        EXPECT_EQ(wb.Sheet(1)->Name(), QString::fromUtf8(c.sheet)) << c.name;
        EXPECT_EQ(wb.Sheet(1)->Text(1, 1), QString::fromUtf8(c.a1)) << c.name;
        EXPECT_EQ(wb.Sheet(1)->Text(1, 2), c.b1) << c.name;
    }
}

// Bytes that look like an end record never refuse a valid workbook: a stored picture near
// the end or the package's comment may hold the signature, and the end record's fields may
// be saturated because the zip64 record holds them.
TEST(Workbook, TheEndRecordIsFoundWhateverTheBytesBeforeIt)
{
    const QString dir = qeltest::tempDir();
    TWorkbook book;
    book.Sheet(1)->SetText(1, 1, "检验结果");
    book.Sheet(1)->AddPicture({picture(dir), {}, 3, 2, 0, 0, 40, 20});
    const QByteArray written = saved(book);
    ASSERT_FALSE(written.isEmpty());
    // The picture last and stored, with a signature and saturated fields after its end.
    QList<QPair<QByteArray, QByteArray>> parts;
    QByteArray png;
    for (const auto &p : qeltest::zipParts(written))
        if (p.first == "xl/media/image1.png")
            png = p.second + QByteArray("PK\x05\x06", 4) + QByteArray(18, '\xff');
        else
            parts.append(p);
    ASSERT_FALSE(png.isEmpty());
    parts.append({"xl/media/image1.png", png});
    const QByteArray stored = qeltest::zipPackage(parts, {}, true);
    ASSERT_GT(stored.size() - stored.indexOf(QByteArray("PK\x05\x06", 4)), 22)
        << "the signature lies in the picture, before the end record";
    // A comment of a few signatures with saturated fields after each.
    const QByteArray comment = (QByteArray("PK\x05\x06", 4) + QByteArray(18, '\xff')).repeated(3);
    QByteArray commented = written;
    commented.replace(commented.size() - 2, 2, qeltest::zipField(quint64(comment.size()), 2));
    commented += comment;
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"stored picture holding the signature", stored},
        {"comment holding the signature", commented},
        {"zip64, the end record saturated", qeltest::asZip64(written, -1, true)},
        {"all three", qeltest::asZip64(stored, -1, true).chopped(2) +
                          qeltest::zipField(quint64(comment.size()), 2) + comment},
    };
    for (const auto &c : cases) {
        TWorkbook wb;
        QString error;
        const bool opened = openFile(wb, c.bytes, &error);
        EXPECT_TRUE(opened) << c.name << ": " << error.toStdString();
        if (!opened)
            continue;
        EXPECT_EQ(wb.Sheet(1)->Text(1, 1), "检验结果") << c.name;
        ASSERT_EQ(wb.Sheet(1)->Pictures().size(), 1u) << c.name;
        EXPECT_EQ(wb.Sheet(1)->Pictures()[0].Width, 40) << c.name;
    }
}

namespace
{

// A part of about 4 KB that deflates to more than a kilobyte.
QByteArray filler(const QByteArray &element)
{
    QByteArray xml = "<" + element + ">";
    for (int i = 0; i < 400; ++i)
        xml += "<n v=\"" + QByteArray::number(i * 7919 % 10007) + "\"/>";
    return xml + "</" + element + ">";
}

// The package with the deflated bytes of one part garbled: reading that part fails.
QByteArray spoiled(QByteArray zip, const QByteArray &part)
{
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0;
         at = zip.indexOf("PK\x03\x04", at + 4)) {
        const int nameLen = qFromLittleEndian<quint16>(zip.constData() + at + 26);
        const int extraLen = qFromLittleEndian<quint16>(zip.constData() + at + 28);
        if (zip.mid(at + 30, nameLen) != part)
            continue;
        const qsizetype data = at + 30 + nameLen + extraLen;
        for (qsizetype i = data + 8; i < data + 40; ++i)
            zip[i] = char(zip[i] ^ 0x5A);
        return zip;
    }
    ADD_FAILURE() << "no part " << part.toStdString();
    return zip;
}

} // namespace

// Only the parts the reader uses are decompressed: one it does not use may be damaged or
// larger than any part it reads (a pivot cache of 70 MiB) and the workbook opens with its
// cells; the caps and checks stop every part it reads.
TEST(Workbook, PartsTheReaderDoesNotUseAreNeverDecompressed)
{
    const QByteArray strings = "<sst><si><t>住院</t></si>" + filler("si") + "</sst>";
    const QByteArray sheet =
        rows(300).replace("<c r=\"A2\"><v>2</v></c>", "<c r=\"A2\" t=\"s\"><v>0</v></c>");
    const QList<QByteArray> unused{"xl/styles.xml",
                                   "xl/comments1.xml",
                                   "xl/pivotCache/pivotCacheRecords1.xml",
                                   "xl/externalLinks/externalLink1.xml",
                                   "customXml/item1.xml",
                                   "xl/printerSettings/printerSettings1.bin",
                                   "xl/media/image9.png"};
    QList<QPair<QByteArray, QByteArray>> more;
    for (const QByteArray &name : unused)
        more.append({name, filler("x")});
    const QByteArray whole = package(sheet, strings, more);
    for (const QByteArray &name : unused) {
        TWorkbook wb;
        QString error;
        const bool opened = wb.OpenXlsx(spoiled(whole, name), &error);
        EXPECT_TRUE(opened) << name.toStdString() << " damaged: " << error.toStdString();
        if (!opened)
            continue;
        EXPECT_EQ(wb.Sheet(1)->Text(2, 1), "住院") << name.toStdString();
        EXPECT_EQ(wb.Sheet(1)->Text(300, 1), "300") << name.toStdString();
    }
    for (const char *name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
        TWorkbook wb;
        QString error;
        EXPECT_FALSE(wb.OpenXlsx(spoiled(whole, name), &error)) << name;
        EXPECT_EQ(error, QStringLiteral("工作簿部件%1已损坏").arg(name));
    }

    // A large pivot cache: 70 MiB of records.
    const qeltest::RepeatedPart pivot = qeltest::pivotCacheRecords(70LL << 20);
    const QByteArray big = qeltest::zipPackage(
        {{"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"数据\" r:id=\"rId1\"/>"
                             "</sheets><pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId2\"/>"
                             "</pivotCaches></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
          "<Relationship Id=\"rId2\" Target=\"pivotCache/pivotCacheDefinition1.xml\"/>"
          "</Relationships>"},
         {"xl/worksheets/sheet1.xml", sheet},
         {"xl/sharedStrings.xml", strings},
         {"xl/pivotCache/pivotCacheDefinition1.xml", "<pivotCacheDefinition r:id=\"rId1\"/>"},
         {"xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Target=\"pivotCacheRecords1.xml\"/>"
          "</Relationships>"}},
        {pivot});
    ASSERT_LT(big.size(), 4 << 20);
    TWorkbook wb;
    QString error;
    EXPECT_TRUE(openFile(wb, big, &error)) << error.toStdString();
    EXPECT_EQ(wb.Sheet(1)->Text(2, 1), "住院");
    EXPECT_EQ(wb.Sheet(1)->Text(300, 1), "300");
    // The same part where the reader needs it is refused by the part cap.
    qeltest::RepeatedPart asSheet = pivot;
    asSheet.name = "xl/worksheets/sheet1.xml";
    TWorkbook refused;
    EXPECT_FALSE(refused.OpenXlsx(
        qeltest::zipPackage(
            {{"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet "
                                 "name=\"数据\" r:id=\"rId1\"/></sheets></workbook>"},
             {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" "
                                            "Target=\"worksheets/sheet1.xml\"/></Relationships>"}},
            {asSheet}),
        &error));
    EXPECT_EQ(error, QStringLiteral("工作簿部件xl/worksheets/sheet1.xml过大，不能读取"));
}

// The workbook fuzz target's seeds open with their cells, except the ones made broken on
// purpose, which are refused with a reason: the fuzzer starts from inputs that get as far as
// the cell, picture and merge readers.
TEST(Workbook, FuzzSeedsOpenUnlessBrokenOnPurpose)
{
    const QStringList broken{"broken_mid_sheet.txt",    "cut_shared_strings.txt",
                             "deep_inline_string.txt",  "deep_shared_string.txt",
                             "deep_sheet.txt",          "entity_sheet.txt",
                             "overlapping_parts.xlsx",  "tiny_zip64_locator.xlsx",
                             "zip64_empty_directory.xlsx"};
    const QDir dir(qeltest::sourcePath("fuzz/seeds/fuzz_workbook"));
    const QStringList seeds = dir.entryList(QDir::Files);
    ASSERT_GE(seeds.size(), broken.size() + 3);
    for (const QString &name : seeds) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        TWorkbook wb;
        QString error;
        const bool opened = bytes.startsWith('<')    ? wb.OpenXlsx(ZipWorkbookParts(bytes), &error)
                            : bytes.startsWith("PK") ? wb.OpenXlsx(bytes, &error)
                                                     : wb.OpenBiff2(bytes, &error);
        if (broken.contains(name)) {
            EXPECT_FALSE(opened) << name.toStdString();
            EXPECT_FALSE(error.isEmpty()) << name.toStdString();
            continue;
        }
        ASSERT_TRUE(opened) << name.toStdString() << ": " << error.toStdString();
        EXPECT_FALSE(wb.Sheet(1)->Cells().empty()) << name.toStdString();
    }
    // The project's own small package, whose sheet uses "r:id" without declaring "r".
    TWorkbook small;
    ASSERT_TRUE(small.Open(dir.filePath("small.xlsx")));
    EXPECT_EQ(small.Sheet(1)->Text(1, 2), "2.5");
    EXPECT_EQ(small.Sheet(1)->Text(2, 2), "x");
    EXPECT_EQ(small.Sheet(1)->Merges().size(), 1u);
}

// Opens the file with the address space limited to what the process holds and 64 MiB more;
// ends the process with 0 when the first cell reads "ab".
[[noreturn]] void openWithLittleAddressSpace(const QString &file)
{
    long pages = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
        std::_Exit(2);
    std::fclose(statm);
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
    const rlimit tight{limit, limit};
    setrlimit(RLIMIT_AS, &tight);
    TWorkbook wb;
    std::_Exit(wb.Open(file) && wb.Sheet(1)->Text(1, 1) == "ab" ? 0 : 1);
}

// A plain BIFF2 workbook (the direct export's .xls) is read into as much memory as it has
// bytes: it opens where the address space leaves far less than the 256 MiB file cap (strict
// overcommit, a ulimit).
TEST(Workbook, PlainBiff2OpensInLittleAddressSpace)
{
    EXPECT_EXIT(
        openWithLittleAddressSpace(qeltest::sourcePath("fuzz/seeds/fuzz_workbook/small.xls")),
        ::testing::ExitedWithCode(0), "");
}
