// Export of the grid into workbooks and .xls files, and import of a sheet.
#include "controls/grids/inputgrid/input_grid.h"
#include "platform/excel/biff2_writer.h"
#include "platform/excel/workbook.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_builder.h"

#include <QFile>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

namespace
{

// name|caption|use|order|width|type
TStringList excelDict()
{
    TStringList lines;
    lines.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_SQL|f_Align");
    lines.Add("CODE|编码|1|1|80|varchar||0");
    lines.Add("QTY|数量|1|2|64|int||1");
    lines.Add("FEE|金额|1|3|100|money||1");
    return lines;
}

struct Export : ::testing::Test {
    QString dir = qeltest::tempDir();
    TkivInputGrid g;
    QStringList shown;
    int boxes = 0;
    void SetUp() override
    {
        TkivInputGrid::SetShowExportedFile([this](const QString &f) { shown << f; });
        TkivInputGrid::SetSaveFileDialog([](const QString &, const QString &, const QString &n) {
            ADD_FAILURE() << "no dialog expected";
            return n;
        });
        SetMessageBoxAnswer([this](const QString &, const QString &, int) {
            ++boxes;
            return 1;
        });
        g.InitDict(excelDict());
        g.setRowCount(4);
        g.SetValue("CODE", "00123", 1);
        g.SetValue("QTY", "00123", 1);
        g.SetValue("FEE", "12.5", 1);
        g.SetValue("CODE", "B", 2);
        g.SetValue("FEE", "abc", 2);
        g.SetValue("CODE", "C", 3);
    }
    void TearDown() override
    {
        TkivInputGrid::SetShowExportedFile({});
        TkivInputGrid::SetSaveFileDialog({});
        SetMessageBoxAnswer({});
    }
    TWorkbook open(const QString &path)
    {
        TWorkbook wb;
        QString error;
        EXPECT_TRUE(wb.Open(path, &error)) << error.toStdString();
        return wb;
    }
};

struct ExcelRec {
    quint16 type;
    QByteArray data;
};

std::vector<ExcelRec> xlsRecords(const QString &path)
{
    QFile f(path);
    std::vector<ExcelRec> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray b = f.readAll();
    for (int at = 0; at + 4 <= b.size();) {
        const quint16 len = qFromLittleEndian<quint16>(b.constData() + at + 2);
        out.push_back({qFromLittleEndian<quint16>(b.constData() + at), b.mid(at + 4, len)});
        at += 4 + len;
    }
    return out;
}

} // namespace

