#pragma once
// TQelXLSExport: the spreadsheet export filter the report helpers own and the preview
// offers. It writes a prepared report as an .xlsx workbook through the report layer; its
// options map onto the layer's export options, and data that exceed the sheet limits
// (1,048,576 rows, 16,384 columns) end in the system's "too large" message.

#include "platform/report/report.h"

#include <QString>

class QWidget;

class TQelXLSExport
{
public:
    TQelXLSExport() = default;

    // Options and their defaults.
    bool MergeCells = true;
    bool ExportPictures = true;
    bool ExportStyles = true;
    bool Wysiwyg = true;
    bool AsText = false;
    bool Background = true;
    bool FastExport = true;
    bool PageBreaks = true;
    bool EmptyLines = true;
    bool ExportEMF = true;
    bool TruncateLongTexts = true; // texts beyond a cell's 32,767 characters are cut
    bool OpenExcelAfterExport = false;
    bool ShowDialog = false; // ask for the file in a save dialog first
    QString FileName;
    QString DefaultPath; // folder for a file name without one (empty: the current folder)

    static QString DefaultExt() { return QStringLiteral(".xlsx"); }
    static QString FilterDesc() { return QStringLiteral("*.xlsx"); }
    static QString Description() { return QStringLiteral("XlsOLEexport"); }
    // The workbook number format of a report display format ("%2.2f" -> "0.00",
    // "%2.1n" -> "# ##0.0", "%2.2d" -> "#.##"); an empty separator means ".".
    static QString NumberFormat(const QString &displayFormat, const QString &separator);

    // Prepares the report when needed and writes the workbook. With OpenExcelAfterExport
    // and no file name the file goes to the temporary folder, named after the template.
    // False when the dialog was cancelled (empty *error) or the export failed (*error holds
    // the message; "导出的数据超出当前Excel版本支持的最大值，请安装Excel2007及其以上版本！"
    // for data beyond the sheet limits). The file actually written is FileName afterwards.
    bool Export(TfrxReport &report, QWidget *parent = nullptr, QString *error = nullptr);
};
