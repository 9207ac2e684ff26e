// TkivRichview: print mode, pages as pictures and printing page ranges.
#include "modules/startup/documents/doc_objects.h"
#include "modules/startup/documents/widgets/richview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

void TkivRichview::QelBeginPrint()
{
    // m_printMode must be set before InitTableFieldColor, which reads it to choose the print
    // colours for markers, cells and controls.
    m_printMode = true;
    document().controlHandler().printing = true;
    setPrintLook(true);
    InitTableFieldColor();
}

void TkivRichview::QelEndPrint()
{
    m_printMode = false;
    document().controlHandler().printing = false;
    setPrintLook(false);
    InitTableFieldColor();
}

// Pages are numbered from 1. Print mode is entered for the drawing only if it was not on already,
// and left again afterwards.
bool TkivRichview::QelPaintBmp(int pageNo, QImage &image)
{
    if (pageNo < 1 || pageNo > pageCount())
        return false;
    const bool wasPrinting = m_printMode;
    if (!wasPrinting)
        QelBeginPrint();
    const TPageSetup &ps = document().pageSetup();
    // The image size is the page size in millimetres times QelPixelsPerMm, and paintPage draws at
    // zoom 1.0 to match.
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
    // The paper is set to the document's page size with no margins, so page coordinates map
    // straight onto the sheet.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(ps.width, ps.height), QPageSize::Millimeter));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // zoom maps document pixels to printer pixels: if the page is 800 document pixels wide and the
    // printable width is 4800 device pixels, zoom is 6.
    const double zoom =
        printer.pageRect(QPrinter::DevicePixel).width() / (ps.width * QelPixelsPerMm);
    for (int page = fromPage; page <= toPage; ++page) {
        // A new sheet is started before every page except the first.
        if (page > fromPage)
            printer.newPage();
        paintPage(p, page, zoom);
        if (!m_sequel.active)
            continue;
        // What was printed on the paper before stays clear: the body above the start or
        // below the end (header and footer print).
        const QRectF body = bodyArea();
        auto blank = [&](double from, double to) {
            // The cleared band is cut to the body area, so header and footer are never blanked,
            // and spans the full page width scaled by zoom.
            from = std::max(from, body.top());
            to = std::min(to, body.bottom());
            if (to > from)
                p.fillRect(QRectF(0, from * zoom, ps.width * QelPixelsPerMm * zoom,
                                  (to - from) * zoom),
                           Qt::white);
        };
        // On the start page blankAboveStart chooses which side of startY is cleared; on the end
        // page everything below endY is cleared.
        if (page == m_sequel.startPage) {
            if (m_sequel.blankAboveStart)
                blank(0, m_sequel.startY);
            else
                blank(m_sequel.startY, body.bottom());
        }
        if (page == m_sequel.endPage)
            blank(m_sequel.endY, body.bottom());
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
    // Any range the dialog reports other than all pages or a page range is taken as the current
    // page.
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
    // The request is clamped to existing pages with toPage not below fromPage. Example with 5
    // pages: 0 and 9 become 1 and 5, which counts as all pages.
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
    // A high-resolution printer local to this call is used when the view has no printer of its
    // own.
    QPrinter &printer = m_printer ? *m_printer : fallback;
    bool ok = true;
    if (showDialog) {
        ok = OnQelPrintDialog ? OnQelPrintDialog(printer, choice)
                              : systemPrintDialog(this, printer, choice);
        // The range chosen in the dialog decides the pages; the bounds are then reset for all
        // pages or the current page. This happens even when the dialog was cancelled, but ok then
        // stays false and nothing prints.
        if (choice.range == TPrintChoice::AllPages) {
            choice.fromPage = 1;
            choice.toPage = count;
        } else if (choice.range == TPrintChoice::CurrentPage) {
            choice.fromPage = choice.toPage = currentPage();
        }
    }
    if (ok) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The bounds are clamped again, since the dialog or the handler may have returned pages
        // outside 1 … count.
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

// --- Continuation lines and continued printing -------------------------------------------------

namespace {
QWidget *linePanel(QWidget *parent, const QColor &color)
{
    // A hidden one-pixel bar drawn as a line; it lets mouse events through to the view below it.
    auto *panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, color);
    panel->setPalette(pal);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->hide();
    return panel;
}
}  // namespace

double TkivRichview::LinePosition(bool blue) const
{
    // pos is kept in view pixels at the zoom saved in zoom; dividing gives the position at zoom 1.
    // Example: pos 300 at zoom 1.5 gives 200.
    const Line &l = blue ? m_blue : m_red;
    return l.pos / l.zoom;
}

void TkivRichview::setQelRedVisible(bool on)
{
    const bool both = m_red.shown && m_blue.shown;
    // The red line shows only once it has been placed on a page. The blue line stays visible only
    // if red stays visible and both were visible before, so hiding red hides blue too.
    m_red.shown = on && m_red.page >= 1;
    m_blue.shown = m_red.shown && both;
    if (on)
        m_drawingLine = dlRed;
    redrawLines();
}

void TkivRichview::setQelBlueVisible(bool on)
{
    // Blue needs a visible red line; turning it on makes blue the line that placeLine moves,
    // turning it off gives that back to red.
    m_blue.shown = on && m_red.shown;
    m_drawingLine = on ? dlBlue : dlRed;
    redrawLines();
}

void TkivRichview::SetViewEnabled(bool on)
{
    m_viewEnabled = on;
    redrawLines();
}

void TkivRichview::redrawLines()
{
    // A y of -1 makes each line recompute its place from its saved page position, for the current
    // scroll and zoom.
    DrawRedLine(-1, false);
    DrawRedLine(-1, true);
}

void TkivRichview::DrawRedLine(int y, bool isBlueLine)
{
    // Both panels are created on first use as children of the viewport.
    if (!m_redPanel) {
        m_redPanel = linePanel(viewport(), Qt::red);
        m_bluePanel = linePanel(viewport(), Qt::blue);
    }
    Line &line = isBlueLine ? m_blue : m_red;
    QWidget *panel = isBlueLine ? m_bluePanel : m_redPanel;
    panel->hide();
    // The panel is hidden first and shown again only for a visible line on an existing page while
    // the view is enabled.
    if (!line.shown || line.page < 1 || line.page > pageCount() || !m_viewEnabled)
        return;
    const QRectF page = pageRect(line.page);
    const double z = zoomFactor();
    // Without a given y the line is put back from its saved offset scaled to the current zoom.
    // Example: pos 150 saved at zoom 1.0, now zoom 2.0, page top 40: at = 40 + 150 × 2 = 340.
    const double at = y >= 0 ? y : page.top() + line.pos * z / line.zoom;
    const double left = std::max(0.0, page.left());
    const double right = std::min<double>(viewport()->width(), page.right());
    panel->setGeometry(qRound(left), qRound(at), qRound(right - left), 1);
    if (at > 0 && at < viewport()->height() && isVisible())
        panel->show();
    // The offset from the page top and the current zoom are saved so later scrolling or zooming
    // can recompute the place.
    line.pos = at - page.top();
    line.zoom = z;
}

bool TkivRichview::placeLine(const QPoint &at)
{
    // The line that moves is the one chosen by m_drawingLine, and only if it is visible; otherwise
    // the click is not used.
    Line *line = m_blue.shown && m_drawingLine == dlBlue ? &m_blue
                 : m_red.shown && m_drawingLine == dlRed ? &m_red
                                                         : nullptr;
    if (!line)
        return false;
    TDocPartKind part;
    QPointF docPoint;
    int page = 0;
    // hitPart gives a zero-based page, hence + 1; a click that hits no part puts the line on the
    // current page.
    line->page = hitPart(at, part, docPoint, page) ? page + 1 : currentPage();
    DrawRedLine(at.y(), line == &m_blue);
    return true;
}

void TkivRichview::scrollContentsBy(int dx, int dy)
{
    TDocPageView::scrollContentsBy(dx, dy);
    redrawLines();
}

void TkivRichview::resizeEvent(QResizeEvent *event)
{
    TDocPageView::resizeEvent(event);
    // The preview widget is kept covering the whole view.
    if (m_preview)
        m_preview->setGeometry(rect());
    redrawLines();
}

bool TkivRichview::PrintSequel(bool onlyCurrPage)
{
    if (!m_red.shown)
        return false;
    // m_sequel is set only for the length of this print, so printPages blanks areas just for
    // continued printing and is reset after.
    m_sequel = Sequel{};
    m_sequel.active = true;
    const bool wasPrinting = m_printMode;
    if (!wasPrinting)
        QelBeginPrint();
    int from = m_red.page;
    int to = m_red.page;
    double fromY = LinePosition(false);
    double toY = 0;
    if (m_blue.shown && m_blue.page >= 1) {
        to = m_blue.page;
        toY = LinePosition(true);
        // The two lines are put in reading order. Example: red on page 3 at y 500, blue on page 2:
        // they swap, so printing runs from page 2 to page 3.
        if (to < from || (to == from && toY < fromY)) {
            std::swap(from, to);
            std::swap(fromY, toY);
        }
        m_sequel.startPage = from;
        m_sequel.startY = fromY;
        m_sequel.endPage = to;
        m_sequel.endY = toY;
    } else {
        m_sequel.startPage = from;
        m_sequel.startY = fromY;
        m_sequel.blankAboveStart = m_sequelDown;
        // With the red line alone, printing runs from its page to the last page when m_sequelDown
        // is set, else from page 1 to its page; onlyCurrPage keeps it to the red line's page.
        if (!onlyCurrPage) {
            if (m_sequelDown)
                to = pageCount();
            else
                from = 1;
        }
    }
    QPrinter fallback(QPrinter::HighResolution);
    const bool ok = printPages(m_printer ? *m_printer : fallback, from, to);
    if (!wasPrinting)
        QelEndPrint();
    m_sequel = Sequel{};
    return ok;
}

// --- Preview ----------------------------------------------------------------------------------

void TkivRichview::QelPrintPreview(bool preview)
{
    // Nothing happens when the preview is already in the requested state.
    if (preview == !m_preview.isNull())
        return;
    if (!preview) {
        m_preview->hide();
        // deleteLater keeps the widget alive until control returns to the event loop, since this
        // can run from the preview's own event handling.
        m_preview->deleteLater();
        m_preview = nullptr;
        QelEndPrint();
        setZoomPercent(100);
        setZoomMode(zmCustom);
        return;
    }
    QelBeginPrint();
    setZoomMode(zmFullPage);
    // The preview printer is kept in a member because the preview widget keeps using it for every
    // repaint.
    m_previewPrinter = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    auto *widget = new QPrintPreviewWidget(m_previewPrinter.get(), this);
    // The preview draws its pages through printPages, covering every page of the document.
    connect(widget, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { printPages(*printer, 1, pageCount()); });
    widget->setZoomMode(QPrintPreviewWidget::FitInView);
    widget->setGeometry(rect());
    m_preview = widget;
    // A right-button click on the pages leaves the preview.
    widget->installEventFilter(this);
    // Filters go on the widget and on every child it has at this point, because clicks reach the
    // child widgets rather than the preview itself.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
    widget->show();
    widget->updatePreview();
}

bool TkivRichview::eventFilter(QObject *watched, QEvent *event)
{
    // A right-button press on the preview or on any widget inside it closes the preview and is
    // consumed. For watched objects that are not widgets qobject_cast gives null, so only a press
    // on the preview itself counts.
    if (m_preview && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton &&
        (watched == m_preview || m_preview->isAncestorOf(qobject_cast<QWidget *>(watched)))) {
        QelPrintPreview(false);
        return true;
    }
    return TDocPageView::eventFilter(watched, event);
}