TEST_F(Export, WithoutExcelTheDirectWriterRuns)
{
    g.setQelCheckExcel(false);
    EXPECT_FALSE(g.CheckInstallExcel());
    g.setColWidths(1, 100); // 12.5 characters: 12 (halves to even)
    g.setColWidths(2, -1);  // hidden: FEE moves into sheet column 1
    const QString path = dir + "/direct.xlsx";
    EXPECT_EQ(g.SaveToExcellSheet(path, "明细", false), path);
    EXPECT_TRUE(shown.isEmpty()) << "no file manager on the direct path";

    const auto recs = xlsRecords(path);
    ASSERT_GT(recs.size(), 23u);
    EXPECT_EQ(recs[0].type, 0x09);
    EXPECT_EQ(recs[23].type, 0x1E) << "the grid's own format record follows the 21 built-in";
    EXPECT_EQ(recs[23].data, QByteArray("\x13") + "yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(4 + recs[23].data.size(), 24);
    std::vector<ExcelRec> cells(recs.begin() + 24, recs.end());
    // Row 0: widths for the two shown columns and the titles.
    ASSERT_GE(cells.size(), 4u);
    EXPECT_EQ(cells[0].type, 0x24);
    EXPECT_EQ(cells[0].data, qeltest::fromHex("00 00 000c"));
    EXPECT_EQ(cells[1].type, 0x04);
    EXPECT_EQ(cells[2].type, 0x24);
    EXPECT_EQ(cells[2].data.left(2), qeltest::fromHex("01 01"));
    EXPECT_EQ(cells[3].data.left(4), qeltest::fromHex("0000 0100"));
    // Row 1: label 00123 and money 12.5; row 2: label B and money "abc" as 0; row 3: label C
    // and nothing for the empty money cell.
    std::vector<std::pair<quint16, QByteArray>> body;
    for (size_t i = 4; i + 1 < cells.size(); ++i)
        body.emplace_back(cells[i].type, cells[i].data.left(4));
    const std::vector<std::pair<quint16, QByteArray>> expected = {
        {0x04, qeltest::fromHex("0100 0000")}, {0x03, qeltest::fromHex("0100 0100")},
        {0x04, qeltest::fromHex("0200 0000")}, {0x03, qeltest::fromHex("0200 0100")},
        {0x04, qeltest::fromHex("0300 0000")},
    };
    EXPECT_EQ(body, expected);
    EXPECT_EQ(qFromLittleEndian<double>(cells[5].data.constData() + 7), 12.5);
    EXPECT_EQ(qFromLittleEndian<double>(cells[7].data.constData() + 7), 0.0);
    EXPECT_EQ(cells.back().type, 0x0A);
}

TEST_F(Export, XlsNameGoesToTheDirectWriterAndFailuresAreReported)
{
    const QString path = dir + "/old.xls";
    EXPECT_EQ(g.SaveToExcellSheet(path, 1, false), path);
    EXPECT_EQ(xlsRecords(path)[0].data, qeltest::fromHex("0500 1000"));
    EXPECT_TRUE(g.NewSaveExcel(dir + "/x.xls"));
    QString error;
    EXPECT_FALSE(g.NewSaveExcel(dir + "/no/such/x.xls", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(g.SaveToExcellSheet(dir + "/no/such/x.xls", 1, false, &error), "");
    EXPECT_TRUE(error.startsWith("保存文件失败："));
    g.setRowCount(70000);
    EXPECT_FALSE(g.NewSaveExcel(dir + "/big.xls", &error)) << "rows past 65535 are refused";
}

// The direct writer makes a one-sheet file: an existing workbook of several sheets under an
// ".xls" name is refused with a message and stays as it was; a one-sheet file is replaced.
TEST_F(Export, XlsNameNeverReplacesAWorkbookOfSeveralSheets)
{
    const QString several = dir + "/月报.xls";
    TWorkbook wb;
    wb.Sheet(1)->SetText(1, 1, "一月");
    wb.AddSheet(1)->SetText(1, 1, "二月");
    ASSERT_TRUE(wb.SaveAs(several)); // the workbook layer writes its package whatever the name
    QFile f(several);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    QString error;
    EXPECT_EQ(g.SaveToExcellSheet(several, "三月", false, &error), "");
    EXPECT_TRUE(error.contains("2个工作表")) << error.toStdString();
    EXPECT_EQ(boxes, 0) << "the error went to the caller";
    EXPECT_EQ(g.SaveToExcellSheet(several, "三月", false), "");
    EXPECT_EQ(boxes, 1) << "without an error text the user is told";
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes) << "the workbook is untouched";
    f.close();

    const QString single = dir + "/single.xls";
    ASSERT_TRUE(g.NewSaveExcel(single));
    EXPECT_TRUE(g.NewSaveExcel(single, &error)) << error.toStdString();
    EXPECT_EQ(xlsRecords(single)[0].data, qeltest::fromHex("0500 1000"));
}

TEST_F(Export, IntoAnExistingWorkbookBySheetName)
{
    const QString path = dir + "/book.xlsx";
    TWorkbook wb;
    wb.Sheet(1)->SetText(1, 1, "keep me");
    wb.RenameSheet(1, "封面");
    wb.AddSheet(1)->SetText(5, 5, "old");
    wb.RenameSheet(2, "Detail");
    ASSERT_TRUE(wb.SaveAs(path));

    QString error;
    EXPECT_EQ(g.SaveToExcellSheet(path, "detail", false, &error), path) << error.toStdString();
    EXPECT_EQ(shown, QStringList({path}));
    TWorkbook back = open(path);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Sheet(1)->Text(1, 1), "keep me");
    const TWorksheet *ws = back.Sheet(2);
    EXPECT_EQ(ws->Name(), "detail");
    EXPECT_EQ(ws->Text(5, 5), "") << "the sheet's old cells are gone";
    EXPECT_EQ(ws->Text(1, 1), "编码");
    // (QVariant's == converts between text and number: compare the types too.)
    EXPECT_EQ(ws->Value(2, 1).typeId(), QMetaType::QString) << "text keeps its zeros";
    EXPECT_EQ(ws->Text(2, 1), "00123");
    EXPECT_EQ(ws->Value(2, 2).typeId(), QMetaType::Double) << "a numeric column converts";
    EXPECT_EQ(ws->Text(2, 2), "123");
    EXPECT_EQ(ws->Value(2, 3).toDouble(), 12.5);
    EXPECT_EQ(ws->UsedRows(), 4);

    // A name not in the workbook adds a sheet at the end.
    EXPECT_EQ(g.SaveToExcellSheet(path, "More", false), path);
    EXPECT_EQ(open(path).Count(), 3);
    EXPECT_EQ(open(path).Sheet(3)->Name(), "More");
}

// Exporting into a workbook rewrites it from what was read: sheets sharing a drawing each
// keep its picture, and a workbook with a second sheet entry for one part, which would be
// lost, is refused with a message and left as it was.
TEST_F(Export, IntoAWorkbookWhoseSheetsShareParts)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir + "/red.png"));
    TWorkbook wb;
    wb.Sheet(1)->SetText(1, 1, "封面");
    wb.Sheet(1)->AddPicture({dir + "/red.png", {}, 2, 2, 0, 0, 40, 20});
    wb.AddSheet(1)->SetText(1, 1, "附页");
    const QString written = dir + "/written.xlsx";
    ASSERT_TRUE(wb.SaveAs(written));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QPair<QByteArray, QByteArray>> parts = qeltest::zipParts(f.readAll());
    f.close();
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };

    // The second sheet names the first one's drawing.
    QList<QPair<QByteArray, QByteArray>> sharing = parts;
    sharing.append(QPair<QByteArray, QByteArray>{
        "xl/worksheets/_rels/sheet2.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas."
        "openxmlformats.org/officeDocument/2006/relationships/drawing\" "
        "Target=\"../drawings/drawing1.xml\"/></Relationships>"});
    const QString shared = dir + "/shared.xlsx";
    ASSERT_TRUE(write(shared, qeltest::zipBytes(sharing)));
    QString error;
    EXPECT_EQ(g.SaveToExcellSheet(shared, "明细", false, &error), shared) << error.toStdString();
    TWorkbook back = open(shared);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Sheet(1)->Pictures().size(), 1u);
    EXPECT_EQ(back.Sheet(2)->Pictures().size(), 1u);
    EXPECT_EQ(back.Sheet(2)->Text(1, 1), "附页");
    EXPECT_EQ(back.Sheet(3)->Text(1, 1), "编码");

    // A third sheet entry naming the first sheet's part.
    QList<QPair<QByteArray, QByteArray>> folded;
    for (auto p : parts) {
        if (p.first == "xl/workbook.xml")
            p.second.replace("</sheets>", "<sheet name=\"副本\" sheetId=\"9\" r:id=\"rId1\"/>"
                                          "</sheets>");
        folded.append(p);
    }
    const QByteArray foldedBytes = qeltest::zipBytes(folded);
    const QString twice = dir + "/twice.xlsx";
    ASSERT_TRUE(write(twice, foldedBytes));
    EXPECT_EQ(g.SaveToExcellSheet(twice, "明细", false, &error), "");
    EXPECT_TRUE(error.contains("【副本】")) << error.toStdString();
    EXPECT_TRUE(error.startsWith("保存文件失败：检查电脑是否安装Office软件！"))
        << error.toStdString();
    QFile kept(twice);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), foldedBytes) << "the workbook is untouched";
    // The direct writer counts that entry as a sheet of its own.
    const QString twiceXls = dir + "/twice.xls";
    ASSERT_TRUE(write(twiceXls, foldedBytes));
    EXPECT_FALSE(g.NewSaveExcel(twiceXls, &error));
    EXPECT_TRUE(error.contains("3个工作表")) << error.toStdString();
}

