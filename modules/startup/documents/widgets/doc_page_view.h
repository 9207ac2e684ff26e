#pragma once
// TDocPageView: the page view of a structured document. It owns a TQelDocument and shows
// its body cut into pages of the page setup (QTextDocument's own pagination: pages break
// between lines and table rows), each page with the header on top, the footer at the bottom
// and the page number; pages stack vertically at a zoom (a percentage, the full page or the
// page width). Three editors share it: the body, header and footer, one of them active and
// holding the caret; the header and footer are edited on the page where they were clicked.
//
// Editing is the user's: keys, mouse, clipboard and undo go through this class, which
// honours the read-only switch and the text styles' protections (a delete- or modify-
// protected run is never removed, nothing is typed inside a modify-protected run). Programs
// change the model directly and then call contentChanged() or setTextCursor().
//
// Text in a hidden style (field markers) shows only while hidden text is shown; otherwise
// it is laid out at no width and not drawn. All calls on the GUI thread.

#include "modules/startup/documents/doc_model.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextCursor>
#include <array>
#include <functional>
#include <memory>

class QMimeData;
class TDocHiddenText;

// Mime type of copied document parts (the fragment format).
inline const char *const QelFragmentMime = "application/x-qel-document-fragment";

class TDocPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum TZoomMode { zmCustom, zmFullPage, zmPageWidth };

    explicit TDocPageView(QWidget *parent = nullptr);
    ~TDocPageView() override;

    TQelDocument &document() { return *m_doc; }
    const TQelDocument &document() const { return *m_doc; }

    // --- Pages --------------------------------------------------------------------------
    // Lays the parts out for the page setup again and repaints; call after loads, page
    // setup changes and edits of the header or footer made outside this class.
    void pageSetupChanged();
    // Pages of the body (lays it out whole).
    int pageCount() const;
    // The page (from 1) of the caret, or of the header or footer being edited.
    int currentPage() const;
    // Where the body lies on every page, in page coordinates at 100 %.
    QRectF bodyArea() const;
    // A page's rectangle (page from 1) in viewport coordinates.
    QRectF pageRect(int page) const;
    int zoomPercent() const { return m_zoomPercent; }
    void setZoomPercent(int percent);
    TZoomMode zoomMode() const { return m_zoomMode; }
    void setZoomMode(TZoomMode mode);
    // The zoom in effect (1 = 100 %).
    double zoomFactor() const;
    bool pageNoVisible() const { return m_pageNoVisible; }
    void setPageNoVisible(bool on);
    // The page-number text of a page: "&p" its number, "&P" the page count.
    QString pageNoText(int page) const;
    bool marginsVisible() const { return m_marginsVisible; }
    void setMarginsVisible(bool on);
    QString headerTitle() const { return m_headerTitle; }
    void setHeaderTitle(const QString &s) { m_headerTitle = s; }
    QString footerTitle() const { return m_footerTitle; }
    void setFooterTitle(const QString &s) { m_footerTitle = s; }
    QString pageHintPrefix() const { return m_pageHintPrefix; }
    void setPageHintPrefix(const QString &s) { m_pageHintPrefix = s; }
    // Draws a page (from 1) as printed (no selection, caret or margin marks) with its top left
    // corner at the painter's origin.
    void paintPage(QPainter &painter, int page, double zoom);

    // --- Editors ------------------------------------------------------------------------
    TDocPartKind activePart() const { return m_active; }
    QTextCursor textCursor() const { return m_cursor; }
    // Moves the caret (the active editor follows the cursor's document) and runs
    // caretMoved(). A header or footer cursor keeps the page being edited.
    void setTextCursor(const QTextCursor &cursor);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool wantReturns() const { return m_wantReturns; }
    void setWantReturns(bool on) { m_wantReturns = on; }
    bool isShowHiddenText() const { return m_showHidden; }
    void setShowHiddenText(bool on);
    // While on (printing, pages as pictures, preview), hidden-style text keeps its width but
    // is neither drawn nor written into printed files as text.
    bool printLook() const { return m_printLook; }
    void setPrintLook(bool on);
    // The text style that typing uses next (of the active part).
    int typingStyle() const { return m_typingStyle; }
    void setTypingStyle(int styleNo) { m_typingStyle = styleNo; }
    bool copiesFragments() const { return m_copyFragments; }
    void setCopiesFragments(bool on) { m_copyFragments = on; }
    // A rectangle of a part (document coordinates) in viewport coordinates; the header and
    // footer on the page being edited (or the current page).
    QRectF toViewport(TDocPartKind part, const QRectF &rect) const;
    // The part, page (from 0) and document point under a viewport point; false when the point
    // is on no page.
    bool hitPart(const QPointF &point, TDocPartKind &part, QPointF &docPoint, int &page) const;
    // The caret in viewport coordinates.
    QRectF caretRect() const;
    void ensureCaretVisible();
    // The model changed outside the editors: lays out, repaints and re-reads the typing style.
    void contentChanged();
    // Stops (false) or resumes (true) following the caret with the scroll bars.
    void setFollowCaret(bool on) { m_followCaret = on; }
    // While on and the view is writable, dragging a table's column or row border with the
    // mouse sizes it (the best width or height of the column's or row's cells, one step);
    // tables whose size is locked (LockTableSize) are left alone.
    bool tableSizing() const { return m_tableSizing; }
    void setTableSizing(bool on) { m_tableSizing = on; }

    // --- Editing as the user edits -------------------------------------------------------
    bool insertText(const QString &text);
    bool deleteAtCaret(bool backward, bool word = false);
    bool insertParagraph();
    void selectAll();
    bool copy();
    bool cut();
    bool paste();
    bool undo();
    bool redo();
    void clearUndo();
    // Whether the user may remove [from, to) of the active part (protections only).
    bool canRemove(int from, int to) const;

