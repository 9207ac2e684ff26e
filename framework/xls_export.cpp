#include "framework/xls_export.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

QString TQelXLSExport::NumberFormat(const QString &displayFormat, const QString &separator)
{
    return frx::ExcelNumberFormat(displayFormat, separator);
}

bool TQelXLSExport::Export(TfrxReport &report, QWidget *parent, QString *error)
{
    if (error)
        error->clear();
    QString file = FileName;
    if (ShowDialog) {
        file = QFileDialog::getSaveFileName(parent, QString(), file,
                                            FilterDesc() + QStringLiteral(" (*.xlsx)"));
        if (file.isEmpty())
            return false;
    }
    if (file.isEmpty() && OpenExcelAfterExport) {
        const QString base = QFileInfo(report.FileName()).completeBaseName();
        file = QDir(QDir::tempPath())
                   .filePath((base.isEmpty() ? QStringLiteral("report") : base) + DefaultExt());
    }
    if (file.isEmpty()) {
        if (error)
            *error = QStringLiteral("导出文件名不能为空");
        return false;
    }
    if (QFileInfo(file).suffix().isEmpty())
        file += DefaultExt();
    if (QFileInfo(file).isRelative() && !DefaultPath.isEmpty())
        file = QDir(DefaultPath).filePath(file);
    TfrxXlsxOptions options;
    options.MergeCells = MergeCells;
    options.ExportPictures = ExportPictures;
    options.ExportStyles = ExportStyles;
    options.AsText = AsText;
    options.PageBreaks = PageBreaks;
    if (!report.ExportToXlsx(file, error, options))
        return false;
    FileName = file;
    if (OpenExcelAfterExport)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    return true;
}
