#include "modules/startup/documents/widgets/doc_page_view.h"

#include "modules/startup/documents/doc_bitmap.h"
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_styles.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <cmath>
#include <functional>
#include <utility>

namespace {

constexpr double PageGap = 10;

QString paragraphText(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    text.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return text;
}

}  // namespace

// The look of hidden-style runs (field markers), through the layout's additional formats: the
// document, its undo steps and modified flag stay as they are. While hidden text is not shown
// they are laid out at (almost) no width; while printing they keep their width. Either way they
// are drawn as an empty outline, never as text, so printed files carry no markers. Changing
// the look formats again only the paragraphs that hold markers.
class TDocHiddenText : public QSyntaxHighlighter
{
public:
    enum Look { Shown, Hidden, Printed };

    TDocHiddenText(const TQelDocument &model, TDocPartKind part)
        : QSyntaxHighlighter(static_cast<QObject *>(nullptr)), m_model(model), m_part(part)
    {
        m_printed.setForeground(Qt::transparent);
        m_printed.setTextOutline(QPen(Qt::transparent));
        m_hidden = m_printed;
        m_hidden.setFontPointSize(1);
        m_hidden.setFontStretch(1);
        setDocument(model.document(part));
    }

    void setLook(Look look)
    {
        if (look == m_look)
            return;
        m_look = look;
        rehighlight();
    }

protected:
    void highlightBlock(const QString &) override
    {
        if (m_look == Shown)
            return;
        const QTextCharFormat &format = m_look == Hidden ? m_hidden : m_printed;
        const QTextBlock block = currentBlock();
        const auto &styles = m_model.textStyles(m_part);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int n = frag.charFormat().intProperty(qeldoc::StyleNo);
            if (n >= 0 && n < static_cast<int>(styles.size()) && styles[n].hidden &&
                frag.charFormat().objectType() == QTextFormat::NoObject)
                setFormat(frag.position() - block.position(), frag.length(), format);
        }
    }

private:
    const TQelDocument &m_model;
    TDocPartKind m_part;
    Look m_look = Shown;
    QTextCharFormat m_hidden;
    QTextCharFormat m_printed;
};

TDocPageView::TDocPageView(QWidget *parent)
    : QAbstractScrollArea(parent), m_doc(std::make_unique<TQelDocument>())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    viewport()->setPalette(pal);
    m_cursor = QTextCursor(doc(TDocPartKind::Body));
    pageSetupChanged();
}

TDocPageView::~TDocPageView() = default;

// --- Geometry ------------------------------------------------------------------------------

TDocPageView::Geometry TDocPageView::geometry() const
{
    const TPageSetup &ps = m_doc->pageSetup();
    Geometry g;
    g.pageW = ps.width * QelPixelsPerMm;
    g.pageH = ps.height * QelPixelsPerMm;
    g.left = ps.left * QelPixelsPerMm;
    g.contentW = std::max(1.0, (ps.width - ps.left - ps.right) * QelPixelsPerMm);
    // The header and footer push the body's margins when they are taller than the room left.
    const double headerH = doc(TDocPartKind::Header)->size().height();
    const double footerH = doc(TDocPartKind::Footer)->size().height();
    g.headerY = ps.header * QelPixelsPerMm;
    g.footerY = g.pageH - ps.footer * QelPixelsPerMm - footerH;
    g.top = std::max(ps.top * QelPixelsPerMm, g.headerY + headerH);
    g.bottom = std::max(ps.bottom * QelPixelsPerMm, ps.footer * QelPixelsPerMm + footerH);
    g.contentH = std::max(20.0, g.pageH - g.top - g.bottom);
    return g;
}

void TDocPageView::syncBodyPageSize() const
{
    const Geometry g = geometry();
    QTextDocument *body = doc(TDocPartKind::Body);
    const QSizeF size(g.contentW, g.contentH);
    // The model's page setup resets the height (text width only): page again.
    if (body->pageSize() != size && !body->pageSize().isNull())
        body->setPageSize(size);
}

void TDocPageView::pageSetupChanged()
{
    const TPageSetup &ps = m_doc->pageSetup();
    const double width = std::max(1.0, (ps.width - ps.left - ps.right) * QelPixelsPerMm);
    for (TDocPartKind part : {TDocPartKind::Header, TDocPartKind::Footer})
        if (doc(part)->textWidth() != width)
            doc(part)->setTextWidth(width);
    const Geometry g = geometry();
    // A new page size lays the body out again: only when it changed.
    if (doc(TDocPartKind::Body)->pageSize() != QSizeF(g.contentW, g.contentH))
        doc(TDocPartKind::Body)->setPageSize(QSizeF(g.contentW, g.contentH));
    updateScrollBars();
    viewport()->update();
}