protected:
    // After every caret move (mouse, keys, edits, setTextCursor).
    virtual void caretMoved() {}
    // After every edit made through this class.
    virtual void contentEdited() {}
    // Colour overlays of a part: text ranges drawn with other formats.
    virtual void addOverlays(TDocPartKind part,
                             QVector<QAbstractTextDocumentLayout::Selection> &selections) const;
    // Drawn after a part's content, in its document coordinates.
    virtual void paintOverlays(TDocPartKind part, QPainter &painter) const;
    // A table that may not be removed (a protected table field), or null.
    virtual const QTextTable *protectedTable() const { return nullptr; }
    // The editing keys (moves, deletes, Enter, Tab, clipboard, undo, text); false when the
    // key is none of them.
    bool processEditKey(QKeyEvent *event);
    // The text of a key that types (printable, without Ctrl or Alt); empty otherwise.
    static QString typedText(const QKeyEvent *event);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Geometry {
        double pageW = 0, pageH = 0;           // page at 100 %
        double left = 0, top = 0, bottom = 0;  // body margins in effect
        double headerY = 0, footerY = 0;       // top of header and footer on the page
        double contentW = 0, contentH = 0;     // body area
    };
    Geometry geometry() const;
    void syncBodyPageSize() const;
    void updateScrollBars();
    QPointF pageOrigin(int page) const;  // page from 0, viewport coordinates
    int bodyPageOf(double y) const;
    int hfPage() const;
    QTextDocument *doc(TDocPartKind part) const { return m_doc->document(part); }
    // screen: with the selection (printed pages have none).
    void paintPart(QPainter &p, TDocPartKind part, const QRectF &clip, bool withCaret,
                   bool screen) const;
    void paintPageAt(QPainter &p, int page, const QPointF &origin, double zoom, bool screen);
    void syncTypingStyle();
    void updateHiddenLook();
    QTextCharFormat typingFormat(const QTextCursor &c) const;
    void edited(const QTextCursor &c);
    bool canInsertAt(const QTextCursor &c) const;
    void moveByPage(bool down, QTextCursor::MoveMode mode);
    bool undoOrRedo(bool redo);
    // Replaces the selection, when the user may, with what insert puts at the cursor; one step.
    bool replaceSelection(const std::function<void(QTextCursor &)> &insert);
    QMimeData *selectionMimeData() const;
    void placeCaret(const QPointF &point, bool extend);
    // A table border being dragged: a column's right or a row's bottom edge.
    struct TableBorder {
        QPointer<QTextTable> table;
        bool column = true;
        int index = -1;
        double size = 0;  // the column's width or row's height now (document pixels)
        QPointF start;    // viewport point where the drag began
    };
    bool tableBorderAt(const QPointF &point, TableBorder &border) const;
    void sizeTable(const TableBorder &border, const QPointF &end);
    // hfPage: the page (from 0) a header or footer cursor is edited on; -1 keeps or derives it.
    void moveCaret(const QTextCursor &cursor, int hfPage);

    // The highlighters go after the document (members end in reverse order): ending first they
    // would clear their formats, paragraph by paragraph, from a document about to go.
    std::array<std::unique_ptr<TDocHiddenText>, 3> m_hidden;
    std::unique_ptr<TQelDocument> m_doc;
    TDocPartKind m_active = TDocPartKind::Body;
    QTextCursor m_cursor;
    int m_hfPage = 0;
    int m_typingStyle = 0;
    bool m_readOnly = false;
    bool m_wantReturns = true;
    bool m_showHidden = true;
    bool m_printLook = false;
    bool m_copyFragments = false;
    bool m_pageNoVisible = true;
    bool m_marginsVisible = false;
    bool m_followCaret = true;
    bool m_dragging = false;
    bool m_tableSizing = true;
    TableBorder m_sizing;
    int m_zoomPercent = 100;
    TZoomMode m_zoomMode = zmCustom;
    QString m_headerTitle;
    QString m_footerTitle;
    QString m_pageHintPrefix;
};
