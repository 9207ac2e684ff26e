/*
 * Selects printers, prints prepared report pages, and provides the preview and design windows. The
 * printer list comes from either injected functions or Qt's printer info, and both are read under
 * one mutex. PrintReport prepares the report if needed, picks a printer, optionally shows the
 * print dialog, and hands the pages to PrintPages. PrintPages sizes each sheet with setPageOf and
 * paints it. The preview widget shows a QPrintPreviewWidget that repaints through PrintPages
 * whenever it asks. The design view checks edited template text by loading it into a fresh report
 * before writing the file.
 */
#include "platform/report/widgets/report_preview.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <mutex>

namespace
{

// Held while the injected functions run, and std::mutex is not recursive, so an injected function
// must not call SetPrinterListSource, InstalledPrinters or CurrentPrinter.
std::mutex g_printerMutex;
// An empty function makes the getters fall back to QPrinterInfo.
std::function<QStringList()> g_names;
std::function<QString()> g_current;

void setPageOf(QPrinter &printer, const TfrxPreparedReport &pages, int i)
{
    // A page wider than it is tall counts as landscape. For example, 297×210 mm is stored as
    // 210×297 with landscape orientation. A square page stays portrait.
    const QSizeF mm = pages.PageSizeMm(i);
    // Page sizes are kept portrait; the orientation turns them.
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    // Zero margins match setFullPage(true), so painting starts at the corner of the sheet.
    QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setPageLayout(layout);
}

} // namespace

namespace frx
{

void SetPrinterListSource(std::function<QStringList()> names, std::function<QString()> current)
{
    std::lock_guard lock(g_printerMutex);
    g_names = std::move(names);
    g_current = std::move(current);
}

QStringList InstalledPrinters()
{
    std::lock_guard lock(g_printerMutex);
    return g_names ? g_names() : QPrinterInfo::availablePrinterNames();
}

QString CurrentPrinter()
{
    std::lock_guard lock(g_printerMutex);
    return g_current ? g_current() : QPrinterInfo::defaultPrinterName();
}

QString ChoosePrinter(const QString &requested, bool fallBack)
{
    // A request of only whitespace is treated as empty and yields the current printer.
    const QString want = requested.trimmed();
    if (!want.isEmpty()) {
        // The first match in list order wins. For example, "hp" against ["HP_LaserJet", "Canon"]
        // returns "HP_LaserJet".
        for (const QString &name : InstalledPrinters())
            if (name.contains(want, Qt::CaseInsensitive))
                return name;
        // Without fallBack, a named printer that is not installed yields an empty name rather than
        // some other printer.
        if (!fallBack)
            return QString();
    }
    return CurrentPrinter();
}

bool PrintPages(const TfrxPreparedReport &pages, QPrinter &printer, QString *error)
{
    // An empty page set is an error, so no empty job is started.
    if (pages.Count() == 0) {
        if (error)
            *error = QStringLiteral("no pages to print");
        return false;
    }
    printer.setFullPage(true);
    // The first page's layout must be set before painter.begin so that the first sheet has that
    // page's size.
    setPageOf(printer, pages, 0);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("printer %1 cannot print").arg(printer.printerName());
        return false;
    }
    // PaintPage receives the device resolution divided by 96, for example 6.25 on a 600 dpi
    // printer and 1.0 on a 96 dpi device.
    const double scale = printer.resolution() / 96.0;
    for (int i = 0; i < pages.Count(); ++i) {
        if (i > 0) {
            // Each later page's layout is set before newPage so that the new sheet takes that
            // page's own size and orientation.
            setPageOf(printer, pages, i);
            printer.newPage();
        }
        pages.PaintPage(i, painter, scale);
    }
    // A failure reported by end returns false without setting error.
    return painter.end();
}