int TDocPageView::pageCount() const
{
    syncBodyPageSize();
    return std::max(1, doc(TDocPartKind::Body)->documentLayout()->pageCount());
}

double TDocPageView::zoomFactor() const
{
    const Geometry g = geometry();
    const double vw = std::max(1, viewport()->width()) - 2 * PageGap;
    const double vh = std::max(1, viewport()->height()) - 2 * PageGap;
    switch (m_zoomMode) {
    case zmFullPage: return std::max(0.05, std::min(vw / g.pageW, vh / g.pageH));
    case zmPageWidth: return std::max(0.05, vw / g.pageW);
    case zmCustom: break;
    }
    return m_zoomPercent / 100.0;
}

void TDocPageView::setZoomPercent(int percent)
{
    m_zoomPercent = std::clamp(percent, 10, 500);
    m_zoomMode = zmCustom;
    updateScrollBars();
    viewport()->update();
}

void TDocPageView::setZoomMode(TZoomMode mode)
{
    m_zoomMode = mode;
    updateScrollBars();
    viewport()->update();
}

void TDocPageView::setPageNoVisible(bool on)
{
    m_pageNoVisible = on;
    viewport()->update();
}

void TDocPageView::setMarginsVisible(bool on)
{
    m_marginsVisible = on;
    viewport()->update();
}

QString TDocPageView::pageNoText(int page) const
{
    QString s = m_doc->pageNoString();
    s.replace(QLatin1String("&p"), QString::number(page));
    s.replace(QLatin1String("&P"), QString::number(pageCount()));
    return s;
}

