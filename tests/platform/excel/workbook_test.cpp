#include "platform/excel/biff2_writer.h"
#include "platform/excel/workbook.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace
{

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

// Deep nesting in any part is refused with a reason, quickly and without recursion (100,000
// levels of runs in one inline string once ended the process).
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
        {"drawing",
         package(
             okSheet, {},
             {{"xl/worksheets/_rels/sheet1.xml.rels",
               "<Relationships><Relationship Id=\"d\" Target=\"../drawings/drawing1.xml\"/>"
               "</Relationships>"},
              {"xl/drawings/drawing1.xml",
               "<wsDr>" + nested("<twoCellAnchor>", "</twoCellAnchor>", deep, {}) + "</wsDr>"}}),
         "xl/drawings/drawing1.xml"},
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

// A part that is not well-formed, cut short, missing or declaring entities refuses the whole
// workbook with a reason in the user's language; the workbook keeps what it held.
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