bool PrintReport(TfrxReport &report, const QString &printerName, bool showDialog, QWidget *parent,
                 QString *error)
{
    // Clearing first leaves an empty reason when the dialog is cancelled, which is how callers
    // tell a cancel from a failure.
    if (error)
        error->clear();
    // Prepares only when there are no prepared pages yet, so pages already prepared are printed as
    // they are.
    if (!report.PreparedPages() && !report.PrepareReport(error))
        return false;
    const auto pages = report.PreparedPages();
    QPrinter printer(QPrinter::HighResolution);
    // Without a name the template's own printer prints, when it is installed.
    const QString name =
        printerName.isEmpty() ? ChoosePrinter(report.PrinterName(), false) : printerName;
    if (!name.isEmpty())
        printer.setPrinterName(name);
    printer.setDocName(QFileInfo(report.FileName()).completeBaseName());
    if (showDialog) {
        QPrintDialog dialog(&printer, parent);
        // Limits the page range the user can choose to 1 through the number of prepared pages.
        dialog.setMinMax(1, pages->Count());
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    if (!PrintPages(*pages, printer, error))
        return false;
    // Runs only after every page was painted and the painter ended successfully.
    if (report.OnAfterPrintReport)
        report.OnAfterPrintReport();
    return true;
}

} // namespace frx

// ---------------------------------------------------------------------------------------

TfrxPreviewWidget::TfrxPreviewWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QToolBar(this);
    m_print = m_bar->addAction(QStringLiteral("打印"), this, [this] {
        if (!m_report)
            return;
        QString why;
        // Only a non-empty reason replaces the status text, so a cancelled dialog leaves the page
        // counter in place.
        if (!frx::PrintReport(*m_report, PrinterName, ShowPrintDialog, this, &why) &&
            !why.isEmpty())
            m_status->setText(why);
    });
    m_exportPdf = m_bar->addAction(QStringLiteral("导出PDF"), this, [this] { exportAs(true); });
    m_exportXlsx = m_bar->addAction(QStringLiteral("导出Excel"), this, [this] { exportAs(false); });
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("放大"), this, [this] { ZoomIn(); });
    m_bar->addAction(QStringLiteral("缩小"), this, [this] { ZoomOut(); });
    m_bar->addAction(QStringLiteral("页宽"), this, [this] { FitToWidth(); });
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("首页"), this, [this] { SetCurrentPage(1); });
    // Stepping past either end is safe because SetCurrentPage clamps the page.
    m_bar->addAction(QStringLiteral("上页"), this, [this] { SetCurrentPage(CurrentPage() - 1); });
    m_bar->addAction(QStringLiteral("下页"), this, [this] { SetCurrentPage(CurrentPage() + 1); });
    m_bar->addAction(QStringLiteral("末页"), this, [this] { SetCurrentPage(PageCount()); });
    m_status = new QLabel(this);
    m_bar->addWidget(m_status);
    layout->addWidget(m_bar);
    // The widget owns this printer, which is not a child QObject. The preview view paints on it at
    // screen resolution.
    m_printer = new QPrinter(QPrinter::ScreenResolution);
    m_printer->setFullPage(true);
    m_view = new QPrintPreviewWidget(m_printer, this);
    // The view asks for a repaint on every updatePreview and page setup change, and paintPages
    // draws the current m_pages.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *p) { paintPages(p); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] { updateStatus(); });
    layout->addWidget(m_view, 1);
}

TfrxPreviewWidget::~TfrxPreviewWidget()
{
    // The view holds a pointer to m_printer, so it is deleted before the printer.
    delete m_view;
    m_view = nullptr;
    delete m_printer;
}

bool TfrxPreviewWidget::SetReport(TfrxReport *report)
{
    m_report = report;
    // The old pages are dropped before preparing, so a failed preparation leaves an empty preview.
    m_pages.reset();
    if (report && !report->PreparedPages()) {
        auto progress = report->OnProgress;
        // Wraps the report's own progress callback to show the page number in the status bar while
        // still forwarding to it. The original callback is restored right after PrepareReport,
        // whether or not it succeeded.
        report->OnProgress = [this, progress](int n) {
            m_status->setText(QStringLiteral("正在生成第%1页").arg(n));
            if (progress)
                progress(n);
        };
        QString why;
        const bool ok = report->PrepareReport(&why);
        report->OnProgress = progress;
        if (!ok) {
            m_status->setText(why);
            // Repaints the view, now empty, while keeping the error text, because updatePreview
            // triggers updateStatus, which does nothing without pages.
            m_view->updatePreview();
            return false;
        }
    }
    if (report)
        m_pages = report->PreparedPages();
    m_view->updatePreview();
    updateStatus();
    return true;
}