void TDocPageView::updateScrollBars()
{
    const Geometry g = geometry();
    const double z = zoomFactor();
    const int n = pageCount();
    const double total = PageGap + n * (g.pageH * z + PageGap);
    const double width = g.pageW * z + 2 * PageGap;
    verticalScrollBar()->setRange(0, std::max(0, qCeil(total) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, qCeil(width) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

QPointF TDocPageView::pageOrigin(int page) const
{
    const Geometry g = geometry();
    const double z = zoomFactor();
    const double w = g.pageW * z;
    const double x = w + 2 * PageGap <= viewport()->width() ? (viewport()->width() - w) / 2
                                                             : PageGap - horizontalScrollBar()->value();
    return QPointF(x, PageGap + page * (g.pageH * z + PageGap) - verticalScrollBar()->value());
}

QRectF TDocPageView::bodyArea() const
{
    const Geometry g = geometry();
    return QRectF(g.left, g.top, g.contentW, g.contentH);
}

QRectF TDocPageView::pageRect(int page) const
{
    const Geometry g = geometry();
    const double z = zoomFactor();
    return QRectF(pageOrigin(page - 1), QSizeF(g.pageW * z, g.pageH * z));
}

int TDocPageView::bodyPageOf(double y) const
{
    const double h = geometry().contentH;
    return std::clamp(static_cast<int>(std::floor(y / h)), 0, pageCount() - 1);
}

int TDocPageView::hfPage() const
{
    return std::clamp(m_hfPage, 0, pageCount() - 1);
}

int TDocPageView::currentPage() const
{
    if (m_active != TDocPartKind::Body)
        return hfPage() + 1;
    const QTextBlock b = m_cursor.block();
    if (!b.isValid())
        return 1;
    const QRectF br = doc(TDocPartKind::Body)->documentLayout()->blockBoundingRect(b);
    const QTextLine line = b.layout()->lineForTextPosition(m_cursor.positionInBlock());
    return bodyPageOf(br.top() + (line.isValid() ? line.y() : 0)) + 1;
}

QRectF TDocPageView::toViewport(TDocPartKind part, const QRectF &rect) const
{
    const Geometry g = geometry();
    const double z = zoomFactor();
    if (part == TDocPartKind::Body) {
        const int page = bodyPageOf(rect.top());
        const QPointF o = pageOrigin(page);
        return QRectF(o.x() + (g.left + rect.left()) * z,
                      o.y() + (g.top + rect.top() - page * g.contentH) * z, rect.width() * z,
                      rect.height() * z);
    }
    const QPointF o = pageOrigin(hfPage());
    const double top = part == TDocPartKind::Header ? g.headerY : g.footerY;
    return QRectF(o.x() + (g.left + rect.left()) * z, o.y() + (top + rect.top()) * z,
                  rect.width() * z, rect.height() * z);
}

bool TDocPageView::hitPart(const QPointF &point, TDocPartKind &part, QPointF &docPoint,
                           int &page) const
{
    const Geometry g = geometry();
    const double z = zoomFactor();
    const double step = g.pageH * z + PageGap;
    const double y = point.y() + verticalScrollBar()->value() - PageGap;
    page = std::clamp(static_cast<int>(std::floor(y / step)), 0, pageCount() - 1);
    const QPointF local = (point - pageOrigin(page)) / z;
    const bool onPage = local.x() >= 0 && local.x() <= g.pageW && local.y() >= 0 && local.y() <= g.pageH;
    if (local.y() < g.top) {
        part = TDocPartKind::Header;
        docPoint = QPointF(local.x() - g.left, local.y() - g.headerY);
    } else if (local.y() > g.pageH - g.bottom) {
        part = TDocPartKind::Footer;
        docPoint = QPointF(local.x() - g.left, local.y() - g.footerY);
    } else {
        part = TDocPartKind::Body;
        docPoint = QPointF(local.x() - g.left, local.y() - g.top + page * g.contentH);
    }
    return onPage;
}

QRectF TDocPageView::caretRect() const
{
    const QTextBlock block = m_cursor.block();
    if (!block.isValid() || !block.layout())
        return QRectF();
    QTextDocument *d = doc(m_active);
    const QRectF br = d->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(m_cursor.positionInBlock());
    if (!line.isValid())
        return toViewport(m_active, QRectF(br.topLeft(), QSizeF(1, 16)));
    const double x = line.cursorToX(m_cursor.positionInBlock());
    return toViewport(m_active, QRectF(br.left() + x, br.top() + line.y(), 1, line.height()));
}

void TDocPageView::ensureCaretVisible()
{
    if (!m_followCaret)
        return;
    const QRectF r = caretRect();
    if (!r.isValid())
        return;
    QScrollBar *v = verticalScrollBar();
    if (r.top() < 0)
        v->setValue(v->value() + qFloor(r.top()) - 20);
    else if (r.bottom() > viewport()->height())
        v->setValue(v->value() + qCeil(r.bottom() - viewport()->height()) + 20);
    QScrollBar *h = horizontalScrollBar();
    if (r.left() < 0)
        h->setValue(h->value() + qFloor(r.left()) - 20);
    else if (r.right() > viewport()->width())
        h->setValue(h->value() + qCeil(r.right() - viewport()->width()) + 20);
}

// --- Painting ------------------------------------------------------------------------------

void TDocPageView::addOverlays(TDocPartKind, QVector<QAbstractTextDocumentLayout::Selection> &) const
{
}

void TDocPageView::paintOverlays(TDocPartKind, QPainter &) const {}

void TDocPageView::paintPart(QPainter &p, TDocPartKind part, const QRectF &clip,
                             bool withCaret, bool screen) const
{
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    if (part == m_active && withCaret)
        ctx.cursorPosition = m_cursor.position();
    if (screen && part == m_active && m_cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = m_cursor;
        sel.format.setBackground(palette().brush(QPalette::Highlight));
        sel.format.setForeground(palette().brush(QPalette::HighlightedText));
        ctx.selections.append(sel);
    }
    addOverlays(part, ctx.selections);
    p.save();
    p.setClipRect(clip, Qt::IntersectClip);
    doc(part)->documentLayout()->draw(&p, ctx);
    m_doc->paintDiagonals(part, p, clip);
    paintOverlays(part, p);
    p.restore();
}

void TDocPageView::paintPageAt(QPainter &p, int page, const QPointF &origin, double z, bool screen)
{
    const Geometry g = geometry();
    const QRectF pageArea(origin, QSizeF(g.pageW * z, g.pageH * z));
    if (screen)
        p.fillRect(pageArea.translated(3, 3), QColor(0x50, 0x50, 0x50));
    p.fillRect(pageArea, Qt::white);
    const bool focused = screen && hasFocus();
    p.save();
    p.translate(origin);
    p.scale(z, z);
    if (screen && m_marginsVisible) {
        p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 0));
        const QRectF body(g.left, g.top, g.contentW, g.contentH);
        const double m = 12;
        for (const QPointF &c : {body.topLeft(), body.topRight(), body.bottomLeft(), body.bottomRight()}) {
            const double dx = c.x() == body.left() ? -m : m;
            const double dy = c.y() == body.top() ? -m : m;
            p.drawLine(c, c + QPointF(dx, 0));
            p.drawLine(c, c + QPointF(0, dy));
        }
    }
    // Header.
    p.save();
    p.translate(g.left, g.headerY);
    paintPart(p, TDocPartKind::Header, QRectF(0, 0, g.contentW, g.top - g.headerY),
              focused && m_active == TDocPartKind::Header && page == hfPage(), screen);
    p.restore();
    // Body: this page's stretch of the paginated layout.
    p.save();
    p.translate(g.left, g.top - page * g.contentH);
    paintPart(p, TDocPartKind::Body, QRectF(0, page * g.contentH, g.contentW, g.contentH),
              focused && m_active == TDocPartKind::Body, screen);
    p.restore();
    // Footer.
    p.save();
    p.translate(g.left, g.footerY);
    paintPart(p, TDocPartKind::Footer, QRectF(0, 0, g.contentW, g.pageH - g.footerY),
              focused && m_active == TDocPartKind::Footer && page == hfPage(), screen);
    p.restore();
    if (m_pageNoVisible) {
        QFont f(QStringLiteral("宋体"));
        f.setPointSize(10);
        p.setFont(f);
        p.setPen(Qt::black);
        const double below = g.pageH - (g.footerY + doc(TDocPartKind::Footer)->size().height());
        p.drawText(QRectF(0, g.pageH - below, g.pageW, below), Qt::AlignCenter, pageNoText(page + 1));
    }
    if (screen && m_active != TDocPartKind::Body && page == hfPage()) {
        const bool header = m_active == TDocPartKind::Header;
        const double footerH = doc(TDocPartKind::Footer)->size().height();
        const QRectF area = header ? QRectF(g.left, g.headerY, g.contentW, g.top - g.headerY)
                                   : QRectF(g.left, g.footerY, g.contentW, footerH);
        p.setPen(QPen(QColor(0x40, 0x80, 0xC0), 0, Qt::DashLine));
        p.drawRect(area);
        QFont f(QStringLiteral("宋体"));
        f.setPointSize(8);
        p.setFont(f);
        p.drawText(QRectF(area.left(), header ? area.bottom() : area.top() - 14, 120, 14),
                   Qt::AlignLeft | Qt::AlignVCenter, header ? m_headerTitle : m_footerTitle);
    }
    p.restore();
}

void TDocPageView::paintPage(QPainter &painter, int page, double zoom)
{
    syncBodyPageSize();
    paintPageAt(painter, page - 1, QPointF(0, 0), zoom, false);
}

void TDocPageView::paintEvent(QPaintEvent *event)
{
    syncBodyPageSize();
    QPainter p(viewport());
    const Geometry g = geometry();
    const double z = zoomFactor();
    const double step = g.pageH * z + PageGap;
    const int n = pageCount();
    const double top = verticalScrollBar()->value() + event->rect().top() - PageGap;
    const double bottom = verticalScrollBar()->value() + event->rect().bottom();
    const int first = std::clamp(static_cast<int>(std::floor(top / step)), 0, n - 1);
    const int last = std::clamp(static_cast<int>(std::floor(bottom / step)), 0, n - 1);
    for (int page = first; page <= last; ++page)
        paintPageAt(p, page, pageOrigin(page), z, true);
}

void TDocPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TDocPageView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// --- Caret and editing ---------------------------------------------------------------------

void TDocPageView::setTextCursor(const QTextCursor &cursor)
{
    moveCaret(cursor, -1);
}

void TDocPageView::moveCaret(const QTextCursor &cursor, int hfPage)
{
    if (cursor.isNull())
        return;
    const TDocPartKind part = m_doc->partOf(cursor.document());
    // The header or footer is edited on the page clicked, else on the caret's page.
    if (hfPage >= 0)
        m_hfPage = hfPage;
    else if (part != m_active && part != TDocPartKind::Body && m_active == TDocPartKind::Body)
        m_hfPage = currentPage() - 1;
    m_active = part;
    m_cursor = cursor;
    syncTypingStyle();
    caretMoved();
    ensureCaretVisible();
    viewport()->update();
}

void TDocPageView::syncTypingStyle()
{
    const QTextBlock block = m_cursor.block();
    const int pos = m_cursor.position();
    QTextCharFormat f;
    if (pos > block.position()) {
        f = m_cursor.charFormat();
    } else if (block.length() > 1) {
        QTextCursor next(m_cursor);
        next.clearSelection();
        next.movePosition(QTextCursor::NextCharacter);
        f = next.charFormat();
    } else {
        f = TQelDocument::emptyRunFormat(block);
    }
    const int n = f.objectType() == QTextFormat::NoObject && !f.isImageFormat()
                      ? f.intProperty(qeldoc::StyleNo)
                      : m_typingStyle;
    const auto &styles = m_doc->textStyles(m_active);
    m_typingStyle = n >= 0 && n < static_cast<int>(styles.size()) ? n : 0;
}

QTextCharFormat TDocPageView::typingFormat(const QTextCursor &c) const
{
    const QTextBlock block = c.block();
    // Typing next to a run of the typing style lengthens that run (its tag and hint stay),
    // unless the run may not be joined.
    if (c.position() > block.position()) {
        const QTextCharFormat before = c.charFormat();
        const int n = before.intProperty(qeldoc::StyleNo);
        const auto &styles = m_doc->textStyles(m_active);
        if (before.objectType() == QTextFormat::NoObject && !before.isImageFormat() &&
            n == m_typingStyle && n >= 0 && n < static_cast<int>(styles.size()) &&
            !(styles[n].protection & tpConcateProtect))
            return before;
    }
    return m_doc->runFormat(m_active, m_typingStyle);
}

bool TDocPageView::canRemove(int from, int to) const
{
    if (from >= to)
        return true;
    QTextDocument *d = doc(m_active);
    if (const QTextTable *t = protectedTable()) {
        const int start = t->firstPosition() - 1, end = t->lastPosition() + 1;
        if (t->document() == d && from < end && to > start && (from < start || to > end))
            return false;
    }
    const auto &styles = m_doc->textStyles(m_active);
    for (QTextBlock b = d->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.position() >= to || frag.position() + frag.length() <= from)
                continue;
            const int n = frag.charFormat().intProperty(qeldoc::StyleNo);
            if (frag.charFormat().objectType() == QTextFormat::NoObject && n >= 0 &&
                n < static_cast<int>(styles.size()) &&
                (styles[n].protection & (tpDeleteProtect | tpModifyProtect)))
                return false;
        }
    }
    return true;
}

