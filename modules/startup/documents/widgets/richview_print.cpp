// TkivRichview: print mode, pages as pictures and printing page ranges.
#include "modules/startup/documents/widgets/richview.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

void TkivRichview::QelBeginPrint()
{
    m_printMode = true;
    InitTableFieldColor();
}

void TkivRichview::QelEndPrint()
{
    m_printMode = false;
    InitTableFieldColor();
}

bool TkivRichview::QelPaintBmp(int pageNo, QImage &image)
{
    if (pageNo < 1 || pageNo > pageCount())
        return false;
    const bool wasPrinting = m_printMode;
    if (!wasPrinting)
        QelBeginPrint();
    const TPageSetup &ps = document().pageSetup();
    image = QImage(qRound(ps.width * QelPixelsPerMm), qRound(ps.height * QelPixelsPerMm),
                   QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintPage(p, pageNo, 1.0);
    p.end();
    if (!wasPrinting)
        QelEndPrint();
    return true;
}

bool TkivRichview::printPages(QPrinter &printer, int fromPage, int toPage)
{
    const TPageSetup &ps = document().pageSetup();
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(ps.width, ps.height), QPageSize::Millimeter));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const double zoom =
        printer.pageRect(QPrinter::DevicePixel).width() / (ps.width * QelPixelsPerMm);
    for (int page = fromPage; page <= toPage; ++page) {
        if (page > fromPage)
            printer.newPage();
        paintPage(p, page, zoom);
    }
    return p.end();
}

namespace {

// The system print dialog, preset with the choice; the choice made is written back.
bool systemPrintDialog(QWidget *parent, QPrinter &printer, TkivRichview::TPrintChoice &choice)
{
    using Choice = TkivRichview::TPrintChoice;
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, choice.pageCount);
    dialog.setFromTo(choice.fromPage, choice.toPage);
    dialog.setPrintRange(choice.range == Choice::AllPages      ? QAbstractPrintDialog::AllPages
                         : choice.range == Choice::CurrentPage ? QAbstractPrintDialog::CurrentPage
                                                               : QAbstractPrintDialog::PageRange);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::AllPages: choice.range = Choice::AllPages; break;
    case QAbstractPrintDialog::PageRange:
        choice.range = Choice::PageRange;
        choice.fromPage = dialog.fromPage();
        choice.toPage = dialog.toPage();
        break;
    default: choice.range = Choice::CurrentPage; break;
    }
    return true;
}

}  // namespace

bool TkivRichview::QelPrintRange(int fromPage, int toPage, bool showDialog)
{
    const int count = pageCount();
    TPrintChoice choice;
    choice.pageCount = count;
    choice.fromPage = std::clamp(fromPage, 1, count);
    choice.toPage = std::clamp(toPage, choice.fromPage, count);
    choice.range = choice.fromPage == 1 && choice.toPage == count ? TPrintChoice::AllPages
                   : choice.fromPage == choice.toPage && choice.fromPage == currentPage()
                       ? TPrintChoice::CurrentPage
                       : TPrintChoice::PageRange;
    const bool wasPrinting = m_printMode;
    if (!wasPrinting)
        QelBeginPrint();
    QPrinter fallback(QPrinter::HighResolution);
    QPrinter &printer = m_printer ? *m_printer : fallback;
    bool ok = true;
    if (showDialog) {
        ok = OnQelPrintDialog ? OnQelPrintDialog(printer, choice)
                              : systemPrintDialog(this, printer, choice);
        if (choice.range == TPrintChoice::AllPages) {
            choice.fromPage = 1;
            choice.toPage = count;
        } else if (choice.range == TPrintChoice::CurrentPage) {
            choice.fromPage = choice.toPage = currentPage();
        }
    }
    if (ok) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = printPages(printer, std::clamp(choice.fromPage, 1, count),
                        std::clamp(choice.toPage, 1, count));
        QApplication::restoreOverrideCursor();
    }
    if (!wasPrinting)
        QelEndPrint();
    return ok;
}

bool TkivRichview::QelPrint(bool showDialog)
{
    return QelPrintRange(1, pageCount(), showDialog);
}
