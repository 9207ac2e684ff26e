// Export of the grid into workbooks (.xlsx through the workbook layer, .xls through the
// BIFF2 writer) and import of a worksheet into the cells.
#include "controls/grids/inputgrid/input_grid.h"
#include "core/system/system_functions.h"
#include "core/ui/picture_draw.h"
#include "platform/excel/biff2_writer.h"
#include "platform/excel/workbook.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/widgets/message_box.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>

namespace
{

TkivInputGrid::TSaveFileDialog &saveDialog()
{
    static TkivInputGrid::TSaveFileDialog dialog;
    return dialog;
}

TkivInputGrid::TShowFileHook &showFileHook()
{
    static TkivInputGrid::TShowFileHook hook;
    return hook;
}

// The hourglass while a long export or import runs.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

bool isXlsName(const QString &name)
{
    return name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive);
}

// Old forms pass ".xls" names; the workbook layer writes .xlsx.
QString offeredName(const QString &name)
{
    return isXlsName(name) ? name + QLatin1Char('x') : name;
}

double textToNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

void TkivInputGrid::SetSaveFileDialog(TSaveFileDialog dialog)
{
    saveDialog() = std::move(dialog);
}

void TkivInputGrid::SetShowExportedFile(TShowFileHook hook)
{
    showFileHook() = std::move(hook);
}

// ---- workbook export ----

QString TkivInputGrid::SaveToExcellSheet(const QString &xlsName, const QString &SheetName,
                                         bool ConfirmFile, QString *error)
{
    return exportToWorkbook(xlsName, TExcelTarget::Name, SheetName, 1, TStringList(), ConfirmFile,
                            error);
}

QString TkivInputGrid::SaveToExcellSheet(const QString &xlsName, int SheetIndex, bool ConfirmFile,
                                         QString *error)
{
    return exportToWorkbook(xlsName, TExcelTarget::Index, QString(), SheetIndex, TStringList(),
                            ConfirmFile, error);
}

QString TkivInputGrid::SaveToExcellSheet(const QString &xlsName, const TStringList &HeadList,
                                         bool ConfirmFile, QString *error)
{
    // A copy: the caller may pass the grid's own heading list.
    const TStringList heading = HeadList;
    return exportToWorkbook(xlsName, TExcelTarget::Heading, QString(), 1, heading, ConfirmFile,
                            error);
}

QString TkivInputGrid::exportToWorkbook(const QString &xlsName, TExcelTarget target,
                                        const QString &SheetName, int SheetIndex,
                                        const TStringList &heading, bool ConfirmFile,
                                        QString *error)
{
    if (error)
        error->clear();
    const QString failText = target == TExcelTarget::Name
                                 ? QStringLiteral("保存文件失败：检查电脑是否安装Office软件！")
                                 : QStringLiteral("保存文件失败：请检查是否安装Office软件！");
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        else
            QelMessageBox(text, QStringLiteral("错误"), MB_ICONERROR, this);
        return QString();
    };

    QString name = xlsName;
    if (ConfirmFile || name.isEmpty()) {
        const QString title = QStringLiteral("导出Excel文件");
        const QString filter = QStringLiteral("Excel文件(*.xlsx);;Excel 97-2003文件(*.xls)");
        if (saveDialog()) {
            name = saveDialog()(title, filter, offeredName(name));
        } else {
            QFileDialog dlg(this, title, QString(), filter);
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setDefaultSuffix(QStringLiteral("xlsx"));
            dlg.selectFile(offeredName(name));
            name = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
                       ? dlg.selectedFiles().constFirst()
                       : QString();
        }
    }
    if (name.isEmpty())
        return QString();
    if (!CheckInstallExcel() || isXlsName(name)) {
        QString why;
        if (!NewSaveExcel(name, &why))
            return fail(QStringLiteral("保存文件失败：") + name + QLatin1Char('\n') + why);
        return name;
    }

    TWorkbook wb;
    bool opened = false;
    if (QFileInfo::exists(name)) {
        if (IsFileInUse(name)) {
            QelMessageBox(QStringLiteral("文件被占用，导出Excel文件失败！"), QStringLiteral("错误"),
                          MB_ICONERROR, this);
            return QString();
        }
        QString why;
        if (!wb.Open(name, &why))
            return fail(failText + QLatin1Char('\n') + why);
        // The file is rewritten from what was read: a sheet read as another would be lost.
        if (!wb.FoldedSheets().isEmpty())
            return fail(failText + QLatin1Char('\n') +
                        QStringLiteral("工作簿中的工作表【%1】与前面的工作表是同一个部件，"
                                       "导出到此文件会丢失它；请导出到新的文件！")
                            .arg(wb.FoldedSheets().join(QStringLiteral("】【"))));
        if (wb.PicturesLeftOut())
            return fail(failText + QLatin1Char('\n') +
                        QStringLiteral("工作簿中的图片多于能读入的数量，导出到此文件会丢失其余的"
                                       "图片；请导出到新的文件！"));
        opened = true;
    }

    int index = 1;
    FExcelHeadRow = heading;
    bool checkedOnly = false;
    if (target == TExcelTarget::Name) {
        if (!SheetName.isEmpty()) {
            if (const int found = wb.FindSheet(SheetName)) {
                index = found;
            } else if (opened) {
                wb.AddSheet(wb.Count());
                index = wb.Count();
            }
            QString why;
            if (!wb.RenameSheet(index, SheetName, &why))
                return fail(failText + QLatin1Char('\n') + why);
        }
    } else {
        // Sheets are added one by one; a workbook holds at most 255 of them here.
        index = std::clamp(SheetIndex, 1, 255);
        while (wb.Count() < index)
            wb.AddSheet(wb.Count());
        checkedOnly = ExportsCheckedOnly();
    }

    TWorksheet *ws = wb.Sheet(index);
    {
        WaitCursor wait;
        writeSheet(*ws, checkedOnly);
        QString why;
        if (!wb.SaveAs(name, &why))
            return fail(QStringLiteral("保存文件失败：") + name + QLatin1Char('\n') + why);
    }
    if (ShowsExportedFile() && showFileHook())
        showFileHook()(name);
    else if (ShowsExportedFile())
        ShowFileInExplorer(name);
    return name;
}