bool TDocPageView::canInsertAt(const QTextCursor &c) const
{
    // Inside one modify-protected run nothing may be typed.
    const QTextBlock block = c.block();
    const int pos = c.selectionStart();
    if (pos <= block.position() || pos >= block.position() + block.length() - 1)
        return true;
    QTextCursor probe(c);
    probe.setPosition(pos);
    const QTextCharFormat before = probe.charFormat();
    probe.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat after = probe.charFormat();
    const int n = before.intProperty(qeldoc::StyleNo);
    const auto &styles = m_doc->textStyles(m_active);
    return !(before == after && n >= 0 && n < static_cast<int>(styles.size()) &&
             (styles[n].protection & tpModifyProtect));
}

void TDocPageView::edited(const QTextCursor &c)
{
    m_cursor = c;
    if (QTextTable *table = c.currentTable())
        m_doc->applyTableLocks(table);
    if (m_active != TDocPartKind::Body)
        pageSetupChanged();
    else
        updateScrollBars();
    syncTypingStyle();
    contentEdited();
    caretMoved();
    ensureCaretVisible();
    viewport()->update();
}

void TDocPageView::contentChanged()
{
    syncBodyPageSize();
    updateScrollBars();
    if (m_cursor.isNull() || m_cursor.document() != doc(m_active))
        m_cursor = QTextCursor(doc(m_active));
    syncTypingStyle();
    viewport()->update();
}