namespace
{

// A workbook of `sheets` sheets with a cell each, all naming one drawing that places the
// picture `anchors` times: the shape that lets a small file place one picture very often.
QByteArray sharedDrawingBook(int sheets, int anchors, const QByteArray &png)
{
    QByteArray entries, workbookRels, drawing;
    QList<QPair<QByteArray, QByteArray>> parts;
    for (int i = 1; i <= sheets; ++i) {
        const QByteArray n = QByteArray::number(i);
        entries += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        workbookRels +=
            "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.append({"xl/worksheets/sheet" + n + ".xml",
                      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>" + n +
                          "</v></c></row></sheetData></worksheet>"});
        parts.append({"xl/worksheets/_rels/sheet" + n + ".xml.rels",
                      "<Relationships><Relationship Id=\"rId1\" "
                      "Target=\"../drawings/drawing1.xml\"/></Relationships>"});
    }
    for (int i = 0; i < anchors; ++i)
        drawing += "<xdr:oneCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff>"
                   "<xdr:row>" +
                   QByteArray::number(i % 1000) +
                   "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"381000\" "
                   "cy=\"190500\"/><xdr:pic><xdr:blipFill><a:blip r:embed=\"rId1\"/>"
                   "</xdr:blipFill></xdr:pic><xdr:clientData/></xdr:oneCellAnchor>";
    parts.append({"xl/workbook.xml",
                  "<workbook xmlns:r=\"r\"><sheets>" + entries + "</sheets></workbook>"});
    parts.append(
        {"xl/_rels/workbook.xml.rels", "<Relationships>" + workbookRels + "</Relationships>"});
    parts.append({"xl/drawings/drawing1.xml", "<xdr:wsDr>" + drawing + "</xdr:wsDr>"});
    parts.append({"xl/drawings/_rels/drawing1.xml.rels",
                  QByteArray("<Relationships><Relationship Id=\"rId1\" "
                             "Target=\"../media/image1.png\"/></Relationships>")});
    parts.append({"xl/media/image1.png", png});
    return qeltest::zipBytes(parts);
}

} // namespace