void TkivInputGrid::writeSheet(TWorksheet &ws, bool checkedOnly)
{
    ws.ClearCells();
    const int S = GetSysColCount();
    std::vector<int> rows;
    for (int r = 0; r < RowCount(); ++r)
        if (!checkedOnly || r == 0 || GetChecked(r))
            rows.push_back(r);
    const int R = static_cast<int>(rows.size());
    const int C = std::max(ColCount() - S, 0);

    for (int k = 1; k <= R; ++k)
        ws.SetRowHeight(k, std::max(RowHeights(rows[k - 1]) / 1.315, 0.0));
    for (int d = 1; d <= C; ++d)
        ws.SetColumnWidth(d, std::max(ColWidths(S + d - 1) / 8.0, 0.0));
    for (const TGridRect &gr : FMergeCell.blocks())
        if (gr.Left >= S)
            ws.Merge({gr.Top + 1, gr.Left - S + 1, gr.Bottom + 1, gr.Right - S + 1});

    for (int k = 1; k <= R; ++k) {
        const int row = rows[k - 1];
        for (int d = 1; d <= C; ++d) {
            const int col = S + d - 1;
            if (GetCellDrawStyle(col, row) == cdsImage) {
                QString file;
                ReadImage(col, row, file);
                if (file.isEmpty() || !QFileInfo::exists(file))
                    continue;
                const TGridRect *block = nullptr;
                for (const TGridRect &gr : FMergeCell.blocks())
                    if (gr.Contains(col, row))
                        block = &gr;
                int targetRow = k, targetCol = d;
                int w = std::max(ColWidths(col), 0), h = std::max(RowHeights(row), 0);
                if (block) {
                    // Only the block's bottom-right cell places its picture, over the block.
                    if (col != block->Right || row != block->Bottom)
                        continue;
                    for (int r = block->Top; r < row; ++r)
                        h += std::max(RowHeights(r), 0);
                    for (int c = block->Left; c < col; ++c)
                        w += std::max(ColWidths(c), 0);
                    targetRow = k - (row - block->Top);
                    targetCol = block->Left - S + 1;
                    if (targetRow < 1 || targetCol < 1)
                        continue;
                }
                const QSize size = QImageReader(file).size();
                QRect rect(2, 2, w - 4, h - 4);
                FitRectKeepAspect(size.width(), size.height(), rect, false);
                if (size.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
                    continue;
                TSheetPicture pic;
                pic.FileName = file;
                pic.Row = targetRow;
                pic.Col = targetCol;
                pic.OffsetX = rect.left();
                pic.OffsetY = rect.top();
                pic.Width = rect.width();
                pic.Height = rect.height();
                ws.AddPicture(pic);
                continue;
            }
            const QString text = GetShownText(col, row);
            if (isNumber(col))
                ws.SetText(k, d, text);
            else
                ws.SetText(k, d, QLatin1Char('\'') + text);
        }
    }
    for (int i = checkedOnly ? -1 : FExcelHeadRow.Count() - 1; i >= 0; --i) {
        ws.InsertRow(1);
        ws.SetText(1, 1, QLatin1Char('\'') + FExcelHeadRow[i]);
    }
    FormatSheet(ws);
    if (OnQelExportExcel)
        OnQelExportExcel(this, &ws, R, C);
}

// ---- direct BIFF2 export ----

bool TkivInputGrid::NewSaveExcel(const QString &xlsName, QString *error)
{
    WaitCursor wait;
    // The file written holds one sheet: a workbook of several is not replaced by it.
    if (QFileInfo::exists(xlsName)) {
        TWorkbook old;
        const int sheets = old.Open(xlsName) ? old.Count() + int(old.FoldedSheets().size()) : 0;
        if (sheets > 1) {
            if (error)
                *error = QStringLiteral("该文件有%1个工作表，导出为.xls只能保存一个工作表，"
                                        "其他工作表会丢失；请另存为.xlsx文件！")
                             .arg(sheets);
            return false;
        }
    }
    TXlsWriter xls;
    if (!xls.XlsCreate(xlsName)) {
        if (error)
            *error = xls.ErrorString();
        return false;
    }
    xls.XlsWriteFormat(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    const int S = GetSysColCount();
    const bool sumShown = IsSumBarShown();
    int sheetRow = 0;
    bool refused = false;
    for (int r = 0; r < RowCount(); ++r) {
        if (RowHeights(r) < 0)
            continue;
        int sheetCol = 0;
        for (int c = S; c < ColCount(); ++c) {
            if (ColWidths(c) < 0)
                continue;
            if (sheetRow == 0)
                xls.XlsWriteColWidth(sheetCol,
                                     static_cast<int>(std::nearbyint(ColWidths(c) / 8.0)));
            const QString text =
                sumShown && r == RowCount() - 1 ? GetSumText(c) : GetShownText(c, r);
            const TInputType it = r == 0 ? itString : GetCellInputType(c, r);
            bool ok = true;
            switch (it) {
            case itInteger:
            case itWord:
            case itCheckbox:
            case itCount:
                if (!text.isEmpty())
                    ok = xls.XlsWriteInteger(sheetRow, sheetCol,
                                             static_cast<qint64>(StrToInt64Def(text.trimmed(), 0)));
                break;
            case itABSFloat:
            case itFloat:
            case itMoney:
                if (!text.isEmpty())
                    ok = xls.XlsWriteNumber(sheetRow, sheetCol, textToNumber(text));
                break;
            default:
                ok = xls.XlsWriteLabel(sheetRow, sheetCol, text);
                break;
            }
            refused = refused || !ok;
            ++sheetCol;
        }
        ++sheetRow;
    }
    const bool closed = xls.XlsClose();
    if (!closed || refused) {
        if (error)
            *error = !closed ? xls.ErrorString()
                             : QStringLiteral("the grid is larger than an .xls sheet holds "
                                              "(65536 rows, 256 columns)");
        return false;
    }
    return true;
}

// ---- import ----

bool TkivInputGrid::LoadFromExcelSheet(const QString &xlsName, int SheetIndex, QString *error)
{
    WaitCursor wait;
    LoadRows(true);
    TWorkbook wb;
    if (!wb.Open(xlsName, error))
        return false;
    const TWorksheet *ws = wb.Sheet(SheetIndex);
    if (!ws)
        return true;
    const int S = GetSysColCount();
    const int rows = ws->UsedRows();
    const int cols = ws->UsedColumns();
    setRowCount(std::max(2, rows + 1));
    setColCount(std::max(2, S + cols));
    for (const auto &[key, v] : ws->Cells()) {
        Q_UNUSED(v);
        SetCells(S + key.second - 1, key.first - 1, ws->Text(key.first, key.second));
    }
    return true;
}