bool TDocPageView::replaceSelection(const std::function<void(QTextCursor &)> &insert)
{
    if (m_readOnly)
        return false;
    QTextCursor c = m_cursor;
    if (c.hasSelection() && !canRemove(c.selectionStart(), c.selectionEnd()))
        return false;
    if (!canInsertAt(c))
        return false;
    c.beginEditBlock();
    c.removeSelectedText();
    insert(c);
    c.endEditBlock();
    edited(c);
    return true;
}

bool TDocPageView::insertText(const QString &text)
{
    if (text.isEmpty())
        return false;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_doc->noteLongWords(m_active, t);
    return replaceSelection([&](QTextCursor &c) { c.insertText(t, typingFormat(c)); });
}

bool TDocPageView::deleteAtCaret(bool backward, bool word)
{
    if (m_readOnly)
        return false;
    QTextCursor c = m_cursor;
    if (!c.hasSelection()) {
        const QTextCursor::MoveOperation op =
            backward ? (word ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter)
                     : (word ? QTextCursor::NextWord : QTextCursor::NextCharacter);
        QTextCursor probe(c);
        probe.movePosition(op, QTextCursor::KeepAnchor);
        // Never across the edge of a table cell.
        if (!probe.hasSelection() || probe.currentTable() != c.currentTable() ||
            (c.currentTable() &&
             c.currentTable()->cellAt(probe.position()) != c.currentTable()->cellAt(c.position())))
            return false;
        c = probe;
    }
    if (!canRemove(c.selectionStart(), c.selectionEnd()))
        return false;
    c.removeSelectedText();
    edited(c);
    return true;
}

