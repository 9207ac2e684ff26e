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