// Exporting into a workbook rewrites it from what was read, so a workbook whose pictures the
// reader could not all take is refused, and so is one placing more pictures than a save
// writes in bounded time and memory (in all, or a picture placed again and again); each
// refusal says why and leaves the file as it was.
TEST_F(Export, IntoAWorkbookPlacingTooManyPicturesIsRefused)
{
    QImage small(40, 20, QImage::Format_RGB32);
    small.fill(Qt::red);
    // About a megabyte of PNG.
    QImage noise(600, 600, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) | 0xff000000u);
    const QString path = dir + "/pictures.xlsx";
    const struct {
        const char *name;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"a sheet placing 10,001 pictures", sharedDrawingBook(1, 10001, PngBytes(small)),
         QStringLiteral("保存文件失败：检查电脑是否安装Office软件！\n工作簿中的图片多于能读入的"
                        "数量，导出到此文件会丢失其余的图片；请导出到新的文件！")},
        {"two sheets sharing 5,001 pictures", sharedDrawingBook(2, 5001, PngBytes(small)),
         QStringLiteral("保存文件失败：%1\n工作簿中读入的图片有10002张，超过10000张，不能保存")
             .arg(path)},
        {"a 1 MB picture placed 70 times", sharedDrawingBook(1, 70, PngBytes(noise)),
         QStringLiteral("保存文件失败：%1\n工作簿中重复放置的图片超过64MB，不能保存").arg(path)},
    };
    for (const auto &c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.bytes) == c.bytes.size()) << c.name;
        f.close();
        QString error;
        EXPECT_TRUE(g.SaveToExcellSheet(path, "明细", false, &error).isEmpty()) << c.name;
        EXPECT_EQ(error.toStdString(), c.error.toStdString()) << c.name;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == c.bytes) << c.name << ": the workbook is untouched";
        f.close();
    }
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(Export, NewWorkbooksBySheetNameNumberAndHeading)
{
    const QString named = dir + "/named.xlsx";
    EXPECT_EQ(g.SaveToExcellSheet(named, "费用明细", false), named);
    TWorkbook a = open(named);
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Sheet(1)->Name(), "费用明细");

    const QString numbered = dir + "/numbered.xlsx";
    EXPECT_EQ(g.SaveToExcellSheet(numbered, 3, false), numbered);
    TWorkbook b = open(numbered);
    ASSERT_EQ(b.Count(), 3);
    EXPECT_EQ(b.Sheet(1)->UsedRows(), 0);
    EXPECT_EQ(b.Sheet(3)->Text(1, 1), "编码");

    const QString headed = dir + "/headed.xlsx";
    TStringList heading;
    heading.Add("住院费用清单");
    heading.Add("2025-01-02");
    EXPECT_EQ(g.SaveToExcellSheet(headed, heading, false), headed);
    EXPECT_EQ(g.QelExcelHeadRow().toQStringList(), heading.toQStringList());
    const TWorkbook book = open(headed);
    const TWorksheet *ws = book.Sheet(1);
    EXPECT_EQ(ws->Text(1, 1), "住院费用清单");
    EXPECT_EQ(ws->Text(2, 1), "2025-01-02") << "kept as text";
    EXPECT_EQ(ws->Text(3, 1), "编码");
    EXPECT_EQ(g.SaveToExcellSheet(headed, 1, false), headed);
    EXPECT_TRUE(g.QelExcelHeadRow().IsEmpty());
}