bool TDocPageView::insertParagraph()
{
    return replaceSelection(
        [&](QTextCursor &c) { c.insertBlock(c.blockFormat(), typingFormat(c)); });
}

void TDocPageView::selectAll()
{
    QTextCursor c(doc(m_active));
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QMimeData *TDocPageView::selectionMimeData() const
{
    auto *mime = new QMimeData;
    mime->setText(paragraphText(m_cursor.selectedText()).remove(QChar::ObjectReplacementCharacter));
    if (m_copyFragments) {
        const TDocItem first = m_doc->itemAtPosition(m_active, m_cursor.selectionStart());
        const TDocItem last = m_doc->itemAtPosition(m_active, m_cursor.selectionEnd() - 1);
        // A fragment holds one item range of one item list.
        if (first.valid() && last.valid() && first.list == last.list)
            mime->setData(QLatin1String(QelFragmentMime),
                          WriteFragment(*m_doc, first.list, m_cursor.selectionStart(),
                                        m_cursor.selectionEnd()));
    }
    return mime;
}

bool TDocPageView::copy()
{
    if (!m_cursor.hasSelection())
        return false;
    QApplication::clipboard()->setMimeData(selectionMimeData());
    return true;
}

bool TDocPageView::cut()
{
    if (m_readOnly || !m_cursor.hasSelection() ||
        !canRemove(m_cursor.selectionStart(), m_cursor.selectionEnd()))
        return false;
    copy();
    return deleteAtCaret(true);
}

bool TDocPageView::paste()
{
    if (m_readOnly)
        return false;
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    if (mime->hasFormat(QLatin1String(QelFragmentMime))) {
        TBodyTree tree;
        qint64 budget = QelMaxLoadPixels;
        QString error;
        if (ParseFragment(mime->data(QLatin1String(QelFragmentMime)), tree, budget, &error))
            return replaceSelection([&](QTextCursor &c) { InsertFragment(*m_doc, c, tree); });
    }
    if (!mime->hasText())
        return false;
    return insertText(mime->text());
}

bool TDocPageView::undo()
{
    return undoOrRedo(false);
}

bool TDocPageView::redo()
{
    return undoOrRedo(true);
}

bool TDocPageView::undoOrRedo(bool redo)
{
    QTextDocument *d = doc(m_active);
    if (m_readOnly || !(redo ? d->isRedoAvailable() : d->isUndoAvailable()))
        return false;
    QTextCursor c = m_cursor;
    if (redo)
        d->redo(&c);
    else
        d->undo(&c);
    edited(c);
    return true;
}

void TDocPageView::clearUndo()
{
    for (TDocPartKind part : QelDocParts)
        doc(part)->clearUndoRedoStacks();
}

void TDocPageView::setShowHiddenText(bool on)
{
    m_showHidden = on;
    updateHiddenLook();
    pageSetupChanged();
}

void TDocPageView::setPrintLook(bool on)
{
    m_printLook = on;
    updateHiddenLook();
    viewport()->update();
}

void TDocPageView::updateHiddenLook()
{
    const auto look = !m_showHidden ? TDocHiddenText::Hidden
                      : m_printLook ? TDocHiddenText::Printed
                                    : TDocHiddenText::Shown;
    for (TDocPartKind part : QelDocParts) {
        auto &h = m_hidden[static_cast<int>(part)];
        if (!h)
            h = std::make_unique<TDocHiddenText>(*m_doc, part);
        h->setLook(look);
    }
}

// --- Keys and mouse ------------------------------------------------------------------------

QString TDocPageView::typedText(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) || ((mods & Qt::AltModifier) && !(mods & Qt::GroupSwitchModifier)))
        return QString();
    const QString text = event->text();
    if (text.isEmpty())
        return QString();
    for (const QChar ch : text)
        if (!ch.isPrint() && ch != QLatin1Char('\t'))
            return QString();
    return text;
}

