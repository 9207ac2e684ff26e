#pragma once
// Printing, preview and design windows of the report layer. Printing without a dialog
// touches no widget, so a worker thread may call PrintReport with showDialog false.

#include "platform/report/report.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;

namespace frx
{

// Installed printers and the system's current one; tests inject their own list. Empty
// functions restore the system's (CUPS through Qt).
void SetPrinterListSource(std::function<QStringList()> names, std::function<QString()> current);
QStringList InstalledPrinters();
QString CurrentPrinter();

// The printer to print on. A requested name counts as installed when it occurs, without
// regard to case, inside an installed printer's name. Found: that printer's name. Not found
// (or empty): with `fallBack` the current printer (empty when none is installed); without
// it, empty for a non-empty request and the current printer for an empty one.
QString ChoosePrinter(const QString &requested, bool fallBack);

// Paints every prepared page on the printer, one sheet per page with the page's size.
bool PrintPages(const TfrxPreparedReport &pages, QPrinter &printer, QString *error = nullptr);

// Prepares when needed and prints on `printerName` (empty: the current printer), showing
// the print dialog first when `showDialog`. False with the reason; a cancelled dialog is
// false with an empty reason. Raises the report's OnAfterPrintReport after printing.
bool PrintReport(TfrxReport &report, const QString &printerName, bool showDialog,
                 QWidget *parent = nullptr, QString *error = nullptr);

} // namespace frx

// Embedded preview of a report's prepared pages: paging, zoom, export to PDF and .xlsx and
// a print button the owner may remove.
class TfrxPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TfrxPreviewWidget(QWidget *parent = nullptr);
    ~TfrxPreviewWidget() override;

    // Prepares the report when it has no pages (false with the error shown in the bar)
    // and shows its pages. The report must outlive the widget or the next SetReport.
    bool SetReport(TfrxReport *report);
    void Clear();
    int PageCount() const;
    int CurrentPage() const; // 1-based
    void SetCurrentPage(int page);
    void ZoomIn();
    void ZoomOut();
    void FitToWidth();

    // Removes the print button for good (a preview that must not print).
    void RemovePrintButton();
    bool HasPrintButton() const;
    QAction *PrintAction() const { return m_print; }
    // The two export buttons, for owners that put them under an export right.
    QAction *ExportPdfAction() const { return m_exportPdf; }
    QAction *ExportXlsxAction() const { return m_exportXlsx; }

    // The pages shown (null before a report was set).
    std::shared_ptr<const TfrxPreparedReport> Pages() const { return m_pages; }

    bool ExportPdf(const QString &fileName, QString *error = nullptr);
    bool ExportXlsx(const QString &fileName, QString *error = nullptr);
    QString StatusText() const;

    // The print button's target printer and dialog choice.
    QString PrinterName;
    bool ShowPrintDialog = true;

private:
    void paintPages(QPrinter *printer);
    void updateStatus();
    void exportAs(bool pdf);

    TfrxReport *m_report = nullptr;
    std::shared_ptr<const TfrxPreparedReport> m_pages;
    QToolBar *m_bar = nullptr;
    QAction *m_print = nullptr;
    QAction *m_exportPdf = nullptr;
    QAction *m_exportXlsx = nullptr;
    QLabel *m_status = nullptr;
    QPrinter *m_printer = nullptr;
    QPrintPreviewWidget *m_view = nullptr;
};

// The preview as its own window.
class TfrxPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrxPreviewDialog(QWidget *parent = nullptr);
    TfrxPreviewWidget *Preview() const { return m_preview; }

private:
    TfrxPreviewWidget *m_preview;
};

// Design of a template without a graphical designer: the page with its band and object
// frames beside the template text. Saving writes the text, loads it again and redraws; a
// missing template is created with one empty page when the view opens it.
class TfrxDesignView : public QDialog
{
    Q_OBJECT
public:
    explicit TfrxDesignView(QWidget *parent = nullptr);
    ~TfrxDesignView() override;

    // Opens (or creates) the template file; false with the reason.
    bool Open(const QString &fileName, QString *error = nullptr);
    // Writes the text, reloads and redraws; false (file left as it was) when the text is
    // no valid template.
    bool Save(QString *error = nullptr);
    QPlainTextEdit *Editor() const { return m_text; }
    const TfrxReport &Report() const { return *m_report; }
    QImage DesignImage() const;

private:
    class Canvas;
    std::unique_ptr<TfrxReport> m_report;
    QString m_fileName;
    QPlainTextEdit *m_text = nullptr;
    Canvas *m_canvas = nullptr;
    QLabel *m_message = nullptr;
};