TEST_F(Export, CheckedRowsOnly)
{
    g.setQelCheckBoxed(true);
    g.SetParas("SaveCheckedToExcel", "1", 0);
    const QString path = dir + "/checked.xlsx";
    ASSERT_EQ(g.SaveToExcellSheet(path, 1, false), path);
    EXPECT_EQ(open(path).Sheet(1)->UsedRows(), 1) << "none checked: the title row alone";

    TQelRowObject *obj = nullptr;
    ASSERT_TRUE(g.CheckObject(3, obj));
    obj->CheckState = 1;
    ASSERT_EQ(g.SaveToExcellSheet(path, 1, false), path);
    const TWorkbook book = open(path);
    const TWorksheet *ws = book.Sheet(1);
    EXPECT_EQ(ws->UsedRows(), 2);
    EXPECT_EQ(ws->Text(2, 1), "C");
}

TEST_F(Export, DialogFileInUseAndPictures)
{
    // The dialog offers .xlsx for an old .xls name; cancelling writes nothing.
    QString offered;
    TkivInputGrid::SetSaveFileDialog([&](const QString &title, const QString &, const QString &n) {
        EXPECT_EQ(title, "导出Excel文件");
        offered = n;
        return QString();
    });
    EXPECT_EQ(g.SaveToExcellSheet(dir + "/list.xls", 1, true), "");
    EXPECT_EQ(offered, dir + "/list.xlsx");
    EXPECT_FALSE(QFile::exists(dir + "/list.xlsx"));

    // A file nobody may write counts as in use: the box, and an empty result.
    const QString locked = dir + "/locked.xlsx";
    TWorkbook().SaveAs(locked);
    QFile::setPermissions(locked, QFile::ReadOwner);
    EXPECT_EQ(g.SaveToExcellSheet(locked, 1, false), "");
    EXPECT_EQ(boxes, 1);

    // Picture column: the picture is fitted into its cell.
    TStringList d = excelDict();
    d.Add("PHOTO|照片|1|4|80|image||0");
    g.InitDict(d);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.save(dir + "/p.png");
    g.SetValue("PHOTO", dir + "/p.png", 1);
    g.setColWidths(4, 84);
    g.setRowHeights(1, 44);
    g.OnQelShowImage = [](QObject *, int, int, QString &) {};
    const QString path = dir + "/pictures.xlsx";
    ASSERT_EQ(g.SaveToExcellSheet(path, 1, false), path);
    const TWorkbook book = open(path);
    const TWorksheet *ws = book.Sheet(1);
    ASSERT_EQ(ws->Pictures().size(), 1u);
    const TSheetPicture &p = ws->Pictures()[0];
    EXPECT_EQ(p.Row, 2);
    EXPECT_EQ(p.Col, 4);
    EXPECT_EQ(p.Width, 80);
    EXPECT_EQ(p.Height, 40);
    EXPECT_EQ(p.OffsetX, 2);
    EXPECT_EQ(p.OffsetY, 2);
    EXPECT_EQ(ws->Text(2, 4), "") << "a picture cell holds no value";
}