void TDocPageView::moveByPage(bool down, QTextCursor::MoveMode mode)
{
    const QRectF caret = caretRect();
    const double dy = viewport()->height() * (down ? 1 : -1);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(dy));
    TDocPartKind part;
    QPointF point;
    int page;
    hitPart(QPointF(caret.center().x(), caret.center().y()), part, point, page);
    if (part != m_active)
        return;
    const int pos = doc(m_active)->documentLayout()->hitTest(point, Qt::FuzzyHit);
    if (pos < 0)
        return;
    QTextCursor c = m_cursor;
    c.setPosition(pos, mode);
    setTextCursor(c);
}

bool TDocPageView::processEditKey(QKeyEvent *event)
{
    const std::pair<QKeySequence::StandardKey, std::function<void()>> commands[] = {
        {QKeySequence::SelectAll, [this] { selectAll(); }},
        {QKeySequence::Copy, [this] { copy(); }},
        {QKeySequence::Cut, [this] { cut(); }},
        {QKeySequence::Paste, [this] { paste(); }},
        {QKeySequence::Undo, [this] { undo(); }},
        {QKeySequence::Redo, [this] { redo(); }},
    };
    for (const auto &[key, run] : commands)
        if (event->matches(key)) {
            run();
            return true;
        }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const QTextCursor::MoveMode mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    auto move = [&](QTextCursor::MoveOperation op) {
        QTextCursor c = m_cursor;
        c.movePosition(op, mode);
        setTextCursor(c);
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Left: return move(ctrl ? QTextCursor::PreviousWord : QTextCursor::Left);
    case Qt::Key_Right: return move(ctrl ? QTextCursor::NextWord : QTextCursor::Right);
    case Qt::Key_Up: return move(QTextCursor::Up);
    case Qt::Key_Down: return move(QTextCursor::Down);
    case Qt::Key_Home: return move(ctrl ? QTextCursor::Start : QTextCursor::StartOfLine);
    case Qt::Key_End: return move(ctrl ? QTextCursor::End : QTextCursor::EndOfLine);
    case Qt::Key_PageUp: moveByPage(false, mode); return true;
    case Qt::Key_PageDown: moveByPage(true, mode); return true;
    case Qt::Key_Backspace: deleteAtCaret(true, ctrl); return true;
    case Qt::Key_Delete: deleteAtCaret(false, ctrl); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_wantReturns)
            insertParagraph();
        return true;
    case Qt::Key_Tab: insertText(QStringLiteral("\t")); return true;
    case Qt::Key_Backtab: return true;
    default: break;
    }
    const QString text = typedText(event);
    if (text.isEmpty())
        return false;
    insertText(text);
    return true;
}

void TDocPageView::keyPressEvent(QKeyEvent *event)
{
    if (!processEditKey(event))
        QAbstractScrollArea::keyPressEvent(event);
}

void TDocPageView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        insertText(event->commitString());
    event->accept();
}

QVariant TDocPageView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle)
        return caretRect().toRect();
    return QAbstractScrollArea::inputMethodQuery(query);
}

bool TDocPageView::focusNextPrevChild(bool)
{
    return false;  // Tab is a key of the document
}