void TfrxPreviewWidget::Clear()
{
    m_report = nullptr;
    m_pages.reset();
    m_view->updatePreview();
    updateStatus();
}

void TfrxPreviewWidget::paintPages(QPrinter *printer)
{
    if (!m_pages || m_pages->Count() == 0)
        return;
    frx::PrintPages(*m_pages, *printer);
}

int TfrxPreviewWidget::PageCount() const
{
    // Reports 0 whenever no pages are set, whatever the view itself counts.
    return m_pages ? m_view->pageCount() : 0;
}
int TfrxPreviewWidget::CurrentPage() const
{
    return m_view->currentPage();
}

void TfrxPreviewWidget::SetCurrentPage(int page)
{
    // The upper bound is at least 1. With no pages, any request becomes page 1; with 5 pages, a
    // request for page 7 becomes page 5.
    m_view->setCurrentPage(std::clamp(page, 1, std::max(1, PageCount())));
    updateStatus();
}

void TfrxPreviewWidget::ZoomIn()
{
    m_view->zoomIn();
}
void TfrxPreviewWidget::ZoomOut()
{
    m_view->zoomOut();
}
void TfrxPreviewWidget::FitToWidth()
{
    m_view->fitToWidth();
}

void TfrxPreviewWidget::RemovePrintButton()
{
    // Safe to call repeatedly. After removal, PrintAction returns null and HasPrintButton returns
    // false.
    if (!m_print)
        return;
    m_bar->removeAction(m_print);
    delete m_print;
    m_print = nullptr;
}

bool TfrxPreviewWidget::HasPrintButton() const
{
    return m_print != nullptr;
}

bool TfrxPreviewWidget::ExportPdf(const QString &fileName, QString *error)
{
    // Without a report this returns false and leaves error unchanged.
    return m_report && m_report->ExportToPdf(fileName, error);
}

bool TfrxPreviewWidget::ExportXlsx(const QString &fileName, QString *error)
{
    return m_report && m_report->ExportToXlsx(fileName, error);
}

QString TfrxPreviewWidget::StatusText() const
{
    return m_status->text();
}

void TfrxPreviewWidget::updateStatus()
{
    // Without pages the label is left alone, so a preparation or export message stays visible.
    if (!m_pages)
        return;
    m_status->setText(QStringLiteral("第%1页/共%2页").arg(CurrentPage()).arg(PageCount()));
}

void TfrxPreviewWidget::exportAs(bool pdf)
{
    if (!m_report)
        return;
    const QString base = QFileInfo(m_report->FileName()).completeBaseName();
    // Suggests the template's base name with the matching extension. For example, "sales.frx"
    // becomes "sales.pdf".
    const QString name = QFileDialog::getSaveFileName(
        this, pdf ? QStringLiteral("导出PDF") : QStringLiteral("导出Excel"),
        base + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx")),
        pdf ? QStringLiteral("*.pdf") : QStringLiteral("*.xlsx"));
    // An empty name means the user cancelled, and nothing is written.
    if (name.isEmpty())
        return;
    QString why;
    const bool ok = pdf ? ExportPdf(name, &why) : ExportXlsx(name, &why);
    m_status->setText(ok ? QStringLiteral("已导出：%1").arg(name) : why);
}

TfrxPreviewDialog::TfrxPreviewDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("预览"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_preview = new TfrxPreviewWidget(this);
    layout->addWidget(m_preview);
    resize(900, 700);
}

// ---------------------------------------------------------------------------------------

class TfrxDesignView::Canvas : public QWidget
{
public:
    explicit Canvas(TfrxDesignView *owner) : QWidget(owner), m_owner(owner)
    {
        setMinimumSize(300, 300);
    }
    // Fills the gray background, then draws the design image as large as fits at its aspect ratio,
    // anchored at the top left. For example, an 800×1100 image in a 400×400 canvas is drawn at
    // about 291×400.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::lightGray);
        const QImage img = m_owner->DesignImage();
        if (img.isNull())
            return;
        const QSizeF s = QSizeF(img.size()).scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF(0, 0), s), img);
    }