TEST_F(Export, ImportOfXlsxAndXls)
{
    const QString path = dir + "/in.xlsx";
    TWorkbook wb;
    wb.Sheet(1)->SetText(1, 1, "ignored");
    TWorksheet *ws = wb.AddSheet(1);
    ws->SetText(1, 1, "编码");
    ws->SetText(1, 2, "数量");
    ws->SetText(2, 1, "'00123");
    ws->SetText(2, 2, "5");
    ws->SetText(3, 3, "extra");
    ASSERT_TRUE(wb.SaveAs(path));

    TkivInputGrid in;
    in.InitDict(excelDict());
    QString error;
    ASSERT_TRUE(in.LoadFromExcelSheet(path, 2, &error)) << error.toStdString();
    EXPECT_EQ(in.RowCount(), 4);
    EXPECT_EQ(in.ColCount(), 4);
    EXPECT_EQ(in.Cells(1, 0), "编码");
    EXPECT_EQ(in.GetValue("CODE", "", 1), "00123");
    EXPECT_EQ(in.GetValue("QTY", "", 1), "5");
    EXPECT_EQ(in.Cells(3, 2), "extra");
    EXPECT_FALSE(in.LoadFromExcelSheet(dir + "/missing.xlsx", 1, &error));
    // Tiny files that start as a zip does are refused with a reason.
    for (const QByteArray &signature :
         {QByteArray("PK\x03\x04", 4), QByteArray("PK\x05\x06", 4), QByteArray("PK\x06\x07", 4)})
        for (int size = 0; size <= 64; ++size) {
            const QString tiny = dir + "/tiny.xlsx";
            QFile out(tiny);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(qeltest::tinyZip(size, signature));
            out.close();
            error.clear();
            EXPECT_FALSE(in.LoadFromExcelSheet(tiny, 1, &error)) << size;
            EXPECT_FALSE(error.isEmpty()) << size;
        }

    const QString xls = dir + "/small.xls";
    {
        TXlsWriter w;
        ASSERT_TRUE(w.XlsCreate(xls));
        w.XlsWriteLabel(0, 0, "编码");
        w.XlsWriteLabel(1, 0, "A1");
        w.XlsWriteInteger(1, 1, 7);
        w.XlsWriteNumber(1, 2, 2.5);
        ASSERT_TRUE(w.XlsClose());
    }
    ASSERT_TRUE(in.LoadFromExcelSheet(xls, 1, &error)) << error.toStdString();
    EXPECT_EQ(in.Cells(1, 0), "编码");
    EXPECT_EQ(in.GetValue("CODE", "", 1), "A1");
    EXPECT_EQ(in.GetValue("QTY", "", 1), "7");
    EXPECT_EQ(in.GetValue("FEE", "", 1), "2.5");
}