void TDocPageView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TDocPageView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TDocPageView::placeCaret(const QPointF &point, bool extend)
{
    TDocPartKind part;
    QPointF docPoint;
    int page;
    hitPart(point, part, docPoint, page);
    if (extend && part != m_active)
        return;
    const int pos = doc(part)->documentLayout()->hitTest(docPoint, Qt::FuzzyHit);
    if (pos < 0)
        return;
    QTextCursor c = part == m_active ? m_cursor : QTextCursor(doc(part));
    c.setPosition(pos, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    moveCaret(c, part != TDocPartKind::Body ? page : -1);
}

bool TDocPageView::tableBorderAt(const QPointF &point, TableBorder &border) const
{
    TDocPartKind part;
    QPointF p;
    int page;
    if (!m_tableSizing || m_readOnly || !hitPart(point, part, p, page))
        return false;
    QTextDocument *d = doc(part);
    const int pos = d->documentLayout()->hitTest(p, Qt::FuzzyHit);
    if (pos < 0)
        return false;
    QTextCursor c(d);
    c.setPosition(pos);
    const double grip = 3 / zoomFactor();
    // The innermost table first; a column or row counts where one cell spans it alone.
    for (QTextFrame *f = c.currentFrame(); f; f = f->parentFrame()) {
        auto *t = qobject_cast<QTextTable *>(f);
        // A table whose size is locked is not sized; one around it may be.
        if (!t || t->format().boolProperty(qeldoc::SizeLocked) ||
            !d->documentLayout()->frameBoundingRect(t).adjusted(-grip, -grip, grip, grip)
                       .contains(p))
            continue;
        for (int r = 0; r < t->rows(); ++r)
            for (int col = 0; col < t->columns(); ++col) {
                const QTextTableCell cell = t->cellAt(r, col);
                if (cell.row() != r || cell.column() != col)
                    continue;
                const bool colEdge = cell.columnSpan() == 1;
                const bool rowEdge = cell.rowSpan() == 1;
                if (!colEdge && !rowEdge)
                    continue;
                const QRectF rect = m_doc->cellRect(t, r, col);
                if (colEdge && std::abs(p.x() - rect.right()) <= grip) {
                    border = {t, true, col, rect.width(), point};
                    return true;
                }
                if (rowEdge && std::abs(p.y() - rect.bottom()) <= grip) {
                    border = {t, false, r, rect.height(), point};
                    return true;
                }
            }
    }
    return false;
}

void TDocPageView::sizeTable(const TableBorder &border, const QPointF &end)
{
    QTextTable *t = border.table;
    if (!t)
        return;
    const QPointF moved = (end - border.start) / zoomFactor();
    const int size = qRound(border.size + (border.column ? moved.x() : moved.y()));
    const int minimum = 8;
    const TDocPartKind part = m_doc->partOf(t->document());
    {
        TDocEditGroup group(*m_doc, part);
        const int n = border.column ? t->rows() : t->columns();
        for (int i = 0; i < n; ++i) {
            const int r = border.column ? i : border.index;
            const int col = border.column ? border.index : i;
            const QTextTableCell cell = t->cellAt(r, col);
            if (cell.row() != r || cell.column() != col ||
                (border.column ? cell.columnSpan() : cell.rowSpan()) != 1)
                continue;
            TCellInfo info = m_doc->cellInfo(t, r, col);
            (border.column ? info.bestWidth : info.bestHeight) = std::max(minimum, size);
            m_doc->setCellInfo(t, r, col, info);
        }
        m_doc->applyTableLocks(t);
    }
    if (part != TDocPartKind::Body)
        pageSetupChanged();
    else
        updateScrollBars();
    contentEdited();
    viewport()->update();
}

void TDocPageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    m_sizing = {};
    if (tableBorderAt(event->position(), m_sizing))
        return;
    // The view does not scroll to the caret until the button is released.
    m_followCaret = false;
    m_dragging = true;
    placeCaret(event->position(), event->modifiers() & Qt::ShiftModifier);
}

void TDocPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_sizing.table)
        return;
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        placeCaret(event->position(), true);
    } else if (event->buttons() == Qt::NoButton) {
        TableBorder border;
        viewport()->setCursor(!tableBorderAt(event->position(), border) ? Qt::IBeamCursor
                              : border.column                           ? Qt::SplitHCursor
                                                                        : Qt::SplitVCursor);
    }
}

void TDocPageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_sizing.table) {
        const TableBorder border = std::exchange(m_sizing, TableBorder{});
        sizeTable(border, event->position());
        return;
    }
    m_dragging = false;
    m_followCaret = true;
}

void TDocPageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QTextCursor c = m_cursor;
    c.select(QTextCursor::WordUnderCursor);
    setTextCursor(c);
}