private:
    TfrxDesignView *m_owner;
};

// Starts with an empty report so DesignImage can dereference m_report before any Open.
TfrxDesignView::TfrxDesignView(QWidget *parent)
    : QDialog(parent), m_report(std::make_unique<TfrxReport>())
{
    setWindowTitle(QStringLiteral("设计"));
    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(this);
    m_canvas = new Canvas(this);
    m_text = new QPlainTextEdit(this);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    split->addWidget(m_canvas);
    split->addWidget(m_text);
    layout->addWidget(split, 1);
    m_message = new QLabel(this);
    layout->addWidget(m_message);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::ApplyRole);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(save, &QPushButton::clicked, this, [this] {
        QString why;
        m_message->setText(Save(&why) ? QStringLiteral("已保存") : why);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(1000, 700);
}

TfrxDesignView::~TfrxDesignView() = default;

bool TfrxDesignView::Open(const QString &fileName, QString *error)
{
    m_fileName = fileName;
    // A missing template is first written to disk with one empty page, and then read back like any
    // existing file.
    if (!QFileInfo::exists(fileName)) {
        TfrxReport empty;
        empty.Clear();
        empty.AddPage();
        if (!empty.SaveToFile(fileName, error))
            return false;
    }
    QFile f(fileName);
    // Refuses files larger than frx::MaxTemplateBytes before reading them into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > frx::MaxTemplateBytes) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    QString why;
    const bool ok = m_report->LoadFromText(bytes, fileName, &why);
    // The text is shown even when loading fails, so the user can correct it in the editor.
    m_text->setPlainText(QString::fromUtf8(bytes));
    m_message->setText(why);
    // error receives the loader's reason on success too.
    if (error)
        *error = why;
    m_canvas->update();
    return ok;
}

bool TfrxDesignView::Save(QString *error)
{
    const QByteArray bytes = m_text->toPlainText().toUtf8();
    // A fresh report checks the text, so m_report and the file stay unchanged if the text does not
    // load.
    auto candidate = std::make_unique<TfrxReport>();
    QString why;
    // The text is checked before it replaces the file.
    if (!candidate->LoadFromText(bytes, m_fileName, &why)) {
        if (error)
            *error = why;
        return false;
    }
    QSaveFile f(m_fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old template intact.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_fileName, f.errorString());
        return false;
    }
    // The shown report is swapped only after the file has been committed.
    m_report = std::move(candidate);
    m_canvas->update();
    return true;
}

QImage TfrxDesignView::DesignImage() const
{
    // Draws only the first page, and returns a null image when there is none.
    if (m_report->Pages().empty())
        return {};
    const TfrxReportPage &page = *m_report->Pages().front();
    QImage img(qRound(page.PaperWidthUnits()), qRound(page.PaperHeightUnits()),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Margins are in millimetres and are converted with frxUnitsPerMm to the same units as the
    // image size, band positions and object positions.
    const double x0 = page.LeftMargin * frxUnitsPerMm, y0 = page.TopMargin * frxUnitsPerMm;
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    p.drawRect(QRectF(x0, y0, img.width() - x0 - page.RightMargin * frxUnitsPerMm,
                      img.height() - y0 - page.BottomMargin * frxUnitsPerMm));
    for (const auto &b : page.Bands) {
        const double bx = x0 + b->Left,
                     by = b->BandType == TfrxBandType::Overlay ? y0 : y0 + b->Top;
        if (b->BandType != TfrxBandType::Overlay) {
            p.setPen(QPen(QColor(0, 0, 200), 1));
            // A band with no positive width spans the image width minus twice the left margin.
            p.drawRect(QRectF(bx, by, b->Width > 0 ? b->Width : img.width() - 2 * x0, b->Height));
            p.drawText(QPointF(bx + 2, by + 12), b->Name);
        }
        p.setPen(QPen(QColor(200, 0, 0), 1));
        for (const auto &v : b->Objects)
            p.drawRect(QRectF(bx + v->Left, by + v->Top, v->Width, v->Height));
    }
    return img;
}
